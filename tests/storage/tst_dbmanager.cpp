#include "dbmanager.h"
#include "dbutils.h"
#include "storagetesthelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(QFile::Permissions)

namespace {

/// Runs the helper program to its end. Without root's right to override file permissions
/// when asked (as root, through setpriv, which drops that right from the bounding set), so
/// that a protected file or folder refuses it as it would refuse any user.
struct HelperRun
{
    int status = -1;
    QString out;
    QString err;
};

HelperRun runHelper(const QStringList& arguments, bool honourPermissions = false, const QStringList& wrapper = {})
{
    QString program = QStringLiteral(QUENDARY_SPACEWRITER);
    QStringList allArguments = arguments;
    if (honourPermissions && ::geteuid() == 0) {
        allArguments.prepend(program);
        allArguments.prepend(QStringLiteral("--bounding-set=-dac_override,-dac_read_search"));
        program = QStringLiteral("setpriv");
    }
    if (!wrapper.isEmpty()) {
        allArguments.prepend(program);
        allArguments = wrapper.mid(1) + allArguments;
        program = wrapper.first();
    }
    QProcess process;
    process.start(program, allArguments);
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(process.readAllStandardError()).trimmed()};
}

/// Size of the hidden new file a write makes beside its target, or -1 while there is none.
qint64 newFileSize(const QString& folder)
{
    for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden))
        return file.size();
    return -1;
}


SizePattern readBack(const QString& path, QString* error = nullptr)
{
    SizePattern pattern;
    if (!dbManager::readScaleSpaceFile(path, pattern, error))
        return {};
    return pattern;
}

} // namespace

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

    void writeCreatesOrReplaces_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("existing"); // "none" for no file
        QTest::newRow("new file") << "new.qdy" << QByteArray("none");
        QTest::newRow("over an empty file") << "touched.qdy" << QByteArray();
        QTest::newRow("over a scale space") << "old.qdy" << QByteArray("scale space");
        QTest::newRow("name as given, no extension added") << "plain.txt" << QByteArray("none");
    }

    void writeCreatesOrReplaces()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, existing);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(fileName);
        if (existing == "scale space")
            QVERIFY(dbManager::writeScaleSpaceFile(file, equalDivision(5)));
        else if (existing != "none")
            QVERIFY(writeFile(file, existing));

        const SizePattern pattern = dbUtils::initialPatterns().at(2).second;
        QString error = QStringLiteral("untouched");
        QVERIFY2(dbManager::writeScaleSpaceFile(file, pattern, &error), qPrintable(error));

        QCOMPARE(folderListing(folder.path()), QStringList{fileName});
        QVERIFY2(sameBits(readBack(file, &error), pattern), qPrintable(error));
        // An ordinary SQLite file that any SQLite program reads, in the ordinary rollback mode.
        QCOMPARE(runSqlite(file, QStringLiteral("SELECT count(*) FROM matrix")), QStringLiteral("78"));
        QCOMPARE(runSqlite(file, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
    }

    // Typed weights live in their own table: written and read back bit for bit, absent from
    // files without them, and refused where they do not fit the sizes.
    void typedWeights()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("w.qdy");
        const SizePattern pattern = equalDivision(3);
        const SizePattern weights{{0.25L, 1.0L / 3, 0}, {1, 0.5L}, {0.125L}};
        QVERIFY(dbManager::writeScaleSpaceFile(path, pattern, weights));
        SizePattern readPattern;
        SizePattern readWeights;
        QVERIFY(dbManager::readScaleSpaceFile(path, readPattern, readWeights));
        QVERIFY(sameBits(readPattern, pattern));
        QVERIFY2(sameBits(readWeights, weights), describe(readWeights));

        // Saved again without typed weights: no weights table, as files had before.
        QVERIFY(dbManager::writeScaleSpaceFile(path, pattern));
        QCOMPARE(runSqlite(path, "SELECT count(*) FROM sqlite_master WHERE name = 'weights'").trimmed(), QString("0"));
        readWeights = weights;
        QVERIFY(dbManager::readScaleSpaceFile(path, readPattern, readWeights));
        QVERIFY(readWeights.empty());

        // A file of the old kind, made without this program, reads as before.
        const QString old = folder.filePath("old.qdy");
        QVERIFY(makeMatrixFile(old, {"0, 0, '2'"}));
        QVERIFY(dbManager::readScaleSpaceFile(old, readPattern, readWeights));
        QVERIFY(readWeights.empty());

        // Weights that do not fit are neither written nor read.
        QString reason;
        QVERIFY(!dbManager::writeScaleSpaceFile(path, pattern, SizePattern{{1, 1, 1}, {1, 1}}, &reason));
        QCOMPARE(reason, QString("the weights do not fit the intervals"));
        QVERIFY(!dbManager::writeScaleSpaceFile(path, pattern, SizePattern{{1, -1, 1}, {1, 1}, {1}}, &reason));
        runSqlite(old, "CREATE TABLE weights (row_id INTEGER, col_id INTEGER, value TEXT, PRIMARY KEY (row_id, col_id));"
                       "INSERT INTO weights VALUES (0, 1, '1');");
        QVERIFY(!dbManager::readScaleSpaceFile(old, readPattern, readWeights, &reason));
        QCOMPARE(reason, QString("holds weights that do not fit its intervals"));
    }

    void writeKeepsPermissionsAndFollowsLinks()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("shared.qdy"));
        QVERIFY(dbManager::writeScaleSpaceFile(file, equalDivision(5)));
        const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(file, permissions));
        const QString link = folder.filePath(QStringLiteral("link.qdy"));
        QVERIFY(QFile::link(file, link));

        QVERIFY(dbManager::writeScaleSpaceFile(link, equalDivision(7)));

        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(file).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), permissions);
        QVERIFY(sameBits(readBack(file), equalDivision(7)));
        QCOMPARE(folderListing(folder.path()), QStringList({"link.qdy", "shared.qdy"}));
    }

    void writeFailureLeavesEverythingAsItWas_data()
    {
        QTest::addColumn<QString>("target"); // relative to the test folder
        QTest::addColumn<SizePattern>("pattern");
        QTest::addColumn<QString>("reason");
        const long double infinity = std::numeric_limits<long double>::infinity();
        const SizePattern sound = equalDivision(3);
        QTest::newRow("missing folder") << "missing/x.qdy" << sound << "the folder does not exist";
        QTest::newRow("folder in place of the file") << "folder.qdy" << sound << "a folder has that name";
        QTest::newRow("write-protected file") << "locked.qdy" << sound << "permission denied";
        QTest::newRow("size 0") << "old.qdy" << SizePattern{{0.0L}} << "a size is not a positive finite number";
        QTest::newRow("size -2") << "old.qdy" << SizePattern{{1.5L, 2.0L}, {-2.0L}}
                                 << "a size is not a positive finite number";
        QTest::newRow("size inf") << "old.qdy" << SizePattern{{infinity}} << "a size is not a positive finite number";
        QTest::newRow("size nan") << "old.qdy" << SizePattern{{std::numeric_limits<long double>::quiet_NaN()}}
                                  << "a size is not a positive finite number";
        QTest::newRow("no intervals") << "old.qdy" << SizePattern{} << "the scale space holds no intervals";
        QTest::newRow("not triangular") << "old.qdy" << SizePattern{{1.5L, 2.0L}} << "the sizes do not form a triangular table";
        QTest::newRow("too many notes") << "old.qdy" << SizePattern(dbUtils::maxNoteCount + 1)
                                        << "a scale space has at most 4096 notes";
    }

    void writeFailureLeavesEverythingAsItWas()
    {
        QFETCH(QString, target);
        QFETCH(SizePattern, pattern);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder.qdy")));
        QVERIFY(dbManager::writeScaleSpaceFile(folder.filePath(QStringLiteral("old.qdy")), equalDivision(5)));
        const QString locked = folder.filePath(QStringLiteral("locked.qdy"));
        QVERIFY(dbManager::writeScaleSpaceFile(locked, equalDivision(5)));
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QStringList before = folderListing(folder.path());
        const QByteArray oldBytes = fileBytes(folder.filePath(QStringLiteral("old.qdy")));
        const QByteArray lockedBytes = fileBytes(locked);

        QString error;
        QVERIFY(!dbManager::writeScaleSpaceFile(folder.filePath(target), pattern, &error));

        QCOMPARE(error, reason);
        QCOMPARE(folderListing(folder.path()), before);
        QVERIFY(folderListing(folder.filePath(QStringLiteral("folder.qdy"))).isEmpty());
        QCOMPARE(fileBytes(folder.filePath(QStringLiteral("old.qdy"))), oldBytes);
        QCOMPARE(fileBytes(locked), lockedBytes);
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("missing"))));
    }

    void writeFailsInProtectedFolder()
    {
        // The new file cannot be made beside the target: nothing is written, nothing is left.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("space.qdy"));
        QVERIFY(dbManager::writeScaleSpaceFile(file, equalDivision(5)));
        const QByteArray before = fileBytes(file);
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));

        const HelperRun run = runHelper({"write", file, "12"}, true);

        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(run.status, 1);
        QCOMPARE(run.err, QStringLiteral("permission denied"));
        QCOMPARE(folderListing(folder.path()), QStringList{"space.qdy"});
        QCOMPARE(fileBytes(file), before);
    }

    void writeFailingMidwayLeavesNoTrace()
    {
        // The disk fills up halfway through the write (a file-size limit makes writes fail):
        // the old file stays, and the half-written new file is removed.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("space.qdy"));
        QVERIFY(dbManager::writeScaleSpaceFile(file, equalDivision(5)));
        const QByteArray before = fileBytes(file);

        const HelperRun run = runHelper({"write", file, "1024"}, false, {"prlimit", "--fsize=1000000"});

        QCOMPARE(run.status, 1);
        QVERIFY2(!run.err.isEmpty(), "a reason is given");
        QCOMPARE(folderListing(folder.path()), QStringList{"space.qdy"});
        QCOMPARE(fileBytes(file), before);
        QCOMPARE(runHelper({"write", file, "1024"}).status, 0);
    }

    void killedWriteLeavesOldFileOrCompleteOne()
    {
        const int notes = 1024;
        const SizePattern written = equalDivision(notes);
        const SizePattern old = equalDivision(5);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());

        // Moments by how far the write has got: the new file's size in bytes (a whole write
        // makes about 29 MB); -1 kills it at once, before there is a new file.
        int killedMidWrite = 0;
        int moment = 0;
        for (const qint64 reached : {qint64(-1), qint64(0), qint64(1) << 20, qint64(8) << 20, qint64(20) << 20,
                                     qint64(28) << 20, std::numeric_limits<qint64>::max()}) {
            ++moment;
            // Every other moment over an existing file, the others where there was none.
            const bool hadFile = moment % 2 == 0;
            const QString file = folder.filePath(QStringLiteral("space%1.qdy").arg(moment));
            if (hadFile)
                QVERIFY(dbManager::writeScaleSpaceFile(file, old));

            bool midWrite = false;
            const bool killed = startAndKillWhen({"write", file, QString::number(notes)}, [&]() {
                const qint64 size = newFileSize(folder.path());
                midWrite = size >= 0;
                return reached < 0 || size >= reached;
            });
            killedMidWrite += killed && midWrite;

            const QString context = QStringLiteral("killed at %1 bytes: %2").arg(reached).arg(killed);
            QString error;
            const SizePattern found = readBack(file, &error);
            if (!killed) {
                QVERIFY2(sameBits(found, written), qPrintable(context + QStringLiteral(": ") + error));
            } else if (!QFileInfo::exists(file)) {
                QVERIFY2(!hadFile, qPrintable(context));
            } else {
                QVERIFY2(sameBits(found, written) || (hadFile && sameBits(found, old)),
                         qPrintable(context + QStringLiteral(": ") + error));
            }
            // A kill may leave the hidden new file behind, never anything that is the target's.
            QStringList left = folderListing(folder.path());
            left.removeAll(QFileInfo(file).fileName());
            for (const QString& name : left) {
                QVERIFY2(name.startsWith(QStringLiteral(".space%1.qdy.").arg(moment)) && name.endsWith(QStringLiteral(".tmp")),
                         qPrintable(context + QStringLiteral(": ") + name));
                QVERIFY(QFile::remove(folder.filePath(name)));
            }
            QFile::remove(file);
        }
        // Kills fell into the write itself, or this test showed nothing.
        QVERIFY2(killedMidWrite >= 3, qPrintable(QString::number(killedMidWrite)));
    }

    void killedWriteIsClearedByTheNextSave()
    {
        // Killed halfway through its new file: the next save of the same file removes that
        // leftover, and with it nothing else of the folder.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("space.qdy"));
        QVERIFY(dbManager::writeScaleSpaceFile(file, equalDivision(5)));
        QVERIFY(startAndKillWhen({"write", file, "1024"}, [&]() { return newFileSize(folder.path()) >= (1 << 20); }));
        QCOMPARE(folderListing(folder.path()).size(), 2);
        // Names that are not this program's leftovers of this target.
        const QStringList others{".space.qdy.tmp", ".space.qdy.12ab.tmp.bak", ".other.qdy.12ab.tmp", ".space.qdy.xyz.tmp",
                                 "space.qdy.12ab.tmp"};
        for (const QString& name : others)
            QVERIFY(writeFile(folder.filePath(name), "another program's\n"));

        QVERIFY(dbManager::writeScaleSpaceFile(file, equalDivision(7)));

        QStringList expected = others + QStringList{"space.qdy"};
        expected.sort();
        QCOMPARE(folderListing(folder.path()), expected);
        QCOMPARE(readBack(file).size(), std::size_t(7));
    }

    void leftoverHeldByAnotherProcessStays()
    {
        // Named as a leftover, but a live process holds its lock: a save at work elsewhere.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("space.qdy"));
        const QString held = folder.filePath(QStringLiteral(".space.qdy.5e1f.tmp"));
        QVERIFY(writeFile(held, QByteArray()));
        QProcess holder;
        // Without a fork, so that killing it ends the hold.
        holder.start(QStringLiteral("flock"), {QStringLiteral("--no-fork"), held, QStringLiteral("sleep"), QStringLiteral("60")});
        QVERIFY(holder.waitForStarted(10000));
        // The lock is taken before sleep starts: wait until a try to take it fails.
        QVERIFY(QTest::qWaitFor([&] { return QProcess::execute("flock", {"--nonblock", held, "true"}) == 1; }, 10000));

        QVERIFY(dbManager::writeScaleSpaceFile(file, equalDivision(5)));
        QCOMPARE(folderListing(folder.path()), (QStringList{".space.qdy.5e1f.tmp", "space.qdy"}));

        holder.kill();
        QVERIFY(holder.waitForFinished(10000));
        QVERIFY(dbManager::writeScaleSpaceFile(file, equalDivision(6)));
        QCOMPARE(folderListing(folder.path()), QStringList{"space.qdy"});
    }

    void readReasons_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("sql"); // run by the sqlite3 command; "bytes:" writes the rest
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing.qdy" << QString() << "no such file";
        QTest::newRow("folder") << "folder.qdy" << QString() << "a folder, not a file";
        QTest::newRow("empty file") << "empty.qdy" << "bytes:" << "not a scale-space file";
        QTest::newRow("text") << "text.qdy" << "bytes:row_id,col_id,value\n0,0,2\n" << "not a scale-space file";
        QTest::newRow("other database") << "other.qdy" << "CREATE TABLE notes (text TEXT);" << "not a scale-space file";
        QTest::newRow("unreadable value") << "value.qdy"
                                          << "CREATE TABLE matrix (row_id INTEGER, col_id INTEGER, value TEXT, "
                                             "PRIMARY KEY (row_id, col_id)); INSERT INTO matrix VALUES (0, 0, 'abc');"
                                          << "holds an unreadable value";
        QTest::newRow("not triangular") << "shape.qdy"
                                        << "CREATE TABLE matrix (row_id INTEGER, col_id INTEGER, value TEXT, "
                                           "PRIMARY KEY (row_id, col_id)); INSERT INTO matrix VALUES (0, 0, '1.5'), (1, 2, '2');"
                                        << "not a triangular table of intervals";
        QTest::newRow("no intervals") << "nothing.qdy"
                                      << "CREATE TABLE matrix (row_id INTEGER, col_id INTEGER, value TEXT, "
                                         "PRIMARY KEY (row_id, col_id));"
                                      << "holds no intervals";
        QTest::newRow("size 0") << "zero.qdy"
                                << "CREATE TABLE matrix (row_id INTEGER, col_id INTEGER, value TEXT, "
                                   "PRIMARY KEY (row_id, col_id)); INSERT INTO matrix VALUES (0, 0, '0');"
                                << "holds a size that is not a positive number";
    }

    void readReasons()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, sql);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(fileName);
        if (fileName == QLatin1String("folder.qdy")) {
            QVERIFY(QDir(folder.path()).mkdir(fileName));
        } else if (sql.startsWith(QLatin1String("bytes:"))) {
            QVERIFY(writeFile(file, sql.mid(6).toUtf8()));
        } else if (!sql.isEmpty()) {
            bool ok = false;
            runSqlite(file, sql, &ok);
            QVERIFY(ok);
        }
        const QStringList before = folderListing(folder.path());
        const QByteArray bytes = fileBytes(file);

        SizePattern pattern{{3.0L}};
        QString error;
        QVERIFY(!dbManager::readScaleSpaceFile(file, pattern, &error));
        QCOMPARE(error, reason);
        QVERIFY(sameBits(pattern, SizePattern{{3.0L}}));
        QCOMPARE(folderListing(folder.path()), before);
        QCOMPARE(fileBytes(file), bytes);

        // The same reason from the read-only open wherever it is the open that fails.
        error.clear();
        if (!dbManager::openDatabaseReadOnly(file, &error))
            QCOMPARE(error, reason);
    }

    void readNeedsReadPermission()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("private.qdy"));
        QVERIFY(dbManager::writeScaleSpaceFile(file, equalDivision(5)));
        QVERIFY(QFile::setPermissions(file, QFile::Permissions()));

        const HelperRun run = runHelper({"read", file}, true);

        QCOMPARE(run.status, 1);
        QCOMPARE(run.err, QStringLiteral("cannot be read (permission denied)"));
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(runHelper({"read", file}).out, QStringLiteral("notes 5"));
    }

    void hotJournalIsRolledBackOnRead()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("cut.qdy"));
        const SizePattern saved = equalDivision(7);
        QVERIFY(dbManager::writeScaleSpaceFile(file, saved));
        // An in-place save of a large space killed before its commit.
        QVERIFY(makeHotJournal(file));
        QCOMPARE(folderListing(folder.path()), QStringList({"cut.qdy", "cut.qdy-journal"}));

        QString error;
        const SizePattern found = readBack(file, &error);
        QVERIFY2(sameBits(found, saved), qPrintable(error + QLatin1Char(' ') + describe(found).left(200)));
        // SQLite played the journal back and deleted it; the file is whole again.
        QCOMPARE(folderListing(folder.path()), QStringList{"cut.qdy"});
        QCOMPARE(runSqlite(file, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        const QByteArray bytes = fileBytes(file);
        QVERIFY(sameBits(readBack(file), saved));
        QCOMPARE(fileBytes(file), bytes);
    }

    void writeOverCutOffSaveFinishesItFirst()
    {
        // The old file's journal must not be played back into the new file.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("cut.qdy"));
        QVERIFY(dbManager::writeScaleSpaceFile(file, equalDivision(7)));
        QVERIFY(makeHotJournal(file));

        QString error;
        QVERIFY2(dbManager::writeScaleSpaceFile(file, equalDivision(12), &error), qPrintable(error));

        QCOMPARE(folderListing(folder.path()), QStringList{"cut.qdy"});
        QVERIFY2(sameBits(readBack(file, &error), equalDivision(12)), qPrintable(error));
        QCOMPARE(runSqlite(file, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));

        // Beside an empty file a journal is a leftover: it goes, and the file is written.
        const QString empty = folder.filePath(QStringLiteral("empty.qdy"));
        QVERIFY(writeFile(empty, QByteArray()));
        QVERIFY(writeFile(empty + QStringLiteral("-journal"), QByteArray::fromHex("d9d505f920a163d7") + QByteArray(1000, 'x')));
        QVERIFY2(dbManager::writeScaleSpaceFile(empty, equalDivision(5), &error), qPrintable(error));
        QCOMPARE(folderListing(folder.path()), QStringList({"cut.qdy", "empty.qdy"}));
        QVERIFY(sameBits(readBack(empty), equalDivision(5)));
    }

    void hotJournalOfProtectedFileIsReported()
    {
        // Rolling back needs to write the file; without that right the reader says why.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("cut.qdy"));
        QVERIFY(dbManager::writeScaleSpaceFile(file, equalDivision(7)));
        QVERIFY(makeHotJournal(file));
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QByteArray bytes = fileBytes(file);

        const HelperRun run = runHelper({"read", file}, true);

        QCOMPARE(run.status, 1);
        QCOMPARE(run.err, QStringLiteral("an interrupted save cannot be rolled back (permission denied)"));
        QCOMPARE(fileBytes(file), bytes);
        QCOMPARE(folderListing(folder.path()), QStringList({"cut.qdy", "cut.qdy-journal"}));
    }

    void walFileIsReadWithoutSideFiles()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("wal.qdy"));
        QVERIFY(dbManager::writeScaleSpaceFile(file, equalDivision(12)));
        // Another SQLite program switches the file to WAL mode, which stays in the file.
        QCOMPARE(runSqlite(file, QStringLiteral("PRAGMA journal_mode = WAL")), QStringLiteral("wal"));
        QCOMPARE(folderListing(folder.path()), QStringList{"wal.qdy"});
        const QByteArray bytes = fileBytes(file);
        QCOMPARE(int(bytes.at(18)), 2);

        QString error;
        QVERIFY2(sameBits(readBack(file, &error), equalDivision(12)), qPrintable(error));
        {
            const auto database = dbManager::openDatabaseReadOnly(file, &error);
            QVERIFY2(database, qPrintable(error));
            bool ok = false;
            QVERIFY(sameBits(database->loadPattern(&ok), equalDivision(12)));
            QCOMPARE(folderListing(folder.path()), QStringList{"wal.qdy"});
        }
        QCOMPARE(folderListing(folder.path()), QStringList{"wal.qdy"});
        QCOMPARE(fileBytes(file), bytes);
    }

    void walOfKilledWriterIsCheckpointedOnRead()
    {
        // Another SQLite program commits into the write-ahead log and is killed before it
        // checkpoints: the committed content is the last saved one and must be read.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("wal.qdy"));
        QVERIFY(dbManager::writeScaleSpaceFile(file, equalDivision(5)));
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file});
        QVERIFY(sqlite.waitForStarted());
        sqlite.write("PRAGMA journal_mode = WAL;\nDELETE FROM matrix;\n"
                     "INSERT INTO matrix VALUES (0, 0, '3.0e+00');\nSELECT 'committed';\n");
        QByteArray output;
        while (!output.contains("committed") && sqlite.waitForReadyRead(30000))
            output += sqlite.readAllStandardOutput();
        QVERIFY2(output.contains("committed"), output.constData());
        ::kill(static_cast<pid_t>(sqlite.processId()), SIGKILL);
        QVERIFY(sqlite.waitForFinished(30000));
        QVERIFY(QFileInfo(file + QStringLiteral("-wal")).size() > 0);

        QString error;
        QVERIFY2(sameBits(readBack(file, &error), SizePattern{{3.0L}}), qPrintable(error));
        // The log is in the file now, and the reader leaves nothing beside it.
        QCOMPARE(folderListing(folder.path()), QStringList{"wal.qdy"});
        QVERIFY(sameBits(readBack(file), SizePattern{{3.0L}}));
    }

    void readLeavesFileAsItWas()
    {
        // A plain read: not one byte changes and nothing appears beside the file, also for a
        // name that needs escaping in an SQLite URI.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("odd name?#%20&.qdy"));
        QVERIFY(dbManager::writeScaleSpaceFile(file, equalDivision(12)));
        const QByteArray bytes = fileBytes(file);
        QString error;
        QVERIFY2(sameBits(readBack(file, &error), equalDivision(12)), qPrintable(error));
        QCOMPARE(fileBytes(file), bytes);
        QCOMPARE(folderListing(folder.path()), QStringList{QFileInfo(file).fileName()});
    }
};

QTEST_GUILESS_MAIN(TestDbManager)
#include "tst_dbmanager.moc"
