// frm排班设置: a team category's month on two half-month grids, with the panels of its time slots, its
// members, swaps, leave, substitutes and compensatory-time slips.
#pragma once

#include "attendance/CompSlips.h"
#include "scheduling/LeaveMarks.h"
#include "scheduling/MonthPlan.h"
#include "shell/screens/Form.h"

#include <QHash>
#include <QWidget>

#include <cstdint>
#include <set>
#include <vector>

class FlexGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;
struct TimeSlot;

inline const QString kReopenPlanQuestion = QStringLiteral("排班有未保存的修改，重新打开将放弃这些修改，是否继续？");

class frm排班设置 : public Form<> {
public:
    explicit frm排班设置(QWidget* parent = nullptr);

    // Rebuilds both grids from the saved month of the chosen category.
    void BuildDutyGrids();
    const TeamPlan& plan() const { return plan_; }
    // The chosen category's code, empty when none.
    QString categoryCode() const;
    void 休假列表();
    void ListTeamMembers();
    // Whether the category's last saved duty day covers every live slot; when it does, the screen moves to
    // the month of the day after it, otherwise the reason is shown.
    bool 检查最后排班数据完整性();

private:
    // The frame and the grids (schedule_screen.cpp).
    void buildFrame();
    bool mayDropPlan();
    void categoryChosen();
    void monthChanged();
    void paintCell(int planRow, int day);
    void gridClick(FlexGrid* grid, bool secondHalf);
    void saveMonth();
    void continueLastMonth();
    // The time-slot panel.
    void buildSlotPanel();
    void openSlotPanel();
    void fillSlotRow(int row, const TimeSlot& slot);
    void slotClick();
    void toggleSlotAdd();
    void saveSlot();
    void endSlot();
    // The member panel, swap, leave, substitutes and slips (schedule_panels.cpp).
    void buildMemberPanels();
    void openMemberPanel();
    void memberClick();
    void setMemberButtons(bool enabled);
    void openSwapPanel();
    void swap();
    void openLeavePanel();
    void saveLeave();
    void openPicker(QDateEdit* from, QDateEdit* to);
    void pickerClick();
    void placeDropButton();
    void popCandidates();
    void pickCover(QTreeWidgetItem* node);
    void saveCovers();
    void openSlips();
    void showSlip();
    void pageSlip(int step);
    qint64 chosenTeamId() const;
    QString chosenTeamCode() const;
    QString memberStaffNo() const;
    QString memberName() const;
    QString memberPost() const;
    // Fills a tree with the other current teams of the category and their open members; false when
    // the category has no other team.
    bool fillOtherTeams(QTreeWidget* tree);

    TeamPlan plan_;
    std::set<QString> shownDuty_;  // the plan's days as loaded or last saved
    QString shownCategory_;
    QComboBox* category_;
    QLabel* rightNote_ = nullptr;  // why only the own department is listed
    QDateEdit* month_;
    FlexGrid* grid1_;
    FlexGrid* grid2_;
    FlexGrid* work_;
    QPushButton* slotsButton_;
    QPushButton* saveButton_;
    QPushButton* membersButton_;
    QPushButton* continueButton_;
    // Time-slot panel.
    QFrame* slotPanel_;
    FlexGrid* slots_;
    QHash<qint64, qint64> slotRevisions_;  // slot ID -> revision as listed
    QTimeEdit* slotOn_;
    QTimeEdit* slotOff_;
    QComboBox* slotOffset_;
    QLineEdit* slotCapacity_;
    QDateEdit* slotFrom_;
    QPushButton* slotAdd_;
    // Member panel and swap.
    QFrame* memberPanel_;
    QComboBox* teams_;
    std::vector<std::uint32_t> teamColours_;
    QCheckBox* showLeft_;
    FlexGrid* members_;
    QPushButton* swapButton_;
    QPushButton* leaveButton_;
    QPushButton* coverButton_;
    QFrame* swapPanel_;
    QTreeWidget* swapTree_;
    QDateEdit* picker5_[6];
    // Leave, substitution and the picker.
    QFrame* leavePanel_;
    QComboBox* leaveType_;
    QCheckBox* covered_;
    QPushButton* pickerFromLeave_;
    QPushButton* slipsButton_;
    QLabel* reminder_;
    QFrame* coverPanel_;
    QFrame* pickerPanel_;
    FlexGrid* picker_;
    QPushButton* dropButton_;
    QTreeWidget* candidates_;
    std::vector<CoverLine> coverLines_;
    // Slips.
    QFrame* slipPanel_;
    std::vector<CompSlip> slips_;
    int slipPos_ = 0;
    QPushButton* slipPrev_;
    QPushButton* slipNext_;
};
