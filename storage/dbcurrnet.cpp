#include "dbcurrnet.h"

#include "numberformat.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <cmath>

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

bool writeCells(const QSqlDatabase& database, const SizePattern& pattern)
{
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("DELETE FROM matrix")))
        return false;
    if (!query.prepare(QStringLiteral("INSERT INTO matrix (row_id, col_id, value) VALUES (?, ?, ?)")))
        return false;
    for (std::size_t row = 0; row < pattern.size(); ++row) {
        for (std::size_t column = 0; column < pattern[row].size(); ++column) {
            query.bindValue(0, static_cast<int>(row));
            query.bindValue(1, static_cast<int>(column));
            query.bindValue(2, ldtqs(pattern[row][column], storedDecimals, true));
            if (!query.exec())
                return false;
        }
    }
    return true;
}

/// True for a missing file (SQLite makes a new database there) and for a file that starts
/// with the SQLite 3 header. SQLite's own check is not enough: it silently overwrites some
/// files it cannot read, a one-byte file for instance, and takes an empty file for an empty
/// database. An empty file is no scale space; opening must not turn it into one.
bool mayHoldDatabase(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    if (!info.isFile())
        return false;
    QFile file(path);
    static const QByteArray header("SQLite format 3\0", 16);
    return file.open(QIODevice::ReadOnly) && file.read(header.size()) == header;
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
    // SQLite reads an empty name as a private temporary database: a save would seem to succeed.
    if (filePath.isEmpty())
        return false;
    if (mode == OpenMode::ReadOnly && !QFileInfo(filePath).isFile())
        return false;
    if (!mayHoldDatabase(filePath))
        return false;

    database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    database.setDatabaseName(filePath);
    if (mode == OpenMode::ReadOnly)
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!database.open())
        return false;

    if (mode == OpenMode::ReadWrite)
        return createTables();
    // SQLite reads the file only on the first statement; this also refuses non-databases.
    QSqlQuery query(database);
    return query.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'matrix'"))
        && query.next();
}

bool dbCurrnet::createTables()
{
    if (!database.isOpen())
        return false;
    QSqlQuery query(database);
    return query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS matrix ("
                                     "row_id INTEGER, col_id INTEGER, value TEXT, "
                                     "PRIMARY KEY (row_id, col_id))"));
}

bool dbCurrnet::savePattern(const std::vector<std::vector<long double>>& pattern)
{
    if (!database.isOpen() || !isStorable(pattern))
        return false;
    // One transaction: an interrupted or refused save keeps the previous content.
    if (!database.transaction())
        return false;
    if (!writeCells(database, pattern) || !database.commit()) {
        database.rollback();
        return false;
    }
    return true;
}

std::vector<std::vector<long double>> dbCurrnet::loadPattern(bool* ok)
{
    if (ok)
        *ok = false;
    if (!database.isOpen())
        return {};

    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT row_id, col_id, value FROM matrix ORDER BY row_id, col_id")))
        return {};

    SizePattern pattern;
    while (query.next()) {
        int row = 0;
        int column = 0;
        long double value = 0;
        if (!readCell(query, row, column, value))
            return {};
        if (static_cast<std::size_t>(row) >= pattern.size())
            pattern.resize(static_cast<std::size_t>(row) + 1);
        std::vector<long double>& cells = pattern[static_cast<std::size_t>(row)];
        if (static_cast<std::size_t>(column) >= cells.size())
            cells.resize(static_cast<std::size_t>(column) + 1, 0.0L);
        cells[static_cast<std::size_t>(column)] = value;
    }
    // next() also ends on a read error, e.g. a damaged page.
    if (query.lastError().isValid())
        return {};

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
