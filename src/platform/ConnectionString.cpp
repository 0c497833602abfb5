/*
 * Turns connection strings into ConnectionSettings and builds them back. Parsing splits the text
 * into pairs with lower-case keys, then lets the provider decide which keys are required; a
 * malformed or incomplete string ends in an AppError, so the caller never gets half-filled
 * settings. The builders quote their values by the same rule the splitter undoes, so what they
 * write can be read back unchanged.
 */
#include "platform/ConnectionString.h"

#include "platform/AppError.h"

#include <QHash>

namespace {

// Splits "k=v;k='v;w';..." honouring single or double quotes around values ('' inside quotes is a quote).
QHash<QString, QString> splitPairs(const QString& text)
{
    QHash<QString, QString> pairs;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && (text[i] == u';' || text[i].isSpace()))
            ++i;
        if (i >= n)
            break;
        const qsizetype eq = text.indexOf(u'=', i);
        const qsizetype nextSemi = text.indexOf(u';', i);
        // The "=" must come before the next ";". In "abc;d=1" the first "=" is at 5 and the ";" at
        // 3, so "abc" is refused instead of becoming part of a key "abc;d".
        if (eq < 0 || (nextSemi >= 0 && nextSemi < eq))
            // The text itself is not repeated: it may be part of a password.
            throw AppError(QStringLiteral("连接字符串格式错误：第 %1 个字符起缺少“=”。").arg(i + 1));
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        if (key.isEmpty())
            throw AppError(QStringLiteral("连接字符串格式错误：缺少键名。"));
        i = eq + 1;
        while (i < n && text[i] == u' ')
            ++i;
        QString value;
        if (i < n && (text[i] == u'\'' || text[i] == u'"')) {
            const QChar quote = text[i++];
            bool closed = false;
            while (i < n) {
                if (text[i] == quote) {
                    // A doubled quote stands for one and does not end the value: 'a''b' yields
                    // a'b. Only the quote character that opened the value counts, so "it's" in
                    // double quotes needs no doubling.
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text[i++];
            }
            if (!closed)
                throw AppError(QStringLiteral("连接字符串格式错误：引号未闭合。"));
            while (i < n && text[i] == u' ')
                ++i;
            // After the closing quote only blanks may precede the ";" or the end, so 'a'b is an
            // error rather than a silently shortened value.
            if (i < n && text[i] != u';')
                throw AppError(QStringLiteral("连接字符串格式错误：引号后有多余字符。"));
        } else {
            // An unquoted value runs to the next ";" and loses its outer blanks, whereas a quoted
            // one keeps them. The ";" itself is skipped at the start of the next round.
            const qsizetype semi = text.indexOf(u';', i);
            const qsizetype end = semi < 0 ? n : semi;
            value = text.mid(i, end - i).trimmed();
            i = end;
        }
        // Keys are already in lower case here, so "Password" and "PASSWORD" clash. Refusing the
        // second leaves no doubt about which value applies.
        if (pairs.contains(key))
            throw AppError(QStringLiteral("连接字符串格式错误：“%1”重复。").arg(key));
        pairs.insert(key, value);
    }
    return pairs;
}

QString quoted(const QString& value)
{
    QString v = value;
    // Doubling inner quotes keeps them from ending the value early: O'Neil becomes 'O''Neil'.
    v.replace(u'\'', QStringLiteral("''"));
    return u'\'' + v + u'\'';
}

} // namespace

ConnectionSettings ParseConnectionString(const QString& text)
{
    if (text.trimmed().isEmpty())
        throw AppError(QStringLiteral("连接字符串为空。"));
    const auto pairs = splitPairs(text);
    const QString provider = pairs.value(QStringLiteral("provider")).trimmed();
    const QString source = pairs.value(QStringLiteral("data source"));

    ConnectionSettings s;
    if (provider.compare(u"SQLite", Qt::CaseInsensitive) == 0) {
        if (source.isEmpty())
            throw AppError(QStringLiteral("连接字符串缺少数据库文件（Data Source）。"));
        s.engine = SqlEngine::SQLite;
        s.file = source;
        return s;
    }
    // A prefix is enough here, so "SQLOLEDB.1" matches; the SQLite name above must match whole,
    // though in any case.
    if (provider.startsWith(u"SQLOLEDB", Qt::CaseInsensitive)) {
        s.engine = SqlEngine::PostgreSQL;
        if (source.trimmed().isEmpty())
            throw AppError(QStringLiteral("连接字符串缺少服务器（Data Source）。"));
        QString host = source.trimmed();
        // "host:port" or "host,port" (the latter is how SQL Server names a port).
        const qsizetype sep = std::max(host.lastIndexOf(u':'), host.lastIndexOf(u','));
        // "db1,5433" splits into host db1 and port 5433. Without a separator the index is -1 and
        // the default 5432 stays. Text starting with "[" is kept whole, because the colons of a
        // bracketed IPv6 address are not port separators.
        if (sep > 0 && !host.startsWith(u'[')) {
            bool ok = false;
            const int port = host.mid(sep + 1).toInt(&ok);
            if (!ok || port <= 0 || port > 65535)
                throw AppError(QStringLiteral("连接字符串中的端口号无效：%1").arg(host.mid(sep + 1)));
            s.port = port;
            host = host.left(sep);
        }
        s.host = host;
        s.user = pairs.value(QStringLiteral("user id"));
        s.password = pairs.value(QStringLiteral("password"));
        s.database = pairs.value(QStringLiteral("initial catalog"));
        if (s.database.isEmpty())
            throw AppError(QStringLiteral("连接字符串缺少数据库名（Initial Catalog）。"));
        return s;
    }
    if (provider.isEmpty())
        throw AppError(QStringLiteral("连接字符串缺少 Provider。"));
    throw AppError(QStringLiteral("不支持的数据库提供程序：%1").arg(provider));
}

// All four values go into a single arg call, which replaces the markers in one pass. With chained
// calls, a password containing "%2" would itself be filled in with the user name.
QString BuildServerConnectionString(const QString& svr, const QString& uid, const QString& pwd,
                                    const QString& dbName)
{
    // The settings-store layout; values are quoted so that a ';' in a password cannot add a key.
    return QStringLiteral("Provider=SQLOLEDB.1;Password=%1;Persist Security Info=False;User ID=%2;"
                          "Initial Catalog=%3;Data Source=%4")
        .arg(quoted(pwd), quoted(uid), quoted(dbName), quoted(svr));
}

QString BuildSqliteConnectionString(const QString& file)
{
    return QStringLiteral("Provider=SQLite;Data Source=%1").arg(quoted(file));
}
