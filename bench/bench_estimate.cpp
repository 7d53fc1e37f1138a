// The estimate told before a weighted search (searchEstimate::searchSeconds)
// against the processor time the search then takes, on the built-in spaces
// over the Maker Precision dial, both on one thread (the estimate's model of
// more threads only divides).
//
//   make bench && build-bench/bench/bench_estimate [--benchmark_filter=17edo]
//
// Counters: "estimate s", the estimate; "real s", the search's processor
// time (the process's), or the limit when it was stopped there ("stopped" 1);
// "ratio", estimate / real;
// "probe s", the processor time the estimate itself took. Processor time
// barely moves with other load on the machine.

#include "builtinscale.h"
#include "scale.h"
#include "searchestimate.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <ctime>
#include <string>
#include <thread>

namespace {

// A search still running after this much processor time is stopped.
constexpr double limitSeconds = 15;

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void estimateAgainstSearch(benchmark::State& state, const std::string& space, const int& dial)
{
    const IntervalsPattern pattern = builtInPattern(QString::fromStdString(space));
    Scale scale(pattern);
    scale.setWeightCutoff(builtInCutoff(pattern, dial));
    scale.setSearchThreads(1);
    double estimate = 0, real = 0, probe = 0;
    bool stopped = false;
    for (auto _ : state) {
        const double probeStart = processSeconds();
        estimate = searchEstimate::searchSeconds(scale);
        probe = processSeconds() - probeStart;

        std::atomic_bool cancel(false);
        std::atomic_bool ended(false);
        const double start = processSeconds();
        std::thread watch([&] {
            while (!ended && processSeconds() - start < limitSeconds)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            cancel = true;
        });
        scale.tuneScale(cancel, [&](int) {});
        stopped = cancel && !ended;
        ended = true;
        watch.join();
        stopped = stopped || processSeconds() - start >= limitSeconds;
        real = processSeconds() - start;
    }
    state.counters["estimate s"] = estimate;
    state.counters["real s"] = real;
    state.counters["stopped"] = stopped ? 1 : 0;
    state.counters["ratio"] = real > 0 ? estimate / real : 0;
    state.counters["probe s"] = probe;
}

void registerCases()
{
    for (const char* space : {"5edo", "7edo", "12edo", "15edo", "17edo", "19edo", "22edo"}) {
        for (const int dial : {300, 500, 700, 800, 900, 950, 990, 999}) {
            benchmark::RegisterBenchmark((std::string(space) + "/dial " + std::to_string(dial)).c_str(),
                                         estimateAgainstSearch, std::string(space), dial)
                ->Iterations(1)
                ->Unit(benchmark::kSecond);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    registerCases();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
