/*
 * Loads, checks and saves how an employee is paid and clocked on one post: the membership on the
 * payslip roster, its pay items and the attendance setting. LoadPaySetup reads what exists and
 * sorts it into a state that tells whether a membership must be created, completed or just shown.
 * SavePaySetup first runs CheckPaySetup, then performs the writes inside GuardDayHolders.
 * PaySetupTaxConflicts can be asked beforehand which other memberships carry the tax flag, since
 * saving with the flag set clears it on them.
 */
#include "payroll/EmployeePaySetup.h"

#include "attendance/AttendanceSetup.h"
#include "attendance/AttendanceUnits.h"
#include "attendance/DayHolders.h"
#include "payroll/CardSettings.h"
#include "payroll/PayrollRules.h"
#include "payroll/PayslipTypeLookup.h"
#include "platform/Database.h"
#include "platform/TypedText.h"
#include "shell/ApprovalSteps.h"

namespace {

const QString kAmountFormatMessage = QStringLiteral("金额输入格式不正确，请输入正确的金额！");

// Keeps Null apart from zero: a Null column gives an empty text, a stored 0 gives a number.
QString AmountText(const SqlRow& r, QStringView column)
{
    return r.isNull(column) ? QString() : PlainNumberText(r.number(column));
}

// Reads columns by name, so the same function serves structure lines from 工资结构明细 and an employee's
// own items from 工资福利待遇. Both queries must deliver all the names used here. A flag is set only by
// the value 1, and a Null 发放日期 leaves payDay unset.
StructureLine LineOf(const SqlRow& r)
{
    StructureLine l;
    l.id = r.integer(u"ID");
    l.code = r.text(u"项目编号");
    l.name = r.text(u"项目名称");
    l.shown = r.integer(u"显示项") == 1;
    l.gross = r.integer(u"应发项") == 1;
    l.taxed = r.integer(u"计税项") == 1;
    l.deduction = r.integer(u"扣项") == 1;
    l.parameter = r.integer(u"参数项") == 1;
    l.amount = r.number(u"金额");
    if (!r.isNull(u"发放日期"))
        l.payDay = static_cast<int>(r.integer(u"发放日期"));
    l.formula = r.text(u"公式");
    l.precision = r.text(u"精度");
    l.order = static_cast<int>(r.integer(u"顺序"));
    return l;
}

// Must name the columns LineOf reads. The prefix F is needed because the queries join 工资项目, which
// also has an ID, 项目编号 and 项目名称.
const QString kPayItemRowColumns = QStringLiteral("F.ID, F.项目编号, F.项目名称, F.显示项, F.应发项, F.计税项, F.扣项, F.参数项, F.金额, "
                                            "F.发放日期, F.公式, F.精度, F.顺序");

// With a post code, finds the open setting on that post. Without one, finds the setting that ended
// last among the employee's ended ones that hold days; if several ended on that date, the highest
// ID wins.
std::optional<AttendanceSettingView> ReadAttendance(Database& db, const QString& staffNo, const QString& postCode)
{
    const QString columns = QStringLiteral("SELECT 设置日期, 常日班, 综合工时, 工时标准 FROM 员工考勤部门设置 ");
    const std::optional<SqlRow> r =
        postCode.isEmpty()
            ? db.row(columns + QStringLiteral("WHERE 员工编号 = ? AND 终止日期 = (SELECT MAX(终止日期) FROM 员工考勤部门设置 "
                                              "WHERE 员工编号 = ? AND ") + MembershipHoldsDaysSql() +
                         QStringLiteral(") AND ") + MembershipHoldsDaysSql() + QStringLiteral(" ORDER BY ID DESC") + db.limit(1),
                     {staffNo, staffNo})
            : db.row(columns + QStringLiteral("WHERE 岗位编号 = ? AND 员工编号 = ? AND 终止日期 IS NULL ORDER BY ID DESC") +
                         db.limit(1),
                     {postCode, staffNo});
    if (!r)
        return std::nullopt;
    AttendanceSettingView a;
    a.start = r->date(u"设置日期");
    a.dayShift = r->integer(u"常日班") == 1;
    a.hours = r->integer(u"综合工时") == 1;
    // The standard is read only for attendance by hours; for a day-shift setting the text stays
    // empty.
    if (a.hours)
        a.hoursStandard = AmountText(*r, u"工时标准");
    return a;
}

// With a post code, takes the latest membership on that post that has not ended before today; one
// ending today still counts. Without a post code the end date plays no part, and the membership
// with the latest start is taken. In both cases the row must satisfy RosterRowHoldsDaysSql, and
// the higher 对应ID decides between equal starts.
std::optional<MembershipView> ReadMembership(Database& db, const QString& staffNo, const QString& postCode,
                                             const QDate& today)
{
    static const QString columns = QStringLiteral("SELECT R.对应ID, T.类型编号, T.类型名称, R.工资结构, R.开始日期, ") +
                                   RosterSettingNames(QStringLiteral("R.")) +
                                   QStringLiteral(" FROM 工资单类型对应员工 R INNER JOIN 工资单类型 T ON T.类型编号 = R.工资单类型编号 ");
    const std::optional<SqlRow> r =
        postCode.isEmpty()
            ? db.row(columns + QStringLiteral("WHERE R.员工编号 = ? AND R.开始日期 = (SELECT MAX(开始日期) FROM 工资单类型对应员工 "
                                              "WHERE 员工编号 = ? AND ") + RosterRowHoldsDaysSql(QStringLiteral("工资单类型对应员工")) +
                         QStringLiteral(") AND ") + RosterRowHoldsDaysSql(QStringLiteral("R")) +
                         QStringLiteral(" ORDER BY R.对应ID DESC") + db.limit(1),
                     {staffNo, staffNo})
            : db.row(columns + QStringLiteral("WHERE R.岗位编号 = ? AND R.员工编号 = ? AND (R.终止日期 IS NULL OR R.终止日期 >= ?) AND ") +
                         RosterRowHoldsDaysSql(QStringLiteral("R")) +
                         QStringLiteral(" ORDER BY R.开始日期 DESC, R.对应ID DESC") + db.limit(1),
                     {postCode, staffNo, today});
    if (!r)
        return std::nullopt;
    MembershipView m;
    m.id = r->integer(u"对应ID");
    m.typeCode = r->text(u"类型编号");
    m.typeName = r->text(u"类型名称");
    m.structure = r->text(u"工资结构");
    m.start = r->date(u"开始日期");
    for (const RosterRowColumn* c : RosterPaySettings()) {
        if (c->tick)
            m.*c->tick = r->integer(c->column) == 1;
        else
            m.*c->box = c->kind == RosterValue::Amount ? AmountText(*r, c->column) : r->text(c->column);
    }
    return m;
}

QVariant TrimmedOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text.trimmed());
}

// The settings' values as the set-up stores them, in the order of the list: a blank amount Null, or 0
// where the list says so.
SqlParams SettingValues(const MembershipPayFields& in)
{
    SqlParams values;
    for (const RosterRowColumn* c : RosterPaySettings()) {
        if (c->tick) {
            values << (in.*c->tick ? 1 : 0);
        } else if (c->kind != RosterValue::Amount) {
            values << TrimmedOrNull(in.*c->box);
        } else {
            const QString& text = in.*c->box;
            // A blank and a text that is no number both come out as no amount, so CheckPaySetup
            // has to reject bad numbers beforehand. A typed 1200.5 is stored as 1200.5; a blank is
            // stored as 0 if blankIsZero is set, else as Null.
            const std::optional<double> amount = text.trimmed().isEmpty() ? std::nullopt : ParseTypedNumber(text);
            values << (amount ? QVariant(*amount) : c->blankIsZero ? QVariant(0.0) : QVariant());
        }
    }
    return values;
}

} // namespace

QSet<QString> AgreedItemCodes(Database& db)
{
    QSet<QString> codes;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 项目编号 FROM 工资项目 WHERE 合同约定项 = 1")))
        codes.insert(r.text(u"项目编号"));
    return codes;
}

// Lines come in 顺序 order, with the ID deciding between equal numbers so that their sequence does
// not vary from one read to the next.
std::vector<StructureLine> AllStructureLines(Database& db, qint64 structureId)
{
    std::vector<StructureLine> lines;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ID, 项目编号, 项目名称, 显示项, 应发项, 计税项, 扣项, 参数项, 金额, 发放日期, "
                                                  "公式, 精度, 顺序 FROM 工资结构明细 WHERE 结构ID = ? ORDER BY 顺序, ID"),
                                   {structureId}))
        lines.push_back(LineOf(r));
    return lines;
}

// Fills the view only as far as the state allows. The early returns leave items, agreed and
// history empty, so a caller has to look at the state first.
PaySetupView LoadPaySetup(Database& db, const QString& staffNo, const QString& postCode, const QDate& today)
{
    PaySetupView v;
    const QString staff = staffNo.trimmed();
    v.attendance = ReadAttendance(db, staff, postCode);
    v.membership = ReadMembership(db, staff, postCode, today);
    if (!v.membership) {
        // A payslip type is proposed only for a known post. Without a post code and without a
        // membership the result is therefore NoType.
        v.newType = postCode.isEmpty() ? std::nullopt : PayslipTypeForEmployeePost(db, staff, postCode);
        v.state = v.newType ? PaySetupState::NewMember : PaySetupState::NoType;
        return v;
    }
    // The roster row exists but no structure has been chosen yet. SavePaySetupWrites completes
    // such a row instead of adding a second one.
    if (v.membership->structure.isEmpty()) {
        v.state = PaySetupState::MemberWithoutStructure;
        return v;
    }
    v.state = PaySetupState::MemberWithStructure;
    const qint64 id = v.membership->id;
    // These are the items without an end date. The agreed list below asks a different question:
    // which contract items are in force in today's pay month, judged by PayItemInForceSql.
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ") + kPayItemRowColumns +
                                       QStringLiteral(" FROM 工资福利待遇 F INNER JOIN 工资项目 X ON X.项目编号 = F.项目编号 "
                                                      "WHERE F.对应ID = ? AND F.终止日期 IS NULL ORDER BY F.顺序, F.ID"),
                                   {id}))
        v.items.push_back(LineOf(r));
    // The id answers the first placeholder, and PayItemInForceSql gets the list for its own. That
    // is why its text is joined after the 对应ID condition.
    QVariantList params{id};
    const QString inForce = PayItemInForceSql(QStringLiteral("F"), PayMonth::Of(today), params);
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ") + kPayItemRowColumns +
                                       QStringLiteral(" FROM 工资福利待遇 F INNER JOIN 工资项目 X ON X.项目编号 = F.项目编号 "
                                                      "WHERE F.对应ID = ? AND X.合同约定项 = 1 AND ") +
                                       inForce + QStringLiteral(" ORDER BY F.顺序, F.ID"),
                                   params))
        v.agreed.push_back(LineOf(r));
    v.history = ReadSalaryAdjustmentRecord(db, {id});
    return v;
}

// Throws at the first rule broken, so the order of the tests decides which message the user sees.
// SavePaySetup and SavePaySetupWrites dereference the parsed dates and the hours standard without
// testing them again, so a rule dropped here would have to be replaced there.
void CheckPaySetup(const PaySetupInput& in)
{
    if (!in.structureId)
        throw AppError(QStringLiteral("请选择工资结构"));
    if (!IsCardNumberText(in.cardNo.trimmed()))
        throw AppError(kCardNumberDigitsMessage);
    // A blank amount passes, because SettingValues turns it into Null or 0.
    for (const RosterRowColumn* c : RosterPaySettings())
        if (c->kind == RosterValue::Amount && !(in.*c->box).trimmed().isEmpty() && !ParseTypedNumber(in.*c->box))
            throw AppError(kAmountFormatMessage);
    if (!ParseTypedDate(in.attendanceStart))
        throw AppError(QStringLiteral("考勤开始日期格式不正确，请重新输入！"));
    if (!ParseTypedDate(in.payStart))
        throw AppError(QStringLiteral("薪资开始日期格式不正确，请重新输入！"));
    // Together with the next test this demands exactly one of the two kinds of attendance: both
    // ticked and none ticked are refused.
    if (in.dayShift && in.hours)
        throw AppError(QStringLiteral("不能同时选择按常日班考勤和按工时考勤，请重新选择！"));
    if (!in.dayShift && !in.hours)
        throw AppError(QStringLiteral("请选择是按常日班考勤还是按工时考勤！"));
    if (in.hours && in.hoursStandard.trimmed().isEmpty())
        throw AppError(QStringLiteral("请输入工时标准！"));
    if (in.hours && !ParseTypedNumber(in.hoursStandard))
        throw AppError(QStringLiteral("工时标准格式不正确，请输入正确的工时标准！"));
    if (in.typeCode.isEmpty())
        throw AppError(QStringLiteral("没有适用的工资单类型，不能保存！"));
    if (in.lines.empty())
        throw AppError(kStructureWithoutLinesMessage);
}

// Only asks and changes nothing. Without the tax flag there can be no conflict, so the database is
// not queried.
std::vector<TaxedMembership> PaySetupTaxConflicts(Database& db, const PaySetupInput& in)
{
    if (!in.taxed)
        return {};
    // A membership being completed must not conflict with itself. A new one has no id yet, so
    // nothing is left out.
    std::vector<qint64> except;
    if (in.membershipId)
        except.push_back(*in.membershipId);
    return MembershipsTaxedElsewhere(db, {in.staffNo.trimmed()}, except);
}

namespace {

// Expects input that CheckPaySetup has accepted, and opens no transaction of its own. The order
// matters: placement and attendance unit are settled before the first write, and the membership
// must have its id before items and tax flags can refer to it.
SavedPaySetup SavePaySetupWrites(Database& db, const PaySetupInput& in, const QDate& today)
{
    const QString staff = in.staffNo.trimmed();
    QDate attendanceStart = *ParseTypedDate(in.attendanceStart);
    QDate payStart = *ParseTypedDate(in.payStart);
    const SqlParams settings = SettingValues(in);

    // Department, post code and main or secondary post come from the placement found now, not from
    // the input. If the employee no longer holds the post, nothing is written.
    const std::optional<EmployeePlacement> place = EmployeePlacementOnPost(db, staff, in.postCode);
    if (!place)
        throw AppError(kHoldingLostMessage);
    SavedPaySetup saved;
    const QDate hired = DateOf(db.scalar(QStringLiteral("SELECT 入职日期 FROM 员工档案 WHERE 工号 = ?"), {staff}));
    QStringList moved;
    // Pay cannot start before the hire date. With a hire on 2024-03-15, a typed 2024-03-01 becomes
    // 2024-03-15 and the field's name is remembered for the note.
    if (hired.isValid() && payStart < hired) {
        payStart = hired;
        moved << QStringLiteral("薪资开始日期");
    }
    // Taken after the shift to the hire date, because the overlap test and the items written below
    // both use this month.
    const PayMonth month = PayMonth::Of(payStart);
    const std::optional<qint64> unit = AttendanceUnitOfDepartment(db, place->deptCode);
    // Demanded even when the employee already has an open attendance setting and no new one will
    // be written.
    if (!unit)
        throw AppError(kNoAttendanceScopeMessage);
    const QString postKind = place->mainPost ? QStringLiteral("主要岗位") : QStringLiteral("兼职岗位");

    qint64 membershipId = 0;
    // Completing an existing membership sets its structure and settings but leaves its 开始日期 as it
    // is; here payStart only determines the month passed to WriteMembershipItems.
    if (in.membershipId) {
        membershipId = *in.membershipId;
        static const QString complete =
            QStringLiteral("UPDATE 工资单类型对应员工 SET 工资结构 = ?, ") + RosterSettingAssignments() +
            QStringLiteral(" WHERE 对应ID = ? AND 员工编号 = ? AND 岗位编号 = ? AND 工资结构 IS NULL "
                           "AND (终止日期 IS NULL OR 终止日期 >= ?)");
        // The condition 工资结构 IS NULL guards against a double save: once somebody has filled in the
        // structure, the update changes 0 rows and the save stops. Staff number, post and end date
        // are tested in the same statement, so no separate read is needed.
        const int changed = db.exec(complete, SqlParams{in.structureText} + settings +
                                                  SqlParams{membershipId, staff, place->postCode, today});
        if (changed != 1)
            throw AppError(kPaySetupChangedMessage);
    } else {
        // The holding's row stands for its memberships: two workstations adding one take turns.
        if (!db.row(QStringLiteral("SELECT 岗位员工ID FROM 岗位员工new WHERE 岗位员工ID = ? AND 离岗日期 IS NULL") + db.forUpdate(),
                    {place->holdingId}))
            throw AppError(kHoldingLostMessage);
        // Counted after the holding's row is locked. A second workstation that waited for the lock
        // then finds the first one's membership and stops here.
        if (IntegerOf(db.scalar(QStringLiteral("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 员工编号 = ? AND 岗位编号 = ? "
                                               "AND (终止日期 IS NULL OR 终止日期 >= ?) AND ") +
                                    RosterRowHoldsDaysSql(QStringLiteral("工资单类型对应员工")),
                                {staff, place->postCode, today})) > 0)
            throw AppError(kPaySetupExistsMessage);
        // A holding is paid once a month: a new membership starts after the month its last one ended.
        const QDate lastEnd = DateOf(db.scalar(QStringLiteral("SELECT MAX(终止日期) FROM 工资单类型对应员工 WHERE 岗位员工ID = ? AND ") +
                                                   RosterRowHoldsDaysSql(QStringLiteral("工资单类型对应员工")),
                                               {place->holdingId}));
        // Compares the first day of the new month, not payStart itself. With a last end on
        // 2024-05-31, a month.first of 2024-05-01 is refused and 2024-06-01 passes. A holding
        // without an earlier end date skips the test.
        if (lastEnd.isValid() && month.first <= lastEnd)
            throw AppError(QStringLiteral("薪资开始日期必须晚于该岗位上次薪资终止的月份（%1）！")
                               .arg(lastEnd.toString(QStringLiteral("yyyyMM"))));
        // Nine fixed columns, then one placeholder for every entry of RosterPaySettings(). The
        // parameters below follow the same order: nine values, then the settings. The text is
        // static and built once, so it relies on that list keeping its size while the program
        // runs.
        static const QString insert =
            QStringLiteral("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 员工类别, 岗位情况, 开始日期, "
                           "工资结构, 岗位员工ID, ") +
            RosterSettingNames() + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?") +
            QStringLiteral(", ?").repeated(qsizetype(RosterPaySettings().size())) + u')';
        membershipId = db.insert(insert,
                                 SqlParams{in.typeCode, place->deptCode, place->postCode, staff, in.staffCategoryName, postKind,
                                           payStart, in.structureText, place->holdingId} +
                                     settings,
                                 QStringLiteral("对应ID"));
    }

    // An open attendance setting on this post is kept, and the attendance part of the input is
    // then ignored.
    const bool liveAttendance =
        IntegerOf(db.scalar(QStringLiteral("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 员工编号 = ? AND 岗位编号 = ? "
                                           "AND 终止日期 IS NULL"),
                            {staff, place->postCode})) > 0;
    // Shifted only when a row will really be written; otherwise the note would report a change to
    // a date that was never stored.
    if (!liveAttendance && hired.isValid() && attendanceStart < hired) {
        attendanceStart = hired;
        moved << QStringLiteral("考勤开始日期");
    }
    if (!liveAttendance)
        db.exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期, 常日班, 综合工时, "
                               "工时标准) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {*unit, place->deptCode, place->postCode, staff, postKind, attendanceStart, in.dayShift ? 1 : 0,
                 in.hours ? 1 : 0, in.hours ? QVariant(*ParseTypedNumber(in.hoursStandard)) : QVariant()});

    // Items the membership holds already (carried over by a movement) stay as they are.
    QSet<QString> held;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 项目编号 FROM 工资福利待遇 WHERE 对应ID = ? AND 终止日期 IS NULL"),
                                   {membershipId}))
        held.insert(r.text(u"项目编号"));
    // With lines A, B and C typed in and B held already, only A and C are written.
    std::vector<StructureLine> lines;
    for (const StructureLine& l : in.lines)
        if (!held.contains(l.code))
            lines.push_back(l);
    WriteMembershipItems(db, membershipId, staff, lines, month.text, today);
    // Runs once the id is known, because this membership is the one left out when the flag is
    // cleared on the employee's others.
    if (in.taxed)
        ClearOtherTaxFlags(db, staff, membershipId);
    saved.membershipId = membershipId;
    // One note covers both dates, since both were moved to the same hire date; the names are
    // joined with 和 when two were moved.
    if (!moved.isEmpty())
        saved.note = QStringLiteral("%1早于员工的入职日期，已按入职日期%2开始。")
                         .arg(moved.join(QStringLiteral("和")), hired.toString(QStringLiteral("yyyy-MM-dd")));
    return saved;
}

} // namespace

// The check must come first: the attendance date is dereferenced in the call below. The writes run
// as a callback of GuardDayHolders, which receives the consent about closed days, and the callback
// passes its result out through saved.
SavedPaySetup SavePaySetup(Database& db, const PaySetupInput& in, const QDate& today, const ClosedDaysConsent& consent)
{
    CheckPaySetup(in);
    // The membership it writes from 考勤开始日期 (or the later hire) holds days a closed sheet may hold.
    SavedPaySetup saved;
    GuardDayHolders(db, {in.staffNo.trimmed()}, *ParseTypedDate(in.attendanceStart), consent,
                    [&] { saved = SavePaySetupWrites(db, in, today); });
    return saved;
}

