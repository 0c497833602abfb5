/*
 * Shows payslips waiting for the current user's department and post, or those decided in a chosen
 * month, and records agreement or refusal. ListApprovalInbox fills entries_ and the tree, and each
 * node carries its index into entries_. A click on a node runs nodeClicked, which loads payslip_,
 * lays out the grid and the approval trail, and only then opens the decision buttons. decide
 * writes the decision through DecidePayslipStep, and clearAfterDecision takes the payslip off the
 * desk. Sorting, searching and hiding the auxiliary items work on what is already in memory.
 */
#include "payroll/screens/PayslipApprovalScreens.h"

#include "output/screens/ExcelExport.h"
#include "output/screens/GridSort.h"
#include "payroll/screens/PayslipLineGrid.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/TreeHelpers.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/TypedText.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Grid colours are written as 0xBBGGRR with red in the lowest byte: 0x80C011 is blue 0x80 = 128,
// green 0xC0 = 192, red 0x11 = 17.
constexpr std::uint32_t kLatestStepColor = 0x80C011;  // RGB(17, 192, 128)
constexpr std::uint32_t kTotalRowColor = 0x80C0FF;    // RGB(255, 192, 128)
constexpr std::uint32_t kFoundRowColor = 0x82C8FF;    // RGB(255, 200, 130)
constexpr std::uint32_t kHeaderRowColor = 0x8000000F;
constexpr std::uint32_t kNegativeNetColor = 0x8080FF;  // RGB(255, 128, 128): net pay shown 0 for a negative sum
// Tree item data under this role is an index into entries_, so it holds only as long as entries_
// is the list the tree was built from.
constexpr int kEntryRole = Qt::UserRole + 1;
constexpr int kTreeWidthCap = 400;  // pixels: the payslip grid keeps most of a 1024-wide screen

// An AppError is shown with its own message; any other exception has only what(), which is read
// here as UTF-8.
void ShowDeskProblem(const std::exception& e)
{
    const auto* app = dynamic_cast<const AppError*>(&e);
    Dialogs::Message(app ? app->message() : QString::fromUtf8(e.what()), MsgButtons::Ok, MsgIcon::Information,
                     Dialogs::AppTitle());
}

// Brings the grid back to its heading row and the lead columns, the state it has while no payslip
// is shown. Column 0, the row number, keeps the grid's own alignment.
void ResetPayslipGrid(FlexGrid* g)
{
    g->setRows(1);
    g->setCols(kPayslipLeadColumns);
    const int widths[kPayslipLeadColumns] = {300, 2000, 2000, 1000, 1000};
    for (int c = 0; c < kPayslipLeadColumns; ++c) {
        g->setTextMatrix(0, c, PayslipLeadHeads()[c]);
        g->setColWidth(c, widths[c]);
        if (c > 0)
            g->setColAlignment(c, FlexGrid::flexAlignLeftCenter);
    }
}

} // namespace

// Builds the controls first and connects them last, so the values set while building start no
// handler. The decision buttons and Check1 stay disabled until nodeClicked has loaded a payslip.
frm工资单审批::frm工资单审批(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm工资单审批"));
    setWindowTitle(QStringLiteral("工资单审批"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    Label3 = new QLabel(QStringLiteral("待审批工资单列表"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    left->addWidget(Label3);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    TreeView1->header()->setStretchLastSection(false);
    left->addWidget(TreeView1, 1);
    auto* picture1 = new QGridLayout;
    picture1->addWidget(new QLabel(QStringLiteral("工资单年月"), this), 0, 0);
    DTPicker1 = new QDateEdit(this);
    DTPicker1->setObjectName(QStringLiteral("DTPicker1"));
    DTPicker1->setDisplayFormat(QStringLiteral("yyyyMM"));
    picture1->addWidget(DTPicker1, 0, 1);
    Check2 = new QCheckBox(QStringLiteral("已审批的工资单"), this);
    Check2->setObjectName(QStringLiteral("Check2"));
    picture1->addWidget(Check2, 1, 0);
    Command3 = new QPushButton(QStringLiteral("刷新"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    picture1->addWidget(Command3, 1, 1);
    left->addLayout(picture1);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* title = new QHBoxLayout;
    Label1_0 = new QLabel(QStringLiteral("工资单："), this);
    Label1_0->setObjectName(QStringLiteral("Label1_0"));
    title->addWidget(Label1_0, 1);
    Check1 = new QCheckBox(QStringLiteral("隐藏辅助项目"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    // Ticked before its toggled signal is connected further down; otherwise 工资单列表 would run here
    // with no payslip loaded.
    Check1->setChecked(true);
    Check1->setEnabled(false);
    title->addWidget(Check1);
    right->addLayout(title);
    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    right->addWidget(MSFlexGrid1, 3);

    auto* picture2 = new QGridLayout;
    picture2->addWidget(new QLabel(QStringLiteral("审批情况"), this), 0, 0);
    MSFlexGrid2 = new FlexGrid(this);
    MSFlexGrid2->setObjectName(QStringLiteral("MSFlexGrid2"));
    MSFlexGrid2->setCols(6);
    MSFlexGrid2->setRows(1);
    const QStringList trailHeads = {QStringLiteral("序"), QStringLiteral("审批人"), QStringLiteral("日期"),
                                    QStringLiteral("审批意见"), QStringLiteral("审批结果"), QString()};
    for (int c = 0; c < 6; ++c)
        MSFlexGrid2->setTextMatrix(0, c, trailHeads[c]);
    MSFlexGrid2->setColWidth(1, 3000);
    // The last column has width 0: it carries the id of the trail step, out of the user's sight.
    MSFlexGrid2->setColWidth(5, 0);
    picture2->addWidget(MSFlexGrid2, 1, 0, 3, 1);
    picture2->addWidget(new QLabel(QStringLiteral("审批意见"), this), 0, 1);
    Text1 = Make::MultiLine(this, QStringLiteral("Text1"));
    picture2->addWidget(Text1, 1, 1);
    picture2->addWidget(new QLabel(QStringLiteral("相关说明"), this), 2, 1);
    Text2 = Make::MultiLine(this, QStringLiteral("Text2"));
    Text2->setReadOnly(true);
    picture2->addWidget(Text2, 3, 1);
    picture2->setColumnStretch(0, 2);
    picture2->setColumnStretch(1, 1);
    right->addLayout(picture2, 2);

    auto* frame1 = new QHBoxLayout;
    frame1->addWidget(new QLabel(QStringLiteral("按姓名检索"), this));
    Text22 = new QLineEdit(this);
    Text22->setObjectName(QStringLiteral("Text22"));
    frame1->addWidget(Text22);
    Label5 = new QPushButton(QStringLiteral("定位"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setFlat(true);
    frame1->addWidget(Label5);
    frame1->addStretch();
    Command1 = new QPushButton(QStringLiteral("同意"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("不同意"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command4 = new QPushButton(QStringLiteral("导出"), this);
    Command4->setObjectName(QStringLiteral("Command4"));
    Command5 = new QPushButton(QStringLiteral("退出"), this);
    Command5->setObjectName(QStringLiteral("Command5"));
    for (QPushButton* b : {Command1, Command2, Command4, Command5})
        frame1->addWidget(b);
    right->addLayout(frame1);
    layout->addLayout(right, 3);
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    ResetPayslipGrid(MSFlexGrid1);
    // Comes after ResetPayslipGrid, which gives the grid the lead columns that the three fixed
    // ones are taken from.
    MSFlexGrid1->setFixedCols(3);

    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { nodeClicked(node); });
    connect(Command3, &QPushButton::clicked, this, [this] {
        // The buttons wait for a chosen payslip.
        const bool decided = Check2->isChecked();
        Label3->setText(decided ? QStringLiteral("已审批的工资单列表") : QStringLiteral("待审批的工资单列表"));
        ListApprovalInbox(decided);
    });
    connect(Command1, &QPushButton::clicked, this, [this] { decide(true); });
    connect(Command2, &QPushButton::clicked, this, [this] { decide(false); });
    connect(Command5, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    // Lays payslip_ out again from memory; the database is not read when auxiliary items are
    // hidden or shown.
    connect(Check1, &QCheckBox::toggled, this, [this] { 工资单列表(); });
    connect(Label5, &QPushButton::clicked, this, [this] { 定位(); });
    connect(Text22, &QLineEdit::returnPressed, this, [this] { 定位(); });
    connect(MSFlexGrid1, &FlexGrid::DblClick, this, [this] { gridDoubleClicked(); });
    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] {
        // The opinion box takes the clicked step's opinion.
        if (MSFlexGrid1->Rows() > 1 && MSFlexGrid2->Row() >= 1)
            Text1->setPlainText(MSFlexGrid2->TextMatrix(MSFlexGrid2->Row(), 3));
    });
    // Exports the payslip grid as it stands, so hidden auxiliary items and the sorted order carry
    // over. The name is built from the node's text up to its first blank.
    connect(Command4, &QPushButton::clicked, this, [this] {
        const QTreeWidgetItem* node = TreeView1->currentItem();
        if (!node) {
            Dialogs::Message(QStringLiteral("请先选择工资单"));
            return;
        }
        auto* dialog = new frmToExcel(this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->Config(*MSFlexGrid1, QStringLiteral("工资单"), CodeBeforeBlank(node->text(0)) + QStringLiteral("工资单"));
        dialog->show();
    });
}

frm工资单审批::~frm工资单审批() = default;

void frm工资单审批::Form_Activate()
{
    MaximiseOnActivation(this);
    if (loaded_)
        return;
    // Set before the reading, so a failed first load is reported once and not repeated at every
    // activation; 刷新 reads the list again.
    loaded_ = true;
    try {
        DTPicker1->setDate(GetServerDate().date());
        ListApprovalInbox(false);
    } catch (const std::exception& e) {
        ShowDeskProblem(e);
    }
}

// Replaces entries_ and rebuilds the tree from it; the two must change together because the nodes
// hold indexes. The month in DTPicker1 counts only for decided payslips, while the inbox is read
// whatever the month.
void frm工资单审批::ListApprovalInbox(bool decided)
{
    try {
        Database& db = MainConnection();
        entries_ = decided ? DecidedPayslipSteps(db, CurrentDeptCode(), CurrentPostCode(), PayMonth::Of(DTPicker1->date()))
                           : PayslipInbox(db, CurrentDeptCode(), CurrentPostCode());
    } catch (const std::exception& e) {
        // An old list would no longer answer the request, so after a failed read the tree is left
        // empty.
        entries_.clear();
        ShowDeskProblem(e);
    }
    TreeView1->clear();
    for (size_t i = 0; i < entries_.size(); ++i) {
        auto* node = new QTreeWidgetItem(TreeView1, QStringList{entries_[i].text()});
        node->setData(0, kEntryRole, static_cast<qint64>(i));
    }
    // The list is as wide as its texts, up to a share of a small screen; a longer text scrolls, never cut.
    TreeView1->setMinimumWidth(std::min(TreeTextWidth(TreeView1), kTreeWidthCap));
    // No node is chosen in the new list, so the grid goes back to its headings and the decision
    // buttons are closed until the next click.
    ResetPayslipGrid(MSFlexGrid1);
    Command1->setEnabled(false);
    Command2->setEnabled(false);
}

// Finds the entry of the current node, or null when no node is current or its index is out of
// range. The pointer leads into entries_ and is valid only until ListApprovalInbox replaces that
// list.
const InboxEntry* frm工资单审批::chosen() const
{
    const QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node)
        return nullptr;
    const qint64 i = node->data(0, kEntryRole).toLongLong();
    return i >= 0 && i < static_cast<qint64>(entries_.size()) ? &entries_[static_cast<size_t>(i)] : nullptr;
}

void frm工资单审批::nodeClicked(QTreeWidgetItem* node)
{
    // chosen() goes by the tree's current item, so the clicked node has to be made current before
    // it is asked.
    TreeView1->setCurrentItem(node);
    const InboxEntry* e = chosen();
    if (!e)
        return;
    HourglassCursor wait;
    try {
        // Kept in a member because 工资单列表 draws from it again whenever Check1 is toggled.
        payslip_ = LoadApprovalPayslip(MainConnection(), e->slipNo);
        Text2->setPlainText(payslip_.remark);
        工资单列表();
        工资单审批情况列表(e->slipNo);
    } catch (const std::exception& ex) {
        ShowDeskProblem(ex);
        return;
    }
    QString title = QStringLiteral("工资单：") + node->text(0);
    // negativeNets_ was filled by 工资单列表 just above, so the title can only be composed after the
    // grid. The tooltip lists the same entries one to a line.
    if (!negativeNets_.isEmpty())
        title += QStringLiteral("（%1人实发金额为负，已按0计，见红色的实发）").arg(negativeNets_.size());
    Label1_0->setText(title);
    Label1_0->setToolTip(negativeNets_.join(u'\n'));
    Check1->setEnabled(true);
    // In the decided view the payslip can be read but not decided again, so both buttons stay
    // closed.
    const bool decidedView = Check2->isChecked();
    Command1->setEnabled(!decidedView);
    Command2->setEnabled(!decidedView);
}

// Draws payslip_ in the layout LayOutApprovalPayslip returns: one text row, one kind and one row
// data value per grid row. It also renews negativeNets_ and the sorter, both of which depend on
// that layout.
void frm工资单审批::工资单列表()
{
    const ApprovalPayslipGrid grid = LayOutApprovalPayslip(payslip_, Check1->isChecked());
    FlexGrid* g = MSFlexGrid1;
    // The mark set by 定位 belongs to the old rows; with 0 the next search has no earlier row to
    // restore.
    locatedRow_ = 0;
    g->setRows(1);
    g->setCols(grid.cols);
    g->setRows(static_cast<int>(grid.cells.size()));
    for (int r = 0; r < static_cast<int>(grid.cells.size()); ++r) {
        const QStringList& row = grid.cells[static_cast<size_t>(r)];
        for (int c = 0; c < grid.cols; ++c)
            g->setTextMatrix(r, c, row[c]);
        const auto kind = grid.kinds[static_cast<size_t>(r)];
        if (kind == ApprovalPayslipGrid::RowKind::Data) {
            g->setRowData(r, grid.rowData[static_cast<size_t>(r)]);
        } else if (kind == ApprovalPayslipGrid::RowKind::Header) {
            g->setRowHeightTwips(r, 650);
            // Row 0 is the grid's own heading. Headings further down start another group and are
            // coloured to stand out among the data, leaving out column 0 and the last column.
            if (r > 0)
                for (int c = 1; c < grid.cols - 1; ++c)
                    g->setCellBackColorAt(r, c, kHeaderRowColor);
        } else {
            for (int c = 0; c < grid.cols - 1; ++c)
                g->setCellBackColorAt(r, c, kTotalRowColor);
        }
    }
    negativeNets_ = grid.negativeNetTexts;
    // Painted after the row colours, so the warning colour is the one that remains on these cells.
    for (const auto& [r, c] : grid.negativeNetCells)
        g->setCellBackColorAt(r, c, kNegativeNetColor);
    // A layout with nothing beyond the lead columns has no trailing columns to size or align.
    if (grid.cols > kPayslipLeadColumns) {
        SetPayslipTrailColumns(*g, grid.itemCols);
        g->setColAlignment(grid.Col(PayslipLineColumn::CardNo), FlexGrid::flexAlignLeftCenter);
    }
    // Made anew for each layout because the number of columns varies with the payslip and with
    // Check1. Columns 1 to 4 sort as text and those after the lead columns as numbers, so that 9
    // comes before 10.
    sorter_ = std::make_unique<cColFlexGridSortColumn>();
    sorter_->Clear();
    sorter_->setGrid(g);
    for (int c = 1; c <= 4; ++c)
        sorter_->Add(c, true, FlexGrid::flexSortStringAscending, FlexGrid::flexSortStringDescending);
    for (int c = kPayslipLeadColumns; c < grid.cols; ++c)
        sorter_->Add(c, true, FlexGrid::flexSortNumericAscending, FlexGrid::flexSortNumericDescending);
    g->Refresh();
}

// Sorts the data rows and keeps the total row at the bottom. With fewer than three rows there are
// not two rows below the heading, so nothing is done.
void frm工资单审批::gridDoubleClicked()
{
    FlexGrid* g = MSFlexGrid1;
    if (!sorter_ || g->Rows() < 3)
        return;
    // The word 部门 in column 1 below row 0 is a repeated heading, and sorting would mix the rows of
    // different groups.
    for (int r = 1; r < g->Rows(); ++r)
        if (g->TextMatrix(r, 1) == QStringLiteral("部门"))
            return;  // several structure groups: nothing to sort
    const int last = g->Rows() - 1;
    if (g->TextMatrix(last, 1) != kTotalRowText)
        return;
    // The texts are copied first because shrinking the grid drops the total row. With 10 rows,
    // last is 9: the grid is cut to rows 0 to 8, rows 1 to 8 are sorted and renumbered, and the
    // total returns as row 9.
    const QStringList total = g->rowTexts(last);
    g->setRows(last);
    sorter_->Sort();
    for (int r = 1; r < g->Rows(); ++r)
        g->setTextMatrix(r, 0, QString::number(r));
    g->setRows(last + 1);
    for (int c = 0; c < total.size(); ++c) {
        g->setTextMatrix(last, c, total[c]);
        // The row was added afresh and needs its colour again, up to the last column but one as in
        // 工资单列表.
        if (c < g->Cols() - 1)
            g->setCellBackColorAt(last, c, kTotalRowColor);
    }
}

// Marks and scrolls to the first row whose name in column 4 contains the text. The search starts
// from the top each time, so repeating it finds the same row. An empty text is contained in any
// name and gives row 1; without a match the earlier mark stays.
void frm工资单审批::定位()
{
    FlexGrid* g = MSFlexGrid1;
    const QString wanted = Text22->text();
    int found = 0;
    for (int r = 1; r < g->Rows() && !found; ++r)
        if (g->TextMatrix(r, 4).contains(wanted))
            found = r;
    if (!found)
        return;
    // The earlier mark is taken off before the new row's text is saved. When the same row is found
    // twice, the other order would save ">" as its original text and the row number would be lost.
    if (locatedRow_ > 0 && locatedRow_ < g->Rows()) {
        for (int c = kPayslipLeadColumns; c < g->Cols(); ++c)
            g->setCellBackColorAt(locatedRow_, c, FlexGrid::kNoColor);
        g->setTextMatrix(locatedRow_, 0, locatedText_);
    }
    for (int c = kPayslipLeadColumns; c < g->Cols(); ++c)
        g->setCellBackColorAt(found, c, kFoundRowColor);
    locatedText_ = g->TextMatrix(found, 0);
    g->setTextMatrix(found, 0, QStringLiteral(">"));
    g->setRow(found);
    g->setTopRow(found);
    locatedRow_ = found;
}

// Lists the steps of the payslip's approval in the order PayslipTrail returns them. A step without
// a valid decision date leaves date, opinion and result blank.
void frm工资单审批::工资单审批情况列表(const QString& slipNo)
{
    FlexGrid* g = MSFlexGrid2;
    g->setRows(1);
    const std::vector<TrailRow> trail = PayslipTrail(MainConnection(), slipNo);
    for (const TrailRow& t : trail) {
        const int r = g->Rows();
        g->setRows(r + 1);
        g->setTextMatrix(r, 0, QString::number(r));
        g->setTextMatrix(r, 1, t.postGone ? t.approverText + QStringLiteral("（岗位已撤销）") : t.approverText);
        if (t.decidedOn.isValid()) {
            g->setTextMatrix(r, 2, t.decidedOn.toString(QStringLiteral("yyyy-MM-dd")));
            g->setTextMatrix(r, 3, t.opinion);
            g->setTextMatrix(r, 4, t.agreed ? QStringLiteral("同意") : QStringLiteral("不同意"));
        }
        g->setTextMatrix(r, 5, QString::number(t.id));
    }
    // Colours the last step. The condition keeps the heading row from being coloured when the
    // payslip has no steps.
    if (g->Rows() > 1)
        for (int c = 0; c < g->Cols(); ++c)
            g->setCellBackColorAt(g->Rows() - 1, c, kLatestStepColor);
}

// Asks for confirmation, then hands the decision to DecidePayslipStep. Any way out before the end
// leaves the payslip and the typed opinion on the desk, so the user can try again.
void frm工资单审批::decide(bool agreed)
{
    const InboxEntry* e = chosen();
    if (!e)
        return;
    const QString question = agreed ? QStringLiteral("确认同意这个工资单？") : QStringLiteral("确认不同意这个工资单？");
    if (Dialogs::Message(question, MsgButtons::YesNo, MsgIcon::Question, Dialogs::AppTitle()) != MsgResult::Yes)
        return;
    const QString opinion = Text1->toPlainText();
    // Only a refusal needs an opinion, and one of blanks alone does not count. The text is passed
    // on as typed, since trimming serves only this test.
    if (!agreed && opinion.trimmed().isEmpty()) {
        Dialogs::Message(kOpinionRequiredMessage);
        return;
    }
    PayslipDecision d;
    d.stepRowId = e->stepRowId;
    d.slipNo = e->slipNo;
    d.deptCode = CurrentDeptCode();
    d.postCode = CurrentPostCode();
    d.approverName = CurrentStaffName();
    d.opinion = opinion;
    d.agreed = agreed;
    try {
        // The decision is dated by the server and not by the workstation's clock; if the date
        // cannot be read, nothing is written.
        d.on = GetServerDate().date();
        DecidePayslipStep(MainConnection(), d);
    } catch (const std::exception& ex) {
        ShowDeskProblem(ex);
        return;
    }
    clearAfterDecision();
}

void frm工资单审批::clearAfterDecision()
{
    MSFlexGrid2->setRows(1);
    // Only the node goes; entries_ keeps its entry, so the indexes held by the remaining nodes
    // still point at their own payslips.
    delete TreeView1->currentItem();
    // Deleting the current node can make a neighbour current. With none current, chosen() returns
    // null until the user clicks a payslip.
    TreeView1->setCurrentItem(nullptr);
    Text1->clear();
    Text2->clear();
    Label1_0->setText(QStringLiteral("工资单："));  // the payslip decided is gone from the desk
    Label1_0->setToolTip(QString());
    negativeNets_.clear();
    ResetPayslipGrid(MSFlexGrid1);
    payslip_ = {};
    locatedRow_ = 0;
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    Check1->setEnabled(false);
}
