// The staff browser's reads: rights mode, the lists of a tree node, the company list, the search, one
// record's row, the head-count statistics and the lookups of its actions. One statement per list.
#pragma once

#include "staff/StaffBrowserLink.h"
#include "staff/browser_layouts.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

#include <optional>
#include <vector>

class Database;
struct ClerkUser;

// "0", "1" or "2" from the '人事' rows of the user's department and post.
BrowserRights DetermineBrowserRights(Database& db, const QString& deptCode, const QString& postCode);
// The same for the logged-in user (the super user holds the HR right).
BrowserRights DetermineClerkBrowserRights(Database& db, const ClerkUser& clerk);

// The other two fillers of the department tree (no screen runs them).
// 部门列表: departments and their superior links valid on the day, in display order.
struct DepartmentListEntry {
    QString code;
    QString name;
    QString superior;  // empty at the top level
};
std::vector<DepartmentListEntry> LoadDepartmentsValidOn(Database& db, const QDate& day);
// LoadDepartmentLevel: the live departments under their current superior ('' for the top level), or
// the one department named, in 序号 order.
struct DepartmentLevelEntry {
    qint64 id = 0;
    QString code;
    QString name;
};
std::vector<DepartmentLevelEntry> LoadDepartmentsUnder(Database& db, const QString& superiorCode);
std::vector<DepartmentLevelEntry> LoadDepartmentLevelOf(Database& db, const QString& deptCode);

// The lists of the tree nodes, ordered by the length of the staff number, then the number.
// A department: one row per post of the department held by an employee who has not resigned.
std::vector<StaffListRow> LoadDepartmentStaff(Database& db, const QString& deptCode, const QString& deptName);
// Employees without a post who have not resigned.
std::vector<StaffListRow> LoadUnpostedStaff(Database& db);
// Resigned employees, with their last main post; onlyDept restricts them to that post's department.
std::vector<StaffListRow> LoadResignedStaff(Database& db, const std::optional<QString>& onlyDept);
// Every occupied post with its holder, ordered by department, then staff number.
std::vector<StaffListRow> LoadCompanyStaff(Database& db);
// The same rows handed over one by one as they are read, so that a caller keeping other texts of them
// does not hold the whole list twice. The row lives for the call only.
void ScanCompanyStaff(Database& db, const std::function<void(const StaffListRow&)>& fn);
// The company list's statement (no values to bind).
QString CompanyStaffSql();

// The search modes of Combo6, by position.
enum class StaffSearchMode { Name = 0, IdNumber = 1, StaffNo = 2, FormalNo = 3 };
inline const QStringList kStaffSearchModes = {QStringLiteral("按姓名"), QStringLiteral("按身份证"),
                                              QStringLiteral("按工号"), QStringLiteral("按正式工号")};

struct StaffSearch {
    StaffSearchMode mode = StaffSearchMode::Name;
    QString value;  // matched as a substring; % and _ match themselves
    BrowserRights rights = BrowserRights::Department;
    // Rights mode "0": the user's department and the departments below it in the tree. Their current
    // posts are searched, and the resigned staff whose last main post was in the user's department.
    QString userDept;
    std::vector<QString> userBranch;
};
std::vector<StaffListRow> SearchStaff(Database& db, const StaffSearch& search);

// One record's row, under its main post (or as unposted or resigned), for rows added or changed by
// other screens. Nothing for an unknown record.
std::optional<StaffListRow> LoadStaffRecordRow(Database& db, qint64 recordId);
// The same with one row per approved contract in force, as the lists show him (at least one row).
std::vector<StaffListRow> LoadStaffRecordRows(Database& db, qint64 recordId);

// The department of a post; empty when the post is unknown.
QString DepartmentOfPost(Database& db, const QString& postCode);
// The position category name of an open post; empty when the post has ended or is unknown.
QString PostCategoryNameOfOpenPost(Database& db, const QString& postCode);

// The lines of the statistics panel: per gender "性别：count", "总人数：sum", an empty line, then per
// position category "name：count". Without a department the whole company is counted.
QStringList StaffStatistics(Database& db, const std::optional<QString>& deptCode);
