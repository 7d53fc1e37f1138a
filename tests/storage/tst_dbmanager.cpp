#include "dbmanager.h"
#include "dbutils.h"
#include "storagetesthelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestDbManager final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty());
        // These tests empty and rewrite the library folder: only ever inside the test sandbox.
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        QVERIFY2(config.contains(QStringLiteral("/sandbox-")), "run through ctest, which sets a sandbox");
        QVERIFY(dbUtils::databaseDirectory.startsWith(config + QLatin1Char('/')));
    }

    void initialiseWritesBuiltIns()
    {
        QDir(globals::configPath).removeRecursively();
        QVERIFY(!QFileInfo::exists(dbUtils::databaseDirectory));

        dbManager::initialise();

        QCOMPARE(dbManager::databases(),
                 QStringList({"12edo", "15edo", "17edo", "19edo", "22edo", "5edo", "7edo"}));
        const QList<int> expectedRecords{15, 28, 78, 120, 153, 190, 253};
        const auto builtIns = dbUtils::initialPatterns();
        QCOMPARE(builtIns.size(), std::size_t(7));
        for (std::size_t i = 0; i < builtIns.size(); ++i) {
            const QString file = dbUtils::makeUrlString(builtIns[i].first, dbUtils::databaseDirectory);
            QCOMPARE(runSqlite(file, QStringLiteral("SELECT count(*) FROM matrix")).toInt(),
                     expectedRecords.at(static_cast<int>(i)));
            const auto database = dbManager::openDatabaseReadOnly(file);
            QVERIFY(database);
            bool ok = false;
            const SizePattern stored = database->loadPattern(&ok);
            QVERIFY(ok);
            QVERIFY2(sameBits(stored, builtIns[i].second), qPrintable(builtIns[i].first));
        }
    }

    void initialiseRestoresBuiltInsOnly()
    {
        dbManager::initialise();
        const QString twelve = dbUtils::makeUrlString(QStringLiteral("12edo"), dbUtils::databaseDirectory);
        const QString mine = dbUtils::makeUrlString(QStringLiteral("mine"), dbUtils::databaseDirectory);
        const SizePattern other{{1.5L, 2.0L}, {4.0L / 3}};
        for (const QString& file : {twelve, mine}) {
            const auto database = dbManager::openDatabase(QUrl::fromLocalFile(file));
            QVERIFY(database);
            QVERIFY(database->savePattern(other));
        }
        const QByteArray mineBefore = fileBytes(mine);

        dbManager::initialise();

        const auto database = dbManager::openDatabaseReadOnly(twelve);
        QVERIFY(database);
        bool ok = false;
        QVERIFY(sameBits(database->loadPattern(&ok), dbUtils::initialPatterns().at(2).second));
        QVERIFY(ok);
        QCOMPARE(fileBytes(mine), mineBefore);
    }

    void initialiseReplacesEmptyBuiltInFile()
    {
        const QString seven = dbUtils::makeUrlString(QStringLiteral("7edo"), dbUtils::databaseDirectory);
        QFile::remove(seven);
        QFile empty(seven);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QVERIFY(!dbManager::openDatabaseReadOnly(seven));

        dbManager::initialise();

        const auto database = dbManager::openDatabaseReadOnly(seven);
        QVERIFY(database);
        bool ok = false;
        QVERIFY(sameBits(database->loadPattern(&ok), dbUtils::initialPatterns().at(1).second));
        QVERIFY(ok);
    }

    void openByNameAndFolder()
    {
        const QString file = dbUtils::makeUrlString(QStringLiteral("x"), dir.path());
        QCOMPARE(file, dir.path() + QStringLiteral("/x.qdy"));
        const auto database = dbManager::openDatabase(QStringLiteral("x"), dir.path());
        QVERIFY(database);
        QCOMPARE(database->getFilePath(), file);
        QVERIFY(QFileInfo(file).isFile());
        bool ok = false;
        QVERIFY(database->loadPattern(&ok).empty());
        QVERIFY(ok);

        const QString missingFolder = dir.filePath(QStringLiteral("missing"));
        QVERIFY(!dbManager::openDatabase(QStringLiteral("x"), missingFolder));
        QVERIFY(!QFileInfo::exists(missingFolder));
    }

    void openByUrl()
    {
        // The file as named: no extension is added.
        const QString plain = dir.filePath(QStringLiteral("plain"));
        QVERIFY(dbManager::createDatabase(QUrl::fromLocalFile(plain)));
        QVERIFY(QFileInfo(plain).isFile());
        QVERIFY(!QFileInfo::exists(plain + QStringLiteral(".qdy")));
        const auto database = dbManager::openDatabase(QUrl::fromLocalFile(plain));
        QVERIFY(database);
        QCOMPARE(database->getFilePath(), plain);

        // No local file: nothing to write to.
        for (const QUrl& url : {QUrl(), QUrl(QStringLiteral("https://example.org/x.qdy"))}) {
            QVERIFY(!dbManager::openDatabase(url));
            QVERIFY(!dbManager::createDatabase(url));
        }
    }

    void openReadOnly()
    {
        const QString missing = dir.filePath(QStringLiteral("absent.qdy"));
        QVERIFY(!dbManager::openDatabaseReadOnly(missing));
        QVERIFY(!QFileInfo::exists(missing));

        const QString file = dir.filePath(QStringLiteral("kept.qdy"));
        QVERIFY(makeMatrixFile(file, {"0, 0, '2'"}));
        const QByteArray before = fileBytes(file);
        const auto database = dbManager::openDatabaseReadOnly(file);
        QVERIFY(database);
        bool ok = false;
        QVERIFY(sameBits(database->loadPattern(&ok), SizePattern{{2.0L}}));
        QVERIFY(ok);
        QVERIFY(!database->savePattern({{3.0L}}));
        QCOMPARE(fileBytes(file), before);
    }

    void databasesListsScaleSpaceFiles()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        for (const QString& name : {"a.qdy", "B.qdy", "c.txt", "d.QDY"})
            QVERIFY(writeFile(folder.filePath(name), QByteArray()));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder.qdy")));
        QCOMPARE(dbManager::databases(folder.path()), QStringList({"a", "B", "d"}));
        QVERIFY(dbManager::databases(folder.filePath(QStringLiteral("missing"))).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDbManager)
#include "tst_dbmanager.moc"
