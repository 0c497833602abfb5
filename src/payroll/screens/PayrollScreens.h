// The pay set-up screens of the 工资管理 menu: the pay item catalogue with its display order, the
// attendance formulas of pay items, the income-tax settings, and the pay structures with their formula
// editor.
#pragma once

#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Form.h"

#include "formulas/FormulaEngine.h"
#include "formulas/FormulaText.h"
#include "payroll/AttendancePayMap.h"
#include "payroll/PayCatalogue.h"
#include "payroll/PayStructures.h"
#include "payroll/TaxSettings.h"

#include <QDialog>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class FlexGrid;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

inline const QString kReopenPayItemQuestion = QStringLiteral("工资项目有未保存的修改，重新打开将放弃这些修改，是否继续？");
inline const QString kReopenStructureQuestion = QStringLiteral("工资结构有未保存的修改，重新打开将放弃这些修改，是否继续？");

class frm个人所得税设置 : public Form<>, public ActivatedScreen {
public:
    explicit frm个人所得税设置(QWidget* parent = nullptr);
    void Form_Activate() override;
    void Config();
    void 基数列表();
    // Puts the focus on the tax item box, its list holding the pay items as they are now.
    void ChooseTaxItem();

    QLineEdit* Text1[5] = {};
    QPushButton* Command1[7] = {};
    QComboBox* Combo1 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;

private:
    void selectRow(int row);
    void add_Click();
    void save_Click();
    void delete_Click();
    void threshold_Click();
    void taxItem_Click();
    void fillTaxItems();
    qint64 editedId_ = 0;  // the bracket loaded into the boxes; 0 none
    std::vector<TaxBracket> shownBrackets_;  // as the grid shows them: the version a save goes over
    std::optional<QString> shownThreshold_, shownTaxItem_;  // the two settings as read
    bool loaded_ = false;
};

class frm工资项目 : public Form<>, public ActivatedScreen {
public:
    explicit frm工资项目(QWidget* parent = nullptr);
    void Form_Activate() override;
    void LoadPayItemTree();
    void LoadDisplayOrderList();
    void ShowDisplayOrderStrip();

    QTreeWidget* TreeView1 = nullptr;
    QLineEdit* Text1[6] = {};
    QPlainTextEdit* remark0 = nullptr;
    QCheckBox *Check1 = nullptr, *Check2 = nullptr, *Check3 = nullptr, *Check4 = nullptr, *Check5 = nullptr;
    QRadioButton* Option1[4] = {};
    QPushButton* Command1[8] = {};
    QListWidget* List1 = nullptr;
    QPushButton *Command2 = nullptr, *Command4 = nullptr, *Command5 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void nodeClicked(QTreeWidgetItem* node);
    void showNode(QTreeWidgetItem* node);
    void categoryAdd_Click();
    void categoryModify_Click();
    void categorySave_Click();
    void categoryDelete_Click();
    void itemAdd_Click();
    void itemSave_Click();
    void itemDelete_Click();
    void writeStripCaptions();
    void clearItemBoxes();
    void resetItemFlags();
    QTreeWidgetItem* nodeOf(const QString& key) const;
    // The boxes as typed, and as last shown or saved: a click on another node over a difference asks first.
    QString typedValues() const;
    void keepShown() { shownValues_ = typedValues(); }
    QString shownValues_;
    QString selectedKey_;
    PayCategory openedCategory_;  // the category and item the boxes show, as read: the versions a save goes over
    PayItem openedItem_;
    QStringList shownOrder_;  // the display order as read
    bool loaded_ = false;
};

class frm工资项目对应考勤项目设置 : public Form<>, public ActivatedScreen {
public:
    explicit frm工资项目对应考勤项目设置(QWidget* parent = nullptr);
    void Form_Activate() override;

    QLineEdit* Text2 = nullptr;
    QPushButton* Command6 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QComboBox *Combo1 = nullptr, *Combo2 = nullptr, *Combo4 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QPlainTextEdit* Text6 = nullptr;
    QWidget* Picture2 = nullptr;
    QPushButton* Command5[29] = {};
    QRadioButton* Option2[3] = {};
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *Command4 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void load();
    void structureChosen(QTreeWidgetItem* node);
    void itemChosen();
    void rowSelected(int row);
    void add_Click();
    void save_Click();
    void delete_Click();
    void keypad(int index);
    void insertText(const QString& text);
    QString precision() const;
    bool adding() const;
    QString structureCode_;
    qint64 editedId_ = 0;
    std::map<qint64, AttendancePayRow> shownRows_;  // the grid's rows as read or saved: the versions a save goes over
    std::vector<QString> attendanceCodes_;
    FormulaEngine engine_;
    bool loaded_ = false;
};

class frm工资结构设置 : public Form<>, public ActivatedScreen {
public:
    explicit frm工资结构设置(QWidget* parent = nullptr);
    void Form_Activate() override;
    void 工资结构列表();
    void 作废();
    void 删除();
    void 粘贴处理();
    QString 公式转换(const QString& stored) const;
    // The lines as the grid now shows them, for the formula editor.
    std::vector<PayItemDef> gridLines() const;

    QComboBox *Combo2 = nullptr, *Combo3 = nullptr;
    QCheckBox* Check1 = nullptr;
    QWidget* Picture1 = nullptr;
    QLineEdit *Text1 = nullptr, *Text2 = nullptr, *Text3 = nullptr, *Text6 = nullptr;
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *Command4 = nullptr, *Command5 = nullptr,
                *Command6 = nullptr, *Command7 = nullptr, *Command8 = nullptr, *Command9 = nullptr, *Command10 = nullptr,
                *Command11 = nullptr, *Command12 = nullptr, *Command13 = nullptr, *Command14 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QListWidget *List1 = nullptr, *List2 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QLabel* Label1_2 = nullptr;
    QLineEdit* Text4 = nullptr;
    QComboBox *List3 = nullptr, *List4 = nullptr;
    QCheckBox *Check2 = nullptr, *Check4 = nullptr;

private:
    void structureChosen();
    void showStructure();
    void headerChosen();
    void showHeader();
    void headerNew_Click();
    void headerSave_Click();
    void voidOrDelete_Click();
    void loadLines();
    void addLine();
    void removeLine();
    void saveLines();
    void moveLine(int step);
    void cellClicked();
    // The 标准 editor closed: Esc gives the cell back what it held, Tab keeps what is typed.
    void amountEditClosed(bool keep);
    void openFormulaEditor();
    qint64 chosenId() const;
    void swapColumns(int a, int b);
    // The lines' grid and the header boxes as typed, and as last read or saved: showing another structure,
    // reading the lines again or another header over a difference asks first.
    QString typedLines() const;
    QString typedHeader() const;
    bool mayDropTypedLines();
    bool mayDropTypedHeader();
    QString shownLines_, shownHeader_;
    qint64 linesStructure_ = 0;  // the structure whose lines the grid shows
    qint64 copiedId_ = 0;
    QString amountBefore_;  // the 标准 cell as it was when its editor opened
    PayStructure openedHeader_;              // the header boxes' structure as read: the version a save goes over
    std::vector<StructureLine> openedLines_;  // the grid's lines as read
    bool loaded_ = false;
};

class frm设置工资公式 : public Form<QDialog> {
public:
    // Edits the formula of line `code` of the structure whose lines are `lines`.
    frm设置工资公式(const std::vector<PayItemDef>& lines, const std::vector<FormulaItemName>& names, const QString& code,
               const QString& title, const QString& stored, QWidget* parent = nullptr);
    // The stored form once 确定 was pressed and the check passed.
    const QString& result() const { return result_; }
    bool ToText1();

    QLabel* Label1_0 = nullptr;
    QPlainTextEdit* Text2 = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QListWidget *List1 = nullptr, *List2 = nullptr;
    QComboBox* Combo1 = nullptr;
    QPushButton* CmdFormula[28] = {};
    QPushButton *Command1 = nullptr, *Command2 = nullptr;
    QPushButton* cmdSave[4] = {};

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void 公式转换();
    void insert(const QString& text);
    QString textBeforeCaretOnLine() const;
    void parameterChosen();
    std::vector<PayItemDef> lines_;
    std::vector<FormulaItemName> names_;
    QString code_;
    QString result_;
    FormulaEngine engine_;
};
