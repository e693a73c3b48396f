// Binding to the host's value-conversion service, used by CAny::__nCastTo.
//
// The host exports two C functions, found by name in the host module handed to
// bInitJXConvFromVM(handle, version, compatibility version) (accepted when version >= 2 and
// compatibility version < 3):
//
//   int  nConversionDepassementExt(const void* pSource, int nTypeSource,
//                                  void* pDest, int nTypeDest,
//                                  uint32_t dwFlags, uint32_t dwOptions);
//   void FinConversion(void* pDest, int nTypeDest);
//
// pSource is the value storage of a CAny holding a value of host type nTypeSource; pDest is a
// zeroed, 8-byte aligned buffer of kTailleTamponConversion (40) bytes that receives the value
// converted to nTypeDest.  Answer: 0 done; 1..99 done with a warning (rounding, truncation...);
// above 99 failed and pDest holds nothing to release: 102 no value, 105 the conversion between
// these types does not exist or the text does not read as the type, 108 memory, 109 the value
// does not fit the destination type (overflow).  After a success the library copies the value
// out of pDest and then calls FinConversion(pDest, nTypeDest), which releases what the
// conversion allocated in it.
//
// Value representation, in pSource and pDest alike (little-endian, native alignment):
//   1 boolean int32 (0/1) | 2,3,4,5 uint8/16/32/64 | 6,7,8,9 int8/16/32/64 | 11 float |
//   12 double | 14 uintptr_t | 17 char | 81 wchar_t (32-bit) | 10 currency: 10 bytes, an 80-bit
//   two's-complement count of millionths | 26 date-time, 27 duration: 8 bytes (two uint32,
//   see the calendar types) | 24,25 / 128,129 date or time as wide / 8-bit characters,
//   null-terminated, in place (at most 9 characters) |
//   16,148,149 wide and 19 8-bit dynamic string, 28 buffer: one pointer to the payload of a
//   dynamic block (null when empty); in pDest that pointer carries one reference, which
//   FinConversion releases after the library took its own |
//   110 wide and 18 8-bit plain string: one pointer to a null-terminated text; in pDest the
//   text is the host's and FinConversion frees it (the library copies it first) |
//   13 decimal and the host object types: one pointer to the host object.
// dwFlags and dwOptions are passed through from the caller of __nCastTo unchanged.
#pragma once

#include <cstdint>

namespace yv::rt {

inline constexpr int kTailleTamponConversion = 40;

using PFNConversionDepassementExt = int (*)(const void* pSource, int nTypeSource, void* pDest,
                                            int nTypeDest, uint32_t dwFlags, uint32_t dwOptions);
using PFNFinConversion = void (*)(void* pDest, int nTypeDest);

struct STConversionVM {
    void* hModule = nullptr;
    int nVersion = 0;
    int nVersionCompat = 0;
    PFNConversionDepassementExt pfnConversion = nullptr;
    PFNFinConversion pfnFin = nullptr;
    void* piFabriqueVM = nullptr;  // VM factory (interface 102 of the host): decimals
};

// The process-wide binding (empty until bInitJXConvFromVM succeeds).
STConversionVM& ConversionVM() noexcept;

// Binds the service from a module handle; false when a symbol is missing or the versions do
// not fit (the previous binding is kept).
bool bInitConversionVM(void* hModule, int nVersion, int nVersionCompat) noexcept;

}  // namespace yv::rt
