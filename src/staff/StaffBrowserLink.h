// What the screens opened from the staff browser (frm员工档案) may use of it: its rights mode, its
// selection (tree node, staff row, pending row) and the updates of its lists after they save. They never
// read or write the browser's controls; the browser reads changed rows again from the database and
// shows them in its own layouts (browser_layouts.h).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Database;
class QWidget;

// The browser's rights mode (its Tag "0", "1", "2"): the user's department holds no '人事' right; the
// department holds it but not the user's post; the user's post holds it (HR staff).
enum class BrowserRights { Department = 0, HrDepartment = 1, Hr = 2 };

inline const QString kResignedNodeText = QStringLiteral("离职人员");
inline const QString kUnpostedNodeText = QStringLiteral("未入岗人员");

// The selected node of the department tree.
struct BrowserNode {
    enum class Kind { None, Department, Resigned, Unposted };
    Kind kind = Kind::None;
    QString deptCode;  // department nodes only
    QString deptName;

    bool isDepartment() const { return kind == Kind::Department; }
    // The node's text: "code name" for a department, the group's caption, empty for no node.
    QString text() const
    {
        switch (kind) {
        case Kind::Department: return deptCode + u' ' + deptName;
        case Kind::Resigned: return kResignedNodeText;
        case Kind::Unposted: return kUnpostedNodeText;
        case Kind::None: break;
        }
        return {};
    }
};

// The current row of the staff list: the employee acted on, under the post the row lists him.
struct StaffRowRef {
    qint64 recordId = 0;     // 员工档案.ID
    QString staffNo;         // 工号
    QString name;            // 姓名
    QString category;        // 员工类别 (the category's name)
    QString deptName;        // as listed (column 部门名称)
    QString postCode;        // 岗位编号 of the row; empty in the lists 未入岗人员 and 离职人员
    QString postName;
    QString contractNo;      // the approved contract shown in the row; empty when none
    QString contractStatus;  // its status text (e.g. "履行中[2025-12-31]")
    QStringList cells;       // every cell of the row as the list shows it (the staff list's columns)
};

// The current row of the pending list: a staged hire or record change (员工档案Temp).
struct PendingRowRef {
    qint64 stagedId = 0;  // 员工档案Temp.ID
    QString type;         // "员工录用" or "档案信息修改"
    QString staffNo;      // provisional "LS-…" number of a hire, the employee's 工号 for a change
    QString name;
    QString postCode;     // 岗位编号, may be empty
    QString department;   // 部门: a department name for a hire, a code for a change
};

class StaffBrowserLink {
public:
    virtual ~StaffBrowserLink() = default;

    virtual BrowserRights rights() const = 0;
    virtual BrowserNode selectedNode() const = 0;
    virtual std::optional<StaffRowRef> currentEmployee() const = 0;
    virtual std::optional<PendingRowRef> currentPendingItem() const = 0;

    // Row updates, told after the caller's transaction has committed. The browser reads the rows again
    // by key; a key it does not list is ignored where it would rewrite, appended where it adds.
    virtual void staffRecordAdded(qint64 recordId) = 0;    // a new record: one new last row
    virtual void staffRecordChanged(qint64 recordId) = 0;  // an edited record: its rows rewritten
    // The employee left the list under that post (posting, transfer, leaving a post): its rows go.
    virtual void staffRowRemoved(qint64 recordId, const QString& postCode) = 0;
    // A staged item was saved or submitted: its row is rewritten (or appended) and, when it is the
    // current row, its approval steps and the panel's buttons are refreshed.
    virtual void pendingItemSaved(qint64 stagedId) = 0;

    // The browser's window, for parenting dialogs.
    virtual QWidget* widget() = 0;
};

// The open browser, or nullptr while none is open. Ask each time: the browser may close meanwhile.
StaffBrowserLink* StaffBrowser();

// Whether records of the employee's category may be changed by HR only (员工类别.人事部门修改),
// read from the database now. False for an unknown record or category.
bool StaffRecordIsHrOnly(Database& db, qint64 recordId);

// What the browser's buttons hand to the screens they open.

// 新增 and 修改/查看: the record screen (frm员工信息编辑).
struct RecordEditorRequest {
    enum class Mode {
        NewByHr,           // a new record entered by HR, stored at once
        EditByHr,          // an edit by HR, written at once
        EditByDepartment,  // an edit by a department, staged in 员工档案Temp for approval
    };
    Mode mode = Mode::NewByHr;
    qint64 recordId = 0;          // 员工档案.ID; 0 for a new record
    QString staffNo;              // the record's 工号 before editing; empty for a new record
    bool unposted = false;        // opened on the node 未入岗人员: a new record without a post
    bool hrOnlyCategory = false;  // EditByDepartment: the category may be changed by HR only (from the database)
};

// The mode captions the record screen shows in Label2 ("您输入的新的员工信息，将立即生效", ...).
QString RecordEditorModeCaption(RecordEditorRequest::Mode mode);

// 新员工录用 (new hire) and 修改 of the pending panel: the hire entry screen (frm员工录用信息).
struct HireEntryRequest {
    bool byHr = false;     // rights mode "2"
    qint64 stagedId = 0;   // the staged row to edit; 0 for a new hire
    // The screen's mode: "人事新增", "部门新增", "人事修改" or "部门修改".
    QString mode() const
    {
        if (stagedId == 0)
            return byHr ? QStringLiteral("人事新增") : QStringLiteral("部门新增");
        return byHr ? QStringLiteral("人事修改") : QStringLiteral("部门修改");
    }
};

// 入岗/调岗: the posting screen (frm员工入岗), shown modal.
struct PostingRequest {
    qint64 recordId = 0;
    QString staffNo;
    QString currentPost;  // the row's post; empty for the lists 未入岗人员 and 离职人员
};

// 离岗: the leave-post screen (frm员工离岗).
struct LeavePostRequest {
    qint64 recordId = 0;
    QString staffNo;
    QString name;
    QString postCode;
    QString postName;
};

// 合同信息: the contract screen (frm员工合同信息).
struct ContractRequest {
    qint64 recordId = 0;  // 员工档案.ID, whose browser rows are read again after a change
    QString contractNo;  // empty: start a new contract for the employee
    QString status;      // the status text shown in the row, appended to "合同状态 "
    QString staffNo;
    QString name;
    QString category;
};

// 考勤与薪资: one employee's attendance and pay set-up (frm员工对应工资项目设置).
struct PaySetupRequest {
    QString staffNo;
    QString name;
    QString category;
    QString deptName;
    QString postName;
    QString postCode;
    QString postCategoryName;  // empty when the post has ended or there is none
};

// How each screen is opened from the browser; installed by that screen's folder when it registers its
// screens. A button whose opener is empty does nothing.
struct StaffBrowserOpeners {
    std::function<void(StaffBrowserLink&, const RecordEditorRequest&)> recordEditor;
    std::function<void(StaffBrowserLink&, const HireEntryRequest&)> hireEntry;
    std::function<void(StaffBrowserLink&, const PostingRequest&)> posting;
    std::function<void(StaffBrowserLink&, const LeavePostRequest&)> leavePost;
    std::function<void(StaffBrowserLink&, const ContractRequest&)> contract;
    std::function<void(StaffBrowserLink&, const PaySetupRequest&)> paySetup;
};
StaffBrowserOpeners& BrowserOpeners();
