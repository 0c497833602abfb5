// Attendance cards: the card reader's port, the employees offered for an issue, and the issue itself,
// which writes 员工档案.员工卡号 and the card history (员工考勤卡信息, keyed by 员工档案.工号) together.
#pragma once

#include "platform/Revision.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

class Database;

// 系统设置表 '发卡机串口': the reader's port, 0 when it is not set (missing, empty or below 1).
int ReadCardReaderPort(Database& db);
void SaveCardReaderPort(Database& db, int port);

// One employee offered for an issue.
struct CardIssueRow {
    QString deptText;      // code, blank, name
    QString postText;
    QString shownStaffNo;  // 正式工号, else 临时工号, else 工号, each as stored
    QString name;
    QString cardCode;      // 员工卡号, trimmed
    qint64 staffId = 0;    // 员工档案.ID
};

// The employees holding open posts of the department (not its sub-departments), once per post, who have
// not left; by the length of 工号, then 工号.
std::vector<CardIssueRow> DepartmentCardRows(Database& db, const QString& deptCode, const QString& deptName);

enum class CardSearch { ByName, ByIdNumber, ByStaffNo, ByFormalNo };
// Employees with a current main post whose chosen column contains the text (% and _ match themselves).
std::vector<CardIssueRow> SearchCardRows(Database& db, CardSearch mode, const QString& text);

// The name of an employee other than staffId who has not left and holds the code as 员工卡号.
std::optional<QString> CurrentHolderOfCode(Database& db, const QString& code, qint64 staffId);

// Issues the code in one transaction: the double-issue check (AppError "该卡目前由...使用，不能发给...
// 使用"), 员工卡号, the end of the employee's current history row, the end of any current row of the code
// (a departed holder's), and the new current row from `start`, so punches made since then find their
// holder. The start may not lie after today nor before an earlier holder's end or the start of a row the
// issue ends (AppError). Refused with kCardChangedMessage when the employee's 员工卡号 is no longer
// `shownCode` (as listed, trimmed).
inline const QString kCardChangedMessage = ChangedByOtherMessage(QStringLiteral("员工的考勤卡"));
void IssueCard(Database& db, qint64 staffId, const QString& shownCode, const QString& code, const QDate& start,
               const QDate& today);
