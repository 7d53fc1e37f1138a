// Saving and loading the largest built-in scale space (22 notes, 253 records), and the
// start-up rewrite of all seven built-ins, on files in a temporary folder.
#include "dbcurrnet.h"
#include "dbutils.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const std::vector<std::vector<long double>>& twentyTwoNotes()
{
    static const auto pattern = dbUtils::initialPatterns().back().second;
    return pattern;
}

void savePattern22(benchmark::State& state)
{
    QTemporaryDir dir;
    dbCurrnet database(dir.filePath(QStringLiteral("bench.qdy")));
    if (!database.open())
        state.SkipWithError("cannot open");
    for (auto _ : state)
        benchmark::DoNotOptimize(database.savePattern(twentyTwoNotes()));
}
BENCHMARK(savePattern22)->Unit(benchmark::kMillisecond);

void loadPattern22(benchmark::State& state)
{
    QTemporaryDir dir;
    dbCurrnet database(dir.filePath(QStringLiteral("bench.qdy")));
    if (!database.open() || !database.savePattern(twentyTwoNotes()))
        state.SkipWithError("cannot write");
    for (auto _ : state)
        benchmark::DoNotOptimize(database.loadPattern());
}
BENCHMARK(loadPattern22)->Unit(benchmark::kMillisecond);

void writeBuiltIns(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto builtIns = dbUtils::initialPatterns();
    for (auto _ : state) {
        for (const auto& [name, pattern] : builtIns) {
            dbCurrnet database(dbUtils::makeUrlString(name, dir.path()));
            benchmark::DoNotOptimize(database.open() && database.savePattern(pattern));
        }
    }
}
BENCHMARK(writeBuiltIns)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The SQLite driver is a plugin, which Qt loads only with an application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
