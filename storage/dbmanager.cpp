#include "dbmanager.h"

#include "dbutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

std::unique_ptr<dbCurrnet> openFile(const QString& path, dbCurrnet::OpenMode mode)
{
    auto database = std::make_unique<dbCurrnet>(path, mode);
    if (!database->open())
        return nullptr;
    return database;
}

} // namespace

namespace dbManager {

std::unique_ptr<dbCurrnet> openDatabase(const QString& name, const QString& dir)
{
    return openFile(dbUtils::makeUrlString(name, dir), dbCurrnet::OpenMode::ReadWrite);
}

std::unique_ptr<dbCurrnet> openDatabase(const QUrl& url)
{
    // A URL that names no local file gives an empty path, which open() refuses.
    return openFile(url.toLocalFile(), dbCurrnet::OpenMode::ReadWrite);
}

std::unique_ptr<dbCurrnet> openDatabaseReadOnly(const QString& path)
{
    return openFile(path, dbCurrnet::OpenMode::ReadOnly);
}

bool createDatabase(const QString& name)
{
    return openDatabase(name, dbUtils::databaseDirectory) != nullptr;
}

bool createDatabase(const QUrl& url)
{
    return openDatabase(url) != nullptr;
}

QStringList databases()
{
    return databases(dbUtils::databaseDirectory);
}

QStringList databases(const QString& dir)
{
    const QString suffix = QLatin1Char('.') + dbUtils::filetypeName;
    QStringList names = QDir(dir).entryList({QLatin1Char('*') + suffix}, QDir::Files);
    for (QString& name : names)
        name.chop(suffix.size());
    return names;
}

void initialise()
{
    QDir().mkpath(dbUtils::databaseDirectory);
    for (const auto& [name, pattern] : dbUtils::initialPatterns()) {
        // A built-in is rewritten whole anyway; an empty leftover of an interrupted start
        // would otherwise be refused for ever.
        const QFileInfo file(dbUtils::makeUrlString(name, dbUtils::databaseDirectory));
        if (file.isFile() && file.size() == 0)
            QFile::remove(file.filePath());
        if (!createDatabase(name))
            continue;
        if (const auto database = openDatabase(name, dbUtils::databaseDirectory))
            database->savePattern(pattern);
    }
}

} // namespace dbManager
