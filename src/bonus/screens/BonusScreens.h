// The screens of bonus and allowance forms: the forms screen with its editor, the lines editor and the
// submission dialog it opens, and the approvers' desk.
#pragma once

#include "bonus/BonusForms.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Form.h"

#include <QDialog>
#include <QWidget>

#include <array>

class FlexGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

inline const QString kReopenFormQuestion = QStringLiteral("表单有未保存的修改，重新打开将放弃这些修改，是否继续？");
inline const QString kReopenOpinionQuestion = QStringLiteral("审批意见有未保存的修改，重新打开将放弃这些修改，是否继续？");
inline const QString kCloseLinesQuestion = QStringLiteral("奖金清单有未保存的修改，关闭将放弃这些修改，是否继续？");

// What the lines editor and the submission dialog may ask of, and tell, the screen that opened them.
class BonusFormHost {
public:
    virtual ~BonusFormHost() = default;
    virtual QString formNumber() const = 0;
    virtual QString formItem() const = 0;       // the pay item code chosen in the editor
    virtual QString formTaxMethod() const = 0;  // empty when none is chosen
    virtual void setFormTotals(const Bonus::FormTotals& totals) = 0;
    // After a submission: the first step's text for the trail.
    virtual void formSubmitted(const QString& firstStep) = 0;
};

class frm奖金补贴处理 : public Form<>, public ActivatedScreen, public BonusFormHost {
public:
    explicit frm奖金补贴处理(QWidget* parent = nullptr);
    void Form_Activate() override;

    void 刷新();
    void 清空输入框();
    void 审批情况();
    void 财务科目列表();
    QString 项目名称(const QString& code) const;
    QString 预算部门名称(const QString& code) const;

    QString formNumber() const override { return number_; }
    QString formItem() const override;
    QString formTaxMethod() const override;
    void setFormTotals(const Bonus::FormTotals& totals) override;
    void formSubmitted(const QString& firstStep) override;

    std::array<QRadioButton*, 6> Option2{};
    std::array<QLineEdit*, 2> Text11{};
    QPushButton *Command10 = nullptr, *Command11 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    FlexGrid* MSFlexGrid3 = nullptr;
    QLineEdit *Text1 = nullptr, *Text2 = nullptr, *Text3 = nullptr, *Text4 = nullptr, *Text5 = nullptr,
              *Text6 = nullptr, *Text7 = nullptr, *Text9 = nullptr, *Text10 = nullptr;
    QPlainTextEdit* Text8 = nullptr;
    QComboBox* Combo1 = nullptr;
    std::array<QRadioButton*, 4> Option1{};
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *Command4 = nullptr,
                *Command5 = nullptr, *Command6 = nullptr, *Command7 = nullptr, *Command8 = nullptr,
                *Command9 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QTreeWidget* TreeView2 = nullptr;

private:
    void buildUi();
    void rowChosen();
    void showRow();
    void showForm(const Bonus::FormRow& form);
    void writeListRow(int row, const Bonus::FormRow& form);
    void setButtonsFor(Bonus::FormState state);
    void budgetOptionChosen(int index);
    void newOrCancel();
    void save();
    void submit();
    void openLines();
    void payOut();
    void itemChosen();
    void departmentChosen(QTreeWidgetItem* node);
    void accountChosen(QTreeWidgetItem* node);
    Bonus::HeaderFields editorFields() const;
    QString stateCell() const;
    void refreshListRow();  // the list row of the form in the editor, as stored
    // The header as typed, and as last shown or saved: another form, a new one or the list read again over
    // a difference asks first.
    QString typedHeader() const;
    bool mayDropTypedHeader();
    QString shownHeader_;

    QString number_;      // the number of the form shown; empty for a new one
    qint64 formId_ = 0;
    Bonus::FormRow shown_;  // the form as shown: the header a save goes over
    bool activated_ = false;
};

// The lines of one form; read-only is a parameter. host is the forms screen, or nullptr (the desk).
class frm奖金清单 : public Form<QDialog> {
public:
    frm奖金清单(BonusFormHost* host, const QString& number, const QString& title, bool readOnly,
              QWidget* parent = nullptr);

    void 列表(const QString& number);
    void 员工列表(const QString& dept);
    void 选择全部();

    FlexGrid* MSFlexGrid1 = nullptr;
    QWidget* Picture1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    QCheckBox *Check1 = nullptr, *Check2 = nullptr, *Check3 = nullptr;
    std::array<QLineEdit*, 4> Text1{};  // 0 amount, 1 employee, 2 total, 3 count
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *Command4 = nullptr,
                *Command5 = nullptr, *Command6 = nullptr, *Command7 = nullptr, *Command9 = nullptr;
    std::array<QPushButton*, 2> Command8{};

    // Closing (关闭, Esc, the window's own close) over lines added or changed and not saved asks first.
    void reject() override;

private:
    struct Line {
        qint64 id = 0;
        QString dept, post, staffNo;
        bool main = false;
        double amount = 0;
        bool changed = false;
    };
    void buildUi();
    void showPanel(bool addMode);
    bool addMode() const;
    void choose();
    void appendLine(const Line& line, const QString& deptText, const Bonus::Holder& holder, const QString& amountText);
    void fillLineRow(int row, const Line& line, const QString& deptText, const QString& postText,
                     const QString& holderText, const QString& amountText);
    void modify();
    void move(int step);
    void closePanel();
    void deleteLine();
    void save();
    void exportWorkbook();
    void renumber();
    void recomputeTotals();
    bool hasUnsavedLines() const;
    void holderClicked();
    QString chosenDepartment() const;

    BonusFormHost* host_;
    QString number_, title_;
    bool readOnly_;
    std::vector<Line> lines_;              // per grid line, rows 1..n
    std::vector<Bonus::StoredLine> opened_;  // the stored lines as last read: the version a save goes over
    std::vector<Bonus::Holder> holders_;   // per holder-list row
    int chosenHolder_ = -1;                // the holder row the employee box shows; -1 when none
    QString holderDept_;                   // the department the holder list shows
};

// Composes the route of one form and submits it.
class frm奖金及补贴单提交处理 : public Form<QDialog> {
public:
    explicit frm奖金及补贴单提交处理(BonusFormHost& host, QWidget* parent = nullptr);
    void 员工列表(const QString& dept);

    QTreeWidget* TreeView1 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *Command6 = nullptr;
    std::array<QPushButton*, 2> Command8{};

private:
    struct Step {
        QString dept, deptText, post, postText, holderText;
    };
    void choose();
    void remove();
    void move(int step);
    void submit();
    void showRoute(int current);

    BonusFormHost& host_;
    std::vector<Bonus::Holder> holders_;
    QString holderDept_, holderDeptText_;
    std::vector<Step> route_;
};

class frm奖金及补贴单审批 : public Form<>, public ActivatedScreen {
public:
    explicit frm奖金及补贴单审批(QWidget* parent = nullptr);
    void Form_Activate() override;
    void 清空输入框();
    void 审批情况列表(const QString& number);

    QTreeWidget* TreeView1 = nullptr;
    QLineEdit *Text1 = nullptr, *Text2 = nullptr, *Text3 = nullptr, *Text4 = nullptr, *Text5 = nullptr,
              *Text6 = nullptr, *Text7 = nullptr, *Text9 = nullptr, *Text10 = nullptr;
    QPlainTextEdit *Text8 = nullptr, *Text11 = nullptr;
    QLabel* Label1 = nullptr;  // the budget text
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *Command4 = nullptr,
                *Command5 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;

private:
    void loadInbox();
    void nodeClicked(QTreeWidgetItem* node);
    void showNode(QTreeWidgetItem* node);
    void LoadBonusFormFields(const QString& number);
    void decide(int kind);
    void viewLines();

    QString number_;  // the form under decision, from its node
    QString title_;
};

void RegisterBonusScreens();
