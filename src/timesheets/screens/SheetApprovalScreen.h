// frm考勤表审批: the approver's screen. The post's waiting and decided sheets of a year in a tree, the
// chosen sheet read-only with its totals line, the matching overview of its days with the day panel, the
// drill-down of a sheet cell, the slip, leave and attachment views, and the agree and refuse buttons.
#pragma once

#include "timesheets/SheetApproval.h"
#include "timesheets/SheetModel.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Form.h"

#include <QWidget>

#include <map>
#include <optional>

class FlexGrid;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// Registers the menu item 考勤表审批 and the clerk's submission button (Command10 of frm考勤表).
void RegisterSheetApprovalScreens();
void RegisterSheetSubmission();

class frm考勤表审批 : public Form<>, public ActivatedScreen {
public:
    explicit frm考勤表审批(QWidget* parent = nullptr);
    ~frm考勤表审批() override;
    void Form_Activate() override;

    // LoadApproverSheetTree: the tree of the year in Text5.
    void LoadApproverSheetTree();
    // The year choice: the tree of that year, the screen reset.
    void chooseYear(int year);
    // Opens the sheet of a node (a root node only resets the screen).
    void TreeView1_NodeClick(QTreeWidgetItem* node);
    // The node of a sheet under the root "DSP" or "YSP"; nullptr when absent.
    QTreeWidgetItem* sheetNode(const QString& root, qint64 sheetId) const;

    void Command4_Click();  // the matching overview on or off
    void Command5_Click();  // export of the sheet grid
    void Command7_Click();  // the approval panel
    void Command1_Click();  // agree
    void Command2_Click();  // refuse
    void MSFlexGrid1_Click();  // drill-down of an item cell
    void MSFlexGrid2_Click();  // the day panel of a matching cell
    void MSFlexGrid6_Click();  // an item row of the day panel
    void Label7_Click(int index);
    void Image3_Click(int index);

    // 审批情况列表 of the open sheet.
    void 审批情况列表(const QString& sheetNumber);
    // 考勤情况: the day panel for an employee and day.
    void 考勤情况(const QString& staffNo, const QDate& day);

    const std::optional<StoredSheet>& openSheet() const { return open_; }
    const AttendanceSheet& sheet() const { return sheet_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutBody();
    void buildTopBar();
    void buildPanels();
    QFrame* makePanel(const char* name, const QString& title, int closeIndex, int w, int h);
    QLabel* link(QWidget* parent, int index, const QString& text);
    void resetSheet();
    void readSheet();
    void buildOverview();
    void placeCentred(QFrame* panel);
    void placeOnDayPanel(QFrame* panel, bool bottomAligned);
    void markSheetLine(int row);
    int sheetLineOfStaff(const QString& staffNo) const;
    QString sheetGridStaff() const;
    QString matchingStaff() const;
    void showPunches();
    void fillIssuedSlips();
    void fillOffsets();
    void fillSlipsOfNumbers(const QString& numbers);
    void fillSlipForm(const QString& number);
    void fillPublicLeave();
    void fillPeriodAttachments();
    void fillDayAttachments();
    void openAttachment(FlexGrid* grid, int nameCol);
    void decide(bool agreed);

    std::optional<StoredSheet> open_;
    AttendanceSheet sheet_;
    int firstItemCol_ = 10;  // 14 for an hours sheet, whose hour figures come first
    QString openNodeRoot_;
    qint64 dayResultId_ = 0;  // Text2's tag
    QDate openDay_;

    QFrame* Picture1_0 = nullptr;
    QLineEdit* Text5 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command8 = nullptr;
    QListWidget* List1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QFrame* Picture6 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QWidget* body_ = nullptr;

    QFrame* Picture9 = nullptr;   // approval
    QLabel* Label1_0 = nullptr;
    QLabel* Label1_1 = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    FlexGrid* MSFlexGrid3 = nullptr;

    QLabel* Picture2 = nullptr;   // the cell marker
    QFrame* Picture4 = nullptr;   // drill-down
    FlexGrid* MSFlexGrid5 = nullptr;

    QFrame* Picture5 = nullptr;   // day panel
    QLabel* Label1_10 = nullptr;
    QLabel* Label1_19 = nullptr;
    QLabel* Label1_20 = nullptr;
    QLabel* Label1_21 = nullptr;
    QLabel* Label1_22 = nullptr;
    FlexGrid* MSFlexGrid6 = nullptr;
    FlexGrid* MSFlexGrid4 = nullptr;
    QPlainTextEdit* Text2 = nullptr;
    FlexGrid* MSFlexGrid9 = nullptr;
    QLabel* Picture3 = nullptr;   // the day-cell frame

    QFrame* Picture7 = nullptr;   // attachments of the period
    FlexGrid* MSFlexGrid10 = nullptr;
    QFrame* Picture10 = nullptr;  // slips issued
    FlexGrid* MSFlexGrid11 = nullptr;
    QFrame* Picture11 = nullptr;  // slips offset in the period
    FlexGrid* MSFlexGrid12 = nullptr;
    QLabel* Label1_9 = nullptr;
    QLabel* Label1_27 = nullptr;
    QFrame* Picture12 = nullptr;  // slips of an offset item
    FlexGrid* MSFlexGrid7 = nullptr;
    QLabel* Label1_23 = nullptr;
    QFrame* Picture8 = nullptr;   // one slip
    std::map<int, QLabel*> Label8;
    QPlainTextEdit* Text7 = nullptr;
    QFrame* Picture14 = nullptr;  // public leave
    FlexGrid* MSFlexGrid8 = nullptr;
    QLabel* Label1_45 = nullptr;
    QLabel* Label1_46 = nullptr;
    QLabel* Label1_47 = nullptr;

    std::map<int, QLabel*> Label7;
    std::map<int, QFrame*> closeTargets_;
};
