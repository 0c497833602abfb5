// Frm员工变动情况: per department, the post holdings at the start and end of a period, those begun and
// ended in it, and the names behind the last two.
#pragma once

#include "reports/ReportScope.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Form.h"

#include <QDate>
#include <QWidget>

class FlexGrid;
class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

class Frm员工变动情况 : public Form<>, public ActivatedScreen {
public:
    explicit Frm员工变动情况(QWidget* parent = nullptr);

    // The first activation settles the layout and the trees; later ones keep everything, dates included.
    void Form_Activate() override;

    // "1": the full layout (ticks any departments), "0": the own-department layout; empty until settled.
    QString Tag() const { return tag_; }
    void 人事统计();
    void 部门统计();
    // The table's row (its department) chosen: both lists filled for the range of the last count.
    void MSFlexGrid1_Click();
    void TreeView2_NodeClick(QTreeWidgetItem* node);
    bool detailExpanded() const;
    void setDetailExpanded(bool expanded);

private:
    void 统计(const QStringList& deptCodes);
    void fillLists(const QString& deptCode, const QString& deptName);
    void clearGrids();
    void exportTable();
    void exportList(int index);

    QString tag_;
    ReportScope scope_;
    QDate lastStart_, lastEnd_;  // the range of the last count, used by the lists and export titles
    QString listDept_;           // department name of the lists on show
    QString ownNodeText_;        // own layout: the counted node's text

    QTreeWidget* TreeView1 = nullptr;
    QTreeWidget* TreeView2 = nullptr;
    QCheckBox* Check1 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    FlexGrid* MSFlexGrid3 = nullptr;
    QWidget* lists_ = nullptr;
    QVBoxLayout* gridColumn_ = nullptr;  // the table above the detail panel
    QLabel* Image1 = nullptr;
    QDateEdit* DTPicker1_[2] = {};
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
};
