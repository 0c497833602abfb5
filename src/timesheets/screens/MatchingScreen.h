// The attendance screen frm考勤表: the frame (bars, splitter, legend, pop-up panels), the matching grid
// of the period's days, the matching options and the day pop-up. The sheet tree and the sheet's own
// commands come with the sheet screens; until then the lines are handed to setSheet().
//
// The day-processing panels plug in through DayProcessing(): each settling command of the frame (the
// pop-up's buttons, the batch buttons, the legend's links) runs the action registered under the
// control's name, and "该功能尚未提供" while none is; each pop-up panel is a frame with its title and
// close icon whose body (panelBody) the installer fills.
#pragma once

#include "timesheets/DayResults.h"
#include "timesheets/SheetModel.h"
#include "platform/screens/FlexGrid.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Form.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class FlexGrid;
class QCheckBox;
class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class frm考勤表;

// Registers the menu item 考勤表.
void RegisterMatchingScreens();

// The pop-up panels of the day processing, by the name of their frame.
enum class DayPanel {
    Slip,         // Picture4  "调 休 单"
    SlipOffset,   // Picture12 "调休单抵充处理"
    PublicLeave,  // Picture14 "公休处理"
    Attachments,  // Picture15 "考勤附件"
    AutoSettings, // Picture6  "自动处理设置"
    Times,        // Picture16 "指定上下班时间", inside the day pop-up
};

struct DayProcessingHooks {
    // Called once for every new screen after its frame is built: fill the panel bodies, connect what the
    // panels themselves hold.
    std::vector<std::function<void(frm考勤表&)>> installers;
    // Action by control name: "Command14" ＋, "Command15" ×, "Command7" 确定, "Command1" the item action,
    // "Combo1" an item chosen, "MSFlexGrid5" an item row clicked, "MSFlexGrid4" the punch list clicked,
    // "Check1" the batch toggle, "Command9" 批处理选择确定, "Command17" 取消批处理, "Command18",
    // "Label7_3" 未处理自动处理, "Label7_5" 附件, "Image2" the settings icon.
    std::map<QString, std::function<void(frm考勤表&)>> actions;
};
// The one registry of the day-processing actions and panel installers.
DayProcessingHooks& DayProcessing();

// Cell colours of the matching grid, as the legend's swatches show them (&H00BBGGRR).
// A normal day keeps the grid's own background: FlexGrid's "no colour", not black.
// A day that is not the line's person's (outsideRange) is shaded, whatever was stored for it, in a pale
// lavender of the program's own: the legend's greys and tints each mean a kind of day.
std::uint32_t DayCellColor(const DayRecord& day, bool statusOnly);
inline constexpr std::uint32_t kNormalCell = FlexGrid::kNoColor;
inline constexpr std::uint32_t kOutsideRangeCell = 0x00F4D6E2;  // RGB(226, 214, 244)
inline const QString kReopenSheetQuestion = QStringLiteral("考勤表有未保存的修改，重新打开将放弃这些修改，是否继续？");
inline const QString kOutsideRangeDayMessage =
    QStringLiteral("该日在员工入职前、离职后或考勤设置期间以外，不属于本考勤表，无需处理。");
// The text of a day cell: an odd punch count (a punch missing), nothing on a day outside the range.
QString DayCellText(const DayRecord& day);

class frm考勤表 : public Form<>, public ActivatedScreen {
public:
    explicit frm考勤表(QWidget* parent = nullptr);
    ~frm考勤表() override;
    void Form_Activate() override;

    // The open sheet. The sheet screens (or tests) set it; the matching grid follows.
    AttendanceSheet& sheet() { return sheet_; }
    void setSheet(AttendanceSheet sheet);

    // 考勤处理: rebuilds the matching grid from the stored results (Command2.Click).
    void Command2_Click();
    // 考勤数据匹配: shows the matching options.
    void Command3_Click();
    // The click on a matching-grid cell (MSFlexGrid2.Click), also after a move by the arrows.
    void MSFlexGrid2_Click();
    // Colours one day cell (显示匹配状态).
    void paintCell(int row, int col);

    // Before a matching run: names the held days without any schedule row; false when the clerk stops.
    bool askAboutUnscheduledDays();
    // The open day: line index and day index of the cell under the pop-up; -1 when none is open.
    int openLine() const;
    int openDay() const;
    DayRecord* openDayRecord();
    // The key of the open day's stored result (Text7's tag); 0 when the day has none.
    qint64 openResultId() const;
    // Recomputes a line after its items changed (扣减考勤数量) and repaints its cells.
    void recomputeLine(int line);
    // Re-reads the open day from the database and shows it again (after a settling action).
    void refreshOpenDay();
    // Paints every matched cell of a line again from the records.
    void repaintLine(int line);

    // Panels: the body to fill, and showing one in its place (brought to the front).
    QWidget* panelBody(DayPanel panel) const;
    QFrame* panelFrame(DayPanel panel) const;
    void showPanel(DayPanel panel);
    void hidePanel(DayPanel panel);
    // The day pop-up itself (Picture5), for controls placed beside its own.
    QFrame* dayPopup() const { return Picture5; }
    FlexGrid* matchingGrid() const { return MSFlexGrid2; }
    FlexGrid* sheetGrid() const { return MSFlexGrid1; }

    // Grid cell of a line and day.
    static int rowOfLine(int line) { return line + 1; }
    static int colOfDay(int day) { return day + 5; }

    // The sheet side of the screen: the group list, the tree of the year's sheets, creating, opening,
    // saving, the cell editor and the export.
    void loadKQLX();
    bool 获取考勤信息();
    void 考勤表列表();
    // The period and calendar of the month in the month box for the chosen group.
    void 读取节假日设置();
    void TreeView1_NodeClick(QTreeWidgetItem* node);
    void 读取考勤表(qint64 sheetId);
    void Command4_Click();
    void 新增考勤表();
    void Command11_Click();
    void Command19_Click();
    // Highlights the current line of the sheet grid and opens the cell editor on an editable cell.
    void MSFlexGrid1_Click();
    // The saved sheet on the grid (its 考勤表ID), 0 for a new or no sheet.
    qint64 openSheetId() const { return sheet_.sheetId; }
    // The group chosen in the group list and its head-approval flag.
    qint64 selectedGroupId() const { return selectedGroupId_; }
    bool deptHeadApproval() const { return deptHeadApproval_; }
    // Rebuilds the tree and opens the saved sheet from it again, its buttons by its current state (after a
    // submission, for example); unsaved figures on the grid are the caller's to ask about.
    void showSavedSheet(qint64 sheetId);
    // The highlighted sheet line's grid row, 0 when none.
    int highlightedRow() const { return highlightRow_; }
    // The figures on the grid are what is stored now (after a save done outside Command11).
    void markSheetSaved();
    // An editable sheet whose figures differ from the stored ones, or a new sheet with lines.
    bool hasUnsavedChanges() const;
    // Figures on the grid that differ from those it was opened, built or last saved with.
    bool hasUnsavedFigures() const;
    // The open day's items as its item grid lists them; a change or deletion is checked against them.
    const std::vector<DayItemRow>& shownDayItems() const { return shownDayItems_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTopBar();
    void buildLegend();
    void buildButtons();
    void buildOptions();
    void buildPopup();
    void buildPanels();
    QFrame* makePanel(DayPanel panel, const char* name, const QString& title, const char* titleName, int closeIndex);
    void runAction(const QString& name);
    void buildMatchingGrid(bool loadResults);
    void fillSheetGrid();
    void fillSheetRow(int line);
    void layoutLower();
    void placeOverlays();
    void placePopup(int row, int col);
    void Label7_1_Click();
    void Image1_Click(int index);
    void Image3_Click(int index);
    void Check2_Click();
    void Check4_Click();
    void Combo2_Click();
    bool clearSheetOfOtherUnit();
    bool mayDropFigures();
    void showOpenSheetNode();
    void openNode(QTreeWidgetItem* node);
    void hideDayOverlays();
    void showDay(int row, int col);
    void fillDayItems(qint64 resultId);
    void fillPunches(int line, int day);
    void dragSplitter(int dy);
    void resetForSheet();
    void selectSheetNode(qint64 sheetId);
    void setSheetButtons();
    void placeEditor();
    // Hides the cell editor; a focus inside it goes back to the grid's current cell, never on to the month box.
    void hideEditor();
    void editorEnter();
    void editorArrow(int key);
    bool editorKey(QKeyEvent* e);
    void storeCell(int row, int col, const QString& text);
    QDate monthOfText6() const;
    void showMonth(const QDate& month);
    void Text6_Typed();

    AttendanceSheet sheet_;
    qint64 selectedGroupId_ = 0;
    bool deptHeadApproval_ = false;
    int cutOffDay_ = 0;
    bool newSheet_ = false;  // Command4's tag "Add": the grid holds a sheet not saved yet
    QString savedFigures_;   // the lines' figures as last opened or saved
    int highlightRow_ = 0;
    QString openTag_;  // Picture3's tag "row,col"
    std::vector<DayItemRow> shownDayItems_;
    bool splitterDragging_ = false;
    int splitterGrabY_ = 0;

    QFrame* Picture11 = nullptr;
    QLineEdit* Text6 = nullptr;
    QPushButton* Command21 = nullptr;
    QListWidget* List3 = nullptr;
    QPushButton* Command28 = nullptr;
    QPushButton* Command29 = nullptr;
    QComboBox* Combo2 = nullptr;
    QLabel* Label9 = nullptr;
    QCheckBox* Check4 = nullptr;
    QCheckBox* Check5 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QFrame* Picture10 = nullptr;
    QFrame* Picture2 = nullptr;
    QCheckBox* Check2 = nullptr;
    QToolButton* Image2 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    FlexGrid* MSFlexGrid6 = nullptr;
    QFrame* Picture1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command9 = nullptr;
    QPushButton* Command10 = nullptr;
    QPushButton* Command11 = nullptr;
    QPushButton* Command13 = nullptr;
    QPushButton* Command17 = nullptr;
    QPushButton* Command18 = nullptr;
    QPushButton* Command19 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QFrame* Picture17 = nullptr;
    QRadioButton* Option3[3] = {};
    QFrame* Picture5 = nullptr;
    QFrame* Shape1 = nullptr;
    QLabel* Label10 = nullptr;   // Label1 index 10, the pop-up heading
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label38 = nullptr;   // Label1 index 38
    QLabel* Label39 = nullptr;   // Label1 index 39
    QLabel* Label14 = nullptr;   // Label1 index 14
    QPlainTextEdit* Text7 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLineEdit* Text4 = nullptr;
    QComboBox* Combo1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command14 = nullptr;
    QPushButton* Command15 = nullptr;
    QCheckBox* Check1 = nullptr;
    FlexGrid* MSFlexGrid4 = nullptr;
    FlexGrid* MSFlexGrid5 = nullptr;
    QLabel* Picture3 = nullptr;
    QFrame* Picture7 = nullptr;
    QFrame* Picture8 = nullptr;
    QLineEdit* Text1 = nullptr;
    std::map<DayPanel, QFrame*> panels_;
    std::map<DayPanel, QWidget*> bodies_;
    qint64 openResultId_ = 0;
};
