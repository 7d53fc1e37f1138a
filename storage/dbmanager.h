#ifndef DBMANAGER_H
#define DBMANAGER_H

#include "dbcurrnet.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

/// The scale-space library: finding, creating and opening scale-space files in the
/// folder dbUtils::databaseDirectory or anywhere else. Every opened file is handed out
/// as an owning pointer whose open() succeeded; an empty pointer means failure.
namespace dbManager {

/// Opens (creating if missing) dir/name.qdy read-write.
std::unique_ptr<dbCurrnet> openDatabase(const QString& name, const QString& dir);
/// Opens (creating if missing) the local file the URL names, as named: no extension is added.
std::unique_ptr<dbCurrnet> openDatabase(const QUrl& url);
/// Opens an existing scale-space file for reading only: nothing is created or changed,
/// and a missing file or one without a `matrix` table gives an empty pointer.
std::unique_ptr<dbCurrnet> openDatabaseReadOnly(const QString& path);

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
