// One employee's attendance and pay set-up: what is shown in each state, the checks, and the one-step save.
#include "payroll_fixture.h"

#include "payroll/CardSettings.h"
#include "attendance/DayHolders.h"
#include "payroll/EmployeePaySetup.h"
#include "payroll/PayslipLineColumns.h"
#include "payroll/RosterRowColumns.h"

#include <algorithm>

namespace {

// Each test starts with E1 holding post P1 under a pay type and an attendance unit that cover him,
// but without a membership. Tests about an existing or ended membership insert that row
// themselves.
class EmployeePaySetupTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        dept("D1", QStringLiteral("一部"));
        post("P1", "D1", "C1");
        employee("E1", QStringLiteral("张三"));
        holdingId = holding("P1", "E1");
        type("T1");
        // This scope is what lets the load offer T1 for the post; with the scope rows deleted the
        // state becomes NoType.
        scope("T1", "D1", "C1", "01");
        unitId = unit("U1", "D1");
        // The two items differ in 合同约定项, so a loaded set-up has two items but one agreed item.
        db().exec("INSERT INTO 工资项目 (项目编号, 项目名称, 合同约定项) VALUES ('0001', '基本工资', 1), ('0002', '奖金', 0)");
        structureId = db().insert("INSERT INTO 工资结构 (结构编号, 结构名称) VALUES ('JG1', '标准结构')");
        // The structure numbers its items 5 and 9, leaving gaps, so that the numbering the save
        // gives them (the second becomes 2) can be told from a plain copy.
        db().exec("INSERT INTO 工资结构明细 (结构ID, 项目编号, 项目名称, 金额, 发放日期, 精度, 顺序, 显示项) VALUES (?, '0001', '基本工资', 2000, 10, '元', 5, 1)",
                  {structureId});
        db().exec("INSERT INTO 工资结构明细 (结构ID, 项目编号, 项目名称, 顺序) VALUES (?, '0002', '奖金', 9)", {structureId});
    }

    // Returns an input that passes the checks, so a test changes just the field it is about. The
    // lines are read from the structure again at each call, and edits made by one test case do not
    // reach the next.
    PaySetupInput input()
    {
        PaySetupInput in;
        // The blanks are deliberate: the row must be stored under "E1", since the tests load it
        // back by that number.
        in.staffNo = " E1 ";
        in.postCode = "P1";
        in.staffCategoryName = QStringLiteral("正式工");
        in.typeCode = "T1";
        in.structureId = structureId;
        in.structureText = QStringLiteral("JG1 标准结构");
        in.lines = AllStructureLines(db(), structureId);
        in.attendanceStart = "2022-03-01";
        in.payStart = "2022-03-15";
        in.dayShift = true;
        in.cardAmount = "";
        in.lastYearAverage = "";
        return in;
    }
    qint64 count(const char* table)
    {
        // A table name cannot be a bound parameter, so it is put into the text; callers pass
        // literals. Tests add up the counts of the three tables, and a sum of 0 shows that not one
        // of them was written.
        return IntegerOf(db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromUtf8(table))));
    }

    qint64 holdingId = 0;
    qint64 unitId = 0;
    qint64 structureId = 0;
};

TEST_F(EmployeePaySetupTest, ChecksInOrder)
{
    struct Case {
        std::function<void(PaySetupInput&)> change;
        const char* message;
    };
    // Several cases break two fields at once, and the message must be that of the earlier check. A
    // missing structure wins over the bad amount "x", a bad amount over a bad attendance date, and
    // that date over a bad pay date. Moving a check in the save changes which message the clerk
    // sees first.
    const std::vector<Case> cases = {
        {[](PaySetupInput& in) { in.structureId.reset(); in.cardAmount = "x"; }, "请选择工资结构"},
        {[](PaySetupInput& in) { in.cardNo = "6222\r\n0000"; in.cardAmount = "x"; }, "卡号中只能输入数字！"},
        {[](PaySetupInput& in) { in.cardNo = "6222-0000"; }, "卡号中只能输入数字！"},
        {[](PaySetupInput& in) { in.cardAmount = "12a"; in.attendanceStart = "x"; }, "金额输入格式不正确，请输入正确的金额！"},
        {[](PaySetupInput& in) { in.lastYearAverage = "abc"; }, "金额输入格式不正确，请输入正确的金额！"},
        {[](PaySetupInput& in) { in.transferAmount = "1,000"; }, "金额输入格式不正确，请输入正确的金额！"},
        {[](PaySetupInput& in) { in.attendanceStart = "2022-02-30"; in.payStart = "x"; }, "考勤开始日期格式不正确，请重新输入！"},
        {[](PaySetupInput& in) { in.payStart = "2022-13-01"; }, "薪资开始日期格式不正确，请重新输入！"},
        {[](PaySetupInput& in) { in.hours = true; }, "不能同时选择按常日班考勤和按工时考勤，请重新选择！"},
        {[](PaySetupInput& in) { in.dayShift = false; }, "请选择是按常日班考勤还是按工时考勤！"},
        {[](PaySetupInput& in) { in.dayShift = false; in.hours = true; in.hoursStandard = "  "; }, "请输入工时标准！"},
        {[](PaySetupInput& in) { in.dayShift = false; in.hours = true; in.hoursStandard = "8小时"; }, "工时标准格式不正确，请输入正确的工时标准！"},
        {[](PaySetupInput& in) { in.lines.clear(); }, "出现新工资结构未设置任何工资项目的错误，请向有关人员咨询"},
    };
    for (const Case& c : cases) {
        PaySetupInput in = input();
        c.change(in);
        EXPECT_EQ(messageOf([&] { SavePaySetup(db(), in, QDate(2024, 5, 15)); }), QString::fromUtf8(c.message)) << c.message;
    }
    // The counts are taken after all the cases, so a refusal that had left a row behind in any of
    // them would show here.
    EXPECT_EQ(count("工资单类型对应员工") + count("员工考勤部门设置") + count("工资福利待遇"), 0);
}

TEST_F(EmployeePaySetupTest, SaveWritesAllThreeAndShowsTheMember)
{
    EXPECT_EQ(LoadPaySetup(db(), "E1", "P1", QDate(2024, 5, 15)).state, PaySetupState::NewMember);
    EXPECT_EQ(LoadPaySetup(db(), "E1", "P1", QDate(2024, 5, 15)).newType->code, "T1");
    PaySetupInput in = input();
    // The structure says 2000; the stored item must carry the 2500 from the input, so the save may
    // not read the amounts from the structure again.
    in.lines[0].amount = 2500;  // an agreed amount as edited
    in.cardNo = " 6222 ";
    in.lastYearAverage = "3000";
    const qint64 id = SavePaySetup(db(), in, QDate(2024, 5, 15)).membershipId;

    const auto m = db().row("SELECT * FROM 工资单类型对应员工 WHERE 对应ID = ?", {id});
    EXPECT_EQ(m->text(u"工资单类型编号"), "T1");
    EXPECT_EQ(m->text(u"部门编号"), "D1");
    EXPECT_EQ(m->text(u"岗位情况"), QStringLiteral("主要岗位"));
    // The two starts go to different tables: the pay start of the 15th to the membership, the
    // attendance start of the 1st to the attendance row.
    EXPECT_EQ(m->date(u"开始日期"), QDate(2022, 3, 15));
    EXPECT_EQ(m->text(u"卡号"), "6222");
    EXPECT_EQ(m->number(u"入卡金额"), 0.0);
    EXPECT_TRUE(m->isNull(u"划账金额"));
    // The membership is tied to the holding itself and not just to post and employee number.
    EXPECT_EQ(m->integer(u"岗位员工ID"), holdingId);
    const auto a = db().row("SELECT * FROM 员工考勤部门设置");
    EXPECT_EQ(a->integer(u"考勤ID"), unitId);
    EXPECT_EQ(a->date(u"设置日期"), QDate(2022, 3, 1));
    EXPECT_EQ(a->integer(u"常日班"), 1);
    const auto items = db().rows("SELECT * FROM 工资福利待遇 WHERE 对应ID = ? ORDER BY 顺序", {id});
    ASSERT_EQ(items.size(), 2u);
    // The month comes from the pay start: 2022-03-15 gives 202203.
    EXPECT_EQ(items[0].text(u"执行年月"), "202203");
    EXPECT_EQ(items[0].number(u"金额"), 2500.0);
    // 9 in the structure, 2 here: the items are numbered by their place in the list.
    EXPECT_EQ(items[1].integer(u"顺序"), 2);

    const PaySetupView v = LoadPaySetup(db(), "E1", "P1", QDate(2024, 5, 15));
    EXPECT_EQ(v.state, PaySetupState::MemberWithStructure);
    EXPECT_EQ(v.items.size(), 2u);
    ASSERT_EQ(v.agreed.size(), 1u) << "only the contract-agreed item";
    EXPECT_EQ(v.membership->lastYearAverage, "3000");
    EXPECT_EQ(v.history.rows.size(), 1u);
    // The same input without a membershipId asks for a second membership on the holding, which is
    // refused while the first is current.
    EXPECT_EQ(messageOf([&] { SavePaySetup(db(), input(), QDate(2024, 5, 15)); }),
              QStringLiteral("该员工在此岗位已有薪资设置，请刷新后再试！")) << "saved once only";
}

TEST_F(EmployeePaySetupTest, NothingWrittenWithoutUnitOrHolding)
{
    // The scope still covered the attendance start of 2022-03-01 but ended before 2024-05-15, the
    // day handed to the save, and that is enough for a refusal.
    db().exec("UPDATE 考勤范围设置 SET 终止日期 = '2024-01-01'");
    EXPECT_EQ(messageOf([&] { SavePaySetup(db(), input(), QDate(2024, 5, 15)); }), kNoAttendanceScopeMessage);
    // The ended scope is left as it is, so both conditions now fail. The holding's message
    // appears, which means the holding is checked before the scope.
    db().exec("UPDATE 岗位员工new SET 离岗日期 = '2024-05-01'");
    EXPECT_EQ(messageOf([&] { SavePaySetup(db(), input(), QDate(2024, 5, 15)); }), kHoldingLostMessage);
    EXPECT_EQ(count("工资单类型对应员工") + count("员工考勤部门设置") + count("工资福利待遇"), 0);
}

TEST_F(EmployeePaySetupTest, FailingItemLeavesNothing)
{
    // An item the membership gets twice breaks the unique index: the memberships go with it.
    PaySetupInput in = input();
    in.lines.push_back(in.lines[0]);
    // SQLite does not enforce the declared length of a text column, so there the 60 characters
    // alone would pass; the repeated first line is what makes the save fail on either engine.
    in.lines.back().code = QString(60, u'x');  // too long on PostgreSQL; a duplicate below on both
    in.lines.push_back(in.lines[0]);
    EXPECT_FALSE(messageOf([&] { SavePaySetup(db(), in, QDate(2024, 5, 15)); }).isEmpty());
    EXPECT_EQ(count("工资单类型对应员工") + count("员工考勤部门设置") + count("工资福利待遇"), 0);
}

TEST_F(EmployeePaySetupTest, MembershipWithoutStructureCompletedInPlace)
{
    // 工资结构 is left out, and that is what makes the row a MemberWithoutStructure and not a finished
    // one.
    const qint64 id = db().insert("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期, 岗位员工ID, 计税) "
                                  "VALUES ('T1', 'D1', 'P1', 'E1', '2024-02-01', ?, 0)",
                                  {holdingId}, QStringLiteral("对应ID"));
    // Differs from what the input asks for in both unit (99) and mode (综合工时 against day shift), so
    // an attendance row rewritten by the save would no longer match the one set up here.
    db().exec("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 设置日期, 综合工时) VALUES (99, 'D1', 'P1', 'E1', '2024-02-01', 1)");
    const PaySetupView v = LoadPaySetup(db(), "E1", "P1", QDate(2024, 5, 15));
    EXPECT_EQ(v.state, PaySetupState::MemberWithoutStructure);
    EXPECT_TRUE(v.attendance->hours);
    PaySetupInput in = input();
    // With the id set, the save fills in this row instead of adding one, and must hand the same id
    // back.
    in.membershipId = id;
    in.payStart = "2024-02-01";
    EXPECT_EQ(SavePaySetup(db(), in, QDate(2024, 5, 15)).membershipId, id);
    EXPECT_EQ(count("工资单类型对应员工"), 1);
    EXPECT_EQ(TextOf(db().scalar("SELECT 工资结构 FROM 工资单类型对应员工")), QStringLiteral("JG1 标准结构"));
    EXPECT_EQ(count("员工考勤部门设置"), 1) << "the live attendance row is kept";
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资福利待遇 WHERE 对应ID = ?", {id})), 2);
    // The row has its structure now, so completing it again is refused. The message differs from
    // the one for adding a second membership, because here the row changed after it was opened.
    EXPECT_EQ(messageOf([&] { SavePaySetup(db(), in, QDate(2024, 5, 15)); }), kPaySetupChangedMessage) << "completed already";
}

// A membership completed over another workstation's completion is refused, the other's kept; of two
// workstations adding a membership for one holding at once, one adds it and the other is refused.
TEST_F(EmployeePaySetupTest, ASetUpSavedOverAnotherWorkstationsSaveIsRefused)
{
    const qint64 id = db().insert("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期, 岗位员工ID, 计税) "
                                  "VALUES ('T1', 'D1', 'P1', 'E1', '2024-02-01', ?, 0)",
                                  {holdingId}, QStringLiteral("对应ID"));
    int openings = 0;
    // Each round first calls the opener, which resets the row and returns the save with the two
    // values it may leave behind. The second function then reads what was stored, to be compared
    // with those values.
    expectSavesOverAnotherRefused({
        {"membership completed",
         [&] {
             // The screen offers a membership without structure: the one the round before completed is one again.
             db().exec("UPDATE 工资单类型对应员工 SET 工资结构 = NULL WHERE 对应ID = ?", {id});
             // The items have to go with the structure: a new completion inserts the same items
             // for the same 对应ID, and a leftover would break the unique index.
             db().exec("DELETE FROM 工资福利待遇 WHERE 对应ID = ?", {id});
             PaySetupInput in = input();
             in.membershipId = id;
             in.payStart = "2024-02-01";
             ++openings;
             // A pair of card numbers unique to each opening: the first gives 6210 and 6211, the
             // second 6220 and 6221. The stored number then tells whose save was kept and cannot
             // be a leftover from an earlier round.
             const std::array<QString, 2> cards{QStringLiteral("62%1").arg(openings * 10), QStringLiteral("62%1").arg(openings * 10 + 1)};
             // Captured by value because the input and the cards are locals of the opener and are
             // gone when the save runs.
             return OpenedSave{[=](Database& on, int ws) {
                                   PaySetupInput mine = in;
                                   mine.cardNo = cards[size_t(ws)];
                                   SavePaySetup(on, mine, QDate(2024, 5, 15));
                               },
                               cards};
         },
         [&] { return TextOf(db().scalar("SELECT 卡号 FROM 工资单类型对应员工 WHERE 对应ID = ?", {id})); },
         kPaySetupChangedMessage},
    });
    if (db().engine() != SqlEngine::PostgreSQL)
        return;  // the race below needs two server connections
    const PaySetupInput in = input();
    // Repeated because the timing decides how far the two saves overlap; a single round could pass
    // with one simply running after the other.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Each round needs the holding without a membership again, or both saves would be refused
        // and the count below would be 0.
        db().exec("DELETE FROM 工资福利待遇");
        db().exec("DELETE FROM 工资单类型对应员工");
        const auto refusals = onTwoWorkstations([&](Database& on, int) { SavePaySetup(on, in, QDate(2024, 5, 15)); });
        // The two booleans add up to the number of saves that went through: 1 means neither both
        // nor none.
        ASSERT_EQ(refusals[0].isEmpty() + refusals[1].isEmpty(), 1);
        // The text of the successful save is empty, so joining the two gives the one refusal
        // whichever workstation lost.
        EXPECT_EQ(refusals[0] + refusals[1], kPaySetupExistsMessage);
        EXPECT_EQ(count("工资单类型对应员工"), 1);
    }
}

// Every column the clerk corrects on a payslip line is a setting of the roster row under the same name and
// kind: a new line's value comes from the roster and the payout writes the correction back to it.
TEST(RosterRowColumnsTest, EveryEditableLineColumnIsASettingOfTheRosterRow)
{
    // With an empty list the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(PayslipEditableFields().empty());
    for (const PayslipLineField* f : PayslipEditableFields()) {
        // Held in a local so that begin() and end() in the search, and the iterator compared
        // afterwards, belong to the same container.
        const auto settings = RosterPaySettings();
        const auto it = std::find_if(settings.begin(), settings.end(), [&](const RosterRowColumn* c) { return c->column == f->column; });
        ASSERT_NE(it, settings.end()) << f->Column().toStdString();
        // Holds in both directions: an amount on the line must be an amount on the roster row, and
        // a text or number there may not become one here.
        EXPECT_EQ((*it)->kind == RosterValue::Amount, f->format == PayslipCellFormat::Amount) << f->Column().toStdString();
    }
}

// Every setting of the roster row goes one way: written by the set-up (a new membership and one completed
// in place) and by the card settings, each under its name, and read back by both.
TEST_F(EmployeePaySetupTest, EverySettingOfTheRosterRowIsWrittenAndReadBack)
{
    // A value each setting takes, different at each step; a tick set at one step and cleared at the next.
    const auto typed = [](const RosterRowColumn& c, int n) {
        return c.kind == RosterValue::Amount ? QString::number(n) : QString::number(7000 + n);
    };
    // Gives each setting its own value from its place in the list: at step 0 the third gets 3 or
    // 7003, at step 10 it gets 13 or 7013. Ticks are set at step 0 and cleared at step 10. The
    // fields are reached through the member pointers of the column table, so a setting added there
    // is covered without a change here.
    const auto setEvery = [&](MembershipPayFields& fields, int step) {
        int n = step;
        for (const RosterRowColumn* c : RosterPaySettings()) {
            // Counts ticks too. The two checks below count the same way over the same list; if one
            // of the loops skipped ticks, its expected numbers would shift for every setting after
            // the first tick.
            ++n;
            if (c->tick)
                fields.*c->tick = step % 20 == 0;
            else
                fields.*c->box = typed(*c, n);
        }
    };
    // Amounts as the set-up shows them ("21") or as the card boxes do ("21.00").
    const auto expectEvery = [&](const MembershipPayFields& shown, int step, int decimals, const char* where) {
        int n = step;
        for (const RosterRowColumn* c : RosterPaySettings()) {
            ++n;
            if (c->tick)
                EXPECT_EQ(shown.*c->tick, step % 20 == 0) << c->Column().toStdString() << " " << where;
            else
                EXPECT_EQ(shown.*c->box, c->kind == RosterValue::Amount ? QString::number(n, 'f', decimals) : typed(*c, n))
                    << c->Column().toStdString() << " " << where;
        }
    };
    const auto expectStored = [&](qint64 id, int step, const char* where) {
        const auto row = db().row("SELECT * FROM 工资单类型对应员工 WHERE 对应ID = ?", {id});
        // Leaves only this lambda, not the test, which goes on with its next step.
        ASSERT_TRUE(row) << where;
        int n = step;
        for (const RosterRowColumn* c : RosterPaySettings()) {
            ++n;
            if (c->tick)
                EXPECT_EQ(row->integer(c->column), step % 20 == 0 ? 1 : 0) << c->Column().toStdString() << " " << where;
            else if (c->kind == RosterValue::Amount)
                EXPECT_EQ(row->number(c->column), n) << c->Column().toStdString() << " " << where;
            else
                EXPECT_EQ(row->text(c->column), typed(*c, n)) << c->Column().toStdString() << " " << where;
        }
    };
    // The first round adds the membership through the save, the second completes a row inserted
    // without structure. Both must store the same settings, and the tables are emptied first so
    // that the holding is free again.
    for (const bool completed : {false, true}) {
        db().exec("DELETE FROM 工资福利待遇");
        db().exec("DELETE FROM 工资单类型对应员工");
        db().exec("DELETE FROM 员工考勤部门设置");
        const char* where = completed ? "completed" : "added";
        PaySetupInput in = input();
        if (completed)
            in.membershipId = db().insert("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期, 岗位员工ID) "
                                          "VALUES ('T1', 'D1', 'P1', 'E1', '2022-03-01', ?)",
                                          {holdingId}, QStringLiteral("对应ID"));
        // Overwrites the pay fields of the valid input, the card number and amounts among them;
        // structure, dates and attendance mode stay as input() gave them.
        setEvery(in, 0);
        const qint64 id = SavePaySetup(db(), in, QDate(2024, 5, 15)).membershipId;
        expectStored(id, 0, where);
        const PaySetupView v = LoadPaySetup(db(), "E1", "P1", QDate(2024, 5, 15));
        ASSERT_TRUE(v.membership) << where;
        expectEvery(*v.membership, 0, 0, where);

        const CardSettings shown = LoadCardSettings(db(), id);
        expectEvery(shown, 0, 2, where);
        // The loaded settings stay untouched beside the edited copy, because the card save takes
        // both: what was on the screen and what it should become.
        CardSettings card = shown;
        setEvery(card, 10);
        SaveCardSettings(db(), id, "E1", shown, card);
        expectStored(id, 10, where);
        expectEvery(LoadCardSettings(db(), id), 10, 2, where);
        // Closes the circle: what the card settings wrote must also be seen by the set-up, here
        // without decimals.
        expectEvery(*LoadPaySetup(db(), "E1", "P1", QDate(2024, 5, 15)).membership, 10, 0, where);
    }
}

TEST_F(EmployeePaySetupTest, NewMembershipStartsAfterTheLastEndedMonth)
{
    db().exec("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期, 终止日期, 岗位员工ID, 计税, 工资结构) "
              "VALUES ('T1', 'D1', 'P1', 'E1', '2021-01-01', '2022-03-10', ?, 1, 'X')",
              {holdingId});
    // The pay start of 2022-03-15 is later than the end of 2022-03-10 but lies in the same month,
    // and months are what is compared. The first day of April is the earliest start accepted.
    EXPECT_EQ(messageOf([&] { SavePaySetup(db(), input(), QDate(2024, 5, 15)); }),
              QStringLiteral("薪资开始日期必须晚于该岗位上次薪资终止的月份（202203）！"));
    PaySetupInput in = input();
    in.payStart = "2022-04-01";
    in.taxed = true;
    // The ended membership still has its tax tick and is therefore reported as a conflict.
    ASSERT_EQ(PaySetupTaxConflicts(db(), in).size(), 1u);
    const qint64 id = SavePaySetup(db(), in, QDate(2024, 5, 15)).membershipId;
    // The save moved the tick: the old row lost it and the new one is the single taxed membership,
    // ended rows included.
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 计税 = 1")), 1);
    EXPECT_EQ(IntegerOf(db().scalar("SELECT 对应ID FROM 工资单类型对应员工 WHERE 计税 = 1")), id);
}

// A row that ends before it starts (moves of one month) paid no day: it is neither the holding's last end
// nor a taxed membership elsewhere.
TEST_F(EmployeePaySetupTest, ARowThatEndsBeforeItStartsBlocksNothing)
{
    // Starts on the 20th and ends on the 10th of the same month. If its end counted, the input's
    // start of 2022-03-15 would be refused as in the test before, and its tick would show up as a
    // tax conflict.
    db().exec("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期, 终止日期, 岗位员工ID, 计税, 工资结构) "
              "VALUES ('T1', 'D1', 'P1', 'E1', '2022-03-20', '2022-03-10', ?, 1, 'X')",
              {holdingId});
    PaySetupInput in = input();
    in.taxed = true;
    EXPECT_TRUE(PaySetupTaxConflicts(db(), in).empty());
    EXPECT_NE(SavePaySetup(db(), in, QDate(2024, 5, 15)).membershipId, 0);
}

TEST_F(EmployeePaySetupTest, AStartBeforeTheHireStartsOnTheHireDateAndSaysWhich)
{
    db().exec("UPDATE 员工档案 SET 入职日期 = '2022-03-10' WHERE 工号 = 'E1'");
    struct Case {
        const char* attendance;
        const char* pay;
        QDate attendanceStored;
        QDate payStored;
        const char* note;
    };
    // The two dates are compared with the hire date separately, and the note names just those that
    // were moved. A start on the hire date itself is not early: 2022-03-10 is kept and not
    // mentioned, and with neither date moved the note is empty.
    const Case cases[] = {
        {"2022-03-01", "2022-02-15", QDate(2022, 3, 10), QDate(2022, 3, 10),
         "薪资开始日期和考勤开始日期早于员工的入职日期，已按入职日期2022-03-10开始。"},
        {"2022-03-10", "2022-03-01", QDate(2022, 3, 10), QDate(2022, 3, 10),
         "薪资开始日期早于员工的入职日期，已按入职日期2022-03-10开始。"},
        {"2022-03-09", "2022-03-10", QDate(2022, 3, 10), QDate(2022, 3, 10),
         "考勤开始日期早于员工的入职日期，已按入职日期2022-03-10开始。"},
        {"2022-03-10", "2022-04-01", QDate(2022, 3, 10), QDate(2022, 4, 1), ""},
    };
    for (const Case& c : cases) {
        // All cases use the one holding, which takes no second current membership, so the rows of
        // the case before have to go.
        db().exec("DELETE FROM 工资福利待遇");
        db().exec("DELETE FROM 工资单类型对应员工");
        db().exec("DELETE FROM 员工考勤部门设置");
        PaySetupInput in = input();
        in.attendanceStart = QString::fromLatin1(c.attendance);
        in.payStart = QString::fromLatin1(c.pay);
        const SavedPaySetup saved = SavePaySetup(db(), in, QDate(2024, 5, 15));
        EXPECT_EQ(saved.note, QString::fromUtf8(c.note)) << c.attendance << " " << c.pay;
        EXPECT_EQ(DateOf(db().scalar("SELECT 开始日期 FROM 工资单类型对应员工 WHERE 对应ID = ?", {saved.membershipId})), c.payStored)
            << c.pay;
        EXPECT_EQ(DateOf(db().scalar("SELECT 设置日期 FROM 员工考勤部门设置")), c.attendanceStored) << c.attendance;
        // The items follow the start as stored, not as typed: the first case types 2022-02-15, yet
        // its items begin in 202203.
        EXPECT_EQ(TextOf(db().scalar("SELECT MIN(执行年月) FROM 工资福利待遇")), c.payStored.toString("yyyyMM"));
    }
}

TEST_F(EmployeePaySetupTest, StatesWithoutTypeOrPost)
{
    // Without a scope row no pay type covers the post, so the load answers NoType where it would
    // otherwise offer a new membership.
    db().exec("DELETE FROM 工资单类型对应员工类别范围");
    EXPECT_EQ(LoadPaySetup(db(), "E1", "P1", QDate(2024, 5, 15)).state, PaySetupState::NoType);
    EXPECT_EQ(LoadPaySetup(db(), "E1", "", QDate(2024, 5, 15)).state, PaySetupState::NoType);
    // A membership ending today is still current; one that ended yesterday is not.
    db().exec("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期, 终止日期) "
              "VALUES ('T1', 'D1', 'P1', 'E1', '2021-01-01', '2024-05-15')");
    EXPECT_EQ(LoadPaySetup(db(), "E1", "P1", QDate(2024, 5, 15)).state, PaySetupState::MemberWithoutStructure);
    // The same day with and without a post gives different answers: for P1 the ended membership no
    // longer counts, while the load without a post still finds it.
    EXPECT_EQ(LoadPaySetup(db(), "E1", "P1", QDate(2024, 5, 16)).state, PaySetupState::NoType);
    EXPECT_EQ(LoadPaySetup(db(), "E1", "", QDate(2024, 5, 16)).state, PaySetupState::MemberWithoutStructure)
        << "without a post: his latest membership";
}

} // namespace

namespace {

// The membership the set-up adds from 考勤开始日期 joins days of the unit's submitted sheet: called
// without its screen the save is refused and writes nothing; with the clerk's 是 it goes on, and the sheet
// can no longer be agreed for him.
TEST_F(EmployeePaySetupTest, AMembershipIntoASubmittedSheetsDaysWaitsForTheClerksYes)
{
    // A sheet of the employee's own unit for March 2022; the 提交日期 makes it a submitted one, and
    // the input's attendance start falls on its first day.
    db().exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤年月, 提交日期, 流水号, 按小时) VALUES ('22030001', ?, '202203', ?, 1, 0)"),
              {unitId, QDateTime(QDate(2022, 4, 2), QTime(9, 0))});
    const qint64 nothing = count("工资单类型对应员工") + count("员工考勤部门设置") + count("工资福利待遇");
    QStringList named;
    // If nothing is thrown, the list stays empty and the size check below ends the test.
    try {
        SavePaySetup(db(), input(), QDate(2024, 5, 15));
    } catch (const ClosedDaysRefused& e) {
        named = e.closed().sheets;
        // The days asked about begin at the attendance start of the 1st, not at the pay start of
        // the 15th.
        EXPECT_EQ(e.closed().from, QDate(2022, 3, 1));
    }
    ASSERT_EQ(named.size(), 1);
    EXPECT_TRUE(named.front().startsWith(QStringLiteral("22030001（"))) << named.front().toStdString();
    EXPECT_EQ(count("工资单类型对应员工") + count("员工考勤部门设置") + count("工资福利待遇"), nothing) << "nothing written";
    // A start after the sheet's month asks nothing.
    PaySetupInput april = input();
    // The pay start stays at 2022-03-15, inside the sheet's month, so this also shows that the
    // attendance start alone decides whether to ask.
    april.attendanceStart = "2022-04-01";
    {
        // Ends without a commit, which takes this save back. Otherwise the holding would already
        // have its membership and the save with consent below would be refused for that reason.
        Transaction undone(db());
        SavePaySetup(db(), april, QDate(2024, 5, 15));
        EXPECT_EQ(count("员工考勤部门设置"), 1);
    }
    // The consent carries the sheet names from the refusal, so the yes is given for the sheets the
    // clerk was shown.
    SavePaySetup(db(), input(), QDate(2024, 5, 15), ClosedDaysConsent{named});
    EXPECT_EQ(count("员工考勤部门设置"), 1);
    // The new membership changed what the submitted sheet rests on, and the refusal must name the
    // employee who causes it.
    EXPECT_NE(messageOf([&] { RefuseSheetChangedSinceSubmission(db(), QStringLiteral("22030001")); }).indexOf(QStringLiteral("E1 张三")), -1);
}

} // namespace
