/*
 * Runs a list-and-editor screen for bonus forms: a filtered list on top, one form's header below
 * it, and its approval trail beside that. 刷新 fills the list, a click on a row reads that form
 * again from the database into the editor, and the buttons save, submit, open the lines or pay
 * out. formId_, number_ and shown_ identify the stored form being edited; shownHeader_ is a text
 * snapshot that reveals unsaved typing. Boxes filled by a chooser show a name while their tag
 * holds the code that is saved. The caption of Command3 is also the mode: 取消 makes the next save
 * create a form.
 */
#include "bonus/screens/BonusScreens.h"
#include "bonus/screens/screen_parts.h"

#include "bonus/BonusPayout.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "bonus/SubjectSource.h"
#include "bonus/screens/AccountTree.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/TabOrder.h"
#include "shell/MenuCommands.h"
#include "shell/screens/TreeHelpers.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"

#include <QColor>
#include <QComboBox>
#include <QSet>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Bonus;
using namespace BonusUi;

namespace {

// Columns of MSFlexGrid1. cId is the hidden form id and has to stay last before kListCols, because
// buildUi has widths only for the ten columns in front of it.
enum ListColumn { cNo, cTitle, cItem, cTotal, cCount, cDate, cBudget, cState, cPaid, cTax, cId, kListCols };

// The catch blocks of this screen end here, so a failed query turns into a message and the screen
// stays open.
void ShowProblem(const std::exception& e)
{
    Dialogs::Message(ProblemText(e), MsgButtons::Ok, MsgIcon::Information);
}

} // namespace

// buildUi comes first because the loading below writes into the widgets it creates. If a load
// throws, the screen still opens with whatever was filled before that. The list of forms is not
// read here but on the first activation.
frm奖金补贴处理::frm奖金补贴处理(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm奖金补贴处理"));
    setWindowTitle(QStringLiteral("奖金补贴处理"));
    buildUi();
    MaximiseOnActivation(this);
    try {
        // This tree and the item list below also serve as lookup tables: 预算部门名称 and 项目名称 search
        // them to turn stored codes into names, so they are filled before the first form row is
        // written.
        FillDepartmentTree(TreeView1, DepartmentTree::Load(MainConnection(), SiblingOrder::DisplayPosition));
        财务科目列表();
        const QDate today = GetServerDate().date();
        // The range starts as the current month so far by the server's clock: on the 17th it runs
        // from the 1st to the 17th.
        Text11[0]->setText(DateText(QDate(today.year(), today.month(), 1)));
        Text11[1]->setText(DateText(today));
        MSFlexGrid3->setRows(0);
        // The tab splits the entry into two cells, the name in column 0 and the code in the hidden
        // column 1.
        for (const auto& [code, name] : BonusItems(MainConnection()))
            MSFlexGrid3->AddItem(name + u'\t' + code);
    } catch (const std::exception& e) {
        ShowProblem(e);
    }
    // Taken outside the try block, so the first 刷新 has a matching snapshot and asks nothing, even
    // when loading failed halfway.
    shownHeader_ = typedHeader();
}

// Creates the widgets from top to bottom and connects the signals at the end, when the pointers
// used by the handlers are set. It has to run once, before any other method of the class.
void frm奖金补贴处理::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    auto* strip = new QHBoxLayout;
    strip->addWidget(new QLabel(QStringLiteral("奖金、补贴等列表"), this));
    strip->addStretch();
    strip->addWidget(new QLabel(QStringLiteral("检索条件："), this));
    // The order must follow FormFilter, since 刷新 casts the index of the checked button to it:
    // checking 审批中, index 2, queries with FormFilter value 2.
    const QStringList filters = {QStringLiteral("默认"), QStringLiteral("未提交审批"), QStringLiteral("审批中"),
                                 QStringLiteral("审批未通过"), QStringLiteral("未发放"), QStringLiteral("已发放")};
    for (int i = 0; i < 6; ++i) {
        Option2[i] = new QRadioButton(filters[i], this);
        Option2[i]->setObjectName(QStringLiteral("Option2(%1)").arg(i));
        strip->addWidget(Option2[i]);
    }
    Option2[0]->setChecked(true);
    Make::OneChoice(this, {Option2[0], Option2[1], Option2[2], Option2[3], Option2[4], Option2[5]});
    layout->addLayout(strip);
    // The date range and the two buttons on a line of their own, so the screen fits 1024x768.
    auto* range = new QHBoxLayout;
    range->addStretch();
    for (int i = 0; i < 2; ++i) {
        Text11[i] = Make::Edit(this, QStringLiteral("Text11(%1)").arg(i));
        Text11[i]->setMaximumWidth(100);
        range->addWidget(new QLabel(i == 0 ? QStringLiteral("从") : QStringLiteral("到"), this));
        range->addWidget(Text11[i]);
    }
    Command10 = Make::Button(this, "Command10", QStringLiteral("刷新"));
    Command11 = Make::Button(this, "Command11", QStringLiteral("退出"));
    range->addWidget(Command10);
    range->addWidget(Command11);
    layout->addLayout(range);

    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setCols(kListCols);
    // Row 0 holds the headings, so forms start at row 1 and a Rows() of 1 means an empty list
    // wherever this class tests it.
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setSelectionMode(FlexGrid::flexSelectionByRow);
    const QStringList heads = {QStringLiteral("序"), QStringLiteral("标题"), QStringLiteral("奖金补贴项目"), QStringLiteral("总金额"),
                               QStringLiteral("人数"), QStringLiteral("制单日期"), QStringLiteral("预算"), QStringLiteral("状态"),
                               QStringLiteral("发放日期"), QStringLiteral("计税方式"), QString()};
    // Widths are counted in characters: 52 reserves the room of 52 zeros in the grid's font,
    // converted to twips. There is no entry for cId, which is why the loop tests c < cId.
    const int widths[] = {3, 52, 30, 11, 7, 10, 15, 18, 10, 5};
    for (int c = 0; c < kListCols; ++c) {
        MSFlexGrid1->setTextMatrix(0, c, heads[c]);
        if (c < cId)
            MSFlexGrid1->setColWidth(c, MSFlexGrid1->textWidthTwips(QString(widths[c], u'0')));
        MSFlexGrid1->setColAlignment(c, c == cTotal || c == cCount ? FlexGrid::flexAlignRightCenter
                                                                    : FlexGrid::flexAlignLeftCenter);
    }
    MSFlexGrid1->setColAlignment(cItem, FlexGrid::flexAlignGeneral);
    // Zero width hides the id from the user, while TextMatrix still delivers it to rowChosen,
    // showRow and refreshListRow.
    MSFlexGrid1->setColWidth(cId, 0);
    layout->addWidget(MSFlexGrid1, 2);

    auto* bottom = new QHBoxLayout;
    auto* frame1 = new QGroupBox(this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* g = new QGridLayout(frame1);
    Text1 = Make::ReadOnlyEdit(frame1, QStringLiteral("Text1"));
    // Until the save the number box holds the note that the number comes then: shown whole.
    Text1->setMinimumWidth(Text1->fontMetrics().horizontalAdvance(kNumberPlaceholder) + 16);
    // The title is typed by hand. The ReadOnlyEdit boxes around it change only through code: from
    // a chooser, from the stored form or from new totals.
    Text2 = Make::Edit(frame1, QStringLiteral("Text2"));
    Text3 = Make::ReadOnlyEdit(frame1, QStringLiteral("Text3"));
    Text4 = Make::ReadOnlyEdit(frame1, QStringLiteral("Text4"));
    Text5 = Make::ReadOnlyEdit(frame1, QStringLiteral("Text5"));
    Text6 = Make::ReadOnlyEdit(frame1, QStringLiteral("Text6"));
    Text7 = Make::ReadOnlyEdit(frame1, QStringLiteral("Text7"));
    Text9 = Make::ReadOnlyEdit(frame1, QStringLiteral("Text9"));
    Text10 = Make::ReadOnlyEdit(frame1, QStringLiteral("Text10"));
    Text8 = Make::MultiLine(frame1, QStringLiteral("Text8"));
    Text8->setMaximumHeight(60);
    Combo1 = new QComboBox(frame1);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    // A form stores its tax method as text and showForm finds the entry again by that text, so the
    // wording of these entries is data as well as caption.
    for (const QString& m : kTaxMethods)
        Combo1->addItem(m);
    Command1 = Make::Button(frame1, "Command1", QStringLiteral("…"));
    Command2 = Make::Button(frame1, "Command2", QStringLiteral("…"));
    Command9 = Make::Button(frame1, "Command9", QStringLiteral("…"));
    for (QPushButton* b : {Command1, Command2, Command9})
        b->setMaximumWidth(28);
    // Matches budget option 0, checked a few lines below: budgetOptionChosen also switches this
    // button off for OwnDepartment.
    Command2->setEnabled(false);
    auto* options = new QHBoxLayout;
    // The index is the BudgetChoice value in both directions: editorFields casts it to the enum
    // and showForm casts the enum back to pick the button.
    for (int i = 0; i < 4; ++i) {
        Option1[i] = new QRadioButton(BudgetCaption(static_cast<BudgetChoice>(i)), frame1);
        Option1[i]->setObjectName(QStringLiteral("Option1(%1)").arg(i));
        options->addWidget(Option1[i]);
    }
    Option1[0]->setChecked(true);
    Make::OneChoice(this, {Option1[0], Option1[1], Option1[2], Option1[3]});
    auto label = [&](const QString& text) { return new QLabel(text, frame1); };
    auto withButton = [&](QLineEdit* e, QPushButton* b) {
        auto* h = new QHBoxLayout;
        h->setSpacing(0);
        h->addWidget(e);
        h->addWidget(b);
        return h;
    };
    g->addWidget(label(QStringLiteral("编号")), 0, 0);
    g->addWidget(Text1, 0, 1);
    g->addLayout(options, 0, 2, 1, 4);
    g->addWidget(label(QStringLiteral("标题")), 1, 0);
    g->addWidget(Text2, 1, 1, 1, 5);
    g->addWidget(label(QStringLiteral("奖金及补贴项目")), 2, 0);
    g->addLayout(withButton(Text3, Command1), 2, 1);
    g->addWidget(label(QStringLiteral("预算部门")), 2, 2);
    g->addLayout(withButton(Text4, Command2), 2, 3, 1, 3);
    g->addWidget(label(QStringLiteral("预算科目")), 3, 0);
    g->addLayout(withButton(Text5, Command9), 3, 1);
    g->addWidget(label(QStringLiteral("总金额")), 3, 2);
    g->addWidget(Text6, 3, 3);
    g->addWidget(label(QStringLiteral("总人数")), 3, 4);
    g->addWidget(Text7, 3, 5);
    g->addWidget(label(QStringLiteral("说明")), 4, 0);
    g->addWidget(Text8, 4, 1, 1, 5);
    g->addWidget(label(QStringLiteral("计税方式")), 5, 0);
    g->addWidget(Combo1, 5, 1);
    g->addWidget(label(QStringLiteral("制单日期")), 5, 2);
    g->addWidget(Text9, 5, 3);
    g->addWidget(label(QStringLiteral("制单人")), 5, 4);
    g->addWidget(Text10, 5, 5);
    auto* buttons = new QHBoxLayout;
    Command3 = Make::Button(frame1, "Command3", QStringLiteral("新表单"));
    Command4 = Make::Button(frame1, "Command4", QStringLiteral("表单保存"));
    Command7 = Make::Button(frame1, "Command7", QStringLiteral("表单名册"));
    Command5 = Make::Button(frame1, "Command5", QStringLiteral("表单提交审批"));
    Command8 = Make::Button(frame1, "Command8", QStringLiteral("发放确定"));
    Command6 = Make::Button(frame1, "Command6", QStringLiteral("表单删除"));
    for (QPushButton* b : {Command3, Command4, Command7, Command5, Command8, Command6})
        buttons->addWidget(b);
    // These four need a stored form. Command4 stays enabled, because save() can create one while
    // formId_ is still 0.
    for (QPushButton* b : {Command5, Command6, Command7, Command8})
        b->setEnabled(false);
    g->addLayout(buttons, 6, 0, 1, 6);
    bottom->addWidget(frame1, 3);
    SetTabOrder({Text1, Option1[0], Option1[1], Option1[2], Option1[3], Text2, Text3, Command1, Text4, Command2, Text5,
                 Command9, Text6, Text7, Text8, Combo1, Text9, Text10, Command3, Command4, Command7, Command5, Command8,
                 Command6});

    auto* right = new QVBoxLayout;
    auto* frame2 = new QGroupBox(QStringLiteral("审批情况"), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    auto* f2 = new QVBoxLayout(frame2);
    MSFlexGrid2 = new FlexGrid(frame2);
    MSFlexGrid2->setObjectName(QStringLiteral("MSFlexGrid2"));
    MSFlexGrid2->setCols(5);
    MSFlexGrid2->setRows(1);
    const QStringList trail = {QStringLiteral("序"), QStringLiteral("审批人"), QStringLiteral("审批意见"), QStringLiteral("结果"), QString()};
    for (int c = 0; c < 5; ++c) {
        MSFlexGrid2->setTextMatrix(0, c, trail[c]);
        MSFlexGrid2->setColAlignment(c, FlexGrid::flexAlignLeftCenter);
    }
    MSFlexGrid2->setColWidth(1, MSFlexGrid2->textWidthTwips(QString(34, u'0')));
    MSFlexGrid2->setColWidth(2, MSFlexGrid2->textWidthTwips(QString(29, u'0')));
    f2->addWidget(MSFlexGrid2);
    right->addWidget(frame2, 1);
    // The three choosers open in place of the trail.
    MSFlexGrid3 = new FlexGrid(this);
    MSFlexGrid3->setObjectName(QStringLiteral("MSFlexGrid3"));
    MSFlexGrid3->setCols(2);
    // Without fixed rows, row 0 is a real entry here, unlike in the list grid, so itemChosen
    // accepts it.
    MSFlexGrid3->setFixedRows(0);
    MSFlexGrid3->setFixedCols(0);
    MSFlexGrid3->setColWidth(0, 3000);
    MSFlexGrid3->setColWidth(1, 0);
    MSFlexGrid3->hide();
    right->addWidget(MSFlexGrid3, 1);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->hide();
    right->addWidget(TreeView1, 1);
    TreeView2 = new QTreeWidget(this);
    TreeView2->setObjectName(QStringLiteral("TreeView2"));
    TreeView2->setHeaderHidden(true);
    TreeView2->hide();
    right->addWidget(TreeView2, 1);
    bottom->addLayout(right, 2);
    layout->addLayout(bottom, 3);

    connect(Command10, &QPushButton::clicked, this, [this] { 刷新(); });
    connect(Command11, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { rowChosen(); });
    connect(Command3, &QPushButton::clicked, this, [this] { newOrCancel(); });
    connect(Command4, &QPushButton::clicked, this, [this] { save(); });
    connect(Command5, &QPushButton::clicked, this, [this] { submit(); });
    connect(Command7, &QPushButton::clicked, this, [this] { openLines(); });
    // Deleting a form is not offered yet; the button says so instead of doing nothing.
    connect(Command6, &QPushButton::clicked, this,
            [] { Dialogs::Message(kNotYetAvailable, MsgButtons::Ok, MsgIcon::Information, Dialogs::AppTitle()); });
    connect(Command8, &QPushButton::clicked, this, [this] { payOut(); });
    // The hidden state is read before the loop hides all three choosers. That way a second press
    // on the same button closes its chooser, and opening one closes the other two.
    auto toggle = [this](QWidget* chooser) {
        const bool show = chooser->isHidden();
        for (QWidget* w : std::initializer_list<QWidget*>{MSFlexGrid3, TreeView1, TreeView2})
            w->hide();
        chooser->setVisible(show);
        if (show)
            chooser->raise();
    };
    // toggle is captured by value, because the local variable is gone once buildUi returns and the
    // clicks come later.
    connect(Command1, &QPushButton::clicked, this, [this, toggle] { toggle(MSFlexGrid3); });
    connect(Command2, &QPushButton::clicked, this, [this, toggle] { toggle(TreeView1); });
    connect(Command9, &QPushButton::clicked, this, [this, toggle] { toggle(TreeView2); });
    SetClickKind(MSFlexGrid3, ClickKind::Acts);
    connect(MSFlexGrid3, &FlexGrid::Click, this, [this] { itemChosen(); });
    SetClickKind(TreeView1, ClickKind::Acts);
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { departmentChosen(n); });
    SetClickKind(TreeView2, ClickKind::Acts);
    connect(TreeView2, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { accountChosen(n); });
    for (QAbstractItemView* chooser : std::initializer_list<QAbstractItemView*>{MSFlexGrid3, TreeView1, TreeView2})
        TakeKeysAsDropDown(chooser, [chooser] { chooser->hide(); });
    // clicked is emitted for the user's action and not for setChecked, so showForm has to call
    // budgetOptionChosen itself after it sets a button.
    for (int i = 0; i < 4; ++i)
        connect(Option1[i], &QRadioButton::clicked, this, [this, i] { budgetOptionChosen(i); });
}

// Runs the first query once; later activations leave the list and any typing alone. The flag is
// set before the call, so an activation that arrives while 刷新 has a message box open does not
// start a second query.
void frm奖金补贴处理::Form_Activate()
{
    if (activated_)
        return;
    activated_ = true;
    刷新();
}

// loadAccounts is optional in the subject source. Without it the tree is filled from an empty
// list, and there is no budget account to choose.
void frm奖金补贴处理::财务科目列表()
{
    const SubjectSource& subjects = CurrentSubjectSource();
    FillAccountTree(TreeView2, subjects.loadAccounts ? subjects.loadAccounts(MainConnection()) : std::vector<AccountEntry>{});
}

// Searches the item chooser for the code and returns the first match, or an empty name for an
// unknown code, which leaves the cell or box blank.
QString frm奖金补贴处理::项目名称(const QString& code) const
{
    for (int r = 0; r < MSFlexGrid3->Rows(); ++r)
        if (MSFlexGrid3->TextMatrix(r, 1) == code)
            return MSFlexGrid3->TextMatrix(r, 0);
    return {};
}

// Cuts the node's text at its first space and keeps that space: "A1 财务" gives " 财务".
// departmentChosen cuts the same way, so a department looks alike whether it was just picked or
// loaded. With no space, indexOf gives -1 and mid returns the whole text.
QString frm奖金补贴处理::预算部门名称(const QString& code) const
{
    const QTreeWidgetItem* node = FindDepartmentNode(TreeView1, code);
    if (!node)
        return {};
    const QString text = node->text(0);
    return text.mid(text.indexOf(u' '));
}

// Joins the fields that a save would write into one string, used for comparison and not split
// again. Title A, item 01, method x, budget 0 and nothing else give "A|01|x||0||". Totals, date
// and author are left out, as they are not typed here.
QString frm奖金补贴处理::typedHeader() const
{
    const HeaderFields f = editorFields();
    return QStringList{f.title, f.item, f.taxMethod, f.remarks, QString::number(static_cast<int>(f.budget)), f.budgetDept,
                       f.budgetAccount}
        .join(u'|');
}

// True means the caller may overwrite the editor. The question appears only when saving is
// possible and the header differs from the snapshot. Callers take a new snapshot after refilling
// the editor, otherwise the next check would compare with the former form.
bool frm奖金补贴处理::mayDropTypedHeader()
{
    // A form that cannot be saved (submitted, paid) holds nothing the clerk could keep.
    return !Command4->isEnabled() || typedHeader() == shownHeader_ || Dialogs::Ask(kReopenFormQuestion);
}

// The question, the date check and the query all come before the first change to the grid, so a
// refusal, a bad date or a failed query leaves the old list in place.
void frm奖金补贴处理::刷新()
{
    if (!mayDropTypedHeader())
        return;
    const auto from = ParseTypedDate(Text11[0]->text());
    const auto to = ParseTypedDate(Text11[1]->text());
    if (!from || !to) {
        Dialogs::Message(QStringLiteral("请输入正确的日期"), MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    FormFilter filter = FormFilter::Default;
    for (int i = 0; i < 6; ++i)
        if (Option2[i]->isChecked())
            filter = static_cast<FormFilter>(i);
    std::vector<FormRow> forms;
    try {
        // The super user passes every scope check: he sees every department's forms.
        const std::optional<QString> dept = IsSuperUser() ? std::nullopt : std::optional<QString>(CurrentDeptCode());
        forms = FormsOfDepartment(MainConnection(), dept, filter, *from, *to);
    } catch (const std::exception& e) {
        return ShowProblem(e);
    }
    // Cutting the grid down to its heading first drops the old rows, so cells of the previous
    // result cannot linger in the new ones.
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setRows(static_cast<int>(forms.size()) + 1);
    for (size_t i = 0; i < forms.size(); ++i)
        writeListRow(static_cast<int>(i) + 1, forms[i]);
    // With nothing to list there is no form to go back to, and the caption 取消 makes save() take
    // its create branch.
    if (forms.empty()) {
        Command3->setText(QStringLiteral("取消"));
        清空输入框();
        shownHeader_ = typedHeader();
        return;
    }
    // The editor is not cleared here and may still show the earlier form. Its buttons go off until
    // a row is chosen, when setButtonsFor sets them by state.
    Command3->setText(QStringLiteral("新表单"));
    for (QPushButton* b : {Command4, Command5, Command6, Command7, Command8})
        b->setEnabled(false);
    shownHeader_ = typedHeader();  // nothing left to save it with
}

// Fills one existing row from a stored form. The query, save() and refreshListRow all write
// through here, so a row looks the same whichever of them wrote it.
void frm奖金补贴处理::writeListRow(int row, const FormRow& f)
{
    MSFlexGrid1->setTextMatrix(row, cNo, QString::number(row));
    MSFlexGrid1->setTextMatrix(row, cTitle, f.title);
    MSFlexGrid1->setTextMatrix(row, cItem, 项目名称(f.item));
    MSFlexGrid1->setTextMatrix(row, cTotal, PlainNumberText(f.total));
    MSFlexGrid1->setTextMatrix(row, cCount, QString::number(f.count));
    MSFlexGrid1->setTextMatrix(row, cDate, DateText(f.date));
    // The budget choice is derived from four stored fields. showForm makes the same call, which
    // keeps the list and the option buttons in agreement.
    MSFlexGrid1->setTextMatrix(row, cBudget,
                               BudgetListCaption(BudgetChoiceOf(f.budget, f.employeeDepartment, f.budgetDept, f.dept)));
    MSFlexGrid1->setTextMatrix(row, cState, StateCaption(f.state));
    // The payment date appears only in state Paid; in other states the cell stays blank, whatever
    // the record holds.
    MSFlexGrid1->setTextMatrix(row, cPaid, f.state == FormState::Paid ? DateText(f.paid) : QString());
    MSFlexGrid1->setTextMatrix(row, cTax, f.taxMethod);
    MSFlexGrid1->setTextMatrix(row, cId, QString::number(f.id));
    MSFlexGrid1->setRowData(row, f.id);
}

// Puts the editor into the state of a form not yet stored. An id of 0 and an empty number mean
// just that, and submit, openLines and payOut return at once on an empty number. Combo1 and
// Command4 are left to the caller.
void frm奖金补贴处理::清空输入框()
{
    number_.clear();
    formId_ = 0;
    Text1->setText(kNumberPlaceholder);
    for (QLineEdit* e : {Text2, Text3, Text4, Text5, Text6, Text7})
        e->clear();
    Text8->clear();
    // Clearing the text does not clear the tag, and the tag is what editorFields reads. A leftover
    // code would be saved with the next form.
    for (QLineEdit* e : {Text3, Text4, Text5})
        SetTag(e, {});
    // Date and author are for display only at this point: save() asks for both again when it
    // creates the form.
    Text9->setText(DateText(GetServerDate().date()));
    Text10->setText(CurrentStaffName());
    for (QWidget* w : std::initializer_list<QWidget*>{MSFlexGrid3, TreeView1, TreeView2})
        w->hide();
    for (QPushButton* b : {Command5, Command6, Command7, Command8})
        b->setEnabled(false);
    MSFlexGrid2->setRows(1);
}

// The grid has already moved to the clicked row when this runs, so a refusal must also put the
// selection back. The snapshot is taken after showRow, which does not do it itself.
void frm奖金补贴处理::rowChosen()
{
    if (!mayDropTypedHeader()) {
        // The typed form stays, with the list on its row (none for a new one).
        int shown = -1;
        for (int r = 1; r < MSFlexGrid1->Rows() && formId_ != 0; ++r)
            if (MSFlexGrid1->TextMatrix(r, cId).toLongLong() == formId_)
                shown = r;
        MSFlexGrid1->setRow(shown);
        return;
    }
    showRow();
    shownHeader_ = typedHeader();
}

// Reads the form from the database by id instead of trusting the list's cells, which may be older.
// Clearing first means that a missing row or a form deleted meanwhile leaves an empty editor, not
// the previous form.
void frm奖金补贴处理::showRow()
{
    清空输入框();
    const int row = MSFlexGrid1->Row();
    if (MSFlexGrid1->Rows() <= 1 || row < 1)
        return;
    try {
        const auto form = FormById(MainConnection(), MSFlexGrid1->TextMatrix(row, cId).toLongLong());
        if (!form)
            return;
        // showForm goes first because it sets number_, which 审批情况 needs to find the trail.
        showForm(*form);
        setButtonsFor(form->state);
        审批情况();
    } catch (const std::exception& e) {
        ShowProblem(e);
    }
    // Stretches the selection from the first column to the last, so the whole row is marked.
    MSFlexGrid1->setCol(0);
    MSFlexGrid1->setColSel(MSFlexGrid1->Cols() - 1);
}

// Expects a cleared editor: department and account are written only when the form has them, so old
// values would otherwise stay in the boxes and tags.
void frm奖金补贴处理::showForm(const FormRow& f)
{
    number_ = f.number;
    formId_ = f.id;
    // Kept as the form last read; save() passes it to UpdateForm next to the typed fields.
    shown_ = f;
    Text1->setText(f.number);
    Text2->setText(f.title);
    Text3->setText(项目名称(f.item));
    SetTag(Text3, f.item);
    if (!f.budgetDept.isEmpty()) {
        Text4->setText(预算部门名称(f.budgetDept));
        SetTag(Text4, f.budgetDept);
    }
    if (!f.budgetAccount.isEmpty()) {
        Text5->setText(f.budgetAccount + u' ' + f.accountName);
        SetTag(Text5, f.budgetAccount);
    }
    Text6->setText(PlainNumberText(f.total));
    Text7->setText(QString::number(f.count));
    Text8->setPlainText(f.remarks);
    Text9->setText(DateText(f.date));
    Text10->setText(f.author);
    const auto choice = BudgetChoiceOf(f.budget, f.employeeDepartment, f.budgetDept, f.dept);
    // The option comes after the boxes and tags are filled, because budgetOptionChosen clears what
    // the choice does not use: for EmployeeDepartment it empties both department and account.
    Option1[static_cast<int>(choice)]->setChecked(true);
    budgetOptionChosen(static_cast<int>(choice));
    // Index -1 shows no method, and formTaxMethod turns it back into an empty string, so a form
    // without a method does not look changed.
    if (f.taxMethod.isEmpty())
        Combo1->setCurrentIndex(-1);
    else if (const int i = Combo1->findText(f.taxMethod); i >= 0)
        Combo1->setCurrentIndex(i);
    Command3->setText(QStringLiteral("新表单"));
}

// Save, submit and delete depend on whether the state is editable. The lines can be opened in any
// state, as openLines decides about read-only, and paying out is offered only for Unpaid.
void frm奖金补贴处理::setButtonsFor(FormState state)
{
    const bool editable = IsEditable(state);
    for (QPushButton* b : {Command4, Command5, Command6})
        b->setEnabled(editable);
    Command7->setEnabled(true);
    Command8->setEnabled(state == FormState::Unpaid);
}

// Lists the approval steps in the order TrailOf returns them, one row each. A step neither
// returned nor decided keeps its opinion and result cells blank. Query errors go on to the caller.
void frm奖金补贴处理::审批情况()
{
    MSFlexGrid2->setRows(1);
    if (number_.isEmpty())
        return;
    const std::vector<TrailStep> steps = TrailOf(MainConnection(), number_);
    MSFlexGrid2->setRows(static_cast<int>(steps.size()) + 1);
    for (size_t i = 0; i < steps.size(); ++i) {
        const TrailStep& s = steps[i];
        const int row = static_cast<int>(i) + 1;
        MSFlexGrid2->setTextMatrix(row, 0, QString::number(row));
        MSFlexGrid2->setTextMatrix(row, 1, s.deptName + u' ' + s.postName + QStringLiteral(" [") + s.person + u']');
        // The return is tested first, so a step that carries both dates counts as returned and
        // shows the reason instead of the opinion.
        if (s.returned.isValid()) {
            MSFlexGrid2->setTextMatrix(row, 2, s.reason);
            MSFlexGrid2->setTextMatrix(row, 3, QStringLiteral("退回"));
        } else if (s.decided.isValid()) {
            MSFlexGrid2->setTextMatrix(row, 2, s.opinion);
            MSFlexGrid2->setTextMatrix(row, 3, IntegerOf(s.result) == 1 ? QStringLiteral("同意") : QStringLiteral("不同意"));
        }
    }
}

// Sets the two chooser buttons and drops codes that do not fit the choice. Since saving reads the
// tags, clearing a tag is what removes a code from the form; clearing the text alone changes only
// the display.
void frm奖金补贴处理::budgetOptionChosen(int index)
{
    switch (static_cast<BudgetChoice>(index)) {
    case BudgetChoice::OwnDepartment:
        Command2->setEnabled(false);
        Text4->clear();
        SetTag(Text4, {});
        break;
    case BudgetChoice::Designated:
        Command2->setEnabled(true);
        Command9->setEnabled(true);
        break;
    // Box and tag are both emptied, so neither a department nor an account code is saved with this
    // choice.
    case BudgetChoice::EmployeeDepartment:
        Command2->setEnabled(false);
        Command9->setEnabled(false);
        for (QLineEdit* e : {Text4, Text5}) {
            e->clear();
            SetTag(e, {});
        }
        break;
    case BudgetChoice::None:
        Command2->setEnabled(false);
        Command9->setEnabled(false);
        Text4->clear();  // the codes stay in the tags
        Text5->clear();
        break;
    }
}

// The name goes to the box and the code to its tag. An empty chooser has no row to read, hence the
// test first.
void frm奖金补贴处理::itemChosen()
{
    if (MSFlexGrid3->Rows() == 0)
        return;
    const int row = MSFlexGrid3->Row();
    Text3->setText(MSFlexGrid3->TextMatrix(row, 0));
    SetTag(Text3, MSFlexGrid3->TextMatrix(row, 1));
    MSFlexGrid3->hide();
}

// Takes over the name and the code of the clicked node; the text is cut as in 预算部门名称.
void frm奖金补贴处理::departmentChosen(QTreeWidgetItem* node)
{
    if (!node)
        return;
    const QString text = node->text(0);
    Text4->setText(text.mid(text.indexOf(u' ')));
    SetTag(Text4, DepartmentCodeOf(node));
    TreeView1->hide();
}

void frm奖金补贴处理::accountChosen(QTreeWidgetItem* node)
{
    if (!IsChoosableAccount(TreeView2, node))
        return;  // a non-budget account cannot be chosen; the tree stays open
    Text5->setText(node->text(0));
    // The first character of the node key is not part of the code: a key such as X1002 gives the
    // account 1002.
    SetTag(Text5, node->data(0, kNodeKeyRole).toString().mid(1));
    TreeView2->hide();
}

// Returns the code now in the editor, saved or not. The lines dialog asks for it when it saves.
QString frm奖金补贴处理::formItem() const
{
    return Tag(Text3);
}

QString frm奖金补贴处理::formTaxMethod() const
{
    return Combo1->currentIndex() < 0 ? QString() : Combo1->currentText();
}

// Called by the lines dialog after it saves or deletes, and by save(). submit() later reads these
// two boxes to see whether the form has lines.
void frm奖金补贴处理::setFormTotals(const FormTotals& totals)
{
    Text6->setText(FixedText(totals.amount, 2));
    Text7->setText(QString::number(totals.count));
    refreshListRow();
}

// Finds the row by id, not by selection, which may have moved. It does nothing for a new form or
// one outside the list. The filter is not applied again, so a form whose state has changed stays
// listed until the next 刷新.
void frm奖金补贴处理::refreshListRow()
{
    if (formId_ == 0)
        return;
    for (int row = 1; row < MSFlexGrid1->Rows(); ++row) {
        if (MSFlexGrid1->TextMatrix(row, cId).toLongLong() != formId_)
            continue;
        try {
            if (const auto stored = FormById(MainConnection(), formId_))
                writeListRow(row, *stored);
        } catch (const std::exception& e) {
            ShowProblem(e);
        }
        return;
    }
}

// Locks the editing buttons and shows the first approval step from the text given, without reading
// the trail again. Choosing the row later loads the real trail and sets the buttons by state.
void frm奖金补贴处理::formSubmitted(const QString& firstStep)
{
    for (QPushButton* b : {Command4, Command5, Command6, Command7})
        b->setEnabled(false);
    MSFlexGrid2->setRows(2);
    MSFlexGrid2->setTextMatrix(1, 0, QStringLiteral("1"));
    MSFlexGrid2->setTextMatrix(1, 1, firstStep);
    refreshListRow();
}

// The cell was written with StateCaption, so callers can compare it with StateCaption of a state.
// It is empty when no form row is selected.
QString frm奖金补贴处理::stateCell() const
{
    const int row = MSFlexGrid1->Row();
    return row >= 1 && row < MSFlexGrid1->Rows() ? MSFlexGrid1->TextMatrix(row, cState) : QString();
}

// Collects what a save would write. Item, department and account come from the tags, because the
// boxes show names or may be blank while a code is kept.
HeaderFields frm奖金补贴处理::editorFields() const
{
    HeaderFields f;
    f.title = Text2->text();
    f.item = Tag(Text3);
    f.taxMethod = formTaxMethod();
    f.remarks = Text8->toPlainText();
    for (int i = 0; i < 4; ++i)
        if (Option1[i]->isChecked())
            f.budget = static_cast<BudgetChoice>(i);
    f.budgetDept = Tag(Text4);
    f.budgetAccount = Tag(Text5);
    return f;
}

// One button with two roles, told apart by its caption. 新表单 starts an empty form after asking
// about unsaved typing; 取消 goes back to the selected row, or to the first one, and showForm then
// restores the caption.
void frm奖金补贴处理::newOrCancel()
{
    if (Command3->text() == QStringLiteral("新表单")) {
        if (!mayDropTypedHeader())
            return;
        Command3->setText(QStringLiteral("取消"));
        清空输入框();
        Combo1->setCurrentIndex(0);
        Text2->setFocus();
        Command4->setEnabled(true);
        // Taken after the defaults are set, so a new form that nobody has touched counts as
        // unchanged.
        shownHeader_ = typedHeader();
        return;
    }
    // 取消 drops the new form's typing on purpose.
    if (MSFlexGrid1->Rows() <= 1) {
        // No stored form exists to return to, so the caption stays 取消 and the next save still
        // creates one.
        清空输入框();
        shownHeader_ = typedHeader();
        return;
    }
    if (MSFlexGrid1->Row() < 1)
        MSFlexGrid1->setRow(1);
    showRow();
    shownHeader_ = typedHeader();
}

// Creates or updates the form, then reads it back and displays the stored values, which is how the
// number of a new form gets into Text1. A title of blanks alone is refused.
void frm奖金补贴处理::save()
{
    const HeaderFields fields = editorFields();
    if (fields.title.trimmed().isEmpty()) {
        Dialogs::Message(kNoTitleMessage);
        return;
    }
    try {
        Database& db = MainConnection();
        // The id test covers a save made before any form was loaded, when the caption may still be
        // 新表单.
        const bool creating = Command3->text() == QStringLiteral("取消") || formId_ == 0;
        if (creating) {
            const SavedForm saved = CreateForm(db, fields, CurrentDeptCode(), CurrentStaffName(), GetServerDate().date());
            formId_ = saved.id;
            // The new form goes below the last row and becomes the current one, since writeListRow
            // further down writes to Row(). With three forms Rows() is 4, so the new row is 4 and
            // the grid grows to 5.
            const int row = MSFlexGrid1->Rows();
            MSFlexGrid1->setRows(row + 1);
            MSFlexGrid1->setRow(row);
        } else {
            UpdateForm(db, shown_, fields);
        }
        const auto stored = FormById(db, formId_);
        if (!stored)
            return;
        // The next update has to start from what is stored now, not from the form as it was before
        // this save.
        shown_ = *stored;
        number_ = stored->number;
        Text1->setText(number_);
        writeListRow(MSFlexGrid1->Row(), *stored);
        setFormTotals({stored->total, stored->count});
        shownHeader_ = typedHeader();
    } catch (const std::exception& e) {
        return ShowProblem(e);
    }
    // Resetting the caption makes the next save update this form instead of creating a second one.
    Command3->setText(QStringLiteral("新表单"));
    for (QPushButton* b : {Command4, Command5, Command6, Command7})
        b->setEnabled(true);
    Command8->setEnabled(false);
}

// A form without lines or with a zero total is refused. A returned form is sent again directly;
// any other goes through the submission dialog.
void frm奖金补贴处理::submit()
{
    if (number_.isEmpty())
        return;
    if (NumberOf(Text7->text()) == 0 || NumberOf(Text6->text()) == 0) {
        Dialogs::Message(kNoLinesMessage);
        return;
    }
    // Resubmitting needs no dialog. The row and the trail are read again afterwards, and the lines
    // button keeps its state.
    if (stateCell() == StateCaption(FormState::Returned)) {
        try {
            ResubmitForm(MainConnection(), number_);
        } catch (const std::exception& e) {
            return ShowProblem(e);
        }
        refreshListRow();
        for (QPushButton* b : {Command4, Command5, Command6})
            b->setEnabled(false);
        审批情况();
        return;
    }
    frm奖金及补贴单提交处理 dialog(*this, this);
    dialog.exec();
}

// Lines can be edited only while the form is not submitted or has been returned; in any other
// state the dialog opens read-only.
void frm奖金补贴处理::openLines()
{
    if (number_.isEmpty())
        return;
    const QString state = stateCell();
    const bool readOnly = state != StateCaption(FormState::NotSubmitted) && state != StateCaption(FormState::Returned);
    frm奖金清单 lines(this, number_, Text2->text(), readOnly, this);
    lines.exec();
}

// Checks readiness before asking, so the question appears only for a form that can be paid. A form
// without lines ends here silently, a missing budget account with a message. The payment date is
// the server's.
void frm奖金补贴处理::payOut()
{
    if (number_.isEmpty())
        return;
    try {
        Database& db = MainConnection();
        switch (CheckPayout(db, number_)) {
        case PayoutReadiness::NoLines:
            return;
        case PayoutReadiness::NeedsAccount:
            Dialogs::Message(kNoBudgetAccountMessage);
            return;
        case PayoutReadiness::Ready:
            break;
        }
        if (!Dialogs::Ask(kPayoutQuestion))
            return;
        PayOutForm(db, number_, GetServerDate().date());
    } catch (const std::exception& e) {
        return ShowProblem(e);
    }
    // The row is read again to show the new state and payment date, and the button goes off so the
    // same form is not paid twice from here.
    refreshListRow();
    Command8->setEnabled(false);
}
