// The errors of the compression, encryption, encoding and diff functions: each status a codec
// core returns, with the user error it raises (texts in messages.txt, message = code - 50000).
//
// 81900 and 81901 are this library's own codes, outside the range the runtime documents: an
// encoding number outside 0-4 given to Crypte/Decrypte, and data a decoder cannot read when no
// documented code says why (Decrypte, UUDecode, Decompresse).  81990: the memory of a
// Compresse / Decompresse result could not be had.
#pragma once

#include "codec/compresseur.h"
#include "codec/crypt_fichier.h"
#include "codec/crypt_pipeline.h"
#include "codec/diff.h"
#include "frame/kit.h"

namespace yv::codec::erreurs {

using kit::Message;

inline constexpr Message<> kMethodeCryptage{80280};
inline constexpr Message<> kMotDePasseRefuse{80281};
inline constexpr Message<> kMotDePasseVide{80282};
inline constexpr Message<> kMethodeCompression{80550};
inline constexpr Message<> kEncodageInconnu{81900};
inline constexpr Message<> kDonneesIllisibles{81901};

inline constexpr auto kCrypte = kit::TableStatuts<CrypteStatus>({
    {CrypteStatus::BadMethod, kMethodeCryptage},
    {CrypteStatus::KeyFailed, kMotDePasseRefuse},
    {CrypteStatus::EmptyPassword, kMotDePasseVide},
    {CrypteStatus::BadCompression, kMethodeCompression},
    {CrypteStatus::BadEncoding, kEncodageInconnu},
    {CrypteStatus::Corrupt, kDonneesIllisibles},
});

// External: the archive component answers for itself (its own error object).
inline constexpr auto kCompresse = kit::TableStatuts<CompresseStatus>({
    {CompresseStatus::BadMethod, kMethodeCompression},
    {CompresseStatus::Corrupt, kDonneesIllisibles},
    {CompresseStatus::Memoire, Message<>{81990}},
});

inline constexpr auto kDiff = kit::TableStatuts<DiffStatus>({
    {DiffStatus::MissingBuffer, Message<>{81650}},
    {DiffStatus::Unreadable, Message<>{81651}},
    {DiffStatus::SourceCrc, Message<>{81652}},
    {DiffStatus::TargetCrc, Message<>{81653}},
    {DiffStatus::TooLarge, Message<>{81654}},
    {DiffStatus::EmptySource, Message<>{81655}},
    {DiffStatus::Identical, Message<>{81656}},
});

// Compaction (fCompacte, fDecompacte, fTailleCompacte, fTailleDecompacte): result code c raises
// 80299 + c with the name of the file concerned; index 0 (success) is never raised.
inline constexpr Message<const wchar_t*> kCompactage[8] = {
    Message<const wchar_t*>{80300}, Message<const wchar_t*>{80300}, Message<const wchar_t*>{80301},
    Message<const wchar_t*>{80302}, Message<const wchar_t*>{80303}, Message<const wchar_t*>{80304},
    Message<const wchar_t*>{80305}, Message<const wchar_t*>{80306},
};

// Whole-file encryption and encodings (fCrypte, fDecrypte).  28256, 28257 and 28279 keep the
// numbers the runtime documents; 81903-81906 are this library's (a file that cannot be opened,
// created, read or written, with its name).
inline constexpr Message<const wchar_t*> kFichierIllisible{81903};
inline constexpr Message<const wchar_t*> kFichierCreation{81904};
inline constexpr Message<const wchar_t*> kFichierLecture{81905};
inline constexpr Message<const wchar_t*> kFichierEcriture{81906};
inline constexpr auto kCryptFichier = kit::TableStatuts<cryptfichier::FichierStatus>({
    {cryptfichier::FichierStatus::EmptyPassword, kMotDePasseVide},
    {cryptfichier::FichierStatus::BadMethod, kMethodeCryptage},
    {cryptfichier::FichierStatus::BadEncoding, kEncodageInconnu},
    {cryptfichier::FichierStatus::KeyFailed, Message<>{28256}},
    {cryptfichier::FichierStatus::WrongPassword, Message<>{28279}},
    {cryptfichier::FichierStatus::NoMemory, Message<>{28257}},
});

}  // namespace yv::codec::erreurs
