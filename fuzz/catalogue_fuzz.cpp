// Fuzz target: every function of the catalogue that has a handler, called through the
// substitute host and the real library.  The input picks a function and one of its syntaxes,
// then builds each argument: usually a value of the parameter's type, sometimes a value of
// another kind, the Null value, an empty or huge text, text with lone surrogates or code points
// beyond Unicode, 8-bit text or bytes that are not UTF-8, extreme integers, NaN and infinities.
// Texts also name things of the scratch folder that the input asks for, made on first use: a
// FIFO, links to a folder beside the working area, to a file there, to nothing, to another link
// and to the folder above, and a tree 3,000 folders deep; and some are regular expressions of
// nested groups with back-references.
//
// The process works in a scratch folder (scratch.h: also HOME, TMPDIR and the XDG folders; the
// current folder is its working area), emptied after every input; files are limited to 16 MiB.
// Functions listed in catalogue_fuzz.list are either left out (processes, shared memory, system
// settings, watchers) or get their texts and buffers confined to the scratch folder (no "/",
// "\" or dot-only names).  Handles opened by a call are closed, memory tables emptied, and the
// working folder of archives and the parameter file set back after each input, so that no
// state grows across inputs.
//
// CATALOGUE_FUZZ_LEAVE_OUT (a list of fifo, links, deep, references) leaves value classes out,
// for runs on a library that still stops on one of them.  CATALOGUE_FUZZ_TRACE=1 prints each
// call with its arguments and result on stderr (to read a finding: build/fuzz/catalogue_fuzz
// <input>).
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "patterns.h"
#include "scratch.h"
#include "trace.h"
#include "yvhost/host.h"

using yvhost::CallResult;
using yvhost::Value;

namespace {

struct Target {
    std::wstring name;
    const yvhost::Syntax* syntax;
    unsigned number;          // syntax number for Host::Call
    bool confined;            // texts and buffers kept inside the scratch folder
    std::set<size_t> filled;  // arguments (from 0) that always get a non-empty text
};

std::string g_root;            // the scratch folder
bool g_trace = false;          // CATALOGUE_FUZZ_TRACE: each call on stderr
std::wstring g_parameterFile;  // the default file of saved parameters
yvhost::Host* g_host = nullptr;
std::vector<Target> g_targets;

std::wstring Wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// Reads catalogue_fuzz.list: "skip NAME[/SYNTAX]", "confine NAME" and "filled NAME ARG" lines,
// "#" comments.
void ReadList(std::set<std::wstring, std::less<>>& skip,
              std::set<std::wstring, std::less<>>& confine,
              std::map<std::wstring, std::set<size_t>, std::less<>>& filled) {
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
        unsigned arg = 0;
        const int n = std::sscanf(line.c_str(), "%15s %127s %u", verb, name, &arg);
        if (n < 2) continue;
        const std::string v = verb;
        if (v == "filled" && n == 3 && arg > 0) {
            filled[Wide(name)].insert(arg - 1);
        } else if (v == "skip" || v == "confine") {
            (v == "skip" ? skip : confine).insert(Wide(name));
        } else {
            std::fprintf(stderr, "catalogue_fuzz: bad line in the list: %s\n", line.c_str());
            std::abort();
        }
    }
}

// ------------------------------------------------------------ things of the scratch folder
// Names an input may ask for, each made on its first use in the input: in the working area, and
// beside it in <root>/o (a file, and a folder holding a file and a FIFO).
enum Fixture { kFifo, kLinkOut, kLinkFile, kLinkDangling, kLinkLink, kLinkUp, kDeep, kFixtures };
const char* const kFixtureNames[] = {"fifo",      "link_out", "link_file", "link_dangling",
                                     "link_link", "link_up",  "deep"};
constexpr int kDeepLevels = 3000;

// Value classes CATALOGUE_FUZZ_LEAVE_OUT names.
bool g_noFifo = false, g_noLinks = false, g_noDeep = false, g_noReferences = false;
unsigned g_made = 0;  // fixtures made in this input (bits)

// Creating a fixture may fail (a call removed its folder): the name is given all the same.
void Ignore(int) {}

void WriteFile(const std::string& path, const char* text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    Ignore(int(write(fd, text, std::strlen(text))));
    close(fd);
}

void MakeBeside() {
    const std::string o = g_root + "/o";
    if (mkdir(o.c_str(), 0700) != 0) return;
    WriteFile(o + "/f.txt", "beside the area\n");
    mkdir((o + "/s").c_str(), 0700);
    WriteFile(o + "/s/g.txt", "below\n");
    if (!g_noFifo) mkfifo((o + "/s/p").c_str(), 0600);
}

// <area>/deep/d/d/.../d/f.txt.  Making and removing 3,000 folders takes seconds on a busy
// disk, so the tree is made once and kept between inputs in a folder beside the scratch
// folder (<root>-spare, which no name of an input reaches): it is moved into the area when an
// input asks for it, and back after the input unless a call removed or renamed it.
std::string g_spare;

void MakeDeep(const std::string& area) {
    const std::string kept = g_spare + "/deep";
    if (rename(kept.c_str(), (area + "/deep").c_str()) == 0) return;
    int fd = open(area.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int k = 0; k < kDeepLevels && fd >= 0; ++k) {
        const char* name = k == 0 ? "deep" : "d";
        mkdirat(fd, name, 0700);
        const int child = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(fd);
        fd = child;
    }
    if (fd < 0) return;
    const int f = openat(fd, "f.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (f >= 0) close(f);
    close(fd);
}

// Keeps the deep tree for the next input, with nothing but its first folder "d" on top.
void KeepDeep() {
    const std::string deep = yv::fuzz::TheScratch().area + "/deep";
    struct stat st;
    if (lstat(deep.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    chmod(deep.c_str(), 0700);
    const int fd = open(deep.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    std::vector<std::string> dirs, others;
    yv::fuzz::detail::Entries(fd, dirs, others);
    close(fd);
    if (std::find(dirs.begin(), dirs.end(), "d") == dirs.end()) return;  // not the tree any more
    for (const auto& n : others) unlink((deep + "/" + n).c_str());
    for (const auto& n : dirs) {
        if (n == "d") continue;
        const std::string other = deep + "/" + n;
        yv::fuzz::Empty(other);
        rmdir(other.c_str());
    }
    rename(deep.c_str(), (g_spare + "/deep").c_str());
}

// The name of fixture k (relative to the working area), made when it is not there yet; an
// ordinary name when its class is left out.
std::wstring FixtureName(int k) {
    const bool link = k != kFifo && k != kDeep;
    if ((k == kFifo && g_noFifo) || (k == kDeep && g_noDeep) || (link && g_noLinks))
        return L"a.txt";
    if (!(g_made & (1u << k))) {
        g_made |= 1u << k;
        const std::string area = yv::fuzz::TheScratch().area;
        const std::string path = area + "/" + kFixtureNames[k];
        switch (k) {
            case kFifo:
                mkfifo(path.c_str(), 0600);
                break;
            case kLinkOut:
                MakeBeside();
                Ignore(symlink("../o", path.c_str()));
                break;
            case kLinkFile:
                MakeBeside();
                Ignore(symlink("../o/f.txt", path.c_str()));
                break;
            case kLinkDangling:
                Ignore(symlink("missing", path.c_str()));
                break;
            case kLinkLink:
                FixtureName(kLinkOut);
                Ignore(symlink("link_out", path.c_str()));
                break;
            case kLinkUp:
                Ignore(symlink("..", path.c_str()));
                break;
            default:
                MakeDeep(area);
                break;
        }
    }
    return Wide(kFixtureNames[k]);
}

std::wstring Fixture(FuzzedDataProvider& p) {
    return FixtureName(p.ConsumeIntegralInRange<int>(0, kFixtures - 1));
}

// A regular expression of nested groups, repetitions and back-references.
std::wstring Pattern(FuzzedDataProvider& p) {
    return Wide(
        yv::fuzz::NestedPattern([&p] { return p.ConsumeIntegral<uint8_t>(); }, !g_noReferences));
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
    switch (p.ConsumeIntegralInRange(0, 13)) {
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
        case 12:
            return Value::FromString(Fixture(p));
        case 13:
            return Value::FromString(Pattern(p));
        default:
            return Value::FromText(WideFrom(p, 32));
    }
}

// A value of the parameter's own type (its host form is made by the host's conversions).
yvhost::Value OfType(FuzzedDataProvider& p, uint8_t code) {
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
            switch (p.ConsumeIntegralInRange(0, 5)) {
                case 0:
                case 1:
                    return Value::FromString(WideFrom(p, 128));
                case 2:
                case 3:
                    return Value::FromText(
                        kTexts[p.ConsumeIntegralInRange<size_t>(0, std::size(kTexts) - 1)]);
                case 4:
                    return Value::FromString(Fixture(p));
                default:
                    return Value::FromString(Pattern(p));
            }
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

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    g_root = yv::fuzz::SetUpScratch("catalogue", argc, argv).root;
    g_spare = g_root + "-spare";
    if (mkdir(g_spare.c_str(), 0700) != 0) std::abort();
    std::atexit([] {
        yv::fuzz::Empty(g_spare);
        rmdir(g_spare.c_str());
    });
    if (const char* out = std::getenv("CATALOGUE_FUZZ_LEAVE_OUT")) {
        const std::string o = out;
        g_noFifo = o.find("fifo") != std::string::npos;
        g_noLinks = o.find("links") != std::string::npos;
        g_noDeep = o.find("deep") != std::string::npos;
        g_noReferences = o.find("references") != std::string::npos;
        std::fprintf(stderr, "catalogue_fuzz: leaving out %s\n", out);
    }

    g_host = new yvhost::Host;
    std::string error;
    if (!g_host->Load(&error)) {
        std::fprintf(stderr, "catalogue_fuzz: %s\n", error.c_str());
        std::abort();
    }
    yv::fuzz::ReleaseAlarm();
    g_trace = std::getenv("CATALOGUE_FUZZ_TRACE") != nullptr;
    std::set<std::wstring, std::less<>> skip, confine;
    std::map<std::wstring, std::set<size_t>, std::less<>> filled;
    ReadList(skip, confine, filled);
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
            const auto fill = filled.find(f.name);
            g_targets.push_back({std::wstring(f.name), &s, n, confine.count(f.name) > 0,
                                 fill == filled.end() ? std::set<size_t>() : fill->second});
        }
    }
    std::vector<Value> none;
    const CallResult setting = g_host->Call(L"InitParametre", none);
    const size_t tab = setting.value.text.find(L'\t');
    if (tab == std::wstring::npos) {
        std::fprintf(stderr, "catalogue_fuzz: no parameter file\n");
        std::abort();
    }
    g_parameterFile = setting.value.text.substr(tab + 1);
    yv::fuzz::ResetScratch();
    std::fprintf(stderr, "catalogue_fuzz: %zu syntaxes\n", g_targets.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    yv::fuzz::RestartAfterAlarm();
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
            if (t.filled.count(i) && v.text.empty() && v.bytes.empty()) v = Value::FromString(L"x");
            args.push_back(std::move(v));
        }
        if (t.name.rfind(L"Mem", 0) == 0 && !args.empty() && !args[0].text.empty())
            tables.insert(args[0].text);
        const auto start = std::chrono::steady_clock::now();
        if (g_trace) {
            std::fprintf(stderr, "[syntax %u] ", t.number);
            yv::fuzz::TraceBefore(t.name, args);
        }
        const yvhost::CallResult r = g_host->Call(t.name, args, int(t.number));
        if (g_trace) yv::fuzz::TraceAfter(r, start);
        if (r.Ok() && r.value.kind == Value::Kind::Int &&
            (t.name == L"fOuvre" || t.name == L"fCree" || t.name == L"fOuvreFichierTemp"))
            handles.push_back(r.value.integer);
    }
    for (const int64_t h : handles) g_host->Call(L"fFerme", std::vector<Value>{Value::FromInt(h)});
    for (const auto& name : tables)
        g_host->Call(L"MemSupprimeTout", std::vector<Value>{Value::FromString(name)});
    g_host->Call(L"MemSupprimeTout", std::vector<Value>{Value::FromString(L"*")});
    g_host->Call(L"MemSupprimeTout", std::vector<Value>{});
    g_host->Call(L"_zipRepertoireDeTravail_old",
                 std::vector<Value>{Value::FromString(Wide(yv::fuzz::TheScratch().area))});
    g_host->Call(L"InitParametre",
                 std::vector<Value>{Value::FromInt(3), Value::FromString(g_parameterFile)});
    if (g_made & (1u << kDeep)) KeepDeep();
    yv::fuzz::ResetScratch();
    g_made = 0;
    // A listing begun by fRep ends once its folder is gone.
    for (int k = 0; k < 64; ++k) {
        const CallResult r = g_host->Call(L"fRep", std::vector<Value>{});
        if (!r.Ok() || (r.value.text.empty() && r.value.bytes.empty())) break;
    }
    g_host->TakeProcedureCalls();
    return 0;
}
