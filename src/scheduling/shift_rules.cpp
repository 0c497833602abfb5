/*
 * Keeps the repeating shift rules, the shift legend and the daily schedule rows of a department's
 * staff, and turns rules into day cells. The saves and legend edits first check the clerk's scope;
 * the rule and range saves then check that the staff hold a post in the department. Changes of
 * several statements run in one transaction, so a refusal thrown midway leaves nothing half
 * written. Rest days get no row of their own when a range is saved, which is why the month readers
 * start from a fill value and lay the stored rows over it.
 */
#include "scheduling/ShiftRules.h"

#include "scheduling/ClosedScheduleDays.h"
#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/Revision.h"
#include "platform/TextList.h"
#include "scheduling/ScheduleWriter.h"
#include "scheduling/SchedulingScope.h"
#include "scheduling/Teams.h"
#include "scheduling/TimeSlots.h"
#include "shell/ClerkUser.h"

#include <QSet>

#include <algorithm>

namespace {

// Bound values per IN list, well below every engine's limit.
constexpr int kChunk = 500;

const QString kNotClerk = QStringLiteral("您不是考勤人员，不能处理考勤事务。");
const QString kNoDeptRight = QStringLiteral("您没有该部门的排班权限！");

// Staff numbers sort by length first, so 9 comes before 10.
bool staffLess(const QString& a, const QString& b)
{
    // With equal lengths the text order of digits is also their numeric order, so 9, 10, 12 come
    // out in that sequence, where a plain text sort would give 10, 12, 9.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Calls fn with each slice of the list and the slice's bound list.
template <class F>
void inChunks(const QStringList& list, F&& fn)
{
    // An empty list never reaches fn, so no statement with an empty IN list is built. 1200 numbers
    // give slices of 500, 500 and 200, each with its own count of placeholders.
    for (qsizetype i = 0; i < list.size(); i += kChunk) {
        const QStringList part = list.mid(i, kChunk);
        fn(part, BoundList(part.size()));
    }
}

// The holdings of the department's posts that are held on some day of [from, to].
// Joined into the statements that filter by it at compile time, so their texts stay fixed.
#define HELD_IN_RANGE \
    "SELECT h.员工代号 FROM 岗位员工new h JOIN 岗位信息new p ON p.岗位代号 = h.岗位代号 " \
    "WHERE p.职能部门代号 = ? AND (h.入岗日期 IS NULL OR h.入岗日期 <= ?) AND (h.离岗日期 IS NULL OR h.离岗日期 >= ?)"
// Binds the department, then the END of the range, then its start: a holding overlaps the range
// when it began by the last day and had not ended before the first. For 1 to 31 March, someone who
// joined on the 31st or left on the 1st still counts. A NULL date leaves that side open.
const QString kHeldInRange = QStringLiteral(HELD_IN_RANGE);

QSet<QString> staffHeldInRange(Database& db, const QString& deptCode, const QDate& from, const QDate& to)
{
    QSet<QString> out;
    db.forEach(kHeldInRange, {deptCode, to, from}, [&](const SqlRow& r) { out.insert(r.value(0).toString().trimmed()); });
    return out;
}

// Refuses the first employee (number and name) the holders do not include.
void requireHeld(const QSet<QString>& held, const std::vector<std::pair<QString, QString>>& staff)
{
    // The order of the staff list, not of the database, decides who is named in the message. An
    // empty name falls back to the number, which is what SaveShiftRule relies on, as it passes no
    // names.
    for (const auto& [no, name] : staff)
        if (!held.contains(no))
            throw AppError(QStringLiteral("员工[") + (name.isEmpty() ? no : name) +
                           QStringLiteral("]不在该部门任职，无法保存排班数据！"));
}


} // namespace

// ---------------------------------------------------------------- rights

SchedulingScope ClerkSchedulingScope(Database& db, const ClerkUser& clerk, const QDate& today)
{
    // A super user's scope is built without reading the database; for the others it follows from
    // department, post and the given day.
    if (clerk.superUser) {
        SchedulingScope all;
        all.kind = SchedulingScope::Kind::AllDepartments;
        return all;
    }
    return LoadSchedulingScope(db, clerk.deptCode, clerk.postCode, today);
}

void RequireDepartmentInScope(const SchedulingScope& scope, const QString& deptCode)
{
    // A scope that allows nothing gets its own message, so a user without any scheduling right is
    // not told that merely this department is the problem.
    if (!scope.allowsAny())
        throw AppError(kNotClerk);
    // The empty code is refused before the scope is asked, so even a scope over all departments
    // cannot act on a missing department.
    if (deptCode.isEmpty() || !scope.covers(deptCode))
        throw AppError(kNoDeptRight);
}

// ---------------------------------------------------------------- rules

QHash<QString, QString> LiveRules(Database& db, const QStringList& staffNos)
{
    // Employees without a live rule are absent from the result, so callers tell "no rule" from
    // "empty rule" with contains(), as SaveShiftRule does with its shownRules.
    QHash<QString, QString> out;
    inChunks(staffNos, [&](const QStringList& part, const QString& marks) {
        SqlParams p;
        for (const QString& s : part)
            p << s;
        db.forEach(QStringLiteral("SELECT 工号, 班次规则 FROM 班次规则设置 WHERE 终止日期 IS NULL AND 工号 IN (%1)").arg(marks), p,
                   [&](const SqlRow& r) { out.insert(r.text(u"工号"), r.text(u"班次规则")); });
    });
    return out;
}

std::optional<QString> LiveRule(Database& db, const QString& staffNo)
{
    // nullopt means there is no live row at all; a live row with an empty text still comes back as
    // a value.
    const auto r = db.row(QStringLiteral("SELECT 班次规则 FROM 班次规则设置 WHERE 工号 = ? AND 终止日期 IS NULL"), {staffNo});
    if (!r)
        return std::nullopt;
    return r->text(u"班次规则");
}

QString CheckRuleSave(int staffCount, const QStringList& cells)
{
    if (staffCount <= 0)
        return QStringLiteral("尚未选择员工！");
    // Trailing empty cells are only unused columns and are cut off first. A, B, empty, empty gives
    // last = 2 and passes; A, empty, B keeps last = 3 and is refused for the gap at the second
    // cell. An empty first cell followed by a code is refused in the same way.
    qsizetype last = cells.size();
    while (last > 0 && cells[last - 1].isEmpty())
        --last;
    for (qsizetype i = 0; i < last; ++i)
        if (cells[i].isEmpty())
            return QStringLiteral("班次规则设置必须从第1列开始，且中间不能为空！");
    // Reached with 0 only when every cell is empty, since the gap loop then has nothing to look
    // at.
    if (last == 0)
        return QStringLiteral("尚未设置班次规则，请设置！");
    return {};
}

QString RuleTextOf(const QStringList& cells)
{
    // Stops at the first empty cell, so A, B, empty, C would give "A,B". CheckRuleSave refuses
    // such gaps, and after it has passed, the text holds every code that was set.
    QStringList codes;
    for (const QString& c : cells) {
        if (c.isEmpty())
            break;
        codes << c;
    }
    return codes.join(u',');
}

void SaveShiftRule(Database& db, const SchedulingScope& scope, const QString& deptCode, const QStringList& staffNos,
                   const QHash<QString, QString>& shownRules, const QString& ruleText, const QString& operatorNo,
                   const QDate& today)
{
    RequireDepartmentInScope(scope, deptCode);
    // Repeated here although CheckRuleSave tests the same things, because this function takes
    // finished text and cannot know whether the check was run.
    if (staffNos.isEmpty())
        throw AppError(QStringLiteral("尚未选择员工！"));
    if (ruleText.isEmpty())
        throw AppError(QStringLiteral("尚未设置班次规则，请设置！"));
    // Numbers are trimmed and taken once; a duplicate would otherwise insert two live rules for
    // one employee. The keys of shownRules have to be trimmed numbers too, as they are looked up
    // with these.
    QStringList staff;
    std::vector<std::pair<QString, QString>> named;
    for (const QString& s : staffNos) {
        const QString no = s.trimmed();
        if (!staff.contains(no)) {
            staff << no;
            named.emplace_back(no, QString());
        }
    }
    Transaction t(db);
    // Only posts held today count, so the range is the single day today.
    requireHeld(staffHeldInRange(db, deptCode, today, today), named);
    // The employees are named in one list of bound numbers, or, for more, bulk inserted into a scratch
    // table the statements read: each step below is one statement whatever their number.
    QString staffIn;
    // Stays empty in the scratch table case, where staffIn holds no placeholders; the statements
    // below can append it either way.
    SqlParams staffParams;
    if (staff.size() <= kChunk) {
        staffIn = QStringLiteral("(%1)").arg(BoundList(staff.size()));
        for (const QString& no : staff)
            staffParams << no;
    } else {
        // The table is filled and finished before the first statement that selects from it;
        // otherwise the lock, the comparison and the update could miss employees.
        db.createScratchTable(QStringLiteral("新规则员工"), QStringLiteral("工号 VARCHAR(50)"));
        BulkInsert ids(db, QStringLiteral("新规则员工"), {QStringLiteral("工号")});
        for (const QString& no : staff)
            ids.add({no});
        ids.finish();
        staffIn = QStringLiteral("(SELECT 工号 FROM 新规则员工)");
    }
    // The employees are locked before their live rules are read, so that of two saves from one reading
    // the later one finds the other's rules, also where there was none.
    db.forEach(QStringLiteral("SELECT 工号 FROM 员工档案 WHERE 工号 IN ") + staffIn + db.forUpdate(), staffParams, [](const SqlRow&) {});
    // Compared with what the user saw. The contains() test is needed beside the value test because
    // value() gives an empty string for a missing key, which would make "no rule" equal to a rule
    // with empty text.
    QHash<QString, QString> live;
    db.forEach(QStringLiteral("SELECT 工号, 班次规则 FROM 班次规则设置 WHERE 终止日期 IS NULL AND 工号 IN ") + staffIn, staffParams,
               [&](const SqlRow& r) { live.insert(r.text(u"工号"), r.text(u"班次规则")); });
    for (const QString& no : staff)
        if (live.contains(no) != shownRules.contains(no) || live.value(no) != shownRules.value(no))
            throw AppError(kRuleChangedMessage);
    // The date comes first because its placeholder in SET stands before those of the IN list.
    SqlParams endParams{today};
    endParams << staffParams;
    // Old rules are ended before the new ones are inserted. In the other order this update, which
    // takes live rows by employee, could end the new rules as well. An employee without a live
    // rule simply matches no row.
    db.exec(QStringLiteral("UPDATE 班次规则设置 SET 终止日期 = ? WHERE 终止日期 IS NULL AND 工号 IN ") + staffIn, endParams);
    BulkInsert insert(db, QStringLiteral("班次规则设置"), QStringLiteral("工号 班次规则 设置日期 CZYDH updatedate").split(u' '));
    for (const QString& no : staff)
        insert.add({no, ruleText, today, operatorNo, today.startOfDay()});
    insert.finish();
    t.commit();
}

QStringList RuleSequence(const QStringList& cells)
{
    // Unlike RuleTextOf, this skips empty cells instead of stopping at them: A, empty, B gives A,
    // B.
    QStringList out;
    for (const QString& c : cells)
        if (!c.isEmpty())
            out << c;
    return out;
}

QStringList LayRule(const QStringList& rule, int days)
{
    // Repeats the rule from its first code: A, B, C over 5 days gives A, B, C, A, B. The empty
    // rule returns early, since the modulo below would divide by zero; zero days or fewer give an
    // empty list.
    QStringList out;
    if (rule.isEmpty())
        return out;
    for (int k = 0; k < days; ++k)
        out << rule[k % rule.size()];
    return out;
}

std::optional<QStringList> CarryRule(const QStringList& monthCells, const QStringList& rule, int nextDays)
{
    // Finds where in its cycle the month ended and goes on from there. A tail of the month has to
    // equal the beginning of the rule; without such a tail the result is nullopt and the caller
    // has no position to continue from.
    const qsizetype n = rule.size();
    const qsizetype last = monthCells.size();  // day numbers 1..last
    if (n == 0 || last == 0)
        return std::nullopt;
    // Starts at most one rule length back and moves forward, so the longest matching tail wins.
    // With rule A, A, B and a month ending in B, A, A, the tail A, A is found first and B follows.
    // Trying the short tail A first would wrongly continue with A. A month shorter than the rule
    // is searched from day 1.
    for (qsizetype s = std::max<qsizetype>(1, last - n + 1); s <= last; ++s) {
        bool match = true;
        for (qsizetype d = s; d <= last && match; ++d)
            match = monthCells[d - 1] == rule[d - s];
        if (!match)
            continue;
        // m codes of the rule are used up, so the next month begins at rule[m % n]. For rule A, B,
        // C and a tail A, B, m is 2 and the days continue C, A, B; after a complete cycle m equals
        // n and the rule starts again at A.
        const qsizetype m = last - s + 1;
        QStringList out;
        for (int j = 0; j < nextDays; ++j)
            out << rule[(m + j) % n];
        return out;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- shift legend

const LegendRow* ShiftLegend::find(const QString& code) const
{
    // The pointer leads into rows and lasts only while rows is unchanged. SaveScheduleRangeWrites
    // also uses its distance from rows.data() as an index.
    for (const LegendRow& r : rows)
        if (r.code == code)
            return &r;
    return nullptr;
}

std::optional<QString> ShiftLegend::tooltip(const QString& code) const
{
    // The rest code is answered before the lookup because LoadShiftLegend keeps it out of the
    // rows.
    if (code == kRestShiftCode)
        return QStringLiteral("休息");
    const LegendRow* r = find(code);
    if (!r)
        return std::nullopt;
    return r->name + u' ' + r->start + u'-' + r->end;
}

std::optional<CodeName> DepartmentTeamCategory(Database& db, const QString& deptCode)
{
    // When a department has several categories, the one with the lowest code is taken; the
    // ordering makes that choice the same on each call.
    const auto rows = db.rows(QStringLiteral("SELECT 班组类别编号, 班组类别名称 FROM 班组类别 WHERE 部门编号 = ? ORDER BY 班组类别编号"),
                              {deptCode});
    if (rows.empty())
        return std::nullopt;
    return CodeName{rows.front().text(u"班组类别编号"), rows.front().text(u"班组类别名称")};
}

ShiftLegend LoadShiftLegend(Database& db, const QString& categoryCode, const QString& categoryName, const QDate& today)
{
    // An empty category gives a legend without rows rather than an error, and no query is run.
    ShiftLegend legend;
    legend.categoryCode = categoryCode;
    legend.categoryName = categoryName;
    if (categoryCode.isEmpty())
        return legend;
    // Rows arrive by ID, so when a code occurs in several running slots the one with the smallest
    // ID is kept and the later ones are dropped.
    QSet<QString> seen;
    db.forEach(QStringLiteral("SELECT s.ID, s.班次代号, s.班次名称, s.上班时间, s.下班时间, s.间隔天数, s.容量, s.起始日期, s.终止日期, "
                              "f.班次名称 AS 班次名, f.颜色 FROM 班组时间段设置 s LEFT JOIN 班次设置 f ON f.班次代号 = s.班次代号 "
                              "WHERE s.班组类别编号 = ? AND (s.终止日期 IS NULL OR s.终止日期 >= ?) ORDER BY s.ID"),
               {categoryCode, today.addDays(1).startOfDay()}, [&](const SqlRow& r) {
                   // The end date is compared with the start of tomorrow, so a slot ended today is
                   // already gone: on 10 March an end of 10 March drops out and one of 11 March
                   // stays. EndLegendSlot uses the same limit.
                   const QString code = r.text(u"班次代号").trimmed();
                   if (code.isEmpty() || code == kRestShiftCode || seen.contains(code))
                       return;
                   seen.insert(code);
                   LegendRow row;
                   row.slotId = r.integer(u"ID");
                   row.code = code;
                   // Only a NULL slot name falls back to the name in the shift table; a stored
                   // empty name is kept.
                   row.name = r.isNull(u"班次名称") ? r.text(u"班次名") : r.text(u"班次名称");
                   row.start = ShortTimeText(r.text(u"上班时间"));
                   row.end = ShortTimeText(r.text(u"下班时间"));
                   row.dayOffset = static_cast<int>(r.integer(u"间隔天数"));
                   if (!r.isNull(u"容量"))
                       row.capacity = static_cast<int>(r.integer(u"容量"));
                   row.from = r.date(u"起始日期");
                   row.to = r.date(u"终止日期");
                   // Going through qint32 keeps the low 32 bits of a colour stored as a signed
                   // number: -1 becomes 0xFFFFFFFF. A NULL leaves the field as LegendRow sets it
                   // up.
                   if (!r.isNull(u"颜色"))
                       row.colour = static_cast<std::uint32_t>(static_cast<qint32>(r.integer(u"颜色")));
                   legend.rows.push_back(row);
               });
    // Sorting waits until now because the reading order by ID was needed to choose among duplicate
    // codes.
    std::sort(legend.rows.begin(), legend.rows.end(), [](const LegendRow& a, const LegendRow& b) { return a.code < b.code; });
    return legend;
}

int AddShiftSlots(Database& db, const SchedulingScope& scope, const QString& categoryCode,
                  const std::vector<Shift>& shifts, const QDate& today)
{
    if (categoryCode.isEmpty())
        throw AppError(QStringLiteral("尚未设置班组类别，请设置！"));
    // The right is checked against the department that owns the category, not against one named by
    // the caller.
    RequireDepartmentInScope(scope, DepartmentOfCategory(db, categoryCode));
    Transaction t(db);
    // The category's row lock orders two workstations adding to its legend at once: the second lists the
    // first's slots below and adds none of their shifts again.
    db.row(QStringLiteral("SELECT 班组类别编号 FROM 班组类别 WHERE 班组类别编号 = ?") + db.forUpdate(), {categoryCode});
    // Read after the lock has been taken; a legend read earlier could lack slots another
    // workstation has just added.
    const ShiftLegend legend = LoadShiftLegend(db, categoryCode, {}, today);
    // The rest code counts as listed from the start, so it never becomes a slot. Codes added in
    // the loop join the set too, so a shift given twice is inserted once.
    QSet<QString> listed{kRestShiftCode};
    for (const LegendRow& r : legend.rows)
        listed.insert(r.code);
    SqlStatement insert(db, QStringLiteral("INSERT INTO 班组时间段设置 (班组类别编号, 班次代号, 班次名称, 上班时间, 下班时间, 间隔天数, 容量, "
                                           "起始日期) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    int added = 0;
    for (const Shift& s : shifts) {
        const QString code = s.code.trimmed();
        if (code.isEmpty() || listed.contains(code))
            continue;
        listed.insert(code);
        // A capacity below 1 is stored as 1, and the slot starts today with no end date given.
        insert.exec({categoryCode, code, s.name, ShortTimeText(s.start), ShortTimeText(s.end), s.dayOffset,
                     s.capacity < 1 ? 1 : s.capacity, today.startOfDay()});
        ++added;
    }
    t.commit();
    return added;
}

void EndLegendSlot(Database& db, const SchedulingScope& scope, const QString& categoryCode, qint64 slotId,
                   const QDate& today)
{
    RequireDepartmentInScope(scope, DepartmentOfCategory(db, categoryCode));
    // The condition that the slot is still running is part of the update itself. When two users
    // end one slot, the first sets its end to today, the second then matches no row and gets the
    // message. An ID from another category also matches nothing.
    if (db.exec(StateUpdate(QStringLiteral("UPDATE 班组时间段设置 SET 终止日期 = ? WHERE ID = ? AND 班组类别编号 = ? "
                                           "AND (终止日期 IS NULL OR 终止日期 >= ?)")),
                {today.startOfDay(), slotId, categoryCode, today.addDays(1).startOfDay()}) == 0)
        throw AppError(QStringLiteral("该时间段已经终止！"));
}

// ---------------------------------------------------------------- employees and months

std::vector<CodeName> EmployeesOfDepartment(Database& db, const QString& deptCode, const QStringList& postCategories)
{
    std::vector<CodeName> out;
    // Without categories the IN list would have no placeholders, so the answer is given without a
    // query.
    if (postCategories.isEmpty())
        return out;
    SqlParams p{deptCode};
    for (const QString& c : postCategories)
        p << c;
    // DISTINCT compares numbers with their blanks, while the list goes by trimmed numbers, so
    // repeats are filtered once more here. Only holdings without a leaving date count, which is
    // narrower than the range test of kHeldInRange.
    QSet<QString> seen;
    db.forEach(QStringLiteral("SELECT DISTINCT e.工号, e.姓名 FROM 岗位员工new h JOIN 岗位信息new p ON p.岗位代号 = h.岗位代号 "
                              "JOIN 员工档案 e ON e.工号 = h.员工代号 WHERE p.职能部门代号 = ? AND h.离岗日期 IS NULL "
                              "AND p.岗位类别代号 IN (%1)")
                   .arg(BoundList(postCategories.size())),
               p, [&](const SqlRow& r) {
                   const QString no = r.text(u"工号").trimmed();
                   if (seen.contains(no))
                       return;
                   seen.insert(no);
                   out.push_back({no, r.text(u"姓名")});
               });
    std::sort(out.begin(), out.end(), [](const CodeName& a, const CodeName& b) { return staffLess(a.code, b.code); });
    return out;
}

namespace {

// The code a stored row shows: its shift code, "01" for a rest row, empty for a working row without one.
QString shownCode(const SqlRow& r)
{
    // A stored code always wins. Without one, the row is rest only if it has no start time and is
    // marked as leave; a row with a start time shows empty, so that it is not mistaken for a day
    // off.
    const QString code = r.text(u"班次代号");
    if (!code.isEmpty())
        return code;
    return r.isNull(u"上班时间") && r.integer(u"休假") == 1 ? kRestShiftCode : QString();
}

} // namespace

std::vector<MonthLine> DepartmentMonth(Database& db, const QString& deptCode, int year, int month)
{
    const QDate first(year, month, 1);
    const QDate last(year, month, first.daysInMonth());
    const int days = first.daysInMonth();
    std::vector<MonthLine> lines;
    QHash<QString, size_t> index;
    // Last day before first day, in the placeholder order of HELD_IN_RANGE. Staff who joined or
    // left during the month are therefore listed as well.
    const SqlParams held{deptCode, last, first};
    db.forEach(QStringLiteral("SELECT DISTINCT e.工号, e.姓名 FROM 员工档案 e WHERE e.工号 IN (" HELD_IN_RANGE ")"), held,
               [&](const SqlRow& r) {
                   MonthLine line;
                   line.staffNo = r.text(u"工号");
                   line.name = r.text(u"姓名");
                   lines.push_back(line);
               });
    std::sort(lines.begin(), lines.end(), [](const MonthLine& a, const MonthLine& b) { return staffLess(a.staffNo, b.staffNo); });
    // Numbers that differ only by blanks are one employee.
    std::vector<MonthLine> unique;
    // The sort comes before this pass because index stores positions in unique, which must not
    // move afterwards.
    for (MonthLine& l : lines) {
        if (index.contains(l.staffNo))
            continue;
        index.insert(l.staffNo, unique.size());
        unique.push_back(std::move(l));
    }
    db.forEach(QStringLiteral("SELECT r.工号, r.班次规则 FROM 班次规则设置 r WHERE r.终止日期 IS NULL AND r.工号 IN (" HELD_IN_RANGE ")"),
               held, [&](const SqlRow& r) {
                   const auto it = index.constFind(r.text(u"工号"));
                   if (it != index.constEnd())
                       unique[*it].rule = r.text(u"班次规则");
               });
    // Gives each line one cell per day before the stored rows are laid over them. With a live rule
    // a day without a row means rest, since saving writes none for it; without a rule it stays
    // empty as not yet scheduled.
    for (MonthLine& l : unique) {
        const QString fill = l.rule.isEmpty() ? QString() : kRestShiftCode;
        for (int d = 0; d < days; ++d)
            l.days << fill;
    }
    SqlParams p{ScheduleDayText(first), ScheduleDayText(last)};
    // The range dates are bound first because the BETWEEN stands before the joined HELD_IN_RANGE
    // text.
    p << held;
    db.forEach(QStringLiteral("SELECT w.工号, w.日期, w.班次代号, w.上班时间, w.休假 FROM 员工工作时间表 w "
                              "WHERE w.日期 BETWEEN ? AND ? AND w.工号 IN (" HELD_IN_RANGE ")"),
               p, [&](const SqlRow& r) {
                   const auto it = index.constFind(r.text(u"工号"));
                   if (it == index.constEnd())
                       return;
                   const QDate day = ScheduleDayOf(r.text(u"日期"));
                   if (!day.isValid())
                       return;
                   // Days count from 1 and cells from 0, so the 5th goes to cell 4. The BETWEEN
                   // keeps the dates inside the month and so the index inside the list.
                   unique[*it].days[day.day() - 1] = shownCode(r);
               });
    return unique;
}

QStringList EmployeeMonthCodes(Database& db, const QString& staffNo, const QDate& first, int days, bool hasRule)
{
    // Builds the same cells as DepartmentMonth for one employee, but the caller says whether there
    // is a rule, and the range may start on any day.
    QStringList out;
    for (int d = 0; d < days; ++d)
        out << (hasRule ? kRestShiftCode : QString());
    db.forEach(QStringLiteral("SELECT 日期, 班次代号, 上班时间, 休假 FROM 员工工作时间表 WHERE 工号 = ? AND 日期 BETWEEN ? AND ?"),
               {staffNo, ScheduleDayText(first), ScheduleDayText(first.addDays(days - 1))}, [&](const SqlRow& r) {
                   const QDate day = ScheduleDayOf(r.text(u"日期"));
                   // The cell is the distance from first: with first on 28 March, 2 April is cell
                   // 5. The test below keeps an unreadable or outlying date from writing outside
                   // the list.
                   const qint64 k = first.daysTo(day);
                   if (day.isValid() && k >= 0 && k < days)
                       out[static_cast<int>(k)] = shownCode(r);
               });
    return out;
}

// ---------------------------------------------------------------- saving schedules

namespace {

// The lines with trimmed numbers, each employee once (his first line).
std::vector<ScheduleSaveLine> uniqueLines(const std::vector<ScheduleSaveLine>& lines)
{
    std::vector<ScheduleSaveLine> out;
    QSet<QString> seen;
    // Each line is taken by value, so trimming leaves the caller's save untouched. Lines without a
    // number are dropped.
    for (ScheduleSaveLine l : lines) {
        l.staffNo = l.staffNo.trimmed();
        if (l.staffNo.isEmpty() || seen.contains(l.staffNo))
            continue;
        seen.insert(l.staffNo);
        out.push_back(std::move(l));
    }
    return out;
}

QStringList staffOf(const std::vector<ScheduleSaveLine>& lines)
{
    QStringList out;
    for (const ScheduleSaveLine& l : lines)
        out << l.staffNo;
    return out;
}

} // namespace

namespace {

// The staff among the lines with a day under approval in the save's range. The staff go as one bound
// list, so that the text stays the same whatever their number and the server plans it once.
SqlRead approvedStaffRead(Database& db, const ScheduleSave& save, const QStringList& staff, QSet<QString>& locked)
{
    // The handler holds a reference to locked, so the set has to outlive the scan that runs this
    // read.
    return {QStringLiteral("SELECT DISTINCT 工号 FROM 员工工作时间表 WHERE 日期 BETWEEN ? AND ? AND 审批 = 1 AND 工号 ") +
                TextListMatch(db),
            {ScheduleDayText(save.first), ScheduleDayText(save.last), TextListValue(db, staff)},
            [&locked](const SqlRowView& r) { locked.insert(r.text(0)); }};
}

QString refusalOf(const std::vector<ScheduleSaveLine>& lines, const QSet<QString>& locked)
{
    // Walks the lines in their own order, so the first locked employee as the user sees them is
    // named. An empty result means no refusal.
    for (const ScheduleSaveLine& l : lines)
        if (locked.contains(l.staffNo))
            return ApprovedDayMessage(l.name.isEmpty() ? l.staffNo : l.name);
    return {};
}

} // namespace

QString ApprovedDayRefusal(Database& db, const ScheduleSave& save)
{
    // Only reads, outside a transaction, so its answer may be outdated by the time of the save;
    // SaveScheduleRangeWrites asks again inside its own transaction.
    const std::vector<ScheduleSaveLine> lines = uniqueLines(save.lines);
    QSet<QString> locked;
    db.scanTogether({approvedStaffRead(db, save, staffOf(lines), locked)});
    return refusalOf(lines, locked);
}

static void SaveScheduleRangeWrites(Database& db, const SchedulingScope& scope, const ShiftLegend& legend, const ScheduleSave& save)
{
    RequireDepartmentInScope(scope, save.deptCode);
    const std::vector<ScheduleSaveLine> lines = uniqueLines(save.lines);
    if (lines.empty())
        return;
    // Both ends count: 1 to 31 March gives 31, and each line must bring exactly that many cells.
    const qint64 days = save.first.daysTo(save.last) + 1;
    // What the days share is made once: the dates of the range and each legend row's times.
    std::vector<QDate> dates;
    for (qint64 k = 0; k < days; ++k)
        dates.push_back(save.first.addDays(k));
    // Runs parallel to legend.rows, one pair for each row at the same index, so the times are
    // parsed once and not again for each employee and day.
    std::vector<std::pair<QTime, QTime>> times;
    for (const LegendRow& r : legend.rows)
        times.emplace_back(TimeOfDayOf(r.start), TimeOfDayOf(r.end));
    // Every working day must have times before anything is deleted.
    std::vector<ScheduleDay> out;
    out.reserve(lines.size() * static_cast<size_t>(days));
    for (const ScheduleSaveLine& l : lines) {
        if (l.days.size() != days)
            throw AppError(QStringLiteral("班次不能为空，请设置班次！"));
        for (qint64 k = 0; k < days; ++k) {
            const QString& code = l.days[static_cast<int>(k)];
            if (code.isEmpty())
                throw AppError(QStringLiteral("班次不能为空，请设置班次！"));
            // Rest gets no new row; the delete below removes whatever the day held before, and the
            // month readers show the gap as rest for staff with a rule.
            if (code == kRestShiftCode)
                continue;
            const LegendRow* slot = legend.find(code);
            if (!slot)
                throw AppError(QStringLiteral("班次[") + code + QStringLiteral("]不在当前班组类别的班次中，无法保存排班数据！"));
            // find() returned a pointer into legend.rows, so its distance from the first element
            // is the index of the matching times.
            const auto& [start, end] = times[static_cast<size_t>(slot - legend.rows.data())];
            ScheduleDay d;
            d.staffNo = l.staffNo;
            d.day = dates[static_cast<size_t>(k)];
            d.start = start;
            d.end = end;
            d.dayOffset = slot->dayOffset;
            d.categoryCode = save.categoryCode;
            d.shiftCode = code;
            out.push_back(std::move(d));
        }
    }

    Transaction t(db);
    // The holders and the approval locks are read together (one exchange on PostgreSQL) and checked in
    // that order.
    const QStringList staff = staffOf(lines);
    // Both checks read inside the transaction and before the delete, so a refusal leaves the old
    // schedule in place.
    QSet<QString> held, locked;
    db.scanTogether({{kHeldInRange, {save.deptCode, save.last, save.first},
                      [&held](const SqlRowView& r) { held.insert(r.text(0).trimmed()); }},
                     approvedStaffRead(db, save, staff, locked)});
    std::vector<std::pair<QString, QString>> named;
    for (const ScheduleSaveLine& l : lines)
        named.emplace_back(l.staffNo, l.name);
    requireHeld(held, named);
    const QString refusal = refusalOf(lines, locked);
    if (!refusal.isEmpty())
        throw AppError(refusal);
    SqlParams p{ScheduleDayText(save.first), ScheduleDayText(save.last)};
    // Clears the whole range for all the staff, not just the days that get a new row; otherwise a
    // day changed from a shift to rest would keep its old row.
    db.exec(QStringLiteral("DELETE FROM 员工工作时间表 WHERE 日期 BETWEEN ? AND ? AND 工号 ") + TextListIn(db, staff, p), p);
    ScheduleWriter(db).insertFreedDays(out);
    t.commit();
}

void SaveScheduleRange(Database& db, const SchedulingScope& scope, const ShiftLegend& legend, const ScheduleSave& save,
                       const ClosedDaysConsent& consent)
{
    // The writes are passed as a callback with the range and the consent, so this entry point
    // never runs them outside the guard for closed days.
    GuardScheduleChange(db, save.first, save.last, consent, [&] { SaveScheduleRangeWrites(db, scope, legend, save); });
}
