// The contract screen of one employee (frm员工合同信息) and the approver's contract in-box
// (frm员工合同信息审批).
#pragma once

#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Form.h"

#include "contracts/Contracts.h"
#include "staff/StaffBrowserLink.h"

#include <QWidget>

inline const QString kReopenContractQuestion = QStringLiteral("合同有未保存的修改，重新打开将放弃这些修改，是否继续？");

class FlexGrid;
class QCalendarWidget;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

class frm员工合同信息 : public Form<>, public ActivatedScreen {
public:
    explicit frm员工合同信息(QWidget* parent = nullptr);

    // Shows the employee's contracts; the contract in force is loaded.
    void Open(const ContractRequest& request);
    void Form_Activate() override;

    void 附件列表(qint64 contractId);
    void 审批列表(qint64 contractId);
    void 未设置处理();
    static QString 文件名(const QString& path);

    qint64 loadedContractId() const { return contractId_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Form_Load();
    void 刷新合同列表(qint64 showId);
    void MSFlexGrid1_Click();
    void loadContract(const Contract& c);
    void applyStatus(const Contract& c);
    void comAdd_Click();
    void Command1_Click();
    void Command2_Click();
    void Command6_Click();
    void Command7_Click();
    void Command19_Click();
    void addAttachment(const QString& kind);
    void Command8_Click();
    void MSFlexGrid3_Click();
    void Text1_GotFocus(int index);
    void Command13_Click();
    void MonthView1_DateClick(const QDate& date);
    void List1_Click();
    bool newMode() const;
    void setNewMode(bool on);
    void tellBrowser();
    QString box(int index) const;

    ContractRequest request_;
    qint64 contractId_ = 0;  // the loaded contract, 0 when none
    Contract loaded_;        // as loaded: the terms a save goes over
    int dateBox_ = 0;        // the date box the calendar serves
    bool dirty_ = false;

    QLineEdit* Text1_[16] = {};
    QPlainTextEdit* Text1_7 = nullptr;
    QLabel* Label1_11 = nullptr;
    QListWidget* List1 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    FlexGrid* MSFlexGrid3 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QWidget* Picture10 = nullptr;
    QPushButton* comAdd = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command8 = nullptr;
    QPushButton* Command11 = nullptr;
    QPushButton* Command13 = nullptr;
    QPushButton* Command19 = nullptr;
    QPushButton* Command27 = nullptr;
    QLineEdit* Text2 = nullptr;
    QCalendarWidget* MonthView1 = nullptr;
};

class frm员工合同信息审批 : public Form<> {
public:
    explicit frm员工合同信息审批(QWidget* parent = nullptr);

    bool 确定可以审批();
    void LoadPendingContracts();
    void ShowApprovalSteps(qint64 contractId);
    void ClearContractDisplay();
    void 附件列表(qint64 contractId);

private:
    void Form_Load();
    void TreeView2_NodeClick(QTreeWidgetItem* node);
    void Command6_Click();
    void Command7_Click();
    void Command5_Click();
    void Command4_Click();
    void Command1_Click();
    using ContractDecision = void (*)(Database&, qint64, const Approver&, const QString&, const QDateTime&);
    // Records the decision on the selected contract, then drops it from the tree and tells the browser.
    void decide(qint64 id, const QString& opinion, ContractDecision decision);
    void removeDecidedNode();
    void setActions(bool enabled);
    qint64 selectedId() const;
    void tellBrowser(const QString& staffNo);

    QTreeWidget* TreeView2 = nullptr;
    QLineEdit* Text1_[11] = {};
    QPlainTextEdit* Text1_7 = nullptr;
    QLineEdit* Text22 = nullptr;
    QPlainTextEdit* Text23 = nullptr;
    QString shownOpinion_;  // the post's opinion as shown with the contract: saves go over it only
    FlexGrid* MSFlexGrid1 = nullptr;
    FlexGrid* MSFlexGrid3 = nullptr;
    QWidget* Picture7 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command8 = nullptr;
    QPushButton* Command27 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
};

// Lists a contract's attachments into the attachment grid of either screen (row data = the attachment's ID).
void FillAttachmentGrid(FlexGrid* grid, const std::vector<Attachment>& rows);
// Opens the attachment of the grid's current row when its "查看" cell is the current cell.
void OpenAttachmentOfGrid(FlexGrid* grid);
