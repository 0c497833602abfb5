// A database of the first release, with what two workstations and moves could leave in it, upgraded by the
// program's own steps: what the steps must change they change and say, what hangs on a closed sheet closes
// with it, and nothing else moves.
#include "support/DbFixture.h"

#include "platform/Connections.h"
#include "platform/SchemaLoader.h"
#include "timesheets/AttendanceSheets.h"
#include "timesheets/SheetApproval.h"

#include <QFile>

namespace {

class UpgradeOfFirstRelease : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        SetClockForTests(now);
        old_ = TestDb::CreateEmpty();
        // The first release: the base scripts and no step.
        const auto embedded = SchemaLoader::SetStepSource([](const QString&) { return std::vector<SchemaLoader::Step>{}; });
        odb_ = Database::open(old_);
        SchemaLoader::UpdateSchema(*odb_);
        SchemaLoader::SetStepSource(embedded);
    }
    void TearDown() override
    {
        odb_.reset();
        TestDb::Drop(old_);
        DbTest::TearDown();
    }
    Database& old() { return *odb_; }

    qint64 sheet(const QString& month, const QVariant& submitted, const QVariant& decided, const QVariant& passed)
    {
        ++serial_;
        return old().insert(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤部门编号, 考勤年月, 流水号, 按小时, 提交日期, "
                                           "审批日期, 审批通过) VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?)"),
                            {SheetNumberText(serial_), unit_, QStringLiteral("D1"), month, serial_, submitted, decided, passed},
                            QStringLiteral("考勤表ID"));
    }
    void line(qint64 sheetSerial, const QString& staffNo, double lunchDays)
    {
        const qint64 id = old().insert(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 岗位编号, 出勤天数, 午餐补贴天数) "
                                                      "VALUES (?, ?, 'P1', 22, ?)"),
                                       {SheetNumberText(sheetSerial), staffNo, lunchDays}, QStringLiteral("详细ID"));
        old().exec(QStringLiteral("INSERT INTO 考勤记录 (详细ID, 考勤项目编号, 数量) VALUES (?, '01', 22)"), {id});
    }
    void step(qint64 sheetSerial, const QVariant& decided, const QVariant& agreed)
    {
        old().exec(QStringLiteral("INSERT INTO 考勤表审批 (考勤表编号, 审批环节序号, 部门代号, 岗位代号, 审批日期, 同意, 审批人) "
                                  "VALUES (?, 1, 'D9', 'P9', ?, ?, ?)"),
                   {SheetNumberText(sheetSerial), decided, agreed, decided.isNull() ? QVariant() : QVariant(QStringLiteral("王五"))});
    }
    QString state(qint64 id)
    {
        const auto s = SheetById(old(), id);
        return s ? s->state() : QString();
    }

    const QDateTime now{QDate(2026, 3, 2), QTime(9, 15, 30)};
    qint64 unit_ = 0;

private:
    ConnectionSettings old_;
    std::unique_ptr<Database> odb_;
    qint64 serial_ = 0;
};

TEST_F(UpgradeOfFirstRelease, ClosesSecondLiveSheetsWithTheirStepsKeepsThePaidCopyAndSaysWhatItDid)
{
    unit_ = old().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称) "
                                        "VALUES ('K1', '日考勤', 'D1', '一车间')"),
                         {}, QStringLiteral("考勤ID"));
    old().exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别) VALUES ('1001', '张三', '正式')"));
    const QVariant none;
    const QDateTime may1(QDate(2024, 5, 1), QTime(0, 0)), may2(QDate(2024, 5, 2), QTime(0, 0));
    // April: two approved copies; the one approved first (the higher number) is what April's pay read.
    const qint64 aprilLater = sheet(QStringLiteral("202404"), QDateTime(QDate(2024, 5, 1), QTime(10, 0)), may2, 1);
    const qint64 aprilFirst = sheet(QStringLiteral("202404"), may1, may1, 1);
    line(1, QStringLiteral("1001"), 22);
    line(2, QStringLiteral("1001"), 20);
    step(1, QDate(2024, 5, 2), 1);
    step(2, QDate(2024, 5, 1), 1);
    // May: two sheets in approval at the same post and one never submitted.
    const qint64 mayInApproval = sheet(QStringLiteral("202405"), QDateTime(QDate(2024, 6, 1), QTime(9, 0)), none, none);
    const qint64 maySecond = sheet(QStringLiteral("202405"), QDateTime(QDate(2024, 6, 2), QTime(9, 0)), none, none);
    const qint64 mayUnsubmitted = sheet(QStringLiteral("202405"), none, none, none);
    step(3, none, none);
    step(4, none, none);
    // March: a sheet an earlier upgrade closed, its step left open.
    const qint64 marchClosed = sheet(QStringLiteral("202403"), may1, may2, 0);
    step(6, none, none);
    // Rows ending before they start go; a start stored with a time of day on its last day stays.
    const QString member = QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 岗位编号, 员工编号, 设置日期, 终止日期) VALUES (?, 'P1', '1001', ?, ?)");
    old().exec(member, {unit_, QStringLiteral("2024-07-01"), QStringLiteral("2024-05-31")});
    old().exec(member, {unit_, QStringLiteral("2026-03-01 08:00:00"), QStringLiteral("2026-03-01")});
    const QString roster = QStringLiteral("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期, 终止日期) "
                                          "VALUES ('T1', 'D1', 'P1', '1001', ?, ?)");
    const qint64 rosterGone = old().insert(roster, {QStringLiteral("2024-07-01"), QStringLiteral("2024-05-31")}, QStringLiteral("对应ID"));
    const qint64 rosterKept =
        old().insert(roster, {QStringLiteral("2026-03-01 08:00:00"), QStringLiteral("2026-03-01")}, QStringLiteral("对应ID"));
    for (qint64 r : {rosterGone, rosterKept})
        old().exec(QStringLiteral("INSERT INTO 工资福利待遇 (对应ID, 员工编号, 项目编号, 执行年月) VALUES (?, '1001', '001', '202401')"), {r});

    SchemaLoader::UpgradeReport report;
    ASSERT_EQ(SchemaLoader::UpdateSchema(old(), &report), SchemaLoader::SchemaChange::Updated);

    const struct {
        qint64 id;
        QString state;
    } expected[] = {{aprilLater, kSheetRefused},       {aprilFirst, kSheetApproved},  {mayInApproval, kSheetInApproval},
                    {maySecond, kSheetRefused},        {mayUnsubmitted, kSheetRefused}, {marchClosed, kSheetRefused}};
    for (const auto& e : expected)
        EXPECT_EQ(state(e.id), e.state) << e.id;
    // Dated by the upgrade's clock as the program dates; a submission date only where there was none.
    const auto dates = [&](qint64 id) {
        const auto r = old().row(QStringLiteral("SELECT 提交日期, 审批日期 FROM 考勤表 WHERE 考勤表ID = ?"), {id});
        return std::pair{r->dateTime(u"提交日期"), r->dateTime(u"审批日期")};
    };
    EXPECT_EQ(dates(aprilLater), std::pair(QDateTime(QDate(2024, 5, 1), QTime(10, 0)), now));
    EXPECT_EQ(dates(mayUnsubmitted), std::pair(now, now));
    EXPECT_EQ(dates(marchClosed), std::pair(may1, may2));

    // No approver keeps a step of a closed sheet; the closed steps say why.
    const ApproverSheets listed = SheetsForApprover(old(), QStringLiteral("D9"), QStringLiteral("P9"), 2024);
    ASSERT_EQ(listed.waiting.size(), 1u);
    EXPECT_EQ(listed.waiting[0].sheetId, mayInApproval);
    for (const QString& number : {SheetNumberText(4), SheetNumberText(6)}) {
        const std::vector<SheetStepRow> steps = SheetApprovalSteps(old(), number);
        ASSERT_EQ(steps.size(), 1u) << number.toStdString();
        EXPECT_EQ(steps[0].decidedOn, now.date());
        EXPECT_EQ(steps[0].resultText(), QStringLiteral("不同意"));
        EXPECT_TRUE(steps[0].opinion.contains(QStringLiteral("数据库升级"))) << steps[0].opinion.toStdString();
    }

    EXPECT_EQ(old().scalar(QStringLiteral("SELECT COUNT(*) FROM 员工考勤部门设置")).toInt(), 1);
    EXPECT_EQ(old().scalar(QStringLiteral("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 对应ID = ?"), {rosterGone}).toInt(), 0);
    EXPECT_EQ(old().scalar(QStringLiteral("SELECT COUNT(*) FROM 工资福利待遇 WHERE 对应ID = ?"), {rosterGone}).toInt(), 0);
    EXPECT_EQ(old().scalar(QStringLiteral("SELECT COUNT(*) FROM 工资福利待遇 WHERE 对应ID = ?"), {rosterKept}).toInt(), 1);

    const QString said = report.lines.join(u'\n');
    for (const QString& fragment :
         {QStringLiteral("考勤表 00000001（记为审批未通过）：月份 202404"), QStringLiteral("保留考勤表 00000002"),
          QStringLiteral("00000004（记为审批未通过）"), QStringLiteral("其待审批环节一并关闭"), QStringLiteral("00000005（记为审批未通过）"),
          QStringLiteral("提交日期和审批日期记为升级时间"),
          QStringLiteral("两份已审批考勤表 00000002（保留）与 00000001（关闭）的数字不同：员工 1001 张三，岗位 P1，月份 202404"),
          QStringLiteral("关闭已结束考勤表 00000006 的待审批环节"),
          QStringLiteral("删除不含任何一天的考勤成员记录（终止日期早于设置日期）：员工 1001 张三，岗位 P1，月份 2024-07"),
          QStringLiteral("删除不发放任何一天的工资名单记录及其工资项目")})
        EXPECT_TRUE(said.contains(fragment)) << fragment.toStdString() << "\n" << said.toStdString();
    EXPECT_EQ(report.lines.filter(QStringLiteral("记为审批未通过")).size(), 3) << said.toStdString();

    if (TestDb::Engine() == SqlEngine::SQLite) {
        // The copy holds the database as the first release left it.
        ConnectionSettings kept;
        kept.file = report.copyFile;
        ASSERT_TRUE(QFile::exists(kept.file));
        auto before = Database::open(kept);
        EXPECT_EQ(before->scalar(QStringLiteral("SELECT 审批通过 FROM 考勤表 WHERE 考勤表ID = ?"), {aprilLater}).toInt(), 1);
        EXPECT_EQ(before->scalar(QStringLiteral("SELECT COUNT(*) FROM 员工考勤部门设置")).toInt(), 2);
        before.reset();
        QFile::remove(kept.file);
    }
}

} // namespace

namespace {

// A database of the previous release: every step but those that keep a line's days with it.
class UpgradeOfPreviousRelease : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        SetClockForTests(QDateTime(QDate(2024, 5, 25), QTime(9, 0)));
        old_ = TestDb::CreateEmpty();
        const auto embedded = SchemaLoader::SetStepSource([](const QString& folder) {
            std::vector<SchemaLoader::Step> steps = SchemaLoader::StepsIn(QStringLiteral(":/sql/%1/schema").arg(folder));
            if (folder == QStringLiteral("timesheets"))
                std::erase_if(steps, [](const SchemaLoader::Step& s) { return s.number >= 3; });
            return steps;
        });
        odb_ = Database::open(old_);
        SchemaLoader::UpdateSchema(*odb_);
        SchemaLoader::SetStepSource(embedded);
    }
    void TearDown() override
    {
        odb_.reset();
        TestDb::Drop(old_);
        DbTest::TearDown();
    }
    Database& old() { return *odb_; }
    qint64 member(const QString& staffNo, const QDate& from, const QVariant& to = {})
    {
        return old().insert(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期, 终止日期) "
                                           "VALUES (?, 'D1', 'P1', ?, '主要岗位', ?, ?)"),
                            {unit_, staffNo, from, to}, QStringLiteral("ID"));
    }
    void sheet(const QString& number, const QString& month, const QVariant& submitted, const QVariant& decided, qint64 unit = 0)
    {
        old().exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤部门编号, 考勤年月, 流水号, 按小时, 提交日期, 审批日期, 审批通过) "
                                  "VALUES (?, ?, 'D1', ?, ?, 0, ?, ?, ?)"),
                   {number, unit ? unit : unit_, month, number.toInt(), submitted, decided, decided.isNull() ? QVariant() : QVariant(1)});
    }
    qint64 line(const QString& number, const QString& staffNo, qint64 memberId)
    {
        return old().insert(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 部门编号, 岗位编号, 出勤天数, 成员ID) "
                                           "VALUES (?, ?, 'D1', 'P1', 10, ?)"),
                            {number, staffNo, memberId}, QStringLiteral("详细ID"));
    }
    // A line's runs as "first..last" with the last day read within May.
    QStringList runs(const QString& table, qint64 lineId)
    {
        QStringList out;
        for (const SqlRow& r : old().rows(QStringLiteral("SELECT 起始日期, 终止日期 FROM ") + table +
                                              QStringLiteral(" WHERE 详细ID = ? ORDER BY 起始日期"),
                                          {lineId}))
            out << r.date(u"起始日期").toString(Qt::ISODate) + QStringLiteral("..") +
                       std::min(r.date(u"终止日期"), QDate(2024, 5, 31)).toString(Qt::ISODate);
        return out;
    }

    qint64 unit_ = 0;

private:
    ConnectionSettings old_;
    std::unique_ptr<Database> odb_;
};

} // namespace

// The previous release kept no days with a sheet's lines: the upgrade records the days each line of a
// sheet not yet decided holds (its own membership row while employed) and names those sheets; the days
// submitted sheets counted go to the line of their post whose row covers them.
TEST_F(UpgradeOfPreviousRelease, RecordsTheDaysOfStoredLinesAndNamesTheirSheets)
{
    unit_ = old().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, 考勤截止日期) "
                                        "VALUES ('K1', '日考勤', 'D1', '一车间', 0)"),
                         {}, QStringLiteral("考勤ID"));
    old().exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别, 入职日期, 离职日期) VALUES "
                              "('1001', '张三', '正式', '2020-01-01', NULL), ('1002', '李四', '正式', '2024-05-13', '2024-05-28')"));
    // 1001 away from the 11th to the 20th and back; 1002 hired on the 13th, a member from the 1st, gone on the 28th.
    const qint64 away = member(QStringLiteral("1001"), QDate(2024, 1, 1), QDate(2024, 5, 10));
    const qint64 back = member(QStringLiteral("1001"), QDate(2024, 5, 21));
    const qint64 hired = member(QStringLiteral("1002"), QDate(2024, 5, 1));
    sheet(QStringLiteral("00000001"), QStringLiteral("202405"), {}, {});
    const qint64 first = line(QStringLiteral("00000001"), QStringLiteral("1001"), away);
    const qint64 second = line(QStringLiteral("00000001"), QStringLiteral("1001"), back);
    const qint64 leaver = line(QStringLiteral("00000001"), QStringLiteral("1002"), hired);
    // April's approved sheet keeps what it was paid by.
    sheet(QStringLiteral("00000002"), QStringLiteral("202404"), QDateTime(QDate(2024, 5, 2), QTime(9, 0)),
          QDateTime(QDate(2024, 5, 3), QTime(9, 0)));
    const qint64 april = line(QStringLiteral("00000002"), QStringLiteral("1001"), away);
    // Another unit's May sheet in approval with his lines away and back, its days recorded by employee and post.
    const qint64 other = old().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, 考勤截止日期) "
                                                     "VALUES ('K2', '夜考勤', 'D1', '一车间', 0)"),
                                      {}, QStringLiteral("考勤ID"));
    sheet(QStringLiteral("00000003"), QStringLiteral("202405"), QDateTime(QDate(2024, 5, 24), QTime(9, 0)), {}, other);
    const qint64 onFirst = line(QStringLiteral("00000003"), QStringLiteral("1001"), away);
    const qint64 onSecond = line(QStringLiteral("00000003"), QStringLiteral("1001"), back);
    for (const int day : {9, 10, 21, 22})
        old().exec(QStringLiteral("INSERT INTO 考勤表计入日期 (考勤表编号, 员工编号, 岗位编号, 日期) VALUES ('00000003', '1001', 'P1', ?)"),
                   {QDate(2024, 5, day)});
    old().exec(QStringLiteral("INSERT INTO 考勤表计入日期 (考勤表编号, 员工编号, 岗位编号, 日期) VALUES ('00000003', '1009', 'P1', ?)"),
               {QDate(2024, 5, 9)});
    // April's approved figures of 1002, whose row starts in May: more days than his row gives, named.
    sheet(QStringLiteral("00000004"), QStringLiteral("202404"), QDateTime(QDate(2024, 5, 2), QTime(9, 0)),
          QDateTime(QDate(2024, 5, 3), QTime(9, 0)), other);
    line(QStringLiteral("00000004"), QStringLiteral("1002"), hired);

    SchemaLoader::UpgradeReport report;
    ASSERT_EQ(SchemaLoader::UpdateSchema(old(), &report), SchemaLoader::SchemaChange::Updated);

    EXPECT_EQ(runs(QStringLiteral("考勤表保存日期"), first), QStringList{"2024-01-01..2024-05-10"});
    EXPECT_EQ(runs(QStringLiteral("考勤表保存日期"), second), QStringList{"2024-05-21..2024-05-31"});
    EXPECT_EQ(runs(QStringLiteral("考勤表保存日期"), leaver), QStringList{"2024-05-13..2024-05-28"});
    EXPECT_TRUE(runs(QStringLiteral("考勤表保存日期"), april).isEmpty());
    EXPECT_EQ(runs(QStringLiteral("考勤表计入日期"), onFirst), (QStringList{"2024-05-09..2024-05-09", "2024-05-10..2024-05-10"}));
    EXPECT_EQ(runs(QStringLiteral("考勤表计入日期"), onSecond), (QStringList{"2024-05-21..2024-05-21", "2024-05-22..2024-05-22"}));
    EXPECT_EQ(old().scalar(QStringLiteral("SELECT COUNT(*) FROM 考勤表计入日期 WHERE 员工编号 = '1009'")).toInt(), 0);
    // The sheet whose days were recorded keeps them by line from now on; the others still have none.
    for (const auto& [number, marked] : {std::pair{"00000001", false}, std::pair{"00000002", false}, std::pair{"00000003", true}})
        EXPECT_EQ(old().scalar(QStringLiteral("SELECT 计入日期已记 FROM 考勤表 WHERE 考勤表编号 = ?"), {QString::fromLatin1(number)}).toInt() == 1,
                  marked)
            << number;

    const QString said = report.lines.join(u'\n');
    for (const QString& fragment : {QStringLiteral("按升级时的员工考勤部门设置记录计算日期；日期与表中数字不符的，提交或审批时将被拒绝，请重新生成：月份 202405，考勤表 00000001"),
                                    QStringLiteral("月份 202405，考勤表 00000003"),
                                    QStringLiteral("删除考勤表计入日期中已无对应考勤表明细的日期：员工 1009")})
        EXPECT_TRUE(said.contains(fragment)) << fragment.toStdString() << "\n" << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("考勤表 00000002"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("审批通过的考勤表明细所计的出勤天数多于其考勤部门设置记录可计的天数，请核对：员工 1002 李四，"
                                             "岗位 P1，月份 202404，考勤表 00000004")))
        << said.toStdString();
    EXPECT_EQ(report.lines.filter(QStringLiteral("多于其考勤部门设置记录可计的天数")).size(), 1) << said.toStdString();
}

// Approved lines whose 出勤天数 exceed what their row gives in their period are named, the days counted by
// the calendar less the holidays inside the period; a holiday row that names no real day (30 February)
// takes none; a period that starts in the month before (a cut-off day) and a leaver's last day bound it.
TEST_F(UpgradeOfPreviousRelease, NamesApprovedLinesOverTheCalendarDaysOfTheirRow)
{
    const QString unitSql = QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, 考勤截止日期) "
                                           "VALUES (?, '日考勤', 'D1', '一车间', ?)");
    const qint64 monthly = old().insert(unitSql, {QStringLiteral("K1"), 0}, QStringLiteral("考勤ID"));
    const qint64 byCutOff = old().insert(unitSql, {QStringLiteral("K2"), 15}, QStringLiteral("考勤ID"));
    const QDateTime decided(QDate(2024, 5, 3), QTime(9, 0));
    sheet(QStringLiteral("00000001"), QStringLiteral("202404"), decided, decided, monthly);
    sheet(QStringLiteral("00000002"), QStringLiteral("202403"), decided, decided, byCutOff);
    for (const auto& [month, day] : {std::pair{202404, 4}, std::pair{202404, 5}, std::pair{202403, 8}, std::pair{202402, 30},
                                     std::pair{202402, 31}})
        old().exec(QStringLiteral("INSERT INTO 年度假期设置 (年月, 日期, 类型) VALUES (?, ?, '国定假日')"), {month, day});
    const struct {
        const char* staff;
        qint64 unit;
        QDate from;
        QVariant left;
        double days;
        bool named;
    } cases[] = {
        {"2001", monthly, QDate(2024, 1, 1), {}, 28, false},                // April's 30 days less two holidays
        {"2002", monthly, QDate(2024, 1, 1), {}, 29, true},
        {"2003", monthly, QDate(2024, 4, 11), {}, 20, false},               // the 11th to the 30th, no holiday
        {"2004", monthly, QDate(2024, 4, 3), {}, 27, true},                 // the 3rd to the 30th less two: 26
        {"2005", monthly, QDate(2024, 1, 1), QDate(2024, 4, 20), 18, false},  // left on the 20th: 20 less two
        {"2006", monthly, QDate(2024, 1, 1), QDate(2024, 4, 20), 19, true},
        {"2007", byCutOff, QDate(2024, 1, 1), {}, 28, false},               // 16 February to 15 March less the 8th
        {"2008", byCutOff, QDate(2024, 1, 1), {}, 29, true},
    };
    QStringList expected;
    for (const auto& c : cases) {
        const QString staff = QString::fromLatin1(c.staff);
        old().exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别, 入职日期, 离职日期) VALUES (?, ?, '正式', '2020-01-01', ?)"),
                   {staff, QStringLiteral("员工") + staff, c.left});
        const qint64 row = old().insert(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期) "
                                                       "VALUES (?, 'D1', 'P1', ?, '主要岗位', ?)"),
                                        {c.unit, staff, c.from}, QStringLiteral("ID"));
        old().exec(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 部门编号, 岗位编号, 出勤天数, 成员ID) VALUES (?, ?, 'D1', 'P1', ?, ?)"),
                   {c.unit == monthly ? QStringLiteral("00000001") : QStringLiteral("00000002"), staff, c.days, row});
        if (c.named)
            expected << staff;
    }

    SchemaLoader::UpgradeReport report;
    ASSERT_EQ(SchemaLoader::UpdateSchema(old(), &report), SchemaLoader::SchemaChange::Updated);
    QStringList named;
    for (const QString& line : report.lines.filter(QStringLiteral("多于其考勤部门设置记录可计的天数")))
        named << line.section(QStringLiteral("员工 "), 1).section(u' ', 0, 0);
    named.sort();
    EXPECT_EQ(named, expected) << report.lines.join(u'\n').toStdString();
}
