/*
 * Fills the test database with the fixed company data that the hiring tests name by code, then
 * logs in the HR clerk. SetUp writes the rows with plain SQL, so the starting state does not
 * depend on the hiring functions under test, while stagedHire() goes through InsertStagedHire as a
 * screen would. The clock and the current user live outside the fixture object, which is why
 * TearDown has to reset them. The codes, dates and flags are repeated as expected values in the
 * tests, so changing one here changes results there.
 */
#include "HiringFixture.h"

#include "platform/Connections.h"
#include "shell/CurrentUser.h"
#include "shell/ClerkUser.h"

// The base SetUp must run first, since everything after it writes through db(). Posts are inserted
// before the updates that mark them as reserved, ended or held.
void HiringTest::SetUp()
{
    DbTest::SetUp();
    // The same moment as now(), so code that reads the clock itself agrees with the time the tests
    // pass in.
    SetClockForTests(QDateTime(today(), QTime(10, 0)));
    Database& d = db();
    for (const auto& [code, name] : {std::pair{"D01", "人事部"}, std::pair{"D02", "生产部"}})
        d.exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称) VALUES (?, ?)"),
               {QString::fromUtf8(code), QString::fromUtf8(name)});
    // C1 follows its hiring path; C2 asks the submitting department's head first.
    d.exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称, 部门主管审批L) VALUES ('C1', '管理', 0), "
                          "('C2', '操作', 1)"));
    // A null category is stored as SQL NULL, which is how P0005 ends up without one. The head flag
    // defaults to 0, so P0001 is the only head post.
    const auto post = [&](const char* code, int serial, const char* dept, const char* category, const char* name,
                          int head = 0) {
        d.exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, 部门主管) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
               {QString::fromUtf8(code), serial, QString::fromUtf8(name), QString::fromUtf8(dept),
                category ? QVariant(QString::fromUtf8(category)) : QVariant(), head});
    };
    // P0001 the clerk's (head) post; P0002 and P0006 vacant; P0003 reserved for another hire; P0004
    // ended; P0005 without a category; P0101 in D02.
    post("P0001", 1, "D01", "C1", "人事专员", 1);
    post("P0002", 2, "D01", "C1", "文员");
    post("P0003", 3, "D01", "C1", "保管员");
    post("P0004", 4, "D01", "C1", "旧岗位");
    post("P0005", 5, "D01", nullptr, "临时岗");
    post("P0006", 6, "D01", "C2", "操作员");
    post("P0101", 101, "D02", "C1", "班长");
    // Both columns are filled, as a hire's own save would do. No staged row belongs to LS-999999,
    // so counts of 员工档案Temp still start at zero.
    d.exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = 'LS-999999', 拟入岗员工编号 = 'LS-999999' WHERE 岗位代号 = 'P0003'"));
    // The end date lies before the fixed today, so the post counts as ended.
    d.exec(QStringLiteral("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P0004'"),
           {QDateTime(QDate(2023, 1, 1), QTime(0, 0))});
    // 999 is not a row of 岗位类别; it is the path for hires without a post. It leads to another
    // department than C1 so that a test can tell the two apart.
    d.exec(QStringLiteral("INSERT INTO 员工录用审批路径 (岗位类别, 序号, 部门编号, 岗位编号) VALUES "
                          "('C1', 1, 'D01', 'P0001'), ('999', 1, 'D02', 'P0101')"));
    d.exec(QStringLiteral("INSERT INTO 员工类别 (类别编号, 类别名称, 人事部门修改) VALUES ('01', '正式工', 0), "
                          "('02', '管理人员', 1)"));
    for (const auto& [kind, value] : {std::pair{"民族", "汉族"}, std::pair{"籍贯", "上海"}, std::pair{"户口类型", "城镇"},
                                      std::pair{"宗教信仰", "无"}, std::pair{"操作证", "电工证"}})
        d.exec(QStringLiteral("INSERT INTO 编辑列表信息 (Index_Text, NewAdd_Text) VALUES (?, ?)"),
               {QString::fromUtf8(kind), QString::fromUtf8(value)});
    d.exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('人事', 'D01', 'P0001')"));
    employee(QStringLiteral("H001"), QStringLiteral("人事甲"), QStringLiteral("310101198001011234"));
    d.exec(QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期) VALUES ('P0001', 'H001', 1, ?)"),
           {QDate(2020, 1, 1)});
    // Only 工号 is set, which makes the post held and not reserved by a hire.
    d.exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = 'H001' WHERE 岗位代号 = 'P0001'"));
    loginHr();
}

// Undoes SetUp in reverse order, so neither the login nor the fixed time reaches the next test.
void HiringTest::TearDown()
{
    ClearCurrentUser();
    SetClockForTests(QDateTime());
    DbTest::TearDown();
}

// The strings are positional: staff number, name, department code and name, post code and name.
// The audit right is set separately and has to be set at each login, or the previous user's value
// would remain.
void HiringTest::loginHr()
{
    SetCurrentUserStrings({QStringLiteral("H001"), QStringLiteral("人事甲"), QStringLiteral("D01"), QStringLiteral("人事部"),
                           QStringLiteral("P0001"), QStringLiteral("人事专员")});
    SetHrAuditRight(true);
}

// Replaces the HR login made by SetUp. Only the session changes: SetUp creates no 员工档案 row for
// D201.
void HiringTest::loginDepartment()
{
    SetCurrentUserStrings({QStringLiteral("D201"), QStringLiteral("部门乙"), QStringLiteral("D02"), QStringLiteral("生产部"),
                           QStringLiteral("P0101"), QStringLiteral("班长")});
    SetHrAuditRight(false);
}

// A valid leaving date also fills the leaving category and reason; without one all three are NULL
// and the person counts as employed. The entry date is the same for every record, and tests
// compare against it.
qint64 HiringTest::employee(const QString& staffNo, const QString& name, const QString& idNumber, QDate left)
{
    return db().insert(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别, 性别, 身份证号码, 入职日期, 离职日期, "
                                      "离职类别, 离职原因) VALUES (?, ?, '正式工', '男', ?, ?, ?, ?, ?)"),
                       {staffNo, name, idNumber, QDate(2015, 3, 1), left.isValid() ? QVariant(left) : QVariant(),
                        left.isValid() ? QVariant(QStringLiteral("辞职")) : QVariant(),
                        left.isValid() ? QVariant(QStringLiteral("个人原因")) : QVariant()});
}

// Values are text, as a page would hold them. 出生日期 has to match the digits 19900307 inside
// validId(). The fields are returned by value, so a test can change its copy freely.
StaffRecord::RecordFields HiringTest::validFields()
{
    StaffRecord::RecordFields f;
    f.insert(QStringLiteral("姓名"), QStringLiteral("张三"));
    f.insert(QStringLiteral("性别"), QStringLiteral("男"));
    f.insert(QStringLiteral("证件名"), QStringLiteral("身份证"));
    f.insert(QStringLiteral("身份证号码"), QString::fromLatin1(validId()));
    f.insert(QStringLiteral("出生日期"), QStringLiteral("1990-03-07"));
    f.insert(QStringLiteral("员工类别"), QStringLiteral("正式工"));
    f.insert(QStringLiteral("入职日期"), QStringLiteral("2024-07-01"));
    f.insert(QStringLiteral("岗位薪金"), QStringLiteral("3500"));
    return f;
}

// The department name is fixed to 人事部, but the submitting department follows the login. Two hires
// in one test need different posts, or an empty one.
qint64 HiringTest::stagedHire(const QString& post, const QString& idNumber)
{
    Hiring::HireValues v{validFields(), post};
    v.fields.insert(QStringLiteral("身份证号码"), idNumber);
    return Hiring::InsertStagedHire(db(), CurrentClerkUser(), v, QStringLiteral("人事部"), CurrentDeptCode(), now()).id;
}

// Marks both the step and the item. The step's 审批日期 stays NULL, so it is still the open step when
// the hire is submitted again. Submit first: without an open step only the item would be flagged.
void HiringTest::returnItem(qint64 stagedId)
{
    db().exec(QStringLiteral("UPDATE 员工录用审批 SET 退回 = 1, 退回日期 = ?, 退回原因 = '缺照片' "
                             "WHERE TempID = ? AND 审批日期 IS NULL"),
              {today(), stagedId});
    db().exec(QStringLiteral("UPDATE 员工档案Temp SET 退回管理处 = 1 WHERE ID = ?"), {stagedId});
}

// toInt() turns a NULL or non-numeric result into 0, so this suits COUNT queries and cannot tell a
// missing value from zero.
int HiringTest::count(const QString& sql, const SqlParams& params)
{
    return db().scalar(sql, params).toInt();
}

QVariant HiringTest::value(const QString& sql, const SqlParams& params)
{
    return db().scalar(sql, params);
}
