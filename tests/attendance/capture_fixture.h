// A small company for the capture tests: departments, posts, employees, a unit with a clerk, and the
// clock's local databases in a private data folder.
#pragma once

#include "support/DbFixture.h"

#include "platform/Connections.h"

#include <QTemporaryDir>

// Fills the test database with a small company through one-row insert helpers and gives each test
// its own data folder through HR_DATA_DIR. SetUp has to run before a test opens the device
// databases, because the folder is set there. The helpers all write through the base fixture's
// connection, and the ids returned by staff and unit feed later calls.
class CaptureTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        oldDataDir_ = qgetenv("HR_DATA_DIR");
        qputenv("HR_DATA_DIR", dataDir.path().toUtf8());
    }
    void TearDown() override
    {
        // The databases are closed while the variable still names this test's folder. The folder
        // itself goes later, when dataDir is destroyed after TearDown, so no open file should
        // remain in it by then.
        CloseDeviceDatabases();
        qputenv("HR_DATA_DIR", oldDataDir_);
        DbTest::TearDown();
    }

    void dept(const QString& code, const QString& name)
    {
        db().exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称) VALUES (?, ?)"), {code, name});
    }
    void post(const QString& code, const QString& dept, const QString& holder, const QString& category = QStringLiteral("C1"),
              const QVariant& end = {})
    {
        // An empty holder is stored as NULL, which makes the post vacant. The name is derived from
        // the code, so P1 becomes P1岗.
        db().exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, 工号, 终止日期) "
                                 "VALUES (?, 1, ?, ?, ?, ?, ?)"),
                  {code, code + QStringLiteral("岗"), dept, category, holder.isEmpty() ? QVariant() : QVariant(holder), end});
    }
    qint64 staff(const QString& no, const QString& name, const QVariant& card = {}, const QVariant& formal = {},
                 const QVariant& left = {})
    {
        // An omitted card, formal number or leaving date is an invalid QVariant and is stored as
        // NULL. The returned key is the 员工档案 ID, not the 工号.
        return db().insert(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别, 员工卡号, 正式工号, 离职日期) VALUES (?, ?, '正式', ?, ?, ?)"),
                           {no, name, card, formal, left});
    }
    void cardRow(const QString& staffNo, const QString& code, const QDate& start, const QVariant& end = {})
    {
        db().exec(QStringLiteral("INSERT INTO 员工考勤卡信息 (工号, CodeNo, 开始日期, 终止日期) VALUES (?, ?, ?, ?)"),
                  {staffNo, code, start, end});
    }
    qint64 unit(const QString& code, const QString& dept, int cutOff = 0)
    {
        // The key column is named because the returned value is the 考勤ID that clerk and member
        // take. The department code also serves as its name.
        return db().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, 开始日期, "
                                          "考勤截止日期, 部门主管审批) VALUES (?, ?, ?, ?, ?, ?, 0)"),
                           {code, code + QStringLiteral("组"), dept, dept, QDate(2020, 1, 1), cutOff}, QStringLiteral("考勤ID"));
    }
    void clerk(qint64 unitId, const QString& post)
    {
        db().exec(QStringLiteral("INSERT INTO 考勤人员设置 (考勤ID, 岗位编号, 开始日期) VALUES (?, ?, ?)"), {unitId, post, QDate(2020, 1, 1)});
    }
    void member(qint64 unitId, const QString& dept, const QString& post, const QString& staffNo,
                const QDate& start = QDate(2020, 1, 1))
    {
        db().exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期) "
                                 "VALUES (?, ?, ?, ?, '主要岗位', ?)"),
                  {unitId, dept, post, staffNo, start});
    }
    int count(const QString& sql, const SqlParams& params = {})
    {
        return static_cast<int>(db().scalar(sql, params).toLongLong());
    }
    // Inserts into 考勤机数据 whose CodeNo is the value fail from now on.
    void refuseInsertsOf(const QString& value)
    {
        // SQLite takes the trigger body inline, while PostgreSQL needs a function created first
        // for the trigger to call. The value is pasted into the SQL text, so it must not contain a
        // quote.
        if (db().engine() == SqlEngine::SQLite) {
            db().execBatch({QStringLiteral("CREATE TRIGGER refuse_punch BEFORE INSERT ON 考勤机数据 WHEN NEW.CodeNo = '%1' "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                .arg(value)});
            return;
        }
        db().execBatch({QStringLiteral("CREATE FUNCTION refuse_punch() RETURNS trigger AS $$ BEGIN IF NEW.codeno = '%1' THEN "
                                       "RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                            .arg(value),
                        QStringLiteral("CREATE TRIGGER refuse_punch BEFORE INSERT ON 考勤机数据 FOR EACH ROW EXECUTE FUNCTION refuse_punch()")});
    }

    QTemporaryDir dataDir;

private:
    QByteArray oldDataDir_;
};
