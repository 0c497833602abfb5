// A sheet saved before a move is paid only for the days its figures count: the office's March sheet was
// saved with 3001 for the whole month, then he moved to the workshop on the 15th (nothing asked of a sheet
// only saved). Submitted as stored it is refused; submitted answering 是 it counts his days to the 14th;
// the workshop's sheet counts the rest, and March's payslip pays his 21 working days once.
#include "small_company_fixture.h"

#include "attendance/ApprovedDays.h"

namespace {

class DaysPaidOnce : public SmallCompany {
protected:
    void transfer(const QString& staffNo, const QString& from, const QString& to, const QDate& day)
    {
        const PostingOrder o = untickedTransfer(staffNo, from, to, day);
        EXPECT_FALSE(TransferClosedDays(db(), o).any());
        TransferPost(db(), o, TransferKind::Main, {QStringLiteral("H001"), GetServerDate()}, false);
    }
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
    transfer(QStringLiteral("3001"), QStringLiteral("P11"), QStringLiteral("P21"), QDate(2024, 3, 15));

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

// The workshop's March sheet saved on the 12th, then each writer of who holds a day changes 3001's days
// there (nothing asked of a sheet only saved). Submitted as stored, the sheet is refused naming him; answered
// 是, his line is computed again over the days it holds and goes in counting exactly the days its figures
// count; 3002's line is untouched.
TEST_F(DaysPaidOnce, EveryWriterOfDaysBeforeTheSubmissionMakesTheStoredFiguresRefused)
{
    const auto memberRow = [&](const char* staffNo) {
        return value(QStringLiteral("SELECT ID FROM 员工考勤部门设置 WHERE 员工编号 = ? AND 终止日期 IS NULL"), {QString::fromLatin1(staffNo)})
            .toLongLong();
    };
    struct Case {
        const char* what;
        std::function<void()> write;
    };
    const std::vector<Case> cases{
        {"a membership start moved to the 10th", [&] { SetMemberStart(db(), memberRow("3001"), QDate(2024, 3, 10)); }},
        {"a membership ended on the 20th", [&] { EndMembers(db(), {memberRow("3001")}, QDate(2024, 3, 20)); }},
        {"a membership deleted", [&] { DeleteMember(db(), memberRow("3001")); }},
        {"a resignation on the 15th",
         [&] {
             ResignationRequest r;
             r.recordId = value(QStringLiteral("SELECT ID FROM 员工档案 WHERE 工号 = '3001'")).toLongLong();
             r.rowPost = QStringLiteral("P21");
             r.date = QDate(2024, 3, 15);
             r.category = QStringLiteral("辞职");
             BrowserActor hr;
             hr.rights = BrowserRights::Hr;
             RecordResignation(db(), r, hr, GetServerDate());
         }},
        {"a transfer to the office on the 15th",
         [&] { transfer(QStringLiteral("3001"), QStringLiteral("P21"), QStringLiteral("P13"), QDate(2024, 3, 15)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        organisation();
        attendanceSetUp();
        payrollSetUp();
        setUpFrom = QStringLiteral("2024-02-01");
        for (const auto& [no, name, post] : {std::tuple{"3001", "赵一", "P21"}, std::tuple{"3002", "赵二", "P22"}}) {
            hire(Hire{no, name, post, "19900101", "2024-02-01"});
            paySetUp(QString::fromLatin1(no), QString::fromLatin1(post), QStringLiteral("5000"), false, QString(), QString());
        }
        at(QDate(2024, 3, 12));
        AttendanceSheet s = BuildMonthSheet(db(), units[QStringLiteral("K2")], 2024, 3, false);
        ASSERT_EQ(s.lines.size(), 2u);
        SaveNewAttendanceSheet(db(), s, CurrentClerkUser(), today());
        c.write();

        at(QDate(2024, 4, 1));
        const QString refused = messageOf([&] { SubmitAttendanceSheet(db(), s.sheetId, CurrentClerkUser(), GetServerDate()); });
        EXPECT_TRUE(refused.contains(QStringLiteral("\n3001 赵一：2024-03-"))) << refused.toStdString();
        EXPECT_FALSE(refused.contains(QStringLiteral("3002"))) << refused.toStdString();

        AttendanceSheet opened = OpenAttendanceSheet(db(), s.sheetId, false);
        RecountSheetLines(db(), opened);
        SaveOpenAttendanceSheet(db(), opened, CurrentClerkUser(), today());
        approveSheet(s.sheetId, s.sheetNumber);
        // Each line's 出勤天数 are the working days among the days it counted.
        for (const SqlRow& l : db().rows(QStringLiteral("SELECT 详细ID, 员工编号, 出勤天数 FROM 考勤表详细 WHERE 考勤表编号 = ?"), {s.sheetNumber})) {
            int working = 0;
            for (const SqlRow& r : db().rows(QStringLiteral("SELECT 起始日期, 终止日期 FROM 考勤表计入日期 WHERE 详细ID = ?"), {l.integer(u"详细ID")}))
                for (QDate d = r.date(u"起始日期"); d <= r.date(u"终止日期"); d = d.addDays(1))
                    working += Weekend(d) ? 0 : 1;
            EXPECT_DOUBLE_EQ(l.number(u"出勤天数"), working) << l.text(u"员工编号").toStdString();
            if (l.text(u"员工编号") == QStringLiteral("3002")) {
                EXPECT_EQ(working, 21);
            }
        }
    }
}

} // namespace
