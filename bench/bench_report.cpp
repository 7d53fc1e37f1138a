// How responsive the window stays when a tuning of a 200-note space arrives: from
// the Make until the tuning is shown and 300 ms after, the longest time an event
// posted to the main thread waited before it was handled (how long a click or a
// repaint would have waited). The reported time is that longest wait;
// the counter "shown_ms" is how long after Make the tuning appeared (the search
// itself, on its own thread). The report window is closed, open, or was opened and
// closed again. Runs offscreen in a temporary configuration folder.

#include "dbmanager.h"
#include "globals.h"
#include "mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

constexpr const char* sandboxVariable = "QUENDARY_BENCH_SANDBOX";
constexpr int spaceNotes = 200;

template <typename T>
T* child(const QObject& parent, const char* name)
{
    return parent.findChild<T*>(QString::fromLatin1(name));
}

/// The equal division of the octave into n notes as a scale-space file in the sandbox.
QString equalDivisionFile(int n)
{
    std::vector<std::vector<long double>> pattern(static_cast<std::size_t>(n));
    for (int row = 0; row < n; ++row)
        for (int step = 1; row + step <= n; ++step)
            pattern[static_cast<std::size_t>(row)].push_back(std::exp2(static_cast<long double>(step) / n));
    const QString path = QDir(QString::fromLocal8Bit(std::getenv(sandboxVariable)))
                             .filePath(QStringLiteral("%1edo.qdy").arg(n));
    return dbManager::writeScaleSpaceFile(path, pattern) ? path : QString();
}

/// An event that reposts itself as soon as it is delivered, noting how long it waited
/// in the queue: the longest wait is the longest a click would have waited.
class Probe : public QObject
{
public:
    qint64 longest = 0;
    bool running = false;
    const QElapsedTimer* clock = nullptr;

    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); sent = clock->nsecsElapsed(); }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        longest = std::max(longest, clock->nsecsElapsed() - sent);
        if (running)
            post();
        return true;
    }

private:
    qint64 sent = 0;
};

enum class Report { Closed, Open, Reopened };

void makeOnLargeSpace(benchmark::State& state, Report report)
{
    const QString path = equalDivisionFile(spaceNotes);
    if (path.isEmpty()) {
        state.SkipWithError("could not write the scale space");
        return;
    }
    auto window = std::make_unique<MainWindow>();
    window->resize(1600, 1000);
    window->show();
    if (!window->openFile(path)) {
        state.SkipWithError("could not open the scale space");
        return;
    }
    // Uniform weights: the search is quick, and the stall measured is the window's own.
    auto* weights = child<QComboBox>(*window, "weightFuncCombo");
    weights->setCurrentIndex(weights->findText(QStringLiteral("Uniform")));
    QApplication::processEvents();
    auto* make = child<QPushButton>(*window, "makeButton");
    QAction* reportAction = child<QAction>(*window, "reportAction");
    if (report != Report::Closed) {
        reportAction->trigger();
        QApplication::processEvents();
    }
    if (report == Report::Reopened) {
        if (QWidget* reportWindow = child<QWidget>(*window, "reportWindow"))
            reportWindow->close();
        QApplication::processEvents();
    }

    double longestShown = 0;
    std::size_t notes = 0;
    for (auto _ : state) {
        bool shown = false;
        const QMetaObject::Connection watch =
            QObject::connect(window.get(), &MainWindow::madeTuningChanged, [&] { shown = !window->getMadeTuning().isEmpty(); });
        QElapsedTimer clock;
        clock.start();
        make->click();
        QApplication::processEvents(); // the click's own work is not the tuning's
        Probe probe;
        probe.clock = &clock;
        probe.running = true;
        probe.post();
        qint64 shownAt = -1;
        // Watch until 300 ms after the tuning is shown.
        while (shownAt < 0 || clock.nsecsElapsed() - shownAt < 300'000'000) {
            QApplication::processEvents(QEventLoop::AllEvents);
            const qint64 now = clock.nsecsElapsed();
            if (shown && shownAt < 0)
                shownAt = now;
            if (clock.nsecsElapsed() > 60'000'000'000LL) {
                state.SkipWithError("no tuning within a minute");
                break;
            }
        }
        QObject::disconnect(watch);
        probe.running = false;
        QApplication::processEvents();
        const qint64 longest = probe.longest;
        state.SetIterationTime(static_cast<double>(longest) / 1e9);
        longestShown = std::max(longestShown, static_cast<double>(shownAt) / 1e6);
        notes = window->getMadeTuning().notes.size();
    }
    state.counters["shown_ms"] = longestShown;
    state.counters["notes"] = static_cast<double>(notes);
}

BENCHMARK_CAPTURE(makeOnLargeSpace, reportClosed, Report::Closed)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(makeOnLargeSpace, reportOpen, Report::Open)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(makeOnLargeSpace, reportOpenedThenClosed, Report::Reopened)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // The configuration folder is read during static initialisation, so a sandbox
    // has to be in the environment before the program starts: start again inside one.
    if (!std::getenv(sandboxVariable)) {
        char folder[] = "/tmp/quendary-bench-XXXXXX";
        if (!mkdtemp(folder))
            return 1;
        setenv(sandboxVariable, folder, 1);
        setenv("XDG_CONFIG_HOME", folder, 1);
        setenv("HOME", folder, 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execv("/proc/self/exe", argv);
        return 1;
    }
    {
        QApplication application(argc, argv);
        QCoreApplication::setApplicationName(globals::appName);
        dbManager::initialise();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    QDir(QString::fromLocal8Bit(std::getenv(sandboxVariable))).removeRecursively();
    return 0;
}
