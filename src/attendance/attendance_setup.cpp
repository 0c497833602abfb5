/*
 * Turns database rows into answers about attendance: which units a clerk keeps, which dates a
 * unit's month spans, and which membership row a staff member's day belongs to. Unit and month
 * queries go straight to the database. Day questions go through a DayOwnership, which is filled
 * first, by LoadDayOwnership or by feeding rows of DayOwnershipSelect to AddDayOwnershipRow, and
 * is then asked without further queries. Its answers hold only for the date range that was loaded.
 * The SQL builders append their values to a shared parameter list, so the order of calls must
 * follow the order of the placeholders.
 */
#include "attendance/AttendanceSetup.h"

#include "platform/Database.h"
#include "platform/TextList.h"
#include "shell/ClerkUser.h"

namespace {

QDate clampedDay(int year, int month, int day)
{
    // A day past the month's end becomes its last day, so 31 in April gives 30 April; QDate would
    // be invalid otherwise. Only the upper end is limited, so the caller must pass a day of at
    // least 1.
    const QDate firstOfMonth(year, month, 1);
    return QDate(year, month, std::min(day, firstOfMonth.daysInMonth()));
}

AttendanceUnitRow unitOf(const SqlRow& r)
{
    AttendanceUnitRow u;
    u.id = r.integer(u"考勤ID");
    u.code = r.text(u"考勤类型编号");
    u.name = r.text(u"考勤类型名称");
    u.deptCode = r.text(u"考勤部门编号");
    u.cutOffDay = static_cast<int>(r.integer(u"考勤截止日期"));
    u.headApproves = r.integer(u"部门主管审批") != 0;
    return u;
}

// The column names must match those unitOf reads, and each query using this list must alias the
// unit table as u.
const QString kUnitColumns = QStringLiteral("u.考勤ID, u.考勤类型编号, u.考勤类型名称, u.考勤部门编号, u.考勤截止日期, "
                                            "u.部门主管审批");

} // namespace

// A cut-off of 21 for March 2024 gives 22 February to 21 March.
AttendancePeriod AttendancePeriodOf(int year, int month, int cutOffDay)
{
    const QDate firstOfMonth(year, month, 1);
    // A cut-off outside 1 to 31, such as 0, means the plain calendar month.
    if (cutOffDay < 1 || cutOffDay > 31)
        return {firstOfMonth, QDate(year, month, firstOfMonth.daysInMonth())};
    const QDate previous = firstOfMonth.addMonths(-1);
    // The start is the day after the previous month's cut-off, limited in the same way as the end,
    // so consecutive periods neither overlap nor leave a gap. With cut-off 30 in 2023, March runs
    // from 1 to 30 March, since February stops at 28, and April from 31 March to 30 April.
    return {clampedDay(previous.year(), previous.month(), cutOffDay).addDays(1), clampedDay(year, month, cutOffDay)};
}

int UnitCutOffDay(Database& db, qint64 unitId)
{
    return static_cast<int>(IntegerOf(db.scalar(QStringLiteral("SELECT 考勤截止日期 FROM 考勤部门设置 WHERE 考勤ID = ?"),
                                                {unitId})));
}

AttendancePeriod UnitAttendancePeriod(Database& db, qint64 unitId, int year, int month)
{
    return AttendancePeriodOf(year, month, UnitCutOffDay(db, unitId));
}

// A unit with any end date is left out, even one still in the future.
std::vector<AttendanceUnitRow> LiveAttendanceUnits(Database& db)
{
    std::vector<AttendanceUnitRow> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ") + kUnitColumns +
                                   QStringLiteral(" FROM 考勤部门设置 u WHERE u.终止日期 IS NULL ORDER BY u.考勤类型编号")))
        out.push_back(unitOf(r));
    return out;
}

// EXISTS returns a unit once however many clerk rows match. A clerk row ending today no longer
// counts, as its end must be later than today.
std::vector<AttendanceUnitRow> UnitsKeptByPost(Database& db, const QString& deptCode, const QString& postCode,
                                               const QDate& today)
{
    std::vector<AttendanceUnitRow> out;
    const auto rows = db.rows(
        QStringLiteral("SELECT ") + kUnitColumns +
            QStringLiteral(" FROM 考勤部门设置 u WHERE u.终止日期 IS NULL AND u.考勤部门编号 = ? AND EXISTS ("
                           "SELECT 1 FROM 考勤人员设置 c WHERE c.考勤ID = u.考勤ID AND c.岗位编号 = ? "
                           "AND (c.终止日期 IS NULL OR c.终止日期 > ?)) ORDER BY u.考勤ID"),
        {deptCode, postCode, today});
    for (const SqlRow& r : rows)
        out.push_back(unitOf(r));
    return out;
}

std::vector<AttendanceUnitRow> UnitsKeptByClerk(Database& db, const ClerkUser& clerk, const QDate& today)
{
    if (clerk.superUser)
        return LiveAttendanceUnits(db);
    return UnitsKeptByPost(db, clerk.deptCode, clerk.postCode, today);
}

// The caller must already have added the values of all placeholders that stand before this
// condition. For March 2024 it appends 1 April and then 1 March, in the order the two question
// marks appear.
QString MembershipInForceCondition(int year, int month, QVariantList& params, const QString& alias)
{
    const QString p = alias.isEmpty() ? QString() : alias + u'.';
    // Year-month comparisons as date ranges: started before the next month, ended on or after the 1st.
    const QDate firstOfMonth(year, month, 1);
    params << firstOfMonth.addMonths(1) << firstOfMonth;
    return QStringLiteral("(%1设置日期 < ? AND (%1终止日期 IS NULL OR %1终止日期 >= ?) AND ").arg(p) + MembershipHoldsDaysSql(alias) + u')';
}

// Drops rows that end before they start. A row from 10 March to 9 March would pass the month
// comparison, yet it covers no day. It has no placeholders, so it can be joined to a condition
// without touching the parameters.
QString MembershipHoldsDaysSql(const QString& alias)
{
    const QString p = alias.isEmpty() ? QString() : alias + u'.';
    return QStringLiteral("(%1终止日期 IS NULL OR %1设置日期 IS NULL OR %1设置日期 <= %1终止日期)").arg(p);
}

namespace {

// The order is fixed by memberAt, and AddDayOwnershipRow expects the employment dates right after
// these eleven columns, at 11 and 12. A column added here shifts both.
const QString kMemberColumns = QStringLiteral("m.ID, m.考勤ID, m.部门编号, m.岗位编号, m.员工编号, m.岗位情况, m.设置日期, "
                                              "m.终止日期, m.常日班, m.综合工时, m.工时标准");

// A membership read by position over kMemberColumns.
AttendanceMember memberAt(const SqlRowView& r)
{
    AttendanceMember m;
    m.id = r.integer(0);
    m.unitId = r.integer(1);
    m.deptCode = r.text(2);
    m.postCode = r.text(3);
    m.staffNo = r.text(4);
    m.postKind = r.text(5);
    m.start = r.date(6);
    m.end = r.date(7);
    m.dayShift = r.integer(8) != 0;
    m.hoursBased = r.integer(9) != 0;
    m.standardHours = r.number(10);
    return m;
}

// Main post first, then the later start (an unset start counts as earliest), then the later row.
bool outranks(const AttendanceMember& a, const AttendanceMember& b)
{
    const PostStanding sa = a.standing(), sb = b.standing();
    // Asking in both directions tells a tie from a loss; only rows of equal standing go on to the
    // dates.
    if (sa.outranks(sb) || sb.outranks(sa))
        return sa.outranks(sb);
    if (a.start != b.start)
        return !b.start.isValid() || (a.start.isValid() && a.start > b.start);
    // The id settles what is left, so the winner doesn't depend on the order in which rows were
    // loaded.
    return a.id > b.id;
}

} // namespace

// Any other text, an empty one included, counts as a main post.
bool IsMainPostKind(const QString& postKind)
{
    return postKind != QStringLiteral("兼职岗位");
}

// The pointer refers to a row inside this object, so don't keep it while more rows are added. Null
// means the person is unknown, not employed that day, or has no row covering it.
const AttendanceMember* DayOwnership::ownerOn(const QString& staffNo, const QDate& day) const
{
    const auto person = people_.constFind(staffNo);
    return person == people_.cend() ? nullptr : ownerAmong(*person, day);
}

const AttendanceMember* DayOwnership::ownerAmong(const Person& person, const QDate& day) const
{
    // Days before his hire or after he left are no sheet's, whatever his rows say.
    if (!person.employment.contains(day))
        return nullptr;
    const AttendanceMember* best = nullptr;
    for (const AttendanceMember& m : person.rows)
        if ((!m.start.isValid() || m.start <= day) && (!m.end.isValid() || m.end >= day) && (!best || outranks(m, *best)))
            best = &m;
    return best;
}

// Compares unit and post rather than row id, so another row with the same pair also satisfies it.
bool DayOwnership::holds(qint64 unitId, const QString& staffNo, const QString& postCode, const QDate& day) const
{
    const AttendanceMember* m = ownerOn(staffNo, day);
    return m && m->unitId == unitId && m->postCode == postCode;
}

// A nonzero memberId picks that one row and ignores unit and post; 0 matches any row with the
// given pair. A day counts only if the matching row wins it.
DaySet DayOwnership::daysHeld(qint64 memberId, qint64 unitId, const QString& staffNo, const QString& postCode,
                              const std::vector<QDate>& days) const
{
    DaySet out;
    const auto person = people_.constFind(staffNo);
    if (person == people_.cend())
        return out;
    for (const QDate& day : days) {
        const AttendanceMember* m = ownerAmong(*person, day);
        if (m && (memberId != 0 ? m->id == memberId : m->unitId == unitId && m->postCode == postCode))
            out.insert(day);
    }
    return out;
}

// Unlike daysHeld, rank plays no part. If row 7 outranks row 9 and both cover 10 March, daysHeld
// gives that day to 7 alone, while this returns it for either.
DaySet DayOwnership::daysCovered(qint64 memberId, qint64 unitId, const QString& staffNo, const QString& postCode,
                                 const std::vector<QDate>& days) const
{
    DaySet out;
    const auto person = people_.constFind(staffNo);
    if (person == people_.cend())
        return out;
    for (const QDate& day : days) {
        if (!person->employment.contains(day))
            continue;
        for (const AttendanceMember& m : person->rows)
            if ((memberId != 0 ? m.id == memberId : m.unitId == unitId && m.postCode == postCode) &&
                (!m.start.isValid() || m.start <= day) && (!m.end.isValid() || m.end >= day)) {
                out.insert(day);
                break;
            }
    }
    return out;
}

namespace {

// Both ends are inclusive, and an unset date leaves that end open.
bool Covers(const AttendanceMember& m, const QDate& day)
{
    return (!m.start.isValid() || m.start <= day) && (!m.end.isValid() || m.end >= day);
}

// The later start (an unset start counts as earliest), then the later row.
bool LaterRow(const AttendanceMember& a, const AttendanceMember& b)
{
    if (a.start != b.start)
        return !b.start.isValid() || (a.start.isValid() && a.start > b.start);
    return a.id > b.id;
}

} // namespace

// Several rows can match when memberId is 0, and the latest start wins among them. The result may
// differ from ownerOn, since rows of other units or posts aren't considered.
const AttendanceMember* DayOwnership::rowCovering(qint64 memberId, qint64 unitId, const QString& staffNo,
                                                  const QString& postCode, const QDate& day) const
{
    const auto person = people_.constFind(staffNo);
    if (person == people_.cend() || !person->employment.contains(day))
        return nullptr;
    const AttendanceMember* own = nullptr;
    for (const AttendanceMember& m : person->rows)
        if ((memberId != 0 ? m.id == memberId : m.unitId == unitId && m.postCode == postCode) && Covers(m, day) &&
            (!own || LaterRow(m, *own)))
            own = &m;
    return own;
}

// Another post in the same unit counts as another row; only rows matching both unit and post are
// skipped.
bool DayOwnership::otherRowCovers(const QString& staffNo, const QDate& day, qint64 unitId, const QString& postCode) const
{
    const auto person = people_.constFind(staffNo);
    if (person == people_.cend() || !person->employment.contains(day))
        return false;
    for (const AttendanceMember& m : person->rows)
        if (!(m.unitId == unitId && m.postCode == postCode) && (!m.start.isValid() || m.start <= day) &&
            (!m.end.isValid() || m.end >= day))
            return true;
    return false;
}

// Someone without a loaded row gets a default Employment, even if the staff table has dates for
// them.
Employment DayOwnership::employment(const QString& staffNo) const
{
    const auto person = people_.constFind(staffNo);
    return person == people_.cend() ? Employment{} : person->employment;
}

DayOwnership LoadDayOwnership(Database& db, const QStringList& staffNos, const QDate& first, const QDate& last)
{
    DayOwnership out;
    if (staffNos.isEmpty() || !first.isValid() || !last.isValid())
        return out;
    // One statement whatever the number of staff: the numbers go as one value.
    QVariantList params{TextListValue(db, staffNos)};
    db.scan(DayOwnershipSelect(TextListMatch(db), first, last, params), params,
            [&](const SqlRowView& r) { AddDayOwnershipRow(out, r); });
    return out;
}

// Selects rows overlapping the range: for March, those starting by the 31st and ending on or after
// the 1st, with unset dates passing. The values are therefore appended as last, then first. The
// left join keeps memberships whose staff number has no employment record.
QString DayOwnershipSelect(const QString& staffMatch, const QDate& first, const QDate& last, QVariantList& params)
{
    params << last << first;
    // The employment dates come with each row.
    return QStringLiteral("SELECT ") + kMemberColumns +
           QStringLiteral(", e.入职日期, e.离职日期 FROM 员工考勤部门设置 m LEFT JOIN 员工档案 e ON e.工号 = m.员工编号 "
                          "WHERE m.员工编号 ") +
           staffMatch + QStringLiteral(" AND (m.设置日期 IS NULL OR m.设置日期 <= ?) AND (m.终止日期 IS NULL OR m.终止日期 >= ?)");
}

void AddDayOwnershipRow(DayOwnership& out, const SqlRowView& r)
{
    AttendanceMember m = memberAt(r);
    DayOwnership::Person& person = out.people_[m.staffNo];
    // Each row repeats the person's employment dates, so the first one is enough.
    if (person.rows.empty())
        person.employment = Employment{r.date(11), r.date(12)};
    person.rows.push_back(std::move(m));
}

std::vector<AttendanceMember> MembersInForce(Database& db, qint64 unitId, int year, int month)
{
    // The unit id must be in the list before the month condition appends its dates, as its
    // placeholder comes first.
    QVariantList params{unitId};
    const QString inForce = MembershipInForceCondition(year, month, params, QStringLiteral("m"));
    std::vector<AttendanceMember> out;
    db.scan(QStringLiteral("SELECT ") + kMemberColumns + QStringLiteral(" FROM 员工考勤部门设置 m WHERE m.考勤ID = ? AND ") +
                inForce + QStringLiteral(" ORDER BY m.员工编号, m.岗位编号, m.ID"),
            params, [&](const SqlRowView& r) { out.push_back(memberAt(r)); });
    return out;
}
