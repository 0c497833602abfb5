// The frame of the summary report screens: heading, result grid, button bar (统计条件, 输出EXCEL, 退出),
// status bar, the condition panel (department tree with 全选 and the whole-subtree tick, the screen's own
// conditions, the run button and 关闭) shown centred and hidden, maximised on activation, the export
// hand-over and the header sort that renumbers the lines and keeps a 合计 line last.
#pragma once

#include "reports/ReportScope.h"
#include "shell/screens/Form.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class FlexGrid;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QVBoxLayout;
class cColFlexGridSortColumn;

struct ReportFrameSetup {
    QString formName;     // the screen's objectName
    QString caption;      // window caption
    QString heading;      // Label5
    QString gridFormat;   // the grid's header before the first run
    QString exportTitle;  // document title and sheet name of the export
    QString runCaption = QStringLiteral("确定");
    QString panelName = QStringLiteral("Picture1");  // the condition panel
    QString barName = QStringLiteral("Picture2");    // the button bar
    QString runName = QStringLiteral("Command1");
    QString closeName = QStringLiteral("Command3");
    QString conditionsName = QStringLiteral("Command4");
    QString exportName = QStringLiteral("Command5");
    QString exitName = QStringLiteral("Command6");
    // The condition panel's size in twips; 0 lets it take up to 760 x 520 pixels of the screen.
    int panelWidthTwips = 0;
    int panelHeightTwips = 0;
    // The first amount column of the 合计 line that the header sort keeps last; -1 renumbers only.
    int totalFirstCol = -1;
    // Its last amount column; -1: the grid's last column.
    int totalLastCol = -1;
    // The status bar: "部门", "岗位" and their empty panels, the progress panel, then the date and the time
    // unless the screens of the family end with the progress panel.
    bool statusDateTime = true;
};

inline const QString kRunning = QStringLiteral("请稍候，正在统计...");
inline const QString kRunDone = QStringLiteral("统计完成！");

class ReportFrame : public Form<> {
public:
    ReportFrame(const ReportFrameSetup& setup, QWidget* parent = nullptr);
    ~ReportFrame() override;

    FlexGrid* grid() const { return grid_; }
    QTreeWidget* departmentTree() const { return tree_; }
    QFrame* conditionPanel() const { return panel_; }
    QString statusText() const;
    const ReportScope& scope() const { return scope_; }

    // Shows the tree and keeps the scope every run filters against.
    void setScope(ScopedTree scoped);
    // The ticked departments the scope allows, in node order.
    QStringList tickedDepartments() const;

    // 统计条件: shows or hides the panel, centred either way.
    void toggleConditions();
    void exportGrid();
    // A new sorting object bound to the grid (the previous one goes); the run declares its columns on it.
    cColFlexGridSortColumn& newSorter();
    // The grid's double-click: sort by the pressed header, renumber, 合计 last.
    void sortGrid();

    // The hook on its own: takes a 合计 line (column 1) off, sorts, numbers column 0 of the data lines
    // and puts the 合计 line back last with its amounts from totalFirstCol to totalLastCol (-1: the last
    // column) as "0.00".
    static void SortKeepingTotal(FlexGrid& grid, cColFlexGridSortColumn* sorter, int totalFirstCol,
                                 int totalLastCol = -1);

protected:
    // The screen's own conditions go here, under the department tree.
    QVBoxLayout* conditionLayout() const { return conditions_; }
    // The export's second line, from the screen's pickers.
    virtual QString exportSubtitle() const { return {}; }
    // The run: false when refused by a check (the grid untouched). Failures throw.
    virtual bool run() = 0;
    void setStatusText(const QString& text);
    // The 合计 line's amount columns when they depend on the run.
    void setTotalLastCol(int col) { setup_.totalLastCol = col; }

private:
    void runClicked();
    void orderPanelTabs();

    ReportFrameSetup setup_;
    ReportScope scope_;
    QLabel* heading_ = nullptr;
    FlexGrid* grid_ = nullptr;
    QFrame* panel_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QCheckBox* all_ = nullptr;
    QVBoxLayout* conditions_ = nullptr;
    QStatusBar* status_ = nullptr;
    std::unique_ptr<cColFlexGridSortColumn> sorter_;
    bool tabsOrdered_ = false;
};
