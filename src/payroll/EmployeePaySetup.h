// One employee's first attendance membership, payroll membership and pay items on a post, and what the
// set-up screen shows of them once they exist.
#pragma once

#include "attendance/ClosedSheets.h"
#include "payroll/PayStructures.h"
#include "payroll/PayrollClerks.h"
#include "payroll/PayrollRules.h"
#include "payroll/RosterRowColumns.h"
#include "platform/Revision.h"

#include <QDate>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

class Database;

inline const QString kNoAttendanceScopeMessage = QStringLiteral("未设置考勤范围，无法进行薪资与考勤设置！");
// A save of the set-up the screen showed, refused: another workstation completed the membership since, or
// gave the holding one.
inline const QString kPaySetupChangedMessage = ChangedByOtherMessage(QStringLiteral("员工的薪资设置"));
inline const QString kPaySetupExistsMessage = QStringLiteral("该员工在此岗位已有薪资设置，请刷新后再试！");
inline const QString kHoldingLostMessage = QStringLiteral("该员工已不在此岗位或岗位已撤销，无法进行薪资与考勤设置！");
inline const QString kStructureWithoutLinesMessage = QStringLiteral("出现新工资结构未设置任何工资项目的错误，请向有关人员咨询");
inline const QString kPaySetupDoneMessage = QStringLiteral("员工考勤与薪资设置处理完成！");
inline const QString kPaySetupQuestion = QStringLiteral("确定要保存薪资和考勤设置吗，保存后无法在此进行修改？");

enum class PaySetupState { NewMember, NoType, MemberWithStructure, MemberWithoutStructure };

struct AttendanceSettingView {
    QDate start;
    bool dayShift = false;
    bool hours = false;
    QString hoursStandard;  // shown only with `hours`
};

struct MembershipView : MembershipPayFields {
    qint64 id = 0;
    QString typeCode;
    QString typeName;
    QString structure;  // empty when none
    QDate start;
};

struct PaySetupView {
    PaySetupState state = PaySetupState::NoType;
    std::optional<AttendanceSettingView> attendance;
    std::optional<MembershipView> membership;
    std::optional<PayslipTypeRef> newType;  // the type offered to a new member
    std::vector<StructureLine> items;       // a member's open items, by 顺序
    std::vector<StructureLine> agreed;      // his agreed items in force in the month of `today`
    SalaryAdjustmentRecord history;
};
// What the screen shows for the employee on the post (an empty post code: the employee without a post).
PaySetupView LoadPaySetup(Database& db, const QString& staffNo, const QString& postCode, const QDate& today);

// The codes of the pay items agreed in labour contracts (工资项目.合同约定项 = 1).
QSet<QString> AgreedItemCodes(Database& db);
// Every line of the structure, ended ones included, by 顺序.
std::vector<StructureLine> AllStructureLines(Database& db, qint64 structureId);

struct PaySetupInput : MembershipPayFields {
    QString staffNo;
    QString postCode;
    QString staffCategoryName;
    QString typeCode;
    std::optional<qint64> membershipId;  // a membership without structure being completed
    std::optional<qint64> structureId;
    QString structureText;               // "结构编号 结构名称"
    std::vector<StructureLine> lines;    // the structure's lines with the agreed amounts as edited
    QString attendanceStart;
    QString payStart;
    bool dayShift = false;
    bool hours = false;
    QString hoursStandard;
};

// The checks before the question, in the screen's order; the first failure's message as AppError.
void CheckPaySetup(const PaySetupInput& in);
// The employee's other taxed memberships, for the question asked before saving with 计税.
std::vector<TaxedMembership> PaySetupTaxConflicts(Database& db, const PaySetupInput& in);
// One transaction: re-checks the open holding and that the holding has no open membership (or completes
// the one without structure), keeps a live attendance membership or adds one in the department's unit,
// writes the membership and its first items, moves the tax flag when `taxed`. A start date before the
// employee's hire (入职日期) becomes the hire date: no membership starts before he is employed; the note
// says which date was moved.
struct SavedPaySetup {
    qint64 membershipId = 0;  // 对应ID
    QString note;             // empty when the dates were taken as given
};
// The membership it adds from 考勤开始日期 is refused (ClosedDaysRefused, nothing written) where it changes
// days of closed sheets the consent does not name.
SavedPaySetup SavePaySetup(Database& db, const PaySetupInput& in, const QDate& today, const ClosedDaysConsent& consent = {});
