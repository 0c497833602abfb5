/*
 * Keeps named report schemes in 自定义报表信息 and their column, pay-item and condition texts in
 * 自定义报表详细信息. Entry reads share one SELECT and come back as SchemeEntry values, which a caller can
 * hand back later so that a write can tell whether the row changed in between. Updates and deletes
 * run in a Transaction, refuse a personal scheme of another post and compare the row with what the
 * caller last saw before they write and commit. A scheme needs its row, and so its ID, before
 * StoreSchemeContent can attach content to it.
 */
#include "reports/ColumnSchemes.h"

#include "platform/AppError.h"
#include "platform/Database.h"

namespace {

const QString kSchemeSelect = QStringLiteral("SELECT ID, 报表名称, 用户类型, 岗位代号, 默认启动 FROM 自定义报表信息");

SchemeEntry schemeEntryOf(const SqlRow& r)
{
    return {r.integer(u"ID"), r.text(u"报表名称"), r.text(u"用户类型"), r.text(u"岗位代号"), r.integer(u"默认启动") != 0};
}

std::vector<SchemeEntry> schemeEntries(Database& db, const QString& sql, const SqlParams& params = {})
{
    std::vector<SchemeEntry> out;
    for (const SqlRow& r : db.rows(sql, params))
        out.push_back(schemeEntryOf(r));
    return out;
}

// A personal scheme belongs to the post stored in its row; a scheme of another type passes for
// whatever post asks.
bool ofAnotherPost(const SchemeEntry& e, const QString& post)
{
    return e.userType == kPersonalScheme && e.post != post;
}

QStringList splitList(const QString& text)
{
    // Splitting an empty string would give a list with one empty entry, so empty text becomes an
    // empty list first.
    return text.isEmpty() ? QStringList() : text.split(u',');
}

} // namespace

std::vector<SchemeEntry> ListSavedSchemes(Database& db)
{
    return schemeEntries(db, kSchemeSelect + QStringLiteral(" ORDER BY 报表名称"));
}

std::vector<SchemeEntry> ListReportSchemes(Database& db, const QString& post)
{
    // The values follow the order of the question marks: personal type, post, public type.
    // Swapping two of them still runs but selects the wrong rows.
    return schemeEntries(db, kSchemeSelect + QStringLiteral(" WHERE (用户类型 = ? AND 岗位代号 = ?) OR 用户类型 = ? ORDER BY ID"),
                   {kPersonalScheme, post, kPublicScheme});
}

std::optional<SchemeEntry> FindSchemeByName(Database& db, const QString& name)
{
    // The name is matched trimmed, the way AddScheme stores it. No order is set, so front() relies
    // on names being unique.
    auto found = schemeEntries(db, kSchemeSelect + QStringLiteral(" WHERE 报表名称 = ?"), {name.trimmed()});
    if (found.empty())
        return std::nullopt;
    return found.front();
}

std::optional<SchemeEntry> FindSchemeById(Database& db, qint64 id)
{
    auto found = schemeEntries(db, kSchemeSelect + QStringLiteral(" WHERE ID = ?"), {id});
    if (found.empty())
        return std::nullopt;
    return found.front();
}

qint64 AddScheme(Database& db, const QString& name, const QString& post, const QDate& today, const QString& userType,
                 bool defaultStart)
{
    const QString trimmed = name.trimmed();
    try {
        Transaction t(db);
        // This count answers the ordinary duplicate. Two sessions can both count 0 before either
        // inserts; a unique violation raised for the second one then reaches the catch below and
        // becomes the same message.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 自定义报表信息 WHERE 报表名称 = ?"), {trimmed}).toLongLong() > 0)
            throw AppError(kSchemeNameTaken);
        qint64 id = 0;
        // An empty type leaves 用户类型, 岗位代号 and 默认启动 out of the statement, so they take the table's
        // defaults and defaultStart has no effect.
        if (userType.isEmpty()) {
            id = db.insert(QStringLiteral("INSERT INTO 自定义报表信息 (报表名称, Updatedate, PositionNo) VALUES (?, ?, ?)"),
                           {trimmed, today, post});
        } else {
            // 岗位代号 is filled for a personal scheme and NULL for other types, while PositionNo
            // takes the post in either case.
            id = db.insert(QStringLiteral("INSERT INTO 自定义报表信息 (报表名称, 用户类型, 岗位代号, 默认启动, Updatedate, "
                                          "PositionNo) VALUES (?, ?, ?, ?, ?, ?)"),
                           {trimmed, userType, userType == kPersonalScheme ? QVariant(post) : QVariant(),
                            defaultStart ? 1 : 0, today, post});
        }
        t.commit();
        return id;
    } catch (const DbError& e) {
        if (e.isUniqueViolation())
            throw AppError(kSchemeNameTaken);
        throw;
    }
}

bool TouchScheme(Database& db, const QString& name, const QString& post, const QDate& today,
                 const std::optional<SchemeEntry>& listed)
{
    Transaction t(db);
    std::optional<SchemeEntry> found = FindSchemeByName(db, name);
    if (listed && listed->name == name.trimmed()) {
        // The scheme the list showed under the name, under its row's lock: as listed, or refused (also when
        // it was deleted since, or another took its name).
        if (found && found->id == listed->id) {
            // The lock comes before the second read: until the row is held, another session could
            // still change the values read first.
            db.scalar(QStringLiteral("SELECT ID FROM 自定义报表信息 WHERE ID = ?") + db.forUpdate(), {found->id});
            found = FindSchemeById(db, found->id);
        }
        // This compares optionals, so a scheme that is gone (nullopt) also differs from listed and
        // is refused here instead of reaching the return false below.
        if (found != listed)
            throw AppError(kSchemeChangedMessage);
    }
    if (!found)
        return false;
    if (ofAnotherPost(*found, post))
        throw AppError(kSchemeNameTaken);
    db.exec(QStringLiteral("UPDATE 自定义报表信息 SET Updatedate = ?, PositionNo = ? WHERE ID = ?"), {today, post, found->id});
    t.commit();
    return true;
}

void SaveReportScheme(Database& db, const QString& name, const QString& userType, bool defaultStart, const QString& post,
                      const QDate& today, const std::optional<SchemeEntry>& opened)
{
    Transaction t(db);
    const auto found = FindSchemeByName(db, name);
    // The scheme the screen showed was deleted since: not silently added back.
    if (!found && opened && opened->name == name.trimmed())
        throw AppError(kSchemeChangedMessage);
    if (!found) {
        // AddScheme opens and commits a Transaction of its own inside this one, so Transaction has
        // to allow nesting.
        AddScheme(db, name, post, today, userType, defaultStart);
        t.commit();
        return;
    }
    if (ofAnotherPost(*found, post))
        throw AppError(kSchemeNameTaken);
    // The scheme the screen showed: saved only while it reads as shown, under its row's lock.
    if (opened && opened->id == found->id) {
        db.scalar(QStringLiteral("SELECT ID FROM 自定义报表信息 WHERE ID = ?") + db.forUpdate(), {found->id});
        if (FindSchemeById(db, found->id) != opened)
            throw AppError(kSchemeChangedMessage);
    }
    // Only the personal branch writes 岗位代号. A scheme turned from personal to public keeps its old
    // post in the row, where ofAnotherPost and the public part of ListReportSchemes do not look at
    // it.
    if (userType == kPersonalScheme)
        db.exec(QStringLiteral("UPDATE 自定义报表信息 SET 用户类型 = ?, 岗位代号 = ?, 默认启动 = ?, Updatedate = ?, PositionNo = ? "
                               "WHERE ID = ?"),
                {userType, post, defaultStart ? 1 : 0, today, post, found->id});
    else
        db.exec(QStringLiteral("UPDATE 自定义报表信息 SET 用户类型 = ?, 默认启动 = ?, Updatedate = ?, PositionNo = ? WHERE ID = ?"),
                {userType, defaultStart ? 1 : 0, today, post, found->id});
    t.commit();
}

SchemeContent StoreSchemeContent(Database& db, qint64 id, const SchemeContent& content, const QString& post,
                                 const QDate& today, bool withPayItems, const SchemeContent& opened)
{
    // Items are stored joined by commas, so a name like "A,B" would come back from
    // LoadSchemeContent as two items.
    for (const QString& item : content.payItems)
        if (item.contains(u','))
            throw AppError(QStringLiteral("薪资项目名称含有逗号，不能保存到方案中：") + item);
    Transaction t(db);
    // The scheme row's lock orders two saves of its content.
    if (db.scalar(QStringLiteral("SELECT ID FROM 自定义报表信息 WHERE ID = ?") + db.forUpdate(), {id}).isNull())
        throw AppError(QStringLiteral("该方案已被删除！"));
    const auto found = FindSchemeById(db, id);
    if (ofAnotherPost(*found, post))
        throw AppError(kSchemeOfAnotherPost);
    // A scheme without a content row counts as empty content, so a first save passes when opened
    // is empty. A second saver waits for the row lock above and then compares with the content the
    // first one stored.
    if (LoadSchemeContent(db, id).value_or(SchemeContent{}) != opened)
        throw AppError(kSchemeChangedMessage);
    // The old row is replaced, not updated, so the field the chosen INSERT leaves out (条件 with pay
    // items, 薪资内容 without) is not carried over.
    db.exec(QStringLiteral("DELETE FROM 自定义报表详细信息 WHERE 自定义报表ID = ?"), {id});
    const QVariant pay = content.payItems.isEmpty() ? QVariant() : QVariant(content.payItems.join(u','));
    if (withPayItems)
        db.exec(QStringLiteral("INSERT INTO 自定义报表详细信息 (自定义报表ID, 内容, 薪资内容, updatedate, positionNo) "
                               "VALUES (?, ?, ?, ?, ?)"),
                {id, content.columns.join(u','), pay, today, post});
    else
        db.exec(QStringLiteral("INSERT INTO 自定义报表详细信息 (自定义报表ID, 内容, 条件, updatedate, positionNo) "
                               "VALUES (?, ?, ?, ?, ?)"),
                {id, content.columns.join(u','), content.conditions, today, post});
    // Read back before the commit, so the caller holds the content in the form that the next save
    // compares with opened.
    SchemeContent stored = LoadSchemeContent(db, id).value_or(SchemeContent{});
    t.commit();
    return stored;
}

void DeleteScheme(Database& db, qint64 id, const QString& post, const std::optional<SchemeEntry>& listed)
{
    Transaction t(db);
    // A scheme that is already gone counts as deleted: no error, and nothing to commit.
    if (db.scalar(QStringLiteral("SELECT ID FROM 自定义报表信息 WHERE ID = ?") + db.forUpdate(), {id}).isNull())
        return;
    const auto found = FindSchemeById(db, id);
    if (ofAnotherPost(*found, post))
        throw AppError(kSchemeOfAnotherPost);
    if (listed && found != listed)
        throw AppError(kSchemeChangedMessage);
    db.exec(QStringLiteral("DELETE FROM 自定义报表信息 WHERE ID = ?"), {id});
    t.commit();
}

std::optional<SchemeContent> LoadSchemeContent(Database& db, qint64 id)
{
    // nullopt means there is no content row at all; a row with empty texts gives empty lists
    // instead.
    const auto r = db.row(QStringLiteral("SELECT 内容, 薪资内容, 条件 FROM 自定义报表详细信息 WHERE 自定义报表ID = ?"), {id});
    if (!r)
        return std::nullopt;
    return SchemeContent{splitList(r->text(u"内容")), splitList(r->text(u"薪资内容")), r->text(u"条件")};
}

std::optional<SchemeEntry> DefaultReportScheme(Database& db, const QString& post)
{
    // Saving a scheme as default does not clear the flag on the post's other schemes, so several
    // can match; ordering by ID makes the lowest one win each time.
    auto found = schemeEntries(db, kSchemeSelect + QStringLiteral(" WHERE 用户类型 = ? AND 岗位代号 = ? AND 默认启动 = 1 ORDER BY ID"),
                         {kPersonalScheme, post});
    if (found.empty())
        return std::nullopt;
    return found.front();
}
