#include "dbcurrnet.h"

#include "numberformat.h"

#include "dbutils.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace {

using SizePattern = std::vector<std::vector<long double>>;

// 21 decimals in scientific notation: 22 significant digits, enough to give back
// every 64-bit-significand value exactly.
constexpr int storedDecimals = 21;

bool cellInBounds(const std::size_t& row, const std::size_t& column)
{
    return row + column < static_cast<std::size_t>(dbCurrnet::maxNoteCount);
}

/// Whatever is saved must load again; otherwise a save would replace a readable file
/// with an unreadable one.
bool isStorable(const SizePattern& pattern)
{
    for (std::size_t row = 0; row < pattern.size(); ++row) {
        for (std::size_t column = 0; column < pattern[row].size(); ++column) {
            if (!cellInBounds(row, column) || !std::isfinite(pattern[row][column]))
                return false;
        }
    }
    return true;
}

/// The statement that makes a table of cells: `matrix` for the sizes, `weights` for typed weights.
QString createTableStatement(const QString& table)
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ("
                          "row_id INTEGER, col_id INTEGER, value TEXT, "
                          "PRIMARY KEY (row_id, col_id))")
        .arg(table);
}

bool writeCells(const QSqlDatabase& database, const QString& table, const SizePattern& pattern, QSqlError& failure)
{
    QSqlQuery query(database);
    const auto fail = [&]() {
        failure = query.lastError();
        return false;
    };
    if (!query.exec(QStringLiteral("DELETE FROM %1").arg(table)))
        return fail();
    if (!query.prepare(QStringLiteral("INSERT INTO %1 (row_id, col_id, value) VALUES (?, ?, ?)").arg(table)))
        return fail();
    for (std::size_t row = 0; row < pattern.size(); ++row) {
        for (std::size_t column = 0; column < pattern[row].size(); ++column) {
            query.bindValue(0, static_cast<int>(row));
            query.bindValue(1, static_cast<int>(column));
            query.bindValue(2, ldtqs(pattern[row][column], storedDecimals, true));
            if (!query.exec())
                return fail();
        }
    }
    return true;
}

/// What the first bytes of a file say about it.
struct FileHeader
{
    bool readable = false;
    int readError = 0;
    /// Starts with the SQLite 3 header. SQLite's own check is not enough: it silently
    /// overwrites some files it cannot read, a one-byte file for instance, and takes an empty
    /// file for an empty database. An empty file is no scale space; opening must not turn it
    /// into one.
    bool isDatabase = false;
    /// The database is in WAL mode: the file format's write and read versions at offsets 18
    /// and 19 of the database header are 2 for WAL and 1 for the rollback journal (SQLite's
    /// "Database File Format").
    bool isWal = false;
};

FileHeader readHeader(const QString& path)
{
    FileHeader header;
    // POSIX calls, for the errno that tells a protected file from a damaged one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        header.readError = errno;
        return header;
    }
    char bytes[20] = {};
    ssize_t got = 0;
    while (got < static_cast<ssize_t>(sizeof bytes)) {
        const ssize_t n = ::read(fd, bytes + got, sizeof bytes - static_cast<std::size_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            header.readError = errno;
            ::close(fd);
            return header;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    header.readable = true;
    static const QByteArray magic("SQLite format 3\0", 16);
    header.isDatabase = got == static_cast<ssize_t>(sizeof bytes) && QByteArray(bytes, 16) == magic;
    header.isWal = header.isDatabase && (bytes[18] == 2 || bytes[19] == 2);
    return header;
}

/// The file as an SQLite URI filename with the given query parameters ("file:" URIs,
/// SQLite's "Uniform Resource Identifiers"): the path is percent-encoded, so '?' and '#' in a
/// file name stay part of it.
QString sqliteUri(const QString& path, const QString& query)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

/// A short reason for a failed statement or open, from SQLite's (extended) result code.
QString sqliteReason(const QSqlError& sqlError, const QString& otherwise)
{
    bool ok = false;
    const int code = sqlError.nativeErrorCode().toInt(&ok);
    if (!ok)
        return otherwise;
    switch (code & 0xff) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return QStringLiteral("the file is in use by another program");
    case 8: // SQLITE_READONLY, also SQLITE_READONLY_ROLLBACK (776)
    case 23: // SQLITE_AUTH
        return QStringLiteral("permission denied");
    case 10: // SQLITE_IOERR
        return QStringLiteral("an input/output error");
    case 11: // SQLITE_CORRUPT
        return QStringLiteral("the file is damaged");
    case 13: // SQLITE_FULL
        return QStringLiteral("the disk is full");
    case 26: // SQLITE_NOTADB
        return QStringLiteral("not a scale-space file");
    default:
        return otherwise;
    }
}

/// Opens a connection of its own on the file, reads from it and closes it again, so that
/// SQLite finishes what an interrupted writer left beside the file:
/// - a hot rollback journal: "before reading from a database file, SQLite always checks to see
///   if that database file has a hot journal. If the file does have a hot journal, then the
///   journal is rolled back before the file is read" ("File Locking And Concurrency In SQLite
///   Version 3", section 4.1), and the journal is deleted after the playback ("Atomic Commit In
///   SQLite", section 4.5). A read-only connection cannot do that and fails with
///   SQLITE_READONLY_ROLLBACK ("Result and Error Codes"), hence the writable connection.
/// - a write-ahead log: the last connection to close runs a checkpoint into the file and
///   then deletes the -wal and -shm files ("WAL-mode File Format").
/// A journal whose writer is still at work is not hot: SQLite leaves it alone.
/// The file must exist: mode=rw never creates it.
bool finishInterruptedWrite(const QString& path, QString& reason)
{
    const QString connection = QUuid::createUuid().toString(QUuid::WithBraces);
    bool ok = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(sqliteUri(path, QStringLiteral("mode=rw")));
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        if (database.open()) {
            QSqlQuery query(database);
            ok = query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && query.next();
            if (!ok)
                reason = sqliteReason(query.lastError(), QStringLiteral("not a scale-space file"));
        } else {
            reason = sqliteReason(database.lastError(), QStringLiteral("cannot be opened"));
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!ok && reason == QLatin1String("permission denied"))
        reason = QStringLiteral("an interrupted save cannot be rolled back (permission denied)");
    return ok;
}

bool hasInterruptedWrite(const QString& path, const bool& isWal)
{
    const QFileInfo journal(path + QStringLiteral("-journal"));
    // An empty journal (journal_mode=TRUNCATE) holds nothing to roll back.
    if (journal.isFile() && journal.size() > 0)
        return true;
    return isWal && QFileInfo::exists(path + QStringLiteral("-wal"));
}

bool readIndex(const QVariant& field, int& index)
{
    if (field.isNull())
        return false;
    bool ok = false;
    const qlonglong value = field.toLongLong(&ok);
    if (!ok || value < 0 || value >= dbCurrnet::maxNoteCount)
        return false;
    index = static_cast<int>(value);
    return true;
}

/// One record of `matrix`; false when it cannot belong to a size pattern.
bool readCell(const QSqlQuery& query, int& row, int& column, long double& value)
{
    if (!readIndex(query.value(0), row) || !readIndex(query.value(1), column) || !cellInBounds(row, column))
        return false;
    const QVariant text = query.value(2);
    // The longest leading number counts; text after it is ignored.
    return !text.isNull() && readLongDouble(text.toString(), value, false) && std::isfinite(value);
}

} // namespace

bool dbCurrnet::isWriteLocked(const QString& path)
{
    const QString connection = QUuid::createUuid().toString(QUuid::WithBraces);
    bool locked = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(sqliteUri(path, QStringLiteral("mode=rw")));
        // Asked once: a writer at work is an answer, not something to wait for.
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=0"));
        if (database.open()) {
            QSqlQuery query(database);
            // Taking the write lock writes nothing; SQLITE_BUSY (5) means someone else holds it.
            if (query.exec(QStringLiteral("BEGIN IMMEDIATE")))
                query.exec(QStringLiteral("ROLLBACK"));
            else
                locked = query.lastError().nativeErrorCode() == QLatin1String("5");
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return locked;
}


dbCurrnet::dbCurrnet(const QString& filePath, OpenMode mode)
    : filePath(filePath), connectionName(QUuid::createUuid().toString(QUuid::WithBraces)), mode(mode)
{
}

dbCurrnet::~dbCurrnet()
{
    database.close();
    // No handle may be alive when the connection is removed from the registry.
    database = QSqlDatabase();
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);
}

bool dbCurrnet::open()
{
    if (database.isOpen())
        return true;
    error.clear();
    // SQLite reads an empty name as a private temporary database: a save would seem to succeed.
    if (filePath.isEmpty()) {
        error = QStringLiteral("no file name");
        return false;
    }
    if (mode == OpenMode::ReadOnly)
        return openReadOnly();

    const QFileInfo info(filePath);
    if (info.isDir()) {
        error = QStringLiteral("a folder has that name");
        return false;
    }
    if (info.exists() && !info.isFile()) {
        error = QStringLiteral("not a scale-space file");
        return false;
    }
    if (mode == OpenMode::NewFile && info.exists() && info.size() != 0) {
        error = QStringLiteral("the file is not new");
        return false;
    }
    if (mode == OpenMode::ReadWrite && info.exists()) {
        const FileHeader header = readHeader(filePath);
        if (!header.readable) {
            error = dbUtils::systemErrorReason(header.readError);
            return false;
        }
        if (!header.isDatabase) {
            error = QStringLiteral("not a scale-space file");
            return false;
        }
    } else if (!info.exists() && !info.absoluteDir().exists()) {
        error = QStringLiteral("the folder does not exist");
        return false;
    }

    database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    database.setDatabaseName(filePath);
    if (!database.open()) {
        error = sqliteReason(database.lastError(), QStringLiteral("cannot be opened"));
        return false;
    }
    if (mode == OpenMode::NewFile) {
        // The new file is only renamed into place once complete and flushed, so no journal
        // and no sync of SQLite's own are needed while it is written.
        QSqlQuery query(database);
        if (!query.exec(QStringLiteral("PRAGMA journal_mode = OFF")) || !query.exec(QStringLiteral("PRAGMA synchronous = OFF"))) {
            error = sqliteReason(query.lastError(), QStringLiteral("writing failed"));
            database.close();
            return false;
        }
    }
    if (!createTables()) {
        database.close();
        return false;
    }
    return true;
}

bool dbCurrnet::openReadOnly()
{
    const QFileInfo info(filePath);
    if (!info.exists()) {
        error = QStringLiteral("no such file");
        return false;
    }
    if (info.isDir()) {
        error = QStringLiteral("a folder, not a file");
        return false;
    }
    // Anything but a regular file (a pipe, a device) is no scale space and might block a read.
    if (!info.isFile()) {
        error = QStringLiteral("not a scale-space file");
        return false;
    }
    const FileHeader header = readHeader(filePath);
    if (!header.readable) {
        error = QStringLiteral("cannot be read (%1)").arg(dbUtils::systemErrorReason(header.readError));
        return false;
    }
    if (!header.isDatabase) {
        error = QStringLiteral("not a scale-space file");
        return false;
    }
    if (hasInterruptedWrite(filePath, header.isWal) && !finishInterruptedWrite(filePath, error))
        return false;

    // A read-only connection to a WAL-mode file would create -wal and -shm files beside it.
    // The URI parameter "immutable=1" makes SQLite open the file read-only and skip all file
    // locking and change detection (SQLite's "Uniform Resource Identifiers"), and a WAL-mode
    // file then needs no -wal or -shm file ("WAL-mode File Format"), so nothing is created;
    // with no -wal file left, the database file holds all of the content. A -wal file still
    // there belongs to a program that has the file open: read through it then, as SQLite does.
    const bool immutable = header.isWal && !QFileInfo::exists(filePath + QStringLiteral("-wal"));
    database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    database.setDatabaseName(sqliteUri(filePath, immutable ? QStringLiteral("immutable=1") : QStringLiteral("mode=ro")));
    database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    if (!database.open()) {
        error = sqliteReason(database.lastError(), QStringLiteral("cannot be opened"));
        return false;
    }
    // SQLite reads the file only on the first statement; this also refuses non-databases.
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'matrix'"))) {
        error = sqliteReason(query.lastError(), QStringLiteral("not a scale-space file"));
        if (error == QLatin1String("permission denied"))
            error = QStringLiteral("an interrupted save cannot be rolled back (permission denied)");
        database.close();
        return false;
    }
    if (!query.next()) {
        error = QStringLiteral("not a scale-space file");
        database.close();
        return false;
    }
    return true;
}

bool dbCurrnet::createTables()
{
    if (!database.isOpen())
        return false;
    QSqlQuery query(database);
    if (query.exec(createTableStatement(QStringLiteral("matrix"))))
        return true;
    error = sqliteReason(query.lastError(), QStringLiteral("not a scale-space file"));
    return false;
}

bool dbCurrnet::savePattern(const std::vector<std::vector<long double>>& pattern,
                            const std::vector<std::vector<long double>>& weights)
{
    error.clear();
    if (!database.isOpen()) {
        error = QStringLiteral("the file is not open");
        return false;
    }
    if (!isStorable(pattern)) {
        error = QStringLiteral("a size is not a finite number or there are too many notes");
        return false;
    }
    if (!isStorable(weights)) {
        error = QStringLiteral("a weight is not a finite number or there are too many notes");
        return false;
    }
    // One transaction: an interrupted or refused save keeps the previous content.
    if (!database.transaction()) {
        error = sqliteReason(database.lastError(), QStringLiteral("writing failed"));
        return false;
    }
    QSqlError failure;
    // A file without typed weights has no `weights` table, as files had before there were any.
    const auto writeWeights = [&] {
        QSqlQuery query(database);
        const bool written = query.exec(QStringLiteral("DROP TABLE IF EXISTS weights"))
                             && (weights.empty()
                                 || (query.exec(createTableStatement(QStringLiteral("weights")))
                                     && writeCells(database, QStringLiteral("weights"), weights, failure)));
        if (!written && !failure.isValid())
            failure = query.lastError();
        return written;
    };
    if (!writeCells(database, QStringLiteral("matrix"), pattern, failure) || !writeWeights() || !database.commit()) {
        error = sqliteReason(failure.isValid() ? failure : database.lastError(), QStringLiteral("writing failed"));
        database.rollback();
        return false;
    }
    return true;
}

std::vector<std::vector<long double>> dbCurrnet::loadPattern(bool* ok)
{
    return loadCells(QStringLiteral("matrix"), ok);
}

std::vector<std::vector<long double>> dbCurrnet::loadWeights(bool* ok)
{
    if (ok)
        *ok = false;
    error.clear();
    if (!database.isOpen()) {
        error = QStringLiteral("the file is not open");
        return {};
    }
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'weights'"))) {
        error = sqliteReason(query.lastError(), QStringLiteral("not a scale-space file"));
        return {};
    }
    if (!query.next()) {
        // Written before weights were kept, or without typed weights.
        if (ok)
            *ok = true;
        return {};
    }
    return loadCells(QStringLiteral("weights"), ok);
}

std::vector<std::vector<long double>> dbCurrnet::loadCells(const QString& table, bool* ok)
{
    if (ok)
        *ok = false;
    error.clear();
    if (!database.isOpen()) {
        error = QStringLiteral("the file is not open");
        return {};
    }

    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT row_id, col_id, value FROM %1 ORDER BY row_id, col_id").arg(table))) {
        error = sqliteReason(query.lastError(), QStringLiteral("not a scale-space file"));
        return {};
    }

    SizePattern pattern;
    while (query.next()) {
        int row = 0;
        int column = 0;
        long double value = 0;
        if (!readCell(query, row, column, value)) {
            error = QStringLiteral("holds an unreadable value");
            return {};
        }
        if (static_cast<std::size_t>(row) >= pattern.size())
            pattern.resize(static_cast<std::size_t>(row) + 1);
        std::vector<long double>& cells = pattern[static_cast<std::size_t>(row)];
        if (static_cast<std::size_t>(column) >= cells.size())
            cells.resize(static_cast<std::size_t>(column) + 1, 0.0L);
        cells[static_cast<std::size_t>(column)] = value;
    }
    // next() also ends on a read error, e.g. a damaged page.
    if (query.lastError().isValid()) {
        error = sqliteReason(query.lastError(), QStringLiteral("the file is damaged"));
        return {};
    }

    if (ok)
        *ok = true;
    return pattern;
}

QString dbCurrnet::getFilePath() const
{
    return filePath;
}

QString dbCurrnet::getConnectionName() const
{
    return connectionName;
}

QString dbCurrnet::getError() const
{
    return error;
}
