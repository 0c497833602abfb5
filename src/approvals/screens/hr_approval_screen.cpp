/*
 * Builds the approval screen and drives it from in-box to decision. LoadInboxTree stores the step
 * ID and flow letter as the node's key and the item ID as its tag; NodeClick turns them back into
 * a StepRef and has showReview fill the panel. shownKey_ ties tree and panel together: it is set
 * once a review has loaded completely, and the decision handlers act through selectedItem, which
 * demands that the current node still has that key. After a successful decision the panel is
 * cleared, the staff browser is told and the tree is read again. Database refusals arrive as
 * AppError and end in reportFailure.
 */
#include "approvals/screens/hr_approval_screen.h"

#include "approvals/screens/hr_approval_number_dialog.h"
#include "attendance/ClosedSheets.h"
#include "attendance/screens/ClosedDaysPrompt.h"
#include "organisation/screens/screen_parts.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/GridHelpers.h"
#include "shell/Passwords.h"
#include "shell/screens/StatusBars.h"
#include "shell/screens/TreeHelpers.h"
#include "shell/screens/WidgetFactory.h"
#include "staff/StaffBrowserLink.h"
#include "staff/record_saves.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace HrApproval;

namespace {

constexpr std::uint32_t kFlowNodeBack = 0xFEFDD6;  // RGB(214, 253, 254) as &HBBGGRR
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kStripeBack = 0xFEE4E6;   // RGB(230, 228, 254)
constexpr std::uint32_t kBlue = 0xFF0000;         // RGB(0, 0, 255)

// The low byte is red here, while a QRgb number has blue there, so the bytes are taken apart
// instead of handing the number to QColor. 0xFEE4E6 gives red 0xE6 = 230, green 0xE4 = 228 and
// blue 0xFE = 254.
QColor colorOf(std::uint32_t bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}

// Fills the header up to width characters with trailing blanks; the leading ^ counts as one of
// them. "^序" with width 4 gets two blanks, and a header already as long as width or longer comes
// back unchanged.
QString pad(const QString& header, int width)
{
    return header + QString(std::max(0, width - static_cast<int>(header.size())), u' ');
}

const QString kListFormat = QStringLiteral("^序|^内容") + QString(27, u' ') + QStringLiteral("|^数据（值）") + QString(27, u' ');
// Has a fourth column for the old value, which kListFormat lacks; showReview writes column 3 only
// under this format.
const QString kChangeFormat = QStringLiteral("^序") + QString(2, u' ') + QStringLiteral("|数据名称") + QString(22, u' ') +
                              QStringLiteral("|<新数据") + QString(26, u' ') + QStringLiteral("|<原数据") + QString(27, u' ');

// One sub-record page of a hire: the object names of its button and grid, the caption on the
// button and the title over the open page. Caption and title may differ, as on the last page.
struct PageSpec {
    const char* button;
    const char* grid;
    const char16_t* caption;
    const char16_t* title;
};
// The index is the page number used throughout: pageFormat, hideKeyColumns and the fillPage calls
// in showReview depend on this order, so moving an entry means changing those too.
const PageSpec kPages[] = {
    {"Command4(0)", "MSFlexGrid3", u"社会关系", u"社会关系"},
    {"Command4(1)", "MSFlexGrid4", u"学习培训经历", u"学习培训经历"},
    {"Command4(2)", "MSFlexGrid5", u"工作经历", u"工作经历"},
    {"Command4(3)", "MSFlexGrid6", u"操作证书", u"操作证"},
};

// The empty strings at the end become columns without a caption, which hideKeyColumns then hides.
// Pages 0 and 2 end in two of them, pages 1 and 3 in one; page 3 has five captions and one empty
// string, so six columns with the last hidden. A new caption belongs before the empty ones.
QString pageFormat(int i)
{
    switch (i) {
    case 0:
        return QStringList{pad(QStringLiteral("^序"), 4), pad(QStringLiteral("^姓名"), 6), pad(QStringLiteral("^关系"), 12),
                           pad(QStringLiteral("^职业"), 21), pad(QStringLiteral("^工作单位"), 30),
                           pad(QStringLiteral("^家庭地址"), 29), pad(QStringLiteral("^联系电话"), 22), QString(), QString()}
            .join(u'|');
    case 1:
        return QStringList{pad(QStringLiteral("^序"), 4), pad(QStringLiteral("^学习、培训时间"), 18),
                           pad(QStringLiteral("^就读学校、培训单位"), 16), pad(QStringLiteral("^所学专业、培训课程"), 10),
                           pad(QStringLiteral("^学历"), 11), pad(QStringLiteral("^学位"), 9),
                           pad(QStringLiteral("^证书名称及编号"), 8), pad(QStringLiteral("^证书发放单位"), 17),
                           pad(QStringLiteral("^脱产培训"), 5), QString()}
            .join(u'|');
    case 2:
        return QStringList{pad(QStringLiteral("^序"), 4), pad(QStringLiteral("^起止时间"), 18), pad(QStringLiteral("^单位名称"), 26),
                           pad(QStringLiteral("^职位描述"), 20), pad(QStringLiteral("^离职原因"), 27),
                           pad(QStringLiteral("^证明人"), 6), QString(), QString()}
            .join(u'|');
    default:
        return QStringList{pad(QStringLiteral("^序"), 4), pad(QStringLiteral("^操作证"), 31), pad(QStringLiteral("^审证日期"), 11),
                           pad(QStringLiteral("^有效期限"), 11), pad(QStringLiteral("^审证单位"), 34), QString()}
            .join(u'|');
    }
}

// The hidden key columns of a page: the last one, and on the relations and work-history pages the one before.
void hideKeyColumns(FlexGrid* g, int page)
{
    g->setColWidth(g->Cols() - 1, 0);
    if (page == 0 || page == 2)
        g->setColWidth(g->Cols() - 2, 0);
}

// Row 0 is the header and column 0 the running number, so value c of record i lands in cell (i +
// 1, c + 1): the first value of the first record goes to (1, 1). Values beyond the grid's last
// column are dropped, and an empty list leaves just the header.
void fillPage(FlexGrid* g, const std::vector<QStringList>& rows)
{
    g->setRows(1 + static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        g->setTextMatrix(r, 0, QString::number(r));
        for (int c = 0; c < rows[i].size() && c + 1 < g->Cols(); ++c)
            g->setTextMatrix(r, c + 1, rows[i][c]);
    }
}

QLineEdit* headingBox(QWidget* parent, const char* name)
{
    QLineEdit* e = OrgUi::MakeEdit(parent, name);
    e->setReadOnly(true);
    return e;
}

}  // namespace

frm人事审核::frm人事审核(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm人事审核"));
    setWindowTitle(QStringLiteral("员工信息审核"));

    option1_ = new QRadioButton(QStringLiteral("按提交日期排序"), this);
    option1_->setObjectName(QStringLiteral("Option1"));
    option2_ = new QRadioButton(QStringLiteral("按姓名排序"), this);
    option2_->setObjectName(QStringLiteral("Option2"));
    option1_->setChecked(true);
    tree_ = Make::Tree(this, "TreeView1");
    steps_ = new FlexGrid(this);
    steps_->setObjectName(QStringLiteral("MSFlexGrid2"));
    // Without a header row, grid row r is step r and the grid can be empty. Column 0 shows the
    // step's text; columns 1 and 2 have no width and carry its opinion and its ID.
    steps_->setFixedRows(0);
    steps_->setFixedCols(0);
    steps_->setCols(3);
    steps_->setRows(0);
    steps_->setColWidth(1, 0);
    steps_->setColWidth(2, 0);
    steps_->setSelectionMode(FlexGrid::flexSelectionByRow);

    text1_ = headingBox(this, "Text1");
    text2_ = headingBox(this, "Text2");
    text5_ = headingBox(this, "Text5");
    text6_ = headingBox(this, "Text6");
    text3_ = headingBox(this, "Text3");
    fields_ = Make::Grid(this, "MSFlexGrid1", kListFormat);
    text4_ = OrgUi::MakeMemo(this, "Text4");

    picture1_ = new QFrame(this);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setFrameShape(QFrame::StyledPanel);
    pageTitle_ = new QLabel(picture1_);
    pageTitle_->setObjectName(QStringLiteral("Label2(2)"));
    auto* close = Make::Button(picture1_, "Command6", QStringLiteral("关闭"));
    auto* pageLayout = new QGridLayout(picture1_);
    pageLayout->addWidget(pageTitle_, 0, 0);
    for (int i = 0; i < 4; ++i) {
        pages_[i] = Make::Grid(picture1_, kPages[i].grid, pageFormat(i));
        hideKeyColumns(pages_[i], i);
        for (int c = 0; c < pages_[i]->Cols(); ++c)
            pages_[i]->setColAlignment(c, FlexGrid::flexAlignCenterCenter);
        // All four grids occupy the same layout cell; showPage makes one of them visible at a
        // time.
        pageLayout->addWidget(pages_[i], 1, 0, 1, 2);
        pages_[i]->hide();
    }
    pageLayout->addWidget(close, 2, 1, Qt::AlignRight);
    picture1_->hide();

    auto* left = new QVBoxLayout;
    auto* options = new QHBoxLayout;
    options->addWidget(option1_);
    options->addWidget(option2_);
    left->addLayout(options);
    left->addWidget(Make::Label(this, QStringLiteral("待审核员工信息"), "Label1"));
    left->addWidget(tree_, 3);
    left->addWidget(steps_, 1);

    auto* heading = new QGridLayout;
    heading->addWidget(Make::Label(this, QStringLiteral("所在部门"), "Label2(0)"), 0, 0);
    heading->addWidget(text1_, 0, 1, 1, 7);
    const std::pair<const char16_t*, QLineEdit*> second[] = {
        {u"员工姓名", text2_}, {u"工号", text5_}, {u"入职日期", text6_}, {u"提交日期", text3_}};
    // Label and box take two columns per pair, so the four pairs fill columns 0 to 7; 工号, the
    // second pair, gets 2 and 3. The department box above spans seven columns from column 1 to end
    // at the same edge.
    int col = 0;
    for (const auto& [caption, box] : second) {
        heading->addWidget(new QLabel(QString::fromUtf16(caption), this), 1, col++);
        heading->addWidget(box, 1, col++);
    }
    auto* stack = new QGridLayout;
    stack->addWidget(fields_, 0, 0);
    // The sub-record panel shares the cell of the field grid and covers it while open; closing it
    // just hides it again.
    stack->addWidget(picture1_, 0, 0);
    auto* opinion = new QHBoxLayout;
    opinion->addWidget(Make::Label(this, QStringLiteral("审批意见或退回原因"), "Label2(1)"), 0, Qt::AlignTop);
    opinion->addWidget(text4_, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(heading);
    right->addLayout(stack, 4);
    right->addLayout(opinion, 1);

    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right, 3);

    auto* buttons = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        pageButtons_[i] = Make::Button(this, kPages[i].button, QString::fromUtf16(kPages[i].caption));
        buttons->addWidget(pageButtons_[i]);
        // i is captured by value: the lambda runs long after the loop variable is gone.
        connect(pageButtons_[i], &QPushButton::clicked, this, [this, i] { showPage(i); });
    }
    buttons->addStretch();
    command5_ = Make::Button(this, "Command5", QStringLiteral("退回提交者"));
    command1_ = Make::Button(this, "Command1", QStringLiteral("同意"));
    command2_ = Make::Button(this, "Command2", QStringLiteral("不同意"));
    auto* exit = Make::Button(this, "Command3", QStringLiteral("退出"));
    for (QPushButton* b : {command5_, command1_, command2_, exit})
        buttons->addWidget(b);

    auto* main = new QVBoxLayout(this);
    main->addLayout(body, 1);
    main->addLayout(buttons);
    main->addWidget(MakeUserStatusBar(this));

    // clicked comes from the user and not from setChecked, so setting the option in code does not
    // load the tree.
    connect(option1_, &QRadioButton::clicked, this, [this] { LoadInboxTree(); });
    connect(option2_, &QRadioButton::clicked, this, [this] { LoadInboxTree(); });
    // itemClicked is not emitted by setCurrentItem. When LoadInboxTree selects the shown item
    // again, the review is therefore not reloaded and text typed in the opinion box survives.
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { NodeClick(node); });
    connect(command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(command2_, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(command5_, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(close, &QPushButton::clicked, this, [this] { picture1_->hide(); });
    connect(exit, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    // Puts the clicked step's opinion into the same box whose text the decision handlers send,
    // replacing what it held. With no steps there is no row to read.
    connect(steps_, &FlexGrid::Click, this, [this] {
        if (steps_->Rows() > 0)
            text4_->setPlainText(steps_->TextMatrix(steps_->Row(), 1));
    });
    // Selects the whole row by stretching the selection from column 0 to the last, then gives the
    // grid the wheel until eventFilter sees it lose the focus. A grid with only its header is left
    // alone.
    connect(fields_, &FlexGrid::Click, this, [this] {
        if (fields_->Rows() <= 1)
            return;
        fields_->setCol(0);
        fields_->setColSel(fields_->Cols() - 1);
        HookGridWheel(fields_);
        WheelGrid() = fields_;
    });

    fields_->installEventFilter(this);
    // Has to come after all widgets are created, because it touches the buttons, boxes and grids.
    // It leaves the screen with no item and the decision and page buttons disabled.
    clearPanel();
    // When the setting can't be read, the failure is shown and the screen still opens;
    // askRegularNumber_ stays false, so a regularisation then asks for no number.
    try {
        askRegularNumber_ = HrApproval::AskRegularNumber(MainConnection());
    } catch (const AppError& e) {
        reportFailure(e);
    }
}

bool frm人事审核::eventFilter(QObject* watched, QEvent* e)
{
    // The wheel stays with the field grid only while it has the focus.
    if (watched == fields_ && e->type() == QEvent::FocusOut)
        UnhookGridWheel(fields_);
    // The base implementation returns false, so the grid still receives the event itself.
    return QWidget::eventFilter(watched, e);
}

void frm人事审核::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The visible column takes the viewport's width, converted to twips, less a fixed 390. In a
    // very narrow window the difference would be negative, hence the floor at 0.
    steps_->setColWidth(0, std::max(0, steps_->viewport()->width() * kTwipsPerPixel - 390));
}

void frm人事审核::Form_Activate()
{
    // The cast yields null when the screen does not sit in an MDI subwindow, and the maximising is
    // skipped.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && !sub->isMaximized())
        sub->showMaximized();
    // Each activation goes back to the order by submission date, whatever was chosen before.
    option1_->setChecked(true);
    LoadInboxTree();
}

// Put together anew for each decision, with the date taken from the server. The decision handlers
// call it inside their try blocks. The values are matched to the fields of Approver by position.
HrApproval::Approver frm人事审核::approver() const
{
    return {CurrentStaffNo(), CurrentDeptCode(), CurrentPostCode(), CurrentStaffName(), GetServerDate()};
}

void frm人事审核::LoadInboxTree()
{
    const QIcon flowIcon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon itemIcon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    // Deletes all nodes, so no node pointer outlives a reload; the shown item is found again by
    // its key.
    tree_->clear();
    QTreeWidgetItem* keep = nullptr;
    try {
        const InboxOrder order = option1_->isChecked() ? InboxOrder::BySubmission : InboxOrder::ByName;
        for (ApprovalFlow flow : InboxFlows()) {
            auto* node = new QTreeWidgetItem(tree_);
            SetNodeKey(node, FlowLetter(flow));
            node->setIcon(0, flowIcon);
            node->setBackground(0, colorOf(kFlowNodeBack));
            const std::vector<InboxItem> items = LoadInbox(MainConnection(), flow, CurrentDeptCode(), CurrentPostCode(), order);
            for (const InboxItem& item : items) {
                auto* child = new QTreeWidgetItem(node, {item.text});
                // The key is the step ID followed by the flow letter: step 57 in a flow with
                // letter X becomes "57X". The letter keeps equal step IDs of two flows apart. The
                // item ID travels separately in the tag.
                SetNodeKey(child, QString::number(item.stepId) + FlowLetter(flow));
                SetNodeTag(child, QString::number(item.itemId));
                child->setIcon(0, itemIcon);
                if (NodeKey(child) == shownKey_)
                    keep = child;
            }
            // Set after the read because the heading includes the number of items found.
            node->setText(0, FlowNodeText(flow, static_cast<int>(items.size())));
            node->setExpanded(true);
        }
    } catch (const AppError& e) {
        // The flows read before the failure stay listed. If the shown item was not reached, it
        // counts as no longer listed and the panel is cleared below.
        reportFailure(e);
    }
    // The item on show stays selected while it is listed; otherwise the panel no longer stands for anything.
    if (keep)
        tree_->setCurrentItem(keep);
    else if (!shownKey_.isEmpty())
        clearPanel();
}

std::optional<StepRef> frm人事审核::selectedItem() const
{
    const QTreeWidgetItem* node = tree_->currentItem();
    // Empty for no selection, for a flow heading, and for a node other than the one reviewed. The
    // last occurs when the current node moves without a click, for example by the arrow keys; a
    // decision then does nothing instead of hitting an item the panel does not show.
    if (!node || !node->parent() || NodeKey(node) != shownKey_)
        return std::nullopt;
    const std::optional<ApprovalFlow> flow = FlowOfLetter(NodeKey(node->parent()));
    if (!flow)
        return std::nullopt;
    const QString key = NodeKey(node);
    // Undoes the key built in LoadInboxTree: "57X" without its last character is step 57. This
    // relies on flow letters being a single character.
    return StepRef{*flow, key.left(key.size() - 1).toLongLong(), NodeTag(node).toLongLong()};
}

// Emptying shownKey_ makes selectedItem return nothing until the next successful review. The
// opinion box and the entry date are left as they are; NodeClick clears those two itself after a
// failed review.
void frm人事审核::clearPanel()
{
    for (QLineEdit* box : {text1_, text2_, text3_, text5_})
        box->clear();
    fields_->setRows(1);
    steps_->setRows(0);
    picture1_->hide();
    for (QPushButton* b : {command5_, command1_, command2_})
        b->setEnabled(false);
    for (QPushButton* b : pageButtons_)
        b->setEnabled(false);
    shownKey_.clear();
    itemPostCode_.clear();
}

void frm人事审核::NodeClick(QTreeWidgetItem* node)
{
    // Comes first so that the decision buttons are disabled while the new item loads, and stay so
    // when a flow heading was clicked.
    clearPanel();
    if (!node || !node->parent())
        return;
    const std::optional<ApprovalFlow> flow = FlowOfLetter(NodeKey(node->parent()));
    if (!flow)
        return;
    const QString key = NodeKey(node);
    try {
        showReview(StepRef{*flow, key.left(key.size() - 1).toLongLong(), NodeTag(node).toLongLong()});
    } catch (const AppError& e) {
        // A failed review leaves nothing to decide on.
        clearPanel();
        text4_->clear();
        text6_->clear();
        reportFailure(e);
        return;
    }
    // Set only once showReview has returned, so a partly filled panel never counts as the item on
    // show.
    shownKey_ = key;
    // Only a hire has staged sub-records, and showReview fills the pages for that flow alone.
    if (*flow == ApprovalFlow::Hire)
        for (QPushButton* b : pageButtons_)
            b->setEnabled(true);
    for (QPushButton* b : {command5_, command1_, command2_})
        b->setEnabled(true);
}

// Lets AppError pass to NodeClick. A failure can come as late as the sub-records at the end, when
// the boxes are already filled, which is why the caller clears the panel.
void frm人事审核::showReview(const StepRef& item)
{
    const ItemReview review = LoadReview(MainConnection(), item.flow, item.itemId, CurrentStaffName());
    text1_->setText(review.dept);
    text2_->setText(review.name);
    text3_->setText(review.submitted);
    text5_->setText(review.staffNo);
    text6_->setText(review.entryDate);
    itemPostCode_ = review.postCode;

    fields_->hide();
    const bool change = item.flow == ApprovalFlow::RecordChange;
    // Cut back to the header before the format changes, so the previous item's rows are gone when
    // the columns are set up anew.
    fields_->setRows(1);
    fields_->setFormatString(change ? kChangeFormat : kListFormat);
    fields_->setRows(1 + static_cast<int>(review.fields.size()));
    for (size_t i = 0; i < review.fields.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        const ReviewField& f = review.fields[i];
        fields_->setTextMatrix(r, 0, QString::number(r));
        fields_->setTextMatrix(r, 1, f.label);
        fields_->setTextMatrix(r, 2, f.newValue);
        fields_->setCellForeColorAt(r, 2, kBlue);
        // A record change shows old beside new and skips the striping below.
        if (change) {
            fields_->setTextMatrix(r, 3, f.oldValue);
            continue;
        }
        // Odd rows are white and even rows tinted: row 1 white, row 2 kStripeBack. The number
        // column keeps its colour.
        for (int c = 1; c <= 2; ++c)
            fields_->setCellBackColorAt(r, c, r % 2 == 1 ? kWhite : kStripeBack);
    }
    // The last field gets three times the header's height. The row check keeps the header itself
    // from being stretched when there are no fields.
    if (!change && fields_->Rows() > 1)
        fields_->setRowHeightTwips(fields_->Rows() - 1, fields_->RowHeight(0) * 3);
    fields_->show();

    steps_->setRows(static_cast<int>(review.steps.size()));
    for (size_t i = 0; i < review.steps.size(); ++i) {
        const int r = static_cast<int>(i);
        steps_->setTextMatrix(r, 0, review.steps[i].text);
        steps_->setTextMatrix(r, 1, review.steps[i].opinion);
        steps_->setTextMatrix(r, 2, QString::number(review.steps[i].id));
        if (!change && r % 2 == 0)
            steps_->setCellBackColorAt(r, 0, kFlowNodeBack);
    }
    // Replaces whatever the box held, including text typed for the item shown before.
    text4_->setPlainText(review.opinion());

    if (item.flow == ApprovalFlow::Hire) {
        const StagedSubRecords sub = LoadStagedSubRecords(MainConnection(), item.itemId);
        // The page indexes follow kPages; each list must go to the grid whose columns pageFormat
        // laid out for it.
        fillPage(pages_[0], sub.relations);
        fillPage(pages_[1], sub.education);
        fillPage(pages_[2], sub.workHistory);
        fillPage(pages_[3], sub.licences);
    }
}

void frm人事审核::showPage(int i)
{
    for (int p = 0; p < 4; ++p)
        pages_[p]->setVisible(p == i);
    pageTitle_->setText(QString::fromUtf16(kPages[i].title));
    picture1_->show();
    // The panel shares its layout cell with the field grid, so it must be brought to the front to
    // be seen.
    picture1_->raise();
}

void frm人事审核::reportFailure(const AppError& e)
{
    Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information, Dialogs::ExeTitle());
}

// An empty result has two meanings, told apart by cancelled: false means the flow needs no number,
// true means the dialog was left without a choice. A record change, and a regularisation while
// askRegularNumber_ is off, take the first way without a dialog.
std::optional<NumberChoice> frm人事审核::askNumber(const StepRef& item, bool& cancelled)
{
    cancelled = false;
    std::optional<NumberChoice> choice;
    if (item.flow == ApprovalFlow::Hire) {
        choice = frm请确定新录用员工工号::Ask(HireNumberSubject(MainConnection(), item.itemId), StaffNumberKind::Ordinary, this);
        cancelled = !choice;
    } else if (item.flow == ApprovalFlow::Regularisation && askRegularNumber_) {
        choice = frm请确定新录用员工工号::Ask(RegularisationNumberSubject(MainConnection(), item.itemId),
                                           StaffNumberKind::Formal, this);
        cancelled = !choice;
    }
    return choice;
}

void frm人事审核::Command1_Click()
{
    const std::optional<StepRef> item = selectedItem();
    if (!item)
        return;
    // The question stays empty for a record change, which therefore goes ahead without a
    // confirmation.
    const QString question = item->flow == ApprovalFlow::Hire             ? QStringLiteral("确认同意录用？")
                             : item->flow == ApprovalFlow::Regularisation ? QStringLiteral("确认同意？")
                                                                          : QString();
    if (!question.isEmpty() &&
        Dialogs::Message(question, MsgButtons::YesNo, MsgIcon::Information) != MsgResult::Yes) {
        LoadInboxTree();
        return;
    }
    try {
        // The number and the password hash are settled before the transaction starts.
        std::optional<NumberChoice> number;
        QString passwordHash;
        // Number and password are needed only when this agreement completes the flow; at an
        // earlier step AgreeStep receives no number and an empty hash.
        if (AgreementFinishes(MainConnection(), *item)) {
            bool cancelled = false;
            number = askNumber(*item, cancelled);
            // AgreeStep has not run yet, so leaving here keeps the item undecided, with the panel
            // and the typed opinion in place.
            if (cancelled)
                return;
            if (item->flow == ApprovalFlow::Hire)
                passwordHash = HashPassword(InitialStaffPassword());
        }
        AgreeResult result;
        // result is filled inside the callback and is meaningful only when this returns true. On
        // false the handler stops with the panel unchanged.
        if (!SaveWithClosedDays([&](const ClosedDaysConsent& consent) {
                result = AgreeStep(MainConnection(), *item, approver(), text4_->toPlainText(), number, passwordHash, consent);
            }))
            return;
        // The decision is made at this point. Clearing first means that a failure in
        // refreshBrowser is merely reported, and the reload below does not look for the decided
        // item.
        clearPanel();
        refreshBrowser(*item, result);
    } catch (const AppError& e) {
        reportFailure(e);
    }
    // Also reached after a failure: the panel and its text stay if the item is still listed, and
    // are cleared of it if it is gone.
    LoadInboxTree();
}

void frm人事审核::Command2_Click()
{
    const std::optional<StepRef> item = selectedItem();
    if (!item)
        return;
    // A refusal needs an opinion; without one nothing is sent and the item stays undecided.
    if (text4_->toPlainText().isEmpty()) {
        Dialogs::Message(kOpinionRequired);
        LoadInboxTree();
        return;
    }
    try {
        RefuseStep(MainConnection(), *item, approver(), text4_->toPlainText());
        clearPanel();
        refreshBrowser(*item, AgreeResult{});
    } catch (const AppError& e) {
        reportFailure(e);
    }
    LoadInboxTree();
}

void frm人事审核::Command5_Click()
{
    // Checked before the selection, so an empty box gets its message first and the return is not
    // attempted.
    if (text4_->toPlainText().isEmpty()) {
        Dialogs::Message(kReasonRequired);
        return;
    }
    const std::optional<StepRef> item = selectedItem();
    if (!item)
        return;
    try {
        ReturnStep(MainConnection(), *item, approver(), text4_->toPlainText());
    } catch (const AppError& e) {
        reportFailure(e);
        // The panel is not cleared here; the reload decides. An item still listed keeps its reason
        // text for another try.
        LoadInboxTree();
        return;
    }
    clearPanel();
    refreshBrowser(*item, AgreeResult{});
    LoadInboxTree();
}

void frm人事审核::refreshBrowser(const StepRef& item, const AgreeResult& result)
{
    StaffBrowserLink* browser = StaffBrowser();
    if (!browser)
        return;
    // Only rows the browser lists are rewritten; a staged item is listed only in its own department.
    if (item.flow != ApprovalFlow::Regularisation) {
        // The staged row is reported only when it is the browser's current pending item, compared
        // by item ID.
        if (const std::optional<PendingRowRef> pending = browser->currentPendingItem(); pending && pending->stagedId == item.itemId)
            browser->pendingItemSaved(item.itemId);
    }
    // From here on a staff record is concerned, so an unfinished flow or a missing record ID ends
    // the work.
    if (result.outcome != AgreeOutcome::Finished || result.recordId == 0)
        return;
    if (item.flow == ApprovalFlow::Hire) {
        const BrowserNode node = browser->selectedNode();
        // Looks up the department of the new record's post, and only when a department is selected
        // in the browser. With department 0203 selected, a hire into a post of 0203 is added to
        // the list; a hire elsewhere leaves it alone.
        const QString dept = node.isDepartment()
                                 ? TextOf(MainConnection().scalar(QStringLiteral("SELECT P.职能部门代号 FROM 员工档案 R INNER JOIN "
                                                                                 "岗位信息new P ON R.岗位编号 = P.岗位代号 WHERE R.ID = ?"),
                                                                  {result.recordId}))
                                 : QString();
        // The test for empty matters: without it, an empty result would equal an empty code on a
        // node that is no department.
        if (!dept.isEmpty() && dept == node.deptCode)
            browser->staffRecordAdded(result.recordId);
        return;
    }
    // Reached by a finished regularisation or record change, where the record existed before and
    // is merely refreshed.
    browser->staffRecordChanged(result.recordId);
}
