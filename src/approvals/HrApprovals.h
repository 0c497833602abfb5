// The approver's side of the three HR approval flows (record changes, hires, regularisations): the
// in-box of a post, the review of an item, and the decisions, each decision with all its follow-up
// writes (the next step, the applied change, the new staff record, the regular number) in one
// transaction guarded by the step still being open and naming the approver's post.
#pragma once

#include "attendance/ClosedSheets.h"
#include "organisation/StaffNumbers.h"
#include "staff/ApprovalSubmission.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Database;

namespace HrApproval {

// The in-box tree's letters: "X" record change, "L" hire, "Z" regularisation.
QString FlowLetter(ApprovalFlow flow);
std::optional<ApprovalFlow> FlowOfLetter(const QString& letter);
// The flows in the in-box's order X, L, Z.
const std::vector<ApprovalFlow>& InboxFlows();
// "员工档案信息修改审批 （3件）"
QString FlowNodeText(ApprovalFlow flow, int count);

inline const QString kOpinionRequired = QStringLiteral("请输入审批意见");
inline const QString kReasonRequired = QStringLiteral("请输入退回原因");
inline const QString kNumberRequired = QStringLiteral("请输入员工工号");
inline const QString kNumberInUse = QStringLiteral("员工编号已经被使用，请输入另外的员工编号");
inline const QString kNoNumberRule =
    QStringLiteral("该员工对应的员工类别没有设置过工号编号规则，不能采用自动编号");
inline const QString kItemLost = QStringLiteral("该审批事项的数据已不存在，不能处理！");
inline const QString kStaffRecordLost = QStringLiteral("该员工档案已不存在，不能应用修改！");
inline const QString kNoPostCategory = QStringLiteral("该事项的岗位不存在或没有岗位类别，不能确定下一审批环节！");

// One open step of the post's in-box.
struct InboxItem {
    qint64 stepId = 0;  // the step row's ID
    qint64 itemId = 0;  // its TempID
    QString text;       // the node's text
};

enum class InboxOrder { BySubmission, ByName };

// The open steps (审批日期 Null, 退回 0) of the flow naming the post; items whose record is missing are
// left out, an item whose submitting department is empty or gone is listed without its name.
std::vector<InboxItem> LoadInbox(Database& db, ApprovalFlow flow, const QString& deptCode, const QString& postCode,
                                 InboxOrder order);

// What the review shows of an item.
struct ReviewField {
    QString label;
    QString newValue;
    QString oldValue;  // record changes only
};

struct ReviewStep {
    qint64 id = 0;
    int stepNo = 0;
    QString text;     // department name, a blank and the approver (the viewer's name while undecided)
    QString opinion;  // 审批意见 followed by 退回原因
    bool open = false;
};

struct ItemReview {
    QString dept;        // 所在部门
    QString name;        // 员工姓名
    QString staffNo;     // 工号 (record changes only)
    QString entryDate;   // 入职日期
    QString submitted;   // 提交日期
    QString postCode;    // the item's post, empty when none
    std::vector<ReviewField> fields;  // all fields (hire, regularisation) or the differing ones (change)
    std::vector<ReviewStep> steps;    // in step order
    QString provisionalNo;            // a hire's staged 工号

    // The opinion box's text: the last step's opinion and return reason.
    QString opinion() const { return steps.empty() ? QString() : steps.back().opinion; }
};

// The reviews; throw AppError when the item's rows are gone or it lists no step.
ItemReview LoadHireReview(Database& db, qint64 stagedId, const QString& viewerName);
ItemReview LoadChangeReview(Database& db, qint64 stagedId, const QString& viewerName);
ItemReview LoadRegularisationReview(Database& db, qint64 recordId, const QString& viewerName);
ItemReview LoadReview(Database& db, ApprovalFlow flow, qint64 itemId, const QString& viewerName);

// The labels of the field grids, in order.
QStringList HireFieldLabels();
QStringList ChangeFieldLabels();
QStringList RegularisationFieldLabels();

// A staged hire's sub-records as the in-box pages list them: per row the cells after the running number,
// the last one the row's ID.
struct StagedSubRecords {
    std::vector<QStringList> relations, education, workHistory, licences;
};
StagedSubRecords LoadStagedSubRecords(Database& db, qint64 stagedId);

// The step being decided, as the approver saw it.
struct StepRef {
    ApprovalFlow flow = ApprovalFlow::Hire;
    qint64 stepId = 0;
    qint64 itemId = 0;
};

// The approver: his chosen post, staff number and name, and the server's time his screen read for the
// decision (its day dates the decision, the time stamps the rows it writes).
struct Approver {
    QString staffNo;
    QString deptCode;
    QString postCode;
    QString name;
    QDateTime now;

    QDate today() const { return now.date(); }
};

// A staff number as the number dialog confirmed it: typed, or the proposal of 自动获取.
struct NumberChoice {
    QString number;
    std::optional<StaffNumberProposal> proposal;  // set when the number is the proposal's
};

// The number a confirmed choice stores, taken inside the caller's transaction: a proposal through
// TakeStaffNumber (its serial); a typed number as typed, serial 0, refused when a staff record holds it
// as 工号, or (regular numbers) as 正式工号. Every staff number the approvals store passes here.
struct TakenNumber {
    QString number;
    qint64 serial = 0;
};
TakenNumber TakeConfirmedNumber(Database& db, const NumberChoice& choice, StaffNumberKind kind);

// The checks the dialog's 确定 makes before handing back (the transaction checks again): empty text,
// and a typed number already used. Returns the message, empty when the choice may be handed back.
QString CheckNumberChoice(Database& db, const NumberChoice& choice, StaffNumberKind kind);

// Whether agreeing the step would finish the item (no further path step), and so needs a staff
// number (hire) or, with the setting on, a regular number (regularisation). Read only.
bool AgreementFinishes(Database& db, const StepRef& step);

// Whether a finished regularisation asks for a regular staff number (系统设置表 '转正工号处理').
bool AskRegularNumber(Database& db);

// What the number dialog needs of the item: category, post, name, staff number, identity number.
struct NumberSubject {
    QString category;
    QString postCode;
    QString name;
    QString staffNo;
    QString idNumber;
};
NumberSubject HireNumberSubject(Database& db, qint64 stagedId);
NumberSubject RegularisationNumberSubject(Database& db, qint64 recordId);

enum class AgreeOutcome { NextStep, Finished };
struct AgreeResult {
    AgreeOutcome outcome = AgreeOutcome::NextStep;
    QString staffNo;        // a finished hire: the new staff number; a regularisation: the regular one
    qint64 recordId = 0;    // a finished hire or change: the staff record's ID
};

// Agrees the step: stamps it, then opens the next path step (smallest 序号 above it, of the item's post
// category or '999' without a post) or finishes the item: a change is applied to the staff record, a hire
// becomes a staff record (number must be given), a regularisation is marked with its 拟转正日期 as 转正日期
// (and the regular number when given). One transaction; throws AppError (kStateChangedMessage when the
// step is no longer open for this post) and writes nothing. A change that moves 入职日期 or 离职日期 over
// days closed sheets hold is refused (ClosedDaysRefused) unless the consent names them.
AgreeResult AgreeStep(Database& db, const StepRef& step, const Approver& approver, const QString& opinion,
                      const std::optional<NumberChoice>& number, const QString& passwordHash,
                      const ClosedDaysConsent& consent = {});

// Refuses the step and ends the item (审批结果 0). The opinion is required.
void RefuseStep(Database& db, const StepRef& step, const Approver& approver, const QString& opinion);

// Returns the item to its submitter: the step is flagged returned and the record 退回管理处 = 1.
void ReturnStep(Database& db, const StepRef& step, const Approver& approver, const QString& reason);

// Writes an approved record change over the staff record inside the caller's transaction: only the
// columns the department changed (staged value differs from the base it loaded), refused naming them
// when the live record changed in them since. Returns the staff record's ID.
qint64 ApplyRecordChange(Database& db, qint64 stagedId);

// Creates the staff record of an approved hire inside the caller's transaction: the record from the
// staged row, the staged sub-records and photo under the new number, the main holding on the post
// reserved under the provisional number (logged "入岗"); a hire proposed without a post gets no holding.
// A proposed post no longer reserved for the hire refuses it (ReservationLostMessage). Returns the
// record's ID and number.
struct CreatedStaff {
    qint64 recordId = 0;
    QString staffNo;
};
CreatedStaff CreateHiredStaffRecord(Database& db, qint64 stagedId, const NumberChoice& number,
                                    const QString& passwordHash, const Approver& approver);

// Why the proposed post is no longer the hire's: ended, reserved for another hire, held, or released.
QString ReservationLostMessage(Database& db, const QString& postCode);

// The columns of 员工档案 a hire's record takes from the staged row.
QStringList HireRecordColumns();

}  // namespace HrApproval
