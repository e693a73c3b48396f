// Strict JSON reader and compact writer (see yvhost/json.h).
#include "yvhost/json.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "yvhost/text.h"

namespace yvhost::json {

// Searches the members in order and returns the first one with the name. It returns null for
// anything but an object, or for an object with no member list. Objects read by Parse never repeat
// a name, so at most one member can match.
const Value* Value::Find(std::wstring_view key) const {
    if (kind != Kind::Object || !object) return nullptr;
    for (const auto& [k, v] : *object)
        if (k == key) return &v;
    return nullptr;
}

namespace {

class Parser {
  public:
    explicit Parser(std::string_view text) : m_text(text) {}

    // The whole text must be a single value, with only JSON whitespace around it. For example, "1
    // 2" reads the 1, then stops at the 2 and fails with "unexpected text after the value at byte
    // 2".
    bool Run(Value* out, std::string* error) {
        SkipSpace();
        if (!ParseValue(out, 0)) return Fail(error);
        SkipSpace();
        if (m_pos != m_text.size()) {
            m_error = "unexpected text after the value";
            return Fail(error);
        }
        return true;
    }

  private:
    // Adds the byte offset where reading stopped to the first recorded message. That offset is
    // m_pos at the failure, which can be past the start of the faulty token.
    bool Fail(std::string* error) {
        if (error) *error = m_error + " at byte " + std::to_string(m_pos);
        return false;
    }
    // Only records the message. Every caller returns false as soon as a step fails, so the
    // innermost message is the one reported.
    bool Error(const char* what) {
        m_error = what;
        return false;
    }
    bool AtEnd() const { return m_pos >= m_text.size(); }
    // Callers check AtEnd first; Peek itself does no bounds check.
    char Peek() const { return m_text[m_pos]; }
    // Only the four whitespace characters JSON allows are skipped; other bytes, such as a form
    // feed, are left in place and cause a failure.
    void SkipSpace() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            ++m_pos;
    }
    // substr is clamped at the end of the text, so a cut-off word such as "tru" compares unequal
    // and fails instead of reading past the end.
    bool Literal(std::string_view word) {
        if (m_text.substr(m_pos, word.size()) != word) return Error("invalid literal");
        m_pos += word.size();
        return true;
    }

    // depth counts nested arrays and objects. m_values counts every value across the whole text,
    // so a huge flat input is limited too. Any first character that no other case claims goes to
    // ParseNumber, so stray text reports "invalid value".
    bool ParseValue(Value* out, int depth) {
        if (depth > kMaxDepth) return Error("nesting too deep");
        if (++m_values > kMaxValues) return Error("too many values");
        if (AtEnd()) return Error("unexpected end of text");
        switch (Peek()) {
            case 'n':
                out->kind = Value::Kind::Null;
                return Literal("null");
            case 't':
                out->kind = Value::Kind::Bool;
                out->boolean = true;
                return Literal("true");
            case 'f':
                out->kind = Value::Kind::Bool;
                out->boolean = false;
                return Literal("false");
            case '"':
                out->kind = Value::Kind::String;
                return ParseString(&out->string);
            case '[':
                return ParseArray(out, depth);
            case '{':
                return ParseObject(out, depth);
            default:
                return ParseNumber(out);
        }
    }

    // An empty array is only recognised right after the bracket. A trailing comma, as in "[1,]",
    // fails because the next ParseValue sees ']' and rejects it as a number.
    bool ParseArray(Value* out, int depth) {
        ++m_pos;  // [
        out->kind = Value::Kind::Array;
        out->array = std::make_shared<Array>();
        SkipSpace();
        if (!AtEnd() && Peek() == ']') {
            ++m_pos;
            return true;
        }
        out->array->reserve(4);  // a call and its first arguments without regrowing
        for (;;) {
            SkipSpace();
            Value item;
            if (!ParseValue(&item, depth + 1)) return false;
            out->array->push_back(std::move(item));
            SkipSpace();
            if (AtEnd()) return Error("unterminated array");
            if (Peek() == ',') {
                ++m_pos;
                continue;
            }
            if (Peek() == ']') {
                ++m_pos;
                return true;
            }
            return Error("expected ',' or ']'");
        }
    }

    // seen stays empty while the object is small. If it holds no names, the linear search below is
    // used instead.
    bool ParseObject(Value* out, int depth) {
        constexpr size_t kSearched = 16;
        std::unordered_set<std::wstring> seen;
        ++m_pos;  // {
        out->kind = Value::Kind::Object;
        out->object = std::make_shared<Object>();
        SkipSpace();
        if (!AtEnd() && Peek() == '}') {
            ++m_pos;
            return true;
        }
        for (;;) {
            SkipSpace();
            if (AtEnd() || Peek() != '"') return Error("expected a member name");
            std::wstring key;
            if (!ParseString(&key)) return false;
            // Small objects are searched; a large one keeps its names in a set, so that a
            // long line of members is not read in quadratic time.
            if (!seen.empty() || out->object->size() >= kSearched) {
                if (seen.empty())
                    for (const auto& member : *out->object) seen.insert(member.first);
                if (!seen.insert(key).second) return Error("repeated member name");
            } else {
                for (const auto& member : *out->object)
                    if (member.first == key) return Error("repeated member name");
            }
            SkipSpace();
            if (AtEnd() || Peek() != ':') return Error("expected ':'");
            ++m_pos;
            SkipSpace();
            Value item;
            if (!ParseValue(&item, depth + 1)) return false;
            out->object->emplace_back(std::move(key), std::move(item));
            SkipSpace();
            if (AtEnd()) return Error("unterminated object");
            if (Peek() == ',') {
                ++m_pos;
                continue;
            }
            if (Peek() == '}') {
                ++m_pos;
                return true;
            }
            return Error("expected ',' or '}'");
        }
    }

    // Reads exactly four hex digits and moves past them, with either letter case. For example,
    // "00e9" gives 0xE9. m_pos never exceeds the size, so the subtraction cannot wrap.
    bool Hex4(uint32_t* out) {
        if (m_text.size() - m_pos < 4) return Error("truncated \\u escape");
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<uint32_t>(c - 'A' + 10);
            else
                return Error("invalid \\u escape");
        }
        *out = v;
        return true;
    }

    // One UTF-8 sequence, strictly (shortest form, no surrogates, at most U+10FFFF).
    bool Utf8(uint32_t* out) {
        const auto b0 = static_cast<unsigned char>(m_text[m_pos]);
        int n;
        uint32_t c, min;
        // The lead byte sets n, the number of continuation bytes. C0 and C1 are excluded because
        // they could only start an overlong two-byte form. Leads above F4 are excluded because
        // they would exceed U+10FFFF.
        if (b0 >= 0xC2 && b0 <= 0xDF)
            n = 1, c = b0 & 0x1F, min = 0x80;
        else if ((b0 & 0xF0) == 0xE0)
            n = 2, c = b0 & 0x0F, min = 0x800;
        else if (b0 >= 0xF0 && b0 <= 0xF4)
            n = 3, c = b0 & 0x07, min = 0x10000;
        else
            return Error("invalid UTF-8");
        // The whole sequence must be present before any continuation byte is read.
        if (m_text.size() - m_pos < static_cast<size_t>(n) + 1) return Error("invalid UTF-8");
        for (int i = 1; i <= n; ++i) {
            const auto b = static_cast<unsigned char>(m_text[m_pos + static_cast<size_t>(i)]);
            if ((b & 0xC0) != 0x80) return Error("invalid UTF-8");
            c = (c << 6) | (b & 0x3F);
        }
        // min rejects overlong forms. For example, E0 80 80 decodes to 0, which is below 0x800.
        // The surrogate range is also rejected. For example, C3 A9 decodes to (3 << 6) | 0x29 =
        // 0xE9.
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return Error("invalid UTF-8");
        // The position only moves after the sequence has been checked, so the reported byte offset
        // points at the lead byte.
        m_pos += static_cast<size_t>(n) + 1;
        *out = c;
        return true;
    }

    // Each code point becomes one wchar_t, even above U+FFFF, whether it came from raw UTF-8 or
    // from an escape pair.
    bool ParseString(std::wstring* out) {
        ++m_pos;  // "
        out->clear();
        for (;;) {
            // A run of plain ASCII characters goes in at once.
            size_t end = m_pos;
            // Bytes below 0x80 are their own code points, so the run is widened byte by byte into
            // the output.
            while (end < m_text.size()) {
                const auto c = static_cast<unsigned char>(m_text[end]);
                if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
                ++end;
            }
            if (end > m_pos) {
                out->append(m_text.begin() + static_cast<std::ptrdiff_t>(m_pos),
                            m_text.begin() + static_cast<std::ptrdiff_t>(end));
                m_pos = end;
            }
            if (AtEnd()) return Error("unterminated string");
            // The ASCII run ends at a quote, a control byte, a non-ASCII byte or a backslash. Each
            // of these is handled below.
            const auto c = static_cast<unsigned char>(Peek());
            if (c == '"') {
                ++m_pos;
                return true;
            }
            if (c < 0x20) return Error("control character in a string");
            if (c >= 0x80) {
                uint32_t cp;
                if (!Utf8(&cp)) return false;
                out->push_back(static_cast<wchar_t>(cp));
                continue;
            }
            ++m_pos;
            if (c != '\\') {
                out->push_back(static_cast<wchar_t>(c));
                continue;
            }
            if (AtEnd()) return Error("unterminated string");
            const char e = m_text[m_pos++];
            switch (e) {
                case '"':
                    out->push_back(L'"');
                    break;
                case '\\':
                    out->push_back(L'\\');
                    break;
                case '/':
                    out->push_back(L'/');
                    break;
                case 'b':
                    out->push_back(L'\b');
                    break;
                case 'f':
                    out->push_back(L'\f');
                    break;
                case 'n':
                    out->push_back(L'\n');
                    break;
                case 'r':
                    out->push_back(L'\r');
                    break;
                case 't':
                    out->push_back(L'\t');
                    break;
                case 'u': {
                    uint32_t u;
                    if (!Hex4(&u)) return false;
                    // A low surrogate must follow a high one, so a low surrogate on its own is
                    // rejected.
                    if (u >= 0xDC00 && u <= 0xDFFF) return Error("lone low surrogate");
                    if (u >= 0xD800 && u <= 0xDBFF) {
                        uint32_t low;
                        if (m_text.substr(m_pos, 2) != "\\u") return Error("lone high surrogate");
                        m_pos += 2;
                        if (!Hex4(&low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) return Error("lone high surrogate");
                        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                    }
                    out->push_back(static_cast<wchar_t>(u));
                    break;
                }
                default:
                    return Error("invalid escape");
            }
        }
    }

    // Follows JSON's number grammar: an optional minus, then a single 0 or digits, then an
    // optional fraction and exponent. A leading plus, a lone minus, or ".5" fails here.
    bool ParseNumber(Value* out) {
        const size_t start = m_pos;
        auto digits = [&] {
            size_t n = 0;
            while (!AtEnd() && Peek() >= '0' && Peek() <= '9') ++m_pos, ++n;
            return n;
        };
        if (!AtEnd() && Peek() == '-') ++m_pos;
        if (AtEnd()) return Error("invalid value");
        // After a 0, no further digit is read. In "01", the 1 is left for the caller, which then
        // fails with "unexpected text" or "expected ','".
        if (Peek() == '0') {
            ++m_pos;
        } else if (digits() == 0) {
            return Error("invalid value");
        }
        bool integer = true;
        if (!AtEnd() && Peek() == '.') {
            ++m_pos;
            integer = false;
            if (digits() == 0) return Error("invalid number");
        }
        if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
            ++m_pos;
            integer = false;
            if (!AtEnd() && (Peek() == '+' || Peek() == '-')) ++m_pos;
            if (digits() == 0) return Error("invalid number");
        }
        const char* first = m_text.data() + start;
        const char* last = m_text.data() + m_pos;
        // A number with no point and no exponent is kept as an integer. from_chars reports a value
        // that does not fit in the integer field, such as one with too many digits, as out of
        // range.
        if (integer) {
            out->kind = Value::Kind::Integer;
            const auto [end, ec] = std::from_chars(first, last, out->integer);
            if (ec != std::errc() || end != last) return Error("integer out of range");
            return true;
        }
        out->kind = Value::Kind::Real;
        const auto [end, ec] = std::from_chars(first, last, out->real);
        // from_chars is given exactly the text checked above, so end should equal last. A value
        // beyond the double range, such as 1e999, is reported as its own error.
        if (end != last || (ec != std::errc() && ec != std::errc::result_out_of_range))
            return Error("invalid number");
        if (ec == std::errc::result_out_of_range) return Error("real out of range");
        return true;
    }

    std::string_view m_text;
    size_t m_pos = 0;
    size_t m_values = 0;
    std::string m_error;
};

// Writes with no whitespace, and keeps object members in their stored order. An array or object
// without its shared container is written as [] or {}.
void WriteValue(std::string* out, const Value& v) {
    switch (v.kind) {
        case Value::Kind::Null:
            out->append("null");
            break;
        case Value::Kind::Bool:
            out->append(v.boolean ? "true" : "false");
            break;
        case Value::Kind::Integer:
            out->append(std::to_string(v.integer));
            break;
        case Value::Kind::Real:
            AppendReal(out, v.real);
            break;
        case Value::Kind::String:
            AppendString(out, v.string);
            break;
        case Value::Kind::Array: {
            out->push_back('[');
            bool first = true;
            if (v.array)
                for (const auto& item : *v.array) {
                    if (!first) out->push_back(',');
                    first = false;
                    WriteValue(out, item);
                }
            out->push_back(']');
            break;
        }
        case Value::Kind::Object: {
            out->push_back('{');
            bool first = true;
            if (v.object)
                for (const auto& [key, item] : *v.object) {
                    if (!first) out->push_back(',');
                    first = false;
                    AppendString(out, key);
                    out->push_back(':');
                    WriteValue(out, item);
                }
            out->push_back('}');
            break;
        }
    }
}

}  // namespace

// The output is reset first, so containers from a previous value are not kept. On failure it may
// hold a partly filled tree.
bool Parse(std::string_view text, Value* out, std::string* error) {
    *out = Value{};
    return Parser(text).Run(out, error);
}

void AppendString(std::string* out, std::wstring_view text) {
    out->push_back('"');
    std::string utf8;
    for (wchar_t wc : text) {
        const auto c = static_cast<uint32_t>(wc);
        switch (c) {
            case '"':
                out->append("\\\"");
                continue;
            case '\\':
                out->append("\\\\");
                continue;
            case '\n':
                out->append("\\n");
                continue;
            case '\r':
                out->append("\\r");
                continue;
            case '\t':
                out->append("\\t");
                continue;
            case '\b':
                out->append("\\b");
                continue;
            case '\f':
                out->append("\\f");
                continue;
            default:
                break;
        }
        if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out->append(buf);
            continue;
        }
        out->append(WideToUtf8(std::wstring_view(&wc, 1)));
    }
    out->push_back('"');
}

// JSON has no number form for NaN or the infinities, so they are written as strings. Parsing that
// output back yields String values, not Real ones.
void AppendReal(std::string* out, double value) {
    if (std::isnan(value)) {
        out->append("\"NaN\"");
    } else if (std::isinf(value)) {
        out->append(value > 0 ? "\"Infinity\"" : "\"-Infinity\"");
    } else {
        std::string text = RealToText(value);
        // Keep the value a real for a JSON reader: 2 is written 2.0.
        if (text.find_first_of(".eE") == std::string::npos) text += ".0";
        out->append(text);
    }
}

// Writes the whole value tree into a new string, using WriteValue.
std::string Write(const Value& value) {
    std::string out;
    WriteValue(&out, value);
    return out;
}

}  // namespace yvhost::json
