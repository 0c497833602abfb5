// The attendance set-up behind the settings screens: units, their scope, clerks and approval path, the
// membership of employee-posts, items and categories, and the smaller settings. Refusals throw AppError
// with the message the user sees; every multi-row write runs in one transaction.
#pragma once

#include "attendance/AttendanceSetup.h"
#include "attendance/ClosedSheets.h"
#include "organisation/OrgCommon.h"
#include "platform/Revision.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class Database;

// The scope entry of the staff without a post.
inline const QString kNoPostEntry = QStringLiteral("未入岗人员");

// A cut-off day as typed: a whole number 0-31, else "只能输入0-31范围内的数据".
int ParseCutOffDay(const QString& text);

// ---------------------------------------------------------------- units

struct UnitListRow {
    qint64 id = 0;
    QString code, name, deptCode, deptText;
    QDate start, end;
    int cutOffDay = 0;
    qint64 revision = 0;  // 修订号: counted up by every save of the unit
};
std::vector<UnitListRow> LoadUnitList(Database& db, bool withEnded);
bool UnitHeadApproves(Database& db, qint64 unitId);

struct UnitFields {
    QString code;      // trimmed
    QString name;      // trimmed
    QString deptCode;  // the attendance department
    QString deptText;  // code, blank, name as chosen
    QDate start;
    int cutOffDay = 0;
    bool headApproves = false;
};
// Checks and inserts in one transaction; "已存在相同编号的考勤类型，请重新输入！" while a live unit has the number.
qint64 CreateAttendanceUnit(Database& db, const UnitFields& f);
inline const QString kUnitChangedMessage = ChangedByOtherMessage(QStringLiteral("考勤类型"));
// Rewrites the live unit with the key (its number stays) as listed at `openedRevision`;
// "未找到相同编号的考勤类型，无法进行修改！" when it is ended or gone, kUnitChangedMessage when another save
// came between.
void UpdateAttendanceUnit(Database& db, qint64 unitId, qint64 openedRevision, const UnitFields& f);
// Ends a live unit on `day`; false when it was already ended.
bool EndAttendanceUnit(Database& db, qint64 unitId, const QDate& day);
// Sets the cut-off day of the units listed, each at its revision (unit ID -> 修订号) in one transaction;
// refused whole with kUnitChangedMessage when any of them was saved since.
void SetUnitsCutOffDay(Database& db, const QHash<qint64, qint64>& shownRevisions, int day);

// ---------------------------------------------------------------- scope

// The rows in force of a unit's scope: code -> row key.
struct UnitScope {
    QHash<QString, qint64> departments;
    QHash<QString, qint64> postCategories;
    QHash<QString, qint64> staffCategories;
};
UnitScope LoadUnitScope(Database& db, qint64 unitId);

struct ScopeChoice {
    UnitScope opened;                // the rows in force as the panel read them
    QSet<QString> shownDepartments;  // the entries the panel offers; rows of others are left alone
    QSet<QString> departments;       // ticked
    QSet<QString> postCategories;    // chosen, of all categories
    QSet<QString> staffCategories;
};
inline const QString kScopeChangedMessage = ChangedByOtherMessage(QStringLiteral("考勤类型的考勤范围"));
// Writes the difference to the rows in force now, in one transaction: a chosen entry without a row gets
// one dated `today`, a shown entry left out has its row ended today. Refused with kScopeChangedMessage
// when the rows in force are no longer those the panel read. Returns the rows written.
int SaveUnitScope(Database& db, qint64 unitId, const ScopeChoice& choice, const QDate& today,
                  const QString& operatorNo);
// Departments of the unit's live scope that another live unit's live scope also covers.
QStringList OverlappingDepartments(Database& db, qint64 unitId);

std::vector<CodeName> PostCategories(Database& db);   // by code as text
std::vector<CodeName> StaffCategories(Database& db);  // by code as text

// ---------------------------------------------------------------- clerks and approval path

struct PostChoice {
    QString code, name, holder;
    QString text() const { return code + u' ' + name + (holder.isEmpty() ? QString() : u'(' + holder + u')'); }
};
// The live posts of a department with their holders, by post code.
std::vector<PostChoice> LivePostsOfDepartment(Database& db, const QString& deptCode);

struct ClerkRow {
    qint64 id = 0;
    QString postCode, postName;
    bool postEnded = false;
    QString storedName;
    std::optional<QString> holder;  // the post's current holder; nullopt when vacant
    QDate start, end;
    QString postText() const;
    QString nameText() const;
};
std::vector<ClerkRow> LoadClerks(Database& db, qint64 unitId, bool withEnded);
// 姓名 is the post's holder now, read from the database.
qint64 AddClerk(Database& db, qint64 unitId, const QString& postCode, const QDate& start);
inline const QString kClerkChangedMessage = ChangedByOtherMessage(QStringLiteral("考勤人员"));
// The clerk `shown` (as LoadClerks read it) gets the post and start. A changed post takes its holder now;
// the same post keeps the stored name. kClerkChangedMessage when the row no longer holds the post and
// dates read.
void UpdateClerk(Database& db, const ClerkRow& shown, const QString& postCode, const QDate& start);
void EndClerk(Database& db, qint64 clerkId, const QDate& day);
void DeleteClerk(Database& db, qint64 clerkId);

// One step of a unit's approval path, as the unit screen lists it.
struct UnitApprovalStep {
    qint64 id = 0;
    int number = 0;
    QString deptCode, deptName, postCode, postName, holder;
    bool deptGone = false, postGone = false;
    QString deptText() const;
    QString postText() const;
};
// Every step of the unit by 序号, also those whose department or post is gone.
std::vector<UnitApprovalStep> LoadApprovalPath(Database& db, qint64 unitId);
// Appends a step numbered after the stored ones.
qint64 AddApprovalStep(Database& db, qint64 unitId, const QString& deptCode, const QString& postCode);
inline const QString kApprovalStepChangedMessage = ChangedByOtherMessage(QStringLiteral("审批环节"));
// The step `shown` (as LoadApprovalPath read it) gets the department and post; kApprovalStepChangedMessage
// when it no longer holds those read.
void UpdateApprovalStep(Database& db, const UnitApprovalStep& shown, const QString& deptCode, const QString& postCode);
// Deletes a step and numbers the unit's stored steps 1..n again.
void DeleteApprovalStep(Database& db, qint64 unitId, qint64 stepId);
// Moves a step one place earlier (-1) or later (+1) among the stored steps; false at either end.
bool MoveApprovalStep(Database& db, qint64 unitId, qint64 stepId, int direction);

// ---------------------------------------------------------------- membership

// The units the user may keep: all live units with the '人事' right, else those kept by his post
// (clerk rows in force); by 考勤类型编号.
std::vector<AttendanceUnitRow> UnitsUserMayKeep(Database& db, bool hrRight, const QString& deptCode,
                                                const QString& postCode, const QDate& today);

inline const QString kMainPost = QStringLiteral("主要岗位");
inline const QString kPartTimePost = QStringLiteral("兼职岗位");

struct MemberListRow {
    qint64 id = 0;
    QString deptCode, deptName, postCode, postName, staffNo, name, postKind;
    bool dayShift = false, hoursBased = false;
    QVariant standardHours;  // Null when empty
    QDate start;
    qint64 revision = 0;     // 修订号: counted up by every edit of the row
};
// The unit's live members who hold their post, in a live post of a scope department, paired main with
// main and part-time with part-time; by department code (shorter first) then staff number.
std::vector<MemberListRow> LoadMemberList(Database& db, qint64 unitId);

struct CandidateRow {
    QString deptCode, deptName, postCode, postName, staffNo, name;
    bool mainPost = false;
};
enum class CandidateOrder { DepartmentPost, StaffNo, Name };
// Employee-posts in all three scopes whose employees have no live membership anywhere.
std::vector<CandidateRow> LoadNewCandidates(Database& db, qint64 unitId, CandidateOrder order);
// Live members who left, have no post, hold a post of the same kind outside the scope, or whose own
// holding of the member post has ended.
std::vector<MemberListRow> LoadDepartedMembers(Database& db, qint64 unitId);

enum class MemberFlag { DayShift, HoursBased };
// Sets a flag on the rows; clearing 综合工时 also zeroes 工时标准. One transaction, IDs in chunks.
// Every writer of membership rows checks the closed days it changes under the submissions' lock and
// refuses (ClosedDaysRefused) when a closed sheet the consent does not name holds any.
void SetMemberFlag(Database& db, const std::vector<qint64>& ids, MemberFlag flag, bool on,
                   const ClosedDaysConsent& consent = {});
void SetStandardHours(Database& db, const std::vector<qint64>& ids, double hours, const ClosedDaysConsent& consent = {});
void SetMemberStart(Database& db, qint64 id, const QDate& start, const ClosedDaysConsent& consent = {});
inline const QString kMemberChangedMessage = ChangedByOtherMessage(QStringLiteral("员工的考勤设置"));
// Runs `change` of the member row `shown` (as listed) in one transaction, refused with kMemberChangedMessage
// when the row was edited since it was listed; returns the row's revision after the change. The change's
// counted-days lock reaches from the row's start as listed, or from `also` when earlier: a day the change
// names itself (a new start, the day after an end).
qint64 ChangeShownMember(Database& db, const MemberListRow& shown, const std::function<void()>& change,
                         const QDate& also = {});
// "以下员工的考勤设置已被其他用户修改，请重新打开后再保存：" and the rows, at most 20, then a count.
QString MembersChangedMessage(const std::vector<MemberListRow>& changed);
// The same for several rows at once (the list's bulk actions): refused whole when any of them was edited
// or deleted since, naming those (MembersChangedMessage); the rows' revisions after the change, in the order given.
std::vector<qint64> ChangeShownMembers(Database& db, const std::vector<MemberListRow>& shown,
                                       const std::function<void()>& change, const QDate& also = {});
void DeleteMember(Database& db, qint64 id, const ClosedDaysConsent& consent = {});

struct AddedMember {
    size_t candidate = 0;  // index into the candidates given
    qint64 id = 0;
    QDate start;           // the row's 设置日期
};
// Inserts one live row per candidate dated `start`, or the employee's 入职日期 when that is later (a
// membership never starts before the hire), in one transaction; candidates whose employee had a live
// row before the add are skipped.
std::vector<AddedMember> AddMembers(Database& db, qint64 unitId, const std::vector<CandidateRow>& candidates,
                                    const QDate& start, const ClosedDaysConsent& consent = {});
// Ends the rows on `end`; refused ("终止日期不能早于开始日期") when it lies before a row's 设置日期.
int EndMembers(Database& db, const std::vector<qint64>& ids, const QDate& end, const ClosedDaysConsent& consent = {});

// ---------------------------------------------------------------- items and categories

inline const QStringList kAttendanceUnitsOfMeasure{QStringLiteral("次数"), QStringLiteral("分钟"), QStringLiteral("小时"),
                                                   QStringLiteral("半天"), QStringLiteral("天数")};

struct AttendanceItem {
    QString code, name, measure, category, remark;
};
struct AttendanceCategory {
    QString code, name, remark;
    bool deducts = false, slips = false;
};
std::vector<AttendanceItem> LoadAttendanceItems(Database& db);
std::vector<AttendanceCategory> LoadAttendanceCategories(Database& db);
// Codes hold no blank and are unique regardless of case. Insert refusals name the clash; an update of a
// row removed meanwhile says so.
void AddAttendanceItem(Database& db, const AttendanceItem& item);
inline const QString kItemChangedMessage = ChangedByOtherMessage(QStringLiteral("考勤项目"));
// Rewrites the item of shown.code, refused with kItemChangedMessage when it no longer holds what was shown.
void UpdateAttendanceItem(Database& db, const AttendanceItem& shown, const AttendanceItem& item);
// Refused while hand entries, day items, sheet records, the hours mapping or pay items use the code.
void DeleteAttendanceItem(Database& db, const QString& code);
void AddAttendanceCategory(Database& db, const AttendanceCategory& c);
inline const QString kAttendanceCategoryChangedMessage = ChangedByOtherMessage(QStringLiteral("考勤类别"));
// The same for a category (kAttendanceCategoryChangedMessage).
void UpdateAttendanceCategory(Database& db, const AttendanceCategory& shown, const AttendanceCategory& c);
// Refused while items belong to the category.
void DeleteAttendanceCategory(Database& db, const QString& code, const QString& name);
int LoadSystemCutOffDay(Database& db);
inline const QString kCutOffDayChangedMessage = ChangedByOtherMessage(QStringLiteral("考勤截止日期"));
// Stores the day while the stored one is still `shownDay` as LoadSystemCutOffDay read it
// (kCutOffDayChangedMessage otherwise).
void SaveSystemCutOffDay(Database& db, int shownDay, int day);

// ---------------------------------------------------------------- hours-based settings and mappings

struct HoursSetting {
    QString deptCode, deptName, categoryCode, categoryName;
    QDate start;
};
// Live pairs, of one department or (empty code) of all.
std::vector<HoursSetting> LoadHoursSettings(Database& db, const QString& deptCode);
inline const QString kHoursSettingSavedElsewhereMessage =
    QStringLiteral("该部门的岗位类别已由其他工作站设置为按工时考勤，本次未保存，请重新选择");
// Inserts live pairs in one transaction; refused (kHoursSettingSavedElsewhereMessage) when one is live
// already.
void AddHoursSettings(Database& db, const QString& deptCode, const QStringList& categoryCodes, const QDate& start,
                      const QString& operatorNo);
inline const QString kHoursSettingChangedMessage = ChangedByOtherMessage(QStringLiteral("按工时考勤设置"));
// Ends the live pair listed as set on `shownStart` on `end`, refused before its 设置日期, and with
// kHoursSettingChangedMessage when the live pair now holds another 设置日期; false when no live pair was found.
bool EndHoursSetting(Database& db, const QString& deptCode, const QString& categoryCode, const QDate& shownStart,
                     const QDate& end);

inline const QStringList kHoursQuantities{QStringLiteral("法定工作小时"), QStringLiteral("实际出勤天数"),
                                          QStringLiteral("实际出勤小时"), QStringLiteral("夜班天数"),
                                          QStringLiteral("平时加班小时"), QStringLiteral("节日加班小时"),
                                          QStringLiteral("午餐补贴天数")};
struct QuantityMapping {
    QString quantity, categoryName, itemName, remark;
    QString itemCode;
};
// Mappings whose item and category exist, by ID.
std::vector<QuantityMapping> LoadQuantityMappings(Database& db);
// Add: refused when the quantity is mapped ("已存在相同项目名称，不能重复设置！"); returns true when written.
bool AddQuantityMapping(Database& db, const QString& quantity, const QString& itemCode, const QString& remark,
                        const QString& operatorNo);
inline const QString kMappingChangedMessage = ChangedByOtherMessage(QStringLiteral("工时项目的对应设置"));
// Rewrites shown.quantity's mapping while it still maps the item and remark shown (kMappingChangedMessage
// otherwise); false when it has none.
bool UpdateQuantityMapping(Database& db, const QuantityMapping& shown, const QString& itemCode, const QString& remark,
                           const QString& operatorNo);
void DeleteQuantityMapping(Database& db, const QString& quantity);
std::vector<CodeName> ItemsOfCategory(Database& db, const QString& categoryCode);

// ---------------------------------------------------------------- period and limits

struct PeriodDays {
    int first = 1, last = 31;
};
std::optional<PeriodDays> LoadPeriodDays(Database& db);
inline const QString kPeriodChangedMessage = ChangedByOtherMessage(QStringLiteral("考勤期设置"));
inline const QString kPeriodSavedElsewhereMessage = QStringLiteral("考勤期设置已由其他工作站保存，本次未保存，请重新打开后再保存");
// Stores the days while the stored ones are still those `shown` as LoadPeriodDays read them
// (kPeriodChangedMessage otherwise; kPeriodSavedElsewhereMessage when none was shown and one is stored now).
void SavePeriodDays(Database& db, const std::optional<PeriodDays>& shown, const PeriodDays& days);

struct LateEarlyLimit {
    qint64 id = 0;
    QString name;
    int minutes = 0;
};
std::vector<LateEarlyLimit> LoadLateEarlyLimits(Database& db);
inline const QString kLimitChangedMessage = ChangedByOtherMessage(QStringLiteral("时限设置"));
// Insert (shown.id 0) or rewrite of shown.id while it holds the name and minutes shown
// (kLimitChangedMessage otherwise); refused when another row has the name ("选择的名称在列表中已存在！").
qint64 SaveLateEarlyLimit(Database& db, const LateEarlyLimit& shown, const LateEarlyLimit& limit);
