/*
 * Fills the test database with a small organisation by direct SQL and offers helpers that plant
 * approval steps and read them back. SetUp fixes the clock and the current user, then inserts
 * categories, departments, posts and employees in that order, because the last updates name
 * holders on post rows that must already exist. TearDown resets the windows, user and clock, which
 * outlive a single test, before the base fixture finishes. rawStep and pendingChange write rows
 * without the application's own checks, so tests can start from states those checks might not
 * produce.
 */
#include "ApprovalsFixture.h"

#include "support/ProcessState.h"

#include "platform/Connections.h"
#include "shell/CurrentUser.h"

#include <thread>

void ApprovalsTest::SetUp()
{
    DbTest::SetUp();
    // Later than every end date used below, so what ended on 1 January 2023 is already over when a
    // test runs.
    SetClockForTests(QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
    // These texts must agree with the rows inserted below: E2 holds P2, 文员, in D1.
    SetCurrentUserStrings({QStringLiteral("E2"), QStringLiteral("员工E2"), QStringLiteral("D1"), QStringLiteral("部门D1"),
                           QStringLiteral("P2"), QStringLiteral("文员")});
    Database& d = db();
    d.exec(QStringLiteral("INSERT INTO 职能部门类别 (部门类别代号, 部门类别名称, 起始日期) VALUES ('01', '职能', ?)"), {QDate(2020, 1, 1)});
    d.exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称, 部门主管审批L, 部门主管审批X) VALUES ('01', '管理类', 0, 0)"));
    d.exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称, 部门主管审批L, 部门主管审批X) VALUES ('02', '技术类', 1, 1)"));
    for (const char* c : {"1", "2", "3"})
        d.exec(QStringLiteral("INSERT INTO 员工类别 (类别编号, 类别名称) VALUES (?, ?)"),
               {QString::fromUtf8(c), QStringLiteral("类别") + QString::fromUtf8(c)});
    const struct {
        const char* code;
        const char* superior;
        bool ended;
    } depts[] = {{"D1", "", false}, {"D2", "D1", false}, {"D9", "D1", true}};
    for (const auto& x : depts) {
        d.exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 职能部门类别代号, 起始日期, 终止日期, 显示协调位置) "
                              "VALUES (?, ?, '01', ?, ?, 0)"),
               {QString::fromUtf8(x.code), QStringLiteral("部门") + QString::fromUtf8(x.code), QDate(2020, 1, 1),
                x.ended ? QVariant(QDate(2023, 1, 1)) : QVariant()});
        // The top department D1 gets a row too, with an empty superior.
        d.exec(QStringLiteral("INSERT INTO 上级部门new (职能部门编号, 上级部门编号, 起始日期) VALUES (?, ?, ?)"),
               {QString::fromUtf8(x.code), QString::fromUtf8(x.superior), QDateTime(QDate(2020, 1, 1), QTime(0, 0))});
    }
    // P9 carries no end date of its own although its department D9 has ended, while P4 has ended
    // inside the running department D2. The two cases can thus be tested apart.
    const struct {
        const char* code;
        const char* dept;
        const char* category;
        const char* name;
        bool head;
        bool ended;
    } posts[] = {{"P1", "D1", "01", "主任", true, false},  {"P2", "D1", "01", "文员", false, false},
                 {"P3", "D2", "02", "工程师", false, false}, {"P4", "D2", "02", "旧岗", false, true},
                 {"P5", "D2", "02", "技术员", false, false}, {"P9", "D9", "01", "撤销岗", false, false}};
    int serial = 1;
    for (const auto& p : posts)
        d.exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, 起始日期, 部门主管, 终止日期) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               {QString::fromUtf8(p.code), serial++, QString::fromUtf8(p.name), QString::fromUtf8(p.dept),
                QString::fromUtf8(p.category), QDate(2020, 1, 1), p.head ? 1 : 0,
                p.ended ? QVariant(QDateTime(QDate(2023, 1, 1), QTime(0, 0))) : QVariant()});
    // A holder is recorded in three places: the employee's record, the post's staff list and 工号 on
    // the post. All three are written here so that they agree.
    for (const char* staff : {"E2", "E3"}) {
        const QString no = QString::fromUtf8(staff);
        const QString post = no == u"E2" ? QStringLiteral("P2") : QStringLiteral("P3");
        d.exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别, 岗位编号) VALUES (?, ?, '类别1', ?)"),
               {no, QStringLiteral("员工") + no, post});
        d.exec(QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期) VALUES (?, ?, 1, ?)"),
               {post, no, QDate(2021, 1, 1)});
        d.exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = ? WHERE 岗位代号 = ?"), {no, post});
    }
    // A pending hire's provisional number holds P5.
    d.exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = 'LS-0001' WHERE 岗位代号 = 'P5'"));
}

void ApprovalsTest::TearDown()
{
    // Windows go first, while the user, clock and database they may use are still there.
    TestProcessState::CloseWindows();
    ClearCurrentUser();
    SetClockForTests({});
    DbTest::TearDown();
}

int ApprovalsTest::count(const QString& sql, const SqlParams& params)
{
    // An empty or NULL result counts as 0.
    return db().scalar(sql, params).toInt();
}

void ApprovalsTest::rawStep(const QString& table, const QString& category, int number, const QString& dept,
                            const QString& post)
{
    // The table name is put in as text because SQL cannot bind it; the values are bound.
    db().exec(QStringLiteral("INSERT INTO %1 (岗位类别, 序号, 部门编号, 岗位编号) VALUES (?, ?, ?, ?)").arg(table),
              {category, number, dept, post});
}

QStringList ApprovalsTest::numbering(const QString& table, const QString& category)
{
    QStringList out;
    // Numbers are shown as stored, so gaps stay visible: steps 1 and 3 might read "P1:1", "P2:3".
    for (const SqlRow& r : db().rows(QStringLiteral("SELECT 岗位编号, 序号 FROM %1 WHERE 岗位类别 = ? ORDER BY 序号").arg(table),
                                     {category}))
        out << r.text(u"岗位编号") + u':' + QString::number(r.integer(u"序号"));
    return out;
}

void ApprovalsTest::pendingChange(const QString& post, int stepNo)
{
    // An empty post is stored as NULL, not as empty text.
    const qint64 id = db().insert(QStringLiteral("INSERT INTO 员工档案Temp (类型, 员工类别, 岗位编号, 提交部门) VALUES ('员工修改', '类别1', ?, 'D1')"),
                                  {post.isEmpty() ? QVariant() : QVariant(post)});
    // No decision is written, which leaves the step open. It sits at P1 of D1 whatever the post;
    // only its number varies.
    db().exec(QStringLiteral("INSERT INTO 员工档案信息修改审批 (TempID, 序号, 部门, 岗位) VALUES (?, ?, 'D1', 'P1')"), {id, stepNo});
}
