#include "windowfixture.h"

#include "jobprogress.h"
#include "scale.h"
#include "searchprogress.h"
#include "scalespacemodel.h"
#include "tuningjob.h"
#include "numberformat.h"
#include "tuningrules.h"
#include "tuningtext.h"

#include <QComboBox>
#include <QDial>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QThreadPool>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>

namespace {

/// A stand-in search that the test steers: it reports the given percentages, then
/// holds the worker until released or cancelled, and records what it was handed.
struct SteeredSearch
{
    std::atomic_int calls{0};
    std::atomic_int active{0};
    std::atomic_int mostActive{0};
    std::atomic_bool release{false};
    std::vector<int> reports;
    std::vector<double> fineReports; // told after the percentages
    // Written by the worker before it returns; read by the test after the job ended.
    std::vector<std::vector<long double>> sizes;
    std::vector<std::vector<long double>> weights;
    std::vector<long double> cancelledResult{1.0L, 99.0L};
    std::vector<long double> result{1.0L, 2.0L};

    TuneFunction function()
    {
        return [this](const Scale& scale, std::atomic_bool& cancel, const ProgressFunction& progress,
                      const FineProgressFunction& fine) {
            ++calls;
            const int now = ++active;
            int most = mostActive;
            while (now > most && !mostActive.compare_exchange_weak(most, now)) {
            }
            for (const int percent : reports)
                progress(percent);
            for (const double fraction : fineReports)
                fine(fraction);
            QElapsedTimer waited;
            waited.start();
            while (!release && !cancel && waited.elapsed() < 20000)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sizes = scale.getSizes();
            weights = scale.getWeights();
            --active;
            return cancel ? cancelledResult : result;
        };
    }
};

// The steps of the built-in "12edo": the interval from note a up to note b below 12 is step b - a.
const long double justTwelve[] = {16.0L / 15, 9.0L / 8, 6.0L / 5, 5.0L / 4, 4.0L / 3, 45.0L / 32,
                                  3.0L / 2,   8.0L / 5, 5.0L / 3, 9.0L / 5, 15.0L / 8, 2.0L};

// Reports of (milliseconds since the start, share done).
using TimeReports = std::vector<std::pair<qint64, double>>;

QStringList lines(const QString& text)
{
    return text.split(QLatin1Char('\n'));
}

} // namespace

class TestTuningJob final : public QObject, private WindowFixture
{
    Q_OBJECT

    QPushButton* button(const char* name) const { return widget<QPushButton>(name); }
    QPlainTextEdit* box() const { return widget<QPlainTextEdit>("temperamentBox"); }
    QProgressBar* bar() const { return widget<QProgressBar>("makeProgressBar"); }

    /// Cancel turns off when a job has been taken in (or dropped).
    bool idle() const
    {
        return button("makeButton")->isEnabled() && !button("cancelButton")->isEnabled()
               && button("clearButton")->isEnabled();
    }

    /// Presses Make and waits until the job has been taken in.
    [[nodiscard]] bool make(int timeout = 30000)
    {
        QTest::mouseClick(button("makeButton"), Qt::LeftButton);
        return QTest::qWaitFor([this] { return idle(); }, timeout);
    }

    /// A real search that runs far longer than any test waits, every path
    /// followed over 40 notes, or over 24, one more than the pass over all sets holds.
    void startLongJob(int range)
    {
        widget<QSpinBox>("rangeSpinBox")->setValue(range);
        widget<QDial>("cutoffDial")->setValue(1000);
        windowtest::MessageAnswers answers({QMessageBox::Ok}); // made anyway, though it will not end
        QTest::mouseClick(button("makeButton"), Qt::LeftButton);
        QCOMPARE(answers.texts(messageBox::Request::Kind::Question).size(), 1);
        QTest::qWait(300);
        QVERIFY2(button("cancelButton")->isEnabled(), "the long job ended too soon to stand for a long one");
        QCOMPARE(box()->toPlainText(), QStringLiteral("Making tuning..."));
    }

    /// The tuning the box shows, read back from its decimal section.
    std::vector<long double> shownRatios() const
    {
        std::vector<long double> ratios;
        const QStringList text = lines(box()->toPlainText());
        for (int i = 1; i < text.size() && !text.at(i).isEmpty(); ++i)
            ratios.push_back(text.at(i).toDouble());
        return ratios;
    }

private slots:
    void initTestCase() { initialiseLibrary(); }
    void init() { QVERIFY(openWindow()); }

    void cleanup()
    {
        window.reset();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        setTuneFunction({});
    }

    void startsIdle()
    {
        QVERIFY(idle());
        QVERIFY(box()->toPlainText().isEmpty());
        QCOMPARE(bar()->value(), 0);
    }

    // Each case sets the window up, then compares the box with what the headless
    // tool prints for the same settings.
    void boxMatchesTheTool_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<QList<int>>("notes");
        QTest::addColumn<int>("weights");
        QTest::addColumn<int>("dial");
        QTest::addColumn<int>("attenuation");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("12edo as it starts") << 13 << QList<int>{} << 0 << 500 << 50 << QStringList{};
        QTest::newRow("notes picked out of order") << 13 << QList<int>{7, 0, 4} << 0 << 500 << 50
                                                   << QStringList{"--notes", "0,4,7"};
        QTest::newRow("notes over a repetition") << 25 << QList<int>{2, 19, 9, 14} << 0 << 800 << 50
                                                 << QStringList{"--range", "25", "--notes", "2,9,14,19", "--dial", "800"};
        QTest::newRow("uniform") << 13 << QList<int>{} << 1 << 500 << 50 << QStringList{"--weights", "uniform"};
        QTest::newRow("dial at the top") << 9 << QList<int>{} << 0 << 1000 << 50
                                         << QStringList{"--range", "9", "--dial", "1000"};
        QTest::newRow("dial at the bottom") << 13 << QList<int>{} << 0 << 0 << 50 << QStringList{"--dial", "0"};
        QTest::newRow("attenuated") << 13 << QList<int>{} << 0 << 700 << 20
                                    << QStringList{"--attenuation", "20", "--dial", "700"};
    }

    void boxMatchesTheTool()
    {
        QFETCH(int, range);
        QFETCH(QList<int>, notes);
        QFETCH(int, weights);
        QFETCH(int, dial);
        QFETCH(int, attenuation);
        QFETCH(QStringList, arguments);

        QProcess tool;
        tool.start(QStringLiteral(QUENDARY_TUNE), arguments << QStringLiteral("12edo"));
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 0);
        QStringList expected = lines(QString::fromUtf8(tool.readAllStandardOutput()));
        QCOMPARE(expected.takeLast(), QString()); // the last line's own line feed
        QCOMPARE(expected.first(), QStringLiteral("Decimal tuning"));

        widget<QSpinBox>("rangeSpinBox")->setValue(range);
        clickNotes(notes);
        widget<QComboBox>("weightFuncCombo")->setCurrentIndex(weights);
        widget<QDial>("cutoffDial")->setValue(dial);
        widget<QSlider>("attenuationSlider")->setValue(attenuation);
        QVERIFY(make());

        QCOMPARE(lines(box()->toPlainText()), expected);
        QCOMPARE(bar()->value(), 1000);
        QCOMPARE(box()->verticalScrollBar()->value(), 0);
        QCOMPARE(box()->textCursor().position(), 0);
        QVERIFY(!box()->textCursor().hasSelection());
    }

    void oneNoteGivesOneValue()
    {
        clickNotes({5});
        QVERIFY(make());
        QCOMPARE(lines(box()->toPlainText()),
                 (QStringList{"Decimal tuning", "1.0", "", "Cents tuning", "0.0"}));
    }

    void makeSubIntervalsPatternOrdersTheNotes_data()
    {
        QTest::addColumn<QList<int>>("notes");
        QTest::addColumn<QList<int>>("sorted"); // empty: the pattern is empty
        QTest::newRow("no notes: the whole range") << QList<int>{} << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        QTest::newRow("out of order") << QList<int>{7, 0, 4} << QList<int>{0, 4, 7};
        QTest::newRow("duplicates stay") << QList<int>{3, 9, 3} << QList<int>{3, 3, 9};
        QTest::newRow("one note") << QList<int>{5} << QList<int>{};
    }

    void makeSubIntervalsPatternOrdersTheNotes()
    {
        QFETCH(QList<int>, notes);
        QFETCH(QList<int>, sorted);
        const IntervalsPattern pattern = window->makeSubIntervalsPattern(std::vector<int>(notes.begin(), notes.end()));
        if (sorted.isEmpty()) {
            QVERIFY(pattern.empty());
            return;
        }
        QCOMPARE(int(pattern.size()), sorted.size() - 1);
        for (int r = 0; r + 1 < sorted.size(); ++r) {
            QCOMPARE(int(pattern[r].size()), sorted.size() - 1 - r);
            for (int c = r + 1; c < sorted.size(); ++c) {
                const Interval& interval = pattern[r][c - r - 1];
                const auto fromZero = [](int note) { return note == 0 ? 1.0L : justTwelve[note - 1]; };
                // Up to the repetition of note 0 the size is what is left of the octave.
                const long double expected = sorted[c] == 12 ? 2 / fromZero(sorted[r])
                                                             : sorted[c] == sorted[r] ? 1.0L
                                                                                      : justTwelve[sorted[c] - sorted[r] - 1];
                QVERIFY2(std::abs(interval.size / expected - 1) < 1e-18L, qPrintable(QStringLiteral("%1, %2").arg(r).arg(c)));
                QCOMPARE(interval.weight, model()->interval(sorted[r], sorted[c]).weight);
            }
        }
    }

    void makeCutoffValue_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<QList<int>>("notes");
        QTest::addColumn<int>("dial");
        QTest::addColumn<double>("expected");
        QTest::newRow("dial 500, 12 notes") << 12 << QList<int>{} << 500 << 1.461233977807763e-06;
        QTest::newRow("dial 500, range 13") << 13 << QList<int>{} << 500 << 1.6713775384823698e-06;
        QTest::newRow("dial 750, 3 selected") << 13 << QList<int>{2, 8, 11} << 750 << 1.4720491221915688e-12;
        QTest::newRow("dial 0 gives 1/N") << 12 << QList<int>{} << 0 << 1.0 / 12;
        QTest::newRow("dial 1000 gives 0") << 12 << QList<int>{} << 1000 << 0.0;
    }

    void makeCutoffValue()
    {
        QFETCH(int, range);
        QFETCH(QList<int>, notes);
        QFETCH(int, dial);
        QFETCH(double, expected);
        widget<QSpinBox>("rangeSpinBox")->setValue(range);
        clickNotes(notes);
        widget<QDial>("cutoffDial")->setValue(dial);
        const long double cutoff = window->makeCutoffValue();
        if (expected == 0)
            QCOMPARE(cutoff, 0.0L);
        else
            QVERIFY2(std::abs(cutoff / expected - 1) < 1e-12L, qPrintable(QString::number(double(cutoff), 'g', 17)));
    }

    // The dial's tooltip names the cutoff Make would use now, and quendary-tune --dial
    // with the same notes uses the same one.
    void cutoffToolTipFollowsTheNotes()
    {
        auto* dial = widget<QDial>("cutoffDial");
        const auto shows = [dial](int value, int notes) {
            const QString expected = QStringLiteral("Maker Precision %1 of 1000\nCutoff %2 for %3 notes\n"
                                                     "quendary-tune --dial %1 gives the same")
                                         .arg(value)
                                         .arg(ldtqs(cutoffFromDial(value, 1000, notes), 6, false))
                                         .arg(notes);
            if (dial->toolTip() == expected)
                return true;
            qWarning("tooltip %s, expected %s", qPrintable(dial->toolTip()), qPrintable(expected));
            return false;
        };
        QVERIFY(shows(500, 13));
        window->activateWindow();
        QTest::keyClick(window.get(), Qt::Key_Up, Qt::ControlModifier);
        QVERIFY(shows(501, 13));
        clickNotes({2, 5, 9});
        QVERIFY(shows(501, 3));
        clickNotes({2, 5, 9});
        QVERIFY(shows(501, 13));
        widget<QSpinBox>("rangeSpinBox")->setValue(20);
        QVERIFY(shows(501, 20));

        QProcess tool;
        tool.start(QStringLiteral(QUENDARY_TUNE), {"--format", "json", "--range", "20", "--dial", "501", "12edo"});
        QVERIFY(tool.waitForFinished(30000));
        const QString json = QString::fromUtf8(tool.readAllStandardOutput());
        long double cutoff = -1;
        QVERIFY(readLongDouble(json.section("\"cutoff\": ", 1).section(',', 0, 0), cutoff));
        QVERIFY(dial->toolTip().contains(QStringLiteral("Cutoff %1 for").arg(ldtqs(cutoff, 6, false))));
    }

    // Every number the box can show, 15 digits long, stays on one line, with or without
    // the scroll bar; the box never gets narrower than its first width plus 24 pixels.
    void outputBoxShowsNumbersOnOneLine()
    {
        QPlainTextEdit* output = box();
        QVERIFY(output->width() >= 124);
        const auto eachOnOneLine = [output] {
            for (QTextBlock block = output->document()->begin(); block.isValid(); block = block.next()) {
                output->document()->documentLayout()->blockBoundingRect(block); // lays the block out
                if (block.layout()->lineCount() != 1) {
                    qWarning("\"%s\" takes %d lines", qPrintable(block.text()), block.layout()->lineCount());
                    return false;
                }
            }
            return true;
        };
        QVERIFY(make());
        QVERIFY(output->toPlainText().contains(QLatin1String("1.0659")));
        QVERIFY(eachOnOneLine());

        QStringList numbers = longestTuningNumbers();
        numbers << QStringLiteral("1.06593479066759") << QStringLiteral("1888.88888888888");
        output->setPlainText(numbers.join('\n'));
        QVERIFY(eachOnOneLine());
        output->setPlainText((numbers.join('\n') + '\n').repeated(20));
        QTRY_VERIFY(output->verticalScrollBar()->isVisible());
        QVERIFY(eachOnOneLine());
    }

    void uniformIgnoresTheDial()
    {
        auto makeWithDial = [this](int dial) {
            widget<QDial>("cutoffDial")->setValue(dial);
            return make() ? box()->toPlainText() : QStringLiteral("(not finished)");
        };
        widget<QSpinBox>("rangeSpinBox")->setValue(8);
        const QString benedettiLow = makeWithDial(0);
        const QString benedettiHigh = makeWithDial(1000);
        QVERIFY(benedettiLow != benedettiHigh); // the dial reaches a weighted search

        widget<QComboBox>("weightFuncCombo")->setCurrentText(QStringLiteral("Uniform"));
        QCOMPARE(makeWithDial(0), makeWithDial(1000));
    }

    void equalWeightsAtDialZeroKeepDirectSizes()
    {
        widget<QSpinBox>("rangeSpinBox")->setValue(8);
        auto* combo = widget<QComboBox>("weightFuncCombo");
        combo->setCurrentText(QStringLiteral("Uniform"));
        combo->setCurrentText(QStringLiteral("Arbitrary")); // equal weights, but a weighted search

        widget<QDial>("cutoffDial")->setValue(0);
        QVERIFY(make());
        const std::vector<long double> ratios = shownRatios();
        QCOMPARE(ratios.size(), std::size_t(8));
        for (int note = 0; note < 8; ++note)
            QVERIFY2(std::abs(ratios[note] / model()->interval(0, note).size - 1) < 1e-13L, qPrintable(QString::number(note)));

        widget<QDial>("cutoffDial")->setValue(1000);
        QVERIFY(make());
        // Following every path moves notes off their direct sizes.
        QVERIFY(std::abs(shownRatios()[1] / model()->interval(0, 1).size - 1) > 1e-4L);
    }

    void progressArrivesWhileTheSearchIsBusy()
    {
        SteeredSearch search;
        search.reports = {10, 20, 30};
        setTuneFunction(search.function());
        QSignalSpy progress(bar(), &QProgressBar::valueChanged);

        QTest::mouseClick(button("makeButton"), Qt::LeftButton);
        QVERIFY(button("cancelButton")->isEnabled());
        QVERIFY(!button("clearButton")->isEnabled());
        QVERIFY(button("makeButton")->isEnabled());
        QCOMPARE(box()->toPlainText(), QStringLiteral("Making tuning..."));
        QTRY_COMPARE(bar()->value(), 300);
        QCOMPARE(search.active.load(), 1); // still searching
        QList<int> seen;
        for (const QList<QVariant>& call : progress)
            seen << call.at(0).toInt();
        QCOMPARE(seen, (QList<int>{100, 200, 300})); // each report arrives, in order, in tenths of a percent

        search.release = true;
        QTRY_VERIFY(idle());
        QCOMPARE(lines(box()->toPlainText()),
                 (QStringList{"Decimal tuning", "1.0", "2.0", "", "Cents tuning", "0.0", "1200.0"}));
    }

    void fineProgressShowsOneDecimalAndTheTime()
    {
        SteeredSearch search;
        search.reports = {37};
        // A share below the bar is dropped; the bar never falls while the job runs.
        search.fineReports = {0.3741, 0.2, 0.4567};
        setTuneFunction(search.function());
        auto* timeLabel = window->findChild<QLabel*>(QStringLiteral("makeTimeLabel"));
        QVERIFY(timeLabel);

        QTest::mouseClick(button("makeButton"), Qt::LeftButton);
        QTRY_COMPARE(bar()->value(), 456);
        QCOMPARE(bar()->text(), QStringLiteral("45.6 %"));
        QCOMPARE(bar()->maximum(), 1000);
        QVERIFY2(timeLabel->text().endsWith(QStringLiteral(" s")), qPrintable(timeLabel->text()));

        search.release = true;
        QTRY_VERIFY(idle());
        // The time taken stays; nothing is left to wait for.
        QVERIFY2(!timeLabel->text().isEmpty() && !timeLabel->text().contains(QStringLiteral("left")),
                 qPrintable(timeLabel->text()));
        QTest::mouseClick(button("clearButton"), Qt::LeftButton);
        QCOMPARE(bar()->text(), QStringLiteral("0.0 %"));
        QVERIFY(timeLabel->text().isEmpty());
    }

    void realSearchFillsTheBarToTheEnd()
    {
        // The real search's shares reach the bar; the end is told only once it is over.
        setTuneFunction({});
        widget<QDial>("cutoffDial")->setValue(700);
        SearchProgress::setPauseForTests([] { std::this_thread::sleep_for(std::chrono::milliseconds(25)); });
        QSignalSpy values(bar(), &QProgressBar::valueChanged);
        const bool made = make();
        SearchProgress::setPauseForTests({});
        QVERIFY(made);
        QList<int> seen;
        for (const QList<QVariant>& call : values)
            seen << call.at(0).toInt();
        QVERIFY2(std::is_sorted(seen.begin(), seen.end()), qPrintable(QDebug::toString(seen)));
        QCOMPARE(seen.back(), 1000);
        QCOMPARE(seen.count(1000), 1);
        // Some values lie between whole percentages.
        QVERIFY2(std::any_of(seen.begin(), seen.end(), [](const int& value) { return value % 10 != 0; }),
                 qPrintable(QDebug::toString(seen)));
    }

    void timeLeftOnceTheEstimateIsSteady_data()
    {
        using Reports = TimeReports;
        QTest::addColumn<Reports>("reports");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("left");
        QTest::newRow("none yet") << Reports{} << qint64(1000) << qint64(-1);
        QTest::newRow("too short a run") << Reports{{1000, 0.1}, {1200, 0.12}} << qint64(1200) << qint64(-1);
        // 10 s for the whole at every report: 10 s - 4 s left.
        QTest::newRow("steady") << Reports{{2000, 0.2}, {3000, 0.3}, {4000, 0.4}} << qint64(4000) << qint64(6000);
        QTest::newRow("counts down between reports")
            << Reports{{2000, 0.2}, {3000, 0.3}, {4000, 0.4}} << qint64(5000) << qint64(5000);
        // The total leapt from 10 s to 40 s: not yet to be told.
        QTest::newRow("unsteady") << Reports{{2000, 0.2}, {3000, 0.3}, {4000, 0.1}} << qint64(4000) << qint64(-1);
        QTest::newRow("overdue") << Reports{{2000, 0.2}, {3000, 0.3}, {4000, 0.4}} << qint64(20000) << qint64(0);
    }

    void timeLeftOnceTheEstimateIsSteady()
    {
        QFETCH(TimeReports, reports);
        QFETCH(qint64, now);
        QFETCH(qint64, left);
        QCOMPARE(JobProgress::timeLeft(reports, now), left);
    }

    void durationsAreShortAndRounded_data()
    {
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("under a second") << qint64(400) << "0 s";
        QTest::newRow("seconds") << qint64(44600) << "45 s";
        QTest::newRow("minutes") << qint64(130000) << "2 min 10 s";
        QTest::newRow("hours") << qint64(3 * 3600000 + 5 * 60000 + 10000) << "3 h 5 min";
    }

    void durationsAreShortAndRounded()
    {
        QFETCH(qint64, milliseconds);
        QFETCH(QString, text);
        QCOMPARE(JobProgress::durationText(milliseconds), text);
    }

    void hopelessSearchAsksFirst_data()
    {
        QTest::addColumn<QString>("space");
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("dial");
        QTest::addColumn<QString>("question"); // empty: none; a pattern otherwise
        const QString tenSeconds = QStringLiteral("finishes in about ten seconds\\.");
        QTest::newRow("12edo, dial 700") << "12edo" << 13 << 700 << QString();
        QTest::newRow("23 notes, dial 1000: the pass") << "12edo" << 23 << 1000 << QString();
        QTest::newRow("range 205, dial 1000")
            << "12edo" << 205 << 1000
            << QStringLiteral("This search may take more than a year\\. At the dial's top every path is followed; "
                              "a lower dial, or at most 23 notes, ")
                   + tenSeconds;
        // Path by path: 7.8e9 states, far more than any memory keeps.
        QTest::newRow("30 notes, dial 1000")
            << "12edo" << 30 << 1000
            << QStringLiteral("This search may take more than a year\\. At the dial's top every path is followed; "
                              "a lower dial, or at most 23 notes, ")
                   + tenSeconds;
        // Probed: over a minute, and a shallower dial offered; at the top the
        // pass over all sets does 18 notes in a fraction of a second. (Dial
        // 900 takes one and a half minutes on two cores, 41 s on fifteen: dial
        // 950 takes far longer than a minute on any desktop.)
        QTest::newRow("17edo, dial 950")
            << "17edo" << 18 << 950
            << QStringLiteral("This search may take about \\d+ (seconds|minutes|hours)\\. The dial at (\\d+) or lower ")
                   + tenSeconds + QStringLiteral(" So does the dial's top, where every path is followed\\.");
    }

    void hopelessSearchAsksFirst()
    {
        QFETCH(QString, space);
        QFETCH(int, range);
        QFETCH(int, dial);
        QFETCH(QString, question);
        windowtest::pick(*window, space);
        widget<QSpinBox>("rangeSpinBox")->setValue(range);
        widget<QDial>("cutoffDial")->setValue(dial);
        SteeredSearch search;
        search.release = true;
        setTuneFunction(search.function());
        {
            windowtest::MessageAnswers answers; // Cancel
            QTest::mouseClick(button("makeButton"), Qt::LeftButton);
            const QList<messageBox::Request>& asked = answers.requests;
            if (question.isEmpty()) {
                QVERIFY2(asked.isEmpty(), qPrintable(asked.value(0).text));
                QTRY_VERIFY(idle());
                QCOMPARE(search.calls.load(), 1);
                return;
            }
            QCOMPARE(asked.size(), 1);
            const QRegularExpressionMatch match =
                QRegularExpression(QRegularExpression::anchoredPattern(question)).match(asked.front().text);
            QVERIFY2(match.hasMatch(), qPrintable(asked.front().text));
            // A dial offered instead lies below the one asked about.
            if (match.lastCapturedIndex() == 2)
                QVERIFY2(match.captured(2).toInt() < dial, qPrintable(asked.front().text));
            QCOMPARE(asked.front().buttonTexts.value(QMessageBox::Ok), QStringLiteral("Make anyway"));
            // Cancelled: nothing started, the box keeps what it showed.
            QVERIFY(!button("cancelButton")->isEnabled());
            QCOMPARE(search.calls.load(), 0);
        }
        windowtest::MessageAnswers makeAnyway({QMessageBox::Ok});
        QTest::mouseClick(button("makeButton"), Qt::LeftButton);
        QTRY_VERIFY(idle());
        QCOMPARE(search.calls.load(), 1);
    }

    void certifiedSearchStatesItsBound()
    {
        // Tuning > Search > Certified to 9 Digits on 12edo at dial 900, where the pass
        // over all sets certifies values the exact search must still follow paths for.
        auto* exact = window->findChild<QAction*>(QStringLiteral("search_exact"));
        auto* certified = window->findChild<QAction*>(QStringLiteral("search_certified9"));
        QVERIFY(exact && certified);
        QVERIFY(exact->isChecked());
        certified->trigger();
        widget<QDial>("cutoffDial")->setValue(900);
        QTest::mouseClick(button("makeButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && !window->getMadeTuning().isEmpty(), 60000);
        const long double bound = window->getMadeTuning().certifiedBound;
        QVERIFY(bound > 0 && bound <= 1e-9L);
        QVERIFY2(box()->toPlainText().contains(QStringLiteral("\nCertified: every ratio within \u00b1")),
                 qPrintable(box()->toPlainText()));
        // Remembered: a window opened later searches the same way.
        {
            const std::unique_ptr<MainWindow> later = windowtest::showWindow();
            QVERIFY(later->findChild<QAction*>(QStringLiteral("search_certified9"))->isChecked());
        }
        // Back to the exact search: the box shows the exact text again.
        exact->trigger();
        QTest::mouseClick(button("makeButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && !window->getMadeTuning().isEmpty(), 60000);
        QCOMPARE(window->getMadeTuning().certifiedBound, 0.0L);
        QVERIFY(!box()->toPlainText().contains(QStringLiteral("Certified")));
    }

    void makeTwiceRunsTheJobsOneAfterTheOther()
    {
        SteeredSearch search;
        setTuneFunction(search.function());
        QStringList shown;
        connect(box(), &QPlainTextEdit::textChanged, this, [&] { shown << box()->toPlainText(); });

        QTest::mouseClick(button("makeButton"), Qt::LeftButton);
        QTRY_COMPARE(search.active.load(), 1);
        QTest::mouseClick(button("makeButton"), Qt::LeftButton);
        // The first job is being cancelled; the second waits for it.
        QVERIFY(!button("cancelButton")->isEnabled());
        QVERIFY(button("clearButton")->isEnabled());
        QVERIFY(box()->toPlainText().isEmpty());
        QCOMPARE(bar()->value(), 0);

        QTRY_COMPARE(search.calls.load(), 2);
        QTRY_VERIFY(button("cancelButton")->isEnabled());
        QCOMPARE(box()->toPlainText(), QStringLiteral("Making tuning..."));
        search.release = true;
        QTRY_VERIFY(idle());

        QCOMPARE(search.mostActive.load(), 1);
        QCOMPARE(lines(box()->toPlainText()).mid(0, 3), (QStringList{"Decimal tuning", "1.0", "2.0"}));
        for (const QString& text : shown)
            QVERIFY2(!text.contains(QStringLiteral("99")), qPrintable(text));
        QCOMPARE(shown.mid(0, 3), (QStringList{"Making tuning...", "", "Making tuning..."}));
    }

    void cancelDropsTheJob()
    {
        startLongJob(40);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(button("cancelButton"), Qt::LeftButton);
        QVERIFY(!button("cancelButton")->isEnabled());
        QVERIFY(button("clearButton")->isEnabled());
        QVERIFY(button("makeButton")->isEnabled());
        QVERIFY(box()->toPlainText().isEmpty());
        QCOMPARE(bar()->value(), 0);

        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
        QTRY_COMPARE(bar()->value(), 0); // the cancelled search's last report
        QTest::qWait(50);
        QVERIFY(idle());
        QVERIFY(box()->toPlainText().isEmpty());
    }

    void cancelledValuesNeverShow()
    {
        SteeredSearch search;
        setTuneFunction(search.function());
        QTest::mouseClick(button("makeButton"), Qt::LeftButton);
        QTRY_COMPARE(search.active.load(), 1);
        QTest::mouseClick(button("cancelButton"), Qt::LeftButton);
        QTRY_COMPARE(search.active.load(), 0);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
        QTest::qWait(50);
        QVERIFY(idle());
        QVERIFY(box()->toPlainText().isEmpty());
    }

    void throwingSearchReturnsToIdle_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("out of memory") << 0;
        QTest::newRow("standard error") << 1;
        QTest::newRow("not a standard exception") << 2;
    }

    void throwingSearchReturnsToIdle()
    {
        QFETCH(int, kind);
        setTuneFunction([kind](const Scale&, std::atomic_bool&, const ProgressFunction& progress,
                                const FineProgressFunction&) -> std::vector<long double> {
            progress(40);
            if (kind == 0)
                throw std::bad_alloc();
            if (kind == 1)
                throw std::length_error("too many paths");
            throw 42;
        });
        QVERIFY(make());
        QTRY_COMPARE(bar()->value(), 0);
        QVERIFY(box()->toPlainText().isEmpty());

        setTuneFunction({});
        QVERIFY(make());
        QCOMPARE(lines(box()->toPlainText()).size(), 29); // 13 notes: it works again
    }

    void jobKeepsTheIntervalsItStartedWith()
    {
        SteeredSearch search;
        search.result = {1.0L};
        setTuneFunction(search.function());
        widget<QSpinBox>("rangeSpinBox")->setValue(5);
        const IntervalsPattern atStart = window->makeSubIntervalsPattern({});

        QTest::mouseClick(button("makeButton"), Qt::LeftButton);
        QTRY_COMPARE(search.active.load(), 1);
        // Everything that could change what the search reads, while it runs.
        QVERIFY(model()->setData(model()->index(0, 2), QStringLiteral("5/4")));
        model()->setIntervalMode(ScaleSpaceModel::Weight);
        QVERIFY(model()->setData(model()->index(1, 3), QStringLiteral("7")));
        widget<QComboBox>("weightFuncCombo")->setCurrentText(QStringLiteral("Uniform"));
        widget<QSpinBox>("rangeSpinBox")->setValue(3);
        search.release = true;
        QTRY_VERIFY(idle());

        QCOMPARE(search.sizes.size(), atStart.size());
        for (std::size_t r = 0; r < atStart.size(); ++r) {
            for (std::size_t c = 0; c < atStart[r].size(); ++c) {
                QCOMPARE(search.sizes[r][c], atStart[r][c].size);
                QCOMPARE(search.weights[r][c], atStart[r][c].weight);
            }
        }
        QVERIFY(window->makeSubIntervalsPattern({}).size() == 2); // the window did take the edits
    }

    void clearWaitsForTheJob()
    {
        SteeredSearch search;
        search.reports = {100};
        setTuneFunction(search.function());
        QTest::mouseClick(button("makeButton"), Qt::LeftButton);
        QTRY_COMPARE(search.active.load(), 1);
        QTest::mouseClick(button("clearButton"), Qt::LeftButton);
        QVERIFY(QMetaObject::invokeMethod(window.get(), "clearTemperamentBox"));
        QCOMPARE(box()->toPlainText(), QStringLiteral("Making tuning..."));

        search.release = true;
        QTRY_VERIFY(idle());
        QVERIFY(!box()->toPlainText().isEmpty());
        QCOMPARE(bar()->value(), 1000);
        QTest::mouseClick(button("clearButton"), Qt::LeftButton);
        QVERIFY(box()->toPlainText().isEmpty());
        QCOMPARE(bar()->value(), 0);
    }

    void newTuningScrollsToTheTop()
    {
        widget<QSpinBox>("rangeSpinBox")->setValue(40);
        widget<QComboBox>("weightFuncCombo")->setCurrentText(QStringLiteral("Uniform"));
        QVERIFY(make());
        QScrollBar* scroll = box()->verticalScrollBar();
        QVERIFY(scroll->maximum() > 0);
        box()->moveCursor(QTextCursor::End);
        scroll->setValue(scroll->maximum());

        QVERIFY(make());
        QCOMPARE(scroll->value(), 0);
        QCOMPARE(box()->textCursor().position(), 0);
    }

    void closingDuringALongJob_data()
    {
        QTest::addColumn<int>("range");
        QTest::newRow("path by path") << 40;
        QTest::newRow("24 notes: one beyond the pass") << 24;
    }

    void closingDuringALongJob()
    {
        QFETCH(int, range);
        startLongJob(range);
        if (QTest::currentTestFailed())
            return;
        QElapsedTimer closing;
        closing.start();
        window.reset();
        const qint64 took = closing.elapsed();
        QVERIFY2(took < 5000, qPrintable(QStringLiteral("%1 ms").arg(took)));
        qInfo("closed after %lld ms", static_cast<long long>(took));
    }

    void windowAnswersDuringALongJob()
    {
        startLongJob(40);
        if (QTest::currentTestFailed())
            return;
        // Events still run while the search is busy: a timer fires and the table follows a control.
        bool fired = false;
        QTimer::singleShot(50, window.get(), [&] {
            fired = true;
            widget<QSpinBox>("precisionSpinBox")->stepUp();
        });
        QTRY_VERIFY(fired);
        QCOMPARE(model()->getPrecision(), 5);
        QVERIFY(button("cancelButton")->isEnabled());
        QTest::mouseClick(button("cancelButton"), Qt::LeftButton);
    }
};

QTEST_MAIN(TestTuningJob)
#include "tst_tuningjob.moc"
