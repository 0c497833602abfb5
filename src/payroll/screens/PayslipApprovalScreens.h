// The screens of payslip types and payroll approval: the payslip-type screen with its scope, clerks and
// approval path, the approvers' desk, and one employee's attendance and pay set-up.
#pragma once

#include "payroll/ApprovalPayslipView.h"
#include "payroll/EmployeePaySetup.h"
#include "payroll/PayrollApproval.h"
#include "payroll/PayslipTypeSetup.h"
#include "payroll/screens/RosterSettingBoxes.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Form.h"

#include <QWidget>

#include <memory>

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
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class cColFlexGridSortColumn;

class frm工资单审批 : public Form<>, public ActivatedScreen {
public:
    explicit frm工资单审批(QWidget* parent = nullptr);
    ~frm工资单审批() override;
    void Form_Activate() override;
    void ListApprovalInbox(bool decided);
    void 工资单列表();
    void 工资单审批情况列表(const QString& slipNo);
    void 定位();

    QLabel* Label3 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QDateEdit* DTPicker1 = nullptr;
    QCheckBox* Check2 = nullptr;
    QPushButton* Command3 = nullptr;
    QLabel* Label1_0 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QCheckBox* Check1 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QPlainTextEdit* Text2 = nullptr;
    QLineEdit* Text22 = nullptr;
    QPushButton* Label5 = nullptr;
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command4 = nullptr, *Command5 = nullptr;

private:
    void nodeClicked(QTreeWidgetItem* node);
    void decide(bool agreed);
    void clearAfterDecision();
    void gridDoubleClicked();
    const InboxEntry* chosen() const;

    std::vector<InboxEntry> entries_;
    ApprovalPayslip payslip_;
    int locatedRow_ = 0;
    QStringList negativeNets_;  // the shown payslip's lines paid 0 for items summing below 0
    QString locatedText_;
    std::unique_ptr<cColFlexGridSortColumn> sorter_;
    bool loaded_ = false;
};

class frm员工对应工资项目设置 : public Form<>, public ActivatedScreen {
public:
    explicit frm员工对应工资项目设置(QWidget* parent = nullptr);
    void Form_Activate() override;
    // What the staff browser hands over; the screen loads for it at once, every field cleared.
    struct Subject {
        QString staffNo, name, deptName, postName, postCode, postCategoryName, categoryName;
    };
    void openFor(const Subject& subject);
    void 公式计算();

    QLineEdit *txtBH = nullptr, *txtXM = nullptr, *txtBM = nullptr, *txtGW = nullptr, *txtGWLB = nullptr,
              *txtYGLB = nullptr;
    QLineEdit *txtKQDate = nullptr, *txtGSBZ = nullptr, *txtXZDate = nullptr;
    QCheckBox *Check2 = nullptr, *Check3 = nullptr;
    QComboBox *Combo2 = nullptr, *Combo1 = nullptr;
    FlexGrid *MSFlexGrid1 = nullptr, *MSFlexGrid2 = nullptr;
    QLineEdit* txtBZ = nullptr;
    QPushButton* Label2 = nullptr;
    QPushButton *Command4 = nullptr, *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr;
    QCalendarWidget* MonthView1 = nullptr;
    QLineEdit* Text1 = nullptr;

private:
    void load();
    void clearFields();
    void structureChosen();
    void showAgreed(const std::vector<StructureLine>& agreed);
    void showHistory();
    void agreedCellClicked();
    void commitEditor();
    void historyCellClicked();
    void toggleCalendar(QPushButton* button, int tag);
    void save();

    Subject subject_;
    std::unique_ptr<RosterSettingBoxes> payoutBoxes_;  // 发放类型设置: the roster row's settings
    std::vector<StructureLine> lines_;  // the working copy of the item lines
    PaySetupView view_;
    std::optional<qint64> membershipId_;  // Combo2's Tag
    QString typeCode_;
    int calendarTag_ = 0;
    int editedCol_ = 0;
};

class frm工资单类别设置 : public Form<>, public ActivatedScreen {
public:
    explicit frm工资单类别设置(QWidget* parent = nullptr);
    void Form_Activate() override;
    void ShouLx();
    void 显示历史();
    void ShouLJ(const QString& typeCode);

    FlexGrid* MSFlexGrid1 = nullptr;
    QLineEdit *Text1 = nullptr, *Text2 = nullptr;
    QPlainTextEdit* Text3 = nullptr;
    QDateEdit* DTPicker1 = nullptr;
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *Command4 = nullptr, *Command20 = nullptr,
                *Command21 = nullptr;
    // scope panel
    QFrame* Picture3 = nullptr;
    QTreeWidget* TreeView2 = nullptr;
    QListWidget *List2 = nullptr, *List3 = nullptr;
    QCheckBox *Check1 = nullptr, *Check2 = nullptr;
    QPushButton *Command22 = nullptr, *Command23 = nullptr;
    // clerks
    QGroupBox* Frame2 = nullptr;
    FlexGrid* MSFlexGrid3 = nullptr;
    QLineEdit *Text4 = nullptr, *Text5 = nullptr, *Text6 = nullptr, *Text7 = nullptr;
    QPushButton *Command5 = nullptr, *Command6 = nullptr, *Command7 = nullptr, *Command25 = nullptr, *Command12 = nullptr,
                *Command13 = nullptr, *Command24 = nullptr;
    // path
    QGroupBox* Frame3 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    QLineEdit *Text9 = nullptr, *Text8 = nullptr;
    QPushButton *Command10 = nullptr, *Command9 = nullptr, *Command8 = nullptr, *Command11[2] = {}, *Command14 = nullptr,
                *Command15 = nullptr;
    // pickers
    QFrame* Picture1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QPushButton *Command16 = nullptr, *Command17 = nullptr;
    QFrame* Picture2 = nullptr;
    QListWidget* List1 = nullptr;
    QPushButton *Command18 = nullptr, *Command19 = nullptr;
    QCalendarWidget* MonthView1 = nullptr;

private:
    void buildTypeBand(class QVBoxLayout* layout);
    void buildScopePanel();
    void buildClerkFrame();
    void buildPathFrame();
    void buildPickers();
    void chooseType(int row);
    void newOrCancel();
    void saveType();
    void endType();
    void deleteType();
    void openScope();
    void saveScope();
    void chooseClerk(int row);
    void newClerk();
    void saveClerk();
    void endClerk();
    void deleteClerk();
    void chooseStep(int row);
    PayrollPathStep shownStep(qint64 id) const;
    void addOrCancelStep();
    void saveStep();
    void deleteStep();
    void moveStep(bool up);
    void fillPosts(const QString& deptCode);
    void resetTypeBand();
    bool newEntry() const;
    bool stepAdding() const;

    qint64 typeId_ = 0;              // the type shown in the boxes
    PayslipType shownType_;          // its values as read, the version a save goes over
    QString typeCode_;
    QString scopeType_;              // the type the open scope panel belongs to
    PayslipTypeScope openedScope_;   // its scopes as read: the version a save goes over
    QString clerkDept_, clerkPost_, clerkStaff_;
    qint64 clerkId_ = 0;
    QString stepDept_, stepPost_;
    std::vector<PayrollPathStep> shownSteps_;  // the path as the grid shows it
    QString postsDept_;
    int pickerFor_ = 0;              // 12/14 department picker, 13/15 post picker
    bool loaded_ = false;
};

// The payroll screens of this file on their menu items, and the pay set-up for the staff browser.
void RegisterPayslipApprovalScreens();
// Opens the pay set-up for an employee on a post (the staff browser's 考勤与薪资).
void OpenEmployeePaySetup(const frm员工对应工资项目设置::Subject& subject);
