// The test-only check that writes of guarded tables run inside their writer's guard.
#include "platform/GuardedWrites.h"

#include "platform/AppError.h"
#include "platform/Database.h"

namespace {

std::vector<GuardedTable> guardedTables;

// The table a write names after its leading words ("INSERT INTO", "UPDATE", "DELETE FROM"), with the
// rest of the text; empty for any other statement.
struct Target {
    enum Kind { None, Insert, Update, Delete } kind = None;
    QStringView table;
    QStringView rest;
};

Target TargetOf(QStringView sql)
{
    sql = sql.trimmed();
    Target out;
    const auto after = [&](QStringView lead, Target::Kind kind) {
        if (!sql.startsWith(lead, Qt::CaseInsensitive) || sql.size() == lead.size() || !sql[lead.size()].isSpace())
            return false;
        QStringView tail = sql.mid(lead.size()).trimmed();
        qsizetype end = 0;
        while (end < tail.size() && !tail[end].isSpace() && tail[end] != u'(')
            ++end;
        out = {kind, tail.left(end), tail.mid(end)};
        return true;
    };
    if (!after(u"INSERT INTO", Target::Insert) && !after(u"UPDATE", Target::Update))
        after(u"DELETE FROM", Target::Delete);
    return out;
}

// The SET clause of an UPDATE: up to its WHERE or FROM.
QStringView SetClause(QStringView rest)
{
    qsizetype end = rest.size();
    for (QStringView word : {QStringView(u" WHERE "), QStringView(u" FROM ")}) {
        const qsizetype at = rest.indexOf(word, 0, Qt::CaseInsensitive);
        if (at >= 0 && at < end)
            end = at;
    }
    return rest.left(end);
}

} // namespace

std::vector<GuardedTable> SetGuardedTablesForTests(std::vector<GuardedTable> tables)
{
    std::swap(guardedTables, tables);
    return tables;
}

GuardedWrites::GuardedWrites(Database& db) : db_(db)
{
    ++db_.guardedWrites_;
}

GuardedWrites::~GuardedWrites()
{
    --db_.guardedWrites_;
}

void Database::checkGuardedWrite(const QString& sql) const
{
    if (guardedTables.empty() || guardedWrites_ > 0 || depth_ <= 0)
        return;
    const Target target = TargetOf(sql);
    if (target.kind == Target::None)
        return;
    for (const GuardedTable& t : guardedTables) {
        if (target.table.compare(t.table, Qt::CaseInsensitive) != 0)
            continue;
        bool checked = t.insertsAndDeletes;
        if (target.kind == Target::Update) {
            const QStringView set = SetClause(target.rest);
            checked = t.columns.isEmpty();
            for (const QString& c : t.columns)
                checked = checked || set.contains(c, Qt::CaseInsensitive);
        }
        if (checked)
            throw AppError(QStringLiteral("写入%1未经其写入者的检查（测试）：%2").arg(t.table, sql.left(200)));
    }
}
