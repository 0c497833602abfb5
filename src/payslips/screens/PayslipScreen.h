// The payslip screen: a payroll clerk chooses his payslip type and period, builds the month's sheet from
// rosters and approved attendance, corrects cells, taxes, saves, submits or deletes it, and opens the
// payslips already stored from the tree of the year.
#pragma once

#include "payroll/PayrollClerks.h"
#include "payroll/PayStructures.h"
#include "payslips/PayslipComputation.h"
#include "payslips/screens/PayslipSheetLayout.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Form.h"

#include <QWidget>

#include <memory>
#include <unordered_map>
#include <vector>

class FlexGrid;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

// The question asked before unsaved changes of the sheet are dropped.
inline const QString kDropChangesQuestion = QStringLiteral("当前工资单的修改尚未保存，是否放弃这些修改？");
// The question asked before a sheet with unsaved changes is submitted.
inline const QString kSaveBeforeSubmitQuestion = QStringLiteral("工资单的修改尚未保存，提交前须先保存，是否保存并提交？");
inline const QString kSlipGoneMessage = QStringLiteral("该工资单已被其他工作站删除，工资单列表已重新读取");
inline const QString kSlipStateChangedMessage = QStringLiteral("该工资单的审批状态已被其他工作站改变，工资单列表已重新读取");

// A payslip type the clerk handles, as 类型编号 + " " + 类型名称 in Combo1.
struct ClerkPayslipType {
    QString code;
    QString name;
};

// Puts the payslip screen on the menu.
void RegisterPayslipScreens();

// The state text of a stored payslip row.
QString PayslipStateText(const QVariant& submitted, const QVariant& decided, const QVariant& passed);

class frm工资单 : public Form<>, public ActivatedScreen {
public:
    explicit frm工资单(QWidget* parent = nullptr);
    ~frm工资单() override;
    void Form_Activate() override;

    // Loading the chosen type for the shown year and pay day.
    void Combo1_Click();
    // The structure code of a structure name among the chosen type's structures; empty when none.
    QString 获取工资结构编号(const QString& name) const;
    void 工资单审批情况列表(const QString& slipNo);
    void 精简工资表();

    const PayslipSheet& sheet() const;
    bool hasUnsavedChanges() const { return dirty_; }

    QWidget* Frame3 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLineEdit *Text1_0 = nullptr, *Text1_1 = nullptr, *Text1_2 = nullptr;
    QPushButton *Command6_0 = nullptr, *Command6_1 = nullptr, *Command7_0 = nullptr, *Command7_1 = nullptr,
                *Command8_0 = nullptr, *Command8_1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QTreeWidget* TreeView2 = nullptr;
    QCheckBox* Check3 = nullptr;
    FlexGrid* MSFlexGrid3 = nullptr;
    QWidget* Picture3 = nullptr;
    QPushButton* Label6 = nullptr;
    QLabel* Label1_6 = nullptr;
    QCheckBox *Check1 = nullptr, *Check2 = nullptr;
    QRadioButton *Option1_0 = nullptr, *Option1_1 = nullptr;
    QWidget* Picture2 = nullptr;
    QStackedWidget* sheetStack = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    FlexGrid* MSFlexGrid4 = nullptr;
    QWidget* Picture8 = nullptr;
    QLineEdit* Text4 = nullptr;
    QLineEdit* Text22 = nullptr;
    QPushButton* Label5 = nullptr;
    QPlainTextEdit* Text2 = nullptr;
    QPushButton *Command1 = nullptr, *Command9 = nullptr, *Command2 = nullptr, *Command3 = nullptr,
                *Command4 = nullptr, *Command10 = nullptr, *Command12 = nullptr, *Command13 = nullptr,
                *Command5 = nullptr;
    QWidget* Picture7 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    QPushButton* Command11 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

private:
    void buildWidgets();
    void loadClerkTypes();
    const ClerkPayslipType* chosenType() const;
    std::optional<PayslipPeriod> shownPeriod(bool tell) const;
    void disableSheetButtons();
    void fillPayslipTree();
    void fillDepartments();
    bool fillStructures();
    bool prepareMonth();
    void spinYear(int delta);
    void spinMonth(int delta);
    void spinDay(int delta);
    void updateSpinButtons();
    void checkDay();
    void selectMonthNode();

    void nodeClicked(QTreeWidgetItem* node, QTreeWidgetItem* previous);
    void resetForNode();
    void showStoredPayslip(QTreeWidgetItem* node);
    bool confirmDropChanges();

    void buildSheet();
    void applyTax();
    bool save();
    void submit();
    void deleteSlip();
    void changedElsewhere(const std::exception& e);
    void filterDepartments();
    void showWholeSheet();
    void exportSheet();
    void locateName();
    void toggleSelectionPanel();

    void laySheet(const SheetLayoutOptions& options);
    void resetSheetGrids();
    void gridClicked();
    // Commits what the cell's editor holds; true when taken. Enter then moves the editor on.
    bool commitEdit(bool thenMoveOn = true);
    void cancelEdit();
    // Tab out of the editor: what is typed is committed, or dropped when refused; the editor closes.
    void leaveEdit();
    // What a line adds to the sums of the sheet and the compact view, taken before it changes.
    struct ShownSums {
        std::vector<qint64> sheet, compact;
    };
    ShownSums shownSums(int line) const;
    // A line changed: its rows on the sheet and, while shown, on the compact view.
    void refreshLine(int line, const ShownSums& before);
    void moveOn(int row, int col);
    bool itemMayBeEdited(int row, int col) const;
    void gridScrolled();
    void compactScrolled();
    void markRow(FlexGrid* grid, int row, int firstCol, int lastCol);
    void showProblems(const std::vector<PayslipProblem>& problems);
    QTreeWidgetItem* shownSlipNode() const;
    void reloadTree(const QString& selectKey);
    ClerkUser clerk() const;

    std::vector<ClerkPayslipType> types_;
    std::unordered_map<QString, bool> editableItems_;  // 工资项目.允许修改 by code
    std::vector<PayStructure> structures_;  // the chosen type's structures in use
    std::unique_ptr<PayslipCalculator> calc_;
    bool dirty_ = false;     // the sheet differs from what is stored (or is not stored)
    bool editable_ = false;  // a new sheet or an unsubmitted stored payslip
    bool loaded_ = false;
    bool reloading_ = false;
    bool clickBusy_ = false;
    bool sheetShown_ = false;  // MSFlexGrid1 holds the calculator's sheet
    int editRow_ = -1, editCol_ = -1;
    int foundRow_ = 0;         // the row the name search marked, in foundGrid_
    FlexGrid* foundGrid_ = nullptr;
    QString shownKey_;         // the tree key of the sheet on display ("G" + number, "N" + month, empty)
    PayslipSheetLayout layout_;
    PayslipSheetLayout compact_;
};
