/*
 * Runs a change to the stored schedule in one transaction and works out which closed attendance
 * sheets it touches. GuardScheduleChange locks first, reads the range before and after the
 * caller's write, and looks up the closed sheets holding the employee days that differ; what it
 * finds is held against the consent before the commit. When no closed sheet lies near the range,
 * the write is committed without a comparison.
 */
#include "scheduling/ClosedScheduleDays.h"

#include "attendance/DayHolders.h"

#include "platform/Database.h"
#include "platform/GuardedWrites.h"
#include "scheduling/ScheduleWriter.h"

#include <QHash>

#include <algorithm>

namespace {

// Each employee's day in the range with what matching reads of it, as one text; the substitute's staff
// number comes last.
constexpr int kCoverCell = 12;
// Keyed by "工号|日期"; the value joins columns 2 to 12, so a difference in one of them makes the
// texts differ.
QHash<QString, QString> ReadDays(Database& db, const QDate& from, const QDate& to)
{
    QHash<QString, QString> out;
    db.scan(QStringLiteral("SELECT 工号, 日期, 上班时间, 下班时间, 班组编号, 班次代号, 休假, 休假类型, 休假日期范围, 顶班, "
                           "顶班人, 调休, 顶班人工号 FROM 员工工作时间表 WHERE 日期 BETWEEN ? AND ?"),
            {ScheduleDayText(from), ScheduleDayText(to)}, [&](const SqlRowView& r) {
                QStringList cells;
                // NULL is written as U+0001, so a column going from NULL to an empty text still
                // counts as a change.
                for (int i = 2; i <= kCoverCell; ++i)
                    cells << (r.isNull(i) ? QStringLiteral("\u0001") : r.text(i));
                out.insert(r.text(0) + u'|' + r.text(1), cells.join(u'|'));
            });
    return out;
}

// The substitute named in a day's text, empty when none.
QString CoverOf(const QString& cells)
{
    // The cells start at column 2, so column 12 is section 10 of the text.
    const QString cover = cells.section(u'|', kCoverCell - 2, kCoverCell - 2);
    return cover == QStringLiteral("\u0001") ? QString() : cover;
}

StaffDate EntryOf(const QString& key)
{
    // Splitting at the last bar keeps a bar inside the staff number with the number.
    const qsizetype bar = key.lastIndexOf(u'|');
    return {key.left(bar), ScheduleDayOf(QStringView(key).mid(bar + 1))};
}

std::vector<StaffDate> Changed(const QHash<QString, QString>& before, const QHash<QString, QString>& after)
{
    std::vector<StaffDate> changed;
    // A substitute named or taken off a day changes that day of his too.
    const auto add = [&](const QString& key, const QString& was, const QString& is) {
        const StaffDate entry = EntryOf(key);
        changed.push_back(entry);
        for (const QString& cover : {CoverOf(was), CoverOf(is)})
            if (!cover.isEmpty())
                changed.push_back({cover, entry.day});
    };
    // This pass finds altered and deleted rows: a missing key yields an empty text, which never
    // equals a stored one with its bars. The next pass finds added rows.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (after.value(it.key()) != it.value())
            add(it.key(), it.value(), after.value(it.key()));
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()))
            add(it.key(), {}, it.value());
    std::sort(changed.begin(), changed.end(), [](const StaffDate& a, const StaffDate& b) {
        return a.staffNo != b.staffNo ? a.staffNo < b.staffNo : a.day < b.day;
    });
    return changed;
}

} // namespace

void GuardScheduleChange(Database& db, const QDate& from, const QDate& to, const ClosedDaysConsent& consent,
                         const std::function<void()>& write)
{
    Transaction tx(db);
    // A missing end means open-ended. With no valid start, or an end before it, there is no range
    // to compare: near stays false and the write runs directly, leaving the refusal of reversed
    // dates to the write's own check.
    const bool bounded = from.isValid() && (!to.isValid() || to >= from);
    // Under the lock no sheet closes meanwhile: mostly none lies near, and then nothing is compared.
    bool near = false;
    if (bounded)
        near = LockClosedDaysNear(db, from, to);
    else
        LockClosedDays(db);
    const GuardedWrites guarded(db);
    if (!near) {
        write();
        tx.commit();
        return;
    }
    // BETWEEN needs two bounds, so the year 9999 stands in for an open end.
    const QDate last = to.isValid() ? to : QDate(9999, 12, 31);
    const QHash<QString, QString> before = ReadDays(db, from, last);
    write();
    // The second reading runs in the same transaction and so sees the write before it is
    // committed.
    const ClosedSheetHits hits = ClosedSheetsHolding(db, Changed(before, ReadDays(db, from, last)));
    const ClosedDays closed{ClosedDaysStaffText(db, hits.staff), hits.first, hits.sheets, hits.approved};
    RequireClosedDaysAccepted(closed, consent);
    KeepSheetsChanged(db, closed, hits.staff);
    tx.commit();
}
