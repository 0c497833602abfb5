// frm员工入岗: first posting, transfer, part-time posting and main-post change of one employee, and the
// panel that splits his personnel cost over his posts. Opened modal from the staff browser.
#pragma once

#include "movements/CostSharing.h"
#include "shell/screens/Form.h"
#include "staff/StaffBrowserLink.h"

#include <QDialog>
#include <QString>

#include <vector>

class FlexGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class frm员工入岗 : public Form<QDialog> {
public:
    explicit frm员工入岗(QWidget* parent = nullptr);

    // Takes the employee and the post the browser lists him under, then activates.
    void Open(const PostingRequest& request);
    void Form_Activate();

    QString StaffNo;  // 工号 of the employee

    // Lists the open posts; remembers the main one and the one of the form's post.
    void 获取兼职岗位();
    // Whether the chosen free post is already held by the employee.
    bool 已经保存();
    QString GetName(const QString& staffNo);

private:
    void buildUi();
    void 加载部门树();
    void nodeClicked(QTreeWidgetItem* node);
    // The chosen department's free posts, none chosen.
    void fillFreePosts();
    // The chosen free post's code and department, as its tip and in the status bar.
    void showChosenPost();
    void showTransferBoxes(bool visible);
    void option1Clicked();
    void option2Clicked();
    void cmdSave_Click();
    void Command4_Click();
    void list1Clicked();
    bool isTransferMode() const;
    void tellBrowserRemoved();
    void tellBrowserChanged();

    // Cost sharing panel.
    void Command3_Click();
    void costGridClicked();
    int costKey(int key);
    void showCostTotal();
    void Command1_Click();

    qint64 recordId_ = 0;
    QString formPost_;       // the form's Tag: the post the browser listed him under
    QString MainPostCode;
    qint64 CurrentAssignmentId = 0;
    std::vector<QString> costPosts_;  // per cost row: post code
    std::vector<QString> costDepts_;  // per cost row: department code
    CostShares costOpened_;           // the split and posts the grid was filled from

    QLineEdit* txtNumber = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QDateEdit* dtpIn = nullptr;
    QLineEdit* txtBM = nullptr;
    QToolButton* comOK = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLineEdit* txtRGSM = nullptr;
    QPlainTextEdit* txtMemo = nullptr;
    QListWidget* List1 = nullptr;
    QLabel* Label3 = nullptr;
    QCheckBox* Check1 = nullptr;
    QCheckBox* Check2 = nullptr;
    QCheckBox* Check3 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label1[11] = {};
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdExit = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command3 = nullptr;

    QFrame* Picture1 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
};

void RegisterPostingScreen();
