/*
 * Tests the export of a tuning from the window's menu action down to the bytes on disk, and the
 * export dialog by itself. A window test makes a tuning, creates an ExportAnswers that fills the
 * dialog in the user's place, presses Ctrl+E, and then looks at the files, the warnings and the
 * status bar. Expected file contents come from running the command line tool with the same notes
 * and placement. The dialog remembers its settings from one use to the next, so they are cleared
 * before each test opens its window.
 */
#include "windowfixture.h"

#include "exportdialog.h"
#include "targetkinds.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

// Lets the dialog's kind be the type of a data column.
Q_DECLARE_METATYPE(ExportDialog::Kind)

namespace {

/// Fills the export dialog as a user would, for as long as it lives, and counts the calls.
class ExportAnswers
{
public:
    // Installs two static hooks, so only one instance may be alive at a time: a second would
    // replace the first one's hooks and, when destroyed, remove them. The function passed in
    // returns true to accept the dialog and false to cancel it.
    explicit ExportAnswers(std::function<bool(ExportDialog&)> fill)
    {
        ExportDialog::setAnswerer([this, fill](ExportDialog& dialog) {
            ++asked;
            return fill(dialog);
        });
        ExportDialog::setWarner([this](const QString& text) { warnings << text; });
    }
    ~ExportAnswers()
    {
        // The hooks hold a pointer to this object and must not outlive it.
        ExportDialog::setAnswerer({});
        ExportDialog::setWarner({});
    }
    // A copy would not receive the calls, as the hooks point to the original, and its destructor
    // would remove them too early.
    ExportAnswers(const ExportAnswers&) = delete;
    ExportAnswers& operator=(const ExportAnswers&) = delete;

    int asked = 0;
    QStringList warnings;
};

// A file that cannot be opened gives a marker text, so it is not mistaken for an empty file.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Keeps the order in which the dialog lists its files, which the tests rely on for the Scala pair.
QStringList paths(const ExportDialog& dialog)
{
    QStringList result;
    for (const ExportDialog::Target& target : dialog.filesToWrite())
        result << target.path;
    return result;
}

// Blocks for up to 60 seconds and returns the tool's exit code, or -1 if it crashed.
int runTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(QUENDARY_TUNE), arguments);
    tool.waitForFinished(60000);
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

} // namespace

class TestExport final : public QObject, private WindowFixture
{
    Q_OBJECT

    QAction* exportAction() const { return window->findChild<QAction*>("exportTuningAction"); }

    // Presses Make and processes events for up to 30 seconds until the tuning is there and the
    // export action is enabled. Both are needed: with the action disabled, pressExport would open
    // no dialog.
    [[nodiscard]] bool make()
    {
        auto* makeButton = widget<QPushButton>("makeButton");
        QTest::mouseClick(makeButton, Qt::LeftButton);
        return QTest::qWaitFor([this] { return !window->getMadeTuning().isEmpty() && exportAction()->isEnabled(); }, 30000);
    }

    // Goes through the shortcut rather than triggering the action, so a disabled action is ignored
    // just as it is for a user. The window is activated first because shortcuts belong to the
    // active window.
    void pressExport()
    {
        window->activateWindow();
        QTest::keyClick(window.get(), Qt::Key_E, Qt::ControlModifier);
    }

private slots:
    void initTestCase() { initialiseLibrary(); }

    void init()
    {
        // Has to come before the window opens; otherwise a placement or folder stored by an
        // earlier test would replace the defaults.
        QSettings(ExportDialog::settingsOrganization(), ExportDialog::settingsApplication()).clear();
        QVERIFY(openWindow());
    }

    void cleanup() { window.reset(); }

    void actionFollowsTheTuning()
    {
        QAction* action = exportAction();
        QVERIFY(action);
        QVERIFY(widget<QMenu>("menuFile")->actions().contains(action));
        QCOMPARE(action->text(), QString("&Export Tuning..."));
        QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
        QVERIFY(!action->isEnabled());

        // Cancels every dialog, so this test only counts how often one is opened and writes
        // nothing.
        ExportAnswers answers([](ExportDialog&) { return false; });
        pressExport();
        // No tuning has been made yet, so the shortcut must not reach the dialog.
        QCOMPARE(answers.asked, 0);

        QVERIFY(make());
        QVERIFY(action->isEnabled());
        pressExport();
        QCOMPARE(answers.asked, 1);

        QTest::mouseClick(widget<QPushButton>("clearButton"), Qt::LeftButton);
        QVERIFY(!action->isEnabled());
        QVERIFY(window->getMadeTuning().isEmpty());
    }

    // The window writes the bytes the tool writes for the same tuning and placement.
    void writesWhatTheToolWrites_data()
    {
        // Empty notes mean that none are clicked and the tool gets no --notes option. Placement
        // holds the reference note, its frequency and the base note as text; when it is empty,
        // both sides use their defaults, so those rows also check that the defaults agree.
        QTest::addColumn<QList<int>>("notes");
        QTest::addColumn<ExportDialog::Kind>("kind");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("formats"); // what the tool is asked for, one run per file
        QTest::addColumn<QStringList>("placement");

        QTest::newRow("Scala pair of 12edo") << QList<int>{} << ExportDialog::Kind::ScalaWithMapping << "twelve.scl"
                                             << QStringList{"scl", "kbm"} << QStringList{};
        // Becomes "--notes 0,4,7 --reference 69:440 --base-note 57" for the tool, run once for the
        // scl file and once for the kbm file.
        QTest::newRow("Scala pair of a triad at A440")
            << QList<int>{0, 4, 7} << ExportDialog::Kind::ScalaWithMapping << "triad.scl" << QStringList{"scl", "kbm"}
            << QStringList{"69", "440", "57"};
        QTest::newRow("keyboard mapping") << QList<int>{2, 5, 9} << ExportDialog::Kind::KeyboardMapping << "map.kbm"
                                          << QStringList{"kbm"} << QStringList{"62", "293.66", "62"};
        QTest::newRow("AnaMark") << QList<int>{0, 3, 7, 10} << ExportDialog::Kind::AnaMark << "minor seventh.tun"
                                 << QStringList{"tun"} << QStringList{"60", "256", "48"};
        QTest::newRow("MIDI tuning dump") << QList<int>{} << ExportDialog::Kind::MidiTuning << "dump.syx"
                                          << QStringList{"syx"} << QStringList{"69", "432", "60"};
        // The format is called freq but its file ends in txt, which the test has to translate.
        QTest::newRow("frequency table") << QList<int>{0, 7} << ExportDialog::Kind::FrequencyTable << "fifth.txt"
                                         << QStringList{"freq"} << QStringList{"60", "261.6255653005986", "55"};
    }

    void writesWhatTheToolWrites()
    {
        QFETCH(QList<int>, notes);
        QFETCH(ExportDialog::Kind, kind);
        QFETCH(QString, fileName);
        QFETCH(QStringList, formats);
        QFETCH(QStringList, placement);

        QTemporaryDir windowDir;
        QTemporaryDir toolDir;
        clickNotes(notes);
        QVERIFY(make());

        // Runs inside pressExport, while the dialog is open. Capturing by reference is fine
        // because the row's data and both folders outlive the answers.
        ExportAnswers answers([&](ExportDialog& dialog) {
            dialog.setKind(kind);
            dialog.setFileName(windowDir.filePath(fileName));
            if (!placement.isEmpty()) {
                // Set through the dialog's own fields, found by object name, so the frequency is
                // parsed from text as if typed.
                dialog.findChild<QSpinBox*>("exportReferenceNoteSpin")->setValue(placement[0].toInt());
                dialog.findChild<QLineEdit*>("exportFrequencyEdit")->setText(placement[1]);
                dialog.findChild<QSpinBox*>("exportBaseNoteSpin")->setValue(placement[2].toInt());
            }
            return true;
        });
        pressExport();
        QCOMPARE(answers.asked, 1);
        QVERIFY2(answers.warnings.isEmpty(), qPrintable(answers.warnings.join('\n')));

        QStringList names;
        for (const QString& format : formats) {
            const QString suffix = format == "freq" ? "txt" : format;
            // Each file shares the base name and takes its format's extension: "triad.scl" gives
            // triad.scl and triad.kbm.
            const QString name = QFileInfo(fileName).completeBaseName() + '.' + suffix;
            names << name;
            QStringList arguments{"--format", format, "--output", toolDir.filePath(name)};
            if (!notes.isEmpty()) {
                QStringList noteTexts;
                for (const int note : notes)
                    noteTexts << QString::number(note);
                arguments << "--notes" << noteTexts.join(',');
            }
            if (!placement.isEmpty())
                arguments << "--reference" << placement[0] + ':' + placement[1] << "--base-note" << placement[2];
            // The tool has to succeed before its file can serve as the expected result.
            QCOMPARE(runTool(arguments << "12edo"), 0);
            QCOMPARE(contents(windowDir.filePath(name)), contents(toolDir.filePath(name)));
        }
        // Compares the complete lists of files, so the window must not leave an additional one
        // behind.
        QCOMPARE(QDir(windowDir.path()).entryList(QDir::Files), QDir(toolDir.path()).entryList(QDir::Files));
        // For a pair this reads "Wrote triad.scl and triad.kbm": names without their folder, in
        // the order written.
        QCOMPARE(window->statusBar()->currentMessage(), "Wrote " + names.join(" and "));
    }

    // Three dialogs in turn: the first is accepted with a new placement, the second is cancelled,
    // and the third must show what the first one stored. The inner blocks end each ExportAnswers
    // before the next is created.
    void placementIsRemembered()
    {
        QTemporaryDir dir;
        QVERIFY(make());
        {
            ExportAnswers answers([&](ExportDialog& dialog) {
                // The first dialog shows the defaults: middle C, the space's name in the current folder.
                const KeyboardPlacement shown = dialog.getPlacement();
                // QCOMPARE cannot be used in a lambda that returns bool, so wrong defaults cancel
                // the dialog instead. The test then fails because first.tun does not exist.
                if (shown.referenceNote != 60 || shown.baseNote != 60 || shown.referenceFrequency != midiNotes::middleCFrequency
                    || dialog.getFileName() != QDir::current().filePath("12edo.scl"))
                    return false;
                // 440.5 has an exact binary form, which allows the exact comparison after it has
                // been stored and read back.
                dialog.setPlacement({69, 440.5L, 57});
                dialog.setFileName(dir.filePath("first.tun"));
                return true;
            });
            pressExport();
            QCOMPARE(answers.asked, 1);
        }
        QVERIFY(QFile::exists(dir.filePath("first.tun")));

        // A cancelled dialog changes nothing it remembers.
        {
            ExportAnswers answers([&](ExportDialog& dialog) {
                // Changed and then cancelled: if 10, 100 and 11 were stored anyway, the
                // comparisons below would find them.
                dialog.setPlacement({10, 100, 11});
                return false;
            });
            pressExport();
            QCOMPARE(answers.asked, 1);
        }

        // The format and the folder come from the accepted first.tun, while the base name is the
        // new dialog's own: 12edo.tun, not first.tun.
        const ExportDialog next("12edo");
        QCOMPARE(next.getPlacement().referenceNote, 69);
        QCOMPARE(next.getPlacement().referenceFrequency, 440.5L);
        QCOMPARE(next.getPlacement().baseNote, 57);
        QCOMPARE(next.getKind(), ExportDialog::Kind::AnaMark);
        QCOMPARE(next.getFileName(), dir.filePath("12edo.tun"));
    }

    void failureWarnsAndWritesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(make());
        // The folder does not exist, and the export must fail rather than create it.
        const QString path = dir.filePath("no such folder/tuning.scl");
        ExportAnswers answers([&](ExportDialog& dialog) {
            dialog.setFileName(path);
            return true;
        });
        // Make may leave a message of its own (a machine without sound says so).
        window->statusBar()->clearMessage();
        pressExport();
        QCOMPARE(answers.warnings.size(), 1);
        QVERIFY2(answers.warnings.first().contains(path), qPrintable(answers.warnings.first()));
        QVERIFY(!QDir(dir.filePath("no such folder")).exists());
        // An empty status bar shows that no "Wrote" message followed the warning.
        QVERIFY(window->statusBar()->currentMessage().isEmpty());
    }

    // Export refuses a target that is not a regular file it may write, with a warning naming
    // the file, and changes nothing; through a link to a file it writes that file.
    void targets_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString& kind : targetKinds::all()) {
            // Root writes into any folder, and the window cannot give that right up.
            if (kind == "read-only folder" && ::geteuid() == 0)
                continue;
            QTest::newRow(qPrintable(kind)) << kind;
        }
    }

    // Handles both outcomes: a kind with a refusal text must warn and leave the folder as it was,
    // and one without must be written through its link.
    void targets()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString why;
        // An empty path means that this kind of target could not be set up here; the reason is in
        // why, and the test is skipped.
        const QString path = targetKinds::makeTarget(dir.path(), kind, "target.tun", why);
        if (path.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(make());
        // Taken after the target is in place and before the export, so any difference later is the
        // export's doing.
        const auto before = targetKinds::snapshot(dir.path());
        ExportAnswers answers([&](ExportDialog& dialog) {
            dialog.setKind(ExportDialog::Kind::AnaMark);
            dialog.setFileName(path);
            return true;
        });
        window->statusBar()->clearMessage();

        pressExport();

        QCOMPARE(answers.asked, 1);
        const QString reason = targetKinds::refusal(kind);
        if (!reason.isEmpty()) {
            // The whole warning is compared, path and reason included, and there must be exactly
            // one.
            QCOMPARE(answers.warnings, QStringList{QStringLiteral("Could not write \"%1\": %2").arg(path, reason)});
            QCOMPARE(targetKinds::snapshot(dir.path()), before);
            QVERIFY(window->statusBar()->currentMessage().isEmpty());
            return;
        }
        QVERIFY2(answers.warnings.isEmpty(), qPrintable(answers.warnings.join('\n')));
        // The link itself must survive: replacing it with a regular file would fail here.
        QVERIFY(QFileInfo(path).isSymLink());
        QTemporaryDir toolDir;
        QCOMPARE(runTool({"--format", "tun", "--output", toolDir.filePath("target.tun"), "12edo"}), 0);
        // The tool's output must have arrived in the file that the link points to.
        QCOMPARE(contents(dir.filePath("real-target.tun")), contents(toolDir.filePath("target.tun")));
    }

    // A pair of files: the second target refused means the first is not written either.
    void refusedSecondFileWritesNeither()
    {
        QTemporaryDir dir;
        // A folder occupies the name of the second file, so that file cannot be written, while
        // nothing stands in the way of pair.scl.
        QVERIFY(QDir(dir.path()).mkdir("pair.kbm"));
        QVERIFY(make());
        ExportAnswers answers([&](ExportDialog& dialog) {
            dialog.setKind(ExportDialog::Kind::ScalaWithMapping);
            dialog.setFileName(dir.filePath("pair.scl"));
            return true;
        });
        pressExport();
        QCOMPARE(answers.warnings.size(), 1);
        QVERIFY(answers.warnings.first().contains(dir.filePath("pair.kbm")));
        // Hidden entries are listed too, so a leftover temporary file would be noticed along with
        // a stray pair.scl.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"pair.kbm"});
    }

    void fileNameAndFormatGoTogether()
    {
        // Works on the dialog alone, without showing it or writing a file; the paths under /tmp
        // are only text.
        ExportDialog dialog("space");
        auto* fileEdit = dialog.findChild<QLineEdit*>("exportFileEdit");
        auto* formatCombo = dialog.findChild<QComboBox*>("exportFormatCombo");
        QCOMPARE(formatCombo->count(), 5);
        QCOMPARE(dialog.getKind(), ExportDialog::Kind::ScalaWithMapping);

        // A typed extension chooses the format; another format changes the extension.
        fileEdit->clear();
        // Capital letters in the extension must choose the format just as small ones do.
        QTest::keyClicks(fileEdit, "/tmp/x/dump.SYX");
        QCOMPARE(dialog.getKind(), ExportDialog::Kind::MidiTuning);
        // The combo box index is the number of the Kind, so the entries have to stay in the order
        // of the enum.
        formatCombo->setCurrentIndex(int(ExportDialog::Kind::AnaMark));
        QCOMPARE(dialog.getFileName(), QString("/tmp/x/dump.tun"));
        QCOMPARE(paths(dialog), QStringList{"/tmp/x/dump.tun"});
        formatCombo->setCurrentIndex(int(ExportDialog::Kind::ScalaWithMapping));
        QCOMPARE(paths(dialog), (QStringList{"/tmp/x/dump.scl", "/tmp/x/dump.kbm"}));
        // The mapping comes second, after the scale file, and carries its own format.
        QCOMPARE(int(dialog.filesToWrite().at(1).format), int(TuningFileFormat::KeyboardMapping));

        // A name without an extension gets the format's; an unknown one keeps the format chosen.
        formatCombo->setCurrentIndex(int(ExportDialog::Kind::MidiTuning));
        fileEdit->clear();
        QTest::keyClicks(fileEdit, "/tmp/x/bare");
        // The name stays as typed, and the extension is added only in the list of files to write.
        QCOMPARE(dialog.getFileName(), QString("/tmp/x/bare"));
        QCOMPARE(paths(dialog), QStringList{"/tmp/x/bare.syx"});
        fileEdit->clear();
        QTest::keyClicks(fileEdit, "/tmp/x/table.dat");
        QCOMPARE(dialog.getKind(), ExportDialog::Kind::MidiTuning);
        QCOMPARE(paths(dialog), QStringList{"/tmp/x/table.dat"});
        QCOMPARE(int(dialog.filesToWrite().at(0).format), int(TuningFileFormat::MidiTuning));

        // OK needs a file name and a frequency from 0.001 to 1000000 Hz.
        QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        auto* frequency = dialog.findChild<QLineEdit*>("exportFrequencyEdit");
        QVERIFY(ok->isEnabled());
        // Covers zero, a negative number, text that is no finite number, and values just or far
        // outside the limits. 1e-4950 is positive but far below 0.001.
        for (const QString& bad : {"0", "-440", "abc", "inf", "nan", "", "0.00099", "1000001", "1e308", "1e-4950"}) {
            frequency->setText(bad);
            QVERIFY2(!ok->isEnabled(), qPrintable(bad));
            // The placement has to agree with the button, as code that reads it directly does not
            // see the button.
            QVERIFY(!dialog.getPlacement().isValid());
        }
        // Both limits belong to the allowed range.
        for (const QString& edge : {"0.001", "1000000"}) {
            frequency->setText(edge);
            QVERIFY2(ok->isEnabled(), qPrintable(edge));
        }
        // A valid frequency is put back first, so that the empty file name alone accounts for the
        // disabled button below.
        frequency->setText("415.3");
        QVERIFY(ok->isEnabled());
        fileEdit->clear();
        QVERIFY(!ok->isEnabled());
    }
};

QTEST_MAIN(TestExport)
#include "tst_export.moc"
