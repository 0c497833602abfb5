// frm员工录用信息 driven offscreen by objectName: the save checks and their messages, a hire saved,
// edited and submitted, the earlier-employment question, the locked states, a record change reopened,
// 新增, the staged lists and the photo.
#include "HiringFixture.h"

#include "hiring/screens/HireScreen.h"

#include "staff/ApprovalSubmission.h"
#include "staff/screens/SubRecordTab.h"

#include "platform/Connections.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Hiring;

namespace {

// Node that open() passes when a test names no other, so the tests here work in department D01. A
// new hire saved under it is expected to store the name 人事部 in 部门, not the code.
const BrowserNode kD01{BrowserNode::Kind::Department, QStringLiteral("D01"), QStringLiteral("人事部")};

class HireScreen : public HiringTest {
public:
    void TearDown() override
    {
        // The form is destroyed before the base fixture is taken down, so its destructor still
        // runs with everything that HiringTest set up in place.
        form.reset();
        HiringTest::TearDown();
    }

    // Can be called several times in one test. The new form is built before the assignment
    // destroys the old one, and widget pointers taken from the old form dangle afterwards, so
    // fetch them again through w(). A stagedId of 0 starts a new hire; another value reopens that
    // row of 员工档案Temp.
    void open(bool byHr, qint64 stagedId = 0, const BrowserNode& node = kD01)
    {
        form = std::make_unique<frm员工录用信息>();
        form->show();
        form->Open(HireEntryRequest{byHr, stagedId}, node);
    }

    // The lookup matches both objectName and type, so a right name with a wrong T also gives null.
    // ASSERT_ macros need a void function, so a miss is recorded with the name and the null
    // pointer still goes back to the caller.
    template <class T = QWidget>
    T* w(const char* name) const
    {
        T* x = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(x, nullptr) << name;
        return x;
    }
    QPushButton* button(const char* name) const { return w<QPushButton>(name); }

    // Typing into a box, as the user does.
    void type(const char* box, const QString& text)
    {
        auto* e = w<QLineEdit>(box);
        e->setText(text);
        // setText() emits textChanged but not textEdited, which Qt keeps for typing by the user.
        // Handlers that tell typed text from filled-in text hang on the second signal, so it is
        // sent by hand.
        emit e->textEdited(text);
    }
    // Chooses an entry by the start of its text, so a post can be picked by its code, as with
    // "P0002". Empty text means no choice, index -1; it is handled apart because a starts-with
    // search for an empty string would match the first entry. setCurrentIndex() does not emit
    // activated, hence the emit. A failed ASSERT leaves this helper, not the test that called it.
    void pick(const char* box, const QString& text)
    {
        auto* b = w<QComboBox>(box);
        const int at = text.isEmpty() ? -1 : b->findText(text, Qt::MatchStartsWith);
        ASSERT_TRUE(text.isEmpty() || at >= 0) << box << ' ' << text.toStdString();
        b->setCurrentIndex(at);
        emit b->activated(at);
    }
    // A page every check accepts, with the post.
    void fillValid(const QString& post = QStringLiteral("P0002"))
    {
        // Fills the page in a fixed order and leaves it unsaved. Typing the ID number also fills
        // the birth date, so a test that wants another number or birth date types it after this
        // call. A test that saves a second hire passes another post, because the first save enters
        // its hire against P0002.
        type("txtName", QStringLiteral("张三"));
        type("txtID", QString::fromLatin1(validId()));
        pick("cobLB", QStringLiteral("正式工"));
        type("txtRZDate", QStringLiteral("2024-07-01"));
        type("txtGWXZ", QStringLiteral("3500"));
        pick("Combo1", post);
    }
    // Counts the whole table, not just the row of the form shown, so a save that wrote a second
    // row instead of updating shows up here.
    int staged() { return count(QStringLiteral("SELECT COUNT(*) FROM 员工档案Temp")); }

    // Null until open() is called; the helpers above dereference it without a check.
    std::unique_ptr<frm员工录用信息> form;
};

TEST_F(HireScreen, TheNumberBoxShowsItsWholeNoteInTheSmallMainWindow)
{
    open(true);
    form->resize(1000, 680);  // the main window's area at 1024 x 768
    // Runs the pending resize and layout events; before that the box would not yet have its final
    // width.
    QApplication::processEvents();
    auto* number = w<QLineEdit>("txtNumber");
    // Asserted first, so that the width below is measured against the note and not against an
    // empty text.
    ASSERT_EQ(number->text(), Hiring::kNumberPlaceholder);
    // The needed width is that of the text in the box's own font plus 8 pixels: a note 120 pixels
    // wide needs a box of at least 128.
    EXPECT_GE(number->width(), number->fontMetrics().horizontalAdvance(number->text()) + 8);
}

TEST_F(HireScreen, ChecksRunInOrderAndWriteNothing)
{
    const QString system = QStringLiteral("系统提示");
    // Each row spoils one field of a page that is otherwise accepted, so the message can be traced
    // to that field. The number in the month 13 case has the right length, but its digits 7 to 14
    // read 19901307, which is no date. A missing category, base pay or post is reported under
    // Dialogs::ExeTitle(), the other rows under 系统提示.
    const struct {
        const char* what;
        bool byHr;
        std::function<void(HireScreen&)> spoil;
        QString message;
        QString title;
    } cases[] = {
        {"no name", true, [](HireScreen& t) { t.type("txtName", QStringLiteral(" ")); }, QStringLiteral("请输入员工姓名！"), system},
        {"number of blanks", true, [](HireScreen& t) { t.type("txtID", QStringLiteral("   ")); },
         QStringLiteral("请输入身份证号码！"), system},
        {"month 13 in the number", true, [](HireScreen& t) { t.type("txtID", QStringLiteral("110101199013074514")); },
         QStringLiteral("请输入证件号码正确格式！"), system},
        {"birth date", true, [](HireScreen& t) { t.type("txtBirth", QStringLiteral("1990-02-30")); },
         QStringLiteral("出生日期非法"), system},
        {"party date", true, [](HireScreen& t) { t.type("Text7", QStringLiteral("abc")); }, QStringLiteral("入党日期非法"), system},
        {"first work date", true, [](HireScreen& t) { t.type("TxtGZRQ", QStringLiteral("2001-13-01")); },
         QStringLiteral("参加工作日期非法"), system},
        {"empty entry date", true, [](HireScreen& t) { t.type("txtRZDate", QString()); }, QStringLiteral("入司日期非法"), system},
        {"no category", true, [](HireScreen& t) { t.pick("cobLB", QString()); }, QStringLiteral("请确定员工类别"),
         Dialogs::ExeTitle()},
        {"probation end", true, [](HireScreen& t) { t.type("Text28", QStringLiteral("x")); },
         QStringLiteral("试用期截止日期非法"), system},
        {"no base pay", true, [](HireScreen& t) { t.type("txtGWXZ", QString()); }, QStringLiteral("请输入基本工资"),
         Dialogs::ExeTitle()},
        {"regularisation date", true, [](HireScreen& t) { t.type("Text14", QStringLiteral("2024-02-31")); },
         QStringLiteral("转正日期非法"), system},
        {"department mode without a post", false, [](HireScreen& t) { t.pick("Combo1", QString()); },
         QStringLiteral("请选择拟入岗岗位"), Dialogs::ExeTitle()},
        {"base pay that is no number", true, [](HireScreen& t) { t.type("txtGWXZ", QStringLiteral("三千")); },
         QStringLiteral("基本工资：请输入数字！"), system},
    };
    for (const auto& c : cases) {
        // A fresh form for each case keeps one case's spoilt field out of the next.
        open(c.byHr);
        fillValid();
        // Spoiling comes after filling: the birth date case would otherwise be overwritten by the
        // date derived from the ID number.
        c.spoil(*this);
        dialogs().clear();
        button("Command1")->click();
        // The whole list is compared, not just the last message, so a save that went on to a
        // further check after the first failure would be caught.
        EXPECT_EQ(dialogs().messages(), QStringList{c.message}) << c.what;
        EXPECT_EQ(dialogs().lastTitle(), c.title) << c.what;
        EXPECT_EQ(staged(), 0) << c.what;
        // The mode turns to 修改 once a row exists, so a mode still ending in 新增 shows that the form
        // does not believe it has saved.
        EXPECT_EQ(form->mode(), c.byHr ? QStringLiteral("人事新增") : QStringLiteral("部门新增")) << c.what;
    }
}

TEST_F(HireScreen, HireIsSavedEditedAndSubmitted)
{
    open(true);
    EXPECT_EQ(w<QLineEdit>("txtNumber")->text(), kNumberPlaceholder);
    // Submitting and the tab at index 4 both need a stored row, so they stay closed until the
    // first save has produced an ID.
    EXPECT_FALSE(button("Command21")->isEnabled());
    EXPECT_FALSE(w<QTabWidget>("SSTab1")->isTabEnabled(4));
    fillValid();
    EXPECT_EQ(w<QLineEdit>("txtBirth")->text(), QStringLiteral("1990-03-07")) << "derived from the number";
    button("Command1")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("新增成功！"));
    ASSERT_EQ(staged(), 1);
    const qint64 id = form->stagedId();
    EXPECT_EQ(form->mode(), QStringLiteral("人事修改"));
    // The number is made from the ID that the insert returned, which is why the box could show
    // just the placeholder before.
    EXPECT_EQ(w<QLineEdit>("txtNumber")->text(), ProvisionalNumber(id));
    EXPECT_TRUE(button("Command21")->isEnabled());
    EXPECT_TRUE(w<QTabWidget>("SSTab1")->isTabEnabled(4));
    EXPECT_EQ(value(QStringLiteral("SELECT 部门 FROM 员工档案Temp WHERE ID = ?"), {id}).toString(), QStringLiteral("人事部"));
    // Saving also marks the post as taken by this hire, under the provisional number, since there
    // is no staff number yet.
    EXPECT_EQ(value(QStringLiteral("SELECT 拟入岗员工编号 FROM 岗位信息new WHERE 岗位代号 = 'P0002'")).toString(),
              ProvisionalNumber(id));

    // Unsaved edits cannot be submitted.
    type("txtName", QStringLiteral("张三丰"));
    // A submission works on the stored row. Were the button left enabled here, 张三 would be
    // submitted while the screen shows 张三丰.
    EXPECT_FALSE(button("Command21")->isEnabled());
    button("Command1")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("修改成功！"));
    // Still one row: in 人事修改 mode the same button updates the row instead of inserting another.
    EXPECT_EQ(staged(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT 姓名 FROM 员工档案Temp WHERE ID = ?"), {id}).toString(), QStringLiteral("张三丰"));
    ASSERT_TRUE(button("Command21")->isEnabled());

    button("Command21")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("提交完成"));
    // Submitting opens the approval at its first step, 序号 1, with post P0001.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工录用审批 WHERE TempID = ? AND 序号 = 1 AND 岗位 = 'P0001'"), {id}), 1);
    EXPECT_FALSE(value(QStringLiteral("SELECT 提交时间 FROM 员工档案Temp WHERE ID = ?"), {id}).isNull());
    // A completed submission also closes the form, so nothing more can be edited in it.
    EXPECT_FALSE(form->isVisible());
}

// The super user has no department: his hire carries the department of its post.
TEST_F(HireScreen, TheSuperUsersHireCarriesItsPostsDepartment)
{
    // The login is switched before the form opens, so opening, saving and submitting all run under
    // the same user.
    UseSuperUserLogin();
    open(true);
    fillValid();
    button("Command1")->click();
    ASSERT_EQ(staged(), 1);
    const qint64 id = form->stagedId();
    EXPECT_EQ(value(QStringLiteral("SELECT 提交部门 FROM 员工档案Temp WHERE ID = ?"), {id}).toString(), QStringLiteral("D01"));
    button("Command21")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("提交完成"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工录用审批 WHERE TempID = ?"), {id}), 1);
}

TEST_F(HireScreen, EarlierEmploymentStopsOrAsks)
{
    // The last argument is the leave date. With it the person counts as having left, and the save
    // asks; E002 below is given none and so counts as still employed.
    employee(QStringLiteral("E001"), QStringLiteral("李四"), QString::fromLatin1(validId()), QDate(2019, 5, 31));
    open(true);
    fillValid();
    // The reply is set before the click because the question is asked, and must be answered, while
    // click() is still running.
    dialogs().answer(MsgResult::No);
    button("Command1")->click();
    const QString question = dialogs().lastMessage();
    EXPECT_TRUE(question.startsWith(QStringLiteral("系统中已经存在相同身份证号的员工信息\n\n姓名：李四\n入司日期：2015-03-01\n"
                                                   "离职日期：2019-05-31\n离职原因：个人原因\n离职类型：辞职\n")))
        << question.toStdString();
    // The start and the end of the question are checked separately, which leaves the text between
    // them open.
    EXPECT_TRUE(question.endsWith(QStringLiteral("\n\n是否要继续保存信息?")));
    EXPECT_EQ(staged(), 0);
    EXPECT_EQ(form->mode(), QStringLiteral("人事新增"));

    // The same form is saved again without refilling: after a No the page and the mode stay as
    // they were, and a Yes alone lets the save through.
    dialogs().answer(MsgResult::Yes);
    button("Command1")->click();
    EXPECT_EQ(staged(), 1);

    // Someone still employed cannot be hired again.
    employee(QStringLiteral("E002"), QStringLiteral("李四"), QStringLiteral("110101199103074512"));
    open(true);
    fillValid(QStringLiteral("P0006"));
    // fillValid() has just typed the usual number, so this one has to replace it afterwards. P0006
    // is used because the hire saved above already stands against P0002.
    type("txtID", QStringLiteral("110101199103074512"));
    dialogs().clear();
    button("Command1")->click();
    // The refusal is the only message: for someone still employed there is no question that a Yes
    // could get past. The count of 1 below is the hire saved earlier.
    EXPECT_EQ(dialogs().messages(), QStringList{kStillEmployed});
    EXPECT_EQ(staged(), 1);

    // The look-up shows the same without saving.
    type("txtID", QString::fromLatin1(validId()));
    button("Command22")->click();
    EXPECT_TRUE(w<QWidget>("Picture7")->isVisibleTo(form.get()));
    EXPECT_EQ(w<QLabel>("Label1_27")->text(), QStringLiteral("姓名：李四"));
}

TEST_F(HireScreen, SubmittedHireIsLockedUntilReturned)
{
    const qint64 id = stagedHire();
    // Submitted straight through the database call before the form opens, so the locks seen below
    // come from the stored state and not from a button pressed in this form.
    SubmitStagedItem(db(), id, QStringLiteral("D01"), today());
    open(true, id);
    EXPECT_EQ(form->mode(), QStringLiteral("人事修改"));
    EXPECT_FALSE(button("Command1")->isEnabled());
    EXPECT_FALSE(button("Command21")->isEnabled());
    EXPECT_FALSE(button("Command20")->isEnabled());
    EXPECT_FALSE(button("comImage_1")->isEnabled());
    EXPECT_TRUE(w<QTabWidget>("SSTab1")->isTabEnabled(4));
    // isHidden() reads the button's own flag. isVisible() would also be false for a button on a
    // tab page that is not in front, and so would prove nothing here.
    EXPECT_TRUE(button("Command3")->isHidden()) << "licences can be read only";
    EXPECT_FALSE(form->returnedForRevision());

    returnItem(id);
    // Opened again because the form above was loaded while the item was still locked; the return
    // is read from the stored row.
    open(true, id);
    EXPECT_TRUE(form->returnedForRevision());
    EXPECT_TRUE(button("Command1")->isEnabled());
    EXPECT_TRUE(button("Command21")->isEnabled());
    EXPECT_FALSE(button("Command3")->isHidden());
    EXPECT_EQ(w<QComboBox>("Combo1")->currentData().toString(), QStringLiteral("P0002"));
    button("Command21")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("提交完成"));
    // Submitting a returned hire leaves one approval row, so the earlier row does not remain
    // beside a second one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工录用审批 WHERE TempID = ?"), {id}), 1);
}

TEST_F(HireScreen, RecordChangeReopenedKeepsItsTypeNumberAndPost)
{
    employee(QStringLiteral("E001"), QStringLiteral("王五"), QStringLiteral("320101198505051234"));
    // A staged row need not be a hire. This one has the type 档案信息修改 and carries the real staff
    // number E001, so the form must show that number where a new hire has a provisional one.
    const qint64 id = db().insert(QStringLiteral(
        "INSERT INTO 员工档案Temp (类型, 工号, 部门, 提交部门, 姓名, 性别, 员工类别, 身份证号码, 入职日期, 岗位薪金, 岗位编号) "
        "VALUES ('档案信息修改', 'E001', 'D01', 'D01', '王五', '男', '正式工', '320101198505051234', ?, 3000, 'P0001')"),
        {QDate(2015, 3, 1)});
    open(false, id);
    EXPECT_EQ(form->mode(), QStringLiteral("部门修改"));
    EXPECT_EQ(w<QLineEdit>("txtNumber")->text(), QStringLiteral("E001"));
    // The post is shown but cannot be changed, since a record change must not move the employee to
    // another post.
    EXPECT_FALSE(w<QComboBox>("Combo1")->isEnabled());
    EXPECT_EQ(w<QComboBox>("Combo1")->currentData().toString(), QStringLiteral("P0001"));
    EXPECT_FALSE(w<QTabWidget>("SSTab1")->isTabEnabled(1));
    type("txtName", QStringLiteral("王五一"));
    button("Command1")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("修改成功！"));
    const std::optional<SqlRow> row = LoadStagedItem(db(), id);
    EXPECT_EQ(row->text(u"类型"), QStringLiteral("档案信息修改"));
    EXPECT_EQ(row->text(u"工号"), QStringLiteral("E001"));
    // The row was staged with the code D01 and must keep it. A save that treated it as a new hire
    // would store the department's name here, as it does for hires.
    EXPECT_EQ(row->text(u"部门"), QStringLiteral("D01"));
    EXPECT_EQ(row->text(u"岗位编号"), QStringLiteral("P0001"));
    EXPECT_EQ(row->text(u"姓名"), QStringLiteral("王五一"));
    // P0001 still belongs to H001: saving a change that names the post does not hand the post to
    // E001.
    EXPECT_EQ(value(QStringLiteral("SELECT 工号 FROM 岗位信息new WHERE 岗位代号 = 'P0001'")).toString(), QStringLiteral("H001"));
}

TEST_F(HireScreen, NewStartsAnEmptyHireAfterASave)
{
    open(true);
    fillValid();
    button("Command1")->click();
    // Kept in a variable because 新增 sets the form's stagedId() back to 0.
    const qint64 first = form->stagedId();
    w<QComboBox>("Combo2")->setEditText(QStringLiteral("电工证"));
    button("Command3")->click();
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 操作证New_temp WHERE TempID = ?"), {first}), 1);
    // Rows() includes the heading row, so 2 means one licence and the 1 expected after 新增 means an
    // empty list.
    EXPECT_EQ(w<FlexGrid>("MSFlexGrid1")->Rows(), 2);

    button("Command20")->click();
    EXPECT_EQ(form->mode(), QStringLiteral("人事新增"));
    EXPECT_EQ(form->stagedId(), 0);
    EXPECT_EQ(w<QLineEdit>("txtNumber")->text(), kNumberPlaceholder);
    EXPECT_EQ(w<QLineEdit>("txtName")->text(), QString());
    EXPECT_EQ(w<FlexGrid>("MSFlexGrid1")->Rows(), 1);
    EXPECT_FALSE(w<QTabWidget>("SSTab1")->isTabEnabled(4));
    EXPECT_FALSE(button("Command21")->isEnabled());

    fillValid(QStringLiteral("P0006"));
    type("txtID", QStringLiteral("110101199103074512"));
    button("Command1")->click();
    EXPECT_EQ(staged(), 2);
    EXPECT_NE(form->stagedId(), first);
    // The first row still has its own ID number, so the second save made a new row and did not
    // write over the hire shown before.
    EXPECT_EQ(value(QStringLiteral("SELECT 身份证号码 FROM 员工档案Temp WHERE ID = ?"), {first}).toString(),
              QString::fromLatin1(validId()));
}

TEST_F(HireScreen, LicencesNeedANameAndBelongToTheHire)
{
    open(true);
    fillValid();
    button("Command1")->click();
    dialogs().clear();
    button("Command3")->click();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("请选择操作证！")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 操作证New_temp")), 0);

    // A licence of an item submitted meanwhile on another workstation is refused.
    SubmitStagedItem(db(), form->stagedId(), QStringLiteral("D01"), today());
    w<QComboBox>("Combo2")->setEditText(QStringLiteral("电工证"));
    button("Command3")->click();
    // The form was loaded before the submission and still offers the button, so the refusal has to
    // come from checking the stored item at the moment of saving.
    EXPECT_EQ(dialogs().lastMessage(), kItemLocked);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 操作证New_temp")), 0);
}

// The licence entry's mode is the caption of Command2: after each step, the caption, the name and the
// number of listed licences.
TEST_F(HireScreen, TheLicenceEntryModeFollowsEachStep)
{
    open(true);
    fillValid();
    auto* name = w<QComboBox>("Combo2");
    auto* list = w<FlexGrid>("MSFlexGrid1");
    // Setting the row just moves the selection; the form loads a licence on the grid's Click
    // signal, which is therefore emitted as well.
    const auto click = [&](int row) {
        list->setRow(row);
        emit list->Click();
    };
    // The caption names what the button would do next, not the mode itself: 新增 is shown while
    // editing, 取消 while adding.
    const QString editing = QStringLiteral("新增");
    const QString adding = QStringLiteral("取消");
    // The steps share one form, and each starts from what the one before left. Saving the hire
    // with no licences starts in add mode, but deleting the last licence ends in edit mode with no
    // rows. An insert switches to edit and keeps the name in the box, so the next save would
    // update that row. A name given as {} is a null QString, which compares equal to an empty one.
    const struct {
        const char* step;
        std::function<void()> act;
        QString caption;
        QString name;
        int rows;
    } steps[] = {
        {"open empty", [&] { button("Command1")->click(); }, adding, {}, 0},
        {"insert", [&] { name->setEditText(QStringLiteral("电工证")); button("Command3")->click(); }, editing,
         QStringLiteral("电工证"), 1},
        {"update", [&] { click(1); name->setEditText(QStringLiteral("焊工证")); button("Command3")->click(); }, editing,
         QStringLiteral("焊工证"), 1},
        {"add", [&] { button("Command2")->click(); }, adding, {}, 1},
        {"insert another", [&] { name->setEditText(QStringLiteral("叉车证")); button("Command3")->click(); }, editing,
         QStringLiteral("叉车证"), 2},
        {"delete", [&] { click(1); button("Command4")->click(); }, editing, {}, 1},
        {"delete the last row", [&] { button("Command2")->click(); click(1); button("Command4")->click(); }, editing, {}, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        step.act();
        EXPECT_EQ(button("Command2")->text(), step.caption);
        EXPECT_EQ(name->currentText(), step.name);
        EXPECT_EQ(list->Rows() - 1, step.rows);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 操作证New_temp")), 0);
}

TEST_F(HireScreen, SubRecordsOfASubmittedHireCannotBeDeleted)
{
    open(true);
    fillValid();
    button("Command1")->click();
    w<QComboBox>("Combo2")->setEditText(QStringLiteral("电工证"));
    button("Command3")->click();
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 操作证New_temp")), 1);

    // Submitted on another workstation while the form still shows the held licence.
    SubmitStagedItem(db(), form->stagedId(), QStringLiteral("D01"), today());
    dialogs().clear();
    // No row is clicked first: the insert left the new licence held, and that is what the delete
    // acts on.
    button("Command4")->click();
    // The lock is reported at once, with no confirmation question before it.
    EXPECT_EQ(dialogs().messages(), QStringList{kItemLocked});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 操作证New_temp")), 1);
}

TEST_F(HireScreen, PhotoWaitsForTheFirstSaveAndIsForgottenByNew)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.png"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(file));

    open(true);
    button("comImage_0")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请先保存员工档案信息,保存成功后添加照片!"));
    fillValid();
    button("Command1")->click();
    // Remembered here because after 新增 the form gives the number of the next hire, while the later
    // counts still ask for this one.
    const QString number = form->provisionalNumber();
    dialogs().answerFile(file);
    button("comImage_0")->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工录用照片")), 0) << "搜索 stores nothing";
    // Pressed twice on purpose: saving again must replace or keep the stored photo, not add a
    // second row for the same number.
    button("comImage_1")->click();
    button("comImage_1")->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工录用照片 WHERE 工号 = ?"), {number}), 1);

    // The next hire does not inherit the chosen picture.
    button("Command20")->click();
    fillValid(QStringLiteral("P0006"));
    type("txtID", QStringLiteral("110101199103074512"));
    button("Command1")->click();
    button("comImage_1")->click();
    // The total is still 1. Had the chosen file survived 新增, this press would have stored it under
    // the second hire's number.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工录用照片")), 1);

    button("comImage_2")->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工录用照片 WHERE 工号 = ?"), {number}), 1)
        << "删除 acts on the hire shown";
}

TEST_F(HireScreen, DocumentTypeDecidesTheNumberCheck)
{
    open(true);
    fillValid();
    auto* list = w<QListWidget>("List1");
    const QList<QListWidgetItem*> passport = list->findItems(QStringLiteral("护照"), Qt::MatchExactly);
    // Guards front() below, which must not be called on an empty list.
    ASSERT_EQ(passport.size(), 1);
    emit list->itemClicked(passport.front());
    EXPECT_EQ(w<QLineEdit>("Text36")->text(), QStringLiteral("护照"));
    EXPECT_TRUE(w<QCheckBox>("Check11")->isChecked());
    // Five characters would not do as an identity card number; with 护照 chosen the same box takes
    // them. Choosing the passport also ticks Check11, and the save stores that as 外籍 = 1.
    type("txtID", QStringLiteral("E1234"));
    button("Command1")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("新增成功！"));
    EXPECT_EQ(value(QStringLiteral("SELECT 证件名 FROM 员工档案Temp")).toString(), QStringLiteral("护照"));
    EXPECT_EQ(value(QStringLiteral("SELECT 外籍 FROM 员工档案Temp")).toInt(), 1);
}

}  // namespace
