#include "tunecommand.h"

#include "dbmanager.h"
#include "globals.h"
#include "madetuning.h"
#include "numberformat.h"
#include "scale.h"
#include "searchestimate.h"
#include "searchmemory.h"
#include "scalespace.h"
#include "spacesource.h"
#include "tuneoptions.h"
#include "midioutput.h"
#include "tunemidi.h"
#include "tuneoutput.h"
#include "tuningrules.h"


#include <algorithm>
#include <cmath>
#include <unistd.h>
#include <utility>

namespace {

constexpr int dialMaximum = 1000;

void print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

int fail(std::FILE* err, int status, const QString& message)
{
    print(err, QStringLiteral("quendary-tune: %1\n").arg(message));
    return status;
}

/// Draws "[#####     ]  42.3%" over itself on a terminal line.
class ProgressBar
{
public:
    explicit ProgressBar(std::FILE* stream) : stream(stream) {}

    /// A whole percentage: 0 comes only first or after a cancellation.
    void show(int percent) { showTenths(std::clamp(percent, 0, 100) * 10, percent == 0); }

    /// The share done; a full bar is left to the end.
    void showFraction(double fraction)
    {
        if (fraction >= 0)
            showTenths(fraction >= 1 ? 1000 : std::min(999, static_cast<int>(std::floor(fraction * 1000))), false);
    }

    void finish()
    {
        if (last >= 0)
            std::fputc('\n', stream);
    }

    /// A line of its own above the bar, which is drawn again below it.
    void tell(const QString& text)
    {
        if (last >= 0)
            std::fputc('\n', stream);
        print(stream, text);
        const int shown = last;
        last = -1;
        if (shown >= 0)
            showTenths(shown, true);
    }

private:
    void showTenths(int tenths, bool mayFall)
    {
        // The share and the percentages come from the same estimates: the bar never goes back.
        if (tenths == last || (tenths < last && !mayFall))
            return;
        last = tenths;
        constexpr int width = 40;
        const int filled = width * tenths / 1000;
        std::fprintf(stream, "\r[%s%s] %5.1f%%", QByteArray(filled, '#').constData(),
                     QByteArray(width - filled, ' ').constData(), tenths / 10.0);
        std::fflush(stream);
    }

    std::FILE* stream;
    int last = -1;
};

} // namespace

int runTuneCommand(const QStringList& arguments, std::atomic_bool& cancel, std::FILE* out, std::FILE* err)
{
    TuneOptions options;
    QString error;
    if (!parseTuneOptions(arguments, options, error))
        return fail(err, tuneExit::usage, error);
    if (options.help) {
        print(out, tuneUsage());
        return tuneExit::done;
    }
    if (options.version) {
        print(out, QStringLiteral("quendary-tune %1\n").arg(QStringLiteral(QUENDARY_VERSION)));
        return tuneExit::done;
    }

    if (options.listMidiPorts) {
        if (!printMidiPorts(out, error))
            return fail(err, tuneExit::fileProblem, error);
        return tuneExit::done;
    }
    // The port is opened first: a missing one is told before a long search, not after.
    MidiOutput midiTarget;
    if (!options.sendMidi.isEmpty() && !openMidiTarget(options.sendMidi, midiTarget, error))
        return fail(err, tuneExit::fileProblem, error);

    LoadedSpace loaded;
    if (!loadSpace(options.space, loaded, error))
        return fail(err, tuneExit::fileProblem, error);
    if (loaded.sizePattern.empty())
        return fail(err, tuneExit::fileProblem, QStringLiteral("'%1' holds an empty scale space").arg(options.space));
    const std::vector<std::vector<long double>> typedWeights =
        options.weightsGiven ? std::vector<std::vector<long double>>() : std::move(loaded.typedWeights);
    const ScaleSpace space(loaded.name, std::move(loaded.sizePattern));
    if (space.noteCount() == 0)
        return fail(err, tuneExit::fileProblem,
                    QStringLiteral("'%1' does not hold a triangular table of intervals").arg(options.space));

    // A larger space is shown cut to the window's bound, as the window cuts it.
    const int range = options.range.value_or(std::min(space.noteCount() + 1, settings::maxRange));
    std::vector<int> notes;
    if (options.notes) {
        notes = *options.notes;
        for (const int note : notes) {
            if (note >= range)
                return fail(err, tuneExit::usage,
                            QStringLiteral("note %1 in --notes lies outside the range 0..%2").arg(note).arg(range - 1));
        }
    } else {
        for (int note = 0; note < range; ++note)
            notes.push_back(note);
    }

    const SizeToWeightFunction weightFunction = options.uniform ? uniformWeight : benedettiWeight;
    const long double cutoff =
        options.cutoff.value_or(cutoffFromDial(options.dial, dialMaximum, static_cast<int>(notes.size())));

    // With every path followed the work is known before the search starts.
    const int count = static_cast<int>(notes.size());
    const bool followsAll = cutoff == 0 && !options.uniform && count > 1;
    if (followsAll && count > searchEstimate::exactReach && !options.force)
        return fail(err, tuneExit::usage,
                    QStringLiteral("following every path of %1 notes cannot end (at most %2 notes can); "
                                   "lower --dial, tune fewer notes, or add --force")
                        .arg(count)
                        .arg(searchEstimate::exactReach));

    MadeTuning made;
    made.spaceName = space.getName();
    made.spaceNoteCount = space.noteCount();
    made.repetitionInterval = space.repetitionIntervalSize(1);
    made.notes = notes;
    made.unweighted = options.uniform;
    made.typedWeights = !typedWeights.empty();
    made.cutoff = cutoff;

    // The scale borrows the intervals for the search and hands them back for the output.
    // Typed weights are used as the window shows them, whatever the attenuation.
    Scale scale(made.typedWeights ? typedWeightIntervals(space, notes, typedWeights)
                                  : weightedIntervals(space, notes, weightFunction, options.attenuation));
    scale.setWeightCutoff(cutoff);
    scale.setUnweighted(options.uniform);
    scale.setSearchThreads(options.threads);
    scale.setTolerance(options.tolerance);
    scale.setBoundReport([&made](const long double& bound) { made.certifiedBound = bound; });
    // Before the estimate: whether a search's states fit depends on it.
    if (options.memory)
        searchMemory::setLimit(*options.memory);
    if (followsAll && options.progress) {
        // From the count of states, or beyond the pass over all sets from a probe.
        const double seconds = searchEstimate::searchSeconds(scale);
        print(err, QStringLiteral("quendary-tune: %1 notes, every path followed: %2 (note, set) states, %3\n")
                       .arg(count)
                       .arg(searchEstimate::followAllStates(count), 0, 'g', 3)
                       .arg(std::isinf(seconds) ? QStringLiteral("estimated without end: they do not fit the "
                                                                 "search's memory")
                                                : QStringLiteral("estimated %1 s").arg(seconds, 0, 'g', 3)));
    }
    if (!followsAll && !options.uniform && options.progress) {
        const double seconds = searchEstimate::searchSeconds(scale);
        if (seconds >= 0)
            print(err, QStringLiteral("quendary-tune: %1 notes at cutoff %2: estimated %3 s (from a probe of the "
                                      "search, within a factor of ten)\n")
                           .arg(count)
                           .arg(ldtqs(cutoff, 6, false))
                           .arg(seconds, 0, 'g', 2));
    }

    ProgressBar bar(err);
    const bool showProgress = options.progress || isatty(fileno(err));
    // Once the search's memory is full it works out again what it cannot keep: said once.
    const std::uint64_t fullBefore = searchMemory::timesFull();
    bool fullTold = false;
    const auto tellFull = [&] {
        if (fullTold || searchMemory::timesFull() == fullBefore)
            return;
        fullTold = true;
        bar.tell(QStringLiteral("quendary-tune: the search's memory (%1 MB) is full: it goes on, working out "
                                "again what it cannot keep; --memory can give it more\n")
                     .arg(searchMemory::limit() >> 20));
    };
    if (showProgress)
        scale.setFineProgress([&](double fraction) {
            tellFull();
            bar.showFraction(fraction);
        });
    const std::vector<long double> tuning = scale.tuneScale(cancel, [&](int percent) {
        if (showProgress) {
            tellFull();
            bar.show(percent);
        }
    });
    if (showProgress)
        bar.finish();
    if (cancel || tuning.size() != notes.size())
        return fail(err, tuneExit::interrupted, QStringLiteral("interrupted"));
    made.ratios = tuning;
    made.intervals = scale.takeIntervalsPattern();

    // The typed weights go with the notes they were typed for.
    std::vector<std::vector<long double>> weights;
    if (made.typedWeights && !options.writeSpace.isEmpty()) {
        for (const auto& row : made.intervals) {
            weights.emplace_back();
            for (const Interval& interval : row)
                weights.back().push_back(interval.weight);
        }
    }

    const bool sending = !options.sendMidi.isEmpty();
    const std::vector<QByteArray> messages = sending ? tuneMidiMessages(options, std::move(made)) : std::vector<QByteArray>();
    const QByteArray bytes = sending ? QByteArray() : tuneOutputBytes(options, std::move(made), error);
    if (!error.isEmpty())
        return fail(err, tuneExit::usage, error);

    if (!options.writeSpace.isEmpty()) {
        QString reason;
        // A write once begun is finished (or rolled back) before an interruption is honoured.
        if (!dbManager::writeScaleSpaceFile(options.writeSpace, space.makeSubSizePattern(notes), weights, &reason))
            return fail(err, tuneExit::fileProblem,
                        QStringLiteral("cannot write scale space '%1': %2").arg(options.writeSpace, reason));
        if (cancel)
            return fail(err, tuneExit::interrupted, QStringLiteral("interrupted"));
    }

    if (sending) {
        // Closing waits until the messages have left the port.
        const bool sent = midiTarget.sendAll(messages);
        const QString port = midiTarget.portName();
        midiTarget.close();
        if (!sent)
            return fail(err, tuneExit::fileProblem,
                        QStringLiteral("could not send to MIDI port \"%1\": %2").arg(port, midiTarget.lastError()));
        return cancel ? fail(err, tuneExit::interrupted, QStringLiteral("interrupted")) : tuneExit::done;
    }
    if (!writeTuneOutput(options, bytes, out, error))
        return fail(err, tuneExit::fileProblem, error);
    if (cancel)
        return fail(err, tuneExit::interrupted, QStringLiteral("interrupted"));
    return tuneExit::done;
}
