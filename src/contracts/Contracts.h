// Labour contracts: the contract rows and their derived status, submission along the employee
// category's contract path, the approval in-box and decisions, renewal, termination and attachments.
// Every action that writes more than one row runs in one transaction and re-checks the state it changes.
#pragma once

#include "platform/Revision.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

class Database;
class SqlRow;

// ---- Status

inline const QString kStatusNotSubmitted = QStringLiteral("未提交");
inline const QString kStatusReturned = QStringLiteral("退回修改");
inline const QString kStatusInApproval = QStringLiteral("审批中");
inline const QString kStatusInForce = QStringLiteral("履行中");
inline const QString kStatusEnded = QStringLiteral("已结束履行");
inline const QString kStatusRefused = QStringLiteral("审批未通过");

// The columns the status is derived from.
struct ContractState {
    QVariant submitted;   // 提交日期
    QVariant returned;    // 退回日期
    QVariant flowEnded;   // 流转结束日期
    QVariant passed;      // 通过
    QVariant terminated;  // 合同中止日期
};
ContractState ContractStateOf(const SqlRow& row);
// The one status of a contract, for the contract screens and the reminders. No date is compared with today.
QString ContractStatus(const ContractState& state);

// ---- Contract rows

struct ContractFields {
    QString contractNo;
    QString staffNo;
    QDate start;
    QDate end;
    QDate probationStart;  // invalid: none
    QDate probationEnd;
    QDate signed_;
    QString type;
    QString clauses;       // empty: none
};

struct Contract {
    qint64 id = 0;
    ContractFields fields;
    ContractState state;
    QString returnReason;
    QString endReason;     // 中止原因
    QString archiveNo;     // 存档合同编号
    QString status() const { return ContractStatus(state); }
};

Contract ContractOf(const SqlRow& row);
// The employee's contracts by start date.
std::vector<Contract> LoadContracts(Database& db, const QString& staffNo);
std::optional<Contract> LoadContract(Database& db, qint64 id);

// Adds an unsubmitted contract; a number already taken is refused. Returns its ID.
qint64 AddContract(Database& db, const ContractFields& fields, const QString& operatorNo, const QDateTime& now);
// What a save is told when another workstation changed the contract's terms since it was opened.
inline const QString kContractChangedMessage = ChangedByOtherMessage(QStringLiteral("合同"));
// Rewrites the terms of the employee's contract as it was opened (`opened`: its id and terms then) while it is
// unsubmitted or returned and its terms are still those (kContractChangedMessage otherwise); its number and
// employee stay.
void UpdateContract(Database& db, const Contract& opened, const ContractFields& fields, const QString& operatorNo,
                    const QDateTime& now);

// ---- Submission

// A contract of the employee approved and not ended, or ending after today.
bool HasContractInForce(Database& db, const QString& staffNo, const QDate& today);

struct ContractPath {
    QString code;
    bool singleLevel = false;
    struct Step {
        int number = 0;
        QString dept;
        QString post;
    };
    std::vector<Step> steps;
};
// The contract path of the employee category (by its name), with its steps in step order.
std::optional<ContractPath> ContractPathOfCategory(Database& db, const QString& categoryName);

// First submission along the path: the snapshot (replacing any earlier one) and the first step records,
// and 提交日期; refused when the contract is no longer unsubmitted.
void SubmitContract(Database& db, qint64 id, const ContractPath& path, const QDate& today);
// Submission again after a return: every step record pending again, 退回日期 cleared.
void ResubmitContract(Database& db, qint64 id, const QDate& today);
// Approval without a path, recording the operator who did it.
void AutoApproveContract(Database& db, qint64 id, const QString& operatorNo, const QDate& today, const QDateTime& now);

struct ApprovalStep {
    int number = 0;
    QString dept;
    QString deptName;
    QString post;
    QString postName;
    QString approver;   // 审批人, else the post's current holder
    QDateTime decidedAt;
    QString opinion;
    bool agreed = false;
    bool decided() const { return decidedAt.isValid(); }
};
// The contract's step records whose post and department exist, in step order.
std::vector<ApprovalStep> LoadApprovalSteps(Database& db, qint64 id);
// "YYYY-MM-DD HH:MM:SS", the stamp approvals show.
QString StampText(const QDateTime& t);

// ---- In-box and decisions

struct PendingContract {
    qint64 id = 0;
    QString contractNo;
    QString name;
};
// Contracts with a pending step of the post, not returned, whose employee has a record; one entry each.
std::vector<PendingContract> LoadPendingContracts(Database& db, const QString& dept, const QString& post);

struct ContractForApproval {
    Contract contract;
    QString name;
    QString category;
    QString deptName;
};
std::optional<ContractForApproval> LoadContractForApproval(Database& db, qint64 id);

enum class DecideState { Now, Blocked, NotPending };
// Whether the post may decide the contract now: it has a pending step and no earlier step is pending.
DecideState MayDecide(Database& db, qint64 id, const QString& dept, const QString& post);
// The post's opinion as stored on its step records (the first one), empty when none.
QString OpinionOfPost(Database& db, qint64 id, const QString& dept, const QString& post);
// Stores the opinion on the post's pending step records. `opened` is the post's opinion as the screen
// showed it (OpinionOfPost): refused with kOpinionChangedMessage, nothing written, when it changed since.
void SaveOpinion(Database& db, qint64 id, const QString& dept, const QString& post, const QString& opinion,
                 const QString& opened);
inline const QString kOpinionChangedMessage = ChangedByOtherMessage(QStringLiteral("审批意见"));

struct Approver {
    QString dept;
    QString post;
    QString name;
};
void AgreeContract(Database& db, qint64 id, const Approver& who, const QString& opinion, const QDateTime& now);
void RefuseContract(Database& db, qint64 id, const Approver& who, const QString& opinion, const QDateTime& now);
void ReturnContract(Database& db, qint64 id, const Approver& who, const QString& reason, const QDateTime& now);

// ---- Renewal and termination

struct RenewalTerm {
    QDate start;
    QDate end;
};
// The new term: from the day after the old end, to the old end moved by the old span in days.
RenewalTerm RenewalTermOf(const QDate& oldStart, const QDate& oldEnd);
// The number proposed when none is typed: yyyyMMddhhmmss of now.
QString ProposedContractNo(const QDateTime& now);
// Ends the employee's contract in force (today, "合同续签") and adds its successor with the same terms and
// copies of its attachments. Returns the new contract's ID.
qint64 RenewContract(Database& db, qint64 id, const QString& staffNo, const QString& newNo, const QDate& today);
// Ends the employee's contract in force early.
void TerminateContract(Database& db, qint64 id, const QString& staffNo, const QDate& date, const QString& reason);

// ---- Attachments

inline const QString kKindDocument = QStringLiteral("文件");
inline const QString kKindPicture = QStringLiteral("图片");

struct Attachment {
    qint64 id = 0;
    QString name;
    QString kind;
};
std::vector<Attachment> LoadAttachments(Database& db, qint64 contractId);
// Stores a whole file with a contract that is unsubmitted or returned. Returns its ID.
qint64 AddAttachment(Database& db, qint64 contractId, const QString& name, const QByteArray& content,
                     const QString& kind);
void DeleteAttachment(Database& db, qint64 contractId, qint64 attachmentId);
// The stored bytes; nullopt when the attachment is gone.
std::optional<QVariant> AttachmentContent(Database& db, qint64 attachmentId);
