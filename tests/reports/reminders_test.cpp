// The four reminder lists against their thresholds, as of 2026-03-15.
#include "ReportsFixture.h"

#include "reports/Reminders.h"

namespace {

// Each test writes staff whose dates lie on both sides of a limit and compares the staff numbers
// listed, order included. Two departments exist so that the order of departments can be tested as
// well.
class Reminders : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        dept(QStringLiteral("D1"));
        dept(QStringLiteral("D2"));
    }

    // An employee in a main post of his own in the department.
    void staff(const QString& no, const QString& dept, const QVariantMap& fields = {},
               const QString& category = QStringLiteral("01"))
    {
        // The post code is derived from the staff number, M1 giving PM1, so staff numbers must
        // differ within a test but posts need no thought.
        employee(no, fields);
        post(QStringLiteral("P") + no, dept, category);
        hold(no, QStringLiteral("P") + no, true, QDate(2020, 1, 1));
    }

    // The defaults describe a contract that can be listed: approved and not stopped early. A test
    // changes one of them to show that it takes the contract off the list.
    void contract(const QString& no, const QString& staffNo, const QDate& end, int passed = 1, const QVariant& stopped = {})
    {
        db().exec(QStringLiteral("INSERT INTO 员工合同信息 (合同编号, 员工编号, 合同起始日期, 合同终止日期, 合同签订日期, 劳动合同类型, 通过, "
                                 "合同中止日期) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {no, staffNo, QDate(2020, 1, 1), end, QDate(2020, 1, 1), QStringLiteral("固定期限"), passed, stopped});
    }

    // The validity always ends one year after the review date, so the tests steer the list by the
    // review date alone.
    void certificate(const QString& staffNo, const QString& name, const QDate& review)
    {
        db().exec(QStringLiteral("INSERT INTO 操作证New (工号, 操作证, 审证日期, 有效期限) VALUES (?, ?, ?, ?)"),
                  {staffNo, name, review, review.addYears(1)});
    }

    // The listed staff numbers (column 2 of the grid, index 1 of the texts).
    QStringList listed(ReminderKind kind, int n, const QStringList& depts = {QStringLiteral("D1"), QStringLiteral("D2")})
    {
        // The window n is passed on explicitly, so these lists do not depend on the stored
        // settings. Rows keep their order, which lets the tests check sorting too.
        QStringList out;
        for (const QStringList& row : ListReminders(db(), kind, depts, today(), n).rows)
            out << row[1];
        return out;
    }
};

// Three months after March 2026 is June 2026. Men are listed at 60, so born in June 1966, and
// women at 50, so born in June 1976; the day within the month does not matter. W2 turns 60 that
// month and is past her month, and W3, whose sex is empty, is treated like the women.
TEST_F(Reminders, RetirementFallsInTheCalendarMonthNMonthsAhead)
{
    const struct {
        const char* no;
        const char* sex;
        QDate born;
    } people[] = {
        {"M1", "男", {1966, 6, 30}}, {"M2", "男", {1966, 6, 1}}, {"M3", "男", {1966, 7, 1}},
        {"W1", "女", {1976, 6, 20}}, {"W2", "女", {1966, 6, 20}}, {"W3", "", {1976, 6, 1}},
        {"W4", "女", {1976, 2, 29}},
    };
    for (const auto& p : people)
        staff(QString::fromLatin1(p.no), QStringLiteral("D1"),
              {{QStringLiteral("性别"), QString::fromUtf8(p.sex)}, {QStringLiteral("出生日期"), p.born}});
    EXPECT_EQ(listed(ReminderKind::Retirement, 3), (QStringList{"M1", "M2", "W1", "W3"}));
    // A birth on 29 February retires in February; the age is counted in completed years.
    const ReminderList feb = ListReminders(db(), ReminderKind::Retirement, {QStringLiteral("D1")}, today(), -1);
    // Minus one month means February 2026, in which W4, born in February 1976, reaches 50. On the
    // tests' day, 15 March, her 50 years are complete.
    ASSERT_EQ(feb.rows.size(), 1u);
    EXPECT_EQ(feb.rows[0][1], QStringLiteral("W4"));
    EXPECT_EQ(feb.rows[0][9], QStringLiteral("50"));
    EXPECT_EQ(feb.rows[0][8], QStringLiteral("1976-02-29"));
}

TEST_F(Reminders, ContractsEndingWithinNDaysOrAlreadyEnded)
{
    const QDate d = today();
    // The limit day itself is included: with 30 days, C4 ending on 14 April is listed and C5, a
    // day later, is not. There is no lower limit, so C2 stays although it ended a year ago. C6 and
    // C7 end within the window and are kept out only by the stop date and the missing approval.
    const struct {
        const char* staff;
        QDate end;
        int passed;
        QVariant stopped;
    } contracts[] = {
        {"C1", d, 1, {}},                      // ends today
        {"C2", d.addYears(-1), 1, {}},         // ended a year ago
        {"C3", d.addDays(1), 1, {}},
        {"C4", d.addDays(30), 1, {}},
        {"C5", d.addDays(31), 1, {}},          // too far
        {"C6", d.addDays(5), 1, QDate(2026, 1, 1)},  // ended early
        {"C7", d.addDays(5), 0, {}},           // not approved
    };
    int n = 0;
    for (const auto& c : contracts) {
        staff(QString::fromLatin1(c.staff), QStringLiteral("D1"));
        // Numbers run with the staff, so C3 has contract HT3, which the checks on the third entry
        // rely on.
        contract(QStringLiteral("HT%1").arg(++n), QString::fromLatin1(c.staff), c.end, c.passed, c.stopped);
    }
    EXPECT_EQ(listed(ReminderKind::ContractExpiry, 30), (QStringList{"C1", "C2", "C3", "C4"}));
    // With no window only the ended contracts stay.
    EXPECT_EQ(listed(ReminderKind::ContractExpiry, 0), (QStringList{"C1", "C2"}));
    const ReminderList list = ListReminders(db(), ReminderKind::ContractExpiry, {QStringLiteral("D1")}, today(), 30);
    // keys runs parallel to rows: index 2 is the same contract in both. The size is asserted first
    // because the lines below index into the lists.
    ASSERT_EQ(list.keys.size(), 4u);
    EXPECT_EQ(list.keys[2].contractNo, QStringLiteral("HT3"));
    EXPECT_EQ(list.keys[2].staffNo, QStringLiteral("C3"));
    EXPECT_EQ(list.keys[2].category, QStringLiteral("正式工"));
    EXPECT_EQ(list.rows[2][13], QStringLiteral("HT3"));
}

// The latest review is taken per person, across certificate names: both dates of K1 lie within 30
// days, yet only 焊工证, reviewed ten days later, is listed. The window begins after today, unlike
// that for contracts, so K2 is left out.
TEST_F(Reminders, CertificatesCountOnlyTheirLatestReview)
{
    staff(QStringLiteral("K1"), QStringLiteral("D1"));
    certificate(QStringLiteral("K1"), QStringLiteral("电工证"), today().addDays(10));
    certificate(QStringLiteral("K1"), QStringLiteral("焊工证"), today().addDays(20));
    staff(QStringLiteral("K2"), QStringLiteral("D1"));
    certificate(QStringLiteral("K2"), QStringLiteral("电工证"), today());  // today itself is not within
    const ReminderList list = ListReminders(db(), ReminderKind::CertificateReview, {QStringLiteral("D1")}, today(), 30);
    ASSERT_EQ(list.rows.size(), 1u);
    EXPECT_EQ(list.rows[0][1], QStringLiteral("K1"));
    EXPECT_EQ(list.rows[0][7], QStringLiteral("焊工证"));
}

// Z1 ends today and is already out, while Z4 ends on the seventh day and is still in. Z3 has the
// same end date as Z2 but was regularised before it, so no reminder is due.
TEST_F(Reminders, ProbationEndsAfterTodayAndBeforeRegularisation)
{
    staff(QStringLiteral("Z1"), QStringLiteral("D1"), {{QStringLiteral("试用期截止日期"), today()}});
    staff(QStringLiteral("Z2"), QStringLiteral("D1"), {{QStringLiteral("试用期截止日期"), today().addDays(3)}});
    staff(QStringLiteral("Z3"), QStringLiteral("D1"),
          {{QStringLiteral("试用期截止日期"), today().addDays(3)}, {QStringLiteral("转正日期"), today()}});
    // A post whose category has no row does not hide its holder.
    staff(QStringLiteral("Z4"), QStringLiteral("D1"), {{QStringLiteral("试用期截止日期"), today().addDays(7)}},
          QStringLiteral("XX"));
    EXPECT_EQ(listed(ReminderKind::ProbationEnd, 7), (QStringList{"Z2", "Z4"}));
    // The end must be after today and at most n days away, so a window of 0 can hold no date.
    EXPECT_TRUE(listed(ReminderKind::ProbationEnd, 0).isEmpty());
}

TEST_F(Reminders, DepartmentsFollowTheOrderGivenThenStaffNumbers)
{
    // Staff are written out of order, and D2 before D1, so the sorted result cannot come from the
    // order of writing.
    for (const char* no : {"B2", "B1"})
        staff(QString::fromLatin1(no), QStringLiteral("D2"), {{QStringLiteral("试用期截止日期"), today().addDays(2)}});
    for (const char* no : {"A9", "A3", "A5"})
        staff(QString::fromLatin1(no), QStringLiteral("D1"), {{QStringLiteral("试用期截止日期"), today().addDays(2)}});
    EXPECT_EQ(listed(ReminderKind::ProbationEnd, 5), (QStringList{"A3", "A5", "A9", "B1", "B2"}));
    EXPECT_EQ(listed(ReminderKind::ProbationEnd, 5, {QStringLiteral("D2"), QStringLiteral("D1")}),
              (QStringList{"B1", "B2", "A3", "A5", "A9"}));
    // A long list (every department ticked) is not bound: the same rows, none of a department not listed.
    dept(QStringLiteral("D3"));
    // C1 has a matching probation date, so only the missing D3 in the long list keeps him out.
    staff(QStringLiteral("C1"), QStringLiteral("D3"), {{QStringLiteral("试用期截止日期"), today().addDays(2)}});
    QStringList longList;
    for (int i = 0; i < 100; ++i)
        longList << QStringLiteral("NO%1").arg(i);
    // D2 is put at index 30 and D1 at the very end, so the expected order, B before A, shows that
    // positions in a long list still decide, whatever codes stand between them.
    longList.insert(30, QStringLiteral("D2"));
    longList << QStringLiteral("D1");
    EXPECT_EQ(listed(ReminderKind::ProbationEnd, 5, longList), (QStringList{"B1", "B2", "A3", "A5", "A9"}));
    // No departments means no rows; an empty list is not taken as all departments.
    EXPECT_TRUE(listed(ReminderKind::ProbationEnd, 5, {}).isEmpty());
}

// Here the window is left out of the call, so it is read from 转正提醒. The list reports the 5 it
// used, and Z2, ending in 3 days, falls within it.
TEST_F(Reminders, TheThresholdComesFromTheSettings)
{
    staff(QStringLiteral("Z2"), QStringLiteral("D1"), {{QStringLiteral("试用期截止日期"), today().addDays(3)}});
    setting(QStringLiteral("转正提醒"), QStringLiteral("5"));
    const ReminderList list = ListReminders(db(), ReminderKind::ProbationEnd, {QStringLiteral("D1")}, today());
    EXPECT_EQ(list.threshold, 5);
    EXPECT_EQ(list.rows.size(), 1u);
}

} // namespace
