#ifndef TARGETFILE_H
#define TARGETFILE_H

#include <QByteArray>
#include <QString>

/// Whole-file writes that replace a file only once its new content is on the disk: the
/// checks of the target, the hidden new file beside it, and the removal of what a killed
/// write left there.
namespace targetFile {

/// The file a write to a path replaces or creates.
struct Target
{
    /// The absolute path written: a symbolic link's own file, never the link.
    QString path;
    QString folder;
    QString name;
    bool exists = false;
    /// Permission bits and size of the existing file.
    unsigned mode = 0;
    qint64 size = 0;
};

/// Where a write to path goes, and whether it may go there: an existing target must be a
/// regular file (a symbolic link is followed to it) that the user may write and that is not
/// write-protected, even for root. Nothing is changed. On failure *error holds a short lowercase
/// reason ("the folder does not exist", "a folder has that name", "not a regular file",
/// "permission denied", "no file name").
bool resolve(const QString& path, Target& target, QString* error = nullptr);

/// A new empty hidden file beside a target, ".NAME.HEX.tmp". It is locked for as long as this
/// object lives, so that a save of the same target in another process never takes it for the
/// leftover of a killed one. The file itself stays; the caller renames or removes it.
class SiblingFile
{
public:
    SiblingFile() = default;
    SiblingFile(const SiblingFile&) = delete;
    SiblingFile& operator=(const SiblingFile&) = delete;
    ~SiblingFile();

    /// Creates the file with the permissions a new file gets; false with errno in errorNumber.
    bool create(const Target& target, int& errorNumber);
    const QString& path() const { return filePath; }
    /// Removes the file and whatever SQLite left beside it.
    void remove();

private:
    QString filePath;
    int lockDescriptor = -1;
};

/// Removes the hidden files of target that earlier writes killed before their end left behind:
/// only files named as SiblingFile names them, owned by this user and locked by no process,
/// with the journal SQLite keeps beside them. Another program's files never match the name
/// and the lock of a write still at work keeps its file.
void removeLeftovers(const Target& target);

/// Writes bytes as the whole content of path (resolved as resolve() does): into a sibling file,
/// synced to the disk, given the old file's permissions and renamed over it. A failure leaves
/// the old file and no other. On failure *error holds a short lowercase reason.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

/// fsync of a file or a folder: data must be on the disk before a rename makes it the
/// target, and the rename is there only once its folder is.
bool syncToDisk(const QString& path, const bool& isFolder);

/// True when the file system holding folder has no space left for this user: the reason a
/// write failed when a library reports it only as a failure to write.
bool isDiskFull(const QString& folder);

} // namespace targetFile

#endif // TARGETFILE_H
