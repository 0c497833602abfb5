/*
 * Puts an employee into his first post, transfers him, adds a part-time post, moves his main post
 * and splits his personnel cost over his posts. Open stores the request and runs Form_Activate,
 * which reads the open posts and decides from their number what the form offers. A click in the
 * department tree fills the combo with free posts, and cmdSave_Click turns the boxes into one
 * PostingOrder for the movement routines. The way it takes rests on formPost_, MainPostCode and
 * CurrentAssignmentId, so 获取兼职岗位 has to run before a save. The cost panel works on its own
 * snapshot of the shares, reloaded at each opening.
 */
#include "movements/screens/posting_screen.h"

#include "movements/CostSharing.h"
#include "movements/PostMovements.h"
#include "movements/screens/screen_parts.h"
#include "attendance/screens/ClosedDaysPrompt.h"

#include "organisation/DepartmentTree.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/screens/FormHelpers.h"
#include "shell/TextChecks.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace MovementUi;

namespace {

// Keys on each List1 item for the holding id and the post code, so the click handlers need not
// parse the displayed text.
constexpr int kHoldingRole = Qt::UserRole;
constexpr int kPostRole = Qt::UserRole + 1;

const QString kSuccessMessage = QStringLiteral("员工入岗/调岗处理成功，请核对！");
// Tag put on List1 after a refused transfer; list1Clicked tests only that the tag is not empty.
const QString kNeedsAsking = QStringLiteral("需要询问");
// Serves as state as well as caption: isTransferMode compares Option1's text with it, so
// Form_Activate must set the caption from this same constant.
const QString kTransferCaption = QStringLiteral("调岗");
constexpr int kShareCol = 4;

} // namespace

frm员工入岗::frm员工入岗(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm员工入岗"));
    setWindowTitle(QStringLiteral("员工入岗"));
    buildUi();
    // Load: the cost grid's key column is hidden and its headings centred.
    CenterInMainWindow(this);
}

void frm员工入岗::buildUi()
{
    // Indexes 8 and 9 are left out because those labels are children of the cost panel and are
    // made further down with Picture1 as parent.
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 10})
        Label1[i] = Make::Label(this, QString(), QStringLiteral("Label1(%1)").arg(i));
    Label1[0]->setText(QStringLiteral("员工编号"));
    Label1[1]->setText(QStringLiteral("备注信息"));
    Label1[2]->setText(QStringLiteral("入岗日期"));
    Label1[3]->setText(QStringLiteral("部门信息"));
    Label1[4]->setText(QStringLiteral("岗位信息"));
    Label1[5]->setText(QStringLiteral("入岗说明"));
    Label1[6]->setText(QStringLiteral("【说明】"));
    Label1[7]->setText(QStringLiteral("本窗体所作调岗处理是在已经完成了各项调岗审批事项后，直接进行调岗信息入录的处理。"
                                      "请在备注信息中输入相关信息"));
    Label1[7]->setWordWrap(true);
    Label1[10]->setText(QStringLiteral("员工本兼职岗位"));

    txtNumber = new QLineEdit(this);
    txtNumber->setObjectName(QStringLiteral("txtNumber"));
    txtNumber->setReadOnly(true);
    Option1 = new QRadioButton(QStringLiteral("调岗/入岗"), this);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option1->setChecked(true);
    Option2 = new QRadioButton(QStringLiteral("兼职"), this);
    Option2->setObjectName(QStringLiteral("Option2"));
    dtpIn = new QDateEdit(this);
    dtpIn->setObjectName(QStringLiteral("dtpIn"));
    dtpIn->setDisplayFormat(QStringLiteral("yyyy年MM月dd日"));
    dtpIn->setCalendarPopup(true);
    txtBM = new QLineEdit(this);
    txtBM->setObjectName(QStringLiteral("txtBM"));
    txtBM->setReadOnly(true);
    comOK = new QToolButton(this);
    comOK->setObjectName(QStringLiteral("comOK"));
    comOK->setText(QStringLiteral("..."));
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    // The tree is in no layout; the comOK handler gives it a place each time it is opened.
    TreeView1->hide();
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    txtRGSM = new QLineEdit(this);
    txtRGSM->setObjectName(QStringLiteral("txtRGSM"));
    txtMemo = Make::MultiLine(this, QStringLiteral("txtMemo"));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    Label3 = Make::Label(this, QString(), QStringLiteral("Label3"));
    Check3 = Make::Check(this, QStringLiteral("Check3"), QStringLiteral("当月仍在原岗位的考勤表中"));
    // Ticked from the start, as is Check2, so an order keeps this month's attendance and pay with
    // the old post unless the user unticks them.
    Check3->setChecked(true);
    Check2 = Make::Check(this, QStringLiteral("Check2"), QStringLiteral("当月工资原岗位发放"));
    Check2->setChecked(true);
    Check1 = Make::Check(this, QStringLiteral("Check1"), QStringLiteral("重新确定福利待遇"));
    Label2 = Make::Label(this, QStringLiteral("如果重新确定福利待遇，新的福利待遇在工资处理中设定"), QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    cmdSave = Make::Button(this, QStringLiteral("cmdSave"), QStringLiteral("确定"));
    cmdExit = Make::Button(this, QStringLiteral("cmdExit"), QStringLiteral("退出"));
    Command4 = Make::Button(this, QStringLiteral("Command4"), QStringLiteral("主要岗位调整"));
    Command3 = Make::Button(this, QStringLiteral("Command3"), QStringLiteral("分摊费用"));
    // Needs more than one open post; Form_Activate and a saved part-time posting switch it on.
    Command3->setEnabled(false);

    auto* fields = new QGridLayout;
    fields->addWidget(Label1[0], 0, 0);
    fields->addWidget(txtNumber, 0, 1, 1, 2);
    auto* options = new QHBoxLayout;
    options->addWidget(Option1);
    options->addWidget(Option2);
    options->addStretch();
    fields->addLayout(options, 1, 1, 1, 2);
    fields->addWidget(Label1[2], 2, 0);
    fields->addWidget(dtpIn, 2, 1, 1, 2);
    fields->addWidget(Label1[3], 3, 0);
    fields->addWidget(txtBM, 3, 1);
    fields->addWidget(comOK, 3, 2);
    fields->addWidget(Label1[4], 5, 0);
    fields->addWidget(Combo1, 5, 1, 1, 2);
    fields->addWidget(Label1[5], 6, 0);
    fields->addWidget(txtRGSM, 6, 1, 1, 2);
    fields->addWidget(Label1[1], 7, 0);
    fields->addWidget(txtMemo, 7, 1, 1, 2);

    auto* right = new QVBoxLayout;
    right->addWidget(Label1[10]);
    right->addWidget(List1, 1);
    right->addWidget(Label3);
    right->addWidget(Check3);
    right->addWidget(Check2);
    right->addWidget(Check1);
    right->addWidget(Label2);
    right->addWidget(Label1[6]);
    right->addWidget(Label1[7]);

    auto* top = new QHBoxLayout;
    top->addLayout(fields, 3);
    top->addLayout(right, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command4);
    buttons->addWidget(Command3);
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdExit);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(buttons);

    // The cost-sharing panel, laid over the form while shown.
    Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFrameShape(QFrame::Box);
    Picture1->setAutoFillBackground(true);
    Label1[8] = Make::Label(Picture1, QStringLiteral("请设置在各个部门的人事费用分摊比例"), QStringLiteral("Label1(8)"));
    Label1[9] = Make::Label(Picture1, QStringLiteral("比例合计："), QStringLiteral("Label1(9)"));
    MSFlexGrid1 = new FlexGrid(Picture1);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setFormatString(QStringLiteral("<序  |<部门名称            |<所在岗位            |^兼职  |>分摊比例  |"));
    MSFlexGrid1->setColWidth(5, 0);
    for (int c = 0; c < 5; ++c)
        MSFlexGrid1->setFixedAlignment(c, FlexGrid::flexAlignCenterCenter);
    // A child of the viewport, so that the cell rectangle costGridClicked asks for in the parent's
    // coordinates fits directly and the editor is clipped to the grid.
    Text1 = new QLineEdit(MSFlexGrid1->viewport());
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setStyleSheet(QStringLiteral("background-color: #FFFFE0;"));
    // Click focus keeps the floating editor out of the Tab order.
    Text1->setFocusPolicy(Qt::ClickFocus);
    Text1->hide();
    Command1 = Make::Button(Picture1, QStringLiteral("Command1"), QStringLiteral("保存"));
    Command2 = Make::Button(Picture1, QStringLiteral("Command2"), QStringLiteral("关闭"));
    auto* panel = new QVBoxLayout(Picture1);
    panel->addWidget(Label1[8]);
    panel->addWidget(MSFlexGrid1, 1);
    auto* panelButtons = new QHBoxLayout;
    panelButtons->addWidget(Label1[9]);
    panelButtons->addStretch();
    panelButtons->addWidget(Command1);
    panelButtons->addWidget(Command2);
    panel->addLayout(panelButtons);
    Picture1->hide();

    resize(760, 520);

    connect(comOK, &QToolButton::clicked, this, [this] {
        if (TreeView1->isHidden()) {
            // Floats under the department box over the fields below it, which keep their places.
            const QPoint at = txtBM->mapTo(this, QPoint(0, txtBM->height()));
            const int right = comOK->mapTo(this, QPoint(comOK->width(), 0)).x();
            // The tree takes the room below the box, within 120 to 240 pixels. With the form 300
            // high and the box ending at 140 it gets 156; with 400 left it gets 240, and with 80
            // left it still gets 120.
            const int height = std::min(240, this->height() - at.y() - 4);
            TreeView1->setGeometry(at.x(), at.y(), right - at.x(), std::max(120, height));
        }
        TreeView1->setVisible(TreeView1->isHidden());
        TreeView1->raise();
    });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { nodeClicked(node); });
    TakeKeysAsDropDown(TreeView1, [this] { TreeView1->hide(); });
    // Uses clicked, not toggled, because setChecked in Form_Activate does not emit clicked and so
    // cannot overwrite the captions chosen there.
    connect(Option1, &QRadioButton::clicked, this, [this] { option1Clicked(); });
    connect(Option2, &QRadioButton::clicked, this, [this] { option2Clicked(); });
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { showChosenPost(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { close(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    SetClickKind(List1, ClickKind::Acts);
    connect(List1, &QListWidget::itemClicked, this, [this] { list1Clicked(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    // Closing merely hides the panel; shares typed but not saved are replaced when Command3_Click
    // next fills the grid.
    connect(Command2, &QPushButton::clicked, Picture1, &QWidget::hide);
    SetClickKind(MSFlexGrid1, ClickKind::Edits);
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { costGridClicked(); });
    OnKeyPress(Text1, [this](int key) { return costKey(key); });
}

// The members are set before Form_Activate because that reads StaffNo for its queries and
// formPost_ to find the holding a transfer would end.
void frm员工入岗::Open(const PostingRequest& request)
{
    recordId_ = request.recordId;
    StaffNo = request.staffNo;
    formPost_ = request.currentPost;
    SetTag(this, formPost_);
    Form_Activate();
}

// Counts the open posts to set the form up. With none, Option1 means first posting and part-time
// is disabled; with one, transfer and part-time are possible; from two on, cost sharing and the
// main-post change are enabled too. If a query throws, the failure is reported and the settings
// after it keep their earlier state.
void frm员工入岗::Form_Activate()
{
    MainPostCode.clear();
    CurrentAssignmentId = 0;
    try {
        // The default date comes from the server, so a wrong workstation clock does not get into
        // the order.
        dtpIn->setDate(GetServerDate().date());
        txtNumber->setText(StaffNo + u' ' + GetName(StaffNo));
        // Cleared before the list is read, because 获取兼职岗位 writes this label only when an open post
        // matches formPost_.
        Label3->clear();
        加载部门树();
        获取兼职岗位();
        const bool firstPosting = List1->count() == 0;
        Option1->setText(firstPosting ? QStringLiteral("入岗") : kTransferCaption);
        Label1[2]->setText(firstPosting ? QStringLiteral("入岗日期") : QStringLiteral("调岗日期"));
        Label1[5]->setText(firstPosting ? QStringLiteral("入岗说明") : QStringLiteral("调岗说明"));
        Option1->setChecked(true);
        Option2->setEnabled(!firstPosting);
        Command3->setEnabled(List1->count() > 1);
        Command4->setEnabled(List1->count() > 1);
        showTransferBoxes(!firstPosting);
    } catch (const std::exception& e) {
        ReportFailure(e);
    }
}

// Reads the name by staff number, which is bound as a parameter instead of being joined into the
// SQL text.
QString frm员工入岗::GetName(const QString& staffNo)
{
    return TextOf(MainConnection().scalar(QStringLiteral("SELECT 姓名 FROM 员工档案 WHERE 工号 = ?"), {staffNo}));
}

void frm员工入岗::加载部门树()
{
    DepartmentTreeStyle style;
    style.icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    FillDepartmentTree(TreeView1, DepartmentTree::Load(MainConnection(), SiblingOrder::LengthThenCode), style);
}

// Rebuilds List1 from the database, so it has to be called again after each change of posts that
// leaves the form open. CurrentAssignmentId stays 0 when formPost_ is empty or is no longer among
// the open posts, and cmdSave_Click then refuses a transfer.
void frm员工入岗::获取兼职岗位()
{
    List1->clear();
    MainPostCode.clear();
    CurrentAssignmentId = 0;
    for (const OpenPost& p : OpenPostsOf(MainConnection(), StaffNo)) {
        auto* item = new QListWidgetItem(p.text(), List1);
        item->setData(kHoldingRole, p.holdingId);
        item->setData(kPostRole, p.post);
        if (p.main)
            MainPostCode = p.post;
        if (!formPost_.isEmpty() && p.post == formPost_) {
            List1->setCurrentItem(item);
            Label3->setText(QStringLiteral("当前岗位：") + p.postName + QStringLiteral(" [") + p.post + QStringLiteral("] "));
            CurrentAssignmentId = p.holdingId;
        }
    }
}

// Asks the database and not List1, so a posting entered elsewhere since the list was filled is
// found too. Without a chosen post it answers false and runs no query.
bool frm员工入岗::已经保存()
{
    const QString post = Combo1->currentData().toString();
    return !post.isEmpty() &&
           MainConnection().row(QStringLiteral("SELECT 岗位代号 FROM 岗位信息new WHERE 岗位代号 = ? AND 工号 = ?"), {post, StaffNo});
}

// Text and tag are set before fillFreePosts, which reads both: the tag as the department code for
// the query, the text for the tips. The tag is also what cmdSave_Click tests to see whether a
// department was chosen.
void frm员工入岗::nodeClicked(QTreeWidgetItem* node)
{
    if (!node)
        return;
    txtBM->setText(node->text(0));
    SetTag(txtBM, DepartmentCodeOf(node));
    TreeView1->hide();
    try {
        fillFreePosts();
    } catch (const std::exception& e) {
        ReportFailure(e);
    }
}

void frm员工入岗::fillFreePosts()
{
    Combo1->clear();
    for (const FreePost& p : FreePostsOf(MainConnection(), Tag(txtBM))) {
        Combo1->addItem(p.text, p.code);
        // Two posts of one name and duties read alike: the tip names which one it is.
        const QString tip = QStringLiteral("岗位代号：%1，部门：%2").arg(p.code, txtBM->text());
        Combo1->setItemData(Combo1->count() - 1, tip, Qt::ToolTipRole);
        Combo1->setItemData(Combo1->count() - 1, tip, Qt::StatusTipRole);
    }
    // Qt makes the first item added to an empty combo current, so the choice is taken back here.
    // Otherwise cmdSave_Click, which looks for an index below 0, would accept a post the user
    // never picked.
    Combo1->setCurrentIndex(-1);
    showChosenPost();
}

// Runs on each index change, also those made while the combo is refilled. With no current item the
// data is an invalid variant, which reads as an empty string: the tips are cleared and the status
// bar keeps its note.
void frm员工入岗::showChosenPost()
{
    const QString tip = Combo1->currentData(Qt::ToolTipRole).toString();
    Combo1->setToolTip(tip);
    Combo1->setStatusTip(tip);
    if (!tip.isEmpty())
        ShowStatusNote(this, tip);
}

// Changes visibility only. The ticks survive hiding, and cmdSave_Click and Command4_Click read
// them either way.
void frm员工入岗::showTransferBoxes(bool visible)
{
    for (QWidget* w : std::initializer_list<QWidget*>{Check1, Check2, Check3, Label2})
        w->setVisible(visible);
}

// Tells whether the employee held a post when the form was activated, not which option is checked.
// The caption is set in Form_Activate alone, so a part-time posting saved since does not alter the
// answer.
bool frm员工入岗::isTransferMode() const
{
    return Option1->text() == kTransferCaption;
}

// For a first posting the captions from Form_Activate already fit and there is no old post for the
// boxes to speak of, so nothing is changed.
void frm员工入岗::option1Clicked()
{
    if (!isTransferMode())
        return;
    Label1[2]->setText(QStringLiteral("调岗日期"));
    Label1[5]->setText(QStringLiteral("调岗说明"));
    showTransferBoxes(true);
}

// A part-time post is entered without leaving another, so the captions speak of entry and the
// boxes about the old post disappear.
void frm员工入岗::option2Clicked()
{
    Label1[2]->setText(QStringLiteral("入岗日期"));
    Label1[5]->setText(QStringLiteral("入岗说明"));
    showTransferBoxes(false);
}

// Called after a first posting or a transfer, just before the form closes. The post goes along
// with the record id so that the browser can tell which row is meant.
void frm员工入岗::tellBrowserRemoved()
{
    if (StaffBrowserLink* browser = StaffBrowser())
        browser->staffRowRemoved(recordId_, formPost_);
}

// Called after a part-time posting or a main-post change, where the form stays open; does nothing
// when there is no staff browser.
void frm员工入岗::tellBrowserChanged()
{
    if (StaffBrowserLink* browser = StaffBrowser())
        browser->staffRecordChanged(recordId_);
}

// Checks that a department and a post are chosen, fills one order and takes one of three ways. A
// part-time posting refreshes the form and leaves it open; a first posting and a transfer inform
// the browser and close it. The save comes first in each way, so if it throws, the browser is not
// told and the form stays open with its entries.
void frm员工入岗::cmdSave_Click()
{
    const bool moving = Option1->isChecked();
    if (Tag(txtBM).isEmpty()) {
        Dialogs::Message(moving ? QStringLiteral("请选择新岗位的部门!") : QStringLiteral("请选择兼职的部门!"), MsgButtons::Ok,
                         MsgIcon::Information);
        return;
    }
    if (Combo1->currentIndex() < 0) {
        Dialogs::Message(moving ? QStringLiteral("请选择新的岗位!") : QStringLiteral("请选择兼职的岗位!"), MsgButtons::Ok,
                         MsgIcon::Information);
        return;
    }
    PostingOrder order;
    order.staffNo = StaffNo;
    order.formPost = formPost_;
    order.newPost = Combo1->currentData().toString();
    order.date = dtpIn->date();
    order.note = txtRGSM->text();
    order.remark = txtMemo->toPlainText();
    order.attendThisMonth = Check3->isChecked();
    order.payThisMonth = Check2->isChecked();
    order.renewPay = Check1->isChecked();
    try {
        Database& db = MainConnection();
        if (!moving) {
            // Stops a second save of the same post before anything is written.
            if (已经保存()) {
                Dialogs::Message(QStringLiteral("员工%1已在岗位[%2]任职，无需再次保存！").arg(StaffNo, order.newPost),
                                 MsgButtons::Ok, MsgIcon::Information);
                return;
            }
            PartTimePosting(db, order, CurrentStamp());
            // The form stays open for further postings, so list and combo must be read again to
            // match the database.
            获取兼职岗位();
            fillFreePosts();  // the post just taken is no longer free
            // No count is needed: part-time is offered only to someone with an open post, and the
            // new one makes at least two.
            Command3->setEnabled(true);
            Command4->setEnabled(true);
            tellBrowserChanged();
            Dialogs::Message(kSuccessMessage);
            return;
        }
        if (!isTransferMode()) {
            FirstPosting(db, order, CurrentStamp());
            tellBrowserRemoved();
            close();
            Dialogs::Message(kSuccessMessage);
            return;
        }
        if (CurrentAssignmentId == 0) {
            // Nothing to end: a new main row beside the old one would give him two main posts.
            ReportFailure(AppError(QStringLiteral("员工%1当前不在岗位[%2]任职，不能调岗，请刷新后重试。").arg(StaffNo, formPost_)));
            return;
        }
        // With a single open post the transfer is of kind Main. With several, leaving the main
        // post for a new main post is also Main; leaving a part-time post gives
        // PartTimeBecomesMain if the new post is to be main, otherwise PartTime.
        TransferKind kind = TransferKind::Main;
        if (List1->count() > 1) {
            const bool newIsMain = Dialogs::Message(QStringLiteral("调任的新岗位是否为主要岗位？"), MsgButtons::YesNo,
                                                    MsgIcon::Question) == MsgResult::Yes;
            // Going on here would end the main post without naming another. Nothing is saved; the
            // tag makes list1Clicked refuse the post being left, and the user first moves the main
            // post with Command4.
            if (formPost_ == MainPostCode && !newIsMain) {
                Dialogs::Message(QStringLiteral("请在员工本兼职岗位列表中选择调任后的新主要岗位，并进行主要岗位调整"));
                SetTag(List1, kNeedsAsking);
                return;
            }
            if (formPost_ != MainPostCode)
                kind = newIsMain ? TransferKind::PartTimeBecomesMain : TransferKind::PartTime;
        }
        // Read once: the trial save and the save after the question stamp the same time.
        const Stamp stamp = CurrentStamp();
        // The first function yields the closed days the transfer touches, the second does the save
        // under the consent given. A false result leaves the form open and the browser untold.
        if (!SaveAfterClosedDays([&] { return TransferClosedDays(db, order); },
                                 [&](const ClosedDaysConsent& consent) {
                                     // Worked out inside the save function, so a repeated run asks
                                     // about the memberships as they then stand. TransferPost is
                                     // told through !warnings.isEmpty() that the user agreed to
                                     // drops.
                                     const QStringList warnings = TransferWarnings(db, order, kind);
                                     if (!ConfirmDrops(warnings))
                                         return false;
                                     TransferPost(db, order, kind, stamp, !warnings.isEmpty(), consent);
                                     return true;
                                 }))
            return;
        tellBrowserRemoved();
        // WA_DeleteOnClose deletes through deleteLater, and the nested event loops of the message
        // boxes below do not carry that out, so StaffNo can still be read for AskFlagsAgainstPost.
        close();
        Dialogs::Message(kSuccessMessage);
        AskFlagsAgainstPost(db, StaffNo, {order.newPost});
    } catch (const std::exception& e) {
        ReportFailure(e);
    }
}

// Moves the main post to the holding picked in List1, taking the date and the three ticks from the
// same boxes as a transfer.
void frm员工入岗::Command4_Click()
{
    const std::optional<qint64> holding = PickedNewMainHolding(List1, kHoldingRole);
    if (!holding)
        return;
    MainPostChange change;
    change.staffNo = StaffNo;
    change.newMainHolding = *holding;
    change.date = dtpIn->date();
    change.attendThisMonth = Check3->isChecked();
    change.payThisMonth = Check2->isChecked();
    change.renewPay = Check1->isChecked();
    change.rules = PostingRules();
    try {
        if (!ChangeMainPostAfterAsking(MainConnection(), change))
            return;
        // Reads MainPostCode anew; with the old value cmdSave_Click would choose the transfer kind
        // by the former main post.
        获取兼职岗位();
        tellBrowserChanged();
    } catch (const std::exception& e) {
        ReportFailure(e);
    }
}

// Clicks have no effect until a refused transfer has tagged the list.
void frm员工入岗::list1Clicked()
{
    QListWidgetItem* item = List1->currentItem();
    if (Tag(List1).isEmpty() || !item)
        return;
    // After a refused transfer out of the main post, the form's own post cannot become the main post.
    if (item->data(kPostRole).toString() == formPost_) {
        Dialogs::Message(QStringLiteral("不能选择原岗位作为新的主要岗位"));
        // With no current item left, PickedNewMainHolding asks for a pick instead of using the
        // rejected post.
        List1->setCurrentItem(nullptr);
        List1->clearSelection();
    }
}

// ---------------------------------------------------------------- cost sharing

void frm员工入岗::Command3_Click()
{
    // An editor left over from the last opening would otherwise lie over the refilled grid.
    Text1->hide();
    try {
        const CostShares shares = LoadCostShares(MainConnection(), StaffNo, GetServerDate().date());
        // Keeps just the heading row. The first share then gets grid row 1 and index 0 in
        // costPosts_ and costDepts_, and Command1_Click counts on that offset of one.
        MSFlexGrid1->setRows(1);
        costPosts_.clear();
        costDepts_.clear();
        for (const CostShareRow& r : shares.rows) {
            const int row = MSFlexGrid1->Rows();
            MSFlexGrid1->setRows(row + 1);
            MSFlexGrid1->setTextMatrix(row, 0, QString::number(row));
            MSFlexGrid1->setTextMatrix(row, 1, r.deptCode + u' ' + r.deptName);
            MSFlexGrid1->setTextMatrix(row, 2, r.post + u' ' + r.postName);
            MSFlexGrid1->setTextMatrix(row, 3, r.main ? QStringLiteral("主职") : QStringLiteral("兼职"));
            MSFlexGrid1->setTextMatrix(row, kShareCol, r.share);
            MSFlexGrid1->setTextMatrix(row, 5, r.post);
            costPosts_.push_back(r.post);
            costDepts_.push_back(r.deptCode);
        }
        // Kept as the state the user started from; SaveCostShares receives it together with the
        // edited lines.
        costOpened_ = shares;
        Command2->setEnabled(shares.canClose);
        // The panel is in no layout, so it is fitted to the form at each opening: a form of 760 by
        // 520 gives 752 by 512.
        Picture1->setGeometry(4, 4, width() - 8, height() - 8);
        Picture1->show();
        Picture1->raise();
    } catch (const std::exception& e) {
        ReportFailure(e);
    }
}

// Lays Text1 over the share cell of the current row, whichever column was clicked. The heading row
// and an empty grid get no editor. costKey calls it too, after moving the row.
void frm员工入岗::costGridClicked()
{
    Text1->hide();
    const int row = MSFlexGrid1->Row();
    if (MSFlexGrid1->Rows() < 2 || row < 1)
        return;
    MSFlexGrid1->setCol(kShareCol);
    Text1->setGeometry(MSFlexGrid1->cellRect(row, kShareCol, Text1->parentWidget()));
    Text1->setText(MSFlexGrid1->TextMatrix(row, kShareCol));
    Text1->show();
    Text1->raise();
    Text1->setFocus();
    Text1->selectAll();
}

// Enter is what writes the editor's text into the grid, after which the total is shown anew; other
// keys pass through the numeric filter.
int frm员工入岗::costKey(int key)
{
    if (key != kKeyEnter)
        return FilterNumericKey(key, Text1->text());
    const int row = MSFlexGrid1->Row();
    if (row >= 1)
        MSFlexGrid1->setTextMatrix(row, kShareCol, Text1->text());
    // With three shares Rows() is 4: Enter in row 2 moves the editor to row 3, and Enter in row 3
    // closes it.
    if (row + 1 < MSFlexGrid1->Rows()) {
        MSFlexGrid1->setRow(row + 1);
        costGridClicked();
    } else {
        Text1->hide();
    }
    showCostTotal();
    return 0;
}

// Adds whole hundredths so that no binary fractions pile up: 33.33 and 66.67 become 3333 and 6667,
// and 10000 is shown as 100. Text that is no valid share counts as 0. The sum is for display and
// blocks nothing.
void frm员工入岗::showCostTotal()
{
    int total = 0;
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        total += ShareInHundredths(MSFlexGrid1->TextMatrix(r, kShareCol)).value_or(0);
    Label1[9]->setText(QStringLiteral("比例合计：") + QString::number(total / 100.0));
}

void frm员工入岗::Command1_Click()
{
    Text1->hide();
    std::vector<CostShareLine> lines;
    // Codes come from the two vectors because the visible cells hold code and name in one text.
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        lines.push_back(CostShareLine{costDepts_[static_cast<size_t>(r - 1)], costPosts_[static_cast<size_t>(r - 1)],
                                      MSFlexGrid1->TextMatrix(r, kShareCol)});
    try {
        // Read once, so that the save and the reload after it refer to the same day even around
        // midnight.
        const QDate today = GetServerDate().date();
        SaveCostShares(MainConnection(), StaffNo, costOpened_, lines, today);
        // The grid now shows what is stored: a second save compares with it.
        costOpened_ = LoadCostShares(MainConnection(), StaffNo, today);
    } catch (const DbError& e) {
        ReportFailure(e);
        return;
    } catch (const AppError& e) {
        Dialogs::Message(e.message());
        return;
    }
    ShowStatusNote(this, QStringLiteral("费用分摊比例已保存"));
}

// Gives the browser a function that opens this form, so the browser needs no knowledge of the
// class.
void RegisterPostingScreen()
{
    BrowserOpeners().posting = [](StaffBrowserLink& browser, const PostingRequest& request) {
        auto* form = new frm员工入岗(browser.widget());
        // The form deletes itself on closing, so no caller has to keep the pointer.
        form->setAttribute(Qt::WA_DeleteOnClose);
        // Set before show because Qt applies a changed modality only when the window is next
        // shown.
        form->setWindowModality(Qt::ApplicationModal);
        form->Open(request);
        form->show();
    };
}
