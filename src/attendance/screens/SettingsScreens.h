// The attendance settings screens: units with scope, clerks and approval path; membership; items and
// categories; hours-based pairs; quantity mappings; the attendance period; late and early limits.
#pragma once

#include "attendance/AttendanceSettings.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Form.h"

#include <QWidget>

#include <vector>

// An inline variable, so the sources that include this header share one string. It says that the
// attendance type has unsaved changes which reopening would drop, and asks whether to go on.
inline const QString kReopenUnitQuestion = QStringLiteral("考勤类型有未保存的修改，重新打开将放弃这些修改，是否继续？");

// Declared only, since the screens use these through pointers. The row and scope types held by
// value need full definitions, which have to come from the includes above.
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
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

// Registers the menu items of the settings screens, and the two screens without one under their names.
void RegisterAttendanceSettingsScreens();

// unitId_ names the chosen unit, while shownScope_, clerks_ and steps_ hold parts of a unit's
// settings. A change of unit therefore has to refresh them together, or the panels describe
// different units.
class frm考勤部门及负责考勤部门范围设置 : public Form<>, public ActivatedScreen {
public:
    explicit frm考勤部门及负责考勤部门范围设置(QWidget* parent = nullptr);
    void Form_Activate() override;

    // This method and the six after it are public, unlike the click handlers: code outside the
    // class can call them, so a changed signature may reach beyond this screen.
    void loadGridKQLX();
    void 岗位类别列表();
    void 员工类别列表();
    void 考勤范围();
    void 考勤人员();
    void 岗位列表();
    void 审批路径();

    // Returns 0 until a unit is chosen.
    qint64 chosenUnit() const { return unitId_; }

private:
    void buildUnitPanel(QWidget* bottom);
    void buildClerkFrame();
    void buildPathFrame();
    void buildScopePanel();
    void buildTrees();
    void setUnitActions(bool chosen);
    void MSFlexGrid3_Click();
    void Command17_Click();
    void Command13_Click();
    void Command14_Click();
    void Command20_Click();
    void TreeView1_NodeClick(QTreeWidgetItem* node);
    void Command18_Click();
    void Command16_Click();
    void closeScopePanel();
    void List1_Click(QListWidgetItem* item);
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void MSFlexGrid1_Click();
    void TreeView3_NodeClick(QTreeWidgetItem* node);
    void List2_Click(QListWidgetItem* item);
    void Command9_Click();
    void Command10_Click();
    void Command11_Click();
    void moveStep(int direction);
    void MSFlexGrid2_Click();
    // Takes the step's id and not its row, because an id still fits after a move has changed the
    // row.
    void selectStep(qint64 id);
    void placeAtButton(QWidget* overlay, const char* button);
    // Neither this nor pathAdding() has a field that records the mode, so the answer has to be
    // worked out from other state, such as the widgets, at the time of the call.
    bool clerkAdding() const;
    bool pathAdding() const;

    qint64 unitId_ = 0;      // the chosen unit
    // Kept apart from unitId_, so the unit to end need not be the one chosen for editing.
    qint64 endId_ = 0;       // the unit to end
    QString unitDept_;       // the chosen department's code (unit editor)
    // Keyed by unit id, like unitRevisions_. Both cover the listed units, so a new listing has to
    // refresh both, or one of them answers for units no longer shown.
    QHash<qint64, QString> unitDeptCodes_;  // 考勤部门编号 of the listed units
    QString unitValues() const;
    // Holds text in the form unitValues() gives, so a difference between the two means the boxes
    // have changed since. Code that fills the boxes has to store the new text here, or its own
    // filling looks like typing.
    QString shownUnitValues_;  // the unit boxes as a unit was loaded, cleared or saved into them
    // A revision fits the moment of listing. Once a save has succeeded, the unit's entry has to
    // follow the stored revision, or the next save goes over an old version.
    QHash<qint64, qint64> unitRevisions_;   // 修订号 of the listed units: the versions a save goes over
    // Held by value, so ticking boxes in the panel leaves it as it was until code assigns it
    // again.
    UnitScope shownScope_;                   // the scope rows the panel shows
    QString clerkPost_;      // the clerk frame's chosen post
    // The path frame keeps its own choice beside unitDept_ and clerkPost_, so picking a department
    // or post in one editor does not alter another.
    QString pathDept_, pathPost_;
    std::vector<ClerkRow> clerks_;
    std::vector<UnitApprovalStep> steps_;

    QCheckBox* Check6 = nullptr;
    FlexGrid* MSFlexGrid3 = nullptr;
    QLineEdit* Text6 = nullptr;
    QLineEdit* Text7 = nullptr;
    QLineEdit* Text1 = nullptr;
    QDateEdit* DTPicker2 = nullptr;
    QLineEdit* Text8 = nullptr;
    QPushButton* Command18 = nullptr;
    QPushButton* Command17 = nullptr;
    QPushButton* Command13 = nullptr;
    QPushButton* Command14 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QFrame* Picture1 = nullptr;
    QTreeWidget* TreeView2 = nullptr;
    QCheckBox* Check3 = nullptr;
    QCheckBox* Check4 = nullptr;
    QCheckBox* Check5 = nullptr;
    QListWidget* List3 = nullptr;
    QListWidget* List4 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLineEdit* Text3 = nullptr;
    QDateEdit* DTPicker1 = nullptr;
    QListWidget* List1 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command6 = nullptr;
    QCheckBox* Check1 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLineEdit* Text4 = nullptr;
    QLineEdit* Text5 = nullptr;
    QTreeWidget* TreeView3 = nullptr;
    QListWidget* List2 = nullptr;
    QLabel* Label1_5 = nullptr;
    QPushButton* Command9 = nullptr;
    QPushButton* Command11 = nullptr;
    QCheckBox* Check2 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
};

// Keeps three lists beside its grids: members, candidates and departed staff. Their entries are
// matched to grid rows, so a row and its entry have to be added, removed or reordered together;
// otherwise an action on a row reaches another person.
class frm员工考勤部门设置 : public Form<>, public ActivatedScreen {
public:
    explicit frm员工考勤部门设置(QWidget* parent = nullptr);
    void Form_Activate() override;

    void loadKQLX();
    qint64 chosenUnit() const { return unitId_; }

private:
    void Combo1_Click();
    void Command1_Click();
    void fillMember(int row, const MemberListRow& m);
    int appendMember(const MemberListRow& m);
    void fillCandidates();
    void fillDeparted();
    void MSFlexGrid1_Click();
    void editorEnter();
    void Command9_Click();
    void MonthView1_DateClick(const QDate& date);
    void setAllFlags(MemberFlag flag, bool on);
    void Command6_Click();
    void Command7_Click();
    void Command2_Click();
    // The index is a position in Option1, 0 to 2; a fourth choice needs the array enlarged as
    // well.
    void Option1_Click(int index);
    void Command10_Click();
    void Command11_Click();
    // Names the added members whose start moved to their later hire date.
    void tellLaterStarts(const std::vector<CandidateRow>& chosen, const std::vector<AddedMember>& added,
                         const QDate& start);
    void keepDeparted(bool all);
    void endDeparted(bool all);
    void hidePanes();
    // Gives ids and not row numbers, so the result stays usable after the grid is filled again.
    std::vector<qint64> memberIds(bool hoursBasedOnly) const;

    qint64 unitId_ = 0;
    int editorCol_ = 0;
    int editorRow_ = 0;
    std::vector<MemberListRow> members_;     // per member grid row
    std::vector<CandidateRow> candidates_;   // per new-employee row
    std::vector<MemberListRow> departed_;    // per departed row

    QComboBox* Combo1 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr;
    QCheckBox* Check2 = nullptr;
    QCheckBox* Check3 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command7 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command9 = nullptr;
    QCalendarWidget* MonthView1 = nullptr;
    QFrame* Picture2 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    QDateEdit* DTPicker1 = nullptr;
    QCheckBox* Check1 = nullptr;
    // The empty braces set all three pointers to null, as nullptr does for the single widgets.
    QRadioButton* Option1[3] = {};
    QFrame* Picture3 = nullptr;
    FlexGrid* MSFlexGrid3 = nullptr;
    QDateEdit* DTPicker2 = nullptr;
};

// Holds two editors, items and categories, each with its own map of the rows as shown. Categories
// also feed a combo box, so a change to them has to be followed by fillCategoryCombo() for the
// choices to stay current.
class Frm考勤项目 : public Form<>, public ActivatedScreen {
public:
    explicit Frm考勤项目(QWidget* parent = nullptr);
    void Form_Activate() override;

private:
    void loadCategories();
    void fillCategoryCombo();
    void fillItemRow(int row, const AttendanceItem& item);
    void fillCategoryRow(int row, const AttendanceCategory& c);
    void MSFlexGrid1_Click();
    void cmdAdd_Click();
    void cmdOk_Click();
    void cmdDel_Click();
    void Command5_Click();
    void MSFlexGrid2_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command6_Click();
    // Asked separately from categoryNewMode(), so one editor can be taking a new row while the
    // other is changing an existing one.
    bool itemNewMode() const;
    bool categoryNewMode() const;

    // The rows as last read or saved, by code: what an edit must still find stored.
    QHash<QString, AttendanceItem> shownItems_;
    // Follows the same rule as shownItems_: after a save the entry has to take the saved values,
    // or the next edit of that row is checked against old ones.
    QHash<QString, AttendanceCategory> shownCategories_;
    int shownCutOffDay_ = 0;
    bool activated_ = false;

    QWidget* Picture1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLineEdit* Text3 = nullptr;
    QComboBox* Combo1 = nullptr;
    QComboBox* Combo2 = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdDel = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QWidget* Picture2 = nullptr;
    QLineEdit* Text4 = nullptr;
    QLineEdit* Text5 = nullptr;
    QLineEdit* Text6 = nullptr;
    QCheckBox* Check1 = nullptr;
    QCheckBox* Check2 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command3 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    QLineEdit* Text7 = nullptr;
};

// Unlike the three screens above, this one does not derive from ActivatedScreen and declares no
// Form_Activate, so its contents have to be loaded on construction or by its handlers.
class frm按工时考勤设置 : public Form<> {
public:
    explicit frm按工时考勤设置(QWidget* parent = nullptr);

private:
    void fillList(const QString& deptCode);
    void TreeView1_NodeClick(QTreeWidgetItem* node);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    // Two parts of one choice, to be set together so that the name shown always belongs to the
    // code used.
    QString deptCode_, deptName_;
    QTreeWidget* TreeView1 = nullptr;
    QListWidget* List1 = nullptr;
    QDateEdit* DTPicker1 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
};

class frm对应考勤项目设置 : public Form<> {
public:
    explicit frm对应考勤项目设置(QWidget* parent = nullptr);

private:
    void fillList();
    void Combo2_Click();
    void MSFlexGrid1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    // Keeps the listed values at hand while the boxes are being edited, since the boxes then no
    // longer show them.
    std::vector<QuantityMapping> mappings_;  // as listed
    bool adding() const;

    QComboBox* Combo1 = nullptr;
    QComboBox* Combo2 = nullptr;
    QComboBox* Combo3 = nullptr;
    QLineEdit* Text3 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command3 = nullptr;
};

class frm考勤期设置 : public Form<> {
public:
    explicit frm考勤期设置(QWidget* parent = nullptr);

private:
    void Command1_Click();

    QLineEdit* Text1 = nullptr;
    // Empty until the period has been read, which tells "not read yet" apart from any stored
    // values.
    std::optional<PeriodDays> shown_;  // as read or last saved
    QLineEdit* Text2 = nullptr;
};

// Keeps no copy of the listed rows, unlike the mapping screen, so a handler that needs a row's
// values has to take them from the grid or read them again.
class frm迟到早退期限设置 : public Form<> {
public:
    explicit frm迟到早退期限设置(QWidget* parent = nullptr);

private:
    void fillList();
    void MSFlexGrid1_Click();
    void Command1_Click();
    void Command2_Click();
    bool adding() const;

    QComboBox* Combo1 = nullptr;
    QLineEdit* Text1 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QPushButton* Command1 = nullptr;
};
