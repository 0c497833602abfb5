/*
 * Builds the frame of a report screen from a ReportFrameSetup: heading, grid, button bar, status
 * bar and a floating panel with a department tree and room for the screen's own conditions.
 * setScope must come before tickedDepartments is used, since it fills the tree and sets the scope
 * that narrows the ticks. The run button leads to runClicked, which calls run() and then hides the
 * panel, or keeps it open when the run is called off or fails with an AppError. Double-click
 * sorting works once newSorter has been called, and it keeps a total row at the bottom.
 */
#include "reports/screens/ReportFrame.h"

#include "organisation/screens/DepartmentTreeWidget.h"
#include "output/screens/GridSort.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "reports/screens/ReportGrid.h"
#include "reports/screens/screen_parts.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/StatusBars.h"
#include "shell/screens/WidgetFactory.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

using namespace ReportUi;

ReportFrame::ReportFrame(const ReportFrameSetup& setup, QWidget* parent) : Form(parent), setup_(setup)
{
    setObjectName(setup.formName);
    setWindowTitle(setup.caption);
    MaximiseOnActivation(this);

    heading_ = Make::Label(this, setup.heading, "Label5");
    heading_->setAlignment(Qt::AlignCenter);
    QFont big = heading_->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    heading_->setFont(big);
    grid_ = Make::Grid(this, "MSFlexGrid1", setup.gridFormat);
    grid_->setRows(grid_->FixedRows());  // the header only until a run: an empty row would read as a record
    // Looks at the fixed rows alone, so it already works on a grid without records. The last
    // column is hidden when its header cells are all blank.
    HideUntitledLastColumn(*grid_);
    auto* bar = new QWidget(this);
    bar->setObjectName(setup.barName);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->addStretch();
    // The bytes from toUtf8 live until the end of this statement, so the pointer is good for the
    // call and must not be stored.
    auto* showPanel = Make::Button(bar, setup.conditionsName.toUtf8().constData(), QStringLiteral("统计条件"));
    auto* exportButton = Make::Button(bar, setup.exportName.toUtf8().constData(), QStringLiteral("输出EXCEL"));
    auto* exitButton = Make::Button(bar, setup.exitName.toUtf8().constData(), QStringLiteral("退出"));
    for (QWidget* w : {showPanel, exportButton, exitButton})
        barLayout->addWidget(w);
    status_ = setup.statusDateTime ? MakeCaptionStatusBar(this) : MakeCaptionStatusBar(this, {StatusPanel::Wide});
    auto* main = new QVBoxLayout(this);
    main->addWidget(heading_);
    main->addWidget(grid_, 1);
    main->addWidget(bar);
    main->addWidget(status_);

    // The condition panel floats over the grid, hidden until asked for.
    panel_ = new QFrame(this);
    // The panel is a child of the form but is not added to main, so no layout places it;
    // toggleConditions sets its geometry.
    panel_->setObjectName(setup.panelName);
    panel_->setFrameShape(QFrame::Box);
    panel_->setAutoFillBackground(true);
    auto* treeColumn = new QVBoxLayout;
    treeColumn->addWidget(Make::Label(panel_, QStringLiteral("选择部门"), "Label1"));
    tree_ = Make::Tree(panel_, "TreeView1");
    treeColumn->addWidget(tree_, 1);
    all_ = Make::Check(panel_, "Check1", QStringLiteral("全选"));
    treeColumn->addWidget(all_);
    auto* right = new QVBoxLayout;
    // Left empty here for the screen's own condition controls. Its stretch keeps the run and close
    // buttons at the bottom of the panel.
    conditions_ = new QVBoxLayout;
    right->addLayout(conditions_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* runButton = Make::Button(panel_, setup.runName.toUtf8().constData(), setup.runCaption);
    auto* closeButton = Make::Button(panel_, setup.closeName.toUtf8().constData(), QStringLiteral("关闭"));
    buttons->addWidget(runButton);
    buttons->addWidget(closeButton);
    right->addLayout(buttons);
    auto* columns = new QHBoxLayout(panel_);
    columns->addLayout(treeColumn, 1);
    columns->addLayout(right, 1);
    // Without an explicit hide, Qt would show this child together with the form.
    panel_->hide();

    CascadeTicks(tree_);
    // Signals are blocked so that setting the nodes one by one sets off no tick handling for each
    // of them.
    connect(all_, &QCheckBox::clicked, this, [this](bool on) {
        const QSignalBlocker quiet(tree_);
        for (QTreeWidgetItemIterator it(tree_); *it; ++it)
            (*it)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    });
    connect(showPanel, &QPushButton::clicked, this, [this] { toggleConditions(); });
    connect(closeButton, &QPushButton::clicked, panel_, &QWidget::hide);
    // Esc on the floating panel does what its 关闭 does.
    CancelOnEscape(panel_, [closeButton] { closeButton->click(); });
    connect(runButton, &QPushButton::clicked, this, [this] { runClicked(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { exportGrid(); });
    connect(exitButton, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(grid_, &FlexGrid::DblClick, this, [this] { sortGrid(); });
    WheelOnClick(grid_);
}

// Defined where cColFlexGridSortColumn is a complete type, which the unique_ptr in sorter_ needs
// to delete it.
ReportFrame::~ReportFrame() = default;

// Looks the label up by its object name and gives an empty string if the status bar has no such
// label; setStatusText then does nothing.
QString ReportFrame::statusText() const
{
    auto* panel = status_->findChild<QLabel*>(QStringLiteral("Panel5"));
    return panel ? panel->text() : QString();
}

void ReportFrame::setStatusText(const QString& text)
{
    if (auto* panel = status_->findChild<QLabel*>(QStringLiteral("Panel5")))
        panel->setText(text);
}

// Takes the scope and the tree together, so the ticks offered and the scope applied to them in
// tickedDepartments come from the same source. Moving the scope out leaves scoped.tree intact for
// the fill.
void ReportFrame::setScope(ScopedTree scoped)
{
    scope_ = std::move(scoped.scope);
    DepartmentTreeStyle style;
    style.checkable = true;
    style.icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    FillDepartmentTree(tree_, scoped.tree, style);
}

QStringList ReportFrame::tickedDepartments() const
{
    return scope_.restrict(TickedDepartmentCodes(tree_));
}

void ReportFrame::orderPanelTabs()
{
    // The screen's own conditions are made after the panel's buttons: Tab goes down the tree column, then
    // through the conditions, and ends on the buttons, as the panel reads.
    auto* run = panel_->findChild<QPushButton*>(setup_.runName);
    auto* close = panel_->findChild<QPushButton*>(setup_.closeName);
    std::vector<QWidget*> chain{tree_, all_};
    // The focus chain is a ring, so the walk ends when it comes back to panel_. It collects the
    // panel's remaining Tab stops in their present order and passes over focus proxies and Qt's
    // internal qt_ widgets.
    for (QWidget* w = panel_->nextInFocusChain(); w && w != panel_; w = w->nextInFocusChain()) {
        if (w != tree_ && w != all_ && w != run && w != close && panel_->isAncestorOf(w) &&
            (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && !w->objectName().startsWith(u"qt_"))
            chain.push_back(w);
    }
    chain.push_back(run);
    chain.push_back(close);
    // Runs from front to back because each link is set after the end of the one before it.
    for (size_t i = 1; i < chain.size(); ++i) {
        // After a box made of parts (a date box and its editor), the next control follows its last part.
        QWidget* last = chain[i - 1];
        // For a date box D with its editor E, last moves from D to E, and the next control is
        // linked after E. Linking it after D would put it between the box and its editor.
        while (chain[i - 1]->isAncestorOf(last->nextInFocusChain()))
            last = last->nextInFocusChain();
        QWidget::setTabOrder(last, chain[i]);
    }
}

void ReportFrame::toggleConditions()
{
    // Done at the first opening and not in the constructor, because the screen's own conditions do
    // not exist yet at that point. Controls added after the first opening are not put in order.
    if (!tabsOrdered_) {
        orderPanelTabs();
        tabsOrdered_ = true;
    }
    panel_->setVisible(!panel_->isVisible());
    const QSize room = size();
    // A setup size of zero or less gives the default of 760 by 520 pixels. In a form of 1000 by
    // 600 that puts the panel at (120, 40); a smaller form cuts the panel to its own size, at
    // offset 0.
    const int wantW = setup_.panelWidthTwips > 0 ? setup_.panelWidthTwips / kTwipsPerPixel : 760;
    const int wantH = setup_.panelHeightTwips > 0 ? setup_.panelHeightTwips / kTwipsPerPixel : 520;
    const int w = std::min(room.width(), wantW);
    const int h = std::min(room.height(), wantH);
    panel_->setGeometry((room.width() - w) / 2, (room.height() - h) / 2, w, h);
    panel_->raise();
}

void ReportFrame::exportGrid()
{
    ShowExport(this, *grid_, setup_.exportTitle, setup_.exportTitle, exportSubtitle());
}

// Replaces the sorter with an empty one bound to the grid; the caller adds the columns. The
// reference is good until the next call, which destroys the sorter it points to.
cColFlexGridSortColumn& ReportFrame::newSorter()
{
    sorter_ = std::make_unique<cColFlexGridSortColumn>();
    sorter_->Clear();
    sorter_->setGrid(grid_);
    return *sorter_;
}

void ReportFrame::sortGrid()
{
    // Before the first run there is nothing to sort.
    if (!sorter_)
        return;
    SortKeepingTotal(*grid_, sorter_.get(), setup_.totalFirstCol, setup_.totalLastCol);
}

// Takes the total row off, sorts and numbers the records, then puts the total back at the end,
// since a plain sort would move it among them. The sorter may be null, in which case the rows are
// just numbered again.
void ReportFrame::SortKeepingTotal(FlexGrid& grid, cColFlexGridSortColumn* sorter, int totalFirstCol,
                                   int totalLastCol)
{
    std::vector<double> totals;
    const int last = grid.Rows() - 1;
    // A total row is known by 合计 in column 1 of the last row. A negative totalFirstCol says the
    // report has none, and the check against FixedRows keeps a header from being taken for one.
    const bool hasTotal = totalFirstCol >= 0 && last >= grid.FixedRows() && grid.TextMatrix(last, 1) == u"合计";
    if (hasTotal) {
        // With 10 columns, a totalLastCol of -1 or 12 gives 9, while 6 stays 6.
        const int lastCol = totalLastCol < 0 ? grid.Cols() - 1 : std::min(totalLastCol, grid.Cols() - 1);
        for (int c = totalFirstCol; c <= lastCol; ++c)
            totals.push_back(CellNumber(grid.TextMatrix(last, c)));
        // Rows count from 0, so this drops exactly the last one: of 7 rows, last is 6 and rows 0
        // to 5 remain.
        grid.setRows(last);
    }
    if (sorter)
        sorter->Sort();
    // The first row below the headers gets number 1, however many fixed rows there are.
    for (int r = grid.FixedRows(); r < grid.Rows(); ++r)
        grid.setTextMatrix(r, 0, QString::number(r - grid.FixedRows() + 1));
    if (hasTotal) {
        const int row = grid.Rows();
        grid.setRows(row + 1);
        grid.setTextMatrix(row, 1, QStringLiteral("合计"));
        // Index 0 belongs to totalFirstCol. Only these cells and the caption come back; any other
        // text in the old total row is gone.
        for (size_t i = 0; i < totals.size(); ++i)
            grid.setTextMatrix(row, totalFirstCol + static_cast<int>(i), FixedText(totals[i], 2));
    }
}

void ReportFrame::runClicked()
{
    setStatusText(kRunning);
    try {
        // Declared inside the try block, so it is destroyed before the handler opens its message
        // box.
        HourglassCursor wait;
        // False means that the run was called off without an error: the status is cleared and the
        // panel stays open for the user to change the conditions.
        if (!run()) {
            setStatusText(QString());
            return;
        }
    } catch (const AppError& e) {
        // A failed run shows no half-filled grid.
        grid_->setRows(grid_->FixedRows());
        setStatusText(QString());
        Dialogs::Message(ErrorText(e));
        return;
    }
    panel_->hide();
    setStatusText(kRunDone);
}
