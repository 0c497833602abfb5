// A move dated into days of a closed March sheet, through the real writers, sheets and approval: the move
// refuses until the clerk goes on past that sheet; after it no employee-day is counted by two approved
// sheets and no sheet counting a day its line no longer holds is approved.
#include "small_company_fixture.h"

#include "attendance/ClosedSheets.h"
#include "shell/ClerkUser.h"

namespace {

const QString kStaff = QStringLiteral("1001");
const QDate kMoved(2024, 3, 20);

enum class Writer { Transfer, Resign, LeavePost };

struct ClosedCase {
    Writer writer;
    bool approvedFirst;  // March's K1 sheet approved before the move, else only submitted
};

std::string CaseName(const ::testing::TestParamInfo<ClosedCase>& info)
{
    const ClosedCase& c = info.param;
    const char* w = c.writer == Writer::Transfer ? "Transfer" : c.writer == Writer::Resign ? "Resign" : "LeavePost";
    return std::string(w) + (c.approvedFirst ? "IntoApproved" : "IntoSubmitted");
}

class ClosedDaysAfterMoves : public SmallCompany, public ::testing::WithParamInterface<ClosedCase> {
protected:
    // The unit's March sheet built and saved.
    AttendanceSheet saved(const QString& unit)
    {
        AttendanceSheet s = BuildMonthSheet(db(), units[unit], 2024, 3, false);
        SaveNewAttendanceSheet(db(), s, CurrentClerkUser());
        return s;
    }
    SheetStepDecision decision(const AttendanceSheet& s, bool agreed)
    {
        SheetStepDecision d;
        d.sheetId = s.sheetId;
        d.stepRowId = value(QStringLiteral("SELECT ID FROM 考勤表审批 WHERE 考勤表编号 = ? AND 审批日期 IS NULL"), {s.sheetNumber})
                          .toLongLong();
        d.deptCode = QStringLiteral("D1");
        d.postCode = QStringLiteral("P01");
        d.approverName = QStringLiteral("人事甲");
        d.opinion = agreed ? QString() : QStringLiteral("日期已变");
        d.on = today();
        d.agreed = agreed;
        return d;
    }
    void move(Writer w, const ClosedDaysConsent& consent)
    {
        switch (w) {
        case Writer::Transfer: {
            PostingOrder o;
            o.staffNo = kStaff;
            o.formPost = QStringLiteral("P11");
            o.newPost = QStringLiteral("P21");
            o.date = kMoved;
            o.attendThisMonth = false;
            o.payThisMonth = false;
            TransferPost(db(), o, TransferKind::Main, {QStringLiteral("H001"), GetServerDate()}, false, consent);
            break;
        }
        case Writer::Resign: {
            ResignationRequest r;
            r.recordId = value(QStringLiteral("SELECT ID FROM 员工档案 WHERE 工号 = ?"), {kStaff}).toLongLong();
            r.rowPost = QStringLiteral("P11");
            r.date = kMoved;
            r.category = QStringLiteral("辞职");
            r.attendThisMonth = false;
            r.payThisMonth = false;
            BrowserActor hr;
            hr.rights = BrowserRights::Hr;
            RecordResignation(db(), r, hr, consent);
            break;
        }
        case Writer::LeavePost:
            LeavePost(db(), CurrentClerkUser(), LeaveOrder{kStaff, QStringLiteral("P11"), kMoved, QStringLiteral("调离"), false},
                      consent);
            break;
        }
    }
    // Employee-days that two approved sheets count.
    int countedTwice()
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM (SELECT d.员工编号, d.日期 FROM 考勤表计入日期 d "
                                    "JOIN 考勤表 s ON s.考勤表编号 = d.考勤表编号 WHERE s.审批通过 = 1 "
                                    "GROUP BY d.员工编号, d.日期 HAVING COUNT(*) > 1) t"))
            .toInt();
    }
    int countedOn(const AttendanceSheet& s)
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM 考勤表计入日期 WHERE 考勤表编号 = ? AND 员工编号 = ?"), {s.sheetNumber, kStaff})
            .toInt();
    }
};

TEST_P(ClosedDaysAfterMoves, NoDayIsCountedTwiceAndNoStaleSheetIsApproved)
{
    const ClosedCase c = GetParam();
    organisation();
    hire(Hire{"1001", "赵一", "P11", "19850102", "2024-02-01"});
    attendanceSetUp();

    at(QDate(2024, 4, 2));
    AttendanceSheet first = saved(QStringLiteral("K1"));
    SubmitAttendanceSheet(db(), first.sheetId, CurrentClerkUser(), GetServerDate());
    if (c.approvedFirst)
        ASSERT_EQ(DecideAttendanceSheetStep(db(), decision(first, true)), SheetDecisionOutcome::Approved);
    ASSERT_EQ(countedOn(first), 31);

    // Called without its screen the writer refuses, naming the sheet; with the clerk's 是 it goes on.
    at(QDate(2024, 4, 3));
    QStringList named;
    try {
        move(c.writer, {});
        ADD_FAILURE() << "moved into closed days without a question";
    } catch (const ClosedDaysRefused& e) {
        named = e.closed().sheets;
        EXPECT_EQ(e.closed().approved.isEmpty(), !c.approvedFirst);
    }
    ASSERT_EQ(named.size(), 1);
    move(c.writer, ClosedDaysConsent{named});

    if (c.approvedFirst) {
        // The approved sheet keeps its days; no other sheet may count them.
        if (c.writer == Writer::Transfer) {
            AttendanceSheet second = saved(QStringLiteral("K2"));
            EXPECT_TRUE(messageOf([&] { SubmitAttendanceSheet(db(), second.sheetId, CurrentClerkUser(), GetServerDate()); })
                            .startsWith(QStringLiteral("以下日期已计入已审批的考勤表")));
        }
    } else {
        // The submitted sheet cannot be agreed any more: it is refused and March is built again.
        EXPECT_TRUE(messageOf([&] { DecideAttendanceSheetStep(db(), decision(first, true)); }).contains(QStringLiteral("不能同意")));
        ASSERT_EQ(DecideAttendanceSheetStep(db(), decision(first, false)), SheetDecisionOutcome::Refused);
        AttendanceSheet again = BuildMonthSheet(db(), units[QStringLiteral("K1")], 2024, 3, false);
        if (c.writer == Writer::Transfer) {
            SaveNewAttendanceSheet(db(), again, CurrentClerkUser());
            approveSheet(again.sheetId, again.sheetNumber);
            EXPECT_EQ(countedOn(again), 19);
        } else {
            EXPECT_TRUE(again.lines.empty()) << "his days left March's sheet";
        }
        if (c.writer == Writer::Transfer) {
            AttendanceSheet second = saved(QStringLiteral("K2"));
            approveSheet(second.sheetId, second.sheetNumber);
            EXPECT_EQ(countedOn(second), 12);
        }
    }
    EXPECT_EQ(countedTwice(), 0);
}

INSTANTIATE_TEST_SUITE_P(Writers, ClosedDaysAfterMoves,
                         ::testing::Values(ClosedCase{Writer::Transfer, false}, ClosedCase{Writer::Transfer, true},
                                           ClosedCase{Writer::Resign, false}, ClosedCase{Writer::Resign, true},
                                           ClosedCase{Writer::LeavePost, false}, ClosedCase{Writer::LeavePost, true}),
                         CaseName);

// A sheet's submission and the carry-over's move of a member into its month, on two connections at once:
// either the move lands first and the sheet counts the days the member holds then, or the sheet goes in
// first and the move, which no clerk allowed into its days, is refused.
TEST_F(SmallCompany, ASubmissionAndAMoveIntoItsMonthAtOnce)
{
    if (db().engine() != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "a race between two server connections";
    organisation();
    hire(Hire{"1001", "赵一", "P11", "19850102", "2024-02-01"});
    attendanceSetUp();
    at(QDate(2024, 4, 2));
    AttendanceSheet sheet = BuildMonthSheet(db(), units[QStringLiteral("K1")], 2024, 3, false);
    SaveNewAttendanceSheet(db(), sheet, CurrentClerkUser());
    const ClerkUser clerk = CurrentClerkUser();
    const QVariant row = value(QStringLiteral("SELECT ID FROM 员工考勤部门设置 WHERE 员工编号 = ?"), {kStaff});
    CarryOverContext moved;
    moved.staffNo = kStaff;
    moved.date = kMoved;
    moved.attendThisMonth = false;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        exec(QStringLiteral("DELETE FROM 考勤表审批"));
        exec(QStringLiteral("DELETE FROM 考勤表计入日期"));
        exec(QStringLiteral("UPDATE 考勤表 SET 提交日期 = NULL"));
        exec(QStringLiteral("DELETE FROM 员工考勤部门设置 WHERE ID <> ? AND 员工编号 = ?"), {row, kStaff});
        exec(QStringLiteral("UPDATE 员工考勤部门设置 SET 终止日期 = NULL WHERE ID = ?"), {row});
        const auto answers = onTwoWorkstations([&](Database& on, int ws) {
            if (ws == 0) {
                SubmitAttendanceSheet(on, sheet.sheetId, clerk, QDateTime(QDate(2024, 4, 2), QTime(9, 0)));
                return;
            }
            Transaction t(on);
            考勤位置变更(on, moved, QStringLiteral("P21"), QStringLiteral("P11"), QStringLiteral("主要岗位"));
            t.commit();
        });
        EXPECT_TRUE(answers[0].isEmpty()) << answers[0].toStdString();
        const int counted = value(QStringLiteral("SELECT COUNT(*) FROM 考勤表计入日期 WHERE 员工编号 = ?"), {kStaff}).toInt();
        if (answers[1].isEmpty()) {
            EXPECT_EQ(counted, 19) << "the sheet went in with the days he held after the move";
        } else {
            EXPECT_TRUE(answers[1].startsWith(QStringLiteral("员工1001自2024-03-20起的考勤已在已提交或已审批的考勤表中"))) << answers[1].toStdString();
            EXPECT_EQ(counted, 31);
            EXPECT_TRUE(value(QStringLiteral("SELECT 终止日期 FROM 员工考勤部门设置 WHERE ID = ?"), {row}).isNull());
        }
    }
}

} // namespace
