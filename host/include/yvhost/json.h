// A small strict JSON reader and writer (RFC 8259) for the batch mode of `yv`.
//
// The reader accepts exactly one value surrounded by optional white space.  Numbers without a
// fraction or exponent are integers (they must fit a signed 64-bit integer); the others are reals.
// Strings are decoded to wide text; escaped surrogate pairs are combined and a lone surrogate is
// refused, as is raw invalid UTF-8 and any control character inside a string.  Objects keep their
// members in order; a repeated key is refused.  Nesting is limited to `kMaxDepth` levels so that
// hostile input cannot exhaust the stack, and a document to `kMaxValues` values so that it cannot
// exhaust the memory (a value takes about a hundred bytes, whatever its text).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace yvhost::json {

struct Value;
using Array = std::vector<Value>;
using Object = std::vector<std::pair<std::wstring, Value>>;

struct Value {
    enum class Kind : uint8_t { Null, Bool, Integer, Real, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    int64_t integer = 0;
    double real = 0;
    std::wstring string;
    std::shared_ptr<json::Array> array;    // set for arrays
    std::shared_ptr<json::Object> object;  // set for objects

    // Member of an object, or null when absent (or when this is not an object).
    const Value* Find(std::wstring_view key) const;
};

inline constexpr int kMaxDepth = 64;
inline constexpr size_t kMaxValues = size_t{1} << 21;

// Parses `text`; on failure returns false and describes the fault (with its byte offset).
bool Parse(std::string_view text, Value* out, std::string* error);

// Writers: compact text, non-ASCII characters written as UTF-8; a wide character that is not a
// Unicode scalar value is written as U+FFFD.
void AppendString(std::string* out, std::wstring_view text);
void AppendReal(std::string* out, double value);  // non-finite values as the strings "NaN" etc.
std::string Write(const Value& value);

}  // namespace yvhost::json
