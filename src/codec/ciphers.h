// Symmetric ciphers of the encryption functions: the product's own byte-mixing cipher (method 1)
// and RC5 with 8 or 16 rounds (methods 2 and 3), with their password-to-key derivations -- see
// ciphers.cpp.  These ciphers protect stored data in a fixed format; they are not modern
// authenticated encryption.
#pragma once

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "codec/octets.h"

namespace yv::codec {

using CleCrypt = std::array<uint8_t, 16>;

class CCrypt {
  public:
    virtual ~CCrypt() = default;
    // Copies at most 16 bytes of key and zero-fills the rest.
    bool bSetCryptKey(const void* pCle, size_t n);
    bool bSetCryptKey(const CleCrypt& cle) { return bSetCryptKey(cle.data(), cle.size()); }
    // Derives the key from password bytes and installs it.
    bool bSetPasswordBinary(ByteView motDePasse) {
        return bSetCryptKey(BuildCryptKeyBinary(motDePasse));
    }
    virtual CleCrypt BuildCryptKeyBinary(ByteView motDePasse) const = 0;
    virtual void Crypt(uint8_t* p, size_t n) const = 0;
    virtual void Uncrypt(uint8_t* p, size_t n) const = 0;
    const CleCrypt& Cle() const { return m_cle; }

  protected:
    virtual void CleInstallee() {}
    CleCrypt m_cle{};
};

class CCryptHomeMade final : public CCrypt {
  public:
    CCryptHomeMade();
    CleCrypt BuildCryptKeyBinary(ByteView motDePasse) const override;
    void Crypt(uint8_t* p, size_t n) const override { CryptAvec(m_cle, p, n); }
    void Uncrypt(uint8_t* p, size_t n) const override { UncryptAvec(m_cle, p, n); }
    static void CryptAvec(const CleCrypt& k, uint8_t* d, size_t n);
    static void UncryptAvec(const CleCrypt& k, uint8_t* d, size_t n);
};

class CCryptRC5 final : public CCrypt {
  public:
    explicit CCryptRC5(int nTours);
    CleCrypt BuildCryptKeyBinary(ByteView motDePasse) const override;
    void Crypt(uint8_t* p, size_t n) const override;
    void Uncrypt(uint8_t* p, size_t n) const override;
    int nTours() const { return m_nTours; }
    const std::vector<uint32_t>& Table() const { return m_S; }  // the expanded key

  protected:
    void CleInstallee() override;

  private:
    int m_nTours;
    std::vector<uint32_t> m_S;  // 2 * rounds + 2 words
};

// Cipher of method 1, 2 or 3 (null for any other number), keyed with its derivation of the
// password bytes.
std::unique_ptr<CCrypt> pclCreeCrypt(int nMethode, ByteView motDePasse);

// Password bytes of a wide password: its code page 1252 bytes when every character has one,
// otherwise its UTF-16LE code units.
Octets MotDePasseEnOctets(std::wstring_view motDePasse);

}  // namespace yv::codec
