#include "attendance/ClosedSheets.h"

#include "attendance/AttendanceSetup.h"
#include "platform/Database.h"
#include "platform/TextList.h"

#include <QHash>

#include <algorithm>

namespace {

struct Held {
    int sheet = 0;  // index into the names
    qint64 unitId = 0;
    AttendancePeriod period;
    QString postCode;
};

struct ClosedLines {
    QHash<QString, std::vector<Held>> of;  // by staff number
    QStringList names;
    QDate last;                            // the latest period end read
};

// The lines of the staff on closed sheets of the months from `fromMonth` to `toMonth` ("yyyyMM").
ClosedLines ReadClosedLines(Database& db, const QStringList& staffNos, const QString& fromMonth, const QString& toMonth)
{
    ClosedLines out;
    QHash<QString, int> sheetOf;
    SqlParams params{TextListValue(db, staffNos), fromMonth, toMonth};
    db.scan(QStringLiteral("SELECT s.考勤表编号, s.考勤ID, s.考勤年月, u.考勤截止日期, u.考勤类型名称, l.员工编号, l.岗位编号 "
                           "FROM 考勤表 s JOIN 考勤表详细 l ON l.考勤表编号 = s.考勤表编号 "
                           "LEFT JOIN 考勤部门设置 u ON u.考勤ID = s.考勤ID WHERE l.员工编号 ") +
                TextListMatch(db) +
                QStringLiteral(" AND s.考勤年月 >= ? AND s.考勤年月 <= ? AND s.提交日期 IS NOT NULL "
                               "AND (s.审批日期 IS NULL OR s.审批通过 = 1) ORDER BY s.考勤年月, s.考勤表编号"),
            params, [&](const SqlRowView& r) {
                const QString number = r.text(0);
                const QString month = r.text(2);
                auto sheet = sheetOf.constFind(number);
                if (sheet == sheetOf.cend()) {
                    sheet = sheetOf.insert(number, static_cast<int>(out.names.size()));
                    out.names << QStringLiteral("%1（%2 %3）").arg(number, r.text(4), month);
                }
                const AttendancePeriod period =
                    AttendancePeriodOf(month.left(4).toInt(), month.mid(4, 2).toInt(), static_cast<int>(r.integer(3)));
                if (period.last.isValid() && (!out.last.isValid() || period.last > out.last))
                    out.last = period.last;
                out.of[r.text(5)].push_back(Held{*sheet, r.integer(1), period, r.text(6)});
            });
    return out;
}

QString MonthText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyyMM"));
}

} // namespace

ClosedSheetHits ClosedSheetsHolding(Database& db, const std::vector<StaffDate>& entries)
{
    ClosedSheetHits out;
    if (entries.empty())
        return out;
    QStringList staffNos;
    QSet<QString> seen;
    QDate first = entries.front().day, last = first;
    for (const StaffDate& e : entries) {
        if (!seen.contains(e.staffNo)) {
            seen.insert(e.staffNo);
            staffNos << e.staffNo;
        }
        first = std::min(first, e.day);
        last = std::max(last, e.day);
    }
    // A period ends in its own month and may start in the month before.
    const ClosedLines lines = ReadClosedLines(db, staffNos, MonthText(first), MonthText(last.addMonths(1)));
    if (lines.of.isEmpty())
        return out;
    const DayOwnership owners = LoadDayOwnership(db, QStringList(lines.of.keyBegin(), lines.of.keyEnd()), first, last);
    std::vector<char> named(static_cast<size_t>(lines.names.size()), 0);
    for (const StaffDate& e : entries) {
        const auto it = lines.of.constFind(e.staffNo);
        if (it == lines.of.cend())
            continue;
        for (const Held& h : *it)
            if (h.period.contains(e.day) && owners.holds(h.unitId, e.staffNo, h.postCode, e.day)) {
                ++out.held;
                named[static_cast<size_t>(h.sheet)] = 1;
                if (!out.staff.contains(e.staffNo))
                    out.staff << e.staffNo;
                if (!out.first.isValid() || e.day < out.first)
                    out.first = e.day;
                break;
            }
    }
    for (qsizetype i = 0; i < lines.names.size(); ++i)
        if (named[static_cast<size_t>(i)])
            out.sheets << lines.names[i];
    return out;
}

namespace {

// The closed sheets holding the employee's days from `from` to `to` (open when invalid).
QStringList ClosedSheetsOver(Database& db, const QString& staffNo, const QDate& from, const QDate& to)
{
    if (!from.isValid() || (to.isValid() && to < from))
        return {};
    const ClosedLines lines = ReadClosedLines(db, {staffNo}, MonthText(from), QStringLiteral("999912"));
    if (lines.of.isEmpty() || !lines.last.isValid() || lines.last < from)
        return {};
    const QDate last = to.isValid() ? std::min(to, lines.last) : lines.last;
    std::vector<StaffDate> days;
    for (QDate d = from; d <= last; d = d.addDays(1))
        days.push_back({staffNo, d});
    return ClosedSheetsHolding(db, days).sheets;
}

} // namespace

ClosedDays ClosedDaysFrom(Database& db, const QString& staffNo, const QDate& from)
{
    return ClosedDays{staffNo, from, ClosedSheetsOver(db, staffNo, from, {})};
}

ClosedDays ClosedDaysOf(Database& db, const std::vector<StaffDate>& entries)
{
    const ClosedSheetHits hits = ClosedSheetsHolding(db, entries);
    return ClosedDays{hits.staff.join(QStringLiteral("、")), hits.first, hits.sheets};
}

ClosedDays MembershipClosedDays(Database& db, const std::vector<qint64>& ids, const QDate& from)
{
    ClosedDays out;
    QStringList staff;
    for (const qint64 id : ids) {
        const auto r = db.row(QStringLiteral("SELECT 员工编号, 设置日期, 终止日期 FROM 员工考勤部门设置 WHERE ID = ?"), {id});
        if (!r)
            continue;
        const QString staffNo = r->text(u"员工编号");
        QDate start = r->date(u"设置日期");
        if (from.isValid() && (!start.isValid() || start < from))
            start = from;
        if (!start.isValid())
            continue;
        const QStringList sheets = ClosedSheetsOver(db, staffNo, start, r->date(u"终止日期"));
        if (sheets.isEmpty())
            continue;
        if (!staff.contains(staffNo))
            staff << staffNo;
        if (!out.from.isValid() || start < out.from)
            out.from = start;
        for (const QString& s : sheets)
            if (!out.sheets.contains(s))
                out.sheets << s;
    }
    out.staffNo = staff.join(QStringLiteral("、"));
    return out;
}

ClosedDays NewMembersClosedDays(Database& db, qint64 unitId, const std::vector<StaffDate>& firstDays)
{
    ClosedDays out;
    if (firstDays.empty())
        return out;
    // A membership never starts before the hire.
    QStringList staffNos;
    for (const StaffDate& e : firstDays)
        staffNos << e.staffNo;
    QHash<QString, QDate> hired;
    db.scan(QStringLiteral("SELECT 工号, 入职日期 FROM 员工档案 WHERE 工号 ") + TextListMatch(db), {TextListValue(db, staffNos)},
            [&](const SqlRowView& r) { hired.insert(r.text(0), r.date(1)); });
    std::vector<StaffDate> starts;
    for (const StaffDate& e : firstDays) {
        const QDate hire = hired.value(e.staffNo);
        starts.push_back({e.staffNo, hire.isValid() && hire > e.day ? hire : e.day});
    }
    QDate earliest = starts.front().day;
    for (const StaffDate& e : starts)
        earliest = std::min(earliest, e.day);
    struct Sheet {
        QString name;
        AttendancePeriod period;
    };
    std::vector<Sheet> sheets;
    db.scan(QStringLiteral("SELECT s.考勤表编号, s.考勤年月, u.考勤截止日期, u.考勤类型名称 FROM 考勤表 s "
                           "LEFT JOIN 考勤部门设置 u ON u.考勤ID = s.考勤ID WHERE s.考勤ID = ? AND s.考勤年月 >= ? "
                           "AND s.提交日期 IS NOT NULL AND (s.审批日期 IS NULL OR s.审批通过 = 1) ORDER BY s.考勤年月, s.考勤表编号"),
            {unitId, MonthText(earliest)}, [&](const SqlRowView& r) {
                const QString month = r.text(1);
                sheets.push_back({QStringLiteral("%1（%2 %3）").arg(r.text(0), r.text(3), month),
                                  AttendancePeriodOf(month.left(4).toInt(), month.mid(4, 2).toInt(), static_cast<int>(r.integer(2)))});
            });
    QStringList staff;
    for (const StaffDate& e : starts)
        for (const Sheet& s : sheets)
            if (s.period.last.isValid() && s.period.last >= e.day) {
                if (!staff.contains(e.staffNo))
                    staff << e.staffNo;
                if (!out.from.isValid() || e.day < out.from)
                    out.from = e.day;
                if (!out.sheets.contains(s.name))
                    out.sheets << s.name;
            }
    out.staffNo = staff.join(QStringLiteral("、"));
    return out;
}

bool AnyClosedSheetNear(Database& db, const QDate& from, const QDate& to)
{
    return !db.scalar(QStringLiteral("SELECT 1 FROM 考勤表 WHERE 考勤年月 >= ? AND 考勤年月 <= ? AND 提交日期 IS NOT NULL "
                                     "AND (审批日期 IS NULL OR 审批通过 = 1)"),
                      {MonthText(from), to.isValid() ? MonthText(to.addMonths(1)) : QStringLiteral("999912")})
                .isNull();
}

QString ClosedDaysQuestion(const ClosedDays& closed)
{
    return QStringLiteral("员工%1自%2起的考勤已在已提交或已审批的考勤表中：%3。\n继续则须将这些考勤表审批退回（不同意）后重新进行考勤数据匹配。"
                          "\n\n是否继续？")
        .arg(closed.staffNo, closed.from.toString(QStringLiteral("yyyy-MM-dd")), closed.sheets.join(QStringLiteral("、")));
}
