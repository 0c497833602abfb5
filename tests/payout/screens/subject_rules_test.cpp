// The subject rule book (four levels, wildcards, ties, no match) and the chart-of-accounts tree.
#include "payroll/payroll_fixture.h"

#include "payout/SubjectRules.h"
#include "payout/screens/SubjectTree.h"
#include "shell/screens/TreeHelpers.h"

#include <QTreeWidget>

namespace {

// Checks that a payroll item, staff category and position category resolve to one subject code,
// first on a rule book built in memory and then on rules stored through the database functions. A
// stored rule is a head row plus item, position and staff lines sharing its 流水号, so the tests
// write heads and lines and read them back by that number. Other tests build the subject tree from
// flat rows and put it into a tree control. The last ones let two workstations save, number or
// delete rules at the same time and look at what remains stored.
TEST(SubjectRuleBookLookup, LevelsTiesAndNoMatch)
{
    SubjectRuleBook book;
    // addRule takes the position categories before the staff categories, while the lookups below
    // take staff before position. Swapping the two lists still compiles, because both hold plain
    // texts.
    book.addRule(7, "S-BOTH", {"A01"}, {"C1"}, {"正式工"});
    book.addRule(3, "S-BOTH-LOW", {"a01"}, {"C1"}, {"正式工"});  // a tie: the lower number wins, codes ignore case
    book.addRule(4, "S-STAFF", {"A01"}, {kAnyCategory}, {"正式工"});
    book.addRule(5, "S-POST", {"A01"}, {"C2"}, {kAnyCategory});
    // With both categories open this rule is the fallback for A01: it answers for 临时工 at C1, where
    // rules 3, 4, 5 and 7 each fail on the staff or the position category.
    book.addRule(6, "S-ANY", {"A01"}, {kAnyCategory}, {kAnyCategory});
    book.addRule(8, "S-OTHER", {"B02"}, {"C1"}, {"临时工"});
    book.addRule(9, "S-NOPOST", {"B02"}, {}, {"正式工"});  // no position category: matches nothing
    struct Case {
        const char* item;
        const char* staff;
        const char* post;
        QString four;
        QString three;
    };
    // For A01, 临时工 and C2, rules 5 and 6 both match. The full lookup takes S-POST, because rule 5
    // names the position. The three-level lookup leaves that level out and falls through to S-ANY.
    // In the other rows both lookups agree.
    for (const Case& c : {
             Case{"A01", "正式工", "C1", "S-BOTH-LOW", "S-BOTH-LOW"},
             Case{"A01", "正式工", "C9", "S-STAFF", "S-STAFF"},
             Case{"A01", "临时工", "C2", "S-POST", "S-ANY"},
             Case{"A01", "临时工", "C1", "S-ANY", "S-ANY"},
             Case{"B02", "临时工", "C1", "S-OTHER", "S-OTHER"},
             Case{"B02", "正式工", "C1", kNoSubject, kNoSubject},
             Case{"Z99", "正式工", "C1", kNoSubject, kNoSubject},
         }) {
        EXPECT_EQ(book.subjectFor(c.item, c.staff, c.post), c.four) << c.item << c.staff << c.post;
        EXPECT_EQ(book.subjectSkippingPostLevel(c.item, c.staff, c.post), c.three) << c.item << c.staff << c.post;
    }
}

class SubjectRulesDb : public PayrollTest {};

TEST_F(SubjectRulesDb, LoadsEveryRuleIncludingHiddenLinesAndIgnoresSecondUseRows)
{
    // Rule 2 is stored before rule 1, and each is a head here plus one item, one position and one
    // staff line below. Rule 2 reads A01, C1, 正式工 and gives 5501; rule 1 reads A01, GONE, every
    // staff category and gives 9999.
    db().exec("INSERT INTO 工资项目对应财务科目索引 (流水号, 财务科目编号) VALUES (2, '5501')");
    db().exec("INSERT INTO 工资项目对应财务科目索引 (流水号, 财务科目编号) VALUES (1, '9999')");  // subject gone
    db().exec("INSERT INTO 工资项目对应财务科目 (流水号, 工资项目编号, 工资项目) VALUES (2, 'A01', '基本工资')");
    db().exec("INSERT INTO 工资项目对应财务科目 (流水号, 工资项目编号, 工资项目) VALUES (1, 'A01', '基本工资')");
    db().exec("INSERT INTO 工资项目对应岗位 (流水号, 岗位类别) VALUES (2, 'C1')");
    db().exec("INSERT INTO 工资项目对应岗位 (流水号, 岗位类别) VALUES (1, 'GONE')");  // category removed
    db().exec("INSERT INTO 工资项目对应员工 (流水号, 员工类别) VALUES (2, '正式工')");
    // The wildcard is bound as a parameter so that the stored text is the very constant the rule
    // book compares with.
    db().exec("INSERT INTO 工资项目对应员工 (流水号, 员工类别) VALUES (1, ?)", {kAnyCategory});
    // A direct row of the second use and lines without a head take part in nothing.
    db().exec("INSERT INTO 工资项目对应财务科目 (工资项目编号, 员工类别, 岗位类别, 财务科目编号) VALUES ('A01', '临时工', 'C1', 'X')");
    db().exec("INSERT INTO 工资项目对应岗位 (流水号, 岗位类别) VALUES (77, 'C1')");
    const SubjectRuleBook book = SubjectRuleBook::Load(db());
    EXPECT_EQ(book.subjectFor("A01", "正式工", "C1"), "5501");
    // Rule 1 answers although neither its subject nor its position category has a master row:
    // loading goes by the rule tables alone. 临时工 matches through the wildcard staff line.
    EXPECT_EQ(book.subjectFor("A01", "临时工", "GONE"), "9999");
    // Rule 2 fails on the staff category and rule 1 on the position. The direct row holding X fits
    // all three values, so this would return X if such rows were loaded as rules.
    EXPECT_EQ(book.subjectFor("A01", "临时工", "C1"), kNoSubject);
}

TEST(SubjectTreeBuild, ParentsOrderAndBadParents)
{
    // Each row is code, name, parent code and budget flag. The parent " 55 " carries blanks and
    // must still find 55, and an empty parent and a null one both mean top level.
    const SubjectTree t = BuildSubjectTree({
        {"55", "管理费用", "", true},
        {"5501", "工资", "55", true},
        {"5502", "福利", " 55 ", false},
        {"550101", "基本", "5501", true},
        {"66", "销售费用", QString(), false},
        {"77", "孤儿", "404", false},  // parent missing: stays at the top
        {"A", "环A", "B", false},       // a loop: the second move is refused
        {"B", "环B", "A", false},
    });
    // Roots and children are indexes into t.nodes, not codes or pointers, so they have meaning
    // only together with the tree they came from. This turns them into codes for comparing.
    auto codes = [&](const std::vector<int>& idx) {
        QStringList out;
        for (int i : idx)
            out << t.nodes[size_t(i)].code;
        return out.join(',');
    };
    // Added by code length, then code descending; top level keeps that order.
    EXPECT_EQ(codes(t.roots), "A,77,66,55");
    // Returns a copy, and an empty node for an unknown code, so a missing code shows up as a
    // failed comparison and not as a read outside the vector.
    auto node = [&](const QString& code) {
        for (const SubjectNode& n : t.nodes)
            if (n.code == code)
                return n;
        return SubjectNode{};
    };
    EXPECT_EQ(codes(node("55").children), "5502,5501");
    EXPECT_EQ(codes(node("5501").children), "550101");
    // B sorts before A, so B is moved under A first. Moving A under B would then close the loop;
    // it is refused and A stays a root.
    EXPECT_EQ(codes(node("A").children), "B");
    EXPECT_EQ(node("5502").text(), "5502 福利");
    EXPECT_FALSE(node("5502").budget);
}

TEST_F(SubjectRulesDb, FillsTheTreeControl)
{
    db().exec("INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号, 预算) VALUES ('Z55', '管理费用', NULL, 1)");
    db().exec("INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号, 预算) VALUES ('Z5501', '工资', 'Z55', 1)");
    QTreeWidget tree;
    FillSubjectTree(&tree, LoadSubjectTree(db()));
    // The key of a tree item is the letter K followed by the subject code, so Z55 is found as
    // KZ55.
    QTreeWidgetItem* top = FindNodeByKey(&tree, "KZ55");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->parent(), nullptr);
    EXPECT_EQ(top->text(0), "Z55 管理费用");
    // The count is asserted, not just expected, because child(0) is dereferenced next.
    ASSERT_EQ(top->childCount(), 1);
    EXPECT_EQ(top->child(0)->text(0), "Z5501 工资");
    EXPECT_FALSE(top->isExpanded());
}

} // namespace

namespace {

TEST_F(SubjectRulesDb, NumberingSavingAndDeleting)
{
    db().exec("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES ('5501', '工资')");
    RuleEntries e;
    // An item entry is split at its first blank: A01 gets the name 基本工资 without the trailing
    // blanks, and A02 keeps the inner blank in 岗位 津贴. The second member is the row ID, where 0
    // means not stored yet.
    e.items = {{"A01 基本工资  ", 0}, {"A02 岗位 津贴", 0}};
    e.posts = {{"C1 管理", 0}, {kAnyCategory, 0}};
    e.staff = {{"正式工", 0}};
    // Rule number 0 asks for a new rule. The save stores the head and its lines, writes the new
    // row IDs back into e and returns the head with its number and subject name.
    const SubjectRuleHead first = SaveSubjectRule(db(), 0, "5501", "", e);
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.subjectName, "工资");
    EXPECT_TRUE(db().scalar("SELECT 说明 FROM 工资项目对应财务科目索引 WHERE 流水号 = 1").isNull());
    // The returned IDs are what later saves go by: an entry with a nonzero ID is already stored
    // and is not inserted again.
    for (const auto* list : {&e.items, &e.posts, &e.staff})
        for (const RuleEntry& x : *list)
            EXPECT_NE(x.id, 0) << x.text.toStdString();
    EXPECT_EQ(TextOf(db().scalar("SELECT 工资项目 FROM 工资项目对应财务科目 WHERE 工资项目编号 = 'A01'")), "基本工资");
    EXPECT_EQ(TextOf(db().scalar("SELECT 工资项目 FROM 工资项目对应财务科目 WHERE 工资项目编号 = 'A02'")), "岗位 津贴");
    // For a position only the code before the blank is stored, so "C1 管理" becomes C1; the name is
    // not kept in the line.
    EXPECT_EQ(TextOf(db().scalar("SELECT 岗位类别 FROM 工资项目对应岗位 WHERE ID = ?", {e.posts[0].id})), "C1");
    // Saving again inserts nothing; a new entry is added alone.
    e.staff.push_back({"临时工", 0});
    工资项目保存(db(), 1, e.items);
    员工类别保存(db(), 1, e.staff);
    // One staff line came from the first save and one from the added entry, which makes 2. A
    // repeated insert of 正式工 would give 3.
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资项目对应员工")), 2);
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资项目对应财务科目")), 2);
    // Texts that cannot be split are refused, nothing stored.
    std::vector<RuleEntry> bad{{"A03 x", 0}, {"A04", 0}};
    // A03 could be split and stands before the faulty A04, yet the count below stays at 2. All
    // entries have to be checked, or rolled back together, before a line may remain.
    EXPECT_EQ(messageOf([&] { 工资项目保存(db(), 1, bad); }), "工资项目“A04”应为编号、空格和名称，请从列表中选择");
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资项目对应财务科目")), 2);

    // Heads 1, 2 and 5: the next is 6.
    db().exec("INSERT INTO 工资项目对应财务科目索引 (流水号, 财务科目编号) VALUES (2, 'X')");
    db().exec("INSERT INTO 工资项目对应财务科目索引 (流水号, 财务科目编号) VALUES (5, 'Y')");
    RuleEntries none;
    // The new number follows the highest one in use; the gap at 3 and 4 is not filled.
    EXPECT_EQ(SaveSubjectRule(db(), 0, "5501", "备注", none).number, 6);
    // The list shows every head, also one whose subject is gone; lines of a gone category too.
    db().exec("INSERT INTO 工资项目对应岗位 (流水号, 岗位类别) VALUES (5, 'GONE')");
    const auto heads = ReadSubjectRuleHeads(db());
    ASSERT_EQ(heads.size(), 4u);
    EXPECT_EQ(heads[0].subjectCode, "5501");
    // Rule 5 comes last although rule 6 exists, so the list is not in number order. The code below
    // relies on this when it takes the ID of rule 5 from the last entry.
    EXPECT_EQ(heads.back().subjectCode, "Y");
    EXPECT_EQ(heads.back().subjectName, "");
    ASSERT_EQ(ReadRuleEntries(db(), 5).posts.size(), 1u);
    // An entry text is code, blank and name. With the category gone the name is empty and the
    // blank remains.
    EXPECT_EQ(ReadRuleEntries(db(), 5).posts[0].text, "GONE ");
    // A head with lines, hidden or not, is not deleted; once the lines are gone it is.
    const qint64 head5 = heads.back().id;
    EXPECT_EQ(messageOf([&] { DeleteSubjectRule(db(), head5); }), "请删除了所设置的对应关系后再删除");
    // Lines are deleted by their own row ID, heads by the head's ID and not by the rule number.
    DeleteRuleLine(db(), RuleList::Posts, ReadRuleEntries(db(), 5).posts[0].id);
    DeleteSubjectRule(db(), head5);
    EXPECT_EQ(ReadSubjectRuleHeads(db()).size(), 3u);
    // Updating keeps the number and stores an empty remark as Null.
    RuleEntries keep = ReadRuleEntries(db(), 6);
    // Rule 6 was stored with the remark 备注, so the Null read below proves that the update cleared
    // it and did not leave the old text.
    SaveSubjectRule(db(), 6, "X9", "", keep);
    EXPECT_TRUE(db().scalar("SELECT 说明 FROM 工资项目对应财务科目索引 WHERE 流水号 = 6").isNull());
    EXPECT_EQ(TextOf(db().scalar("SELECT 财务科目编号 FROM 工资项目对应财务科目索引 WHERE 流水号 = 6")), "X9");
}

TEST_F(SubjectRulesDb, AHeadSavedOverAnotherWorkstationsChangeIsRefused)
{
    RuleEntries none;
    const int number = SaveSubjectRule(db(), 0, "5501", "", none).number;
    int openings = 0;
    const auto stored = [&] {
        return TextOf(db().scalar("SELECT 说明 FROM 工资项目对应财务科目索引 WHERE 流水号 = ?", {number}));
    };
    // Each entry gives a name, an opening that reads the row as listed and returns the save of
    // both workstations with the value each would leave, a reader of the stored value, and the
    // message the refused one must get.
    expectSavesOverAnotherRefused({{"head",
                                    [&] {
                                        std::optional<SubjectRuleHead> listed;
                                        // The head is read again at each opening, so both saves
                                        // start from the same listed state and not from that of an
                                        // earlier opening.
                                        for (const SubjectRuleHead& h : ReadSubjectRuleHeads(db()))
                                            if (h.number == number)
                                                listed = h;
                                        ++openings;
                                        // The running number makes the texts differ between
                                        // openings, so a remark left by an earlier one cannot pass
                                        // for a new save.
                                        const std::array<QString, 2> n{QStringLiteral("甲%1").arg(openings),
                                                                       QStringLiteral("乙%1").arg(openings)};
                                        // The save captures by value because it runs after the
                                        // opening has returned, when listed and n no longer exist.
                                        return OpenedSave{[=](Database& on, int ws) {
                                                              RuleEntries e;
                                                              SaveSubjectRule(on, number, "5501", n[size_t(ws)], e, listed);
                                                          },
                                                          n};
                                    },
                                    stored, kSubjectRuleChangedMessage},
                                   // The list shows a line; one workstation changes it over what was listed (no
                                   // screen edits a line: a stand-in that compares the same), the other deletes it.
                                   {"line deleted or changed",
                                    [&] {
                                        // An earlier opening may have ended with the line deleted;
                                        // it is put back so that there is a line to list.
                                        if (ReadRuleEntries(db(), number).staff.empty()) {
                                            std::vector<RuleEntry> add{{"正式工", 0}};
                                            员工类别保存(db(), number, add);
                                        }
                                        const RuleEntry listed = ReadRuleEntries(db(), number).staff.front();
                                        const QString changed = QStringLiteral("丙%1").arg(++openings);
                                        return OpenedSave{[=](Database& on, int ws) {
                                                              // Workstation 1 deletes and leaves 无, workstation 0
                                                              // changes the text. Both pass the listed text, so
                                                              // whichever comes second no longer finds the row as
                                                              // listed.
                                                              if (ws == 1)
                                                                  return DeleteRuleLine(on, RuleList::Staff, listed.id, listed.text);
                                                              Transaction t(on);
                                                              // The old text in the condition is the comparison:
                                                              // if the line was changed or deleted meanwhile, no
                                                              // row is updated and the throw comes before the
                                                              // commit.
                                                              if (on.exec(QStringLiteral("UPDATE 工资项目对应员工 SET 员工类别 = ? "
                                                                                         "WHERE ID = ? AND 员工类别 = ?"),
                                                                          {changed, listed.id, listed.text}) != 1)
                                                                  throw AppError(kSubjectRuleChangedMessage);
                                                              t.commit();
                                                          },
                                                          {changed, QStringLiteral("无")}};
                                    },
                                    [&] {
                                        const auto lines = ReadRuleEntries(db(), number).staff;
                                        return lines.empty() ? QStringLiteral("无") : lines.front().text;
                                    },
                                    kSubjectRuleChangedMessage}});

    // A line deleted from the list only while it reads as listed.
    db().exec("DELETE FROM 工资项目对应员工 WHERE 流水号 = ?", {number});
    std::vector<RuleEntry> staff{{"正式工", 0}};
    员工类别保存(db(), number, staff);
    db().exec("UPDATE 工资项目对应员工 SET 员工类别 = ? WHERE ID = ?", {QStringLiteral("临时工"), staff[0].id});
    // The row still exists under the same ID but now reads 临时工, so a deletion listed as 正式工 is
    // refused. The next call passes the current text and succeeds.
    EXPECT_EQ(messageOf([&] { DeleteRuleLine(db(), RuleList::Staff, staff[0].id, QStringLiteral("正式工")); }),
              kSubjectRuleChangedMessage);
    DeleteRuleLine(db(), RuleList::Staff, staff[0].id, QStringLiteral("临时工"));
    EXPECT_TRUE(ReadRuleEntries(db(), number).staff.empty());
}

TEST_F(SubjectRulesDb, TwoWorkstationsNumberApart)
{
    // Each workstation builds its own entries, since a save writes row IDs into them. The result
    // holds one message per workstation, empty where the work went through.
    const auto refused = onTwoWorkstations([](Database& on, int) {
        RuleEntries e;
        e.staff = {{"正式工", 0}};
        SaveSubjectRule(on, 0, "5501", "", e);
    });
    EXPECT_TRUE(refused[0].isEmpty() && refused[1].isEmpty()) << refused[0].toStdString() << refused[1].toStdString();
    const auto heads = ReadSubjectRuleHeads(db());
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_NE(heads[0].number, heads[1].number);
}

TEST_F(SubjectRulesDb, ARuleDeletedWhileAnotherWorkstationAddsALineLeavesNoOrphan)
{
    // The order in which the two workstations get through varies, so the race is repeated to give
    // both orders a chance.
    for (int round = 0; round < 50; ++round) {
        RuleEntries none;
        const SubjectRuleHead head = SaveSubjectRule(db(), 0, "5501", "", none);
        const auto refused = onTwoWorkstations([&](Database& on, int workstation) {
            if (workstation == 0) {
                std::vector<RuleEntry> staff{{"正式工", 0}};
                员工类别保存(on, head.number, staff);
            } else {
                DeleteSubjectRule(on, head.id);
            }
        });
        const qint64 lines = IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资项目对应员工 WHERE 流水号 = ?", {head.number}));
        const qint64 heads = IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资项目对应财务科目索引 WHERE ID = ?", {head.id}));
        // If the line is stored first, the deletion is refused and head and line both stay. If the
        // head goes first, the line is refused and neither stays. A line without its head is the
        // orphan; a head without a line would mean that the two results do not fit together.
        ASSERT_EQ(lines > 0, heads > 0) << "round " << round << ": " << refused[0].toStdString() << " / "
                                        << refused[1].toStdString();
        // One of the two must be refused in every round: both passing would leave an orphan line,
        // both failing would block work that was possible.
        ASSERT_TRUE(refused[0].isEmpty() != refused[1].isEmpty()) << round;
    }
}

} // namespace
