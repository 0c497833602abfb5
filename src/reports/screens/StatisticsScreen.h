// frm人事统计信息: head counts of staff in post (per ticked department), without a post and of leavers,
// under the conditions panel, with the roster of those who meet them.
#pragma once

#include "reports/ReportScope.h"
#include "reports/StaffConditions.h"
#include "shell/screens/Form.h"

#include <QWidget>

class FlexGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;
struct HeadCountResult;

class frm人事统计信息 : public Form<> {
public:
    explicit frm人事统计信息(QWidget* parent = nullptr);

    // The user's department holds the '人事' right (or the super user): every department and all three
    // populations.
    bool DeptHrRight() const { return deptHrRight_; }

    // Clears the list and adds the entries of the lookup kind, "无" left out.
    static void DataToList(const QString& kind, QListWidget* list);
    void 按在岗员工统计();
    void 按未入岗员工同();
    void 按离职人员统计();
    // The population chosen in Option3.
    Population population() const;
    // The conditions as the panel holds them; disabled conditions are left out.
    StaffConditions conditions() const;

private:
    void load();
    void option3Clicked();
    void showResult(const HeadCountResult& result);
    void runWithoutPost(Population population);
    void printRoster();

    bool deptHrRight_ = false;
    ReportScope scope_;

    QFrame* Picture2 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QRadioButton* Option3_[3] = {};
    QCheckBox* Check2 = nullptr;
    QPushButton* Command2 = nullptr;
    QCheckBox* Check1_[11] = {};
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QListWidget* List_[10] = {};  // List1 .. List9 at their numbers
    QComboBox* Combo1_[2] = {};
    QComboBox* Combo2_[2] = {};
    QDateEdit* DTPicker1_[2] = {};
    QCheckBox* Check3 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
};
