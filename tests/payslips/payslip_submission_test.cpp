// Submitting and deleting a stored payslip: the clerk and the state the screen saw are checked inside one
// transaction; another workstation's submission or save meanwhile means nothing is written.
#include "payroll/payroll_fixture.h"

#include "payslips/PayslipSubmission.h"
#include "payslips/PayslipSave.h"

#include <array>
#include <functional>

namespace {

// Each test starts from payslip S1 at revision 3, with two lines of two items each, and a second
// payslip S2 that serves as a control. SubmitPayslip and DeletePayslip are called with the
// revision a screen would hold, the clerk and a date. Results are read back as the opened approval
// steps, the submission date and the row counts from levels(). Refusals are compared by message
// text. The last two tests run competing calls on two connections, so their checks accept either
// winner.
class PayslipSubmissionTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        dept("D1", QStringLiteral("财务部"));
        post("P1", "D1");
        post("P2", "D1");
        post("P3", "D1");
        post("P5", "D1");
        type("T");
        // Makes E9 at post P1 the clerk for type T from 2020 on, so the clerk constant below
        // passes the clerk check in every test.
        db().exec("INSERT INTO 工资事务处理人设置 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期) VALUES ('T', 'D1', 'P1', 'E9', '2020-01-01')");
        slip("S1", "T");
        for (int save = 0; save < 3; ++save)  // saved three times: the database counts 修订号 up to 3
            db().exec("UPDATE 工资单 SET 说明 = 说明 WHERE 工资单编号 = 'S1'");
        // Two lines with two items each give S1 the counts 1, 2 and 4 that the tests expect
        // whenever nothing was deleted.
        for (const char* staff : {"E1", "E2"}) {
            const qint64 line = db().insert("INSERT INTO 工资单明细 (工资单编号, 员工编号, 应发金额, 实发金额) VALUES ('S1', ?, 100, 100)",
                                            {QString::fromUtf8(staff)}, QStringLiteral("明细ID"));
            for (int k = 0; k < 2; ++k)
                db().exec("INSERT INTO 工资单项目明细 (明细ID, 工资单编号, 工资项目编号, 金额, 序) VALUES (?, 'S1', ?, 50, ?)",
                          {line, QStringLiteral("00%1").arg(k), k});
        }
        // A second payslip that nothing here may touch.
        slip("S2", "T");
        const qint64 other = db().insert("INSERT INTO 工资单明细 (工资单编号, 员工编号) VALUES ('S2', 'E1')", {}, QStringLiteral("明细ID"));
        db().exec("INSERT INTO 工资单项目明细 (明细ID, 工资单编号, 工资项目编号, 金额, 序) VALUES (?, 'S2', '001', 1, 0)", {other});
    }
    const ClerkUser clerk{QStringLiteral("D1"), QStringLiteral("P1"), QStringLiteral("E9")};
    const QDate today{2024, 5, 15};

    // The statement must hold exactly one placeholder, which takes the payslip number.
    qint64 count(const char* sql, const QString& slipNo = QStringLiteral("S1"))
    {
        return IntegerOf(db().scalar(QString::fromUtf8(sql), {slipNo}));
    }
    // Counts run from the head down: payslip, lines, items. Items are counted by their own payslip
    // number, so items left behind without their line would still show up.
    std::array<qint64, 3> levels(const QString& slipNo = QStringLiteral("S1"))
    {
        return {count("SELECT COUNT(*) FROM 工资单 WHERE 工资单编号 = ?", slipNo),
                count("SELECT COUNT(*) FROM 工资单明细 WHERE 工资单编号 = ?", slipNo),
                count("SELECT COUNT(*) FROM 工资单项目明细 WHERE 工资单编号 = ?", slipNo)};
    }
};

TEST_F(PayslipSubmissionTest, SubmissionGoesToTheFirstStepInForce)
{
    // Step 1 ended on 2024-01-31, before today, 2024-05-15. Steps 5, 3 and 2 are inserted out of
    // order, so step 2 must be picked by its number and not by row order.
    pathStep("T", 1, "D1", "P1", QDate(2024, 1, 31));
    pathStep("T", 5, "D1", "P5");
    pathStep("T", 3, "D1", "P3");
    pathStep("T", 2, "D1", "P2");
    const ApproverStep step = SubmitPayslip(db(), "S1", 3, clerk, today);
    EXPECT_EQ(step.stepNo, 2);
    EXPECT_EQ(step.postCode, QStringLiteral("P2"));
    EXPECT_EQ(steps("S1"), std::vector<int>({2}));
    EXPECT_EQ(db().row("SELECT 提交审批日期 FROM 工资单 WHERE 工资单编号 = 'S1'")->date(u"提交审批日期"), today);
    EXPECT_TRUE(db().row("SELECT 提交审批日期 FROM 工资单 WHERE 工资单编号 = 'S2'")->isNull(u"提交审批日期"));
}

// The cases share one database and run in order, each building on what earlier ones arranged: step
// 2, added by the second case, stays in force for the later ones. Reordering them changes which
// refusal comes first.
TEST_F(PayslipSubmissionTest, RefusalsWriteNothing)
{
    struct Case {
        const char* label;
        std::function<void()> arrange;
        int revision;
        ClerkUser user;
        QString message;
    };
    // Holds P2, the post that approves step 2, yet is not the clerk of type T; being an approver
    // must not be enough.
    const ClerkUser stranger{QStringLiteral("D1"), QStringLiteral("P2"), QStringLiteral("E8")};
    const std::vector<Case> cases{
        {"every step ended", [&] { pathStep("T", 1, "D1", "P1", QDate(2024, 1, 31)); }, 3, clerk, kNoPayrollPathMessage},
        {"no clerk of the type", [&] { pathStep("T", 2, "D1", "P2"); }, 3, stranger, kNotClerkMessage},
        {"saved elsewhere since", [] {}, 2, clerk, kSlipChangedMessage},
        {"voided", [&] { db().exec("UPDATE 工资单 SET 作废日期 = '2024-05-14' WHERE 工资单编号 = 'S1'"); }, 3, clerk,
         kSlipChangedElsewhereMessage},
        {"submitted elsewhere", [&] { db().exec("UPDATE 工资单 SET 作废日期 = NULL, 提交审批日期 = '2024-05-14' WHERE 工资单编号 = 'S1'"); }, 3,
         clerk, kSlipSubmittedElsewhereMessage},
    };
    for (const Case& c : cases) {
        c.arrange();
        EXPECT_EQ(messageOf([&] { SubmitPayslip(db(), "S1", c.revision, c.user, today); }), c.message) << c.label;
        EXPECT_TRUE(steps("S1").empty()) << c.label;
        // A delete asks no path; it refuses what the submission refuses for the clerk and the state.
        if (c.message != kNoPayrollPathMessage) {
            // Skipped for the missing path because the delete would succeed there and take away
            // S1, which the later cases need.
            EXPECT_EQ(messageOf([&] { DeletePayslip(db(), "S1", c.revision, c.user, fixedNow().date()); }), c.message) << c.label;
        }
        EXPECT_EQ(levels(), (std::array<qint64, 3>{1, 2, 4})) << c.label;
    }
}

TEST_F(PayslipSubmissionTest, DeleteRemovesThreeLevelsOfThatPayslipOnly)
{
    DeletePayslip(db(), "S1", 3, clerk, fixedNow().date());
    EXPECT_EQ(levels(), (std::array<qint64, 3>{0, 0, 0}));
    EXPECT_EQ(levels("S2"), (std::array<qint64, 3>{1, 1, 1}));
    // Deleting again finds no payslip row, which is reported as a change made elsewhere.
    EXPECT_EQ(messageOf([&] { DeletePayslip(db(), "S1", 3, clerk, fixedNow().date()); }), kSlipChangedElsewhereMessage);
    EXPECT_EQ(DeletePayslipQuestion(QStringLiteral("202405-00000001 (未提交)")),
              QStringLiteral("确认要删除202405-00000001 (未提交)工资单?"));
}

TEST_F(PayslipSubmissionTest, TwoWorkstationsSubmittingOpenOneStep)
{
    pathStep("T", 1, "D1", "P1");
    const auto refused = onTwoWorkstations([&](Database& on, int) { SubmitPayslip(on, "S1", 3, clerk, today); });
    // Either workstation may win, so the check is that exactly one message is empty.
    EXPECT_EQ(int(refused[0].isEmpty()) + int(refused[1].isEmpty()), 1);
    // With one message empty, joining the two gives the loser's message whichever side lost.
    EXPECT_EQ(refused[0] + refused[1], kSlipSubmittedElsewhereMessage);
    EXPECT_EQ(steps("S1"), std::vector<int>({1}));
}

TEST_F(PayslipSubmissionTest, SubmissionMeanwhileDeletesNothing)
{
    pathStep("T", 1, "D1", "P1");
    const auto refused = onTwoWorkstations([&](Database& on, int w) {
        if (w == 0)
            SubmitPayslip(on, "S1", 3, clerk, today);
        else
            DeletePayslip(on, "S1", 3, clerk, fixedNow().date());
    });
    EXPECT_EQ(int(refused[0].isEmpty()) + int(refused[1].isEmpty()), 1);
    // If the submission won, the delete must be refused and all rows remain; otherwise the
    // submission finds the payslip gone and opens no step.
    if (refused[0].isEmpty()) {
        EXPECT_EQ(refused[1], kSlipSubmittedElsewhereMessage);
        EXPECT_EQ(levels(), (std::array<qint64, 3>{1, 2, 4}));
        EXPECT_EQ(steps("S1"), std::vector<int>({1}));
    } else {
        EXPECT_EQ(refused[0], kSlipChangedElsewhereMessage);
        EXPECT_EQ(levels(), (std::array<qint64, 3>{0, 0, 0}));
        EXPECT_TRUE(steps("S1").empty());
    }
    // Submitted from another connection before the clerk's delete: nothing is deleted.
    slip("S3", "T");
    // Here the order is fixed, unlike the race above. S3 was never updated after its insert, so
    // its revision is still 0.
    SubmitPayslip(*openSecondConnection(), "S3", 0, clerk, today);
    EXPECT_EQ(messageOf([&] { DeletePayslip(db(), "S3", 0, clerk, fixedNow().date()); }), kSlipSubmittedElsewhereMessage);
    EXPECT_EQ(levels("S3")[0], 1);
}

}  // namespace
