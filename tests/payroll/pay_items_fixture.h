// A roster membership with pay items, for the pay item service and the pay panels.
#pragma once

#include "support/DbFixture.h"

#include "payroll/PayItems.h"
#include "platform/Connections.h"

// Fixture for tests that need a staff member on a payroll with pay items. Each test starts from
// the DbTest database with the clock pinned to 9:00 on the fixture's own day. A membership has to
// be inserted first, because the item helper takes its id and reads the staff number back from it.
// Tests then call the pay item service on db() and check the stored rows through it or through
// count().
class PayItemsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        SetClockForTests(QDateTime(today, QTime(9, 0)));
    }
    void TearDown() override
    {
        SetClockForTests({});
        DbTest::TearDown();
    }

    qint64 addMembership(const QString& staffNo, const QString& type = QStringLiteral("01"),
                         const QString& post = QStringLiteral("P01"))
    {
        return db().insert(QStringLiteral("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 员工类别, "
                                          "开始日期, 工资结构) VALUES (?, 'D01', ?, ?, '正式工', ?, '01 标准')"),
                           {type, post, staffNo, QDate(2008, 1, 1)}, QStringLiteral("对应ID"));
    }
    // Goes through AddCurrentPayItem, not a plain INSERT, so a code that already has a current row
    // in the membership makes this throw. The set date differs from today, which lets a test see
    // that a later save rewrote it.
    qint64 addItem(qint64 membership, const QString& code, const QString& name, double amount, int order,
                   const QString& month = QStringLiteral("200801"), const QString& formula = {})
    {
        PayItemRow r;
        r.membership = membership;
        r.staffNo = db().scalar(QStringLiteral("SELECT 员工编号 FROM 工资单类型对应员工 WHERE 对应ID = ?"), {membership}).toString();
        r.code = code;
        r.name = name;
        r.amount = amount;
        r.month = month;
        r.setDate = QDate(2008, 1, 1);
        r.payDay = 10;
        r.shown = true;
        r.gross = true;
        r.formula = formula;
        r.description = QStringLiteral("说明") + code;
        r.order = order;
        r.precision = QStringLiteral("分");
        return AddCurrentPayItem(db(), r);
    }
    int count(const QString& sql, const SqlParams& params = {})
    {
        return static_cast<int>(db().scalar(sql, params).toLongLong());
    }
    // Inserts into 工资福利待遇 fail from now on.
    void refusePayItemInserts()
    {
        // SQLite takes the trigger body inline, while PostgreSQL needs a separate function for the
        // trigger to execute.
        if (db().engine() == SqlEngine::SQLite) {
            db().execBatch({QStringLiteral("CREATE TRIGGER refuse_item BEFORE INSERT ON 工资福利待遇 "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")});
            return;
        }
        db().execBatch({QStringLiteral("CREATE FUNCTION refuse_item() RETURNS trigger AS $$ BEGIN "
                                       "RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"),
                        QStringLiteral("CREATE TRIGGER refuse_item BEFORE INSERT ON 工资福利待遇 FOR EACH ROW "
                                       "EXECUTE FUNCTION refuse_item()")});
    }

    const QDate today{2008, 6, 15};
};
