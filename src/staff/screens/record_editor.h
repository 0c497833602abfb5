// frm员工信息编辑: the staff record screen, opened from the staff browser for a new record (stored at
// once with its first post), an edit in place by HR, or a department-side change staged for approval.
// This file holds the record page, the post tab and the screen's frame; the sub-record tabs and the
// photo buttons plug in through RecordEditorPart.
#pragma once

#include "shell/screens/Form.h"
#include "staff/StaffBrowserLink.h"
#include "staff/record_catalogue.h"
#include "staff/record_checks.h"
#include "staff/screens/record_form.h"
#include "staff/screens/screen_parts.h"

#include "organisation/StaffNumbers.h"
#include "platform/Database.h"
#include "shell/screens/DefaultInstance.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FlexGrid;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QToolButton;

class frm员工信息编辑;

// A stored record as the record screen shows it to its parts.
struct ShownRecord {
    qint64 recordId = 0;  // 员工档案.ID of the loaded record
    QString staffNo;      // its stored 工号: the key the parts act on, never the number box
    BrowserNode node;     // the browser's node it was opened from (未入岗人员, 离职人员, a department)
    bool editable = false;  // false when the screen shows the record read-only
    QByteArray photo;       // the stored picture shown with it; empty when none
};

// A part of the record screen kept with another subsystem (the sub-record tabs, the photo buttons).
class RecordEditorPart {
public:
    virtual ~RecordEditorPart() = default;
    // The page was emptied: no stored record is shown (a new record, 新增, a record that failed to load).
    virtual void cleared() {}
    // A stored record is shown: after loading, or once a new record is stored.
    virtual void recordShown(const ShownRecord& record) { (void)record; }
};
using RecordEditorPartFactory = std::function<std::unique_ptr<RecordEditorPart>(frm员工信息编辑&)>;
// Registers a part; every record screen created afterwards gets one.
void AddRecordEditorPart(RecordEditorPartFactory factory);

class frm员工信息编辑 : public Form<>, public ActivatedScreen {
public:
    // How the screen treats the record it shows.
    enum class View {
        NewRecord,         // 人事新增 on save
        EditInPlace,       // 人事修改
        DepartmentChange,  // 部门修改
        ReadOnly,          // shown, never saved
    };

    explicit frm员工信息编辑(QWidget* parent = nullptr);
    ~frm员工信息编辑() override;

    // Opens the screen as the browser asks, with the browser's selected node at this moment: the
    // complete state of the screen follows from the two, and the record is loaded (a new record starts
    // blank). Unsaved input is only given up when the user agrees.
    void Open(const RecordEditorRequest& request, const BrowserNode& node);
    void Open(const RecordEditorRequest& request);

    // Empties every box and list choice, the check boxes and the sex.
    void ClearControl();
    // The three saves; the save command (Command1) calls them after its checks.
    void 人事新增(bool noPost);
    void 人事修改();
    void 部门修改();
    // The identity-document check of the chosen document type.
    bool 证件号码非法(const QString& number) const;
    // Reads the document types (证件类型) into List1.
    void 获取证件类型();
    // The employee's posts on tab 5, current ones or all (Check8).
    void 岗位列表();

    // Activation reloads the shown record unless unsaved input is on the page.
    void Form_Activate() override;

    View view() const { return view_; }
    qint64 recordId() const { return recordId_; }
    QString staffNo() const { return staffNo_; }
    bool hasUnsavedInput() const { return dirty_; }
    QTabWidget* tabs() const { return SSTab1; }
    QGroupBox* photoFrame() const { return form_.photo.frame; }

    // What the page holds now, by column.
    StaffRecord::RecordFields pageFields() const;

protected:
    // Closing with unsaved input asks first.
    void closeEvent(QCloseEvent* event) override;

private:
    // Asks before unsaved input is given up; true when there is none or the user agrees.
    bool confirmDiscard();
    void buildUi();
    QWidget* buildPage();
    QWidget* buildPostTab();
    void connectHandlers();

    void fillRecordLists();
    void applyState();
    void loadRecord();
    void showFields(const StaffRecord::RecordFields& fields);
    QByteArray showPhoto();  // returns the picture shown
    void updateDerivedCaptions();
    void startNewRecord();

    void save();
    bool checkPage();
    bool refuse(const QString& message, QWidget* focus);
    void generateNumber();
    void withdrawNumber();

    // Controls named as the screen's design names them.
    QTabWidget* SSTab1 = nullptr;
    QScrollArea* Picture1 = nullptr;
    QWidget* Picture5 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label5_0 = nullptr;
    QLabel* Label5_1 = nullptr;
    QLabel* Label1_92 = nullptr;
    QLabel* Label1_94 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command6 = nullptr;
    QToolButton* Picture7 = nullptr;
    QCheckBox* Check10 = nullptr;
    QCheckBox* Check8 = nullptr;
    FlexGrid* MSFlexGrid5 = nullptr;
    RecordForm form_;  // the record page (Picture6)

    std::vector<std::unique_ptr<RecordEditorPart>> parts_;

    RecordEditorRequest request_;
    BrowserNode node_;
    View view_ = View::NewRecord;
    bool noPost_ = false;
    qint64 recordId_ = 0;
    QString staffNo_;                   // the loaded record's key
    std::optional<SqlRow> loaded_;      // the record as loaded, to see what others changed since
    bool idTypesLoaded_ = false;
    std::optional<StaffNumberProposal> proposal_;
    bool dirty_ = false;
    bool opened_ = false;
};

// Installs the browser's opener of the record screen (新增 and 修改 of frm员工档案).
void RegisterRecordScreens();
