// The working calendar's screens: day-shift hours, the holiday calendar, the attendance tolerances and
// the annual leave entitlement.
#pragma once

#include "scheduling/WorkCalendar.h"
#include "shell/screens/Form.h"

#include <QWidget>

#include <array>

class FlexGrid;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QResizeEvent;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;

// The regular day shift's clock-in and clock-out time; a small window of its own.
class frm常日班上下班时间设置 : public Form<> {
public:
    explicit frm常日班上下班时间设置(QWidget* parent = nullptr);

private:
    void save();

    QTimeEdit* start_;
    QTimeEdit* end_;
    std::optional<DayShiftHours> shownHours_;  // the times as read or last saved
};

// The month sheet of rest days and public holidays.
class frm年度假期设置 : public Form<> {
public:
    explicit frm年度假期设置(QWidget* parent = nullptr);

    // The month drawn, or {0, 0} while none is.
    int shownYear() const { return layout_.year; }
    int shownMonth() const { return layout_.month; }

private:
    void fillMonths(int year, int month);
    void stepYear(int step);
    void 清除日历();
    void 显示月历();
    void colourSelection(CalendarDay kind);
    void save();

    FlexGrid* grid_;
    QLabel* note_;
    QLineEdit* year_;
    QListWidget* months_;
    MonthLayout layout_;
    std::map<int, QString> shownRows_;  // the month's rows as read or last saved
};

// Lateness, early-leave, meal-break and overtime thresholds of the ticked departments.
class frm上下班考勤时段区间设置 : public Form<> {
public:
    explicit frm上下班考勤时段区间设置(QWidget* parent = nullptr);

private:
    void nodeClick(QTreeWidgetItem* node);
    void tickAll(bool on);
    // Saves the items of boxes first..last (indexes into ToleranceItems()).
    void saveGroup(int first, int last);

    QTreeWidget* tree_;
    QCheckBox* all_;
    std::array<QLineEdit*, 5> boxes_{};
};

// Each employee's annual leave for a year, by department and categories.
class frm员工年假设置 : public Form<> {
public:
    explicit frm员工年假设置(QWidget* parent = nullptr);

    void 获取部门列表();
    void 刷新列表();
    void 保存设置();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LoadDepartmentTree();
    void chooseDepartment(QTreeWidgetItem* node);
    void toggle(QWidget* list, QWidget* panel);
    void confirmCategories(QListWidget* list, QLineEdit* box, QWidget* panel, QStringList& chosen);
    void openEditor();
    void closeEditor();
    void clearList();
    void fitLastColumn();

    QLineEdit* dept_;
    QLineEdit* categories_;
    QLineEdit* postCategories_;
    QLineEdit* year_;
    QPushButton* deptButton_;
    QTreeWidget* tree_;
    QListWidget* list1_;
    QListWidget* list2_;
    QWidget* panel2_;
    QWidget* panel3_;
    FlexGrid* grid_;
    QLineEdit* editor_;
    int editorRow_ = -1;
    // The choices by key: the department's code, the categories' names and the position categories' codes.
    QString deptCode_;
    QStringList categoryNames_;
    QStringList postCategoryCodes_;
    int listedYear_ = 0;
    std::vector<int> listedDays_;  // each listed row's days as read
};
