// A short readable form of host values, for the traces of the fuzz targets that call through
// the host (CATALOGUE_FUZZ_TRACE, SESSION_FUZZ_TRACE).
#pragma once

#include <chrono>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "entree_fuzz.h"
#include "yvhost/host.h"

namespace yv::fuzz {

using yvhost::Value;

inline std::wstring Describe(const Value& v) {
    auto cut = [](const std::wstring& t) {
        std::wstring o;
        for (size_t i = 0; i < t.size() && i < 48; ++i) {
            const wchar_t c = t[i];
            if (c >= 0x20 && c < 0x7F) {
                o += c;
            } else {
                wchar_t b[16];
                std::swprintf(b, 16, L"\\x%X;", unsigned(c));
                o += b;
            }
        }
        if (t.size() > 48) o += L"...(" + std::to_wstring(t.size()) + L")";
        return o;
    };
    switch (v.kind) {
        case Value::Kind::Null:
            return L"Null";
        case Value::Kind::String:
            return L"\"" + cut(v.text) + L"\"";
        case Value::Kind::Text:
            return L"text:" + cut(v.text);
        case Value::Kind::Ansi:
            return L"ansi\"" + cut(yv::fuzz::Large(v.bytes)) + L"\"";
        case Value::Kind::Buffer:
            return L"buffer(" + std::to_wstring(v.bytes.size()) + L")\"" +
                   cut(yv::fuzz::Large(v.bytes)) + L"\"";
        case Value::Kind::Int:
        case Value::Kind::Bool:
            return std::to_wstring(v.integer);
        case Value::Kind::Real:
            return std::to_wstring(v.real);
        case Value::Kind::Variable:
            return L"&" + v.text;
        case Value::Kind::Raw:
            return L"record" + std::to_wstring(v.hostType) + L":" + v.text;
        default:
            return L"?";
    }
}

// One line on stderr per call: the call and its arguments (written before the call, so that a
// call that never returns shows last), then its result or why it did not run, the error the
// library raised, and the time it took from 10 ms on.
inline void TraceBefore(std::wstring_view fn, std::span<const Value> args) {
    std::wstring line(fn);
    line += L"(";
    for (size_t i = 0; i < args.size(); ++i) line += (i ? L", " : L"") + Describe(args[i]);
    line += L") -> ";
    std::fprintf(stderr, "%ls", line.c_str());
    std::fflush(stderr);
}
inline void TraceAfter(const yvhost::CallResult& r, std::chrono::steady_clock::time_point start) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    std::wstring line =
        r.Ok() ? Describe(r.value) : L"[" + std::wstring(r.usage.begin(), r.usage.end()) + L"]";
    if (r.Ok() && r.level > 1) line += L" [error " + std::to_wstring(r.code) + L"]";
    if (ms >= 10) line += L" (" + std::to_wstring(ms) + L" ms)";
    std::fprintf(stderr, "%ls\n", line.c_str());
}

}  // namespace yv::fuzz
