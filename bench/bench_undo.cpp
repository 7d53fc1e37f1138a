// The memory an undo step of a note insertion or deletion keeps at 1024 notes: ten rounds
// of inserting and deleting a note, as the window records them. "bytes_per_step" is what one
// step keeps; "full_copy_bytes" what a copy of the sizes before and after would keep.
#include "patterndelta.h"
#include "scalespace.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

std::vector<std::vector<long double>> equalDivision(const int& notes)
{
    std::vector<std::vector<long double>> pattern(static_cast<std::size_t>(notes));
    for (int i = 0; i < notes; ++i)
        for (int j = 1; j <= notes - i; ++j)
            pattern[static_cast<std::size_t>(i)].push_back(std::pow(2.0L, static_cast<long double>(j) / notes));
    return pattern;
}

void noteStepsAt1024(benchmark::State& state)
{
    ScaleSpace space(QStringLiteral("space"), equalDivision(1024));
    std::size_t kept = 0;
    std::size_t copies = 0;
    int steps = 0;
    for (auto _ : state) {
        kept = 0;
        copies = 0;
        steps = 0;
        for (int round = 0; round < 10; ++round) {
            for (const bool insert : {true, false}) {
                const auto before = space.getSizePattern();
                if (insert)
                    space.addNote(300 + round, {});
                else
                    space.removeNote(300 + round);
                const auto after = space.getSizePattern();
                kept += PatternDelta::between(after, before).bytes() + PatternDelta::between(before, after).bytes();
                for (const auto* pattern : {&before, &after})
                    for (const auto& row : *pattern)
                        copies += row.size() * sizeof(long double);
                ++steps;
            }
        }
    }
    state.counters["bytes_per_step"] = static_cast<double>(kept) / steps;
    state.counters["full_copy_bytes"] = static_cast<double>(copies) / steps;
}
BENCHMARK(noteStepsAt1024)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
