// The personnel parameters of formulas, one set per roster row.
#include "payroll_fixture.h"

#include "payroll/EmployeeParameters.h"
#include "platform/TypedText.h"

namespace {

// Both functions count calendar boundaries crossed, not time elapsed, so the day of the month
// plays no part in the result.
TEST(EmployeeParameterDates, CalendarDifferences)
{
    struct Case {
        QDate from, to;
        int years, months;
    };
    // One day across New Year already gives 1 year and 1 month. From 2020-05-31 to 2024-05-01 is
    // 48 months although the last one is not full by days. A start after the end goes negative
    // (June to May is -1), and a null date gives 0 for both.
    for (const Case& c : {Case{QDate(2023, 12, 31), QDate(2024, 1, 1), 1, 1},
                          Case{QDate(2020, 5, 31), QDate(2024, 5, 1), 4, 48},
                          Case{QDate(2024, 6, 1), QDate(2024, 5, 10), 0, -1},
                          Case{QDate(), QDate(2024, 5, 10), 0, 0}}) {
        EXPECT_EQ(CalendarYearsBetween(c.from, c.to), c.years) << c.from.toString().toStdString();
        EXPECT_EQ(CalendarMonthsBetween(c.from, c.to), c.months) << c.from.toString().toStdString();
    }
    EXPECT_EQ(CodeBeforeBlank(QStringLiteral("S1 管理 结构")), QStringLiteral("S1"));
    EXPECT_EQ(CodeBeforeBlank(QStringLiteral("S1")), QStringLiteral("S1"));
}

class EmployeeParametersTest : public PayrollTest {
protected:
    // Adds one roster row of type T1 in D1 and returns its generated 对应ID, the key under which the
    // parameters are looked up later. A null end leaves the row open, and 去年平均工资 is 3000 for each
    // row.
    qint64 member(const QString& staffNo, const QString& post, const QString& category, const QVariant& structure,
                  const QDate& start, const QVariant& end, double dayWage)
    {
        return db().insert(QStringLiteral("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 员工类别, "
                                          "开始日期, 终止日期, 工资结构, 日工资, 去年平均工资) VALUES ('T1', 'D1', ?, ?, ?, ?, ?, ?, ?, 3000)"),
                           {post, staffNo, category, start, end, structure, dayWage}, QStringLiteral("对应ID"));
    }
};

TEST_F(EmployeeParametersTest, OneSetPerRosterRowForTheMonth)
{
    dept("D1", QStringLiteral("一部"));
    post("P1", "D1", "C1");
    post("P2", "D1", "C2");
    employee("E1", QStringLiteral("甲"));
    employee("E2", QStringLiteral("乙"));
    db().exec(QStringLiteral("UPDATE 员工档案 SET 出生日期 = '1990-12-31', 参加工作日期 = '2010-07-01', 入职日期 = '2022-11-20', "
                             "学历 = '本科', 职称 = '工程师', 户口类型 = '城镇' WHERE 工号 = 'E1'"));
    db().exec(QStringLiteral("INSERT INTO 工资结构 (结构编号, 结构名称, 最低工资) VALUES ('S1', '管理', 2100)"));
    db().exec(QStringLiteral("INSERT INTO 工资结构 (结构编号, 结构名称) VALUES ('S2', '操作')"));
    const qint64 first = member("E1", "P1", QStringLiteral("正式工"), "S1 管理", QDate(2024, 1, 1), QVariant(), 100);
    const qint64 second = member("E1", "P2", QStringLiteral("正式工"), "S2 操作", QDate(2024, 5, 31), QVariant(), 80);
    // Neither 外包 nor S9 is set up here, and the row ends on the month's first day, which still
    // counts as part of May.
    const qint64 unknownCategory = member("E2", "P1", QStringLiteral("外包"), "S9 其他", QDate(2024, 1, 1), QDate(2024, 5, 1), 50);
    member("E2", "P2", QStringLiteral("正式工"), "S1 管理", QDate(2024, 6, 1), QVariant(), 70);     // starts later
    member("E2", "P2", QStringLiteral("正式工"), "S1 管理", QDate(2023, 1, 1), QDate(2024, 4, 30), 60);  // ended before
    member("E2", "P2", QStringLiteral("正式工"), QVariant(), QDate(2023, 1, 1), QVariant(), 60);         // no structure

    const auto map = ReadEmployeeParameters(db(), "T1", *PayMonth::FromText("202405"), QDate(2024, 5, 10), fixedNow().date());
    // One shared day with May 2024 is enough: the second row starts on the 31st and the third ends
    // on the 1st. The three rows commented above drop out.
    ASSERT_EQ(map.size(), 3u);
    const EmployeeParams& a = map.at(first).params;
    EXPECT_EQ(a.日工资, 100);
    EXPECT_EQ(a.去年平均工资, 3000);
    EXPECT_EQ(a.工龄, 14);  // 2024 - 2010 at the day handed in
    // 2024 - 1990, although the birthday on 31 December is still to come in May.
    EXPECT_EQ(a.年龄, 34);
    // Counted in months, unlike the two above: 12 to November 2023 and 6 more to May 2024.
    EXPECT_EQ(a.司龄, 18);  // 2022-11 to the sheet's 2024-05
    EXPECT_EQ(a.岗位类别, QStringLiteral("C1"));
    EXPECT_EQ(a.员工类别, QStringLiteral("01"));
    EXPECT_EQ(a.最低工资, QStringLiteral("2100"));
    EXPECT_EQ(a.学历, QStringLiteral("本科"));
    EXPECT_EQ(a.职称, QStringLiteral("工程师"));
    EXPECT_EQ(a.户口类型, QStringLiteral("城镇"));
    // The second post of the same employee keeps its own wage, category and structure.
    const MembershipParameters& b = map.at(second);
    EXPECT_EQ(b.params.日工资, 80);
    EXPECT_EQ(b.params.岗位类别, QStringLiteral("C2"));
    // S2 was inserted without 最低工资, which arrives as empty text and not as "0".
    EXPECT_EQ(b.params.最低工资, QString());
    EXPECT_EQ(b.postName, QStringLiteral("P2岗"));
    EXPECT_EQ(b.staffNo, QStringLiteral("E1"));
    // A category no 员工类别 row names still gives parameters; empty dates count 0.
    const EmployeeParams& c = map.at(unknownCategory).params;
    EXPECT_EQ(c.员工类别, QString());
    EXPECT_EQ(c.司龄, 0);
    EXPECT_EQ(c.工龄, 0);
    EXPECT_EQ(c.年龄, 0);
    EXPECT_EQ(c.日工资, 50);
}

} // namespace
