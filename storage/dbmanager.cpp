#include "dbmanager.h"

#include "dbutils.h"
#include "interval.h"
#include "targetfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using SizePattern = std::vector<std::vector<long double>>;

std::unique_ptr<dbCurrnet> openFile(const QString& path, dbCurrnet::OpenMode mode, QString* error = nullptr)
{
    auto database = std::make_unique<dbCurrnet>(path, mode);
    if (!database->open()) {
        if (error)
            *error = database->getError();
        return nullptr;
    }
    return database;
}

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

enum class PatternProblem { None, Empty, TooManyNotes, NotTriangular, BadSize };

/// Whether a pattern can be a scale space: the same rules for what is written and what is read,
/// so that every file written can be read back.
PatternProblem checkPattern(const SizePattern& pattern)
{
    if (pattern.empty())
        return PatternProblem::Empty;
    if (pattern.size() > static_cast<std::size_t>(dbUtils::maxNoteCount))
        return PatternProblem::TooManyNotes;
    if (!isTriangular(pattern))
        return PatternProblem::NotTriangular;
    for (const auto& row : pattern) {
        for (const long double size : row) {
            if (!std::isfinite(size) || !(size > 0))
                return PatternProblem::BadSize;
        }
    }
    return PatternProblem::None;
}

/// Typed weights go with the sizes: one for every pair of notes, none below 0.
bool weightsFit(const SizePattern& weights, const SizePattern& pattern)
{
    if (weights.empty())
        return true;
    if (weights.size() != pattern.size() || !isTriangular(weights))
        return false;
    for (const auto& row : weights) {
        for (const long double weight : row) {
            if (!std::isfinite(weight) || !(weight >= 0))
                return false;
        }
    }
    return true;
}

QByteArray localName(const QString& path)
{
    return QFile::encodeName(path);
}

/// A rollback journal SQLite would play back into the file (its first byte is not zero once
/// it is synced, "Database File Format", section on the rollback journal) or a write-ahead log.
bool hasJournalOrLog(const QString& path)
{
    QFile journal(path + QStringLiteral("-journal"));
    char first = 0;
    if (journal.open(QIODevice::ReadOnly) && journal.getChar(&first) && first != 0)
        return true;
    return QFileInfo::exists(path + QStringLiteral("-wal"));
}

/// Removes what SQLite may have left beside a file, and the file itself if asked.
void removeSibling(const QString& path, const bool& withFile = true)
{
    for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    if (withFile)
        QFile::remove(path);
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

std::unique_ptr<dbCurrnet> openDatabaseReadOnly(const QString& path, QString* error)
{
    return openFile(path, dbCurrnet::OpenMode::ReadOnly, error);
}

bool readScaleSpaceFile(const QString& path, std::vector<std::vector<long double>>& pattern, QString* error)
{
    SizePattern weights;
    return readScaleSpaceFile(path, pattern, weights, error);
}

bool readScaleSpaceFile(const QString& path, std::vector<std::vector<long double>>& pattern,
                        std::vector<std::vector<long double>>& weights, QString* error)
{
    const std::unique_ptr<dbCurrnet> database = openDatabaseReadOnly(path, error);
    if (!database)
        return false;
    bool ok = false;
    SizePattern loaded = database->loadPattern(&ok);
    if (!ok)
        return fail(error, database->getError());
    SizePattern loadedWeights = database->loadWeights(&ok);
    if (!ok)
        return fail(error, database->getError());
    switch (checkPattern(loaded)) {
    case PatternProblem::None:
        break;
    case PatternProblem::Empty:
        return fail(error, QStringLiteral("holds no intervals"));
    case PatternProblem::TooManyNotes:
    case PatternProblem::NotTriangular:
        return fail(error, QStringLiteral("not a triangular table of intervals"));
    case PatternProblem::BadSize:
        return fail(error, QStringLiteral("holds a size that is not a positive number"));
    }
    if (!weightsFit(loadedWeights, loaded))
        return fail(error, QStringLiteral("holds weights that do not fit its intervals"));
    pattern = std::move(loaded);
    weights = std::move(loadedWeights);
    return true;
}

bool writeScaleSpaceFile(const QString& path, const std::vector<std::vector<long double>>& pattern, QString* error)
{
    return writeScaleSpaceFile(path, pattern, {}, error);
}

bool writeScaleSpaceFile(const QString& path, const std::vector<std::vector<long double>>& pattern,
                         const std::vector<std::vector<long double>>& weights, QString* error)
{
    switch (checkPattern(pattern)) {
    case PatternProblem::None:
        break;
    case PatternProblem::Empty:
        return fail(error, QStringLiteral("the scale space holds no intervals"));
    case PatternProblem::TooManyNotes:
        return fail(error, QStringLiteral("a scale space has at most %1 notes").arg(dbUtils::maxNoteCount));
    case PatternProblem::NotTriangular:
        return fail(error, QStringLiteral("the sizes do not form a triangular table"));
    case PatternProblem::BadSize:
        return fail(error, QStringLiteral("a size is not a positive finite number"));
    }
    if (!weightsFit(weights, pattern))
        return fail(error, QStringLiteral("the weights do not fit the intervals"));
    if (path.isEmpty())
        return fail(error, QStringLiteral("no file name"));

    targetFile::Target target;
    if (!targetFile::resolve(path, target, error))
        return false;
    const QString& targetPath = target.path;
    const QString& folder = target.folder;
    const bool replacing = target.exists;

    // A journal or log beside the old file belongs to the old file, but SQLite finds them by
    // name and would play them back into the new one. An interrupted write is therefore
    // finished first (the read-only open rolls it back), so the old file stays whole until
    // the rename; beside an empty file they are only leftovers. What is still there after
    // that belongs to a program at work on the file.
    if (replacing && hasJournalOrLog(targetPath)) {
        if (target.size == 0)
            removeSibling(targetPath, false);
        else
            openDatabaseReadOnly(targetPath);
        if (hasJournalOrLog(targetPath))
            return fail(error, QStringLiteral("the file is in use by another program"));
    }
    if (replacing && target.size > 0 && dbCurrnet::isWriteLocked(targetPath))
        return fail(error, QStringLiteral("the file is in use by another program"));

    targetFile::removeLeftovers(target);
    targetFile::SiblingFile sibling;
    int errorNumber = 0;
    if (!sibling.create(target, errorNumber))
        return fail(error, dbUtils::systemErrorReason(errorNumber));
    const QString& newFile = sibling.path();

    QString reason;
    {
        dbCurrnet database(newFile, dbCurrnet::OpenMode::NewFile);
        if (!database.open() || !database.savePattern(pattern, weights)) {
            reason = database.getError();
            // SQLite may report a full disk only as a failed write.
            if (targetFile::isDiskFull(folder))
                reason = dbUtils::systemErrorReason(ENOSPC);
            else if (reason.isEmpty())
                reason = QStringLiteral("writing failed");
        }
    }
    if (reason.isEmpty() && !targetFile::syncToDisk(newFile, false))
        reason = dbUtils::systemErrorReason(errno);
    if (reason.isEmpty() && replacing && ::chmod(localName(newFile).constData(), target.mode) != 0)
        reason = dbUtils::systemErrorReason(errno);
    if (reason.isEmpty() && ::rename(localName(newFile).constData(), localName(targetPath).constData()) != 0)
        reason = dbUtils::systemErrorReason(errno);
    if (!reason.isEmpty()) {
        sibling.remove();
        return fail(error, reason);
    }
    // The rename itself is on the disk only once the folder is.
    targetFile::syncToDisk(folder, true);
    return true;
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
