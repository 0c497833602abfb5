// Leavers put on their last month's roster afterwards: listed as new, added, and paid their own days by
// the month's payslip.
#include "payslip_fixture.h"

#include "payroll/PayrollRoster.h"

#include <set>

namespace {

class RosterLeavers : public PayslipTest {
protected:
    void SetUp() override
    {
        PayslipTest::SetUp();
        scope("T1", "D1", "C1", "01");
        db().exec("INSERT INTO 工资单类型对应岗位类别范围 (工资单类别, 岗位类别编号) VALUES ('T1', 'C2')");
        // L1 joined and left inside May; L2 left on May 3rd, before the clerk set the roster up on the 15th.
        leaver("L1", "P1", QDate(2024, 5, 6), QDate(2024, 5, 20));
        leaver("L2", "P2", QDate(2020, 1, 1), QDate(2024, 5, 3));
        // Left in April: not May's.
        leaver("L3", "P1", QDate(2020, 1, 1), QDate(2024, 4, 30));
    }

    void leaver(const QString& staffNo, const QString& post, const QDate& hired, const QDate& left)
    {
        employee(staffNo, staffNo);
        db().exec("UPDATE 员工档案 SET 入职日期 = ?, 离职日期 = ? WHERE 工号 = ?", {hired, left, staffNo});
        db().exec("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期, 离岗日期) VALUES (?, ?, 1, ?, ?)",
                  {post, staffNo, hired, left});
    }
    static std::set<QString> staffOf(const std::vector<RosterMember>& list)
    {
        std::set<QString> out;
        for (const RosterMember& m : list)
            out.insert(m.staffNo);
        return out;
    }
    const QDate today{2024, 5, 15};
    const PayMonth mayMonth = PayMonth::Of(QDate(2024, 5, 1));
};

TEST_F(RosterLeavers, AreListedAddedAndPaidTheirOwnDays)
{
    const std::vector<NewEmployee> fresh = LoadNewEmployees(db(), "T1", mayMonth, NewEmployeeOrder::StaffNo);
    std::set<QString> listed;
    for (const NewEmployee& e : fresh)
        listed.insert(e.staffNo);
    ASSERT_EQ(listed, (std::set<QString>{"L1", "L2"})) << "everyone who held a post on a day of May, and only them";

    const std::vector<qint64> ids = AddToRoster(db(), {"T1", today, false}, fresh, clerk(), today);
    ASSERT_EQ(ids.size(), 2u);
    for (size_t i = 0; i < ids.size(); ++i) {
        ASSERT_NE(ids[i], 0) << fresh[i].staffNo.toStdString();
        const SqlRow m = *db().row("SELECT 开始日期, 终止日期 FROM 工资单类型对应员工 WHERE 对应ID = ?", {ids[i]});
        // Each membership lies within the days he held the post, and ends with it.
        if (fresh[i].staffNo == "L1") {
            EXPECT_EQ(m.date(u"开始日期"), today);
            EXPECT_EQ(m.date(u"终止日期"), QDate(2024, 5, 20));
        } else {
            EXPECT_EQ(m.date(u"开始日期"), QDate(2024, 5, 1));
            EXPECT_EQ(m.date(u"终止日期"), QDate(2024, 5, 3));
        }
    }
    // May's roster holds them (nothing left to stop); June's knows them no more.
    const RosterLists mayLists = LoadRosterLists(db(), "T1", mayMonth);
    EXPECT_EQ(staffOf(mayLists.roster), (std::set<QString>{"L1", "L2"}));
    EXPECT_TRUE(mayLists.departed.empty());
    EXPECT_TRUE(mayLists.newcomers.empty());
    const RosterLists june = LoadRosterLists(db(), "T1", PayMonth::Of(QDate(2024, 6, 1)));
    EXPECT_TRUE(june.roster.empty() && june.departed.empty() && june.newcomers.empty());

    // A structure paying 100 a day attended ([0000]); the approved sheet holds each one's own days.
    db().exec("INSERT INTO 工资项目对应考勤项目 (结构编号, 工资项目编号, 考勤项目编号, 设定公式, 精度) VALUES ('S9', '201', '0000', '100', '分')");
    for (qint64 id : ids) {
        db().exec("UPDATE 工资单类型对应员工 SET 工资结构 = 'S9 日薪' WHERE 对应ID = ?", {id});
        items(id, {{"201", "出勤工资", 0, "", "分", true, true, false, false}}, "202405");
    }
    const QString sheetNo = sheet(true);
    quantity(sheetNo, "L1", "P1", "A1", 0, 11);
    quantity(sheetNo, "L2", "P2", "A1", 0, 2);

    PayslipCalculator calc(db());
    const auto built = calc.Build(request(may()));
    EXPECT_FALSE(built.stopped);
    for (const auto& p : built.problems)
        ADD_FAILURE() << p.Text().toStdString();
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_DOUBLE_EQ(amountOf(rowOf(calc.sheet(), ids[i]), "201"), fresh[i].staffNo == "L1" ? 1100 : 200)
            << fresh[i].staffNo.toStdString();
}

TEST_F(RosterLeavers, AMembershipStartsNeitherBeforeTheHoldingNorAfterItEnded)
{
    const std::vector<NewEmployee> fresh = LoadNewEmployees(db(), "T1", mayMonth, NewEmployeeOrder::StaffNo);
    ASSERT_EQ(fresh.size(), 2u);
    // Chosen start before L1 joined: his post's first day. After both left: L1 from his first day, L2
    // from the first of his leave month.
    struct Case {
        QDate chosen;
        QDate l1Start;
        QDate l2Start;
    };
    for (const Case& c : {Case{QDate(2024, 5, 1), QDate(2024, 5, 6), QDate(2024, 5, 1)},
                          Case{QDate(2024, 5, 25), QDate(2024, 5, 6), QDate(2024, 5, 1)}}) {
        db().exec("DELETE FROM 工资单类型对应员工");
        const std::vector<qint64> ids = AddToRoster(db(), {"T1", c.chosen, false}, fresh, clerk(), today);
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(DateOf(db().scalar("SELECT 开始日期 FROM 工资单类型对应员工 WHERE 对应ID = ?", {ids[i]})),
                      fresh[i].staffNo == "L1" ? c.l1Start : c.l2Start)
                << fresh[i].staffNo.toStdString() << " chosen " << c.chosen.toString().toStdString();
    }
    // Added once: a second adding finds the holdings paid for May.
    for (qint64 id : AddToRoster(db(), {"T1", today, false}, fresh, clerk(), today))
        EXPECT_EQ(id, 0);
}

} // namespace
