// frm按人员排班调整: a department's employees over a range of days, their days edited one at a time, in
// runs, for several employees at once or by continuing a stretch; and the shifts the department offers.
#pragma once

#include "scheduling/PersonSchedule.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Form.h"

#include <QWidget>

#include <vector>

inline const QString kReopenDayQuestion = QStringLiteral("排班有未保存的修改，重新打开将放弃这些修改，是否继续？");

class FlexGrid;
class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

// The shift lists' line, greyed, while the department offers no shift but "无".
inline const QString kNoDepartmentShifts = QStringLiteral("（本部门还没有可选的班次，请先在“部门班次”中勾选）");

// Registers the command of 按人员排班.
void RegisterPersonScheduleScreens();

class frm按人员排班调整 : public Form<>, public ActivatedScreen {
public:
    explicit frm按人员排班调整(QWidget* parent = nullptr);

    void Form_Activate() override;

    // Loading and the grid.
    void 获取排班信息();
    void 获取部门岗位信息();
    void 设置表头();
    void 列表();
    // The day editor, the uniform panel and continuation.
    void 排班内容显示();
    void 统一排班内容显示();
    void 保存工作时间();
    void 统一排班保存();
    void 重新列表();
    void 延续排班处理();
    void 延续排班预览();
    void 延续排班确定();
    void 取消延续();
    // The department's shifts.
    void 获取部门班次();
    void 保存部门班次();

    const ScheduleRecords& records() const { return load_; }
    const SchedulingScope& scope() const { return scope_; }
    bool continuationMode() const { return continuing_; }
    const std::vector<DepartmentShiftLine>& departmentShifts() const { return shiftLines_; }

private:
    void buildTop();
    void buildDayEditor();
    void buildUniformPanel();
    void buildShiftPanel();
    void opening();
    void fillFlatTree();
    void chooseDepartment(QTreeWidgetItem* node);
    void rangeChanged(int which);
    void closeCategoryPanel();
    void gridClick();
    QString dayValues() const;  // the open day editor's boxes, or nothing when none is open
    void gridScrolled();
    void paintRow(int row);
    // The holding dates of the grid's row, shown in the status bar and as the row's tooltip.
    QString holdingOfRow(int row) const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void placeMarker(QLabel* marker, int row, int col);
    void placeBeside(QFrame* panel, int row, int col);
    void restDayToggled(bool uniform);
    void fillTimes(bool uniform, const ScheduleCell& cell, int d);
    void pickShift(bool uniform, const QString& code);
    void stepDay(int step);
    void chooseEmployee();
    void giveBackEmployee();
    void shiftGridClick();
    void reloadStaff(const std::vector<PersonScheduleDay>& written);
    // Reads an editor's times: the edit, or nullopt after a message or a No.
    std::optional<DayEdit> readEdit(bool uniform);
    QString deptCode() const;
    QStringList chosenCategories() const;
    int currentRecord() const;  // the record of the edited row, -1 when none

    ScheduleRecords load_;
    SchedulingScope scope_;
    std::vector<CatalogueShift> catalogue_;
    std::vector<DepartmentShiftLine> shiftLines_;
    QString dept_;
    bool categoryListReady_ = false;
    bool rangeBusy_ = false;
    QDate shownFirst_, shownLast_;
    // The day being edited (grid row and column), and the row the uniform lists were built for.
    int editRow_ = -1, editCol_ = -1;
    int uniformRow_ = -1;
    // The shift codes the two editors hold (their labels show code and name).
    QString editShift_, uniformShift_;
    QString shownDayValues_;  // the day editor as a day was shown or saved into it
    // Continuation: its row, the current day's column and the chosen point's column (-1 none).
    bool continuing_ = false;
    int contRow_ = -1, contCurrent_ = -1, contPoint_ = -1;

    QStatusBar* statusBar_ = nullptr;
    QLineEdit* Text1;
    QPushButton* Command9;
    QTreeWidget* TreeView1;
    QDateEdit* Text3[2];
    QLabel* Label1_2;
    QLabel* Label1_4;
    QPushButton* Label2_0;
    QPushButton* Image3;
    QPushButton* Command1;
    QPushButton* Command4;
    QCheckBox* Check1;
    QCheckBox* Check2;
    QCheckBox* Check3;
    QCheckBox* Check4;
    QCheckBox* Check7;
    QFrame* Picture2;
    QListWidget* List7;
    FlexGrid* MSFlexGrid1;
    QLabel* Picture5;
    QLabel* Picture7;
    // Day editor.
    QFrame* Picture4;
    QLabel* Label3[3];
    QCheckBox* Check5;
    QLabel* Label6_0;
    QLineEdit* Label6[8];  // 1 3 4 5 7 used
    QLabel* Label6_8;
    QLabel* Label6_9;
    QLineEdit* Label6_28;
    QPushButton* Image2;
    QPushButton* Label2_3;
    QListWidget* List1;
    // Uniform panel.
    QFrame* Picture1;
    QLabel* Label1_7;
    QLabel* Label1_8;
    QCheckBox* Check6;
    QLabel* Label7_0;
    QLineEdit* Label7[6];  // 1 to 5 used
    QLabel* Label7_8;
    QLineEdit* Label7_9;
    QPushButton* Image5;
    QPushButton* Label2_9;
    QListWidget* List2;
    QListWidget* List3;
    QListWidget* List4;
    // Department shifts.
    QFrame* Picture6;
    FlexGrid* MSFlexGrid3;
};
