// The payslip screen's smaller aids: the approval trail grid, the structure code of a name, the whole
// organisation's tree and the sheet's cell formulas.
#include "payroll/payroll_fixture.h"

#include "payslips/screens/PayslipSheetAids.h"
#include "payslips/screens/PayslipSheetLayout.h"
#include "platform/AppError.h"
#include "platform/screens/FlexGrid.h"
#include "shell/screens/TreeHelpers.h"

#include <QTreeWidget>

#include <cmath>
#include <functional>

namespace {

// Sets up a payslip waiting on a two-step approval path. Both steps sit in department D1 and
// differ only by post: P1 is held by E1, P2 by nobody, so the trail can be tested with and without
// a current holder.
class PayslipTrailTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        dept("D1", QStringLiteral("财务部"));
        employee("E1", QStringLiteral("甲"));
        post("P1", "D1", QStringLiteral("C1"), QStringLiteral("E1"));
        post("P2", "D1");
        type("T");
        pathStep("T", 1, "D1", "P1");
        pathStep("T", 2, "D1", "P2");
        slip("S1", "T");
        SubmitPayslipForApproval(db(), "S1", QDate(2024, 5, 16));
        // The columns are formatted once here; the tests then refill the same grid after each
        // decision, so a refill must replace the old rows rather than add to them.
        FormatPayslipTrailGrid(grid);
    }
    // Takes columns 0 to 4 only: step, approver, date, opinion and result. Column 5 is left out
    // because it is hidden with zero width.
    QStringList row(int r) { return grid.rowTexts(r).mid(0, 5); }
    FlexGrid grid;
};

TEST_F(PayslipTrailTest, HolderDeciderAndRefusal)
{
    FillPayslipTrailGrid(grid, PayslipTrail(db(), "S1"));
    // Row 0 is the heading, so two rows mean one step. The second step of the path gets no row
    // until the first is agreed to, which brings the count to 3.
    ASSERT_EQ(grid.Rows(), 2);
    EXPECT_EQ(row(1), QStringList({"1", "财务部 P1岗 甲", "", "", ""})) << "the post's current holder";
    EXPECT_EQ(grid.RowHeight(1), FlexGrid().RowHeight(0));

    decide("S1", "D1", "P1", true, QStringLiteral("可以"));
    FillPayslipTrailGrid(grid, PayslipTrail(db(), "S1"));
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_EQ(row(1), QStringList({"1", "财务部 P1岗 审批人", "2024-05-20", "可以", "同意"})) << "the person who decided";
    EXPECT_EQ(row(2), QStringList({"2", "财务部 P2岗 ", "", "", ""})) << "no holder";

    decide("S1", "D1", "P2", false, QStringLiteral("不行"));
    FillPayslipTrailGrid(grid, PayslipTrail(db(), "S1"));
    EXPECT_EQ(row(2), QStringList({"2", "财务部 P2岗 审批人", "2024-05-20", "不行", "不同意"}));
    EXPECT_EQ(grid.ColWidth(5), 0);
    EXPECT_EQ(grid.TextMatrix(0, 4), QStringLiteral("审批结果"));
}

TEST(PayslipTrailGrid, RowHeightFollowsTheOpinion)
{
    FlexGrid grid;
    FormatPayslipTrailGrid(grid);
    const QFontMetrics fm = grid.fontMetrics();
    const QString longLine = QStringLiteral("这是一条相当长的审批意见，需要折行显示");
    // The text width in twips plus 90, the narrowest column in which the line is expected to stay
    // unwrapped. Two thirds of it makes the text one and a half times the column: with a width of
    // 3000 the column is 2000.
    const int longWidth = static_cast<int>(std::lround(fm.horizontalAdvance(longLine) * double(kTwipsPerPixel) + 90));
    struct Case {
        const char* label;
        QString opinion;
        int columnTwips;
        double lines;  // 0: the grid's own height
    };
    const Case cases[] = {
        {"one short line", QStringLiteral("同意"), 20000, 0},
        {"two short lines", QStringLiteral("同意\r\n发放"), 20000, 2.5},
        {"a line one and a half times the column", longLine, longWidth * 2 / 3, 3.5},
        {"a line just inside the column", longLine, longWidth, 0},
    };
    // Read from an untouched grid, since the shared one has its row heights changed by the cases.
    // The last case follows a row 3.5 lines tall, so it also shows that the height drops back.
    const int defaultHeight = FlexGrid().RowHeight(0);
    for (const Case& c : cases) {
        // Column 3 holds the opinion. Its width must be set before the fill, because the row
        // height is checked straight after and depends on where the text wraps.
        grid.setColWidth(3, c.columnTwips);
        TrailRow t;
        t.stepNo = 1;
        t.approverText = QStringLiteral("财务部 P1岗 甲");
        t.decidedOn = QDate(2024, 5, 20);
        t.opinion = c.opinion;
        t.agreed = true;
        FillPayslipTrailGrid(grid, {t});
        const int expected = c.lines == 0 ? defaultHeight
                                          : static_cast<int>(std::lround(c.lines * fm.height() * kTwipsPerPixel));
        EXPECT_EQ(grid.RowHeight(1), expected) << c.label;
    }
}

TEST(PayslipSheetAids, StructureCodeOfAName)
{
    std::vector<PayStructure> s(3);
    s[0].code = "S1", s[0].name = QStringLiteral("管理");
    s[1].code = "S2", s[1].name = QStringLiteral("操作");
    // Repeats the name of S1 on purpose: the first match in list order wins, so S3 is not
    // returned. A name that is not in the list gives an empty string.
    s[2].code = "S3", s[2].name = QStringLiteral("管理");
    EXPECT_EQ(获取工资结构编号(s, QStringLiteral("管理")), QStringLiteral("S1"));
    EXPECT_EQ(获取工资结构编号(s, QStringLiteral("操作")), QStringLiteral("S2"));
    EXPECT_EQ(获取工资结构编号(s, QStringLiteral("后勤")), QString());
}

class DepartmentTreeLoaderTest : public PayrollTest {
protected:
    void link(const char* dept, const char* superior, const char* from)
    {
        db().exec("INSERT INTO 上级部门new (职能部门编号, 上级部门编号, 起始日期) VALUES (?, ?, ?)",
                  {QString::fromUtf8(dept), QString::fromUtf8(superior), QString::fromUtf8(from)});
    }
    // "key:text" per node, depth first, indented by depth.
    static QStringList Shape(QTreeWidget& tree)
    {
        QStringList out;
        // Held in a std::function and captured by reference because the lambda calls itself. Each
        // level adds one dot, so a grandchild of a root starts with two.
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* n, int depth) {
            out << QString(depth, u'.') + NodeKey(n) + u':' + n->text(0);
            for (int i = 0; i < n->childCount(); ++i)
                walk(n->child(i), depth + 1);
        };
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            walk(tree.topLevelItem(i), 0);
        return out;
    }
};

TEST_F(DepartmentTreeLoaderTest, WholeOrganisationOnceWithoutLoops)
{
    for (const char* d : {"A", "B", "C", "X", "Y", "G", "H", "Z"})
        dept(QString::fromUtf8(d), QStringLiteral("部") + QString::fromUtf8(d));
    // Gives Z the lower position, so the roots must come out as Z, A, against the order of their
    // codes.
    db().exec("UPDATE 职能部门new SET 显示协调位置 = 2 WHERE 职能部门编号 = 'A'");
    db().exec("UPDATE 职能部门new SET 显示协调位置 = 1 WHERE 职能部门编号 = 'Z'");
    db().exec("UPDATE 职能部门new SET 终止日期 = '2024-01-01' WHERE 职能部门编号 = 'X'");
    link("B", "A", "2020-01-01");
    link("C", "B", "2030-01-01");  // the latest link, though in the future
    link("Y", "X", "2020-01-01");  // under an ended department
    link("G", "H", "2020-01-01");
    // G and H each have the other as superior, so neither is a root and neither appears in the
    // expected tree. Y is missing as well, because its superior X has ended.
    link("H", "G", "2020-01-01");  // a loop
    QTreeWidget tree;
    // A node already in the tree before loading must stay first and unchanged. Its key has no "$",
    // unlike the keys of the loaded departments.
    auto* held = new QTreeWidgetItem(&tree);
    SetNodeKey(held, QStringLiteral("D1"));
    held->setText(0, QStringLiteral("筛选用"));
    LoadDepartmentTree(&tree, db());
    const QStringList expected{"D1:筛选用", "$Z:Z 部Z", "$A:A 部A", ".$B:B 部B", "..$C:C 部C"};
    EXPECT_EQ(Shape(tree), expected);
    LoadDepartmentTree(&tree, db());
    EXPECT_EQ(Shape(tree), expected) << "a second run adds no key twice";
}

// Line 0 of structure S1 (001 = 100, 002 = 20.5, 003 = 0) and line 1 of S2 (101 = 7).
class CellFormulaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rows.resize(2);
        rows[0].工资结构 = "S1";
        rows[1].工资结构 = "S2";
        auto item = [](PayslipRow& r, const char* code, double amount) {
            PayslipItem it;
            it.SetTexts(QString::fromUtf8(code), QString::fromUtf8(code), QString(), QString());
            it.金额 = amount;
            r.items.push_back(it);
        };
        item(rows[0], "001", 100);
        item(rows[0], "002", 20.5);
        item(rows[0], "003", 0);
        item(rows[1], "101", 7);
        layout.LayOut(grid, rows, SheetLayoutOptions::Sheet());
        // Each list is keyed by the grid row from which it applies: 0 serves row 1 and 2 serves
        // row 3. That is why [101] resolves on row 3 but fails on row 1.
        f.rowItemLists = {{0, QStringLiteral(",001,002,003")}, {2, QStringLiteral(",101")}};
    }
    std::vector<PayslipRow> rows;  // the grid shows them: kept as long as it
    FlexGrid grid;
    PayslipSheetLayout layout;
    SheetCellFormulas f;
};

TEST_F(CellFormulaTest, TokensDefinitionsAndFailures)
{
    struct Case {
        const char* label;
        QStringList definitions, precisions;
        const char* text;
        int row;
        double value;
        const char* error;  // a part of the message, or null
    };
    // A definition reads C, column, E, formula, E. Items start at column 5, so C6E[001]/3E
    // replaces 002 with 100/3. The matching precision text then rounds it: 角 gives 33.3, 元 gives
    // 33 and no unit gives 33.33.
    const Case cases[] = {
        {"two cells", {}, {}, "[001]+[002]", 1, 120.5, nullptr},
        {"no tokens", {}, {}, "1+2*3", 1, 7, nullptr},
        {"later structure's list", {}, {}, "[101]*2", 3, 14, nullptr},
        {"not an expression", {}, {}, "[001]+", 1, 0, nullptr},
        {"definition at 角", {"C6E[001]/3E"}, {"C6E角"}, "[002]", 1, 33.3, nullptr},
        {"definition at 元", {"C6E[001]/3E"}, {"C6E元"}, "[002]+0", 1, 33, nullptr},
        {"definition at 分", {"C6E[001]/3E"}, {"C6E"}, "[002]", 1, 33.33, nullptr},
        {"definition without tokens is the cell", {"C6E5E"}, {"C6E"}, "[002]", 1, 20.5, nullptr},
        {"unknown item", {}, {}, "[099]+1", 1, 0, "[099]"},
        {"item of the other structure", {}, {}, "[101]", 1, 0, "[101]"},
        {"unclosed", {}, {}, "[001+1", 1, 0, "["},
        {"definition on itself", {"C5E[001]+1E"}, {"C5E"}, "[001]", 1, 0, "自身"},
        {"two definitions in a ring", {"C5E[002]E", "C6E[001]E"}, {"C5E", "C6E"}, "[001]", 1, 0, "自身"},
        {"totals row", {}, {}, "1", 4, 0, "没有工资项目"},
    };
    for (const Case& c : cases) {
        f.definitions = c.definitions;
        f.precisionTexts = c.precisions;
        // Cases with an error text check only that the message contains it; their value of 0 is
        // never compared. Broken arithmetic such as "[001]+" is not among them, as it yields 0
        // without an error.
        if (c.error) {
            EXPECT_EQ(messageOf([&] { f.输入计算(grid, layout, QString::fromUtf8(c.text), c.row); }).contains(QString::fromUtf8(c.error)), true)
                << c.label;
        } else {
            EXPECT_NEAR(f.输入计算(grid, layout, QString::fromUtf8(c.text), c.row), c.value, 1e-9) << c.label;
        }
    }
    // A cell that holds no number counts as 0.
    grid.setTextMatrix(1, 7, QStringLiteral("abc"));
    f.definitions.clear();
    EXPECT_EQ(f.输入计算(grid, layout, "[003]+1", 1), 1);
    // 100/8 is 12.5, which one decimal place holds exactly. The result comes back as text, and the
    // incomplete formula on the next line gives "0".
    EXPECT_EQ(f.输入解析(grid, "C9E[001]/8E", 1, 0, "C9E角"), QStringLiteral("12.5"));
    EXPECT_EQ(f.输入解析(grid, "C9E[001]+E", 1, 0, "C9E角"), QStringLiteral("0"));
}

TEST_F(CellFormulaTest, CellTextsFollowFormulaCells)
{
    // The formula ends at the brace, the braces may hold a remark or nothing, and what follows is
    // the number format: 100 + 20.5 under 0.0 gives 120.5.
    EXPECT_EQ(f.解析(grid, "[001]+[002]{备注}0.0", 1, 0), QStringLiteral("120.5"));
    // Column 7 is item 003, so its cell now holds a formula itself. It is worked out first as 200,
    // and adding 1 under 0.00 gives 201.00.
    grid.setTextMatrix(1, 7, QStringLiteral("[001]*2{}0"));
    EXPECT_EQ(f.解析(grid, "[003]+1{}0.00", 1, 0), QStringLiteral("201.00"));
    // The cell of 003 now refers to 003, so evaluating it must end in the self-reference message
    // instead of recursing without end.
    grid.setTextMatrix(1, 7, QStringLiteral("[003]+1{}0"));
    EXPECT_TRUE(messageOf([&] { f.解析(grid, "[003]{}0", 1, 0); }).contains(QStringLiteral("自身")));
    EXPECT_FALSE(messageOf([&] { f.解析(grid, "[001]", 1, 0); }).isEmpty()) << "no format";
}

}  // namespace
