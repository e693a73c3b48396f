// The catalogue: constant tables that the host reads in place to learn what the library offers.
//
// Functions (each with an array of syntax records, each syntax with a signature and a handler),
// constants, variables, type references and one class.  Every element carries a name number
// that designates its name in the name block: functions 1..508 in table order, constants from
// 509, variables after them, then the class and its properties.  The tables are produced by the
// build from the catalogue source (src/frame/catalogue/*.cat, see tools/gencat.py); nothing here
// is written by hand except the record layouts.
//
// Each record is a sequence of 32-bit words on the 32-bit platform; addresses are pointer-sized,
// so the records grow on 64-bit builds while keeping their field order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/host_api.h"

class CComposanteStandard;

namespace yv::cat {

// Handler of one syntax: (call record, component, argument array) -> always 0.
using PFNHandler = int (*)(host::STJXAppel* pAppel, CComposanteStandard* pclCompo, void** ppArgs);

// Syntax record.  The signature is (count + 1) unaligned 4-byte entries (result first, then the
// parameters), each a type code in byte 0 and three modifier bytes, followed by one zero byte.
struct STSyntaxe {
    PFNHandler pfnHandler;  // null: no implementation on this platform
    uint32_t dwReserve;     // 0, or 0x200000 on two records
    uint32_t dwZero;
    const uint8_t* pbySignature;
    uint32_t dwNbParam;  // bits 6-0 count; 0x80 last parameter repeated; 0x100 flag
};

enum : uint32_t { kSyntaxeRepete = 0x80, kSyntaxeMasqueNb = 0x7F };

struct STFonction {
    uint32_t nNom;  // name number 1..508
    uint32_t dwZero1;
    uint32_t dwZero2;
    uint32_t dwFlags;  // read by the host
    uint32_t dw81;     // 0x81
    uint32_t dwInfo;   // bits 31-24 syntax count, 23-16 component number, 15-0 index
    const STSyntaxe* pstSyntaxe;
};

struct STConstante {
    uint32_t nNom;          // name number from 509
    uint32_t nIdentifiant;  // unique constant identifier
    uint32_t dwZero;
    uint32_t dwFlags;
    uint32_t dw81;
    intptr_t nValeur;  // integer value, or address of a wide string
    uint32_t dwType;   // 0x0808 integer, 0x7A08 wide string, 0x0008 untyped zero
};

enum : uint32_t { kConstEntier = 0x0808, kConstChaine = 0x7A08, kConstSansType = 0x0008 };

struct STVariable {
    uint32_t nNom;
    uint32_t dwZero1;
    uint32_t dwZero2;
    uint32_t dwFlags;
    uint32_t dwZero3;
    uint32_t dwInfo;  // bits 31-24 type code, 23-16 component number, 15-0 variable number
};

// Property of a class.
struct STPropriete {
    uint32_t nNom;
    uint32_t nIdentifiant;
    uint32_t dwZero1;
    uint32_t dwIdClasse;
    uint32_t dw81;
    uint32_t dwFlags;  // 0x10
    PFNHandler pfnGet;
    uint32_t dwZero2;
    PFNHandler pfnSet;
    uint32_t dwZero3;
    uint32_t dwType;  // 0x202
};

struct STClasse {
    uint32_t nNom;
    uint32_t dwZero1;
    uint32_t dwZero2;
    const char* pszTypeRef;
    uint32_t dwIdClasse;
    uint32_t dw81;
    uint32_t dw2;
    PFNHandler pfnConstructeur;
    PFNHandler pfnDescriptionType;
    uint32_t dwZero3;
    uint32_t dwZero4;
    const STSyntaxe* pstSyntaxeConstructeur;
    uint32_t nNbSyntaxeConstructeur;
    uint32_t dwZero5[6];
    uint32_t nNbPropriete;
    const STPropriete* pstPropriete;
    uint32_t dwZero6[3];
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(STSyntaxe) == 20);
static_assert(sizeof(STFonction) == 28);
static_assert(sizeof(STConstante) == 28);
static_assert(sizeof(STVariable) == 24);
static_assert(sizeof(STPropriete) == 44);
#endif

// Decoding helpers shared by the library and the host.
inline unsigned nNbSyntaxe(const STFonction& f) {
    return f.dwInfo >> 24;
}
inline unsigned nComposante(uint32_t dwInfo) {
    return (dwInfo >> 16) & 0xFF;
}
inline unsigned nIndex(uint32_t dwInfo) {
    return dwInfo & 0xFFFF;
}
inline unsigned nNbParam(const STSyntaxe& s) {
    return s.dwNbParam & kSyntaxeMasqueNb;
}
inline bool bRepete(const STSyntaxe& s) {
    return (s.dwNbParam & kSyntaxeRepete) != 0;
}
// Type code of signature entry i (0 = result).
inline uint8_t nCodeSignature(const STSyntaxe& s, unsigned i) {
    return s.pbySignature[4 * i];
}

// The tables, produced by the build.
extern const STFonction __gstTabFonction8[];
extern const STConstante __gstTabConstante8[];
extern const STVariable __gstTabVariable8[];
extern const char* const __gstTabTypeRef8[];
extern const STClasse* const __gpstTabClasse8[];
extern const uint8_t gbyBlocNom[];
extern const uint32_t gnTailleBlocNom;
extern const uint32_t gnNbFonction;
extern const uint32_t gnNbConstante;
extern const uint32_t gnNbVariable;
extern const uint32_t gnNbTypeRef;

// Name block packing (our own): for each name number in order from 1, one length byte n, then the
// n bytes of the UTF-8 name; every byte of the block, length bytes included, is stored XORed with
// (0xA5 + its position in the block) & 0xFF.  Names longer than 255 bytes do not occur.
inline uint8_t byCleBlocNom(size_t nPosition) {
    return static_cast<uint8_t>(0xA5 + nPosition);
}

}  // namespace yv::cat
