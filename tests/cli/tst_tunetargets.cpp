// What quendary-tune writes to and what it refuses to write: the targets of --output and
// --write-space, standard output, references and pitches no file format can hold, and
// interruptions while it writes.

#include "dbmanager.h"
#include "storagetesthelpers.h"
#include "targetkinds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>

namespace {

struct Run
{
    int status = -1;
    QByteArray out;
    QString err;
};

/// Runs the tool in folder; asUser drops root's right to write anywhere, as for any other user.
Run tune(const QStringList& arguments, const QString& folder = QString(), const bool& asUser = false)
{
    QString program = QStringLiteral(QUENDARY_TUNE);
    QStringList allArguments = arguments;
    if (asUser && ::geteuid() == 0) {
        allArguments.prepend(program);
        allArguments.prepend(QStringLiteral("--bounding-set=-dac_override,-dac_read_search"));
        program = QStringLiteral("setpriv");
    }
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, allArguments);
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            QString::fromUtf8(process.readAllStandardError())};
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

class TestTuneTargets final : public QObject
{
    Q_OBJECT

private slots:
    void targets_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("kind");
        for (const QString& option : {"--output", "--write-space"}) {
            for (const QString& kind : targetKinds::all())
                QTest::newRow(qPrintable(option + ' ' + kind)) << option << kind;
        }
    }

    void targets()
    {
        QFETCH(QString, option);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const bool output = option == "--output";
        const QString fileName = output ? "target.scl" : "target.qdy";
        QString why;
        const QString path = targetKinds::makeTarget(dir.path(), kind, fileName, why);
        if (path.isEmpty())
            QSKIP(qPrintable(why));
        const auto before = targetKinds::snapshot(dir.path());

        const Run run = tune({option, path, "--format", "scl", "12edo"}, dir.path(), kind == "read-only folder");

        const QString reason = targetKinds::refusal(kind);
        if (!reason.isEmpty()) {
            QCOMPARE(run.status, 1);
            const QString what = output ? "cannot write '%1': %2" : "cannot write scale space '%1': %2";
            QCOMPARE(run.err, "quendary-tune: " + what.arg(path, reason) + '\n');
            QCOMPARE(targetKinds::snapshot(dir.path()), before);
            return;
        }
        // Written through the link: the link stays, its file has the new content.
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY(QFileInfo(path).isSymLink());
        const QString real = dir.filePath("real-" + fileName);
        if (output) {
            QTemporaryDir plain;
            QCOMPARE(tune({"--output", plain.filePath(fileName), "--format", "scl", "12edo"}).status, 0);
            QCOMPARE(bytesOf(real), bytesOf(plain.filePath(fileName)));
        } else {
            std::vector<std::vector<long double>> pattern;
            QString error;
            QVERIFY2(dbManager::readScaleSpaceFile(real, pattern, &error), qPrintable(error));
            QCOMPARE(pattern.size(), std::size_t(12));
        }
        auto after = targetKinds::snapshot(dir.path());
        auto expected = before;
        after.remove("real-" + fileName);
        expected.remove("real-" + fileName);
        QCOMPARE(after, expected);
    }

    void dashIsStandardOutput_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("syx") << "syx";
        QTest::newRow("wav") << "wav";
        QTest::newRow("scl") << "scl";
    }

    void dashIsStandardOutput()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        // Named as the tool names what it writes to standard output, which some formats hold.
        const QString file = dir.filePath("12edo." + format);
        const QStringList tuning{"--format", format, "--notes", "0,4,7", "12edo"};
        QCOMPARE(tune(QStringList{"--output", file} + tuning).status, 0);

        const Run piped = tune(QStringList{"--output", "-"} + tuning, dir.path());

        QVERIFY2(piped.status == 0, qPrintable(piped.err));
        QVERIFY(!piped.out.isEmpty());
        QCOMPARE(piped.out, bytesOf(file));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"12edo." + format});
    }

    void referencesOutsideTheRange_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("format");
        QTest::newRow("beyond long double") << "60:1e4932" << "tun";
        QTest::newRow("below long double") << "60:1e-4950" << "freq";
        QTest::newRow("beyond a double, as a sound") << "60:1e308" << "wav";
        QTest::newRow("just below the lowest") << "60:0.00099" << "json";
        QTest::newRow("just above the highest") << "69:1000001" << "tun";
    }

    void referencesOutsideTheRange()
    {
        QFETCH(QString, reference);
        QFETCH(QString, format);
        QTemporaryDir dir;
        const Run run = tune({"--reference", reference, "--format", format, "--output", dir.filePath("out"), "12edo"});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains("0.001 to 1000000 Hz"), qPrintable(run.err));
        QVERIFY(!QFile::exists(dir.filePath("out")));
    }

    // Every text format of a placement at the edges of the range, or of a scale whose period
    // lies thousands of octaves up: numbers only, each within what its format holds (a
    // double for the frequency table and JSON).
    void extremeTuningsStayFinite_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("arguments");
        const QStringList highest{"--reference", "0:1e6", "12edo"};
        const QStringList lowest{"--reference", "127:0.001", "12edo"};
        const QStringList huge{"--reference", "60:1000", QStringLiteral(TEST_DATA "/huge-period.scl")};
        for (const QString& format : {"tun", "freq", "json", "scl", "kbm", "text", "report"}) {
            QTest::newRow(qPrintable(format + " at the highest reference")) << format << highest;
            QTest::newRow(qPrintable(format + " at the lowest reference")) << format << lowest;
            QTest::newRow(qPrintable(format + " of a huge period")) << format << huge;
        }
    }

    void extremeTuningsStayFinite()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, arguments);
        const Run run = tune(QStringList{"--format", format} + arguments);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        const QString text = QString::fromUtf8(run.out);
        QVERIFY2(!text.contains(QRegularExpression("\\b(inf|nan|infinity)\\b", QRegularExpression::CaseInsensitiveOption)),
                 qPrintable(text.left(2000)));
        // No integer that a 32-bit reader would overflow on (an llround of infinity gives 19 digits).
        QVERIFY2(!text.contains(QRegularExpression("(^|[^.\\d])-?\\d{11,}(?![.\\d])")), qPrintable(text.left(2000)));

        if (format == "freq" || format == "tun") {
            // Each key's frequency, or its cents above 8.18 Hz, a positive double.
            const QRegularExpression line(format == "freq" ? "^(\\d+) (\\S+)$" : "^note (\\d+) = (\\S+)$",
                                          QRegularExpression::MultilineOption);
            int count = 0;
            for (auto it = line.globalMatch(text); it.hasNext(); ++count) {
                const QRegularExpressionMatch match = it.next();
                bool ok = false;
                const double value = match.captured(2).toDouble(&ok);
                // log2 of the frequency: the double range is 2^-1022 .. 2^1024.
                const double octaves = format == "freq" ? std::log2(value) : std::log2(8.1757989156437) + value / 1200;
                QVERIFY2(ok && value > (format == "freq" ? 0 : -1e7) && octaves >= -1022.001 && octaves <= 1024,
                         qPrintable(match.captured(0)));
            }
            QCOMPARE(count, format == "freq" ? 128 : 256);
        }
        if (format == "json") {
            QJsonParseError error;
            const QJsonDocument json = QJsonDocument::fromJson(run.out, &error);
            QVERIFY2(!json.isNull(), qPrintable(error.errorString()));
            const QJsonArray frequencies = json.object().value("frequencies").toArray();
            QCOMPARE(frequencies.size(), 128);
            for (const QJsonValue& value : frequencies)
                QVERIFY(value.isDouble() && value.toDouble() > 0 && std::isfinite(value.toDouble()));
        }
    }

    void silentSoundIsRefused()
    {
        // At a reference of 1 MHz every note lies far above what 44.1 kHz samples can hold.
        QTemporaryDir dir;
        const Run run = tune({"--reference", "60:1e6", "--format", "wav", "--output", dir.filePath("x.wav"),
                              "--write-space", dir.filePath("x.qdy"), "12edo"});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains("silent"), qPrintable(run.err));
        QVERIFY(targetKinds::snapshot(dir.path()).isEmpty());
    }

    // A full disk is said as such by both ways of writing, and leaves nothing behind. The
    // disk is a tiny tmpfs in a mount namespace of the tool's own, which needs root's right
    // to mount.
    void fullDisk_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("--output") << QStringList{"--format", "wav", "--output", "%1/x.wav", "12edo"}
                                  << "cannot write '%1/x.wav': the disk is full";
        QTest::newRow("--write-space") << QStringList{"--range", "40", "--cutoff", "1", "--write-space", "%1/x.qdy", "22edo"}
                                       << "cannot write scale space '%1/x.qdy': the disk is full";
    }

    void fullDisk()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir dir;
        for (QString& argument : arguments)
            argument.replace("%1", dir.path());
        const QString script = QStringLiteral("mount -t tmpfs -o size=16k tmpfs \"$1\" || exit 99; shift; "
                                              "\"$@\"; status=$?; ls -A \"$0\"; exit $status");
        QProcess process;
        process.start("unshare", QStringList{"-m", "sh", "-c", script, dir.path(), dir.path(), QUENDARY_TUNE} + arguments);
        QVERIFY(process.waitForFinished(120000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        if (process.exitCode() == 99 || err.startsWith("unshare:"))
            QSKIP("cannot mount a small file system here");
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(err, "quendary-tune: " + message.arg(dir.path()) + '\n');
        // The listing of the full disk, taken inside the namespace: nothing left there.
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestTuneTargets)
#include "tst_tunetargets.moc"
