// Times the literal search (tests/engine/referencesearch.cpp), the same
// recursion written plainly without waste (plainsearch.cpp) and the engine's
// search on the same inputs in one run. The inputs are those the window and
// the command-line tool make: notes 0 .. n of a space, Benedetti weights at
// the middle attenuation, the cutoff from the dial.
//
//   make bench && build-bench/bench/bench_search --benchmark_filter='12edo'
//
// CPU times are the whole process's, so that the engine's second thread counts.
// Reference runs also count the recursion's calls ("nodes") and check that
// the engine's result agrees with theirs to 1e-15 ("agrees" = 1); plain runs
// check the same.

#include "plainsearch.h"
#include "referencesearch.h"
#include "scale.h"
#include "testpatterns.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>

namespace {

struct Case
{
    std::string name;
    IntervalsPattern pattern;
    long double cutoff;
    bool referenceFinishes; // within a minute or so
};

std::vector<Case> cases()
{
    std::vector<Case> list;
    const IntervalsPattern worked = workedExamplePattern(1.0L / 72, 1.0L / 20);
    list.push_back({"worked example/cutoff 0", worked, 0, true});
    list.push_back({"worked example/cutoff 0.3", worked, 0.3L, true});
    list.push_back({"worked example/cutoff 0.5", worked, 0.5L, true});
    list.push_back({"one note", {}, 0, true});

    IntervalsPattern uniform = benedettiSpacePattern(twelveNotePattern());
    for (auto& row : uniform)
        for (auto& interval : row)
            interval.setWeight(1);
    list.push_back({"12edo uniform/dial 0 (tie)", uniform, dialCutoff(uniform, 0), true});
    list.push_back({"12edo uniform/dial 500", uniform, dialCutoff(uniform, 500), true});

    std::mt19937 random(2024);
    std::uniform_real_distribution<double> exponent(-6, 0);
    IntervalsPattern typed = uniform;
    for (auto& row : typed)
        for (auto& interval : row)
            interval.setWeight(std::pow(10.0L, exponent(random)));
    list.push_back({"12edo typed/dial 500", typed, dialCutoff(typed, 500), true});
    list.push_back({"12edo typed/dial 700", typed, dialCutoff(typed, 700), true});

    const IntervalsPattern twelve = benedettiSpacePattern(twelveNotePattern());
    for (const int dial : {500, 700, 900, 999, 1000})
        list.push_back({"12edo/dial " + std::to_string(dial), twelve, dialCutoff(twelve, dial), dial <= 700});
    const IntervalsPattern twentyTwo = benedettiSpacePattern(twentyTwoNotePattern());
    // 999 and 1000 are the pass over all sets of 23 notes.
    for (const int dial : {500, 700, 800, 999, 1000})
        list.push_back({"22edo/dial " + std::to_string(dial), twentyTwo, dialCutoff(twentyTwo, dial), dial <= 700});

    // Large equal divisions (all notes and the octave), as a Scala file of N - 1 steps gives them.
    for (const int notes : {100, 200, 1024}) {
        std::vector<long double> steps(notes - 1);
        for (int k = 1; k < notes; ++k)
            steps[k - 1] = std::pow(2.0L, static_cast<long double>(k) / (notes - 1));
        const IntervalsPattern division = benedettiSpacePattern(equalPattern(steps));
        const std::string name = std::to_string(notes) + " notes";
        list.push_back({name + "/dial 500", division, dialCutoff(division, 500), notes <= 200});
        if (notes == 1024)
            list.push_back({name + "/cutoff 1", division, 1, false});
    }

    // A random space of 10 notes with Benedetti weights.
    std::uniform_real_distribution<double> step(0.02, 0.2);
    std::vector<long double> pitch(10, 1);
    for (std::size_t i = 1; i < pitch.size(); ++i)
        pitch[i] = pitch[i - 1] * (1 + static_cast<long double>(step(random)));
    IntervalsPattern randomSpace(pitch.size() - 1);
    for (std::size_t r = 0; r + 1 < pitch.size(); ++r)
        for (std::size_t c = r + 1; c < pitch.size(); ++c)
            randomSpace[r].emplace_back(pitch[c] / pitch[r], benedettiWeight(pitch[c] / pitch[r]));
    for (const int dial : {500, 900, 1000})
        list.push_back({"random 10 notes/dial " + std::to_string(dial), randomSpace, dialCutoff(randomSpace, dial),
                        true});
    return list;
}

std::vector<long double> engineTuning(const Case& c)
{
    Scale scale(c.pattern);
    scale.setWeightCutoff(c.cutoff);
    std::atomic_bool cancel(false);
    return scale.tuneScale(cancel, [](int) {});
}

bool agrees(const std::vector<long double>& a, const std::vector<long double>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::fabs(a[i] - b[i]) > 1e-15L * std::max(std::fabs(a[i]), std::fabs(b[i])))
            return false;
    }
    return true;
}

void registerCases()
{
    for (const Case& c : cases()) {
        if (c.referenceFinishes) {
            benchmark::RegisterBenchmark(("reference/" + c.name).c_str(), [c](benchmark::State& state) {
                Scale scale(c.pattern);
                scale.setWeightCutoff(c.cutoff);
                ReferenceTuning reference;
                for (auto _ : state) {
                    reference = referenceWeightedTuning(scale);
                    benchmark::DoNotOptimize(reference.ratios.data());
                }
                state.counters["nodes"] = static_cast<double>(reference.pathCalls);
                state.counters["agrees"] = agrees(engineTuning(c), reference.ratios);
            })->Unit(benchmark::kMillisecond)->MinTime(0.5)->MeasureProcessCPUTime();
            benchmark::RegisterBenchmark(("plain/" + c.name).c_str(), [c](benchmark::State& state) {
                Scale scale(c.pattern);
                scale.setWeightCutoff(c.cutoff);
                std::vector<long double> ratios;
                for (auto _ : state) {
                    ratios = plainWeightedTuning(scale);
                    benchmark::DoNotOptimize(ratios.data());
                }
                state.counters["agrees"] = agrees(engineTuning(c), ratios);
            })->Unit(benchmark::kMillisecond)->MinTime(0.5)->MeasureProcessCPUTime();
        }
        benchmark::RegisterBenchmark(("engine/" + c.name).c_str(), [c](benchmark::State& state) {
            for (auto _ : state) {
                const std::vector<long double> tuning = engineTuning(c);
                benchmark::DoNotOptimize(tuning.data());
            }
        })->Unit(benchmark::kMillisecond)->MinTime(0.5)->MeasureProcessCPUTime();
    }
}

} // namespace

int main(int argc, char** argv)
{
    registerCases();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
