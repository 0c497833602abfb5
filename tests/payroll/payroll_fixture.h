// A small organisation for the payroll tests: departments, posts with position categories, employees
// holding them, payslip types with scopes and paths, attendance units and stored payslips.
#pragma once

#include "support/DbFixture.h"

#include "payroll/PayrollApproval.h"
#include "platform/Connections.h"

// Provides the seeded database, the fixed clock and the small writers that the payroll tests
// share. SetUp stores the staff and position categories, and the helpers then insert departments,
// posts, employees, types, paths and slips directly by SQL, without the checks of the payroll
// code. A test is therefore free to build broken or ended records. The approval helpers work
// together: decide finds the step through openStep and hands it to DecidePayslipStep, while steps
// shows which rows that left behind.
class PayrollTest : public DbTest {
public:
    // The server's time a screen would hand the writers.
    static QDateTime fixedNow() { return QDateTime(QDate(2024, 5, 15), QTime(9, 0)); }

protected:
    void SetUp() override
    {
        // The base comes first, since the inserts below need its database.
        DbTest::SetUp();
        SetClockForTests(fixedNow());
        // A category has a code and a name, and both are used: employee stores the name, such as
        // 正式工, while scope expects the code, such as 01.
        db().exec("INSERT INTO 员工类别 (类别编号, 类别名称) VALUES ('01', '正式工')");
        db().exec("INSERT INTO 员工类别 (类别编号, 类别名称) VALUES ('02', '临时工')");
        db().exec("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES ('C1', '管理')");
        db().exec("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES ('C2', '操作')");
    }
    void TearDown() override
    {
        // An invalid time takes the place of the fixed one, so that the fixture's date does not
        // carry over into later tests of the same run.
        SetClockForTests(QDateTime());
        DbTest::TearDown();
    }

    void dept(const QString& code, const QString& name)
    {
        db().exec("INSERT INTO 职能部门new (职能部门编号, 职能部门名称) VALUES (?, ?)", {code, name});
    }
    void post(const QString& code, const QString& dept, const QString& category = QStringLiteral("C1"),
              const QString& holder = QString())
    {
        // The counter runs on through the whole process, so serial numbers stay distinct but do
        // not restart at 1 in each test. Do not assert on their values.
        static int serial = 0;
        db().exec("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, 工号) VALUES (?, ?, ?, ?, ?, ?)",
                  {code, ++serial, code + QStringLiteral("岗"), dept, category, holder.isEmpty() ? QVariant() : QVariant(holder)});
    }
    void employee(const QString& staffNo, const QString& name, const QString& category = QStringLiteral("正式工"))
    {
        db().exec("INSERT INTO 员工档案 (工号, 姓名, 员工类别) VALUES (?, ?, ?)", {staffNo, name, category});
    }
    // Writes both sides of a holding: the post's 工号 and a row of its own. A second call for the
    // same post replaces the 工号 but leaves the first row in place.
    qint64 holding(const QString& post, const QString& staffNo, bool main = true)
    {
        db().exec("UPDATE 岗位信息new SET 工号 = ? WHERE 岗位代号 = ?", {staffNo, post});
        return db().insert("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期) VALUES (?, ?, ?, '2020-01-01')",
                           {post, staffNo, main ? 1 : 0}, QStringLiteral("岗位员工ID"));
    }
    // The name is made from the code, so T is called T工资. Without an end date the type stays in
    // force.
    void type(const QString& code, const QVariant& end = QVariant())
    {
        db().exec("INSERT INTO 工资单类型 (类型编号, 类型名称, 开始日期, 终止日期) VALUES (?, ?, '2020-01-01', ?)",
                  {code, code + QStringLiteral("工资"), end});
    }
    // Adds one row to each of three separate tables. Nothing ties the three rows of one call
    // together, so a second call for the same type widens each list on its own.
    void scope(const QString& type, const QString& dept, const QString& postCategory, const QString& staffCategory)
    {
        db().exec("INSERT INTO 工资单类型对应部门范围 (工资单类型, 部门编号) VALUES (?, ?)", {type, dept});
        db().exec("INSERT INTO 工资单类型对应岗位类别范围 (工资单类别, 岗位类别编号) VALUES (?, ?)", {type, postCategory});
        db().exec("INSERT INTO 工资单类型对应员工类别范围 (工资单类别, 员工类别编号) VALUES (?, ?)", {type, staffCategory});
    }
    // The number is stored as given, without renumbering, so a test can leave gaps or repeat one.
    qint64 pathStep(const QString& type, int no, const QString& dept, const QString& post, const QVariant& end = QVariant())
    {
        return db().insert("INSERT INTO 工资审批路径 (工资单类别编号, 审批环节序号, 部门代号, 岗位代号, 起始日期, 终止日期) "
                           "VALUES (?, ?, ?, ?, '2024-01-01', ?)",
                           {type, no, dept, post, end});
    }
    // Stores a slip with pay day 10 that is neither submitted nor approved.
    void slip(const QString& no, const QString& type, const QString& month = QStringLiteral("202405"))
    {
        static int serial = 0;
        db().exec("INSERT INTO 工资单 (工资单编号, 工资单类别编号, 年月, 发放日期, 流水号) VALUES (?, ?, ?, 10, ?)",
                  {no, type, month, ++serial});
    }
    // The codes also serve as names. The unit's own department is entered as its range, under the
    // new 考勤ID.
    qint64 unit(const QString& code, const QString& dept)
    {
        const qint64 id = db().insert("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, 开始日期, "
                                      "考勤截止日期, 部门主管审批) VALUES (?, ?, ?, ?, '2020-01-01', 25, 0)",
                                      {code, code, dept, dept}, QStringLiteral("考勤ID"));
        db().exec("INSERT INTO 考勤范围设置 (考勤ID, 部门编号, 设置日期) VALUES (?, ?, '2020-01-01')", {id, dept});
        return id;
    }
    // The open step row of the payslip.
    qint64 openStep(const QString& slipNo)
    {
        return IntegerOf(db().scalar("SELECT ID FROM 工资单审批 WHERE 工资单编号 = ? AND 审批日期 IS NULL", {slipNo}));
    }
    DecisionOutcome decide(const QString& slipNo, const QString& dept, const QString& post, bool agreed,
                           const QString& opinion = QString(), Database* on = nullptr)
    {
        PayslipDecision d;
        // Looked up at the moment of the call and through db(), even when the decision itself runs
        // on another connection.
        d.stepRowId = openStep(slipNo);
        d.slipNo = slipNo;
        // Department and post are passed on unchecked, which lets a test decide with a post the
        // step does not name.
        d.deptCode = dept;
        d.postCode = post;
        d.approverName = QStringLiteral("审批人");
        d.opinion = opinion;
        d.agreed = agreed;
        d.on = QDate(2024, 5, 20);
        return DecidePayslipStep(on ? *on : db(), d);
    }
    // The step numbers the payslip's rows hold, in order.
    std::vector<int> steps(const QString& slipNo)
    {
        std::vector<int> out;
        // Ordered by row id, which gives the order in which the steps were opened. Sorting by step
        // number would hide a step opened out of turn.
        for (const SqlRow& r : db().rows("SELECT 审批环节 FROM 工资单审批 WHERE 工资单编号 = ? ORDER BY ID", {slipNo}))
            out.push_back(static_cast<int>(r.integer(u"审批环节")));
        return out;
    }
};
