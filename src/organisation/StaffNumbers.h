// Staff numbers proposed by the rule of an employee category, and taken inside the transaction that
// stores them, so that two workstations never get the same number.
//
// A rule (员工工号编码规则名称) composes a number from the department code, its category code and the
// position-category code its composition names, then a serial padded to the mask; the serial counters
// live on the rule's detail rows (员工工号编码规则), one per department, position category or pair.
#pragma once

#include <QString>

#include <optional>

class Database;

enum class StaffNumberKind {
    Ordinary,  // 员工档案.工号, counter 流水号
    Formal,    // 员工档案.正式工号 given at regularisation, counter 正式流水号
};

// Whether the staff number is taken: a staff record holds it, or a candidate of the recruitment register
// who has not been passed keeps it (his sub-records and photo are stored under it already).
bool StaffNumberTaken(Database& db, const QString& number);
// The condition on 招聘人员信息 of a candidate not passed (never reviewed, or refused).
QString CandidateNotPassedCondition();

// The seven compositions of a rule (编码规则), in code order.
enum class StaffNumberComposition {
    Serial = 0,                         // "按流水号"
    CategorySerial = 1,                 // "按类别码 + 流水号"
    CategoryPostSerial = 2,             // "按类别码 + 岗位类别码 + 流水号"
    DeptSerial = 3,                     // "按部门代码 + 流水号"
    DeptPostSerial = 4,                 // "按部门代码 + 岗位类别码 + 流水号"
    DeptCategoryPostSerial = 5,         // "按部门代码 + 类别码 + 岗位类别码 + 流水号"
    DeptCategorySerial = 6,             // "按部门代码 + 类别码 + 流水号"
};

// The caption a composition is offered under.
QString CompositionCaption(int composition);
bool CompositionUsesDepartment(int composition);
bool CompositionUsesCategory(int composition);
bool CompositionUsesPostCategory(int composition);

// The parts before the serial, in the order department code, category code, position-category code.
QString StaffNumberPrefix(int composition, const QString& deptCode, const QString& categoryCode,
                          const QString& postCategoryCode);
// The number built from its parts: department code, category code, position-category code (each only when
// the composition names it), then the serial padded with zeros to the mask's length (a longer serial is
// written in full).
QString ComposeStaffNumber(int composition, const QString& deptCode, const QString& categoryCode,
                           const QString& postCategoryCode, qint64 serial, const QString& mask);

struct StaffNumberProposal {
    QString number;
    qint64 serial = 0;
    qint64 ruleRowId = 0;  // the detail row whose counter taking the number moves on
    StaffNumberKind kind = StaffNumberKind::Ordinary;
};

// Proposes the next free number for an employee of the category (by its name, as staff records hold it)
// who is to hold the post (empty: no post). Nothing is written. No proposal when the category does not
// exist or its rule has no detail row for the post's department or position category.
std::optional<StaffNumberProposal> ProposeStaffNumber(Database& db, const QString& categoryName,
                                                      const QString& postCode, StaffNumberKind kind);

// Takes a proposal inside the caller's transaction: locks the detail row, starts from the proposal or the
// counter, whichever is further on, skips numbers that staff records hold meanwhile, and sets the counter
// to the serial taken. Returns the number actually taken; throws AppError when the detail row is gone.
StaffNumberProposal TakeStaffNumber(Database& db, const StaffNumberProposal& proposal);

// A withdrawn proposal (or a number typed by hand) leaves the counters as they are: nothing is written.
inline void WithdrawStaffNumber(std::optional<StaffNumberProposal>& proposal)
{
    proposal.reset();
}
