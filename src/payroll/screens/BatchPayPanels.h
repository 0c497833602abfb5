// The roster screen's batch panels: Picture9 "员工工资福利待遇调整" (one item, the daily wage or a new
// structure for many members), Picture2 "统一设置员工工资福利" (members without a structure) and Picture8
// "员工工资福利一览表" (a structure's overview for a month, edited in place). The roster screen mounts
// them through the factories RegisterBatchPayPanels sets; they read nothing of its controls.
#pragma once

#include "payroll/screens/RosterScreen.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class FlexGrid;
class PayOverviewTable;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// The marks of a ticked and an unticked row.
inline const QString kReopenDailyWageQuestion =
    QStringLiteral("工资结构的日工资计算公式有未保存的修改，重新打开将放弃这些修改，是否继续？");
inline const QString kTickedMark = QStringLiteral("√");
inline const QString kUntickedMark = QStringLiteral("□");

// Registers the three panels with the roster screen.
void RegisterBatchPayPanels();

// Picture9.
class BatchAdjustmentPanel : public RosterBatchPanel {
public:
    explicit BatchAdjustmentPanel(RosterBatchHost& host, QWidget* parent = nullptr);

    // The structure lists, refilled when a payslip type is chosen.
    void LoadStructures();
    void TypeChosen() override { LoadStructures(); }
    void Activated() override;
    // "工资福利调整": the post and category lists from the roster grid, the list emptied, shown in front.
    void Open() override;
    // "列表", "调整确定".
    void Command20_Click();
    void Command18_Click();
    // List8's entry at the caret of Text16, "←", "Del", "清", a click selecting the name around the caret.
    void InsertFormulaText(const QString& text);
    void SelectNameAtCaret();

    QComboBox* Combo4 = nullptr;
    QCheckBox* Check11 = nullptr;
    QListWidget* List5 = nullptr;
    QCheckBox* Check5 = nullptr;
    QListWidget* List4 = nullptr;
    QCheckBox* Check8 = nullptr;
    QPushButton* Command20 = nullptr;
    FlexGrid* MSFlexGrid7 = nullptr;
    QPushButton* Command21 = nullptr;
    QRadioButton* Option1[3] = {};
    QStackedWidget* frames = nullptr;
    QGroupBox *Frame3 = nullptr, *Frame4 = nullptr, *Frame7 = nullptr, *Frame5 = nullptr;
    QLineEdit* Text4 = nullptr;
    QProgressBar* ProgressBar2 = nullptr;
    QPushButton* Command18 = nullptr;
    QPushButton* Command19 = nullptr;
    // Frame3
    QComboBox* Combo7 = nullptr;
    QCheckBox* Check6 = nullptr;
    // Frame4
    QListWidget* List6 = nullptr;
    QCheckBox* Check7 = nullptr;
    QRadioButton* Option2[2] = {};
    QLineEdit* Text5 = nullptr;
    QRadioButton* Option4[2] = {};
    QLineEdit* Text6 = nullptr;
    QRadioButton* Option3[3] = {};
    QComboBox* Combo5 = nullptr;
    QLineEdit* Text7 = nullptr;
    QComboBox* Combo6 = nullptr;
    QLineEdit* Text8 = nullptr;
    QCheckBox* Check9[2] = {};
    QLineEdit *Text9 = nullptr, *Text10 = nullptr, *Text25 = nullptr, *Text11 = nullptr, *Text12 = nullptr;
    QComboBox* Combo8 = nullptr;
    // Frame7
    QPlainTextEdit* Text16 = nullptr;
    QListWidget* List8 = nullptr;
    QPushButton* CmdFormula[17] = {};
    QPushButton *Command24 = nullptr, *Command25 = nullptr, *Command26 = nullptr, *Command27 = nullptr;

private:
    void structureChosen();
    void option2Changed();
    void option3Changed();
    void tickAll();
    void gridClicked();
    void emptyList();
    void saveFormula();
    void deleteAtCaret(bool before);

    RosterBatchHost& host_;
    qint64 formulaStructure_ = 0;  // the structure whose daily-wage formula Text16 shows, and the formula as read
    QString shownFormula_;
};

// Picture2.
class UniformSetupPanel : public RosterBatchPanel {
public:
    explicit UniformSetupPanel(RosterBatchHost& host, QWidget* parent = nullptr);

    void LoadStructures();
    void TypeChosen() override { LoadStructures(); }
    // "统一设置工资福利": the post and category lists from the roster grid, shown in front.
    void Open() override;
    // List9 from the selected posts and categories.
    void 统一设置员工列表();
    // "确定".
    void Command3_Click();

    QComboBox* Combo1 = nullptr;
    QListWidget* List2 = nullptr;
    QCheckBox* Check13 = nullptr;
    QListWidget* List3 = nullptr;
    QCheckBox* Check14 = nullptr;
    QListWidget* List9 = nullptr;  // entries carry the 对应ID
    QCheckBox* Check10 = nullptr;
    QLineEdit* Text1 = nullptr;
    FlexGrid* MSFlexGrid5 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Command3[2] = {};

private:
    void structureChosen();

    RosterBatchHost& host_;
};

// Picture8.
class PayOverviewPanel : public RosterBatchPanel {
public:
    explicit PayOverviewPanel(RosterBatchHost& host, QWidget* parent = nullptr);
    ~PayOverviewPanel() override;

    void LoadStructures();
    void TypeChosen() override { LoadStructures(); }
    // The screen's activation: the grid back to its three header columns.
    void Activated() override;
    // "工资福利一览表": the grid reset, no structure chosen, shown in front.
    void Open() override;
    // "刷新列表(&K)".
    void 一览表();
    // Places the editor on the grid's current cell (item columns only).
    void MSFlexGrid6_Click();
    // Enter in the editor: saves a changed amount and moves on.
    void SaveEditor();

    QComboBox* Combo2 = nullptr;
    QLineEdit* Text3[2] = {};
    QPushButton* Command7[4] = {};
    FlexGrid* MSFlexGrid6 = nullptr;
    QLineEdit* Text18 = nullptr;
    QCheckBox* Check15 = nullptr;
    QDateEdit* DTPicker3 = nullptr;
    QLineEdit* Text20 = nullptr;
    QPushButton* Command30 = nullptr;
    QPushButton* Command2[4] = {};
    QPlainTextEdit* errorsBox = nullptr;  // the formulas that could not be computed

private:
    void structureChosen();
    void showRow(int row);
    void stepMonth(int index);
    int itemColumn(int gridCol) const;
    void quickFind();
    // An amount typed into the editor and not yet saved (Enter) is asked about before the editor leaves it.
    bool mayDropTypedAmount();
    // The editor goes with its cell when the grid scrolls, out of sight while the cell is, and keeps
    // what was typed until it is saved or let go.
    void followEditor();
    void closeEditor();

    RosterBatchHost& host_;
    std::unique_ptr<PayOverviewTable> table_;
    int markedRow_ = 0;
    int editorRow_ = -1, editorCol_ = -1;  // the cell the editor was placed on
    bool editorOpen_ = false;              // placed and not let go, shown or scrolled out of sight
    QString shownStructure_;               // the structure whose columns the grid shows
};
