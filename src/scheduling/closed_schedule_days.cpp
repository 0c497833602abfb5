#include "scheduling/ClosedScheduleDays.h"

#include "platform/Database.h"
#include "scheduling/ScheduleWriter.h"

#include <QHash>

#include <algorithm>

namespace {

// Each employee's day in the range with what matching reads of it, as one text.
QHash<QString, QString> ReadDays(Database& db, const QDate& from, const QDate& to)
{
    QHash<QString, QString> out;
    db.scan(QStringLiteral("SELECT 工号, 日期, 上班时间, 下班时间, 班组编号, 班次代号, 休假, 休假类型, 休假日期范围, 顶班 "
                           "FROM 员工工作时间表 WHERE 日期 BETWEEN ? AND ?"),
            {ScheduleDayText(from), ScheduleDayText(to)}, [&](const SqlRowView& r) {
                QStringList cells;
                for (int i = 2; i < 10; ++i)
                    cells << (r.isNull(i) ? QStringLiteral("\u0001") : r.text(i));
                out.insert(r.text(0) + u'|' + r.text(1), cells.join(u'|'));
            });
    return out;
}

StaffDate EntryOf(const QString& key)
{
    const qsizetype bar = key.lastIndexOf(u'|');
    return {key.left(bar), ScheduleDayOf(QStringView(key).mid(bar + 1))};
}

} // namespace

std::vector<StaffDate> ScheduleDaysChangedBy(Database& db, const QDate& from, const QDate& to,
                                             const std::function<void()>& action)
{
    Transaction trial(db);  // never committed: the action's writes are undone
    const QHash<QString, QString> before = ReadDays(db, from, to);
    action();
    const QHash<QString, QString> after = ReadDays(db, from, to);
    std::vector<StaffDate> changed;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (after.value(it.key()) != it.value())
            changed.push_back(EntryOf(it.key()));
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()))
            changed.push_back(EntryOf(it.key()));
    std::sort(changed.begin(), changed.end(), [](const StaffDate& a, const StaffDate& b) {
        return a.staffNo != b.staffNo ? a.staffNo < b.staffNo : a.day < b.day;
    });
    return changed;
}

ClosedDays ScheduleChangeClosedDays(Database& db, const QDate& from, const QDate& to, const std::function<void()>& action)
{
    if (!from.isValid() || (to.isValid() && to < from) || !AnyClosedSheetNear(db, from, to))
        return {};
    return ClosedDaysOf(db, ScheduleDaysChangedBy(db, from, to.isValid() ? to : QDate(9999, 12, 31), action));
}
