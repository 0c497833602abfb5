// A saved day sheet of March 2024 for group K1 (clerk post P1 of department D1) with the lines of its
// members E1 and E2 on post P9; E3 is not on the sheet, a member of group K3, which keeps no sheet.
// Approver posts: H1 heads D1 (held by E9), A1 and A3 of D2.
#pragma once

#include "matching_fixture.h"

#include "timesheets/AttendanceSheets.h"
#include "timesheets/SheetApproval.h"

#include "attendance/ApprovedDays.h"

// The helpers write rows directly with SQL, so the lines made by saveSheet carry neither a
// membership row id nor saved days. submit adds the saved days just before it hands the sheet
// over. Arguments left at 0 stand for the fixture's own group or sheet.
class SheetApprovalTest : public MatchingTest {
protected:
    void SetUp() override
    {
        MatchingTest::SetUp();
        SetCurrentUserStrings({QStringLiteral("K001"), QStringLiteral("考勤员"), QStringLiteral("D1"), QStringLiteral("一部"),
                               QStringLiteral("P1"), QStringLiteral("考勤岗")});
        dept("D1", "一部");
        // The name holds a line break inside it; the submission test expects it back as 二部 on one
        // line.
        dept("D2", "二\r\n部");
        post("P1", "D1", "K001", 0);
        post("H1", "D1", "E9", 1);
        post("A1", "D2", "E8", 0);
        post("A3", "D2", "", 0);
        post("P9", "D1", "", 0);
        for (const char* no : {"E1", "E2", "E3", "E8", "E9", "K001"})
            staff(no);
        // The group's id must be known before the members and the sheet are stored, since member
        // and saveSheet fall back on unitId.
        unitId = unit();
        for (const char* no : {"E1", "E2"})
            member(no);
        const qint64 k3 = db().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, 开始日期, "
                                                     "考勤截止日期) VALUES ('K3', '三组', 'D1', '一部', ?, 0)"),
                                      {QDate(2020, 1, 1)}, QStringLiteral("考勤ID"));
        member("E3", QDate(2023, 1, 1), {}, k3);
        sheetId = saveSheet("00000001", "202403", {"E1", "E2"});
    }

    void dept(const QString& code, const QString& name)
    {
        db().exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称) VALUES (?, ?)"), {code, name});
    }
    void post(const QString& code, const QString& deptCode, const QString& holder, int head)
    {
        // An empty holder is stored as NULL, which makes the post vacant, as A3 is.
        db().exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 部门主管, 工号) "
                                 "VALUES (?, 1, ?, ?, ?, ?)"),
                  {code, code + QStringLiteral("岗"), deptCode, head, holder.isEmpty() ? QVariant() : QVariant(holder)});
    }
    void staff(const QString& no)
    {
        db().exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别) VALUES (?, ?, '正式')"),
                  {no, QStringLiteral("员工") + no});
    }
    // A main post P9 of D1 in the unit (K1 unless given).
    void member(const QString& no, const QDate& start = QDate(2023, 1, 1), const QVariant& end = {}, qint64 unit = 0)
    {
        // An end date left out is stored as NULL, so the membership stays open. A unit of 0 means
        // K1.
        db().exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期, 终止日期) "
                                 "VALUES (?, 'D1', 'P9', ?, '主要岗位', ?, ?)"),
                  {unit ? unit : unitId, no, start, end});
    }
    void pathStep(int no, const QString& deptCode, const QString& postCode)
    {
        // The step belongs to K1's path. Numbers may leave gaps, as the test with steps 1 and 3
        // does.
        db().exec(QStringLiteral("INSERT INTO 考勤表审批路径设置 (考勤ID, 序号, 部门编号, 岗位编号) VALUES (?, ?, ?, ?)"),
                  {unitId, no, deptCode, postCode});
    }
    qint64 saveSheet(const QString& number, const QString& month, const QStringList& staffNos, int hours = 0)
    {
        // The serial number is the sheet number read as an integer, so 00000002 gives 2 and the
        // number has to be all digits.
        const qint64 id = db().insert(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤部门编号, 考勤年月, 考勤员, 流水号, 按小时) "
                                                     "VALUES (?, ?, 'D1', ?, '考勤员', ?, ?)"),
                                      {number, unitId, month, number.toInt(), hours}, QStringLiteral("考勤表ID"));
        for (const QString& no : staffNos)
            db().exec(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 部门编号, 岗位编号) VALUES (?, ?, 'D1', 'P9')"),
                      {number, no});
        return id;
    }
    void scheduleDay(const QString& no, const QDate& day)
    {
        // Dates are kept as text here: 2024-03-04 becomes 20240304, with 20240304 08:00 and
        // 20240304 17:00 as the times. The row starts unmarked.
        db().exec(QStringLiteral("INSERT INTO 员工工作时间表 (工号, 日期, 上班时间, 下班时间, 休假, 审批) VALUES (?, ?, ?, ?, 0, 0)"),
                  {no, day.toString(QStringLiteral("yyyyMMdd")), day.toString(QStringLiteral("yyyyMMdd 08:00")),
                   day.toString(QStringLiteral("yyyyMMdd 17:00"))});
    }
    int marked(const QString& no, const QDate& day)
    {
        // The query selects the mark itself, so the result is 0 or 1 for the day and not a number
        // of rows.
        return count(QStringLiteral("SELECT 审批 FROM 员工工作时间表 WHERE 工号 = ? AND 日期 = ?"),
                     {no, day.toString(QStringLiteral("yyyyMMdd"))});
    }
    // Lines stored here without saved days were saved holding the days they hold at their submission.
    void recordSavedDays(qint64 id)
    {
        // A sheet that is gone or already submitted is left alone, so that the submission itself
        // gives the refusal a test expects.
        const std::optional<StoredSheet> s = LoadStoredSheet(db(), id);
        if (!s || s->submitted)
            return;
        std::vector<QDate> days;
        for (QDate d = s->period.first; d <= s->period.last; d = d.addDays(1))
            days.push_back(d);
        Transaction tx(db());
        // Lines that already have saved days are skipped. A test can therefore save a sheet,
        // change the memberships and have the submission meet the older days.
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT l.详细ID, l.成员ID, l.员工编号, l.岗位编号 FROM 考勤表详细 l WHERE l.考勤表编号 = ? "
                                                        "AND NOT EXISTS (SELECT 1 FROM 考勤表保存日期 d WHERE d.详细ID = l.详细ID)"),
                                         {s->number})) {
            const QString staffNo = r.text(u"员工编号");
            // Ownership is read as it stands at this call, so a test's order of moving an employee
            // and submitting decides which days are recorded.
            const DayOwnership owners = LoadDayOwnership(db(), {staffNo}, s->period.first, s->period.last);
            const ApprovedSheetDays approved = LoadApprovedSheetDays(db(), {staffNo}, s->period.first, s->period.last, s->number);
            const DaySet held = LineDays(owners, approved, r.integer(u"成员ID"), s->unitId, staffNo, r.text(u"岗位编号"), days);
            // One line is passed at a time, so the callback needs only the day and ignores the
            // line's index.
            InsertSavedDays(db(), {r.integer(u"详细ID")}, s->period.first, s->period.last,
                            [&](size_t, const QDate& d) { return held.count(d) > 0; });
        }
        tx.commit();
    }
    // The days the sheet's lines counted at submission, from their runs.
    std::set<QDate> countedDays(const QString& number)
    {
        std::set<QDate> out;
        // Both ends of a run count: 2024-03-26 to 2024-03-31 gives six days.
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT 起始日期, 终止日期 FROM 考勤表计入日期 WHERE 考勤表编号 = ?"), {number}))
            for (QDate d = r.date(u"起始日期"); d <= r.date(u"终止日期"); d = d.addDays(1))
                out.insert(d);
        return out;
    }
    SheetSubmission submit(qint64 id = 0)
    {
        // This commits on its own before the submission, so the saved days stay stored even when
        // the submission is refused.
        recordSavedDays(id ? id : sheetId);
        return SubmitAttendanceSheet(db(), id ? id : sheetId, CurrentClerkUser(), now());
    }
    QDateTime now() const { return QDateTime(today, QTime(10, 0)); }
    qint64 openStep(const QString& number = QStringLiteral("00000001"))
    {
        // A step is open while it has no decision date. With no open step the result is 0.
        return db().scalar(QStringLiteral("SELECT ID FROM 考勤表审批 WHERE 考勤表编号 = ? AND 审批日期 IS NULL"), {number}).toLongLong();
    }
    SheetStepDecision decision(const QString& deptCode, const QString& postCode, bool agreed, const QString& opinion = {})
    {
        // The decision takes the fixture's sheet and whatever step is open on 00000001 at this
        // moment. For another sheet both sheetId and stepRowId must be replaced.
        SheetStepDecision d;
        d.sheetId = sheetId;
        d.stepRowId = openStep();
        d.deptCode = deptCode;
        d.postCode = postCode;
        d.approverName = QStringLiteral("审批者");
        d.opinion = opinion;
        d.on = QDate(2024, 4, 2);
        d.agreed = agreed;
        return d;
    }
    std::vector<int> steps(const QString& number = QStringLiteral("00000001"))
    {
        std::vector<int> out;
        // Ordering by ID gives the steps in the order they were opened, which is what the tests
        // compare.
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT 审批环节序号 FROM 考勤表审批 WHERE 考勤表编号 = ? ORDER BY ID"), {number}))
            out.push_back(static_cast<int>(r.integer(u"审批环节序号")));
        return out;
    }
    QString sheetState(qint64 id = 0)
    {
        // The state is not stored as such: it is worked out from the two dates and the passed
        // flag.
        const auto r = db().row(QStringLiteral("SELECT 提交日期, 审批日期, 审批通过 FROM 考勤表 WHERE 考勤表ID = ?"), {id ? id : sheetId});
        return SheetStateText(r->dateTime(u"提交日期"), r->dateTime(u"审批日期"), r->integer(u"审批通过") != 0);
    }

    qint64 unitId = 0;
    // submit and decision aim at this sheet unless told otherwise, so a test may point it
    // elsewhere for a while.
    qint64 sheetId = 0;
};
