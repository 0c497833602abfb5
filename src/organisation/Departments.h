// Departments: adding, changing, deleting, moving under another superior, display order, cancellation
// and the management sites a department looks after. Every action that writes more than one row runs in
// one transaction and re-checks inside it what the screen saw.
#pragma once

#include "organisation/DayHoldersGuard.h"
#include "organisation/OrgCommon.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

class Database;
struct ClerkUser;

struct DepartmentRecord {
    QString code;          // 职能部门编号
    QString name;          // 职能部门名称
    QString categoryCode;  // 职能部门类别代号
    int level = 0;         // 级别
    QString address;       // 办公地点
    QString phone;         // 电话
    int quota = 0;         // 编制人数
    bool quotaSet = false; // false: 编制人数 is Null
    QDate startDate;       // 起始日期
    QString duties;        // 主要职责
    bool invoices = false; // 发票领用
    QString remark;        // 备注
    qint64 position = 0;   // 显示协调位置
    QDateTime endDate;     // 终止日期; invalid while current
    qint64 revision = 0;   // 修订号 as read; a save refuses a row changed since
};

std::optional<DepartmentRecord> LoadDepartment(Database& db, const QString& code);
// The name of any department with the code, open or closed; empty when there is none.
QString GetDeptName(Database& db, const QString& code);
// The superior the edit fields show: that of the department's open link. nullopt: no open link.
std::optional<QString> OpenSuperiorOf(Database& db, const QString& code);
// The open departments (but `except`), ordered by the length of the code, then the code.
std::vector<CodeName> CurrentDepartments(Database& db, const QString& except = {});
// The departments whose open link names the same superior (none: the roots), cancelled ones included,
// but the department itself; by display position. `position` carries each one's 显示协调位置.
std::vector<CodeName> DepartmentSiblings(Database& db, const QString& code, const QString& superior);
// The level a department gets under the superior: its 级别 + 1, 0 for none; nullopt when not found.
std::optional<int> LevelUnder(Database& db, const QString& superior);

// Adds a department with its first superior link (empty: none) in one transaction; the level comes
// from the superior, the display position is the largest in use. Throws AppError ("部门代号重复,请重新选择!",
// "部门名称已存在,请重新输入!", a superior that is no longer open).
void AddDepartment(Database& db, const DepartmentRecord& record, const QString& superior, const Stamp& stamp);
// Saves the editable columns of an open department opened at record.revision; throws AppError when it no
// longer exists or changed since. Returns the revision it now has.
qint64 UpdateDepartment(Database& db, const DepartmentRecord& record, const Stamp& stamp);
// Whether the department ever had a post (a closed one counts).
bool DepartmentEverHadPosts(Database& db, const QString& code);
// Deletes a department that never had a post or an open sub-department, with its links.
void DeleteDepartment(Database& db, const QString& code);

// Moves the department under another superior (empty: to the top) from `start`: ends the open link, adds
// the new one and recomputes 级别 of the department and everything below it, in one transaction. Refuses
// the department itself or one below it, a superior that is not open, and a start before the open link's.
void MoveDepartment(Database& db, const QString& code, const QString& superior, const QString& reason,
                    const QDateTime& start, const Stamp& stamp);

// Places the department before (or after) the sibling at `siblingPosition`: every department from the
// target position on moves one place on, in one transaction.
void MoveDepartmentPosition(Database& db, const QString& code, qint64 siblingPosition, bool after);

// Cancels an open department on `date` in one transaction: the department and its open posts end, the
// holdings of its posts end (holders freed, movements logged), and its staff lose their post; when
// `staffLeave` they also leave the company on that date ("部门撤销") with all their other holdings ended.
// The movements are stamped with the clerk and `now`, the server's time the screen read for the action.
// The leavers' days after the date go through the installed guard of who holds a day (DayHoldersGuard.h):
// it refuses, carrying its question, for the closed sheets `consent` does not name; with none installed any
// submitted or approved sheet holding a leaver's month after the date refuses, under the sheets' own month
// keys (platform/CountedDaysKeys.h) from the day after the date.
void CancelDepartment(Database& db, const ClerkUser& clerk, const QString& code, const QDateTime& date,
                      const QString& reason, bool staffLeave, const QDateTime& now, const ClosedDaysConsent& consent);

// Management sites.
std::vector<CodeName> CurrentSites(Database& db);
QSet<QString> ManagedSites(Database& db, const QString& dept);
// Records (managed) or ends (not managed) the department's open correspondence with the site as of today;
// nothing is written when the table already says so.
void SaveManagedItem(Database& db, const QString& dept, const QString& site, bool managed, const QDate& today);
