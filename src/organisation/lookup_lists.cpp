/*
 * Maintains the value lists behind the lookup tabs, all in one table where Index_Text names the
 * list and NewAdd_Text holds the value. LookupEntries hands out each value with its ID and
 * revision, and a later update or delete must bring both back. A write that matches no row goes to
 * refuseStale, which finds out why. Adding and updating first pass through checkedValue, inside
 * the same transaction as the write.
 */
#include "organisation/LookupLists.h"

#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/Revision.h"

namespace {

// Returns the trimmed text, and callers must store that rather than their input: " A " is compared
// and saved as "A". A text of nothing but blanks is refused.
QString checkedValue(Database& db, const QString& kind, const QString& value)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        throw AppError(QStringLiteral("请输入内容！"));
    // Values need to be unique only within their own list, so the same text may stand under two
    // kinds.
    if (db.row(QStringLiteral("SELECT ID FROM 编辑列表信息 WHERE Index_Text = ? AND NewAdd_Text = ?"), {kind, v}))
        throw AppError(QStringLiteral("新增信息已存在！"));
    return v;
}

// Why a write keyed by ID and revision touched no row.
[[noreturn]] void refuseStale(Database& db, qint64 id)
{
    // If the ID is still there, it was the revision that did not match, so somebody else changed
    // the entry; otherwise it was deleted.
    if (db.row(QStringLiteral("SELECT ID FROM 编辑列表信息 WHERE ID = ?"), {id}))
        throw AppError(ChangedByOtherMessage(QStringLiteral("信息")));
    throw AppError(QStringLiteral("该信息已被删除，请重新选择!"));
}

} // namespace

const std::vector<LookupTab>& LookupTabs()
{
    // The two texts of a tab can differ, as 文化程度 and 学历 do, so one must not be used in place of
    // the other.
    static const std::vector<LookupTab> tabs = {
        {QStringLiteral("籍贯"), QStringLiteral("籍贯")},         {QStringLiteral("民族"), QStringLiteral("民族")},
        {QStringLiteral("文化程度"), QStringLiteral("学历")},     {QStringLiteral("职称"), QStringLiteral("职称")},
        {QStringLiteral("政治面貌"), QStringLiteral("政治面貌")}, {QStringLiteral("外语水平"), QStringLiteral("语言能力")},
        {QStringLiteral("技术能级"), QStringLiteral("技术能级")}, {QStringLiteral("工种"), QStringLiteral("工种")},
        {QStringLiteral("合同类型"), QStringLiteral("合同类型")}, {QStringLiteral("证书"), QStringLiteral("操作证")},
        {QStringLiteral("血型"), QStringLiteral("血型")},         {QStringLiteral("离职类别"), QStringLiteral("离职类别")},
        {QStringLiteral("宗教信仰"), QStringLiteral("宗教信仰")}, {QStringLiteral("户口类型"), QStringLiteral("户口类型")},
    };
    return tabs;
}

std::vector<LookupEntry> LookupEntries(Database& db, const QString& kind)
{
    std::vector<LookupEntry> out;
    db.forEach(QStringLiteral("SELECT ID, NewAdd_Text, 修订号 FROM 编辑列表信息 WHERE Index_Text = ? ORDER BY ID"), {kind},
               [&](const SqlRow& r) {
                   out.push_back(LookupEntry{r.integer(u"ID"), r.text(u"NewAdd_Text"), r.revision()});
               });
    return out;
}

qint64 AddLookupEntry(Database& db, const QString& kind, const QString& value)
{
    try {
        Transaction t(db);
        const QString v = checkedValue(db, kind, value);
        const qint64 id = db.insert(QStringLiteral("INSERT INTO 编辑列表信息 (NewAdd_Text, Index_Text) VALUES (?, ?)"), {v, kind});
        t.commit();
        return id;
    } catch (const DbError& e) {
        // The lookup in checkedValue cannot see a value that another workstation is adding at the
        // same time; the unique key catches it and the clerk reads the same message.
        if (e.isUniqueViolation())
            throw AppError(QStringLiteral("新增信息已存在！"));
        throw;
    }
}

void UpdateLookupEntry(Database& db, qint64 id, qint64 revision, const QString& kind, const QString& value)
{
    try {
        Transaction t(db);
        const QString v = checkedValue(db, kind, value);
        if (!UpdateVersioned(db, {QStringLiteral("编辑列表信息"), QStringLiteral("ID = ?"), {id}, revision},
                             {SavedColumn::unshown(QStringLiteral("NewAdd_Text"), v), SavedColumn::unshown(QStringLiteral("Index_Text"), kind)},
                             QStringLiteral("信息")))
            refuseStale(db, id);
        t.commit();
    } catch (const DbError& e) {
        if (e.isUniqueViolation())
            throw AppError(QStringLiteral("新增信息已存在！"));
        throw;
    }
}

void DeleteLookupEntry(Database& db, qint64 id, qint64 revision)
{
    // Matching the revision as well keeps an entry that was changed after the clerk loaded it from
    // being deleted unseen.
    if (db.exec(QStringLiteral("DELETE FROM 编辑列表信息 WHERE ID = ? AND 修订号 = ?"), {id, revision}) != 1)
        refuseStale(db, id);
}
