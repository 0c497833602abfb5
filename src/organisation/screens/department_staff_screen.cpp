/*
 * Shows the posts of a clicked department with their holders, and lets the user switch to vacant
 * posts, to the history of one post, or to a spreadsheet export. NodeClick fills list_ and the
 * reserved_ set, and the other actions read from that grid: its hidden columns carry the codes
 * that the vacancy filter and the history query need. The vacancy and history grids lie over list_
 * at the same geometry, so switching views means showing or hiding an overlay. The flag in tag_
 * decides whether departments outside the user's own branch, and the company-wide vacancy list,
 * are available.
 */
#include "organisation/screens/DepartmentStaffScreen.h"

#include "organisation/screens/DepartmentTreeWidget.h"
#include "organisation/PostHoldersView.h"
#include "organisation/screens/screen_parts.h"
#include "output/screens/ExcelExport.h"
#include "platform/AppError.h"
#include "platform/screens/Colors.h"
#include "platform/screens/MainConnection.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/GridHelpers.h"
#include "shell/Rights.h"
#include "shell/screens/StatusBars.h"
#include "shell/screens/WidgetFactory.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace OrgUi;

namespace {

// Column order is a contract: fillHolders writes its cells by position, and columns 9, 10 and 11
// (department code, post code, staff number) are read back by index elsewhere. In the format, ^
// centres a column, < aligns it left and | separates columns.
const QString kListFormat = QStringLiteral("^序|<部门类别|<部门名称|<岗位类别|<岗位名称|<员工姓名|<入岗日期|<岗位职责|<主要岗位|<部门编号|<岗位编号|<工号");
const QString kHistoryFormat = QStringLiteral("^序|<部门名称|<岗位名称|<工号  |<员工姓名|<入岗日期|<主要岗位|<离岗日期|<离岗说明");
const QString kShowHistory = QStringLiteral("显示历史员工");
const QString kCloseHistory = QStringLiteral("关闭显示");

// The lists select whole rows.
FlexGrid* makeGrid(QWidget* parent, const char* name, const QString& format)
{
    FlexGrid* g = Make::Grid(parent, name, format);
    g->setSelectionMode(FlexGrid::flexSelectionByRow);
    return g;
}

// Zero width hides the codes from the user while their text stays readable through TextMatrix,
// which vacantClicked and historyClicked depend on.
void hideKeyColumns(FlexGrid* g)
{
    for (int c = 9; c <= 11; ++c)
        g->setColWidth(c, 0);
}

// The history list's short date, as the system writes a date.
QString plainDate(const QDate& d)
{
    // An invalid date becomes an empty cell, so a history row without an end date shows a blank
    // there.
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace

frm部门员工岗位::frm部门员工岗位(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm部门员工岗位"));
    // Maximised at every activation.
    MaximiseOnActivation(this);
    setWindowTitle(QStringLiteral("部门员工岗位"));

    auto* frame = new QGroupBox(QStringLiteral("部门信息"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    tree_ = Make::Tree(frame, "TreeView1");
    (new QVBoxLayout(frame))->addWidget(tree_);

    list_ = makeGrid(this, "MSFlexGrid1", kListFormat);
    vacant_ = makeGrid(this, "MSFlexGrid3", kListFormat);
    vacant_->setTextMatrix(0, 0, QStringLiteral("序 "));
    history_ = makeGrid(this, "MSFlexGrid2", kHistoryFormat);
    // The two overlays belong to no layout, so they are hidden explicitly here and get their
    // geometry from placeOverlays instead.
    vacant_->hide();
    history_->hide();

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Picture1"));
    vacantBox_ = new QCheckBox(QStringLiteral("未入岗岗位"), bar);
    vacantBox_->setObjectName(QStringLiteral("Check1"));
    companyBox_ = new QCheckBox(QStringLiteral("全公司未入岗岗位"), bar);
    companyBox_->setObjectName(QStringLiteral("Check2"));
    historyButton_ = Make::Button(bar, "Command1", kShowHistory);
    auto* excel = Make::Button(bar, "cmdExcel", QStringLiteral("输出Excel"));
    auto* exit = Make::Button(bar, "cmdExit", QStringLiteral("退出"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : {static_cast<QWidget*>(vacantBox_), static_cast<QWidget*>(companyBox_)})
        barLayout->addWidget(w);
    barLayout->addStretch();
    for (QWidget* w : {historyButton_, excel, exit})
        barLayout->addWidget(w);

    auto* right = new QVBoxLayout;
    right->addWidget(list_, 1);
    right->addWidget(bar);
    auto* top = new QHBoxLayout;
    top->addWidget(frame, 1);
    top->addLayout(right, 3);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addWidget(MakeUserStatusBar(this));

    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { NodeClick(node); });
    // The check boxes are wired to clicked, which setChecked does not emit. NodeClick can
    // therefore untick companyBox_ without starting companyVacantClicked again.
    connect(vacantBox_, &QCheckBox::clicked, this, [this] { vacantClicked(); });
    connect(companyBox_, &QCheckBox::clicked, this, [this] { companyVacantClicked(); });
    connect(historyButton_, &QPushButton::clicked, this, [this] { historyClicked(); });
    connect(list_, &FlexGrid::Click, this, [this] {
        // Row 0 is the header, so a click on a data row just selects it and does not sort.
        if (list_->MouseRow() == 0)
            headerPressed();
    });
    connect(excel, &QPushButton::clicked, this, [this] { exportList(); });
    connect(exit, &QPushButton::clicked, this, [this] { CloseScreen(this); });

    CenterInMainWindow(this);
    try {
        loadDepartmentTree();
        resetList(list_);
        // The right is looked up once and kept as text. If an exception leaves tag_ empty, toInt()
        // yields 0, so the company box stays hidden and NodeClick applies the own-department
        // restriction.
        if (tag_.isEmpty())
            tag_ = CurrentDepartmentHasRight(MainConnection(), kRightHr) ? QStringLiteral("1")
                                                                                      : QStringLiteral("0");
    } catch (const AppError& e) {
        ShowNumberedError(e, QStringLiteral("提示"));
    }
    // The company list is offered only with the right.
    companyBox_->setVisible(tag_.toInt() != 0);
}

// The layout has already moved list_ when this handler runs, so the overlays can copy its new
// geometry.
void frm部门员工岗位::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    placeOverlays();
}

// Must run before an overlay is shown, since nothing else positions it. Hidden overlays get the
// geometry too, but are not raised.
void frm部门员工岗位::placeOverlays()
{
    for (FlexGrid* g : {vacant_, history_}) {
        g->setGeometry(list_->geometry());
        if (!g->isHidden())
            g->raise();
    }
}

void frm部门员工岗位::loadDepartmentTree()
{
    DepartmentTreeStyle style;
    style.icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    FillDepartmentTree(tree_, DepartmentTree::Load(MainConnection(), SiblingOrder::DisplayPosition), style);
}

// Keeps the header row and drops the data rows. The key columns are hidden again for list_ alone;
// vacant_ is left as it is.
void frm部门员工岗位::resetList(FlexGrid* grid)
{
    grid->setRows(1);
    if (grid == list_)
        hideKeyColumns(grid);
}

// Appends below the existing rows but numbers from 1, so callers reset the grid first. With just
// the header present and three records, first is 1, the grid grows to 4 rows, and records 0 to 2
// land in rows 1 to 3.
void frm部门员工岗位::fillHolders(FlexGrid* grid, const std::vector<PostHolderRow>& rows)
{
    const int first = grid->Rows();
    grid->setRows(first + static_cast<int>(rows.size()));
    const std::uint32_t stripe = StripeColor();
    for (size_t i = 0; i < rows.size(); ++i) {
        const PostHolderRow& p = rows[i];
        const int r = first + static_cast<int>(i);
        const QString cells[] = {QString::number(i + 1), p.deptCategoryName, p.deptName, p.postCategoryName, p.postName,
                                 p.staffName,           DateText(p.start),  p.duties,   p.mainText,         p.deptCode,
                                 p.postCode,            p.staffNo};
        for (int c = 0; c < 12; ++c)
            grid->setTextMatrix(r, c, cells[c]);
        // Twips are 1/1440 inch, so 300 of them make 20 pixels at 96 dpi.
        grid->setRowHeightTwips(r, 300);
        // The index is zero-based, so the stripe falls on the first, third and fifth record; the
        // number column stays unstriped.
        if (i % 2 == 0)
            for (int c = 1; c < 12; ++c)
                grid->setCellBackColorAt(r, c, stripe);
    }
}

// Also called by companyVacantClicked to restore the department list once the company box is
// unticked.
void frm部门员工岗位::NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    try {
        // The state is read before the box is cleared, because a company-wide list still on
        // display has to be emptied and hidden before a department is shown.
        const bool wasCompany = companyBox_->isChecked();
        companyBox_->hide();
        companyBox_->setChecked(false);
        if (wasCompany) {
            resetList(vacant_);
            vacant_->hide();
        }
        const QString dept = DepartmentCodeOf(node);
        if (tag_.toInt() != 0) {
            companyBox_->show();
        } else {
            // Without the right only the user's own department and those below it are listed.
            bool own = false;
            // Climbs from the clicked node to the root looking for the user's department. A user
            // in B may open B or a child C, since the walk from C reaches B; clicking B's parent A
            // never meets B and is refused.
            for (const QTreeWidgetItem* n = node; n && !own; n = n->parent())
                own = DepartmentCodeOf(n) == CurrentDeptCode();
            if (!own) {
                Dialogs::Message(QStringLiteral("不属于您的部门，无法显示相关人员信息"));
                resetList(list_);
                return;
            }
        }
        resetList(list_);
        const std::vector<PostHolderRow> rows = DepartmentPostHolders(MainConnection(), dept);
        // Rebuilt together with list_, since vacantClicked matches these post codes against the
        // rows of that grid.
        reserved_.clear();
        for (const PostHolderRow& p : rows)
            if (p.reserved)
                reserved_.insert(p.postCode);
        fillHolders(list_, rows);
        if (!rows.empty())
            AutoFitGridColumns(list_, this);
        // Autofitting works on the column widths, so the key columns are hidden again afterwards.
        hideKeyColumns(list_);
    } catch (const AppError& e) {
        ShowNumberedError(e, QStringLiteral("提示"));
    }
}

// Builds the vacancy list from the rows already in list_, without a query, so it follows that
// grid's current department and sort order.
void frm部门员工岗位::vacantClicked()
{
    if (vacantBox_->isChecked()) {
        if (list_->Rows() <= 1)
            return;
        resetList(vacant_);
        int n = 0;
        const std::uint32_t stripe = StripeColor();
        // Column 11 holds the staff number and column 10 the post code: a row counts as vacant
        // when the first is empty and the second is not in reserved_.
        for (int r = 1; r < list_->Rows(); ++r) {
            // A post reserved for a pending hire is not vacant.
            if (!list_->TextMatrix(r, 11).isEmpty() || reserved_.contains(list_->TextMatrix(r, 10)))
                continue;
            const int row = vacant_->Rows();
            vacant_->setRows(row + 1);
            // Vacancies get their own sequence. If rows 2 and 5 of list_ qualify, they become
            // numbers 1 and 2 here.
            vacant_->setTextMatrix(row, 0, QString::number(++n));
            for (int c = 1; c < 12; ++c)
                vacant_->setTextMatrix(row, c, list_->TextMatrix(r, c));
            if (n % 2 == 0)
                for (int c = 1; c < 12; ++c)
                    vacant_->setCellBackColorAt(row, c, stripe);
        }
        placeOverlays();
        vacant_->show();
        vacant_->raise();
    } else {
        vacant_->hide();
        resetList(vacant_);
    }
    AutoFitGridColumns(vacant_, this);
}

// Uses the same overlay as vacantClicked, but fills it from a query over the whole company.
// Without a current tree node nothing happens, as unticking needs a department to return to.
void frm部门员工岗位::companyVacantClicked()
{
    if (!tree_->currentItem())
        return;
    try {
        resetList(vacant_);
        if (!companyBox_->isChecked()) {
            vacant_->hide();
            NodeClick(tree_->currentItem());
            return;
        }
        const std::vector<PostHolderRow> rows = CompanyVacantPosts(MainConnection());
        fillHolders(vacant_, rows);
        placeOverlays();
        vacant_->show();
        vacant_->raise();
        if (!rows.empty())
            AutoFitGridColumns(vacant_, this);
    } catch (const AppError& e) {
        ShowNumberedError(e, QStringLiteral("提示"));
    }
}

// The button's caption is the state: any text other than kShowHistory means the history is open,
// so this click closes it.
void frm部门员工岗位::historyClicked()
{
    if (historyButton_->text() != kShowHistory) {
        history_->hide();
        historyButton_->setText(kShowHistory);
        return;
    }
    // A row index below 1 is the header or no row at all, neither of which has a post code to
    // query.
    if (list_->Rows() <= 1 || list_->Row() < 1) {
        Dialogs::Message(QStringLiteral("请先在列表中选择一个岗位"));
        return;
    }
    try {
        const QString post = list_->TextMatrix(list_->Row(), 10);
        const std::vector<PostHistoryRow> rows = PostHistory(MainConnection(), post);
        // Sized to the header plus the result, which also drops surplus rows of an earlier post. A
        // post without history shows just the header.
        history_->setRows(1 + static_cast<int>(rows.size()));
        const std::uint32_t stripe = VbColorValue(QColor(208, 218, 255));
        for (size_t i = 0; i < rows.size(); ++i) {
            const PostHistoryRow& h = rows[i];
            const int r = static_cast<int>(i) + 1;
            const QString cells[] = {QString::number(r), h.deptName, h.postName, h.staffNo, h.staffName, plainDate(h.start),
                                     h.main ? QStringLiteral("主要") : QStringLiteral("兼职"), plainDate(h.end), h.endNote};
            for (int c = 0; c < 9; ++c)
                history_->setTextMatrix(r, c, cells[c]);
            if (r % 2 == 1)
                for (int c = 1; c < 9; ++c)
                    history_->setCellBackColorAt(r, c, stripe);
        }
        placeOverlays();
        AutoFitGridColumns(history_, this);
        history_->show();
        history_->raise();
        historyButton_->setText(kCloseHistory);
    } catch (const AppError& e) {
        Dialogs::Message(ErrorText(e));
    }
}

// Sorts list_ by the clicked column, alternating direction. An unmarked column sorts ascending and
// gets the down marker; the next click finds that marker, sorts descending and sets the up marker;
// a third sorts ascending again.
void frm部门员工岗位::headerPressed()
{
    const int col = list_->MouseCol();
    if (col < 0 || col >= list_->Cols() || list_->Rows() <= 1)
        return;
    const QString down = QStringLiteral("▼");
    const QString up = QStringLiteral("▲");
    // Read before the loop below, which strips the markers from every header.
    const bool descending = list_->TextMatrix(0, col).startsWith(down);
    for (int c = 0; c < list_->Cols(); ++c) {
        const QString h = list_->TextMatrix(0, c);
        if (h.startsWith(down) || h.startsWith(up))
            list_->setTextMatrix(0, c, h.mid(1));
    }
    // The selection spans all data rows but a single column, which makes that column the sort key
    // and keeps the header out of the sort.
    list_->setRow(1);
    list_->setRowSel(list_->Rows() - 1);
    list_->setCol(col);
    list_->setColSel(col);
    list_->setSort(descending ? FlexGrid::flexSortGenericDescending : FlexGrid::flexSortGenericAscending);
    list_->setTextMatrix(0, col, (descending ? up : down) + list_->TextMatrix(0, col));
    // Sorting carries the old sequence numbers along with their rows, so column 0 is written
    // afresh from 1.
    for (int r = 1; r < list_->Rows(); ++r)
        list_->setTextMatrix(r, 0, QString::number(r));
}

// The company box alone selects the source: ticked exports vacant_, otherwise list_ is exported.
// The dialog is shown non-modally and deletes itself on closing, so no pointer to it is kept.
void frm部门员工岗位::exportList()
{
    try {
        auto* dialog = new frmToExcel(this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        if (companyBox_->isChecked())
            dialog->Config(*vacant_, QStringLiteral("全公司未入岗部门岗位列表"), QStringLiteral("全公司未入岗部门岗位列表"));
        else
            dialog->Config(*list_, QStringLiteral("部门员工岗位表"), QStringLiteral("部门员工岗位表"));
        dialog->show();
    } catch (const AppError& e) {
        ShowNumberedError(e, QStringLiteral("提示"));
    }
}
