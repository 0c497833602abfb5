// The browser's two approval panels: the department's staged hires and record changes (pending list)
// and its staff on probation (probation list), with the approval steps of an item, the deletion of a
// never-submitted item and the comparison of a record change with the live record.
#pragma once

#include "staff/ApprovalSubmission.h"
#include "staff/browser_layouts.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Database;
class SqlRow;

// The first day of today's month and of the next: the month filters of the lists.
struct MonthRange {
    QDate first;
    QDate next;
};
MonthRange MonthOf(const QDate& today);

// Staged items of the department (nullopt: of every department): never submitted, submitted or decided
// this month, or undecided. Never-submitted items first, then by submission date. All columns of 员工档案Temp.
std::vector<SqlRow> LoadPendingItems(Database& db, const std::optional<QString>& deptCode, const QDate& today);
std::optional<SqlRow> LoadPendingItem(Database& db, qint64 stagedId);

// The steps of an item in step order; steps whose post or department no longer exists are left out.
std::vector<StepListRow> LoadApprovalSteps(Database& db, ApprovalFlow flow, qint64 itemId);

inline const QString kReturnedStepText = QStringLiteral("退回修改后再审批");

// Deletes a never-submitted staged item of the department in one transaction: a hire with its staged
// sub-records and photo, freeing the post reserved under its provisional number. Throws
// AppError(kStateChangedMessage) and deletes nothing when the item was submitted or removed meanwhile.
// deptCode nullopt: an item of any department.
void DeletePendingItem(Database& db, qint64 stagedId, const std::optional<QString>& deptCode);

// One differing field of a record change: the name shown, the staged text and the live text.
struct ComparisonLine {
    QString label;
    QString staged;
    QString live;
};
// The fields whose staged text differs from the live record's (missing records read as empty).
std::vector<ComparisonLine> CompareRecordChange(Database& db, qint64 stagedId);

// One employee of the probation list.
struct ProbationRow {
    qint64 recordId = 0;
    QString deptName;
    QString staffNo;
    QString name;
    QDate probationEnd;
    ApprovalStateText state;
    QString idNumber;
    QString gender;
    QDate birthDate;
    QDate joinDate;
    QString contractType;
    QString evaluation;
    QDate decidedAt;
    QString postCode;

    // Not submitted, returned or refused: it may be ticked and submitted.
    bool submittable() const;
    QStringList cells(int number) const;  // the 17 cells; the tick column stays empty
};

// Employees on probation, not regularised, not resigned, with a post in a department, whose hire came
// from the department or whose post lies in it; not submitted, undecided, refused, or submitted or
// decided this month. Never-submitted first, then by submission date. deptCode nullopt: every department.
std::vector<ProbationRow> LoadProbationList(Database& db, const std::optional<QString>& deptCode, const QDate& today);

// Finds rows by whole text in two columns of a list: 定位, then 下一条 until 查找完成.
class RowLocator {
public:
    // texts: per data row (row 1 first) the texts compared.
    struct Result {
        int count = 0;  // matches of a new search
        int row = -1;   // the row found (grid row number), -1 for none
    };
    Result start(const std::vector<QStringList>& texts, const QString& wanted);
    Result next(const std::vector<QStringList>& texts, const QString& wanted);
    bool searching() const { return last_ > 0; }
    void reset() { last_ = -1; }

private:
    int last_ = -1;
};
