// frm人事信息提醒: coming retirements, contract ends, certificate reviews and probation ends of the
// ticked departments, against the thresholds kept in 系统设置表.
#pragma once

#include "reports/ReportScope.h"
#include "reports/Reminders.h"
#include "shell/screens/Form.h"

#include <QWidget>

#include <functional>
#include <memory>

class FlexGrid;
class QCheckBox;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;
class cColFlexGridSortColumn;
struct ContractRequest;

// How a contract row opens the contract screen; installed with the report screens (tests record it).
std::function<void(const ContractRequest&)>& ReminderContractOpener();

class frm人事信息提醒 : public Form<> {
public:
    explicit frm人事信息提醒(QWidget* parent = nullptr);
    ~frm人事信息提醒() override;

    // Runs the list of the category node (by its text).
    void TreeView2_NodeClick(QTreeWidgetItem* node);
    void runList(ReminderKind kind);
    // Sorts after a header press, renumbers, and on a contract row opens its contract.
    void MSFlexGrid1_DblClick();

private:
    void load();
    void exportList();

    ReportScope scope_;
    std::vector<ReminderContractKey> keys_;  // the contract list's rows, by row data
    bool contractList_ = false;
    std::unique_ptr<cColFlexGridSortColumn> GridSorter;

    QTreeWidget* TreeView1 = nullptr;
    QTreeWidget* TreeView2 = nullptr;
    QCheckBox* Check1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
};
