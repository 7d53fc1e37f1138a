// Times quendary-tune on large equal divisions written as Scala files (pitch
// k of n at k * 1200 / n cents): the whole command as the tool runs it,
// less starting the process, and the steps that dominate it.
//
//   make bench && build-bench/bench/bench_tune
//
// The whole process, start-up included, is timed by bench/time_large_spaces.sh.

#include "scale.h"
#include "scalespace.h"
#include "tunecommand.h"
#include "tuningrules.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

/// A folder for the Scala files and the configuration, made once for the program.
const QTemporaryDir& folder()
{
    static const QTemporaryDir dir;
    return dir;
}

QString equalDivisionFile(int notes)
{
    const QString path = folder().filePath(QStringLiteral("e%1.scl").arg(notes));
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        QByteArray text = QStringLiteral("! e%1.scl\n%1-note equal division\n %1\n!\n").arg(notes).toUtf8();
        for (int k = 1; k <= notes; ++k)
            text += ' ' + QByteArray::number(k * 1200.0 / notes, 'f', 6) + '\n';
        file.write(text);
    }
    return path;
}

/// The sizes quendary-tune reads from such a file: quotients of the pitches.
ScaleSpace equalDivisionSpace(int notes)
{
    std::vector<long double> pitch(notes + 1);
    for (int k = 0; k <= notes; ++k)
        pitch[k] = std::pow(2.0L, static_cast<long double>(k) / notes);
    std::vector<std::vector<long double>> sizes(notes);
    for (int i = 0; i < notes; ++i)
        for (int j = i + 1; j <= notes; ++j)
            sizes[i].push_back(pitch[j] / pitch[i]);
    return ScaleSpace(QString(), std::move(sizes));
}

std::vector<int> firstNotes(int count)
{
    std::vector<int> notes(count);
    for (int i = 0; i < count; ++i)
        notes[i] = i;
    return notes;
}

void runTool(benchmark::State& state, const QStringList& extra)
{
    const QString path = equalDivisionFile(static_cast<int>(state.range(0)));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> sink(std::fopen("/dev/null", "w"), std::fclose);
    if (path.isEmpty() || !sink)
        state.SkipWithError("cannot write the Scala file");
    std::atomic_bool cancel(false);
    for (auto _ : state) {
        if (runTuneCommand(QStringList{path} + extra, cancel, sink.get(), sink.get()) != tuneExit::done)
            state.SkipWithError("quendary-tune failed");
    }
}

void toolCutoffOne(benchmark::State& state)
{
    runTool(state, {QStringLiteral("--cutoff"), QStringLiteral("1")});
}
BENCHMARK(toolCutoffOne)->Arg(1024)->Arg(200)->Unit(benchmark::kMillisecond);

void toolDefaultDial(benchmark::State& state)
{
    runTool(state, {});
}
BENCHMARK(toolDefaultDial)->Arg(1024)->Arg(200)->Unit(benchmark::kMillisecond);

void weightIntervals(benchmark::State& state)
{
    const int notes = static_cast<int>(state.range(0));
    const ScaleSpace space = equalDivisionSpace(notes);
    for (auto _ : state)
        benchmark::DoNotOptimize(weightedIntervals(space, firstNotes(notes), benedettiWeight, 50));
}
BENCHMARK(weightIntervals)->Arg(1024)->Unit(benchmark::kMillisecond);

void searchCutoffOne(benchmark::State& state)
{
    const int notes = static_cast<int>(state.range(0));
    const IntervalsPattern pattern = weightedIntervals(equalDivisionSpace(notes), firstNotes(notes), benedettiWeight, 50);
    std::atomic_bool cancel(false);
    for (auto _ : state) {
        Scale scale(pattern);
        scale.setWeightCutoff(1);
        benchmark::DoNotOptimize(scale.tuneScale(cancel, [](int) {}));
    }
}
BENCHMARK(searchCutoffOne)->Arg(1024)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // quendary-tune may write the built-in spaces' configuration: keep it out of the home folder.
    qputenv("XDG_CONFIG_HOME", folder().filePath(QStringLiteral("config")).toUtf8());
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
