// Pay set-up on both engines: the catalogue, tax settings, structures with their lines, and the
// attendance formulas of pay items.
#include "support/DbFixture.h"

#include "payroll/AttendancePayMap.h"
#include "payroll/BatchPaySettings.h"
#include "formulas/FormulaEngine.h"
#include "payroll/PayCatalogue.h"
#include "payroll/PayStructures.h"
#include "payroll/TaxSettings.h"
#include "platform/AppError.h"

namespace {

// Runs the action and gives back the message of its AppError; an empty string means that it went
// through. Any other exception is passed on and fails the test.
QString Refusal(const std::function<void()>& action)
{
    try {
        action();
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

// Each test starts with category 01 and the items 0001 to 0003 in it. The helpers add further
// items, structures and a roster row, so a test states only what matters to it.
class PaySetupTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The items added next name this category, so it comes first.
        AddPayCategory(db(), {"01", "基本", "", false});
        for (const char* code : {"0001", "0002", "0003"})
            item(code);
    }

    void item(const QString& code)
    {
        PayItem i;
        i.code = code;
        i.name = QStringLiteral("项目") + code;
        i.category = "01";
        AddPayItem(db(), i);
    }

    qint64 structure(const QString& code, const QString& name = QStringLiteral("结构"))
    {
        // The last argument is the minimum standard as typed text. An empty one is refused, so the
        // helper passes "0".
        return AddPayStructure(db(), code, name, QString(), "0");
    }

    // Puts E1 on the roster under the structure text, such as "S1 旧名". This is what makes a
    // structure count as in use.
    void roster(const QString& structureText)
    {
        db().exec("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期, 工资结构) "
                  "VALUES ('T1', 'D1', 'P1', 'E1', '2024-01-01', ?)",
                  {structureText});
    }

    // Gives each line as code and order number, such as "0001:1", so that one comparison checks
    // both the items and their numbering.
    std::vector<QString> lineCodes(qint64 id)
    {
        std::vector<QString> out;
        for (const auto& l : ReadStructureLines(db(), id))
            out.push_back(QStringLiteral("%1:%2").arg(l.code).arg(l.order));
        return out;
    }
};

TEST_F(PaySetupTest, ItemDeleteRefusals)
{
    // Each statement creates one reference to the item, with the code as its only parameter. The
    // structure line ended in 2020, which shows that a line no longer in force still blocks the
    // delete.
    const struct {
        const char* use;
        const char* sql;
    } uses[] = {
        {"pay items", "INSERT INTO 工资福利待遇 (对应ID, 员工编号, 项目编号, 执行年月) VALUES (1, 'E1', ?, '202401')"},
        {"structure lines", "INSERT INTO 工资结构明细 (结构ID, 项目编号, 终止日期) VALUES (9, ?, '2020-01-01')"},
        {"attendance formulas", "INSERT INTO 工资项目对应考勤项目 (结构编号, 工资项目编号, 考勤项目编号) VALUES ('S', ?, '0000')"},
        {"payslip items", "INSERT INTO 工资单项目明细 (明细ID, 工资单编号, 序, 工资项目编号) VALUES (1, 'X', 0, ?)"},
        {"kept corrections", "INSERT INTO 工资修改值 (工资单类别, 日期, 工号, 工资项目) VALUES ('T', '20240101', 'E1', ?)"},
        {"accounting rules", "INSERT INTO 工资项目对应财务科目 (工资项目编号) VALUES (?)"},
        {"bonus lines", "INSERT INTO 奖金单详细 (奖金单编号, 员工编号, 项目) VALUES ('B', 'E1', ?)"},
        {"the tax setting", "UPDATE 系统设置表 SET 值 = ? WHERE 名称 = '个调税对应工资项目编号'"},
    };
    int n = 10;
    for (const auto& u : uses) {
        // A new code for every case, 11 to 18, so that rows left by an earlier case cannot be the
        // cause of a later refusal.
        const QString code = QString::number(++n);
        item(code);
        // The tax case is an UPDATE and works only because the setting's row is already there.
        db().exec(QString::fromUtf8(u.sql), {code});
        EXPECT_EQ(Refusal([&] { DeletePayItem(db(), code); }), QStringLiteral("该项目被使用不能被删除！")) << u.use;
        EXPECT_TRUE(ReadPayItem(db(), code).has_value()) << u.use;
        // Clears the tax item again, so that this setting holds no item when the next delete is
        // tried.
        db().exec("UPDATE 系统设置表 SET 值 = '' WHERE 名称 = '个调税对应工资项目编号'");
    }
    // 0003 has no references, so the same call that was refused above now succeeds.
    DeletePayItem(db(), "0003");
    EXPECT_FALSE(ReadPayItem(db(), "0003").has_value());
    EXPECT_FALSE(Refusal([&] { DeletePayItem(db(), "0003"); }).isEmpty()) << "a row gone meanwhile is reported";
}

TEST_F(PaySetupTest, CodesAndCategories)
{
    const auto second = openSecondConnection();
    PayItem i;
    i.code = "ab1";
    i.name = "甲";
    i.category = "01";
    AddPayItem(db(), i);
    // Blanks around the code and its case are ignored, so this is the same code as "ab1". The
    // second connection must see what the first one stored.
    i.code = " AB1 ";
    EXPECT_EQ(Refusal([&] { AddPayItem(*second, i); }), QStringLiteral("您输入的项目编号已经存在，请重新输入！"))
        << "one code from two connections, regardless of case";
    // A blank inside the code, brackets, braces, other signs and an empty code are refused. Square
    // brackets and braces mark items and parameters in formulas, so a code containing them could
    // not be told apart there.
    for (const char* bad : {"a b", "[x]", "{x}", "x!", "【x】", ""}) {
        i.code = QString::fromUtf8(bad);
        EXPECT_FALSE(Refusal([&] { AddPayItem(db(), i); }).isEmpty()) << bad;
    }
    // The reserved code is refused in lower case too.
    EXPECT_FALSE(Refusal([&] { AddPayCategory(db(), {"gds", "税", "", false}); }).isEmpty()) << "GDS is reserved";
    EXPECT_FALSE(Refusal([&] { AddPayCategory(db(), {"01", "重复", "", false}); }).isEmpty());
    // A name made up of blanks alone counts as missing.
    EXPECT_FALSE(Refusal([&] { UpdatePayCategory(db(), *ReadPayCategory(db(), "01"), {"01", " ", "", false}); }).isEmpty()) << "a name is required";
    EXPECT_EQ(Refusal([&] { DeletePayCategory(db(), "01"); }), QStringLiteral("该分类下面有工资项目不能被删除！"));

    // The first item of the tax category is accepted; the second, under another code, is not.
    i.code = "T1";
    i.category = kTaxCategoryCode;
    AddPayItem(db(), i);
    i.code = "T2";
    EXPECT_FALSE(Refusal([&] { AddPayItem(db(), i); }).isEmpty()) << "the tax category holds one item";
}

TEST_F(PaySetupTest, DisplayOrderAllOrNothing)
{
    // The first list is the order the screen had read, the second the one to store. Nothing is
    // stored yet, so the first is empty.
    SaveDisplayOrder(db(), {}, {"0002", "0001"});
    // 0003 appears twice, which refuses the whole list. The reads below check that the former
    // order is still complete, with no part of the new one written.
    EXPECT_FALSE(Refusal([&] { SaveDisplayOrder(db(), {"0002", "0001"}, {"0003", "0001", "0003"}); }).isEmpty());
    auto order = ReadDisplayOrder(db());
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].code, "0002");
    EXPECT_EQ(order[1].code, "0001");
    SaveDisplayOrder(db(), {"0002", "0001"}, {});
    EXPECT_EQ(ReadDisplayOrder(db()).size(), 2u) << "an empty list writes nothing";
    // The new list replaces the old one entirely: 0002 and 0001 drop out, and 0003 gets number 1.
    SaveDisplayOrder(db(), {"0002", "0001"}, {"0003"});
    order = ReadDisplayOrder(db());
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(*order[0].order, 1);
}

TEST_F(PaySetupTest, TaxReaderAndBrackets)
{
    // Removes both settings so that the reader meets a missing row first, then an empty value,
    // then text that is no number. The first two count as 0; the last is an error, not a silent 0.
    db().exec("DELETE FROM 系统设置表 WHERE 名称 IN ('起征基数', '个调税对应工资项目编号')");
    auto s = ReadTaxSettings(db());
    EXPECT_EQ(s.threshold, 0) << "missing";
    EXPECT_TRUE(s.taxItem.isEmpty());
    WriteSystemSetting(db(), kTaxThresholdSetting, "");
    EXPECT_EQ(ReadTaxSettings(db()).threshold, 0) << "empty";
    WriteSystemSetting(db(), kTaxThresholdSetting, "abc");
    EXPECT_FALSE(Refusal([&] { ReadTaxSettings(db()); }).isEmpty()) << "not a number";
    // Blanks around the number are cut off before it is stored.
    SaveTaxThreshold(db(), " 5000 ");
    EXPECT_EQ(ReadSystemSetting(db(), kTaxThresholdSetting), QStringLiteral("5000"));
    EXPECT_EQ(Refusal([&] { SaveTaxThreshold(db(), "5千"); }), QStringLiteral("请输入数字"));
    EXPECT_FALSE(Refusal([&] { SaveTaxThreshold(db(), "-1"); }).isEmpty());
    // There is no item 9999. The tax item has to be the code of an existing pay item.
    EXPECT_FALSE(Refusal([&] { SaveTaxItem(db(), "9999"); }).isEmpty()) << "stored by key";
    SaveTaxItem(db(), "0002");
    EXPECT_EQ(ReadTaxSettings(db()).taxItem, "0002");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM 系统设置表 WHERE 名称 = '起征基数'").toInt(), 1) << "updated in place, never a second row";

    // Added out of order on purpose, so that the reads below prove the sorting by start. Each new
    // bracket touches one already there, because a gap between brackets would be refused.
    const qint64 b2 = AddTaxBracket(db(), {0, 1500, 4500, 10, 105});
    const qint64 b1 = AddTaxBracket(db(), {0, 0, 1500, 3, 0});
    const qint64 b3 = AddTaxBracket(db(), {0, 4500, 9000, 20, 555});
    // A bracket as a screen shows it; one gone is shown with its id only.
    const auto shown = [&](qint64 id) {
        for (const TaxBracket& b : ReadTaxBrackets(db()))
            if (b.id == id)
                return b;
        // Lets a test try to save a bracket that has been deleted, as a screen still open on it
        // would.
        return TaxBracket{id};
    };
    // Id 0 stands for a new bracket, and the id of a stored one for an edit. An edit is not
    // compared with its own stored row: b2 at 1500 to 4500 passes, but at 1500 to 5000 it runs 500
    // into its neighbour.
    const struct {
        TaxBracket b;
        bool refused;
        const char* why;
    } cases[] = {
        {{0, 100, 100, 3, 0}, true, "start below end"},
        {{0, 9000, 12000, 101, 0}, true, "rate above 100"},
        {{0, 9000, 12000, -1, 0}, true, "negative rate"},
        {{0, 8000, 12000, 25, 0}, true, "overlap"},
        {{b2, 1500, 5000, 10, 105}, true, "an edit that overlaps its neighbour"},
        {{b2, 1500, 4500, 12, 105}, false, "an edit of itself"},
    };
    // The check works on this list and writes nothing, so every case meets the same three
    // brackets.
    const auto brackets = ReadTaxBrackets(db());
    for (const auto& c : cases)
        EXPECT_EQ(!Refusal([&] { CheckTaxBracket(brackets, c.b); }).isEmpty(), c.refused) << c.why;
    // The highest bracket ends at 9000, so one starting at 10000 would leave 9000 to 10000 without
    // a rate.
    EXPECT_EQ(Refusal([&] { CheckTaxBracket(brackets, {0, 10000, 20000, 25, 1000}); }),
              QStringLiteral("税级 4500 至 9000 与 10000 至 20000 之间没有设置税率，不能保存"));
    // Moving the start from 1500 to 2000 opens a gap below the bracket. The message names the two
    // brackets on either side of it.
    EXPECT_EQ(Refusal([&] { UpdateTaxBracket(db(), shown(b2), {b2, 2000, 4500, 10, 105}); }),
              QStringLiteral("税级 0 至 1500 与 2000 至 4500 之间没有设置税率，不能保存"));
    EXPECT_EQ(Refusal([&] { CheckTaxBracket(brackets, {0, 8000, 12000, 25, 0}); }),
              QStringLiteral("税级 8000 至 12000 与已有的税级 4500 至 9000 重叠，不能保存"));
    // A bracket in the middle cannot be deleted, as its neighbours would no longer meet. The
    // highest one can, as shown further down.
    EXPECT_EQ(Refusal([&] { DeleteTaxBracket(db(), b2); }),
              QStringLiteral("删除税级 1500 至 4500 后，税级 0 至 1500 与 4500 至 9000 之间将没有税率，不能删除"));
    // None of the refused changes above has left a trace.
    EXPECT_EQ(ReadTaxBrackets(db()).size(), 3u);

    s = ReadTaxSettings(db());
    ASSERT_EQ(s.brackets.size(), 3u);
    EXPECT_EQ(s.brackets[0].id, b1) << "by start";
    // Zero and negative amounts have no bracket, although the first one starts at 0. Callers must
    // expect a null pointer.
    EXPECT_EQ(FindTaxBracket(s.brackets, 0), nullptr);
    EXPECT_EQ(FindTaxBracket(s.brackets, -5), nullptr);
    // A bracket includes its start but not its end: 1500 belongs to the second bracket, 1499.99
    // still to the first.
    EXPECT_EQ(FindTaxBracket(s.brackets, 1500)->id, b2);
    EXPECT_EQ(FindTaxBracket(s.brackets, 1499.99)->id, b1);
    EXPECT_EQ(FindTaxBracket(s.brackets, 50000)->id, b3) << "above every bracket: the last";

    DeleteTaxBracket(db(), b3);
    // The row is gone, so shown() supplies its id only. The update must report this and not add
    // the row again.
    EXPECT_FALSE(Refusal([&] { UpdateTaxBracket(db(), shown(b3), {b3, 4500, 9000, 20, 555}); }).isEmpty())
        << "a save after a delete does not bring the row back";
    EXPECT_EQ(ReadTaxBrackets(db()).size(), 2u);
    EXPECT_FALSE(Refusal([&] { DeleteTaxBracket(db(), b3); }).isEmpty());
}

// A bracket saved from a screen that showed it before another workstation's save is refused, the other's
// figures kept; of two saves at once one stands.
TEST_F(PaySetupTest, ABracketSavedOverAnotherWorkstationsSaveIsRefused)
{
    const qint64 id = AddTaxBracket(db(), {0, 0, 1500, 3, 0});
    const auto shown = [&] { return ReadTaxBrackets(db()).front(); };
    // Keeps the bracket as first read, with rate 3. The save to 5 that follows makes this copy
    // outdated, so the next save from it must fail.
    const TaxBracket opened = shown();
    UpdateTaxBracket(db(), opened, {id, 0, 1500, 5, 0});
    EXPECT_EQ(Refusal([&] { UpdateTaxBracket(db(), opened, {id, 0, 1500, 4, 0}); }), kTaxBracketChangedMessage);
    EXPECT_EQ(shown().rate, 5);
    if (db().engine() != SqlEngine::PostgreSQL)
        return;  // the race below needs two server connections
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Read anew in each round, so both workstations start from the same current figures and
        // only the race between them decides.
        const TaxBracket before = shown();
        // Rates run from 10 and 11 in the first round to 48 and 49 in the last. They stay below
        // the limit of 100 and differ from every earlier round, so no save writes the rate already
        // stored.
        const auto refusals = onTwoWorkstations(
            [&](Database& on, int ws) { UpdateTaxBracket(on, before, {id, 0, 1500, 10.0 + round * 2 + ws, 0}); });
        // Adds two truth values: exactly one of the two saves must have gone through. Both
        // succeeding would mean that one had overwritten the other unnoticed.
        ASSERT_EQ(refusals[0].isEmpty() + refusals[1].isEmpty(), 1);
        const int winner = refusals[0].isEmpty() ? 0 : 1;
        EXPECT_EQ(refusals[size_t(1 - winner)], kTaxBracketChangedMessage);
        // The stored rate must be the winner's, not merely a changed one.
        EXPECT_EQ(shown().rate, 10.0 + round * 2 + winner);
    }
}

// Each pay set-up record a screen reads and saves later: a save from a screen that read it before another
// workstation's save is refused, the other's values kept; of two saves at once one stands.
TEST_F(PaySetupTest, SetUpSavesOverAnotherWorkstationsSaveAreRefused)
{
    // The cases below need a structure with lines and one attendance formula to edit.
    const qint64 s = structure("S1");
    for (const char* c : {"0001", "0002"})
        AddStructureLine(db(), s, c);
    AddAttendancePayRow(db(), "S1", "0001", "0000", "[0000]*1", "元");
    // Each opening saves remarks of its own, one per workstation.
    int openings = 0;
    const auto remarks = [&] {
        ++openings;
        // The first opening gives "1-0" and "1-1". The same texts serve as formulas in some cases,
        // where they also read as a subtraction.
        return std::array<QString, 2>{QStringLiteral("%1-0").arg(openings), QStringLiteral("%1-1").arg(openings)};
    };
    // Two values other than the one read, one per workstation: a save that writes what is stored would
    // hold over the other's.
    const auto othersThan = [](const QString& read, QStringList values) {
        // Needs at least two values left after the one read is taken out. With three to choose
        // from that holds, also when nothing was stored and none is removed.
        values.removeAll(read);
        return std::array<QString, 2>{values[0], values[1]};
    };
    const auto orderRead = [&] {
        QStringList codes;
        for (const PayItem& i : ReadDisplayOrder(db()))
            codes << i.code;
        return codes;
    };
    const auto attendanceRow = [&] { return ReadAttendancePayRows(db(), "S1", "0001").at(0); };
    // Each case gives a name, a function that reads the record as a screen does and returns the
    // later save with its two possible values, a function that reads the stored value, and the
    // message expected on refusal. The record is captured by value, so the save compares against
    // what was read at opening.
    expectSavesOverAnotherRefused({
        {"pay structure",
         [&] {
             const PayStructure opened = *ReadPayStructure(db(), s);
             const auto r = remarks();
             return OpenedSave{[=](Database& on, int ws) { UpdatePayStructure(on, opened, opened.name, r[size_t(ws)], "0"); }, r};
         },
         [&] { return ReadPayStructure(db(), s)->remark; }, kPayStructureChangedMessage},
        {"structure lines",
         [&] {
             const std::vector<StructureLine> opened = ReadStructureLines(db(), s);
             const auto r = remarks();
             return OpenedSave{[=](Database& on, int ws) {
                                   std::vector<StructureLineEdit> edits;
                                   // Every line gets the same new formula, so reading the first
                                   // line is enough to see whose save stood.
                                   for (const StructureLine& l : opened)
                                       edits.push_back({l.id, l.code, true, true, false, false, false, "100", "10",
                                                        r[size_t(ws)], "元"});
                                   SaveStructureLines(on, s, opened, edits);
                               },
                               r};
         },
         [&] { return ReadStructureLines(db(), s).at(0).formula; }, kStructureLinesChangedMessage},
        {"attendance formula of a pay item",
         [&] {
             const AttendancePayRow opened = attendanceRow();
             const auto r = remarks();
             return OpenedSave{[=](Database& on, int ws) { UpdateAttendancePayRow(on, opened, r[size_t(ws)], "元"); }, r};
         },
         [&] { return attendanceRow().formula; }, kAttendancePayRowChangedMessage},
        {"daily-wage formula",
         [&] {
             const QString opened = ReadDailyWageFormula(db(), s);
             const auto r = remarks();
             return OpenedSave{[=](Database& on, int ws) { SaveDailyWageFormula(on, s, opened, r[size_t(ws)]); }, r};
         },
         [&] { return ReadDailyWageFormula(db(), s); }, kDailyWageFormulaChangedMessage},
        {"tax threshold",
         [&] {
             // The first opening finds no setting stored: both workstations add it.
             const std::optional<QString> opened = ReadSystemSetting(db(), kTaxThresholdSetting);
             ++openings;
             // The counter is shared by all cases, but each opening raises it, so the numbers do
             // not repeat: 10 and 11 for a count of 1, 20 and 21 for 2.
             const std::array<QString, 2> r{QString::number(openings * 10), QString::number(openings * 10 + 1)};
             return OpenedSave{[=](Database& on, int ws) { SaveTaxThreshold(on, opened, r[size_t(ws)]); }, r};
         },
         [&] { return ReadSystemSetting(db(), kTaxThresholdSetting).value_or(QString()); }, kTaxThresholdChangedMessage},
        {"tax item",
         [&] {
             const std::optional<QString> opened = ReadSystemSetting(db(), kTaxItemSetting);
             // Only codes of existing items are accepted, so the choice is made among the three
             // from SetUp.
             const auto r = othersThan(opened.value_or(QString()), {"0001", "0002", "0003"});
             return OpenedSave{[=](Database& on, int ws) { SaveTaxItem(on, opened, r[size_t(ws)]); }, r};
         },
         [&] { return ReadSystemSetting(db(), kTaxItemSetting).value_or(QString()); }, kTaxItemChangedMessage},
        {"display order",
         [&] {
             const QStringList opened = orderRead();
             // An order is compared as one text of codes joined by commas and split again for the
             // save. Two of the three orders differ from the one read.
             const auto r = othersThan(opened.join(u','), {"0001,0002", "0002,0001", "0003,0001"});
             return OpenedSave{[=](Database& on, int ws) { SaveDisplayOrder(on, opened, r[size_t(ws)].split(u',')); }, r};
         },
         [&] { return orderRead().join(u','); }, kDisplayOrderChangedMessage},
        {"pay category",
         [&] {
             const PayCategory opened = *ReadPayCategory(db(), "01");
             const auto r = remarks();
             return OpenedSave{[=](Database& on, int ws) {
                                   // Starts from the record as read and changes the remark alone,
                                   // so any refusal comes from the other save and not from a
                                   // faulty field.
                                   PayCategory c = opened;
                                   c.remark = r[size_t(ws)];
                                   UpdatePayCategory(on, opened, c);
                               },
                               r};
         },
         [&] { return ReadPayCategory(db(), "01")->remark; }, kPayCategoryChangedMessage},
        {"pay item",
         [&] {
             const PayItem opened = *ReadPayItem(db(), "0002");
             const auto r = remarks();
             return OpenedSave{[=](Database& on, int ws) {
                                   PayItem i = opened;
                                   i.remark = r[size_t(ws)];
                                   UpdatePayItem(on, opened, i);
                               },
                               r};
         },
         [&] { return ReadPayItem(db(), "0002")->remark; }, kPayItemDefinitionChangedMessage},
    });
}

TEST_F(PaySetupTest, TwoWorkstationsNeverLeaveAGapBetweenThem)
{
    for (int round = 0; round < 40; ++round) {
        // Each round starts again from the same three brackets. Plain SQL clears the table without
        // the gap check of DeleteTaxBracket.
        db().exec("DELETE FROM 所得税设置");
        AddTaxBracket(db(), {0, 0, 1500, 3, 0});
        AddTaxBracket(db(), {0, 1500, 4500, 10, 105});
        const qint64 top = AddTaxBracket(db(), {0, 4500, 9000, 20, 555});
        // Either alone is fine; both together would leave 4500 to 9000 without a rate.
        const auto refused = onTwoWorkstations([&](Database& on, int workstation) {
            if (workstation == 0)
                DeleteTaxBracket(on, top);
            else
                AddTaxBracket(on, {0, 9000, 12000, 25, 1005});
        });
        const auto brackets = ReadTaxBrackets(db());  // by start
        // Each bracket must start where the one before it ends. This holds for both valid results,
        // brackets up to 4500 or up to 12000.
        for (size_t i = 1; i < brackets.size(); ++i)
            ASSERT_EQ(brackets[i].start, brackets[i - 1].end) << "round " << round << ": " << refused[0].toStdString()
                                                              << " / " << refused[1].toStdString();
        // Exactly one must be refused. Two refusals would leave no gap either, but would turn down
        // a change that was allowed.
        ASSERT_TRUE(refused[0].isEmpty() != refused[1].isEmpty()) << round;
    }
}

TEST_F(PaySetupTest, StructuresInUseByCode)
{
    const qint64 s1 = structure("S1", "旧名");
    EXPECT_FALSE(Refusal([&] { structure("s1"); }).isEmpty()) << "codes unique regardless of case";
    EXPECT_FALSE(Refusal([&] { structure("S 2"); }).isEmpty()) << "no blanks";
    EXPECT_EQ(Refusal([&] { AddPayStructure(db(), "S3", "x", "", ""); }), QStringLiteral("最低标准非法"));
    AddStructureLine(db(), s1, "0001");
    // The roster holds the old name. After the rename below only the code at the start of the text
    // still matches, and that must be enough.
    roster("S1 旧名");
    UpdatePayStructure(db(), *ReadPayStructure(db(), s1), "新名", "", "100");
    EXPECT_TRUE(PayStructureInUse(db(), "S1")) << "a rename keeps the structure in use";
    // While a roster row uses the structure, it cannot be deleted and its lines can be neither
    // added nor removed. Renaming and voiding remain possible.
    EXPECT_FALSE(Refusal([&] { DeletePayStructure(db(), s1); }).isEmpty());
    EXPECT_FALSE(Refusal([&] { AddStructureLine(db(), s1, "0002"); }).isEmpty());
    EXPECT_FALSE(Refusal([&] { RemoveStructureLine(db(), s1, ReadStructureLines(db(), s1)[0].id); }).isEmpty());
    VoidPayStructure(db(), s1, QDate(2024, 5, 1));
    EXPECT_EQ(ReadPayStructure(db(), s1)->voided, QDate(2024, 5, 1));
    // The flag decides whether voided structures are listed; the record itself is kept.
    EXPECT_TRUE(ReadPayStructures(db(), false).empty());
    EXPECT_EQ(ReadPayStructures(db(), true).size(), 1u);
}

TEST_F(PaySetupTest, DeleteTakesLinesAndMappings)
{
    const qint64 s = structure("S1");
    AddStructureLine(db(), s, "0001");
    AddAttendancePayRow(db(), "S1", "0001", "0000", "[0000]*10", "元");
    // No roster row uses S1, so the delete is allowed. Its lines and its attendance formulas must
    // go with it, or they would remain without a structure.
    DeletePayStructure(db(), s);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM 工资结构明细").toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM 工资项目对应考勤项目").toInt(), 0);
    EXPECT_FALSE(ReadPayStructure(db(), s).has_value());
}

TEST_F(PaySetupTest, LinesAddRemoveAndSave)
{
    const qint64 s = structure("S1");
    for (const char* c : {"0001", "0002", "0003"})
        AddStructureLine(db(), s, c);
    EXPECT_FALSE(Refusal([&] { AddStructureLine(db(), s, "0002"); }).isEmpty()) << "each item once";
    EXPECT_EQ(ItemsNotInStructure(db(), s).size(), 0u);
    // Takes out the middle line, 0002. The line after it moves up from 3 to 2, and the item is on
    // offer again.
    RemoveStructureLine(db(), s, ReadStructureLines(db(), s)[1].id);
    EXPECT_EQ(lineCodes(s), (std::vector<QString>{"0001:1", "0003:2"})) << "renumbered";
    ASSERT_EQ(ItemsNotInStructure(db(), s).size(), 1u);

    auto lines = ReadStructureLines(db(), s);
    std::vector<StructureLineEdit> edits;
    // Built from last to first, so the edits hold 0003 and then 0001. The save has to take the
    // order from this list and not from the stored numbers.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        StructureLineEdit e;
        e.id = it->id;
        e.code = it->code;
        e.shown = true;
        e.amount = "1200";
        e.payDay = "15";
        e.formula = it->code == "0001" ? "[0003]*2\r\n" : "";
        e.precision = "元";
        edits.push_back(e);
    }
    // Amount and pay day arrive as typed text. The pay day must be a whole number that a month can
    // have, so empty, 32 and 1.5 are refused; an empty amount is accepted.
    const struct {
        const char* amount;
        const char* payDay;
        bool refused;
    } cells[] = {{"12a", "15", true}, {"1200", "", true}, {"1200", "32", true}, {"1200", "1.5", true}, {"", "1", false}};
    for (const auto& c : cells) {
        auto bad = edits;
        bad[1].amount = c.amount;
        bad[1].payDay = c.payDay;
        // The stored lines are read again for every case, because the last case is accepted and
        // does change them.
        const QString r = Refusal([&] { SaveStructureLines(db(), s, ReadStructureLines(db(), s), bad); });
        EXPECT_EQ(!r.isEmpty(), c.refused) << c.amount << "/" << c.payDay;
        if (c.refused) {
            // bad[1] keeps the code of edits[1], 0001, so the user can tell which line to correct.
            EXPECT_TRUE(r.contains(edits[1].code)) << "the refusal names its line";
        }
    }
    SaveStructureLines(db(), s, ReadStructureLines(db(), s), edits);
    lines = ReadStructureLines(db(), s);
    // The lines as a screen would hold them, kept for the outdated save further down.
    const auto opened = lines;
    EXPECT_EQ(lines[0].code, "0003") << "the order as given";
    EXPECT_EQ(lines[1].formula, "[0003]*2\r\n") << "line breaks kept";
    EXPECT_EQ(*lines[1].payDay, 15);
    EXPECT_TRUE(lines[0].formula.isEmpty());
    // Removes a line behind the screen's back. The edits still contain it, so the save must refuse
    // the whole list.
    db().exec("DELETE FROM 工资结构明细 WHERE ID = ?", {lines[0].id});
    EXPECT_EQ(Refusal([&] { SaveStructureLines(db(), s, opened, edits); }), kStructureLinesChangedMessage)
        << "a line gone meanwhile";
    EXPECT_EQ(ReadStructureLines(db(), s)[0].amount, 1200) << "nothing stored then";
}

TEST_F(PaySetupTest, PasteAllOrNothing)
{
    const qint64 source = structure("S1");
    const qint64 target = structure("S2");
    const qint64 used = structure("S3", "用");
    for (const char* c : {"0002", "0001"})
        AddStructureLine(db(), source, c);
    // Only the source has a line for 0002 at this point, so the condition on the item touches no
    // other structure.
    db().exec("UPDATE 工资结构明细 SET 精度 = '角', 公式 = '[0001]' WHERE 项目编号 = '0002'");
    AddStructureLine(db(), target, "0003");
    AddStructureLine(db(), used, "0003");
    roster("S3 用");
    // The last argument allows existing lines to be replaced. It does not help when source and
    // target are the same structure, or when the target is in use.
    EXPECT_FALSE(Refusal([&] { PasteStructureLines(db(), source, source, true); }).isEmpty());
    EXPECT_FALSE(Refusal([&] { PasteStructureLines(db(), source, used, true); }).isEmpty());
    EXPECT_EQ(lineCodes(used), (std::vector<QString>{"0003:1"}));
    // The target already has a line, so without permission to replace it the paste is refused and
    // the line stays.
    EXPECT_FALSE(Refusal([&] { PasteStructureLines(db(), source, target, false); }).isEmpty());
    EXPECT_EQ(lineCodes(target), (std::vector<QString>{"0003:1"}));
    PasteStructureLines(db(), source, target, true);
    EXPECT_EQ(lineCodes(target), (std::vector<QString>{"0002:1", "0001:2"}));
    EXPECT_EQ(ReadStructureLines(db(), target)[0].precision, "角") << "precision copied";
    EXPECT_EQ(ReadStructureLines(db(), target)[0].formula, "[0001]");
}

TEST_F(PaySetupTest, AttendanceFormulaRows)
{
    structure("S1");
    db().exec("INSERT INTO 考勤项目 (考勤项目编号, 考勤项目, 考勤方式, 考勤类别) VALUES ('A01', '病假', '天数', 'C')");
    const auto items = AttendanceItemsForPay(db());
    // Two items are on offer without any row of their own in the table, and A01 makes the third.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].code, "0000");
    EXPECT_EQ(items[1].name, "出勤工时");
    AddAttendancePayRow(db(), "S1", "0001", "A01", "[A01]*10", "元");
    // Adding a row stores the text without compiling it; the formula check is a separate function,
    // tested below. The apostrophe would break an SQL statement put together from text.
    const qint64 b = AddAttendancePayRow(db(), "S1", "0001", "A01", "it's\r\n[A01]", "分");
    EXPECT_EQ(ReadAttendancePayRows(db(), "S1", "0001").size(), 2u) << "the same attendance item twice";
    UpdateAttendancePayRow(db(), ReadAttendancePayRows(db(), "S1", "0001")[0], "[0000]*2", "角");
    const auto rows = ReadAttendancePayRows(db(), "S1", "0001");
    EXPECT_EQ(rows[0].formula, "[0000]*2");
    EXPECT_EQ(rows[1].formula, "it's\r\n[A01]") << "quotes and line breaks stored as typed";
    DeleteAttendancePayRow(db(), b);
    // rows[1] is the row just deleted, as read before the delete. The update must report that it
    // is gone.
    EXPECT_FALSE(Refusal([&] { UpdateAttendancePayRow(db(), rows[1], "1", "元"); }).isEmpty()) << "a save after a delete";
    // There is no structure S9, and a formula cannot be added for one that does not exist.
    EXPECT_FALSE(Refusal([&] { AddAttendancePayRow(db(), "S9", "0001", "A01", "1", "元"); }).isEmpty());
}

// The attendance formula editor's checks, with its own messages first.
TEST(AttendanceFormulaChecks, MessagesThenCompile)
{
    FormulaEngine engine;
    const QStringList codes{"0000", "1111", "A01", "0001"};
    // Layout faults and personnel parameters get a message of their own before anything is
    // compiled. {工龄} is refused in a plain calculation but accepted inside an if block. {试用期内}
    // inside an if block gets past that message and fails in the compile, as does [weekend], which
    // is not among the codes.
    const struct {
        const char* text;
        const char* message;  // "" accepted, "*" refused by the compile
    } cases[] = {
        {"if [0001]>0 then\r\n1\r\nend", ""},
        {"if [0001]>0 then 5\r\n1\r\nend", "then后面不应该有内容"},
        {"if [0001]>0 then\r\n1\r\nend 1", "end后面不应该有内容"},
        {"If [0001]>0 Then\r\nIf [0000]>1 Then\r\n1\r\nEnd", "if …… end 不完整，请核对"},
        {"[0000]*{工龄}", "计算公式中不能有“工龄”、“司龄”、“年龄”、“学历”、“职称”、“试用期内”、“按工时”、“户口类型”等人事参数项"},
        {"if [0000]>20 then\r\n{工龄}\r\nend", ""},
        {"[1111]*{小时工资}", ""},
        {"   ", "请输入设定公式"},
        {"[weekend]*2", "*"},
        {"if [0000]>20 then\r\n{试用期内}\r\nend", "*"},
        {"[A01]*{夜班天数}", "*"},
        {"[0000]=>1", "*"},
    };
    for (const auto& c : cases) {
        const QString r = CheckAttendancePayFormula(engine, codes, QString::fromUtf8(c.text));
        // Wrapped in QByteArray so that the text is compared and not the pointers. For refusals by
        // the compile only the fact counts, not the wording.
        if (QByteArray(c.message) == "*") {
            EXPECT_FALSE(r.isEmpty()) << c.text;
        } else {
            EXPECT_EQ(r, QString::fromUtf8(c.message)) << c.text;
        }
    }
}

} // namespace
