// A write of a table that only a guard's writer may change fails the tests when it runs in a transaction
// that did not enter the guard, whichever way the statement goes to the engine.
#include "support/DbFixture.h"

#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/GuardedWrites.h"

#include <functional>

namespace {

// Runs table writes against a database with one staff row and looks at whether each is refused
// with an AppError. The same statement is tried in a bare transaction, under a GuardedWrites and
// without a transaction, so only the surroundings differ. A second test pins the guard to its
// scope and to its own connection.
class GuardedWritesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db().exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别) VALUES ('001', '甲', '正式工')"));
    }

    // The check's refusal, empty when the write went through.
    QString refusalOf(const std::function<void()>& write)
    {
        // Only AppError becomes a refusal; another exception type escapes and fails the test.
        try {
            write();
        } catch (const AppError& e) {
            return e.message();
        }
        return {};
    }
};

TEST_F(GuardedWritesTest, AWriteOutsideTheGuardFailsWhereverItGoes)
{
    const QDate day(2024, 3, 1);
    // checked says whether the write must be refused in a transaction that has no guard.
    struct Case {
        const char* what;
        std::function<void(Database&)> write;
        bool checked;
    };
    // For 员工档案 the assigned column decides: setting 离职日期 or 入职日期 is checked, while 入职日期 in a WHERE
    // or a SELECT is not. The lower-case update with two spaces keeps the match independent of
    // case and spacing. Likewise 审批 on a schedule row is free, but 班次代号 is not.
    const std::vector<Case> cases{
        {"a membership inserted",
         [&](Database& db) { db.exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 员工编号, 设置日期) VALUES (1, '001', ?)"), {day}); },
         true},
        {"a membership's flag, without values", [](Database& db) { db.exec(QStringLiteral("UPDATE 员工考勤部门设置 SET 常日班 = 1")); }, true},
        {"a membership deleted by a prepared statement",
         [](Database& db) { SqlStatement(db, QStringLiteral("DELETE FROM 员工考勤部门设置 WHERE 员工编号 = ?")).exec({QStringLiteral("001")}); }, true},
        {"memberships in bulk",
         [&](Database& db) {
             // The whole bulk write sits in one lambda, so a refusal counts whether it comes from
             // the constructor, add or finish.
             BulkInsert rows(db, QStringLiteral("员工考勤部门设置"), {QStringLiteral("考勤ID"), QStringLiteral("员工编号")});
             rows.add({1, QStringLiteral("001")});
             rows.finish();
         },
         true},
        {"a leaving date", [&](Database& db) { db.exec(QStringLiteral("UPDATE 员工档案 SET 离职日期 = ? WHERE 工号 = '001'"), {day}); }, true},
        {"a hire date among other columns",
         [&](Database& db) { db.exec(QStringLiteral("update  员工档案 set 姓名 = ?, 入职日期 = ? where 工号 = '001'"), {QStringLiteral("甲"), day}); },
         true},
        {"a name only", [](Database& db) { db.exec(QStringLiteral("UPDATE 员工档案 SET 姓名 = ? WHERE 入职日期 IS NULL"), {QStringLiteral("乙")}); },
         false},
        {"a new staff record", [](Database& db) { db.exec(QStringLiteral("INSERT INTO 员工档案 (工号, 员工类别) VALUES ('002', '正式工')")); }, false},
        {"a schedule day", [](Database& db) { db.exec(QStringLiteral("INSERT INTO 员工工作时间表 (工号, 日期) VALUES ('001', '20240301')")); },
         true},
        {"a schedule's shift", [](Database& db) { db.exec(QStringLiteral("UPDATE 员工工作时间表 SET 班次代号 = ? WHERE 工号 = '001'"), {QStringLiteral("S")}); },
         true},
        {"a submission's approval mark",
         [](Database& db) { db.exec(QStringLiteral("UPDATE 员工工作时间表 SET 审批 = ? WHERE 工号 = ? AND 日期 >= ?"), {1, QStringLiteral("001"), QStringLiteral("20240301")}); },
         false},
        {"a read", [](Database& db) { db.rows(QStringLiteral("SELECT 入职日期 FROM 员工档案 WHERE 工号 = ?"), {QStringLiteral("001")}); }, false},
    };
    // Each case runs three times, first without the guard, then inside it, then outside a
    // Transaction.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Transaction t(db());
            const QString refusal = refusalOf([&] { c.write(db()); });
            // An unchecked case must give no refusal at all, so an ordinary database error
            // reported as AppError fails here too.
            EXPECT_EQ(!refusal.isEmpty(), c.checked) << refusal.toStdString();
            if (c.checked) {
                // Matching the text keeps some other error from passing as the guard's refusal.
                EXPECT_TRUE(refusal.contains(QStringLiteral("未经其写入者的检查"))) << refusal.toStdString();
            }
        }
        {
            // Inside the guard, nested as a writer's transaction in the guard's, it goes through.
            Transaction t(db());
            // Declared between the two transactions, the guard outlives inner and ends before t.
            const GuardedWrites guarded(db());
            Transaction inner(db());
            EXPECT_EQ(refusalOf([&] { c.write(db()); }), QString());
        }
        // Outside any transaction (a fixture's rows) nothing is checked (a bulk write needs one anyway).
        EXPECT_FALSE(refusalOf([&] { c.write(db()); }).contains(QStringLiteral("未经其写入者的检查")));
    }
}

TEST_F(GuardedWritesTest, TheGuardLastsOnlyWhileItsScopeLives)
{
    // One transaction spans the whole test, so the differing results below come from the guard
    // alone.
    Transaction t(db());
    {
        const GuardedWrites guarded(db());
        EXPECT_EQ(refusalOf([&] { db().exec(QStringLiteral("UPDATE 员工档案 SET 离职日期 = NULL")); }), QString());
    }
    // The statement that passed a moment ago is refused once the guard's block has closed, though
    // the transaction is still open.
    EXPECT_FALSE(refusalOf([&] { db().exec(QStringLiteral("UPDATE 员工档案 SET 离职日期 = NULL")); }).isEmpty());
    // Another connection's guard is not this one's.
    const std::unique_ptr<Database> other = openSecondConnection();
    // This guard stays alive during the check below, which shows that guarding is tracked per
    // connection and not for the whole process.
    const GuardedWrites elsewhere(*other);
    EXPECT_FALSE(refusalOf([&] { db().exec(QStringLiteral("DELETE FROM 员工考勤部门设置")); }).isEmpty());
}

} // namespace
