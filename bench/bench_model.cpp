// How long the interval table takes to follow a change on a large table:
// a 22-note space shown over 1024 notes (about a million cells), with the
// Benedetti weights the window starts with.

#include "scalespace.h"
#include "scalespacemodel.h"
#include "weights.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int noteCount = 22;
constexpr int largeRange = 1024;

std::vector<std::vector<long double>> equalDivision(int notes)
{
    std::vector<std::vector<long double>> pattern(notes);
    for (int row = 0; row < notes; ++row) {
        for (int step = 1; step <= notes - row; ++step)
            pattern[row].push_back(std::pow(2.0L, static_cast<long double>(step) / notes));
    }
    return pattern;
}

std::unique_ptr<ScaleSpaceModel> makeModel(ScaleSpace& space)
{
    auto model = std::make_unique<ScaleSpaceModel>(&space);
    model->setWeightFunction(benedettiWeight);
    return model;
}

// From the start-up range (one repetition) to the largest the window allows.
void setRangeTo1024(benchmark::State& state)
{
    ScaleSpace space("22edo", equalDivision(noteCount));
    for (auto _ : state) {
        state.PauseTiming();
        auto model = makeModel(space);
        state.ResumeTiming();
        model->setRange(largeRange);
        benchmark::DoNotOptimize(model->cellCache(largeRange - 1, 0));
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(setRangeTo1024)->Unit(benchmark::kMillisecond)->Iterations(5);

// One typed size, alternating between two values so that every edit changes something.
// A pair of notes refreshes the cells of that pair only; a cell spanning a repetition
// changes the repetition interval, so every cell.
void sizeEdit(benchmark::State& state, int row, int column, const char* first, const char* second)
{
    ScaleSpace space("22edo", equalDivision(noteCount));
    auto model = makeModel(space);
    model->setRange(largeRange);
    const QModelIndex cell = model->index(row, column);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(model->setData(cell, flip ? first : second, Qt::EditRole));
    }
}
BENCHMARK_CAPTURE(sizeEdit, ofAPair, 3, 16, "3/2", "1.49")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sizeEdit, ofTheRepetition, 0, noteCount, "2.01", "2")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// What painting one cell costs the model: a lookup of the cached text.
void dataOfOneCell(benchmark::State& state)
{
    ScaleSpace space("22edo", equalDivision(noteCount));
    auto model = makeModel(space);
    model->setRange(largeRange);
    const QModelIndex cell = model->index(700, 300);
    for (auto _ : state)
        benchmark::DoNotOptimize(model->data(cell, Qt::DisplayRole));
}
BENCHMARK(dataOfOneCell);

} // namespace

BENCHMARK_MAIN();
