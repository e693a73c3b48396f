// Line reading and whole-text loading through the library's handlers, side by side with the
// tools a programmer would use instead, in the same run:
//   fLitLigne over a 64 MiB file of ordinary text lines  vs  C's getline on the same file;
//   fChargeTexte of a 64 MiB UTF-16LE file               vs  Python's open(...,
//   encoding="utf-16").read().
// Our side calls the generated handler of the syntax directly, with a call record on a minimal VM
// interface, as the runtime does; the substitute host's generic dispatch (lookup by name, choice
// of syntax, conversion of values) is left out.  Each side runs five times; the medians and their
// ratio (our speed / theirs) are printed. The corpus is made from text files under /usr/share
// (repeated up to the size) in a scratch directory, removed at the end.
//
// Usage: files_bench [MiB [lines]]   (64 MiB by default; "lines" runs only the fLitLigne loop,
// ten times, for a profiler)
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frame/catalogue.h"
#include "abi/host_api.h"
#include "runtime/xystring.h"
#include "yvhost/host.h"

namespace fs = std::filesystem;
using yvhost::Value;

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F>
double Seconds(F&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Lines of ordinary text: the readable text files of /usr/share, repeated up to `size` bytes.
std::string MakeText(size_t size) {
    std::string all;
    for (const char* root : {"/usr/share/common-licenses", "/usr/share/doc", "/usr/share/perl"}) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            const std::string p = it->path().string();
            if (p.ends_with(".gz")) continue;
            std::ifstream f(p, std::ios::binary);
            std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            // Keep plain text only.
            if (s.empty() || std::count(s.begin(), s.end(), '\0') > 0) continue;
            all += s;
            if (all.size() >= 8 << 20) break;
        }
        if (all.size() >= 8 << 20) break;
    }
    if (all.empty()) all = "The quick brown fox jumps over the lazy dog.\n";
    std::string out;
    out.reserve(size);
    while (out.size() < size) out += all.substr(0, std::min(all.size(), size - out.size()));
    if (out.back() != '\n') out.back() = '\n';
    return out;
}

// The same text as UTF-16LE with the FF FE mark (bytes taken as Latin-1 characters).
std::string ToUtf16(const std::string& text) {
    std::string s = "\xFF\xFE";
    s.reserve(2 + text.size() * 2);
    for (char c : text) {
        s += c;
        s += '\0';
    }
    return s;
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

size_t GetlineCount(const std::string& path) {
    FILE* f = fopen(path.c_str(), "r");
    if (!f) return 0;
    char* line = nullptr;
    size_t cap = 0;
    size_t n = 0;
    while (getline(&line, &cap, f) >= 0) ++n;
    free(line);
    fclose(f);
    return n;
}

// A VM interface with what these handlers ask of it: slot 149 receives the result (a wide
// string here), slot 238 answers the string mode (Unicode); every other slot answers 0.
struct MiniVM {
    void** vtbl;
};
struct Received {
    int length = -1;
    bool eof = false;
};
Received g_received;
intptr_t SlotZero(void*) {
    return 0;
}
int SlotStringMode(void*) {
    return 0;
}
void SlotResult(void*, void*, const void* value, int) {
    const auto* s = static_cast<const CXYString<wchar_t>*>(value);
    g_received.length = s->nGetLength();
    g_received.eof = g_received.length == 1 && s->pszGet()[0] == 4;
}
void* g_vtbl[300];
MiniVM g_vm{g_vtbl};

struct DirectCall {
    yv::cat::PFNHandler handler = nullptr;
    void* component = nullptr;
    bool Bind(yvhost::Host& host, const wchar_t* name, size_t params) {
        component = host.Component();
        for (const auto* f : host.catalogue().Find(name))
            for (const auto& sx : f->syntaxes)
                if (sx.params.size() == params && sx.available)
                    handler = static_cast<const yv::cat::STSyntaxe*>(sx.record)->pfnHandler;
        return handler != nullptr;
    }
    void operator()(void** argv) const {
        yv::host::STJXAppel record{&g_vm, nullptr, 0, 0, nullptr};
        void* previous = yv::host::CallSlot<void*>(component, 21, &record);
        handler(&record, static_cast<CComposanteStandard*>(component), argv);
        yv::host::CallSlot<void*>(component, 21, previous);
    }
};

size_t LitLigneCount(yvhost::Host& host, const DirectCall& litLigne, const std::string& path) {
    std::vector<Value> open{Value::FromString(std::wstring(path.begin(), path.end())),
                            Value::FromInt(0x2001)};
    auto r = host.Call(L"fOuvre", open);
    if (!r.Ok() || r.Failed()) {
        fprintf(stderr, "fOuvre failed: %ls\n", r.message.c_str());
        return 0;
    }
    int32_t handle = static_cast<int32_t>(r.value.integer);
    void* argv[] = {&handle};
    size_t n = 0;
    for (;;) {
        g_received = {};
        litLigne(argv);
        if (g_received.length < 0 || g_received.eof) break;
        ++n;
    }
    std::vector<Value> h{r.value};
    host.Call(L"fFerme", h);
    return n;
}

// Python's read of the UTF-16 file, timed inside Python (interpreter start-up excluded).
double PythonRead(const std::string& path) {
    int fd[2];
    if (pipe(fd) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fd[1], 1);
        close(fd[0]);
        close(fd[1]);
        const char* code =
            "import sys, time\n"
            "t = time.perf_counter()\n"
            "s = open(sys.argv[1], encoding='utf-16').read()\n"
            "print(time.perf_counter() - t, len(s))\n";
        execlp("python3", "python3", "-c", code, path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fd[1]);
    std::string out;
    char buf[256];
    ssize_t k;
    while ((k = read(fd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(k));
    close(fd[0]);
    waitpid(pid, nullptr, 0);
    return out.empty() ? -1 : atof(out.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const size_t mib = argc > 1 ? static_cast<size_t>(atoi(argv[1])) : 64;
    std::string dir = (fs::temp_directory_path() / "yv_files_bench_XXXXXX").string();
    if (!mkdtemp(dir.data())) return 1;
    const std::string textPath = dir + "/lines.txt";
    const std::string utf16Path = dir + "/text16.txt";
    const std::string text = MakeText(mib << 20);
    Write(textPath, text);
    Write(utf16Path, ToUtf16(text));
    const double mb = static_cast<double>(text.size()) / (1 << 20);

    // Python first: the library's SIGCHLD handler reaps children once it is loaded.
    std::vector<double> py;
    const bool linesOnly = argc > 2 && std::string(argv[2]) == "lines";
    for (int i = 0; i < 5 && !linesOnly; ++i) py.push_back(PythonRead(utf16Path));

    yvhost::Host host;
    std::string error;
    if (!host.Load(&error)) {
        fprintf(stderr, "cannot load the library: %s\n", error.c_str());
        return 1;
    }
    for (void*& slot : g_vtbl) slot = reinterpret_cast<void*>(&SlotZero);
    g_vtbl[yv::host::vm::kSlotResultat] = reinterpret_cast<void*>(&SlotResult);
    g_vtbl[yv::host::vm::kSlotModeChaine] = reinterpret_cast<void*>(&SlotStringMode);
    DirectCall litLigne, chargeTexte;
    if (!litLigne.Bind(host, L"fLitLigne", 1) || !chargeTexte.Bind(host, L"fChargeTexte", 1)) {
        fprintf(stderr, "no handler for fLitLigne or fChargeTexte\n");
        return 1;
    }
    if (argc > 2 && std::string(argv[2]) == "lines") {
        size_t n = 0;
        const double t = Seconds([&] {
            for (int i = 0; i < 10; ++i) n = LitLigneCount(host, litLigne, textPath);
        });
        host.Unload();
        fs::remove_all(dir);
        printf("fLitLigne   %8.1f MiB/s  (%zu lines)\n", 10 * mb / t, n);
        return 0;
    }
    std::vector<double> ours, theirs, load;
    size_t nOurs = 0, nTheirs = 0;
    for (int i = 0; i < 5; ++i) {
        theirs.push_back(Seconds([&] { nTheirs = GetlineCount(textPath); }));
        ours.push_back(Seconds([&] { nOurs = LitLigneCount(host, litLigne, textPath); }));
    }
    size_t nChars = 0;
    const std::wstring wide(utf16Path.begin(), utf16Path.end());
    const wchar_t* name = wide.c_str();
    void* args[] = {&name};
    for (int i = 0; i < 5; ++i) {
        load.push_back(Seconds([&] {
            g_received = {};
            chargeTexte(args);
            nChars = g_received.length < 0 ? 0 : static_cast<size_t>(g_received.length);
        }));
    }
    host.Unload();
    fs::remove_all(dir);

    const double tOurs = Median(ours), tTheirs = Median(theirs), tLoad = Median(load),
                 tPy = Median(py);
    printf("fLitLigne   %8.1f MiB/s  (%zu lines)\n", mb / tOurs, nOurs);
    printf("getline     %8.1f MiB/s  (%zu lines)\n", mb / tTheirs, nTheirs);
    printf("ratio fLitLigne/getline: %.2f\n", tTheirs / tOurs);
    printf("fChargeTexte %7.1f MiB/s  (%zu characters)\n", 2 * mb / tLoad, nChars);
    if (tPy > 0) {
        printf("python read  %7.1f MiB/s\n", 2 * mb / tPy);
        printf("ratio fChargeTexte/python: %.2f\n", tPy / tLoad);
    } else {
        printf("python read: not available\n");
    }
    return nOurs == nTheirs ? 0 : 1;
}
