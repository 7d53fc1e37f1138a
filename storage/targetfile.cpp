#include "targetfile.h"

#include "dbutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QByteArray localName(const QString& path)
{
    return QFile::encodeName(path);
}

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// Hidden, named after the target so that a leftover says where it came from, and short
// enough for any file-name limit.
QString siblingStem(const targetFile::Target& target)
{
    return QStringLiteral(".") + target.name.left(64) + QLatin1Char('.');
}

bool writeAll(const int& fd, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += written;
    }
    return true;
}

/// Removes what SQLite may keep beside a file.
void removeJournals(const QString& path)
{
    for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

} // namespace

namespace targetFile {

bool resolve(const QString& path, Target& target, QString* error)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("no file name"));
    // Through a symbolic link to the file it names: renaming over the link would replace the link.
    QFileInfo info(path);
    if (info.isSymLink() && info.exists())
        info = QFileInfo(info.canonicalFilePath());
    target = {};
    target.path = info.absoluteFilePath();
    target.folder = info.absolutePath();
    target.name = info.fileName();
    if (!QFileInfo(target.folder).isDir())
        return fail(error, QStringLiteral("the folder does not exist"));

    struct stat status = {};
    if (::stat(localName(target.path).constData(), &status) != 0) {
        if (errno == ENOENT)
            return true;
        return fail(error, dbUtils::systemErrorReason(errno));
    }
    if (S_ISDIR(status.st_mode))
        return fail(error, QStringLiteral("a folder has that name"));
    // A pipe or a device would become a regular file by the rename, and its reader get nothing.
    if (!S_ISREG(status.st_mode))
        return fail(error, QStringLiteral("not a regular file"));
    // A write-protected file is the user's lock; the rename would get past it, even for its
    // owner, so it is honoured here (also for root, who may write anything).
    if (::access(localName(target.path).constData(), W_OK) != 0 || (status.st_mode & 0222) == 0)
        return fail(error, QStringLiteral("permission denied"));
    target.exists = true;
    target.mode = status.st_mode & 07777;
    target.size = status.st_size;
    return true;
}

SiblingFile::~SiblingFile()
{
    if (lockDescriptor >= 0)
        ::close(lockDescriptor);
}

bool SiblingFile::create(const Target& target, int& errorNumber)
{
    const QString stem = target.folder + QLatin1Char('/') + siblingStem(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate =
            stem + QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".tmp");
        const QByteArray name = localName(candidate);
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            errorNumber = errno;
            return false;
        }
        // Another save may have taken the file for a leftover between its creation and the
        // lock and removed it; then the name no longer leads to this file and another is tried.
        struct stat held = {};
        struct stat named = {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0
            && held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
            filePath = candidate;
            lockDescriptor = fd;
            return true;
        }
        ::close(fd);
    }
    errorNumber = EEXIST;
    return false;
}

void SiblingFile::remove()
{
    if (filePath.isEmpty())
        return;
    removeJournals(filePath);
    QFile::remove(filePath);
}

void removeLeftovers(const Target& target)
{
    const QString stem = siblingStem(target);
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(QRegularExpression::escape(stem)
                                                                         + QStringLiteral("[0-9a-f]{1,8}\\.tmp")));
    const QStringList names = QDir(target.folder).entryList({stem + QStringLiteral("*.tmp")},
                                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QString path = target.folder + QLatin1Char('/') + name;
        const QByteArray local = localName(path);
        struct stat named = {};
        if (::lstat(local.constData(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
            continue;
        const int fd = ::open(local.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held = {};
        // Held while removed, so that a writer that created it just now cannot lock it meanwhile.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_ino == named.st_ino
            && held.st_dev == named.st_dev) {
            removeJournals(path);
            ::unlink(local.constData());
        }
        ::close(fd);
    }
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    Target target;
    if (!resolve(path, target, error))
        return false;
    removeLeftovers(target);

    SiblingFile sibling;
    int errorNumber = 0;
    if (!sibling.create(target, errorNumber))
        return fail(error, dbUtils::systemErrorReason(errorNumber));
    const QByteArray newName = localName(sibling.path());
    const int fd = ::open(newName.constData(), O_WRONLY | O_CLOEXEC);
    bool ok = fd >= 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (ok && target.exists)
        ok = ::fchmod(fd, target.mode) == 0;
    errorNumber = errno;
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        ok = false;
        errorNumber = errno;
    }
    if (ok && ::rename(newName.constData(), localName(target.path).constData()) != 0) {
        ok = false;
        errorNumber = errno;
    }
    if (!ok) {
        sibling.remove();
        return fail(error, dbUtils::systemErrorReason(errorNumber));
    }
    // The rename itself is on the disk only once the folder is.
    syncToDisk(target.folder, true);
    return true;
}

bool syncToDisk(const QString& path, const bool& isFolder)
{
    const int fd = ::open(localName(path).constData(), O_RDONLY | O_CLOEXEC | (isFolder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool isDiskFull(const QString& folder)
{
    struct statvfs space = {};
    return ::statvfs(localName(folder).constData(), &space) == 0 && space.f_bavail == 0;
}

} // namespace targetFile
