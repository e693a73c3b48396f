// Argument conversion: from a host Value to the form a handler expects for a parameter type code.
//
// What the handler receives, per parameter code (the argument array holds a pointer to it):
//   1 boolean            int32 0/1
//   8 integer            int32          9 8-byte integer   int64          12 real   double
//   19 8-bit string      pointer to the payload of a dynamic block (Windows-1252, null if empty)
//   28 buffer            pointer to the payload of a dynamic block (null if empty)
//   121/126/130 string   pointer to the payload of a wide dynamic block (null if empty)
//   122/127/131 string   pointer to a non-null, null-terminated wide string (the payload of a
//                        wide dynamic block, an empty block for the empty string)
//   80 string or buffer  STManipAUB descriptor {payload pointer, uint16 kind}: kind 16 wide,
//                        19 8-bit (text given while the string mode is 8-bit, or an 8-bit value),
//                        28 buffer
//   10 currency          the 10-byte record (decimal text, an integer or a real)
//   26 date-time         the 8-byte record (YYYYMMDD[HHMM[SS[mmm]]] text)
//   27 duration          the 8-byte record (a count of milliseconds)
//   31 variant           a CAny (layout yv::host::STAnyHote) typed by the argument: null 0,
//                        boolean 1, integer 8 (9 beyond 32 bits), real 12, Unicode string 16,
//                        8-bit string 19, buffer 28 (dynamic blocks lent for the call, null
//                        when empty), currency 10, date-time 26, duration 27 (records in
//                        place), date 24 and time 25 (digits in place), array 83 (a pointer
//                        to the host's array object, `tabany` in abi/host_api.h).  Its
//                        implementation table is the host's: every operation in it aborts loudly
//                        (the library reads the value by layout).  Command-line text is read as an
//                        integer, then a real, then true/false, hex:/@path as a buffer, else
//                        a string.
//   67 procedure         pointer to the procedure's name (a wide dynamic block, never null);
//                        the library looks the procedure up through the host (VM slot 150)
// Other codes cannot be built by this host: such a parameter refuses every argument.  The codes
// and their forms are listed once, in the table of lib/value_types.cpp.
//
// Acceptance scores drive the choice of a syntax: 2 the argument has exactly this type (or is
// command-line text that reads as it), 1 it converts (any text is a string, an integer is a
// real...), 0 a last resort (plain text as a buffer's bytes; any value as a variant), -1 it does
// not fit.  Null fits every supported type as that type's empty value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "abi/host_api.h"
#include "yvhost/host.h"

namespace yvhost {

struct HostArray;

// The STManipAUB descriptor as the library reads it.
struct ManipAUB {
    void* pData;
    uint16_t nKind;
};

bool SupportedParam(uint8_t code);
int Accepts(uint8_t code, const Value& v);

// Storage of one converted argument; releases its dynamic block on destruction.
class ConvertedArg {
  public:
    ConvertedArg() = default;
    ~ConvertedArg();
    ConvertedArg(const ConvertedArg&) = delete;
    ConvertedArg& operator=(const ConvertedArg&) = delete;

    // Pointer to store in the argument array.
    void* Pointer() const { return m_pointer; }
    void SetPointer(void* p) { m_pointer = p; }
    // The dynamic block handed over (null if none); TakeBlock gives the storage a block to release.
    void* Block() const { return m_block; }
    void TakeBlock(void* block);

    int32_t i32 = 0;
    int64_t i64 = 0;
    double real = 0;
    void* ptr = nullptr;
    ManipAUB manip{nullptr, 0};
    alignas(8) unsigned char record[16] = {};  // currency, date-time and duration records
    yv::host::STAnyHote any{};                 // variant parameter (31)
    std::shared_ptr<HostArray> array;          // the array a variant of type 83 points to
    uint8_t code = 0;
    bool unreadable = false;  // the conversion failed on a file that could not be read

  private:
    void* m_pointer = nullptr;
    void* m_block = nullptr;
};

// Converts `v` for a parameter of type `code`.  `stringMode` is the caller's string mode (1 or 2:
// text for a string-or-buffer parameter goes as an 8-bit string).  On failure `error` says why.
bool ConvertArg(uint8_t code, const Value& v, int stringMode, ConvertedArg* out,
                std::string* error);

// Converts an extra argument (repeated parameter) into the caller's storage at `out`, as VM slot
// 146 does: 1 and 8 int32, 9 int64, 12 double, 19/28/121/122 a new dynamic block the caller owns
// (payload pointer stored at `out`).  Answers 0, 102 when there is nothing to give, 105 when the
// value does not convert to that type.
int ConvertExtra(const Value& v, int type, void* out);

}  // namespace yvhost
