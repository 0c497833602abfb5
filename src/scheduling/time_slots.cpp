/*
 * Maintains the working time slots of team categories and the shifts that have their own codes.
 * Both kinds share CheckShiftTimes for their hours and are ended by setting an end date instead of
 * being deleted. Shifts carry more rules: the code must be present, must not be the rest code and
 * must be unique, and it cannot be changed while other tables still use it. Adding or updating a
 * shift therefore runs its checks and its write in one transaction.
 */
#include "scheduling/TimeSlots.h"

#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/Revision.h"
#include "scheduling/ScheduleWriter.h"

namespace {

TimeSlot slotOf(const SqlRow& r)
{
    TimeSlot s;
    s.id = r.integer(u"ID");
    s.categoryCode = r.text(u"班组类别编号");
    s.start = r.text(u"上班时间");
    s.end = r.text(u"下班时间");
    s.dayOffset = static_cast<int>(r.integer(u"间隔天数"));
    if (!r.isNull(u"容量"))
        s.capacity = static_cast<int>(r.integer(u"容量"));
    s.from = r.dateTime(u"起始日期");
    s.to = r.dateTime(u"终止日期");
    s.shiftCode = r.text(u"班次代号");
    s.shiftName = r.text(u"班次名称");
    s.revision = r.revision();
    return s;
}

Shift shiftOf(const SqlRow& r)
{
    Shift s;
    s.id = r.integer(u"ID");
    s.code = r.text(u"班次代号");
    s.name = r.text(u"班次名称");
    s.start = r.text(u"上班时间");
    s.end = r.text(u"下班时间");
    s.dayOffset = static_cast<int>(r.integer(u"间隔天数"));
    s.capacity = static_cast<int>(r.integer(u"容量"));
    // The colour column holds a signed 32-bit number, matching shiftValues: 0xFF0000FF is stored
    // as -16776961 and read back to the same bits.
    if (!r.isNull(u"颜色"))
        s.colour = static_cast<std::uint32_t>(static_cast<qint32>(r.integer(u"颜色")));
    s.from = r.date(u"起始日期");
    s.to = r.date(u"终止日期");
    s.revision = r.revision();
    return s;
}

// Throws on the first broken rule and is called by AddShift and UpdateShift inside their
// transactions.
void checkShift(Database& db, const Shift& s)
{
    const QString code = s.code.trimmed();
    if (code.isEmpty())
        throw AppError(QStringLiteral("班次代号不能为空，请输入班次代号！"));
    if (code == kRestShiftCode)
        throw AppError(QStringLiteral("班次代号不能设置为01，01系统默认为休息！"));
    const QString times = CheckShiftTimes(TimeOfDayOf(s.start), TimeOfDayOf(s.end), s.dayOffset);
    if (!times.isEmpty())
        throw AppError(times);
    // Excludes the shift's own row so that it can be saved under its existing code. Ended shifts
    // are not filtered out, so their codes remain taken.
    if (db.row(QStringLiteral("SELECT ID FROM 班次设置 WHERE 班次代号 = ? AND ID <> ?"), {code, s.id}))
        throw AppError(QStringLiteral("班次代号") + code + QStringLiteral("已经存在，请输入其他班次代号！"));
}

// The order of these values has to match the column lists in both AddShift and UpdateShift, which
// pair them by position. Capacity is raised to at least 1.
SqlParams shiftValues(const Shift& s)
{
    return {s.code.trimmed(), s.name, s.start, s.end, s.dayOffset, s.capacity < 1 ? 1 : s.capacity,
            static_cast<qint64>(static_cast<qint32>(s.colour)), s.from};
}

} // namespace

// Returns the message to show, or an empty string if the times are acceptable. With offset 0 the
// end must be later than the start, so 08:00 to 08:00 is refused; 22:00 to 06:00 needs an offset
// of 1. Any other offset skips the comparison.
QString CheckShiftTimes(const QTime& on, const QTime& off, int dayOffset)
{
    if (dayOffset == 0 && !(off > on))
        return QStringLiteral("下班时间小于上班时间，请选择间隔天数！");
    return {};
}

// Reads the leading digits and ignores what follows: "12x" gives 12, while "x", "0" and empty text
// give 1.
int CapacityOf(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype n = 0;
    while (n < t.size() && t[n].isDigit())
        ++n;
    // At most nine digits are converted, since ten could exceed the range of int; "1234567890"
    // becomes 123456789.
    const int value = n ? t.left(std::min<qsizetype>(n, 9)).toInt() : 0;
    return value < 1 ? 1 : value;
}

std::vector<TimeSlot> LoadSlots(Database& db, const QString& categoryCode)
{
    std::vector<TimeSlot> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT * FROM 班组时间段设置 WHERE 班组类别编号 = ? ORDER BY ID"), {categoryCode}))
        out.push_back(slotOf(r));
    return out;
}

qint64 AddSlot(Database& db, const TimeSlot& s)
{
    const QString times = CheckShiftTimes(TimeOfDayOf(s.start), TimeOfDayOf(s.end), s.dayOffset);
    if (!times.isEmpty())
        throw AppError(times);
    return db.insert(QStringLiteral("INSERT INTO 班组时间段设置 (班组类别编号, 上班时间, 下班时间, 间隔天数, 容量, 起始日期) "
                                    "VALUES (?, ?, ?, ?, ?, ?)"),
                     {s.categoryCode, s.start, s.end, s.dayOffset, s.capacityOrOne(), s.from});
}

// Repeats the time check made when adding. The category, end date and shift code of the slot are
// not written.
qint64 UpdateSlot(Database& db, const TimeSlot& s)
{
    const QString times = CheckShiftTimes(TimeOfDayOf(s.start), TimeOfDayOf(s.end), s.dayOffset);
    if (!times.isEmpty())
        throw AppError(times);
    const auto saved = UpdateVersioned(db, {QStringLiteral("班组时间段设置"), QStringLiteral("ID = ?"), {s.id}, s.revision},
                                       {SavedColumn::unshown(QStringLiteral("上班时间"), s.start),
                                        SavedColumn::unshown(QStringLiteral("下班时间"), s.end),
                                        SavedColumn::unshown(QStringLiteral("间隔天数"), s.dayOffset),
                                        SavedColumn::unshown(QStringLiteral("容量"), s.capacityOrOne()),
                                        SavedColumn::unshown(QStringLiteral("起始日期"), s.from)},
                                       QStringLiteral("时间段"));
    if (!saved)
        throw AppError(QStringLiteral("请选择一个时间段！"));
    return *saved;
}

// Only an open slot is changed, so a second call keeps the first end time and returns false, as
// does an unknown ID.
bool EndSlot(Database& db, qint64 slotId, const QDateTime& now)
{
    return db.exec(StateUpdate(QStringLiteral("UPDATE 班组时间段设置 SET 终止日期 = ? WHERE ID = ? AND 终止日期 IS NULL")), {now, slotId}) > 0;
}

std::vector<Shift> LoadCurrentShifts(Database& db)
{
    std::vector<Shift> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT * FROM 班次设置 WHERE 终止日期 IS NULL ORDER BY 班次代号")))
        out.push_back(shiftOf(r));
    return out;
}

std::optional<Shift> LoadShift(Database& db, qint64 id)
{
    const auto r = db.row(QStringLiteral("SELECT * FROM 班次设置 WHERE ID = ?"), {id});
    if (!r)
        return std::nullopt;
    return shiftOf(*r);
}

std::optional<Shift> LoadShiftByCode(Database& db, const QString& code)
{
    const auto rows = db.rows(QStringLiteral("SELECT * FROM 班次设置 WHERE 班次代号 = ? ORDER BY 终止日期, ID"), {code});
    // Prefers the shift that is still open. Looking for it explicitly avoids depending on whether
    // the database sorts NULL first or last. If all have ended, the front row is the one with the
    // earliest end date, then the lowest ID.
    for (const SqlRow& r : rows)
        if (r.isNull(u"终止日期"))
            return shiftOf(r);
    if (rows.empty())
        return std::nullopt;
    return shiftOf(rows.front());
}

qint64 AddShift(Database& db, const Shift& shift)
{
    Shift s = shift;
    // With ID 0 the duplicate check in checkShift excludes no stored shift, even if the caller
    // passed in a copy of an existing one.
    s.id = 0;
    Transaction t(db);
    checkShift(db, s);
    qint64 id = 0;
    try {
        id = db.insert(QStringLiteral("INSERT INTO 班次设置 (班次代号, 班次名称, 上班时间, 下班时间, 间隔天数, 容量, 颜色, 起始日期) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                       shiftValues(s));
    } catch (const DbError& e) {
        // Catches the same code being inserted by another session after checkShift looked.
        if (e.isUniqueViolation())
            throw AppError(QStringLiteral("班次代号") + s.code.trimmed() + QStringLiteral("已经存在，请输入其他班次代号！"));
        throw;
    }
    t.commit();
    return id;
}

bool ShiftCodeInUse(Database& db, const QString& code)
{
    // Live rules hold codes joined by ","; a code is a whole element of the list.
    const QString inRule = u'%' + EscapeLike(u',' + code + u',') + u'%';
    // Commas are put around the stored rule as well, so first and last elements match too: "02,03"
    // becomes ",02,03,", which contains ",02,", whereas the code "2" finds nothing. The code is
    // escaped so that LIKE wildcards in it count as plain characters.
    const QString sql = QStringLiteral(
                            "SELECT 1 AS n FROM 部门班次 WHERE 班次代号 = ? "
                            "UNION ALL SELECT 1 FROM 班组时间段设置 WHERE 班次代号 = ? "
                            "UNION ALL SELECT 1 FROM 班次规则设置 WHERE 终止日期 IS NULL AND ',' || 班次规则 || ',' LIKE ?") +
                        db.likeEscape() + QStringLiteral(" UNION ALL SELECT 1 FROM 员工工作时间表 WHERE 班次代号 = ?");
    return db.row(QStringLiteral("SELECT n FROM (") + sql + QStringLiteral(") used") + db.limit(1),
                  {code, code, inRule, code})
        .has_value();
}

// Saves the shift and refuses a changed code if the old one is still in use. That refusal comes
// after the write but before the commit, so it relies on the transaction being abandoned when the
// exception leaves.
qint64 UpdateShift(Database& db, const Shift& shift)
{
    if (shift.id == 0)
        throw AppError(QStringLiteral("请先选择一个班次！"));
    Transaction t(db);
    // Reads the stored code before the update overwrites it, as the use check below needs the old
    // one. forUpdate is added so the row is held until the transaction ends.
    const auto stored = db.row(QStringLiteral("SELECT 班次代号 FROM 班次设置 WHERE ID = ?") + db.forUpdate(), {shift.id});
    if (!stored)
        throw AppError(QStringLiteral("该班次已经不存在！"));
    checkShift(db, shift);
    // Written before the old code's uses are weighed, so that they are those of the code as opened.
    const SqlParams v = shiftValues(shift);
    const QStringList columns = QStringLiteral("班次代号 班次名称 上班时间 下班时间 间隔天数 容量 颜色 起始日期").split(u' ');
    SavedColumns written;
    for (qsizetype i = 0; i < columns.size(); ++i)
        written.push_back(SavedColumn::unshown(columns[i], v[i]));
    // Dereferenced without a test because the row was found and held above.
    const qint64 revision =
        *UpdateVersioned(db, {QStringLiteral("班次设置"), QStringLiteral("ID = ?"), {shift.id}, shift.revision}, written,
                         QStringLiteral("班次"));
    const QString oldCode = stored->text(u"班次代号");
    // Compared after trimming, as the code is stored trimmed; added outer spaces are no change and
    // skip the search.
    if (shift.code.trimmed() != oldCode && ShiftCodeInUse(db, oldCode))
        throw AppError(kShiftCodeInUseNote);
    t.commit();
    return revision;
}

// Unlike EndSlot, it sets no condition on the current end date, so a later call replaces the day.
// An ID that matches no row changes nothing and raises no error here.
void EndShift(Database& db, qint64 id, const QDate& day)
{
    if (id == 0)
        throw AppError(QStringLiteral("请先选择一个班次！"));
    db.exec(StateUpdate(QStringLiteral("UPDATE 班次设置 SET 终止日期 = ? WHERE ID = ?")), {day, id});
}
