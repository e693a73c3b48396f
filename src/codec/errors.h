// The errors of the compression, encryption, encoding and diff functions: each status a codec
// core returns, with the user error it raises (texts in messages.txt, message = code - 50000).
//
// 81900 and 81901 are this library's own codes, outside the range the runtime documents: an
// encoding number outside 0-4 given to Crypte/Decrypte, and data a decoder cannot read when no
// documented code says why (Decrypte, UUDecode, Decompresse).
#pragma once

#include "codec/compresseur.h"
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

}  // namespace yv::codec::erreurs
