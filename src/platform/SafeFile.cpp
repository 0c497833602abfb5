#include "platform/SafeFile.h"

#include "platform/AppError.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>

QString WriteFailureReason(int error, const QString& detail)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("磁盘空间不足");
    case EFBIG: return QStringLiteral("文件超过了允许的大小");
#ifdef EDQUOT
    case EDQUOT: return QStringLiteral("超出了磁盘配额");
#endif
    case EACCES:
    case EPERM: return QStringLiteral("没有写入权限");
    case EROFS: return QStringLiteral("磁盘只读");
    case ENOENT: return QStringLiteral("文件夹不存在");
    case EISDIR: return QStringLiteral("同名的文件夹已存在");
    case EIO: return QStringLiteral("磁盘读写出错");
    default: break;
    }
    return detail.isEmpty() ? QStringLiteral("写入出错") : QStringLiteral("写入出错（%1）").arg(detail);
}

QString FileWriteError(const QString& path, int error, const QString& detail)
{
    return QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), WriteFailureReason(error, detail));
}

SafeFile::SafeFile(const QString& path) : path_(path), file_(std::make_unique<QSaveFile>(path))
{
    // Unbuffered: a failed write shows at once instead of in a flush whose result commit() would not see.
    const bool replaces = QFileInfo::exists(path);
    errno = 0;
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(errno);
    // Whatever the program writes holds personal or pay data: a new file is its owner's alone from its
    // first byte, whatever the umask. A file it replaces keeps the rights its owner gave it.
    if (!replaces && !file_->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        fail(errno);
}

SafeFile::~SafeFile() = default;

void SafeFile::write(const char* data, qint64 size)
{
    if (!file_->isOpen())
        throw AppError(FileWriteError(path_, 0, QStringLiteral("文件已关闭")));
    errno = 0;
    if (file_->write(data, size) != size || file_->error() != QFileDevice::NoError)
        fail(errno);
}

void SafeFile::commit()
{
    if (!file_->isOpen())
        throw AppError(FileWriteError(path_, 0, QStringLiteral("文件已关闭")));
    errno = 0;
    if (!file_->flush() || file_->error() != QFileDevice::NoError || !file_->commit())
        fail(errno);
    // A file in the data folder is the program's own (clock state, settings): private like the folder.
    if (QFileInfo(path_).absoluteDir().canonicalPath() == QDir(AppPaths::DataFolder()).canonicalPath())
        AppPaths::MakePrivate(path_);
}

void SafeFile::fail(int error)
{
    const QString detail = file_->errorString();
    file_->cancelWriting();
    // Drops the temporary file now; the earlier file is left as it was.
    file_ = std::make_unique<QSaveFile>(path_);
    throw AppError(FileWriteError(path_, error, detail));
}

void WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    SafeFile file(path);
    file.write(bytes);
    file.commit();
}

void RequireWholePdf(const QString& path)
{
    QFile f(path);
    QByteArray tail;
    if (f.open(QIODevice::ReadOnly) && f.size() > 0 && f.seek(std::max<qint64>(0, f.size() - 32)))
        tail = f.readAll().trimmed();
    f.close();
    if (tail.endsWith("%%EOF"))
        return;
    QFile::remove(path);
    throw AppError(FileWriteError(path, 0, QStringLiteral("文件不完整")));
}
