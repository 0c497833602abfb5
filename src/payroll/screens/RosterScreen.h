// The payroll clerk's roster screen frm员工工资福利待遇设定: payslip types, the department tree, the roster
// grid with its new and departed lists, and the floating panels over it. The pay panels (Picture3,
// Picture4) are hosted through RosterMembershipHost; the batch panels (Picture2, Picture8, Picture9) are
// mounted through RosterBatchHost and a registered factory, and read nothing of the screen's controls.
#pragma once

#include "payroll/screens/PayPanels.h"
#include "payroll/PayrollRoster.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Form.h"

#include <QDate>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class FlexGrid;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

// One row of the roster grid as the batch panels see it.
struct RosterGridEntry {
    int row = 0;                 // grid row, from 1
    qint64 membershipId = 0;     // 对应ID (the grid's last column)
    QString deptText;            // column 1: department code, blank, name
    QString postName;            // column 2
    QString staffNo;             // column 3
    QString name;                // column 4
    QString category;            // column 5
    QString structure;           // column 6
    QString lastYearAverage;     // column 7, "0.00"
    QString dailyWage;           // column 8, "0.00"
    QDate end;                   // the membership's 终止日期 as listed, invalid when open
};

// What the roster screen offers its batch panels.
class RosterBatchHost {
public:
    virtual ~RosterBatchHost() = default;
    // 类型编号 of the chosen payslip type; empty before one is chosen.
    virtual QString CurrentPayslipTypeCode() const = 0;
    // The month the lists were read for (the server's month).
    virtual PayMonth ListMonth() const = 0;
    // The rows the roster grid shows, top to bottom.
    virtual std::vector<RosterGridEntry> RosterGridEntries() const = 0;
    // The marked row (">"), if any.
    virtual std::optional<RosterGridEntry> MarkedRosterEntry() const = 0;
    // DTPicker1 "添加开始日期".
    virtual QDate AddStartDate() const = 0;
    // After a structure was written for a membership: the roster grid's column 6 and the member's entry.
    virtual void SetRosterStructure(qint64 membershipId, const QString& structure) = 0;
    // Reads the three lists again ("全部员工").
    virtual void RefreshRosterLists() = 0;
};

// The batch panels the screen leaves to be mounted.
enum class RosterBatchPanelKind {
    UniformSetup,  // Picture2 "统一设置员工工资福利", opened by Command1(0)
    Adjustment,    // Picture9 "员工工资福利待遇调整", opened by Command1(1)
    Overview,      // Picture8 "员工工资福利一览表", opened by Command6; fills the window
};

// A mounted batch panel: a child widget of the screen, hidden until its button opens it.
class RosterBatchPanel : public Form<> {
public:
    using Form::Form;
    // Its button was pressed: prepare and show the contents (the screen shows and raises the widget).
    virtual void Open() = 0;
    // A payslip type was chosen (its structure lists are refilled).
    virtual void TypeChosen() {}
    // The screen became active again.
    virtual void Activated() {}
};

using RosterBatchPanelFactory = std::function<RosterBatchPanel*(RosterBatchHost& host, QWidget* parent)>;
// Registers the panel a later-created screen mounts; without one its button says "该功能尚未提供".
void SetRosterBatchPanelFactory(RosterBatchPanelKind kind, RosterBatchPanelFactory factory);

class frm员工工资福利待遇设定 : public Form<>,
                             public ActivatedScreen,
                             public RosterMembershipHost,
                             public RosterBatchHost {
public:
    explicit frm员工工资福利待遇设定(QWidget* parent = nullptr);
    ~frm员工工资福利待遇设定() override;

    void Form_Activate() override;
    void 所负责的部门和员工类别(bool payrollRight);
    // A payslip type chosen in TreeView2.
    void TreeView2_NodeClick(QTreeWidgetItem* node);
    // "全部员工": reads the three lists for the month and shows them for every department.
    void Command13_Click();
    // A department chosen in TreeView1: the lists of that department, from memory.
    void TreeView1_NodeClick(QTreeWidgetItem* node);
    void 岗位类别列表(const QString& typeCode);
    void MSFlexGrid1_Click();

    // RosterMembershipHost
    RosterMembership CurrentMembership() override;
    bool MovePrevious() override;
    bool MoveNext() override;
    void MembershipSaved(qint64 membershipId) override;

    // RosterBatchHost
    QString CurrentPayslipTypeCode() const override { return CurrentPayslipType; }
    PayMonth ListMonth() const override { return listMonth_; }
    std::vector<RosterGridEntry> RosterGridEntries() const override;
    std::optional<RosterGridEntry> MarkedRosterEntry() const override;
    QDate AddStartDate() const override;
    void SetRosterStructure(qint64 membershipId, const QString& structure) override;
    void RefreshRosterLists() override { Command13_Click(); }

    // The mounted batch panel, or nullptr.
    RosterBatchPanel* batchPanel(RosterBatchPanelKind kind) const;

    QString CurrentPayslipType;
    int RosterCurrentRow = 0;
    std::vector<RosterMember> RosterMembers;
    std::vector<NewEmployee> NewEmployees;
    std::vector<RosterMember> DepartedMembers;

    QWidget* Picture1 = nullptr;
    QLabel* typeLabel = nullptr;           // "工资单类别"
    QLabel* deptLabel = nullptr;           // Label1(13) "对应部门信息"
    QTreeWidget* TreeView2 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QWidget* Picture13 = nullptr;
    QListWidget* List1 = nullptr;
    QListWidget* List10 = nullptr;
    QCheckBox* Check16 = nullptr;
    QCheckBox* Check17 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QPushButton* Command5 = nullptr;
    QWidget* Picture5 = nullptr;
    QPushButton* Command13 = nullptr;
    QPushButton* Command8 = nullptr;
    QPushButton* Command9 = nullptr;
    QPushButton* Command29 = nullptr;
    QPushButton* Command32 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command1[3] = {};

    // Picture6: new employees.
    QWidget* Picture6 = nullptr;
    FlexGrid* MSFlexGrid3 = nullptr;
    QDateEdit* DTPicker1 = nullptr;
    QCheckBox* Check3 = nullptr;
    QCheckBox* Check1 = nullptr;
    QRadioButton* Option5[3] = {};
    QPushButton *Command10 = nullptr, *Command11 = nullptr, *Command12 = nullptr;

    // Picture7: departed members.
    QWidget* Picture7 = nullptr;
    FlexGrid* MSFlexGrid4 = nullptr;
    QDateEdit* DTPicker2 = nullptr;
    QPushButton *Command16 = nullptr, *Command15 = nullptr, *Command17 = nullptr, *Command31 = nullptr,
                *Command14 = nullptr;

    // Picture11: name search.
    QWidget* Picture11 = nullptr;
    QLineEdit* Text22 = nullptr;
    QPushButton *Command33 = nullptr, *Command34 = nullptr;

    // Picture3 / Picture4: the pay panels.
    EmployeePayPanel* Picture3 = nullptr;
    PayHistoryPanel* Picture4 = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // The nodes whose lists the screen shows; compared, never read, until found again in their tree.
    QTreeWidgetItem* shownTypeNode_ = nullptr;
    QTreeWidgetItem* shownDeptNode_ = nullptr;
    void Form_Load();
    void buildMainPanel();
    void buildNewPanel();
    void buildDepartedPanel();
    void buildSearchPanel();
    void mountBatchPanels();
    void openBatchPanel(RosterBatchPanelKind kind);
    void hideBatchPanels();
    void placePanels();
    void showPanel(QWidget* panel);

    bool checkFilters(bool wholeType);
    QString typeCaption() const;
    void showLists(const QString& deptCode, bool wholeType);
    void fillRosterGrid(const QString& deptCode, bool wholeType);
    void fillNewGrid(const std::vector<const NewEmployee*>& rows);
    void fillDepartedGrid(const QString& deptCode, bool wholeType);
    void announceCounts();
    void appendRosterRow(const RosterMember& m);
    QString departmentText(const QString& code) const;
    QStringList tickedCategoryNames() const;
    QStringList tickedPostCategories() const;
    bool passesFilters(const QString& category, const QString& postCategory) const;

    void Command10_Click();
    void Command11_Click();
    void addNew(const std::vector<int>& gridRows);
    void Command16_Click();
    void Command15_Click();
    void continueDeparted(const std::vector<int>& gridRows);
    void Command17_Click();
    void Command31_Click();
    void stopDeparted(const std::vector<int>& gridRows, bool monthAsYearMonth);
    void Command29_Click();
    void Option5_Click(int index);
    void Command32_Click();
    void Command33_Click();
    void markRow(int row);
    void placeDetailsButton();
    void removeRosterGridRow(int row);
    void Command5_Click();

    ClerkUser user() const;
    QDate today() const;

    PayMonth listMonth_;
    QString chosenDept_;                  // department of the last department click; empty for the whole type
    QStringList shownCategories_, shownPostCategories_;  // the filters the grids were filled with
    std::array<RosterBatchPanel*, 3> batchPanels_{};
};

// Registers the menu item 员工工资福利待遇设定.
void RegisterRosterScreens();
