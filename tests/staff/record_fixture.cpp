/*
 * Seeds a small personnel database before each test and offers helpers to add employees, switch
 * the current user and query results. SetUp() builds on the base class, sets the clock, fills
 * departments, posts, categories, numbering rules and pick lists, then adds two employees who hold
 * posts and logs in the HR one. The posts cover occupied, vacant, reserved and closed, and one
 * department has ended. The current user is shared state: the login helpers replace it within a
 * test and TearDown() clears it.
 */
#include "record_fixture.h"

#include "staff/record_catalogue.h"

#include "platform/Connections.h"
#include "shell/CurrentUser.h"

void RecordTest::SetUp()
{
    DbTest::SetUp();
    SetClockForTests(QDateTime(today(), QTime(10, 0)));
    Database& d = db();
    for (const auto& [code, name, ended] : {std::tuple{"D01", "人事部", false}, std::tuple{"D02", "生产部", false},
                                            std::tuple{"D99", "撤销部", true}})
        d.exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 终止日期) VALUES (?, ?, ?)"),
               {QString::fromUtf8(code), QString::fromUtf8(name),
                ended ? QVariant(QDateTime(QDate(2023, 1, 1), QTime(0, 0))) : QVariant()});
    d.exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES ('C1', '管理'), ('C2', '操作')"));
    // P0001 the clerk's post; P0002 vacant; P0003 reserved for a pending hire; P0004 closed; P0005 vacant
    // without a category; P0101 in D02; P9901 vacant in the cancelled department.
    const auto post = [&](const char* code, int serial, const char* dept, const char* category, const char* name) {
        d.exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号) VALUES (?, ?, ?, ?, ?)"),
               {QString::fromUtf8(code), serial, QString::fromUtf8(name), QString::fromUtf8(dept),
                category ? QVariant(QString::fromUtf8(category)) : QVariant()});
    };
    post("P0001", 1, "D01", "C1", "人事专员");
    post("P0002", 2, "D01", "C2", "文员");
    post("P0003", 3, "D01", "C2", "保管员");
    post("P0004", 4, "D01", "C2", "旧岗位");
    post("P0005", 5, "D01", nullptr, "临时岗");
    post("P0101", 101, "D02", "C2", "班长");
    post("P9901", 9901, "D99", "C2", "撤销岗");
    // The post lambda sets neither a reservation nor an end date, so P0003 and P0004 get their
    // special states here, after their rows exist.
    d.exec(QStringLiteral("UPDATE 岗位信息new SET 拟入岗员工编号 = 'LS-000001' WHERE 岗位代号 = 'P0003'"));
    d.exec(QStringLiteral("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P0004'"),
           {QDateTime(QDate(2023, 1, 1), QTime(0, 0))});
    d.exec(QStringLiteral("INSERT INTO 员工类别 (类别编号, 类别名称, 人事部门修改, 类别码) VALUES "
                          "('01', '正式工', 0, 'A'), ('02', '管理人员', 1, NULL), ('03', '临时工', 0, 'T')"));
    // Category 正式工 numbers as "A" + four digits; 临时工's rule has no detail row.
    d.exec(QStringLiteral("INSERT INTO 员工工号编码规则名称 (类别码, 编码类别名称, 编码规则, 流水号位数) VALUES "
                          "('A', '正式', 1, '0000'), ('T', '临时', 3, '000')"));
    d.exec(QStringLiteral("INSERT INTO 员工工号编码规则 (类别代码, 流水号) VALUES ('A', 7)"));
    for (const auto& [kind, value] : {std::pair{"民族", "汉族"}, std::pair{"民族", "回族"}, std::pair{"籍贯", "上海"},
                                      std::pair{"学历", "本科"}, std::pair{"工种", "普工"}, std::pair{"户口类型", "城镇"},
                                      std::pair{"合同类型", "固定期限"}, std::pair{"离职类别", "辞职"}})
        d.exec(QStringLiteral("INSERT INTO 编辑列表信息 (Index_Text, NewAdd_Text) VALUES (?, ?)"),
               {QString::fromUtf8(kind), QString::fromUtf8(value)});
    d.exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('人事', 'D01', 'P0001')"));
    // The posts have to be in place before this, because employee() writes the holder into the
    // post's row, and an UPDATE that finds no row changes nothing.
    employee(QStringLiteral("H001"), QStringLiteral("人事甲"), QStringLiteral("正式工"), QStringLiteral("P0001"));
    employee(QStringLiteral("D201"), QStringLiteral("部门乙"), QStringLiteral("正式工"), QStringLiteral("P0101"));
    loginHr();
}

void RecordTest::TearDown()
{
    // The user is cleared before the base class tears down, so that a login made by one test does
    // not carry over into the next.
    ClearCurrentUser();
    DbTest::TearDown();
}

// The codes must match the rows of SetUp(): H001 holds P0001 in D01, the post entered in 专项审核权限表.
// The audit right is set directly here, not read from that table.
void RecordTest::loginHr()
{
    SetCurrentUserStrings({QStringLiteral("H001"), QStringLiteral("人事甲"), QStringLiteral("D01"), QStringLiteral("人事部"),
                           QStringLiteral("P0001"), QStringLiteral("人事专员")});
    SetHrAuditRight(true);
}

// The counterpart without the audit right: D201 holds P0101 in the other department, D02.
void RecordTest::loginDepartment()
{
    SetCurrentUserStrings({QStringLiteral("D201"), QStringLiteral("部门乙"), QStringLiteral("D02"), QStringLiteral("生产部"),
                           QStringLiteral("P0101"), QStringLiteral("班长")});
    SetHrAuditRight(false);
}

// Inserts an employee and, when a post is given, keeps three places in step: 岗位编号 in 员工档案, a row
// in 岗位员工new and 工号 in 岗位信息new. An empty post stores Null and skips the other two. The ID number
// ends in the count of existing employees plus 40, so the first gets 110101199003074540 and the
// next ends in 41. Two digits suffice while the table holds fewer than 60 rows.
qint64 RecordTest::employee(const QString& staffNo, const QString& name, const QString& category, const QString& post)
{
    // Each person his own ID number, none the one validFields() types for a new record.
    const QString idNumber =
        QStringLiteral("1101011990030745%1").arg(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案")) + 40, 2, 10, QLatin1Char('0'));
    const qint64 id = db().insert(
        QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别, 性别, 身份证号码, 入职日期, 岗位薪金, 岗位编号) "
                       "VALUES (?, ?, ?, '男', ?, ?, 3000, ?)"),
        {staffNo, name, category, idNumber, QDate(2020, 1, 1), post.isEmpty() ? QVariant() : QVariant(post)});
    if (!post.isEmpty()) {
        db().exec(QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期) VALUES (?, ?, 1, ?)"),
                  {post, staffNo, QDate(2020, 1, 1)});
        db().exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = ? WHERE 岗位代号 = ?"), {staffNo, post});
    }
    return id;
}

// Typed texts, as the page would hand them over, for a test to alter. ID number and sex agree: the
// 17th digit is 1, which is odd and means 男. 工号 and 岗位编号 are left out although the catalogue marks
// them as required, so a test that needs them adds its own.
StaffRecord::RecordFields RecordTest::validFields()
{
    StaffRecord::RecordFields f;
    f.insert(QStringLiteral("姓名"), QStringLiteral("张三"));
    f.insert(QStringLiteral("身份证号码"), QStringLiteral("110101199003074514"));
    f.insert(QStringLiteral("入职日期"), QStringLiteral("2024-06-01"));
    f.insert(QStringLiteral("岗位薪金"), QStringLiteral("3500"));
    f.insert(QStringLiteral("员工类别"), QStringLiteral("正式工"));
    f.insert(QStringLiteral("性别"), QStringLiteral("男"));
    return f;
}

int RecordTest::count(const QString& sql, const SqlParams& params)
{
    return static_cast<int>(IntegerOf(db().scalar(sql, params)));
}

QVariant RecordTest::value(const QString& sql, const SqlParams& params)
{
    return db().scalar(sql, params);
}
