/*
 * Runs the approvers' desk: a tree of waiting forms, the chosen form with its approval trail, and
 * the three decisions on it. A click on a form node fills the fields, the trail and number_, and
 * the decisions and the lines view then work on number_, doing nothing while it is empty. After a
 * decision the node leaves the tree and the fields are cleared. The in-box is read once, when the
 * screen is built. The menu commands of both bonus screens are registered here too.
 */
#include "bonus/screens/BonusScreens.h"
#include "bonus/screens/screen_parts.h"

#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/MenuCommands.h"
#include "shell/screens/StatusBars.h"
#include "shell/screens/WidgetFactory.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

using namespace Bonus;
using namespace BonusUi;

namespace {

// Red is in the lowest byte: 0x11 is 17, 0xC0 is 192, 0x80 is 128. Qt's own 0xRRGGBB order is the
// reverse.
constexpr std::uint32_t kOpenStepColor = 0x80C011;  // RGB(17, 192, 128)
// Holds the node's key: B and the department code, or J and the form number. The letter alone
// tells the two levels apart.
constexpr int kKeyRole = Qt::UserRole;
enum DecisionKind { kAgree, kRefuse, kReturn };

} // namespace

frm奖金及补贴单审批::frm奖金及补贴单审批(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm奖金及补贴单审批"));
    setWindowTitle(QStringLiteral("奖金及补贴单审批"));
    MaximiseOnActivation(this);
    auto* main = new QVBoxLayout(this);
    auto* layout = new QHBoxLayout;
    main->addLayout(layout, 1);
    main->addWidget(MakeCaptionStatusBar(this));
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    layout->addWidget(TreeView1, 1);

    auto* right = new QVBoxLayout;
    auto* frame2 = new QGroupBox(QStringLiteral("奖金及补贴单"), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    auto* g = new QGridLayout(frame2);
    auto box = [&](const char* name) { return Make::ReadOnlyEdit(frame2, QString::fromUtf8(name)); };
    Text1 = box("Text1");
    Text2 = box("Text2");
    Text3 = box("Text3");
    Text4 = box("Text4");
    Text5 = box("Text5");
    Text6 = box("Text6");
    Text7 = box("Text7");
    Text9 = box("Text9");
    Text10 = box("Text10");
    Text8 = Make::MultiLine(frame2, QStringLiteral("Text8"));
    Text8->setReadOnly(true);
    Text8->setMaximumHeight(60);
    Label1 = new QLabel(QStringLiteral("预算情况："), frame2);
    Label1->setObjectName(QStringLiteral("Label1"));
    const std::pair<const char*, QWidget*> fields[] = {{"编号", Text1}, {"标题", Text2}, {"奖金及补贴项目", Text3},
                                                       {"预算部门", Text4}, {"预算科目", Text5}, {"总金额", Text6},
                                                       {"总人数", Text7}, {"制单日期", Text9}, {"制单人", Text10}};
    // Two pairs of label and field share a grid row: index 3 goes to row 1, columns 2 and 3. After
    // nine fields row is 9, which puts Label1 in row 4, columns 2 and 3, just above the remarks in
    // row 5.
    int row = 0;
    for (const auto& [caption, w] : fields) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), frame2), row / 2, (row % 2) * 2);
        g->addWidget(w, row / 2, (row % 2) * 2 + 1);
        ++row;
    }
    g->addWidget(Label1, row / 2, (row % 2) * 2, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("说明"), frame2), 5, 0);
    g->addWidget(Text8, 5, 1, 1, 3);
    right->addWidget(frame2);

    auto* frame1 = new QGroupBox(this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* f1 = new QGridLayout(frame1);
    f1->addWidget(new QLabel(QStringLiteral("审批意见或退回原由"), frame1), 0, 0);
    Text11 = Make::MultiLine(frame1, QStringLiteral("Text11"));
    f1->addWidget(Text11, 1, 0);
    auto* buttons = new QVBoxLayout;
    // Each call appends to the column, so the order of the calls is the order on screen.
    auto button = [&](const char* name, const QString& caption) {
        auto* b = Make::Button(frame1, QString::fromUtf8(name), caption);
        buttons->addWidget(b);
        return b;
    };
    Command4 = button("Command4", QStringLiteral("查看清单"));
    Command1 = button("Command1", QStringLiteral("同意"));
    Command2 = button("Command2", QStringLiteral("不同意"));
    Command3 = button("Command3", QStringLiteral("退回"));
    Command5 = button("Command5", QStringLiteral("退出"));
    f1->addLayout(buttons, 1, 1);
    f1->addWidget(new QLabel(QStringLiteral("工资单审批情况"), frame1), 2, 0, 1, 2);
    MSFlexGrid2 = new FlexGrid(frame1);
    MSFlexGrid2->setObjectName(QStringLiteral("MSFlexGrid2"));
    MSFlexGrid2->setCols(6);
    MSFlexGrid2->setRows(1);
    // The trailing blanks matter: the column widths are measured from these headings, so the
    // padding makes room for names and opinions.
    const QStringList heads = {QStringLiteral("序"), QStringLiteral("审批人") + QString(29, u' '),
                               QStringLiteral("日期") + QString(9, u' '), QStringLiteral("审批意见") + QString(28, u' '),
                               QStringLiteral("审批结果"), QString()};
    for (int c = 0; c < 6; ++c) {
        MSFlexGrid2->setTextMatrix(0, c, heads[c]);
        if (c < 4)
            MSFlexGrid2->setColAlignment(c, FlexGrid::flexAlignLeftCenter);
        if (c < 5)
            MSFlexGrid2->setColWidth(c, MSFlexGrid2->textWidthTwips(heads[c]));
    }
    // Column 5 carries the step's id for each row, hidden by its zero width.
    MSFlexGrid2->setColWidth(5, 0);
    f1->addWidget(MSFlexGrid2, 3, 0, 1, 2);
    right->addWidget(frame1, 1);
    layout->addLayout(right, 2);

    // Has to follow the creation of the fields, the grid and the buttons, since it uses them all.
    清空输入框();
    // itemClicked comes from the mouse alone: moving through the tree with the keys, or by
    // setCurrentItem, loads no form.
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { nodeClicked(n); });
    connect(Command1, &QPushButton::clicked, this, [this] { decide(kAgree); });
    connect(Command2, &QPushButton::clicked, this, [this] { decide(kRefuse); });
    connect(Command3, &QPushButton::clicked, this, [this] { decide(kReturn); });
    connect(Command4, &QPushButton::clicked, this, [this] { viewLines(); });
    connect(Command5, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    loadInbox();
}

void frm奖金及补贴单审批::Form_Activate()
{
}

// The tree is emptied before the query, so a failed read shows a message and leaves no outdated
// forms to click.
void frm奖金及补贴单审批::loadInbox()
{
    TreeView1->clear();
    std::vector<InboxForm> forms;
    try {
        forms = InboxOf(MainConnection(), CurrentDeptCode(), CurrentPostCode());
    } catch (const std::exception& e) {
        Dialogs::Message(ProblemText(e), MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    QTreeWidgetItem* deptNode = nullptr;
    for (const InboxForm& f : forms) {
        // Compares with the department of the form before, so the grouping depends on InboxOf
        // returning a department's forms together: the order A, B, A would give A two nodes.
        if (!deptNode || deptNode->data(0, kKeyRole).toString() != u'B' + f.dept) {
            deptNode = new QTreeWidgetItem(TreeView1, {f.dept + u' ' + f.deptName});
            deptNode->setData(0, kKeyRole, QString(u'B' + f.dept));
        }
        auto* node = new QTreeWidgetItem(deptNode, {f.number + QStringLiteral(" 《") + f.title + QStringLiteral("》")});
        node->setData(0, kKeyRole, QString(u'J' + f.number));
    }
    if (TreeView1->topLevelItemCount() > 0)
        TreeView1->topLevelItem(0)->setExpanded(true);
}

// Returns the desk to the state without a form: number_ is empty and the buttons that need a form
// are off, while 退出 stays usable.
void frm奖金及补贴单审批::清空输入框()
{
    number_.clear();
    title_.clear();
    for (QLineEdit* e : {Text1, Text2, Text3, Text4, Text5, Text6, Text7, Text9, Text10}) {
        e->clear();
        SetTag(e, {});
    }
    Text8->clear();
    Text11->clear();
    MSFlexGrid2->setRows(1);
    for (QPushButton* b : {Command1, Command2, Command3, Command4})
        b->setEnabled(false);
}

// A typed opinion belongs to the form in number_, so any click, even on a department or the same
// form, asks before dropping it. After a no, the selection goes back to that form; this does not
// raise itemClicked, so the question is not repeated.
void frm奖金及补贴单审批::nodeClicked(QTreeWidgetItem* node)
{
    if (!Text11->toPlainText().trimmed().isEmpty() && !Dialogs::Ask(kReopenOpinionQuestion)) {
        // The typed opinion stays, with the tree on its form.
        for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
            if ((*it)->data(0, kKeyRole).toString() == u'J' + number_)
                TreeView1->setCurrentItem(*it);
        return;
    }
    showNode(node);
}

// Clears first, so that a department node, or a form that cannot be loaded, leaves an empty desk
// and not the fields of the form before.
void frm奖金及补贴单审批::showNode(QTreeWidgetItem* node)
{
    清空输入框();
    if (!node)
        return;
    const QString key = node->data(0, kKeyRole).toString();
    if (!key.startsWith(u'J'))
        return;
    HourglassCursor wait;
    try {
        // Drops the J: key "J1024" loads form 1024.
        LoadBonusFormFields(key.mid(1));
        审批情况列表(number_);
    } catch (const std::exception& e) {
        // The fields may be filled and the buttons enabled already when the trail fails to load;
        // clearing again prevents a decision on a form shown without its trail.
        清空输入框();
        Dialogs::Message(ProblemText(e), MsgButtons::Ok, MsgIcon::Information);
    }
}

void frm奖金及补贴单审批::LoadBonusFormFields(const QString& number)
{
    const auto form = FormByNumber(MainConnection(), number);
    // number_ stays empty and the buttons stay off, so a form that no longer exists cannot be
    // decided.
    if (!form)
        return;
    number_ = form->number;
    title_ = form->title;
    Text1->setText(form->number);
    Text2->setText(form->title);
    Text3->setText(form->item + u' ' + form->itemName);
    if (!form->budgetDept.isEmpty())
        Text4->setText(form->budgetDept + u' ' + form->budgetDeptName);
    if (!form->budgetAccount.isEmpty())
        Text5->setText(form->budgetAccount + form->accountName);
    Text6->setText(PlainNumberText(form->total));
    Text7->setText(QString::number(form->count));
    Text8->setPlainText(form->remarks);
    Text9->setText(DateText(form->date));
    Text10->setText(form->author);
    // The order counts, as a later test overwrites an earlier one: a form outside the budget reads
    // 非预算 even if it names a budget department.
    if (!form->budgetDept.isEmpty())
        Label1->setText(QStringLiteral("使用") + form->budgetDeptName + QStringLiteral("预算"));
    if (form->budget && form->employeeDepartment)
        Label1->setText(QStringLiteral("使用员工所在部门预算"));
    if (!form->budget)
        Label1->setText(QStringLiteral("非预算"));
    for (QPushButton* b : {Command1, Command2, Command3, Command4})
        b->setEnabled(true);
}

// Row 0 is the heading, so 3 steps make 4 rows. A step without a valid decision date shows its
// number and approver, and the date, opinion and result stay blank.
void frm奖金及补贴单审批::审批情况列表(const QString& number)
{
    const std::vector<TrailStep> steps = TrailOf(MainConnection(), number);
    MSFlexGrid2->setRows(static_cast<int>(steps.size()) + 1);
    for (size_t i = 0; i < steps.size(); ++i) {
        const TrailStep& s = steps[i];
        const int row = static_cast<int>(i) + 1;
        MSFlexGrid2->setTextMatrix(row, 0, QString::number(row));
        MSFlexGrid2->setTextMatrix(row, 1, s.deptName + u' ' + s.postName + u' ' + s.person);
        if (s.decided.isValid()) {
            MSFlexGrid2->setTextMatrix(row, 2, DateText(s.decided));
            MSFlexGrid2->setTextMatrix(row, 3, s.opinion);
            // A result of 1 is agreement; any other value on a decided step reads as refusal.
            MSFlexGrid2->setTextMatrix(row, 4, IntegerOf(s.result) == 1 ? QStringLiteral("同意") : QStringLiteral("不同意"));
        }
        MSFlexGrid2->setTextMatrix(row, 5, QString::number(s.id));
    }
    // With no steps last is 0, and the test keeps the heading row from being coloured.
    const int last = MSFlexGrid2->Rows() - 1;
    if (last >= 1)
        for (int c = 0; c < MSFlexGrid2->Cols(); ++c)
            MSFlexGrid2->setCellBackColorAt(last, c, kOpenStepColor);
}

// Carries out one DecisionKind on the form in number_. A no to the question, a return without a
// reason, or an exception leaves the method early, with the node and the typed opinion kept, so
// the approver can try again. Only a decision that went through reaches the clean-up of the tree.
void frm奖金及补贴单审批::decide(int kind)
{
    if (number_.isEmpty())
        return;
    const QString words = Text11->toPlainText();
    const Approver who{CurrentDeptCode(), CurrentPostCode(), CurrentStaffName()};
    const QDate today = GetServerDate().date();
    try {
        switch (kind) {
        case kAgree:
            if (!Dialogs::Ask(QStringLiteral("确认同意") + number_ + QStringLiteral("号表单吗？")))
                return;
            AgreeForm(MainConnection(), number_, who, words, today);
            break;
        case kRefuse:
            if (!Dialogs::Ask(QStringLiteral("确认不同意这个单子？")))
                return;
            RefuseForm(MainConnection(), number_, who, words, today);
            break;
        case kReturn:
            // A return must say why, and blanks do not count; for agreement and refusal this
            // screen lets the opinion be empty.
            if (words.trimmed().isEmpty()) {
                Dialogs::Message(kNoReasonMessage);
                Text11->setFocus();
                return;
            }
            if (!Dialogs::Ask(QStringLiteral("确认要把 ") + number_ + QStringLiteral(" 退回处理？")))
                return;
            ReturnForm(MainConnection(), number_, who, words, today);
            break;
        }
    } catch (const std::exception& e) {
        Dialogs::Message(ProblemText(e));
        return;
    }
    // The decided form leaves the in-box, and its department with its last form.
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* dept = TreeView1->topLevelItem(i);
        // takeChild hands over the node without freeing it, hence the delete. The following nodes
        // move up by one, so j steps back: after child 1 is taken, the loop looks at index 1
        // again, where the former child 2 now is.
        for (int j = 0; j < dept->childCount(); ++j)
            if (dept->child(j)->data(0, kKeyRole).toString() == u'J' + number_)
                delete dept->takeChild(j--);
        // Top-level nodes move up in the same way, so i steps back too.
        if (dept->childCount() == 0)
            delete TreeView1->takeTopLevelItem(i--);
    }
    // Comes after the loop, which still needs number_ to find the node.
    清空输入框();
}

// Opens the lines as read-only and without a host, since the desk has no editor to receive new
// totals. exec returns when the dialog closes, so a local object lives long enough.
void frm奖金及补贴单审批::viewLines()
{
    if (number_.isEmpty())
        return;
    frm奖金清单 lines(nullptr, number_, title_, true, this);
    lines.exec();
}

// Nothing is opened here: each lambda opens its screen when the menu command runs.
void RegisterBonusScreens()
{
    SetMenuCommand(QStringLiteral("奖金补贴处理"), [] { OpenChildScreen<frm奖金补贴处理>(); });
    SetMenuCommand(QStringLiteral("奖金及补贴单审批"), [] { OpenChildScreen<frm奖金及补贴单审批>(); });
}
