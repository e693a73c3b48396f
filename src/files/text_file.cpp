/*
 * Whole-file helpers for the text and buffer functions: byte-order mark detection, UTF-16LE
 * decoding and encoding, bounded reads of regular files, replacing, appending and library element
 * names. ChargeFichierDans opens only a regular file, clamps the requested range and reads it into
 * memory supplied by the caller's allocator, which ChargeFichier supplies from its own buffer.
 * bRemplaceFichier drives yv::io::FileReplacement in a fixed order: Begin, the writes, then
 * Commit, or Abandon when a write fails. The append functions open the file, creating it if
 * needed, and write from its current end.
 */
#include "files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "files/disk_file.h"
#include "runtime/codepage.h"
#include "runtime/posix_io.h"

namespace yv::files {

// Only the first bytes matter and n says how many exist, so a 2-byte file can be UTF-16LE but
// never UTF-8.
eMarque DetecteMarque(const unsigned char* p, size_t n) {
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return eMarque::UTF8;
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return eMarque::UTF16LE;
    return eMarque::AUCUNE;
}

size_t nDecodeUTF16LE(const unsigned char* p, size_t n, wchar_t* pDest) {
    const size_t nUnites = n / 2;
    size_t j = 0;
    size_t i = 0;
    while (i < nUnites) {
        // Blocks of 16 units without surrogates are widened in one simple loop.
        if (i + 16 <= nUnites) {
            unsigned nSurrogat = 0;
            // The high byte masked with F8 equals D8 for every unit from D800 to DFFF, high or low
            // surrogate. One such unit sends the whole block of 16 to the unit-by-unit path below.
            for (size_t k = 0; k < 16; ++k) nSurrogat |= ((p[2 * (i + k) + 1] & 0xF8) == 0xD8);
            if (!nSurrogat) {
                for (size_t k = 0; k < 16; ++k)
                    pDest[j + k] = static_cast<wchar_t>(
                        p[2 * (i + k)] | (static_cast<uint32_t>(p[2 * (i + k) + 1]) << 8));
                i += 16;
                j += 16;
                continue;
            }
        }
        uint32_t c = p[2 * i] | (static_cast<uint32_t>(p[2 * i + 1]) << 8);
        // A high surrogate is combined only when the next unit is a low one. Otherwise, including
        // at the last unit, it is written alone, as is a lone low surrogate.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < nUnites) {
            uint32_t c2 = p[2 * i + 2] | (static_cast<uint32_t>(p[2 * i + 3]) << 8);
            if (c2 >= 0xDC00 && c2 < 0xE000) {
                // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
                // and the second unit is skipped.
                c = 0x10000 + ((c - 0xD800) << 10) + (c2 - 0xDC00);
                ++i;
            }
        }
        pDest[j++] = static_cast<wchar_t>(c);
        ++i;
    }
    return j;
}

int64_t nDecodeFichierUTF16(IXStream& clFlux, wchar_t* pDest, size_t nMax) {
    constexpr size_t kBloc = 1 << 20;
    std::unique_ptr<unsigned char[]> buf(new (std::nothrow) unsigned char[kBloc]);
    if (!buf) return -1;
    size_t nGarde = 0;  // bytes kept from the previous block (an odd byte, a high surrogate)
    size_t nEcrits = 0;
    for (;;) {
        uint32_t nLu = 0;
        // New bytes land after the bytes kept from the previous block, so a unit or a pair split
        // across reads is decoded whole.
        if (!clFlux.bRead(buf.get() + nGarde, static_cast<uint32_t>(kBloc - nGarde), &nLu))
            return -1;
        size_t n = nGarde + nLu;
        const bool bFin = nLu == 0;
        size_t nTraite = n & ~size_t{1};
        // A high surrogate at the end of a block waits for its partner.
        if (!bFin && nTraite >= 2 && (buf[nTraite - 1] & 0xFC) == 0xD8) nTraite -= 2;
        // Units are capped by the characters still free; a pair uses two units for one character,
        // so the output never exceeds nMax.
        const size_t nUnites = std::min(nTraite / 2, nMax - nEcrits);
        nEcrits += nDecodeUTF16LE(buf.get(), nUnites * 2, pDest + nEcrits);
        // A read of 0 bytes ends the stream; a kept odd byte is then dropped.
        if (bFin || nEcrits >= nMax) return static_cast<int64_t>(nEcrits);
        nGarde = n - nTraite;
        memmove(buf.get(), buf.get() + nTraite, nGarde);
    }
}

std::string EncodeUTF16LE(const wchar_t* p, size_t n) {
    std::string s;
    s.reserve(n * 2);
    auto unite = [&s](uint32_t u) {
        s += static_cast<char>(u & 0xFF);
        s += static_cast<char>(u >> 8);
    };
    for (size_t i = 0; i < n; ++i) {
        auto c = static_cast<uint32_t>(p[i]);
        // Example: 0x1F600 becomes 0xF600, written as D800 + 0x3D = D83D and DC00 + 0x200 = DE00.
        if (c >= 0x10000 && c < 0x110000) {
            c -= 0x10000;
            unite(0xD800 + (c >> 10));
            unite(0xDC00 + (c & 0x3FF));
        } else {
            // Values above 10FFFF become FFFD; everything else, surrogate values included, is
            // written as one unit.
            unite(c > 0xFFFF ? 0xFFFD : c);
        }
    }
    return s;
}

eChargement ChargeFichierDans(const std::wstring& sNom, int64_t nDebut, int64_t nTaille,
                              const std::function<unsigned char*(size_t)>& alloue, size_t& nLu,
                              CStreamError& clErreur) {
    nLu = 0;
    CDiskFile clFichier;
    bool bPasRegulier = false;
    if (!clFichier.bOuvreLectureReguliere(sNom, &bPasRegulier)) {
        clErreur = clFichier.Erreur();
        // bPasRegulier tells a non-regular file apart from any other open failure.
        return bPasRegulier ? eChargement::PAS_UN_FICHIER : eChargement::ECHEC;
    }
    const int64_t nTotal = clFichier.oGetSize();
    if (nTotal < 0) {
        clErreur = clFichier.Erreur();
        return eChargement::TROP_GRAND;
    }
    if (nDebut < 0) nDebut = 0;
    // When the start is at or past the end, the result is OK with nLu 0, and alloue is never
    // called.
    if (nDebut >= nTotal) return eChargement::OK;
    int64_t n = nTotal - nDebut;
    // A negative nTaille reads to the end. Example: with 100 bytes, nDebut 40 and nTaille 10 give
    // n = 10; nTaille -1 gives 60.
    if (nTaille >= 0 && nTaille < n) n = nTaille;
    if (n == 0) return eChargement::OK;
    // Only the bytes asked for count: a part of a file of 4 GiB or more is read like a part of
    // a small one.
    if (n >= (int64_t{1} << 32) || static_cast<uint64_t>(n) > SIZE_MAX / 4)
        return eChargement::TROP_GRAND;
    unsigned char* p = alloue(static_cast<size_t>(n));
    if (!p) return eChargement::MEMOIRE;
    // The read is positioned at nDebut and does not depend on the file's current offset.
    const ptrdiff_t k = yv::io::ReadAllAt(clFichier.nGetDescripteur(), p, static_cast<size_t>(n),
                                          static_cast<uint64_t>(nDebut));
    if (k < 0) {
        clErreur.RAZ();
        clErreur.nNiveau = 3;
        clErreur.nSysteme = static_cast<uint32_t>(errno);
        clErreur.nMessage = MSG_LECTURE;
        clErreur.sNom = clFichier.sGetName();
        return eChargement::ECHEC;
    }
    // A file that shrank meanwhile gives what it still holds.
    nLu = static_cast<size_t>(k);
    return eChargement::OK;
}

eChargement ChargeFichier(const std::wstring& sNom, int64_t nDebut, int64_t nTaille,
                          SContenu& clContenu, CStreamError& clErreur) {
    // The content is cleared first, so nothing from an earlier call survives any outcome.
    clContenu = SContenu{};
    size_t nLu = 0;
    const eChargement e = ChargeFichierDans(
        sNom, nDebut, nTaille,
        [&clContenu](size_t n) {
            clContenu.p.reset(new (std::nothrow) unsigned char[n]);
            return clContenu.p.get();
        },
        nLu, clErreur);
    // On failure, memory that alloue already gave is released and n stays 0.
    if (e != eChargement::OK) clContenu = SContenu{};
    clContenu.n = e == eChargement::OK ? nLu : 0;
    return e;
}

namespace {

bool bEcritTout(CDiskFile& clFichier, std::string_view s) {
    // Writes of at most 1 GiB at a time: a view may be larger than one 32-bit count.
    while (!s.empty()) {
        auto n = static_cast<uint32_t>(std::min<size_t>(s.size(), 1u << 30));
        if (!clFichier.bWrite(s.data(), n, nullptr)) return false;
        s.remove_prefix(n);
    }
    return true;
}

// It always answers false, so callers can return its result directly.
bool bEchec(CStreamError& clErreur, const std::wstring& sNom, int nErrno, uint32_t nMessage) {
    clErreur.RAZ();
    clErreur.nNiveau = 3;
    clErreur.nSysteme = static_cast<uint32_t>(nErrno);
    clErreur.nMessage = nMessage;
    clErreur.sNom = sNom;
    return false;
}

}  // namespace

bool bRemplaceFichier(const std::wstring& sNomDonne, std::string_view s1, std::string_view s2,
                      CStreamError& clErreur) {
    std::wstring sNom = sNomDonne;
    // Backslashes become slashes before the name reaches the system.
    for (wchar_t& c : sNom)
        if (c == L'\\') c = L'/';
    // A name with a zero inside would reach the system cut short, naming another file.
    if (sNom.find(L'\0') != std::wstring::npos) return bEchec(clErreur, sNom, EINVAL, MSG_CREATION);
    // Deliberate behaviour: files-save-link-owner (docs/deliberate-behaviour.md)
    yv::io::ReplaceOptions options;
    options.inPlaceWhenNeeded = true;
    yv::io::FileReplacement clRemplacement;
    if (!clRemplacement.Begin(sNomSysteme(sNom), options))
        return bEchec(clErreur, sNom, clRemplacement.error(), MSG_CREATION);
    // s1 is written before s2, for example a mark and then the text.
    for (std::string_view s : {s1, s2}) {
        if (!yv::io::WriteAll(clRemplacement.fd(), s.data(), s.size())) {
            // errno is saved first, since Abandon may make system calls that change it.
            const int nErrno = errno;
            clRemplacement.Abandon();
            return bEchec(clErreur, sNom, nErrno, MSG_ECRITURE);
        }
    }
    // A failure at the flush step is reported as MSG_FLUSH; a failure at any other step of Commit
    // is reported as MSG_CREATION.
    if (!clRemplacement.Commit())
        return bEchec(clErreur, sNom, clRemplacement.error(),
                      clRemplacement.failedStep() == yv::io::FileReplacement::Step::Flush
                          ? MSG_FLUSH
                          : MSG_CREATION);
    return true;
}

bool bAjouteFichier(const std::wstring& sNom, std::string_view s, CStreamError& clErreur) {
    CDiskFile clFichier;
    // Any failing step, whether the open, the seek or the write, leaves its error in the file and
    // stops the steps after it.
    bool bOk = clFichier.bOpen(sNom, IXStream::ACCESS_ECRITURE, IXStream::SHARE_AUCUN,
                               IXStream::CREATE_SI_ABSENT, IXStream::FLAG_AUCUN, nullptr) &&
               clFichier.bSeek(0, IXStream::SEEK_FIN) && bEcritTout(clFichier, s);
    if (!bOk) clErreur = clFichier.Erreur();
    return bOk;
}

bool bAjouteTexte(const std::wstring& sNom, bool bTexteUnicode, const wchar_t* pw, size_t nw,
                  std::string_view sAnsi, int nCodePage, CStreamError& clErreur) {
    CDiskFile clFichier;
    // The file is opened read-write because its first bytes must be read to tell its kind.
    if (!clFichier.bOpen(sNom, IXStream::ACCESS_LECTURE_ECRITURE, IXStream::SHARE_AUCUN,
                         IXStream::CREATE_SI_ABSENT, IXStream::FLAG_AUCUN, nullptr)) {
        clErreur = clFichier.Erreur();
        return false;
    }
    unsigned char by[3];
    uint32_t nLu = 0;
    int64_t nTaille = clFichier.oGetSize();
    // nLu may be under 3 for a short file, and DetecteMarque only looks at those bytes.
    bool bOk = nTaille >= 0 && clFichier.bRead(0, by, 3, &nLu);
    if (!bOk) {
        clErreur = clFichier.Erreur();
        return false;
    }
    const bool bFichierUnicode = DetecteMarque(by, nLu) != eMarque::AUCUNE;
    std::string sOctets;
    // An empty file receiving Unicode text gets FF FE first. Text of the file's own kind is
    // written as it is; text of the other kind is converted to the file's kind.
    if (nTaille == 0 && bTexteUnicode) {
        sOctets = "\xFF\xFE";
        sOctets += EncodeUTF16LE(pw, nw);
    } else if (bFichierUnicode && bTexteUnicode) {
        sOctets = EncodeUTF16LE(pw, nw);
    } else if (!bFichierUnicode && !bTexteUnicode) {
        sOctets.assign(sAnsi);
    } else if (bFichierUnicode) {
        // ANSI text into a Unicode file.
        if (!sAnsi.empty()) {
            // The length is capped so the int counts given to the conversion call cannot overflow.
            const auto n = static_cast<int>(std::min<size_t>(sAnsi.size(), INT_MAX / 4));
            std::wstring w(static_cast<size_t>(n) + 1, L'\0');
            int nCar = MultiByteToWideChar(static_cast<uint32_t>(nCodePage), 0, sAnsi.data(), n,
                                           w.data(), n + 1);
            // A failed conversion, a count of 0 or less, appends nothing.
            sOctets = EncodeUTF16LE(w.data(), static_cast<size_t>(nCar > 0 ? nCar : 0));
        }
    } else if (nw) {
        // Unicode text into an ANSI file.
        const auto n = static_cast<int>(std::min<size_t>(nw, INT_MAX / 4));
        // The first call only measures the bytes needed; the second fills the sized string.
        int nOctets = WideCharToMultiByte(static_cast<uint32_t>(nCodePage), 0, pw, n, nullptr, 0,
                                          nullptr, nullptr);
        sOctets.resize(static_cast<size_t>(nOctets > 0 ? nOctets : 0));
        if (nOctets > 0)
            WideCharToMultiByte(static_cast<uint32_t>(nCodePage), 0, pw, n, sOctets.data(), nOctets,
                                nullptr, nullptr);
    }
    // Writing starts at the size read at open, so the bytes are appended.
    if (!clFichier.bSeek(nTaille, IXStream::SEEK_DEBUT) || !bEcritTout(clFichier, sOctets)) {
        clErreur = clFichier.Erreur();
        return false;
    }
    return true;
}

bool bNomElementBibliotheque(std::wstring_view sNom, int32_t& nBibliotheque,
                             std::wstring& sElement) {
    constexpr std::wstring_view kPrefixe = L"YVL:";
    if (sNom.substr(0, kPrefixe.size()) != kPrefixe) return false;
    sNom.remove_prefix(kPrefixe.size());
    nBibliotheque = 0;
    // An optional sign is skipped before the digits.
    size_t i = (!sNom.empty() && (sNom[0] == L'-' || sNom[0] == L'+')) ? 1 : 0;
    const size_t nDebutChiffres = i;
    int64_t n = 0;
    // The loop stops once n passes INT32_MAX, so the int64 never overflows.
    while (i < sNom.size() && sNom[i] >= L'0' && sNom[i] <= L'9' && n <= INT32_MAX) {
        n = n * 10 + (sNom[i] - L'0');
        ++i;
    }
    // The number counts only when digits end in ":". Otherwise nBibliotheque stays 0 and the whole
    // rest is the element. Example: "YVL:-3:img" gives -3 and "img"; "YVL:12" gives 0 and "12".
    if (i > nDebutChiffres && i < sNom.size() && sNom[i] == L':' && n <= INT32_MAX) {
        nBibliotheque = static_cast<int32_t>(sNom[0] == L'-' ? -n : n);
        sNom.remove_prefix(i + 1);
    }
    sElement.assign(sNom);
    return true;
}

}  // namespace yv::files
