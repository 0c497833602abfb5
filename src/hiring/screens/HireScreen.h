// frm员工录用信息: the new-hire screen, opened from the staff browser (新员工录用, and 修改 of its pending
// list). It enters a staged hire with its post, sub-records and photo, saves it, and submits it for
// approval; reopened on a staged record change it edits that change's data only.
#pragma once

#include "platform/Database.h"
#include "shell/screens/Form.h"
#include "staff/StaffBrowserLink.h"
#include "staff/screens/record_form.h"

#include <QByteArray>
#include <QWidget>

#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class QToolButton;
class SubRecordTab;

class frm员工录用信息 : public Form<> {
public:
    explicit frm员工录用信息(QWidget* parent = nullptr);

    // Opens the screen as the browser asks: a new hire, or the staged item with its ID. The browser's
    // node gives a new hire its department. Reopening the item being edited keeps what is typed; another
    // item is shown only when the user gives up unsaved input.
    void Open(const HireEntryRequest& request, const BrowserNode& node);

    // The screen's mode: "人事新增", "部门新增", "人事修改" or "部门修改".
    QString mode() const;
    qint64 stagedId() const { return stagedId_; }
    QString provisionalNumber() const { return number_; }
    bool returnedForRevision() const { return returnedForRevision_; }
    bool hasUnsavedInput() const { return dirty_; }

    // Empties every box, list choice and check box, and the sub-record lists; shows page 0.
    void ClearControl();
    // 证件号码非法 of the chosen document type (the default rule while none is chosen).
    bool 证件号码非法(const QString& number) const;
    // 身份证核对: 0 nobody, 1 a former employee (labels filled), 2 still employed (told).
    int 身份证核对();

    // What the page holds now, by column.
    StaffRecord::RecordFields pageFields() const;

private:
    void buildUi();
    QWidget* buildPage();
    void buildTabs();
    void connectHandlers();

    void startNewHire();
    void loadItem(qint64 id);
    void showFields(StaffRecord::RecordFields fields);
    void showSubRecords();
    void updateButtons();
    void setDirty(bool dirty);
    bool confirmDiscard();

    void save();
    bool checkPage();
    void submit();
    void lookUpEarlierEmployment();
    void fillEarlierEmployment(const QString& name, const QString& entry, const QString& left, const QString& reason,
                               const QString& category);

    void choosePhoto();
    void storePhoto();
    void deletePhoto();

    // Controls named as the screen's design names them.
    QTabWidget* SSTab1 = nullptr;
    QScrollArea* Picture8 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QPushButton* comImage[3] = {};
    QPushButton* Command1 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command20 = nullptr;
    QPushButton* Command21 = nullptr;
    QPushButton* Command22 = nullptr;
    QPushButton* Command23 = nullptr;
    QToolButton* Picture1 = nullptr;
    QFrame* Picture7 = nullptr;
    QLabel* Label1[5] = {};  // Label1_27 .. Label1_31 of the look-up panel
    RecordForm form_;  // the record page (Picture9)
    std::vector<std::pair<int, SubRecordTab*>> lists_;  // page and list

    bool byHr_ = false;
    bool opened_ = false;
    qint64 stagedId_ = 0;        // 员工档案Temp.ID; 0 until the first save
    SqlRow loaded_;              // the row as loaded or last saved: the version a save goes over
    QString number_;             // the stored 工号 (provisional number of a hire)
    bool isHire_ = true;         // false for a staged record change
    bool locked_ = false;        // submitted and not returned, or decided
    bool returnedForRevision_ = false;
    bool dirty_ = false;
    BrowserNode node_;
    QString deptName_;           // 部门 of a new hire
    QByteArray chosenPhoto_;     // picked with 搜索, not yet stored
    QByteArray storedPhoto_;     // the picture as read or last stored here: what a store goes over
};

// Installs the browser's opener of the hire screen (新员工录用 and 修改 of the pending list).
void RegisterHiringScreens();
