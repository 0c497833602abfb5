// frm招聘员工信息 and frm招聘人员岗位编辑 driven offscreen by objectName: the list, showing and saving a
// candidate, the review pane, the sub-record panes, the lookup pane and the photo.
#include "HiringFixture.h"

#include "hiring/screens/RecruitmentScreen.h"

#include "platform/Connections.h"
#include "platform/screens/FlexGrid.h"
#include "shell/MenuCommands.h"
#include "staff/screens/SubRecordTab.h"
#include "support/AccessKeys.h"
#include "support/BoxHints.h"
#include "shell/ClerkUser.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace Recruitment;

namespace {

class RegisterScreen : public HiringTest {
public:
    void SetUp() override
    {
        HiringTest::SetUp();
        // The order of insertion matters. Sorted as text, these numbers come out as 10, 2, 9, just
        // as they are inserted; the list is expected to show 2, 9, 10, so neither text order nor
        // insertion order can pass for the right one.
        for (const auto& [no, name] : {std::pair{"10", "十号"}, std::pair{"2", "二号"}, std::pair{"9", "九号"}}) {
            CandidateFields f;
            // Every column gets an empty value first, so the record handed to InsertCandidate() is
            // complete; the lines below then replace the few that the tests look at.
            for (const CandidateColumn& c : CandidateColumns())
                f.insert(c.name, QString());
            f.insert(QStringLiteral("工号"), QString::fromUtf8(no));
            f.insert(QStringLiteral("姓名"), QString::fromUtf8(name));
            f.insert(QStringLiteral("性别"), QStringLiteral("女"));
            // Chosen to differ from the blank form, where chWH is ticked, so that showing a
            // candidate visibly moves the tick to chYH.
            f.insert(QStringLiteral("婚姻状况"), QStringLiteral("已婚"));
            f.insert(QStringLiteral("员工类别"), QStringLiteral("正式工"));
            f.insert(QStringLiteral("籍贯"), QStringLiteral("上海"));
            InsertCandidate(db(), CurrentClerkUser(), f, now());
        }
    }
    void TearDown() override
    {
        form.reset();
        HiringTest::TearDown();
    }
    // Leaves the form with no candidate shown. A test that changes the tables directly and wants
    // the form to load the change does so before this call or before show().
    void open()
    {
        form = std::make_unique<frm招聘员工信息>();
        form->show();
    }
    template <class T = QWidget>
    T* w(const char* name) const
    {
        T* x = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(x, nullptr) << name;
        return x;
    }
    FlexGrid* list() const { return w<FlexGrid>("MSFlexGrid1"); }
    // Clicks the list row of the candidate.
    void show(const QString& number)
    {
        // Row 0 is the heading and column 2 holds the number. Both steps are needed: setRow()
        // alone moves the current row without showing the candidate, a difference that some tests
        // below rely on.
        for (int r = 1; r < list()->Rows(); ++r)
            if (list()->TextMatrix(r, 2) == number) {
                list()->setRow(r);
                form->MSFlexGrid1_Click();
                return;
            }
        ADD_FAILURE() << "not listed: " << number.toStdString();
    }
    SubRecordTab* pane(const char* grid) const
    {
        // The pane has no name to look for, so it is found from its grid by climbing the parents
        // to the first SubRecordTab. The result is null when the grid is missing or sits in no
        // pane.
        for (QWidget* p = w<FlexGrid>(grid); p; p = p->parentWidget())
            if (auto* tab = dynamic_cast<SubRecordTab*>(p))
                return tab;
        return nullptr;
    }
    QString name(const QString& number)
    {
        // Reads the stored name, never the box, so a test can tell what was saved from what is
        // just typed.
        return value(QStringLiteral("SELECT 姓名 FROM 招聘人员信息 WHERE 工号 = ?"), {number}).toString();
    }
    std::unique_ptr<frm招聘员工信息> form;
};

TEST_F(RegisterScreen, OpensWithTheListByLengthAndNothingShown)
{
    open();
    // Four rows are the heading and the three candidates from SetUp().
    ASSERT_EQ(list()->Rows(), 4);
    EXPECT_EQ(list()->TextMatrix(1, 2), QStringLiteral("2"));
    EXPECT_EQ(list()->TextMatrix(2, 2), QStringLiteral("9"));
    EXPECT_EQ(list()->TextMatrix(3, 2), QStringLiteral("10"));
    EXPECT_EQ(list()->TextMatrix(1, 1), QStringLiteral("未审核"));
    EXPECT_FALSE(w<QLineEdit>("txtNumber")->isEnabled());
    EXPECT_FALSE(w<QPushButton>("comRG")->isEnabled());
    EXPECT_FALSE(w<QPushButton>("comSH")->isEnabled());
    EXPECT_TRUE(w<QWidget>("Frame8")->isHidden());
    EXPECT_TRUE(w<QWidget>("Frame4")->isHidden());
    EXPECT_EQ(w<QComboBox>("cobJG")->currentIndex(), -1);
    EXPECT_EQ(w<QComboBox>("cobLB")->count(), 2);
    EXPECT_TRUE(w<QCheckBox>("chWH")->isChecked());
    // It fits the main window's area at 1024 x 768.
    EXPECT_LE(form->minimumSizeHint().width(), 1000);
    EXPECT_LE(form->minimumSizeHint().height(), 660);
    // 确定 with nobody shown writes nothing.
    form->comSave_Click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("没有可以编辑的信息,请重新选择或新增项目!"));
    EXPECT_TRUE(dialogs().messages().size() == 1);
}

TEST_F(RegisterScreen, ShowingACandidateFillsThePagesAndLocksTheNumber)
{
    open();
    show(QStringLiteral("9"));
    EXPECT_EQ(w<QLineEdit>("txtNumber")->text(), QStringLiteral("9"));
    EXPECT_FALSE(w<QLineEdit>("txtNumber")->isEnabled());
    EXPECT_EQ(w<QLineEdit>("txtName")->text(), QStringLiteral("九号"));
    EXPECT_TRUE(w<QRadioButton>("optWomen")->isChecked());
    EXPECT_TRUE(w<QCheckBox>("chYH")->isChecked());
    EXPECT_FALSE(w<QCheckBox>("chWH")->isChecked());
    EXPECT_EQ(w<QComboBox>("cobJG")->currentText(), QStringLiteral("上海"));
    EXPECT_EQ(w<QLabel>("laNumber")->text(), QStringLiteral("九号"));
    EXPECT_TRUE(w<QPushButton>("comRG")->isEnabled());
    // The marital pair: a click on the ticked box ticks the other.
    w<QCheckBox>("chYH")->click();
    EXPECT_TRUE(w<QCheckBox>("chWH")->isChecked());
    EXPECT_FALSE(w<QCheckBox>("chYH")->isChecked());
}

TEST_F(RegisterScreen, ABrowseSaveWritesTheCandidateShownNeverAnother)
{
    open();
    show(QStringLiteral("9"));
    w<QLineEdit>("txtName")->setText(QStringLiteral("九号改"));
    // Candidate 9 is shown while the current row belongs to 2. The save must go by the candidate
    // shown; going by the row would write 九号改 into the record of 2.
    list()->setRow(1);  // the row of 2, not clicked
    form->comSave_Click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("保存完毕!"));
    EXPECT_EQ(name(QStringLiteral("9")), QStringLiteral("九号改"));
    EXPECT_EQ(name(QStringLiteral("2")), QStringLiteral("二号"));
    // Saved elsewhere meanwhile, within the same tick of the clock: refused, what is typed stays.
    db().exec(QStringLiteral("UPDATE 招聘人员信息 SET 姓名 = '别处' WHERE 工号 = '9'"));
    w<QLineEdit>("txtName")->setText(QStringLiteral("九号再改"));
    form->comSave_Click();
    EXPECT_EQ(dialogs().lastMessage(), kChangedElsewhere);
    EXPECT_EQ(name(QStringLiteral("9")), QStringLiteral("别处"));
    EXPECT_EQ(w<QLineEdit>("txtName")->text(), QStringLiteral("九号再改"));
}

TEST_F(RegisterScreen, ANewCandidateIsSavedAndThenShown)
{
    open();
    form->comAdd_Click();
    EXPECT_EQ(w<QPushButton>("comAdd")->text(), QStringLiteral("取消"));
    EXPECT_TRUE(w<QLineEdit>("txtNumber")->isEnabled());
    // Number 2 already belongs to a candidate. Each refusal below leaves the form in new mode with
    // the typed text intact, so the next attempt corrects one box and saves again.
    w<QLineEdit>("txtNumber")->setText(QStringLiteral("2"));
    // With no name typed yet, the label follows the number box; for a stored candidate it shows
    // the name.
    EXPECT_EQ(w<QLabel>("laNumber")->text(), QStringLiteral("2"));
    w<QLineEdit>("txtName")->setText(QStringLiteral("新人"));
    w<QComboBox>("cobLB")->setCurrentIndex(0);
    form->comSave_Click();
    EXPECT_EQ(dialogs().lastMessage(), kDuplicateNumber);
    EXPECT_EQ(dialogs().shown().back().icon, MsgIcon::Critical);
    // H001 is free among the candidates but is a staff number, so it gets a refusal of its own.
    w<QLineEdit>("txtNumber")->setText(QStringLiteral("H001"));
    form->comSave_Click();
    EXPECT_EQ(dialogs().lastMessage(), kNumberIsStaff);
    w<QLineEdit>("txtNumber")->setText(QStringLiteral("N1"));
    w<QLineEdit>("txtBirth")->setText(QStringLiteral("1990-13-01"));
    form->comSave_Click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("出生日期输入不正确,请重新输入!"));
    w<QLineEdit>("txtBirth")->setText(QStringLiteral("1990-12-01"));
    dialogs().clear();
    form->comSave_Click();
    // A new candidate is saved without a message, unlike an edit, which reports 保存完毕!. The list is
    // cleared just before, so the earlier refusals do not count.
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
    EXPECT_EQ(name(QStringLiteral("N1")), QStringLiteral("新人"));
    EXPECT_EQ(form->shownCandidate(), QStringLiteral("N1"));
    EXPECT_FALSE(form->inNewMode());
    EXPECT_FALSE(w<QLineEdit>("txtNumber")->isEnabled());
    // The heading, the three candidates from SetUp() and N1.
    EXPECT_EQ(list()->Rows(), 5);
    // The panes take his rows now.
    EXPECT_TRUE(pane("MSFlexGrid4")->hasOwner());
}

TEST_F(RegisterScreen, DeleteAsksAndTakesTheCandidateOfTheCurrentRow)
{
    open();
    show(QStringLiteral("9"));
    Application a{QStringLiteral("9"), QStringLiteral("P0002"), true, QDate(2024, 7, 1), {}, {}};
    // Gives 9 a live application, which blocks the deletion outright.
    AddApplication(db(), CurrentClerkUser(), a, now());
    form->comDel_Click();
    EXPECT_EQ(dialogs().lastMessage(), LiveApplicationRefusal(QStringLiteral("9")));
    // Moves to candidate 2 while 9 is still shown. Deleting goes by the current row, whereas
    // saving goes by the candidate shown.
    list()->setRow(1);
    dialogs().answer(MsgResult::No);
    form->comDel_Click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 招聘人员信息 WHERE 工号 = '2'")), 1);
    // The No above served a single question. This call sets no reply, and the deletion goes
    // through.
    form->comDel_Click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("删除成功!"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 招聘人员信息 WHERE 工号 = '2'")), 0);
    // After a deletion nobody is shown, even though the candidate on the page was 9 and the one
    // deleted was 2.
    EXPECT_TRUE(form->shownCandidate().isEmpty());
    EXPECT_EQ(list()->Rows(), 3);
}

TEST_F(RegisterScreen, ThePostDialogRecordsAFreePost)
{
    open();
    show(QStringLiteral("9"));
    bool driven = false;
    // comRG_Click() does not return until its modal dialog closes, so the test cannot go on after
    // it to fill the dialog. A zero timer set beforehand fires inside the dialog's own event loop
    // and does the work there.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = dynamic_cast<frm招聘人员岗位编辑*>(modal);
        if (!dialog) {
            // Some other modal window would block comRG_Click() for good, so it is closed, and
            // driven stays false to fail the test afterwards.
            if (modal)
                modal->close();
            return;
        }
        driven = true;
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("txtNumber"))->text(), QStringLiteral("9 "));
        dialog->cmdSave_Click();
        EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择部门信息!"));
        auto* tree = dialog->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
        QTreeWidgetItem* d01 = tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
        // EXPECT and not ASSERT: leaving the lambda early would keep the dialog open, and the call
        // that opened it would never return.
        EXPECT_NE(d01, nullptr);
        dialog->TreeView1_NodeClick(d01);
        auto* posts = dialog->findChild<QComboBox*>(QStringLiteral("Combo1"));
        EXPECT_EQ(posts->count(), 3);
        EXPECT_EQ(posts->itemText(0), QStringLiteral("文员(无)"));
        dialog->cmdSave_Click();
        EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择岗位信息!"));
        // An entry's text includes the holder, as in 文员(无), so the post is found by the code kept
        // in the item's data.
        posts->setCurrentIndex(posts->findData(QStringLiteral("P0002")));
        dialog->findChild<QDateEdit*>(QStringLiteral("dtpIn"))->setDate(QDate(2024, 7, 1));
        dialog->cmdSave_Click();
        // A save that succeeds closes the dialog. If it was refused, the dialog is rejected here
        // so that comRG_Click() can return and the checks below can report the failure.
        if (dialog->isVisible())
            dialog->reject();
    });
    form->comRG_Click();
    EXPECT_TRUE(driven);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("员工岗位设置成功!"));
    EXPECT_EQ(w<QPlainTextEdit>("Text1")->toPlainText(), QStringLiteral("人事部-文员(主要)\n"));
    EXPECT_EQ(value(QStringLiteral("SELECT 入职日期 FROM 招聘岗位员工new WHERE 员工代号 = '9'")).toDate(), QDate(2024, 7, 1));
}

// The department tree opens inside the post dialog, which gives its room back once a department is chosen.
TEST_F(RegisterScreen, ThePostDialogShrinksBackWhenItsTreeCloses)
{
    frm招聘人员岗位编辑 dialog;
    // CandidateNo has to be set before Form_Load(), which is called by hand because the dialog is
    // created here without the register form.
    dialog.CandidateNo = QStringLiteral("9");
    dialog.Form_Load();
    dialog.show();
    // Lets the layout settle, so the height taken next is the real closed height that the last
    // check compares against.
    QApplication::processEvents();
    const int closed = dialog.height();
    auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
    QTest::mouseClick(dialog.findChild<QToolButton*>(QStringLiteral("comOK")), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(tree->isVisible());
    // The dialog must grow by at least the tree's minimum height: closed at 300 pixels with a tree
    // of at least 150, it has to reach 450. Otherwise the tree would squeeze the other boxes.
    EXPECT_GE(dialog.height(), closed + tree->minimumHeight());
    ASSERT_GT(tree->topLevelItemCount(), 0);
    dialog.TreeView1_NodeClick(tree->topLevelItem(0));
    QApplication::processEvents();
    EXPECT_FALSE(tree->isVisible());
    EXPECT_EQ(dialog.height(), closed);
}

TEST_F(RegisterScreen, TheReviewPanePassesTheCandidateAsStored)
{
    // Added for 9 alone, so that candidate 2 can show the refusal for someone who has no post yet.
    AddApplication(db(), CurrentClerkUser(), Application{QStringLiteral("9"), QStringLiteral("P0002"), true, QDate(2024, 7, 1), {}, {}}, now());
    open();
    show(QStringLiteral("2"));
    form->comSH_Click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("员工还未入岗,不能进行审核!"));
    show(QStringLiteral("9"));
    form->comSH_Click();
    ASSERT_FALSE(w<QWidget>("Frame8")->isHidden());
    EXPECT_EQ(w<QLineEdit>("txtSH_GWMC")->text(), QStringLiteral("文员"));
    EXPECT_EQ(w<QLineEdit>("txtSH_GWFL")->text(), QStringLiteral("管理"));
    // The card number is asked for just when the candidate passes: the box is hidden until Option1
    // is checked, and a pass with the box empty is refused.
    EXPECT_TRUE(w<QLineEdit>("txtSH_YGKH")->isHidden());
    w<QRadioButton>("Option1")->setChecked(true);
    EXPECT_FALSE(w<QLineEdit>("txtSH_YGKH")->isHidden());
    form->comSH_Save_Click();
    EXPECT_EQ(dialogs().lastMessage(), kCardRequired);
    w<QLineEdit>("txtSH_YGKH")->setText(QStringLiteral("88"));
    // Unsaved edits are saved first.
    w<QLineEdit>("txtName")->setText(QStringLiteral("未保存"));
    form->comSH_Save_Click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("该员工的信息已修改但尚未保存，请先保存后再审核！"));
    // Typing the stored name back is enough to lift the refusal, with no save in between. The
    // check therefore compares the boxes with the stored record and does not remember that
    // something was once typed.
    w<QLineEdit>("txtName")->setText(QStringLiteral("九号"));
    form->comSH_Save_Click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("审核成功,员工数据已经进入人事员工档案中!"));
    EXPECT_EQ(value(QStringLiteral("SELECT 员工卡号 FROM 员工档案 WHERE 工号 = '9'")).toString(), QStringLiteral("88"));
    // A candidate who passed leaves the list, so the heading and two candidates remain.
    EXPECT_EQ(list()->Rows(), 3);
    EXPECT_TRUE(w<QWidget>("Frame8")->isHidden());
}

// A candidate with the ID number of an employee who has left: passing him asks first, naming that
// employee and his leave date; No makes no record.
TEST_F(RegisterScreen, PassingAFormerEmployeeAsksFirst)
{
    const QString id = QStringLiteral("110101198501011234");
    employee(QStringLiteral("X1"), QStringLiteral("旧甲"), id, QDate(2022, 12, 31));
    // Done before the form opens, so the candidate is loaded with this number and does not count
    // as changed elsewhere when the review is saved.
    db().exec(QStringLiteral("UPDATE 招聘人员信息 SET 身份证号码 = ? WHERE 工号 = '9'"), {id});
    AddApplication(db(), CurrentClerkUser(), Application{QStringLiteral("9"), QStringLiteral("P0002"), true, QDate(2024, 7, 1), {}, {}}, now());
    open();
    show(QStringLiteral("9"));
    form->comSH_Click();
    w<QRadioButton>("Option1")->setChecked(true);
    w<QLineEdit>("txtSH_YGKH")->setText(QStringLiteral("88"));
    const QString question = QStringLiteral("该身份证号码属于已离职员工X1 旧甲（离职日期：2022-12-31）。\n是否仍要为其新建员工档案？");
    dialogs().clear();
    dialogs().answer(MsgResult::No);
    form->comSH_Save_Click();
    EXPECT_EQ(dialogs().messages(), QStringList{question});
    // Checked before the second try, because the count of 1 at the end would not show which of the
    // two answers made the record.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = '9'")).toInt(), 0);
    dialogs().clear();
    dialogs().answer(MsgResult::Yes);
    // Nothing is filled in again: after a No the review pane keeps the chosen result and the card
    // number.
    form->comSH_Save_Click();
    // The extra parentheses are needed because the preprocessor would take the comma inside the
    // braces as separating macro arguments.
    EXPECT_EQ(dialogs().messages(), (QStringList{question, QStringLiteral("审核成功,员工数据已经进入人事员工档案中!")}));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = '9'")).toInt(), 1);
}

TEST_F(RegisterScreen, ShowingAnotherCandidateClosesTheReviewPaneAndARefusalStaysListed)
{
    AddApplication(db(), CurrentClerkUser(), Application{QStringLiteral("9"), QStringLiteral("P0002"), true, QDate(2024, 7, 1), {}, {}}, now());
    open();
    show(QStringLiteral("9"));
    form->comSH_Click();
    // Option1 is not checked first, so the pane saves its default result, a refusal. Candidate 9
    // then stays in the list with the new state, at row 2 of the order 2, 9, 10, and the pane
    // stays open until another candidate is shown.
    form->comSH_Save_Click();  // 未通过审核
    EXPECT_FALSE(w<QWidget>("Frame8")->isHidden());
    EXPECT_EQ(list()->TextMatrix(2, 1), QStringLiteral("未通过审核"));
    show(QStringLiteral("2"));
    EXPECT_TRUE(w<QWidget>("Frame8")->isHidden());
}

// Each pane's buttons say why they cannot act: no candidate (so no staff number) yet, or no row chosen.
TEST_F(RegisterScreen, SubRecordPanesSayWhyWithoutACandidateOrARow)
{
    // One row in each pane's table, so that once 9 is shown the refusal to delete comes from no
    // row being chosen and not from an empty list.
    db().exec(QStringLiteral("INSERT INTO 工作经历new (工号, 工作时间) VALUES ('9', '2010-2015')"));
    db().exec(QStringLiteral("INSERT INTO 社会关系new (工号, 姓名) VALUES ('9', '李父')"));
    db().exec(QStringLiteral("INSERT INTO 教育经历new (工号, 学习时间) VALUES ('9', '2000-2004')"));
    struct Case {
        const char* prefix;
        const char* noNumber;
    };
    const Case cases[] = {{"J", "员工工号为空,不能填写社会关系信息!"},
                          {"Y", "员工工号为空,不能填写教育经历信息!"},
                          {"G", "员工工号为空,不能填写工作经历信息!"}};
    open();
    // Builds the button's name from the pane's letter and the action, so "J" and "Add" give
    // comJAdd. The messages are cleared first, so the one returned belongs to this press, and the
    // button has to be enabled, since the panes explain a refusal in words instead of greying out.
    const auto press = [this](const char* prefix, const char* what) {
        dialogs().clear();
        auto* b = w<QPushButton>(qPrintable(QStringLiteral("com%1%2").arg(QLatin1String(prefix), QLatin1String(what))));
        EXPECT_TRUE(!b->isHidden() && b->isEnabled()) << prefix << what;
        b->click();
        return dialogs().lastMessage();
    };
    for (const Case& c : cases) {
        EXPECT_EQ(press(c.prefix, "Add"), QString::fromUtf8(c.noNumber)) << c.prefix;
        EXPECT_EQ(press(c.prefix, "Save"), QStringLiteral("没有可以编辑的员工信息,请重新选择员工信息!")) << c.prefix;
        EXPECT_EQ(press(c.prefix, "Del"), QStringLiteral("没有可以删除的信息,请重新选择!")) << c.prefix;
    }
    show(QStringLiteral("9"));
    // With a candidate shown, the delete still needs a chosen row. The single message shows that
    // the pane refuses before it asks for confirmation.
    for (const Case& c : cases) {
        EXPECT_EQ(press(c.prefix, "Del"), QStringLiteral("没有可以删除的信息,请重新选择!")) << c.prefix;
        EXPECT_EQ(dialogs().messages().size(), 1) << "no question before the refusal";
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 社会关系new")), 1);
}

// A pane's mode is the add button's caption: only the add button and a done insert change it. Each step
// of the table runs on each pane, in order, and leaves the caption, the first box and the list as given.
TEST_F(RegisterScreen, EachPaneChangesModeOnlyByItsAddButtonAndAnInsert)
{
    const struct {
        const char* grid;
        const char* prefix;
        const char* box;
        const char* table;
        const char* column;
        const char* what;
    } panes[] = {{"MSFlexGrid2", "J", "txtJName", "社会关系new", "姓名", "社会关系"},
                 {"MSFlexGrid3", "Y", "txtYTime", "教育经历new", "学习时间", "教育经历"},
                 {"MSFlexGrid4", "G", "txtGTime", "工作经历new", "工作时间", "工作经历"}};
    const QString edit = QStringLiteral("新增");
    const QString adding = QStringLiteral("取消");
    for (const auto& p : panes) {
        SCOPED_TRACE(p.grid);
        // A row for candidate 2, needed by the step that opens a list with rows. Table and column
        // names cannot be bound as SQL parameters, so they are put into the text from the table
        // above.
        db().exec(QStringLiteral("INSERT INTO %1 (工号, %2) VALUES ('2', '二号的行')")
                      .arg(QString::fromUtf8(p.table), QString::fromUtf8(p.column)));
        open();
        SubRecordTab* tab = pane(p.grid);
        ASSERT_NE(tab, nullptr);
        auto* box = w<QLineEdit>(p.box);
        auto* add = w<QPushButton>(qPrintable(QStringLiteral("com%1Add").arg(QLatin1String(p.prefix))));
        const QString what = QString::fromUtf8(p.what);
        // Leaves out the heading row, so the numbers in the steps are plain record counts.
        const auto rows = [&] { return tab->grid()->Rows() - 1; };
        // Counts candidate 9's rows that hold the given text in the pane's first field.
        const auto stored = [&](const QString& v) {
            return count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE 工号 = '9' AND %2 = ?")
                             .arg(QString::fromUtf8(p.table), QString::fromUtf8(p.column)),
                         {v});
        };
        // The steps form one sequence. Clicking a row in add mode loads its values, so the save
        // that follows inserts a copy and the list goes from 1 row to 2. The two deletes then take
        // it to 1 and 0; they leave the box as it was and do not touch the mode. That is why "open
        // with rows" still shows 取消: the mode is carried over from candidate 9 to candidate 2.
        const struct Step {
            const char* name;
            std::function<void()> act;
            QString caption;
            QString box;
            int rows;
            QString said;
        } steps[] = {
            {"open empty", [&] { show(QStringLiteral("9")); }, edit, {}, 0, {}},
            {"add", [&] { tab->addClicked(); }, adding, {}, 0, {}},
            {"insert", [&] { box->setText(QStringLiteral("甲")); tab->saveClicked(); }, edit, {}, 1, what + QStringLiteral("新增成功!")},
            {"click", [&] { tab->rowClicked(1); }, edit, QStringLiteral("甲"), 1, {}},
            {"update", [&] { box->setText(QStringLiteral("甲改")); tab->saveClicked(); }, edit, QStringLiteral("甲改"), 1,
             what + QStringLiteral("修改成功!")},
            {"update again", [&] { box->setText(QStringLiteral("甲再改")); tab->saveClicked(); }, edit,
             QStringLiteral("甲再改"), 1, what + QStringLiteral("修改成功!")},
            {"click in add mode", [&] { tab->addClicked(); tab->rowClicked(1); }, adding, QStringLiteral("甲再改"), 1, {}},
            {"insert the loaded row", [&] { tab->saveClicked(); }, edit, {}, 2, what + QStringLiteral("新增成功!")},
            {"delete", [&] { tab->rowClicked(1); box->setText(QStringLiteral("留")); tab->deleteClicked(); }, edit,
             QStringLiteral("留"), 1, QStringLiteral("删除成功!")},
            {"delete the last row in add mode", [&] { tab->addClicked(); tab->rowClicked(1); tab->deleteClicked(); },
             adding, QStringLiteral("甲再改"), 0, QStringLiteral("删除成功!")},
            {"open with rows", [&] { show(QStringLiteral("2")); }, adding, {}, 1, {}},
            {"back to edit", [&] { tab->addClicked(); }, edit, {}, 1, {}},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.name);
            // Cleared before each step, so a step with an empty expected text proves that it said
            // nothing.
            dialogs().clear();
            s.act();
            EXPECT_EQ(add->text(), s.caption);
            // The caption and the flag must agree at each step, because the save reads the mode
            // while the user sees just the caption.
            EXPECT_EQ(tab->inAddMode(), s.caption == adding);
            EXPECT_EQ(box->text(), s.box);
            EXPECT_EQ(rows(), s.rows);
            EXPECT_EQ(dialogs().lastMessage(), s.said);
        }
        EXPECT_EQ(stored(QStringLiteral("甲再改")), 0);
        // The row of candidate 2 outlives the inserts and deletes made for candidate 9, so the
        // pane touched nobody else's records.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE 工号 = ?").arg(QString::fromUtf8(p.table)), {"2"}), 1);
        // The next pane starts with a new form, in edit mode and with no candidate shown.
        form.reset();
    }
}

TEST_F(RegisterScreen, SubRecordPanesUseWideIdsAndReportRowsGone)
{
    // 40000 is above 32767, the largest signed 16-bit number, so an ID squeezed into a short
    // integer would miss its row.
    db().exec(QStringLiteral("INSERT INTO 工作经历new (ID, 工号, 工作时间, 公司名称) VALUES (40000, '9', '2010-2015', '甲公司')"));
    db().exec(QStringLiteral("INSERT INTO 工作经历new (ID, 工号, 工作时间, 公司名称) VALUES (40001, '9', '2016-2018', '乙公司')"));
    open();
    SubRecordTab* work = pane("MSFlexGrid4");
    ASSERT_NE(work, nullptr);
    EXPECT_FALSE(work->hasOwner());
    show(QStringLiteral("9"));
    ASSERT_EQ(work->grid()->Rows(), 3);
    EXPECT_EQ(work->grid()->TextMatrix(1, 1), QStringLiteral("2010-2015"));
    EXPECT_EQ(work->grid()->TextMatrix(1, 6), QStringLiteral("40000"));
    // The ID travels in column 6 with a width of 0: the pane needs it to find the row again, and
    // the user does not see it.
    EXPECT_EQ(work->grid()->ColWidth(6), 0);
    work->rowClicked(1);
    w<QLineEdit>("txtGTime")->setText(QStringLiteral("2010-2016"));
    work->saveClicked();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("工作经历修改成功!"));
    EXPECT_EQ(value(QStringLiteral("SELECT 工作时间 FROM 工作经历new WHERE ID = 40000")).toString(), QStringLiteral("2010-2016"));
    EXPECT_EQ(value(QStringLiteral("SELECT CzyDH FROM 工作经历new WHERE ID = 40000")).toString(), QStringLiteral("H001"));
    work->rowClicked(2);
    // Removes the row behind the pane's back after it was loaded, so the save finds nothing to
    // update and has to say so instead of reporting success.
    db().exec(QStringLiteral("DELETE FROM 工作经历new WHERE ID = 40001"));
    work->saveClicked();
    EXPECT_EQ(dialogs().lastMessage(), SubRecords::kRowGone);
    work->rowClicked(1);
    work->deleteClicked();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("删除成功!"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 工作经历new WHERE 工号 = '9'")), 0);
    // Without a row chosen the save has nothing to change; an insert with nothing typed is refused.
    if (work->inAddMode())
        work->addClicked();
    work->saveClicked();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("没有可以编辑的工作经历信息,请重新选择或新增信息!"));
    // The same save button now gives a different refusal: in edit mode it lacks a row, in add mode
    // it lacks text.
    work->addClicked();
    work->saveClicked();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("无新增信息,请重新输入!"));
    // Each pane says what it did.
    w<QLineEdit>("txtGTime")->setText(QStringLiteral("2019"));
    work->saveClicked();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("工作经历新增成功!"));
    SubRecordTab* relations = pane("MSFlexGrid2");
    ASSERT_NE(relations, nullptr);
    EXPECT_FALSE(relations->inAddMode());  // an empty list opens in edit mode too
    relations->addClicked();
    w<QLineEdit>("txtJName")->setText(QStringLiteral("李父"));
    relations->saveClicked();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("社会关系新增成功!"));
    SubRecordTab* education = pane("MSFlexGrid3");
    ASSERT_NE(education, nullptr);
    education->addClicked();
    w<QLineEdit>("txtYTime")->setText(QStringLiteral("2000-2004"));
    education->saveClicked();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("教育经历新增成功!"));

    // A row without its first field cannot be loaded; the pane says so and the boxes stay.
    db().exec(QStringLiteral("INSERT INTO 工作经历new (工号, 公司名称) VALUES ('9', '丙公司')"));
    work->reload();
    // The row is looked for by its empty first column, so the test does not depend on where the
    // reload lists it.
    int blank = 0;
    for (int r = 1; r < work->grid()->Rows(); ++r)
        if (work->grid()->TextMatrix(r, 1).isEmpty())
            blank = r;
    ASSERT_GT(blank, 0);
    // Typed before the click so that a load which failed halfway would be seen to have wiped or
    // replaced it.
    w<QLineEdit>("txtGName")->setText(QStringLiteral("在输入"));
    work->rowClicked(blank);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("没有可以编辑的信息,请重新设置!"));
    EXPECT_EQ(w<QLineEdit>("txtGName")->text(), QStringLiteral("在输入"));
    EXPECT_FALSE(work->heldRow().has_value());
}

TEST_F(RegisterScreen, TheLookupPaneAddsAndDeletesValuesWithApostrophes)
{
    open();
    show(QStringLiteral("9"));
    // Index 0 opens the values of 籍贯, the list behind cobJG. Its one value, 上海, is also the one
    // that candidate 9 has chosen.
    form->labEdit_Click(0);
    ASSERT_FALSE(w<QWidget>("Frame4")->isHidden());
    auto* values = w<QListWidget>("List1");
    EXPECT_EQ(values->count(), 1);
    form->comAdd_B_Click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("上传信息为空!"));
    w<QLineEdit>("txtAdd")->setText(QStringLiteral("上海"));
    form->comAdd_B_Click();
    EXPECT_EQ(dialogs().lastMessage(), kLookupDuplicate);
    // An apostrophe would end a quoted SQL text early, so both the insert and the delete have to
    // cope with values that contain one.
    w<QLineEdit>("txtAdd")->setText(QStringLiteral("O'Hare"));
    form->comAdd_B_Click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("上传完毕!"));
    // Adding a value also refills the combo box on the page. A refill normally loses the
    // selection, so the next check makes sure that it is put back.
    EXPECT_EQ(w<QComboBox>("cobJG")->count(), 2);
    // The candidate's chosen value stays chosen.
    EXPECT_EQ(w<QComboBox>("cobJG")->currentText(), QStringLiteral("上海"));
    w<QCheckBox>("chAdd")->setChecked(false);
    EXPECT_FALSE(w<QPushButton>("comAdd_B")->isEnabled());
    // List rows count from 0 and there is no heading, so this is the second of the two values.
    values->setCurrentRow(1);
    form->comDel_B_Click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 编辑列表信息 WHERE Index_Text = '籍贯'")), 1);
    EXPECT_EQ(values->count(), 1);
    // An index without a list behind it is ignored, and the pane keeps the values it was showing.
    form->labEdit_Click(3);  // no such link
    EXPECT_EQ(values->count(), 1);
}

TEST_F(RegisterScreen, ThePhotoIsChosenStoredFromMemoryAndForgottenForAnotherCandidate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("face.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path));
    open();
    show(QStringLiteral("9"));
    // The index picks the action: 0 chooses a file, 1 stores it and 2 deletes the stored photo.
    // Storing before choosing is refused with a hint.
    form->comImage_Click(1);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("没有选择新的照片，请先点击“搜索”选择照片！"));
    dialogs().answerFile(path);
    form->comImage_Click(0);
    EXPECT_EQ(form->pendingPhotoFile(), path);
    form->comImage_Click(1);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("照片保存成功!"));
    // The extension is stored with its dot, as taken from face.png.
    EXPECT_EQ(value(QStringLiteral("SELECT 扩展名 FROM 员工照片 WHERE 工号 = '9'")).toString(), QStringLiteral(".png"));

    // Chosen again but not stored, so there is a pending picture when the form moves to candidate
    // 2. If it were kept, the next press would store the face of 9 under 2.
    dialogs().answerFile(path);
    form->comImage_Click(0);
    show(QStringLiteral("2"));
    EXPECT_TRUE(form->pendingPhotoFile().isEmpty());
    form->comImage_Click(1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工照片 WHERE 工号 = '2'")), 0);
    form->comImage_Click(2);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("没有您可以删除的任何图片"));
    // Back to 9, whose photo was stored above and was not affected by the delete tried for
    // candidate 2.
    show(QStringLiteral("9"));
    form->comImage_Click(2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工照片 WHERE 工号 = '9'")), 0);
}

// Hints in empty boxes speak Chinese: a date box shows the form of a date, never "YYYY-MM-DD".
TEST_F(RegisterScreen, EmptyBoxesHintInChinese)
{
    open();
    EXPECT_EQ(w<QLineEdit>("txtBirth")->placeholderText(), QStringLiteral("年-月-日"));
    EXPECT_EQ(w<QLineEdit>("txtRZ_Date")->placeholderText(), QStringLiteral("年-月-日"));
    // No box of the screen hints in English.
    const BoxHints hints = HintsOf(form.get());
    EXPECT_TRUE(hints.latin.isEmpty()) << hints.latin.join('\n').toStdString();
    // The two date hints are those of txtBirth and txtRZ_Date; a further date box on the form
    // would change this number.
    EXPECT_EQ(hints.dateHints, 2);
}

// The edit pane's save, delete and close each answer their own Alt key.
TEST_F(RegisterScreen, LookupPaneButtonsHaveDistinctAccessKeys)
{
    open();
    // An empty list means that no two controls share an Alt key. Qt does not press either button
    // when a key is shared but moves the focus between them.
    EXPECT_EQ(SharedAccessKeys(form.get()), QStringList());
    EXPECT_EQ(w<QPushButton>("comClose_B")->text(), QStringLiteral("退出(&E)"));
}

TEST_F(RegisterScreen, IsRegisteredUnderItsOwnName)
{
    // Registration comes first, since the menu finds the screen by this name. The command opens
    // the screen's default instance and not the fixture's form, which stays null here, so
    // TearDown() would not close it and the test has to.
    RegisterRecruitmentScreens();
    ASSERT_TRUE(HasMenuCommand(QStringLiteral("frm招聘员工信息")));
    ASSERT_TRUE(RunMenuCommand(QStringLiteral("frm招聘员工信息")));
    ASSERT_TRUE(IsLoaded<frm招聘员工信息>());
    CloseScreen(DefaultInstance<frm招聘员工信息>());
    QApplication::processEvents();
}

}  // namespace
