// frm按人员排班设置 (give employees a shift rule, lay it over a month, carry it on, save both months) and
// frm按人员排班结转 (a department's month, each rule carried into the next month, saved, exported).
// Neither has a menu item of its own: both are opened by their names.
#pragma once

#include "scheduling/SchedulingScope.h"
#include "scheduling/ShiftRules.h"
#include "scheduling/TimeSlots.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Form.h"

#include <QWidget>

inline const QString kReopenRuleQuestion = QStringLiteral("班次规则有未保存的修改，重新打开将放弃这些修改，是否继续？");
inline const QString kReopenPersonMonthQuestion = QStringLiteral("排班有未保存的修改，重新打开将放弃这些修改，是否继续？");

class FlexGrid;
class QCheckBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

// Registers the opening procedures of both screens under their names.
void RegisterShiftRuleScreens();

class frm按人员排班设置 : public Form<>, public ActivatedScreen {
public:
    explicit frm按人员排班设置(QWidget* parent = nullptr);
    // The screen keeps its lists and grids across activations.
    void Form_Activate() override {}

    const SchedulingScope& scope() const { return scope_; }
    const ShiftLegend& legend() const { return legend_; }
    // The department being scheduled (Text1's tag).
    QString deptCode() const;

private:
    void buildUi();
    void load();
    void chooseDepartment(QTreeWidgetItem* node);
    void showCategory(const QString& deptCode);
    void fillTimeSlotGrid();
    void BuildMonthGrid();
    void BuildNextMonthGrid();
    void BuildRuleGrid();
    void buildDayGrid(FlexGrid* grid, QLabel* label, const QDate& month);
    void loadPool();
    void moveToChosen(bool all);
    void moveBack(bool all);
    void clearCodeRows();
    void showEmployee();
    void stampRule();
    void legendClick();
    void saveRule();
    void generateMonth();
    void carryNextMonth();
    void saveMonth(bool nextMonth);
    void openShiftPanel();
    void addShifts();
    void endSlot();
    QStringList ruleCells() const;
    QStringList scheduleRow(FlexGrid* grid) const;
    QStringList chosenStaff() const;

    QHash<QString, QString> shownRules_;  // the chosen employees' live rules as read
    QString shownStaff_;                  // whose rule and month the grids show
    QStringList shownRuleCells_;          // the rule cells as loaded or saved
    QStringList shownMonth_;              // the month's codes as loaded or saved
    SchedulingScope scope_;
    ShiftLegend legend_;
    std::vector<Shift> shifts_;  // the nodes of TreeView2, in node order

    QLineEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QListWidget* List7 = nullptr;
    QCheckBox* Check1 = nullptr;
    QListWidget* List1 = nullptr;
    QListWidget* List2 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr;
    QLineEdit* Text5 = nullptr;
    QDateEdit* DTPicker1 = nullptr;
    QPushButton* Command7 = nullptr;
    FlexGrid* MSFlexGrid3 = nullptr;
    QFrame* Picture1 = nullptr;
    QTreeWidget* TreeView2 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame5 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    FlexGrid* MSFlexGrid4 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
};

class frm按人员排班结转 : public Form<>, public ActivatedScreen {
public:
    explicit frm按人员排班结转(QWidget* parent = nullptr);
    void Form_Activate() override {}

    const SchedulingScope& scope() const { return scope_; }
    const ShiftLegend& legend() const { return legend_; }
    QString deptCode() const;
    // Employees of the last carry whose month end matched no start of their rule.
    const QStringList& leftOut() const { return leftOut_; }

private:
    void buildUi();
    void load();
    void chooseDepartment(QTreeWidgetItem* node);
    void showCategory(const QString& deptCode);
    void 加载班组类别班次();
    void 设置本月排班表格();
    void 设置下月排班表格();
    void buildDayGrid(FlexGrid* grid, QLabel* label, const QDate& month, bool overview);
    void refresh();
    void carry();
    void save();
    void exportToExcel();
    void toggleLegend();
    void openCarryPane();
    void closeCarryPane();
    QDate shownMonth() const;

    SchedulingScope scope_;
    ShiftLegend legend_;
    QStringList leftOut_;

    QLineEdit* Text1 = nullptr;
    QPushButton* Command9 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QDateEdit* DTPicker1 = nullptr;
    QPushButton* Command10 = nullptr;
    FlexGrid* MSFlexGrid3 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command8 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* Label3 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLabel* Label5 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
};
