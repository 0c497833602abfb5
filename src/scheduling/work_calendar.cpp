/*
 * Loads and saves the settings behind attendance scheduling: day-shift hours, the holiday
 * calendar, tolerances per department and leave entitlements per year. It also lays out a month as
 * a grid and checks typed values before they are saved. Saves of hours, holidays and entitlements
 * compare the stored data with what the user was shown and throw an AppError on a difference,
 * whereas tolerances are simply overwritten. Every save makes its checks and writes inside one
 * Transaction and commits last, so a throw leaves before the commit.
 */
#include "scheduling/WorkCalendar.h"

#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/TypedText.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

// ---- Day-shift hours

std::optional<DayShiftHours> LoadDayShiftHours(Database& db)
{
    // Only the row with the lowest ID counts. The save picks its row the same way, so both work on
    // the same one even if the table holds more.
    const auto r = db.row(QStringLiteral("SELECT 上班时间, 下班时间 FROM 常日班上下班时间设置 ORDER BY ID") + db.limit(1));
    if (!r)
        return std::nullopt;
    return DayShiftHours{r->text(u"上班时间"), r->text(u"下班时间")};
}

void SaveDayShiftHours(Database& db, const std::optional<DayShiftHours>& shown, const QTime& start, const QTime& end)
{
    // The stored text carries seconds, so 8:30 is written as 08:30:00.
    const QString fmt = QStringLiteral("HH:mm:ss");
    Transaction tr(db);
    // The table may still be empty: its lock keeps a second first row out.
    db.lockTable(QStringLiteral("常日班上下班时间设置"));
    // Read again under the lock rather than through LoadDayShiftHours, because the UPDATE below
    // also needs the row's ID.
    const auto row = db.row(QStringLiteral("SELECT ID, 上班时间, 下班时间 FROM 常日班上下班时间设置 ORDER BY ID") + db.limit(1));
    const std::optional<DayShiftHours> stored =
        row ? std::optional<DayShiftHours>(DayShiftHours{row->text(u"上班时间"), row->text(u"下班时间")}) : std::nullopt;
    // A first row that appeared since the reading gets its own message. Every other difference
    // falls to the next test: shown 08:00:00 but stored 08:30:00, or shown hours whose row is
    // gone.
    if (stored && !shown)
        throw AppError(kDayShiftHoursSavedElsewhereMessage);
    if (stored != shown)
        throw AppError(kDayShiftHoursChangedMessage);
    if (!row)
        db.exec(QStringLiteral("INSERT INTO 常日班上下班时间设置 (上班时间, 下班时间) VALUES (?, ?)"),
                {start.toString(fmt), end.toString(fmt)});
    else
        db.exec(QStringLiteral("UPDATE 常日班上下班时间设置 SET 上班时间 = ?, 下班时间 = ? WHERE ID = ?"),
                {start.toString(fmt), end.toString(fmt), row->integer(u"ID")});
    tr.commit();
}

// Saves without a comparison against an earlier reading. The hours are loaded under the lock and
// passed on as the shown ones, so the comparison in the other overload meets its own data. That
// overload opens a second Transaction inside this one, so Transaction has to allow nesting.
void SaveDayShiftHours(Database& db, const QTime& start, const QTime& end)
{
    Transaction tr(db);
    db.lockTable(QStringLiteral("常日班上下班时间设置"));
    SaveDayShiftHours(db, LoadDayShiftHours(db), start, end);
    tr.commit();
}

// ---- Holiday calendar

int MonthLayout::dayAt(int row, int column) const
{
    // With firstColumn 3, row 0 column 3 gives 0 + 3 - 3 + 1 = 1, the first of the month, and
    // column 2 gives 0. Row 1 column 0 gives 7 + 0 - 3 + 1 = 5.
    const int d = row * 7 + column - firstColumn + 1;
    // 0 marks a cell before the first or after the last day.
    return d >= 1 && d <= days ? d : 0;
}

MonthLayout LayoutMonth(int year, int month)
{
    const QDate first(year, month, 1);
    MonthLayout l;
    l.year = year;
    l.month = month;
    l.days = first.daysInMonth();
    // Qt counts Monday as 1 to Sunday as 7, so the remainder puts Sunday in column 0 and Saturday
    // in column 6. CalendarMonthOf relies on this for its weekends.
    l.firstColumn = first.dayOfWeek() % 7;
    return l;
}

// The types are kept as stored, unknown ones included, because SaveHolidayMonth compares this map
// with the one shown earlier.
std::map<int, QString> LoadHolidayRows(Database& db, int year, int month)
{
    std::map<int, QString> out;
    const int days = QDate(year, month, 1).daysInMonth();
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 日期, 类型 FROM 年度假期设置 WHERE 年月 = ? ORDER BY 日期"),
                                   {YearMonthNumber(year, month)})) {
        const int d = static_cast<int>(r.integer(u"日期"));
        // A day the month does not have, such as 31 in April, is left out.
        if (d >= 1 && d <= days)
            out[d] = r.text(u"类型");
    }
    return out;
}

CalendarMonth CalendarMonthOf(const MonthLayout& layout, const std::map<int, QString>& rows)
{
    CalendarMonth m;
    m.setUp = !rows.empty();
    // A month without rows counts as not set up yet and gets its Saturdays and Sundays as a
    // proposal. Once it has a row, only the rows decide, and a Sunday without one is a working
    // day.
    if (!m.setUp) {
        for (int d = 1; d <= layout.days; ++d) {
            const int c = layout.columnOf(d);
            if (c == 0 || c == 6)
                m.days[d] = CalendarDay::Weekend;
        }
        return m;
    }
    // A stored day of another type stays a working day on the sheet.
    for (const auto& [d, type] : rows) {
        if (type == kWeekendDay)
            m.days[d] = CalendarDay::Weekend;
        else if (type == kPublicHoliday)
            m.days[d] = CalendarDay::Holiday;
    }
    return m;
}

// Replaces the whole month and returns its new rows in the form LoadHolidayRows gives, so the
// result can serve as `shown` for the next save.
std::map<int, QString> SaveHolidayMonth(Database& db, int year, int month, const std::map<int, QString>& shown,
                                        const std::map<int, CalendarDay>& days)
{
    const int ym = YearMonthNumber(year, month);
    const int last = QDate(year, month, 1).daysInMonth();
    Transaction tr(db);
    // The table is locked before the month is compared, so that of two saves from one reading the later one
    // finds the other's, also of a month that had no rows to lock yet.
    db.lockTable(QStringLiteral("年度假期设置"));
    if (LoadHolidayRows(db, year, month) != shown)
        throw AppError(kHolidayMonthChangedMessage);
    // Clears every row of the month, also those LoadHolidayRows skips and those of a type
    // CalendarDay cannot express.
    db.exec(QStringLiteral("DELETE FROM 年度假期设置 WHERE 年月 = ?"), {ym});
    SqlStatement insert(db, QStringLiteral("INSERT INTO 年度假期设置 (年月, 日期, 类型) VALUES (?, ?, ?)"));
    std::map<int, QString> stored;
    for (const auto& [d, kind] : days) {
        // Working days get no row; their absence is what marks them.
        if (kind == CalendarDay::Working || d < 1 || d > last)
            continue;
        stored[d] = kind == CalendarDay::Weekend ? kWeekendDay : kPublicHoliday;
        insert.exec({ym, d, stored[d]});
    }
    tr.commit();
    return stored;
}

// ---- Attendance tolerances

const QStringList& ToleranceItems()
{
    static const QStringList items{QStringLiteral("迟到"), QStringLiteral("早退"), QStringLiteral("休息"),
                                   QStringLiteral("早到"), QStringLiteral("晚退")};
    return items;
}

QString ToleranceMessage(const QString& item)
{
    // Only this item is worded differently from its stored name; the others go into the message as
    // they are.
    const QString what = item == u"休息" ? QStringLiteral("用餐休息时间") : item;
    return what + QStringLiteral("必须输入数值，可以是0");
}

std::optional<double> ParseTolerance(const QString& text)
{
    // Accepts unsigned decimals such as 5, 5. and .5, and refuses an empty text, a lone point, a
    // sign or an exponent. An entry of 0 is valid, so callers must test the optional, not the
    // value.
    static const QRegularExpression form(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString t = text.trimmed();
    if (!form.match(t).hasMatch())
        return std::nullopt;
    return ParseTypedNumber(t);
}

// An item without a row is missing from the map, which lets the caller tell "never set" from a
// stored 0.
std::map<QString, QString> LoadTolerances(Database& db, const QString& deptCode)
{
    std::map<QString, QString> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 项目, 值 FROM 考勤上下班时间区间设置 WHERE 考勤部门编号 = ?"), {deptCode}))
        out[r.text(u"项目")] = PlainNumberText(r.number(u"值"));
    return out;
}

void SaveTolerances(Database& db, const QStringList& deptCodes, const std::vector<std::pair<QString, double>>& values,
                    const QString& staffNo, const QDateTime& now)
{
    Transaction tr(db);
    // Of two workstations setting a department's first values at once the second updates the first's rows.
    db.lockTable(QStringLiteral("考勤上下班时间区间设置"));
    SqlStatement update(db, QStringLiteral("UPDATE 考勤上下班时间区间设置 SET 值 = ? WHERE 考勤部门编号 = ? AND 项目 = ?"));
    SqlStatement insert(db, QStringLiteral("INSERT INTO 考勤上下班时间区间设置 (考勤部门编号, 项目, 值, UpdateDate, CZYDH) "
                                           "VALUES (?, ?, ?, ?, ?)"));
    for (const QString& dept : deptCodes) {
        for (const auto& [item, value] : values) {
            // An update count of 0 means that the department has no row for this item yet, so one
            // is added. The table lock keeps another save from adding it in between.
            if (update.exec({value, dept, item}) == 0)
                insert.exec({dept, item, value, now, staffNo});
        }
    }
    tr.commit();
}

// ---- Annual leave entitlement

QString ServiceYearsText(const QDate& from, const QDate& today)
{
    if (!from.isValid() || !today.isValid())
        return {};
    // Counts calendar months and ignores the day: from 31 January 2020 to 1 March 2021 is 14
    // months, and 14 / 12 gives about 1.17 years before formatting.
    const int months = (today.year() * 12 + today.month()) - (from.year() * 12 + from.month());
    // Single precision, as the list always showed it.
    const float years = static_cast<float>(months) / 12.0f;
    return FixedText(static_cast<double>(years), 1);
}

std::vector<EntitlementLine> LoadEntitlements(Database& db, const QString& deptCode, const QStringList& categoryNames,
                                              const QStringList& postCategoryCodes, int year)
{
    std::vector<EntitlementLine> out;
    // An empty list would leave IN () without a value, and no selection means no lines anyway.
    if (deptCode.isEmpty() || categoryNames.isEmpty() || postCategoryCodes.isEmpty())
        return out;
    // The values must follow the order of the question marks: the year in the join, then the
    // department, the categories and the post categories.
    SqlParams params{year, deptCode};
    for (const QString& n : categoryNames)
        params << n;
    for (const QString& c : postCategoryCodes)
        params << c;
    // The year is tested in the join and not in WHERE, so staff without an entitlement for that
    // year stay in the list.
    const auto rows = db.rows(
        QStringLiteral("SELECT p.工号, e.姓名, e.员工类别, c.岗位类别名称, e.入职日期, e.参加工作日期, a.ID, a.公休天数 "
                       "FROM 岗位信息new p INNER JOIN 员工档案 e ON p.工号 = e.工号 "
                       "INNER JOIN 岗位类别 c ON p.岗位类别代号 = c.岗位类别编号 "
                       "LEFT JOIN 员工公休假设置 a ON a.工号 = p.工号 AND a.年度 = ? "
                       "WHERE p.职能部门代号 = ? AND e.员工类别 IN (") +
            BoundList(categoryNames.size()) + QStringLiteral(") AND p.岗位类别代号 IN (") +
            BoundList(postCategoryCodes.size()) + QStringLiteral(") ORDER BY p.工号, p.岗位代号"),
        params);
    // The rows come sorted by staff number and post code, so the line kept for a person is the one
    // with the lowest matching post code.
    QSet<QString> seen;
    for (const SqlRow& r : rows) {
        const QString staffNo = r.text(u"工号");
        if (seen.contains(staffNo))
            continue;  // a holder of two such posts is listed once
        seen.insert(staffNo);
        EntitlementLine l;
        l.staffNo = staffNo;
        l.name = r.text(u"姓名");
        l.employeeCategory = r.text(u"员工类别");
        l.postCategoryName = r.text(u"岗位类别名称");
        l.joined = r.date(u"入职日期");
        l.workStart = r.date(u"参加工作日期");
        l.id = r.integer(u"ID");
        l.days = static_cast<int>(r.number(u"公休天数"));
        out.push_back(std::move(l));
    }
    return out;
}

void SaveEntitlements(Database& db, int year, const std::vector<EntitlementEdit>& lines)
{
    Transaction tr(db);
    // A listed row is written only while it holds the days listed; a line listed without a row finds none.
    SqlStatement update(db, QStringLiteral("UPDATE 员工公休假设置 SET 公休天数 = ? WHERE 年度 = ? AND 工号 = ? AND COALESCE(公休天数, 0) = ?"));
    SqlStatement stored(db, QStringLiteral("SELECT 1 FROM 员工公休假设置 WHERE 年度 = ? AND 工号 = ?"));
    SqlStatement insert(db, QStringLiteral("INSERT INTO 员工公休假设置 (年度, 工号, 公休天数) VALUES (?, ?, ?)"));
    QSet<QString> done;
    for (const EntitlementEdit& l : lines) {
        // Zero days for someone without a row is nothing to store.
        if (l.staffNo.isEmpty() || (!l.hadRow && l.days == 0))
            continue;
        // Of several lines for one person the first one to get this far is written and the rest
        // are ignored.
        if (done.contains(l.staffNo))
            continue;
        done.insert(l.staffNo);
        if (l.hadRow) {
            // If 5 days were listed and the row now holds 7, the condition matches nothing, the
            // count is 0 and the save stops.
            if (update.exec({l.days, year, l.staffNo, l.shownDays}) == 0)
                throw AppError(kEntitlementChangedMessage);
            continue;
        }
        // The table is not locked here. This query finds a row added since the listing, and the
        // catch below covers one added between the query and the insert.
        if (!stored.rows({year, l.staffNo}).empty())
            throw AppError(kEntitlementChangedMessage);
        try {
            insert.exec({year, l.staffNo, l.days});
        } catch (const DbError& e) {
            if (e.isUniqueViolation())  // another workstation's row of the same year came first
                throw AppError(kEntitlementChangedMessage);
            throw;
        }
    }
    tr.commit();
}

std::optional<int> ParseEntitlementDays(const QString& text)
{
    const QString t = text.trimmed();
    // A blank field means no days, not a mistake.
    if (t.isEmpty())
        return 0;
    // At most four digits limits the result to 0 to 9999, so toInt cannot overflow.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,4}$"));
    if (!digits.match(t).hasMatch())
        return std::nullopt;
    return t.toInt();
}

std::optional<int> ParseFourDigitYear(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\d{4}$"));
    const QString t = text.trimmed();
    // The pattern alone would let 0999 through; the second test limits the year to 1000 to 9999.
    if (!form.match(t).hasMatch() || t.toInt() < 1000)
        return std::nullopt;
    return t.toInt();
}
