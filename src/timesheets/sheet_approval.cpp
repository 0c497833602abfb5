#include "timesheets/SheetApproval.h"

#include "timesheets/SheetModel.h"
#include "attendance/AttendanceSetup.h"
#include "attendance/ClosedSheets.h"
#include "attendance/DayHolders.h"
#include "attendance/ApprovedDays.h"
#include "platform/Database.h"

#include <algorithm>

#include <map>
#include <optional>
#include <tuple>
#include <set>

namespace {

const QString kEnteredDataRemark = QStringLiteral("考勤输入数据");
// The staff of a sheet's lines, as a sub-select with the sheet number bound.
const QString kLineStaff = QStringLiteral("(SELECT 员工编号 FROM 考勤表详细 WHERE 考勤表编号 = ?)");

QString periodDayText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyyMMdd"));
}

QString withoutLineBreaks(QString s)
{
    return s.remove(u'\r').remove(u'\n');
}

} // namespace

const ApprovalFlowTables& AttendanceSheetFlow()
{
    static const ApprovalFlowTables flow = [] {
        ApprovalFlowTables t;
        t.pathTable = QStringLiteral("考勤表审批路径设置");
        t.pathKey = QStringLiteral("考勤ID");
        t.stepTable = QStringLiteral("考勤表审批");
        t.stepItem = QStringLiteral("考勤表编号");
        t.stepNo = QStringLiteral("审批环节序号");
        t.stepDept = QStringLiteral("部门代号");
        t.stepPost = QStringLiteral("岗位代号");
        return t;
    }();
    return flow;
}

std::optional<StoredSheet> LoadStoredSheet(Database& db, qint64 sheetId)
{
    const std::optional<SqlRow> r = db.row(QStringLiteral("SELECT 考勤表ID, 考勤表编号, 考勤ID, 考勤年月, 考勤部门编号, 按小时, "
                                                          "提交日期 FROM 考勤表 WHERE 考勤表ID = ?"),
                                           {sheetId});
    if (!r)
        return std::nullopt;
    StoredSheet s;
    s.id = r->integer(u"考勤表ID");
    s.number = r->text(u"考勤表编号");
    s.unitId = r->integer(u"考勤ID");
    s.month = r->text(u"考勤年月");
    s.deptCode = r->text(u"考勤部门编号");
    s.hoursSheet = r->integer(u"按小时") != 0;
    s.submitted = !r->isNull(u"提交日期");
    const int year = s.month.left(4).toInt();
    const int month = s.month.mid(4, 2).toInt();
    if (year > 0 && month >= 1 && month <= 12)
        s.period = UnitAttendancePeriod(db, s.unitId, year, month);
    return s;
}

// The colours the matching grid gives an unsettled day: a status 1-4, or a night shift.
const QString kUnsettledIrregular = QStringLiteral(
    " AND M.考勤日期 >= ? AND M.考勤日期 <= ? AND M.已处理 = 0 "
    "AND (M.考勤情况 IN (1, 2, 3, 4) OR (M.夜班 = 1 AND (M.考勤情况 = 0 OR M.考勤情况 IS NULL)))");

namespace {

// The unsettled abnormal days of the sheet's staff in its period that the sheet's own lines hold (a day
// another line of the employee holds is that sheet's), by day then staff number.
std::vector<UnsettledDay> UnsettledIrregularDaysHeld(Database& db, const StoredSheet& sheet)
{
    std::vector<UnsettledDay> candidates;
    QStringList staff;
    db.scan(QStringLiteral("SELECT M.工号, M.考勤日期, E.姓名 FROM 考勤机数据匹配信息 M LEFT JOIN 员工档案 E ON E.工号 = M.工号 "
                           "WHERE M.工号 IN ") +
                kLineStaff + kUnsettledIrregular + QStringLiteral(" ORDER BY M.考勤日期, M.工号"),
            {sheet.number, sheet.period.first, sheet.period.last}, [&](const SqlRowView& r) {
                candidates.push_back(UnsettledDay{r.text(0), r.text(2), r.date(1)});
                staff << r.text(0);
            });
    if (candidates.empty())
        return candidates;
    staff.removeDuplicates();
    QHash<QString, QStringList> postsOf;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 员工编号, 岗位编号 FROM 考勤表详细 WHERE 考勤表编号 = ?"), {sheet.number}))
        postsOf[r.text(u"员工编号")] << r.text(u"岗位编号");
    const DayOwnership owners = LoadDayOwnership(db, staff, sheet.period.first, sheet.period.last);
    std::vector<UnsettledDay> out;
    for (UnsettledDay& d : candidates) {
        const QStringList posts = postsOf.value(d.staffNo);
        if (std::any_of(posts.begin(), posts.end(),
                        [&](const QString& post) { return owners.holds(sheet.unitId, d.staffNo, post, d.day); }))
            out.push_back(std::move(d));
    }
    return out;
}

// A line's days in the sheet's period: staff, post and day.
struct CountedDay {
    QString staffNo;
    QString postCode;
    QDate day;
    bool operator<(const CountedDay& o) const
    {
        return std::tie(staffNo, postCode, day) < std::tie(o.staffNo, o.postCode, o.day);
    }
};

// The days the sheet's lines hold now: those of each line's own membership row, less the days another
// approved sheet already counts (they stay there).
std::set<CountedDay> DaysHeldNow(Database& db, const StoredSheet& sheet, ApprovedSheetDays* approvedOut = nullptr)
{
    std::set<CountedDay> out;
    if (!sheet.period.first.isValid() || !sheet.period.last.isValid())
        return out;
    struct Line {
        QString staffNo;
        QString postCode;
        qint64 memberId = 0;
    };
    std::vector<Line> lines;
    QStringList staff;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 员工编号, 岗位编号, 成员ID FROM 考勤表详细 WHERE 考勤表编号 = ?"), {sheet.number})) {
        lines.push_back({r.text(u"员工编号"), r.text(u"岗位编号"), r.integer(u"成员ID")});
        staff << r.text(u"员工编号");
    }
    staff.removeDuplicates();
    if (staff.isEmpty())
        return out;
    const DayOwnership owners = LoadDayOwnership(db, staff, sheet.period.first, sheet.period.last);
    ApprovedSheetDays approved = ReadApprovedSheetDays(db, sheet.period.first, sheet.period.last, sheet.number,
                                                       [&](QVariantList& p) {
                                                           p << sheet.number;
                                                           return QStringLiteral("IN ") + kLineStaff;
                                                       });
    approved.placeStoredLines(owners);
    std::vector<QDate> days;
    for (QDate d = sheet.period.first; d <= sheet.period.last; d = d.addDays(1))
        days.push_back(d);
    for (const Line& l : lines) {
        const DaySet held = owners.daysHeld(l.memberId, sheet.unitId, l.staffNo, l.postCode, days);
        for (const QDate& d : days)
            // A line holds a day as its own row's: the approved sheet's count is of that row's kind.
            if (held.count(d) && !approved.takes(l.staffNo, d, l.postCode, true))
                out.insert({l.staffNo, l.postCode, d});
    }
    if (approvedOut)
        *approvedOut = std::move(approved);
    return out;
}

// The days the sheet's lines counted when it was submitted; nullopt for a sheet submitted before they were
// kept.
std::optional<std::set<CountedDay>> DaysCounted(Database& db, const QString& sheetNumber)
{
    std::set<CountedDay> out;
    db.scan(QStringLiteral("SELECT 员工编号, 岗位编号, 日期 FROM 考勤表计入日期 WHERE 考勤表编号 = ?"), {sheetNumber},
            [&](const SqlRowView& r) { out.insert({r.text(0), r.text(1), r.date(2)}); });
    if (out.empty())
        return std::nullopt;
    return out;
}

// The employees' days (staffNo -> days) as "工号 姓名：日期、起至止", at most 20 employees and then a count.
QString DaysText(Database& db, const std::map<QString, std::set<QDate>>& days)
{
    QStringList lines;
    int shown = 0;
    for (const auto& [staffNo, set] : days) {
        if (++shown > 20)
            break;
        QStringList runs;
        for (auto it = set.begin(); it != set.end();) {
            const QDate first = *it;
            QDate last = first;
            for (++it; it != set.end() && *it == last.addDays(1); ++it)
                last = *it;
            const QString a = first.toString(QStringLiteral("yyyy-MM-dd"));
            runs << (last == first ? a : a + QStringLiteral("至") + last.toString(QStringLiteral("yyyy-MM-dd")));
        }
        const QString name = TextOf(db.scalar(QStringLiteral("SELECT 姓名 FROM 员工档案 WHERE 工号 = ?"), {staffNo}));
        lines << QStringLiteral("%1 %2：%3").arg(staffNo, name, runs.join(QStringLiteral("、")));
    }
    if (days.size() > 20)
        lines << QStringLiteral("等共%1人").arg(days.size());
    return lines.join(u'\n');
}

// The refusal naming days that approved sheets already count.
QString ApprovedDaysRefusal(Database& db, const QStringList& sheets, const QString& number,
                            const std::map<QString, std::set<QDate>>& days,
                            const QString& advice = QStringLiteral("请重新生成该月的考勤表。"))
{
    return QStringLiteral("以下日期已计入已审批的考勤表%1，不能再计入考勤表%2：\n%3\n%4")
        .arg(sheets.join(QStringLiteral("、")), number, DaysText(db, days), advice);
}

// Refuses when a day among `days` is counted on another approved sheet: a day stays on the approved sheet
// that counted it and no other line takes it.
void RefuseDaysOfApprovedSheets(Database& db, const StoredSheet& sheet, const std::set<CountedDay>& days)
{
    if (days.empty())
        return;
    std::set<std::pair<QString, QDate>> mine;
    for (const CountedDay& d : days)
        mine.insert({d.staffNo, d.day});
    std::map<QString, std::set<QDate>> taken;
    QStringList sheets;
    db.scan(QStringLiteral("SELECT d.员工编号, d.日期, s.考勤表编号 FROM 考勤表计入日期 d JOIN 考勤表 s ON s.考勤表编号 = d.考勤表编号 "
                           "WHERE s.审批通过 = 1 AND s.考勤表编号 <> ? AND d.日期 >= ? AND d.日期 <= ? AND d.员工编号 IN ") +
                kLineStaff,
            {sheet.number, sheet.period.first, sheet.period.last, sheet.number}, [&](const SqlRowView& r) {
                if (!mine.count({r.text(0), r.date(1)}))
                    return;
                taken[r.text(0)].insert(r.date(1));
                if (!sheets.contains(r.text(2)))
                    sheets << r.text(2);
            });
    if (taken.empty())
        return;
    throw AppError(ApprovedDaysRefusal(db, sheets, sheet.number, taken));
}

// Refuses when a line's figures, as its lines were last written, count a day another approved sheet counts
// now (approved after the sheet was built, or given to it by a membership change): they would pay the day
// twice. A new build of the month leaves such days out (a submitted sheet is refused first). Lines written
// before their days were kept have nothing to compare and go in as they are.
void RefuseStaleSavedDays(Database& db, const StoredSheet& sheet, const ApprovedSheetDays& approved,
                          const QString& advice = QStringLiteral("请重新生成该月的考勤表。"))
{
    if (approved.empty())
        return;
    std::map<QString, std::set<QDate>> stale;
    QStringList sheets;
    db.scan(QStringLiteral("SELECT l.员工编号, l.岗位编号, m.岗位情况, d.起始日期, d.终止日期 FROM 考勤表保存日期 d "
                           "JOIN 考勤表详细 l ON l.详细ID = d.详细ID LEFT JOIN 员工考勤部门设置 m ON m.ID = l.成员ID "
                           "WHERE l.考勤表编号 = ?"),
            {sheet.number}, [&](const SqlRowView& r) {
                const QString staffNo = r.text(0);
                const QString postCode = r.text(1);
                // A line without its membership row is taken as a main post's: it leaves every such day.
                const bool mainPost = r.text(2) != QStringLiteral("兼职岗位");
                const QDate last = std::min(r.date(4), sheet.period.last);
                for (QDate d = std::max(r.date(3), sheet.period.first); d.isValid() && d <= last; d = d.addDays(1))
                    if (approved.takes(staffNo, d, postCode, mainPost)) {
                        stale[staffNo].insert(d);
                        const QString other = approved.sheetOf(staffNo, d);
                        if (!sheets.contains(other))
                            sheets << other;
                    }
            });
    if (!stale.empty())
        throw AppError(ApprovedDaysRefusal(db, sheets, sheet.number, stale, advice));
}

// Sets 员工工作时间表.审批 on the days given, a run of days of an employee at a time.
void MarkScheduleDays(Database& db, const std::set<std::pair<QString, QDate>>& days, bool approved)
{
    for (auto it = days.begin(); it != days.end();) {
        const QString staffNo = it->first;
        const QDate first = it->second;
        QDate last = first;
        for (++it; it != days.end() && it->first == staffNo && it->second == last.addDays(1); ++it)
            last = it->second;
        db.exec(QStringLiteral("UPDATE 员工工作时间表 SET 审批 = ? WHERE 工号 = ? AND 日期 >= ? AND 日期 <= ?"),
                {approved ? 1 : 0, staffNo, periodDayText(first), periodDayText(last)});
    }
}

std::set<std::pair<QString, QDate>> StaffDays(const std::set<CountedDay>& days)
{
    std::set<std::pair<QString, QDate>> out;
    for (const CountedDay& d : days)
        out.insert({d.staffNo, d.day});
    return out;
}

} // namespace

int UnsettledIrregularDays(Database& db, const StoredSheet& sheet)
{
    return static_cast<int>(UnsettledIrregularDaysHeld(db, sheet).size());
}

std::optional<UnsettledDay> FirstUnsettledIrregularDay(Database& db, const StoredSheet& sheet)
{
    std::vector<UnsettledDay> days = UnsettledIrregularDaysHeld(db, sheet);
    if (days.empty())
        return std::nullopt;
    return std::move(days.front());
}

QString IrregularDaysRefusal(const UnsettledDay& first)
{
    return kSheetIrregularDaysMessage + QStringLiteral("\n（%1 %2，%3）")
                                            .arg(first.staffNo, first.name, first.day.toString(QStringLiteral("yyyy-MM-dd")));
}

SheetSubmission SubmitAttendanceSheet(Database& db, qint64 sheetId, const ClerkUser& clerk, const QDateTime& now)
{
    Transaction tx(db);
    // Before the sheet's row: the writers of members' days take this lock first too.
    LockClosedDays(db);
    const std::optional<SqlRow> locked =
        db.row(QStringLiteral("SELECT 考勤表ID FROM 考勤表 WHERE 考勤表ID = ?") + db.forUpdate(), {sheetId});
    const std::optional<StoredSheet> sheet = locked ? LoadStoredSheet(db, sheetId) : std::nullopt;
    if (!sheet)
        throw AppError(kSheetGoneMessage);
    // Day results are settled on day sheets only; an hours sheet goes in with its figures as they stand.
    if (!sheet->hoursSheet)
        if (const std::optional<UnsettledDay> first = FirstUnsettledIrregularDay(db, *sheet))
            throw AppError(IrregularDaysRefusal(*first));
    if (sheet->submitted)
        throw AppError(kSheetSubmittedMessage);
    {
        // The clerk's right over the group, as every writer of the sheet checks it.
        AttendanceSheet probe;
        probe.unitId = sheet->unitId;
        probe.sheetNumber = sheet->number;
        probe.state = kSheetUnsubmitted;
        RequireSheetWritable(db, probe, clerk, now.date());
    }

    const bool headFirst = IntegerOf(db.scalar(QStringLiteral("SELECT 部门主管审批 FROM 考勤部门设置 WHERE 考勤ID = ?"),
                                               {sheet->unitId})) != 0;
    const ApprovalFlowTables& flow = AttendanceSheetFlow();
    ApproverStep first;
    if (headFirst) {
        const QString head = HeldHeadPostOf(db, clerk.deptCode);
        if (head.isEmpty())
            throw AppError(kSheetNoHeadMessage);
        first = {0, clerk.deptCode, head};
    } else {
        const std::optional<ApproverStep> step = FirstPathStep(db, flow, sheet->unitId);
        // A step naming a post that is gone could never be decided.
        if (!step || !db.row(QStringLiteral("SELECT 岗位代号 FROM 岗位信息new WHERE 岗位代号 = ?"), {step->postCode}))
            throw AppError(kSheetNoPathMessage);
        first = *step;
    }
    ApprovedSheetDays approvedElsewhere;
    const std::set<CountedDay> counted = DaysHeldNow(db, *sheet, &approvedElsewhere);
    RefuseDaysOfApprovedSheets(db, *sheet, counted);
    RefuseStaleSavedDays(db, *sheet, approvedElsewhere);
    InsertApprovalStep(db, flow, sheet->number, first);
    if (db.exec(QStringLiteral("UPDATE 考勤表 SET 提交日期 = ? WHERE 考勤表ID = ? AND 提交日期 IS NULL"), {now, sheetId}) != 1)
        throw AppError(kSheetSubmittedMessage);
    db.exec(QStringLiteral("DELETE FROM 考勤表计入日期 WHERE 考勤表编号 = ?"), {sheet->number});
    if (!counted.empty()) {
        BulkInsert insert(db, QStringLiteral("考勤表计入日期"),
                          {QStringLiteral("考勤表编号"), QStringLiteral("员工编号"), QStringLiteral("岗位编号"), QStringLiteral("日期")});
        for (const CountedDay& d : counted)
            insert.add({sheet->number, d.staffNo, d.postCode, d.day});
        insert.finish();
    }
    // Only the days the lines hold: another unit's days of the same employees are not this sheet's.
    MarkScheduleDays(db, StaffDays(counted), true);

    SheetSubmission out;
    out.step = first;
    if (const std::optional<SqlRow> r =
            db.row(QStringLiteral("SELECT D.职能部门名称, E.姓名 FROM 岗位信息new P LEFT JOIN 职能部门new D ON D.职能部门编号 = ? "
                                  "LEFT JOIN 员工档案 E ON E.工号 = P.工号 WHERE P.岗位代号 = ?"),
                   {first.deptCode, first.postCode})) {
        out.deptName = withoutLineBreaks(r->text(u"职能部门名称"));
        out.holderName = r->text(u"姓名");
    }
    tx.commit();
    return out;
}

SheetDecisionOutcome DecideAttendanceSheetStep(Database& db, const SheetStepDecision& d)
{
    if (!d.agreed && d.opinion.trimmed().isEmpty())
        throw AppError(kSheetOpinionMessage);
    Transaction tx(db);
    LockClosedDays(db);
    const std::optional<StoredSheet> sheet = LoadStoredSheet(db, d.sheetId);
    if (!sheet)
        throw AppError(kSheetGoneMessage);
    const std::optional<std::set<CountedDay>> counted = DaysCounted(db, sheet->number);
    if (d.agreed && counted) {
        // Days changed since the submission (a move, a membership edit the clerk went on with): the sheet
        // would pay what another line now holds, or miss what this one now holds.
        ApprovedSheetDays approvedElsewhere;
        const std::set<CountedDay> now = DaysHeldNow(db, *sheet, &approvedElsewhere);
        std::map<QString, std::set<QDate>> changed;
        for (const CountedDay& c : *counted)
            if (!now.count(c))
                changed[c.staffNo].insert(c.day);
        for (const CountedDay& c : now)
            if (!counted->count(c))
                changed[c.staffNo].insert(c.day);
        if (!changed.empty())
            throw AppError(QStringLiteral("考勤表%1提交后，以下员工的考勤日期已不是表中所计的日期，不能同意：\n%2\n"
                                          "请审批不同意，然后重新生成该月的考勤表。")
                               .arg(sheet->number, DaysText(db, changed)));
        RefuseDaysOfApprovedSheets(db, *sheet, *counted);
        // Another sheet approved since this one went in may count days its figures count.
        RefuseStaleSavedDays(db, *sheet, approvedElsewhere, QStringLiteral("请审批不同意，然后重新生成该月的考勤表。"));
    }
    // A change the clerk went on past after the submission (是 to its question), whatever it changed: as
    // the question said.
    if (d.agreed)
        RefuseSheetChangedSinceSubmission(db, sheet->number);
    ApprovalDecision stamp;
    stamp.deptCode = d.deptCode;
    stamp.postCode = d.postCode;
    stamp.approverName = d.approverName;
    stamp.opinion = d.opinion.isEmpty() ? QVariant() : QVariant(d.opinion);
    stamp.on = d.on;
    stamp.agreed = d.agreed;
    int stepNo = 0;
    try {
        stepNo = StampApprovalStep(db, AttendanceSheetFlow(), d.stepRowId, sheet->number, stamp);
    } catch (const DbError&) {
        throw;
    } catch (const AppError&) {
        // The step was decided meanwhile, belongs to another sheet or names another post.
        throw AppError(kSheetStepDecidedMessage);
    }

    const auto endSheet = [&](bool passed) {
        if (db.exec(QStringLiteral("UPDATE 考勤表 SET 审批日期 = ?, 审批通过 = ? WHERE 考勤表ID = ? AND 审批日期 IS NULL"),
                    {QDateTime(d.on, QTime(0, 0)), passed ? 1 : 0, d.sheetId}) != 1)
            throw AppError(kSheetStepDecidedMessage);
    };
    SheetDecisionOutcome outcome = SheetDecisionOutcome::Refused;
    if (!d.agreed) {
        endSheet(false);
        // The staff's records first, in staff-number order, as a clock import locks them before it touches
        // their punches: the two take turns instead of locking punches in opposite orders.
        db.scan(QStringLiteral("SELECT 工号 FROM 员工档案 WHERE 工号 IN ") + kLineStaff + QStringLiteral(" ORDER BY 工号") +
                    db.forUpdate(),
                {sheet->number}, [](const SqlRowView&) {});
        // The whole period, its last day included.
        db.exec(QStringLiteral("UPDATE 考勤机数据 SET 读取 = 0 WHERE CodeNo IN ") + kLineStaff +
                    QStringLiteral(" AND 时间 >= ? AND 时间 < ?"),
                {sheet->number, QDateTime(sheet->period.first, QTime(0, 0)),
                 QDateTime(sheet->period.last.addDays(1), QTime(0, 0))});
        if (counted) {
            // Only the days this sheet counted, and of those none another closed sheet counts.
            std::set<std::pair<QString, QDate>> released = StaffDays(*counted);
            db.scan(QStringLiteral("SELECT d.员工编号, d.日期 FROM 考勤表计入日期 d JOIN 考勤表 s ON s.考勤表编号 = d.考勤表编号 "
                                   "WHERE s.考勤表编号 <> ? AND s.提交日期 IS NOT NULL AND (s.审批日期 IS NULL OR s.审批通过 = 1) "
                                   "AND d.日期 >= ? AND d.日期 <= ? AND d.员工编号 IN ") +
                        kLineStaff,
                    {sheet->number, sheet->period.first, sheet->period.last, sheet->number},
                    [&](const SqlRowView& r) { released.erase({r.text(0), r.date(1)}); });
            MarkScheduleDays(db, released, false);
        } else {
            db.exec(QStringLiteral("UPDATE 员工工作时间表 SET 审批 = 0 WHERE 工号 IN ") + kLineStaff +
                        QStringLiteral(" AND 日期 >= ? AND 日期 <= ?"),
                    {sheet->number, periodDayText(sheet->period.first), periodDayText(sheet->period.last)});
        }
    } else if (AdvanceApproval(db, AttendanceSheetFlow(), sheet->number, sheet->unitId, stepNo)) {
        outcome = SheetDecisionOutcome::NextStep;
    } else {
        endSheet(true);
        db.exec(QStringLiteral("UPDATE 员工调休单 SET 审核通过 = 1 WHERE 工号 IN ") + kLineStaff +
                    QStringLiteral(" AND 日期 >= ? AND 日期 <= ?"),
                {sheet->number, sheet->period.first, sheet->period.last});
        outcome = SheetDecisionOutcome::Approved;
    }
    tx.commit();
    return outcome;
}

QString SheetStepRow::resultText() const
{
    if (!decided())
        return {};
    return agreed ? QStringLiteral("同意") : QStringLiteral("不同意");
}

std::vector<SheetStepRow> SheetApprovalSteps(Database& db, const QString& sheetNumber)
{
    std::vector<SheetStepRow> out;
    for (const ApprovalTrailStep& t : ReadApprovalTrail(db, AttendanceSheetFlow(), sheetNumber)) {
        SheetStepRow s;
        s.id = t.id;
        s.stepNo = t.stepNo;
        s.deptCode = t.deptCode;
        s.deptName = withoutLineBreaks(t.deptName);
        s.postCode = t.postCode;
        s.approver = t.decider();
        s.decidedOn = t.decidedOn;
        s.agreed = IntegerOf(t.agreed) != 0;
        s.opinion = t.opinion;
        out.push_back(s);
    }
    return out;
}

QString ApproverSheet::text() const
{
    return month + u' ' + deptName + QStringLiteral("[编号:") + number + u']';
}

ApproverSheets SheetsForApprover(Database& db, const QString& deptCode, const QString& postCode, int year)
{
    const auto read = [&](const QString& open, const QString& order) {
        std::vector<ApproverSheet> out;
        const auto rows = db.rows(
            QStringLiteral("SELECT DISTINCT S.考勤表ID, S.考勤表编号, S.考勤年月, S.考勤部门编号, D.职能部门名称, S.按小时 "
                           "FROM 考勤表审批 A INNER JOIN 考勤表 S ON S.考勤表编号 = A.考勤表编号 "
                           "LEFT JOIN 职能部门new D ON D.职能部门编号 = S.考勤部门编号 "
                           "WHERE A.部门代号 = ? AND A.岗位代号 = ? AND S.考勤年月 >= ? AND S.考勤年月 <= ? AND A.审批日期 ") +
                open + QStringLiteral(" ORDER BY ") + order,
            {deptCode, postCode, QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) + QStringLiteral("01"),
             QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) + QStringLiteral("12")});
        for (const SqlRow& r : rows) {
            ApproverSheet s;
            s.sheetId = r.integer(u"考勤表ID");
            s.number = r.text(u"考勤表编号");
            s.month = r.text(u"考勤年月");
            s.deptCode = r.text(u"考勤部门编号");
            s.deptName = r.isNull(u"职能部门名称") ? s.deptCode : withoutLineBreaks(r.text(u"职能部门名称"));
            s.hoursSheet = r.integer(u"按小时") != 0;
            out.push_back(s);
        }
        return out;
    };
    ApproverSheets out;
    out.waiting = read(QStringLiteral("IS NULL"), QStringLiteral("S.考勤年月, S.考勤部门编号, S.考勤表编号"));
    out.decided = read(QStringLiteral("IS NOT NULL"), QStringLiteral("S.考勤年月 DESC, S.考勤部门编号, S.考勤表编号"));
    return out;
}

int TakeOverEnteredAttendance(Database& db, qint64 unitId, int year, int month, const AttendancePeriod& period)
{
    QVariantList params{QDateTime(period.first, QTime(0, 0)), QDateTime(period.last.addDays(1), QTime(0, 0)), unitId};
    const QString inForce = MembershipInForceCondition(year, month, params, QStringLiteral("M"));
    const auto found = db.rows(QStringLiteral("SELECT R.ID, R.CodeNo, R.时间, R.考勤项目编号, R.数量 FROM 考勤机数据 R "
                                                "WHERE R.考勤项目编号 IS NOT NULL AND R.考勤项目编号 <> '' AND R.读取 = 0 "
                                                "AND R.时间 >= ? AND R.时间 < ? AND EXISTS (SELECT 1 FROM 员工考勤部门设置 M "
                                                "WHERE M.员工编号 = R.CodeNo AND M.考勤ID = ? AND ") +
                                     inForce + QStringLiteral(") ORDER BY R.ID"),
                                 params);
    // Only the days this unit holds; another unit's days wait for its own sheet.
    QStringList staff;
    for (const SqlRow& r : found)
        staff << r.text(u"CodeNo");
    staff.removeDuplicates();
    const DayOwnership owners = LoadDayOwnership(db, staff, period.first, period.last);
    std::vector<SqlRow> records;
    std::vector<StaffDay> touched;
    for (const SqlRow& r : found) {
        const QDate day = r.dateTime(u"时间").date();
        const AttendanceMember* owner = owners.ownerOn(r.text(u"CodeNo"), day);
        if (!owner || owner->unitId != unitId)
            continue;
        records.push_back(r);
        touched.push_back({r.text(u"CodeNo"), day});
    }
    if (records.empty())
        return 0;

    std::map<QString, QString> units;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 考勤项目编号, 考勤方式 FROM 考勤项目")))
        units[r.text(u"考勤项目编号")] = r.text(u"考勤方式");

    Transaction tx(db);
    RequireDaysOpen(db, touched);
    // The day rows of the staff concerned over the period, with the items the clerk gave them.
    using Key = std::pair<QString, QDate>;
    std::map<Key, qint64> dayRows;
    std::map<qint64, std::set<QString>> keptCodes;
    {
        QVariantList p{unitId, period.first, period.last};
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT R.ID, R.工号, R.考勤日期 FROM 考勤机数据匹配信息 R WHERE R.工号 IN "
                                                      "(SELECT 员工编号 FROM 员工考勤部门设置 WHERE 考勤ID = ?) "
                                                      "AND R.考勤日期 >= ? AND R.考勤日期 <= ?"),
                                       p))
            dayRows[{r.text(u"工号"), r.date(u"考勤日期")}] = r.integer(u"ID");
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT I.匹配ID, I.考勤项目代号, I.情况说明 FROM 考勤机数据匹配信息详细 I "
                                                      "INNER JOIN 考勤机数据匹配信息 R ON R.ID = I.匹配ID WHERE R.工号 IN "
                                                      "(SELECT 员工编号 FROM 员工考勤部门设置 WHERE 考勤ID = ?) "
                                                      "AND R.考勤日期 >= ? AND R.考勤日期 <= ?"),
                                       p))
            if (r.text(u"情况说明") != kEnteredDataRemark)
                keptCodes[r.integer(u"匹配ID")].insert(r.text(u"考勤项目代号"));
    }

    std::set<qint64> cleared;
    std::map<qint64, std::set<QString>> written;
    for (const SqlRow& r : records) {
        const QString staffNo = r.text(u"CodeNo");
        const QDate day = r.dateTime(u"时间").date();
        qint64& dayId = dayRows[{staffNo, day}];
        if (dayId == 0)
            dayId = db.insert(QStringLiteral("INSERT INTO 考勤机数据匹配信息 (工号, 考勤日期, 考勤年月, 已处理, 情况说明) "
                                             "VALUES (?, ?, ?, 0, ?)"),
                              {staffNo, day, day.toString(QStringLiteral("yyyyMM")), kEnteredDataRemark});
        if (cleared.insert(dayId).second)
            db.exec(QStringLiteral("DELETE FROM 考勤机数据匹配信息详细 WHERE 匹配ID = ? AND 情况说明 = ?"),
                    {dayId, kEnteredDataRemark});
        const QString code = r.text(u"考勤项目编号");
        // The first record of a day and item counts; an item the clerk gave the day stays.
        if (!keptCodes[dayId].contains(code) && written[dayId].insert(code).second)
            db.exec(QStringLiteral("INSERT INTO 考勤机数据匹配信息详细 (匹配ID, 考勤项目代号, 数量, 单位, 签发调休单, 情况说明) "
                                   "VALUES (?, ?, ?, ?, 0, ?)"),
                    {dayId, code, r.value(u"数量"), units[code], kEnteredDataRemark});
        db.exec(QStringLiteral("UPDATE 考勤机数据 SET 读取 = 1 WHERE ID = ?"), {r.integer(u"ID")});
    }
    tx.commit();
    return static_cast<int>(records.size());
}
