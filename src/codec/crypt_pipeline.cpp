// Crypte / Decrypte on bytes.
//
// Crypte: check the methods; compress (a Unicode string kept as Unicode goes in a container of
// kind 2, anything else in a container of the caller's kind, or as a bare C40 stream for
// compression method 2); encrypt with the cipher of the method, keyed from the password bytes
// (an empty password is refused only for a Unicode string encrypted as code units, and otherwise
// keys the cipher with no bytes); finally encode as text with encoder 1..4 (encoding 0: bytes).
// Decrypte runs the same steps backwards: decode, decrypt, decompress.
#include "codec/crypt_pipeline.h"

#include "codec/grand_bloc.h"

namespace yv::codec {

CrypteStatus CrypteOctets(const CrypteValeur& valeur, ByteView motDePasse, uint32_t nMode,
                          int nEncodage, Octets& travail, ByteView& octets) {
    const ModeCrypte m = DecodeModeCrypte(nMode);
    if (m.nMethode > 3) return CrypteStatus::BadMethod;
    if (m.nCompression >= 3) return CrypteStatus::BadCompression;
    if (nEncodage < 0 || nEncodage > 4) return CrypteStatus::BadEncoding;

    // The bytes are copied only when a step changes them.
    octets = valeur.donnees;
    if (m.nCompression != 0) {
        const uint8_t nGenre = valeur.bUnicode ? uint8_t(kGenreUnicode) : valeur.nGenre;
        if (Compresse(valeur.donnees, nGenre, uint32_t(m.nCompression) << 16, travail) !=
            CompresseStatus::Ok)
            return CrypteStatus::BadCompression;
        octets = travail;
    }
    if (m.nMethode != 0) {
        if (valeur.bUnicode && m.nCompression == 0 && motDePasse.empty())
            return CrypteStatus::EmptyPassword;
        auto crypt = pclCreeCrypt(m.nMethode, motDePasse);
        if (!crypt) return CrypteStatus::KeyFailed;
        if (m.nCompression == 0) travail.assign(octets.begin(), octets.end());
        crypt->Crypt(u8(travail), travail.size());
        octets = travail;
    }
    return CrypteStatus::Ok;
}

CrypteStatus Crypte(const CrypteValeur& valeur, ByteView motDePasse, uint32_t nMode, int nEncodage,
                    Octets& out) {
    Octets travail;
    ByteView courant;
    const CrypteStatus st = CrypteOctets(valeur, motDePasse, nMode, nEncodage, travail, courant);
    if (st != CrypteStatus::Ok) return st;
    if (nEncodage == 0) {
        out.insert(out.end(), courant.begin(), courant.end());
    } else {
        const size_t base = out.size(), n = TailleEncodee(nEncodage, courant.size());
        ReserveGrand(out, n);
        out.resize(base + n);
        EcritEncodee(nEncodage, courant, reinterpret_cast<char*>(u8(out) + base));
    }
    return CrypteStatus::Ok;
}

CrypteStatus Decrypte(ByteView donnees, ByteView motDePasse, uint32_t nMode, int nEncodage,
                      Octets& out) {
    const ModeCrypte m = DecodeModeCrypte(nMode);
    if (m.nMethode > 3) return CrypteStatus::BadMethod;
    if (m.nCompression >= 3) return CrypteStatus::BadCompression;
    if (nEncodage < 0 || nEncodage > 4) return CrypteStatus::BadEncoding;

    // Without cipher and compression the text is decoded straight into `out`.
    if (nEncodage != 0 && m.nMethode == 0 && m.nCompression == 0) {
        pclGetEncodeur(nEncodage)->Decode(asText(donnees), out);
        return CrypteStatus::Ok;
    }
    Octets travail;
    if (nEncodage != 0)
        pclGetEncodeur(nEncodage)->Decode(asText(donnees), travail);
    else
        travail.assign(donnees.begin(), donnees.end());
    if (m.nMethode != 0) {
        auto crypt = pclCreeCrypt(m.nMethode, motDePasse);
        if (!crypt) return CrypteStatus::KeyFailed;
        crypt->Uncrypt(u8(travail), travail.size());
    }
    if (m.nCompression == 1) {
        if (Decompresse(travail, out) != CompresseStatus::Ok) return CrypteStatus::Corrupt;
    } else if (m.nCompression == 2) {
        if (Deballe(2, travail, out) != BlocStatus::Ok) return CrypteStatus::Corrupt;
    } else {
        out.insert(out.end(), travail.begin(), travail.end());
    }
    return CrypteStatus::Ok;
}

}  // namespace yv::codec
