// frm员工离岗: an employee leaves one of his posts; while he holds several, his main post is moved to
// another post first (主要岗位调整). Opened from the staff browser, not modal.
#pragma once

#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Form.h"

#include "staff/StaffBrowserLink.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

class frm员工离岗 : public Form<>, public ActivatedScreen {
public:
    explicit frm员工离岗(QWidget* parent = nullptr);

    // Takes the employee and the post from the browser's row and lists his open posts; false when he
    // holds none (he was told so and the form closed).
    bool Open(const LeavePostRequest& request);
    void Form_Activate() override;

    bool 列出员工岗位();
    QString GetName(const QString& postCode);

protected:

private:
    void buildUi();
    void Command1_Click();
    void comSave_Click();

    qint64 recordId_ = 0;
    QString staffNo_;  // from the browser's request, never read back from txtName
    int leavingRow_ = -1;  // list position of the post to be left

    QLineEdit* txtName = nullptr;
    QLineEdit* txtLG = nullptr;
    QListWidget* List1 = nullptr;
    QPushButton* Command1 = nullptr;
    QCheckBox* Check1 = nullptr;
    QCheckBox* Check2 = nullptr;
    QDateEdit* DTPicker2 = nullptr;
    QPlainTextEdit* txtMeno = nullptr;
    QPushButton* comSave = nullptr;
    QPushButton* cmdExit = nullptr;
    QStatusBar* StatusBar1 = nullptr;
};

void RegisterLeavePostScreen();
