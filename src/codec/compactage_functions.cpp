// fCompacte, fDecompacte, fTailleCompacte, fTailleDecompacte, fStopCompacte, their exported
// entry points, and fCrypte / fDecrypte: whole files compacted (compactage.h) or encrypted
// (crypt_fichier.h).
//
// File names are made absolute against the current folder (at most 260 characters) and handed
// to the system in UTF-8; the name stored in a compacted file is the source's absolute name in
// code page 1252.  Without a destination, fDecompacte restores the file under its stored name
// only when that name lies below the current folder (see Decompacte in compactage.h); otherwise
// it answers 4 and raises error 80303 with the archive's name.  The compaction functions answer
// their result code (0 = success) and raise error 80299 + code when it is not 0.
#include <unistd.h>

#include <string>

#include "codec/compactage.h"
#include "codec/crypt_fichier.h"
#include "codec/errors.h"
#include "frame/composante.h"
#include "abi/exports.h"
#include "frame/kit.h"
#include "runtime/codepage.h"
#include "runtime/portability.h"

namespace {

namespace cp = yv::codec::compactage;
namespace cf = yv::codec::cryptfichier;
namespace er = yv::codec::erreurs;

// Upper bound on an absolute name; Absolu answers an empty string past it, and every caller treats
// that empty string as an invalid name.
constexpr size_t kLongueurMax = 260;

// Room for four UTF-8 bytes per wide character plus one, then cut to the count nWideToUtf8
// answers.
std::string Utf8(std::wstring_view w) {
    std::string s(w.size() * 4 + 1, '\0');
    s.resize(yv::rt::nWideToUtf8(w, s.data(), s.size()));
    return s;
}

// The absolute form of a name ("." and ".." kept as the system reads them); empty when the name
// is empty or longer than 260 characters.
std::wstring Absolu(std::wstring_view nom) {
    if (nom.empty()) return {};
    std::wstring r;
    // Only a name not starting with '/' gets the current folder put in front; an absolute name is
    // kept as it is.
    if (nom.front() != L'/') {
        char dossier[4096];
        if (!::getcwd(dossier, sizeof dossier)) return {};
        wchar_t large[4096];
        const size_t n = yv::rt::nUtf8ToWide(dossier, large, 4096);
        // The converted folder is capped at 4095 characters so the copy never reads past the end
        // of `large`.
        r.assign(large, std::min<size_t>(n, 4095));
        // Makes sure exactly one separator joins the folder and the name.
        if (r.empty() || r.back() != L'/') r += L'/';
    }
    r += nom;
    // The limit applies to the joined result. With folder "/home/u" and name "a.zip" the result is
    // "/home/u/a.zip" (13 characters), but a deep current folder can push even a short name past
    // 260.
    return r.size() > kLongueurMax ? std::wstring() : r;
}

// Two bytes of room per character; a failed conversion (n <= 0) gives an empty string.
std::string Ansi1252(std::wstring_view w) {
    std::string s(w.size() * 2 + 1, '\0');
    const int n = WideCharToMultiByte(1252, 0, w.data(), static_cast<int>(w.size()), s.data(),
                                      static_cast<int>(s.size()), nullptr, nullptr);
    s.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return s;
}

// The reverse of Ansi1252 for the name read back from an archive: code page 1252 to wide, then
// UTF-8 for the system. Decompacte hands it to cp::Decompacte as a callback.
std::string NomStockeVersChemin(std::string_view nom) {
    std::wstring w(nom.size() + 1, L'\0');
    const int n = MultiByteToWideChar(1252, 0, nom.data(), static_cast<int>(nom.size()), w.data(),
                                      static_cast<int>(w.size()));
    w.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return Utf8(w);
}

int32_t Compacte(const wchar_t* pszSource, const wchar_t* pszArchive, CJXLibrary* pCompo) {
    const std::wstring source = Absolu(pszSource), archive = Absolu(pszArchive);
    // A name Absolu rejects is reported before any file is touched. The source is checked first,
    // so when both names are bad only the source is reported.
    if (source.empty() || archive.empty()) {
        if (pCompo)
            yv::kit::Leve(*pCompo, er::kCompactage[source.empty() ? 1 : 2],
                          source.empty() ? pszSource : pszArchive);
        return source.empty() ? cp::kErreurSource : cp::kErreurDestination;
    }
    // The third argument is the name stored inside the archive: the source's absolute name in code
    // page 1252.
    const cp::CodeCompactage c = cp::Compacte(Utf8(source), Utf8(archive), Ansi1252(source));
    if (c != cp::kOk && pCompo)
        yv::kit::Leve(*pCompo, er::kCompactage[c], c == cp::kErreurSource ? pszSource : pszArchive);
    return c;
}

int32_t Decompacte(const wchar_t* pszArchive, const wchar_t* pszDestination, int64_t nOffset,
                   CJXLibrary* pCompo) {
    const std::wstring archive = Absolu(pszArchive);
    // A null destination counts as no destination.
    std::wstring destination = pszDestination ? pszDestination : L"";
    while (!destination.empty() && destination.back() == L' ') destination.pop_back();
    if (!destination.empty()) destination = Absolu(destination);
    // A destination written only of spaces ends up empty while *pszDestination is not zero, so it
    // fails here, as does a name Absolu rejects. A negative offset also fails, with the
    // destination code.
    if (archive.empty() || (pszDestination && *pszDestination && destination.empty()) ||
        nOffset < 0) {
        if (pCompo)
            yv::kit::Leve(*pCompo, er::kCompactage[archive.empty() ? 1 : 2],
                          archive.empty() ? pszArchive : pszDestination);
        return archive.empty() ? cp::kErreurSource : cp::kErreurDestination;
    }
    // The cast is exact because negative offsets were turned away above.
    const cp::CodeCompactage c = cp::Decompacte(
        Utf8(archive), Utf8(destination), static_cast<uint64_t>(nOffset), &NomStockeVersChemin);
    if (c != cp::kOk && pCompo) {
        // Source and read failures name the archive. So does every failure when no destination was
        // given, because the stored name was used; otherwise the absolute destination is named.
        const bool bArchive =
            c == cp::kErreurSource || c == cp::kErreurLecture || destination.empty();
        yv::kit::Leve(*pCompo, er::kCompactage[c], bArchive ? pszArchive : destination.c_str());
    }
    return c;
}

int64_t Taille(const wchar_t* pszArchive, bool bDecompacte, CJXLibrary* pCompo) {
    const std::wstring archive = Absolu(pszArchive);
    // -1 stands for an unusable name. After the raise, -1 picks table entry 1 and any other
    // negative size picks entry 2.
    const int64_t n = archive.empty() ? -1
                      : bDecompacte   ? cp::TailleDecompacte(Utf8(archive))
                                      : cp::TailleCompacte(Utf8(archive));
    if (n < 0 && pCompo) yv::kit::Leve(*pCompo, er::kCompactage[n == -1 ? 1 : 2], pszArchive);
    return n;
}

// File encryption: the status with the name it concerns.
bool bCryptFichier(CComposanteStandard& compo, bool bCrypte, const wchar_t* pszSource,
                   const wchar_t* pszDestination, const wchar_t* pszMotDePasse, int32_t nMethode,
                   int32_t nEncodage) {
    // Unlike the compaction functions, these names are passed to the system as given, in UTF-8,
    // without being made absolute.
    const yv::codec::Octets mdp = yv::codec::MotDePasseEnOctets(pszMotDePasse);
    const std::string source = Utf8(pszSource), destination = Utf8(pszDestination);
    const cf::FichierStatus s =
        bCrypte ? cf::CrypteFichier(source, destination, mdp, nMethode, nEncodage)
                : cf::DecrypteFichier(source, destination, mdp, nMethode, nEncodage);
    // Open and read failures name the source, create and write failures name the destination, and
    // any other status is raised through bLeve with the status itself. Only Ok gives true.
    switch (s) {
        case cf::FichierStatus::Ok:
            return true;
        case cf::FichierStatus::SourceOpen:
            yv::kit::Leve(compo, er::kFichierIllisible, pszSource);
            break;
        case cf::FichierStatus::DestCreate:
            yv::kit::Leve(compo, er::kFichierCreation, pszDestination);
            break;
        case cf::FichierStatus::ReadFailed:
            yv::kit::Leve(compo, er::kFichierLecture, pszSource);
            break;
        case cf::FichierStatus::WriteFailed:
            yv::kit::Leve(compo, er::kFichierEcriture, pszDestination);
            break;
        default:
            yv::kit::bLeve(compo, er::kCryptFichier, s);
            break;
    }
    return false;
}

}  // namespace

int32_t CComposanteStandard::fCompacte(const wchar_t* pszSource, const wchar_t* pszArchive) {
    return Compacte(pszSource, pszArchive, this);
}

int32_t CComposanteStandard::fDecompacte(const wchar_t* pszArchive, const wchar_t* pszDestination,
                                         int64_t nOffset) {
    return Decompacte(pszArchive, pszDestination, nOffset, this);
}

int64_t CComposanteStandard::fTailleCompacte(const wchar_t* pszArchive) {
    return Taille(pszArchive, false, this);
}

int64_t CComposanteStandard::fTailleDecompacte(const wchar_t* pszArchive) {
    return Taille(pszArchive, true, this);
}

// Forwards the stop request to the compaction module; this object keeps no state of its own for
// it.
void CComposanteStandard::fStopCompacte() {
    cp::DemandeArret();
}

bool CComposanteStandard::fCrypte(const wchar_t* pszSource, const wchar_t* pszDestination,
                                  const wchar_t* pszMotDePasse, int32_t nMethode,
                                  int32_t nEncodage) {
    return bCryptFichier(*this, true, pszSource, pszDestination, pszMotDePasse, nMethode,
                         nEncodage);
}

bool CComposanteStandard::fDecrypte(const wchar_t* pszSource, const wchar_t* pszDestination,
                                    const wchar_t* pszMotDePasse, int32_t nMethode,
                                    int32_t nEncodage) {
    return bCryptFichier(*this, false, pszSource, pszDestination, pszMotDePasse, nMethode,
                         nEncodage);
}

// Entry points for other components: the same operations without the error object.
YV_EXPORT int nfCompacte(const wchar_t* pszSource, const wchar_t* pszArchive) {
    // Null names answer the source code at once. These entry points pass no component, so no error
    // is raised on any path.
    if (!pszSource || !pszArchive) return cp::kErreurSource;
    return Compacte(pszSource, pszArchive, nullptr);
}

// The first argument is ignored and the offset is always 0.
YV_EXPORT int nfDecompacte(intptr_t, const wchar_t* pszArchive, const wchar_t* pszDestination) {
    if (!pszArchive) return cp::kErreurSource;
    return Decompacte(pszArchive, pszDestination, 0, nullptr);
}

YV_EXPORT int64_t lfTailleCompacte(const wchar_t* pszArchive) {
    // A null name answers -1, the same as a name Absolu rejects.
    return pszArchive ? Taille(pszArchive, false, nullptr) : -1;
}

YV_EXPORT int64_t lfTailleDecompacte(const wchar_t* pszArchive) {
    return pszArchive ? Taille(pszArchive, true, nullptr) : -1;
}
