#include "dbmanager.h"
#include "dbutils.h"
#include "numberformat.h"
#include "phrase.h"
#include "pitchmeter.h"
#include "scalafile.h"
#include "scale.h"
#include "scalespace.h"
#include "tuninganalysis.h"
#include "tuningexport.h"
#include "tuningrules.h"
#include "tuningtext.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <csignal>

namespace {

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

Run tune(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(QUENDARY_TUNE), arguments);
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

std::vector<std::vector<long double>> builtIn(const QString& name)
{
    for (const auto& [builtInName, pattern] : dbUtils::initialPatterns())
        if (builtInName == name)
            return pattern;
    return {};
}

// The tuning Make gives for the notes of a space with Benedetti weights at attenuation 50.
std::vector<long double> engineTuning(const std::vector<std::vector<long double>>& pattern, const std::vector<int>& notes,
                                      int dial)
{
    const ScaleSpace space("space", pattern);
    Scale scale(weightedIntervals(space, notes, benedettiWeight, 50));
    scale.setWeightCutoff(cutoffFromDial(dial, 1000, static_cast<int>(notes.size())));
    std::atomic_bool cancel(false);
    return scale.tuneScale(cancel, [](int) {});
}

std::vector<int> allNotes(int count)
{
    std::vector<int> notes(count);
    for (int i = 0; i < count; ++i)
        notes[i] = i;
    return notes;
}

QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

/// What `sox --i` says about a sound file.
QString soxInfo(const QString& path)
{
    QProcess sox;
    sox.start(QStringLiteral(QUENDARY_SOX), {"--i", path});
    if (!sox.waitForFinished(30000) || sox.exitStatus() != QProcess::NormalExit || sox.exitCode() != 0)
        return "sox --i failed: " + QString::fromUtf8(sox.readAllStandardError()) + sox.errorString();
    return QString::fromUtf8(sox.readAllStandardOutput());
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class TestTuneCommand final : public QObject
{
    Q_OBJECT

private slots:
    void textIsTheOutputBoxText()
    {
        const Run run = tune({"12edo"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QString());
        const QStringList expected = tuningParagraphs(engineTuning(builtIn("12edo"), allNotes(13), 500));
        QCOMPARE(run.out, expected.join('\n') + '\n');
        QVERIFY(run.out.startsWith("Decimal tuning\n1.0\n"));
        QVERIFY(run.out.contains("\n\nCents tuning\n0.0\n"));
    }

    void jsonRoundTrip()
    {
        const Run run = tune({"--format", "json", "--notes", "7,0,4,12,4", "--dial", "600", "19edo"});
        QCOMPARE(run.status, 0);
        QJsonParseError parseError;
        const QJsonObject object = QJsonDocument::fromJson(run.out.toUtf8(), &parseError).object();
        QCOMPARE(parseError.error, QJsonParseError::NoError);
        QCOMPARE(object.value("space").toString(), QString("19edo"));
        QCOMPARE(object.value("noteCount").toInt(), 19);
        QCOMPARE(object.value("weights").toString(), QString("benedetti"));
        QCOMPARE(object.value("notes").toArray(), QJsonArray({0, 4, 7, 12}));

        const std::vector<long double> expected = engineTuning(builtIn("19edo"), {0, 4, 7, 12}, 600);
        // The numbers are written with 22 digits: read them back at full precision.
        const QString ratiosText = run.out.section("\"ratios\": [", 1).section(']', 0, 0);
        const QStringList ratios = ratiosText.split(", ");
        QCOMPARE(ratios.size(), 4);
        for (int i = 0; i < 4; ++i) {
            long double ratio = 0;
            QVERIFY(readLongDouble(ratios[i], ratio));
            QCOMPARE(ratio, expected[i]);
            QVERIFY(std::fabs(object.value("cents").toArray().at(i).toDouble() - double(ratioToCents(expected[i]))) < 1e-9);
        }
        QCOMPARE(ratios[0], QString("1.000000000000000000000e+00"));
        long double cutoff = 0;
        QVERIFY(readLongDouble(run.out.section("\"cutoff\": ", 1).section(',', 0, 0), cutoff));
        QCOMPARE(cutoff, cutoffFromDial(600, 1000, 4));
    }

    // A space is named after its file, and a file name may hold "%2": every text format
    // must keep it as it is, not fill it in.
    void spaceNameWithPercentSigns()
    {
        QTemporaryDir dir;
        const QString name = QStringLiteral("50%2 off %1");
        const QString scl = dir.filePath(name + ".scl");
        writeFile(scl, "! odd\nThree notes\n 2\n 5/4\n 2/1\n");
        const Run json = tune({"--format", "json", scl});
        QCOMPARE(json.status, 0);
        QJsonParseError parseError;
        const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8(), &parseError).object();
        QCOMPARE(parseError.error, QJsonParseError::NoError);
        QCOMPARE(object.value("space").toString(), name);
        QCOMPARE(object.value("noteCount").toInt(), 2);
        for (const char* format : {"scl", "tun", "report"}) {
            const Run run = tune({"--format", format, scl});
            QCOMPARE(run.status, 0);
            QVERIFY2(run.out.contains(name), format);
        }
    }

    // The stored report was read through by hand: 12edo at the default settings, where
    // every interval is met and the nearest ratios carry the information.
    void reportOfTwelveEdoAsStored()
    {
        const Run run = tune({"--format", "report", "12edo"});
        QCOMPARE(run.status, 0);
        QFile expected(QStringLiteral(TEST_DATA "/report-12edo.txt"));
        QVERIFY(expected.open(QIODevice::ReadOnly));
        QCOMPARE(run.out, QString::fromUtf8(expected.readAll()));
    }

    // The simplest ratio within the tolerance names the just intervals a tempered
    // scale stands for, and targets that are fractions read as fractions.
    void reportNamesSimpleRatios_data()
    {
        QTest::addColumn<QStringList>("tolerance");
        QTest::addColumn<QString>("third");  // the simplest ratio of note 4
        QTest::addColumn<QString>("title");
        // The third is tuned to 391.69 cents, 5.38 above 5/4 and 0.11 below 79/63.
        QTest::newRow("default") << QStringList{} << "5/4" << "the simplest ratio within 10 cents";
        QTest::newRow("one cent") << QStringList{"--ratio-tolerance", "1"} << "69/55" << "the simplest ratio within 1 cents";
        QTest::newRow("a tenth of a cent") << QStringList{"--ratio-tolerance=0.1"} << "-"
                                           << "the simplest ratio within 0.1 cents";
    }

    void reportNamesSimpleRatios()
    {
        QFETCH(QStringList, tolerance);
        QFETCH(QString, third);
        QFETCH(QString, title);
        const Run run = tune(QStringList{"--format", "report", "--notes", "0,2,4,7", "--weights", "uniform"} + tolerance
                             + QStringList{"12edo"});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains(title), qPrintable(run.out));
        const QString notesTable = run.out.section("\nNotes, against", 1).section("\n\n", 0, 0);
        QStringList rows = notesTable.split('\n', Qt::SkipEmptyParts).mid(1);
        QCOMPARE(rows.takeFirst().simplified(), QString("Note Tuned Space Difference Simplest ratio Offset Nearest ratio Offset"));
        QMap<int, QStringList> cells;
        for (const QString& row : rows)
            cells.insert(row.simplified().section(' ', 0, 0).toInt(), row.simplified().split(' '));
        QCOMPARE(cells.keys(), QList<int>({0, 2, 4, 7}));
        QCOMPARE(cells[0].at(4), QString("1/1"));
        QCOMPARE(cells[4].at(4), third);
        // The tuned note's cents less the ratio's (both shown rounded to a thousandth).
        if (third == "-") {
            QCOMPARE(cells[4].at(5), QString("-"));
        } else {
            const long double ratio = third.section('/', 0, 0).toDouble() / third.section('/', 1, 1).toDouble();
            const double expected = cells[4].at(1).toDouble() - double(ratioToCents(ratio));
            QVERIFY2(std::fabs(cells[4].at(5).toDouble() - expected) <= 0.0011, qPrintable(cells[4].join(' ')));
        }
        if (tolerance.isEmpty()) {
            QCOMPARE(cells[7].at(4), QString("3/2"));
            QCOMPARE(cells[2].at(4), QString("9/8"));
        }

        const QString intervals = run.out.section("\nIntervals, largest error first\n", 1).section("\n\n", 0, 0);
        QSet<QString> targets;
        for (const QString& row : intervals.split('\n', Qt::SkipEmptyParts).mid(1))
            targets.insert(row.simplified().split(' ').at(2));
        // The built-in 12edo asks for sizes by step count: notes 2 and 4 are a 9/8 apart.
        QCOMPARE(targets, QSet<QString>({"9/8", "5/4", "3/2", "4/3", "6/5"}));
    }

    // The built-in 12edo asks for just sizes by step count, which no tuning meets: the
    // JSON carries the module's figures and the report lists every interval, largest
    // error first, by the notes of the space.
    void analysisOfMajorScale()
    {
        const std::vector<int> scale = {0, 2, 4, 5, 7, 9, 11, 12};
        const ScaleSpace space("12edo", builtIn("12edo"));
        MadeTuning made;
        made.notes = scale;
        made.intervals = weightedIntervals(space, made.notes, benedettiWeight, 50);
        made.ratios = engineTuning(builtIn("12edo"), made.notes, 500);
        const TuningAnalysis analysis = analyseTuning(made);
        QCOMPARE(analysis.pairs.size(), std::size_t(28));
        QVERIFY(analysis.maxAbsErrorCents > 1); // a real loss, so the comparisons below mean something
        const QStringList arguments = {"--notes", "0,2,4,5,7,9,11,12", "12edo"};

        const Run json = tune(QStringList{"--format", "json"} + arguments);
        QCOMPARE(json.status, 0);
        QJsonParseError parseError;
        const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8(), &parseError).object();
        QCOMPARE(parseError.error, QJsonParseError::NoError);
        const QJsonObject figures = object.value("analysis").toObject();
        const auto same = [](const QJsonValue& value, const long double& expected) {
            return value.isDouble() && std::fabs(value.toDouble() - double(expected)) <= 1e-12 * std::max(1.0L, std::fabs(expected));
        };
        QCOMPARE(figures.value("ratioLimit").toInt(), 128);
        QVERIFY(same(figures.value("weightedRmsCents"), analysis.weightedRmsCents));
        QVERIFY(same(figures.value("maxAbsErrorCents"), analysis.maxAbsErrorCents));
        QVERIFY(same(figures.value("meanAbsErrorCents"), analysis.meanAbsErrorCents));
        const PairError& worst = analysis.pairs[std::size_t(analysis.maxErrorPair)];
        const auto noteOf = [&scale](const int& position) { return scale[std::size_t(position)]; };
        QCOMPARE(figures.value("maxErrorPair").toArray(), QJsonArray({noteOf(worst.low), noteOf(worst.high)}));

        const QJsonArray pairs = figures.value("intervals").toArray();
        QCOMPARE(pairs.size(), 28);
        for (int i = 0; i < pairs.size(); ++i) {
            const PairError& pair = analysis.pairs[std::size_t(i)];
            const QJsonObject entry = pairs.at(i).toObject();
            QCOMPARE(entry.value("from").toInt(), noteOf(pair.low));
            QCOMPARE(entry.value("to").toInt(), noteOf(pair.high));
            QVERIFY(same(entry.value("target"), pair.target));
            QVERIFY(same(entry.value("tuned"), pair.tuned));
            QVERIFY(same(entry.value("errorCents"), pair.errorCents));
            QVERIFY(same(entry.value("weight"), pair.weight));
        }
        const QJsonArray notes = figures.value("notes").toArray();
        QCOMPARE(notes.size(), 8);
        for (int i = 0; i < notes.size(); ++i) {
            const NoteDeviation& note = analysis.notes[std::size_t(i)];
            const QJsonObject entry = notes.at(i).toObject();
            QCOMPARE(entry.value("note").toInt(), scale[std::size_t(i)]);
            QVERIFY(same(entry.value("tunedCents"), note.tunedCents));
            QVERIFY(same(entry.value("spaceCents"), note.spaceCents));
            QVERIFY(same(entry.value("differenceCents"), note.differenceCents));
            QCOMPARE(entry.value("nearestRatio").toArray(),
                     QJsonArray({qint64(note.nearest.numerator), qint64(note.nearest.denominator)}));
            QVERIFY(same(entry.value("offsetCents"), note.nearest.offsetCents));
        }

        const Run report = tune(QStringList{"--format", "report"} + arguments);
        QCOMPARE(report.status, 0);
        const QString intervals = report.out.section("\nIntervals, largest error first\n", 1).section("\n\n", 0, 0);
        QStringList rows = intervals.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.takeFirst().simplified(), QString("From To Target ratio Target Tuned Error Weight"));
        QCOMPARE(rows.size(), 28);
        double previous = HUGE_VAL;
        for (const QString& row : rows) {
            const QStringList cells = row.simplified().split(' ');
            QCOMPARE(cells.size(), 7);
            const double size = std::fabs(cells.at(5).toDouble());
            QVERIFY2(size <= previous, qPrintable(row));
            previous = size;
        }
        QVERIFY(report.out.contains(QStringLiteral("Largest error:        %1 (%2 to %3)\n")
                                        .arg(roundedCents(analysis.maxAbsErrorCents))
                                        .arg(noteOf(worst.low))
                                        .arg(noteOf(worst.high))));
        QVERIFY(report.out.contains(QStringLiteral("Weighted RMS error:   %1\n").arg(roundedCents(analysis.weightedRmsCents))));
    }

    void scalaRoundTrip()
    {
        QTemporaryDir dir;
        const Run run = tune({"--format", "scl", "12edo"});
        QCOMPARE(run.status, 0);
        const QString cutoff = ldtqs(cutoffFromDial(500, 1000, 13), 15, false);
        QVERIFY(run.out.startsWith("! 12edo.scl\n12edo, notes 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, weighted, cutoff "
                                   + cutoff + "\n 12\n"));
        ScalaScale scale;
        QString error;
        QVERIFY2(parseScala(run.out, scale, error), qPrintable(error));
        const std::vector<long double> expected = engineTuning(builtIn("12edo"), allNotes(13), 500);
        QCOMPARE(scale.pitches.size(), std::size_t(12));
        for (std::size_t k = 0; k < 12; ++k)
            QVERIFY(std::fabs(ratioToCents(scale.pitches[k]) - ratioToCents(expected[k + 1])) <= 1e-6L);
    }

    void frequenciesFollowTheReference()
    {
        QTemporaryDir dir;
        const QString output = dir.filePath("triad.json");
        const Run run = tune({"--format", "json", "--notes", "0,4,7", "--reference", "69:440", "--base-note", "57",
                              "--output", output, "12edo"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QString());
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        const QJsonArray ratios = object.value("ratios").toArray();
        const QJsonArray frequencies = object.value("frequencies").toArray();
        QCOMPARE(ratios.size(), 3);
        QCOMPARE(frequencies.size(), 128);
        // The triad added its octave as the period, and lies on keys 57, 58, 59, 60, ...
        QCOMPARE(object.value("period").toDouble(), 2.0);
        for (int key = 0; key < 128; ++key) {
            const int steps = key - 57;
            const int octave = steps >= 0 ? steps / 3 : -((-steps + 2) / 3);
            const double ratio = ratios.at(steps - 3 * octave).toDouble() * std::pow(2.0, octave);
            // Key 69 is four periods above key 57, so it plays 16 times the lowest note.
            QVERIFY2(std::fabs(frequencies.at(key).toDouble() / (440 * ratio / 16) - 1) < 1e-12,
                     qPrintable(QString::number(key)));
        }
    }

    void exportsToFiles_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("fileFormat");
        QTest::newRow("scl") << "scl" << int(TuningFileFormat::Scala);
        QTest::newRow("kbm") << "kbm" << int(TuningFileFormat::KeyboardMapping);
        QTest::newRow("tun") << "tun" << int(TuningFileFormat::AnaMark);
        QTest::newRow("syx") << "syx" << int(TuningFileFormat::MidiTuning);
        QTest::newRow("freq") << "freq" << int(TuningFileFormat::FrequencyTable);
    }

    void exportsToFiles()
    {
        QFETCH(QString, format);
        QFETCH(int, fileFormat);
        QTemporaryDir dir;
        const QString fileName = "triad." + tuningFileSuffix(TuningFileFormat(fileFormat));
        const QString output = dir.filePath(fileName);
        const Run run = tune({"--format", format, "--notes", "0,4,7", "--reference", "69:432.5", "--base-note", "48",
                              "--output", output, "12edo"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QString());
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));

        MadeTuning made;
        made.spaceName = "12edo";
        made.spaceNoteCount = 12;
        made.repetitionInterval = 2;
        made.notes = {0, 4, 7};
        made.cutoff = cutoffFromDial(500, 1000, 3);
        made.ratios = engineTuning(builtIn("12edo"), made.notes, 500);
        const TuningMap map(made, {69, 432.5L, 48});
        QCOMPARE(file.readAll(), tuningFileContents(map, TuningFileFormat(fileFormat), fileName));
    }

    void binaryNeedsAFile_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("syx") << "syx";
        QTest::newRow("wav") << "wav";
    }

    void binaryNeedsAFile()
    {
        QFETCH(QString, format);
        const Run run = tune({"--format", format, "12edo"});
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains("--format " + format + " writes binary data: give a file with --output"),
                 qPrintable(run.err));
    }

    /// The WAV file plays each tuned note at the frequency the exported files give it,
    /// and a standard tool reads it as 44.1 kHz stereo 16-bit PCM.
    void wavPlaysTheScale()
    {
        QTemporaryDir dir;
        const QStringList tuning = {"--notes", "0,4,7,12", "--reference", "69:440", "--base-note", "60", "12edo"};
        const QString jsonPath = dir.filePath("triad.json");
        QCOMPARE(tune(QStringList{"--format", "json", "--output", jsonPath} + tuning).status, 0);
        QFile json(jsonPath);
        QVERIFY(json.open(QIODevice::ReadOnly));
        // The tuned notes lie on keys 60, 61, 62 and 63; note 12 is the period.
        const QJsonArray keys = QJsonDocument::fromJson(json.readAll()).object().value("frequencies").toArray();
        std::vector<long double> expected;
        for (int key = 60; key < 64; ++key)
            expected.push_back(keys.at(key).toDouble());

        const QString wavPath = dir.filePath("triad.wav");
        const Run run = tune(QStringList{"--format", "wav", "--output", wavPath} + tuning);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, QString());
        QFile wav(wavPath);
        QVERIFY(wav.open(QIODevice::ReadOnly));
        const QByteArray bytes = wav.readAll();
        const auto le32 = [&](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
        const auto le16 = [&](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
        QVERIFY(bytes.size() > 44);
        QCOMPARE(bytes.left(4), QByteArray("RIFF"));
        QCOMPARE(le32(4), quint32(bytes.size() - 8));
        QCOMPARE(bytes.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(le32(16), 16u);
        QCOMPARE(le16(20), 1);      // PCM
        QCOMPARE(le16(22), 2);      // channels
        QCOMPARE(le32(24), 44100u); // frames per second
        QCOMPARE(le32(28), 44100u * 4);
        QCOMPARE(le16(32), 4);
        QCOMPARE(le16(34), 16);
        QCOMPARE(bytes.mid(36, 4), QByteArray("data"));
        QCOMPARE(le32(40), quint32(bytes.size() - 44));
        const qint64 frames = (bytes.size() - 44) / 4;

        const QString info = soxInfo(wavPath);
        QVERIFY2(info.contains(QRegularExpression("Channels\\s*:\\s*2\\n")), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression("Sample Rate\\s*:\\s*44100\\n")), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression("Precision\\s*:\\s*16-bit\\n")), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QString("= %1 samples").arg(frames))), qPrintable(info));
        QVERIFY2(info.contains("16-bit Signed Integer PCM"), qPrintable(info));

        std::vector<qint16> samples(std::size_t(frames * 2));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = qint16(le16(44 + 2 * int(i)));
        const std::vector<SoundNote> notes = makePhrase(Phrase::Scale, expected);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const std::vector<double> steady = pitchmeter::leftChannel(
                samples, std::llround((notes[i].onset + 0.03) * 44100),
                std::llround((notes[i].onset + notes[i].length - 0.08) * 44100));
            const double measured = pitchmeter::strongestFrequency(steady, double(expected[i]));
            QVERIFY2(std::abs(pitchmeter::cents(double(expected[i]), measured)) < 0.1,
                     qPrintable(QString("note %1: %2 Hz, expected %3 Hz").arg(i).arg(measured).arg(double(expected[i]))));
        }
    }

    /// The chord sounds every tuned note at once, and is a different rendering from the scale.
    void wavPlaysTheChord()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("chord.wav");
        const Run run = tune({"--format", "wav", "--phrase", "chord", "--notes", "0,4,7", "--output", path, "12edo"});
        QCOMPARE(run.status, 0);
        QFile wav(path);
        QVERIFY(wav.open(QIODevice::ReadOnly));
        const QByteArray bytes = wav.readAll();
        QCOMPARE(qint64(bytes.size() - 44), std::llround(phraseTiming::chordLength * 44100) * 4);
        const QString info = soxInfo(path);
        QVERIFY2(info.contains(QRegularExpression("Duration\\s*:\\s*00:00:02.50")), qPrintable(info));

        std::vector<qint16> samples(std::size_t(bytes.size() - 44) / 2);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = qint16(qFromLittleEndian<quint16>(bytes.constData() + 44 + 2 * i));
        const std::vector<double> steady = pitchmeter::leftChannel(samples, 44100 / 10, 44100 * 2);
        const std::vector<long double> ratios = engineTuning(builtIn("12edo"), {0, 4, 7}, 500);
        for (const long double ratio : ratios) {
            const double frequency = double(ratio * midiNotes::middleCFrequency);
            const double present = pitchmeter::magnitude(steady, frequency);
            // A quarter tone away there is nothing.
            const double beside = pitchmeter::magnitude(steady, frequency * std::exp2(0.5 / 12));
            QVERIFY2(present > 100 * beside, qPrintable(QString("%1 Hz: %2 against %3").arg(frequency).arg(present).arg(beside)));
        }
    }

    void outputFileHoldsWhatStandardOutputShows()
    {
        QTemporaryDir dir;
        const QString output = dir.filePath("tuning.txt");
        writeFile(output, "old contents that are longer than the new ones will ever be ........................");
        const Run toFile = tune({"--output", output, "7edo"});
        QCOMPARE(toFile.status, 0);
        QCOMPARE(toFile.out, QString());
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), tune({"7edo"}).out);

        const Run unwritable = tune({"--output", dir.filePath("missing/folder/tuning.txt"), "7edo"});
        QCOMPARE(unwritable.status, 1);
        QVERIFY2(unwritable.err.contains("cannot write '" + dir.filePath("missing/folder/tuning.txt") + "'"),
                 qPrintable(unwritable.err));
        QVERIFY(!QFile::exists(dir.filePath("missing")));
    }

    void scalaInputConvertsToScaleSpace()
    {
        QTemporaryDir dir;
        const QString scl = dir.filePath("just.scl");
        writeFile(scl, "! just.scl\nJust pentatonic\n 5\n 9/8\n 5/4\n 3/2\n 884.358713\n 2/1\n");
        const QString qdy = dir.filePath("just.qdy");

        const Run direct = tune({"--dial", "800", scl});
        QCOMPARE(direct.status, 0);
        const Run converted = tune({"--dial", "800", "--write-space", qdy, scl});
        QCOMPARE(converted.status, 0);
        QCOMPARE(converted.out, direct.out);
        QVERIFY(QFile::exists(qdy));

        const QByteArray before = digest(qdy);
        const Run fromFile = tune({"--dial", "800", qdy});
        QCOMPARE(fromFile.status, 0);
        QCOMPARE(fromFile.out, direct.out);
        QCOMPARE(digest(qdy), before);

        const Run json = tune({"--format", "json", scl});
        QVERIFY(json.out.startsWith("{\"space\": \"just\", \"noteCount\": 5, \"notes\": [0, 1, 2, 3, 4, 5]"));
    }

    void writeSpaceOfSelection()
    {
        QTemporaryDir dir;
        const QString qdy = dir.filePath("triad.qdy");
        QCOMPARE(tune({"--notes", "0,4,7", "--write-space", qdy, "12edo"}).status, 0);
        const Run run = tune({"--format", "json", qdy});
        QCOMPARE(run.status, 0);
        // Notes 0, 4, 7 saved make a two-note space repeating at 3/2.
        QVERIFY(run.out.startsWith("{\"space\": \"triad\", \"noteCount\": 2, \"notes\": [0, 1, 2]"));
    }

    // A scale-space file's typed weights are the tool's weights too, unless --weights names a function.
    void typedWeightsInAFile()
    {
        QTemporaryDir dir;
        const std::vector<std::vector<long double>> pattern = builtIn("12edo");
        const ScaleSpace space("space", pattern);
        // Benedetti's weights with one pair raised to 1, as a user types it into the table.
        std::vector<std::vector<long double>> weights(pattern.size());
        IntervalsPattern intervals(pattern.size());
        for (std::size_t low = 0; low < pattern.size(); ++low) {
            for (std::size_t high = low + 1; high <= pattern.size(); ++high) {
                const long double size = space.getIntervalSize(int(high), int(low));
                const long double weight =
                    low == 0 && high == 10 ? 1 : attenuatedWeight(benedettiWeight, size, 50);
                weights[low].push_back(weight);
                intervals[low].emplace_back(size, weight);
            }
        }
        const QString typedFile = dir.filePath("typed.qdy");
        const QString plainFile = dir.filePath("plain.qdy");
        QVERIFY(dbManager::writeScaleSpaceFile(typedFile, pattern, weights));
        QVERIFY(dbManager::writeScaleSpaceFile(plainFile, pattern));

        Scale scale(intervals);
        scale.setWeightCutoff(cutoffFromDial(500, 1000, 13));
        std::atomic_bool cancel(false);
        const std::vector<long double> expected = scale.tuneScale(cancel, [](int) {});
        const auto ratiosOf = [](const Run& run) {
            std::vector<long double> ratios;
            for (const QString& text : run.out.section("\"ratios\": [", 1).section(']', 0, 0).split(", ")) {
                long double ratio = 0;
                readLongDouble(text, ratio);
                ratios.push_back(ratio);
            }
            return ratios;
        };

        const Run typed = tune({"--format", "json", typedFile});
        QCOMPARE(typed.status, 0);
        QVERIFY(typed.out.contains("\"weights\": \"typed\""));
        QCOMPARE(ratiosOf(typed), expected);
        const Run plain = tune({"--format", "json", plainFile});
        QVERIFY(plain.out.contains("\"weights\": \"benedetti\""));
        QVERIFY(ratiosOf(plain) != expected);
        const Run told = tune({"--format", "json", "--weights", "benedetti", typedFile});
        QVERIFY(told.out.contains("\"weights\": \"benedetti\""));
        QCOMPARE(ratiosOf(told), ratiosOf(plain));
        // The report names the weights the search used.
        QVERIFY(tune({"--format", "report", typedFile}).out.contains("Weights: typed"));
        QVERIFY(tune({"--format", "report", "--weights", "benedetti", typedFile}).out.contains("Weights: benedetti"));

        // --write-space keeps the weights of the notes it writes.
        const QString triad = dir.filePath("triad.qdy");
        QCOMPARE(tune({"--notes", "0,4,10", "--write-space", triad, typedFile}).status, 0);
        std::vector<std::vector<long double>> triadPattern;
        std::vector<std::vector<long double>> triadWeights;
        QVERIFY(dbManager::readScaleSpaceFile(triad, triadPattern, triadWeights));
        QCOMPARE(triadWeights, (std::vector<std::vector<long double>>{{weights[0][3], 1}, {weights[4][5]}}));
    }

    void progressShowsTenthsOfAPercent()
    {
        // Every path of 22edo's 23 notes followed: a search of a second or two.
        const Run run = tune({"--progress", "--dial", "1000", "22edo"});
        QCOMPARE(run.status, 0);
        QVERIFY(run.err.endsWith(QStringLiteral("100.0%\n")));
        QList<double> shown;
        const QRegularExpression value(QStringLiteral("\\] +(\\d+\\.\\d)%"));
        for (auto match = value.globalMatch(run.err); match.hasNext();)
            shown << match.next().captured(1).toDouble();
        QVERIFY2(std::is_sorted(shown.begin(), shown.end()), qPrintable(run.err));
        QCOMPARE(shown.count(100.0), 1);
        // Values between whole percentages come through.
        QVERIFY2(std::any_of(shown.begin(), shown.end(), [](const double& v) { return v != std::floor(v); }),
                 qPrintable(run.err));
    }

    void everyPathFollowedTellsItsEstimate()
    {
        // Small enough to finish: the estimate comes first, then the bar.
        // The estimate divides the work by the threads: two, as on a small desktop.
        const Run small = tune({"--progress", "--threads", "2", "--dial", "1000", "12edo"});
        QCOMPARE(small.status, 0);
        QVERIFY2(small.err.startsWith(QStringLiteral("quendary-tune: 13 notes, every path followed: 2.46e+04 (note, "
                                                     "set) states, estimated 0.00147 s\n")),
                 qPrintable(small.err));
        // Other cutoffs are probed: the estimate of a search of a fraction of a second.
        const Run probed = tune({"--progress", "--dial", "700", "12edo"});
        QCOMPARE(probed.status, 0);
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^quendary-tune: 13 notes at cutoff [0-9.e+-]+: estimated ([0-9.e+-]+) s "
                                              "\\(from a probe of the search, within a factor of ten\\)\n"))
                .match(probed.err);
        QVERIFY2(match.hasMatch(), qPrintable(probed.err));
        QVERIFY2(match.captured(1).toDouble() > 0 && match.captured(1).toDouble() < 10, qPrintable(probed.err));
        // No progress asked for, or no weights to search by: no estimate.
        QVERIFY(!tune({"--dial", "700", "12edo"}).err.contains(QStringLiteral("estimated")));
        QVERIFY(!tune({"--dial", "1000", "12edo"}).err.contains(QStringLiteral("estimated")));
        QVERIFY(!tune({"--progress", "--weights", "uniform", "12edo"}).err.contains(QStringLiteral("estimated")));
        // Beyond the reach of an exact search --force still starts it.
        QProcess forced;
        forced.start(QStringLiteral(QUENDARY_TUNE), {"--force", "--progress", "--range", "40", "--dial", "1000", "22edo"});
        QVERIFY(forced.waitForStarted());
        QByteArray err;
        QTRY_VERIFY_WITH_TIMEOUT((err += forced.readAllStandardError()).contains("0.0%"), 20000);
        QVERIFY2(err.contains("40 notes, every path followed") && err.contains("estimated"), err.constData());
        forced.kill();
        forced.waitForFinished();
        // One note more than the pass holds goes path by path, keeping every
        // state: 97 M of them do not fit a gigabyte, and the search cannot end.
        QProcess endless;
        endless.start(QStringLiteral(QUENDARY_TUNE), {"--progress", "--memory", "1G", "--range", "24", "--dial", "1000", "12edo"});
        QVERIFY(endless.waitForStarted());
        err.clear();
        QTRY_VERIFY_WITH_TIMEOUT((err += endless.readAllStandardError()).contains("0.0%"), 20000);
        QVERIFY2(err.startsWith("quendary-tune: 24 notes, every path followed: 9.65e+07 (note, set) states, estimated "
                                "without end: they do not fit the search's memory\n"),
                 err.constData());
        endless.kill();
        endless.waitForFinished();
    }

    void threadCountLeavesTheTuningAlone()
    {
        // 19 notes at dial 700: enough for every thread to take notes and
        // help with the last; the printed ratios show every digit kept.
        const QStringList arguments{"--format", "json", "--dial", "700", "19edo"};
        const Run alone = tune(QStringList{"--threads", "1"} + arguments);
        QCOMPARE(alone.status, 0);
        QVERIFY(alone.out.contains("ratio"));
        for (const char* threads : {"2", "5"}) {
            const Run shared = tune(QStringList{"--threads", threads} + arguments);
            QCOMPARE(shared.status, 0);
            QCOMPARE(shared.out, alone.out);
        }
    }

    void fullMemoryIsToldOnceAndChangesNoValue()
    {
        // 12edo at dial 800 keeps about a million node values; a megabyte holds a
        // few thousand. The search goes on exactly, working them out again.
        const Run roomy = tune({"--progress", "--dial", "800", "12edo"});
        const Run tight = tune({"--progress", "--memory", "1M", "--dial", "800", "12edo"});
        QCOMPARE(roomy.status, 0);
        QCOMPARE(tight.status, 0);
        QCOMPARE(tight.out, roomy.out);
        const QString told = QStringLiteral("quendary-tune: the search's memory (1 MB) is full");
        QVERIFY2(!roomy.err.contains(QStringLiteral("is full")), qPrintable(roomy.err));
        QCOMPARE(tight.err.count(told), 1);
        QVERIFY2(tight.err.endsWith(QStringLiteral("100.0%\n")), qPrintable(tight.err));
        // Suffixes and plain bytes are taken.
        QCOMPARE(tune({"--memory", "1048576", "--dial", "800", "12edo"}).out, roomy.out);
        QCOMPARE(tune({"--memory", "0.5g", "--dial", "800", "12edo"}).out, roomy.out);
    }

    void certifiedTuningStatesItsBound()
    {
        // 12edo at dial 900: the pass over all sets certifies 1e-9 where the exact
        // search must still follow paths, so the output is certified, not exact.
        const QStringList deep{"--dial", "900", "12edo"};
        const Run exact = tune(QStringList{"--format", "json"} + deep);
        const Run certified = tune(QStringList{"--format", "json", "--tolerance", "1e-9"} + deep);
        QCOMPARE(exact.status, 0);
        QCOMPARE(certified.status, 0);
        QVERIFY(!exact.out.contains("certifiedBound"));
        const QJsonObject exactJson = QJsonDocument::fromJson(exact.out.toUtf8()).object();
        const QJsonObject json = QJsonDocument::fromJson(certified.out.toUtf8()).object();
        const double bound = json.value("certifiedBound").toDouble();
        QVERIFY2(bound > 0 && bound <= 1e-9, qPrintable(certified.out.left(300)));
        const QJsonArray ratios = json.value("ratios").toArray();
        const QJsonArray exactRatios = exactJson.value("ratios").toArray();
        QCOMPARE(ratios.size(), 13);
        QCOMPARE(exactRatios.size(), 13);
        for (int note = 0; note < ratios.size(); ++note)
            QVERIFY(std::fabs(ratios[note].toDouble() / exactRatios[note].toDouble() - 1) <= bound + 1e-15);

        // The text shows the digits the bound leaves certain, and says so; exports carry it in their description.
        const Run text = tune(QStringList{"--tolerance", "1e-9"} + deep);
        QCOMPARE(text.status, 0);
        const QStringList lines = text.out.split('\n');
        QCOMPARE(lines.at(2).size(), certifiedDigits(bound) + 1); // the digits and the point
        QVERIFY2(text.out.contains(QStringLiteral("Certified: every ratio within \u00b1")), qPrintable(text.out));
        const Run scala = tune(QStringList{"--format", "scl", "--tolerance", "1e-9"} + deep);
        QVERIFY2(scala.out.contains(QStringLiteral(", certified within ")), qPrintable(scala.out));
        // Where the exact search is quick, the certified one is exact and says nothing more.
        QCOMPARE(tune({"--tolerance", "1e-6", "12edo"}).out, tune({"12edo"}).out);
    }

    void uniformIgnoresTheDial()
    {
        const Run low = tune({"--weights", "uniform", "--dial", "0", "7edo"});
        const Run high = tune({"--weights", "uniform", "--dial", "1000", "7edo"});
        QCOMPARE(low.status, 0);
        QCOMPARE(low.out, high.out);
        QVERIFY(low.out != tune({"7edo"}).out);
    }

    void badCommandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("no space") << QStringList{} << 2 << "no scale space given";
        QTest::newRow("two spaces") << QStringList{"12edo", "7edo"} << 2 << "unexpected argument '7edo'";
        QTest::newRow("unknown option") << QStringList{"--speed", "3", "12edo"} << 2 << "unknown option '--speed'";
        QTest::newRow("missing value") << QStringList{"12edo", "--dial"} << 2 << "option '--dial' needs a value";
        QTest::newRow("dial too high") << QStringList{"--dial", "1001", "12edo"} << 2 << "bad dial value (0..1000) '1001' for --dial";
        QTest::newRow("dial not a number") << QStringList{"--dial=high", "12edo"} << 2 << "'high' for --dial";
        QTest::newRow("range too small") << QStringList{"--range", "1", "12edo"} << 2 << "'1' for --range";
        QTest::newRow("range too large") << QStringList{"--range", "1025", "12edo"} << 2
                                         << "bad range (2..1024, the most notes the window shows) '1025' for --range";
        QTest::newRow("attenuation") << QStringList{"--attenuation", "-1", "12edo"} << 2 << "'-1' for --attenuation";
        QTest::newRow("cutoff above 1") << QStringList{"--cutoff", "1.5", "12edo"} << 2 << "'1.5' for --cutoff";
        QTest::newRow("cutoff NaN") << QStringList{"--cutoff", "nan", "12edo"} << 2 << "'nan' for --cutoff";
        QTest::newRow("weights") << QStringList{"--weights", "tenney", "12edo"} << 2 << "'tenney' for --weights";
        QTest::newRow("format") << QStringList{"--format", "xml", "12edo"} << 2 << "'xml' for --format";
        QTest::newRow("notes not numbers") << QStringList{"--notes", "0,x", "12edo"} << 2 << "'0,x' for --notes";
        QTest::newRow("negative note") << QStringList{"--notes", "-1,3", "12edo"} << 2 << "'-1,3' for --notes";
        QTest::newRow("note outside range") << QStringList{"--notes", "0,13", "12edo"} << 2
                                            << "note 13 in --notes lies outside the range 0..12";
        QTest::newRow("note outside given range") << QStringList{"--range", "5", "--notes", "5", "12edo"} << 2
                                                  << "note 5 in --notes lies outside the range 0..4";
        QTest::newRow("reference note too high") << QStringList{"--reference", "128:440", "12edo"} << 2 << "'128:440' for --reference";
        QTest::newRow("reference note negative") << QStringList{"--reference=-1:440", "12edo"} << 2 << "'-1:440' for --reference";
        QTest::newRow("reference frequency zero") << QStringList{"--reference", "69:0", "12edo"} << 2 << "'69:0' for --reference";
        QTest::newRow("reference frequency negative") << QStringList{"--reference", "69:-440", "12edo"} << 2 << "'69:-440' for --reference";
        QTest::newRow("reference frequency infinite") << QStringList{"--reference", "69:inf", "12edo"} << 2 << "'69:inf' for --reference";
        QTest::newRow("reference frequency NaN") << QStringList{"--reference", "69:nan", "12edo"} << 2 << "'69:nan' for --reference";
        QTest::newRow("reference without frequency") << QStringList{"--reference", "69", "12edo"} << 2 << "'69' for --reference";
        QTest::newRow("reference with two colons") << QStringList{"--reference", "69:440:1", "12edo"} << 2 << "'69:440:1' for --reference";
        QTest::newRow("base note too high") << QStringList{"--base-note", "128", "12edo"} << 2 << "'128' for --base-note";
        QTest::newRow("base note negative") << QStringList{"--base-note", "-3", "12edo"} << 2 << "'-3' for --base-note";
        QTest::newRow("base note not a number") << QStringList{"--base-note", "C4", "12edo"} << 2 << "'C4' for --base-note";
        QTest::newRow("unknown phrase") << QStringList{"--format", "wav", "--phrase", "arpeggio", "12edo"} << 2
                                        << "unknown phrase (scale or chord) 'arpeggio' for --phrase";
        QTest::newRow("phrase without wav") << QStringList{"--phrase", "chord", "12edo"} << 2
                                            << "--phrase goes with --format wav only";
        QTest::newRow("phrase with another format") << QStringList{"--phrase", "scale", "--format", "scl", "12edo"} << 2
                                                    << "--phrase goes with --format wav only";
        QTest::newRow("ratio tolerance negative") << QStringList{"--format", "report", "--ratio-tolerance", "-1", "12edo"} << 2
                                                  << "bad ratio tolerance (0..50 cents) '-1' for --ratio-tolerance";
        QTest::newRow("ratio tolerance too wide") << QStringList{"--format", "report", "--ratio-tolerance=51", "12edo"} << 2
                                                  << "'51' for --ratio-tolerance";
        QTest::newRow("ratio tolerance NaN") << QStringList{"--format", "report", "--ratio-tolerance", "nan", "12edo"} << 2
                                             << "'nan' for --ratio-tolerance";
        QTest::newRow("ratio tolerance without report") << QStringList{"--ratio-tolerance", "5", "12edo"} << 2
                                                        << "--ratio-tolerance goes with --format report only";
        QTest::newRow("empty output") << QStringList{"--output=", "12edo"} << 2 << "empty file name '' for --output";
        QTest::newRow("memory not a size") << QStringList{"--memory", "lots", "12edo"} << 2
                                           << "bad memory size (1M up to the ";
        QTest::newRow("memory unit unknown") << QStringList{"--memory=2Q", "12edo"} << 2 << "'2Q' for --memory";
        QTest::newRow("memory below a megabyte") << QStringList{"--memory", "1023K", "12edo"} << 2 << "'1023K' for --memory";
        QTest::newRow("memory negative") << QStringList{"--memory", "-1G", "12edo"} << 2 << "'-1G' for --memory";
        QTest::newRow("memory past the machine's") << QStringList{"--memory", "1048576T", "12edo"} << 2
                                                   << "'1048576T' for --memory";
        QTest::newRow("missing file") << QStringList{"/nonexistent/space.qdy"} << 1
                                      << "no such file or built-in scale space '/nonexistent/space.qdy'";
        QTest::newRow("unknown built-in") << QStringList{"13edo"} << 1 << "no such file or built-in scale space '13edo'";
        QTest::newRow("folder") << QStringList{"/tmp"} << 1 << "'/tmp' is not a file";
        QTest::newRow("every path of 40 notes, dial") << QStringList{"--range", "40", "--dial", "1000", "22edo"} << 2
            << "following every path of 40 notes cannot end (at most 30 notes can); lower --dial, tune fewer "
               "notes, or add --force";
        QTest::newRow("no threads") << QStringList{"--threads", "0", "12edo"} << 2 << "bad thread count (1..1024) '0' for --threads";
        QTest::newRow("too many threads") << QStringList{"--threads=1025", "12edo"} << 2 << "'1025' for --threads";
        QTest::newRow("threads not a number") << QStringList{"--threads", "all", "12edo"} << 2 << "'all' for --threads";
        QTest::newRow("tolerance too wide") << QStringList{"--tolerance", "0.02", "12edo"} << 2
                                            << "bad tolerance (a relative difference from 1e-12 to 0.01) '0.02' for --tolerance";
        QTest::newRow("tolerance too fine") << QStringList{"--tolerance=1e-13", "12edo"} << 2 << "'1e-13' for --tolerance";
        QTest::newRow("tolerance zero") << QStringList{"--tolerance", "0", "12edo"} << 2 << "'0' for --tolerance";
        QTest::newRow("tolerance NaN") << QStringList{"--tolerance", "nan", "12edo"} << 2 << "'nan' for --tolerance";
        QTest::newRow("every path of 31 notes, cutoff") << QStringList{"--range", "31", "--cutoff", "0", "22edo"}
                                                        << 2 << "following every path of 31 notes cannot end";
    }

    void badCommandLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        // Each also asks for an output file, which must not appear.
        QTemporaryDir dir;
        const QString output = dir.filePath("out");
        const Run run = tune(QStringList{"--output", output} + arguments);
        QCOMPARE(run.status, status);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.startsWith("quendary-tune: ") && run.err.contains(message), qPrintable(run.err));
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY(!QFile::exists(output));
    }

    void badFiles_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("text renamed .qdy") << "text.qdy" << QByteArray("not a database\n") << "': not a scale-space file";
        QTest::newRow("empty file") << "empty.qdy" << QByteArray() << "': not a scale-space file";
        QTest::newRow("scala without count") << "bad.scl" << QByteArray("! bad.scl\ndescription\n") << "line 3: the pitch count is missing";
        QTest::newRow("scala with a zero ratio") << "zero.scl" << QByteArray("d\n2\n0/3\n2/1\n") << "line 3: '0/3' is not a positive ratio";
        QTest::newRow("scala pitch beyond range") << "far.scl" << QByteArray("d\n2\n1.0e400\n2/1\n")
                                                  << "line 3: '1.0e400' lies too far from 1/1";
        QTest::newRow("scala with too many pitches") << "many.scl" << QByteArray("d\n100000\n")
                                                     << "line 2: 100000 pitches are more than a scale space can hold (4096)";
    }

    void badFiles()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        writeFile(path, content);
        const QString out = dir.filePath("out.qdy");
        const Run run = tune({"--write-space", out, path});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(message) && run.err.contains(path), qPrintable(run.err));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        QVERIFY(!QFile::exists(out));
    }

    void writeSpaceTargets_data()
    {
        QTest::addColumn<QString>("target"); // in a fresh folder
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty file made by touch") << "touched.qdy" << QByteArray() << 0 << QString();
        QTest::newRow("missing folder") << "missing/x.qdy" << QByteArray("none") << 1
                                        << "cannot write scale space '%1': the folder does not exist";
        QTest::newRow("folder of that name") << "folder" << QByteArray("none") << 1
                                             << "cannot write scale space '%1': a folder has that name";
    }

    void writeSpaceTargets()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, existing);
        QFETCH(int, status);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        const QString path = dir.filePath(target);
        if (existing != "none")
            writeFile(path, existing);
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        const Run run = tune({"--write-space", path, "7edo"});

        QCOMPARE(run.status, status);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        if (status == 0) {
            QCOMPARE(run.out, tune({"7edo"}).out);
            const Run again = tune({"--format", "json", path});
            QCOMPARE(again.status, 0);
            QVERIFY(again.out.startsWith("{\"space\": \"touched\", \"noteCount\": 7,"));
        } else {
            QCOMPARE(run.err, QStringLiteral("quendary-tune: %1\n").arg(message.arg(path)));
            QCOMPARE(run.out, QString());
        }
    }

    void cutOffSaveReadsAsLastSaved()
    {
        // A save killed before its commit leaves a hot journal; the tool reads the space as it
        // was last saved, and SQLite's rollback removes the journal.
        QTemporaryDir dir;
        const QString path = dir.filePath("cut.qdy");
        QCOMPARE(tune({"--notes", "0,4,7,12", "--write-space", path, "12edo"}).status, 0);
        const QString journal = path + "-journal";
        const qint64 size = QFileInfo(path).size();
        QProcess writer;
        writer.start(QStringLiteral(QUENDARY_SPACEWRITER), {"save", path, "1024"});
        QVERIFY(writer.waitForReadyRead(30000));
        // The journal is hot once its header is synced (it starts with the journal magic).
        const QByteArray magic = QByteArray::fromHex("d9d505f920a163d7");
        while (writer.state() == QProcess::Running && !writer.waitForFinished(2)) {
            QFile file(journal);
            if (file.open(QIODevice::ReadOnly) && file.read(8) == magic && QFileInfo(path).size() > size) {
                ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
                break;
            }
        }
        writer.waitForFinished(30000);
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFileInfo(journal).size() > 0);

        const Run run = tune({"--format", "json", path});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.startsWith("{\"space\": \"cut\", \"noteCount\": 3,"), qPrintable(run.out + run.err));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"cut.qdy"});
    }

    void walFileIsReadWithoutSideFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("wal.qdy");
        QCOMPARE(tune({"--write-space", path, "5edo"}).status, 0);
        QProcess sqlite;
        sqlite.start("sqlite3", {path, "PRAGMA journal_mode = WAL;"});
        QVERIFY(sqlite.waitForFinished(30000));
        QCOMPARE(sqlite.readAllStandardOutput().trimmed(), QByteArray("wal"));
        const QByteArray before = digest(path);

        const Run run = tune({"--format", "json", path});

        QCOMPARE(run.status, 0);
        QVERIFY(run.out.startsWith("{\"space\": \"wal\", \"noteCount\": 5,"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"wal.qdy"});
        QCOMPARE(digest(path), before);
    }

    void hugeScalaCountNeedsNoMemory()
    {
        // Refused before anything is allocated for the pitches: a 1 GiB address-space limit is
        // plenty, where reading 100 000 pitches would need some 80 GB.
        QTemporaryDir dir;
        const QString path = dir.filePath("many.scl");
        QByteArray text("! many.scl\nMany\n100000\n");
        for (int k = 1; k <= 100000; ++k)
            text += QByteArray::number(100000 + k) + "/100000\n";
        writeFile(path, text);
        QProcess process;
        process.start("prlimit", {"--as=1073741824", QStringLiteral(QUENDARY_TUNE), path});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(process.readAllStandardError().contains("100000 pitches are more than a scale space can hold (4096)"));
    }

    void largeSpaceIsShownToTheWindowsRange()
    {
        // 4096 notes would give the dial's cutoff 0 at any dial below the top, a search
        // without end; cut to the window's 1024 notes the cutoff is 1/1024 at every dial.
        QTemporaryDir dir;
        const QString path = dir.filePath("large.scl");
        QByteArray text("! large.scl\n4096 equal steps\n4096\n");
        for (int k = 1; k <= 4096; ++k)
            text += QByteArray::number(1200.0 * k / 4096, 'f', 9) + '\n';
        writeFile(path, text);

        // Uniform weights keep the search quick; the cutoff reported is the one the dial gives.
        const Run run = tune({"--weights", "uniform", "--format", "json", path});
        QCOMPARE(run.status, 0);
        const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(json.value("noteCount").toInt(), 4096);
        const QJsonArray notes = json.value("notes").toArray();
        QCOMPARE(notes.size(), 1024);
        QCOMPARE(notes.last().toInt(), 1023);
        QCOMPARE(json.value("cutoff").toDouble(), 1.0 / 1024);
        const QJsonArray ratios = json.value("ratios").toArray();
        QCOMPARE(ratios.size(), 1024);
        QVERIFY(qAbs(ratios.last().toDouble() / std::pow(2.0, 1023.0 / 4096) - 1) < 1e-12);

        const Run beyond = tune({"--range", "1025", path});
        QCOMPARE(beyond.status, 2);
        QVERIFY2(beyond.err.contains("'1025' for --range"), qPrintable(beyond.err));
        QCOMPARE(tune({"--range", "1024", "--notes", "0,1023", path}).status, 0);
    }

    void missingFileIsNotCreated()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("missing.qdy");
        QCOMPARE(tune({path}).status, 1);
        QVERIFY(!QFile::exists(path));
    }

    void helpAndVersion()
    {
        const Run help = tune({"--help"});
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.startsWith("Usage: quendary-tune [options] SPACE\n"));
        const Run version = tune({"--version"});
        QCOMPARE(version.status, 0);
        QVERIFY(version.out.startsWith("quendary-tune "));
    }

    void interruptStopsTheSearch_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("status"); // as a shell reports a program the signal ended
        QTest::newRow("SIGINT") << int(SIGINT) << 130;
        QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
    }

    void interruptStopsTheSearch()
    {
        QFETCH(int, signal);
        QFETCH(int, status);
        // Forty notes with no cutoff would search for a very long time: made so only when forced.
        QProcess process;
        process.start(QStringLiteral(QUENDARY_TUNE), {"--force", "--range", "40", "--cutoff", "0", "22edo"});
        QVERIFY(process.waitForStarted());
        QTest::qWait(500);
        QCOMPARE(process.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(process.processId()), signal);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), status);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        QVERIFY(process.readAllStandardError().contains("interrupted"));
    }
};

QTEST_GUILESS_MAIN(TestTuneCommand)
#include "tst_tunecommand.moc"
