#ifndef DBMANAGER_H
#define DBMANAGER_H

#include "dbcurrnet.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <vector>

/// The scale-space library: finding, creating and opening scale-space files in the
/// folder dbUtils::databaseDirectory or anywhere else. Every opened file is handed out
/// as an owning pointer whose open() succeeded; an empty pointer means failure.
namespace dbManager {

/// Opens (creating if missing) dir/name.qdy read-write.
std::unique_ptr<dbCurrnet> openDatabase(const QString& name, const QString& dir);
/// Opens (creating if missing) the local file the URL names, as named: no extension is added.
std::unique_ptr<dbCurrnet> openDatabase(const QUrl& url);
/// Opens an existing scale-space file for reading only: nothing is created or changed and
/// nothing is left beside it, and a missing file or one without a `matrix` table gives an
/// empty pointer with a short lowercase reason in *error ("no such file", "not a scale-space
/// file", "cannot be read (permission denied)", ...). A save cut off before its commit is
/// rolled back first, as SQLite does for any program, so the last saved content is read.
std::unique_ptr<dbCurrnet> openDatabaseReadOnly(const QString& path, QString* error = nullptr);

/// Reads a whole scale space: true only for a non-empty triangular pattern of positive
/// sizes. On failure the pattern is left as it was and *error holds a short lowercase reason
/// to follow "Cannot open PATH: " ("no such file", "not a scale-space file", "holds an
/// unreadable value", "not a triangular table of intervals", "holds no intervals", ...).
bool readScaleSpaceFile(const QString& path, std::vector<std::vector<long double>>& pattern,
                        QString* error = nullptr);
/// The same, also giving the weights the user typed, in the layout of the sizes; empty for a
/// file that holds none. A file whose weights do not fit its sizes ("holds weights that do not
/// fit its intervals") is refused as a whole.
bool readScaleSpaceFile(const QString& path, std::vector<std::vector<long double>>& pattern,
                        std::vector<std::vector<long double>>& weights, QString* error = nullptr);

/// Writes a complete scale-space file at exactly path (no extension is added): into a new
/// file in the same folder, flushed to disk, then renamed over path. A failure, or a crash at
/// any moment, leaves the old file or no file, never an empty or partial one, and a failure
/// leaves no other file behind. An existing empty file is a valid target; a write-protected
/// file is not replaced. The replaced file's permissions are kept. Refuses (false, nothing
/// written) a pattern that readScaleSpaceFile would refuse. On failure *error holds a short
/// lowercase reason to follow "Cannot save PATH: " ("the folder does not exist", "a folder has
/// that name", "permission denied", "a size is not a positive finite number", ...).
bool writeScaleSpaceFile(const QString& path, const std::vector<std::vector<long double>>& pattern,
                         QString* error = nullptr);
/// The same with the weights the user typed (empty: none, and the file holds no weights table);
/// weights that do not fit the sizes are refused ("the weights do not fit the intervals").
bool writeScaleSpaceFile(const QString& path, const std::vector<std::vector<long double>>& pattern,
                         const std::vector<std::vector<long double>>& weights, QString* error = nullptr);

/// Creates (or just opens) the library file of that name and closes it again.
bool createDatabase(const QString& name);
bool createDatabase(const QUrl& url);

/// Names of the scale-space files in the library folder (or in dir), without the
/// extension, sorted by name ignoring case.
QStringList databases();
QStringList databases(const QString& dir);

/// Creates the library folder and rewrites the seven built-in scale spaces there.
void initialise();

} // namespace dbManager

#endif // DBMANAGER_H
