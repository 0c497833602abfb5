#include "attendance/AttendanceSettings.h"
#include "attendance/ClosedSheets.h"
#include "attendance/DayHolders.h"

#include "platform/Database.h"
#include "platform/Revision.h"
#include "platform/TextList.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

// Stays well under SQLite's limit on bound values.
constexpr size_t kIdChunk = 500;

QString oneLine(QString text)
{
    text.remove(u'\r');
    text.replace(u'\n', QString());
    return text;
}

const QString kScopeDepartments =
    QStringLiteral("SELECT 部门编号 FROM 考勤范围设置 WHERE 考勤ID = ? AND 终止日期 IS NULL");

// Staff numbers with a live holding and no live membership in any unit: one set difference instead of a
// membership lookup per holding of the company.
const QString kHoldersWithoutMembership =
    QStringLiteral("SELECT 员工代号 FROM 岗位员工new WHERE 离岗日期 IS NULL "
                   "EXCEPT SELECT 员工编号 FROM 员工考勤部门设置 WHERE 终止日期 IS NULL");

// Runs `sql` (ending in "IN (") once per chunk of ids, the chunk's markers and ")" appended, after the
// leading values.
void execInChunks(Database& db, const QString& sql, const SqlParams& leading, const std::vector<qint64>& ids)
{
    for (size_t from = 0; from < ids.size(); from += kIdChunk) {
        const size_t n = std::min(kIdChunk, ids.size() - from);
        SqlParams params = leading;
        for (size_t i = 0; i < n; ++i)
            params << ids[from + i];
        db.exec(sql + BoundList(static_cast<qsizetype>(n)) + u')', params);
    }
}

// Read by position (the order of kMemberColumns, then 部门 and 岗位): a unit's list runs to tens of
// thousands of rows, and a lookup by name compares column names one by one.
MemberListRow memberOf(const SqlRow& r)
{
    MemberListRow m;
    m.id = IntegerOf(r.value(0));
    m.staffNo = TextOf(r.value(1));
    m.postKind = TextOf(r.value(2));
    m.dayShift = IntegerOf(r.value(3)) != 0;
    m.hoursBased = IntegerOf(r.value(4)) != 0;
    m.standardHours = r.value(5).isNull() ? QVariant() : QVariant(NumberOf(r.value(5)));
    m.start = DateOf(r.value(6));
    m.revision = IntegerOf(r.value(7));
    m.name = TextOf(r.value(8));
    m.deptName = oneLine(TextOf(r.value(9)));
    m.postName = TextOf(r.value(10));
    m.deptCode = TextOf(r.value(11));
    m.postCode = TextOf(r.value(12));
    return m;
}

const QString kMemberColumns = QStringLiteral("m.ID, m.员工编号, m.岗位情况, m.常日班, m.综合工时, m.工时标准, m.设置日期, m.修订号, e.姓名, "
                                              "d.职能部门名称, p.岗位名称, ");

} // namespace

std::vector<AttendanceUnitRow> UnitsUserMayKeep(Database& db, bool hrRight, const QString& deptCode,
                                                const QString& postCode, const QDate& today)
{
    if (hrRight)
        return LiveAttendanceUnits(db);
    std::vector<AttendanceUnitRow> units = UnitsKeptByPost(db, deptCode, postCode, today);
    std::stable_sort(units.begin(), units.end(),
                     [](const AttendanceUnitRow& a, const AttendanceUnitRow& b) { return a.code < b.code; });
    return units;
}

std::vector<MemberListRow> LoadMemberList(Database& db, qint64 unitId)
{
    // The scope is a few hundred codes, matched in memory rather than asked once per member.
    QSet<QString> scope;
    db.forEach(kScopeDepartments, {unitId}, [&](const SqlRow& r) { scope.insert(TextOf(r.value(0))); });
    std::vector<MemberListRow> out;
    // A live post has one live holding, joined by the post alone; that its holder is the member is checked
    // here: joined on both columns a server's planner counts the holdings a member matches as far fewer
    // than one and nests loops over the whole company. The member row pairs with the holding when its
    // kind matches; the employee's other rows in the unit are asked only otherwise.
    const QString kind = QStringLiteral("CASE h.主要岗位 WHEN 1 THEN ? WHEN 0 THEN ? END");
    db.forEach(QStringLiteral("SELECT ") + kMemberColumns +
                   QStringLiteral("d.职能部门编号 AS 部门, p.岗位代号 AS 岗位, h.员工代号 AS 在岗 FROM 员工考勤部门设置 m "
                                  "JOIN 员工档案 e ON e.工号 = m.员工编号 "
                                  "JOIN 岗位信息new p ON p.岗位代号 = m.岗位编号 AND p.终止日期 IS NULL "
                                  "JOIN 职能部门new d ON d.职能部门编号 = p.职能部门代号 "
                                  "JOIN 岗位员工new h ON h.岗位代号 = m.岗位编号 AND h.离岗日期 IS NULL "
                                  "WHERE m.考勤ID = ? AND m.终止日期 IS NULL AND (m.岗位情况 = ") +
                   kind +
                   QStringLiteral(" OR EXISTS (SELECT 1 FROM 员工考勤部门设置 x WHERE x.考勤ID = m.考勤ID AND "
                                  "x.员工编号 = m.员工编号 AND x.终止日期 IS NULL AND x.岗位情况 = ") +
                   kind + u')' + u')',
               {unitId, kMainPost, kPartTimePost, kMainPost, kPartTimePost}, [&](const SqlRow& r) {
                   // Columns 1, 11 and 13: staff number, department, holder.
                   if (TextOf(r.value(13)) != TextOf(r.value(1)) || !scope.contains(TextOf(r.value(11))))
                       return;
                   out.push_back(memberOf(r));
               });
    // Sorted here by code points, as SQLite compares text: a server sorting tens of thousands of rows by
    // its text collation took longer than reading them. The order is sorted first and the rows moved
    // once, as moving whole rows in the sort cost more than comparing them.
    std::vector<quint32> order(out.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<quint32>(i);
    std::sort(order.begin(), order.end(), [&out](quint32 i, quint32 j) {
        const MemberListRow& a = out[i];
        const MemberListRow& b = out[j];
        if (a.deptCode.size() != b.deptCode.size())
            return a.deptCode.size() < b.deptCode.size();
        if (const int c = a.deptCode.compare(b.deptCode))
            return c < 0;
        if (const int c = a.staffNo.compare(b.staffNo))
            return c < 0;
        return a.id < b.id;
    });
    std::vector<MemberListRow> sorted;
    sorted.reserve(out.size());
    for (quint32 i : order)
        sorted.push_back(std::move(out[i]));
    return sorted;
}

std::vector<CandidateRow> LoadNewCandidates(Database& db, qint64 unitId, CandidateOrder order)
{
    QString orderBy;
    switch (order) {
    case CandidateOrder::DepartmentPost:
        orderBy = QStringLiteral("LENGTH(d.职能部门编号), d.职能部门编号, p.岗位代号, h.员工代号");
        break;
    case CandidateOrder::StaffNo:
        orderBy = QStringLiteral("LENGTH(h.员工代号), h.员工代号, p.岗位代号");
        break;
    case CandidateOrder::Name:
        orderBy = QStringLiteral("e.姓名, h.员工代号, p.岗位代号");
        break;
    }
    std::vector<CandidateRow> out;
    db.forEach(QStringLiteral("SELECT d.职能部门编号, d.职能部门名称, p.岗位代号, p.岗位名称, h.员工代号, e.姓名, h.主要岗位 "
                              "FROM 岗位员工new h "
                              "JOIN 岗位信息new p ON p.岗位代号 = h.岗位代号 AND p.终止日期 IS NULL "
                              "JOIN 职能部门new d ON d.职能部门编号 = p.职能部门代号 "
                              "JOIN 员工档案 e ON e.工号 = h.员工代号 "
                              "WHERE h.离岗日期 IS NULL AND p.职能部门代号 IN (") +
                   kScopeDepartments +
                   QStringLiteral(") AND p.岗位类别代号 IN (SELECT 岗位类别编号 FROM 考勤岗位类别范围设置 WHERE 考勤ID = ? AND "
                                  "终止日期 IS NULL) "
                                  "AND e.员工类别 IN (SELECT c.类别名称 FROM 员工类别 c JOIN 考勤员工类别范围设置 s ON "
                                  "s.员工类别编号 = c.类别编号 WHERE s.考勤ID = ? AND s.终止日期 IS NULL) "
                                  "AND h.员工代号 IN (") +
                   kHoldersWithoutMembership + QStringLiteral(") ORDER BY ") +
                   orderBy,
               {unitId, unitId, unitId}, [&](const SqlRow& r) {
                   out.push_back({TextOf(r.value(0)), oneLine(TextOf(r.value(1))), TextOf(r.value(2)), TextOf(r.value(3)),
                                  TextOf(r.value(4)), TextOf(r.value(5)), IntegerOf(r.value(6)) != 0});
               });
    return out;
}

std::vector<MemberListRow> LoadDepartedMembers(Database& db, qint64 unitId)
{
    // Each condition is a set taken once and matched by staff number, so that only the own-holding check
    // is asked per member; the departments of posts outside the scope are found first, which reads a few
    // index entries instead of every holding's post.
    const QString outside = QStringLiteral("m.员工编号 IN (SELECT o.员工代号 FROM 岗位信息new q JOIN 岗位员工new o ON "
                                           "o.岗位代号 = q.岗位代号 WHERE o.离岗日期 IS NULL AND o.主要岗位 = %1 AND "
                                           "q.职能部门代号 IN (SELECT 职能部门代号 FROM 岗位信息new WHERE 职能部门代号 NOT IN (") +
                            kScopeDepartments + QStringLiteral(")))");
    std::vector<MemberListRow> out;
    db.forEach(QStringLiteral("SELECT ") + kMemberColumns +
                   QStringLiteral("m.部门编号 AS 部门, m.岗位编号 AS 岗位 FROM 员工考勤部门设置 m "
                                  "JOIN 职能部门new d ON d.职能部门编号 = m.部门编号 "
                                  "JOIN 岗位信息new p ON p.岗位代号 = m.岗位编号 "
                                  "JOIN 员工档案 e ON e.工号 = m.员工编号 "
                                  "WHERE m.考勤ID = ? AND m.终止日期 IS NULL AND (m.员工编号 IN (SELECT 工号 FROM 员工档案 "
                                  "WHERE 离职日期 IS NOT NULL OR 岗位编号 IS NULL OR 岗位编号 = '') "
                                  "OR (m.岗位情况 = ? AND ") +
                   outside.arg(1) + QStringLiteral(") OR (m.岗位情况 = ? AND ") + outside.arg(0) +
                   QStringLiteral(") OR NOT EXISTS (SELECT 1 FROM 岗位员工new h WHERE h.员工代号 = m.员工编号 AND "
                                  "h.岗位代号 = m.岗位编号 AND h.离岗日期 IS NULL)) "
                                  "ORDER BY LENGTH(m.部门编号), m.部门编号, m.岗位编号, m.ID"),
               {unitId, kMainPost, unitId, kPartTimePost, unitId}, [&](const SqlRow& r) { out.push_back(memberOf(r)); });
    return out;
}

void SetMemberFlag(Database& db, const std::vector<qint64>& ids, MemberFlag flag, bool on, const ClosedDaysConsent& consent)
{
    GuardDayHoldersFrom(db, StaffOfMemberRows(db, ids), MemberRowsFirstDay(db, ids), consent, [&] {
        if (flag == MemberFlag::DayShift)
            execInChunks(db, StateUpdate(QStringLiteral("UPDATE 员工考勤部门设置 SET 常日班 = ? WHERE ID IN (")), {on ? 1 : 0}, ids);
        else if (on)
            execInChunks(db, StateUpdate(QStringLiteral("UPDATE 员工考勤部门设置 SET 综合工时 = 1 WHERE ID IN (")), {}, ids);
        else
            execInChunks(db, StateUpdate(QStringLiteral("UPDATE 员工考勤部门设置 SET 综合工时 = 0, 工时标准 = 0 WHERE ID IN (")), {}, ids);
    });
}

void SetStandardHours(Database& db, const std::vector<qint64>& ids, double hours, const ClosedDaysConsent& consent)
{
    GuardDayHoldersFrom(db, StaffOfMemberRows(db, ids), MemberRowsFirstDay(db, ids), consent,
                        [&] { execInChunks(db, StateUpdate(QStringLiteral("UPDATE 员工考勤部门设置 SET 工时标准 = ? WHERE ID IN (")), {hours}, ids); });
}

namespace {

void SetMemberStartWrites(Database& db, qint64 id, const QDate& start)
{
    const auto row = db.row(QStringLiteral("SELECT m.员工编号, m.设置日期, m.终止日期, e.入职日期 FROM 员工考勤部门设置 m "
                                           "LEFT JOIN 员工档案 e ON e.工号 = m.员工编号 WHERE m.ID = ?"),
                            {id});
    if (!row)
        throw AppError(QStringLiteral("该员工的考勤设置已被删除！"));
    const QDate end = row->date(u"终止日期");
    if (end.isValid() && end < start)
        throw AppError(QStringLiteral("终止日期不能早于开始日期"));
    // A membership never starts before the hire.
    const QDate hired = row->date(u"入职日期");
    if (hired.isValid() && start < hired)
        throw AppError(QStringLiteral("开始考勤日期不能早于员工的入职日期") + hired.toString(QStringLiteral("yyyy-MM-dd")));
    db.exec(StateUpdate(QStringLiteral("UPDATE 员工考勤部门设置 SET 设置日期 = ? WHERE ID = ?")), {start, id});
}

} // namespace

void SetMemberStart(Database& db, qint64 id, const QDate& start, const ClosedDaysConsent& consent)
{
    // The days between the old start and the new one change holder.
    GuardDayHoldersFrom(db, StaffOfMemberRows(db, {id}), MemberRowsFirstDay(db, {id}, start), consent,
                        [&] { SetMemberStartWrites(db, id, start); });
}

QString MembersChangedMessage(const std::vector<MemberListRow>& changed)
{
    QStringList rows;
    for (const MemberListRow& m : changed)
        rows << QStringLiteral("%1 %2（%3 %4）").arg(m.staffNo, m.name, m.postCode, m.postName);
    return ListedRowsChangedMessage(QStringLiteral("以下员工的考勤设置已被其他用户修改，请重新打开后再保存："), rows);
}

std::vector<qint64> ChangeShownMembers(Database& db, const std::vector<MemberListRow>& shown,
                                       const std::function<void()>& change, const QDate& also)
{
    Transaction tx(db);
    // The change is a writer of members' days: the submissions' lock comes before the rows', from the
    // rows' first day as listed (the revisions checked below hold them to it) or the change's own, at
    // least as wide as the change's guard reaches.
    QDate first = also;
    for (const MemberListRow& m : shown)
        if (!first.isValid() || !m.start.isValid() || m.start < first)
            first = m.start;
    LockClosedDays(db, first);
    // The listed rows are locked (in ID order, as every caller takes them) and each must still hold the
    // revision listed: one row listed is refused as a single edit is, a list names every row that
    // changed or went since.
    std::vector<qint64> order;
    order.reserve(shown.size());
    for (const MemberListRow& m : shown)
        order.push_back(m.id);
    std::sort(order.begin(), order.end());
    QHash<qint64, qint64> stored;
    for (size_t from = 0; from < order.size(); from += kIdChunk) {
        const size_t n = std::min(kIdChunk, order.size() - from);
        const SqlParams params(order.begin() + static_cast<qsizetype>(from), order.begin() + static_cast<qsizetype>(from + n));
        db.forEach(QStringLiteral("SELECT ID, 修订号 FROM 员工考勤部门设置 WHERE ID IN (") + BoundList(static_cast<qsizetype>(n)) +
                       QStringLiteral(") ORDER BY ID") + db.forUpdate(),
                   params, [&](const SqlRow& r) { stored.insert(r.integer(u"ID"), r.revision()); });
    }
    std::vector<MemberListRow> changed;
    for (const MemberListRow& m : shown)
        if (!stored.contains(m.id) || stored.value(m.id) != m.revision)
            changed.push_back(m);
    if (shown.size() == 1 && !changed.empty())
        throw AppError(stored.contains(shown.front().id) ? kMemberChangedMessage : QStringLiteral("该员工的考勤设置已被删除！"));
    if (!changed.empty())
        throw AppError(MembersChangedMessage(changed));
    change();
    std::vector<qint64> ids;
    ids.reserve(shown.size());
    for (const MemberListRow& m : shown)
        ids.push_back(m.id);
    QHash<qint64, qint64> revisions;
    for (size_t from = 0; from < ids.size(); from += kIdChunk) {
        const size_t n = std::min(kIdChunk, ids.size() - from);
        const SqlParams params(ids.begin() + static_cast<qsizetype>(from), ids.begin() + static_cast<qsizetype>(from + n));
        db.forEach(QStringLiteral("SELECT ID, 修订号 FROM 员工考勤部门设置 WHERE ID IN (") + BoundList(static_cast<qsizetype>(n)) + u')',
                   params, [&](const SqlRow& r) { revisions.insert(r.integer(u"ID"), r.revision()); });
    }
    tx.commit();
    std::vector<qint64> out;
    out.reserve(ids.size());
    for (qint64 id : ids)
        out.push_back(revisions.value(id));
    return out;
}

qint64 ChangeShownMember(Database& db, const MemberListRow& shown, const std::function<void()>& change, const QDate& also)
{
    return ChangeShownMembers(db, {shown}, change, also).front();
}

void DeleteMember(Database& db, qint64 id, const ClosedDaysConsent& consent)
{
    GuardDayHoldersFrom(db, StaffOfMemberRows(db, {id}), MemberRowsFirstDay(db, {id}), consent,
                        [&] { db.exec(QStringLiteral("DELETE FROM 员工考勤部门设置 WHERE ID = ?"), {id}); });
}

namespace {

// Under the candidates' locks: each listed employee still holds the listed open post (as main or second
// post, in the listed department); a list read before another workstation's move stores nothing.
void refuseMovedCandidates(Database& db, const std::vector<CandidateRow>& candidates, const QStringList& staffNos)
{
    QSet<QString> holding;  // staff, post, department, main flag
    const auto key = [](const QString& staff, const QString& post, const QString& dept, bool main) {
        return staff + u'\x1f' + post + u'\x1f' + dept + u'\x1f' + (main ? u'1' : u'0');
    };
    db.forEach(QStringLiteral("SELECT h.员工代号, h.岗位代号, p.职能部门代号, h.主要岗位 FROM 岗位员工new h "
                              "JOIN 岗位信息new p ON p.岗位代号 = h.岗位代号 AND p.终止日期 IS NULL "
                              "WHERE h.离岗日期 IS NULL AND h.员工代号 ") +
                   TextListMatch(db),
               {TextListValue(db, staffNos)}, [&](const SqlRow& r) {
                   holding.insert(key(r.text(u"员工代号"), r.text(u"岗位代号"), r.text(u"职能部门代号"), r.integer(u"主要岗位") != 0));
               });
    QStringList moved;
    for (const CandidateRow& c : candidates)
        if (!holding.contains(key(c.staffNo, c.postCode, c.deptCode, c.mainPost)))
            moved << QStringLiteral("%1 %2（%3 %4）").arg(c.staffNo, c.name, c.postCode, c.postName);
    if (!moved.isEmpty())
        throw AppError(ListedRowsChangedMessage(QStringLiteral("以下员工的岗位已被其他用户修改，请重新打开后再添加："), moved));
}

} // namespace

namespace {

std::vector<AddedMember> AddMembersWrites(Database& db, qint64 unitId, const std::vector<CandidateRow>& candidates,
                                          const QStringList& candidateNos, const QDate& start)
{
    std::vector<AddedMember> added;
    // Two workstations adding one employee take turns: the candidates' records are locked before the
    // check, in staff-number order so that two adds of overlapping lists cannot wait on each other.
    db.rows(QStringLiteral("SELECT 工号 FROM 员工档案 WHERE 工号 ") + TextListMatch(db) + QStringLiteral(" ORDER BY 工号") +
                db.forUpdate(),
            {TextListValue(db, candidateNos)});
    refuseMovedCandidates(db, candidates, candidateNos);
    // Who had a live row before this add; an employee's posts added together all count.
    QSet<QString> members;
    db.forEach(QStringLiteral("SELECT DISTINCT 员工编号 FROM 员工考勤部门设置 WHERE 终止日期 IS NULL"), {},
               [&](const SqlRow& r) { members.insert(r.text(u"员工编号")); });
    std::vector<size_t> todo;
    todo.reserve(candidates.size());
    QStringList staff;
    for (size_t i = 0; i < candidates.size(); ++i)
        if (!members.contains(candidates[i].staffNo)) {
            todo.push_back(i);
            staff << candidates[i].staffNo;
        }
    // The hire dates of those added, in one statement.
    QHash<QString, QDate> hired;
    if (!staff.isEmpty())
        db.scan(QStringLiteral("SELECT 工号, 入职日期 FROM 员工档案 WHERE 入职日期 > ? AND 工号 ") + TextListMatch(db),
                {start, TextListValue(db, staff)}, [&](const SqlRowView& r) { hired.insert(r.text(0), r.date(1)); });
    // The rows' numbers are taken ahead, so that all of them go in one bulk write.
    const std::vector<qint64> ids =
        db.newIds(QStringLiteral("员工考勤部门设置"), QStringLiteral("ID"), static_cast<qsizetype>(todo.size()));
    added.reserve(todo.size());
    if (!todo.empty()) {
        BulkInsert rows(db, QStringLiteral("员工考勤部门设置"),
                        QStringLiteral("ID 考勤ID 部门编号 岗位编号 员工编号 岗位情况 设置日期").split(u' '));
        for (size_t k = 0; k < todo.size(); ++k) {
            const CandidateRow& c = candidates[todo[k]];
            const QDate from = hired.value(c.staffNo, start);
            rows.add({ids[k], unitId, c.deptCode, c.postCode, c.staffNo, c.mainPost ? kMainPost : kPartTimePost, from});
            added.push_back({todo[k], ids[k], from});
        }
        rows.finish();
    }
    std::sort(added.begin(), added.end(), [](const AddedMember& a, const AddedMember& b) { return a.candidate < b.candidate; });
    return added;
}

} // namespace

std::vector<AddedMember> AddMembers(Database& db, qint64 unitId, const std::vector<CandidateRow>& candidates,
                                    const QDate& start, const ClosedDaysConsent& consent)
{
    if (unitId <= 0)
        throw AppError(QStringLiteral("请选择考勤类型！"));
    std::vector<AddedMember> added;
    if (candidates.empty())
        return added;
    QStringList candidateNos;
    for (const CandidateRow& c : candidates)
        candidateNos << c.staffNo;
    candidateNos.removeDuplicates();
    GuardDayHolders(db, candidateNos, start, consent, [&] { added = AddMembersWrites(db, unitId, candidates, candidateNos, start); });
    return added;
}

namespace {

int EndMembersWrites(Database& db, const std::vector<qint64>& ids, const QDate& end)
{
    for (size_t from = 0; from < ids.size(); from += kIdChunk) {
        const size_t n = std::min(kIdChunk, ids.size() - from);
        SqlParams params{end};
        for (size_t i = 0; i < n; ++i)
            params << ids[from + i];
        if (!db.scalar(QStringLiteral("SELECT 1 FROM 员工考勤部门设置 WHERE 设置日期 > ? AND ID IN (") +
                           BoundList(static_cast<qsizetype>(n)) + u')',
                       params)
                 .isNull())
            throw AppError(QStringLiteral("终止日期不能早于开始日期"));
    }
    int ended = 0;
    SqlStatement set(db, StateUpdate(QStringLiteral("UPDATE 员工考勤部门设置 SET 终止日期 = ? WHERE ID = ? AND 终止日期 IS NULL")));
    for (qint64 id : ids)
        ended += set.exec({end, id});
    return ended;
}

} // namespace

int EndMembers(Database& db, const std::vector<qint64>& ids, const QDate& end, const ClosedDaysConsent& consent)
{
    if (ids.empty())
        return 0;
    int ended = 0;
    GuardDayHolders(db, StaffOfMemberRows(db, ids), end.addDays(1), consent, [&] { ended = EndMembersWrites(db, ids, end); });
    return ended;
}

