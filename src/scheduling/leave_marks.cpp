/*
 * Records an employee's leave on his schedule rows in a team and names the substitutes who cover
 * his shifts. The loading side gives the leave found in a range and one line per schedule row; the
 * saving side writes through ScheduleWriter and, for covers, also rebuilds the rows of 员工顶班设置.
 * Both saves pass their writes to GuardScheduleChange, which compares the changed days with the
 * closed sheets before committing. A cover save also needs the lines as they were read, because a
 * row altered since then refuses it.
 */
#include "scheduling/LeaveMarks.h"

#include "scheduling/ClosedScheduleDays.h"
#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/TextList.h"
#include "scheduling/ScheduleWriter.h"

#include <QHash>

QStringList LeaveTypes()
{
    return {QStringLiteral("公休"), QStringLiteral("病假"), QStringLiteral("事假"),
            QStringLiteral("婚假"), QStringLiteral("丧假"), QStringLiteral("调休")};
}

// Text that does not parse as a day comes back unchanged. dayOfWeek runs from 1 for Monday to 7
// for Sunday, so a Wednesday (3) takes names[2].
QString 工作日期(const QString& day)
{
    static const char* const names[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    const QDate d = ScheduleDayOf(day);
    if (!d.isValid())
        return day;
    return day + u' ' + QString::fromUtf8(names[d.dayOfWeek() - 1]);
}

// The earliest leave row speaks for the whole range: with leave on the 3rd and the 5th, the type
// and range text come from the 3rd. No leave row gives a default state.
LeaveState LoadLeaveState(Database& db, const QString& staffNo, const QString& teamCode, const QDate& from,
                          const QDate& to)
{
    const auto r = db.row(QStringLiteral("SELECT 休假类型, 休假日期范围, 顶班 FROM 员工工作时间表 WHERE 班组编号 = ? AND 工号 = ? "
                                         "AND 日期 BETWEEN ? AND ? AND 休假 = 1 ORDER BY 日期") +
                              db.limit(1),
                          {teamCode, staffNo, ScheduleDayText(from), ScheduleDayText(to)});
    if (!r)
        return {};
    return {true, r->text(u"休假类型"), r->text(u"休假日期范围"), r->integer(u"顶班") == 1};
}

static int SaveLeaveWrites(Database& db, const QString& staffNo, const QString& teamCode, const QDate& from, const QDate& to,
                           const QString& leaveType, bool covered)
{
    // Both checks run before this function opens its transaction; a leave of one day, with `to`
    // equal to `from`, passes.
    if (leaveType.isEmpty())
        throw AppError(QStringLiteral("请确定休假的类别"));
    if (to < from)
        throw AppError(QStringLiteral("结束日期不能早于开始日期！"));
    Transaction t(db);
    const int n = ScheduleWriter(db).markLeave(staffNo, teamCode, from, to, leaveType, covered);
    t.commit();
    return n;
}

// Times are cut to hours and minutes, and an unreadable one becomes empty. The same text is
// compared in requireCoversAsShown and stored by SaveCoversWrites, so a change in the seconds
// alone goes unnoticed.
std::vector<CoverLine> LoadCoverLines(Database& db, const QString& staffNo, const QString& teamCode, const QDate& from,
                                      const QDate& to)
{
    std::vector<CoverLine> out;
    for (const ScheduleRow& r : LoadTeamScheduleRows(db, staffNo, teamCode, from, to)) {
        CoverLine l;
        l.rowId = r.id;
        l.day = r.day;
        const auto start = ParseScheduleTime(r.start);
        const auto end = ParseScheduleTime(r.end);
        l.start = start ? start->toString(QStringLiteral("HH:mm")) : QString();
        l.end = end ? end->toString(QStringLiteral("HH:mm")) : QString();
        l.coverNo = r.coverStaffNo;
        l.coverName = r.coverName;
        l.compTime = r.compTime;
        out.push_back(l);
    }
    return out;
}

namespace {

// The row ID and the day are not compared: the caller has already paired the two lines by ID.
bool sameCover(const CoverLine& a, const CoverLine& b)
{
    return a.start == b.start && a.end == b.end && a.coverNo == b.coverNo && a.coverName == b.coverName &&
           a.compTime == b.compTime;
}

// Refuses when a shown row now holds other times or another substitute. The rows are locked first, so that
// of two saves from one reading the later one reads the other's commit.
void requireCoversAsShown(Database& db, const QString& staffNo, const QString& teamCode, const std::vector<CoverLine>& shown)
{
    if (shown.empty())
        return;
    // The days are compared as text, which finds the earliest and latest only as long as their
    // format sorts by date.
    QString first = shown.front().day, last = first;
    SqlParams ids;
    for (const CoverLine& l : shown) {
        first = std::min(first, l.day);
        last = std::max(last, l.day);
        ids << l.rowId;
    }
    // The IDs go in lists of at most 500, so 1200 rows take three statements. The result is
    // ignored because only the row locks matter here.
    for (qsizetype i = 0; i < ids.size(); i += 500) {
        const SqlParams part = ids.mid(i, 500);
        db.forEach(QStringLiteral("SELECT ID FROM 员工工作时间表 WHERE ID IN (%1)").arg(BoundList(part.size())) + db.forUpdate(), part,
                   [](const SqlRow&) {});
    }
    // Reading again through LoadCoverLines puts the stored values in the same text form as the
    // shown ones; raw times would not compare equal.
    QHash<qint64, CoverLine> now;
    for (const CoverLine& l : LoadCoverLines(db, staffNo, teamCode, ScheduleDayOf(first), ScheduleDayOf(last)))
        now.insert(l.rowId, l);
    for (const CoverLine& l : shown) {
        // Only a row that is still returned and holds other values refuses the save; one no longer
        // returned is passed over.
        const auto stored = now.constFind(l.rowId);
        if (stored != now.cend() && !sameCover(*stored, l))
            throw AppError(kCoverChangedMessage);
    }
}

} // namespace

static void SaveCoversWrites(Database& db, const QString& staffNo, const QString& teamCode, const std::vector<CoverLine>& shown,
                             const std::vector<CoverLine>& lines)
{
    Transaction t(db);
    requireCoversAsShown(db, staffNo, teamCode, shown);
    std::vector<SubstituteMark> marks;
    marks.reserve(lines.size());
    for (const CoverLine& l : lines)
        marks.push_back({l.rowId, l.coverNo, l.coverName, l.compTime});
    // Lines without a substitute are passed on too, so that clearing one reaches the schedule row.
    ScheduleWriter(db).markSubstitutes(marks);
    if (lines.empty()) {
        t.commit();
        return;
    }
    // One covered shift per team, member and day: the last line of a day holds it.
    QStringList days;
    QHash<QString, const CoverLine*> lastOf;
    for (const CoverLine& l : lines) {
        // `days` takes each day once, while the insert below replaces the earlier pointer, so the
        // last line wins. The pointers lead into `lines`, which must not change while they are
        // used.
        if (!lastOf.contains(l.day))
            days << l.day;
        lastOf.insert(l.day, &l);
    }
    // The rows of every saved day go first and only days with a substitute come back. If two days
    // are saved and one has its substitute cleared, two days are deleted and one row is inserted.
    db.exec(QStringLiteral("DELETE FROM 员工顶班设置 WHERE 班组编号 = ? AND 顶班人工号 = ? AND 日期 ") + TextListMatch(db),
            {teamCode, staffNo, TextListValue(db, days)});
    std::vector<const CoverLine*> covered;
    for (const QString& day : days)
        if (!lastOf.value(day)->coverNo.isEmpty())
            covered.push_back(lastOf.value(day));
    if (!covered.empty()) {
        BulkInsert add(db, QStringLiteral("员工顶班设置"),
                       QStringLiteral("工号 班组编号 日期 上班时间 下班时间 顶班人工号 调休").split(u' '));
        // The roles are turned round in this table: 工号 is the substitute and 顶班人工号 the employee he
        // covers, whereas in 员工工作时间表 the column 顶班人工号 holds the substitute.
        for (const CoverLine* l : covered)
            add.add({l->coverNo, teamCode, l->day, l->start, l->end, staffNo, l->compTime ? 1 : 0});
        add.finish();
    }
    t.commit();
}

int SaveLeave(Database& db, const QString& staffNo, const QString& teamCode, const QDate& from, const QDate& to,
              const QString& leaveType, bool covered, const ClosedDaysConsent& consent)
{
    int n = 0;
    GuardScheduleChange(db, from, to, consent,
                        [&] { n = SaveLeaveWrites(db, staffNo, teamCode, from, to, leaveType, covered); });
    return n;
}

void SaveCovers(Database& db, const QString& staffNo, const QString& teamCode, const std::vector<CoverLine>& shown,
                const std::vector<CoverLine>& lines, const ClosedDaysConsent& consent)
{
    // The days of the lines shown and saved: a substitute's own row of such a day may change too.
    QDate first, last;
    for (const std::vector<CoverLine>* list : {&shown, &lines})
        for (const CoverLine& l : *list) {
            const QDate d = ScheduleDayOf(l.day);
            if (!d.isValid())
                continue;
            first = first.isValid() ? std::min(first, d) : d;
            last = last.isValid() ? std::max(last, d) : d;
        }
    // If no line has a readable day, both dates stay invalid and GuardScheduleChange runs the
    // write without comparing days.
    GuardScheduleChange(db, first, last, consent, [&] { SaveCoversWrites(db, staffNo, teamCode, shown, lines); });
}
