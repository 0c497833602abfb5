// A sheet saved before a move is paid only for the days its figures count: the office's March sheet was
// saved with 3001 for the whole month, then he moved to the workshop on the 15th (nothing asked of a sheet
// only saved). Submitted as stored it is refused; submitted answering 是 it counts his days to the 14th;
// the workshop's sheet counts the rest, and March's payslip pays his 21 working days once.
#include "small_company_fixture.h"

#include "attendance/ApprovedDays.h"

namespace {

class DaysPaidOnce : public SmallCompany {
};

TEST_F(DaysPaidOnce, ASheetSavedBeforeAMoveIsPaidForItsOwnDaysOnly)
{
    at(QDate(2024, 2, 20));
    organisation();
    attendanceSetUp();
    payrollSetUp();
    setUpFrom = QStringLiteral("2024-02-01");
    hire(Hire{"3001", "赵一", "P11", "19900101", "2024-02-01"});
    paySetUp(QStringLiteral("3001"), QStringLiteral("P11"), QStringLiteral("5000"), false, QString(), QString());

    at(QDate(2024, 3, 12));
    AttendanceSheet office = BuildMonthSheet(db(), units[QStringLiteral("K1")], 2024, 3, false);
    ASSERT_EQ(office.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(office.lines[0].attendance(), 21);
    SaveNewAttendanceSheet(db(), office, CurrentClerkUser(), today());

    at(QDate(2024, 3, 15));
    PostingOrder move;
    move.staffNo = QStringLiteral("3001");
    move.formPost = QStringLiteral("P11");
    move.newPost = QStringLiteral("P21");
    move.date = QDate(2024, 3, 15);
    move.note = QStringLiteral("调动");
    move.attendThisMonth = false;
    move.payThisMonth = false;
    EXPECT_FALSE(TransferClosedDays(db(), move).any());
    TransferPost(db(), move, TransferKind::Main, {QStringLiteral("H001"), GetServerDate()}, false);

    at(QDate(2024, 4, 1));
    // 否 to the save: the sheet as stored still counts his days from the 15th.
    EXPECT_EQ(messageOf([&] { SubmitAttendanceSheet(db(), office.sheetId, CurrentClerkUser(), GetServerDate()); }),
              QStringLiteral("考勤表%1保存后，以下员工的考勤日期已不是表中数字所计的日期，不能提交：\n"
                             "3001 赵一：2024-03-15至2024-03-31\n"
                             "请重新提交，并在“是否要保存202403月的考勤表？”时回答“是”，或者请重新生成该月的考勤表。")
                  .arg(office.sheetNumber));
    // 是: computed again over the days the line holds, saved with them, submitted and agreed.
    AttendanceSheet opened = OpenAttendanceSheet(db(), office.sheetId, false);
    RecountSheetLines(db(), opened);
    ASSERT_EQ(opened.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(opened.lines[0].attendance(), 10);
    SaveOpenAttendanceSheet(db(), opened, CurrentClerkUser(), today());
    approveSheet(office.sheetId, office.sheetNumber);

    AttendanceSheet workshop = BuildMonthSheet(db(), units[QStringLiteral("K2")], 2024, 3, false);
    ASSERT_EQ(workshop.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(workshop.lines[0].attendance(), 11);
    SaveNewAttendanceSheet(db(), workshop, CurrentClerkUser(), today());
    approveSheet(workshop.sheetId, workshop.sheetNumber);
    EXPECT_TRUE(ApprovedDaysCountedTwice(db(), QStringLiteral("202403")).empty());

    at(QDate(2024, 4, 5));
    PayslipCalculator calc(db());
    buildMarchPayslip(calc);
    const PayslipRow* row = rowOf(calc.sheet(), QStringLiteral("3001"));
    ASSERT_NE(row, nullptr);
    EXPECT_DOUBLE_EQ(amountOf(*row, "0002"), 21 * 20.0) << "餐补 20 a day attended, each day once";
}

} // namespace
