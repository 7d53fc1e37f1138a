// Edit, Make, save, open again, export: the loop a musician goes round, with nothing
// changed or lost on the way.
#include "mainwindow.h"

#include "dbutils.h"
#include "windowfixture.h"

#include <QAction>
#include <QDial>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUndoStack>

#include <cmath>
#include <cstring>

using namespace windowtest;

namespace {

/// Every weight the table shows between the notes 0 .. count - 1, bit for bit.
QByteArray weightBits(const ScaleSpaceModel& model, int count)
{
    QByteArray bits;
    for (int row = 0; row < count; ++row) {
        for (int column = row + 1; column < count; ++column) {
            const long double weight = model.weightValue(row, column);
            bits.append(reinterpret_cast<const char*>(&weight), 10);
        }
    }
    return bits;
}

bool sameRatios(const std::vector<long double>& one, const std::vector<long double>& other)
{
    return one.size() == other.size()
           && std::equal(one.begin(), one.end(), other.begin(),
                         [](const long double& a, const long double& b) { return std::memcmp(&a, &b, 10) == 0; });
}

} // namespace

class TestMusicianLoop final : public QObject, public WindowFixture
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

    QString path(const QString& name) const { return dir->filePath(name); }
    QComboBox* weightCombo() const { return widget<QComboBox>("weightFuncCombo"); }
    QAction* action(const char* name) const { return window->findChild<QAction*>(QLatin1String(name)); }

    /// Makes a tuning with what the window shows and returns it; empty if none came.
    std::vector<long double> make()
    {
        QTest::mouseClick(widget<QPushButton>("makeButton"), Qt::LeftButton);
        if (!QTest::qWaitFor([this] { return !window->getMadeTuning().isEmpty(); }, 30000))
            return {};
        return window->getMadeTuning().ratios;
    }

    bool type(int row, int column, const QString& text) { return model()->setData(model()->index(row, column), text); }

    /// A copy of the built-in 12edo outside the scale-space folder, opened in the window.
    bool openCopyOf12edo()
    {
        const QString copy = path(QStringLiteral("w12.qdy"));
        return QFile::copy(dbUtils::makeUrlString(QStringLiteral("12edo"), dbUtils::databaseDirectory), copy)
               && window->openFile(copy) && widget<QPushButton>("saveButton")->isEnabled();
    }

    /// The issue's own steps on 12edo: 7/4 into cell (1, 11), then the weight 1 there.
    bool typeWeightOfSevenFour()
    {
        if (!type(0, 10, QStringLiteral("7/4")))
            return false;
        widget<QRadioButton>("weightRadioButton")->click();
        const bool typed = type(0, 10, QStringLiteral("1"));
        widget<QRadioButton>("sizeRadioButton")->click();
        return typed && weightCombo()->currentText() == settings::customWeightFuncName;
    }

private slots:
    void initTestCase() { initialiseLibrary(); }

    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QVERIFY(openWindow());
    }

    void cleanup()
    {
        if (window)
            window->getUndoStack()->clear(); // closing must not ask
        window.reset();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        dir.reset();
    }

    // Typed weights are the user's work: Save As keeps them in the window and in the file,
    // and opening the file brings them back, so Make gives the same tuning all along.
    void typedWeightsSurviveSaving()
    {
        QVERIFY(typeWeightOfSevenFour());
        const QByteArray typed = weightBits(*model(), 13);
        const std::vector<long double> before = make();
        QCOMPARE(before.size(), std::size_t(13));
        QVERIFY2(std::fabs(1200 * std::log2(before[10]) - 968.97L) < 0.01L, qPrintable(QString::number(double(before[10]))));

        const QString file = path(QStringLiteral("sevenfour.qdy"));
        {
            DialogAnswers dialogs({file});
            QTest::keyClick(table(), Qt::Key_S, Qt::ControlModifier); // Save is off for a built-in: Save As
            QCOMPARE(dialogs.requests.size(), 1);
        }
        QCOMPARE(shownTitle(*window), QStringLiteral("sevenfour - Quendary"));
        QCOMPARE(weightCombo()->currentText(), settings::customWeightFuncName);
        QCOMPARE(weightBits(*model(), 13), typed);
        QVERIFY(sameRatios(make(), before));

        // The flat weights of no file carry over: another space gets its weight function back.
        pick(*window, QStringLiteral("19edo"));
        QCOMPARE(weightCombo()->currentText(), QStringLiteral("Benedetti"));
        QCOMPARE(model()->getWeightMode(), ScaleSpaceModel::Function);

        QVERIFY(window->openFile(file));
        QCOMPARE(weightCombo()->currentText(), settings::customWeightFuncName);
        QCOMPARE(weightBits(*model(), 13), typed);
        QVERIFY(sameRatios(make(), before));
        QVERIFY(!window->isWindowModified());
        MessageAnswers answers;
        QVERIFY(window->close());
        QCOMPARE(answers.requests.size(), 0);
    }

    // A file written before weights were kept, or without typed weights, opens as it always
    // did: the weight function's weights, the same tuning as the built-in.
    void fileWithoutWeightsOpensAsBefore()
    {
        const std::vector<long double> builtIn = make();
        const QString file = path(QStringLiteral("plain.qdy"));
        QVERIFY(writeScaleSpace(file, readScaleSpace(dbUtils::makeUrlString(QStringLiteral("12edo"), dbUtils::databaseDirectory))));
        QVERIFY(window->openFile(file));
        QCOMPARE(weightCombo()->currentText(), QStringLiteral("Benedetti"));
        QVERIFY(sameRatios(make(), builtIn));

        // Saving under a weight function writes no weights, as before.
        QTest::mouseClick(widget<QPushButton>("saveButton"), Qt::LeftButton);
        SizePattern pattern;
        SizePattern weights;
        QVERIFY(dbManager::readScaleSpaceFile(file, pattern, weights));
        QVERIFY(weights.empty());
    }

    // Save clears the marker whatever cell was edited, and writes what the question's Save writes.
    void saveClearsTheMarker_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("row 1, column 8") << 0 << 7 << QStringLiteral("1.3");
        QTest::newRow("from note 1") << 0 << 3 << QStringLiteral("6/5");
        QTest::newRow("repetition") << 0 << 12 << QStringLiteral("2.01");
        QTest::newRow("inside") << 3 << 8 << QStringLiteral("4/3");
        QTest::newRow("typed weight") << -1 << -1 << QString();
    }

    void saveClearsTheMarker()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        const auto edit = [&] { return row >= 0 ? type(row, column, text) : typeWeightOfSevenFour(); };
        QVERIFY(openCopyOf12edo());
        QVERIFY(edit());
        QCOMPARE(shownTitle(*window), QStringLiteral("w12* - Quendary"));
        QTest::mouseClick(widget<QPushButton>("saveButton"), Qt::LeftButton);
        QCOMPARE(shownTitle(*window), QStringLiteral("w12 - Quendary"));
        QFile saved(path(QStringLiteral("w12.qdy")));
        SizePattern buttonPattern;
        SizePattern buttonWeights;
        QVERIFY(dbManager::readScaleSpaceFile(saved.fileName(), buttonPattern, buttonWeights));
        {
            MessageAnswers answers;
            QVERIFY(window->close());
            QCOMPARE(answers.requests.size(), 0);
        }

        // The same edit saved by the question on closing writes the same file.
        QVERIFY(QFile::remove(saved.fileName()));
        QVERIFY(openWindow());
        QVERIFY(openCopyOf12edo());
        QVERIFY(edit());
        {
            MessageAnswers answers({QMessageBox::Save});
            QVERIFY(window->close());
            QCOMPARE(answers.requests.size(), 1);
        }
        SizePattern askedPattern;
        SizePattern askedWeights;
        QVERIFY(dbManager::readScaleSpaceFile(saved.fileName(), askedPattern, askedWeights));
        QVERIFY(sameBits(askedPattern, buttonPattern));
        QVERIFY(sameBits(askedWeights, buttonWeights));
        QCOMPARE(buttonWeights.empty(), row >= 0);
    }

    // Export, Play and Report act only on the tuning shown, and only while it is shown.
    void tuningBelongsToItsSpace()
    {
        QLabel* title = widget<QLabel>("label_7");
        QAction* exportAction = action("exportTuningAction");
        QAction* reportAction = action("reportAction");
        QAction* playAction = action("playScaleAction");
        QVERIFY(exportAction && reportAction && playAction);
        QVERIFY(!exportAction->isEnabled() && !reportAction->isEnabled());

        clickNotes({0, 4, 7, 8, 9});
        QVERIFY(!make().empty());
        QVERIFY(exportAction->isEnabled() && reportAction->isEnabled());
        QCOMPARE(title->text(), QStringLiteral("Maker Output\n12edo, notes 1, 5, 8–10, dial 500"));

        pick(*window, QStringLiteral("19edo"));
        QVERIFY(window->getMadeTuning().isEmpty());
        QVERIFY(widget<QPlainTextEdit>("temperamentBox")->toPlainText().isEmpty());
        QCOMPARE(title->text(), QStringLiteral("Maker Output"));
        QVERIFY(!exportAction->isEnabled() && !reportAction->isEnabled() && !playAction->isEnabled());

        // While a job runs the box shows no tuning; after Cancel it stays empty.
        QVERIFY(!make().empty());
        widget<QSpinBox>("rangeSpinBox")->setValue(40);
        widget<QDial>("cutoffDial")->setValue(1000);
        MessageAnswers makeAnyway({QMessageBox::Ok});
        QTest::mouseClick(widget<QPushButton>("makeButton"), Qt::LeftButton);
        QVERIFY(!exportAction->isEnabled() && !reportAction->isEnabled() && !playAction->isEnabled());
        QVERIFY2(widget<QPushButton>("cancelButton")->isEnabled(), "the job ended too soon to be cancelled");
        QTest::mouseClick(widget<QPushButton>("cancelButton"), Qt::LeftButton);
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Cancelled"));
        QVERIFY(!exportAction->isEnabled() && !reportAction->isEnabled() && !playAction->isEnabled());
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        QTest::qWait(50);
        QVERIFY(window->getMadeTuning().isEmpty());
        QVERIFY(!exportAction->isEnabled());
    }

    // In a cell editor Space types a space and Tab takes the typed value before its own rule.
    void typedTextIsKept_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("status");
        QTest::newRow("mixed number, Enter") << QStringLiteral("1 3/4") << int(Qt::Key_Return) << 1.75 << QString();
        QTest::newRow("decimal, Tab") << QStringLiteral("1.3") << int(Qt::Key_Tab) << 1.3 << QString();
        QTest::newRow("mixed number, Shift+Tab") << QStringLiteral("1 1/2") << int(Qt::Key_Backtab) << 1.5 << QString();
        QTest::newRow("refused, Tab") << QStringLiteral("-2") << int(Qt::Key_Tab) << 0.0
                                      << QStringLiteral("Refused '-2': a size must be a positive number");
    }

    void typedTextIsKept()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(double, size);
        QFETCH(QString, status);
        const QString before = model()->data(model()->index(0, 5)).toString();
        QVERIFY(focusCell(*window, 0, 5));
        table()->edit(model()->index(0, 5));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, typed);
        QCOMPARE(editor->text(), typed);
        QTest::keyClick(editor, Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);

        // Enter commits through a queued call of the view.
        QTRY_VERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        const bool tab = key != Qt::Key_Return;
        QCOMPARE(model()->getDisplayMode(), tab ? ScaleSpaceModel::Cents : ScaleSpaceModel::Decimal);
        QCOMPARE(model()->getIntervalMode(), ScaleSpaceModel::Size);
        if (status.isEmpty()) {
            QCOMPARE(double(model()->interval(0, 5).size), size);
        } else {
            QCOMPARE(window->statusBar()->currentMessage(), status);
            model()->setDisplayMode(ScaleSpaceModel::Decimal);
            QCOMPARE(model()->data(model()->index(0, 5)).toString(), before);
        }
    }

    // A built-in reached through a link is still rewritten at the next start: Save stays off.
    void builtInsProtectedThroughLinks()
    {
        const QString link = path(QStringLiteral("linked.qdy"));
        QVERIFY(QFile::link(dbUtils::makeUrlString(QStringLiteral("7edo"), dbUtils::databaseDirectory), link));
        QVERIFY(window->openFile(link));
        QVERIFY(!widget<QPushButton>("saveButton")->isEnabled());
        QVERIFY(!action("saveAction")->isEnabled());

        // A built-in of the scale-space folder, whatever way the folder was reached.
        QVERIFY(window->openFile(dbUtils::makeUrlString(QStringLiteral("12edo"), dbUtils::databaseDirectory)));
        QVERIFY(!widget<QPushButton>("saveButton")->isEnabled());
        if (QDir(dbUtils::databaseDirectory).canonicalPath() == dbUtils::databaseDirectory)
            QSKIP("the configuration folder is not reached through a link here (the _linked run does that)");
    }
};

QTEST_MAIN(TestMusicianLoop)
#include "tst_musicianloop.moc"
