// Message resources: finding a message by number and formatting it.
//
// The block `_pbyBufferRes8` (generated from the messages.txt files by tools/msgpack.cpp) is a
// sequence of records sorted by message number, then language, and ended by a record of length 0:
//   u16 record length, u16 message number, u8 flags (bits 0-1: language, 1 French, 2 English;
//   bit 6: UTF-16 text, else UTF-8), u16 stored length, then the text compressed with the C40
//   text coder.
// The index of record offsets is built on the first lookup, by walking the records, and searched
// by binary search.  The host may also supply its own texts (CommandeComposante(2)); they win.
//
// Every message exists in French and in English.  The text is taken in the host's language,
// asked of the host at each lookup (query item 2 of its entry point, so that a language changed
// while the library runs is followed); French when the host does not say, English for any other
// language the host names.  A record missing in that language falls back to French.
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <dlfcn.h>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codec/c40.h"

#include "abi/host_api.h"
#include "abi/information.h"
#include "frame/module.h"

PFNLoadStringYVM gpfnLoadStringYVM = nullptr;

namespace {

bool gbInitialise = false;

struct Index {
    std::vector<uint32_t> offsets;
    bool bConstruit = false;
};

uint16_t Lit16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

const Index& IndexRessources() {
    static Index index;
    static std::once_flag once;
    std::call_once(once, [] {
        uint32_t pos = 0;
        while (pos + 7 <= _nTailleBufferRes8) {
            uint16_t nLongueur = Lit16(_pbyBufferRes8 + pos);
            if (nLongueur < 7 || pos + nLongueur > _nTailleBufferRes8) break;
            index.offsets.push_back(pos);
            pos += nLongueur;
        }
        index.bConstruit = true;
    });
    return index;
}

// Language values of a record's flags (bits 0-1).
constexpr uint8_t kLangueFrancais = 1, kLangueAnglais = 2;
constexpr uint8_t kMasqueLangue = 0x03;
// The host's internal language number (primary language identifier) for French; English is 9,
// and any other number reads as English.
constexpr intptr_t kInterneFrancais = 12;

// The host's internal language: asked of the host's entry point when one is known, else the
// value received at initialisation.
intptr_t nLangueInterneHote() {
    static std::mutex mutex;
    static void* hModule = nullptr;
    static yv::host::PFNExecutionHote pfn = nullptr;
    void* h = CInformationDLL::ms_hModuleHote;
    if (!h) return CInformationDLL::ms_nLangueInterne;
    yv::host::PFNExecutionHote p;
    {
        std::lock_guard lock(mutex);
        if (h != hModule) {
            pfn = reinterpret_cast<yv::host::PFNExecutionHote>(dlsym(h, "Execution"));
            hModule = h;
        }
        p = pfn;
    }
    return p ? p(yv::host::kHoteQuery, yv::host::kQueryLangueInterne)
             : CInformationDLL::ms_nLangueInterne;
}

uint8_t nLangueMessages() {
    const intptr_t n = nLangueInterneHote();
    return n == 0 || n == kInterneFrancais ? kLangueFrancais : kLangueAnglais;
}

// The record of message nMessage in language nLangue, else in French, else any of its records.
const uint8_t* pbyCherche(uint32_t nMessage, uint8_t nLangue) {
    const Index& index = IndexRessources();
    auto numero = [&index](size_t i) { return Lit16(_pbyBufferRes8 + index.offsets[i] + 2); };
    size_t bas = 0, haut = index.offsets.size();
    while (bas < haut) {  // first record whose number is not below nMessage
        size_t milieu = (bas + haut) / 2;
        if (numero(milieu) < nMessage) {
            bas = milieu + 1;
        } else {
            haut = milieu;
        }
    }
    const uint8_t* pTrouve = nullptr;
    for (size_t i = bas; i < index.offsets.size() && numero(i) == nMessage; ++i) {
        const uint8_t* p = _pbyBufferRes8 + index.offsets[i];
        const uint8_t nLangueRecord = p[4] & kMasqueLangue;
        if (nLangueRecord == nLangue) return p;
        if (!pTrouve || nLangueRecord == kLangueFrancais) pTrouve = p;
    }
    return pTrouve;
}

// Decodes a record's text into a new malloc'd wide string.
wchar_t* pszDecode(const uint8_t* pRecord) {
    uint16_t nStocke = Lit16(pRecord + 5);
    uint16_t nLongueur = Lit16(pRecord);
    if (7u + nStocke > nLongueur) return nullptr;
    auto donnees = std::as_bytes(std::span(pRecord + 7, nStocke));
    std::optional<std::wstring> texte =
        yv::codec::DecompresseRessource(donnees, (pRecord[4] & 0x40) ? 2 : 1);
    if (!texte) return nullptr;
    auto* psz = static_cast<wchar_t*>(malloc((texte->size() + 1) * sizeof(wchar_t)));
    if (!psz) return nullptr;
    wmemcpy(psz, texte->c_str(), texte->size() + 1);
    return psz;
}

}  // namespace

bool bGetResAnsi8(int nOperation, intptr_t* pRecord) {
    if (!pRecord) return false;
    switch (nOperation) {
        case kResLookup: {
            const uint8_t* p = pbyCherche(static_cast<uint32_t>(pRecord[0]), nLangueMessages());
            pRecord[1] = reinterpret_cast<intptr_t>(p);
            return p != nullptr;
        }
        case kResUtilisation:
            return true;  // no usage counting: the sixth word stays as given
        default:
            return false;
    }
}

bool DLLRES_bInit() {
    gbInitialise = true;
    return true;
}

void DLLRES_Term() {
    gbInitialise = false;
}

wchar_t* DLLRES_pszLoadString(const _stMyModuleInfo* pstModule, uint32_t nMessage) {
    if (gpfnLoadStringYVM) {
        wchar_t szTampon[4096];
        int n = gpfnLoadStringYVM(nMessage, szTampon, 4096);
        if (n > 0 && n < 4096) {
            szTampon[n] = 0;
            size_t nOctets = (static_cast<size_t>(n) + 1) * sizeof(wchar_t);
            auto* p = static_cast<wchar_t*>(malloc(nOctets));
            if (p) memcpy(p, szTampon, nOctets);
            return p;
        }
    }
    if (!pstModule || !pstModule->pfnGetRes) return nullptr;
    intptr_t record[2] = {static_cast<intptr_t>(nMessage), 0};
    if (!pstModule->pfnGetRes(kResLookup, record) || !record[1]) return nullptr;
    return pszDecode(reinterpret_cast<const uint8_t*>(record[1]));
}

int DLLRES_nLoadString(const _stMyModuleInfo* pstModule, uint32_t nMessage, wchar_t* pszBuffer,
                       int nTaille) {
    if (!pszBuffer || nTaille <= 0) return 0;
    if (gpfnLoadStringYVM) {
        int n = gpfnLoadStringYVM(nMessage, pszBuffer, nTaille);
        if (n > 0) return n;
    }
    wchar_t* psz = DLLRES_pszLoadString(pstModule, nMessage);
    if (!psz) {
        pszBuffer[0] = 0;
        return 0;
    }
    size_t n = wcslen(psz);
    int nResultat = static_cast<int>(n);
    if (n >= static_cast<size_t>(nTaille)) {
        n = static_cast<size_t>(nTaille) - 1;
        nResultat = nTaille - 1;
    }
    wmemcpy(pszBuffer, psz, n);
    pszBuffer[n] = 0;
    free(psz);
    return nResultat;
}

int YVM_nLoadString(uint32_t nMessage, wchar_t* pszBuffer, int nTaille) {
    return DLLRES_nLoadString(&gstMyModuleInfo8, nMessage, pszBuffer, nTaille);
}

wchar_t* DLLRES_pszFormatMessageList(const _stMyModuleInfo* pstModule, uint32_t nMessage,
                                     va_list args) {
    wchar_t* pszModele = DLLRES_pszLoadString(pstModule, nMessage);
    if (!pszModele) return nullptr;
    wchar_t* p = pszFormateListe(pszModele, args);
    free(pszModele);
    return p;
}

wchar_t* DLLRES_pszFormatMessage(const _stMyModuleInfo* pstModule, uint32_t nMessage, ...) {
    va_list args;
    va_start(args, nMessage);
    wchar_t* p = DLLRES_pszFormatMessageList(pstModule, nMessage, args);
    va_end(args);
    return p;
}

wchar_t* DLLRES_pszFormatMessageSingulierPluriel(const _stMyModuleInfo* pstModule, int nChoix,
                                                 uint32_t nMessage, ...) {
    wchar_t* pszTexte = DLLRES_pszLoadString(pstModule, nMessage);
    if (!pszTexte) return nullptr;
    // keep field nChoix of the line-feed separated forms
    wchar_t* pDebut = pszTexte;
    for (int i = 0; i < nChoix; ++i) {
        wchar_t* pLf = wcschr(pDebut, L'\n');
        if (!pLf) break;
        pDebut = pLf + 1;
    }
    if (wchar_t* pFin = wcschr(pDebut, L'\n')) *pFin = 0;
    va_list args;
    va_start(args, nMessage);
    wchar_t* p = pszFormateListe(pDebut, args);
    va_end(args);
    free(pszTexte);
    return p;
}

int DLLRES_nGetUtilisation(const _stMyModuleInfo* pstModule, intptr_t nParametre) {
    intptr_t record[6] = {nParametre, 0, 0, 0, 0, -1};
    if (!pstModule || !pstModule->pfnGetRes || !pstModule->pfnGetRes(kResUtilisation, record)) {
        return -1;
    }
    return static_cast<int>(record[5]);
}
