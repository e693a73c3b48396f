// Fuzz target: every function of the catalogue that has a handler, called through the
// substitute host and the real library.  The input picks a function and one of its syntaxes,
// then builds each argument: usually a value of the parameter's type, sometimes a value of
// another kind, the Null value, an empty or huge text, text with lone surrogates or code points
// beyond Unicode, 8-bit text or bytes that are not UTF-8, extreme integers, NaN and infinities.
//
// The process works in a scratch folder (also HOME, TMPDIR and the XDG folders), emptied after
// every input; files are limited to 16 MiB.  Functions listed in catalogue_fuzz.list are either
// left out (processes, shared memory, system settings, watchers) or get their texts and buffers
// confined to the scratch folder (no "/", "\" or dot-only names).  Handles opened by a call are
// closed and memory tables emptied after each input, so that no state grows across inputs.
#include <dirent.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "yvhost/host.h"

namespace {

struct Target {
    std::wstring name;
    const yvhost::Syntax* syntax;
    unsigned number;  // syntax number for Host::Call
    bool confined;    // texts and buffers kept inside the scratch folder
};

std::string g_scratch;
yvhost::Host* g_host = nullptr;
std::vector<Target> g_targets;

std::wstring Wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// Empties a folder (not following links), making folders writable first.
void Empty(const std::string& dir) {
    chmod(dir.c_str(), 0700);
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (const dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    for (const auto& n : names) {
        const std::string p = dir + "/" + n;
        struct stat st;
        if (lstat(p.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            Empty(p);
            rmdir(p.c_str());
        } else {
            unlink(p.c_str());
        }
    }
}

// Reads catalogue_fuzz.list: "skip NAME[/SYNTAX]" and "confine NAME" lines, "#" comments.
void ReadList(std::set<std::wstring, std::less<>>& skip,
              std::set<std::wstring, std::less<>>& confine) {
    std::ifstream in(YV_FUZZ_DIR "/catalogue_fuzz.list");
    if (!in) {
        std::fprintf(stderr, "catalogue_fuzz: cannot read %s\n",
                     YV_FUZZ_DIR "/catalogue_fuzz.list");
        std::abort();
    }
    std::string line;
    while (std::getline(in, line)) {
        if (const auto h = line.find('#'); h != std::string::npos) line.resize(h);
        char verb[16], name[128];
        if (std::sscanf(line.c_str(), "%15s %127s", verb, name) != 2) continue;
        (std::string(verb) == "skip" ? skip : confine).insert(Wide(name));
    }
}

// ------------------------------------------------------------------------ argument builders
const int64_t kIntegers[] = {0,
                             1,
                             -1,
                             2,
                             255,
                             256,
                             65535,
                             65536,
                             std::numeric_limits<int32_t>::max(),
                             std::numeric_limits<int32_t>::min(),
                             int64_t(std::numeric_limits<int32_t>::max()) + 1,
                             std::numeric_limits<int64_t>::max(),
                             std::numeric_limits<int64_t>::min(),
                             std::numeric_limits<uint32_t>::max(),
                             -2147483647,
                             1000000000};

const double kReals[] = {0.0,
                         -0.0,
                         1.5,
                         -1e300,
                         1e300,
                         std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::denorm_min(),
                         std::numeric_limits<double>::max(),
                         9.2233720368547758e18,
                         -2147483648.5};

const wchar_t* const kTexts[] = {L"",
                                 L"0",
                                 L"-1",
                                 L"20240229",
                                 L"20241231235959999",
                                 L"99999999999999999",
                                 L"123456",
                                 L"12:30:45",
                                 L"1e308",
                                 L"-9223372036854775808",
                                 L"922337203685477.5807",
                                 L"nan",
                                 L"*.*",
                                 L"a.txt",
                                 L"AAAA-MM-JJ",
                                 L"%s%n%d",
                                 L"(a+)+$",
                                 L"[section]\nk=v\n",
                                 L"\xD800",
                                 L"\xDFFF\xD800",
                                 L"\x110000",
                                 L"\xFFFE\xFFFF",
                                 L"é€\x1F600"};

std::wstring WideFrom(FuzzedDataProvider& p, size_t max) {
    // Code units of any value: lone surrogates, non-characters and values beyond U+10FFFF come
    // from the raw words.
    std::wstring s;
    const size_t n = p.ConsumeIntegralInRange<size_t>(0, max);
    const int mode = p.ConsumeIntegralInRange(0, 2);
    for (size_t i = 0; i < n && p.remaining_bytes() > 0; ++i) {
        if (mode == 0) {
            s.push_back(wchar_t(p.ConsumeIntegral<uint8_t>()));
        } else if (mode == 1) {
            s.push_back(wchar_t(p.ConsumeIntegral<uint16_t>()));
        } else {
            s.push_back(wchar_t(p.ConsumeIntegral<uint32_t>() & 0x7FFFFFFF));
        }
    }
    return s;
}

std::wstring HugeText(FuzzedDataProvider& p) {
    static const wchar_t kFill[] = {L'A', L'9', L'*', L'é', L'\xD800', L' ', L'%', L'\0'};
    const size_t n = size_t(1) << p.ConsumeIntegralInRange(12, 20);
    return std::wstring(n, kFill[p.ConsumeIntegralInRange<size_t>(0, std::size(kFill) - 1)]);
}

yvhost::Value Any(FuzzedDataProvider& p) {
    using yvhost::Value;
    switch (p.ConsumeIntegralInRange(0, 11)) {
        case 0:
            return Value::Null();
        case 1:
            return Value::FromString(WideFrom(p, 64));
        case 2:
            return Value::FromText(
                kTexts[p.ConsumeIntegralInRange<size_t>(0, std::size(kTexts) - 1)]);
        case 3:
            return Value::FromAnsi(p.ConsumeRandomLengthString(64));
        case 4:
            return Value::FromBuffer(p.ConsumeRandomLengthString(256));
        case 5:
            return Value::FromInt(
                kIntegers[p.ConsumeIntegralInRange<size_t>(0, std::size(kIntegers) - 1)]);
        case 6:
            return Value::FromInt(p.ConsumeIntegral<int64_t>());
        case 7:
            return Value::FromReal(
                kReals[p.ConsumeIntegralInRange<size_t>(0, std::size(kReals) - 1)]);
        case 8:
            return Value::FromReal(p.ConsumeFloatingPoint<double>());
        case 9:
            return Value::FromBool(p.ConsumeBool());
        case 10:
            return Value::FromString(HugeText(p));
        default:
            return Value::FromText(WideFrom(p, 32));
    }
}

// A value of the parameter's own type (its host form is made by the host's conversions).
yvhost::Value OfType(FuzzedDataProvider& p, uint8_t code) {
    using yvhost::Value;
    switch (code) {
        case 1:
            return Value::FromBool(p.ConsumeBool());
        case 8:
        case 9:
            return p.ConsumeBool() ? Value::FromInt(kIntegers[p.ConsumeIntegralInRange<size_t>(
                                         0, std::size(kIntegers) - 1)])
                                   : Value::FromInt(p.ConsumeIntegralInRange<int64_t>(-300, 70000));
        case 12:
            return p.ConsumeBool()
                       ? Value::FromReal(
                             kReals[p.ConsumeIntegralInRange<size_t>(0, std::size(kReals) - 1)])
                       : Value::FromReal(p.ConsumeFloatingPoint<double>());
        case 10:
            return Value::RecordArg(10, WideFrom(p, 24));
        case 26:
            return Value::RecordArg(
                26, p.ConsumeBool() ? std::wstring(L"20240229123045678") : WideFrom(p, 20));
        case 27:
            return Value::RecordArg(27, std::to_wstring(p.ConsumeIntegral<int64_t>()));
        case 28:
        case 80:
            return Value::FromBuffer(p.ConsumeRandomLengthString(512));
        case 67:
            return Value::FromText(p.ConsumeBool() ? L"record" : L"after:2:0");
        case 122:
        case 127:
        case 131:
            return p.ConsumeBool()
                       ? Value::FromString(WideFrom(p, 128))
                       : Value::FromText(
                             kTexts[p.ConsumeIntegralInRange<size_t>(0, std::size(kTexts) - 1)]);
        default:
            return Any(p);
    }
}

// Keeps a text or buffer inside the scratch folder: separators become "_", and a name made of
// dots only gets a letter in front.
void Confine(yvhost::Value& v) {
    auto fix = [](auto& s) {
        for (auto& c : s) {
            if (c == '/' || c == '\\') c = '_';
        }
        if (s.find_first_not_of('.') == s.npos && !s.empty()) s.insert(s.begin(), 'x');
    };
    fix(v.text);
    fix(v.bytes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char model[] = "/tmp/yv-fuzz-catalogue-XXXXXX";
    if (!mkdtemp(model)) std::abort();
    g_scratch = model;
    for (const char* v : {"HOME", "TMPDIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        setenv(v, g_scratch.c_str(), 1);
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    if (chdir(g_scratch.c_str()) != 0) std::abort();
    const rlimit size{16 << 20, 16 << 20};
    setrlimit(RLIMIT_FSIZE, &size);
    signal(SIGXFSZ, SIG_IGN);
    // The scratch folder goes when the process ends normally.
    std::atexit([] {
        Empty(g_scratch);
        rmdir(g_scratch.c_str());
    });

    g_host = new yvhost::Host;
    std::string error;
    if (!g_host->Load(&error)) {
        std::fprintf(stderr, "catalogue_fuzz: %s\n", error.c_str());
        std::abort();
    }
    std::set<std::wstring, std::less<>> skip, confine;
    ReadList(skip, confine);
    for (const auto& f : g_host->catalogue().functions) {
        if (skip.count(f.name)) continue;
        // Syntax numbers count every entry of the name.
        unsigned base = 0;
        for (const auto* e : g_host->catalogue().Find(f.name)) {
            if (e == &f) break;
            base += unsigned(e->syntaxes.size());
        }
        for (const auto& s : f.syntaxes) {
            const unsigned n = base + unsigned(&s - f.syntaxes.data());
            if (!s.available || skip.count(std::wstring(f.name) + L"/" + std::to_wstring(n)))
                continue;
            g_targets.push_back({std::wstring(f.name), &s, n, confine.count(f.name) > 0});
        }
    }
    std::fprintf(stderr, "catalogue_fuzz: %zu syntaxes\n", g_targets.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using yvhost::Value;
    if (size < 2) return 0;
    FuzzedDataProvider p(data, size);
    // Up to four calls per input, so that sequences (create, fill, read, close) happen.
    std::vector<int64_t> handles;
    std::set<std::wstring> tables;
    const int calls = p.ConsumeIntegralInRange(1, 4);
    for (int c = 0; c < calls && p.remaining_bytes() > 0; ++c) {
        const Target& t = g_targets[p.ConsumeIntegralInRange<size_t>(0, g_targets.size() - 1)];
        std::vector<Value> args;
        size_t count = t.syntax->params.size();
        if (t.syntax->repeated) count += p.ConsumeIntegralInRange(0, 3);
        // Now and then one argument too many or too few.
        const int shape = p.ConsumeIntegralInRange(0, 31);
        if (shape == 0 && count > 0) --count;
        if (shape == 1) ++count;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t code =
                t.syntax->params.empty()
                    ? 0
                    : t.syntax->params[std::min(i, t.syntax->params.size() - 1)].code;
            Value v = p.ConsumeIntegralInRange(0, 7) == 0 ? Any(p) : OfType(p, code);
            if (t.confined) Confine(v);
            args.push_back(std::move(v));
        }
        if (t.name.rfind(L"Mem", 0) == 0 && !args.empty() && !args[0].text.empty())
            tables.insert(args[0].text);
        const yvhost::CallResult r = g_host->Call(t.name, args, int(t.number));
        if (r.Ok() && r.value.kind == Value::Kind::Int &&
            (t.name == L"fOuvre" || t.name == L"fCree" || t.name == L"fOuvreFichierTemp"))
            handles.push_back(r.value.integer);
    }
    for (const int64_t h : handles) g_host->Call(L"fFerme", std::vector<Value>{Value::FromInt(h)});
    for (const auto& name : tables)
        g_host->Call(L"MemSupprimeTout", std::vector<Value>{Value::FromString(name)});
    g_host->Call(L"MemSupprimeTout", std::vector<Value>{});
    g_host->TakeProcedureCalls();
    if (chdir(g_scratch.c_str()) != 0) {
        mkdir(g_scratch.c_str(), 0700);
        if (chdir(g_scratch.c_str()) != 0) std::abort();
    }
    Empty(g_scratch);
    return 0;
}
