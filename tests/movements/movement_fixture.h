// A company for the movement tests: three departments, two of them in attendance units and in the scope
// of one payslip type, an employee holding a main post with his attendance row, roster row and pay
// items; and a checker of the holding rules, run after every writer.
#pragma once

#include "staff/browser_fixture.h"

#include "movements/PostMovements.h"
#include "staff/StaffBrowserLink.h"

#include "shell/CurrentUser.h"

#include <QDate>
#include <QString>

#include <gtest/gtest.h>

class MovementFixture : public BrowserFixture {
protected:
    static Stamp stamp() { return Stamp{QStringLiteral("9001"), QDateTime(today(), QTime(10, 0))}; }

    void SetUp() override
    {
        BrowserFixture::SetUp();
        logIn("9001", "0101", "P-HR");
        dept("01", "总公司");
        dept("0101", "人事部", "01");
        dept("0102", "生产部", "01");
        dept("0103", "销售部", "01");
        post("P-HR", "0101", "人事专员");
        post("P1", "0102", "操作工");
        post("P2", "0102", "统计员");
        post("P3", "0103", "销售员");
        post("P4", "0103", "销售经理");
        post("P6", "0101", "档案员");  // no attendance unit, no payslip type
        post("P7", "0102", "无类别岗", "99");  // an unknown position category
        db().exec("UPDATE 岗位信息new SET 主要职责 = '销售' WHERE 岗位代号 = 'P3'");
        person("9001", "人事甲");
        hold("P-HR", "9001");
        zhang = person("1001", "张三");
        mainHolding = holdWithMemberships("P1", "1001", true, "0102");
        person("2001", "新人甲");
        person("2002", "新人乙");

        // Unit 11 covers 生产部, unit 12 销售部 (an older ended scope row points 销售部 elsewhere).
        scope(11, "0102", QDate(2020, 1, 1));
        scope(12, "0103", QDate(2021, 1, 1));
        scope(13, "0103", QDate(2019, 1, 1), QDate(2020, 12, 31));
        // Payslip type T1 fits category 01 posts of 生产部 and 销售部 for 正式工.
        db().exec("INSERT INTO 工资单类型 (类型编号, 类型名称, 开始日期) VALUES ('T1', '月薪', '2020-01-01')");
        db().exec("INSERT INTO 工资单类型对应岗位类别范围 (工资单类别, 岗位类别编号) VALUES ('T1', '01')");
        db().exec("INSERT INTO 工资单类型对应部门范围 (工资单类型, 部门编号) VALUES ('T1', '0102')");
        db().exec("INSERT INTO 工资单类型对应部门范围 (工资单类型, 部门编号) VALUES ('T1', '0103')");
        db().exec("INSERT INTO 工资单类型对应员工类别范围 (工资单类别, 员工类别编号) VALUES ('T1', '01')");
        baseline();
    }

    void TearDown() override
    {
        BrowserOpeners() = StaffBrowserOpeners{};
        BrowserFixture::TearDown();
    }

    void scope(qint64 unit, const QString& deptCode, QDate from, QDate to = {})
    {
        db().exec("INSERT INTO 考勤范围设置 (考勤ID, 部门编号, 设置日期, 终止日期) VALUES (?, ?, ?, ?)",
                  {unit, deptCode, from, to.isValid() ? QVariant(to) : QVariant()});
    }

    // A holding with its attendance row, roster row and two pay items in force (and one ended).
    qint64 holdWithMemberships(const QString& postCode, const QString& staffNo, bool main, const QString& deptCode)
    {
        hold(postCode, staffNo, main);
        const qint64 id = holdingOf(staffNo, postCode);
        const QString kind = main ? QStringLiteral("主要岗位") : QStringLiteral("兼职岗位");
        db().exec("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期, 常日班, 综合工时, 工时标准) "
                  "VALUES (11, ?, ?, ?, ?, '2021-01-01', 1, 0, 6.5)",
                  {deptCode, postCode, staffNo, kind});
        const qint64 roster = db().insert(
            "INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 员工类别, 开始日期, 岗位情况, 岗位员工ID, "
            "工资结构, 计税, 卡号, 入卡金额, 对方账号) VALUES ('T1', ?, ?, ?, '正式工', '2021-01-01', ?, ?, 'S1 基本', ?, '6222', 1500, '')",
            {deptCode, postCode, staffNo, kind, id, main ? 1 : 0}, QStringLiteral("对应ID"));
        item(roster, staffNo, "001", 3000, QVariant());
        item(roster, staffNo, "002", 200, QVariant());
        item(roster, staffNo, "003", 50, QDate(2023, 12, 31));
        return id;
    }

    void item(qint64 roster, const QString& staffNo, const QString& code, double amount, const QVariant& end)
    {
        db().exec("INSERT INTO 工资福利待遇 (对应ID, 员工编号, 项目编号, 项目名称, 金额, 执行年月, 设置日期, 终止日期, 公式, 顺序) "
                  "VALUES (?, ?, ?, ?, ?, '202101', '2021-01-01', ?, '[001]*1', 3)",
                  {roster, staffNo, code, QStringLiteral("项目") + code, amount, end});
    }

    qint64 holdingOf(const QString& staffNo, const QString& postCode)
    {
        return value("SELECT 岗位员工ID FROM 岗位员工new WHERE 员工代号 = ? AND 岗位代号 = ? AND 离岗日期 IS NULL",
                     {staffNo, postCode})
            .toLongLong();
    }

    // Counts the fixture made without the log, so the log balance counts only what the writers did.
    void baseline()
    {
        baseRows = count("SELECT COUNT(*) FROM 岗位员工new");
        baseEnded = count("SELECT COUNT(*) FROM 岗位员工new WHERE 离岗日期 IS NOT NULL");
    }

    // The holding rules: one open row per post, one open main row per employee, both mirrors, and one
    // log row per start and per end of a holding (a transfer's one row counts for both).
    void expectInvariants(const char* after)
    {
        struct Rule {
            const char* what;
            const char* sql;
        };
        static const Rule rules[] = {
            {"one open row per post",
             "SELECT COUNT(*) FROM (SELECT 岗位代号 FROM 岗位员工new WHERE 离岗日期 IS NULL GROUP BY 岗位代号 HAVING COUNT(*) > 1) X"},
            {"one open main row per employee",
             "SELECT COUNT(*) FROM (SELECT 员工代号 FROM 岗位员工new WHERE 离岗日期 IS NULL AND 主要岗位 = 1 "
             "GROUP BY 员工代号 HAVING COUNT(*) > 1) X"},
            {"post holder mirrors the open row",
             "SELECT COUNT(*) FROM 岗位信息new P WHERE COALESCE(P.工号, '') <> COALESCE((SELECT H.员工代号 FROM 岗位员工new H "
             "WHERE H.岗位代号 = P.岗位代号 AND H.离岗日期 IS NULL), '')"},
            {"main post of the staff record",
             "SELECT COUNT(*) FROM 员工档案 E WHERE COALESCE(E.岗位编号, '') <> COALESCE((SELECT H.岗位代号 FROM 岗位员工new H "
             "WHERE H.员工代号 = E.工号 AND H.离岗日期 IS NULL AND H.主要岗位 = 1), '')"},
        };
        for (const Rule& r : rules)
            EXPECT_EQ(count(QString::fromUtf8(r.sql)), 0) << r.what << " after " << after;
        const int starts = count("SELECT COUNT(*) FROM 岗位员工new") - baseRows;
        const int ends = count("SELECT COUNT(*) FROM 岗位员工new WHERE 离岗日期 IS NOT NULL") - baseEnded;
        EXPECT_EQ(count("SELECT COUNT(*) FROM 员工岗位调动信息 WHERE 类别 IN ('入岗', '兼职入岗', '调岗')"), starts)
            << "one log row per start after " << after;
        EXPECT_EQ(count("SELECT COUNT(*) FROM 员工岗位调动信息 WHERE 类别 IN ('离岗', '兼职离岗', '调岗')"), ends)
            << "one log row per end after " << after;
    }

    // The log as "类别:原岗位>新岗位@日期" rows in order.
    QStringList logRows()
    {
        QStringList out;
        for (const SqlRow& r : db().rows("SELECT 类别, 原岗位, 新岗位, 日期 FROM 员工岗位调动信息 ORDER BY ID"))
            out << QStringLiteral("%1:%2>%3@%4")
                       .arg(r.text(u"类别"), r.text(u"原岗位"), r.text(u"新岗位"), r.date(u"日期").toString(Qt::ISODate));
        return out;
    }

    // The employee's attendance rows as "post:unit:start:end" in key order.
    QStringList attendanceRows(const QString& staffNo)
    {
        QStringList out;
        for (const SqlRow& r : db().rows("SELECT 岗位编号, 考勤ID, 设置日期, 终止日期 FROM 员工考勤部门设置 WHERE 员工编号 = ? ORDER BY ID",
                                         {staffNo}))
            out << QStringLiteral("%1:%2:%3:%4")
                       .arg(r.text(u"岗位编号"), r.text(u"考勤ID"), r.date(u"设置日期").toString(Qt::ISODate),
                            r.date(u"终止日期").toString(Qt::ISODate));
        return out;
    }

    // The employee's roster rows as "post:type:start:end" in key order.
    QStringList rosterRows(const QString& staffNo)
    {
        QStringList out;
        for (const SqlRow& r : db().rows("SELECT 岗位编号, 工资单类型编号, 开始日期, 终止日期 FROM 工资单类型对应员工 "
                                         "WHERE 员工编号 = ? ORDER BY 对应ID",
                                         {staffNo}))
            out << QStringLiteral("%1:%2:%3:%4")
                       .arg(r.text(u"岗位编号"), r.text(u"工资单类型编号"), r.date(u"开始日期").toString(Qt::ISODate),
                            r.date(u"终止日期").toString(Qt::ISODate));
        return out;
    }

    PostingOrder order(const QString& staffNo, const QString& formPost, const QString& newPost,
                       QDate date = QDate(2024, 3, 15)) const
    {
        PostingOrder o;
        o.staffNo = staffNo;
        o.formPost = formPost;
        o.newPost = newPost;
        o.date = date;
        o.note = QStringLiteral("调动");
        return o;
    }

    qint64 zhang = 0;        // 员工档案.ID of 1001
    qint64 mainHolding = 0;  // his holding of P1
    int baseRows = 0;
    int baseEnded = 0;
};
