// The payroll period screens of the 统计信息 menu: a month's pay by payment kind and by staff category
// (each with its per-employee detail), the yearly table of one item and the raises of one item.
#pragma once

#include "reports/PayrollPeriods.h"
#include "reports/screens/PayrollSummaryScreens.h"

#include <memory>
#include <optional>

class FlexGrid;
class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class cColFlexGridSortColumn;

// Registers 工资月表按发放类型统计, 工资月表按员工性质统计, 员工工资年统计表 and 员工调薪统计.
void RegisterPayrollPeriodScreens();

// The two monthly screens: the summary by department, the detail button over a 明细 cell and the detail
// panel over the summary, drilled down by the department codes and conditions of the run that made it.
class MonthlyPayFrame : public PayrollReportFrame {
public:
    MonthlyPayFrame(const ReportFrameSetup& setup, bool byCategory, const QString& detailTitle, QWidget* parent);
    ~MonthlyPayFrame() override;

    // A click on the summary: the detail button over a 明细 cell, hidden elsewhere.
    void summaryClicked();
    // The detail button: the employees of the line's department, or of every line's on 合计.
    void showDetail();

protected:
    bool run() override;
    QString exportSubtitle() const override;
    // The screen's conditions; none when refused (the message shown).
    virtual std::optional<MonthlyPayRun> readRun() = 0;
    QString monthSubtitle(const QDate& month) const;

private:
    void exportDetail();

    bool byCategory_;
    QFrame* Picture2 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    QPushButton* Command2 = nullptr;
    std::optional<MonthlyPayRun> summaryRun_;
    QStringList lineDepartments_;
    std::optional<MonthlyPayRun> detailRun_;
    std::unique_ptr<cColFlexGridSortColumn> detailSorter_;
};

class frmRpt工资月表按发放类型统计 : public MonthlyPayFrame {
public:
    explicit frmRpt工资月表按发放类型统计(QWidget* parent = nullptr);

protected:
    std::optional<MonthlyPayRun> readRun() override;

private:
    QCheckBox* Check4 = nullptr;
};

class frmRpt工资月表按员工性质统计 : public MonthlyPayFrame {
public:
    explicit frmRpt工资月表按员工性质统计(QWidget* parent = nullptr);

protected:
    std::optional<MonthlyPayRun> readRun() override;

private:
    void FillCategoryList();

    QListWidget* List1 = nullptr;
    QCheckBox* Check4 = nullptr;
};

// The screens of one chosen item (Label6: its name, its code as Tag).
class OneItemPayFrame : public PayrollReportFrame {
public:
    OneItemPayFrame(const ReportFrameSetup& setup, bool range, QWidget* parent);

protected:
    QString exportSubtitle() const override;
    // The chosen item; empty name when none.
    PayItemColumn chosenItem() const;
    QLabel* Label6 = nullptr;
    QString runSubtitle_;  // of the run that filled the grid
};

class frmRpt工资年统计表 : public OneItemPayFrame {
public:
    explicit frmRpt工资年统计表(QWidget* parent = nullptr);

protected:
    bool run() override;
};

class frm员工调薪统计 : public OneItemPayFrame {
public:
    explicit frm员工调薪统计(QWidget* parent = nullptr);

protected:
    bool run() override;
};
