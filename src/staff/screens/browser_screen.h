// frm员工档案: the staff-records browser. The department tree and the staff list, with search,
// statistics and export; the actions on an employee and the screens they open; resignation and its
// revocation; the panels of the department's staged hires and record changes and of its staff on
// probation, with their submission to approval.
#pragma once

#include "shell/screens/Form.h"
#include "staff/StaffBrowserLink.h"
#include "staff/browser_actions.h"
#include "staff/browser_approvals.h"
#include "staff/browser_layouts.h"

#include "organisation/DepartmentTree.h"
#include "shell/screens/DefaultInstance.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FlexGrid;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;
class SqlRow;
class cColFlexGridSortColumn;

class frm员工档案 : public Form<>, public StaffBrowserLink, public ActivatedScreen {
public:
    explicit frm员工档案(QWidget* parent = nullptr);
    ~frm员工档案() override;

    // Runs every time the window becomes the active child window; the first run decides the rights
    // mode and builds the tree.
    void Form_Activate() override;

    // The other fillers of the tree, which the running screen does not use: 部门列表 adds the
    // departments valid today (not clearing the tree first), then in modes 1 and 2 the two groups;
    // LoadDepartmentLevel fills one level at a time, the top level for no node, behind loading
    // placeholders.
    void 部门列表();
    void LoadDepartmentLevel(QTreeWidgetItem* node);

    // Public procedures other screens and the panels call.
    void 员工审批列表();
    void MSFlexGrid2_Click();
    void 转正员工列表();
    void 转正审批列表();

    // StaffBrowserLink
    BrowserRights rights() const override;
    BrowserNode selectedNode() const override;
    std::optional<StaffRowRef> currentEmployee() const override;
    std::optional<PendingRowRef> currentPendingItem() const override;
    void staffRecordAdded(qint64 recordId) override;
    void staffRecordChanged(qint64 recordId) override;
    void staffRowRemoved(qint64 recordId, const QString& postCode) override;
    void pendingItemSaved(qint64 stagedId) override;
    QWidget* widget() override { return this; }

private:
    void buildUi();
    QWidget* buildStaffFrame();
    QWidget* buildPendingFrame();
    QWidget* buildProbationFrame();
    void connectSignals();
    void Form_Load();

    // Tree and staff list (browser_screen.cpp).
    void LoadDepartmentTree();
    void TreeView1_NodeClick(QTreeWidgetItem* node);
    void selectNodeOfRow(int row);
    void MSFlexGrid1_Click();
    void MSFlexGrid1_DblClick();
    void FillStaffGrid(const std::vector<StaffListRow>& rows);
    // Rows whose texts are made already (row numbers included), taken over by the grid.
    void FillStaffGrid(std::vector<QStringList>&& cells);
    // Empties the grid, runs prepare, then shows count rows, row r (from 1) with cellsOf(r).
    void fillStaffGrid(size_t count, const std::function<void()>& prepare, const std::function<QStringList(int row)>& cellsOf);
    void removeStaffRows(const std::function<bool(int row)>& which);
    void renumberStaffGrid();
    void setButtons(std::initializer_list<QPushButton*> enabled, std::initializer_list<QPushButton*> disabled);
    BrowserActor actor() const;
    int rightsNumber() const;
    QString staffCell(int col) const;
    bool hasStaffRows() const;

    // Staff list buttons.
    void Check1_Click();
    void Command3_Click();
    void Command9_Click();
    void Command8_Click();
    void comAdd_Click();
    void Command4_Click();
    void comDel_Click();
    void comRG_Click();
    void comLG_Click();
    void Command1_Click();
    void Command20_Click();
    void Command11_Click();
    void Command6_Click();
    void Command24_Click();
    void showTree(bool visible);

    // Pending and probation panels (browser_screen_panels.cpp).
    void Command12_Click();
    void Command14_Click();
    void Command15_Click();
    void Command17_Click();
    void Command21_Click(int index);
    void Command23_Click();
    void setPendingRow(int row, const SqlRow& staged, int number);
    void Command13_Click();
    void MSFlexGrid5_Click();
    void Command19_Click();
    void Command22_Click(int index);
    void MonthView1_DateClick(const QDate& date);
    bool pendingRowReopenable(int row) const;
    void fillStepGrid(FlexGrid* grid, const std::vector<StepListRow>& steps);
    bool probationRowsTicked() const;

    // The locate box of a panel ("员工定位"): the name or number typed, 定位/下一条 and 撤销, the status
    // line; the grid it searches, the columns compared and the first column a found row selects.
    struct LocateBox {
        QGroupBox* frame = nullptr;
        QLineEdit* text = nullptr;
        QPushButton* buttons[2] = {nullptr, nullptr};
        QLabel* status = nullptr;
        FlexGrid* grid = nullptr;
        int nameCol = 0;
        int staffNoCol = 0;
        int selectFromCol = 0;
        RowLocator locator;
    };
    void buildLocateBox(LocateBox& box, QWidget* parent, const QString& frameName, const QString& textName,
                        const QString& buttonName, const QString& statusName);
    void locateClicked(LocateBox& box, int index);

    // Controls, named as the screen names them.
    QFrame* Shape1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QStackedWidget* panels_ = nullptr;
    QGroupBox* Frame1 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QWidget* Picture3 = nullptr;
    QPushButton* comAdd = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* comDel = nullptr;
    QPushButton* comRG = nullptr;
    QPushButton* comLG = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command24 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command20 = nullptr;
    QPushButton* Command8 = nullptr;
    QPushButton* Command9 = nullptr;
    QCheckBox* Check1 = nullptr;
    QFrame* Picture4 = nullptr;
    QListWidget* List1 = nullptr;
    QPushButton* Command10 = nullptr;
    QFrame* Picture1 = nullptr;
    QLabel* Label3 = nullptr;
    QDateEdit* DTPicker1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QCheckBox* Check2 = nullptr;
    QCheckBox* Check3 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command7 = nullptr;

    QGroupBox* Frame2 = nullptr;
    QStackedWidget* pendingPages_ = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    QFrame* Picture8 = nullptr;
    FlexGrid* MSFlexGrid6 = nullptr;
    QPushButton* Label4 = nullptr;
    QWidget* Picture7 = nullptr;
    FlexGrid* MSFlexGrid3 = nullptr;
    LocateBox Frame4;  // Text5, Command21(0) and (1), Label1(9)
    QPushButton* Command14 = nullptr;
    QPushButton* Command15 = nullptr;
    QPushButton* Command23 = nullptr;
    QPushButton* Command17 = nullptr;
    QPushButton* Command16 = nullptr;

    QGroupBox* Frame3 = nullptr;
    FlexGrid* MSFlexGrid5 = nullptr;
    QWidget* Picture5 = nullptr;
    FlexGrid* MSFlexGrid4 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLineEdit* Text4 = nullptr;
    QPushButton* Command2 = nullptr;
    QCalendarWidget* MonthView1 = nullptr;
    LocateBox Frame5;  // Text6, Command22(0) and (1), Label1(11)
    QPushButton* Command19 = nullptr;
    QPushButton* Command18 = nullptr;

    QWidget* Picture2 = nullptr;
    QPushButton* Command29 = nullptr;
    QPushButton* Command28 = nullptr;
    QComboBox* Combo6 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command11 = nullptr;
    QPushButton* Command12 = nullptr;
    QPushButton* Command13 = nullptr;
    QPushButton* comClose = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    // Form-level state.
    std::optional<BrowserRights> rights_;
    DepartmentTree tree_;
    bool treeBuilt_ = false;
    std::unique_ptr<cColFlexGridSortColumn> StaffGridSorter;
};
