/*
 * Lets an approver pick a contract that waits for the current department and post, read it, and
 * agree, refuse, return it or save an opinion. Clicking a tree node loads the contract and stores
 * its ID in the tag of Text1_[0], where the action buttons find it through selectedId. The buttons
 * are enabled only if MayDecide allows a decision now, and the database functions check again when
 * one is clicked. After a decision the contract leaves the tree and the staff browser is told
 * whose record changed.
 */
#include "contracts/screens/ContractScreens.h"

#include "contracts/screens/screen_parts.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/StatusBars.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace ContractUi;

namespace {

// Must not begin with kNodePrefix, which is how TreeView2_NodeClick tells contract nodes from the
// root.
const QString kRootKey = QStringLiteral("Y");
// Contract 57 gets the key YM57. TreeView2_NodeClick cuts off exactly two characters to get the ID
// back, so a prefix of another length needs a change there too.
const QString kNodePrefix = QStringLiteral("YM");
constexpr int kKeyRole = Qt::UserRole;

} // namespace

frm员工合同信息审批::frm员工合同信息审批(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm员工合同信息审批"));
    setWindowTitle(QStringLiteral("员工合同信息审批"));
    auto* outer = new QVBoxLayout(this);
    auto* split = new QSplitter(this);
    outer->addWidget(split, 1);
    TreeView2 = new QTreeWidget(split);
    TreeView2->setObjectName(QStringLiteral("TreeView2"));
    TreeView2->setHeaderHidden(true);
    auto* scroll = new QScrollArea(split);
    scroll->setObjectName(QStringLiteral("Picture5"));
    scroll->setWidgetResizable(true);
    split->setStretchFactor(1, 3);
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("Picture6"));
    scroll->setWidget(panel);
    auto* main = new QVBoxLayout(panel);
    auto* title = new QLabel(QStringLiteral("劳动合同审批"), panel);
    title->setAlignment(Qt::AlignCenter);
    main->addWidget(title);
    auto* fields = new QGridLayout;
    main->addLayout(fields);
    // The first number of each entry is the index in Text1_. Index 7 is left out because the
    // clauses have their own multi-line box, Text1_7.
    AddFieldBoxes(fields, panel,
                  {{0, "劳动合同编号", 0, 0}, {6, "员工编号", 0, 2}, {8, "员工姓名", 0, 4}, {9, "员工类别", 1, 0},
                   {10, "劳动合同类型", 1, 2}, {5, "合同签订日期", 1, 4}, {1, "合同起始日期", 2, 0},
                   {2, "合同终止日期", 2, 2}, {3, "试用期起始日期", 3, 0}, {4, "试用期结束日期", 3, 2}},
                  Text1_);
    // The slot at index 7 stays null, so loops over the array must test each pointer.
    for (QLineEdit* e : Text1_)
        if (e)
            e->setReadOnly(true);
    Text1_7 = Make::MultiLine(panel, QStringLiteral("Text1_7"));
    Text1_7->setReadOnly(true);
    Text1_7->setMaximumHeight(90);
    fields->addWidget(new QLabel(QStringLiteral("合同主要条款"), panel), 4, 0);
    fields->addWidget(Text1_7, 4, 1, 1, 5);
    auto* frame = new QGroupBox(QStringLiteral("合同资料"), panel);
    auto* fl = new QVBoxLayout(frame);
    MSFlexGrid3 = Make::Grid(frame, QStringLiteral("MSFlexGrid3"));
    MSFlexGrid3->setMinimumHeight(90);
    fl->addWidget(MSFlexGrid3);
    main->addWidget(frame);
    auto* picture1 = new QWidget(panel);
    picture1->setObjectName(QStringLiteral("Picture1"));
    auto* p1 = new QVBoxLayout(picture1);
    p1->addWidget(new QLabel(QStringLiteral("您的审批意见"), picture1));
    Text23 = Make::MultiLine(picture1, QStringLiteral("Text23"));
    Text23->setMaximumHeight(90);
    p1->addWidget(Text23);
    main->addWidget(picture1);
    Picture7 = new QWidget(panel);
    Picture7->setObjectName(QStringLiteral("Picture7"));
    auto* p7 = new QVBoxLayout(Picture7);
    MSFlexGrid1 = Make::Grid(Picture7, QStringLiteral("MSFlexGrid1"));
    Command27 = Make::Button(Picture7, QStringLiteral("Command27"), QStringLiteral("关闭"));
    p7->addWidget(MSFlexGrid1);
    p7->addWidget(Command27, 0, Qt::AlignRight);
    main->addWidget(Picture7);
    // Stays hidden until Command7_Click shows the steps of the other approvers.
    Picture7->hide();
    main->addStretch(1);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Picture2"));
    auto* bl = new QHBoxLayout(bar);
    bl->addWidget(new QLabel(QStringLiteral("对应部门"), bar));
    Text22 = new QLineEdit(bar);
    Text22->setObjectName(QStringLiteral("Text22"));
    Text22->setReadOnly(true);
    bl->addWidget(Text22);
    Command5 = Make::Button(bar, QStringLiteral("Command5"), QStringLiteral("同意"));
    Command4 = Make::Button(bar, QStringLiteral("Command4"), QStringLiteral("不同意"));
    Command1 = Make::Button(bar, QStringLiteral("Command1"), QStringLiteral("退回修改"));
    Command6 = Make::Button(bar, QStringLiteral("Command6"), QStringLiteral("保存审批意见"));
    Command7 = Make::Button(bar, QStringLiteral("Command7"), QStringLiteral("他人审批情况"));
    Command8 = Make::Button(bar, QStringLiteral("Command8"), QStringLiteral("退出"));
    for (QPushButton* b : {Command5, Command4, Command1, Command6, Command7, Command8})
        bl->addWidget(b);
    outer->addWidget(bar);
    StatusBar1 = MakeCaptionStatusBar(this, {StatusPanel::Date, StatusPanel::Time});
    outer->addWidget(StatusBar1);

    connect(TreeView2, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { TreeView2_NodeClick(n); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command27, &QPushButton::clicked, this, [this] { Picture7->hide(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    SetClickKind(MSFlexGrid3, ClickKind::Acts);
    connect(MSFlexGrid3, &FlexGrid::Click, this, [this] { OpenAttachmentOfGrid(MSFlexGrid3); });
    resize(1000, 700);
    // Comes last because it fills the grids, status bar and tree created above.
    Form_Load();
}

void frm员工合同信息审批::Form_Load()
{
    SetStatusPanel(StatusBar1, 2, CurrentDeptName() + u' ');
    SetStatusPanel(StatusBar1, 4, CurrentPostName() + u' ');
    MSFlexGrid1->setFormatString(QStringLiteral("^序  |^部门                              |^审批人   |"
                                                "^日期             |^意见                                                 |^是否同意"));
    // Leaves just the heading row; steps are filled in from row 1.
    MSFlexGrid1->setRows(1);
    PrepareAttachmentGrid(MSFlexGrid3);
    // No contract is selected yet, so there is nothing to act on.
    setActions(false);
    // A failed load is reported here, so the form still opens, with an empty tree.
    try {
        LoadPendingContracts();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

qint64 frm员工合同信息审批::selectedId() const
{
    // An empty tag converts to 0, which callers take as no contract selected.
    return Tag(Text1_[0]).toLongLong();
}

void frm员工合同信息审批::setActions(bool enabled)
{
    // The close button Command8 is left out, so the screen can be closed at any time.
    for (QPushButton* b : {Command1, Command4, Command5, Command6, Command7})
        b->setEnabled(enabled);
}

void frm员工合同信息审批::LoadPendingContracts()
{
    // The leading :: picks the database function; without it the name would mean this method. The
    // rows are read before the tree is cleared, so a failed query leaves the old tree standing.
    const std::vector<PendingContract> rows = ::LoadPendingContracts(MainConnection(), CurrentDeptCode(), CurrentPostCode());
    TreeView2->clear();
    auto* root = new QTreeWidgetItem(TreeView2, {QStringLiteral("待审批员工合同")});
    root->setData(0, kKeyRole, kRootKey);
    // One node per contract, however many pending steps the post has on it.
    for (const PendingContract& p : rows) {
        auto* n = new QTreeWidgetItem(root, {p.contractNo + u' ' + p.name});
        n->setData(0, kKeyRole, kNodePrefix + QString::number(p.id));
    }
    root->setExpanded(true);
}

// Empties the display and disables the buttons but does not touch the contract ID in the tag;
// TreeView2_NodeClick resets that itself.
void frm员工合同信息审批::ClearContractDisplay()
{
    for (QLineEdit* e : Text1_)
        if (e)
            e->clear();
    Text1_7->clear();
    Text22->clear();
    Text23->clear();
    shownOpinion_.clear();
    Picture7->hide();
    setActions(false);
    MSFlexGrid3->setRows(0);
}

void frm员工合同信息审批::附件列表(qint64 contractId)
{
    FillAttachmentGrid(MSFlexGrid3, LoadAttachments(MainConnection(), contractId));
}

void frm员工合同信息审批::TreeView2_NodeClick(QTreeWidgetItem* node)
{
    // Dropped before loading, so a load that fails or finds nothing does not leave the previous
    // contract selected behind an empty display.
    SetTag(Text1_[0], {});
    ClearContractDisplay();
    const QString key = node ? node->data(0, kKeyRole).toString() : QString();
    // A click on the root only clears the display.
    if (!key.startsWith(kNodePrefix))
        return;
    try {
        Database& db = MainConnection();
        const std::optional<ContractForApproval> c = LoadContractForApproval(db, key.mid(2).toLongLong());
        // The contract may have been deleted since the tree was filled; the display then stays
        // empty.
        if (!c)
            return;
        const ContractFields& f = c->contract.fields;
        Text1_[0]->setText(f.contractNo);
        Text1_[1]->setText(DateText(f.start));
        Text1_[2]->setText(DateText(f.end));
        Text1_[3]->setText(DateText(f.probationStart));
        Text1_[4]->setText(DateText(f.probationEnd));
        Text1_[5]->setText(DateText(f.signed_));
        Text1_[6]->setText(f.staffNo);
        Text1_7->setPlainText(f.clauses);
        Text1_[8]->setText(c->name);
        Text1_[9]->setText(c->category);
        Text1_[10]->setText(f.type);
        Text22->setText(c->deptName);
        // Must come before 确定可以审批, which reads the ID through selectedId and would otherwise
        // answer false.
        SetTag(Text1_[0], QString::number(c->contract.id));
        附件列表(c->contract.id);
        // If the post may not decide now, the contract is still shown for reading, with the
        // buttons left disabled.
        if (确定可以审批())
            setActions(true);
        // Kept as the baseline for SaveOpinion, which refuses to save when the stored opinion no
        // longer equals it.
        shownOpinion_ = OpinionOfPost(db, c->contract.id, CurrentDeptCode(), CurrentPostCode());
        Text23->setPlainText(shownOpinion_);
        ShowApprovalSteps(c->contract.id);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

bool frm员工合同信息审批::确定可以审批()
{
    if (selectedId() == 0)
        return false;
    // Only Blocked is explained to the user, as the contract will become decidable later. A
    // contract that is no longer pending just leaves the buttons disabled.
    switch (MayDecide(MainConnection(), selectedId(), CurrentDeptCode(), CurrentPostCode())) {
    case DecideState::Now:
        return true;
    case DecideState::Blocked:
        Dialogs::Message(QStringLiteral("在您前面审批人还没有完成审批，您暂时还不能审批"));
        return false;
    case DecideState::NotPending:
        break;
    }
    return false;
}

void frm员工合同信息审批::ShowApprovalSteps(qint64 contractId)
{
    const std::vector<ApprovalStep> steps = LoadApprovalSteps(MainConnection(), contractId);
    FillApprovalSteps(MSFlexGrid1, steps);
    // Row 0 is the heading, so step rows run from 1 up to the number of steps.
    for (int r = 1; r <= static_cast<int>(steps.size()); ++r)
        MSFlexGrid1->setRowHeightTwips(r, 2 * 300);
}

void frm员工合同信息审批::Command6_Click()
{
    if (selectedId() == 0)
        return;
    if (Text23->toPlainText().isEmpty()) {
        Dialogs::Message(QStringLiteral("审批意见不能不空，请填写审批意见！"), MsgButtons::Ok, MsgIcon::Information,
                         QStringLiteral("提醒"));
        return;
    }
    try {
        const QString opinion = Text23->toPlainText().trimmed();
        SaveOpinion(MainConnection(), selectedId(), CurrentDeptCode(), CurrentPostCode(), opinion, shownOpinion_);
        // The saved text becomes the new baseline. Without this, a second save from the same
        // display would be refused as a changed opinion.
        shownOpinion_ = opinion;
        Dialogs::Message(QStringLiteral("保存审批意见完成！"));
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void frm员工合同信息审批::Command7_Click()
{
    if (selectedId() == 0)
        return;
    try {
        // Read again from the database, since others may have decided after this contract was
        // clicked.
        ShowApprovalSteps(selectedId());
        Picture7->show();
        Picture7->raise();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void frm员工合同信息审批::removeDecidedNode()
{
    QTreeWidgetItem* node = TreeView2->currentItem();
    if (TreeView2->topLevelItemCount() == 0 || !node)
        return;
    // Fetched before the delete, because the node cannot be used afterwards.
    QTreeWidgetItem* parent = node->parent();
    delete node;
    // The root goes together with its last contract, so the tree ends up empty and not with a bare
    // heading.
    if (parent && parent->childCount() == 0)
        delete parent;
    ClearContractDisplay();
}

void frm员工合同信息审批::Command5_Click()
{
    const qint64 id = selectedId();
    if (id == 0)
        return;
    const QString typed = Text23->toPlainText();
    // An empty box is recorded as 同意, so agreeing needs no typing.
    decide(id, typed.isEmpty() ? QStringLiteral("同意") : typed.trimmed(), &AgreeContract);
}

void frm员工合同信息审批::Command4_Click()
{
    const qint64 id = selectedId();
    if (id == 0)
        return;
    // Trimmed before the test, so a box holding only spaces also gets the default 不同意.
    const QString trimmed = Text23->toPlainText().trimmed();
    decide(id, trimmed.isEmpty() ? QStringLiteral("不同意") : trimmed, &RefuseContract);
}

void frm员工合同信息审批::decide(qint64 id, const QString& opinion, ContractDecision decision)
{
    // Read now because removeDecidedNode clears this box before tellBrowser needs the number.
    const QString staffNo = Text1_[6]->text();
    // On failure the node and the typed opinion stay, so the user can read the message and try
    // again. The tree and the browser are touched only after the decision has been saved.
    try {
        decision(MainConnection(), id, {CurrentDeptCode(), CurrentPostCode(), CurrentStaffName()}, opinion, GetServerDate());
    } catch (const std::exception& e) {
        ShowFailure(e);
        return;
    }
    removeDecidedNode();
    tellBrowser(staffNo);
}

void frm员工合同信息审批::Command1_Click()
{
    // Unlike agreeing and refusing, a return has no default text: the reason is stored on the
    // contract.
    if (Text23->toPlainText().trimmed().isEmpty()) {
        Dialogs::Message(QStringLiteral("请输入退回的原因"));
        return;
    }
    const qint64 id = selectedId();
    if (id == 0)
        return;
    // Saved first, since ClearContractDisplay empties the box.
    const QString staffNo = Text1_[6]->text();
    try {
        ReturnContract(MainConnection(), id, {CurrentDeptCode(), CurrentPostCode(), CurrentStaffName()},
                       Text23->toPlainText(), GetServerDate());
        ClearContractDisplay();
        // Reloading drops the returned contract, as the query leaves out contracts with a 退回日期. It
        // also brings in any that arrived meanwhile.
        LoadPendingContracts();
    } catch (const std::exception& e) {
        ShowFailure(e);
        return;
    }
    tellBrowser(staffNo);
}

void frm员工合同信息审批::tellBrowser(const QString& staffNo)
{
    // This screen can run without the staff browser; there is then nothing to refresh.
    StaffBrowserLink* browser = StaffBrowser();
    if (!browser)
        return;
    try {
        // The browser is told by record ID while the contract holds the staff number, so the ID is
        // looked up first. A result of 0 is taken as no such employee, and no notice is sent.
        const qint64 recordId = IntegerOf(MainConnection().scalar(QStringLiteral("SELECT ID FROM 员工档案 WHERE 工号 = ?"), {staffNo}));
        if (recordId != 0)
            browser->staffRecordChanged(recordId);
    } catch (const std::exception& e) {
        // The decision is already saved by now, so a failure here is only shown and undoes
        // nothing.
        ShowFailure(e);
    }
}
