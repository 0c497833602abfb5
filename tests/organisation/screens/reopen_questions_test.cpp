// Every organisation editor: showing a record again over typed input not saved asks first; 否 keeps the
// typing, 是 shows the record as stored; with nothing typed nothing is asked.
#include "OrgScreenFixture.h"

#include "organisation/Categories.h"
#include "organisation/Departments.h"
#include "organisation/LookupLists.h"
#include "organisation/screens/CategoryScreens.h"
#include "organisation/screens/DepartmentScreen.h"
#include "organisation/screens/LookupListScreen.h"
#include "organisation/screens/PostScreens.h"
#include "organisation/screens/StaffNumberRuleScreen.h"
#include "organisation/StaffNumberRules.h"
#include "platform/Revision.h"
#include "platform/screens/FlexGrid.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidget>

#include <memory>

namespace {

// Holds the steps that stand for a user's clicks. Each one first moves the widget's own selection
// and then emits the click signal by hand, because setting a selection from code raises no click
// signal in Qt.
class ReopenQuestionTest : public OrgScreenTest {
protected:
    // Clicks the entry of the form's list whose text starts with the given text.
    static void clickEntry(QWidget* form, const char* name, const QString& text)
    {
        auto* list = control<QListWidget>(form, name);
        // The first entry that matches wins. An empty text is a prefix of every string, so it
        // picks the first entry whatever that reads; the lookup list case further down relies on
        // this.
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(text)) {
                // The row is made current before the signal goes out, so a handler that asks the
                // list for its current row finds the clicked one. Clicking the entry that is
                // already current changes no row, and the emitted click is then the sole notice
                // the form gets.
                list->setCurrentRow(i);
                emit list->itemClicked(list->item(i));
                // Leaves the loop at once, so the items are not walked any further should a
                // handler have refilled the list.
                return;
            }
        // A non-fatal failure: the test runs on with nothing clicked, so expectations after it may
        // fail as well. Read this message first.
        ADD_FAILURE() << "no entry " << text.toStdString();
    }
    // Looks at the top-level nodes alone and matches the start of column 0, so a code that is the
    // beginning of another would find whichever comes first.
    static void clickRule(QWidget* form, const QString& code)
    {
        auto* rules = control<QTreeWidget>(form, "TreeView3");
        for (int i = 0; i < rules->topLevelItemCount(); ++i)
            if (rules->topLevelItem(i)->text(0).startsWith(code)) {
                rules->setCurrentItem(rules->topLevelItem(i));
                emit rules->itemClicked(rules->topLevelItem(i), 0);
                return;
            }
        ADD_FAILURE() << "no rule " << code.toStdString();
    }
    static void clickTab(QWidget* form, int index)
    {
        auto* tabs = control<QTabBar>(form, "TabStrip1");
        // Raises currentChanged when the index differs, while tabBarClicked comes from the mouse
        // alone and is emitted below. The tab has therefore already moved when a form asks its
        // question, and a form that gets 否 has to move it back.
        tabs->setCurrentIndex(index);
        emit tabs->tabBarClicked(index);
    }
    static void clickPostRow(QWidget* form, int row)
    {
        auto* grid = control<FlexGrid>(form, "MSFlexGrid1");
        // As with the tabs, the grid's row has already moved when Click arrives, so keeping the
        // old record after 否 includes putting the old row back.
        grid->setRow(row);
        emit grid->Click();
    }
    static QString boxText(QWidget* form, const char* name) { return control<QLineEdit>(form, name)->text(); }
};

// Runs one script over a table of editors: open, type, show a record again with 否, again with 是,
// then once more with nothing typed. Nothing is saved by the script, so the editors can share the
// records set up here.
TEST_F(ReopenQuestionTest, ShowingARecordAgainOverTypedInputAsksFirst)
{
    // Two records of most kinds, so that a reload can go to another record as well as to the one
    // already shown.
    deptCategory(QStringLiteral("01"), QStringLiteral("职能部门"));
    deptCategory(QStringLiteral("02"), QStringLiteral("生产部门"));
    postCategory(QStringLiteral("01"), QStringLiteral("管理类"));
    postCategory(QStringLiteral("02"), QStringLiteral("技术类"));
    employeeCategory(QStringLiteral("Y1"), QStringLiteral("正式工"));
    employeeCategory(QStringLiteral("Y2"), QStringLiteral("合同工"));
    dept(QStringLiteral("D1"));
    dept(QStringLiteral("D2"));
    post(QStringLiteral("0001"), QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("经理"));
    post(QStringLiteral("0002"), QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("文员"));
    // The entries go under the kind of the first tab, the one the lookup cases expect to find at
    // index 0. Moving to tab 1 then shows a different kind.
    const QString kind = LookupTabs().front().kind;
    AddLookupEntry(db(), kind, QStringLiteral("甲"));
    AddLookupEntry(db(), kind, QStringLiteral("乙"));
    // Rule 18 gets a detail row below and rule 19 gets none. The mask case moves from 18 to 19,
    // the detail case clicks 18 again.
    for (const char* code : {"18", "19"}) {
        StaffNumberRule r;
        r.categoryCode = QString::fromLatin1(code);
        r.name = QStringLiteral("规则") + r.categoryCode;
        r.composition = 3;
        AddStaffNumberRule(db(), r);
    }
    // The empty third argument stands where a change to an existing row passes the row as it was
    // read, so this adds a new row. Its code 68 is what cell (1, 2) of the grid shows before
    // anything is typed.
    SaveStaffNumberDetail(db(), StaffNumberRules(db()).front(), {}, {0, QStringLiteral("D1"), QStringLiteral("68"), {}, {}});

    // One row of the table. The typed text has to differ from what typedText returns once a record
    // is shown afresh, otherwise the check after 是 could not tell kept typing from the stored
    // record.
    struct Editor {
        const char* name;
        QString question;
        std::function<std::unique_ptr<QWidget>()> open;  // the screen with a record shown
        std::function<void(QWidget*)> type;
        std::function<void(QWidget*)> reload;             // an action that shows a record again
        std::function<QString(QWidget*)> typedText;       // where the typing shows
        QString typed;
    };
    // Takes ownership of the raw form before anything is clicked, so the form is freed on every
    // way out. The parameter is generic because three different category screens pass through
    // here.
    const auto category = [&](auto* form, const QString& code) {
        std::unique_ptr<QWidget> owned(form);
        clickEntry(form, "List1", code);
        return owned;
    };
    const auto categoryName = [](QWidget* f) { return boxText(f, "txtName"); };
    // setText raises textChanged but not textEdited. A form that noticed typing through textEdited
    // alone would ask nothing here and fail the case.
    const auto typeName = [](QWidget* f) { control<QLineEdit>(f, "txtName")->setText(QStringLiteral("改过")); };
    const auto rules = [&] {
        auto form = std::make_unique<frm工号规则设置>();
        clickRule(form.get(), QStringLiteral("18"));
        return std::unique_ptr<QWidget>(std::move(form));
    };
    const auto lookup = [&] {
        auto form = std::make_unique<frm人事参数设置>();
        clickEntry(form.get(), "List1", QStringLiteral("甲"));
        return std::unique_ptr<QWidget>(std::move(form));
    };
    // 丙 is neither of the stored entries 甲 and 乙, so finding it in the box can only mean that the
    // typing was kept.
    const auto typeLookup = [](QWidget* f) { control<QLineEdit>(f, "txtAdd")->setText(QStringLiteral("丙")); };
    const Editor editors[] = {
        {"department, another node", kReopenDepartmentQuestion,
         [&] {
             auto form = std::make_unique<frm部门设置>();
             ClickDepartment(form.get(), QStringLiteral("D1"));
             return std::unique_ptr<QWidget>(std::move(form));
         },
         [](QWidget* f) { control<QPlainTextEdit>(f, "txtBM_Meno")->setPlainText(QStringLiteral("改过")); },
         [](QWidget* f) { ClickDepartment(f, QStringLiteral("D2")); },
         [](QWidget* f) { return control<QPlainTextEdit>(f, "txtBM_Meno")->toPlainText(); }, QStringLiteral("改过")},
        {"department, its own node", kReopenDepartmentQuestion,
         [&] {
             // Clicking the node whose record is already shown counts as showing it again: 否 must
             // keep 改过 and 是 must bring back the stored name of D1.
             auto form = std::make_unique<frm部门设置>();
             ClickDepartment(form.get(), QStringLiteral("D1"));
             return std::unique_ptr<QWidget>(std::move(form));
         },
         [](QWidget* f) { control<QLineEdit>(f, "txtBM_Name")->setText(QStringLiteral("改过")); },
         [](QWidget* f) { ClickDepartment(f, QStringLiteral("D1")); }, [](QWidget* f) { return boxText(f, "txtBM_Name"); },
         QStringLiteral("改过")},
        {"department category", kReopenDepartmentCategoryQuestion,
         [&] { return category(new frm部门类别, QStringLiteral("01")); }, typeName,
         [](QWidget* f) { clickEntry(f, "List1", QStringLiteral("02")); }, categoryName, QStringLiteral("改过")},
        {"position category", kReopenPositionCategoryQuestion, [&] { return category(new frm岗位设置, QStringLiteral("01")); },
         typeName, [](QWidget* f) { clickEntry(f, "List1", QStringLiteral("01")); }, categoryName, QStringLiteral("改过")},
        {"employee category", kReopenEmployeeCategoryQuestion, [&] { return category(new frm员工类别, QStringLiteral("Y1")); },
         typeName, [](QWidget* f) { clickEntry(f, "List1", QStringLiteral("Y2")); }, categoryName, QStringLiteral("改过")},
        {"staff number rule's mask", kReopenStaffNumberRuleQuestion, rules,
         [](QWidget* f) { control<QLineEdit>(f, "Text1")->setText(QStringLiteral("00000")); },
         [](QWidget* f) { clickRule(f, QStringLiteral("19")); }, [](QWidget* f) { return boxText(f, "Text1"); },
         QStringLiteral("00000")},
        {"staff number detail row", kReopenStaffNumberRuleQuestion, rules,
         [](QWidget* f) { control<FlexGrid>(f, "MSFlexGrid1")->setTextMatrix(1, 2, QStringLiteral("99")); },
         [](QWidget* f) { clickRule(f, QStringLiteral("18")); },
         [](QWidget* f) { return control<FlexGrid>(f, "MSFlexGrid1")->TextMatrix(1, 2); }, QStringLiteral("99")},
        {"lookup list, another entry", kReopenLookupListQuestion, lookup, typeLookup,
         [](QWidget* f) { clickEntry(f, "List1", QStringLiteral("乙")); }, [](QWidget* f) { return boxText(f, "txtAdd"); },
         QStringLiteral("丙")},
        {"lookup list, another kind", kReopenLookupListQuestion, lookup, typeLookup, [](QWidget* f) { clickTab(f, 1); },
         [](QWidget* f) {
             // The box counts while the first tab is current. After 否 the form must have returned
             // from tab 1 to tab 0, or this yields 另一类 and the check for 丙 fails; after 是 the tab
             // stays at 1 and 另一类 differs from 丙 as wanted.
             return control<QTabBar>(f, "TabStrip1")->currentIndex() == 0 ? boxText(f, "txtAdd") : QStringLiteral("另一类");
         },
         QStringLiteral("丙")},
        {"post being closed", kReopenPostQuestion,
         [&] {
             auto form = std::make_unique<frm部门岗位设置>();
             // A row has to be chosen before cmdCancel, since closing applies to the post in the
             // current row. The remark typed afterwards belongs to row 1.
             clickPostRow(form.get(), 1);
             click(form.get(), "cmdCancel");
             return std::unique_ptr<QWidget>(std::move(form));
         },
         [](QWidget* f) { control<QPlainTextEdit>(f, "txtCancel_Meno")->setPlainText(QStringLiteral("精简")); },
         [](QWidget* f) { clickPostRow(f, 2); },
         [](QWidget* f) {
             // Tests isHidden and not isVisible, because a child of a form that is not on screen
             // is never visible, even when its panel is open.
             const bool open = !control<QWidget>(f, "Picture2")->isHidden();
             // The typing counts as kept when the panel is open and the grid is back on row 1.
             // With row 2 current the remark would stand beside the wrong post, so that gives 关闭
             // and fails the check after 否.
             return open && control<FlexGrid>(f, "MSFlexGrid1")->Row() == 1
                        ? control<QPlainTextEdit>(f, "txtCancel_Meno")->toPlainText()
                        : QStringLiteral("关闭");
         },
         QStringLiteral("精简")},
    };
    for (const Editor& e : editors) {
        SCOPED_TRACE(e.name);
        const std::unique_ptr<QWidget> form = e.open();
        dialogs().clear();
        e.type(form.get());
        // 否 has to come first: it leaves the typing in place for the second round, whereas 是
        // discards it and there would be nothing left to ask about.
        for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
            SCOPED_TRACE(answer == MsgResult::No ? "否" : "是");
            dialogs().clear();
            dialogs().answer(answer);
            e.reload(form.get());
            // Compares the whole list, so a missing question, a different one or the same one
            // asked twice all fail.
            EXPECT_EQ(dialogs().messages(), QStringList{e.question});
            // The if and else need no braces around the EXPECT macros, which googletest builds to
            // be used this way.
            if (answer == MsgResult::No)
                EXPECT_EQ(e.typedText(form.get()), e.typed) << "the typing stays";
            else
                EXPECT_NE(e.typedText(form.get()), e.typed) << "the record as stored";
        }
        dialogs().clear();
        // Follows directly on 是, so it also shows that filling the boxes from a record does not
        // itself count as typing.
        e.reload(form.get());
        EXPECT_TRUE(dialogs().messages().isEmpty()) << "nothing typed, nothing asked";
    }
}

// A detail row saved over another workstation's change of the row or of its rule is refused and the typed
// code stays; shown again after the question, rule and row as stored now, the row saves.
TEST_F(ReopenQuestionTest, AStaffNumberDetailSavedOverAnotherWorkstationsChangeKeepsTheTyping)
{
    dept(QStringLiteral("D1"));
    // Plays the other workstation: changes made through it reach the database without the open
    // form taking part.
    auto other = openSecondConnection();
    struct Case {
        const char* what;
        std::function<void()> change;  // on the other workstation
        QString message;
    };
    const Case cases[] = {
        {"the row",
         [&] {
             // Reads the row as it stands and hands it back as the expected state, so this save is
             // accepted. The row the form has read is out of date from then on.
             const StaffNumberDetail stored = StaffNumberDetails(*other, QStringLiteral("18")).front();
             StaffNumberDetail changed = stored;
             changed.deptNumberCode = QStringLiteral("69");
             SaveStaffNumberDetail(*other, StaffNumberRules(*other).front(), stored, changed);
         },
         ChangedByOtherMessage(QStringLiteral("编码规则明细"))},
        {"the rule",
         [&] {
             // Leaves the detail row alone and changes its rule. Saving the row must still be
             // refused, and the message must name the rule and not the row.
             const StaffNumberRule rule = StaffNumberRules(*other).front();
             SaveStaffNumberRule(*other, rule.id, rule.revision, rule.composition, QStringLiteral("000"));
         },
         ChangedByOtherMessage(QStringLiteral("编码规则"))},
    };
    const QString saved = QStringLiteral("SELECT 部门代码 FROM 员工工号编码规则 WHERE 类别代码 = '18'");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before leaves its own rule and row behind. front() and the SELECT above both
        // count on there being one rule and one row, so each case starts again from code 68.
        db().exec(QStringLiteral("DELETE FROM 员工工号编码规则"));
        db().exec(QStringLiteral("DELETE FROM 员工工号编码规则名称"));
        StaffNumberRule r;
        r.categoryCode = QStringLiteral("18");
        r.name = QStringLiteral("规则18");
        r.composition = 3;
        AddStaffNumberRule(db(), r);
        SaveStaffNumberDetail(db(), StaffNumberRules(db()).front(), {}, {0, QStringLiteral("D1"), QStringLiteral("68"), {}, {}});
        frm工号规则设置 form;
        clickRule(&form, QStringLiteral("18"));
        auto* grid = control<FlexGrid>(&form, "MSFlexGrid1");
        // Chooses the detail row before its code is overtyped, so that the save below has a
        // current row to work on.
        grid->setRow(1);
        grid->setCol(0);
        emit grid->Click();
        grid->setTextMatrix(1, 2, QStringLiteral("99"));
        // Must come after the form has read the rule and its row. Made earlier, the change would
        // be part of what the form shows and the save would rightly go through.
        c.change();
        // Read after the other workstation's change: 69 in the row case, still 68 in the rule
        // case. A refused save must leave exactly this value, and the grid must show it after the
        // reload.
        const QString before = text(saved);

        dialogs().clear();
        click(&form, "Command4");
        EXPECT_EQ(dialogs().lastMessage(), c.message);
        EXPECT_EQ(text(saved), before);
        EXPECT_EQ(grid->TextMatrix(1, 2), QStringLiteral("99"));

        dialogs().clear();
        dialogs().answer(MsgResult::Yes);
        clickRule(&form, QStringLiteral("18"));
        EXPECT_EQ(dialogs().messages(), QStringList{kReopenStaffNumberRuleQuestion});
        EXPECT_EQ(grid->TextMatrix(1, 2), before);
        // The reload lists the rows afresh, so the row is chosen again before typing.
        grid->setRow(1);
        emit grid->Click();
        grid->setTextMatrix(1, 2, QStringLiteral("99"));
        dialogs().clear();
        click(&form, "Command4");
        // No message at all means the save met neither a refusal nor a question, which requires
        // that the reload renewed both the rule and the row the form compares with.
        EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
        EXPECT_EQ(text(saved), QStringLiteral("99"));
    }
}

// On every editor a save over another workstation's change of the record is refused, the typing stays and
// the other's save stands; shown again (是 to the question) the record as stored now saves.
TEST_F(ReopenQuestionTest, ASaveRefusedOverAnotherWorkstationsChangeSavesOnceTheRecordIsShownAgain)
{
    deptCategory(QStringLiteral("01"), QStringLiteral("职能部门"));
    postCategory(QStringLiteral("01"), QStringLiteral("管理类"));
    employeeCategory(QStringLiteral("Y1"), QStringLiteral("正式工"));
    dept(QStringLiteral("D1"), {}, 0, 3);
    const QString kind = LookupTabs().front().kind;
    AddLookupEntry(db(), kind, QStringLiteral("甲"));
    StaffNumberRule numbering;
    numbering.categoryCode = QStringLiteral("18");
    numbering.name = QStringLiteral("规则18");
    AddStaffNumberRule(db(), numbering);
    auto other = openSecondConnection();
    // One stamp serves all the updates of the other workstation; the functions in the table hold
    // it by reference.
    const Stamp at = stamp();

    // One row of the table. Every editor is reduced to one line box, one save button and one
    // query, which lets the loop below treat them alike.
    struct Editor {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> open;
        std::function<void(QWidget*)> reopen;
        const char* box;      // the line box typed into
        QString typed;
        const char* save;     // the save button
        std::function<void()> change;  // the other workstation's save
        QString stored;       // the SQL reading what stands
        QString message;
    };
    const auto list = [](QWidget* form, const QString& first) {
        clickEntry(form, "List1", first);
        return std::unique_ptr<QWidget>(form);
    };
    const Editor editors[] = {
        {"department",
         [&] {
             auto form = std::make_unique<frm部门设置>();
             ClickDepartment(form.get(), QStringLiteral("D1"));
             return std::unique_ptr<QWidget>(std::move(form));
         },
         [](QWidget* f) { ClickDepartment(f, QStringLiteral("D1")); }, "txtBM_Name", QStringLiteral("总部"), "cmdOk",
         [&] {
             // Loads and writes back through the other connection, so the record carries its
             // current revision and the update is accepted. The category cases below work the same
             // way.
             DepartmentRecord d = *LoadDepartment(*other, QStringLiteral("D1"));
             d.name = QStringLiteral("别处");
             UpdateDepartment(*other, d, at);
         },
         QStringLiteral("SELECT 职能部门名称 FROM 职能部门new WHERE 职能部门编号 = 'D1'"),
         ChangedByOtherMessage(QStringLiteral("部门"))},
        {"department category", [&] { return list(new frm部门类别, QStringLiteral("01")); },
         [](QWidget* f) { clickEntry(f, "List1", QStringLiteral("01")); }, "txtName", QStringLiteral("管理部门"), "cmdOk",
         [&] {
             DepartmentCategory c = *LoadDepartmentCategory(*other, QStringLiteral("01"));
             c.name = QStringLiteral("别处");
             UpdateDepartmentCategory(*other, c, at);
         },
         QStringLiteral("SELECT 部门类别名称 FROM 职能部门类别 WHERE 部门类别代号 = '01'"),
         ChangedByOtherMessage(QStringLiteral("部门类别"))},
        {"position category", [&] { return list(new frm岗位设置, QStringLiteral("01")); },
         [](QWidget* f) { clickEntry(f, "List1", QStringLiteral("01")); }, "txtName", QStringLiteral("技术类"), "cmdOk",
         [&] {
             PositionCategory c = *LoadPositionCategory(*other, QStringLiteral("01"));
             c.name = QStringLiteral("别处");
             UpdatePositionCategory(*other, c, at);
         },
         QStringLiteral("SELECT 岗位类别名称 FROM 岗位类别 WHERE 岗位类别编号 = '01'"),
         ChangedByOtherMessage(QStringLiteral("岗位类别"))},
        {"employee category", [&] { return list(new frm员工类别, QStringLiteral("Y1")); },
         [](QWidget* f) { clickEntry(f, "List1", QStringLiteral("Y1")); }, "txtName", QStringLiteral("合同工"), "cmdOk",
         [&] {
             EmployeeCategory c = *LoadEmployeeCategory(*other, QStringLiteral("Y1"));
             // Changes the remark and leaves the name alone, so the refusal cannot depend on the
             // same field having been changed twice. The query therefore joins both fields, giving
             // 正式工/别处 here; COALESCE keeps an empty remark from turning the whole text into NULL.
             c.remark = QStringLiteral("别处");
             UpdateEmployeeCategory(*other, c, at);
         },
         QStringLiteral("SELECT 类别名称 || '/' || COALESCE(备注, '') FROM 员工类别 WHERE 类别编号 = 'Y1'"),
         ChangedByOtherMessage(QStringLiteral("员工类别"))},
        {"lookup list entry",
         [&] {
             auto form = std::make_unique<frm人事参数设置>();
             clickEntry(form.get(), "List1", QStringLiteral("甲"));
             return std::unique_ptr<QWidget>(std::move(form));
         },
         [](QWidget* f) { clickEntry(f, "List1", QString()); }, "txtAdd", QStringLiteral("丙"), "comAdd_B",
         [&] {
             // Renames the one entry, so it can no longer be looked for as 甲. That is why this
             // case reopens with an empty prefix, which takes the first entry under either name.
             const LookupEntry e = LookupEntries(*other, kind).front();
             UpdateLookupEntry(*other, e.id, e.revision, kind, QStringLiteral("别处"));
         },
         QStringLiteral("SELECT NewAdd_Text FROM 编辑列表信息"), ChangedByOtherMessage(QStringLiteral("信息"))},
        {"staff number rule",
         [&] {
             auto form = std::make_unique<frm工号规则设置>();
             clickRule(form.get(), QStringLiteral("18"));
             return std::unique_ptr<QWidget>(std::move(form));
         },
         [](QWidget* f) { clickRule(f, QStringLiteral("18")); }, "Text1", QStringLiteral("00000"), "Command12",
         [&] {
             // Writes the composition back as read and changes the mask alone, the same field the
             // form has typed into: 000 is stored while the box holds 00000.
             const StaffNumberRule r = StaffNumberRules(*other).front();
             SaveStaffNumberRule(*other, r.id, r.revision, r.composition, QStringLiteral("000"));
         },
         QStringLiteral("SELECT 流水号位数 FROM 员工工号编码规则名称"), ChangedByOtherMessage(QStringLiteral("编码规则"))},
    };
    for (const Editor& e : editors) {
        SCOPED_TRACE(e.name);
        const std::unique_ptr<QWidget> form = e.open();
        auto* box = control<QLineEdit>(form.get(), e.box);
        box->setText(e.typed);
        // The form has read its record and holds typing when the other save arrives, which makes
        // the form's copy of the record stale.
        e.change();
        // Taken after the other save, for example 别处 for the department. It serves twice: the
        // refused save must leave it unchanged, and the last save must replace it.
        const QString others = text(e.stored);
        dialogs().clear();
        click(form.get(), e.save);
        EXPECT_EQ(dialogs().lastMessage(), e.message);
        EXPECT_EQ(text(e.stored), others);
        EXPECT_EQ(box->text(), e.typed) << "the typing stays";

        dialogs().clear();
        dialogs().answer(MsgResult::Yes);
        e.reopen(form.get());
        // Checks merely that something was asked, since the wording for each editor is covered by
        // the first test.
        EXPECT_FALSE(dialogs().messages().isEmpty());
        EXPECT_NE(box->text(), e.typed);
        // The reload has put the stored text back in the box, so the same text is typed again, now
        // over the current record.
        box->setText(e.typed);
        dialogs().clear();
        dialogs().answer(MsgResult::No);  // a question after a save (go on adding?) is not the point here
        click(form.get(), e.save);
        // Some editors may show another message after a good save, so this rules out the refusal
        // and does not demand silence. The query after it proves the save: the department goes
        // from 别处 to 总部.
        EXPECT_NE(dialogs().lastMessage(), e.message);
        EXPECT_NE(text(e.stored), others) << "saved once shown again";
    }
}

// Another composition lists the rule's rows afresh: over a typed detail row it asks first, and 否 keeps
// the composition and the typing.
TEST_F(ReopenQuestionTest, AnotherCompositionOverATypedDetailRowAsksFirst)
{
    dept(QStringLiteral("D1"));
    StaffNumberRule r;
    r.categoryCode = QStringLiteral("18");
    r.name = QStringLiteral("规则18");
    r.composition = 3;
    AddStaffNumberRule(db(), r);
    SaveStaffNumberDetail(db(), StaffNumberRules(db()).front(), {}, {0, QStringLiteral("D1"), QStringLiteral("68"), {}, {}});
    frm工号规则设置 form;
    clickRule(&form, QStringLiteral("18"));
    auto* grid = control<FlexGrid>(&form, "MSFlexGrid1");
    grid->setTextMatrix(1, 2, QStringLiteral("99"));
    const QString composition = QStringLiteral("SELECT 编码规则 FROM 员工工号编码规则名称");

    dialogs().clear();
    dialogs().answer(MsgResult::No);
    // click() checks the button before the form's handler runs, and by then Option1(3) has lost
    // its mark. After 否 the form has to set it back, which the isChecked line below verifies.
    control<QRadioButton>(&form, "Option1(4)")->click();
    // Exactly one message: 否 ends the matter, so no question about the composition itself may
    // follow.
    EXPECT_EQ(dialogs().messages(), QStringList{kReopenStaffNumberRuleQuestion});
    EXPECT_EQ(grid->TextMatrix(1, 2), QStringLiteral("99"));
    EXPECT_TRUE(control<QRadioButton>(&form, "Option1(3)")->isChecked());
    EXPECT_EQ(text(composition), QStringLiteral("3"));

    dialogs().clear();
    control<QRadioButton>(&form, "Option1(4)")->click();  // 是 to each question
    // Looks at the first message alone, because the composition's own questions may come after it.
    // value(0) gives an empty string for an empty list, so a missing question fails the check and
    // does not stop the program.
    EXPECT_EQ(dialogs().messages().value(0), kReopenStaffNumberRuleQuestion);
    EXPECT_EQ(text(composition), QStringLiteral("4"));

    // Nothing typed: only the composition's own questions.
    dialogs().clear();
    // The switch to 4 dropped the typed 99, so going back to 3 must not ask about typing again.
    // Other questions are allowed, hence the check for this one text and not for an empty list.
    control<QRadioButton>(&form, "Option1(3)")->click();
    EXPECT_FALSE(dialogs().messages().contains(kReopenStaffNumberRuleQuestion));
    EXPECT_EQ(text(composition), QStringLiteral("3"));
}

} // namespace
