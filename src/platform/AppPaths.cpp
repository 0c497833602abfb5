/*
 * Settles where the program's files live and keeps other accounts out of them. DataFolder finds
 * the folder, creates it and narrows what it already holds; EmbeddedDatabaseFile builds on it, so
 * merely asking for that path creates the folder too. The temporary folder is separate and lasts
 * for the run.
 */
#include "platform/AppPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>

#include <sys/stat.h>

namespace AppPaths {

namespace {

constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                              QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

void makeTreePrivate(const QString& dir)
{
    MakePrivate(dir);
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry = it.nextFileInfo();
        // A permission change follows a link to its target, which may lie outside the tree, so
        // links are left alone.
        if (!entry.isSymLink())
            MakePrivate(entry.filePath());
    }
}

} // namespace

void MakePrivate(const QString& path)
{
    const QFileDevice::Permissions now = QFile::permissions(path);
    // Writes only when there is a right to remove: 0644 becomes 0600, while 0700 is not touched.
    if (now & kOthers)
        QFile::setPermissions(path, now & ~kOthers);
}

bool MakePrivateFolder(const QString& path)
{
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    // Climbs until a folder exists, putting parents in front: with only /a present, /a/b/c gives
    // /a/b, then /a/b/c, the order mkdir needs.
    for (QString at = folder; !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    // mkdir with 0700 leaves nothing to the umask to widen, and no moment when others could enter.
    for (const QString& dir : missing) {
        // EEXIST is no failure, since another process may have made the folder meanwhile; the
        // final isDir check still rejects a plain file of that name.
        if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(folder).isDir();
}

QString DataFolder()
{
    QString dir = qEnvironmentVariable("HR_DATA_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/禾川2011");
    static QMutex mutex;
    static QString narrowed;
    const QMutexLocker lock(&mutex);
    MakePrivateFolder(dir);
    // The variable is read on each call, so the tree is walked again only when the folder differs
    // from the last one; the mutex guards that memory.
    if (dir != narrowed) {
        makeTreePrivate(dir);
        narrowed = dir;
    }
    return dir;
}

QString EmbeddedDatabaseFile()
{
    return DataFolder() + QStringLiteral("/yuntai.db");
}

QString PrivateTempFolder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/yuntai-XXXXXX"));
    return dir.path();
}

} // namespace AppPaths
