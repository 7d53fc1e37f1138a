#ifndef DBCURRNET_H
#define DBCURRNET_H

#include "globals.h"

#include <QSqlDatabase>
#include <QString>

#include <vector>

/// One open scale-space file: an SQLite database whose table `matrix`
/// (row_id, col_id, value) holds a size pattern, one record per cell, each value
/// as 22-significant-digit scientific text that reads back bit for bit. An optional
/// table `weights` of the same layout holds the weights the user typed.
///
/// Every object has its own uniquely named Qt SQL connection, so the same file may be
/// open several times at once. Qt loads the SQLite driver as a plugin, which needs a
/// QCoreApplication. Use on the thread that created the object only.
class dbCurrnet
{
public:
    enum class OpenMode {
        /// Creates a missing file and the `matrix` table; needed for saving.
        ReadWrite,
        /// Reads without changing the file or leaving anything beside it: a missing file, or
        /// one without a `matrix` table, is refused by open(). The one exception is a save that
        /// was cut off before its commit: its journal is rolled back first, as any SQLite
        /// program would, so that the last saved content is read.
        ReadOnly,
        /// A fresh file for a complete write that is renamed into place afterwards: the file
        /// must be missing or empty. Writes without a rollback journal, as a cut-off write
        /// leaves only this file, never the target, in a bad state.
        NewFile,
    };

    /// Cells whose row_id + col_id reach this bound are refused on both saving and
    /// loading: no scale space has that many notes, and a hostile file must not make
    /// the loader allocate without bound.
    static constexpr int maxNoteCount = dbUtils::maxNoteCount;

    /// Whether another connection, in this program or another, holds the write lock of the
    /// existing file at path: replacing the file then would pull it from under that writer.
    static bool isWriteLocked(const QString& path);

    explicit dbCurrnet(const QString& filePath, OpenMode mode = OpenMode::ReadWrite);
    ~dbCurrnet();
    dbCurrnet(const dbCurrnet&) = delete;
    dbCurrnet& operator=(const dbCurrnet&) = delete;

    /// Opens the connection and makes sure the table exists (read-write) or is there
    /// (read-only). False for an empty path, a file that is not an SQLite database,
    /// a missing folder, or a missing driver; the file is then left as it was.
    bool open();
    /// CREATE TABLE IF NOT EXISTS matrix (with the primary key row_id, col_id); false on failure.
    bool createTables();
    /// Replaces the whole table with pattern in one transaction, and the table `weights`
    /// with weights (the same layout: entry c of row r is the weight between notes r and
    /// r + c + 1); without weights the file gets no `weights` table. Returns false, with the
    /// previous content kept, when any statement fails (a read-only file, for example)
    /// or when the pattern holds a value or cell the loader would refuse
    /// (not finite, or beyond maxNoteCount).
    bool savePattern(const std::vector<std::vector<long double>>& pattern,
                     const std::vector<std::vector<long double>>& weights = {});
    /// Reads the whole table; gaps read as 0. On a failed query, a value that is not a
    /// finite number, or a negative or too large row_id/col_id, returns an empty
    /// pattern and sets *ok to false: such a file is unreadable as a whole.
    std::vector<std::vector<long double>> loadPattern(bool* ok = nullptr);
    /// Reads the typed weights as loadPattern reads the sizes; a file without a `weights`
    /// table has none and gives an empty pattern with *ok true.
    std::vector<std::vector<long double>> loadWeights(bool* ok = nullptr);

    QString getFilePath() const;
    QString getConnectionName() const;
    /// Why the last open() or savePattern() failed, as a short lowercase reason ("no such
    /// file", "not a scale-space file", "permission denied", ...); empty after a success.
    QString getError() const;

private:
    QString filePath;
    QString connectionName;
    QSqlDatabase database;
    OpenMode mode;
    QString error;

    bool openReadOnly();
    std::vector<std::vector<long double>> loadCells(const QString& table, bool* ok);
};

#endif // DBCURRNET_H
