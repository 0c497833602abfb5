// Every file the program produces is written whole or not at all: the bytes go to a temporary file beside
// the target, every write, the flush and the final rename are checked, and only a complete file replaces
// the earlier one. A new file is created readable and writable by its owner only (0600), whatever the
// umask; a replaced file keeps its rights. A failure throws AppError with a Chinese message naming the file.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QSaveFile;

class SafeFile {
public:
    explicit SafeFile(const QString& path);
    // A file never committed is dropped; the earlier one stays as it was.
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    void write(const char* data, qint64 size);
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    // Puts the complete file in place of the earlier one.
    void commit();

    const QString& path() const { return path_; }

private:
    [[noreturn]] void fail(int error);

    QString path_;
    std::unique_ptr<QSaveFile> file_;
};

// Writes bytes as the whole file at path.
void WriteWholeFile(const QString& path, const QByteArray& bytes);
// The PDF engine does not report failed writes: a PDF that does not reach its "%%EOF" is cut short. Such a
// file is removed and AppError thrown naming it.
void RequireWholePdf(const QString& path);

// Why a write failed, in words: error is an errno value, 0 when unknown; detail is shown for other errors.
QString WriteFailureReason(int error, const QString& detail = {});
// "无法写入文件“path”：reason", the message of a failed write.
QString FileWriteError(const QString& path, int error, const QString& detail = {});
