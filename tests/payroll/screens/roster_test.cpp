// The roster of a payslip type: its three lists for a month, adding, continuing and stopping, the types
// a post may handle, and the roster screen driven through its controls.
#include "payroll_fixture.h"

#include "payroll/PayHistoryViews.h"
#include "payroll/PayrollRoster.h"
#include "payroll/screens/RosterScreen.h"
#include "payroll/TaxSettings.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"
#include "support/DropDownKeys.h"
#include "support/UserSwitch.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

namespace {

class RosterTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        // Most of these departments are in the scope of T1, but D9 is not. "23" and "3" serve one
        // trap in the list test: staff "A1" in "23" and "A12" in "3" both read "A123" once number
        // and department are joined.
        for (const char* d : {"D1", "D2", "D9", "23", "3"})
            dept(d, QStringLiteral("部门") + d);
        type("T1");
        for (const char* d : {"D1", "D2", "23", "3"})
            db().exec("INSERT INTO 工资单类型对应部门范围 (工资单类型, 部门编号) VALUES ('T1', ?)", {d});
        db().exec("INSERT INTO 工资单类型对应岗位类别范围 (工资单类别, 岗位类别编号) VALUES ('T1', 'C1')");
        db().exec("INSERT INTO 工资单类型对应员工类别范围 (工资单类别, 员工类别编号) VALUES ('T1', '01')");
        ChangeCurrentUser({.staffNo = "C01", .deptCode = "D1", .postCode = "PC"});
        // The right 工资管理 goes to a department and post, not to a person. clerk() below names the
        // same pair, so calls made with it are allowed, while a pair such as D2 and PX is refused.
        db().exec("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('工资管理', 'D1', 'PC')");
    }
    void TearDown() override
    {
        ClearCurrentUser();
        PayrollTest::TearDown();
    }

    // An employee on a new post of the department; returns the holding.
    qint64 onPost(const QString& staffNo, const QString& postCode, const QString& deptCode, bool main = true,
                  const QString& category = QStringLiteral("正式工"))
    {
        // The employee is created on the first call. A second call for the same number adds
        // another post and ignores the category handed in. The post itself is created each time,
        // so its code has to be new.
        if (!db().scalar("SELECT 工号 FROM 员工档案 WHERE 工号 = ?", {staffNo}).isValid())
            employee(staffNo, QStringLiteral("员工") + staffNo, category);
        post(postCode, deptCode);
        return holding(postCode, staffNo, main);
    }
    // Writes a membership row directly, past the checks of AddToRoster, so tests can set up states
    // the program would refuse. The row says 正式工 and 主要岗位 whatever the employee and holding are,
    // which the departed test uses to tell a stored category from the current one.
    qint64 member(const QString& staffNo, const QString& postCode, const QString& deptCode, qint64 holdingId,
                  const QDate& start, const QVariant& end = QVariant(), const QString& type = QStringLiteral("T1"))
    {
        return db().insert("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 员工类别, 开始日期, 终止日期, "
                           "岗位情况, 岗位员工ID) VALUES (?, ?, ?, ?, '正式工', ?, ?, '主要岗位', ?)",
                           {type, deptCode, postCode, staffNo, start, end, holdingId}, QStringLiteral("对应ID"));
    }
    // Compares lists as sets, so a test states who is on a list without fixing its order. A person
    // listed twice would look the same as one listed once.
    static std::set<QString> staffOf(const std::vector<RosterMember>& list)
    {
        std::set<QString> out;
        for (const RosterMember& m : list)
            out.insert(m.staffNo);
        return out;
    }
    // For newcomers the post kind is added to the number, because one employee can be new on two
    // holdings, and both must appear.
    static std::set<QString> staffOf(const std::vector<NewEmployee>& list)
    {
        std::set<QString> out;
        for (const NewEmployee& m : list)
            out.insert(m.staffNo + QStringLiteral("/") + m.postKind);
        return out;
    }
    ClerkUser clerk() const { return {"D1", "PC", "C01"}; }
    // The working day handed to the functions under test. It lies in the middle of May, so that a
    // start on this day, on the 1st and on a later day can be told apart.
    const QDate today{2024, 5, 15};
    const PayMonth may = PayMonth::Of(QDate(2024, 5, 1));
};

TEST_F(RosterTest, TheSuperUserIsTheClerkHandedInNotTheLogin)
{
    const ClerkUser stranger{"D9", "PZ", "X9"};
    const ClerkUser superUser{QString(), QString(), SuperUserStaffNo(), true};
    UseSuperUserLogin();
    // The session belongs to the super user here, yet the clerk handed in has no right to T1, and
    // that decides. The second half turns it round: nobody is logged in, but the clerk carries the
    // super user mark.
    EXPECT_FALSE(MayHandlePayslipType(db(), "T1", stranger, today));
    ClearCurrentUser();
    EXPECT_TRUE(MayHandlePayslipType(db(), "T1", superUser, today));
}

TEST_F(RosterTest, EveryMembershipInForceIsOnTheRosterOrDepartedAndHoldersOffAnyRosterAreNew)
{
    // One employee per case. A running membership whose post, department and category fit goes on
    // the roster; one that no longer fits goes to the departed. A holding in scope without a
    // membership in force is new. E02 starts in June and is on none of May's lists.
    member("E01", "P01", "D1", onPost("E01", "P01", "D1"), QDate(2024, 1, 1));
    member("E02", "P02", "D1", onPost("E02", "P02", "D1"), QDate(2024, 6, 1));                     // starts next month
    member("E03", "P03", "D1", onPost("E03", "P03", "D1"), QDate(2023, 1, 1), QDate(2024, 4, 30));  // ended last month
    const qint64 leaving = onPost("E04", "P04", "D1");
    // The leave date lies in July, well after May, but the membership has no end. That is enough
    // for the departed list, which shows members who still have to be stopped or continued.
    db().exec("UPDATE 岗位员工new SET 离岗日期 = '2024-07-01' WHERE 岗位员工ID = ?", {leaving});
    member("E04", "P04", "D1", leaving, QDate(2024, 1, 1));
    onPost("E05", "P05", "D1", true);
    onPost("E05", "P06", "D2", false);
    // E06 is a 临时工, a category outside the type's scope, while the membership row says 正式工. He is
    // therefore listed as departed, and with the category from the row.
    member("E06", "P07", "D1", onPost("E06", "P07", "D1", true, QStringLiteral("临时工")), QDate(2024, 1, 1));
    // An end on May 1st still covers one day of May, so E07 is on May's roster. An end date is the
    // last day that counts.
    member("E07", "P08", "D1", onPost("E07", "P08", "D1"), QDate(2024, 1, 1), QDate(2024, 5, 1));   // ends inside May
    member("E08", "P09", "D1", onPost("E08", "P09", "D1"), QDate(2024, 1, 1), QDate(2024, 5, 31));
    member("E09", "P10", "D9", onPost("E09", "P10", "D9"), QDate(2024, 1, 1));                       // department out of scope
    // "A1" in "23" against "A12" in "3": the pairs are compared as pairs.
    onPost("A1", "P11", "23");
    member("A12", "P12", "3", onPost("A12", "P12", "3"), QDate(2024, 1, 1), QDate(2024, 5, 31));

    const RosterLists lists = LoadRosterLists(db(), "T1", may);
    EXPECT_EQ(staffOf(lists.roster), (std::set<QString>{"E01", "E07", "E08", "A12"}));
    EXPECT_EQ(staffOf(lists.departed), (std::set<QString>{"E04", "E06", "E09"}));
    EXPECT_EQ(staffOf(lists.newcomers), (std::set<QString>{"E03/主要岗位", "E05/主要岗位", "E05/兼职岗位", "A1/主要岗位"}));
    const auto e06 = std::find_if(lists.departed.begin(), lists.departed.end(), [](auto& m) { return m.staffNo == "E06"; });
    EXPECT_EQ(e06->category, QStringLiteral("正式工")) << "the departed list shows the category stored on the row";
    const auto e01 = std::find_if(lists.roster.begin(), lists.roster.end(), [](auto& m) { return m.staffNo == "E01"; });
    EXPECT_EQ(e01->postDeptCode, "D1");
    EXPECT_EQ(e01->postDeptName, QStringLiteral("部门D1"));

    // June: E07 and E08 are no longer paid; E02 has started.
    const RosterLists june = LoadRosterLists(db(), "T1", PayMonth::Of(QDate(2024, 6, 1)));
    // A12 ended on May 31st and is gone from June's roster as well.
    EXPECT_EQ(staffOf(june.roster), (std::set<QString>{"E01", "E02"}));
}

// Everyone who held a post on a day of the month is new until he is on a roster: leavers too, so that
// they can be paid their days; adding one ends his membership with his post.
TEST_F(RosterTest, LeaversOfTheMonthAreNewAndAddedUpToTheirLeaveDate)
{
    // One holding with the membership expected from it. The wanted start is May 15th. A later
    // joining day moves it forward, as for J7 to the 20th. If the holder left before the 15th, it
    // goes back to the 1st or to the joining day, whichever is later: J2 gets May 1st, J3 May
    // 10th.
    struct Case {
        const char* staffNo;
        QDate held, left;  // the holding; left invalid: still held
        QDate postEnded;   // the post's own end, invalid: none
        bool listed;
        QDate start, end;  // of the membership added with the start May 15th
    };
    const Case cases[] = {
        {"J1", QDate(2024, 5, 6), QDate(2024, 5, 20), {}, true, QDate(2024, 5, 15), QDate(2024, 5, 20)},  // joined and left
        {"J2", QDate(2020, 1, 1), QDate(2024, 5, 3), {}, true, QDate(2024, 5, 1), QDate(2024, 5, 3)},    // left before the 15th
        {"J3", QDate(2024, 5, 10), QDate(2024, 5, 12), {}, true, QDate(2024, 5, 10), QDate(2024, 5, 12)},
        {"J4", QDate(2020, 1, 1), QDate(2024, 5, 1), {}, true, QDate(2024, 5, 1), QDate(2024, 5, 1)},    // his last day the 1st
        {"J5", QDate(2020, 1, 1), QDate(2024, 5, 10), QDate(2024, 5, 10), true, QDate(2024, 5, 1), QDate(2024, 5, 10)},  // post closed
        {"J6", QDate(2020, 1, 1), QDate(2024, 4, 30), {}, false, {}, {}},                               // April's
        {"J7", QDate(2024, 5, 20), {}, {}, true, QDate(2024, 5, 20), {}},                                // joins later this month
        {"J8", QDate(2024, 6, 1), {}, {}, false, {}, {}},                                                // June's
    };
    for (const Case& c : cases) {
        const QString staffNo = QString::fromLatin1(c.staffNo);
        const qint64 h = onPost(staffNo, QStringLiteral("P") + staffNo, "D1");
        // onPost() has made the holding with its own dates, so the row is changed to those of the
        // case. An invalid date is written as NULL, meaning the post is still held.
        db().exec("UPDATE 岗位员工new SET 入岗日期 = ?, 离岗日期 = ? WHERE 岗位员工ID = ?",
                  {c.held, c.left.isValid() ? QVariant(c.left) : QVariant(), h});
        if (c.postEnded.isValid())
            db().exec("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = ?", {c.postEnded, QStringLiteral("P") + staffNo});
    }
    const std::vector<NewEmployee> fresh = LoadNewEmployees(db(), "T1", may, NewEmployeeOrder::StaffNo);
    std::set<QString> listed;
    for (const NewEmployee& e : fresh)
        listed.insert(e.staffNo);
    for (const Case& c : cases)
        EXPECT_EQ(listed.count(QString::fromLatin1(c.staffNo)), c.listed ? 1u : 0u) << c.staffNo;

    // The ids come back in the order of the employees handed in, with 0 for one that was not
    // added. The loop below relies on that when it pairs ids[i] with fresh[i].
    const std::vector<qint64> ids = AddToRoster(db(), {"T1", today, false}, fresh, clerk(), today);
    for (size_t i = 0; i < fresh.size(); ++i) {
        // The case is looked up by staff number, since J6 and J8 are missing from the list and the
        // positions no longer agree with the table.
        const Case& c = *std::find_if(std::begin(cases), std::end(cases),
                                      [&](const Case& x) { return fresh[i].staffNo == QString::fromLatin1(x.staffNo); });
        ASSERT_NE(ids[i], 0) << c.staffNo;
        const SqlRow m = *db().row("SELECT 开始日期, 终止日期 FROM 工资单类型对应员工 WHERE 对应ID = ?", {ids[i]});
        EXPECT_EQ(m.date(u"开始日期"), c.start) << c.staffNo;
        EXPECT_EQ(m.isNull(u"终止日期") ? QDate() : m.date(u"终止日期"), c.end) << c.staffNo;
    }
    // On May's roster, the leavers with nothing left to stop; no longer new; gone in June.
    const RosterLists lists = LoadRosterLists(db(), "T1", may);
    EXPECT_EQ(staffOf(lists.roster), (std::set<QString>{"J1", "J2", "J3", "J4", "J5", "J7"}));
    // The leavers were added with an end date, so nothing about them is left to decide and they do
    // not turn up as departed.
    EXPECT_TRUE(lists.departed.empty());
    EXPECT_TRUE(lists.newcomers.empty());
    const RosterLists june = LoadRosterLists(db(), "T1", PayMonth::Of(QDate(2024, 6, 1)));
    EXPECT_EQ(staffOf(june.roster), (std::set<QString>{"J7"}));
    EXPECT_TRUE(june.departed.empty());
    EXPECT_EQ(staffOf(june.newcomers), (std::set<QString>{"J8/主要岗位"}));
}

// Rows that end before they start (moves of one month) hold no day: no list shows them, and they keep
// nobody off the newcomers nor a holding from being added again.
TEST_F(RosterTest, ARowThatEndsBeforeItStartsIsOnNoListAndCountsForNothing)
{
    const qint64 inScope = onPost("E1", "P1", "D1");
    // Start May 20th and end May 10th: the row covers no day. E1 must still be offered as new,
    // although a row for his holding exists.
    member("E1", "P1", "D1", inScope, QDate(2024, 5, 20), QDate(2024, 5, 10));       // inside May
    member("E2", "P2", "D9", onPost("E2", "P2", "D9"), QDate(2024, 7, 1), QDate(2024, 5, 31));  // across months, out of scope
    member("E3", "P3", "D1", onPost("E3", "P3", "D1"), QDate(2024, 1, 1));
    const RosterLists lists = LoadRosterLists(db(), "T1", may);
    EXPECT_EQ(staffOf(lists.roster), (std::set<QString>{"E3"}));
    EXPECT_TRUE(lists.departed.empty());
    EXPECT_EQ(staffOf(lists.newcomers), (std::set<QString>{"E1/主要岗位"}));
    // Adding normally refuses a holding whose membership ended in the same month. The empty row
    // carries the end May 10th and would trigger that refusal if it were counted.
    const std::vector<qint64> ids = AddToRoster(db(), {"T1", today, false}, lists.newcomers, clerk(), today);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_NE(ids[0], 0) << "the row that holds no day is not the holding's last end";
    EXPECT_TRUE(EmployeeMembershipHistory(db(), "E2", {}).empty());
    // The one entry is the membership just added; the empty row is left out of the history, as it
    // is for E2.
    EXPECT_EQ(EmployeeMembershipHistory(db(), "E1", {}).size(), 1u);
}

TEST_F(RosterTest, NewEmployeeOrdersKeepTheSameRows)
{
    onPost("10", "P1", "D2");
    onPost("9", "P2", "D1");
    db().exec("UPDATE 员工档案 SET 姓名 = 'b' WHERE 工号 = '10'");
    db().exec("UPDATE 员工档案 SET 姓名 = 'a' WHERE 工号 = '9'");
    auto order = [&](NewEmployeeOrder o, const QString& dept = {}) {
        QStringList out;
        for (const NewEmployee& e : LoadNewEmployees(db(), "T1", may, o, dept))
            out << e.staffNo;
        return out.join(u',');
    };
    // "9" comes before "10", so staff numbers are not ordered as plain text, which would put "10"
    // first. Department, post and name are chosen to give the same order, and the last line
    // narrows the list to one department.
    EXPECT_EQ(order(NewEmployeeOrder::StaffNo), "9,10");
    EXPECT_EQ(order(NewEmployeeOrder::DeptAndPost), "9,10");
    EXPECT_EQ(order(NewEmployeeOrder::Name), "9,10");
    EXPECT_EQ(order(NewEmployeeOrder::Department, "D2"), "10");
}

TEST_F(RosterTest, AddingIsOnceForAHoldingEvenFromTwoConnections)
{
    onPost("E01", "P01", "D1");
    const std::vector<NewEmployee> fresh = LoadNewEmployees(db(), "T1", may, NewEmployeeOrder::Department);
    ASSERT_EQ(fresh.size(), 1u);
    const auto first = AddToRoster(db(), {"T1", QDate(2024, 5, 15), false}, fresh, clerk(), today);
    ASSERT_NE(first[0], 0);
    // Stands for another workstation that still holds the list read before the first adding. The
    // check has to be made against the table at the time of writing, as the stale list gives no
    // hint of it.
    const std::unique_ptr<Database> other = openSecondConnection();
    const auto second = AddToRoster(*other, {"T1", QDate(2024, 5, 20), false}, fresh, clerk(), today);
    EXPECT_EQ(second[0], 0) << "the holding already has a membership in force";
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单类型对应员工")), 1);
    const SqlRow row = *db().row("SELECT * FROM 工资单类型对应员工 WHERE 对应ID = ?", {first[0]});
    EXPECT_EQ(row.text(u"部门编号"), "D1");
    EXPECT_EQ(row.text(u"岗位情况"), QStringLiteral("主要岗位"));
    // Fields the clerk has not filled in are stored as NULL and not as empty text or 0. The tax
    // flag is the exception: it comes from the false in the request and is stored as 0.
    EXPECT_TRUE(row.isNull(u"单位名称") && row.isNull(u"对方账号") && row.isNull(u"划账金额") && row.isNull(u"工资结构"));
    EXPECT_EQ(row.integer(u"计税"), 0);

    // A holding whose membership ended this month is paid for it: it may come back from next month only.
    db().exec("UPDATE 工资单类型对应员工 SET 终止日期 = '2024-05-20'");
    // The membership ended on May 20th, so a new start on May 25th would give the holding two
    // memberships in one month. A start on June 1st is accepted.
    EXPECT_EQ(AddToRoster(db(), {"T1", QDate(2024, 5, 25), false}, fresh, clerk(), today)[0], 0);
    EXPECT_NE(AddToRoster(db(), {"T1", QDate(2024, 6, 1), false}, fresh, clerk(), today)[0], 0);

    // Without the right or a clerk post nothing is written.
    EXPECT_THROW(AddToRoster(db(), {"T1", QDate(2024, 7, 1), false}, fresh, {"D2", "PX", "X"}, today), AppError);
}

// A newcomer list read before another workstation moved one of them adds nobody and names him; read
// again, it adds the rest.
TEST_F(RosterTest, AListReadBeforeAMoveAddsNothingAndNamesTheEmployee)
{
    onPost("E01", "P01", "D1");
    const qint64 moved = onPost("E02", "P02", "D1");
    const std::vector<NewEmployee> fresh = LoadNewEmployees(db(), "T1", may, NewEmployeeOrder::StaffNo);
    ASSERT_EQ(fresh.size(), 2u);
    // The holding changes after the list was read, so what the list says about E02 is out of date.
    // E01 is untouched, but is not added either: the batch is written as a whole or not at all.
    db().exec("UPDATE 岗位员工new SET 离岗日期 = ? WHERE 岗位员工ID = ?", {QDate(2024, 5, 10), moved});
    const QString refusal = messageOf([&] { AddToRoster(db(), {"T1", QDate(2024, 5, 1), false}, fresh, clerk(), today); });
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("以下员工的岗位已被其他用户修改"))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("E02")) && !refusal.contains(QStringLiteral("E01"))) << refusal.toStdString();
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单类型对应员工")), 0);
    const std::vector<NewEmployee> again = LoadNewEmployees(db(), "T1", may, NewEmployeeOrder::StaffNo);
    const std::vector<qint64> ids = AddToRoster(db(), {"T1", QDate(2024, 5, 1), false}, again, clerk(), today);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0), 0);
    // After the second reading E02 is added with his leave date as the end, and E01 without one,
    // hence the single row with an end date.
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 终止日期 IS NOT NULL")), 1);
}

TEST_F(RosterTest, StoppingRefusesAnEndBeforeTheStartAndAnEndedMembership)
{
    // The membership starts on March 10th, so the 9th is the nearest date that has to be refused.
    const qint64 id = member("E01", "P01", "D1", onPost("E01", "P01", "D1"), QDate(2024, 3, 10));
    EXPECT_THROW(StopMembership(db(), id, QDate(2024, 3, 9), clerk(), today), AppError);
    StopMembership(db(), id, QDate(2024, 5, 31), clerk(), today);
    EXPECT_EQ(DateOf(db().scalar("SELECT 终止日期 FROM 工资单类型对应员工 WHERE 对应ID = ?", {id})), QDate(2024, 5, 31));
    // Stopping a membership that already has an end is refused, even with a later date. Changing
    // an end that is already set is left to StopDepartedMemberships, which is tried next.
    EXPECT_THROW(StopMembership(db(), id, QDate(2024, 6, 30), clerk(), today), AppError);
    // The departed list replaces an end date, but never before the start.
    StopDepartedMemberships(db(), {id}, QDate(2024, 5, 1), clerk(), today);
    EXPECT_EQ(DateOf(db().scalar("SELECT 终止日期 FROM 工资单类型对应员工 WHERE 对应ID = ?", {id})), QDate(2024, 5, 1));
    EXPECT_THROW(StopDepartedMemberships(db(), {id}, QDate(2024, 1, 1), clerk(), today), AppError);
    // Pay stops with the month after the one that holds the end date, whichever day that is:
    // January 31st leads to 202402, and December 1st goes over the year's end to 202501.
    EXPECT_EQ(FirstMonthWithoutPay(QDate(2024, 1, 31)).text, "202402");
    EXPECT_EQ(FirstMonthWithoutPay(QDate(2024, 12, 1)).text, "202501");
}

TEST_F(RosterTest, StoppingManyDepartedTakesAsManyStatementsAsStoppingOne)
{
    std::vector<qint64> ids;
    for (int e = 1; e <= 12; ++e) {
        const QString no = QStringLiteral("E%1").arg(e, 2, 10, QLatin1Char('0'));
        const QString postCode = QStringLiteral("P%1").arg(e, 2, 10, QLatin1Char('0'));
        ids.push_back(member(no, postCode, "D1", onPost(no, postCode, "D1"), QDate(2024, 3, 1)));
    }
    // Counts the statements one call sends on this connection. The number must not depend on how
    // many memberships are handed in, so a loop with one query per member would fail here.
    const auto statementsOf = [&](const std::vector<qint64>& stopped, const QDate& end) {
        const qint64 before = db().statementCount();
        StopDepartedMemberships(db(), stopped, end, clerk(), today);
        return db().statementCount() - before;
    };
    const qint64 one = statementsOf({ids[0]}, QDate(2024, 4, 30));
    // The first membership already has an end from the call before and is given a new one, so all
    // twelve carry May 31st afterwards.
    EXPECT_EQ(statementsOf(ids, QDate(2024, 5, 31)), one);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 终止日期 = ?", {QDate(2024, 5, 31)}).toInt(), 12);
    // The first offending membership listed is the one reported, and nothing is written.
    const qint64 late = member("E01", "P99", "D1", onPost("E01", "P99", "D1", false), QDate(2024, 6, 10));
    // Two of the three ids are bad for different reasons: one membership starts after the wanted
    // end, the other does not exist. The order of the ids decides which is reported, so the two
    // calls differ just in that order. The valid ids[1] must stay unchanged both times.
    EXPECT_EQ(messageOf([&] { StopDepartedMemberships(db(), {ids[1], late, 999999}, QDate(2024, 6, 1), clerk(), today); }),
              QStringLiteral("员工E01的终止日期不能早于开始日期（2024-06-10）！"));
    EXPECT_EQ(messageOf([&] { StopDepartedMemberships(db(), {ids[1], 999999, late}, QDate(2024, 6, 1), clerk(), today); }),
              QStringLiteral("该员工的工资记录已不存在！"));
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 终止日期 = ?", {QDate(2024, 6, 1)}).toInt(), 0);
}

TEST_F(RosterTest, TypesOfferedPerRight)
{
    type("T2");
    type("T3", QDate(2024, 5, 15));  // ends today
    type("T4");
    // Adds a clerk row for a post of D2. The start day counts already, while an end today no
    // longer does: T1 from today is offered, T2 ended today is not. A membership's end date works
    // differently, as its last day still counts.
    auto clerkRow = [&](const char* t, const char* post, QDate start, QVariant end = QVariant()) {
        db().exec("INSERT INTO 工资事务处理人设置 (工资单类型编号, 部门编号, 岗位编号, 开始日期, 终止日期) VALUES (?, 'D2', ?, ?, ?)",
                  {t, post, start, end});
    };
    clerkRow("T1", "PK", QDate(2024, 5, 15));                     // from today
    clerkRow("T1", "PK", QDate(2024, 1, 1));                      // the same type twice
    clerkRow("T2", "PK", QDate(2024, 1, 1), QDate(2024, 5, 15));  // ended today
    clerkRow("T3", "PK", QDate(2024, 1, 1));                      // a type that ends today
    auto codes = [](const std::vector<PayslipTypeRef>& types) {
        QStringList out;
        for (const PayslipTypeRef& t : types)
            out << t.code;
        return out.join(u',');
    };
    EXPECT_EQ(codes(RosterScreenTypes(db(), false, {"D2", "PK", ""}, today)), "T1");
    // With the flag set, clerk rows are not asked for and the types still running are offered. T3
    // ends today and is missing here too.
    EXPECT_EQ(codes(RosterScreenTypes(db(), true, {"D2", "PK", ""}, today)), "T1,T2,T4");
    EXPECT_TRUE(RosterScreenTypes(db(), false, {"D2", "PZ", ""}, today).empty());
}

// The screen ------------------------------------------------------------------------------------------------

class RosterScreenTest : public RosterTest {
protected:
    void SetUp() override
    {
        RosterTest::SetUp();
        // Names an existing tax item in the settings, so the warning about a missing one does not
        // mix with the messages the tests look at.
        db().exec("INSERT INTO 工资项目 (项目编号, 项目名称, 分类编号) VALUES ('9999', '个人所得税', 'GDS')");
        WriteSystemSetting(db(), kTaxItemSetting, "9999");
    }
    void TearDown() override
    {
        // The form goes first, while the database and the user it works with are still there; the
        // base class takes those down afterwards.
        form.reset();
        RosterTest::TearDown();
    }
    void open()
    {
        // Opens a fresh form and replaces one from an earlier call, so a test can open the screen
        // several times after changing settings. The activation handler is called by hand, because
        // most tests leave the form hidden.
        form = std::make_unique<frm员工工资福利待遇设定>();
        form->resize(1024, 768);
        form->Form_Activate();
    }
    void chooseType(int index = 0)
    {
        // Calls the handler directly and does not go through the tree's signal, so the type
        // listing runs without the tree's current item being set.
        form->TreeView2_NodeClick(form->TreeView2->topLevelItem(index));
    }
    void clickDept(const QString& code)
    {
        QTreeWidgetItem* node = nullptr;
        // The space after the code keeps "D1" from matching a longer code such as "D12". If no
        // node is found, the ASSERT leaves this helper, but the test that called it goes on.
        for (QTreeWidgetItemIterator it(form->TreeView1); *it; ++it)
            if ((*it)->text(0).startsWith(code + " "))
                node = *it;
        ASSERT_NE(node, nullptr);
        form->TreeView1_NodeClick(node);
    }
    QStringList column(FlexGrid* g, int col) const
    {
        // Row 0 is the header and is skipped, so an empty list stands for a grid without entries.
        QStringList out;
        for (int r = 1; r < g->Rows(); ++r)
            out << g->TextMatrix(r, col);
        return out;
    }
    std::unique_ptr<frm员工工资福利待遇设定> form;
};

TEST_F(RosterScreenTest, ChoosingATypeListsAndCountsAndADepartmentNarrows)
{
    member("E01", "P01", "D1", onPost("E01", "P01", "D1"), QDate(2024, 1, 1));
    member("E02", "P02", "D2", onPost("E02", "P02", "D2"), QDate(2024, 1, 1));
    onPost("E03", "P03", "D1");
    const qint64 left = onPost("E04", "P04", "D2");
    member("E04", "P04", "D2", left, QDate(2024, 1, 1));
    // The membership stays open while the holding ends, which is what puts E04 on the departed
    // list. The steps around it give one newcomer and two members, so the three grids can be told
    // apart by their contents.
    db().exec("UPDATE 岗位员工new SET 离岗日期 = '2024-05-10' WHERE 岗位员工ID = ?", {left});
    open();
    for (FlexGrid* g : {form->MSFlexGrid1, form->MSFlexGrid3, form->MSFlexGrid4})
        EXPECT_EQ(g->Rows(), 1) << "before a type is chosen the lists show their header only";
    ASSERT_EQ(form->TreeView2->topLevelItemCount(), 1);
    EXPECT_EQ(form->TreeView2->topLevelItem(0)->text(0), QStringLiteral("T1 T1工资"));
    dialogs().clear();
    chooseType();
    EXPECT_EQ(dialogs().messages(), (QStringList{QStringLiteral("当月有1个新增员工"), QStringLiteral("当月有1个离开员工")}));
    EXPECT_EQ(column(form->MSFlexGrid1, 3), (QStringList{"E01", "E02"}));
    EXPECT_EQ(form->MSFlexGrid1->TextMatrix(1, 1), QStringLiteral("D1 部门D1"));
    EXPECT_EQ(form->MSFlexGrid1->TextMatrix(1, 9), QStringLiteral("…"));
    EXPECT_TRUE(form->Command8->isEnabled() && form->Command9->isEnabled());

    dialogs().clear();
    // Narrowing to D1 leaves no departed member, so that message is left out and the button of the
    // departed panel is disabled. E04 belongs to D2 and is out of sight, not settled.
    clickDept("D1");
    EXPECT_EQ(column(form->MSFlexGrid1, 3), QStringList{"E01"});
    EXPECT_EQ(column(form->MSFlexGrid3, 3), QStringList{"E03"});
    EXPECT_EQ(form->MSFlexGrid4->Rows(), 1);
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("当月有1个新增员工")});
    EXPECT_FALSE(form->Command9->isEnabled());

    // Unticking the only employee category refuses the listing.
    form->List1->item(0)->setCheckState(Qt::Unchecked);
    dialogs().clear();
    clickDept("D1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择员工类别"));
    // The refused listing also empties the grid, so members of an earlier choice are not left
    // standing under a filter that no longer holds.
    EXPECT_EQ(form->MSFlexGrid1->Rows(), 1);
}

// The department tree by keys: it stands in for the type tree with the focus in it, arrows only move (no
// listing, no counts told), Esc puts the type tree back; Enter lists the department and the tree stays.
TEST_F(RosterScreenTest, TheDepartmentTreeByKeys)
{
    member("E01", "P01", "D1", onPost("E01", "P01", "D1"), QDate(2024, 1, 1));
    member("E02", "P02", "D2", onPost("E02", "P02", "D2"), QDate(2024, 1, 1));
    open();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    chooseType();
    dialogs().clear();
    auto* toggle = form->findChild<QPushButton*>(QStringLiteral("Label1_13"));
    ASSERT_NE(toggle, nullptr);
    // The state that moving and Esc must leave alone: no message, the same roster, and one of the
    // two trees in view. The shared helper asks for it while it works through the keys.
    const auto unchanged = [this] {
        return dialogs().messages().isEmpty() && column(form->MSFlexGrid1, 3) == QStringList({"E01", "E02"}) &&
               (form->TreeView1->isVisible() || form->TreeView2->isVisible());
    };
    // The helper opens the tree from the toggle and tries the arrows and Esc, and then Enter on
    // the item this last function makes current, which is the node of D1.
    DropDownByKeys(toggle, form->TreeView1, unchanged, [this] {
        for (QTreeWidgetItemIterator it(form->TreeView1); *it; ++it)
            if ((*it)->text(0).startsWith("D1 "))
                form->TreeView1->setCurrentItem(*it);
    });
    EXPECT_EQ(column(form->MSFlexGrid1, 3), QStringList{"E01"});
    EXPECT_TRUE(form->TreeView1->isVisible());
    EXPECT_TRUE(form->TreeView2->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), form->TreeView1);
    QTest::keyClick(form->TreeView1, Qt::Key_Escape);
    EXPECT_TRUE(form->TreeView1->isHidden());
    EXPECT_TRUE(form->TreeView2->isVisible()) << "Esc left no tree";
    EXPECT_EQ(QApplication::focusWidget(), toggle);
}

TEST_F(RosterScreenTest, AddingAllWithoutPartTimePostsThenADepartmentClickShowsThem)
{
    onPost("E01", "P01", "D1", true);
    onPost("E02", "P02", "D1", true);
    onPost("E01", "P03", "D1", false);
    open();
    chooseType();
    ASSERT_EQ(form->MSFlexGrid3->Rows(), 4);
    // Check1 leaves part-time posts out of the adding, so of three holdings two are added. E01 is
    // added on his main post, while his second holding stays on the list and is numbered 1 again.
    form->Check1->setChecked(true);
    form->Command11->click();
    EXPECT_EQ(column(form->MSFlexGrid3, 6), QStringList{QStringLiteral("兼职岗位")}) << "the part-time post stays";
    EXPECT_EQ(column(form->MSFlexGrid3, 0), QStringList{"1"});
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 工资单类型编号 = 'T1'")), 2);
    EXPECT_EQ(column(form->MSFlexGrid1, 3), (QStringList{"E01", "E02"}));
    dialogs().clear();
    // The click lists the department anew, and the result must agree with what the grids were
    // changed to after the adding.
    clickDept("D1");
    EXPECT_EQ(column(form->MSFlexGrid1, 3), (QStringList{"E01", "E02"}));
    EXPECT_EQ(column(form->MSFlexGrid3, 2), QStringList{QStringLiteral("P03 P03岗")});
}

TEST_F(RosterScreenTest, AddingAfterAReSortTakesTheLineItsEmployee)
{
    onPost("10", "P01", "D1");
    onPost("9", "P02", "D1");
    open();
    chooseType();
    clickDept("D1");
    ASSERT_EQ(column(form->MSFlexGrid3, 3), (QStringList{"9", "10"}));
    // The names compare as text, and "1" sorts before "9", so this order is the reverse of the one
    // by number.
    form->Option5[2]->click();  // by name: "员工10" before "员工9"
    ASSERT_EQ(column(form->MSFlexGrid3, 3), (QStringList{"10", "9"}));
    form->MSFlexGrid3->setRow(1);
    // Adds the employee on the current line. Row 1 held 9 before the sort and holds 10 now, so the
    // form's own list has to be sorted along with the grid, or the wrong person would be added.
    form->Command10->click();
    EXPECT_EQ(db().scalar("SELECT 员工编号 FROM 工资单类型对应员工").toString(), "10");
    EXPECT_EQ(column(form->MSFlexGrid3, 3), QStringList{"9"});
}

// A type, or "全部员工", that finds nobody in the month shows an empty roster and only the count messages.
TEST_F(RosterScreenTest, AWholeTypeListingThatFindsNobodySaysNothing)
{
    open();
    QTreeWidgetItem* type = form->TreeView2->topLevelItem(0);
    // "全部员工" lists the type that is current in the tree, and chooseType() does not set it, so it
    // is done here.
    form->TreeView2->setCurrentItem(type);
    dialogs().clear();
    chooseType();
    EXPECT_EQ(dialogs().messages(), QStringList{});
    EXPECT_EQ(form->MSFlexGrid1->Rows(), 1);
    form->Command13->click();
    EXPECT_EQ(dialogs().messages(), QStringList{});
    onPost("E01", "P01", "D1");
    form->Command13->click();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("当月有1个新增员工")});
}

// The warning on opening asks for the tax item the income-tax settings name, whatever its category.
TEST_F(RosterScreenTest, TheTaxItemWarningFollowsTheIncomeTaxSetting)
{
    db().exec("INSERT INTO 工资分类 (分类编号, 分类名称) VALUES ('01', '扣款')");
    db().exec("INSERT INTO 工资项目 (项目编号, 项目名称, 分类编号) VALUES ('0099', '代扣个税', '01')");
    const struct {
        const char* setting;
        bool warned;
    } cases[] = {{"0099", false}, {"9999", false}, {"0098", true}, {"", true}};
    for (const auto& c : cases) {
        // The setting is written before the form opens, since the check runs on opening. Item 0099
        // belongs to another category than 9999 and still counts, while 0098 is not in the item
        // table and brings the warning.
        WriteSystemSetting(db(), kTaxItemSetting, QString::fromLatin1(c.setting));
        dialogs().clear();
        open();
        const bool warned = !dialogs().messages().isEmpty() &&
                            dialogs().messages()[0].startsWith(QStringLiteral("您没有设置个人收入调节税对应的工资项目"));
        EXPECT_EQ(warned, c.warned) << c.setting;
    }
}

// A leaver of the month is offered and put on the roster from the new-employee panel.
TEST_F(RosterScreenTest, ALeaverOfTheMonthIsAddedFromThePanel)
{
    const qint64 h = onPost("E01", "P01", "D1");
    db().exec("UPDATE 岗位员工new SET 入岗日期 = '2024-05-02', 离岗日期 = '2024-05-09' WHERE 岗位员工ID = ?", {h});
    open();
    chooseType();
    ASSERT_EQ(column(form->MSFlexGrid3, 3), QStringList{"E01"});
    // The grid's current row is the one the add button works on. No answers are queued, as adding
    // a leaver must not raise a question.
    form->MSFlexGrid3->setRow(1);
    dialogs().clear();
    form->Command10->click();
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().messages().join(u',').toStdString();
    EXPECT_EQ(column(form->MSFlexGrid1, 3), QStringList{"E01"});
    EXPECT_EQ(DateOf(db().scalar("SELECT 终止日期 FROM 工资单类型对应员工")), QDate(2024, 5, 9));
    dialogs().clear();
    // Lists the whole type again. The membership now ends on May 9th, which still falls in the
    // month, so he stays on the roster and does not go to the departed.
    form->Command13->click();
    EXPECT_EQ(column(form->MSFlexGrid1, 3), QStringList{"E01"}) << "still on May's roster after a new listing";
    EXPECT_EQ(form->MSFlexGrid4->Rows(), 1);
}

TEST_F(RosterScreenTest, TheTaxQuestionIsAskedFirstAndNoCancels)
{
    // Taxed in another type, on a post outside this type's departments.
    const qint64 other = member("E01", "P09", "D9", onPost("E01", "P09", "D9"), QDate(2024, 1, 1), QDate(2024, 12, 31), "T9");
    db().exec("UPDATE 工资单类型对应员工 SET 计税 = 1 WHERE 对应ID = ?", {other});
    // The second holding lies in scope and is the one offered as new. The first, in D9, is outside
    // the type's departments, so the search for another taxed membership may not be limited to
    // this type's own scope.
    onPost("E01", "P01", "D2", false);
    open();
    chooseType();
    ASSERT_EQ(column(form->MSFlexGrid3, 3), QStringList{"E01"});
    form->Check3->setChecked(true);
    form->MSFlexGrid3->setRow(1);
    // The question comes before anything is written, so declining it leaves no T1 row. Agreeing
    // then does two things: the old membership loses its tax flag and the new one gets it.
    dialogs().answer(MsgResult::No);
    form->Command10->click();
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 工资单类型编号 = 'T1'")), 0);
    dialogs().answer(MsgResult::Yes);
    form->Command10->click();
    EXPECT_EQ(IntegerOf(db().scalar("SELECT 计税 FROM 工资单类型对应员工 WHERE 对应ID = ?", {other})), 0);
    EXPECT_EQ(IntegerOf(db().scalar("SELECT 计税 FROM 工资单类型对应员工 WHERE 工资单类型编号 = 'T1'")), 1);
}

TEST_F(RosterScreenTest, ContinuingAndStoppingDepartedMembersStayDoneAfterADepartmentClick)
{
    for (const char* s : {"E01", "E02", "E03"}) {
        const QString staff = QString::fromLatin1(s);
        const qint64 h = onPost(staff, "P" + staff, "D1");
        member(staff, "P" + staff, "D1", h, QDate(2024, 1, 1));
        db().exec("UPDATE 岗位员工new SET 离岗日期 = '2024-05-10' WHERE 岗位员工ID = ?", {h});
    }
    open();
    chooseType();
    ASSERT_EQ(column(form->MSFlexGrid4, 3), (QStringList{"E01", "E02", "E03"}));
    form->MSFlexGrid4->setRow(1);
    // Continuing takes E01 back to the roster, and the two lines that remain are numbered from 1.
    // Row 1 is then E02, which is why the next step sets the row again.
    form->Command16->click();  // continue E01
    EXPECT_EQ(column(form->MSFlexGrid1, 3), QStringList{"E01"});
    EXPECT_EQ(column(form->MSFlexGrid4, 0), (QStringList{"1", "2"}));
    form->DTPicker2->setDate(QDate(2024, 5, 31));
    form->MSFlexGrid4->setRow(1);
    dialogs().clear();
    dialogs().answer(MsgResult::Yes);
    form->Command31->click();  // stop E02
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("当前终止日期为[2024-05-31]，从[2024年06月]将不再发放工资，确定要处理吗？"));
    EXPECT_EQ(column(form->MSFlexGrid4, 3), QStringList{"E03"});
    dialogs().clear();
    clickDept("D1");
    EXPECT_EQ(column(form->MSFlexGrid1, 3), QStringList{"E01"});
    EXPECT_EQ(column(form->MSFlexGrid4, 3), QStringList{"E03"});
    dialogs().answer(MsgResult::Yes);
    // Stops whoever is left on the departed list. E03 is the only one, and together with E02 this
    // makes the two rows that end on May 31st. The message writes the month as 202406 here, unlike
    // that for a single member.
    form->Command17->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("当前终止日期为[2024-05-31]，从[202406]将不再发放工资，确定要处理吗？"));
    EXPECT_EQ(form->MSFlexGrid4->Rows(), 1);
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 终止日期 = ?", {QDate(2024, 5, 31)})), 2);
    // Stopping an empty list asks and writes nothing.
    dialogs().answer(MsgResult::Yes);
    form->Command17->click();
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 终止日期 IS NOT NULL")), 2);
}

TEST_F(RosterScreenTest, StoppingTheMarkedMemberWithATypedDate)
{
    for (const char* s : {"E01", "E02", "E03"}) {
        const QString staff = QString::fromLatin1(s);
        member(staff, "P" + staff, "D1", onPost(staff, "P" + staff, "D1"), QDate(2024, 3, 1));
    }
    open();
    chooseType();
    form->MSFlexGrid1->setRow(2);
    // The click marks the row with ">", and stopping works on the marked member.
    emit form->MSFlexGrid1->Click();
    EXPECT_EQ(form->MSFlexGrid1->TextMatrix(2, 0), ">");
    struct Case {
        const char* typed;
        const char* message;
    };
    // The two dates fail at different points. The first is not a date at all. The second is a real
    // one, as 2024 is a leap year, but lies one day before the membership's start on March 1st. In
    // both cases the grid keeps its three members.
    for (const Case& c : {Case{"2024-13-01", "日期格式不正确，请重新输入中止日期！"}, Case{"2024-02-29", nullptr}}) {
        dialogs().clear();
        dialogs().answer(MsgResult::Yes);
        dialogs().answerInput(QString::fromLatin1(c.typed));
        form->Command29->click();
        if (c.message) {
            EXPECT_EQ(dialogs().lastMessage(), QString::fromUtf8(c.message));
        } else {
            EXPECT_TRUE(dialogs().lastMessage().contains(QStringLiteral("不能早于开始日期")));
        }
        EXPECT_EQ(form->MSFlexGrid1->Rows(), 4);
    }
    dialogs().answer(MsgResult::Yes);
    dialogs().answerInput(QStringLiteral("2024-05-01"));
    form->Command29->click();
    EXPECT_EQ(column(form->MSFlexGrid1, 3), (QStringList{"E01", "E03"}));
    EXPECT_EQ(column(form->MSFlexGrid1, 0), (QStringList{"1", "2"}));
    // Row 0 is the header, so this value means that no member is marked once the marked one is
    // gone.
    EXPECT_EQ(form->RosterCurrentRow, 0);
    // LoadRosterLists keeps a membership that ended on May 1st on May's roster, as E07 shows in
    // the list test. The screen must still not bring E02 back after he has been stopped.
    clickDept("D1");
    EXPECT_EQ(column(form->MSFlexGrid1, 3), (QStringList{"E01", "E03"})) << "the stopped member does not come back";
}

TEST_F(RosterScreenTest, StoppingWithNoMemberListedSaysSo)
{
    member("E01", "P01", "D1", onPost("E01", "P01", "D1"), QDate(2024, 1, 1));
    open();
    chooseType();
    form->MSFlexGrid1->setRow(1);
    emit form->MSFlexGrid1->Click();
    ASSERT_TRUE(form->Command29->isEnabled());
    // The button was enabled for E01 and the current row pointed at him. The new listing has no
    // lines, so the handler has to see that the row is no longer there before it asks for a date.
    clickDept("D2");  // a department without members empties the roster grid
    ASSERT_EQ(form->MSFlexGrid1->Rows(), 1);
    dialogs().clear();
    form->Command29->click();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("请先选择员工！")});
}

TEST_F(RosterScreenTest, SearchMarksAndTheMoveButtonsStepThroughTheRoster)
{
    for (const char* s : {"E01", "E02", "E03"}) {
        const QString staff = QString::fromLatin1(s);
        member(staff, "P" + staff, "D1", onPost(staff, "P" + staff, "D1"), QDate(2024, 3, 1));
    }
    open();
    chooseType();
    form->Command32->click();
    form->Text22->setText(QStringLiteral("员工E02"));
    form->Command33->click();
    EXPECT_EQ(form->RosterCurrentRow, 2);
    EXPECT_FALSE(form->Picture11->isVisible());
    EXPECT_EQ(form->CurrentMembership().staffNo, "E02");
    // Moves the mark one row down and tells whether there was one. At either end it returns false
    // and stays where it is, so a caller can step until it stops. The row that is left gets its
    // number back.
    EXPECT_TRUE(form->MoveNext());
    EXPECT_EQ(form->CurrentMembership().staffNo, "E03");
    EXPECT_EQ(form->MSFlexGrid1->TextMatrix(2, 0), "2");
    EXPECT_FALSE(form->MoveNext());
    EXPECT_TRUE(form->MovePrevious());
    EXPECT_TRUE(form->MovePrevious());
    EXPECT_FALSE(form->MovePrevious());
    EXPECT_EQ(form->CurrentMembership().staffNo, "E01");
    // The batch buttons say what is missing until their panels are mounted.
    dialogs().clear();
    form->Command1[0]->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("该功能尚未提供"));
}

// A click that hides the pay panel over its typing (a department, a type, the whole type's listing)
// asks first: 否 keeps the panel and its typing, 是 goes on. Nothing typed, nothing asked.
// The panels by keys: Enter or F2 on a row's 详细 cell opens its pay panel as "…" does, and the panel, like 新增员工's,
// takes the focus; Tab goes round it first; Esc closes it onto the control that opened it.
TEST_F(RosterScreenTest, ThePanelsByKeys)
{
    member("E01", "P01", "D1", onPost("E01", "P01", "D1"), QDate(2024, 1, 1));
    // A newcomer is needed, because the button of the new-employee panel is enabled just when the
    // list has someone on it.
    onPost("E03", "P03", "D1");
    open();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    chooseType();
    FlexGrid* grid = form->MSFlexGrid1;
    grid->setFocus(Qt::TabFocusReason);
    grid->setRow(1);
    grid->setCol(3);
    // Space clicks the current cell, which marks row 1 as the current member. Enter in column 9
    // then opens the pay panel for that member.
    QTest::keyClick(grid, Qt::Key_Space);
    grid->setCol(9);
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_TRUE(form->Picture3->isVisible()) << "Enter on 详细 did not open the pay panel";
    EXPECT_TRUE(form->Picture3->isAncestorOf(QApplication::focusWidget()));
    // Tab reaches the panel's 保存 and 关闭 before anything beside it.
    for (int i = 0; i < 40 && QApplication::focusWidget() != form->Picture3->Command4[1]; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(form->Picture3->isAncestorOf(QApplication::focusWidget())) << "Tab left the panel after " << i;
    }
    EXPECT_EQ(QApplication::focusWidget(), form->Picture3->Command4[1]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(form->Picture3->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_TRUE(form->Picture3->isVisible()) << "F2 on 详细 did not open the pay panel";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(form->Picture3->isVisible());

    form->Command8->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->Command8, Qt::Key_Return);
    ASSERT_TRUE(form->Picture6->isVisible());
    EXPECT_TRUE(form->Picture6->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(form->Picture6->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form->Command8);
}

TEST_F(RosterScreenTest, HidingThePayPanelOverTypingAsksFirst)
{
    member("E01", "P01", "D1", onPost("E01", "P01", "D1"), QDate(2024, 3, 1));
    open();
    // The three ways to leave the panel, each with a name for the failure text. They go through
    // the widgets' signals as a user's click does, whereas chooseType() calls its handler
    // directly.
    const std::pair<const char*, std::function<void()>> clicks[] = {
        {"department", [this] {
             for (QTreeWidgetItemIterator it(form->TreeView1); *it; ++it)
                 if ((*it)->text(0).startsWith(QStringLiteral("D1 ")))
                     emit form->TreeView1->itemClicked(*it, 0);
         }},
        {"type", [this] { emit form->TreeView2->itemClicked(form->TreeView2->topLevelItem(0), 0); }},
        {"whole type", [this] { form->Command13->click(); }},
    };
    for (const auto& [what, leave] : clicks) {
        SCOPED_TRACE(what);
        chooseType();
        form->RosterCurrentRow = 1;
        // Opens the pay panel for the row set just before, as the "…" button does.
        form->Picture3->Command5_Click();
        ASSERT_FALSE(form->Picture3->isHidden());
        form->Picture3->findChild<QLineEdit*>(QStringLiteral("Text13"))->setText(QStringLiteral("6222"));
        dialogs().clear();
        dialogs().answer(MsgResult::No);
        // Declining must stop the listing before it hides the panel; the typed text is compared to
        // show that the panel was not merely reopened.
        leave();
        EXPECT_EQ(dialogs().messages(), QStringList{kReopenPayQuestion});
        EXPECT_FALSE(form->Picture3->isHidden());
        EXPECT_EQ(form->Picture3->findChild<QLineEdit*>(QStringLiteral("Text13"))->text(), QStringLiteral("6222"));
        dialogs().answer(MsgResult::Yes);
        leave();
        EXPECT_TRUE(form->Picture3->isHidden());

        // The second half repeats the way out with nothing typed. Listing may bring messages of
        // its own, so the check is that the question is missing and not that there are no
        // messages.
        chooseType();
        form->RosterCurrentRow = 1;
        form->Picture3->Command5_Click();
        dialogs().clear();
        leave();
        EXPECT_FALSE(dialogs().messages().contains(kReopenPayQuestion));
        EXPECT_TRUE(form->Picture3->isHidden());
    }
}

// The details button lies over its row's "详细" cell, wholly in view, or is hidden: a sideways scroll
// hides it, and whatever shows it again (a click, Space on a cell scrolled away, a widened column) lays it
// over that cell, never over a neighbour.
TEST_F(RosterScreenTest, TheDetailsButtonLiesOnlyOverItsCellInView)
{
    for (const char* s : {"E01", "E02", "E03"}) {
        const QString staff = QString::fromLatin1(s);
        member(staff, "P" + staff, "D1", onPost(staff, "P" + staff, "D1"), QDate(2024, 3, 1));
    }
    open();
    // Narrow enough that the ten columns do not fit and the details column has to be scrolled to.
    // The form is shown because the cell rectangles mean nothing before the layout is done.
    form->resize(560, 500);
    form->show();
    chooseType();
    QApplication::processEvents();
    FlexGrid* g = form->MSFlexGrid1;
    QScrollBar* across = g->horizontalScrollBar();
    // Compares the button's geometry with the rectangle of the current member's cell, both in the
    // viewport's coordinates. The second check matters because a cell that is partly scrolled out
    // would still have a matching rectangle.
    const auto expectOverItsCell = [&](const char* step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(form->Command5->isVisible());
        const QRect cell = g->cellRect(form->RosterCurrentRow, 9, g->viewport());
        EXPECT_EQ(form->Command5->geometry(), cell);
        EXPECT_TRUE(g->viewport()->rect().contains(cell)) << "wholly in view";
    };
    g->setRow(2);
    g->setCol(3);
    // The click is on column 3, but the handler goes on to the details cell of that row and
    // scrolls it into view, so the scroll bar has left its start position.
    form->MSFlexGrid1_Click();
    expectOverItsCell("click");
    ASSERT_GT(across->value(), 0) << "the grid is narrow enough to scroll sideways";

    const std::vector<std::pair<const char*, std::function<void()>>> scrolls = {
        {"scroll bar", [&] { across->setValue(0); }},
        {"wheel", [&] {
             // A sideways wheel turn sent to the viewport, with 120 as the horizontal angle and no
             // vertical part. It does not go through the scroll bar's own handling of the mouse,
             // so the button must follow the scrolling itself and not one kind of input.
             const QPointF at(10, 10);
             QWheelEvent e(at, g->viewport()->mapToGlobal(at), QPoint(), QPoint(120, 0), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
             QApplication::sendEvent(g->viewport(), &e);
         }},
    };
    for (const auto& [how, scroll] : scrolls) {
        SCOPED_TRACE(how);
        // Brings the cell back into view before each way of scrolling, as the one before has moved
        // it away. The comparison with the old position then proves that the scroll took place.
        form->MSFlexGrid1_Click();
        expectOverItsCell("before the scroll");
        const int before = across->value();
        scroll();
        ASSERT_LT(across->value(), before);
        EXPECT_FALSE(form->Command5->isVisible()) << "a sideways scroll";
        // Space clicks the current cell, which is still the scrolled-away "详细" cell.
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Space);
        expectOverItsCell("Space");
    }
    // A column widened before it pushes the cell partly out of view: the button is hidden, never left over
    // the neighbour now under it; a click lays it over the cell again.
    g->setColWidth(5, g->ColWidth(5) + 600);
    QApplication::processEvents();
    EXPECT_FALSE(g->viewport()->rect().contains(g->cellRect(form->RosterCurrentRow, 9, g->viewport())));
    EXPECT_FALSE(form->Command5->isVisible()) << "a wider column before it";
    form->MSFlexGrid1_Click();
    expectOverItsCell("a click after the wider column");
}

TEST_F(RosterScreenTest, APostWithoutTypesIsRefused)
{
    // Changes the post alone; the department stays D1. The right given in the fixture belongs to
    // post PC, so PZ has neither that nor a clerk row, and the screen opens with its controls
    // disabled.
    ChangeCurrentUser({.postCode = "PZ"});
    open();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("您不是指定的工资事务处理人，无权处理员工工资福利待遇设定。"));
    EXPECT_FALSE(form->Command13->isEnabled());
    EXPECT_FALSE(form->TreeView2->isEnabled());
}

TEST_F(RosterTest, AddingManyTakesAsManyStatementsAsAddingOneAndKeepsOneTaxedMembership)
{
    // E00 is already taxed on another type: his new taxed membership takes the flag.
    onPost("E00", "P00", "D1");
    // The list is read while E00 is the only holder, so this batch has one entry. His taxed
    // membership in T2 is written afterwards and belongs to no holding.
    const std::vector<NewEmployee> first = LoadNewEmployees(db(), "T1", may, NewEmployeeOrder::Department);
    const qint64 earlier = member("E00", "PX", "D9", 0, QDate(2024, 1, 1), QVariant(), "T2");
    db().exec("UPDATE 工资单类型对应员工 SET 计税 = 1 WHERE 对应ID = ?", {earlier});
    // Adds a batch with the tax flag set and returns the new ids with the number of statements it
    // took. The single adding already includes taking the flag off an older membership, so the two
    // counts compare the same work.
    auto added = [&](const std::vector<NewEmployee>& fresh) {
        const qint64 before = db().statementCount();
        const auto ids = AddToRoster(db(), {"T1", QDate(2024, 5, 1), true}, fresh, clerk(), today);
        return std::pair{ids, db().statementCount() - before};
    };
    const auto [oneIds, one] = added(first);
    ASSERT_EQ(oneIds.size(), 1u);
    EXPECT_EQ(IntegerOf(db().scalar("SELECT 计税 FROM 工资单类型对应员工 WHERE 对应ID = ?", {earlier})), 0);
    EXPECT_EQ(IntegerOf(db().scalar("SELECT 计税 FROM 工资单类型对应员工 WHERE 对应ID = ?", {oneIds[0]})), 1);

    // E05 on two posts: both are added, the later one keeps the flag; a holding listed twice is added once.
    for (int i = 1; i <= 25; ++i)
        onPost(QStringLiteral("E%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("P%1").arg(i), "D1");
    onPost("E05", "P05B", "D1", false);
    std::vector<NewEmployee> fresh = LoadNewEmployees(db(), "T1", may, NewEmployeeOrder::Department);
    // 25 employees with one post each and a second post for E05 make 26. E00 is on the roster by
    // now and no longer new.
    ASSERT_EQ(fresh.size(), 26u);
    // Lists the first holding twice. The id list keeps the length of the input, 27, and the
    // repeated entry gets 0, so a caller can still match ids to employees by position.
    fresh.push_back(fresh.front());
    const auto [manyIds, many] = added(fresh);
    EXPECT_EQ(many, one);
    ASSERT_EQ(manyIds.size(), 27u);
    EXPECT_EQ(manyIds.back(), 0) << "the holding listed again is not added twice";
    EXPECT_EQ(std::count(manyIds.begin(), manyIds.end(), 0), 1);
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 工资单类型编号 = 'T1'")), 27);
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 员工编号 = 'E05' AND 计税 = 1")), 1);
    const qint64 kept = IntegerOf(db().scalar("SELECT 对应ID FROM 工资单类型对应员工 WHERE 员工编号 = 'E05' AND 计税 = 1"));
    // Both memberships of E05 were added as taxed, but an employee may hold the flag once. The row
    // with the higher id, the one added later, keeps it.
    EXPECT_EQ(kept, IntegerOf(db().scalar("SELECT MAX(对应ID) FROM 工资单类型对应员工 WHERE 员工编号 = 'E05'")));
    // One taxed membership per employee: E00 and the 25 others make 26, although the type has 27
    // rows. The earlier one in T2 lost its flag in the first batch and does not count.
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 计税 = 1")), 26);
    EXPECT_EQ(IntegerOf(db().scalar("SELECT 计税 FROM 工资单类型对应员工 WHERE 对应ID = ?", {oneIds[0]})), 1);
}

} // namespace
