// The weighted search with 1 to 16 threads on the deep dials of the built-in
// spaces, and a model of more cores from the cost of each note.
//
//   make bench
//   taskset -c 0 build-bench/bench/bench_threads --benchmark_filter='/1 thread'
//   taskset -c 0,1 build-bench/bench/bench_threads --benchmark_filter='/2 threads'
//   taskset -c 0-7 build-bench/bench/bench_threads --benchmark_filter='/8 threads'
//   build-bench/bench/bench_threads --benchmark_filter=notes
//
// "threads" cases: the real time and the processor time of the whole process
// for one search. "notes" cases search the notes one after another on one
// thread, sharing one memory as the engine does, and time each note on the
// thread's own clock (load on the machine barely moves it). From those costs:
// "sum s" is the work of all notes, "longest s" the slowest note, and
// "model N" the time N threads would take if each took the next note as it
// came free, the slowest first (a greedy schedule of the measured costs, no
// help with the last note and no work repeated between threads); it cannot be
// below max(sum / N, longest).

#include "builtinscale.h"
#include "pathsearch.h"
#include "scale.h"
#include "scaletables.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>
#include <queue>
#include <string>
#include <vector>

namespace {

struct Case
{
    const char* space;
    int dial;
};

const Case cases[] = {{"12edo", 900}, {"19edo", 800}, {"22edo", 950}};

void wholeSearch(benchmark::State& state, const Case& c, const int& threads)
{
    Scale scale(builtInPattern(QString::fromLatin1(c.space)));
    scale.setWeightCutoff(builtInCutoff(builtInPattern(QString::fromLatin1(c.space)), c.dial));
    scale.setSearchThreads(threads);
    for (auto _ : state) {
        std::atomic_bool cancel(false);
        benchmark::DoNotOptimize(scale.tuneScale(cancel, [](int) {}));
    }
}

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/// The time `threads` workers take over the costs in order, each taking the next as it comes free.
double greedySchedule(const std::vector<double>& costs, const int& threads)
{
    std::priority_queue<double, std::vector<double>, std::greater<>> free;
    for (int i = 0; i < threads; ++i)
        free.push(0);
    double end = 0;
    for (const double cost : costs) {
        const double start = free.top();
        free.pop();
        free.push(start + cost);
        end = std::max(end, start + cost);
    }
    return end;
}

void noteCosts(benchmark::State& state, const Case& c)
{
    const IntervalsPattern pattern = builtInPattern(QString::fromLatin1(c.space));
    Scale scale(pattern);
    scale.setWeightCutoff(builtInCutoff(pattern, c.dial));
    const ScaleTables tables(scale);
    std::vector<double> costs;
    for (auto _ : state) {
        costs.clear();
        PathSearch::Memory memory(tables);
        PathSearch search(tables, memory);
        std::atomic_bool cancel(false);
        for (int note = 1; note < tables.count; ++note) {
            const double start = threadSeconds();
            benchmark::DoNotOptimize(search.logRatio(note, cancel));
            costs.push_back(threadSeconds() - start);
        }
    }
    // The engine takes the deepest note first, so that the others run
    // meanwhile, then the rest in note order.
    std::vector<double> order = costs;
    const auto slowest = std::max_element(order.begin(), order.end());
    std::rotate(order.begin(), slowest, slowest + 1);
    double sum = 0;
    for (const double cost : costs)
        sum += cost;
    state.counters["sum s"] = sum;
    state.counters["longest s"] = order.front();
    for (const int threads : {2, 8, 16})
        state.counters["model " + std::to_string(threads)] = greedySchedule(order, threads);
}

void registerCases()
{
    for (const Case& c : cases) {
        const std::string name = std::string(c.space) + " dial " + std::to_string(c.dial);
        for (const int threads : {1, 2, 4, 8, 16}) {
            const std::string count = threads == 1 ? "/1 thread" : "/" + std::to_string(threads) + " threads";
            benchmark::RegisterBenchmark((name + count).c_str(), wholeSearch, c, threads)
                ->UseRealTime()
                ->MeasureProcessCPUTime()
                ->Iterations(1)
                ->Repetitions(3)
                ->ReportAggregatesOnly(false)
                ->Unit(benchmark::kSecond);
        }
        benchmark::RegisterBenchmark(("notes/" + name).c_str(), noteCosts, c)->Iterations(1)->Unit(benchmark::kSecond);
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
