// Korvane functions on file handles: fOuvre, fCree, fOuvreFichierTemp, fFerme, fLit, fEcrit,
// fPositionne, fBloque, fDebloque, fChangeTaille, fTaille, fNomFichier; the module start and end
// of the table of open files.
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <new>

#include "files/dir_binding.h"
#include "files/disk_file.h"
#include "files/errors.h"
#include "files/file_binding.h"
#include "files/file_open.h"
#include "files/handle_table.h"
#include "frame/composante.h"
#include "frame/kit.h"
#include "frame/module.h"
#include "runtime/any.h"
#include "runtime/codepage.h"
#include "system/shared_memory.h"

using namespace yv::files;
namespace err = yv::files::erreurs;

// ------------------------------------------------------------------------------ shared helpers

namespace yv::files {

// The message is chosen by the stream's nMessage, and a lock failure also carries the offset and
// length as decimal texts. Any message not listed falls back to kEchecFlux, which is 81916.
void LeveFlux(CComposanteStandard& compo, const CStreamError& e) {
    const wchar_t* pszNom = e.sNom.c_str();
    switch (e.nMessage) {
        case MSG_BLOCAGE: {
            const std::wstring sOffset = std::to_wstring(e.nOffset),
                               sLongueur = std::to_wstring(e.nLongueur);
            kit::Leve(compo, err::kEchecBlocage, pszNom, sOffset.c_str(), sLongueur.c_str());
            break;
        }
        case MSG_FLUSH:
            kit::Leve(compo, err::kEchecFlush, pszNom);
            break;
        case MSG_OUVERTURE_CREATION:
            kit::Leve(compo, err::kEchecOuvertureCreation, pszNom);
            break;
        case MSG_LECTURE:
            kit::Leve(compo, err::kEchecLecture, pszNom);
            break;
        case MSG_TAILLE:
            kit::Leve(compo, err::kEchecTaille, pszNom);
            break;
        case MSG_POSITION:
            kit::Leve(compo, err::kEchecPosition, pszNom);
            break;
        case MSG_ECRITURE:
            kit::Leve(compo, err::kEchecEcriture, pszNom);
            break;
        case MSG_OUVERTURE:
            kit::Leve(compo, err::kEchecOuverture, pszNom);
            break;
        case MSG_CREATION:
            kit::Leve(compo, err::kEchecCreation, pszNom);
            break;
        default:
            kit::Leve(compo, err::kEchecFlux, pszNom);
            break;
    }
    // This is the error just raised above; the reason, the system code and the level are added to
    // it.
    CXError* p = compo.pclGetError();
    // The system's reason, in English whatever the locale; a lock held elsewhere says so.
    std::wstring sRaison;
    // A lock conflict gets a text in the caller's language. Other codes take the English
    // description from strerrordesc_np, or "Unknown error" when it has none, widened byte by byte.
    if (e.nSysteme == kLockConflict) {
        sRaison = kit::LangueAppel(compo) == kit::Langue::Francais
                      ? L"Le fichier est bloqué par un autre processus."
                      : L"The file is locked by another process.";
    } else if (e.nSysteme != 0) {
        const char* psz = strerrordesc_np(static_cast<int>(e.nSysteme));
        std::string_view t = psz ? psz : "Unknown error";
        sRaison.assign(t.begin(), t.end());
    }
    // A system code of 0 adds no reason and sets no system error.
    if (!sRaison.empty()) {
        p->AddUserMessage(sRaison.c_str());
        p->SetSystemError(e.nSysteme, sRaison.c_str());
    }
    if (!e.sDebug.empty()) {
        std::wstring w(e.sDebug.begin(), e.sDebug.end());
        p->AddDebugMessage(w.c_str());
    }
    p->SetErrorLevel(ERRORLEVEL_ERREUR);
}

// When bNiveau2 is false, an invalid handle keeps the level the raise gave it; only bNiveau2
// lowers it to level 2.
_stINFOFIC* pHandle(CComposanteStandard& compo, int32_t nHandle, bool bNiveau2) {
    _stINFOFIC* p = CTableFichiers::Instance().pGetInfo(nHandle);
    if (!p) {
        kit::Leve(compo, err::kHandleInvalide, nHandle);
        if (bNiveau2) compo.pclGetError()->SetErrorLevel(ERRORLEVEL_ERREUR);
    }
    return p;
}

_stINFOFIC* pHandleFichier(CComposanteStandard& compo, int32_t nHandle, bool bNiveau2) {
    _stINFOFIC* p = pHandle(compo, nHandle, bNiveau2);
    // A valid handle of another kind is refused with kZoneMemoire, and the caller gets null just
    // as for an invalid handle.
    if (p && p->eGenre != GENRE_FICHIER) {
        kit::Leve(compo, err::kZoneMemoire);
        return nullptr;
    }
    return p;
}

std::string VersAnsi(std::wstring_view w, int nCodePage) {
    std::string s;
    if (w.empty()) return s;
    s.resize(w.size());
    size_t i = 0;
    // In code page 1252, characters below 0x80 and from A0 to FF are copied as single bytes. The
    // first character from 80 to 9F, or above FF, stops the copy, and the rest goes through the
    // converter. Example: L"café€" copies four bytes, then converts only "€" from index 4.
    if (nCodePage == 1252) {
        // Latin-1 characters are the same bytes; anything else goes through the converter.
        for (; i < w.size(); ++i) {
            auto c = static_cast<uint32_t>(w[i]);
            if (c >= 0x80 && (c < 0xA0 || c > 0xFF)) break;
            s[i] = static_cast<char>(c);
        }
        if (i == w.size()) return s;
    }
    // For other code pages i is 0, so the whole text goes through the converter.
    s.resize(i);
    // At most 0x3FFFFFFF characters are passed to the converter, and any beyond are dropped.
    const auto n = static_cast<int>(std::min<size_t>(w.size() - i, 0x3FFFFFFF));
    int nOctets = WideCharToMultiByte(static_cast<uint32_t>(nCodePage), 0, w.data() + i, n, nullptr,
                                      0, nullptr, nullptr);
    // The first call only measures. If it fails, the bytes copied so far are all that is returned.
    if (nOctets <= 0) return s;
    s.resize(i + static_cast<size_t>(nOctets));
    WideCharToMultiByte(static_cast<uint32_t>(nCodePage), 0, w.data() + i, n, s.data() + i, nOctets,
                        nullptr, nullptr);
    return s;
}

std::wstring DepuisAnsi(std::string_view s, int nCodePage) {
    std::wstring w;
    if (s.empty()) return w;
    // In code page 1252, bytes 80 to 9F go through kCp1252_80_9F, and every other byte keeps its
    // value as a character.
    if (nCodePage == 1252) {
        w.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i) {
            auto c = static_cast<unsigned char>(s[i]);
            w[i] = (c >= 0x80 && c < 0xA0) ? kCp1252_80_9F[c - 0x80] : static_cast<wchar_t>(c);
        }
        return w;
    }
    const auto n = static_cast<int>(std::min<size_t>(s.size(), 0x3FFFFFFF));
    // One wide character per byte is the most the converter can produce, and the string is then
    // cut to the count it reports, or emptied on failure.
    w.resize(static_cast<size_t>(n));
    int nCar = MultiByteToWideChar(static_cast<uint32_t>(nCodePage), 0, s.data(), n, w.data(), n);
    w.resize(nCar > 0 ? static_cast<size_t>(nCar) : 0);
    return w;
}

}  // namespace yv::files

namespace {

// Answers the handle on success. Every other status raises its error and answers -1.
int32_t nResultat(CComposanteStandard& compo, const SResultatOuverture& r,
                  const std::wstring& sNom) {
    switch (r.eStatut) {
        case eOuverture::OK:
            return r.nHandle;
        case eOuverture::NOM_VIDE:
            yv::kit::Leve(compo, err::kFichierInexistant, sNom.c_str());
            break;
        case eOuverture::MEMOIRE:
            yv::kit::Leve(compo, err::kMemoire);
            break;
        case eOuverture::TABLE_PLEINE:
            yv::kit::Leve(compo, err::kTablePleine);
            break;
        case eOuverture::ECHEC_FLUX:
            LeveFlux(compo, r.clErreur);
            break;
    }
    return -1;
}

int32_t nOuvre(CComposanteStandard& compo, const std::wstring& sNom, uint32_t nMode,
               bool bNomUnicode) {
    return nResultat(compo, OuvreFichier(sNom, nMode, compo.bModeAnsi(), bNomUnicode), sNom);
}

std::wstring NomDe(const STManipAUB& v) {
    if (v.bEstUnicode())
        return std::wstring(v.pszGetStringW(), static_cast<size_t>(v.nGetLongueur()));
    // An 8-bit name is decoded with the current code page before opening.
    return DepuisAnsi(std::string_view(v.pszGetStringA(), static_cast<size_t>(v.nGetLongueur())),
                      STR_nGetCurrentCodePage());
}

void* Adresse(int32_t n) {
    // The 32-bit value is zero-extended, not sign-extended: -1 gives the address 0xFFFFFFFF.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(n)));
}

// The bytes fEcrit and fEcritLigne write for a value: strings and buffers as stored, any other
// value as its text (wide for a Unicode caller, 8-bit otherwise).
struct SOctetsValeur {
    std::string_view s;
    CXYString<wchar_t> w;
    CXYString<char> a;
};

// The bytes stay owned by o: s points into the caller's value or into o.a or o.w, so o must
// outlive any use of s.
bool bOctetsValeur(const CComposanteStandard& compo, const CAny& v, SOctetsValeur& o) {
    STManipAUB m;
    if (v.nGetManipAUB(&m) == 0) {
        auto b = yv::kit::Octets(m);
        o.s = std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
        return true;
    }
    // An empty value has no bytes, and its write is refused.
    if (v.bEstVide()) return false;
    if (compo.bModeAnsi()) {
        if (v.__nFillString(o.a) != 0) return false;
        o.s = std::string_view(o.a.pszGet(), static_cast<size_t>(o.a.nGetLength()));
    } else {
        if (v.__nFillString(o.w) != 0) return false;
        // Wide text is written as its raw wide-character bytes, so a size given to fEcrit counts
        // bytes, not characters.
        o.s = std::string_view(reinterpret_cast<const char*>(o.w.pszGet()), o.w.nGetByteLength());
    }
    return true;
}

}  // namespace

// ------------------------------------------------------------------------------ module

bool CComposanteStandard::_FIC_bInitModule() {
    // The shared-memory layer starts before the table, and the table is not started when it fails.
    return yv::shm::CYVSharedMemory::s_bInitYVSharedMemory() &&
           CTableFichiers::Instance().bInitModule();
}

void CComposanteStandard::_FIC_FinModule() {
    // The zones' notification thread stops first: no procedure of the caller runs while the
    // zones close.
    yv::shm::CYVSharedMemory::s_TermYVSharedMemory();
    CTableFichiers::Instance().FinModule();
}

// ------------------------------------------------------------------------------ opening

int32_t CComposanteStandard::fOuvre(const STManipAUB& nom, int32_t nMode) {
    // A name holding a zero is refused before being decoded, since the system would see it cut
    // short.
    if (bRefuseNomAvecZero(*this, nom)) return -1;
    return nOuvre(*this, NomDe(nom), static_cast<uint32_t>(nMode), nom.bEstUnicode());
}

int32_t CComposanteStandard::fCree(const STManipAUB& nom, int32_t nMode) {
    if (bRefuseNomAvecZero(*this, nom)) return -1;
    return nOuvre(*this, NomDe(nom), static_cast<uint32_t>(nMode) | 0x203, nom.bEstUnicode());
}

int32_t CComposanteStandard::fOuvreFichierTemp(int32_t nMode, const wchar_t* pszPrefixe,
                                               const wchar_t* pszRepertoire) {
    // The empty name passed here only appears in messages raised from a status other than
    // ECHEC_FLUX.
    return nResultat(*this,
                     OuvreFichierTemporaire(pszPrefixe, pszRepertoire, static_cast<uint32_t>(nMode),
                                            bModeAnsi()),
                     L"");
}

int32_t CComposanteStandard::fFerme(int32_t nHandle) {
    // An invalid handle raises at level 2; once the handle is valid, 0 is answered whatever bFerme
    // returns.
    if (!pHandle(*this, nHandle, true)) return -1;
    CTableFichiers::Instance().bFerme(nHandle);
    return 0;
}

// ------------------------------------------------------------------------------ reading, writing

CJXBIN CComposanteStandard::fLit(int32_t nHandle, int32_t nOctets) {
    _stINFOFIC* p = pHandle(*this, nHandle);
    // A count of zero or less answers an empty buffer without reading.
    if (!p || nOctets <= 0) return {};
    // Never more than what is left of the file: a huge count asks for no huge buffer.
    int64_t nTaille = p->pStream->oGetSize();
    if (nTaille >= 0)
        nOctets = static_cast<int32_t>(
            std::min<int64_t>(nOctets, std::max<int64_t>(0, nTaille - p->pStream->oGetOffset())));
    // The extra byte keeps a count of 0 from asking for an empty array.
    std::unique_ptr<char[]> buf(new (std::nothrow) char[static_cast<size_t>(nOctets) + 1]);
    if (!buf) {
        yv::kit::Leve(*this, err::kMemoire);
        return {};
    }
    uint32_t nLu = 0;
    if (!p->pStream->bRead(buf.get(), static_cast<uint32_t>(nOctets), &nLu)) {
        LeveFlux(*this, p->pStream->Erreur());
        return {};
    }
    // The buffer holds only the bytes actually read, which may be fewer than asked.
    return yv::kit::Buffer(std::string_view(buf.get(), nLu));
}

int32_t CComposanteStandard::fLitMemoire(int32_t nHandle, int32_t nOctets, int32_t nAdresse) {
    _stINFOFIC* p = pHandle(*this, nHandle);
    if (!p) return 0;
    // An address of 0 raises 81812 with the address and the count, even for a negative count.
    if (nAdresse == 0 && nOctets != 0) {
        yv::kit::Leve(*this, err::kAdresseNulle, 0, nOctets);
        return 0;
    }
    uint32_t nLu = 0;
    // A count of zero or less reads nothing and answers 0, with no error.
    if (nOctets <= 0) return 0;
    if (!p->pStream->bRead(Adresse(nAdresse), static_cast<uint32_t>(nOctets), &nLu)) {
        LeveFlux(*this, p->pStream->Erreur());
        return 0;
    }
    return static_cast<int32_t>(nLu);
}

int32_t CComposanteStandard::fEcrit(int32_t nHandle, const CAny& valeur, int32_t nTaille) {
    _stINFOFIC* p = pHandle(*this, nHandle);
    if (!p) return -1;
    SOctetsValeur o;
    // A value with no bytes, or one that cannot be turned into text, answers -1 without raising.
    if (!bOctetsValeur(*this, valeur, o) || o.s.empty()) return -1;
    // A size beyond the value writes the value, never the memory after it.
    std::string_view s = o.s;
    // Example: "abcdef" with a size of 3 writes "abc". A size of -1 or of 10 writes all six bytes.
    if (nTaille >= 0 && static_cast<size_t>(nTaille) < s.size())
        s = s.substr(0, static_cast<size_t>(nTaille));
    uint32_t nEcrit = 0;
    if (!p->pStream->bWrite(s.data(), static_cast<uint32_t>(s.size()), &nEcrit)) {
        LeveFlux(*this, p->pStream->Erreur());
        return -1;
    }
    return static_cast<int32_t>(nEcrit);
}

int32_t CComposanteStandard::fEcritMemoire(int32_t nHandle, int32_t nAdresse, int32_t nTaille) {
    _stINFOFIC* p = pHandle(*this, nHandle);
    if (!p) return -1;
    if (nAdresse == 0 && nTaille != 0) {
        yv::kit::Leve(*this, err::kAdresseNulle, 0, nTaille);
        return -1;
    }
    uint32_t nEcrit = 0;
    // A count of zero or less writes nothing and answers 0.
    if (nTaille > 0 &&
        !p->pStream->bWrite(Adresse(nAdresse), static_cast<uint32_t>(nTaille), &nEcrit)) {
        LeveFlux(*this, p->pStream->Erreur());
        return -1;
    }
    return static_cast<int32_t>(nEcrit);
}

// ------------------------------------------------------------------------------ position, size

int64_t CComposanteStandard::fPositionne(int32_t nHandle, int64_t nOffset, int32_t nOrigine) {
    _stINFOFIC* p = pHandle(*this, nHandle);
    if (!p) return -1;
    // Only origins 0, 1 and 2 are accepted, cast as they are to eSEEK; the answer is the new
    // offset.
    if (nOrigine < 0 || nOrigine > 2) {
        yv::kit::Leve(*this, err::kOrigineInvalide, nOrigine);
        return -1;
    }
    if (!p->pStream->bSeek(nOffset, static_cast<IXStream::eSEEK>(nOrigine))) {
        LeveFlux(*this, p->pStream->Erreur());
        return -1;
    }
    return p->pStream->oGetOffset();
}

int64_t CComposanteStandard::fTaille(int32_t nHandle) {
    _stINFOFIC* p = pHandle(*this, nHandle);
    if (!p) return -1;
    int64_t n = p->pStream->oGetSize();
    // A negative size is both raised and returned.
    if (n < 0) LeveFlux(*this, p->pStream->Erreur());
    return n;
}

int64_t CComposanteStandard::fTailleNom(const wchar_t* pszNom) {
    struct stat64 st;
    // A backslash is a "/", as for every other name of these functions.
    std::wstring sNom = pszNom;
    for (wchar_t& c : sNom)
        if (c == L'\\') c = L'/';
    const std::string s = sNomSysteme(sNom);
    // stat64 follows links, and only a regular file gets a size. A directory, a device or an empty
    // name raises 80067 with the name as given.
    if (s.empty() || stat64(s.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        yv::kit::Leve(*this, err::kFichierInexistant, pszNom);
        return -1;
    }
    return st.st_size;
}

bool CComposanteStandard::fChangeTaille(int32_t nHandle, int64_t nTaille) {
    _stINFOFIC* p = pHandleFichier(*this, nHandle);
    if (!p) return false;
    IXStream& f = *p->pStream;
    const int64_t nAvant = f.oGetOffset();
    bool bOk = f.bSetSize(nTaille, IXStream::GROW_ABSOLU);
    // The position is set again after resizing. Example with a new size of 100: offset 0 stays 0,
    // offset 50 stays 50, and offset 150, or exactly 100, goes to the end at 100.
    if (bOk) {
        if (nAvant == 0)
            bOk = f.bSeek(0, IXStream::SEEK_DEBUT);
        else if (nAvant < nTaille)
            bOk = f.bSeek(nAvant, IXStream::SEEK_DEBUT);
        else
            bOk = f.bSeek(0, IXStream::SEEK_FIN);
    }
    // A failure of the resize or of the seek raises the stream's error and answers false.
    if (!bOk) LeveFlux(*this, f.Erreur());
    return bOk;
}

// ------------------------------------------------------------------------------ locks

namespace {

// fBloque / fDebloque: a length of -1 covers the file (4 GiB - 1 bytes from the offset, or the
// whole of a file that is still empty, growth included).
// An invalid handle is a fatal error (level 3), as for the other handle functions; fBloque, like
// fFerme and fNomFichier, lowers it to level 2.
bool bVerrou(CComposanteStandard& compo, int32_t nHandle, int64_t nOffset, int32_t nLongueur,
             bool bBloque) {
    // bBloque doubles as bNiveau2: only fBloque lowers an invalid handle to level 2.
    _stINFOFIC* p = pHandleFichier(compo, nHandle, bBloque);
    if (!p) return false;
    IXStream& f = *p->pStream;
    int64_t n = nLongueur;
    // A size that cannot be read (negative) also gives 0xFFFFFFFF. Any other negative length is
    // passed to the stream unchanged.
    if (nLongueur == -1) n = f.oGetSize() == 0 ? 0 : int64_t{0xFFFFFFFF};
    const bool bOk = bBloque ? f.bLockFile(nOffset, n) : f.bUnlockFile(nOffset, n);
    if (!bOk) LeveFlux(compo, f.Erreur());
    return bOk;
}

}  // namespace

bool CComposanteStandard::fBloque(int32_t nHandle, int64_t nOffset, int32_t nLongueur) {
    return bVerrou(*this, nHandle, nOffset, nLongueur, true);
}

bool CComposanteStandard::fDebloque(int32_t nHandle, int64_t nOffset, int32_t nLongueur) {
    return bVerrou(*this, nHandle, nOffset, nLongueur, false);
}

CXYString<wchar_t> CComposanteStandard::fNomFichier(int32_t nHandle) {
    // The name is the one the stream reports for the file, not re-read from the system.
    _stINFOFIC* p = pHandleFichier(*this, nHandle, true);
    if (!p) return {};
    return yv::kit::Chaine(p->pStream->sGetName());
}
