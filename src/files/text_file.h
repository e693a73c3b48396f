// Whole files: reading one into memory, replacing one safely, byte-order marks and UTF-16LE.
//
// Byte-order marks recognised at offset 0: EF BB BF (UTF-8, file of 3 bytes or more), FF FE
// (UTF-16LE, 2 bytes or more); anything else is 8-bit (ANSI) text.  Unicode text is written as
// UTF-16LE; characters above U+FFFF become surrogate pairs, and pairs read back are combined
// (a lone surrogate is kept as it is).
//
// Replacing a file (bRemplaceFichier) never leaves a partly written file in place of the old
// one: the new content goes to a temporary file created in the same directory, written through
// the descriptor that created it, flushed and renamed over the old file, with the old file's
// permission bits (and owner, when the process may set it); a new file gets 0666 filtered by the
// umask (see runtime/posix_io.h).  A symbolic link at the name is followed (the link stays, its
// target changes) only when it belongs to the process's user or to root.  The content is
// written in place, as a plain truncate-and-write that never follows a link, only where a
// rename would change what other names see (a file with several hard links, a target that is
// not a regular file) or cannot be done (a directory the process may not write to).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "files/xstream.h"

namespace yv::files {

enum class eMarque { AUCUNE, UTF8, UTF16LE };

eMarque DetecteMarque(const unsigned char* p, size_t n);
inline size_t nTailleMarque(eMarque e) {
    return e == eMarque::UTF8 ? 3 : e == eMarque::UTF16LE ? 2 : 0;
}

// UTF-16LE -> wide characters; pDest has room for n / 2 characters; an odd last byte is
// ignored.  Answers the number of characters written.
size_t nDecodeUTF16LE(const unsigned char* p, size_t n, wchar_t* pDest);
// Decodes the UTF-16LE bytes of a stream from its offset to its end, a block at a time, into
// pDest (room for nMax characters); answers the characters written, -1 when a read failed.
int64_t nDecodeFichierUTF16(IXStream& clFlux, wchar_t* pDest, size_t nMax);
// Wide characters -> UTF-16LE bytes.
std::string EncodeUTF16LE(const wchar_t* p, size_t n);

struct SContenu {
    std::unique_ptr<unsigned char[]> p;
    size_t n = 0;
};

enum class eChargement {
    OK,
    TROP_GRAND,  // 4 GiB or more asked for, or more than this process can hold
    MEMOIRE,
    PAS_UN_FICHIER,  // a directory, a FIFO, a device...: refused at once, never waited on
    ECHEC,           // the stream error says why
};

// Reads sNom from nDebut to its end, at most nTaille bytes when nTaille is not -1 (read only,
// without lock, only from a regular file).  A start beyond the end gives an empty content.  The
// bytes go to the memory alloue(n) gives (null: MEMOIRE); nLu receives the count read (fewer
// than n when the file shrank meanwhile).
eChargement ChargeFichierDans(const std::wstring& sNom, int64_t nDebut, int64_t nTaille,
                              const std::function<unsigned char*(size_t)>& alloue, size_t& nLu,
                              CStreamError& clErreur);
// Same, into memory of its own.
eChargement ChargeFichier(const std::wstring& sNom, int64_t nDebut, int64_t nTaille,
                          SContenu& clContenu, CStreamError& clErreur);

// Replaces the whole content of sNom with the concatenation of the parts (see above).
bool bRemplaceFichier(const std::wstring& sNom, std::string_view s1, std::string_view s2,
                      CStreamError& clErreur);

// Appends the bytes at the end of sNom, creating it when missing.
bool bAjouteFichier(const std::wstring& sNom, std::string_view s, CStreamError& clErreur);

// Appends text to sNom (created when missing), in the file's own kind: a file that starts with
// a mark is Unicode, any other is ANSI in code page nCodePage; an empty file receiving Unicode
// text gets the FF FE mark first.  The text is wide (pw, nw) when bTexteUnicode, else the ANSI
// bytes sAnsi.
bool bAjouteTexte(const std::wstring& sNom, bool bTexteUnicode, const wchar_t* pw, size_t nw,
                  std::string_view sAnsi, int nCodePage, CStreamError& clErreur);

// "YVL:[N:]element" names an element of the project's library N (0 when N is absent), which
// the host reads.  Answers false for any other name; N is a decimal number (with an optional
// sign) followed by ":".
bool bNomElementBibliotheque(std::wstring_view sNom, int32_t& nBibliotheque,
                             std::wstring& sElement);

}  // namespace yv::files
