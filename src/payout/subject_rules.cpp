/*
 * Finds the finance subject for a pay item by staff and post category, builds the subject
 * hierarchy, and reads, saves and deletes the stored rules. A rule is a head row and three lists
 * of lines that share its 流水号; loading multiplies the lists out into exact keys, so a lookup is a
 * few probes from specific to general. Adding lines and deleting a head both lock the head row
 * first, while deleting a single line locks that line. New row IDs reach the caller's entries only
 * after the commit, so an entry with ID 0 is one not yet stored.
 */
#include "payout/SubjectRules.h"

#include "platform/AppError.h"
#include "platform/Database.h"

#include <QHash>

#include <algorithm>
#include <functional>

// Reads the heads first, then hangs the three kinds of lines on them by 流水号, and only then expands
// each rule, since addRule needs all its lists complete.
SubjectRuleBook SubjectRuleBook::Load(Database& db)
{
    struct Lines {
        QString subject;
        QStringList items, posts, staff;
    };
    // Should two heads share a number, the subject of the one read last stays.
    std::map<int, Lines> byNumber;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 流水号, 财务科目编号 FROM 工资项目对应财务科目索引")))
        byNumber[int(r.integer(u"流水号"))].subject = r.text(u"财务科目编号").trimmed();
    // Takes the value by position, so each query must select 流水号 first and the wanted column
    // second. Lines whose number has no head are dropped.
    auto collect = [&](const QString& sql, QStringList Lines::*list) {
        for (const SqlRow& r : db.rows(sql)) {
            auto it = byNumber.find(int(r.integer(u"流水号")));
            if (it != byNumber.end())
                (it->second.*list).append(r.value(1).toString());
        }
    };
    collect(QStringLiteral("SELECT 流水号, 工资项目编号 FROM 工资项目对应财务科目 WHERE 流水号 IS NOT NULL"),
            &Lines::items);
    collect(QStringLiteral("SELECT 流水号, 岗位类别 FROM 工资项目对应岗位"), &Lines::posts);
    collect(QStringLiteral("SELECT 流水号, 员工类别 FROM 工资项目对应员工"), &Lines::staff);

    SubjectRuleBook book;
    for (const auto& [number, lines] : byNumber)
        book.addRule(number, lines.subject, lines.items, lines.posts, lines.staff);
    return book;
}

// Stores one key per combination of the three lists: 2 items, 3 posts and 2 staff categories make
// 12 keys. With one list empty the rule adds no key and so never matches.
void SubjectRuleBook::addRule(int number, const QString& subject, const QStringList& items,
                              const QStringList& postCategories, const QStringList& staffCategories)
{
    for (const QString& item : items)
        for (const QString& post : postCategories)
            for (const QString& staff : staffCategories) {
                // The item code is folded here just as the lookups fold theirs; the categories are
                // kept as given and must match exactly.
                Key key{item.trimmed().toLower(), staff, post};
                auto [it, added] = rules_.try_emplace(key, number, subject);
                // On a key claimed twice the lowest number wins, whatever the order of the calls:
                // rule 7 after rule 3 changes nothing, rule 3 after rule 7 replaces it.
                if (!added && number < it->second.first)
                    it->second = {number, subject};
            }
}

// Expects the item already trimmed and in lower case. Null means no rule; a rule with an empty
// subject still counts as found and ends the caller's search. The pointer leads into rules_, so
// callers copy the text at once.
const QString* SubjectRuleBook::find(const QString& item, const QString& staff, const QString& post) const
{
    auto it = rules_.find(Key{item, staff, post});
    return it == rules_.end() ? nullptr : &it->second.second;
}

// Tries the exact pair, then any post, then any staff, then both open. The staff category
// therefore outweighs the post: a rule for this staff and any post beats one for any staff and
// this post.
QString SubjectRuleBook::subjectFor(const QString& item, const QString& staffCategory,
                                    const QString& postCategory) const
{
    const QString code = item.trimmed().toLower();
    for (const auto& [staff, post] : {std::pair{staffCategory, postCategory}, {staffCategory, kAnyCategory},
                                      {kAnyCategory, postCategory}, {kAnyCategory, kAnyCategory}}) {
        if (const QString* s = find(code, staff, post))
            return *s;
    }
    return kNoSubject;
}

// Same search without the step of any staff with the given post, so a rule set for one post and
// all staff is passed over in favour of the one open on both sides.
QString SubjectRuleBook::subjectSkippingPostLevel(const QString& item, const QString& staffCategory,
                                                  const QString& postCategory) const
{
    const QString code = item.trimmed().toLower();
    for (const auto& [staff, post] : {std::pair{staffCategory, postCategory}, {staffCategory, kAnyCategory},
                                      {kAnyCategory, kAnyCategory}}) {
        if (const QString* s = find(code, staff, post))
            return *s;
    }
    return kNoSubject;
}

// Nodes refer to each other by index into tree.nodes, so all of them are created before the first
// link is made and the indexes stay fixed from then on.
SubjectTree BuildSubjectTree(std::vector<SubjectRow> rows)
{
    // Shorter codes come first, and codes of equal length run downwards: 2, 1, 102, 101. Children
    // and roots are appended in node order, so they inherit this order.
    std::stable_sort(rows.begin(), rows.end(), [](const SubjectRow& a, const SubjectRow& b) {
        if (a.code.size() != b.code.size())
            return a.code.size() < b.code.size();
        return a.code > b.code;
    });
    SubjectTree tree;
    QHash<QString, int> byCode;
    std::vector<QString> parentCodes;
    for (const SubjectRow& r : rows) {
        // A repeated code replaces the earlier index, so children go under the last node with that
        // code; the earlier ones stay in the tree without them.
        byCode.insert(r.code, int(tree.nodes.size()));
        tree.nodes.push_back(SubjectNode{r.code, r.name, r.budget, -1, {}});
        parentCodes.push_back(r.parentCode.trimmed());
    }
    // Climbs from the candidate parent to its root. The walk ends because a link is made only
    // after this check, which keeps the links free of loops.
    auto isAncestorOrSelf = [&](int candidate, int node) {
        for (int n = candidate; n >= 0; n = tree.nodes[size_t(n)].parent)
            if (n == node)
                return true;
        return false;
    };
    for (int i = 0; i < int(tree.nodes.size()); ++i) {
        const QString& pc = parentCodes[size_t(i)];
        if (pc.isEmpty())
            continue;
        const int p = byCode.value(pc, -1);
        // A node whose parent is unknown or would close a loop stays a root, so no subject is
        // lost. If A names B and B names A, with A first, A goes under B; then B finds itself
        // above A and remains a root.
        if (p < 0 || isAncestorOrSelf(p, i))
            continue;
        tree.nodes[size_t(i)].parent = p;
        tree.nodes[size_t(p)].children.push_back(i);
    }
    // Roots can be told only now, when every link has been tried.
    for (int i = 0; i < int(tree.nodes.size()); ++i)
        if (tree.nodes[size_t(i)].parent < 0)
            tree.roots.push_back(i);
    return tree;
}

SubjectTree LoadSubjectTree(Database& db)
{
    std::vector<SubjectRow> rows;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 科目代号, 科目名称, 上级科目代号, 预算 FROM 财务科目")))
        rows.push_back(SubjectRow{r.text(u"科目代号"), r.text(u"科目名称"), r.text(u"上级科目代号"),
                                  r.integer(u"预算") != 0});
    return BuildSubjectTree(std::move(rows));
}

// The left join keeps a rule in the list even when its subject code has no row in 财务科目.
std::vector<SubjectRuleHead> ReadSubjectRuleHeads(Database& db)
{
    std::vector<SubjectRuleHead> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT h.ID AS ID, h.流水号 AS 流水号, h.财务科目编号 AS 财务科目编号, "
                                                  "k.科目名称 AS 科目名称, h.说明 AS 说明 FROM 工资项目对应财务科目索引 h "
                                                  "LEFT JOIN 财务科目 k ON k.科目代号 = h.财务科目编号 "
                                                  "ORDER BY h.财务科目编号, h.流水号")))
        out.push_back({r.integer(u"ID"), int(r.integer(u"流水号")), r.text(u"财务科目编号"), r.text(u"科目名称"),
                       r.text(u"说明")});
    return out;
}

// Each entry pairs the list text with its row ID. The texts for items and posts are built as "code
// name", the form that CodeAndName splits on saving and DeleteRuleLine compares on deleting.
RuleEntries ReadRuleEntries(Database& db, int number)
{
    RuleEntries e;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ID, 工资项目编号, 工资项目 FROM 工资项目对应财务科目 WHERE 流水号 = ? "
                                                  "ORDER BY ID"),
                                   {number}))
        e.items.push_back({r.text(u"工资项目编号") + QLatin1Char(' ') + r.text(u"工资项目"), r.integer(u"ID")});
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT g.ID AS ID, g.岗位类别 AS 岗位类别, c.岗位类别名称 AS 岗位类别名称 "
                                                  "FROM 工资项目对应岗位 g LEFT JOIN 岗位类别 c ON c.岗位类别编号 = g.岗位类别 "
                                                  "WHERE g.流水号 = ? ORDER BY g.ID"),
                                   {number}))
        e.posts.push_back({r.text(u"岗位类别") + QLatin1Char(' ') + r.text(u"岗位类别名称"), r.integer(u"ID")});
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ID, 员工类别 FROM 工资项目对应员工 WHERE 流水号 = ? ORDER BY ID"),
                                   {number}))
        e.staff.push_back({r.text(u"员工类别"), r.integer(u"ID")});
    return e;
}

namespace {

// "code name": the code before the first blank, the name after it (trimmed).
std::pair<QString, QString> CodeAndName(const QString& text, const QString& what)
{
    const qsizetype blank = text.indexOf(u' ');
    // Refuses text without a blank and text that begins with one, so the code is never empty. The
    // name may be: "12 " gives "12" and an empty name.
    if (blank <= 0)
        throw AppError(QStringLiteral("%1“%2”应为编号、空格和名称，请从列表中选择").arg(what, text));
    return {text.left(blank), text.mid(blank + 1).trimmed()};
}

// Locks the rule's head until the transaction ends: a delete on another workstation waits, then sees the
// new lines; a delete done first leaves no head to add to.
void RequireHead(Database& db, int number)
{
    if (!db.row(QStringLiteral("SELECT ID FROM 工资项目对应财务科目索引 WHERE 流水号 = ?") + db.forUpdate(), {number}))
        throw AppError(QStringLiteral("该对应关系已被其他用户删除，请重新打开本界面"));
}

// Inserts the unsaved entries; returns the new IDs by entry index.
std::vector<std::pair<size_t, qint64>> InsertEntries(Database& db, RuleList list, int number,
                                                     const std::vector<RuleEntry>& entries)
{
    // The IDs are handed back instead of written into the entries, because the caller's
    // transaction may still fail and the entries must then still count as unsaved.
    std::vector<std::pair<size_t, qint64>> ids;
    for (size_t i = 0; i < entries.size(); ++i) {
        const RuleEntry& e = entries[i];
        if (e.id != 0)
            continue;
        qint64 id = 0;
        switch (list) {
        case RuleList::Items: {
            const auto [code, name] = CodeAndName(e.text, QStringLiteral("工资项目"));
            id = db.insert(QStringLiteral("INSERT INTO 工资项目对应财务科目 (流水号, 工资项目编号, 工资项目) VALUES (?, ?, ?)"),
                           {number, code, name});
            break;
        }
        case RuleList::Posts: {
            // The entry for any category is stored as it stands. Any other text must be "code
            // name", and only the code is kept, as ReadRuleEntries fetches the name from 岗位类别.
            const QString code = e.text == kAnyCategory ? e.text : CodeAndName(e.text, QStringLiteral("岗位类别")).first;
            id = db.insert(QStringLiteral("INSERT INTO 工资项目对应岗位 (流水号, 岗位类别) VALUES (?, ?)"), {number, code});
            break;
        }
        case RuleList::Staff:
            id = db.insert(QStringLiteral("INSERT INTO 工资项目对应员工 (流水号, 员工类别) VALUES (?, ?)"), {number, e.text});
            break;
        }
        ids.emplace_back(i, id);
    }
    return ids;
}

// Saves one list in a transaction of its own; an error in any entry leaves all of them unsaved.
// The head is locked before the inserts so that it cannot be deleted from under the new lines.
void SaveList(Database& db, RuleList list, int number, std::vector<RuleEntry>& entries)
{
    Transaction tx(db);
    RequireHead(db, number);
    const auto ids = InsertEntries(db, list, number, entries);
    tx.commit();
    for (const auto& [i, id] : ids)
        entries[i].id = id;
}

} // namespace

void 工资项目保存(Database& db, int number, std::vector<RuleEntry>& entries)
{
    SaveList(db, RuleList::Items, number, entries);
}
void 岗位类别保存(Database& db, int number, std::vector<RuleEntry>& entries)
{
    SaveList(db, RuleList::Posts, number, entries);
}
void 员工类别保存(Database& db, int number, std::vector<RuleEntry>& entries)
{
    SaveList(db, RuleList::Staff, number, entries);
}

// Number 0 creates a rule, any other updates that one; head and new lines are stored together or
// not at all. Entries that already have an ID are not rewritten, and lines missing from the lists
// are not deleted. Returns the head with its number, ID and subject name filled in.
SubjectRuleHead SaveSubjectRule(Database& db, int number, const QString& subjectCode, const QString& remark,
                                RuleEntries& entries, const std::optional<SubjectRuleHead>& opened)
{
    const QVariant remarkValue = remark.isEmpty() ? QVariant() : QVariant(remark);
    // Only a new rule is tried again, at most six times in all (attempts 0 to 5). Each pass starts
    // a fresh transaction and reads the highest number anew.
    for (int attempt = 0;; ++attempt) {
        try {
            Transaction tx(db);
            SubjectRuleHead head{0, number, subjectCode, QString(), remark};
            if (number == 0) {
                // One above the highest number in use: after 41 comes 42. Two workstations can
                // compute the same one, which the catch below handles.
                head.number = int(IntegerOf(db.scalar(QStringLiteral("SELECT MAX(流水号) FROM 工资项目对应财务科目索引")))) + 1;
                head.id = db.insert(QStringLiteral("INSERT INTO 工资项目对应财务科目索引 (流水号, 财务科目编号, 说明) VALUES (?, ?, ?)"),
                                    {head.number, subjectCode, remarkValue});
            } else {
                // Without `opened` the head is overwritten whatever it holds now.
                if (opened) {
                    // Only the head as the list showed it, under its lock.
                    const std::optional<SqlRow> now = db.row(
                        QStringLiteral("SELECT 财务科目编号, 说明 FROM 工资项目对应财务科目索引 WHERE 流水号 = ?") + db.forUpdate(),
                        {number});
                    // A head that is gone is not reported here: the update then touches no row and
                    // RequireHead gives the message for a deleted rule.
                    if (now && (now->text(u"财务科目编号") != opened->subjectCode || now->text(u"说明") != opened->remark))
                        throw AppError(kSubjectRuleChangedMessage);
                }
                // The update locks the head as RequireHead does.
                if (db.exec(QStringLiteral("UPDATE 工资项目对应财务科目索引 SET 财务科目编号 = ?, 说明 = ? WHERE 流水号 = ?"),
                            {subjectCode, remarkValue, number}) == 0)
                    RequireHead(db, number);
                // The update goes by number, so the ID for the returned head has to be looked up.
                head.id = IntegerOf(db.scalar(QStringLiteral("SELECT ID FROM 工资项目对应财务科目索引 WHERE 流水号 = ?"), {number}));
            }
            head.subjectName = TextOf(db.scalar(QStringLiteral("SELECT 科目名称 FROM 财务科目 WHERE 科目代号 = ?"), {subjectCode}));
            const auto items = InsertEntries(db, RuleList::Items, head.number, entries.items);
            const auto posts = InsertEntries(db, RuleList::Posts, head.number, entries.posts);
            const auto staff = InsertEntries(db, RuleList::Staff, head.number, entries.staff);
            tx.commit();
            // Reached only after the commit. A failed attempt leaves the IDs at 0, so the next one
            // inserts the same entries again.
            for (const auto& [i, id] : items)
                entries.items[i].id = id;
            for (const auto& [i, id] : posts)
                entries.posts[i].id = id;
            for (const auto& [i, id] : staff)
                entries.staff[i].id = id;
            return head;
        } catch (const DbError& e) {
            // Another workstation took the number between our look-up and insert: take the next one.
            if (number != 0 || !e.isUniqueViolation() || attempt >= 5)
                throw;
        }
    }
}

// With `listed` the line is deleted only if it still reads as the user saw it; without it,
// whatever the line holds now.
void DeleteRuleLine(Database& db, RuleList list, qint64 id, const std::optional<QString>& listed)
{
    // Each list's line, read as its list text is made of (a position category's name is read from the
    // category and not compared), and deleted.
    static const QString reads[] = {QStringLiteral("SELECT 工资项目编号, 工资项目 FROM 工资项目对应财务科目 WHERE ID = ?"),
                                    QStringLiteral("SELECT 岗位类别 FROM 工资项目对应岗位 WHERE ID = ?"),
                                    QStringLiteral("SELECT 员工类别 FROM 工资项目对应员工 WHERE ID = ?")};
    // Both arrays are indexed by the RuleList value, so their order must follow the enumerators:
    // items, posts, staff.
    static const QString deletes[] = {QStringLiteral("DELETE FROM 工资项目对应财务科目 WHERE ID = ?"),
                                      QStringLiteral("DELETE FROM 工资项目对应岗位 WHERE ID = ?"),
                                      QStringLiteral("DELETE FROM 工资项目对应员工 WHERE ID = ?")};
    Transaction t(db);
    // Read under lock, so the line cannot change between the comparison and the delete.
    const std::optional<SqlRow> now = db.row(reads[int(list)] + db.forUpdate(), {id});
    if (!now)
        return;  // already deleted elsewhere
    if (listed) {
        QString stored;
        QString shown = *listed;
        switch (list) {
        case RuleList::Items:
            stored = now->text(u"工资项目编号") + QLatin1Char(' ') + now->text(u"工资项目");
            // As the save splits it: the name after the first blank, trimmed.
            shown = shown.section(u' ', 0, 0) + QLatin1Char(' ') + shown.section(u' ', 1).trimmed();
            break;
        case RuleList::Posts:
            stored = now->text(u"岗位类别");
            // Only the code before the first blank is compared, so a renamed category does not
            // block the delete; a text without a blank is compared whole.
            shown = shown.section(u' ', 0, 0);
            break;
        case RuleList::Staff: stored = now->text(u"员工类别"); break;
        }
        if (stored != shown)
            throw AppError(kSubjectRuleChangedMessage);
    }
    db.exec(deletes[int(list)], {id});
    t.commit();
}

// Deletes a head only once its three lists are empty; the lines are never removed along with it.
void DeleteSubjectRule(Database& db, qint64 headId)
{
    Transaction tx(db);
    // Locked first, as the savers lock it: their lines are committed or not yet begun when counted.
    const QVariant number = db.scalar(QStringLiteral("SELECT 流水号 FROM 工资项目对应财务科目索引 WHERE ID = ?") + db.forUpdate(),
                                      {headId});
    if (number.isNull())
        return;  // already deleted elsewhere
    // One sum over the three tables, hence the number bound three times; a single line left in any
    // of them refuses the delete.
    const qint64 lines = IntegerOf(db.scalar(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM 工资项目对应财务科目 WHERE 流水号 = ?) + "
                       "(SELECT COUNT(*) FROM 工资项目对应岗位 WHERE 流水号 = ?) + (SELECT COUNT(*) FROM 工资项目对应员工 WHERE 流水号 = ?)"),
        {number, number, number}));
    if (lines > 0)
        throw AppError(QStringLiteral("请删除了所设置的对应关系后再删除"));
    db.exec(QStringLiteral("DELETE FROM 工资项目对应财务科目索引 WHERE ID = ?"), {headId});
    tx.commit();
}
