#include "movements/CarryOver.h"

#include "attendance/AttendanceSettings.h"
#include "attendance/AttendanceUnits.h"
#include "attendance/DayHolders.h"
#include "organisation/OrgCommon.h"
#include "payroll/PayItems.h"
#include "payroll/PayslipTypes.h"
#include "payroll/RosterRowColumns.h"
#include "platform/Database.h"
#include "platform/Revision.h"

#include <cmath>
#include <optional>

namespace {

inline const QString kNoPayslipTypeMessage = QStringLiteral("未获得新岗位的岗位类别，不能保留原福利待遇");

// The month of `date` as a half-open range of days.
struct MonthRange {
    QDate first;
    QDate next;
};
MonthRange monthOf(const QDate& date)
{
    const QDate first(date.year(), date.month(), 1);
    return {first, first.addMonths(1)};
}

QString departmentOfPost(Database& db, const QString& post)
{
    return TextOf(db.scalar(QStringLiteral("SELECT 职能部门代号 FROM 岗位信息new WHERE 岗位代号 = ?"), {post}));
}

std::optional<qint64> unitOfPost(Database& db, const QString& post)
{
    const QString dept = departmentOfPost(db, post);
    if (dept.isEmpty())
        return std::nullopt;
    return AttendanceUnitOfDepartment(db, dept);
}

std::optional<SqlRow> openAttendanceRow(Database& db, const QString& staffNo, const QString& post)
{
    return db.row(QStringLiteral("SELECT ID, 设置日期, 常日班, 综合工时, 工时标准 FROM 员工考勤部门设置 "
                                 "WHERE 岗位编号 = ? AND 员工编号 = ? AND 终止日期 IS NULL ORDER BY ID") +
                      db.limit(1),
                  {post, staffNo});
}

// The same row taken with its lock, read again under it: the flags the move copies are those stored when
// it ends the row, never a value another workstation's save has replaced meanwhile.
std::optional<SqlRow> lockedAttendanceRow(Database& db, const QString& staffNo, const QString& post)
{
    const std::optional<SqlRow> found = openAttendanceRow(db, staffNo, post);
    if (!found)
        return std::nullopt;
    const std::optional<SqlRow> locked =
        db.row(QStringLiteral("SELECT ID, 设置日期, 常日班, 综合工时, 工时标准 FROM 员工考勤部门设置 "
                              "WHERE ID = ? AND 终止日期 IS NULL") + db.forUpdate(),
               {found->integer(u"ID")});
    if (!locked)
        throw AppError(QStringLiteral("员工%1的考勤设置已被其他用户处理，请刷新后重试。").arg(staffNo));
    return locked;
}

// Locked: a batch pay run over a row takes its lock before it writes the row's items, so the items copied
// to the new post are read only after such a run has committed, and a run that comes later finds the row ended.
std::vector<SqlRow> openRosterRows(Database& db, qint64 holding)
{
    return db.rows(QStringLiteral("SELECT * FROM 工资单类型对应员工 WHERE 岗位员工ID = ? AND 终止日期 IS NULL ORDER BY 对应ID") +
                       db.forUpdate(),
                   {holding});
}

bool hasOpenRosterRow(Database& db, qint64 holding)
{
    return holding != 0 && db.scalar(QStringLiteral("SELECT COUNT(*) FROM 工资单类型对应员工 "
                                                    "WHERE 岗位员工ID = ? AND 终止日期 IS NULL"),
                                     {holding})
                                   .toInt() > 0;
}

// The copy of a roster row on the new post: its type, department, post, start and holding, then every
// column the row carries.
const QString& copyStatement()
{
    static const QString sql = [] {
        QStringList names{QStringLiteral("工资单类型编号"), QStringLiteral("部门编号"), QStringLiteral("岗位编号"),
                          QStringLiteral("开始日期"), QStringLiteral("岗位员工ID")};
        for (const RosterRowColumn& column : RosterCarriedColumns())
            names << column.Column();
        return QStringLiteral("INSERT INTO 工资单类型对应员工 (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
               QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + u')';
    }();
    return sql;
}

// An empty text is stored as Null on the copy.
QVariant copiedValue(const QVariant& v)
{
    if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
        return QVariant();
    return v;
}

// The flag a roster row's end date is taken with, read before any row of the move is ended.
bool rosterFlag(Database& db, const CarryOverContext& c, const SqlRow& row)
{
    return 是否有当月终止福利待遇(db, row.text(u"员工编号"), row.text(u"工资结构"), c.date);
}

// Ends the roster row by its key. A row that would end before it starts (it was to start after an earlier
// move of the month) never pays a day: it goes with its pay items, unless a payslip already holds it.
void endRosterRow(Database& db, const CarryOverContext& c, const SqlRow& row, bool flag)
{
    const QDate end = RuleP1(c.date, flag, c.payThisMonth);
    const qint64 id = row.integer(u"对应ID");
    const QDate start = row.date(u"开始日期");
    if (start.isValid() && start > end) {
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 工资单明细 WHERE 对应ID = ?"), {id}).toInt() > 0)
            throw AppError(QStringLiteral("员工%1从%2起的工资单类型对应员工已用于工资单，不能在%3终止，请先删除该工资单。")
                               .arg(c.staffNo, start.toString(QStringLiteral("yyyy-MM-dd")), end.toString(QStringLiteral("yyyy-MM-dd"))));
        db.exec(QStringLiteral("DELETE FROM 工资福利待遇 WHERE 对应ID = ?"), {id});
        if (db.exec(QStringLiteral("DELETE FROM 工资单类型对应员工 WHERE 对应ID = ? AND 终止日期 IS NULL"), {id}) != 1)
            throw AppError(QStringLiteral("员工%1的工资单类型对应员工已被其他用户处理，请刷新后重试。").arg(c.staffNo));
        return;
    }
    const int n = db.exec(QStringLiteral("UPDATE 工资单类型对应员工 SET 终止日期 = ? WHERE 对应ID = ? AND 终止日期 IS NULL"), {end, id});
    if (n != 1)
        throw AppError(QStringLiteral("员工%1的工资单类型对应员工已被其他用户处理，请刷新后重试。").arg(c.staffNo));
}

} // namespace

CarryOverRules PostingRules()
{
    return CarryOverRules{false, true};
}

CarryOverRules LeavingRules()
{
    return CarryOverRules{true, false};
}

QDate RuleA1(const QDate& d, bool attendThisMonth)
{
    return attendThisMonth ? monthOf(d).next.addDays(-1) : d.addDays(-1);
}

QDate RuleA2(const QDate& d, bool attendThisMonth)
{
    return attendThisMonth ? monthOf(d).next : d;
}

QDate LeavingEnd(const QDate& d, bool attendThisMonth)
{
    return attendThisMonth ? d : MembershipEndDate(d, false);
}

QDate RuleP1(const QDate& d, bool flag, bool payThisMonth)
{
    return MembershipEndDate(d, payThisMonth && !flag);
}

QDate RuleP2(const QDate& d, bool flag, bool payThisMonth)
{
    const MonthRange m = monthOf(d);
    return flag || payThisMonth ? m.next : m.first;
}

bool 是否有当月终止(Database& db, const QString& staffNo, const QDate& date)
{
    const MonthRange m = monthOf(date);
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 员工编号 = ? "
                                    "AND 终止日期 >= ? AND 终止日期 < ?"),
                     {staffNo, m.first, m.next})
               .toInt() > 0;
}

bool 是否有当月终止福利待遇(Database& db, const QString& staffNo, const QString& structure, const QDate& date)
{
    const MonthRange m = monthOf(date);
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 员工编号 = ? "
                                    "AND COALESCE(工资结构, '') = ? AND 终止日期 >= ? AND 终止日期 < ?"),
                     {staffNo, NotNull(structure), m.first, m.next})
               .toInt() > 0;
}

void 终止原岗位考勤(Database& db, const CarryOverContext& c, const QString& post)
{
    // A post left keeps its days up to the leave date when the box is ticked; unticked, the month is off
    // the old sheet (the previous month's last day).
    const QDate end = c.rules.endAttendanceAsLeaver ? LeavingEnd(c.date, c.attendThisMonth) : RuleA1(c.date, c.attendThisMonth);
    GuardDayHolders(db, {c.staffNo}, end.addDays(1), c.closedDays, [&] { 终止员工考勤(db, post, c.staffNo, end); });
}

namespace {

void MoveAttendanceRow(Database& db, const CarryOverContext& c, const QString& newPost, const QString& oldPost,
                       const QString& postKind)
{
    const std::optional<SqlRow> old = lockedAttendanceRow(db, c.staffNo, oldPost);
    if (!old)
        return;
    const std::optional<qint64> unit = unitOfPost(db, newPost);
    // Day-exact ends need no month flag: a day on two rows is the later row's (DayOwnership). A row that
    // was to start after the end (an earlier move of the month) never holds a day and goes.
    const QDate end = RuleA1(c.date, c.attendThisMonth);
    const QDate oldStart = old->date(u"设置日期");
    const int n = oldStart.isValid() && oldStart > end
                      ? db.exec(QStringLiteral("DELETE FROM 员工考勤部门设置 WHERE ID = ? AND 终止日期 IS NULL"), {old->integer(u"ID")})
                      : db.exec(StateUpdate(QStringLiteral("UPDATE 员工考勤部门设置 SET 终止日期 = ? WHERE ID = ? AND 终止日期 IS NULL")),
                                {end, old->integer(u"ID")});
    if (n != 1)
        throw AppError(QStringLiteral("员工%1的考勤设置已被其他用户处理，请刷新后重试。").arg(c.staffNo));
    if (!unit)
        return;
    const int dayShift = old->integer(u"常日班") != 0 ? 1 : 0;
    // A row of the same kind ended later by an earlier move keeps its days (a sheet counts every day its
    // row covers): the new row starts after it, so no day is on two sheets.
    QDate start = RuleA2(c.date, c.attendThisMonth);
    const QDate later = DateOf(db.scalar(QStringLiteral("SELECT MAX(终止日期) FROM 员工考勤部门设置 WHERE 员工编号 = ? "
                                                        "AND 岗位情况 = ? AND 终止日期 >= ?"),
                                         {c.staffNo, postKind, start}));
    if (later.isValid())
        start = later.addDays(1);
    const QString dept = departmentOfPost(db, newPost);
    if (c.rules.copyWorkingTime) {
        const int flexible = old->integer(u"综合工时") != 0 ? 1 : 0;
        // Standard hours go along as stored, to the column's precision.
        const QVariant hours = old->value(u"工时标准");
        db.exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期, 常日班, "
                               "综合工时, 工时标准) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {*unit, dept, newPost, c.staffNo, postKind, start, dayShift, flexible, hours});
    } else {
        db.exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期, 常日班) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {*unit, dept, newPost, c.staffNo, postKind, start, dayShift});
    }
}

} // namespace

void 考勤位置变更(Database& db, const CarryOverContext& c, const QString& newPost, const QString& oldPost,
                  const QString& postKind)
{
    GuardDayHolders(db, {c.staffNo}, RuleA1(c.date, c.attendThisMonth).addDays(1), c.closedDays,
                    [&] { MoveAttendanceRow(db, c, newPost, oldPost, postKind); });
}

void 保留福利待遇(Database& db, const CarryOverContext& c, qint64 newHolding, qint64 oldHolding, const QString& newPost)
{
    const QString dept = departmentOfPost(db, newPost);
    for (const SqlRow& row : openRosterRows(db, oldHolding)) {
        const bool flag = rosterFlag(db, c, row);
        const std::optional<QString> type = PayslipTypeOfPost(db, newPost, c.categoryCode, c.date);
        if (!type) {
            endRosterRow(db, c, row, flag);
            continue;
        }
        SqlParams values{*type, dept, newPost, RuleP2(c.date, flag, c.payThisMonth), newHolding};
        for (const RosterRowColumn& column : RosterCarriedColumns())
            values << copiedValue(row.value(column.column));
        const qint64 newId = db.insert(copyStatement(), values, QStringLiteral("对应ID"));
        // Every current item goes along with all its values; the old items stay on the ended row.
        CopyCurrentPayItems(db, row.integer(u"对应ID"), newId);
        endRosterRow(db, c, row, flag);
    }
}

void 终止原福利待遇(Database& db, const CarryOverContext& c, qint64 oldHolding)
{
    for (const SqlRow& row : openRosterRows(db, oldHolding))
        endRosterRow(db, c, row, rosterFlag(db, c, row));
}

namespace {

WorkingTimeFlags flagsOf(const SqlRow& r)
{
    return WorkingTimeFlags{r.integer(u"常日班") != 0, r.integer(u"综合工时") != 0, r.number(u"工时标准")};
}

QString yesNo(bool v)
{
    return v ? QStringLiteral("是") : QStringLiteral("否");
}

QString flagsText(const WorkingTimeFlags& f)
{
    // As many decimals as the value has, up to the column's four.
    QString hours = QString::number(f.standardHours, 'f', 4);
    while (hours.contains(u'.') && (hours.endsWith(u'0') || hours.endsWith(u'.')))
        hours.chop(1);
    return QStringLiteral("常日班：%1，综合工时：%2，工时标准：%3").arg(yesNo(f.dayShift), yesNo(f.flexible), hours);
}

} // namespace

std::vector<FlagsAgainstPost> MovedFlagsAgainstPost(Database& db, const QString& staffNo, const QStringList& posts)
{
    std::vector<FlagsAgainstPost> out;
    for (const QString& post : posts) {
        for (const SqlRow& mine : db.rows(QStringLiteral("SELECT ID, 考勤ID, 常日班, 综合工时, 工时标准, 修订号 FROM 员工考勤部门设置 "
                                                         "WHERE 员工编号 = ? AND 岗位编号 = ? AND 终止日期 IS NULL ORDER BY ID"),
                                          {staffNo, post})) {
            // The post's other members; a post has mostly none but its holder, and then the unit's.
            std::optional<WorkingTimeFlags> members;
            bool alike = true;
            const auto compare = [&](const QString& sql, const SqlParams& params) {
                for (const SqlRow& r : db.rows(sql, params)) {
                    const WorkingTimeFlags f = flagsOf(r);
                    alike = alike && (!members || *members == f);
                    members = f;
                }
            };
            const QString others = QStringLiteral("SELECT 常日班, 综合工时, 工时标准 FROM 员工考勤部门设置 WHERE 考勤ID = ? "
                                                  "AND 员工编号 <> ? AND 终止日期 IS NULL");
            compare(others + QStringLiteral(" AND 岗位编号 = ?"), {mine.integer(u"考勤ID"), staffNo, post});
            const bool unitWide = !members;
            if (unitWide)
                compare(others, {mine.integer(u"考勤ID"), staffNo});
            const WorkingTimeFlags copied = flagsOf(mine);
            if (members && alike && *members != copied) {
                FlagsAgainstPost f;
                f.rowId = mine.integer(u"ID");
                f.revision = mine.revision();
                f.staffNo = staffNo;
                f.post = post;
                f.copied = copied;
                f.members = *members;
                f.unitWide = unitWide;
                f.staffName = TextOf(db.scalar(QStringLiteral("SELECT 姓名 FROM 员工档案 WHERE 工号 = ?"), {staffNo}));
                f.postName = TextOf(db.scalar(QStringLiteral("SELECT 岗位名称 FROM 岗位信息new WHERE 岗位代号 = ?"), {post}));
                f.unitName = TextOf(db.scalar(QStringLiteral("SELECT 考勤类型名称 FROM 考勤部门设置 WHERE 考勤ID = ?"),
                                              {mine.integer(u"考勤ID")}));
                out.push_back(f);
            }
        }
    }
    return out;
}

QString FlagsAgainstPostQuestion(const FlagsAgainstPost& f)
{
    const QString unit = QStringLiteral("考勤部门“%1”").arg(f.unitName);
    return QStringLiteral("员工%1 %2在新岗位[%3 %4]（%5）的考勤设置（%6）与%7其他员工的设置（%8）不同，是否按其他员工的设置修改？")
        .arg(f.staffNo, f.staffName, f.post, f.postName, unit, flagsText(f.copied),
             f.unitWide ? unit : QStringLiteral("该岗位"), flagsText(f.members));
}

namespace {

void TakePostMembersFlagsWrites(Database& db, const FlagsAgainstPost& f)
{
    // Any save of the membership since the question was read (its unit, post or flags) refuses the answer.
    if (!UpdateVersioned(db, {QStringLiteral("员工考勤部门设置"), QStringLiteral("ID = ? AND 终止日期 IS NULL"), {f.rowId}, f.revision},
                         {SavedColumn::unshown(QStringLiteral("常日班"), f.members.dayShift ? 1 : 0),
                          SavedColumn::unshown(QStringLiteral("综合工时"), f.members.flexible ? 1 : 0),
                          SavedColumn::unshown(QStringLiteral("工时标准"), f.members.standardHours)},
                         QStringLiteral("员工的考勤设置")))
        throw AppError(kMemberChangedMessage);
}

} // namespace

void TakePostMembersFlags(Database& db, const FlagsAgainstPost& f, const ClosedDaysConsent& consent)
{
    GuardDayHoldersFrom(db, StaffOfMemberRows(db, {f.rowId}), MemberRowsFirstDay(db, {f.rowId}), consent,
                        [&] { TakePostMembersFlagsWrites(db, f); });
}


QStringList CarryOverWarnings(Database& db, const CarryOverContext& c, const std::vector<CarryOverStep>& steps)
{
    QStringList warnings;
    for (const CarryOverStep& s : steps) {
        if (s.kind == CarryOverStep::Kind::MoveAttendance && openAttendanceRow(db, c.staffNo, s.fromPost) &&
            !unitOfPost(db, s.toPost))
            warnings << QStringLiteral("新岗位[%1]所在部门不在任何考勤部门的考勤范围内，员工在原岗位[%2]的考勤将终止，不会转到新岗位。")
                            .arg(s.toPost, s.fromPost);
        if (s.kind == CarryOverStep::Kind::CarryPay && hasOpenRosterRow(db, s.fromHolding) &&
            !PayslipTypeOfPost(db, s.toPost, c.categoryCode, c.date) && !warnings.contains(kNoPayslipTypeMessage))
            warnings << kNoPayslipTypeMessage;
    }
    return warnings;
}

void RunCarryOver(Database& db, const CarryOverContext& c, const std::vector<CarryOverStep>& steps,
                  qint64 newHolding, bool dropsAccepted)
{
    RequireTransaction(db, "岗位变动的考勤与工资转移");
    if (!dropsAccepted) {
        const QStringList warnings = CarryOverWarnings(db, c, steps);
        if (!warnings.isEmpty())
            throw AppError(warnings.join(u'\n'));
    }
    for (const CarryOverStep& s : steps) {
        const qint64 to = s.toHolding != 0 ? s.toHolding : newHolding;
        switch (s.kind) {
        case CarryOverStep::Kind::CarryPay: 保留福利待遇(db, c, to, s.fromHolding, s.toPost); break;
        case CarryOverStep::Kind::EndPay: 终止原福利待遇(db, c, s.fromHolding); break;
        case CarryOverStep::Kind::MoveAttendance: 考勤位置变更(db, c, s.toPost, s.fromPost, s.postKind); break;
        case CarryOverStep::Kind::EndAttendance: 终止原岗位考勤(db, c, s.fromPost); break;
        }
    }
}
