// Bonus form records: states, budget choice, tax flags, numbering, header and line writes.
#include "BonusFixture.h"

using namespace Bonus;

namespace {

TEST(BonusRules, StateFollowsTheHeaderColumns)
{
    const QDate d(2026, 1, 5);
    struct Case {
        QDate submitted, decided;
        QVariant agreed, returned;
        QDate paid;
        const char* state;
    };
    // The state is read from which columns are filled. A submitted form without a decision is 审批中
    // unless the returned flag is 1, so NULL and 0 mean the same there. With a decision, the
    // agreed flag separates refusal from 未发放, and a payment date turns that into 已发放.
    const Case cases[] = {
        {{}, {}, {}, {}, {}, "未提交"},
        {d, {}, {}, {}, {}, "审批中"},
        {d, {}, {}, 0, {}, "审批中"},  // resubmitted
        {d, {}, {}, 1, {}, "退回"},
        {d, d, 0, {}, {}, "未审批通过"},
        {d, d, 1, {}, {}, "未发放"},
        {d, d, 1, 0, d, "已发放"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StateCaption(StateOf(c.submitted, c.decided, c.agreed, c.returned, c.paid)), QString(c.state));
}

TEST(BonusRules, BudgetChoiceReadBack)
{
    struct Case {
        bool budget, employeeDept;
        const char* dept;
        const char* editor;
        const char* list;
    };
    // Without a budget the other columns don't matter, as the first row shows with both of them
    // set. The employee's department comes next, ahead of a named one. A named department counts
    // as designated unless it is empty or the viewer's own, D1.
    const Case cases[] = {
        {false, true, "D2", "非预算", "非预算"},
        {true, true, "D2", "员工所在部门预算", "所在部门预算"},
        {true, false, "D2", "指定部门预算", "指定部门预算"},
        {true, false, "D1", "本部门预算", "本部门预算"},  // the viewer's own department
        {true, false, "", "本部门预算", "本部门预算"},
    };
    for (const Case& c : cases) {
        const BudgetChoice choice = BudgetChoiceOf(c.budget, c.employeeDept, c.dept, "D1");
        // The editor and the list word one choice differently, 员工所在部门预算 against 所在部门预算, so each
        // has its own expected caption.
        EXPECT_EQ(BudgetCaption(choice), QString(c.editor)) << c.dept;
        EXPECT_EQ(BudgetListCaption(choice), QString(c.list));
    }
}

TEST(BonusRules, TaxMethodGivesLineFlags)
{
    EXPECT_EQ(TaxFlagsOf("一般计税").taxed, 1);
    // The spread flag has three values: 0, 1 and, for 免税, NULL. Comparing with QVariant(0) keeps
    // the 0 apart from the NULL checked below.
    EXPECT_EQ(TaxFlagsOf("一般计税").spread, QVariant(0));
    EXPECT_EQ(TaxFlagsOf("全年分摊").spread, QVariant(1));
    EXPECT_EQ(TaxFlagsOf("免税").taxed, 0);
    EXPECT_TRUE(TaxFlagsOf("免税").spread.isNull());
    EXPECT_EQ(TaxFlagsOf("").spread, QVariant(0)) << "no method counts as 一般计税";
}

TEST_F(BonusTest, NumbersRunOnAcrossYearsAndSkipTakenOnes)
{
    const SavedForm first = NewForm();
    EXPECT_EQ(first.number, "J2026-00000001");
    // A stored number ahead of its serial is skipped.
    db().exec("INSERT INTO 奖金单 (编号, 标题, 流水号) VALUES ('J2026-00000003', 'x', 2)");
    // The highest serial stored is 2, so 3 would be next, but its number is already taken by the
    // row above. The form gets 4.
    EXPECT_EQ(NewForm().number, "J2026-00000004");
    HeaderFields f;
    f.title = "新年";
    // The year in the number comes from the date passed in, while the serial runs on to 5 and does
    // not start again at 1.
    EXPECT_EQ(CreateForm(db(), f, "D1", "a", QDate(2027, 1, 2)).number, "J2027-00000005");
    db().exec("INSERT INTO 奖金单 (编号, 标题, 流水号) VALUES ('J2026-00040000', 'x', 40000)");
    // 40001 is more than a signed 16-bit integer can hold, so the serial has to be read and stored
    // in a wider type.
    const SavedForm big = NewForm();
    EXPECT_EQ(big.number, "J2026-00040001");
    EXPECT_EQ(Value("SELECT 流水号 FROM 奖金单 WHERE ID = ?", {big.id}).toLongLong(), 40001);
    // A title of blanks counts as missing.
    EXPECT_EQ(messageOf([&] { NewForm("   "); }), kNoTitleMessage);
}

TEST_F(BonusTest, TwoWorkstationsGetTwoNumbers)
{
    QStringList numbers;
    const auto refusals = onTwoWorkstations([&](Database& d, int) {
        HeaderFields f;
        f.title = "并发";
        numbers << CreateForm(d, f, "D1", "a", Today()).number;
    });
    // Neither workstation may be refused: the clash over the next number has to be settled inside
    // CreateForm, not passed on to the user.
    EXPECT_EQ(refusals[0], "");
    EXPECT_EQ(refusals[1], "");
    ASSERT_EQ(numbers.size(), 2);
    EXPECT_NE(numbers[0], numbers[1]);
}

TEST_F(BonusTest, NewFormStoresHeaderAndBudgetColumns)
{
    HeaderFields f;
    // The leading blanks are kept as typed, although a title made of nothing else is refused.
    f.title = "  带空格";
    f.item = "B01";
    f.taxMethod = "免税";
    // A designated department is stored as budget 1, own department 0 and the code D2, the
    // combination that BudgetChoiceOf reads back as 指定部门预算.
    f.budget = BudgetChoice::Designated;
    f.budgetDept = "D2";
    f.budgetAccount = "5501";
    const SavedForm s = CreateForm(db(), f, "D1", "制单员", Today());
    const auto r = db().row("SELECT * FROM 奖金单 WHERE ID = ?", {s.id});
    EXPECT_EQ(r->text(u"标题"), "  带空格");
    EXPECT_EQ(r->integer(u"预算"), 1);
    EXPECT_EQ(r->integer(u"所在部门预算"), 0);
    EXPECT_EQ(r->text(u"预算部门"), "D2");
    EXPECT_EQ(r->text(u"预算科目"), "5501");
    // The description was not set in the fields, and it is stored as NULL rather than as an empty
    // text.
    EXPECT_TRUE(r->isNull(u"说明"));
    EXPECT_EQ(r->number(u"总金额"), 0);
    EXPECT_EQ(r->date(u"日期"), Today());
    EXPECT_EQ(r->text(u"制单部门"), "D1");
    EXPECT_EQ(State(s.number), "未提交");
}

TEST_F(BonusTest, LinesKeepTotalsEqualToTheStoredLines)
{
    const SavedForm s = NewForm();
    // Compares the header's total and head count with those worked out from the lines. COALESCE
    // turns the sum over no lines into 0, so the check also holds after the last deletion.
    auto totalsMatch = [&] {
        const auto r = db().row("SELECT 总金额, 总人数 FROM 奖金单 WHERE 编号 = ?", {s.number});
        const auto l = db().row("SELECT COALESCE(SUM(金额), 0) AS a, COUNT(*) AS n FROM 奖金单详细 WHERE 奖金单编号 = ?",
                                {s.number});
        EXPECT_DOUBLE_EQ(r->number(u"总金额"), l->number(u"a"));
        EXPECT_EQ(r->integer(u"总人数"), l->integer(u"n"));
    };
    AddStandardLines(s.number);
    totalsMatch();
    EXPECT_DOUBLE_EQ(Value("SELECT 总金额 FROM 奖金单 WHERE 编号 = ?", {s.number}).toDouble(), 350.5);
    std::vector<StoredLine> lines = LinesOf(db(), s.number);
    ASSERT_EQ(lines.size(), 3u);
    // The new lines come first and the changed ones second. The stored lines are read again for
    // each write, because a list from before the previous write would be refused; from the older
    // list just the IDs are used.
    SaveLines(db(), s.number, LinesOf(db(), s.number), "B01", "一般计税", {}, {{lines[0].id, "D1", "P1", "E1", true, 80}});
    totalsMatch();
    DeleteLine(db(), s.number, LinesOf(db(), s.number), lines[1].id);
    totalsMatch();
    EXPECT_EQ(Value("SELECT 总人数 FROM 奖金单 WHERE 编号 = ?", {s.number}).toInt(), 2);
    // The loop runs over a list read once, so deleting rows doesn't disturb it, while each
    // deletion passes a fresh reading.
    for (const StoredLine& l : LinesOf(db(), s.number))
        DeleteLine(db(), s.number, LinesOf(db(), s.number), l.id);
    totalsMatch();
    EXPECT_EQ(messageOf([&] { Submit(s.number, {"A1"}); }), kNoLinesMessage) << "deleted lines leave no stale total";
}

TEST_F(BonusTest, LinesNeedOneHolderRowAndAnAmount)
{
    // Each draft below breaks one rule: the pair of post and employee, the main flag, the
    // department or the amount. The last one breaks none.
    const SavedForm s = NewForm();
    // E2 never held P1: a post of one holder is never joined with another employee.
    EXPECT_NE(messageOf([&] { SaveLines(db(), s.number, LinesOf(db(), s.number), "B01", "", {{0, "D1", "P1", "E2", true, 10}}, {}); }), "");
    // E1 does hold P4, so it is the main flag alone that fails. Post and employee are not enough
    // to pick out the holder's row.
    EXPECT_NE(messageOf([&] { SaveLines(db(), s.number, LinesOf(db(), s.number), "B01", "", {{0, "D1", "P4", "E1", true, 10}}, {}); }), "")
        << "E1 holds P4 as 兼职, not 主职";
    EXPECT_NE(messageOf([&] { SaveLines(db(), s.number, LinesOf(db(), s.number), "B01", "", {{0, "D2", "P1", "E1", true, 10}}, {}); }), "")
        << "P1 is no post of D2";
    EXPECT_NE(messageOf([&] { SaveLines(db(), s.number, LinesOf(db(), s.number), "B01", "", {{0, "D1", "P1", "E1", true, 0}}, {}); }), "");
    EXPECT_EQ(messageOf([&] { SaveLines(db(), s.number, LinesOf(db(), s.number), "B01", "", {{0, "D1", "P1", "E4", true, 10}}, {}); }), "")
        << "a holder who left the post may still be granted";
    // The one line is E4's, so the four refused saves stored nothing.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM 奖金单详细").toInt(), 1);
}

TEST_F(BonusTest, TaxFlagsOfNewChangedAndRewrittenLines)
{
    const SavedForm s = NewForm("税", "全年分摊");
    AddStandardLines(s.number);
    // Gives taxed, spread and item as one text, with a dash for a NULL spread: 1/0/B01 is a taxed
    // line that is not spread, 0/-/B01 an untaxed one without a spread value.
    auto flags = [&](qint64 id) {
        const auto r = db().row("SELECT 计算所得税, 全年分摊, 项目 FROM 奖金单详细 WHERE ID = ?", {id});
        return QStringLiteral("%1/%2/%3").arg(r->integer(u"计算所得税")).arg(r->isNull(u"全年分摊") ? "-" : r->text(u"全年分摊"), r->text(u"项目"));
    };
    std::vector<StoredLine> lines = LinesOf(db(), s.number);
    EXPECT_EQ(flags(lines[0].id), "1/1/B01");
    // Changed under 免税: not taxed, 全年分摊 kept.
    SaveLines(db(), s.number, LinesOf(db(), s.number), "B01", "免税", {{0, "D1", "P1", "E1", true, 5}}, {{lines[0].id, "D1", "P1", "E1", true, 9}});
    EXPECT_EQ(flags(lines[0].id), "0/1/B01");
    // The line just added has the highest ID.
    const qint64 added = Value("SELECT MAX(ID) FROM 奖金单详细").toLongLong();
    EXPECT_EQ(flags(added), "0/-/B01");
    // A header save with another item and method rewrites every line.
    HeaderFields f;
    f.title = "税";
    f.item = "B02";
    f.taxMethod = "一般计税";
    f.budget = BudgetChoice::None;
    // The form is read again before each update, as the row passed in stands for what the screen
    // had shown.
    UpdateForm(db(), *FormById(db(), s.id), f);
    for (const StoredLine& l : LinesOf(db(), s.number))
        EXPECT_EQ(flags(l.id), "1/0/B02");
    f.taxMethod = "免税";
    // 免税 from the header switches the tax off but leaves the spread value alone. It is 0 on all
    // lines since the update before, including the line that had started with NULL.
    UpdateForm(db(), *FormById(db(), s.id), f);
    for (const StoredLine& l : LinesOf(db(), s.number))
        EXPECT_EQ(flags(l.id), "0/0/B02");
}

// Each part of a form a screen shows and saves later: a save from a screen that showed it before another
// workstation's save is refused, the other's kept; of two saves at once one stands.
TEST_F(BonusTest, SavesOverAnotherWorkstationsSaveAreRefused)
{
    const SavedForm s = NewForm();
    AddStandardLines(s.number);
    // Counted across the cases below, so the titles and amounts built from it differ from one
    // opening to the next.
    int openings = 0;
    // The lines as "post/employee/amount", sorted: what a save keeps or loses, whatever the IDs.
    const auto linesText = [](const std::vector<StoredLine>& lines) {
        QStringList t;
        for (const StoredLine& l : lines)
            t << QStringLiteral("%1/%2/%3").arg(l.post, l.staffNo).arg(l.amount);
        t.sort();
        return t.join(u',');
    };
    const auto stored = [&] { return linesText(LinesOf(db(), s.number)); };
    // E4 left P1 but may still be granted: the line a workstation adds.
    const auto added = [](double amount) { return LineDraft{0, "D1", "P1", "E4", true, amount}; };
    // Opening 1 gives 1002 and 1003, opening 22 gives 1044 and 1045. No amount occurs twice, and
    // whole numbers of this size are exact in a double, so the deletion case can find its line by
    // comparing with ==.
    const auto spare = [](int opening, int ws) { return 1000.0 + opening * 2 + ws; };
    int deletions = 0;
    std::vector<LineDraft> spares;
    // Stores 44 lines, a pair for each of 22 openings. An opening of the deletion case beyond that
    // would find no line to delete, so raise the limit if more openings are made.
    for (int opening = 1; opening <= 22; ++opening)
        for (int ws = 0; ws < 2; ++ws)
            spares.push_back(added(spare(opening, ws)));
    SaveLines(db(), s.number, LinesOf(db(), s.number), "B01", "一般计税", spares, {});
    // A save of lines: `edit` makes a workstation's change to the lines read (its amount its own) and
    // gives the drafts that store it.
    using Drafts = std::pair<std::vector<LineDraft>, std::vector<LineDraft>>;
    const auto linesSave = [&](auto edit) {
        // The function returned here is called after linesSave has ended, so edit is held by copy.
        // The references are to locals of the test itself, which last until its end.
        return [&, edit] {
            // Both workstations save against this one reading, so whichever comes second is out of
            // date.
            const std::vector<StoredLine> opened = LinesOf(db(), s.number);
            ++openings;
            std::array<Drafts, 2> drafts;
            std::array<QString, 2> stores;
            for (size_t ws = 0; ws < 2; ++ws) {
                std::vector<StoredLine> mine = opened;
                // The amounts end in 1 or 2: opening 1 gives 11 and 12, opening 2 gives 21 and 22.
                // They differ from the standard lines' 100, 50.5 and 200.
                drafts[ws] = edit(mine, openings * 10 + int(ws) + 1);
                // The text that should be stored if this workstation's save is the one that
                // stands.
                stores[ws] = linesText(mine);
            }
            // Captured by copy, as the save runs after the opened lines and drafts have gone out
            // of scope.
            return OpenedSave{[=](Database& on, int ws) {
                                  const Drafts& d = drafts[size_t(ws)];
                                  SaveLines(on, s.number, opened, "B01", "一般计税", d.first, d.second);
                              },
                              stores};
        };
    };
    expectSavesOverAnotherRefused({
        {"header",
         [&] {
             const FormRow opened = *FormById(db(), s.id);
             ++openings;
             const std::array<QString, 2> titles{QStringLiteral("题%1-0").arg(openings), QStringLiteral("题%1-1").arg(openings)};
             return OpenedSave{[=](Database& on, int ws) {
                                   // The item and tax method are carried over from the opened
                                   // form, because a header save with others would rewrite the
                                   // lines as well.
                                   HeaderFields f;
                                   f.title = titles[size_t(ws)];
                                   f.item = opened.item;
                                   f.taxMethod = opened.taxMethod;
                                   f.budget = BudgetChoice::None;
                                   UpdateForm(on, opened, f);
                               },
                               titles};
         },
         [&] { return FormById(db(), s.id)->title; }, kFormEditedElsewhereMessage},
        {"changed line", linesSave([](std::vector<StoredLine>& lines, double amount) {
             // The change is made in the copy, for the expected text, and in the draft, for the
             // save. The draft goes into the second list, that of changed lines, with the stored
             // ID.
             lines[0].amount = amount;
             const StoredLine& l = lines[0];
             return Drafts{{}, {{l.id, l.dept, l.post, l.staffNo, l.main, amount}}};
         }),
         stored, kLinesEditedElsewhereMessage},
        {"added line", linesSave([&](std::vector<StoredLine>& lines, double amount) {
             // The ID and the names are left blank, since the text compared is made of post,
             // employee and amount.
             lines.push_back({0, "D1", "P1", "", "E4", "", true, amount});
             return Drafts{{added(amount)}, {}};
         }),
         stored, kLinesEditedElsewhereMessage},
        {"deleted line",
         [&] {
             // Two lines stored beforehand for each opening, one per workstation to delete.
             ++deletions;
             // The lines include the pairs of later openings, which neither deletion may touch.
             const std::vector<StoredLine> opened = LinesOf(db(), s.number);
             std::array<qint64, 2> ids{};
             std::array<QString, 2> stores;
             for (int ws = 0; ws < 2; ++ws) {
                 std::vector<StoredLine> mine = opened;
                 const auto it = std::find_if(mine.begin(), mine.end(),
                                              [&](const StoredLine& l) { return l.amount == spare(deletions, ws); });
                 // The ID is taken before the erase, which makes the iterator invalid.
                 ids[size_t(ws)] = it->id;
                 mine.erase(it);
                 stores[size_t(ws)] = linesText(mine);
             }
             return OpenedSave{[=](Database& on, int ws) { DeleteLine(on, s.number, opened, ids[size_t(ws)]); }, stores};
         },
         stored, kLinesEditedElsewhereMessage},
    });
}

TEST_F(BonusTest, WritesAreRefusedOnceTheFormIsUnderApproval)
{
    const SavedForm s = NewForm();
    AddStandardLines(s.number);
    // The ID is noted before the submission and used again after the return, when the line must
    // still be there.
    const qint64 line = LinesOf(db(), s.number)[0].id;
    Submit(s.number, {"A1"});
    HeaderFields f;
    f.title = "改";
    // The form is read afresh, so the save is not out of date. It is the approval that refuses it,
    // with a message other than the one for an edit made elsewhere.
    EXPECT_EQ(messageOf([&] { UpdateForm(db(), *FormById(db(), s.id), f); }), kFormChangedMessage);
    EXPECT_EQ(messageOf([&] { DeleteLine(db(), s.number, LinesOf(db(), s.number), line); }), kFormChangedMessage);
    EXPECT_EQ(messageOf([&] { SaveLines(db(), s.number, LinesOf(db(), s.number), "B01", "", {{0, "D1", "P1", "E1", true, 1}}, {}); }),
              kFormChangedMessage);
    // All three lines are still there, neither deleted nor joined by a fourth.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM 奖金单详细").toInt(), 3);
    // Returned: editable again.
    ReturnForm(db(), s.number, ApproverOf("A1"), "金额有误", Today());
    EXPECT_EQ(messageOf([&] { DeleteLine(db(), s.number, LinesOf(db(), s.number), line); }), "");
}

TEST_F(BonusTest, HolderListWithAndWithoutLeavers)
{
    // Writes a holder as post, 主 or 兼, employee and an x for one who left, so P1主E4x is E4,
    // formerly on P1 as main post.
    auto text = [](const std::vector<Holder>& hs) {
        QStringList out;
        for (const Holder& h : hs)
            out << h.post + (h.main ? "主" : "兼") + h.staffNo + (h.left ? "x" : "");
        return out.join(',');
    };
    // A2 belongs to D1 but has no holder, so it adds no entry. E1 appears once for each post held.
    // With leavers included, E4 comes after the present holder of P1.
    EXPECT_EQ(text(HoldersOfDepartment(db(), "D1", false)), "P1主E1,P2主E2,P4兼E1");
    EXPECT_EQ(text(HoldersOfDepartment(db(), "D1", true)), "P1主E1,P1主E4x,P2主E2,P4兼E1");
}

TEST_F(BonusTest, UntaxedBonusCondition)
{
    const SavedForm s = NewForm();
    // The amounts are powers of two, so a sum tells exactly which lines were counted. In the
    // parameters each row takes the form's number and then a date for each further question mark;
    // the line not paid out has none.
    db().exec("INSERT INTO 奖金单详细 (奖金单编号, 员工编号, 金额, 计算所得税, 全年分摊, 日期, 计税日期) VALUES "
              "(?, 'E1', 1, 1, 0, ?, NULL), "     // counted
              "(?, 'E1', 2, 1, 0, NULL, NULL), "  // not paid out
              "(?, 'E1', 4, 1, 1, ?, NULL), "     // spread over the year
              "(?, 'E1', 8, 0, NULL, ?, NULL), "  // 免税
              "(?, 'E1', 16, 1, 0, ?, NULL), "    // paid in a later month
              "(?, 'E1', 32, 1, 0, ?, ?), "       // settled
              "(?, 'E2', 64, 1, 0, ?, NULL)",     // another employee
              {s.number, QDate(2026, 2, 28), s.number, s.number, QDate(2026, 2, 1), s.number, QDate(2026, 2, 1),
               s.number, QDate(2026, 3, 1), s.number, QDate(2026, 1, 1), QDate(2026, 2, 5), s.number, QDate(2026, 1, 1)});
    EXPECT_DOUBLE_EQ(UntaxedBonusAmount(db(), "E1", "202602"), 1);
    // 17 is 1 and 16. The bonus paid on 28 February still counts in March because it has not been
    // settled, so the condition takes payments up to the end of the month and not just those
    // within it.
    EXPECT_DOUBLE_EQ(UntaxedBonusAmount(db(), "E1", "202603"), 17);
    // An employee without lines gives 0.
    EXPECT_DOUBLE_EQ(UntaxedBonusAmount(db(), "E3", "202603"), 0);
}

} // namespace
