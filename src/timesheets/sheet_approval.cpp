#include "timesheets/SheetApproval.h"

#include "timesheets/AttendanceSheets.h"
#include "timesheets/SheetModel.h"
#include "attendance/AttendanceSetup.h"
#include "attendance/ClosedSheets.h"
#include "attendance/DayHolders.h"
#include "attendance/ApprovedDays.h"
#include "platform/Database.h"
#include "platform/Revision.h"

#include <algorithm>

#include <map>
#include <optional>
#include <tuple>
#include <set>

namespace {

const QString kEnteredDataRemark = QStringLiteral("考勤输入数据");
// The staff of a sheet's lines, as a sub-select with the sheet number bound.
const QString kLineStaff = QStringLiteral("(SELECT 员工编号 FROM 考勤表详细 WHERE 考勤表编号 = ?)");

QString periodDayText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyyMMdd"));
}

QString withoutLineBreaks(QString s)
{
    return s.remove(u'\r').remove(u'\n');
}

} // namespace

const ApprovalFlowTables& AttendanceSheetFlow()
{
    static const ApprovalFlowTables flow = [] {
        ApprovalFlowTables t;
        t.pathTable = QStringLiteral("考勤表审批路径设置");
        t.pathKey = QStringLiteral("考勤ID");
        t.stepTable = QStringLiteral("考勤表审批");
        t.stepItem = QStringLiteral("考勤表编号");
        t.stepNo = QStringLiteral("审批环节序号");
        t.stepDept = QStringLiteral("部门代号");
        t.stepPost = QStringLiteral("岗位代号");
        return t;
    }();
    return flow;
}

std::optional<StoredSheet> LoadStoredSheet(Database& db, qint64 sheetId)
{
    const std::optional<SqlRow> r = db.row(QStringLiteral("SELECT 考勤表ID, 考勤表编号, 考勤ID, 考勤年月, 考勤部门编号, 按小时, "
                                                          "提交日期 FROM 考勤表 WHERE 考勤表ID = ?"),
                                           {sheetId});
    if (!r)
        return std::nullopt;
    StoredSheet s;
    s.id = r->integer(u"考勤表ID");
    s.number = r->text(u"考勤表编号");
    s.unitId = r->integer(u"考勤ID");
    s.month = r->text(u"考勤年月");
    s.deptCode = r->text(u"考勤部门编号");
    s.hoursSheet = r->integer(u"按小时") != 0;
    s.submitted = !r->isNull(u"提交日期");
    const int year = s.month.left(4).toInt();
    const int month = s.month.mid(4, 2).toInt();
    if (year > 0 && month >= 1 && month <= 12)
        s.period = UnitAttendancePeriod(db, s.unitId, year, month);
    return s;
}

// The colours the matching grid gives an unsettled day: a status 1-4, or a night shift.
const QString kUnsettledIrregular = QStringLiteral(
    "M.已处理 = 0 AND (M.考勤情况 IN (1, 2, 3, 4) OR (M.夜班 = 1 AND (M.考勤情况 = 0 OR M.考勤情况 IS NULL)))");

namespace {

// The unsettled abnormal days of the sheet's staff in its period that the sheet's own lines hold (a day
// another line of the employee holds is that sheet's), by day then staff number. A day matched for another
// membership row than the one holding it has to be matched and settled on its line here.
std::vector<UnsettledDay> UnsettledIrregularDaysHeld(Database& db, const StoredSheet& sheet)
{
    std::vector<UnsettledDay> candidates;
    std::vector<std::pair<qint64, bool>> matchedFor;  // per candidate: 成员ID (0: Null), and unsettled as stored
    QStringList staff;
    // Besides those, a day matched for a membership row that may not be that of the line holding it here:
    // none of the employee's lines on the sheet is of that row, or he has more than one.
    db.scan(QStringLiteral("SELECT M.工号, M.考勤日期, E.姓名, M.成员ID, CASE WHEN ") + kUnsettledIrregular +
                QStringLiteral(" THEN 1 ELSE 0 END FROM 考勤机数据匹配信息 M "
                               "JOIN (SELECT 员工编号, COUNT(*) AS 行数 FROM 考勤表详细 WHERE 考勤表编号 = ? GROUP BY 员工编号) K "
                               "ON K.员工编号 = M.工号 "
                               "LEFT JOIN (SELECT DISTINCT 员工编号, 成员ID FROM 考勤表详细 WHERE 考勤表编号 = ? AND 成员ID IS NOT NULL) O "
                               "ON O.员工编号 = M.工号 AND O.成员ID = M.成员ID LEFT JOIN 员工档案 E ON E.工号 = M.工号 "
                               "WHERE M.考勤日期 >= ? AND M.考勤日期 <= ? AND ((") +
                kUnsettledIrregular +
                QStringLiteral(") OR (M.成员ID IS NOT NULL AND (O.成员ID IS NULL OR K.行数 > 1))) ORDER BY M.考勤日期, M.工号"),
            {sheet.number, sheet.number, sheet.period.first, sheet.period.last}, [&](const SqlRowView& r) {
                candidates.push_back(UnsettledDay{r.text(0), r.text(2), r.date(1)});
                matchedFor.emplace_back(r.isNull(3) ? 0 : r.integer(3), r.integer(4) != 0);
                staff << r.text(0);
            });
    if (candidates.empty())
        return candidates;
    staff.removeDuplicates();
    QHash<QString, QStringList> postsOf;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 员工编号, 岗位编号 FROM 考勤表详细 WHERE 考勤表编号 = ?"), {sheet.number}))
        postsOf[r.text(u"员工编号")] << r.text(u"岗位编号");
    const DayOwnership owners = LoadDayOwnership(db, staff, sheet.period.first, sheet.period.last);
    std::vector<UnsettledDay> out;
    for (size_t i = 0; i < candidates.size(); ++i) {
        UnsettledDay& d = candidates[i];
        const auto [member, unsettled] = matchedFor[i];
        const AttendanceMember* owner = owners.ownerOn(d.staffNo, d.day);
        if (!unsettled && (!owner || ResultOfMember(member, owner->id)))
            continue;
        const QStringList posts = postsOf.value(d.staffNo);
        if (std::any_of(posts.begin(), posts.end(),
                        [&](const QString& post) { return owners.holds(sheet.unitId, d.staffNo, post, d.day); }))
            out.push_back(std::move(d));
    }
    return out;
}

// A line of the sheet with days of its period: those it holds, counted or saved.
struct LineDaysRow {
    qint64 lineId = 0;
    qint64 memberId = 0;
    QString staffNo;
    QString postCode;
    bool mainPost = true;
    std::set<QDate> days;
};
using SheetLineDays = std::vector<LineDaysRow>;

// The sheet's lines, by 详细ID, without days.
SheetLineDays LinesOf(Database& db, const StoredSheet& sheet)
{
    SheetLineDays out;
    db.scan(QStringLiteral("SELECT l.详细ID, l.成员ID, l.员工编号, l.岗位编号, m.岗位情况 FROM 考勤表详细 l "
                           "LEFT JOIN 员工考勤部门设置 m ON m.ID = l.成员ID WHERE l.考勤表编号 = ? ORDER BY l.详细ID"),
            {sheet.number}, [&](const SqlRowView& r) {
                out.push_back({r.integer(0), r.integer(1), r.text(2), r.text(3), IsMainPostKind(r.text(4)), {}});
            });
    return out;
}

// The days the sheet's lines hold now by the rule the build counts them with (LineDays): each line's own
// membership row while employed, less the days an approved sheet's line of the same standing counts.
SheetLineDays DaysHeldNow(Database& db, const StoredSheet& sheet, ApprovedSheetDays* approvedOut = nullptr)
{
    SheetLineDays lines = LinesOf(db, sheet);
    if (!sheet.period.first.isValid() || !sheet.period.last.isValid() || lines.empty())
        return lines;
    QStringList staff;
    for (const LineDaysRow& l : lines)
        staff << l.staffNo;
    staff.removeDuplicates();
    const DayOwnership owners = LoadDayOwnership(db, staff, sheet.period.first, sheet.period.last);
    ApprovedSheetDays approved = ReadApprovedSheetDays(db, sheet.period.first, sheet.period.last, sheet.number,
                                                       [&](QVariantList& p) {
                                                           p << sheet.number;
                                                           return QStringLiteral("IN ") + kLineStaff;
                                                       });
    approved.placeStoredLines(owners);
    std::vector<QDate> days;
    for (QDate d = sheet.period.first; d <= sheet.period.last; d = d.addDays(1))
        days.push_back(d);
    for (LineDaysRow& l : lines) {
        const DaySet held = LineDays(owners, approved, l.memberId, sheet.unitId, l.staffNo, l.postCode, days);
        for (const QDate& d : days)
            if (held.count(d)) {
                l.days.insert(d);
                if (const AttendanceMember* row = owners.rowCovering(l.memberId, sheet.unitId, l.staffNo, l.postCode, d))
                    l.mainPost = IsMainPostKind(row->postKind);
            }
    }
    if (approvedOut)
        *approvedOut = std::move(approved);
    return lines;
}

// The runs of days a table keeps per line (考勤表计入日期 or 考勤表保存日期), within the sheet's period, by
// 详细ID; found tells whether the sheet had any.
std::map<qint64, std::set<QDate>> RecordedRuns(Database& db, const StoredSheet& sheet, const QString& table, bool* found)
{
    std::map<qint64, std::set<QDate>> out;
    // Only the two tables named here.
    db.scan(QStringLiteral("SELECT d.详细ID, d.起始日期, d.终止日期 FROM ") + table +
                QStringLiteral(" d JOIN 考勤表详细 l ON l.详细ID = d.详细ID WHERE l.考勤表编号 = ?"),
            {sheet.number}, [&](const SqlRowView& r) {
                std::set<QDate>& days = out[r.integer(0)];
                for (QDate d = std::max(r.date(1), sheet.period.first); d.isValid() && d <= std::min(r.date(2), sheet.period.last);
                     d = d.addDays(1))
                    days.insert(d);
            });
    if (found)
        *found = !out.empty();
    return out;
}

// The days each line counted at submission; a sheet submitted before they were kept by line (recorded
// false) counts the days its lines were saved with (the upgrade recorded them).
SheetLineDays DaysCounted(Database& db, const StoredSheet& sheet, bool& recorded)
{
    recorded = IntegerOf(db.scalar(QStringLiteral("SELECT 计入日期已记 FROM 考勤表 WHERE 考勤表编号 = ?"), {sheet.number})) == 1;
    std::map<qint64, std::set<QDate>> runs = RecordedRuns(db, sheet, QStringLiteral("考勤表计入日期"), nullptr);
    if (!recorded)
        runs = RecordedRuns(db, sheet, QStringLiteral("考勤表保存日期"), nullptr);
    SheetLineDays lines = LinesOf(db, sheet);
    for (LineDaysRow& l : lines)
        l.days = std::move(runs[l.lineId]);
    return lines;
}

// The days where `was` and `now` differ, line by line (the same lines, by 详细ID), by employee.
std::map<QString, std::set<QDate>> DifferingDays(const SheetLineDays& was, const SheetLineDays& now)
{
    std::map<qint64, const LineDaysRow*> nowOf;
    for (const LineDaysRow& l : now)
        nowOf[l.lineId] = &l;
    std::map<QString, std::set<QDate>> out;
    for (const LineDaysRow& l : was) {
        const auto other = nowOf.find(l.lineId);
        const std::set<QDate> none;
        const std::set<QDate>& held = other == nowOf.end() ? none : other->second->days;
        std::set_symmetric_difference(l.days.begin(), l.days.end(), held.begin(), held.end(),
                                      std::inserter(out[l.staffNo], out[l.staffNo].end()));
        if (out[l.staffNo].empty())
            out.erase(l.staffNo);
    }
    return out;
}

// The employees' days (staffNo -> days) as "工号 姓名：日期、起至止", at most 20 employees and then a count.
QString DaysText(Database& db, const std::map<QString, std::set<QDate>>& days)
{
    QStringList lines;
    int shown = 0;
    for (const auto& [staffNo, set] : days) {
        if (++shown > 20)
            break;
        QStringList runs;
        for (auto it = set.begin(); it != set.end();) {
            const QDate first = *it;
            QDate last = first;
            for (++it; it != set.end() && *it == last.addDays(1); ++it)
                last = *it;
            const QString a = first.toString(QStringLiteral("yyyy-MM-dd"));
            runs << (last == first ? a : a + QStringLiteral("至") + last.toString(QStringLiteral("yyyy-MM-dd")));
        }
        const QString name = TextOf(db.scalar(QStringLiteral("SELECT 姓名 FROM 员工档案 WHERE 工号 = ?"), {staffNo}));
        lines << QStringLiteral("%1 %2：%3").arg(staffNo, name, runs.join(QStringLiteral("、")));
    }
    if (days.size() > 20)
        lines << QStringLiteral("等共%1人").arg(days.size());
    return lines.join(u'\n');
}

// Refuses when a membership row that a build of the sheet's month gives a line (the build's own choice of
// members, and a day by LineDays) has none on the sheet: a member added while the sheet was only saved,
// whose days no sheet would count. A line stored without its row stands for its employee's rows of its post.
// A few reads: the rows without a line are found by the server.
void RefuseMembersWithoutLine(Database& db, const StoredSheet& sheet, const QString& action, const QString& advice)
{
    const int year = sheet.month.left(4).toInt();
    const int month = sheet.month.mid(4, 2).toInt();
    if (!sheet.period.first.isValid() || !sheet.period.last.isValid())
        return;
    QVariantList params;
    QString sql = SheetMemberRowsSelect(sheet.hoursSheet, QStringLiteral("m.ID"), sheet.unitId, year, month, params);
    // Each a list read once, whatever the number of members: a lookup per member would scan the sheet's lines.
    sql += QStringLiteral(" AND m.ID NOT IN (SELECT 成员ID FROM 考勤表详细 WHERE 考勤表编号 = ? AND 成员ID IS NOT NULL) "
                          "AND (m.员工编号, m.岗位编号) NOT IN (SELECT 员工编号, 岗位编号 FROM 考勤表详细 WHERE 考勤表编号 = ? "
                          "AND 成员ID IS NULL AND 员工编号 IS NOT NULL AND 岗位编号 IS NOT NULL)");
    params << sheet.number << sheet.number;
    struct Row {
        qint64 id = 0;
        QString staffNo;
        QString postCode;
    };
    std::vector<Row> rows;
    QStringList staff;
    db.scan(sql, params, [&](const SqlRowView& r) {
        rows.push_back({r.integer(10), r.text(2), r.text(1)});
        staff << r.text(2);
    });
    if (rows.empty())
        return;
    staff.removeDuplicates();
    const DayOwnership owners = LoadDayOwnership(db, staff, sheet.period.first, sheet.period.last);
    const ApprovedSheetDays approved = LoadApprovedSheetDays(db, staff, sheet.period.first, sheet.period.last, sheet.number);
    std::vector<QDate> days;
    for (QDate d = sheet.period.first; d <= sheet.period.last; d = d.addDays(1))
        days.push_back(d);
    std::map<QString, std::set<QDate>> missing;
    for (const Row& r : rows) {
        const DaySet held = LineDays(owners, approved, r.id, sheet.unitId, r.staffNo, r.postCode, days);
        for (const QDate& d : days)
            if (held.count(d))
                missing[r.staffNo].insert(d);
    }
    if (!missing.empty())
        throw AppError(QStringLiteral("以下员工的考勤日期属于考勤表%1，但表中没有他们的行，不能%2：\n%3\n")
                           .arg(sheet.number, action, DaysText(db, missing)) +
                       advice);
}

// The refusal naming days that approved sheets already count.
QString ApprovedDaysRefusal(Database& db, const QStringList& sheets, const QString& number,
                            const std::map<QString, std::set<QDate>>& days,
                            const QString& advice = QStringLiteral("请重新生成该月的考勤表。"))
{
    return QStringLiteral("以下日期已计入已审批的考勤表%1，不能再计入考勤表%2：\n%3\n%4")
        .arg(sheets.join(QStringLiteral("、")), number, DaysText(db, days), advice);
}

// Refuses when a day among `lines`' days is counted on another approved sheet by a line of the same
// standing: a day stays on the approved sheet that counted it and no other line takes it.
void RefuseDaysOfApprovedSheets(Database& db, const StoredSheet& sheet, const SheetLineDays& lines,
                                const ApprovedSheetDays& approved, const QString& advice)
{
    std::map<QString, std::set<QDate>> taken;
    QStringList sheets;
    for (const LineDaysRow& l : lines)
        for (const QDate& d : l.days)
            if (approved.takes(l.staffNo, d, l.postCode, l.mainPost)) {
                taken[l.staffNo].insert(d);
                const QString other = approved.sheetOf(l.staffNo, d);
                if (!sheets.contains(other))
                    sheets << other;
            }
    if (!taken.empty())
        throw AppError(ApprovedDaysRefusal(db, sheets, sheet.number, taken, advice));
}

// Refuses when two lines of one employee of the same standing (two main posts, or two lines of one post)
// count one day: the day would be paid twice.
void RefuseDaysOnTwoLines(Database& db, const StoredSheet& sheet, const SheetLineDays& lines, const QString& advice)
{
    std::map<QString, std::vector<const LineDaysRow*>> byStaff;
    for (const LineDaysRow& l : lines)
        byStaff[l.staffNo].push_back(&l);
    std::map<QString, std::set<QDate>> twice;
    for (const auto& [staffNo, own] : byStaff)
        for (size_t a = 0; a < own.size(); ++a)
            for (size_t b = a + 1; b < own.size(); ++b) {
                const LineDaysRow& x = *own[a];
                const LineDaysRow& y = *own[b];
                if (!((x.mainPost && y.mainPost) || x.postCode == y.postCode))
                    continue;
                std::set<QDate> both;
                std::set_intersection(x.days.begin(), x.days.end(), y.days.begin(), y.days.end(), std::inserter(both, both.end()));
                if (!both.empty())
                    twice[staffNo].insert(both.begin(), both.end());
            }
    if (!twice.empty())
        throw AppError(QStringLiteral("以下员工的同一天由考勤表%1的两行计算，不能计入两次：\n%2\n%3")
                           .arg(sheet.number, DaysText(db, twice), advice));
}

// Refuses when a line's figures, as its lines were last written, count a day another approved sheet counts
// now (approved after the sheet was built, or given to it by a membership change): they would pay the day
// twice. A new build of the month leaves such days out (a submitted sheet is refused first). Lines written
// before their days were kept have nothing to compare and go in as they are.
void RefuseStaleSavedDays(Database& db, const StoredSheet& sheet, const ApprovedSheetDays& approved,
                          const QString& advice = QStringLiteral("请重新生成该月的考勤表。"))
{
    if (approved.empty())
        return;
    std::map<QString, std::set<QDate>> stale;
    QStringList sheets;
    db.scan(QStringLiteral("SELECT l.员工编号, l.岗位编号, m.岗位情况, d.起始日期, d.终止日期 FROM 考勤表保存日期 d "
                           "JOIN 考勤表详细 l ON l.详细ID = d.详细ID LEFT JOIN 员工考勤部门设置 m ON m.ID = l.成员ID "
                           "WHERE l.考勤表编号 = ?"),
            {sheet.number}, [&](const SqlRowView& r) {
                const QString staffNo = r.text(0);
                const QString postCode = r.text(1);
                // A line without its membership row is taken as a main post's: it leaves every such day.
                const bool mainPost = IsMainPostKind(r.text(2));
                const QDate last = std::min(r.date(4), sheet.period.last);
                for (QDate d = std::max(r.date(3), sheet.period.first); d.isValid() && d <= last; d = d.addDays(1))
                    if (approved.takes(staffNo, d, postCode, mainPost)) {
                        stale[staffNo].insert(d);
                        const QString other = approved.sheetOf(staffNo, d);
                        if (!sheets.contains(other))
                            sheets << other;
                    }
            });
    if (!stale.empty())
        throw AppError(ApprovedDaysRefusal(db, sheets, sheet.number, stale, advice));
}

// Sets 员工工作时间表.审批 on the days given: their runs of days per employee in a scratch table, then one
// UPDATE joined to it, whatever the sheet's size.
void MarkScheduleDays(Database& db, const std::set<std::pair<QString, QDate>>& days, bool approved)
{
    if (days.empty())
        return;
    const QString scratch = QStringLiteral("审批排班日期");
    db.createScratchTable(scratch, QStringLiteral("工号 VARCHAR(50), 起始 VARCHAR(8), 终止 VARCHAR(8)"));
    {
        BulkInsert runs(db, scratch, {QStringLiteral("工号"), QStringLiteral("起始"), QStringLiteral("终止")});
        for (auto it = days.begin(); it != days.end();) {
            const QString staffNo = it->first;
            const QDate first = it->second;
            QDate last = first;
            for (++it; it != days.end() && it->first == staffNo && it->second == last.addDays(1); ++it)
                last = it->second;
            runs.add({staffNo, periodDayText(first), periodDayText(last)});
        }
        runs.finish();
    }
    db.analyzeScratchTable(scratch);
    db.exec(QStringLiteral("UPDATE 员工工作时间表 SET 审批 = ? FROM 审批排班日期 r WHERE 员工工作时间表.工号 = r.工号 "
                           "AND 员工工作时间表.日期 >= r.起始 AND 员工工作时间表.日期 <= r.终止"),
            {approved ? 1 : 0});
}

std::set<std::pair<QString, QDate>> StaffDays(const SheetLineDays& lines)
{
    std::set<std::pair<QString, QDate>> out;
    for (const LineDaysRow& l : lines)
        for (const QDate& d : l.days)
            out.insert({l.staffNo, d});
    return out;
}

// Writes the days each line counts as runs per line, with the line and its membership row, and marks the
// sheet as counting them (also when it counts none).
void RecordCountedDays(Database& db, const StoredSheet& sheet, const SheetLineDays& counted)
{
    db.exec(QStringLiteral("DELETE FROM 考勤表计入日期 WHERE 考勤表编号 = ?"), {sheet.number});
    BulkInsert insert(db, QStringLiteral("考勤表计入日期"), QStringLiteral("考勤表编号 详细ID 成员ID 员工编号 岗位编号 起始日期 终止日期").split(u' '));
    for (const LineDaysRow& l : counted)
        for (auto it = l.days.begin(); it != l.days.end();) {
            const QDate first = *it;
            QDate last = first;
            for (++it; it != l.days.end() && *it == last.addDays(1); ++it)
                last = *it;
            insert.add({sheet.number, l.lineId, MemberIdValue(l.memberId), l.staffNo, l.postCode, first, last});
        }
    insert.finish();
    db.exec(StateUpdate(QStringLiteral("UPDATE 考勤表 SET 计入日期已记 = 1 WHERE 考勤表编号 = ?")), {sheet.number});
}

// The counted-days lock over the sheet's period; none for a sheet that is gone.
void LockPeriodOf(Database& db, qint64 sheetId)
{
    if (const std::optional<StoredSheet> sheet = LoadStoredSheet(db, sheetId))
        LockSheetDays(db, sheet->period.first, sheet->period.last);
}

const QString kRebuildAdvice = QStringLiteral("请重新生成该月的考勤表。");
const QString kDisagreeAdvice = QStringLiteral("请审批不同意，然后重新生成该月的考勤表。");

} // namespace

int UnsettledIrregularDays(Database& db, const StoredSheet& sheet)
{
    return static_cast<int>(UnsettledIrregularDaysHeld(db, sheet).size());
}

std::optional<UnsettledDay> FirstUnsettledIrregularDay(Database& db, const StoredSheet& sheet)
{
    std::vector<UnsettledDay> days = UnsettledIrregularDaysHeld(db, sheet);
    if (days.empty())
        return std::nullopt;
    return std::move(days.front());
}

QString IrregularDaysRefusal(const UnsettledDay& first)
{
    return kSheetIrregularDaysMessage + QStringLiteral("\n（%1 %2，%3）")
                                            .arg(first.staffNo, first.name, first.day.toString(QStringLiteral("yyyy-MM-dd")));
}

SheetSubmission SubmitAttendanceSheet(Database& db, qint64 sheetId, const ClerkUser& clerk, const QDateTime& now)
{
    Transaction tx(db);
    // Before the sheet's row: the writers of members' days take this lock first too. The sheet's month
    // never changes, so its period is read before.
    LockPeriodOf(db, sheetId);
    const std::optional<SqlRow> locked =
        db.row(QStringLiteral("SELECT 考勤表ID FROM 考勤表 WHERE 考勤表ID = ?") + db.forUpdate(), {sheetId});
    const std::optional<StoredSheet> sheet = locked ? LoadStoredSheet(db, sheetId) : std::nullopt;
    if (!sheet)
        throw AppError(kSheetGoneMessage);
    // Day results are settled on day sheets only; an hours sheet goes in with its figures as they stand.
    if (!sheet->hoursSheet)
        if (const std::optional<UnsettledDay> first = FirstUnsettledIrregularDay(db, *sheet))
            throw AppError(IrregularDaysRefusal(*first));
    if (sheet->submitted)
        throw AppError(kSheetSubmittedMessage);
    {
        // The clerk's right over the group, as every writer of the sheet checks it.
        AttendanceSheet probe;
        probe.unitId = sheet->unitId;
        probe.sheetNumber = sheet->number;
        probe.state = kSheetUnsubmitted;
        RequireSheetWritable(db, probe, clerk, now.date());
    }

    const bool headFirst = IntegerOf(db.scalar(QStringLiteral("SELECT 部门主管审批 FROM 考勤部门设置 WHERE 考勤ID = ?"),
                                               {sheet->unitId})) != 0;
    const ApprovalFlowTables& flow = AttendanceSheetFlow();
    ApproverStep first;
    if (headFirst) {
        const QString head = HeldHeadPostOf(db, clerk.deptCode);
        if (head.isEmpty())
            throw AppError(kSheetNoHeadMessage);
        first = {0, clerk.deptCode, head};
    } else {
        const std::optional<ApproverStep> step = FirstPathStep(db, flow, sheet->unitId);
        // A step naming a post that is gone could never be decided.
        if (!step || !db.row(QStringLiteral("SELECT 岗位代号 FROM 岗位信息new WHERE 岗位代号 = ?"), {step->postCode}))
            throw AppError(kSheetNoPathMessage);
        first = *step;
    }
    ApprovedSheetDays approvedElsewhere;
    const SheetLineDays counted = DaysHeldNow(db, *sheet, &approvedElsewhere);
    RefuseStaleSavedDays(db, *sheet, approvedElsewhere);
    RefuseDaysOnTwoLines(db, *sheet, counted, kRebuildAdvice);
    // The figures go in only for the days they were saved with: a change of who holds a day since (a
    // move, a membership or employment edit) needs them computed again.
    SheetLineDays saved = LinesOf(db, *sheet);
    {
        std::map<qint64, std::set<QDate>> runs = RecordedRuns(db, *sheet, QStringLiteral("考勤表保存日期"), nullptr);
        for (LineDaysRow& l : saved)
            l.days = std::move(runs[l.lineId]);
    }
    if (const std::map<QString, std::set<QDate>> changed = DifferingDays(saved, counted); !changed.empty()) {
        // An hours sheet's save keeps its typed figures: only a new sheet computes them again.
        const QString resubmit = sheet->hoursSheet ? QString()
                                                   : QStringLiteral("请重新提交，并在“是否要保存%1月的考勤表？”时回答“是”，或者").arg(sheet->month);
        throw AppError(QStringLiteral("考勤表%1保存后，以下员工的考勤日期已不是表中数字所计的日期，不能提交：\n%2\n")
                           .arg(sheet->number, DaysText(db, changed)) +
                       resubmit + kRebuildAdvice);
    }
    // Neither save adds a line: only a new build gives a member added since one.
    RefuseMembersWithoutLine(db, *sheet, QStringLiteral("提交"), kRebuildAdvice);
    InsertApprovalStep(db, flow, sheet->number, first);
    if (db.exec(StateUpdate(QStringLiteral("UPDATE 考勤表 SET 提交日期 = ? WHERE 考勤表ID = ? AND 提交日期 IS NULL")), {now, sheetId}) != 1)
        throw AppError(kSheetSubmittedMessage);
    RecordCountedDays(db, *sheet, counted);
    // Only the days the lines hold: another unit's days of the same employees are not this sheet's.
    MarkScheduleDays(db, StaffDays(counted), true);

    SheetSubmission out;
    out.step = first;
    if (const std::optional<SqlRow> r =
            db.row(QStringLiteral("SELECT D.职能部门名称, E.姓名 FROM 岗位信息new P LEFT JOIN 职能部门new D ON D.职能部门编号 = ? "
                                  "LEFT JOIN 员工档案 E ON E.工号 = P.工号 WHERE P.岗位代号 = ?"),
                   {first.deptCode, first.postCode})) {
        out.deptName = withoutLineBreaks(r->text(u"职能部门名称"));
        out.holderName = r->text(u"姓名");
    }
    tx.commit();
    return out;
}

SheetDecisionOutcome DecideAttendanceSheetStep(Database& db, const SheetStepDecision& d)
{
    if (!d.agreed && d.opinion.trimmed().isEmpty())
        throw AppError(kSheetOpinionMessage);
    Transaction tx(db);
    LockPeriodOf(db, d.sheetId);
    const std::optional<StoredSheet> sheet = LoadStoredSheet(db, d.sheetId);
    if (!sheet)
        throw AppError(kSheetGoneMessage);
    ApprovalDecision stamp;
    stamp.deptCode = d.deptCode;
    stamp.postCode = d.postCode;
    stamp.approverName = d.approverName;
    stamp.opinion = d.opinion.isEmpty() ? QVariant() : QVariant(d.opinion);
    stamp.on = d.on;
    stamp.agreed = d.agreed;
    int stepNo = 0;
    try {
        stepNo = StampApprovalStep(db, AttendanceSheetFlow(), d.stepRowId, sheet->number, stamp);
    } catch (const DbError&) {
        throw;
    } catch (const AppError&) {
        // The step was decided meanwhile, belongs to another sheet or names another post.
        throw AppError(kSheetStepDecidedMessage);
    }
    // Under the step's stamp: a refusal below undoes it with the rest.
    bool recorded = false;
    const SheetLineDays counted = DaysCounted(db, *sheet, recorded);
    if (d.agreed) {
        ApprovedSheetDays approvedElsewhere;
        const SheetLineDays now = DaysHeldNow(db, *sheet, &approvedElsewhere);
        // Another sheet approved since this one went in may count days it counts.
        RefuseDaysOfApprovedSheets(db, *sheet, counted, approvedElsewhere, kDisagreeAdvice);
        RefuseStaleSavedDays(db, *sheet, approvedElsewhere, kDisagreeAdvice);
        // Days changed since the submission (a move, a membership edit the clerk went on with): the sheet
        // would pay what another line now holds, or miss what this one now holds.
        if (const std::map<QString, std::set<QDate>> changed = DifferingDays(counted, now); !changed.empty())
            throw AppError(QStringLiteral("考勤表%1提交后，以下员工的考勤日期已不是表中所计的日期，不能同意：\n%2\n")
                               .arg(sheet->number, DaysText(db, changed)) +
                           kDisagreeAdvice);
        // A change the clerk went on past after the submission (是 to its question), whatever it changed: as
        // the question said.
        RefuseSheetChangedSinceSubmission(db, sheet->number);
        // A member the sheet went in without (submitted before members without a line were refused).
        RefuseMembersWithoutLine(db, *sheet, QStringLiteral("同意"), kDisagreeAdvice);
        // Submitted before its days were kept by line: they are from now on.
        if (!recorded)
            RecordCountedDays(db, *sheet, counted);
    }

    const auto endSheet = [&](bool passed) {
        if (db.exec(StateUpdate(QStringLiteral("UPDATE 考勤表 SET 审批日期 = ?, 审批通过 = ? WHERE 考勤表ID = ? AND 审批日期 IS NULL")),
                    {QDateTime(d.on, QTime(0, 0)), passed ? 1 : 0, d.sheetId}) != 1)
            throw AppError(kSheetStepDecidedMessage);
    };
    SheetDecisionOutcome outcome = SheetDecisionOutcome::Refused;
    if (!d.agreed) {
        endSheet(false);
        // The staff's records first, in staff-number order, as a clock import locks them before it touches
        // their punches: the two take turns instead of locking punches in opposite orders.
        db.scan(QStringLiteral("SELECT 工号 FROM 员工档案 WHERE 工号 IN ") + kLineStaff + QStringLiteral(" ORDER BY 工号") +
                    db.forUpdate(),
                {sheet->number}, [](const SqlRowView&) {});
        // The whole period, its last day included.
        db.exec(QStringLiteral("UPDATE 考勤机数据 SET 读取 = 0 WHERE CodeNo IN ") + kLineStaff +
                    QStringLiteral(" AND 时间 >= ? AND 时间 < ?"),
                {sheet->number, QDateTime(sheet->period.first, QTime(0, 0)),
                 QDateTime(sheet->period.last.addDays(1), QTime(0, 0))});
        if (recorded) {
            // Only the days this sheet counted, and of those none another closed sheet counts.
            std::set<std::pair<QString, QDate>> released = StaffDays(counted);
            db.scan(QStringLiteral("SELECT d.员工编号, d.起始日期, d.终止日期 FROM 考勤表计入日期 d JOIN 考勤表 s ON s.考勤表编号 = d.考勤表编号 "
                                   "WHERE s.考勤表编号 <> ? AND s.提交日期 IS NOT NULL AND (s.审批日期 IS NULL OR s.审批通过 = 1) "
                                   "AND d.起始日期 <= ? AND d.终止日期 >= ? AND d.员工编号 IN ") +
                        kLineStaff,
                    {sheet->number, sheet->period.last, sheet->period.first, sheet->number}, [&](const SqlRowView& r) {
                        for (QDate day = r.date(1); day.isValid() && day <= r.date(2); day = day.addDays(1))
                            released.erase({r.text(0), day});
                    });
            MarkScheduleDays(db, released, false);
        } else {
            db.exec(QStringLiteral("UPDATE 员工工作时间表 SET 审批 = 0 WHERE 工号 IN ") + kLineStaff +
                        QStringLiteral(" AND 日期 >= ? AND 日期 <= ?"),
                    {sheet->number, periodDayText(sheet->period.first), periodDayText(sheet->period.last)});
        }
    } else if (AdvanceApproval(db, AttendanceSheetFlow(), sheet->number, sheet->unitId, stepNo)) {
        outcome = SheetDecisionOutcome::NextStep;
    } else {
        endSheet(true);
        db.exec(QStringLiteral("UPDATE 员工调休单 SET 审核通过 = 1 WHERE 工号 IN ") + kLineStaff +
                    QStringLiteral(" AND 日期 >= ? AND 日期 <= ?"),
                {sheet->number, sheet->period.first, sheet->period.last});
        outcome = SheetDecisionOutcome::Approved;
    }
    tx.commit();
    return outcome;
}

QString SheetStepRow::resultText() const
{
    if (!decided())
        return {};
    return agreed ? QStringLiteral("同意") : QStringLiteral("不同意");
}

std::vector<SheetStepRow> SheetApprovalSteps(Database& db, const QString& sheetNumber)
{
    std::vector<SheetStepRow> out;
    for (const ApprovalTrailStep& t : ReadApprovalTrail(db, AttendanceSheetFlow(), sheetNumber)) {
        SheetStepRow s;
        s.id = t.id;
        s.stepNo = t.stepNo;
        s.deptCode = t.deptCode;
        s.deptName = withoutLineBreaks(t.deptName);
        s.postCode = t.postCode;
        s.approver = t.decider();
        s.decidedOn = t.decidedOn;
        s.agreed = IntegerOf(t.agreed) != 0;
        s.opinion = t.opinion;
        out.push_back(s);
    }
    return out;
}

QString ApproverSheet::text() const
{
    return month + u' ' + deptName + QStringLiteral("[编号:") + number + u']';
}

ApproverSheets SheetsForApprover(Database& db, const QString& deptCode, const QString& postCode, int year)
{
    const auto read = [&](const QString& open, const QString& order) {
        std::vector<ApproverSheet> out;
        const auto rows = db.rows(
            QStringLiteral("SELECT DISTINCT S.考勤表ID, S.考勤表编号, S.考勤年月, S.考勤部门编号, D.职能部门名称, S.按小时 "
                           "FROM 考勤表审批 A INNER JOIN 考勤表 S ON S.考勤表编号 = A.考勤表编号 "
                           "LEFT JOIN 职能部门new D ON D.职能部门编号 = S.考勤部门编号 "
                           "WHERE A.部门代号 = ? AND A.岗位代号 = ? AND S.考勤年月 >= ? AND S.考勤年月 <= ? AND A.审批日期 ") +
                open + QStringLiteral(" ORDER BY ") + order,
            {deptCode, postCode, QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) + QStringLiteral("01"),
             QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) + QStringLiteral("12")});
        for (const SqlRow& r : rows) {
            ApproverSheet s;
            s.sheetId = r.integer(u"考勤表ID");
            s.number = r.text(u"考勤表编号");
            s.month = r.text(u"考勤年月");
            s.deptCode = r.text(u"考勤部门编号");
            s.deptName = r.isNull(u"职能部门名称") ? s.deptCode : withoutLineBreaks(r.text(u"职能部门名称"));
            s.hoursSheet = r.integer(u"按小时") != 0;
            out.push_back(s);
        }
        return out;
    };
    ApproverSheets out;
    out.waiting = read(QStringLiteral("IS NULL"), QStringLiteral("S.考勤年月, S.考勤部门编号, S.考勤表编号"));
    out.decided = read(QStringLiteral("IS NOT NULL"), QStringLiteral("S.考勤年月 DESC, S.考勤部门编号, S.考勤表编号"));
    return out;
}

int TakeOverEnteredAttendance(Database& db, qint64 unitId, int year, int month, const AttendancePeriod& period)
{
    QVariantList params{QDateTime(period.first, QTime(0, 0)), QDateTime(period.last.addDays(1), QTime(0, 0)), unitId};
    const QString inForce = MembershipInForceCondition(year, month, params, QStringLiteral("M"));
    const auto found = db.rows(QStringLiteral("SELECT R.ID, R.CodeNo, R.时间, R.考勤项目编号, R.数量 FROM 考勤机数据 R "
                                                "WHERE R.考勤项目编号 IS NOT NULL AND R.考勤项目编号 <> '' AND R.读取 = 0 "
                                                "AND R.时间 >= ? AND R.时间 < ? AND EXISTS (SELECT 1 FROM 员工考勤部门设置 M "
                                                "WHERE M.员工编号 = R.CodeNo AND M.考勤ID = ? AND ") +
                                     inForce + QStringLiteral(") ORDER BY R.ID"),
                                 params);
    // Only the days this unit holds; another unit's days wait for its own sheet.
    QStringList staff;
    for (const SqlRow& r : found)
        staff << r.text(u"CodeNo");
    staff.removeDuplicates();
    const DayOwnership owners = LoadDayOwnership(db, staff, period.first, period.last);
    std::vector<SqlRow> records;
    std::vector<StaffDay> touched;
    for (const SqlRow& r : found) {
        const QDate day = r.dateTime(u"时间").date();
        const AttendanceMember* owner = owners.ownerOn(r.text(u"CodeNo"), day);
        if (!owner || owner->unitId != unitId)
            continue;
        records.push_back(r);
        touched.push_back({r.text(u"CodeNo"), day});
    }
    if (records.empty())
        return 0;

    std::map<QString, QString> units;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 考勤项目编号, 考勤方式 FROM 考勤项目")))
        units[r.text(u"考勤项目编号")] = r.text(u"考勤方式");

    Transaction tx(db);
    RequireDaysOpen(db, touched);
    // The day rows of the staff concerned over the period, with the items the clerk gave them.
    using Key = std::pair<QString, QDate>;
    std::map<Key, qint64> dayRows;
    std::map<qint64, std::set<QString>> keptCodes;
    {
        QVariantList p{unitId, period.first, period.last};
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT R.ID, R.工号, R.考勤日期 FROM 考勤机数据匹配信息 R WHERE R.工号 IN "
                                                      "(SELECT 员工编号 FROM 员工考勤部门设置 WHERE 考勤ID = ?) "
                                                      "AND R.考勤日期 >= ? AND R.考勤日期 <= ?"),
                                       p))
            dayRows[{r.text(u"工号"), r.date(u"考勤日期")}] = r.integer(u"ID");
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT I.匹配ID, I.考勤项目代号, I.情况说明 FROM 考勤机数据匹配信息详细 I "
                                                      "INNER JOIN 考勤机数据匹配信息 R ON R.ID = I.匹配ID WHERE R.工号 IN "
                                                      "(SELECT 员工编号 FROM 员工考勤部门设置 WHERE 考勤ID = ?) "
                                                      "AND R.考勤日期 >= ? AND R.考勤日期 <= ?"),
                                       p))
            if (r.text(u"情况说明") != kEnteredDataRemark)
                keptCodes[r.integer(u"匹配ID")].insert(r.text(u"考勤项目代号"));
    }

    std::set<qint64> cleared;
    std::map<qint64, std::set<QString>> written;
    for (const SqlRow& r : records) {
        const QString staffNo = r.text(u"CodeNo");
        const QDate day = r.dateTime(u"时间").date();
        qint64& dayId = dayRows[{staffNo, day}];
        if (dayId == 0)
            dayId = db.insert(QStringLiteral("INSERT INTO 考勤机数据匹配信息 (工号, 考勤日期, 考勤年月, 已处理, 情况说明) "
                                             "VALUES (?, ?, ?, 0, ?)"),
                              {staffNo, day, day.toString(QStringLiteral("yyyyMM")), kEnteredDataRemark});
        if (cleared.insert(dayId).second)
            db.exec(QStringLiteral("DELETE FROM 考勤机数据匹配信息详细 WHERE 匹配ID = ? AND 情况说明 = ?"),
                    {dayId, kEnteredDataRemark});
        const QString code = r.text(u"考勤项目编号");
        // The first record of a day and item counts; an item the clerk gave the day stays.
        if (!keptCodes[dayId].contains(code) && written[dayId].insert(code).second)
            db.exec(QStringLiteral("INSERT INTO 考勤机数据匹配信息详细 (匹配ID, 考勤项目代号, 数量, 单位, 签发调休单, 情况说明) "
                                   "VALUES (?, ?, ?, ?, 0, ?)"),
                    {dayId, code, r.value(u"数量"), units[code], kEnteredDataRemark});
        db.exec(QStringLiteral("UPDATE 考勤机数据 SET 读取 = 1 WHERE ID = ?"), {r.integer(u"ID")});
    }
    tx.commit();
    return static_cast<int>(records.size());
}
