// The cost of one call on the path every call takes, with the real library and the substitute
// host in one process, for a trivial function (EstPair on an integer):
//   BM_HandlerCall   a prepared call: the handler with its call record, the result through
//                    VM slot 149 and the error object read back (goal: under 100 ns);
//   BM_HostCall      Host::Call: lookup by name, choice of syntax, argument conversion, then
//                    the same handler run.
// What a line of `yv --json --batch` costs is measured on the program: bench/batch_call.sh.
// The machine is shared: read medians (--benchmark_repetitions=5), not single figures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "yvhost/host.h"

namespace {

yvhost::Host& LoadedHost() {
    static yvhost::Host* host = [] {
        auto* h = new yvhost::Host;  // kept for the process: benchmarks share it
        std::string error;
        if (!h->Load(&error)) {
            std::fprintf(stderr, "call_bench: %s\n", error.c_str());
            std::exit(1);
        }
        return h;
    }();
    return *host;
}

void BM_HandlerCall(benchmark::State& st) {
    yvhost::Host& host = LoadedHost();
    const yvhost::Value args[] = {yvhost::Value::FromInt(4)};
    yvhost::CallResult failure;
    auto call = host.Prepare(L"EstPair", args, -1, &failure);
    if (!call) {
        st.SkipWithError(failure.usage.c_str());
        return;
    }
    for (auto _ : st) {
        const yvhost::CallResult& r = call->Run();
        benchmark::DoNotOptimize(r.value.integer);
    }
    if (call->Run().value.integer != 1) st.SkipWithError("EstPair(4) is not true");
}
BENCHMARK(BM_HandlerCall);

void BM_HostCall(benchmark::State& st) {
    yvhost::Host& host = LoadedHost();
    const yvhost::Value args[] = {yvhost::Value::FromInt(4)};
    for (auto _ : st) {
        const yvhost::CallResult r = host.Call(L"EstPair", args);
        benchmark::DoNotOptimize(r.value.integer);
    }
}
BENCHMARK(BM_HostCall);

}  // namespace

BENCHMARK_MAIN();
