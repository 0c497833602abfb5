// The working-hours attendance sheet screen Frm月工时考勤表: the year's tree of the unit's hours sheets, the
// sheet grid with its cell editor and column chooser, the period's day grid with the matching colours,
// the day panel, the slip panel and the approval view.
#pragma once

#include "timesheets/HoursSheet.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Form.h"

#include <QWidget>

#include <vector>

class FlexGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

// Registers the menu item 月工时考勤表 (kept hidden by the menu unless hidden screens are shown).
void RegisterHoursSheetScreens();

inline const QString kReopenHoursSheetQuestion =
    QStringLiteral("工时考勤表有未保存的修改，重新打开将放弃这些修改，是否继续？");

class Frm月工时考勤表 : public Form<>, public ActivatedScreen {
public:
    explicit Frm月工时考勤表(QWidget* parent = nullptr);
    ~Frm月工时考勤表() override;
    void Form_Activate() override;

    HoursSheet& sheet() { return sheet_; }
    bool isNewSheet() const { return newSheet_; }
    // An editable sheet whose figures differ from the stored ones, or a new sheet with lines.
    bool hasUnsavedChanges() const;
    // Figures on the grid that differ from those it was opened, built or last saved with.
    bool hasUnsavedFigures() const;

    bool 获取考勤ID();
    void 考勤表列表();
    void 读取考勤表(qint64 sheetId);
    void 审批情况列表(const QString& sheetNumber);

    void DTPicker1_Change();
    void TreeView1_NodeClick(QTreeWidgetItem* node);
    void Command4_Click();   // 新建考勤表
    void Command11_Click();  // 保存
    void Command9_Click();   // 删除考勤表
    void Command10_Click();  // 提交考勤表 / 审批情况
    void Command13_Click();  // 列隐藏
    void Command2_Click();   // 读取考勤时段
    void Command17_Click();  // 读取考勤机数据
    void Command3_Click();   // 考勤数据匹配
    void MSFlexGrid1_Click();
    void Text1_Enter();
    void MSFlexGrid2_Click();
    void Combo1_Click();
    void Command7_Click();   // day entry 确定
    void Command1_Click();   // 调休单打印
    void Command8_Click();   // slip 确定
    void Grid1_Click();
    void Grid1_DblClick();

    // The sheet tree's node of a sheet id, nullptr when absent.
    QTreeWidgetItem* sheetNode(qint64 sheetId) const;

    QDateEdit* DTPicker1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command11 = nullptr;
    QPushButton* Command9 = nullptr;
    QPushButton* Command10 = nullptr;
    QPushButton* Command13 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command17 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command29 = nullptr;
    QPushButton* Command28 = nullptr;
    QLabel* swatch[5] = {};
    QStatusBar* StatusBar1 = nullptr;
    // Day panel.
    QFrame* Picture5 = nullptr;
    QLabel* Label1_10 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    FlexGrid* MSFlexGrid4 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLabel* Label6_1 = nullptr;
    QLineEdit* Text4 = nullptr;
    QCheckBox* Check1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command5 = nullptr;
    // Slip panel.
    QFrame* Picture4 = nullptr;
    QLabel* Label1_15 = nullptr;
    QLabel* Label1_19 = nullptr;
    QLabel* Label1_18 = nullptr;
    QLabel* Label1_21 = nullptr;
    QLabel* Label1_23 = nullptr;
    QLabel* Label1_31 = nullptr;
    QPlainTextEdit* Text2 = nullptr;
    QLabel* Label1_27 = nullptr;
    QLabel* Label1_28 = nullptr;
    QLabel* Label1_29 = nullptr;
    QPushButton* Command8 = nullptr;
    QPushButton* Command12 = nullptr;
    // Approval panel.
    QFrame* Picture7 = nullptr;
    FlexGrid* MSFlexGrid3 = nullptr;
    QPushButton* Command16 = nullptr;
    // Column chooser.
    QFrame* Picture8 = nullptr;
    FlexGrid* Grid1 = nullptr;
    QPushButton* Command15 = nullptr;
    QPushButton* Command14 = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildBar(QWidget* bar);
    void buildDayPanel();
    void buildSlipPanel();
    void buildApprovalPanel();
    void buildChooser();
    void layoutColumns();
    void clearLines();
    void fillGrid();
    void fillRow(int line);
    void setButtons(bool stored, bool editable);
    void showStoredSheet(QTreeWidgetItem* node);
    bool mayDropFigures();
    void showOpenSheetNode();
    void openNode(QTreeWidgetItem* node);
    void rebuildSelected(QTreeWidgetItem* node);
    void layoutDayColumns();
    void fillDayGrid();
    QDate pickedMonth() const;
    QTreeWidgetItem* monthNode(const QString& yyyymm) const;
    int itemColumn(const QString& code) const;
    int figureColumnOf(const QString& title) const;
    void storeCell(int row, int col, const QString& text);
    void mirrorCell(int row, int col);
    void placeEditor();
    std::uint32_t markColor(HoursDayMark mark) const;
    void placePanel(QFrame* panel);

    HoursSheet sheet_;
    bool newSheet_ = false;          // the grid holds a sheet not stored yet
    QString savedFigures_;           // the lines' figures as last opened or saved
    bool clerk_ = false;
    qint64 unitId_ = 0;
    HoursMapping mapping_;
    std::vector<SheetItem> items_;   // the item columns, from column 14
    std::vector<int> columnWidths_;
    std::vector<std::vector<HoursDayMark>> marks_;
    std::vector<int> dayGridLines_;  // line of each data row of MSFlexGrid2
    int panelLine_ = -1;
    int panelDay_ = -1;
    bool filling_ = false;
};
