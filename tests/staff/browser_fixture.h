// A small organisation for the staff browser's tests, made in code: departments with superior links,
// posts, categories, employees with holdings, contracts, rights rows and approval paths (the browser
// screen opened over it: screens/browser_screen_fixture.h).
#pragma once

#include "support/DbFixture.h"
#include "support/UserSwitch.h"

#include "platform/Connections.h"
#include "platform/Database.h"
#include "shell/CurrentUser.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

#include <memory>

// Test data is written straight to the tables with SQL, under a clock held at one fixed moment, so
// that date rules give the same result on every run. The helpers do not check the codes they are
// given. Build in order: departments, posts, persons, then holdings or resignations, because hold
// and resigned also update post and staff rows, and an UPDATE that matches no row changes nothing.
class BrowserFixture : public DbTest {
protected:
    static QDate today() { return QDate(2024, 3, 15); }
    // The server's time a screen would hand the writers.
    static QDateTime now() { return QDateTime(today(), QTime(10, 0)); }

    // A derived fixture must call this before its own inserts: post and person refer by default to
    // the categories written here.
    void SetUp() override
    {
        DbTest::SetUp();
        // The same moment as now(), so code that reads the clock and code that is handed a time
        // agree.
        SetClockForTests(QDateTime(today(), QTime(10, 0)));
        db().exec(QStringLiteral("INSERT INTO 员工类别 (类别编号, 类别名称, 人事部门修改) VALUES ('01', '正式工', 0)"));
        db().exec(QStringLiteral("INSERT INTO 员工类别 (类别编号, 类别名称, 人事部门修改) VALUES ('02', '干部', 1)"));
        // Post category 01 has both head approval flags at 0 and 02 has both at 1, so a test picks
        // the approval rule through the category it gives to post().
        positionCategory(QStringLiteral("01"), QStringLiteral("操作工"), false, false);
        positionCategory(QStringLiteral("02"), QStringLiteral("管理"), true, true);
    }

    // The clock and the current user are not rows in the database, so they are put back here;
    // otherwise the next test would start with this one's user and date.
    void TearDown() override
    {
        SetClockForTests(QDateTime());
        ClearCurrentUser();
        DbTest::TearDown();
    }

    void positionCategory(const QString& code, const QString& name, bool headForHires, bool headForChanges)
    {
        db().exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称, 部门主管审批L, 部门主管审批X) "
                                 "VALUES (?, ?, ?, ?)"),
                  {code, name, headForHires ? 1 : 0, headForChanges ? 1 : 0});
    }

    // A top department gets a link row too, with its superior bound from a null QString. An ended
    // department stops on 2023-01-01, well before the test day; otherwise the end date is Null.
    void dept(const QString& code, const QString& name, const QString& superior = {}, bool ended = false)
    {
        db().exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 终止日期) VALUES (?, ?, ?)"),
                  {code, name, ended ? QVariant(QDateTime(QDate(2023, 1, 1), QTime(0, 0))) : QVariant()});
        db().exec(QStringLiteral("INSERT INTO 上级部门new (职能部门编号, 上级部门编号, 起始日期) VALUES (?, ?, ?)"),
                  {code, superior, QDateTime(QDate(2020, 1, 1), QTime(0, 0))});
    }

    // 总公司 (01) with 人事部 (0101) and 生产部 (0102) under it.
    void headOffice()
    {
        dept("01", "总公司");
        dept("0101", "人事部", "01");
        dept("0102", "生产部", "01");
    }

    void post(const QString& code, const QString& deptCode, const QString& name, const QString& category = "01",
              bool head = false)
    {
        // The counter runs on through all tests of the process, so serial numbers stay unique but
        // do not restart at 1; do not expect a fixed value.
        static int serial = 0;
        db().exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, 部门主管) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"),
                  {code, ++serial, name, deptCode, category, head ? 1 : 0});
    }

    // The category is stored by its name, not its code. The record starts with no post: only hold
    // with main set fills 岗位编号.
    qint64 person(const QString& staffNo, const QString& name, const QString& category = "正式工",
                  const QString& gender = "男")
    {
        return db().insert(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别, 性别, 入职日期) VALUES (?, ?, ?, ?, ?)"),
                           {staffNo, name, category, gender, QDate(2021, 1, 1)});
    }

    // An open holding with its mirrors (post holder, main post of the record).
    void hold(const QString& postCode, const QString& staffNo, bool main = true, QDate start = QDate(2021, 1, 1))
    {
        // The leave date is not written, and its being Null is what makes the holding open.
        db().exec(QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期) VALUES (?, ?, ?, ?)"),
                  {postCode, staffNo, main ? 1 : 0, start});
        // The post row keeps a single holder, so a second hold on the same post replaces the first
        // there, while both holding rows remain.
        db().exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = ? WHERE 岗位代号 = ?"), {staffNo, postCode});
        // With hold("P-A", "1001") and then hold("P-C", "1001", false), the record keeps P-A as
        // its post although P-C also names 1001 as its holder.
        if (main)
            db().exec(QStringLiteral("UPDATE 员工档案 SET 岗位编号 = ? WHERE 工号 = ?"), {postCode, staffNo});
    }

    // A holding already left (the employee's history).
    void heldBefore(const QString& postCode, const QString& staffNo, QDate start, QDate end, bool main = true)
    {
        // No mirrors are touched: a past holding changes neither the post's holder nor the
        // record's post.
        db().exec(QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期, 离岗日期) "
                                 "VALUES (?, ?, ?, ?, ?)"),
                  {postCode, staffNo, main ? 1 : 0, start, end});
    }

    // Only the staff record changes. Holdings stay as they are, so give a resigned person
    // heldBefore rows rather than hold. The category is a QVariant so that a test can also store
    // Null.
    void resigned(const QString& staffNo, QDate date, const QVariant& category = QStringLiteral("辞职"))
    {
        db().exec(QStringLiteral("UPDATE 员工档案 SET 岗位编号 = NULL, 离职日期 = ?, 离职类别 = ? WHERE 工号 = ?"),
                  {date, category, staffNo});
    }

    void hrRight(const QString& deptCode, const QString& postCode)
    {
        db().exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('人事', ?, ?)"),
                  {deptCode, postCode});
    }

    // The defaults make an approved contract. Passing true, false, false for the flags makes one
    // still in approval: submitted, not passed and with no flow end date.
    void contract(const QString& no, const QString& staffNo, QDate end, bool submitted = true, bool passed = true,
                  bool flowEnded = true)
    {
        db().exec(QStringLiteral("INSERT INTO 员工合同信息 (合同编号, 员工编号, 合同起始日期, 合同终止日期, 合同签订日期, "
                                 "劳动合同类型, 提交日期, 通过, 流转结束日期) VALUES (?, ?, ?, ?, ?, '固定期限', ?, ?, ?)"),
                  {no, staffNo, QDate(2021, 1, 1), end, QDate(2021, 1, 1),
                   submitted ? QVariant(QDate(2021, 1, 1)) : QVariant(), passed ? 1 : 0,
                   flowEnded ? QVariant(QDateTime(QDate(2021, 1, 2), QTime(9, 0))) : QVariant()});
    }

    void pathStep(const QString& table, const QString& category, int stepNo, const QString& deptCode,
                  const QString& postCode)
    {
        // A table name cannot be bound as a parameter, so it is put into the text; the values are
        // still bound.
        db().exec(QStringLiteral("INSERT INTO %1 (岗位类别, 序号, 部门编号, 岗位编号) VALUES (?, ?, ?, ?)").arg(table),
                  {category, stepNo, deptCode, postCode});
    }

    void logIn(const QString& staffNo, const QString& deptCode, const QString& postCode)
    {
        ChangeCurrentUser({.staffNo = staffNo, .deptCode = deptCode, .postCode = postCode});
    }

    QVariant value(const QString& sql, const SqlParams& params = {}) { return db().scalar(sql, params); }
    // A Null or non-numeric result also reads as 0.
    int count(const QString& sql, const SqlParams& params = {}) { return db().scalar(sql, params).toInt(); }
};
