// The payroll summary screens of the 统计信息 menu: pay by department, by employee, by month, taxable pay
// and (a hidden item) pay with gross and net pay by month.
#pragma once

#include "reports/PayrollSummaries.h"
#include "reports/screens/ReportFrame.h"
#include "shell/screens/Form.h"

#include <QWidget>

class FlexGrid;
class PayItemPicker;
class QDateEdit;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QCheckBox;

// Registers 工资月表按部门统计, 工资月表按员工统计, 工资项目按年月统计, 计税工资统计 and 员工工资按年月统计.
void RegisterPayrollSummaryScreens();

// A payroll member of the report frame: the payroll scope, the two item views and the month pickers
// (one, or a range), set to today at load.
class PayrollReportFrame : public ReportFrame {
public:
    PayrollReportFrame(const ReportFrameSetup& setup, const QString& switchCaption, bool range, QWidget* parent);

protected:
    QString exportSubtitle() const override;
    // The ticked departments and items and the pickers' months.
    PayrollRun conditions() const;
    // The subtitle of the run that filled the grid.
    void keepSubtitle(const PayrollRun& run);
    // Cuts the grid to its header from the format, heads the item columns from firstItemCol on with the
    // items' names and pad, and adds the lines (kept by the grid).
    void fillGrid(const QString& format, int firstItemCol, const std::vector<PayItemColumn>& items, const QString& pad,
                  std::vector<QStringList> lines);

    PayItemPicker* picker_ = nullptr;
    QDateEdit* DTPicker1 = nullptr;
    QDateEdit* DTPicker2 = nullptr;  // null on one-month screens

private:
    bool range_;
    QString subtitle_;
};

class frmRpt工资汇总表 : public PayrollReportFrame {
public:
    explicit frmRpt工资汇总表(QWidget* parent = nullptr);

protected:
    bool run() override;
};

class frmRpt工资明细统计 : public PayrollReportFrame {
public:
    explicit frmRpt工资明细统计(QWidget* parent = nullptr);

protected:
    bool run() override;
};

class frmRpt工资项目按年月统计 : public PayrollReportFrame {
public:
    explicit frmRpt工资项目按年月统计(QWidget* parent = nullptr);

protected:
    bool run() override;
};

class frmrpt计税工资统计 : public PayrollReportFrame {
public:
    explicit frmrpt计税工资统计(QWidget* parent = nullptr);

protected:
    bool run() override;
};

// Its own layout: the condition panel docked on the left, hidden and shown by Label6; every approval state.
class frm工资项目按员工年月统计 : public Form<> {
public:
    explicit frm工资项目按员工年月统计(QWidget* parent = nullptr);

    void 统计();
    void toggleConditions();

private:
    void setStatusText(const QString& text);

    ReportScope scope_;
    QWidget* Picture1 = nullptr;
    QPushButton* Label6 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QTreeWidget* TreeView2 = nullptr;
    QCheckBox* Check1 = nullptr;
    QCheckBox* Check2 = nullptr;
    QDateEdit* DTPicker1 = nullptr;
    QDateEdit* DTPicker2 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QString subtitle_;
};
