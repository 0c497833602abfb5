#include "platform/SettingsStore.h"

#include "platform/AppError.h"
#include "platform/TextLines.h"
#include "platform/startup/ErrorLog.h"

#include <QFile>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <map>

#include <sys/stat.h>

namespace SettingsStore {

namespace {

// section (lower-cased) -> key (lower-cased) -> value
using IniContents = std::map<QString, std::map<QString, QString>>;
// (section, key), both lower-cased -> the line that first gave it
using KeyLines = std::map<std::pair<QString, QString>, int>;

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

bool isComment(QStringView text)
{
    return text.isEmpty() || text.startsWith(u';') || text.startsWith(u'#');
}

// A section or key name: anything visible, nothing that hides what the name is.
bool isPlainName(QStringView name)
{
    return !name.isEmpty() && EscapeHiddenCharacters(name) == name;
}

// A header with a comment after it is still a header; anything else after the "]" is not.
std::optional<QString> sectionOf(QStringView line)
{
    if (!line.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = line.indexOf(u']');
    if (close < 0 || !isComment(line.mid(close + 1).trimmed()))
        return std::nullopt;
    const QStringView name = line.mid(1, close - 1).trimmed();
    if (!isPlainName(name))
        return std::nullopt;
    return name.toString().toLower();
}

// Why the file could not be looked up, in words: error is an errno value other than ENOENT.
QString lookupFailureReason(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("没有进入其所在文件夹的权限");
    case ENOTDIR: return QStringLiteral("路径中有一段不是文件夹");
    case ELOOP: return QStringLiteral("路径中的符号链接过多或绕成了环");
    case ENAMETOOLONG: return QStringLiteral("路径或其中的名称过长");
    case EIO: return QStringLiteral("磁盘读写出错");
    default: return QStringLiteral("系统错误%1").arg(error);
    }
}

// Whether there is a file to read. Only ENOENT says there is none: the lookup then got through every
// folder before the missing name. Any other failure (a folder the user may not enter, a file where a
// folder should be) hides a file that may well be there, with a server or a disabled super user in it.
bool fileIsThere(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return true;
    const int error = errno;
    if (error == ENOENT)
        return false;
    throw AppError(QStringLiteral("无法读取设置文件%1：%2").arg(path, lookupFailureReason(error)));
}

// A server's user, password or database with no server: the embedded database takes none of them, so the
// file meant a server and lost its address. Naming the server line, or the first of the others.
void refuseServerSettingsWithoutServer(const IniContents& contents, const KeyLines& givenAt)
{
    const QString section = QStringLiteral("dbconfig");
    const auto s = contents.find(section);
    if (s == contents.end())
        return;
    const auto filled = [&](const QString& key) {
        const auto k = s->second.find(key);
        return k != s->second.end() && !k->second.trimmed().isEmpty();
    };
    if (filled(QStringLiteral("svr")))
        return;
    for (const QString& key : {QStringLiteral("UID"), QStringLiteral("PWD"), QStringLiteral("DBname")}) {
        if (!filled(key.toLower()))
            continue;
        const int keyLine = givenAt.at({section, key.toLower()});
        const auto svr = givenAt.find({section, QStringLiteral("svr")});
        if (svr == givenAt.end())
            throw AppError(QStringLiteral("第%1行：给出了“%2”，却没有服务器地址“Svr”（使用本机数据库时UID、PWD和DBname须留空），无法读取设置文件%3")
                               .arg(QString::number(keyLine), key, FilePath()));
        throw AppError(QStringLiteral("第%1行：服务器地址“Svr”为空，第%2行却给出了“%3”（使用本机数据库时UID、PWD和DBname须留空），无法读取设置文件%4")
                           .arg(QString::number(svr->second), QString::number(keyLine), key, FilePath()));
    }
}

// nullopt when there is no file; throws when there is one that cannot be read. A line the reader cannot
// place (a header with more after it, a key without "=", hidden characters in a name, a key its section
// already gave another value) makes the whole file unreadable: its keys would otherwise land in the wrong
// section, or nowhere, take their defaults, or lose to a line that happens to come later.
std::optional<IniContents> readFile()
{
    QFile f(FilePath());
    if (!fileIsThere(f.fileName()))
        return std::nullopt;
    warnIfReadableByOthers(f);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法读取设置文件%1：%2").arg(FilePath(), f.errorString()));
    TextLineReader lines(f, QStringLiteral("设置文件") + FilePath());
    IniContents out;
    // Where each key was first given: a section may come under several headers.
    KeyLines givenAt;
    QString section;
    QString sectionAsWritten;
    QString text;
    while (lines.next(text)) {
        const QStringView line = QStringView(text).trimmed();
        if (isComment(line))
            continue;
        if (const std::optional<QString> header = sectionOf(line)) {
            section = *header;
            sectionAsWritten = line.mid(1, line.indexOf(u']') - 1).trimmed().toString();
            out[section];
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        const QStringView key = line.left(std::max<qsizetype>(eq, 0)).trimmed();
        if (line.startsWith(u'[') || eq <= 0 || !isPlainName(key))
            throw AppError(lines.where() + QStringLiteral("无法识别“%1”（节名后只能有注释，设置须写成“名称=值”），无法读取设置文件%2")
                                               .arg(EscapeHiddenCharacters(QuotedField(line)), FilePath()));
        const QString name = key.toString().toLower();
        QString value = valueOf(line.mid(eq + 1));
        const auto [first, isNew] = givenAt.try_emplace({section, name}, lines.lineNumber());
        if (isNew) {
            out[section][name] = std::move(value);
            continue;
        }
        // The same value again (two copies of one file joined) changes nothing; another one is a
        // contradiction no line order should settle. The values are not quoted: they may be passwords.
        if (out[section][name] != value)
            throw AppError(lines.where() + QStringLiteral("%1“%2”已在第%3行给出另一个值，无法读取设置文件%4")
                                               .arg(section.isEmpty() ? QString() : QStringLiteral("节[%1]中的").arg(sectionAsWritten),
                                                    QuotedField(key), QString::number(first->second), FilePath()));
    }
    refuseServerSettingsWithoutServer(out, givenAt);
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

std::optional<QString> Problem()
{
    try {
        readFile();
    } catch (const AppError& e) {
        return e.message();
    }
    return std::nullopt;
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
