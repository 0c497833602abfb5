// The record screen frm员工信息编辑 driven offscreen by objectName: the save checks and their messages,
// the new record with its number proposal, the post lists, the edit in place, the staged change and
// the read-only views.
#include "support/AccessKeys.h"
#include "record_fixture.h"

#include "staff/screens/record_editor.h"
#include "staff/record_saves.h"

#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "support/BoxHints.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>

using namespace StaffRecord;
using Mode = RecordEditorRequest::Mode;

namespace {

// Opens the record form with a RecordEditorRequest and a BrowserNode, changes its widgets, and
// checks the outcome in the widgets, the recorded dialogs and the tables. Mode and node together
// decide the view: EditByDepartment gives a staged change on D02 but a read-only screen on the
// resigned node. The form is new for each test, but within a test its state, the login and the
// recorded messages carry over. Tests that compare the whole message list therefore clear it first
// where earlier steps may have added to it.
BrowserNode deptNode(const char* code, const char* name)
{
    // The code is plain ASCII, but the name is Chinese text in a narrow literal and has to be
    // decoded as UTF-8; Latin-1 would turn each byte into a character of its own.
    return BrowserNode{BrowserNode::Kind::Department, QString::fromLatin1(code), QString::fromUtf8(name)};
}

const BrowserNode kD01 = deptNode("D01", "人事部");
const BrowserNode kD02 = deptNode("D02", "生产部");
// These two nodes stand for groups of people, not for a department. They carry no department code,
// and the post list is expected to be empty under both.
const BrowserNode kResigned{BrowserNode::Kind::Resigned, {}, {}};
const BrowserNode kUnposted{BrowserNode::Kind::Unposted, {}, {}};

// The members are public because the lambdas in the table of save checks reach them through a
// RecordEditor reference. A TEST_F body is a derived class, and protected members could not be
// used that way.
class RecordEditor : public RecordTest {
public:
    void SetUp() override
    {
        RecordTest::SetUp();
        form = std::make_unique<frm员工信息编辑>();
        // The form is really shown, since tests look at its visibility, its focus widget and the
        // positions of its buttons.
        form->show();
    }
    void TearDown() override
    {
        // The form is destroyed before the base fixture is torn down, so that it does not outlive
        // what that fixture set up for it.
        form.reset();
        RecordTest::TearDown();
    }

    template <class T>
    T* w(const char* name) const
    {
        T* x = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(x, nullptr) << name;
        return x;
    }
    QLineEdit* edit(const char* name) const { return w<QLineEdit>(name); }
    QComboBox* combo(const char* name) const { return w<QComboBox>(name); }

    // Can be called repeatedly on the same form, which then has to start over with a blank new
    // record. The unposted flag in the request is derived from the node, so the two cannot
    // disagree.
    void openNew(const BrowserNode& node = kD01)
    {
        RecordEditorRequest r;
        r.mode = Mode::NewByHr;
        r.unposted = node.kind == BrowserNode::Kind::Unposted;
        form->Open(r, node);
    }
    // The record is named twice, by its ID and by its staff number, so callers have to pass the
    // pair that belongs together.
    void openRecord(qint64 id, const QString& staffNo, Mode mode, const BrowserNode& node)
    {
        RecordEditorRequest r;
        r.mode = mode;
        r.recordId = id;
        r.staffNo = staffNo;
        form->Open(r, node);
    }
    // A text that the list lacks makes findText return -1, which clears the selection instead of
    // failing here. The mistake then shows up as a refused save.
    void pick(const char* name, const QString& text) { combo(name)->setCurrentIndex(combo(name)->findText(text)); }
    // Looks up the item data, which is the bare code; the visible text also has the name, as in
    // "P0002 文员". An absent code gives -1 and leaves no post chosen.
    void pickPost(const QString& code) { combo("Combo1")->setCurrentIndex(combo("Combo1")->findData(code)); }
    // Keeps the order of the list, so a comparison checks the sorting as well as the content.
    QStringList postCodes() const
    {
        QStringList codes;
        for (int i = 0; i < combo("Combo1")->count(); ++i)
            codes << combo("Combo1")->itemData(i).toString();
        return codes;
    }
    // Fills in enough to pass the save checks for a new record opened on D01. Post P0002 is
    // offered there; on a node without posts pickPost finds nothing and the post stays unchosen.
    // Boxes not named here, such as Text5 and txtBirth, are left as they are.
    void fillValid()
    {
        edit("txtNumber")->setText(QStringLiteral("N100"));
        edit("txtName")->setText(QStringLiteral("张三"));
        edit("txtID")->setText(QStringLiteral("110101199003074514"));
        edit("txtRZDate")->setText(QStringLiteral("2024-06-01"));
        edit("txtGWXZ")->setText(QStringLiteral("3500"));
        pick("cobLB", QStringLiteral("正式工"));
        pickPost(QStringLiteral("P0002"));
    }
    void save() { w<QPushButton>("Command1")->click(); }
    // Typing as the user does: the box changes and says it was edited.
    static void typeInto(QLineEdit* box, const QString& text)
    {
        // QLineEdit::setText emits textChanged but not textEdited, which Qt reserves for input by
        // the user. The second signal is therefore sent by hand, for the tests that depend on
        // unsaved input being noticed.
        box->setText(text);
        emit box->textEdited(text);
    }

    std::unique_ptr<frm员工信息编辑> form;
};

// Empty boxes hint in Chinese: the date boxes of the record and of its sub-record tabs show the form of a
// date, never "YYYY-MM-DD".
TEST_F(RecordEditor, EmptyBoxesHintInChinese)
{
    openNew();
    EXPECT_EQ(edit("txtRZDate")->placeholderText(), QStringLiteral("年-月-日"));
    const BoxHints hints = HintsOf(form.get());
    EXPECT_TRUE(hints.latin.isEmpty()) << hints.latin.join('\n').toStdString();
    // More than two date hints means that boxes besides the entry date were reached, including
    // those on the sub-record tabs.
    EXPECT_GT(hints.dateHints, 2);
}

TEST_F(RecordEditor, SaveChecksInOrderWithTheirMessages)
{
    // Each case breaks one thing in an otherwise valid form, so the message identifies the check
    // that refused. The samples are near misses: 110101199013074514 carries month 13 in its birth
    // date, 1990-02-30 has the right form but is no day, and " H001 " must match the stored H001
    // despite its blanks. A blank wage and a wage that is not a number have separate messages.
    const struct {
        const char* what;
        std::function<void(RecordEditor&)> change;
        const char* message;
        const char* focus;  // nullptr: the focus stays
    } cases[] = {
        {"blank name", [](RecordEditor& t) { t.edit("txtName")->setText(QStringLiteral("  ")); }, "请输入员工姓名！", "txtName"},
        {"no number", [](RecordEditor& t) { t.edit("txtID")->clear(); }, "请输入证件号码！", "txtID"},
        {"bad number", [](RecordEditor& t) { t.edit("txtID")->setText(QStringLiteral("110101199013074514")); },
         "请输入身份证正确格式！", "txtID"},
        {"no entry date", [](RecordEditor& t) { t.edit("txtRZDate")->clear(); }, "请输入入司日期！", "txtRZDate"},
        {"bad entry date", [](RecordEditor& t) { t.edit("txtRZDate")->setText(QStringLiteral("2024-13-01")); },
         "请输入日期格式！", "txtRZDate"},
        {"blank wage", [](RecordEditor& t) { t.edit("txtGWXZ")->setText(QStringLiteral(" ")); }, "请输入基本工资！", "txtGWXZ"},
        {"no category", [](RecordEditor& t) { t.combo("cobLB")->setCurrentIndex(-1); }, "请选择员工类别！", nullptr},
        {"wage not a number", [](RecordEditor& t) { t.edit("txtGWXZ")->setText(QStringLiteral("3千")); },
         "基本工资：请输入数字！", "txtGWXZ"},
        {"fund base not a number", [](RecordEditor& t) { t.edit("Text5")->setText(QStringLiteral("12abc")); },
         "公积金基数：请输入数字！", "Text5"},
        {"bad birth date", [](RecordEditor& t) { t.edit("txtBirth")->setText(QStringLiteral("1990-02-30")); },
         "出生日期：请输入日期格式！", "txtBirth"},
        {"no post", [](RecordEditor& t) { t.combo("Combo1")->setCurrentIndex(-1); }, "请选择岗位！", nullptr},
        {"number in use", [](RecordEditor& t) { t.edit("txtNumber")->setText(QStringLiteral(" H001 ")); },
         "请员工编号已存在，请重新输入！", "txtNumber"},
    };
    for (const auto& c : cases) {
        // Opening anew must wipe what the case before broke. fillValid does not touch Text5 or
        // txtBirth, so a leftover "12abc" would make the following cases stop at the wrong
        // message.
        openNew();
        fillValid();
        // The focus starts on the number box, so a case that names another box shows that the save
        // moved it there.
        edit("txtNumber")->setFocus();
        c.change(*this);
        dialogs().clear();
        save();
        // Comparing the whole list requires exactly one message: the save stops at the check that
        // fails and does not go on to report success.
        ASSERT_EQ(dialogs().messages(), QStringList{QString::fromUtf8(c.message)}) << c.what;
        EXPECT_EQ(dialogs().lastTitle(), QStringLiteral("系统提示")) << c.what;
        EXPECT_EQ(dialogs().shown().back().icon, MsgIcon::Information) << c.what;
        if (c.focus) {
            // The form's own focusWidget is asked, which remembers the focused child even when the
            // window is not active, as can happen offscreen.
            EXPECT_EQ(form->focusWidget(), w<QWidget>(c.focus)) << c.what;
        }
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = 'N100'")), 0) << c.what;
    }
}

TEST_F(RecordEditor, NewRecordWithProposedNumberThenEditsInPlace)
{
    openNew();
    EXPECT_EQ(w<QLabel>("Label2")->text(), QStringLiteral("您输入的新的员工信息，将立即生效"));
    EXPECT_TRUE(w<QLabel>("Label1_92")->text().startsWith(QStringLiteral("拟入岗位")));
    // While nothing is stored there is no employee for sub-records to belong to, so the tab is
    // closed. After the save below, tab 5 is expected to be open.
    EXPECT_FALSE(form->tabs()->isTabEnabled(1));
    fillValid();
    // The number from fillValid is removed, so the box can only be filled by the proposal. The
    // category 正式工 chosen there stays, because the proposal needs it.
    edit("txtNumber")->clear();
    w<QCheckBox>("Check10")->click();
    // The rule for this category has the code A and its counter stands at 7, so the proposal is 7
    // + 1 = 8, padded to four digits: A0008. The box is locked so that the proposed number cannot
    // be altered by hand.
    EXPECT_EQ(edit("txtNumber")->text(), QStringLiteral("A0008"));
    EXPECT_TRUE(edit("txtNumber")->isReadOnly());
    dialogs().clear();
    save();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(dialogs().lastTitle(), QStringLiteral("提示"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = 'A0008' AND 岗位编号 = 'P0002'")), 1);
    // The counter moves from 7 to 8 with the save that uses the proposal. The tests below show
    // that a proposal which is withdrawn leaves it at 7.
    EXPECT_EQ(count(QStringLiteral("SELECT 流水号 FROM 员工工号编码规则 WHERE 类别代码 = 'A'")), 8);

    // Now the screen edits the stored record in place; the number can no longer change.
    EXPECT_EQ(form->view(), frm员工信息编辑::View::EditInPlace);
    EXPECT_EQ(w<QLabel>("Label2")->text(), QStringLiteral("你修改的数据保存后立即生效"));
    EXPECT_TRUE(edit("txtNumber")->isReadOnly());
    EXPECT_FALSE(w<QCheckBox>("Check10")->isEnabled());
    EXPECT_FALSE(combo("Combo1")->isEnabled());
    EXPECT_TRUE(form->tabs()->isTabEnabled(5));
    // Two rows are the heading and one post: saving the new record has also started the employee's
    // post history.
    EXPECT_EQ(w<FlexGrid>("MSFlexGrid5")->Rows(), 2);
    edit("txtPhone")->setText(QStringLiteral("021"));
    dialogs().clear();
    save();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("保存成功！")});
    // The count must still be 1, which shows that the second save updated the stored row and did
    // not insert another.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = 'A0008'")), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT 家庭电话 FROM 员工档案 WHERE 工号 = 'A0008'")).toString(), QStringLiteral("021"));
}

// A new record with the ID number of an employee who has left asks first, naming him and his leave
// date; No saves nothing, Yes saves.
TEST_F(RecordEditor, IdNumberOfAFormerEmployeeAsksFirst)
{
    // The row has the same ID number that fillValid enters, and a leave date, which makes X1 a
    // former employee.
    db().exec("INSERT INTO 员工档案 (工号, 姓名, 员工类别, 身份证号码, 离职日期) VALUES ('X1', '旧甲', '正式工', ?, '2023-06-30')",
              {QStringLiteral("110101199003074514")});
    openNew();
    fillValid();
    const QString question = QStringLiteral("该身份证号码属于已离职员工X1 旧甲（离职日期：2023-06-30）。\n是否仍要为其新建员工档案？");
    dialogs().clear();
    // The answer is set before the save because the question comes up inside the click, and the
    // click does not return until it is answered.
    dialogs().answer(MsgResult::No);
    save();
    EXPECT_EQ(dialogs().messages(), QStringList{question});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = 'N100'")), 0);
    // After No the form is still a new record with its input intact, so the next save needs no
    // refilling.
    EXPECT_EQ(form->view(), frm员工信息编辑::View::NewRecord);

    dialogs().clear();
    dialogs().answer(MsgResult::Yes);
    save();
    // The question comes again, since the earlier No is not remembered; the success message
    // follows only after Yes.
    EXPECT_EQ(dialogs().messages(), (QStringList{question, QStringLiteral("保存成功！")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = 'N100' AND 岗位编号 = 'P0002'")), 1);
}

TEST_F(RecordEditor, NumberProposalNeedsACategoryAndARule)
{
    openNew();
    w<QCheckBox>("Check10")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择员工类别！"));
    // Without a category the box stays ticked, but no number is proposed and the number can still
    // be typed. A category without a rule, tried below, unticks the box again. The two refusals
    // leave different states on purpose of the assertions here.
    EXPECT_TRUE(w<QCheckBox>("Check10")->isChecked());
    EXPECT_FALSE(edit("txtNumber")->isReadOnly());
    w<QCheckBox>("Check10")->click();  // unticked again

    pick("cobLB", QStringLiteral("临时工"));
    edit("txtNumber")->setText(QStringLiteral("T1"));
    w<QCheckBox>("Check10")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("该员工的员工类别没有设置过工号编号规则，不能采用自动编号"));
    EXPECT_FALSE(w<QCheckBox>("Check10")->isChecked());
    EXPECT_FALSE(edit("txtNumber")->isReadOnly());
    // The refused proposal must not disturb the number that was already typed.
    EXPECT_EQ(edit("txtNumber")->text(), QStringLiteral("T1"));
}

TEST_F(RecordEditor, WithdrawnProposalLeavesTheCounter)
{
    openNew();
    fillValid();
    w<QCheckBox>("Check10")->click();
    ASSERT_EQ(edit("txtNumber")->text(), QStringLiteral("A0008"));
    w<QCheckBox>("Check10")->click();  // withdrawn: the text stays, typed by hand now
    EXPECT_FALSE(edit("txtNumber")->isReadOnly());
    save();
    // The text equals the proposal, but after the withdrawal it counts as typed by hand, so no
    // sequence number is stored with it and the counter stays at 7.
    EXPECT_EQ(value(QStringLiteral("SELECT 序 FROM 员工档案 WHERE 工号 = 'A0008'")).toInt(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT 流水号 FROM 员工工号编码规则 WHERE 类别代码 = 'A'")), 7);
}

// Three saves are needed. The first is answered No and changes nothing, the second is answered Yes
// and only fills in A0008, and the third stores the record. The user thus sees the number before
// it is used.
TEST_F(RecordEditor, EmptyNumberAsksAndOnlyProposes)
{
    openNew();
    fillValid();
    edit("txtNumber")->clear();
    dialogs().answer(MsgResult::No);
    save();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("您没有输入员工编号，是否系统自动获取编号？"));
    EXPECT_FALSE(w<QCheckBox>("Check10")->isChecked());
    dialogs().answer(MsgResult::Yes);
    save();
    EXPECT_EQ(edit("txtNumber")->text(), QStringLiteral("A0008"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = 'A0008'")), 0);
    save();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = 'A0008'")), 1);
}

TEST_F(RecordEditor, PostListOffersOnlyOpenVacantPosts)
{
    openNew(kD01);
    EXPECT_EQ(postCodes(), (QStringList{QStringLiteral("P0002"), QStringLiteral("P0005")}));
    EXPECT_EQ(combo("Combo1")->itemText(0), QStringLiteral("P0002 文员"));
    // Opening again on another node must rebuild the list; the two posts of D01 may not remain
    // when the new node offers none.
    openNew(deptNode("D99", "撤销部"));
    EXPECT_TRUE(postCodes().isEmpty());
    openNew(kResigned);
    EXPECT_TRUE(postCodes().isEmpty());
    openNew(kUnposted);
    EXPECT_TRUE(postCodes().isEmpty());
    EXPECT_FALSE(combo("Combo1")->isEnabled());
    // A change lists every post of the department, so the record's post can show.
    const qint64 id = employee(QStringLiteral("E1"), QStringLiteral("赵六"), QStringLiteral("正式工"), QStringLiteral("P0002"));
    openRecord(id, QStringLiteral("E1"), Mode::EditByHr, kD01);
    // Five posts against the two offered for a new record: the filter for vacant posts does not
    // apply here, and P0002 can be selected although E1 holds it.
    EXPECT_EQ(postCodes().size(), 5);
    EXPECT_EQ(combo("Combo1")->currentData().toString(), QStringLiteral("P0002"));
}

TEST_F(RecordEditor, UnpostedNewRecordIsStoredWithoutAPost)
{
    openNew(kUnposted);
    // The post list is empty here, so fillValid leaves the post unchosen. The save must then skip
    // the check that refuses a posted record with "请选择岗位！".
    fillValid();
    save();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("保存成功！"));
    // The missing post has to be stored as NULL, which this query tells apart from an empty code.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = 'N100' AND 岗位编号 IS NULL")), 1);
}

TEST_F(RecordEditor, EditKeepsValuesTheListsNoLongerOfferAndAnUnknownSex)
{
    const qint64 id = employee(QStringLiteral("E1"), QStringLiteral("赵六"), QStringLiteral("正式工"), QStringLiteral("P0002"));
    // Sets values that the form could easily lose: two texts outside the lists, and NULL for the
    // sex and for the fund base.
    db().exec(QStringLiteral("UPDATE 员工档案 SET 民族 = '满族', 婚姻状况 = '其他', 性别 = NULL, 公积金基数 = NULL "
                             "WHERE ID = ?"),
              {id});
    openRecord(id, QStringLiteral("E1"), Mode::EditByHr, kD01);
    EXPECT_EQ(form->view(), frm员工信息编辑::View::EditInPlace);
    EXPECT_EQ(edit("txtNumber")->text(), QStringLiteral("E1"));
    EXPECT_TRUE(edit("txtNumber")->isReadOnly());
    EXPECT_FALSE(edit("txtCard")->isEnabled());
    // The combo box must show the stored text even though its list lacks it; otherwise the save
    // below would overwrite the value with whatever the box held instead.
    EXPECT_EQ(combo("cobMZ")->currentText(), QStringLiteral("满族"));
    EXPECT_EQ(combo("Combo5")->currentText(), QStringLiteral("其他"));
    // With the sex unknown neither button may be preset, because a preset one would be written
    // back by the save.
    EXPECT_FALSE(w<QRadioButton>("optMan")->isChecked());
    EXPECT_FALSE(w<QRadioButton>("optWomen")->isChecked());
    EXPECT_EQ(edit("Text5")->text(), QStringLiteral("0"));
    EXPECT_EQ(edit("Text36")->text(), QStringLiteral("身份证"));
    edit("txtName")->setText(QStringLiteral("赵六六"));
    save();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("保存成功！"));
    // The row is read back from the table, so these checks cover what was stored and not what the
    // form still shows.
    const SqlRow row = *LoadRecordById(db(), id);
    EXPECT_EQ(row.text(u"姓名"), QStringLiteral("赵六六"));
    EXPECT_EQ(row.text(u"民族"), QStringLiteral("满族"));
    EXPECT_EQ(row.text(u"婚姻状况"), QStringLiteral("其他"));
    EXPECT_TRUE(row.isNull(u"性别"));
}

TEST_F(RecordEditor, UnsavedInputSurvivesActivationAndIsOnlyDroppedOnRequest)
{
    const qint64 id = employee(QStringLiteral("E1"), QStringLiteral("赵六"), QStringLiteral("正式工"), QStringLiteral("P0002"));
    const qint64 other = employee(QStringLiteral("E2"), QStringLiteral("钱七"), QStringLiteral("正式工"), QStringLiteral("P0005"));
    openRecord(id, QStringLiteral("E1"), Mode::EditByHr, kD01);
    typeInto(edit("txtName"), QStringLiteral("赵六乙"));
    ASSERT_TRUE(form->hasUnsavedInput());
    // The events are sent directly to the form, as no window system switches windows here. Coming
    // back to the form would normally reload the record, which must not happen over typed input.
    QEvent deactivate(QEvent::WindowDeactivate);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(form.get(), &deactivate);
    QApplication::sendEvent(form.get(), &activate);
    EXPECT_EQ(edit("txtName")->text(), QStringLiteral("赵六乙"));
    // The browser opens the same record again: what is typed stays.
    openRecord(id, QStringLiteral("E1"), Mode::EditByHr, kD01);
    EXPECT_EQ(edit("txtName")->text(), QStringLiteral("赵六乙"));
    // Another record: the user is asked, and No keeps the input.
    dialogs().answer(MsgResult::No);
    // After No the form has to keep the whole of E1, not only the text: Open returns without
    // switching to E2.
    openRecord(other, QStringLiteral("E2"), Mode::EditByHr, kD01);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("员工信息已修改但尚未保存，是否放弃修改？"));
    EXPECT_EQ(edit("txtName")->text(), QStringLiteral("赵六乙"));
    dialogs().answer(MsgResult::Yes);
    openRecord(other, QStringLiteral("E2"), Mode::EditByHr, kD01);
    EXPECT_EQ(edit("txtName")->text(), QStringLiteral("钱七"));
    // Loading E2 fills the boxes as well, but that must not count as input, or the next switch
    // would ask for no reason.
    EXPECT_FALSE(form->hasUnsavedInput());
}

TEST_F(RecordEditor, CommandsStayInViewBelowTheScrollingPage)
{
    auto* page = w<QScrollArea>("Picture1");
    // The command buttons sit in Picture5, outside the scroll area Picture1, so that scrolling a
    // long page cannot move them out of sight.
    for (const char* name : {"Command1", "Command6", "Command5"}) {
        auto* b = w<QPushButton>(name);
        EXPECT_FALSE(page->isAncestorOf(b)) << name;
        EXPECT_TRUE(w<QWidget>("Picture5")->isAncestorOf(b)) << name;
    }
    // The kind of discharge is offered beside 兵役, as drawn.
    EXPECT_EQ(w<QRadioButton>("Option2(0)")->text(), QStringLiteral("复员"));
    EXPECT_EQ(w<QRadioButton>("Option2(1)")->text(), QStringLiteral("转业"));
}

// The bar's commands are reached by Tab in the order they stand, 保存 first, and 保存 has its own access key.
TEST_F(RecordEditor, TheBarIsTabbedInItsOrderAndSaveHasAnAccessKey)
{
    auto* save = w<QPushButton>("Command1");
    auto* add = w<QPushButton>("Command6");
    auto* close = w<QPushButton>("Command5");
    // An ampersand in the button's text gives the access key; the comparison with Alt+S checks
    // that text.
    EXPECT_EQ(QKeySequence::mnemonic(save->text()), QKeySequence(Qt::ALT | Qt::Key_S));
    EXPECT_TRUE(SharedAccessKeys(form.get()).isEmpty()) << SharedAccessKeys(form.get()).join(u'\n').toStdString();
    // Qt's focus chain is a ring of all widgets in the window, including labels and frames. Those
    // that Tab does not stop at are skipped, so the result is where a user would land.
    QWidget* after = save->nextInFocusChain();
    while (after && !(after->focusPolicy() & Qt::TabFocus))
        after = after->nextInFocusChain();
    EXPECT_EQ(after, add);
    EXPECT_LT(save->x(), add->x());
    EXPECT_LT(add->x(), close->x());
    QWidget* before = save->previousInFocusChain();
    while (before && !(before->focusPolicy() & Qt::TabFocus))
        before = before->previousInFocusChain();
    // The chain is a ring, so 保存 does have a predecessor; it just must not be 关闭, which stands
    // last in the bar.
    EXPECT_NE(before, close) << "关闭 is not Tabbed before 保存";
}

TEST_F(RecordEditor, TheNumberBoxKeepsRoomForALongNumberBesideItsCheckBox)
{
    form->resize(1000, 680);  // the main window's area at 1024 x 768
    // The resize takes effect in the layout once its events are handled, so they are processed
    // before the width is read.
    QApplication::processEvents();
    auto* number = w<QLineEdit>("txtNumber");
    // The limit is measured in the box's own font, as the width of twelve digits plus 8 pixels, so
    // the test does not depend on which font is installed.
    EXPECT_GE(number->width(), number->fontMetrics().horizontalAdvance(QStringLiteral("000000000000")) + 8);
}

TEST_F(RecordEditor, NewAndCloseAskBeforeUnsavedInputIsLost)
{
    openNew();
    typeInto(edit("txtName"), QStringLiteral("未保存"));
    dialogs().answer(MsgResult::No);
    w<QPushButton>("Command6")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("员工信息已修改但尚未保存，是否放弃修改？"));
    EXPECT_EQ(edit("txtName")->text(), QStringLiteral("未保存"));
    dialogs().answer(MsgResult::Yes);
    w<QPushButton>("Command6")->click();
    // Yes discards the input and opens a blank record; the next click on the same button then
    // finds nothing unsaved and asks nothing.
    EXPECT_TRUE(edit("txtName")->text().isEmpty());

    // Nothing typed: 新增 and 关闭 ask nothing.
    dialogs().clear();
    w<QPushButton>("Command6")->click();
    EXPECT_TRUE(dialogs().messages().isEmpty());

    typeInto(edit("txtName"), QStringLiteral("又一个"));
    dialogs().answer(MsgResult::No);
    w<QPushButton>("Command5")->click();
    // The close has to be refused as a whole: after No the form is still visible, and the same
    // button works again once the answer is Yes.
    EXPECT_TRUE(form->isVisible()) << "No keeps the screen open";
    dialogs().answer(MsgResult::Yes);
    w<QPushButton>("Command5")->click();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(RecordEditor, ActivationReloadsTheRecordUnlessSomethingIsTyped)
{
    const qint64 id = employee(QStringLiteral("E1"), QStringLiteral("赵六"), QStringLiteral("正式工"), QStringLiteral("P0002"));
    openRecord(id, QStringLiteral("E1"), Mode::EditByHr, kD01);
    // The name is changed directly in the table, as another user's save would do, so that a reload
    // can be told from the values already in the boxes.
    db().exec(QStringLiteral("UPDATE 员工档案 SET 姓名 = '赵六改' WHERE ID = ?"), {id});
    form->Form_Activate();
    EXPECT_EQ(edit("txtName")->text(), QStringLiteral("赵六改"));
    typeInto(edit("txtName"), QStringLiteral("正在改"));
    db().exec(QStringLiteral("UPDATE 员工档案 SET 姓名 = '别处改' WHERE ID = ?"), {id});
    form->Form_Activate();
    // With input pending, activation skips the reload altogether. It does not ask either, as the
    // empty message list shows: activation happens too often for a question.
    EXPECT_EQ(edit("txtName")->text(), QStringLiteral("正在改"));
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

TEST_F(RecordEditor, DepartedRecordIsEditedInPlaceOnlyWithTheHrRight)
{
    const qint64 id = employee(QStringLiteral("R1"), QStringLiteral("孙八"));
    db().exec(QStringLiteral("UPDATE 员工档案 SET 离职日期 = ?, 离职类别 = '辞职' WHERE ID = ?"), {QDate(2024, 1, 31), id});
    // The login stays in force until it is changed, so it is set before each Open along with the
    // matching mode.
    loginDepartment();
    openRecord(id, QStringLiteral("R1"), Mode::EditByDepartment, kResigned);
    EXPECT_EQ(form->view(), frm员工信息编辑::View::ReadOnly);
    EXPECT_FALSE(w<QPushButton>("Command1")->isEnabled());
    EXPECT_FALSE(edit("txtName")->isEnabled());
    EXPECT_FALSE(w<QLabel>("Label5_1")->isHidden());
    EXPECT_EQ(w<QLabel>("Label5_1")->text(), QStringLiteral("离职人员 您无权修改信息。 只有有人事专项权限的人员才能修改"));
    EXPECT_EQ(combo("Combo4")->currentText(), QStringLiteral("辞职"));

    loginHr();
    // The same form goes from read-only to editing, so Open must enable again what the earlier
    // view disabled and hide the notice.
    openRecord(id, QStringLiteral("R1"), Mode::EditByHr, kResigned);
    EXPECT_EQ(form->view(), frm员工信息编辑::View::EditInPlace);
    EXPECT_TRUE(w<QPushButton>("Command1")->isEnabled());
    EXPECT_TRUE(w<QLabel>("Label5_1")->isHidden());
    // Leaving data is shown, never typed here.
    EXPECT_TRUE(edit("Text26")->isReadOnly());
    // Even with the HR right the leave category stays locked, while the name beside it can be
    // changed and saved.
    EXPECT_FALSE(combo("Combo4")->isEnabled());
    edit("txtName")->setText(QStringLiteral("孙八改"));
    save();
    EXPECT_EQ(value(QStringLiteral("SELECT 姓名 FROM 员工档案 WHERE ID = ?"), {id}).toString(), QStringLiteral("孙八改"));
}

TEST_F(RecordEditor, UnpostedRecordIsEditedByTheHrRightOnly)
{
    // No category or post is passed to employee(), and the last check confirms that the record has
    // no post in the table.
    const qint64 id = employee(QStringLiteral("U1"), QStringLiteral("周九"));
    loginDepartment();
    openRecord(id, QStringLiteral("U1"), Mode::EditByDepartment, kUnposted);
    EXPECT_EQ(form->view(), frm员工信息编辑::View::ReadOnly);
    EXPECT_FALSE(w<QPushButton>("Command1")->isEnabled());
    EXPECT_EQ(w<QLabel>("Label5_0")->text(), QStringLiteral("未入岗人员"));
    EXPECT_FALSE(w<QLabel>("Label5_1")->isHidden());

    loginHr();
    openRecord(id, QStringLiteral("U1"), Mode::EditByHr, kUnposted);
    EXPECT_EQ(form->view(), frm员工信息编辑::View::EditInPlace);
    EXPECT_TRUE(w<QPushButton>("Command1")->isEnabled());
    EXPECT_TRUE(w<QLabel>("Label5_1")->isHidden());
    edit("txtName")->setText(QStringLiteral("周九改"));
    save();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("保存成功！"));
    EXPECT_EQ(value(QStringLiteral("SELECT 姓名 FROM 员工档案 WHERE ID = ?"), {id}).toString(), QStringLiteral("周九改"));
    // Editing must not demand a post or write an empty code: the column is still NULL after the
    // save.
    EXPECT_TRUE(value(QStringLiteral("SELECT 岗位编号 FROM 员工档案 WHERE ID = ?"), {id}).isNull());
}

TEST_F(RecordEditor, DepartmentChangeIsStagedUnderTheOpenedRecord)
{
    loginDepartment();
    const qint64 id = value(QStringLiteral("SELECT ID FROM 员工档案 WHERE 工号 = 'D201'")).toLongLong();
    openRecord(id, QStringLiteral("D201"), Mode::EditByDepartment, kD02);
    EXPECT_EQ(form->view(), frm员工信息编辑::View::DepartmentChange);
    EXPECT_EQ(w<QLabel>("Label2")->text(), QStringLiteral("你修改的数据保存后，需经审核后才能生效"));
    EXPECT_TRUE(edit("txtNumber")->isReadOnly());
    // The post held by the record is selected on opening, so the staged row can carry it without
    // the user choosing it again.
    EXPECT_EQ(combo("Combo1")->currentData().toString(), QStringLiteral("P0101"));
    edit("txtName")->setText(QStringLiteral("部门乙改"));
    edit("Text38")->setText(QStringLiteral("调整"));
    save();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("保存成功！"));
    // The staging table is read without a condition, since this one save is what should have
    // filled it.
    const SqlRow staged = *db().row(QStringLiteral("SELECT * FROM 员工档案Temp"));
    EXPECT_EQ(staged.text(u"工号"), QStringLiteral("D201"));
    EXPECT_EQ(staged.text(u"姓名"), QStringLiteral("部门乙改"));
    EXPECT_EQ(staged.text(u"备注"), QStringLiteral("调整"));
    // The staged row is a full record, not a list of changes: department and post are there
    // although the test did not touch them.
    EXPECT_EQ(staged.text(u"部门"), QStringLiteral("D02"));
    EXPECT_EQ(staged.text(u"岗位编号"), QStringLiteral("P0101"));
    // The live row keeps the old name 部门乙 after a successful save, because the change waits in the
    // staging table until it is approved.
    EXPECT_EQ(value(QStringLiteral("SELECT 姓名 FROM 员工档案 WHERE ID = ?"), {id}).toString(), QStringLiteral("部门乙"));
}

TEST_F(RecordEditor, HrOnlyCategoryRefusesTheDepartmentChange)
{
    // The category 管理人员 is what triggers the refusal; the login, mode and node are the same as in
    // the staged change above.
    const qint64 id = employee(QStringLiteral("M1"), QStringLiteral("经理"), QStringLiteral("管理人员"));
    loginDepartment();
    openRecord(id, QStringLiteral("M1"), Mode::EditByDepartment, kD02);
    dialogs().clear();
    save();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("此类别的员工信息只有人事部可以修改！")});
    // This refusal appears under the program's own title, unlike the input checks, which use 系统提示.
    EXPECT_EQ(dialogs().lastTitle(), Dialogs::ExeTitle());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案Temp")), 0);
}

TEST_F(RecordEditor, TypingDerivesBirthDateSexAgeAndJoinsTheName)
{
    openNew();
    // Keys are sent one by one so that the edit signals fire as in real typing. In an 18-digit
    // number, digits 7 to 14 are the birth date, here 19900307, and the 17th gives the sex: 2 is
    // even, so a woman.
    QTest::keyClicks(edit("txtID"), QStringLiteral("110101199003074524"));
    EXPECT_EQ(edit("txtBirth")->text(), QStringLiteral("1990-03-07"));
    EXPECT_TRUE(w<QRadioButton>("optWomen")->isChecked());
    // The age depends on the current day, so the expected 34 holds for a day from 2024-03-07 up to
    // 2025-03-06. The month counts below narrow it further.
    EXPECT_EQ(w<QLabel>("Label13")->text(), QStringLiteral("年龄： 34 岁"));
    edit("TxtGZRQ")->setText(QStringLiteral("2024-05-31"));
    EXPECT_EQ(w<QLabel>("Label25")->text(), QStringLiteral("工龄： 2 月"));
    edit("txtRZDate")->setText(QStringLiteral("2024-05-31"));
    // The same date, 2024-05-31, gives 2 months for 工龄 but 1 month for 司龄. The two labels count
    // months by different rules, so they must not be merged into one calculation.
    EXPECT_EQ(w<QLabel>("Label4")->text(), QStringLiteral("司龄： 1 月"));
    edit("txtID")->selectAll();
    QTest::keyClick(edit("txtID"), Qt::Key_Delete);
    // Emptying the number also takes back what was derived from it, so no birth date or age
    // remains from a number that is gone.
    EXPECT_EQ(edit("txtBirth")->text(), QString());
    EXPECT_EQ(w<QLabel>("Label13")->text(), QStringLiteral("年龄："));
    typeInto(edit("txtName"), QStringLiteral("张 三"));
    // The blank inside the name is removed while typing, not at the save.
    EXPECT_EQ(edit("txtName")->text(), QStringLiteral("张三"));
}

TEST_F(RecordEditor, ChoosingADocumentTypeSetsTheRuleAndTheForeignFlag)
{
    openNew();
    auto* list = w<QListWidget>("List1");
    ASSERT_EQ(list->count(), 3);
    w<QPushButton>("Command10")->click();
    EXPECT_FALSE(list->isHidden());
    // Item 2 is the passport and item 0 the identity card, as the checks show. Emitting the signal
    // stands for the click on the list.
    emit list->itemClicked(list->item(2));
    EXPECT_TRUE(list->isHidden());
    EXPECT_EQ(edit("Text36")->text(), QStringLiteral("护照"));
    EXPECT_TRUE(w<QCheckBox>("Check11")->isChecked());
    // E1234 is accepted as a passport number and refused once the identity card is chosen again,
    // so the check follows the chosen type and not the text alone.
    EXPECT_FALSE(form->证件号码非法(QStringLiteral("E1234")));
    // A passport number says nothing of its holder's sex.
    w<QRadioButton>("optMan")->setChecked(true);
    // Under the identity card rule this same number would select optWomen, because its 17th digit
    // is 2.
    QTest::keyClicks(edit("txtID"), QStringLiteral("110101199003074524"));
    EXPECT_TRUE(w<QRadioButton>("optMan")->isChecked());
    emit list->itemClicked(list->item(0));
    EXPECT_FALSE(w<QCheckBox>("Check11")->isChecked());
    EXPECT_TRUE(form->证件号码非法(QStringLiteral("E1234")));
}

} // namespace
