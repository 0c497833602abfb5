// The departments a user may report on, for every report screen: the whole company for the super user
// and for a department holding the '人事' right (any of its posts), else the user's own department (and,
// on most screens, the departments below it). Screens show the tree with it and every run filters the
// departments it counts against it, so a tick outside the scope never reaches a statement.
#pragma once

#include "organisation/DepartmentTree.h"
#include "shell/ClerkUser.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class Database;
class DepartmentTree;

// Which right gives the whole company.
enum class ScopeRule {
    DepartmentHr,          // the super user, or a '人事' row of the user's department for any post
    DepartmentOrPostHr,    // the same, or the '人事' right of the user's post (HrAuditRight)
};

class ReportScope {
public:
    // Every department.
    static ReportScope Company();
    // The department and every department below it in the tree.
    static ReportScope Subtree(const DepartmentTree& tree, const QString& deptCode);
    // The department alone.
    static ReportScope OwnDepartment(const QString& deptCode);

    // Whether the clerk sees the whole company under the rule.
    static bool ClerkHasCompanyScope(Database& db, const ClerkUser& clerk, ScopeRule rule);
    // The clerk's scope: the company, else his department's subtree in the tree.
    static ReportScope ForClerk(Database& db, const ClerkUser& clerk, ScopeRule rule, const DepartmentTree& tree);

    bool company() const { return company_; }
    const QString& ownDepartment() const { return own_; }
    bool allows(const QString& deptCode) const;
    // The codes the scope allows, in the order given, each once.
    QStringList restrict(const QStringList& deptCodes) const;

    // The staff query's rule: the company under DepartmentHr, else the departments covered by the current
    // hiring types whose clerk is the user's post (a flat list, ended departments included); none without
    // either.
    static ReportScope ForStaffQuery(Database& db, const ClerkUser& clerk);
    // The departments covered by the current hiring types whose clerk is the post, each once, by code.
    struct Department {
        QString code;
        QString name;
    };
    static std::vector<Department> HiringClerkDepartments(Database& db, const QString& postCode);
    static ReportScope Departments(const QStringList& codes);
    // The allowed codes, sorted; empty for the company.
    QStringList codes() const;

private:
    bool company_ = false;
    QString own_;
    QSet<QString> allowed_;
};

// Department lists up to this length are bound as an IN list; a longer one (every department ticked) is
// read for the whole company and kept by code, which costs less than binding and probing the long list.
constexpr qsizetype kMaxBoundDepartments = 64;
// A scope with the department tree its screen shows.
struct ScopedTree {
    ReportScope scope;
    DepartmentTree tree;
};
// The HR summaries (new hires, leavers, movements): the whole tree for the super user, HrAuditRight or a
// '人事' row of the user's department; else his own department alone (ended or not), empty when his code
// names none.
ScopedTree HrSummaryScope(Database& db, const ClerkUser& clerk);
// Personnel costs: the whole tree is shown; ticks are allowed everywhere for the super user or a '人事' row
// of the user's department, below his department with '人事查看下级部门' of his post, else his department.
ScopedTree PersonnelCostScope(Database& db, const ClerkUser& clerk);
// The payroll summaries: the whole tree under the HR summaries' rule; else a flat list of the departments
// served by the payslip types whose clerk (matched by staff number, rows in force today) the user is while
// his staff record has no leaving date, each once, by code, without the departments below them.
ScopedTree PayrollScope(Database& db, const ClerkUser& clerk, const QDate& today);
