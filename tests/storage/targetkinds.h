#ifndef TARGETKINDS_H
#define TARGETKINDS_H

// Targets a write must not replace, made in a test's own folder: a named pipe, a copy of a
// device node (never the system's /dev), links, write-protected files and folders. Shared by
// the tests of every program that writes files.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace targetKinds {

/// The kinds of target makeTarget() makes; "link to file" is the one a write may go through.
inline QStringList all()
{
    return {"fifo", "device copy", "link to file", "link to device", "read-only file", "read-only folder", "folder"};
}

/// A copy of the node of /dev/full (character device 1, 7): writing to it fails with ENOSPC.
inline bool makeDevice(const QString& path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 7)) == 0;
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

/// Makes a target of kind in folder and returns the path a program is to write to; empty
/// (with the reason in why) when this machine cannot make it (mknod needs the right to).
inline QString makeTarget(const QString& folder, const QString& kind, const QString& fileName, QString& why)
{
    const QString path = folder + '/' + fileName;
    const QByteArray local = QFile::encodeName(path);
    bool made = false;
    if (kind == "fifo") {
        made = ::mkfifo(local.constData(), 0644) == 0;
    } else if (kind == "device copy") {
        made = makeDevice(path);
    } else if (kind == "link to file") {
        made = writeBytes(folder + "/real-" + fileName, "old content\n")
               && QFile::link("real-" + fileName, path);
    } else if (kind == "link to device") {
        made = makeDevice(folder + "/device") && QFile::link("device", path);
    } else if (kind == "read-only file") {
        made = writeBytes(path, "old content\n") && ::chmod(local.constData(), 0444) == 0;
    } else if (kind == "read-only folder") {
        made = QDir(folder).mkdir("locked") && ::chmod(QFile::encodeName(folder + "/locked").constData(), 0555) == 0;
        if (made)
            return folder + "/locked/" + fileName;
    } else if (kind == "folder") {
        made = QDir(folder).mkdir(fileName);
    }
    if (!made)
        why = QStringLiteral("cannot make a %1 here: %2").arg(kind, QString::fromLocal8Bit(std::strerror(errno)));
    return made ? path : QString();
}

/// Every entry below folder (links not followed) with its type, permissions, inode, size,
/// device number and modification time: equal snapshots mean nothing was changed.
inline QMap<QString, QString> snapshot(const QString& folder)
{
    QMap<QString, QString> entries;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QString path = folder + '/' + name;
        struct stat status = {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            continue;
        entries[name] = QStringLiteral("mode %1 inode %2 size %3 device %4 time %5.%6")
                            .arg(status.st_mode, 0, 8)
                            .arg(status.st_ino)
                            .arg(status.st_size)
                            .arg(status.st_rdev)
                            .arg(status.st_mtim.tv_sec)
                            .arg(status.st_mtim.tv_nsec);
        if (S_ISDIR(status.st_mode)) {
            const QMap<QString, QString> inner = snapshot(path);
            for (auto it = inner.begin(); it != inner.end(); ++it)
                entries[name + '/' + it.key()] = it.value();
        }
    }
    return entries;
}

/// The reason a write to a target of kind is refused with; empty where it succeeds.
inline QString refusal(const QString& kind)
{
    if (kind == "link to file")
        return {};
    if (kind == "folder")
        return "a folder has that name";
    if (kind == "read-only file" || kind == "read-only folder")
        return "permission denied";
    return "not a regular file";
}

} // namespace targetKinds

#endif // TARGETKINDS_H
