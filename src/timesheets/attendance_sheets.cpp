/*
 * Builds, opens, recounts, saves, rebuilds and deletes a unit's monthly day sheet, and holds the
 * line and header storage it rests on. A new sheet is worked out in memory from memberships,
 * schedules, day ownership and item sums, and reaches the database only when saved; an opened one
 * takes its stored figures back instead of computing them. Saves run in one transaction that
 * checks the sheet may be written before changing its rows. The revision tells whether someone
 * else saved since the opening, and asStored then serves to name the lines that differ. figureDays
 * remembers which days a line's figures count, so that a recount touches just the lines whose days
 * changed.
 */
#include "timesheets/AttendanceSheets.h"

#include "attendance/AttendanceSetup.h"
#include "attendance/ClosedSheets.h"

#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/Revision.h"
#include "scheduling/ScheduleWriter.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <future>
#include <optional>

namespace {

// Tries at storing a header under a free serial number before the unique violation goes on to the
// caller.
constexpr int kNumberAttempts = 5;

// What SummaryOf reads by name. Each query that hands its row to SummaryOf selects this list, so a
// field added there needs its column here.
const QString kSheetColumns = QStringLiteral("考勤表ID, 考勤表编号, 流水号, 考勤ID, 考勤部门编号, 考勤年月, 考勤员, 提交日期, "
                                             "审批日期, 审批通过, 按小时, 修订号");

// The approval flag alone does not tell a refused sheet from an undecided one: SheetStateText
// looks at it only once the decision date is valid.
SheetSummary SummaryOf(const SqlRow& r)
{
    SheetSummary s;
    s.id = r.integer(u"考勤表ID");
    s.number = r.text(u"考勤表编号");
    s.serial = r.integer(u"流水号");
    s.unitId = r.integer(u"考勤ID");
    s.deptCode = r.text(u"考勤部门编号");
    s.month = r.text(u"考勤年月");
    s.clerk = r.text(u"考勤员");
    s.submitted = r.dateTime(u"提交日期");
    s.decided = r.dateTime(u"审批日期");
    s.approved = r.integer(u"审批通过") != 0;
    s.hoursBased = r.integer(u"按小时") != 0;
    s.revision = r.revision();
    return s;
}


// The day sheet's 考勤表详细 columns after 详细ID and 考勤表编号.
const QStringList kDayLineColumns =
    QStringLiteral("员工编号 部门编号 岗位编号 出勤天数 常日班 工作日天数 实际出勤小时 夜班天数 按工时 有排班 成员ID").split(u' ');

// Gives no value when the sheet is gone and throws when it is submitted. The callers treat a
// missing sheet differently: a delete or a replacing save goes on without it, a rebuild stops with
// an error.
std::optional<QString> LockUnsubmitted(Database& db, qint64 sheetId)
{
    return LockUnsubmittedSheet(db, sheetId, QStringLiteral("考勤表已经提交，不能再修改！"));
}

// Returns the new line ids in the order of sheet.lines. The callers rely on that: they write
// ids[k] back to line k and build asStored from the same pairing.
std::vector<qint64> InsertLines(Database& db, const AttendanceSheet& sheet, const QString& number)
{
    std::vector<StoredSheetLine> rows;
    rows.reserve(sheet.lines.size());
    // The values must stand in the order of kDayLineColumns, which InsertSheetLines puts after the
    // id and the sheet number. Each row also points at the line's own quantities, so sheet.lines
    // may not change until the insert is done.
    for (const SheetLine& l : sheet.lines)
        rows.push_back({{l.staffNo, l.deptCode, l.postCode, l.attendance(), l.fixedHours ? 1 : 0, l.standardColumn(),
                         l.lineBaseHours, l.nightColumn(), l.countsHours ? 1 : 0, l.scheduled ? 1 : 0, MemberIdValue(l.memberId)},
                        &l.quantities.items});
    const std::vector<qint64> ids = InsertSheetLines(db, number, kDayLineColumns, rows, sheet.items);
    InsertSavedDays(db, ids, sheet.dayDate(0), sheet.dayDate(sheet.dayCount() - 1),
                    [&](size_t k, const QDate& d) { return sheet.lines[k].figuresCount(d); });
    return ids;
}

// The figures of the lines just stored under `ids` (in line order), as a read of them gives them back:
// every line holds a row for every item of the sheet, 0 where it has none.
std::vector<SheetLineFigures> FiguresAsStored(const AttendanceSheet& sheet, const std::vector<qint64>& ids)
{
    std::vector<SheetLineFigures> out;
    out.reserve(sheet.lines.size());
    for (size_t k = 0; k < sheet.lines.size(); ++k) {
        const SheetLine& l = sheet.lines[k];
        SheetLineFigures f;
        f.lineId = ids[k];
        f.memberId = l.memberId;
        f.staffNo = l.staffNo;
        f.name = l.name.trimmed();
        f.postName = l.postName.trimmed();
        f.countsHours = l.countsHours;
        f.standard = l.standardColumn();
        f.attendance = l.attendance();
        f.nights = l.nightColumn();
        for (const SheetItem& i : sheet.items) {
            // Codes are looked up as the settings spell them but kept in upper case, as
            // ReadStoredLineFigures does. If the two sides differed in case, ChangedSheetLines
            // would take one item for two, one fallen to 0 and one risen from 0.
            const auto q = l.quantities.items.find(i.code);
            f.items[i.code.toUpper()] = q == l.quantities.items.end() ? 0.0 : q->second;
        }
        out.push_back(std::move(f));
    }
    return out;
}

// The lines' figures stay those of the days just recorded, whatever a later look at the days finds.
void KeepFigureDays(AttendanceSheet& sheet)
{
    // A line that already has figureDays keeps them, since its figures still count the days they
    // were saved with. Where they are unset, as after a recount, the figures were computed over
    // the days the line holds now, and those are recorded.
    for (SheetLine& l : sheet.lines)
        if (!l.figureDays) {
            DaySet kept;
            for (int j = 0; j < sheet.dayCount(); ++j)
                if (l.personsDay(sheet.dayDate(j)))
                    kept.insert(sheet.dayDate(j));
            l.figureDays = std::move(kept);
        }
}

// The public holidays of the sheet's period.
std::set<QDate> PublicDaysOf(const AttendanceSheet& s)
{
    std::set<QDate> out;
    // Other kinds of day in the calendar stay out of the set: schedule rows on them still count,
    // while LineFigures leaves out every calendar entry when it counts an employee without a
    // schedule.
    for (const auto& [day, kind] : s.holidays)
        if (kind == kPublicHolidayDay)
            out.insert(day);
    return out;
}

// The figures of one employee's schedule rows; public holidays left out.
ScheduledFigures FiguresOf(const std::vector<ScheduleEntry>& rows, const AttendancePeriod& period,
                           const std::set<QDate>& publicHolidays, double breakHours)
{
    ScheduledFigures f;
    for (const ScheduleEntry& e : rows) {
        if (e.day >= 0 && publicHolidays.count(period.first.addDays(e.day)))
            continue;
        ++f.days;
        // A row lacking a start or an end still counts as a day, but adds neither hours nor a
        // night.
        if (e.start < 0 || e.end < 0)
            continue;
        // Times are minutes, 1440 to the day, and a shift whose end falls in a later day than its
        // start is a night. From 1200 to 1920 the day numbers are 0 and 1, so it counts; with a
        // break of 0.5 it adds 720 / 60 - 0.5 = 11.5 hours. An end of exactly 1440 also counts as
        // a night. The break comes off once for each row that has both times.
        if (e.end / 1440 > e.start / 1440)
            ++f.nights;
        f.hours += (e.end - e.start) / 60.0 - breakHours;
    }
    return f;
}

// The day sheet's columns of a MemberRowsSelect row by position: the select's own ten, then m.ID, 岗位情况,
// 综合工时, 工时标准 (kDayMemberColumns). Read by position: a large unit has tens of thousands of members.
const QString kDayMemberColumns = QStringLiteral("m.ID, m.岗位情况, m.综合工时, m.工时标准");

// Positions 0 to 9 are the columns of MemberRowsSelect and 10 to 13 those of kDayMemberColumns, so
// a column added to the shared select moves the last four. The line has no figures yet:
// LineFigures and the item sums supply them later.
SheetLine DayLineOf(const SqlRowView& r)
{
    SheetLine l;
    l.deptCode = r.text(0);
    l.postCode = r.text(1);
    l.staffNo = r.text(2);
    l.memberFrom = r.date(3);
    l.memberTo = r.date(4);
    l.fixedHours = r.integer(5) != 0;
    l.deptName = OneLine(r.text(6));
    l.postName = r.text(7).trimmed();
    l.name = r.text(8).trimmed();
    l.cardNo = r.text(9);
    l.memberId = r.integer(10);
    l.mainPost = IsMainPostKind(r.text(11));
    l.countsHours = r.integer(12) != 0;
    l.standardHours = r.number(13);
    return l;
}

// The days of the period a line counts toward its standard figures: the days its membership's dates
// cover within the employee's employment, and those it holds. An employee who changes unit or post in
// the month thus has each day counted once, while a second post held beside the main one keeps its days.
void CountedDays(const AttendanceSheet& s, const SheetLine& l, std::vector<bool>& counted)
{
    // The index is the day's offset in the period, the same count as ScheduleEntry's day, so
    // LineFigures can test a schedule row against it directly. Assigning anew also clears what the
    // previous line left in the reused vector.
    counted.assign(static_cast<size_t>(s.dayCount()), false);
    for (int j = 0; j < s.dayCount(); ++j)
        counted[static_cast<size_t>(j)] = l.personsDay(s.dayDate(j));
}

} // namespace

// Belongs inside the caller's transaction, so that the sheet cannot be submitted between this
// check and the change that follows it. Returns the sheet's number, or no value when there is no
// such sheet; with hoursOnly a day sheet counts as not found. A sheet with a submission date
// throws the caller's message.
std::optional<QString> LockUnsubmittedSheet(Database& db, qint64 sheetId, const QString& submittedMessage,
                                            bool hoursOnly)
{
    const auto r = db.row(QStringLiteral("SELECT 考勤表编号, 提交日期 FROM 考勤表 WHERE 考勤表ID = ?") +
                              (hoursOnly ? QStringLiteral(" AND 按小时 = 1") : QString()) + db.forUpdate(),
                          {sheetId});
    if (!r)
        return std::nullopt;
    if (!r->isNull(u"提交日期"))
        throw AppError(submittedMessage);
    return r->text(u"考勤表编号");
}

// The ids are drawn before anything is inserted, so the item rows can name their lines without
// reading them back. Each line's values must match lineColumns in number and order, and its
// quantities pointer must be set and stay valid through the call. ids[k] belongs to lines[k], and
// the result keeps that order.
std::vector<qint64> InsertSheetLines(Database& db, const QString& number, const QStringList& lineColumns,
                                     const std::vector<StoredSheetLine>& lines, const std::vector<SheetItem>& items)
{
    const std::vector<qint64> ids =
        db.newIds(QStringLiteral("考勤表详细"), QStringLiteral("详细ID"), static_cast<qsizetype>(lines.size()));
    {
        BulkInsert line(db, QStringLiteral("考勤表详细"), QStringList{QStringLiteral("详细ID"), QStringLiteral("考勤表编号")} + lineColumns);
        for (size_t k = 0; k < lines.size(); ++k)
            line.add(SqlParams{ids[k], number} + lines[k].values);
        // The lines are written out before the first item row that refers to them.
        line.finish();
    }
    BulkInsert item(db, QStringLiteral("考勤记录"), QStringLiteral("详细ID 考勤项目编号 考勤项目 数量").split(u' '));
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::map<QString, double>& quantities = *lines[k].quantities;
        // Each line gets a row for each item, 0 included, because SaveOpenAttendanceSheet later
        // changes quantities by UPDATE and needs the row to be there. A quantity whose code is not
        // among the items is not stored.
        for (const SheetItem& i : items) {
            const auto q = quantities.find(i.code);
            item.add({ids[k], i.code, i.name, q == quantities.end() ? 0.0 : q->second});
        }
    }
    item.finish();
    return ids;
}

// Takes the revision the caller last saw and returns the new one. SaveOpenAttendanceSheet
// recognises the failure by its message text, so throwing another text here would cost the user
// the list of changed lines.
qint64 NextSheetRevision(Database& db, qint64 sheetId, qint64 opened)
{
    // Touched only while it holds the revision opened; the database raises it.
    const auto revision =
        UpdateVersioned(db, {QStringLiteral("考勤表"), QStringLiteral("考勤表ID = ?"), {sheetId}, opened}, {}, QStringLiteral("考勤表"));
    if (!revision)
        throw AppError(kSheetChangedMessage);
    return *revision;
}

// Two reads, lines and then quantities, joined in memory through the line id. The outer joins keep
// a line whose employee or post has no record any more, so it still takes part in the comparison
// of ChangedSheetLines.
std::vector<SheetLineFigures> ReadStoredLineFigures(Database& db, const QString& number)
{
    std::vector<SheetLineFigures> out;
    QHash<qint64, size_t> lineOfId;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT l.详细ID, l.成员ID, l.员工编号, l.按工时, l.工作日天数, l.出勤天数, l.夜班天数, "
                                                  "e.姓名, p.岗位名称 FROM 考勤表详细 l "
                                                  "LEFT JOIN 员工档案 e ON e.工号 = l.员工编号 "
                                                  "LEFT JOIN 岗位信息new p ON p.岗位代号 = l.岗位编号 "
                                                  "WHERE l.考勤表编号 = ? ORDER BY l.详细ID"),
                                   {number})) {
        SheetLineFigures f;
        f.lineId = r.integer(u"详细ID");
        f.memberId = r.integer(u"成员ID");
        f.staffNo = r.text(u"员工编号");
        f.name = r.text(u"姓名").trimmed();
        f.postName = r.text(u"岗位名称").trimmed();
        f.countsHours = r.integer(u"按工时") != 0;
        f.standard = r.number(u"工作日天数");
        f.attendance = r.number(u"出勤天数");
        f.nights = r.number(u"夜班天数");
        // Entered before the push, while out.size() is still the index the line is about to take.
        lineOfId.insert(f.lineId, out.size());
        out.push_back(std::move(f));
    }
    db.forEach(QStringLiteral("SELECT r.详细ID, r.考勤项目编号, r.数量 FROM 考勤记录 r JOIN 考勤表详细 l ON l.详细ID = r.详细ID "
                              "WHERE l.考勤表编号 = ?"),
               {number}, [&](const SqlRow& r) {
                   if (const auto li = lineOfId.constFind(r.integer(u"详细ID")); li != lineOfId.cend())
                       out[*li].items[r.text(u"考勤项目编号").toUpper()] = r.number(u"数量");
               });
    return out;
}

namespace {

bool SameFigure(double a, double b)
{
    return std::abs(a - b) < 0.00005;  // the columns keep four decimals
}

// What identifies a line once its id is gone, as after a rebuild, which stores the lines under new
// ids. Two lines without a membership, both 0, meet on the employee alone.
QString LineKey(const SheetLineFigures& f)
{
    return QString::number(f.memberId) + u'|' + f.staffNo;
}

QString FigureChange(const QString& label, double was, double now)
{
    return label + u' ' + PlainNumberText(was) + QStringLiteral("→") + PlainNumberText(now);
}

// Lists what differs between two states of one line, as label, old figure and new figure. The
// first two figures are hours or days depending on the line, and their labels follow its state
// now.
QStringList DifferingFigures(const SheetLineFigures& was, const SheetLineFigures& now,
                             const std::vector<SheetItem>& items)
{
    QStringList out;
    const bool hours = now.countsHours;
    if (!SameFigure(was.standard, now.standard))
        out << FigureChange(hours ? QStringLiteral("标准工时") : QStringLiteral("排班天数"), was.standard, now.standard);
    if (!SameFigure(was.attendance, now.attendance))
        out << FigureChange(hours ? QStringLiteral("实际工时") : QStringLiteral("出勤天数"), was.attendance, now.attendance);
    if (!SameFigure(was.nights, now.nights))
        out << FigureChange(QStringLiteral("夜班数"), was.nights, now.nights);
    // The codes of both sides, so that an item found on one side only is compared as well. The
    // missing side counts as 0, which makes an absent item and a stored 0 equal.
    std::set<QString> codes;
    for (const auto& [code, q] : was.items)
        codes.insert(code);
    for (const auto& [code, q] : now.items)
        codes.insert(code);
    for (const QString& code : codes) {
        const auto a = was.items.find(code);
        const auto b = now.items.find(code);
        const double before = a == was.items.end() ? 0.0 : a->second;
        const double after = b == now.items.end() ? 0.0 : b->second;
        if (SameFigure(before, after))
            continue;
        // An item no longer in the settings keeps its code as the label, and so does one whose
        // name is blank.
        QString label = code;
        for (const SheetItem& i : items)
            if (i.code.compare(code, Qt::CaseInsensitive) == 0)
                label = OneLine(i.name).trimmed().isEmpty() ? i.code : OneLine(i.name).trimmed();
        out << FigureChange(label, before, after);
    }
    return out;
}

ChangedSheetLine ChangedLineOf(const SheetLineFigures& f, QStringList figures)
{
    return ChangedSheetLine{f.staffNo, f.name, f.postName, std::move(figures)};
}

} // namespace

std::vector<ChangedSheetLine> ChangedSheetLines(const std::vector<SheetLineFigures>& opened,
                                               const std::vector<SheetLineFigures>& now,
                                               const std::vector<SheetItem>& items)
{
    // Each opened line meets the stored line of its id, else the first unmatched one of its membership
    // and employee.
    std::vector<bool> taken(now.size(), false);
    QHash<qint64, size_t> byId;
    for (size_t i = 0; i < now.size(); ++i)
        byId.insert(now[i].lineId, i);
    std::vector<std::optional<size_t>> match(opened.size());
    for (size_t k = 0; k < opened.size(); ++k)
        if (const auto i = byId.constFind(opened[k].lineId); i != byId.cend() && !taken[*i]) {
            match[k] = *i;
            taken[*i] = true;
        }
    // Starts only after all ids have been tried. In a single pass, a line without its id could
    // take by key a stored line that a later opened line matches by id.
    for (size_t k = 0; k < opened.size(); ++k) {
        if (match[k])
            continue;
        for (size_t i = 0; i < now.size() && !match[k]; ++i)
            if (!taken[i] && LineKey(now[i]) == LineKey(opened[k])) {
                match[k] = i;
                taken[i] = true;
            }
    }
    // An employee's post tells his lines apart when he has more than one.
    QHash<QString, int> linesOfStaff;
    // Counted on the stored lines, or on the opened ones when no stored line is left.
    for (const SheetLineFigures& f : now.empty() ? opened : now)
        ++linesOfStaff[f.staffNo];
    std::vector<ChangedSheetLine> out;
    const auto changed = [&](const SheetLineFigures& f, QStringList figures) {
        ChangedSheetLine c = ChangedLineOf(f, std::move(figures));
        // With fewer than two lines the name is enough, so the post is dropped from the message.
        if (linesOfStaff.value(f.staffNo) < 2)
            c.postName.clear();
        out.push_back(std::move(c));
    };
    for (size_t k = 0; k < opened.size(); ++k) {
        if (!match[k]) {
            changed(opened[k], {QStringLiteral("该行已不在考勤表上")});
            continue;
        }
        QStringList figures = DifferingFigures(opened[k], now[*match[k]], items);
        if (!figures.isEmpty())
            changed(now[*match[k]], std::move(figures));
    }
    for (size_t i = 0; i < now.size(); ++i)
        if (!taken[i])
            changed(now[i], {QStringLiteral("新增的行")});
    return out;
}

namespace {

// Names at most 20 lines and counts the others: 23 changed lines give 20 named ones and a last row
// that speaks of 3 more. With no differing line, as when the other save left the figures alone,
// the bare message stands.
QString SheetChangedText(const std::vector<ChangedSheetLine>& lines)
{
    QString text = kSheetChangedMessage;
    if (lines.empty())
        return text;
    constexpr size_t kShown = 20;
    text += QStringLiteral("。\n其他用户保存的以下各行与您打开时不同，重新打开后请再录入您的修改：");
    for (size_t i = 0; i < lines.size() && i < kShown; ++i) {
        const ChangedSheetLine& l = lines[i];
        QString who = (l.name.isEmpty() ? l.staffNo : l.name + u'（' + l.staffNo + u'）');
        if (!l.postName.isEmpty())
            who += u' ' + l.postName;
        text += u'\n' + who + u'：' + l.figures.join(QStringLiteral("，"));
    }
    if (lines.size() > kShown)
        text += QStringLiteral("\n……另有%1行").arg(lines.size() - kShown);
    return text;
}

} // namespace

// The base class is initialised before the member, so the text is made from the list while it is
// still full, and only then is the list moved into lines_.
SheetChangedElsewhere::SheetChangedElsewhere(std::vector<ChangedSheetLine> lines)
    : AppError(SheetChangedText(lines)), lines_(std::move(lines))
{
}

// Stores the days each line counts as runs with both ends included. With the 1st, 2nd, 3rd and 5th
// counted, d stops at the 4th and the run 1 to 3 is written, then 5 to 5. A line that counts no
// day gets no row. The callback receives the index into ids and is asked twice about the first day
// of a run, so it must answer the same both times.
void InsertSavedDays(Database& db, const std::vector<qint64>& ids, const QDate& first, const QDate& last,
                     const std::function<bool(size_t, const QDate&)>& counts)
{
    BulkInsert saved(db, QStringLiteral("考勤表保存日期"), QStringLiteral("详细ID 起始日期 终止日期").split(u' '));
    for (size_t k = 0; k < ids.size(); ++k)
        for (QDate d = first; d <= last;) {
            if (!counts(k, d)) {
                d = d.addDays(1);
                continue;
            }
            const QDate from = d;
            while (d <= last && counts(k, d))
                d = d.addDays(1);
            saved.add({ids[k], from, d.addDays(-1)});
        }
    saved.finish();
}

// The lines go last: both other deletes find their rows through 考勤表详细, and with it emptied first
// they would match nothing and leave those rows behind. The header stays, as a rebuild keeps it;
// the caller supplies the transaction and the lock.
void DeleteSheetLines(Database& db, const QString& number)
{
    db.exec(QStringLiteral("DELETE FROM 考勤表保存日期 WHERE 详细ID IN (SELECT 详细ID FROM 考勤表详细 WHERE 考勤表编号 = ?)"), {number});
    db.exec(QStringLiteral("DELETE FROM 考勤记录 WHERE 详细ID IN (SELECT 详细ID FROM 考勤表详细 WHERE 考勤表编号 = ?)"), {number});
    db.exec(QStringLiteral("DELETE FROM 考勤表详细 WHERE 考勤表编号 = ?"), {number});
}

QString SheetStateText(const QDateTime& submitted, const QDateTime& decided, bool approved)
{
    if (!submitted.isValid())
        return kSheetUnsubmitted;
    if (!decided.isValid())
        return kSheetInApproval;
    return approved ? kSheetApproved : kSheetRefused;
}

// Takes the first four characters as the year and the next two as the month, so 202403 gives 2024
// and 3. Text that is no number converts to 0 and is refused by the range check along with months
// such as 13.
void ReadSheetMonth(const SheetSummary& head, int& year, int& month)
{
    year = head.month.left(4).toInt();
    month = head.month.mid(4, 2).toInt();
    if (year < 1 || month < 1 || month > 12)
        throw AppError(QStringLiteral("考勤表的考勤年月不正确：") + head.month);
}

QString OneLine(QString text)
{
    return text.remove(u'\r').remove(u'\n');
}

// Appends its parameters in the order of their placeholders, the unit first and then those of the
// membership condition. moreColumns stands before both in the text, so it may hold no placeholder
// of its own. The ten leading columns are read by position in DayLineOf. The inner joins drop a
// membership whose department, post or employee has no record.
QString MemberRowsSelect(const QString& moreColumns, qint64 unitId, int year, int month, QVariantList& params)
{
    params << unitId;
    return QStringLiteral("SELECT m.部门编号, m.岗位编号, m.员工编号, m.设置日期, m.终止日期, m.常日班, d.职能部门名称, p.岗位名称, "
                          "e.姓名, e.员工卡号") +
           (moreColumns.isEmpty() ? QString() : QStringLiteral(", ") + moreColumns) +
           QStringLiteral(" FROM 员工考勤部门设置 m "
                          "JOIN 职能部门new d ON d.职能部门编号 = m.部门编号 JOIN 岗位信息new p ON p.岗位代号 = m.岗位编号 "
                          "JOIN 员工档案 e ON e.工号 = m.员工编号 WHERE m.考勤ID = ? AND ") +
           MembershipInForceCondition(year, month, params, QStringLiteral("m"));
}

// Divides the unit's members between the two kinds of sheet by their pair of department and post
// category. An hours sheet takes the pairs whose hours setting is in force in the month; a day
// sheet leaves out those whose setting has no end date. Both also leave out anyone the month's
// other kind of sheet already holds.
QString SheetMemberRowsSelect(bool hoursSheet, const QString& moreColumns, qint64 unitId, int year, int month,
                              QVariantList& params)
{
    const QString members = MemberRowsSelect(moreColumns, unitId, year, month, params);
    if (!hoursSheet)
        return members + NotOnOtherKindOfSheet(false, year, month, params) +
               // Members of an hours-based pair are on the hours sheet only.
               QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM 工时考勤设置 h WHERE h.职能部门编号 = m.部门编号 "
                              "AND h.岗位类别编号 = p.岗位类别代号 AND h.终止日期 IS NULL)");
    // Made in a statement of its own, because its parameters must be appended before those of
    // NotOnOtherKindOfSheet, whose text comes later. Within one expression C++ does not fix the
    // order in which the operands of + are evaluated.
    const QString pairs = MembershipInForceCondition(year, month, params, QStringLiteral("h"));
    // A day sheet of the unit's month holding the member already has his days.
    return members + QStringLiteral(" AND EXISTS (SELECT 1 FROM 工时考勤设置 h WHERE h.职能部门编号 = m.部门编号 "
                                    "AND h.岗位类别编号 = p.岗位类别代号 AND ") +
           pairs + QStringLiteral(")") + NotOnOtherKindOfSheet(true, year, month, params);
}

// Indexes the month's memberships by id and by employee with post. When an employee has two
// memberships on the same post, the second index keeps the one read last. The separator keeps 12
// with 3 apart from 1 with 23.
MembersOfLines::MembersOfLines(Database& db, qint64 unitId, int year, int month)
{
    for (const AttendanceMember& m : MembersInForce(db, unitId, year, month)) {
        byId_.insert(m.id, m);
        byPost_.insert(m.staffNo + u'\x1f' + m.postCode, m);
    }
}

// A line that names its membership is looked up by that id alone: if it is not in force in the
// month the result is null, with no second try by post. The pointer leads into this object's own
// tables, so it may not outlive the object.
const AttendanceMember* MembersOfLines::of(qint64 memberId, const QString& staffNo, const QString& postCode) const
{
    if (memberId != 0) {
        const auto m = byId_.constFind(memberId);
        return m == byId_.cend() ? nullptr : &*m;
    }
    const auto m = byPost_.constFind(staffNo + u'\x1f' + postCode);
    return m == byPost_.cend() ? nullptr : &*m;
}

// A line without a membership is stored with a null, not with 0.
QVariant MemberIdValue(qint64 memberId)
{
    return memberId != 0 ? QVariant(memberId) : QVariant();
}

// Year and month at a fixed width, March 2024 as 202403. The padding makes text order equal date
// order, which the range from month 01 to 12 in SheetsOfYear depends on, and ReadSheetMonth cuts
// at the same places.
QString SheetMonthText(int year, int month)
{
    return QString::number(year).rightJustified(4, u'0') + QString::number(month).rightJustified(2, u'0');
}

// A condition to append to a select whose membership table is called m; it adds one parameter, the
// month. Building an hours sheet it looks at day sheets and the other way round, matching by
// employee and post. Sheets decided without approval do not count, so their members are free to be
// taken again.
QString NotOnOtherKindOfSheet(bool buildingHoursSheet, int year, int month, QVariantList& params)
{
    params << SheetMonthText(year, month);
    return QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM 考勤表详细 x JOIN 考勤表 t ON t.考勤表编号 = x.考勤表编号 "
                          "WHERE t.考勤ID = m.考勤ID AND t.考勤年月 = ? AND t.按小时 = ") +
           (buildingHoursSheet ? QStringLiteral("0") : QStringLiteral("1")) +
           QStringLiteral(" AND x.员工编号 = m.员工编号 AND x.岗位编号 = m.岗位编号 "
                          "AND NOT (t.审批日期 IS NOT NULL AND COALESCE(t.审批通过, 0) = 0))");
}

std::optional<SheetSummary> SheetById(Database& db, qint64 sheetId)
{
    const auto r = db.row(QStringLiteral("SELECT ") + kSheetColumns + QStringLiteral(" FROM 考勤表 WHERE 考勤表ID = ?"), {sheetId});
    if (!r)
        return std::nullopt;
    return SummaryOf(*r);
}

std::optional<SheetSummary> SheetByNumber(Database& db, const QString& number)
{
    const auto r = db.row(QStringLiteral("SELECT ") + kSheetColumns + QStringLiteral(" FROM 考勤表 WHERE 考勤表编号 = ?"), {number});
    if (!r)
        return std::nullopt;
    return SummaryOf(*r);
}

std::vector<SheetSummary> SheetsOfYear(Database& db, qint64 unitId, int year, bool hoursBased)
{
    std::vector<SheetSummary> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ") + kSheetColumns +
                                       QStringLiteral(" FROM 考勤表 WHERE 考勤ID = ? AND 考勤年月 >= ? AND 考勤年月 <= ? "
                                                      "AND 按小时 = ? ORDER BY 考勤年月, 考勤表编号"),
                                   {unitId, SheetMonthText(year, 1), SheetMonthText(year, 12), hoursBased ? 1 : 0}))
        out.push_back(SummaryOf(r));
    return out;
}

std::vector<SheetSummary> SheetsOfMonth(Database& db, qint64 unitId, int year, int month, bool hoursBased)
{
    std::vector<SheetSummary> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ") + kSheetColumns +
                                       QStringLiteral(" FROM 考勤表 WHERE 考勤ID = ? AND 考勤年月 = ? AND 按小时 = ? "
                                                      "ORDER BY 考勤表编号"),
                                   {unitId, SheetMonthText(year, month), hoursBased ? 1 : 0}))
        out.push_back(SummaryOf(r));
    return out;
}

// Pads to eight digits, so 123 becomes 00000123; a longer serial is kept whole.
QString SheetNumberText(qint64 serial)
{
    return QString::number(serial).rightJustified(8, u'0');
}

// Carries the id of the sheet already stored, so the catcher can open that one.
SheetBuiltElsewhere::SheetBuiltElsewhere(qint64 sheetId)
    : AppError(QStringLiteral("本月的考勤表已由其他工作站建立，本次未保存。现在显示该考勤表。")), sheetId_(sheetId)
{
}

// The sheet that bars a second one of its kind for the unit's month: undecided or approved. A
// refused sheet does not bar a new one. Should there be several, the lowest id is taken.
std::optional<SheetSummary> LiveSheet(Database& db, qint64 unitId, const QString& month, bool hoursBased)
{
    const auto r = db.row(QStringLiteral("SELECT ") + kSheetColumns +
                              QStringLiteral(" FROM 考勤表 WHERE 考勤ID = ? AND 考勤年月 = ? AND 按小时 = ? "
                                             "AND (审批日期 IS NULL OR 审批通过 = 1) ORDER BY 考勤表ID"),
                          {unitId, month, hoursBased ? 1 : 0});
    if (!r)
        return std::nullopt;
    return SummaryOf(*r);
}

// Stores a header under the next free serial and returns its id and number. The check for a live
// sheet runs before the first attempt and again after each clash, since a unique violation can
// come from the number or from the month, and only a clash of numbers is worth another attempt.
InsertedSheet InsertSheetHeader(Database& db, const SheetHeader& header)
{
    const auto refuseWhenLive = [&] {
        if (const auto live = LiveSheet(db, header.unitId, header.month, header.hoursBased))
            throw SheetBuiltElsewhere(live->id);
    };
    refuseWhenLive();
    for (int attempt = 1;; ++attempt) {
        try {
            // Each attempt is its own savepoint, so a clash undoes only the attempt.
            Transaction tx(db);
            InsertedSheet out;
            out.serial = IntegerOf(db.scalar(QStringLiteral("SELECT MAX(流水号) FROM 考勤表"))) + 1;
            out.number = SheetNumberText(out.serial);
            // The highest serial plus one may still be in use as a number. With a maximum of 41
            // the first try is 00000042; if some sheet bears it, serial and number move on
            // together to 43.
            while (!db.scalar(QStringLiteral("SELECT 考勤表ID FROM 考勤表 WHERE 考勤表编号 = ?"), {out.number}).isNull())
                out.number = SheetNumberText(++out.serial);
            out.id = db.insert(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤部门编号, 考勤年月, 考勤员, 流水号, 按小时) "
                                              "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                               {out.number, header.unitId, header.deptCode, header.month, header.clerk, out.serial,
                                header.hoursBased ? 1 : 0},
                               QStringLiteral("考勤表ID"));
            tx.commit();
            return out;
        } catch (const DbError& e) {
            // Errors other than a unique violation go straight on. The attempt's transaction has
            // left its scope by now, so the check below runs outside the failed savepoint.
            if (!e.isUniqueViolation())
                throw;
            // The clash may be the month's live sheet, stored by another workstation while this one waited.
            refuseWhenLive();
            if (attempt >= kNumberAttempts)
                throw;
        }
    }
}

// Figures over the whole period, whichever line the days belong to. An employee the schedule does
// not name is missing from the map, and the two functions below turn that into 0.
std::map<QString, ScheduledFigures> LoadScheduledFigures(Database& db, const QStringList& staffNos,
                                                         const AttendancePeriod& period,
                                                         const std::set<QDate>& publicHolidays, double breakHours)
{
    std::map<QString, ScheduledFigures> out;
    const PeriodSchedule schedule = LoadPeriodSchedule(db, staffNos, period);
    for (auto it = schedule.cbegin(); it != schedule.cend(); ++it)
        out[it.key()] = FiguresOf(it.value(), period, publicHolidays, breakHours);
    return out;
}

// Days are returned and nights handed back through the reference, both 0 when the employee has no
// schedule. The break is passed as 0 because the hours are not used here.
int 获取工作天数(Database& db, const QString& staffNo, const AttendancePeriod& period,
                 const std::set<QDate>& publicHolidays, int& nights)
{
    const auto all = LoadScheduledFigures(db, {staffNo}, period, publicHolidays, 0);
    const auto it = all.find(staffNo);
    nights = it == all.end() ? 0 : it->second.nights;
    return it == all.end() ? 0 : it->second.days;
}

// As the days function above, but returns hours, with the break taken off once for each row that
// has both times.
double 获取工作工时(Database& db, const QString& staffNo, const AttendancePeriod& period,
                    const std::set<QDate>& publicHolidays, double breakHours, int& nights)
{
    const auto all = LoadScheduledFigures(db, {staffNo}, period, publicHolidays, breakHours);
    const auto it = all.find(staffNo);
    nights = it == all.end() ? 0 : it->second.nights;
    return it == all.end() ? 0 : it->second.hours;
}

namespace {

// The standard figures of each line (its days, hours and nights) from the schedule read.
void LineFigures(AttendanceSheet& s, const PeriodSchedule& schedule, const std::set<QDate>& publicDays, size_t firstLine,
                 size_t endLine)
{
    // Storage reused from line to line.
    std::vector<bool> counted;
    std::vector<ScheduleEntry> own;
    // Touches only the lines from firstLine up to, not including, endLine, which lets
    // BuildMonthSheet run two threads over separate halves and RecountSheetLines redo a single
    // line.
    for (size_t li = firstLine; li < endLine; ++li) {
        SheetLine& l = s.lines[li];
        CountedDays(s, l, counted);
        const bool wholePeriod = std::all_of(counted.begin(), counted.end(), [](bool c) { return c; });
        ScheduledFigures all, found;
        // Day-shift lines are treated as having no schedule rows even when the employee has some,
        // so they always take the calendar count further down.
        if (const auto rows = l.fixedHours ? schedule.cend() : schedule.constFind(l.staffNo); rows != schedule.cend()) {
            all = FiguresOf(*rows, s.period, publicDays, s.tolerances.breakHours);
            if (wholePeriod) {
                found = all;  // every row counts
            } else {
                own.clear();
                // Keeps the rows of the line's own days. For an employee who moved on the 16th of
                // a month counted from the 1st, offsets 0 to 14 go to the old line and 15 onwards
                // to the new one, so no shift is counted twice.
                for (const ScheduleEntry& e : *rows)
                    if (e.day >= 0 && counted[static_cast<size_t>(e.day)])
                        own.push_back(e);
                found = FiguresOf(own, s.period, publicDays, s.tolerances.breakHours);
            }
        }
        // Whether the employee works to a schedule is his whole month's; the figures are the line's days.
        l.scheduled = (l.countsHours ? all.hours : all.days) != 0;
        // Uses the line's own rows, so a scheduled employee whose rows all fall on days of another
        // line starts at 0 here and does not drop to the calendar count.
        double start = l.countsHours ? found.hours : found.days;
        if (!l.scheduled) {
            // Without a schedule, the line's days that are no calendar entry of any kind are
            // counted. For an hours line each is 8 hours less the break: 21 days with a break of
            // 0.5 give 168 - 10.5 = 157.5.
            double days = 0;
            for (int j = 0; j < s.dayCount(); ++j)
                if (counted[static_cast<size_t>(j)] && !s.holidays.count(s.dayDate(j)))
                    ++days;
            start = l.countsHours ? days * 8 - days * s.tolerances.breakHours : days;
        }
        // The starting point before deductions: attendance is this less what the items and public
        // leave take away, as the gap worked out in OpenAttendanceSheet shows.
        l.baseAttendance = start;
        l.lineBaseHours = start;
        l.nights = l.scheduled ? found.nights : 0;
    }
}

} // namespace

// Works out a month's sheet without writing anything; SaveNewAttendanceSheet or the rebuild stores
// it. Settings are read first, then up to four large reads run in turn, and the computing starts
// in the middle of them: once the ownership rows are in, the lines are settled and two threads
// begin on figures while the item sums are still being read.
AttendanceSheet BuildMonthSheet(Database& db, qint64 unitId, int year, int month, bool byName)
{
    const QDate firstOfMonth(year, month, 1);
    // The key is a number, so March 2024 is 2024 * 100 + 3 = 202403. A month without calendar rows
    // is refused, not counted as one without holidays.
    if (IntegerOf(db.scalar(QStringLiteral("SELECT COUNT(*) FROM 年度假期设置 WHERE 年月 = ?"), {year * 100 + month})) == 0)
        throw AppError(QStringLiteral("未设置") + firstOfMonth.toString(QStringLiteral("yyyy年MM月")) +
                       QStringLiteral("的节假日，请设置"));
    AttendanceSheet s;
    s.unitId = unitId;
    s.unitDeptCode = TextOf(db.scalar(QStringLiteral("SELECT 考勤部门编号 FROM 考勤部门设置 WHERE 考勤ID = ?"), {unitId}));
    s.year = year;
    s.month = month;
    s.state = kSheetNew;
    s.tolerances = LoadShiftTolerances(db, s.unitDeptCode);
    LoadSheetCalendar(db, s);
    LoadSheetItems(db, s);

    const std::set<QDate> publicDays = PublicDaysOf(s);

    QVariantList params;
    const QString members = SheetMemberRowsSelect(false, kDayMemberColumns, unitId, year, month, params);
    // Length before value puts staff number 99 ahead of 100, which plain text order would not. The
    // membership id added at the end settles ties, so an employee's two lines keep a fixed order.
    const QString order = byName ? QStringLiteral("e.姓名") : QStringLiteral("LENGTH(e.工号), e.工号");
    std::vector<SqlRead> reads{{members + QStringLiteral(" ORDER BY d.职能部门编号, ") + order + QStringLiteral(", m.ID"), params,
                                [&](const SqlRowView& r) { s.lines.push_back(DayLineOf(r)); }}};

    // The reads of the lines' days name their staff by the unit's memberships in force for the month, as
    // the lines' own read does: every line's employee and perhaps a few more (whose lines it leaves out,
    // looked up in vain), so that they need no line first and go to the server together with it.
    const auto unitStaff = [&](QVariantList& p, const QString& more) {
        // Adds its own parameters to the list it is given, the unit first, as in the text it
        // returns. Each read passes a list of its own, since the parameters are bound by position.
        p << unitId;
        return QStringLiteral("IN (SELECT u.员工编号 FROM 员工考勤部门设置 u WHERE u.考勤ID = ? AND ") +
               MembershipInForceCondition(year, month, p, QStringLiteral("u")) + more + u')';
    };
    DayOwnership owners;
    // The days approved sheets already count stay there: read before the rest, placed with the owners.
    ApprovedSheetDays approved = ReadApprovedSheetDays(db, s.period.first, s.period.last, {},
                                                       [&](QVariantList& p) { return unitStaff(p, {}); });
    PeriodSchedule schedule;
    // Empty until finalLines creates it from the settled lines. The callback of the sums read uses
    // it unchecked, so that read must come after the ownership read.
    std::optional<LineItemSums> sums;
    const bool daysToRead = s.dayCount() > 0;
    if (daysToRead) {
        // The schedule first, the largest result, handled while the server reads the rest; day-shift
        // members follow the calendar, not a schedule.
        QVariantList scheduleParams;
        const QString scheduleStaff =
            unitStaff(scheduleParams, QStringLiteral(" AND (u.常日班 = 0 OR u.常日班 IS NULL)"));
        const QString scheduleSql = PeriodScheduleSelect(scheduleStaff, s.period, scheduleParams);
        reads.insert(reads.begin(), SqlRead{scheduleSql, scheduleParams, ScheduleRowsInto(schedule, s.period)});
        QVariantList ownerParams;
        const QString ownerStaff = unitStaff(ownerParams, {});
        const QString ownerSql = DayOwnershipSelect(ownerStaff, s.period.first, s.period.last, ownerParams);
        reads.push_back({ownerSql, ownerParams, [&](const SqlRowView& r) { AddDayOwnershipRow(owners, r); }});
        // The sums last: the server's longest work, while the program works out the rest.
        QVariantList sumParams;
        const QString sumSql = ItemSumsSelect(db, s.period, sumParams, [&](QVariantList& p) { return unitStaff(p, {}); });
        reads.push_back({sumSql, sumParams, [&](const SqlRowView& r) { sums->add(r); }});
    }

    // The figures and the day records need only the final lines and the schedule: they are worked out on
    // two more threads, half the lines each, while the server sums the day items. Each side writes its
    // own members of the lines (figures and days there, quantities here) and only reads the rest.
    // Declared after what they use, so that they are waited for before it goes.
    std::future<void> figures[2];
    // The lines are final once their days are known: a member in force for the month who was not employed
    // and a member on any day of its period (a hire of the next month, a leaver of the month before) has
    // no line.
    const auto finalLines = [&] {
        // The order matters: approved days are placed with the help of the owners, the line days
        // follow from both, and only then can a line without any day be recognised and removed.
        approved.placeStoredLines(owners);
        AssignLineDays(s, owners, approved);
        std::erase_if(s.lines, [&](const SheetLine& l) {
            for (int j = 0; j < s.dayCount(); ++j)
                if (l.personsDay(s.dayDate(j)))
                    return false;
            return true;
        });
        // From here on no line may be added, removed or moved, because the threads started below
        // reach their lines by index.
        sums.emplace(s);
        const size_t half = s.lines.size() / 2;
        for (size_t k = 0; k < 2; ++k)
            figures[k] = std::async(std::launch::async, [&s, &schedule, &publicDays, k, half] {
                const size_t first = k == 0 ? 0 : half;
                const size_t end = k == 0 ? half : s.lines.size();
                LineFigures(s, schedule, publicDays, first, end);
                InitMonthRecords(s, schedule, first, end);
            });
    };
    // The reads stand as schedule, members, ownership, sums, so with four of them this is index 2.
    // A read added at the end needs this changed. For a period without days there is a single read
    // and the subtraction wraps round, which is why daysToRead is tested before the index is
    // compared.
    const size_t ownershipRead = reads.size() - 2;
    db.scanInTurn(reads, [&](size_t read) {
        if (daysToRead && read == ownershipRead)
            finalLines();
    });
    if (!daysToRead)
        finalLines();
    // Those whose days go to two lines (a move or a second post in the period) have their items read by
    // the day; then every line takes its totals.
    sums->readDays(db);
    sums->finish(s);
    // Waits for both threads, which write into s, and rethrows here an exception raised in one of
    // them. finalLines has run on either path, so both futures are valid.
    for (std::future<void>& f : figures)
        f.get();
    return s;
}

// Brings a stored sheet back with the figures it was saved with; nothing is recomputed from the
// schedule. Only names, calendar, items and memberships come from the settings as they are now. A
// caller who wants the figures to follow changed days calls RecountSheetLines afterwards.
AttendanceSheet OpenAttendanceSheet(Database& db, qint64 sheetId, bool byName)
{
    const auto head = SheetById(db, sheetId);
    if (!head)
        throw AppError(QStringLiteral("考勤表已经被删除！"));
    AttendanceSheet s;
    s.sheetId = head->id;
    s.sheetNumber = head->number;
    s.unitId = head->unitId;
    s.revision = head->revision;
    // The figures as they are at opening, kept untouched while the clerk edits, so that a refused
    // save can tell another user's changes from his own.
    s.asStored = ReadStoredLineFigures(db, s.sheetNumber);
    s.unitDeptCode = TextOf(db.scalar(QStringLiteral("SELECT 考勤部门编号 FROM 考勤部门设置 WHERE 考勤ID = ?"), {s.unitId}));
    s.tolerances = LoadShiftTolerances(db, s.unitDeptCode);
    ReadSheetMonth(*head, s.year, s.month);
    s.state = head->state();
    LoadSheetCalendar(db, s);
    LoadSheetItems(db, s);

    // Lines are kept apart by their id, so two lines with one sort key never mix.
    const QString order = byName ? QStringLiteral("e.姓名") : QStringLiteral("LENGTH(l.员工编号), l.员工编号");
    QHash<qint64, size_t> lineOfId;
    // Stored attendance by line index, needed further down to recover public leave once the items'
    // deduction is known.
    std::vector<double> stored;
    for (const SqlRow& r :
         db.rows(QStringLiteral("SELECT l.详细ID, l.员工编号, l.部门编号, l.岗位编号, l.出勤天数, l.常日班, l.工作日天数, "
                                "l.实际出勤小时, l.夜班天数, l.按工时, l.有排班, l.成员ID, d.职能部门名称, p.岗位名称, e.姓名, e.员工卡号 "
                                "FROM 考勤表详细 l LEFT JOIN 职能部门new d ON d.职能部门编号 = l.部门编号 "
                                "LEFT JOIN 岗位信息new p ON p.岗位代号 = l.岗位编号 LEFT JOIN 员工档案 e ON e.工号 = l.员工编号 "
                                "WHERE l.考勤表编号 = ? ORDER BY l.部门编号, ") +
                     order + QStringLiteral(", l.详细ID"),
                 {s.sheetNumber})) {
        SheetLine l;
        l.lineId = r.integer(u"详细ID");
        l.memberId = r.integer(u"成员ID");
        l.staffNo = r.text(u"员工编号");
        l.deptCode = r.text(u"部门编号");
        l.deptName = r.text(u"职能部门名称");
        l.postCode = r.text(u"岗位编号");
        l.postName = r.text(u"岗位名称");
        l.name = r.text(u"姓名");
        l.cardNo = r.text(u"员工卡号");
        l.fixedHours = r.integer(u"常日班") != 0;
        l.countsHours = r.integer(u"按工时") != 0;
        l.scheduled = r.integer(u"有排班") != 0;
        l.lineBaseHours = r.number(u"实际出勤小时");
        l.nights = r.number(u"夜班天数");
        // The stored column 工作日天数 has two uses: on an hours line it is the standard hours, and the
        // base comes from 实际出勤小时; on a day line it is the base itself.
        if (l.countsHours) {
            l.standardHours = r.number(u"工作日天数");
            l.baseAttendance = l.lineBaseHours;
        } else {
            l.baseAttendance = r.number(u"工作日天数");
        }
        lineOfId.insert(l.lineId, s.lines.size());
        stored.push_back(r.number(u"出勤天数"));
        s.lines.push_back(l);
    }
    // Matches item codes whatever their case, and files each quantity under the spelling of the
    // settings, which the columns and the save look up.
    QHash<QString, QString> columnCodes;
    for (const SheetItem& i : s.items)
        columnCodes.insert(i.code.toLower(), i.code);
    db.forEach(QStringLiteral("SELECT r.详细ID, r.考勤项目编号, r.数量 FROM 考勤记录 r JOIN 考勤表详细 l ON l.详细ID = r.详细ID "
                              "WHERE l.考勤表编号 = ?"),
               {s.sheetNumber}, [&](const SqlRow& r) {
                   const auto li = lineOfId.constFind(r.integer(u"详细ID"));
                   const auto code = columnCodes.constFind(r.text(u"考勤项目编号").toLower());
                   if (li == lineOfId.cend() || code == columnCodes.cend())
                       return;  // an item removed from the settings has no column
                   s.lines[*li].quantities.items[*code] = r.number(u"数量");
               });

    // The memberships behind the lines, for placing day items on the right line.
    const MembersOfLines members(db, s.unitId, s.year, s.month);
    for (size_t i = 0; i < s.lines.size(); ++i) {
        SheetLine& l = s.lines[i];
        // A line whose membership is not in force in the month any more keeps the dates and post
        // kind it was created with.
        if (const AttendanceMember* m = members.of(l.memberId, l.staffNo, l.postCode)) {
            l.memberFrom = m->start;
            l.memberTo = m->end;
            l.mainPost = IsMainPostKind(m->postKind);
        }
        // Public leave has no column: what the stored attendance lacks beyond the items' deduction is public
        // leave, so the cell editor keeps deducting it.
        RecalculateAttendance(s, l);
        const double gap = l.baseAttendance - l.quantities.deduction - stored[i];
        if (gap > 1e-6) {
            l.quantities.publicLeave = l.countsHours ? gap / 8.0 : gap;
            RecalculateAttendance(s, l);
        }
    }
    AssignLineDays(db, s);
    // The stored figures count the days they were saved with, whatever the line holds now.
    QHash<qint64, DaySet> saved;
    db.scan(QStringLiteral("SELECT d.详细ID, d.起始日期, d.终止日期 FROM 考勤表保存日期 d JOIN 考勤表详细 l ON l.详细ID = d.详细ID "
                           "WHERE l.考勤表编号 = ?"),
            {s.sheetNumber}, [&](const SqlRowView& r) { AddRunDays(saved[r.integer(0)], r.date(1), r.date(2), s.period.first, s.period.last); });
    // A line without stored runs gets an empty set, not an unset one, so RecountSheetLines sees it
    // as changed as soon as it holds a day.
    for (SheetLine& l : s.lines)
        l.figureDays = saved.value(l.lineId);
    InitMonthRecords(db, s);
    return s;
}

// Brings the lines up to date with the days they hold now, in memory only, and returns whether any
// line was recomputed; storing the result is left to a save.
bool RecountSheetLines(Database& db, AttendanceSheet& sheet)
{
    AssignLineDays(db, sheet);
    // Only the lines whose days changed since their figures were computed: the others keep their figures,
    // the clerk's typing included.
    std::vector<size_t> changed;
    QStringList staff;
    for (size_t i = 0; i < sheet.lines.size(); ++i) {
        const SheetLine& l = sheet.lines[i];
        // Without figureDays there is no earlier state to compare with, as on a line recounted
        // already and not yet saved.
        if (!l.figureDays)
            continue;
        // Compares both ways, for days gained and days lost. If the figures count the 1st to the
        // 31st and the line now ends on the 15th, the 16th is the first difference; the line is
        // noted once and the search stops.
        for (int j = 0; j < sheet.dayCount(); ++j)
            if ((l.figureDays->count(sheet.dayDate(j)) > 0) != l.personsDay(sheet.dayDate(j))) {
                changed.push_back(i);
                if (!l.fixedHours)
                    staff << l.staffNo;
                break;
            }
    }
    if (changed.empty())
        return false;
    // An employee can have two changed lines, as after a move between posts, but his schedule is
    // needed once.
    staff.removeDuplicates();
    const PeriodSchedule schedule = LoadPeriodSchedule(db, staff, sheet.period);
    const std::set<QDate> publicDays = PublicDaysOf(sheet);
    for (const size_t i : changed) {
        LineFigures(sheet, schedule, publicDays, i, i + 1);
        InitMonthRecords(sheet, schedule, i, i + 1);
        RecomputeLine(db, sheet, static_cast<int>(i));
        // The old days no longer describe the new figures. Left unset, they are filled by
        // KeepFigureDays at the next save with the days the line holds then.
        sheet.lines[i].figureDays.reset();
    }
    return true;
}

// Stores a sheet built in memory, with all its rows in one transaction. The sheet object takes its
// id, number and state only after the commit, so a failure before that leaves it an unsaved sheet.
void SaveNewAttendanceSheet(Database& db, AttendanceSheet& sheet, const ClerkUser& clerk, const QDate& today)
{
    if (sheet.lines.empty())
        throw AppError(QStringLiteral("没有任何数据，不能保存为新的考勤表"));
    if (const QString fault = AttendanceRangeFault(sheet); !fault.isEmpty())
        throw AppError(fault);
    Transaction tx(db);
    // Before any sheet's row, as every holder of the counted-days lock.
    LockNewSheet(db);
    RequireSheetWritable(db, sheet, clerk, today);
    // The sheet being replaced must go before the new header is inserted: as an undecided sheet of
    // the same month it would otherwise be found by LiveSheet and stop the save. If someone has
    // deleted it meanwhile there is nothing to remove; if it has been submitted, the whole save
    // fails.
    if (sheet.replacesSheetId != 0) {
        if (const auto old = LockUnsubmitted(db, sheet.replacesSheetId)) {
            DeleteSheetLines(db, *old);
            db.exec(QStringLiteral("DELETE FROM 考勤表 WHERE 考勤表ID = ?"), {sheet.replacesSheetId});
        }
    }
    const InsertedSheet head = InsertSheetHeader(
        db, SheetHeader{sheet.unitId, clerk.deptCode, SheetMonthText(sheet.year, sheet.month), clerk.staffName, false});
    const std::vector<qint64> ids = InsertLines(db, sheet, head.number);
    tx.commit();
    sheet.asStored = FiguresAsStored(sheet, ids);
    sheet.sheetId = head.id;
    sheet.sheetNumber = head.number;
    sheet.replacesSheetId = 0;
    // The next save hands this to NextSheetRevision, so it has to equal the revision a newly
    // inserted header starts with.
    sheet.revision = 0;
    sheet.state = kSheetUnsubmitted;
    for (size_t i = 0; i < ids.size(); ++i)
        sheet.lines[i].lineId = ids[i];
    KeepFigureDays(sheet);
}

// Updates the existing rows in place, so line ids stay as they were and other screens can still
// match their lines. The revision is raised before any figure is written; whatever throws later
// leaves the transaction uncommitted and the sheet object's revision and asStored unchanged.
void SaveOpenAttendanceSheet(Database& db, AttendanceSheet& sheet, const ClerkUser& clerk, const QDate& today)
{
    if (const QString fault = AttendanceRangeFault(sheet); !fault.isEmpty())
        throw AppError(fault);
    Transaction tx(db);
    RequireSheetWritable(db, sheet, clerk, today);
    // Under the sheet's lock: a save since the opening refuses, naming what it changed.
    qint64 revision = 0;
    try {
        revision = NextSheetRevision(db, sheet.sheetId, sheet.revision);
    } catch (const AppError& e) {
        // Only the revision clash is turned into the detailed error; other failures pass through
        // as they came. The stored figures are read inside the same transaction.
        if (e.message() != kSheetChangedMessage)
            throw;
        throw SheetChangedElsewhere(ChangedSheetLines(sheet.asStored, ReadStoredLineFigures(db, sheet.sheetNumber), sheet.items));
    }
    // The new figures in bulk into scratch tables, each set by one UPDATE joined to them.
    db.createScratchTable(QStringLiteral("改后考勤明细"),
                          QStringLiteral("详细ID INTEGER, 出勤天数 NUMERIC(18,4), 工作日天数 NUMERIC(18,4), 夜班天数 NUMERIC(18,4), 有排班 INTEGER"));
    db.createScratchTable(QStringLiteral("改后考勤记录"),
                          QStringLiteral("详细ID INTEGER, 考勤项目编号 VARCHAR(50), 数量 NUMERIC(18,4)"));
    {
        BulkInsert line(db, QStringLiteral("改后考勤明细"), QStringLiteral("详细ID 出勤天数 工作日天数 夜班天数 有排班").split(u' '));
        for (const SheetLine& l : sheet.lines)
            line.add({l.lineId, l.attendance(), l.standardColumn(), l.nightColumn(), l.scheduled ? 1 : 0});
        line.finish();
    }
    {
        BulkInsert item(db, QStringLiteral("改后考勤记录"), QStringLiteral("详细ID 考勤项目编号 数量").split(u' '));
        for (const SheetLine& l : sheet.lines)
            for (const SheetItem& i : sheet.items) {
                const auto q = l.quantities.items.find(i.code);
                item.add({l.lineId, i.code, q == l.quantities.items.end() ? 0.0 : q->second});
            }
        item.finish();
    }
    // The number of rows updated must equal the number of lines. Fewer means that some lines are
    // no longer stored under this sheet, and the throw then abandons the changes already made.
    const qint64 changed = db.exec(QStringLiteral("UPDATE 考勤表详细 SET 出勤天数 = s.出勤天数, 工作日天数 = s.工作日天数, 夜班天数 = s.夜班天数, "
                                                  "有排班 = s.有排班 FROM 改后考勤明细 s WHERE 考勤表详细.详细ID = s.详细ID "
                                                  "AND 考勤表详细.考勤表编号 = ?"),
                                   {sheet.sheetNumber});
    if (changed != static_cast<qint64>(sheet.lines.size()))
        throw AppError(QStringLiteral("考勤表的明细已经被删除，请重新打开考勤表！"));
    db.exec(QStringLiteral("UPDATE 考勤记录 SET 数量 = s.数量 FROM 改后考勤记录 s WHERE 考勤记录.详细ID = s.详细ID "
                           "AND 考勤记录.考勤项目编号 = s.考勤项目编号"));
    // The days the figures written count, with them: those read back, or those they were computed anew over.
    db.exec(QStringLiteral("DELETE FROM 考勤表保存日期 WHERE 详细ID IN (SELECT 详细ID FROM 考勤表详细 WHERE 考勤表编号 = ?)"),
            {sheet.sheetNumber});
    std::vector<qint64> ids;
    for (const SheetLine& l : sheet.lines)
        ids.push_back(l.lineId);
    // With no days, dayCount() - 1 would be -1, so the run writer is not called and the old runs
    // are simply gone.
    if (sheet.dayCount() > 0)
        InsertSavedDays(db, ids, sheet.dayDate(0), sheet.dayDate(sheet.dayCount() - 1),
                        [&](size_t k, const QDate& d) { return sheet.lines[k].figuresCount(d); });
    // Read before the commit, so that it shows exactly what this save wrote and not what another
    // user stores right after. It becomes the new basis of comparison once the commit has
    // succeeded.
    std::vector<SheetLineFigures> stored = ReadStoredLineFigures(db, sheet.sheetNumber);
    tx.commit();
    KeepFigureDays(sheet);
    sheet.state = kSheetUnsubmitted;
    sheet.revision = revision;
    sheet.asStored = std::move(stored);
}

// Deleting a sheet that is already gone is no error, while a submitted one throws. The lines are
// removed while the header still exists, and both go in one transaction.
void DeleteAttendanceSheet(Database& db, qint64 sheetId)
{
    Transaction tx(db);
    const auto number = LockUnsubmitted(db, sheetId);
    if (!number)
        return;
    DeleteSheetLines(db, *number);
    db.exec(QStringLiteral("DELETE FROM 考勤表 WHERE 考勤表ID = ?"), {sheetId});
    tx.commit();
}

// Computes the month anew under the same sheet id and number, dropping what was typed into the old
// lines. The building is done before the transaction opens, so its long reads hold no lock on the
// sheet. The revision is raised from the value the row holds at that moment, so a rebuild does not
// depend on when the caller opened the sheet.
AttendanceSheet 重建考勤表(Database& db, qint64 sheetId, const ClerkUser& clerk, bool byName, const QDate& today)
{
    const auto head = SheetById(db, sheetId);
    if (!head)
        throw AppError(QStringLiteral("考勤表已经被删除！"));
    AttendanceSheet s = BuildMonthSheet(db, head->unitId, head->month.left(4).toInt(), head->month.mid(4, 2).toInt(), byName);
    s.sheetId = head->id;
    s.sheetNumber = head->number;
    s.state = kSheetUnsubmitted;
    Transaction tx(db);
    RequireSheetWritable(db, s, clerk, today);
    // The header was read before the long build, so its existence and its unsubmitted state are
    // checked again under the lock.
    if (!LockUnsubmitted(db, sheetId))
        throw AppError(QStringLiteral("考勤表已经被删除！"));
    // Rebuilt lines: a screen that opened the old ones may not save over them.
    s.revision = NextSheetRevision(db, sheetId, IntegerOf(db.scalar(QStringLiteral("SELECT 修订号 FROM 考勤表 WHERE 考勤表ID = ?"), {sheetId})));
    // Old lines go before the new ones come in, because the deletion works by sheet number and
    // would take the new ones too.
    DeleteSheetLines(db, head->number);
    const std::vector<qint64> ids = InsertLines(db, s, head->number);
    tx.commit();
    // Needed for a later save from the returned sheet: the new line ids are what its updates are
    // addressed to, and asStored is what a clash is compared with.
    s.asStored = FiguresAsStored(s, ids);
    for (size_t i = 0; i < ids.size(); ++i)
        s.lines[i].lineId = ids[i];
    KeepFigureDays(s);
    return s;
}
