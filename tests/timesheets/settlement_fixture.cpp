/*
 * Builds the stored state the settlement tests start from and gives them short writers and readers
 * over it. SetUp stores one group, its clerk post and a March 2024 sheet, then describes that
 * sheet in scope, whose unit id and sheet number tie later rows to it. A daily result has to be
 * stored first, because item and codesOf work from the id that result returns.
 */
#include "settlement_fixture.h"

#include "platform/Connections.h"
#include "shell/CurrentUser.h"

void SettlementTest::SetUp()
{
    DbTest::SetUp();
    // The clock stands on the same day that today() returns, so code reading the clock and code
    // handed the date agree.
    SetClockForTests(QDateTime(QDate(2024, 3, 20), QTime(10, 0)));
    SetCurrentUserStrings({QStringLiteral("C01"), QStringLiteral("考勤员"), QStringLiteral("D1"), QStringLiteral("一车间"),
                           QStringLiteral("P1"), QStringLiteral("考勤岗")});
    scope.unitId = db().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, "
                                              "考勤截止日期) VALUES ('K1', '一车间考勤', 'D1', 'D1 一车间', 0)"),
                               {}, QStringLiteral("考勤ID"));
    db().exec(QStringLiteral("INSERT INTO 考勤人员设置 (考勤ID, 岗位编号, 姓名) VALUES (?, 'P1', '考勤员')"), {scope.unitId});
    db().exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤部门编号, 考勤年月, 流水号, 按小时) "
                             "VALUES ('KQ000001', ?, 'D1', '202403', 1, 0)"),
              {scope.unitId});
    scope.year = 2024;
    scope.month = 3;
    scope.sheetNumber = QStringLiteral("KQ000001");
    scope.state = kSheetUnsubmitted;
}

void SettlementTest::TearDown()
{
    ClearCurrentUser();
    DbTest::TearDown();
}

qint64 SettlementTest::result(const QString& staffNo, const QDate& day, const QString& matchText, double overtime)
{
    // The status is fixed at 3 and the month is derived from the day, so 2024-03-05 is stored
    // under 202403.
    return db().insert(QStringLiteral("INSERT INTO 考勤机数据匹配信息 (工号, 考勤日期, 考勤年月, 考勤情况, 匹配情况, 加班时数) "
                                      "VALUES (?, ?, ?, 3, ?, ?)"),
                       {staffNo, day, day.toString(QStringLiteral("yyyyMM")), matchText, overtime});
}

qint64 SettlementTest::item(qint64 resultId, const QString& code, double quantity)
{
    return db().insert(QStringLiteral("INSERT INTO 考勤机数据匹配信息详细 (匹配ID, 考勤项目代号, 数量, 签发调休单) VALUES (?, ?, ?, 0)"),
                       {resultId, code, quantity});
}

qint64 SettlementTest::openSlip(const QString& number, const QString& staffNo, double hours, const QDate& day)
{
    // The counter is static and outlives a test: the first slip of the process gets 1001, and
    // later ones go on from there.
    static int serial = 1000;
    return db().insert(QStringLiteral("INSERT INTO 员工调休单 (调休单编号, 工号, 日期, 流水号, 作废, 加班数量) VALUES (?, ?, ?, ?, 0, ?)"),
                       {number, staffNo, day, ++serial, hours});
}

QVariant SettlementTest::slipUsedOn(const QString& number)
{
    return db().scalar(QStringLiteral("SELECT 调休日期 FROM 员工调休单 WHERE 调休单编号 = ?"), {number});
}

int SettlementTest::count(const QString& sql, const SqlParams& params)
{
    return static_cast<int>(IntegerOf(db().scalar(sql, params)));
}

QStringList SettlementTest::codesOf(qint64 resultId)
{
    QStringList out;
    for (const DayItem& i : LoadDayItems(db(), resultId))
        out << i.code;
    return out;
}

void SettlementTest::submitSheet()
{
    // Only the stored row changes. scope.state keeps kSheetUnsubmitted, and no approval step is
    // opened.
    db().exec(QStringLiteral("UPDATE 考勤表 SET 提交日期 = ? WHERE 考勤表编号 = ?"),
              {QDateTime(QDate(2024, 3, 20), QTime(9, 0)), scope.sheetNumber});
}
