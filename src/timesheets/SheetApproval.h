// Approval of attendance sheets (day and hours sheets alike): submission of a saved sheet, the decisions on
// its steps, the step list, the sheets an approver sees, and hand-entered items taken over as day items.
// The steps run through the flow-neutral core (shell/ApprovalSteps.h): the path is the group's
// (考勤表审批路径设置 by 考勤ID), the steps are 考勤表审批 rows by 考勤表编号.
#pragma once

#include "attendance/AttendanceSetup.h"
#include "shell/ApprovalSteps.h"
#include "shell/ClerkUser.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

class Database;

inline const QString kSheetIrregularDaysMessage =
    QStringLiteral("存在还没有处理的异常数据匹配情况，暂时无法提交！\n请把所有异常匹配数据均处理完成后再提交");
inline const QString kSheetSubmittedMessage = QStringLiteral("已提交审批，不能重复提交！");
inline const QString kSheetNoHeadMessage = QStringLiteral("没有确认部门主管，不能提交，请先确认部门主管。");
inline const QString kSheetNoPathMessage = QStringLiteral("未设置考勤表审批路径，不能提交审批，请先设置审批路径");
inline const QString kSheetSubmittedOkMessage = QStringLiteral("提交审批成功！");
inline const QString kSheetGoneMessage = QStringLiteral("考勤表已经被删除！");
inline const QString kSheetStepDecidedMessage = QStringLiteral("已经审批，不能重复审批！");
inline const QString kSheetOpinionMessage = QStringLiteral("请输入审批意见！");

const ApprovalFlowTables& AttendanceSheetFlow();

// A stored sheet as the approval needs it.
struct StoredSheet {
    qint64 id = 0;               // 考勤表ID
    QString number;              // 考勤表编号
    qint64 unitId = 0;           // 考勤ID
    QString month;               // 考勤年月 YYYYMM
    QString deptCode;            // 考勤部门编号
    bool hoursSheet = false;     // 按小时
    bool submitted = false;
    AttendancePeriod period;     // the group's period of the month
};
// nullopt when the sheet is gone.
std::optional<StoredSheet> LoadStoredSheet(Database& db, qint64 sheetId);

// Days that the sheet's own lines hold in its period and that are unprocessed and abnormal (a status or a
// night shift).
int UnsettledIrregularDays(Database& db, const StoredSheet& sheet);

// The first such day, by day then staff number; nullopt when there is none.
struct UnsettledDay {
    QString staffNo;
    QString name;
    QDate day;
};
std::optional<UnsettledDay> FirstUnsettledIrregularDay(Database& db, const StoredSheet& sheet);
// kSheetIrregularDaysMessage naming the employee and the day concerned.
QString IrregularDaysRefusal(const UnsettledDay& first);

struct SheetSubmission {
    ApproverStep step;
    QString deptName;    // 职能部门名称 of the step's department
    QString holderName;  // the approver post's holder, empty when vacant
};
// Submits the saved sheet held by its id, in one transaction: refuses (AppError) when a day of a day sheet is
// left unprocessed and abnormal, when the sheet was submitted already, when the clerk's post may not keep the
// sheet's group, when no head post is held (group with 部门主管审批) or the group has no path, when its
// lines' figures count other days than they hold now or a member holding days of its period has no line
// (under the counted-days lock); otherwise
// writes the first step (the submitting department's head post as step 0, else the path's first step),
// stamps 提交日期 and marks 员工工作时间表.审批 = 1 for the sheet lines' staff over the period.
SheetSubmission SubmitAttendanceSheet(Database& db, qint64 sheetId, const ClerkUser& clerk,
                                      const QDateTime& now);

enum class SheetDecisionOutcome { NextStep, Approved, Refused };
struct SheetStepDecision {
    qint64 sheetId = 0;      // the sheet the step list belongs to
    qint64 stepRowId = 0;    // 考勤表审批.ID of the open step
    QString deptCode;        // the approver's chosen post
    QString postCode;
    QString approverName;
    QString opinion;         // as typed; empty stores Null
    QDate on;
    bool agreed = false;
};
// One decision in one transaction. The step must still be open, belong to the sheet and name the post
// (else kSheetStepDecidedMessage). A refusal needs a non-blank opinion (kSheetOpinionMessage). An agreement
// opens the next path step or approves the sheet and its staff's slips of the period, refused as a
// submission is when its days changed since or a member holding them has no line; a refusal ends the
// sheet refused and releases the period's schedule marks and hand-entered records of its staff.
SheetDecisionOutcome DecideAttendanceSheetStep(Database& db, const SheetStepDecision& d);

// One row of the step list (审批情况列表), by step number.
struct SheetStepRow {
    qint64 id = 0;
    int stepNo = 0;
    QString deptCode;
    QString deptName;     // line breaks removed
    QString postCode;
    QString approver;     // the decider, else the post's holder, else empty
    QDate decidedOn;      // invalid while open
    bool agreed = false;
    QString opinion;
    bool decided() const { return decidedOn.isValid(); }
    QString resultText() const;  // "", "同意" or "不同意"
};
std::vector<SheetStepRow> SheetApprovalSteps(Database& db, const QString& sheetNumber);

// A sheet in the approver's tree: one per sheet and root.
struct ApproverSheet {
    qint64 sheetId = 0;
    QString number;
    QString month;
    QString deptCode;
    QString deptName;
    bool hoursSheet = false;
    // 考勤年月, a blank, the department name, "[编号:", the number, "]".
    QString text() const;
};
struct ApproverSheets {
    std::vector<ApproverSheet> waiting;   // a step for the post is open: oldest month first
    std::vector<ApproverSheet> decided;   // the post decided one of its steps: newest month first
};
ApproverSheets SheetsForApprover(Database& db, const QString& deptCode, const QString& postCode, int year);

// Takes the group's hand-entered items (考勤机数据 rows with an item, 读取 = 0) of the members in force for
// the month over the period as day items under each day's result row (created when missing), replacing the
// earlier copies of those days; a day keeps an item the clerk gave it. Marks the records 读取 = 1. One
// transaction; returns the number of records taken.
int TakeOverEnteredAttendance(Database& db, qint64 unitId, int year, int month, const AttendancePeriod& period);
