/*
 * Checks the command line at two levels. The reading tests call the parser in this process and
 * compare the request, the error text and the file it returns. The programAnswers tests start the
 * built program as a child through runProgram, which gives it a private environment, and compare
 * its exit code and both output streams. Functions ending in _data fill the rows that the test of
 * the same name fetches by column name.
 */
#include "commandline.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

using commandLine::Request;

// Lets Request travel in a QVariant, as test data columns do; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(commandLine::Request)

namespace {

struct Run
{
    // Stays -1 when the program could not start, ran too long or crashed, so such a run matches
    // neither of the expected codes, 0 and 2.
    int status = -1;
    QString out;
    QString err;
};

/// Runs the real program with arguments, its configuration in folder; display says
/// whether it may open one (offscreen), or must do without any.
Run runProgram(const QStringList& arguments, const QString& folder, bool display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    environment.insert(QStringLiteral("HOME"), folder);
    // Even with WAYLAND_DISPLAY unset, a Wayland client tries a default socket in this directory,
    // so it must not be the one of the user's session.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The offscreen plugin needs no display server. In the other case the variable is removed,
    // because a test run that itself uses offscreen would pass it on to the child.
    if (display)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    else
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUENDARY_PROGRAM), arguments);
    Run run;
    // waitForFinished also returns false when the program never started. The limit of 60 seconds
    // turns a program that opens its window and waits into a failed row instead of a hanging test.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        // The killed child has to be gone before process is destroyed on return.
        process.waitForFinished();
        return run;
    }
    run.status = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace

class TestCommandLine final : public QObject
{
    Q_OBJECT

private slots:
    void reading_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Request>("request");
        QTest::addColumn<QString>("file");
        QTest::newRow("nothing") << QStringList{} << Request::Open << QString();
        QTest::newRow("a file") << QStringList{"mine.qdy"} << Request::Open << "mine.qdy";
        QTest::newRow("the first of two files") << QStringList{"a.qdy", "b.qdy"} << Request::Open << "a.qdy";
        // After "--" an argument counts as a file even with a leading dash.
        QTest::newRow("a file like an option") << QStringList{"--", "-odd.qdy"} << Request::Open << "-odd.qdy";
        QTest::newRow("--help") << QStringList{"--help"} << Request::Help << QString();
        QTest::newRow("-h with a file") << QStringList{"mine.qdy", "-h"} << Request::Help << "mine.qdy";
        QTest::newRow("--help-all") << QStringList{"--help-all"} << Request::Help << QString();
        QTest::newRow("--version") << QStringList{"--version"} << Request::Version << QString();
        QTest::newRow("-v") << QStringList{"-v"} << Request::Version << QString();
        // Rows that expect Error leave file empty, since reading() does not compare it for them.
        QTest::newRow("unknown long option") << QStringList{"--bogus"} << Request::Error << QString();
        QTest::newRow("unknown short option before a file") << QStringList{"-x", "a.qdy"} << Request::Error << QString();
        QTest::newRow("value for a flag") << QStringList{"--version=2"} << Request::Error << QString();
    }

    void reading()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Request, request);
        QFETCH(QString, file);
        // The parser expects the program name in front, as in argv, so it is added here and left
        // out of the rows.
        const commandLine::Reading reading = commandLine::read(QStringList{QStringLiteral("quendary")} + arguments);
        QCOMPARE(reading.request, request);
        // An error text must be there exactly when the request is Error.
        QCOMPARE(reading.error.isEmpty(), request != Request::Error);
        if (request != Request::Error)
            QCOMPARE(reading.file, file);
    }

    void helpListsTheOptions()
    {
        const QString help = commandLine::helpText();
        for (const char* option : {"-h, --help", "--help-all", "-v, --version", "[FILE]"})
            QVERIFY2(help.contains(QLatin1String(option)), option);
        QCOMPARE(commandLine::versionText(), QStringLiteral("quendary " QUENDARY_VERSION "\n"));
    }

    /// The real program: help and version print and end with 0, even without a
    /// display; a bad option ends with 2 before anything is written or shown.
    void programAnswers_data()
    {
        // The out column is read in three ways: a text ending in a newline must be the whole
        // output, another text need only occur in it, and an empty one demands no output.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("display");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--help, no display") << QStringList{"--help"} << false << 0 << "--version" << QString();
        QTest::newRow("-h") << QStringList{"-h"} << true << 0 << "[FILE]" << QString();
        QTest::newRow("--version, no display") << QStringList{"--version"} << false << 0
                                               << "quendary " QUENDARY_VERSION "\n" << QString();
        // Qt's own options must not be refused as unknown when they stand before the program's.
        QTest::newRow("Qt's option, then --version") << QStringList{"-platform", "offscreen", "--version"} << true << 0
                                                     << "quendary " QUENDARY_VERSION "\n" << QString();
        QTest::newRow("--bogus") << QStringList{"--bogus"} << true << 2 << QString() << "Unknown option 'bogus'";
        QTest::newRow("--bogus with a file") << QStringList{"some.qdy", "--bogus"} << true << 2 << QString()
                                             << "quendary --help";
    }

    void programAnswers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, display);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // A new folder for each row, so the check for written configuration at the end cannot be
        // misled by an earlier run.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const Run run = runProgram(arguments, folder.path(), display);
        QCOMPARE(run.status, status);
        if (out.endsWith(QLatin1Char('\n')))
            QCOMPARE(run.out, out);
        else if (!out.isEmpty())
            QVERIFY2(run.out.contains(out), qPrintable(run.out));
        else
            QVERIFY2(run.out.isEmpty(), qPrintable(run.out));
        if (err.isEmpty())
            QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        else
            QVERIFY2(run.err.contains(err), qPrintable(run.err));
        // Answered before start-up: no built-in scale spaces were written.
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("config/Quendary"))));
    }
};

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
