// The attendance capture screens: the clock's settings and commands, the punch download and upload, the
// card issue, the card list sent to a clock, the clock-record import and the weekly register.
#pragma once

#include "attendance/CardIssue.h"
#include "attendance/ClockCapture.h"
#include "attendance/ClockImport.h"
#include "attendance/WeeklyRegister.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Form.h"

#include <QWidget>

#include <memory>

// Asked on the card issue screen when a grid row is clicked while the card number box differs from
// the number listed for the chosen employee. Answering no keeps both the choice and the typed
// number.
inline const QString kReopenCardQuestion = QStringLiteral("考勤卡有未保存的修改，重新打开将放弃这些修改，是否继续？");
#include <optional>

// Declarations are enough here because the screens hold these types by pointer; a source that
// calls into one needs its own include.
class FlexGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class ClockRecordModel;

// Registers the screens' opening procedures: the hidden items 考勤数据读取 and 考勤记录, and the four
// screens no item opens, under their own names.
void RegisterCaptureScreens();

// The opening procedure is registered under the class name written as text, which does not follow
// a rename of the class. The class has no Q_OBJECT, and its _Click methods are ordinary member
// functions that have to be connected or called explicitly.
class frm考勤机设置 : public Form<>, public ActivatedScreen {
public:
    explicit frm考勤机设置(QWidget* parent = nullptr);
    ~frm考勤机设置() override;
    void Form_Activate() override;
    // Gives outside code read access; the flag starts false and can be changed by the class alone.
    bool linked() const { return linked_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    bool requireLink();
    int machine() const;
    void setLinked(bool on);
    void status(const QString& text);

    bool linked_ = false;
    QComboBox* Combo1 = nullptr;
    QComboBox* Combo2 = nullptr;
    QComboBox* Combo3 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command7 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
};

class frm考勤机数据处理 : public Form<>, public ActivatedScreen {
public:
    explicit frm考勤机数据处理(QWidget* parent = nullptr);
    ~frm考勤机数据处理() override;
    void Form_Activate() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void listPending();
    void addRow(const BufferedPunch& p);
    void showCount();
    void status(const QString& text);

    // Empty until clock settings are stored in it, so it has to be tested before it is
    // dereferenced.
    std::optional<ClockParameters> params_;
    FlexGrid* MSFlexGrid1 = nullptr;
    QLabel* Label1_1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
};

// Works in three steps: a department click or a search fills the grid, a click on a row chooses
// the employee, and Command2 issues the number in Text2 to that employee from the day in
// DTPicker1. chosenRow_ links the steps, and a new listing resets it.
class frm考勤卡发放 : public Form<>, public ActivatedScreen {
public:
    explicit frm考勤卡发放(QWidget* parent = nullptr);
    ~frm考勤卡发放() override;
    void Form_Activate() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void Form_Load();
    void TreeView1_NodeClick(QTreeWidgetItem* node);
    void Command4_Click();
    // Serves both the tree and the search, so that the choice, the issue button and the caption
    // are reset with either kind of listing.
    void fillList(const std::vector<CardIssueRow>& rows);
    void MSFlexGrid1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command6_Click();

    // The card reader's COM number, one more than Combo1's index, with 0 for none. It changes on
    // load and after a successful save, not while the user merely picks in Combo1.
    int port_ = 0;
    // A row number and not an employee ID, so it fits the present listing only. The ID is read
    // from the row's hidden column 6 when the card is issued.
    int chosenRow_ = 0;  // the clicked data row, 0 until a row is clicked after a listing
    QTreeWidget* TreeView1 = nullptr;
    QComboBox* Combo6 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command4 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    // Compared with column 5 of the chosen row to tell whether a number is waiting to be issued.
    QLineEdit* Text2 = nullptr;
    QDateEdit* DTPicker1 = nullptr;  // the card's first day
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command5 = nullptr;
    // Shown when no port is set and on request through Command5; a successful save or Command7
    // hides it.
    QGroupBox* Frame2 = nullptr;
    QComboBox* Combo1 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command7 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
};

// Command1 lists the card holders of the ticked departments, and Command2 sends that listing to
// the clock. Ticks changed in between do not affect what is sent until Command1 is pressed again.
class Frm考勤机考勤卡数据导入 : public Form<>, public ActivatedScreen {
public:
    explicit Frm考勤机考勤卡数据导入(QWidget* parent = nullptr);
    void Form_Activate() override;

private:
    void Form_Load();
    void Command1_Click();
    void Command2_Click();

    // Read once in Form_Load. It stays empty when the device databases cannot be opened, the read
    // fails or nothing is set, and Command2_Click then sends nothing.
    std::optional<ClockParameters> params_;
    // The listing that Command2_Click sends; the grid only displays it. It is replaced after a
    // successful query, so a failed one leaves the former listing in place both here and in the
    // grid.
    std::vector<CardHolderRow> rows_;
    QTreeWidget* TreeView1 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
};

class Frm考勤数据读取 : public Form<>, public ActivatedScreen {
public:
    explicit Frm考勤数据读取(QWidget* parent = nullptr);
    ~Frm考勤数据读取() override;
    void Form_Activate() override;
    void loadKQLX();
    // Hands out a reference, so a caller must not use it beyond the life of the list it refers to.
    const std::vector<ReadCode>& ReadCodes() const;

private:
    void Form_Load();
    void Combo1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command5_Click();
    void Command3_Click();
    void status(const QString& text);

    bool hrRight_ = false;
    QString file_;
    // Owned by the screen and null until records are stored here. The raw model_ pointer below
    // carries no ownership of its own.
    std::unique_ptr<ClockRecords> records_;
    ClockRecordModel* model_ = nullptr;
    QComboBox* Combo1 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QDateTimeEdit* DTPicker1 = nullptr;
    QDateTimeEdit* DTPicker2 = nullptr;
    QGroupBox* Frame4 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QTableView* MSFlexGrid1 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
};

// Shows one week, its seven day columns numbered 3 to 9. Column 0 can therefore stand for none in
// selectedColumn_ and dirtyColumn_.
class frm考勤明细登记 : public Form<>, public ActivatedScreen {
public:
    explicit frm考勤明细登记(QWidget* parent = nullptr);
    void Form_Activate() override;
    bool 获取考勤ID();
    // Returns 0 until unitId_ has been set.
    qint64 RegisterGroupId() const { return unitId_; }
    // With dirtyColumn_ at 5, the third day column, this is true; the marked column in
    // selectedColumn_ plays no part.
    bool columnDirty() const { return dirtyColumn_ != 0; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Form_Load();
    void chooseDepartment(const QString& code, const QString& text);
    // Lays the column marker into the heading of the selected column, its right and bottom edges on the
    // heading cell's.
    void placeMarker();
    void BuildWeekColumns();
    void LoadWeekEntries();
    void showDay(int row, int col);
    void MSFlexGrid1_Click();
    void MSFlexGrid1_DblClick();
    void MSFlexGrid4_Click();
    void Command6_Click();
    void Command4_Click();
    void Command7_Click();
    void Command2_Click();
    void DTPicker1_Change();
    void applyUniform(bool teams);
    void loadCategoryCandidates();
    void TreeView2_NodeClick(QTreeWidgetItem* node);
    bool dropChanges();
    // Entries added or removed in the open cell editor and not yet taken into the grid (确定).
    bool editorHoldsTyping() const;
    void closeEditor();
    QDate dayOf(int col) const;
    const RegisterItem* chosenItem(QComboBox* box) const;

    qint64 unitId_ = 0;
    QString deptCode_;
    QDate weekStart_;
    int selectedColumn_ = 0;  // the day column (3-9) marked, 0 for none
    // A single number, so unsaved changes can be tracked for one day column at a time.
    int dirtyColumn_ = 0;     // the day column holding unsaved changes, 0 for none
    int editRow_ = 0;
    int editCol_ = 0;
    std::vector<RegisterItem> items_;
    // Held apart from loaded_, so that changing these rows leaves the week as read untouched for
    // the save.
    std::vector<RegisterEmployee> rows_;
    std::vector<RegisterEmployee> loaded_;  // the week as read: what a day's save goes over
    std::vector<HandEntry> editing_;

    QLineEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QDateEdit* DTPicker1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command16 = nullptr;
    QLabel* Picture1 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QFrame* Picture5 = nullptr;
    FlexGrid* MSFlexGrid4 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLabel* Label6_1 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command7 = nullptr;
    QFrame* Picture2 = nullptr;
    QListWidget* List7 = nullptr;
    QCheckBox* Check1 = nullptr;
    QPushButton* Command14 = nullptr;
    QListWidget* List1 = nullptr;
    QListWidget* List2 = nullptr;
    QLabel* Label19 = nullptr;
    QComboBox* Combo2 = nullptr;
    QLineEdit* Text4 = nullptr;
    QLineEdit* Text5 = nullptr;
    QLabel* Label12 = nullptr;
    QPushButton* Command8 = nullptr;
    QFrame* Picture3 = nullptr;
    QTreeWidget* TreeView2 = nullptr;
    QListWidget* List3 = nullptr;
    QListWidget* List4 = nullptr;
    QLabel* Label18 = nullptr;
    QComboBox* Combo3 = nullptr;
    QLineEdit* Text7 = nullptr;
    QLineEdit* Text6 = nullptr;
    QLabel* Label17 = nullptr;
    QPushButton* Command18 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
};
