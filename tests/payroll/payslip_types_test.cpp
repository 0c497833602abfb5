// The payslip type of a post: all three scopes must fit, ended types do not count, one answer.
#include "support/DbFixture.h"

#include "payroll/PayslipTypes.h"

namespace {

// Checks the payslip type lookups and the ending of benefit rows against a small database seeded
// before each test. E1's record names a category stored under code 01, while E2's names one that
// is not stored. Post P1 has department D1 and position category C1; P2 lacks the position
// category. type() gives a type one row in each of the three scope tables, so a test produces a
// near miss by changing a single argument.
class PayslipTypesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db().exec("INSERT INTO 员工类别 (类别编号, 类别名称) VALUES ('01', '正式工')");
        db().exec("INSERT INTO 员工档案 (工号, 姓名, 员工类别) VALUES ('E1', '甲', '正式工')");
        db().exec("INSERT INTO 员工档案 (工号, 姓名, 员工类别) VALUES ('E2', '乙', '临时工')");
        db().exec("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号) VALUES ('P1', 1, '岗', 'D1', 'C1')");
        db().exec("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号) VALUES ('P2', 2, '无类别', 'D1')");
    }

    // The code doubles as the name. Leaving out the end date stores NULL, which makes the type
    // open-ended from 2020-01-01.
    void type(const QString& code, const QString& postCategory, const QString& dept, const QString& staffCategory,
              const QVariant& end = QVariant())
    {
        db().exec("INSERT INTO 工资单类型 (类型编号, 类型名称, 开始日期, 终止日期) VALUES (?, ?, '2020-01-01', ?)", {code, code, end});
        db().exec("INSERT INTO 工资单类型对应岗位类别范围 (工资单类别, 岗位类别编号) VALUES (?, ?)", {code, postCategory});
        db().exec("INSERT INTO 工资单类型对应部门范围 (工资单类型, 部门编号) VALUES (?, ?)", {code, dept});
        db().exec("INSERT INTO 工资单类型对应员工类别范围 (工资单类别, 员工类别编号) VALUES (?, ?)", {code, staffCategory});
    }
};

TEST_F(PayslipTypesTest, CategoryCodeFromTheRecordsCategoryName)
{
    EXPECT_EQ(EmployeeCategoryCode(db(), "E1"), QStringLiteral("01"));
    EXPECT_EQ(EmployeeCategoryCode(db(), "E2"), QString()) << "a name no category has";
    EXPECT_EQ(EmployeeCategoryCode(db(), "E9"), QString());
}

TEST_F(PayslipTypesTest, AllThreeScopesMustFit)
{
    const QDate on(2024, 3, 15);
    type("T9", "C1", "D2", "01");  // another department
    type("T8", "C2", "D1", "01");  // another position category
    type("T7", "C1", "D1", "02");  // another employee category
    EXPECT_FALSE(PayslipTypeOfPost(db(), "P1", "01", on).has_value());
    // This one fits in all three scopes, so the date alone decides: it is out on 15 March and in
    // on 1 February.
    type("T5", "C1", "D1", "01", QDate(2024, 3, 1));
    EXPECT_FALSE(PayslipTypeOfPost(db(), "P1", "01", on).has_value()) << "ended before the day";
    EXPECT_EQ(PayslipTypeOfPost(db(), "P1", "01", QDate(2024, 2, 1)), QStringLiteral("T5"));
    // T6 goes in before T4, so insertion order cannot produce the expected answer.
    type("T6", "C1", "D1", "01");
    type("T4", "C1", "D1", "01");
    EXPECT_EQ(PayslipTypeOfPost(db(), "P1", "01", on), QStringLiteral("T4")) << "the lowest code of several";
    EXPECT_FALSE(PayslipTypeOfPost(db(), "P2", "01", on).has_value()) << "a post without position category";
    EXPECT_FALSE(PayslipTypeOfPost(db(), "P9", "01", on).has_value());
}

TEST_F(PayslipTypesTest, EndingTouchesOnlyTheOpenRowsOfThePost)
{
    for (const char* post : {"P1", "P2"})
        db().exec("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期) "
                  "VALUES ('T1', 'D1', ?, 'E1', '2021-01-01')",
                  {QString::fromUtf8(post)});
    // The result counts the rows ended. P2's open row for the same employee stays out of it, and
    // the repeat finds P1's row already ended.
    EXPECT_EQ(终止员工福利待遇(db(), "P1", "E1", QDate(2024, 3, 1)), 1);
    EXPECT_EQ(终止员工福利待遇(db(), "P1", "E1", QDate(2024, 3, 1)), 0);
}

} // namespace
