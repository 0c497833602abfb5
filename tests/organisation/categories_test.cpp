// Categories: adding, changing, and the refusals that keep their users whole.
#include "OrgFixture.h"

#include "organisation/Categories.h"

namespace {

// The class adds nothing to the fixture beyond a suite name. In these tests messageOf gives the
// text of a refusal and an empty string when the call goes through, so an expected empty message
// means the change was accepted.
class CategoriesTest : public OrgTest {};

// Categories are set up with users of different kinds or with none, and each is put to deletion
// once. A used one must be refused with the kind of its users and their row count; an unused one
// must go.
TEST_F(CategoriesTest, CategoriesInUseCannotBeDeleted)
{
    deptCategory(QStringLiteral("01"), QStringLiteral("职能部门"));
    deptCategory(QStringLiteral("02"), QStringLiteral("空类别"));
    // This department is the single user of category 01, which gives the count of 1 expected in
    // the first case.
    dept(QStringLiteral("D"), {}, 0, -1, QStringLiteral("01"));
    postCategory(QStringLiteral("P1"), QStringLiteral("管理类"));
    postCategory(QStringLiteral("P2"), QStringLiteral("技术类"));
    postCategory(QStringLiteral("P3"), QStringLiteral("后勤类"));
    post(QStringLiteral("0001"), QStringLiteral("D"), QStringLiteral("P1"));
    // P2 gets two users in two tables and no post, so its refusal has to list two lines, the
    // approval path before the numbering rule.
    db().exec(QStringLiteral("INSERT INTO 员工录用审批路径 (岗位类别, 序号, 部门编号, 岗位编号) VALUES ('P2', 1, 'D', '0001')"));
    db().exec(QStringLiteral("INSERT INTO 员工工号编码规则 (类别代码, 岗位类别) VALUES ('18', 'P2')"));
    employeeCategory(QStringLiteral("Y1"), QStringLiteral("正式工"));
    employeeCategory(QStringLiteral("Y2"), QStringLiteral("合同工"));
    employeeCategory(QStringLiteral("Y3"), QStringLiteral("临时工"));
    // A staff record stores the category's name, while the payslip scope below stores its code. Y1
    // and Y2 thus have one user each, found through different columns.
    employee(QStringLiteral("E1"), QStringLiteral("正式工"));
    db().exec(QStringLiteral("INSERT INTO 工资单类型对应员工类别范围 (工资单类别, 员工类别编号) VALUES ('W1', 'Y2')"));

    struct Case {
        const char* what;
        std::function<void()> remove;
        QString expectedUse;  // empty: deleted
    };
    // The lambdas run only in the loop below, when all the rows above are in place.
    const Case cases[] = {
        {"department category of a department", [&] { DeleteDepartmentCategory(db(), QStringLiteral("01")); }, "部门 1 条"},
        {"unused department category", [&] { DeleteDepartmentCategory(db(), QStringLiteral("02")); }, ""},
        {"position category of a post", [&] { DeletePositionCategory(db(), QStringLiteral("P1")); }, "岗位 1 条"},
        {"position category of a path and a rule", [&] { DeletePositionCategory(db(), QStringLiteral("P2")); },
         "员工录用审批路径 1 条\n工号编码规则明细 1 条"},
        {"unused position category", [&] { DeletePositionCategory(db(), QStringLiteral("P3")); }, ""},
        {"employee category of a staff record (by name)", [&] { DeleteEmployeeCategory(db(), QStringLiteral("Y1")); },
         "员工档案 1 条"},
        {"employee category of a payslip scope (by code)", [&] { DeleteEmployeeCategory(db(), QStringLiteral("Y2")); },
         "工资单类型的员工类别范围 1 条"},
        {"unused employee category", [&] { DeleteEmployeeCategory(db(), QStringLiteral("Y3")); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString message = messageOf(c.remove);
        if (c.expectedUse.isEmpty()) {
            EXPECT_EQ(message, QString());
        } else {
            // Only the tail of the message is compared, so the wording in front of the list of
            // uses is left open.
            EXPECT_TRUE(message.endsWith(c.expectedUse)) << message.toStdString();
        }
    }
    // One unused category of each sort has gone: 2 - 1 department categories, 3 - 1 position
    // categories and 3 - 1 employee categories remain.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 职能部门类别")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位类别")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工类别")), 2);
    // Deleting again, or deleting what never was, does not report success.
    EXPECT_NE(messageOf([&] { DeleteDepartmentCategory(db(), QStringLiteral("02")); }), QString());
    EXPECT_NE(messageOf([&] { DeletePositionCategory(db(), QStringLiteral("P3")); }), QString());
    EXPECT_NE(messageOf([&] { DeleteEmployeeCategory(db(), QStringLiteral("Y3")); }), QString());
}

// Staff records point to their category by name, so a new name for Y1 would cut E1 off from it. Y2
// is tied only by its code and can be renamed.
TEST_F(CategoriesTest, AnEmployeeCategoryStaffHoldByNameKeepsItsName)
{
    employeeCategory(QStringLiteral("Y1"), QStringLiteral("正式工"));
    employeeCategory(QStringLiteral("Y2"), QStringLiteral("合同工"));
    employee(QStringLiteral("E1"), QStringLiteral("正式工"));
    db().exec(QStringLiteral("INSERT INTO 工资单类型对应员工类别范围 (工资单类别, 员工类别编号) VALUES ('W1', 'Y2')"));
    // The values are code, name, remark and the hrOnly flag; the revision keeps its default.
    EmployeeCategory c{QStringLiteral("Y1"), QStringLiteral("正式员工"), QStringLiteral("备注"), true};
    EXPECT_TRUE(messageOf([&] { UpdateEmployeeCategory(db(), c, stamp()); }).contains(QStringLiteral("不能修改名称")));
    // Remark and flag may change while the name stays.
    c.name = QStringLiteral("正式工");
    // Called bare, so a refusal would throw out of the test and fail it.
    UpdateEmployeeCategory(db(), c, stamp());
    EXPECT_TRUE(LoadEmployeeCategory(db(), QStringLiteral("Y1"))->hrOnly);
    // A category used only by code may be renamed, but not to a name another category has.
    EmployeeCategory y2{QStringLiteral("Y2"), QStringLiteral("劳务工"), {}, false};
    EXPECT_EQ(messageOf([&] { UpdateEmployeeCategory(db(), y2, stamp()); }), QString());
    // The rename may have moved the row's revision on. Reading it again keeps the next refusal
    // about the duplicate name and not about a stale record.
    y2.revision = LoadEmployeeCategory(db(), QStringLiteral("Y2"))->revision;
    y2.name = QStringLiteral("正式工");
    EXPECT_EQ(messageOf([&] { UpdateEmployeeCategory(db(), y2, stamp()); }), QStringLiteral("员工类别名称已经存在,请重新输入!"));
    // Y9 was never added and the name is still the one Y1 has, so the check asks for some refusal
    // without fixing its text.
    y2.code = QStringLiteral("Y9");
    EXPECT_NE(messageOf([&] { UpdateEmployeeCategory(db(), y2, stamp()); }), QString());
}

// The cases share one database and run in order: a "code again" or "name again" case is refused
// only because an earlier case stored that code or name.
TEST_F(CategoriesTest, AddingAndChanging)
{
    struct Case {
        const char* what;
        std::function<void()> action;
        QString message;
    };
    // A position category's values are code, name, remark, headForHire and headForChange, in that
    // order.
    const Case cases[] = {
        {"department category",
         [&] { AddDepartmentCategory(db(), {QStringLiteral("01"), QStringLiteral("职能部门"), QDate(2024, 1, 1), {}}, stamp()); },
         ""},
        {"department category code again",
         [&] { AddDepartmentCategory(db(), {QStringLiteral("01"), QStringLiteral("别的"), QDate(2024, 1, 1), {}}, stamp()); },
         "部门类别编号已经存在,不能新增!"},
        {"position category", [&] { AddPositionCategory(db(), {QStringLiteral("P1"), QStringLiteral("管理类"), {}, true, false}, stamp()); },
         ""},
        {"position category code again",
         [&] { AddPositionCategory(db(), {QStringLiteral("P1"), QStringLiteral("别的"), {}, false, false}, stamp()); },
         "岗位类别编号已经存在,不能新增!"},
        {"position category name again",
         [&] { AddPositionCategory(db(), {QStringLiteral("P2"), QStringLiteral("管理类"), {}, false, false}, stamp()); },
         "岗位类别名称已经存在,请重新输入!"},
        {"a code with a blank",
         [&] { AddPositionCategory(db(), {QStringLiteral("P 3"), QStringLiteral("新类"), {}, false, false}, stamp()); },
         "岗位类别编号中不允许有空格,请重新输入!"},
        {"employee category", [&] { AddEmployeeCategory(db(), {QStringLiteral("Y1"), QStringLiteral("正式工"), {}, false}, stamp()); },
         ""},
        {"employee category code again",
         [&] { AddEmployeeCategory(db(), {QStringLiteral("Y1"), QStringLiteral("别的"), {}, false}, stamp()); },
         "员工类别编号已经存在,不能新增!"},
        {"a category deleted meanwhile",
         [&] { UpdateDepartmentCategory(db(), {QStringLiteral("09"), QStringLiteral("x"), QDate(2024, 1, 1), {}}, stamp()); },
         "部门类别编号为09的信息已不存在，不能修改!"},
        {"a position category deleted meanwhile",
         [&] { UpdatePositionCategory(db(), {QStringLiteral("P9"), QStringLiteral("x"), {}, false, false}, stamp()); },
         "岗位类别编号为P9的信息已不存在，不能修改!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messageOf(c.action), c.message) << c.what;

    // An empty remark is stored as Null; the flags read back.
    const auto p = LoadPositionCategory(db(), QStringLiteral("P1"));
    // Stops the test here, because p is dereferenced next.
    ASSERT_TRUE(p.has_value());
    EXPECT_TRUE(p->headForHire);
    // P2 and the code with a blank also had empty remarks, so a count of 1 shows as well that
    // their refusals left no row behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位类别 WHERE 备注 IS NULL")), 1);
    // Both flags are turned round, so a mix-up of the two columns would show.
    UpdatePositionCategory(db(), {QStringLiteral("P1"), QStringLiteral("管理岗"), QStringLiteral("管"), false, true}, stamp());
    EXPECT_TRUE(LoadPositionCategory(db(), QStringLiteral("P1"))->headForChange);
    // P1 is the table's single row, so the front of the list has to be it under its new name.
    EXPECT_EQ(PositionCategories(db()).front().name, QStringLiteral("管理岗"));
}

} // namespace
