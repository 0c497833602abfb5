// The pay panel (Picture3) and the history panel (Picture4) of the payroll clerk's screen
// frm员工工资福利待遇设定, opened for one roster membership. The roster screen hosts them through
// RosterMembershipHost; they read nothing of its controls.
#pragma once

#include "payroll/CardSettings.h"
#include "payroll/PayItems.h"
#include "payroll/screens/RosterSettingBoxes.h"
#include "shell/screens/Form.h"

#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class FlexGrid;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The membership the panels are opened for: its 对应ID and its employee.
struct RosterMembership {
    qint64 id = 0;
    QString staffNo;
    QString name;
};

// What the roster offers the panels: its current membership, moving to the previous or next one
// ("上一个"/"下一个"; false when there is none), and a call after each save of the membership.
class RosterMembershipHost {
public:
    virtual ~RosterMembershipHost() = default;
    virtual RosterMembership CurrentMembership() = 0;
    virtual bool MovePrevious() = 0;
    virtual bool MoveNext() = 0;
    virtual void MembershipSaved(qint64 membershipId) = 0;
};

// The key filter of amount boxes: the key code to let through, or 0 (after its message) for a refused
// key. currentText is the box's whole text.
int GetKeyascii(int keyAscii, const QString& currentText);

class PayHistoryPanel;

inline const QString kReopenPayQuestion = QStringLiteral("工资福利待遇有未保存的修改，重新打开将放弃这些修改，是否继续？");

// Picture3: the membership's current pay items with an editor for the chosen one, and its card,
// transfer and tax settings (Frame6).
class EmployeePayPanel : public Form<> {
public:
    EmployeePayPanel(RosterMembershipHost& host, QWidget* parent = nullptr);

    // Opens the panel for the host's current membership (the roster's details button).
    void Command5_Click();
    // Fills the card fields and the item grid for the membership; clears the editors.
    void 员工工资明细();
    // Checks the editors for the chosen row; false after its message.
    bool 数据核对();

    // The history panel that Command36 opens; created beside this panel when the host sets none.
    PayHistoryPanel* historyPanel = nullptr;

    QLabel* Label2 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    QWidget* Picture12 = nullptr;
    QLineEdit* Text2[4] = {};              // item, amount, month, pay day: "Text2_0".."Text2_3"
    QPlainTextEdit* formulaBox = nullptr;  // "Text2_4"
    QPlainTextEdit* remarkBox = nullptr;   // "Text2_5"
    QLabel* Image3[5] = {};
    QCheckBox* Check2 = nullptr;
    QCheckBox* Check18 = nullptr;
    QPushButton* Command4[2] = {};
    QPushButton* Command23 = nullptr;
    QPushButton* Command36 = nullptr;
    QPushButton* Command28[2] = {};
    QListWidget* List7 = nullptr;
    QGroupBox* Frame6 = nullptr;
    QPushButton* Command22 = nullptr;

    const RosterMembership& membership() const { return membership_; }
    // True when the panel holds no typing a reload would drop, or the clerk lets it go.
    bool MayDropTyping();

private:
    void gridClicked();
    void check2Toggled(bool ticked);
    void save();
    void saveCard();
    void toggleHistoryList();
    void openHistoryPanel();
    void move(bool next);
    void openCurrent();
    QString itemValues() const;
    void keepTyped();
    void clearEditors();
    int chosenGridRow() const;
    void showRow(int r, const PayItemRow& row, const QString& amountText);
    PayItemRow shownItem(qint64 id) const;  // the row as the grid shows it

    RosterMembershipHost& host_;
    RosterMembership membership_;
    qint64 chosenId_ = 0;  // the row the editors act on; 0 until a row is chosen
    std::map<qint64, PayItemRow> shownItems_;  // the grid's rows as read: the versions a save goes over
    CardSettings shownCard_;                   // the card boxes as read
    QString shownItemValues_;                   // the item editors as loaded or saved
    CardSettings shownCardTyped_;               // the card boxes as loaded or saved
    std::unique_ptr<RosterSettingBoxes> cardBoxes_;  // Frame6's boxes: the roster row's settings
};

// Picture4: the employee's posts, his memberships with their structures in every payslip type, and the
// salary adjustment record of his contract-agreed items.
class PayHistoryPanel : public Form<> {
public:
    explicit PayHistoryPanel(QWidget* parent = nullptr);

    // Fills the three grids for the membership's employee, titles and shows the panel.
    void Open(const RosterMembership& membership);
    void 岗位列表();
    void 工资结构变动();
    void ShowSalaryAdjustmentRecord();

    QLabel* Label3 = nullptr;
    QLabel *Label4 = nullptr, *Label6 = nullptr, *Label5 = nullptr;
    FlexGrid* MSFlexGrid8 = nullptr;
    FlexGrid* MSFlexGrid9 = nullptr;
    FlexGrid* MSFlexGrid10 = nullptr;
    QCheckBox* Check19 = nullptr;
    QPushButton* Command35 = nullptr;

    // The memberships whose record is shown.
    std::vector<qint64> HistoryAssignmentIds;

private:
    void fillMemberships(const QString& postCode);
    void postClicked();
    void membershipClicked();

    RosterMembership membership_;
};
