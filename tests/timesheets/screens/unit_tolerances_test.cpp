// A sheet's days are matched with the tolerances of the sheet's own group's department, whoever opens the
// screen: the group's clerk, a clerk with the HR right from another department or the super user.
#include "screen_controls.h"
#include "sheet_fixture.h"

#include "timesheets/DayResults.h"
#include "timesheets/screens/MatchingScreen.h"
#include "shell/Rights.h"
#include "platform/screens/MainConnection.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {

// What a day came to: the screen's record and the stored row.
struct DayFigures {
    int status = -1;
    double late = 0;
    double early = 0;
    double overtime = 0;
    int storedStatus = -1;
    double storedOvertime = 0;
    bool operator==(const DayFigures&) const = default;
};

std::ostream& operator<<(std::ostream& os, const DayFigures& f)
{
    return os << "status " << f.status << " late " << f.late << " early " << f.early << " overtime " << f.overtime
              << " stored " << f.storedStatus << "/" << f.storedOvertime;
}

class UnitTolerancesTest : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        unitId = unit();
        for (int d : {2, 3, 9, 10})
            holiday(202403, d);
        org(QStringLiteral("D1"), QStringLiteral("P1"));
        org(QStringLiteral("D2"), QStringLiteral("P9"));
        person(QStringLiteral("A"), QStringLiteral("甲"));
        member(unitId, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P1"), {});
        // The group's department: five minutes' grace, an hour early or late is no overtime.
        const std::pair<const char*, double> own[] = {{"迟到", 5}, {"早退", 5}, {"早到", 1}, {"晚退", 1}, {"休息", 1}};
        for (const auto& [item, value] : own)
            tolerance(QStringLiteral("D1"), QString::fromUtf8(item), value);
        // The HR clerk's own department is far more lenient.
        for (const char* item : {"迟到", "早退"})
            tolerance(QStringLiteral("D2"), QString::fromUtf8(item), 30);
        db().exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES (?, 'D2', 'P9')"), {kRightHr});
        for (int d = 4; d <= 7; ++d)
            shift(QStringLiteral("A"), QDate(2024, 3, d), QStringLiteral("08:00"), QStringLiteral("17:00"));
        const auto punches = [this](int day, QTime in, QTime out) {
            punch(QStringLiteral("A"), QDateTime(QDate(2024, 3, day), in));
            punch(QStringLiteral("A"), QDateTime(QDate(2024, 3, day), out));
        };
        punches(4, QTime(7, 55), QTime(17, 5));   // a normal day
        punches(5, QTime(8, 20), QTime(17, 0));   // 20 minutes late: 15 beyond the grace
        punches(6, QTime(8, 0), QTime(16, 50));   // 10 minutes early: 5 beyond
        punches(7, QTime(7, 55), QTime(19, 30));  // 150 minutes late out: 1.5 h overtime
    }

    // The month's sheet built and matched on the screen by whoever is logged in; the figures of the 4th to
    // the 7th.
    std::map<int, DayFigures> matchedOnTheScreen()
    {
        frm考勤表 form;
        form.resize(1000, 720);
        form.show();
        auto* units = control<QComboBox>(&form, "Combo2");
        EXPECT_EQ(units->currentData().toLongLong(), unitId);
        control<QPushButton>(&form, "Command4")->click();
        control<QPushButton>(&form, "Command2")->click();
        control<QPushButton>(&form, "Command3")->click();
        control<QRadioButton>(&form, "Option3_0")->setChecked(true);
        dialogs().answer(MsgResult::Yes);
        dialogs().answer(MsgResult::Yes);  // the 1st to the 3rd have no schedule row: named, matched all the same
        QTest::mouseClick(control<QToolButton>(&form, "Label7_1"), Qt::LeftButton);
        EXPECT_EQ(dialogs().messages().size(), 2) << dialogs().messages().join(u'|').toStdString();
        EXPECT_TRUE(dialogs().lastMessage().startsWith(QStringLiteral("以下员工在本考勤表中的日期没有排班")));
        std::map<int, DayFigures> out;
        const AttendanceSheet& s = form.sheet();
        EXPECT_EQ(s.lines.size(), 1u);
        if (s.lines.empty())
            return out;
        for (int d = 4; d <= 7; ++d) {
            const DayRecord& r = s.lines.front().days[static_cast<size_t>(d - 1)];
            DayFigures f{r.status, r.lateMinutes, r.earlyLeaveMinutes, r.overtimeHours};
            const auto row = db().row(QStringLiteral("SELECT 考勤情况, 加班时数 FROM 考勤机数据匹配信息 WHERE 工号 = 'A' AND 考勤日期 = ?"),
                                      {QDate(2024, 3, d)});
            EXPECT_TRUE(row.has_value()) << d;
            if (row) {
                f.storedStatus = static_cast<int>(row->integer(u"考勤情况"));
                f.storedOvertime = row->number(u"加班时数");
            }
            out[d] = f;
        }
        return out;
    }

    qint64 unitId = 0;
};

TEST_F(UnitTolerancesTest, TheSameUnitMatchedByAnyoneGivesTheFiguresOfItsOwnDepartment)
{
    const std::map<int, DayFigures> expected{
        {4, {kDayNormal, 0, 0, 0, kDayNormal, 0}},
        {5, {kDayLateOrEarly, 15, 0, 0, kDayLateOrEarly, 0}},
        {6, {kDayLateOrEarly, 0, 5, 0, kDayLateOrEarly, 0}},
        {7, {kDayOvertime, 0, 0, 1.5, kDayOvertime, 1.5}},
    };
    struct Who {
        const char* name;
        std::function<void()> login;
    };
    const Who users[] = {
        {"the group's own clerk", [] {
             SetCurrentUserStrings({QStringLiteral("K001"), QStringLiteral("考勤员"), QStringLiteral("D1"), QStringLiteral("一部"),
                                    QStringLiteral("P1"), QStringLiteral("考勤岗")});
             SetHrAuditRight(false);
         }},
        {"an HR clerk of another department", [this] {
             SetCurrentUserStrings({QStringLiteral("H001"), QStringLiteral("人事员"), QStringLiteral("D2"), QStringLiteral("二部"),
                                    QStringLiteral("P9"), QStringLiteral("人事岗")});
             SetHrAuditRight(LoadHrAuditRight(db(), CurrentClerkUser()));
             ASSERT_TRUE(HrAuditRight());
         }},
        {"the super user", [] {
             UseSuperUserLogin();
             SetHrAuditRight(false);
         }},
    };
    for (const Who& who : users) {
        SCOPED_TRACE(who.name);
        who.login();
        dialogs().clear();
        const auto figures = matchedOnTheScreen();
        for (const auto& [day, want] : expected) {
            ASSERT_TRUE(figures.count(day)) << day;
            EXPECT_EQ(figures.at(day), want) << "day " << day;
        }
    }
}

// The approver's view and a reopened sheet work out lateness with the group's tolerances too.
TEST_F(UnitTolerancesTest, AnOpenedSheetCarriesItsGroupsTolerances)
{
    AttendanceSheet built = BuildMonthSheet(db(), unitId, 2024, 3, false);
    RunMatching(db(), built, CurrentClerkUser(), MatchScope::All, today);
    SaveNewAttendanceSheet(db(), built, CurrentClerkUser(), GetServerDate().date());
    UseSuperUserLogin();
    AttendanceSheet opened = OpenAttendanceSheet(db(), built.sheetId, false);
    EXPECT_EQ(opened.tolerances.lateMinutes, 5);
    EXPECT_EQ(opened.tolerances.breakHours, 1);
    LoadDayResults(db(), opened);
    ASSERT_EQ(opened.lines.size(), 1u);
    EXPECT_EQ(opened.lines.front().days[4].lateMinutes, 15);
    EXPECT_EQ(opened.lines.front().days[5].earlyLeaveMinutes, 5);
}

} // namespace
