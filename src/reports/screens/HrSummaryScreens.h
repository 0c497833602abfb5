// The HR summary screens of the 统计信息 menu: personnel costs, headcount dynamics, new hires, leavers and
// post movements.
#pragma once

#include "reports/screens/ReportFrame.h"
#include "shell/screens/Form.h"

#include <QDate>
#include <QWidget>

class FlexGrid;
class QCheckBox;
class QDateEdit;
class QFrame;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// Registers 人事成本统计, 人事动态信息统计, 新进人员汇总表, 离职人员汇总表 and 岗位变动汇总表.
void RegisterHrSummaryScreens();

// The export subtitle's dates: "2022年01月" or, with days, "2022年01月05日".
QString SubtitleMonth(const QDate& d);
QString SubtitleDay(const QDate& d);

// The new-hire and leaver summaries: the ticked departments over two checked "from 至 to" conditions,
// Check2 over DTPicker1-2 and Check3 over DTPicker3-4.
class TwoRangeSummary : public ReportFrame {
protected:
    TwoRangeSummary(const ReportFrameSetup& setup, const QString& first, const QString& second, QWidget* parent);
    QString exportSubtitle() const override;
    // The ticked departments when a condition is checked too; otherwise empty, after telling the user.
    QStringList runDepartments(const QString& noCondition) const;
    void setPickersToday();

    QCheckBox* Check2 = nullptr;
    QCheckBox* Check3 = nullptr;
    QDateEdit* DTPicker1 = nullptr;
    QDateEdit* DTPicker2 = nullptr;
    QDateEdit* DTPicker3 = nullptr;
    QDateEdit* DTPicker4 = nullptr;
    QString subtitle_;  // of the run that filled the grid
};

class frmRPT人事新进人员汇总表 : public TwoRangeSummary {
public:
    explicit frmRPT人事新进人员汇总表(QWidget* parent = nullptr);

protected:
    bool run() override;

private:
    QTreeWidget* TreeView3 = nullptr;
};

class frmRPT人事离职人员汇总表 : public TwoRangeSummary {
public:
    explicit frmRPT人事离职人员汇总表(QWidget* parent = nullptr);

protected:
    bool run() override;
};

class frmRpt岗位变动汇总表 : public ReportFrame {
public:
    explicit frmRpt岗位变动汇总表(QWidget* parent = nullptr);

protected:
    bool run() override;
    QString exportSubtitle() const override;

private:
    QListWidget* List1 = nullptr;
    QCheckBox* Check3 = nullptr;
    QDateEdit* DTPicker1 = nullptr;
    QDateEdit* DTPicker2 = nullptr;
    QString subtitle_;
};

// A fixed picture of monthly headcounts; it reads nothing.
class frm人事动态信息统计 : public Form<> {
public:
    explicit frm人事动态信息统计(QWidget* parent = nullptr);
};

class frm人事成本统计 : public Form<> {
public:
    explicit frm人事成本统计(QWidget* parent = nullptr);

    void 人事成本统计();
    // The text of the department's tree node, empty when the tree has none.
    QString 获取部门名称(const QString& code) const;

private:
    void load();
    void nodeTicked(QTreeWidgetItem* node);
    void showPanel();
    void exportGrid();

    ReportScope scope_;
    QFrame* Picture2 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QPushButton* Command2 = nullptr;
    QCheckBox* Check2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QCheckBox* Check1_9 = nullptr;
    QCheckBox* Check1_7 = nullptr;
    QListWidget* List7 = nullptr;
    QListWidget* List8 = nullptr;
    QTabWidget* TabStrip1 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;  // detail
    FlexGrid* MSFlexGrid2 = nullptr;  // summary
};
