// Files the window must not trip over: sources that are pipes, devices or folders, entries of
// Open Recent that no longer open, and quitting with edits that are thrown away.
#include "mainwindow.h"

#include "targetkinds.h"
#include "windowtesthelpers.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUndoStack>

#include <memory>

using namespace windowtest;

class TestOddFiles final : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QTemporaryDir> dir;

    QString status() const { return window->statusBar()->currentMessage(); }
    QString path(const QString& name) const { return dir->filePath(name); }

    /// Makes a source of kind at path: a pipe with no writer (an open blocks), a copy of the
    /// node of /dev/zero (a read never ends), a link to that copy, or a folder.
    static bool makeSource(const QString& kind, const QString& path, QString& why)
    {
        const QByteArray local = QFile::encodeName(path);
        bool made = false;
        if (kind == "fifo")
            made = ::mkfifo(local.constData(), 0644) == 0;
        else if (kind == "zero device")
            made = ::mknod(local.constData(), S_IFCHR | 0666, makedev(1, 5)) == 0;
        else if (kind == "link to zero device")
            made = ::mknod(QFile::encodeName(path + ".node").constData(), S_IFCHR | 0666, makedev(1, 5)) == 0
                   && QFile::link(path + ".node", path);
        else if (kind == "folder")
            made = QDir().mkdir(path);
        if (!made)
            why = QStringLiteral("cannot make a %1 here: %2").arg(kind, QString::fromLocal8Bit(std::strerror(errno)));
        return made;
    }

private slots:
    void initTestCase() { startApplication(); }

    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QSettings(QCoreApplication::applicationName(), QStringLiteral("recent")).clear();
        window = showWindow();
        QVERIFY(window);
    }

    void cleanup()
    {
        window.reset();
        dir.reset();
    }

    // Each way of opening refuses what is not a regular file before reading it; a pipe or a
    // device would otherwise hold the window for ever (the test would then time out).
    void sourcesThatAreNotFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("reason");
        for (const QString& way : {"Open", "Open Recent", "command line"}) {
            QTest::newRow(qPrintable(way + ": fifo .scl")) << "fifo" << "pipe.scl" << way << "not a regular file";
            QTest::newRow(qPrintable(way + ": fifo .qdy")) << "fifo" << "pipe.qdy" << way << "not a regular file";
            QTest::newRow(qPrintable(way + ": device .scl")) << "zero device" << "zero.scl" << way << "not a regular file";
            QTest::newRow(qPrintable(way + ": link to device .scl"))
                << "link to zero device" << "zero-link.scl" << way << "not a regular file";
            QTest::newRow(qPrintable(way + ": folder .qdy")) << "folder" << "folder.qdy" << way << "a folder, not a file";
        }
    }

    void sourcesThatAreNotFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, fileName);
        QFETCH(QString, way);
        QFETCH(QString, reason);
        const QString source = path(fileName);
        if (way == "Open Recent") {
            // Opened while it was a file, replaced since.
            if (fileName.endsWith(".scl"))
                QVERIFY(writeFile(source, "! opened.scl\nA fifth\n 2\n 3/2\n 2/1\n"));
            else
                QVERIFY(writeScaleSpace(source, equalPattern(5)));
            window->changeScaleSpace(source);
            QCOMPARE(window->recentFiles().value(0), source);
            QVERIFY(QFile::remove(source));
            window->changeScaleSpace(dbUtils::makeUrlString("12edo", dbUtils::databaseDirectory));
        }
        QString why;
        if (!makeSource(kind, source, why))
            QSKIP(qPrintable(why));
        const QString title = shownTitle(*window);
        const int range = modelOf(*window)->getRange();

        if (way == "Open") {
            DialogAnswers dialogs({source});
            child<QAction>(*window, "openAction")->trigger();
            QCOMPARE(dialogs.requests.size(), 1);
        } else if (way == "Open Recent") {
            QMenu* menu = child<QMenu>(*window, "recentMenu");
            QAction* entry = nullptr;
            for (QAction* each : menu->actions()) {
                if (each->data().toString() == source)
                    entry = each;
            }
            QVERIFY(entry);
            entry->trigger();
        } else {
            window->changeScaleSpace(source);
        }

        const QString message = QStringLiteral("Cannot open %1: %2").arg(source, reason);
        if (way == "Open Recent") {
            QCOMPARE(status(), message + " (removed from Open Recent)");
            QVERIFY(!window->recentFiles().contains(source));
        } else {
            QCOMPARE(status(), message);
        }
        QCOMPARE(shownTitle(*window), title);
        QCOMPARE(modelOf(*window)->getRange(), range);
    }

    void recentEntriesThatFailAreRemoved()
    {
        const QString kept = path("kept.qdy");
        const QString gone = path("gone.qdy");
        QVERIFY(writeScaleSpace(kept, equalPattern(5)));
        QVERIFY(writeScaleSpace(gone, equalPattern(7)));
        window->changeScaleSpace(kept);
        window->changeScaleSpace(gone);
        QVERIFY(QFile::remove(gone));
        window->changeScaleSpace(kept);
        QCOMPARE(window->recentFiles(), (QStringList{kept, gone}));

        QMenu* menu = child<QMenu>(*window, "recentMenu");
        menu->actions().at(1)->trigger();

        QCOMPARE(status(), QStringLiteral("Cannot open %1: no such file (removed from Open Recent)").arg(gone));
        QCOMPARE(window->recentFiles(), QStringList{kept});
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(shownTitle(*window), QStringLiteral("kept - Quendary"));

        // Declining to give up unsaved edits is no failure of the entry: it stays.
        QVERIFY(writeScaleSpace(gone, equalPattern(7)));
        window->changeScaleSpace(gone);
        window->changeScaleSpace(kept);
        QVERIFY(modelOf(*window)->setData(modelOf(*window)->index(0, 2), QStringLiteral("9/8")));
        MessageAnswers answers({QMessageBox::Cancel});
        menu->actions().at(1)->trigger();
        QCOMPARE(answers.requests.size(), 1);
        QCOMPARE(window->recentFiles(), (QStringList{kept, gone}));
    }

    // Edit, then File > Quit and Discard: the window goes, and with it everything that could
    // still reach it. Under the sanitizer build (make test-sanitize) a signal of the undo stack
    // reaching the destroyed window is reported there and fails this test.
    void quitAfterEditDiscarded()
    {
        const QString builtIn = dbUtils::makeUrlString("12edo", dbUtils::databaseDirectory);
        const QByteArray saved = fileBytes(builtIn);
        ScaleSpaceModel* model = modelOf(*window);
        QVERIFY(model->setData(model->index(0, 4), QStringLiteral("5/4")));
        QVERIFY(focusCell(*window, 1, 3));
        QCOMPARE(window->getUndoStack()->count(), 1);
        MessageAnswers answers({QMessageBox::Discard});

        child<QAction>(*window, "quitAction")->trigger();

        QCOMPARE(answers.requests.size(), 1);
        QVERIFY(!window->isVisible());
        window.reset();
        // The built-in file is as it was: discarded means not written.
        QCOMPARE(fileBytes(builtIn), saved);
    }
};

QTEST_MAIN(TestOddFiles)
#include "tst_oddfiles.moc"
