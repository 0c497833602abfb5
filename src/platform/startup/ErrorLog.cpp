#include "platform/startup/ErrorLog.h"

#include "platform/AppPaths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace {

constexpr qint64 kLogLimit = 512 * 1024;

} // namespace

QString ErrorLogFile()
{
    return AppPaths::DataFolder() + QStringLiteral("/yuntai.log");
}

void WriteErrorLog(const QString& text)
{
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    try {
        const QString path = ErrorLogFile();
        if (QFileInfo(path).size() > kLogLimit) {
            const QString previous = path + QStringLiteral(".1");
            QFile::remove(previous);
            QFile::rename(path, previous);
        }
        QFile f(path);
        const bool created = !f.exists();
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return;
        if (created)
            AppPaths::MakePrivate(path);
        // One line per entry: line breaks inside the text would read as further entries.
        QString line = text;
        line.replace(u'\n', u' ').replace(u'\r', u' ');
        f.write((QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + line + u'\n').toUtf8());
    } catch (...) {
        // The log is a help, never a reason for the program to stop.
    }
}
