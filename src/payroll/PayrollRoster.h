// The payroll roster of a payslip type for a month (工资单类型对应员工): who is paid under it, who holds a
// post within its scopes and is on no roster yet, and whose membership is still in force although he left
// the scopes or his post. Adding new members, stopping pay, and who may do either.
#pragma once

#include "attendance/AttendanceSettings.h"  // kMainPost, kPartTimePost
#include "payroll/PayrollClerks.h"
#include "payroll/PayrollRules.h"

#include <QDate>
#include <QString>

#include <utility>
#include <vector>

class Database;

// A membership as the roster and the departed list hold it.
struct RosterMember {
    qint64 id = 0;              // 对应ID
    QString staffNo;            // 员工编号
    QString name;               // 姓名
    QString category;           // roster: the staff record's 员工类别; departed: the one stored on the row
    QString structure;          // 工资结构
    QString lastYearAverage;    // 去年平均工资 as text, empty when Null
    QString dailyWage;          // 日工资 as text
    QString postCode;           // 岗位编号
    QString postName;           // 岗位名称
    QString deptCode;           // 部门编号 stored on the row
    QString postDeptCode;       // 职能部门代号 of the post
    QString postDeptName;       // 职能部门名称 of the post's department
    QString postKind;           // 岗位情况
    QString typeCode;           // 工资单类型编号
    QString postCategory;       // 岗位类别代号 of the post
    QDate end;                  // 终止日期, invalid when open
};

// A holding of a post within the type's scopes whose holder is on no roster yet.
struct NewEmployee {
    qint64 holdingId = 0;       // 岗位员工ID
    QString staffNo;            // 工号
    QString name;
    QString category;           // 员工类别 (name)
    QString postName;
    QString postKind;           // "主要岗位" / "兼职岗位"
    QString deptCode;           // 职能部门代号 of the post
    QString postCode;
    QString agency;             // 劳务代理公司
    QString account;            // 银行账号L
    QString transfer;           // 划账金额 as text, empty when Null
    QString postCategory;
    QDate left;                 // 离岗日期 of the holding as listed; invalid while held
};

// The scopes of a type: department codes, employee categories and position categories as (code, name).
struct TypeScopes {
    std::vector<QString> departments;
    std::vector<std::pair<QString, QString>> staffCategories;
    std::vector<std::pair<QString, QString>> postCategories;
};
TypeScopes LoadTypeScopes(Database& db, const QString& typeCode);

struct RosterLists {
    std::vector<RosterMember> roster;    // started, post held (or held into the month by a membership
                                         // that ends in it), within the three scopes
    std::vector<RosterMember> departed;  // every other membership in force: the complement, start test aside
    std::vector<NewEmployee> newcomers;
};

// The order of the new-employee list.
enum class NewEmployeeOrder {
    Department,    // the listing: department code by length, then staff number by length
    DeptAndPost,   // "按部门+岗位排序"
    StaffNo,       // "按员工编号排序": shorter numbers first
    Name,          // "按员工姓名排序"
};

// The type's three lists for month m.
RosterLists LoadRosterLists(Database& db, const QString& typeCode, const PayMonth& m);
// The new employees alone, in `order`; limited to one department when deptCode is not empty.
std::vector<NewEmployee> LoadNewEmployees(Database& db, const QString& typeCode, const PayMonth& m,
                                          NewEmployeeOrder order, const QString& deptCode = {});

// The payslip types the roster screen offers: with the right every type not ended by today, else those
// the user's post is a clerk of today (each once), both by code and without types ended by today.
std::vector<PayslipTypeRef> RosterScreenTypes(Database& db, bool payrollRight, const ClerkUser& user,
                                              const QDate& today);
// Whether the user may write memberships of the type: the '工资管理' right or a clerk post today.
bool MayHandlePayslipType(Database& db, const QString& typeCode, const ClerkUser& user, const QDate& today);

// One new membership per employee, in the order given, all in one transaction. It starts on the start
// date, or on the holding's start when that is later. A holding that has ended (a leaver's) gets a
// membership that ends on its leave date and starts no later than that, in the leave month at the
// latest. Each holding is re-checked inside the transaction: no open membership of it, and none in force
// in or after the start month (another workstation may have added it); such holdings are skipped. A holding
// that is gone, or whose employee, post or leave date is no longer the one listed (a move since the listing),
// refuses the whole add, naming those employees. With `taxed` the new rows get 计税 = 1 and
// the employee's other memberships lose it (the caller asked first). Returns the new 对应ID per employee,
// 0 for a skipped one.
struct AddRequest {
    QString typeCode;
    QDate start;
    bool taxed = false;
};
std::vector<qint64> AddToRoster(Database& db, const AddRequest& request, const std::vector<NewEmployee>& employees,
                                const ClerkUser& user, const QDate& today);

// The stop question's first month without pay: the month after the end date.
PayMonth FirstMonthWithoutPay(const QDate& end);

// Ends an open membership on `end` (the roster's "终止员工工资处理"). Refuses an end before the start and
// a membership already ended.
void StopMembership(Database& db, qint64 membershipId, const QDate& end, const ClerkUser& user, const QDate& today);
// Gives every membership the end date, replacing one it had (the departed list's "不再发放"), in one
// transaction; refuses the lot when one would end before its start.
void StopDepartedMemberships(Database& db, const std::vector<qint64>& ids, const QDate& end, const ClerkUser& user,
                             const QDate& today);
