// A small host program built against an installed yv210std: it loads the library through the
// substitute host, then calls three functions and prints their results.
//
//   host_example [LIBRARY]    LIBRARY: path of yv210std.so (default: the one beside
//                             libyvhost.so, or $YV_LIBRARY)
// Exit status 0 when the three calls give the expected results.
#include <yvhost/host.h>
#include <yvhost/text.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using yvhost::Value;

// The result as text: strings in UTF-8, integers and booleans in decimal.
std::string Text(const Value& v) {
    switch (v.kind) {
        case Value::Kind::String:
        case Value::Kind::Text:
            return yvhost::WideToUtf8(v.text);
        case Value::Kind::Int:
        case Value::Kind::Bool:
            return std::to_string(v.integer);
        default:
            return "?";
    }
}

struct Example {
    const wchar_t* function;
    std::vector<Value> args;
    std::string expected;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string library = argc > 1 ? argv[1] : yvhost::Host::DefaultLibraryPath();
    yvhost::Host host;
    std::string error;
    if (!host.Load(library, &error)) {
        std::fprintf(stderr, "host_example: %s\n", error.c_str());
        return 1;
    }
    std::printf("library %s: %zu functions\n", library.c_str(), host.catalogue().functions.size());

    const Example examples[] = {
        {L"EstPair", {Value::FromInt(4)}, "1"},
        {L"NombreEnLettres",
         {Value::FromInt(21), Value::FromString(L""), Value::FromString(L"")},
         "vingt et un"},
        {L"HexaVersEntier", {Value::FromString(L"ff")}, "255"},
    };
    int failures = 0;
    for (const Example& e : examples) {
        const yvhost::CallResult r = host.Call(e.function, e.args);
        const std::string name = yvhost::WideToUtf8(e.function);
        if (!r.Ok() || r.Failed()) {
            std::fprintf(stderr, "host_example: %s failed: %s%s\n", name.c_str(), r.usage.c_str(),
                         yvhost::WideToUtf8(r.message).c_str());
            ++failures;
            continue;
        }
        const std::string got = Text(r.value);
        std::printf("%s -> %s\n", name.c_str(), got.c_str());
        if (got != e.expected) {
            std::fprintf(stderr, "host_example: %s gave %s, expected %s\n", name.c_str(),
                         got.c_str(), e.expected.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
