#include "platform/SettingsStore.h"

#include "platform/AppError.h"
#include "platform/TextLines.h"
#include "platform/startup/ErrorLog.h"

#include <QFile>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <map>

namespace SettingsStore {

namespace {

// section (lower-cased) -> key (lower-cased) -> value
using IniContents = std::map<QString, std::map<QString, QString>>;

// A value as written: a ';' or '#' inside it is part of it (passwords hold them); a value in double
// quotes loses its quotes, and \" and \\ inside them stand for " and \.
QString valueOf(QStringView raw)
{
    raw = raw.trimmed();
    if (raw.size() < 2 || !raw.startsWith(u'"') || !raw.endsWith(u'"'))
        return raw.toString();
    QString out;
    const QStringView inner = raw.mid(1, raw.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] == u'\\' && i + 1 < inner.size() && (inner[i + 1] == u'"' || inner[i + 1] == u'\\'))
            ++i;
        out += inner[i];
    }
    return out;
}

// The file holds a password hash or a server's password: others who can read it are worth a line in the
// log, once per file and run. The file is the user's; it is not changed.
void warnIfReadableByOthers(const QFile& f)
{
    if (!(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
        return;
    static QMutex mutex;
    static QSet<QString> warned;
    const QMutexLocker lock(&mutex);
    if (warned.contains(f.fileName()))
        return;
    warned.insert(f.fileName());
    WriteErrorLog(QStringLiteral("警告：设置文件%1可被其他用户读取，其中的密码可能泄露；请将其权限改为仅本人可读写（chmod 600）。")
                      .arg(f.fileName()));
}

// nullopt when there is no file; throws when there is one that cannot be read.
std::optional<IniContents> readFile()
{
    QFile f(FilePath());
    if (!f.exists())
        return std::nullopt;
    warnIfReadableByOthers(f);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法读取设置文件%1：%2").arg(FilePath(), f.errorString()));
    TextLineReader lines(f, QStringLiteral("设置文件") + FilePath());
    IniContents out;
    QString section;
    QString text;
    while (lines.next(text)) {
        QStringView line(text);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed().toString().toLower();
            out[section];
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        out[section][line.left(eq).trimmed().toString().toLower()] = valueOf(line.mid(eq + 1));
    }
    return out;
}

} // namespace

QString FilePath()
{
    const QString env = qEnvironmentVariable("HR_SETTINGS_FILE");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/禾川2011.ini");
}

std::optional<QString> Find(const QString& section, const QString& key)
{
    const std::optional<IniContents> contents = readFile();
    if (!contents)
        return std::nullopt;
    const auto s = contents->find(section.toLower());
    if (s == contents->end())
        return std::nullopt;
    const auto k = s->second.find(key.toLower());
    if (k == s->second.end())
        return std::nullopt;
    return k->second;
}

QString Get(const QString& section, const QString& key)
{
    try {
        return Find(section, key).value_or(QString());
    } catch (const AppError&) {
        return {};
    }
}

bool HasSection(const QString& section)
{
    try {
        const std::optional<IniContents> contents = readFile();
        return contents && contents->count(section.toLower()) > 0;
    } catch (const AppError&) {
        return false;
    }
}

} // namespace SettingsStore
