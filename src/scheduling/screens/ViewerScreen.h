// frm员工排班及出勤情况: a department's month of schedules and punches, read-only, with the day panel and
// the month window of one employee.
#pragma once

#include "scheduling/ScheduleViewer.h"
#include "shell/screens/Form.h"

#include <QWidget>

#include <array>
#include <cstdint>

class FlexGrid;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

// The legend's colours, which the day cells take.
inline constexpr std::uint32_t kViewerDayWorkColour = 0x00C0E0FF;
inline constexpr std::uint32_t kViewerNightWorkColour = 0x00C0C0C0;
inline constexpr std::uint32_t kViewerRestColour = 0x00C0FFFF;
// The mark of a day with punches.
inline const QString kPunchMark = QStringLiteral("●");

class frm员工排班及出勤情况 : public Form<> {
public:
    explicit frm员工排班及出勤情况(QWidget* parent = nullptr);

    void 员工列表();
    void 展开节点(QTreeWidgetItem* node);
    void 刷新考勤表考勤项目();
    void 考勤情况(const QString& staffNo, const QDate& day);
    void 考勤记录列表(const PunchDates& dates);
    void 员工考勤记录(int row);
    void 考勤记录信息(const QString& staffNo, const QString& name, int row, int rowCount);

    // The records of the grid's rows (element 0 for the header row).
    const std::vector<ViewerMonthRecord>& ViewerMonthRecords() const { return records_; }

private:
    void LoadDepartmentTree();
    void monthChanged();
    void gridClick();
    void monthGridClick();
    void hidePopups();
    int year() const;
    int month() const;

    QTreeWidget* tree_;
    QRadioButton* byStaffNo_;
    QRadioButton* byCategory_;
    FlexGrid* grid_;
    QLineEdit* yearBox_;
    QLineEdit* monthBox_;
    QListWidget* years_;
    QListWidget* months_;
    QStatusBar* status_;
    // The day panel and its cell marker.
    QFrame* dayPanel_;
    QFrame* marker_;
    QFrame* band_;
    QLabel* dayHeader_;
    std::array<QLabel*, 4> times_{};
    FlexGrid* punchGrid_;
    FlexGrid* itemGrid_;
    QPlainTextEdit* remark_;
    // The month window and its punch box.
    QFrame* monthWindow_;
    QLabel* who_;
    QLabel* when_;
    FlexGrid* monthGrid_;
    QFrame* punchBox_;
    FlexGrid* morePunches_;

    ViewerDayShift hours_;
    std::vector<ViewerItem> items_;
    std::vector<ViewerMonthRecord> records_;
    bool loading_ = true;
};
