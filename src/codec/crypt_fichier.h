// Whole-file encryption and text encodings.
//
// Encrypted file:
//   offset 0  4 bytes  checksum: sum of every plaintext byte, unsigned 32-bit, wrapping,
//                      little-endian
//   offset 4  ...      the plaintext encrypted in chunks of 64,000 bytes (the last one shorter),
//                      each chunk by its own call of the cipher, so chaining restarts at each one
// Decryption subtracts the plaintext bytes from the checksum: anything but 0 at the end means a
// wrong password or a damaged file.
//
// Encoded files: Base64 forms are written in chunks of groups-per-line x 3,000 source bytes, each
// chunk encoded on its own (20 groups per line: 60,000 bytes give exactly 1,000 lines of 80
// characters and CR LF); they are decoded as one stream of 4-character groups, skipping CR and
// LF, so any line length reads back.  UUEncode forms are one text for the whole file (a header,
// the lines, a trailer), encoded and decoded in memory.
//
// Every function writes its destination beside it under a temporary name and renames it over the
// destination only on success: a failure leaves no partial file and leaves an existing
// destination as it was.  The source is only read, and may be the destination.
#pragma once

#include <cstdint>
#include <string>

#include "codec/octets.h"

namespace yv::codec::cryptfichier {

inline constexpr size_t kTailleMorceau = 64000;  // plaintext bytes per cipher call

enum class FichierStatus : uint8_t {
    Ok,
    EmptyPassword,  // no password
    BadMethod,      // cipher method above 3
    BadEncoding,    // encoding number outside 0..4
    KeyFailed,      // the cipher cannot be set up
    SourceOpen,     // the source cannot be opened (errno set)
    DestCreate,     // the destination (or a temporary file) cannot be created (errno set)
    ReadFailed,     // errno set
    WriteFailed,    // errno set
    WrongPassword,  // the checksum does not come back to 0, or the file is too short
    NoMemory,
};

// Encrypts `source` into `destination` with cipher method 1..3 (0: no cipher), then encodes the
// result when nEncodage is 1..4.
FichierStatus CrypteFichier(const std::string& source, const std::string& destination,
                            ByteView motDePasse, int nMethode, int nEncodage);
// The reverse of CrypteFichier with the same arguments.
FichierStatus DecrypteFichier(const std::string& source, const std::string& destination,
                              ByteView motDePasse, int nMethode, int nEncodage);

// Encodes / decodes a whole file with encoder 1..4 (see encodage.h).
FichierStatus EncodeFichier(const std::string& source, const std::string& destination,
                            int nEncodeur, int nGroupesParLigne = 20);
FichierStatus DecodeFichier(const std::string& source, const std::string& destination,
                            int nEncodeur, int nGroupesParLigne = 20);

}  // namespace yv::codec::cryptfichier
