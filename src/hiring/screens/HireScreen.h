// frm员工录用信息: the new-hire screen, opened from the staff browser (新员工录用, and 修改 of its pending
// list). It enters a staged hire with its post, sub-records and photo, saves it, and submits it for
// approval; reopened on a staged record change it edits that change's data only.
#pragma once

#include "staff/StaffBrowserLink.h"
#include "staff/record_catalogue.h"
#include "staff/record_checks.h"
#include "staff/record_lists.h"
#include "staff/screens/screen_parts.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class QToolButton;
class SubRecordTab;

class frm员工录用信息 : public QWidget {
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
    QWidget* makeControl(const StaffRecord::Column& column);
    void buildTabs();
    void connectHandlers();

    void startNewHire();
    void loadItem(qint64 id);
    void fillLookups();
    void fillPosts(const std::vector<StaffRecord::PostItem>& posts);
    void showFields(const StaffRecord::RecordFields& fields);
    void showDocumentType(const QString& name);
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
    void chooseDocumentType(int index);
    void idNumberEdited(const QString& text);
    StaffRecord::IdType currentIdType() const;
    QString chosenPost() const;
    QWidget* control(const QString& column) const;
    QString typed(const char16_t* column) const;

    void choosePhoto();
    void storePhoto();
    void deletePhoto();

    // Controls named as the screen's design names them.
    QTabWidget* SSTab1 = nullptr;
    QScrollArea* Picture8 = nullptr;
    QWidget* Picture9 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    StaffUi::PhotoFrame photo_;
    QPushButton* comImage[3] = {};
    QPushButton* Command1 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command10 = nullptr;
    QPushButton* Command20 = nullptr;
    QPushButton* Command21 = nullptr;
    QPushButton* Command22 = nullptr;
    QPushButton* Command23 = nullptr;
    QToolButton* Picture1 = nullptr;
    QFrame* Picture7 = nullptr;
    QLabel* Label1[5] = {};  // Label1_27 .. Label1_31 of the look-up panel
    QListWidget* List1 = nullptr;
    QLineEdit* txtNumber = nullptr;
    QLineEdit* Text36 = nullptr;
    QRadioButton* optMan = nullptr;
    QRadioButton* optWomen = nullptr;
    QWidget* Picture3 = nullptr;
    QWidget* Picture4 = nullptr;
    QComboBox* Combo1 = nullptr;
    QHash<QString, QWidget*> controls_;  // by column name
    std::vector<std::pair<int, SubRecordTab*>> lists_;  // page and list

    bool byHr_ = false;
    bool opened_ = false;
    qint64 stagedId_ = 0;        // 员工档案Temp.ID; 0 until the first save
    QString number_;             // the stored 工号 (provisional number of a hire)
    bool isHire_ = true;         // false for a staged record change
    bool locked_ = false;        // submitted and not returned, or decided
    bool returnedForRevision_ = false;
    bool dirty_ = false;
    BrowserNode node_;
    QString deptName_;           // 部门 of a new hire
    std::vector<StaffRecord::IdType> idTypes_;
    int idTypeIndex_ = -1;       // -1: the default rule
    QByteArray chosenPhoto_;     // picked with 搜索, not yet stored
    QDate today_;
};

// Installs the browser's opener of the hire screen (新员工录用 and 修改 of the pending list).
void RegisterHiringScreens();
