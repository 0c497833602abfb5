// Movements of post holdings per department over a period: holdings at the start, begun, ended and
// held at the end, counted over each department's own posts (main and second posts alike).
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

class Database;

// One department's line; a count no holding meets, and a department without quota, are empty texts.
struct MovementLine {
    QString deptCode;
    QString deptName;
    QString quota;    // 编制
    QString initial;  // 初始人数: begun on or before the start and not ended on or before it
    QString added;    // 新增人数: begun from the start to the end, both included
    QString left;     // 离开人数: ended from the start to the end, both included
    QString current;  // 当前人数: as 初始人数 at the end date
};

// The lines of the departments, in the order of deptCodes (codes of no department are left out), from
// one statement.
std::vector<MovementLine> CountMovements(Database& db, const QStringList& deptCodes, const QDate& start,
                                         const QDate& end);

// The holdings of the department's posts begun in the range: 工号, 姓名, 身份证, 入司日期, 试用期截止日期,
// 转正日期, 岗位 (dates as "yyyy-MM-dd"), by start date and staff number.
std::vector<QStringList> NewStaffList(Database& db, const QString& deptCode, const QDate& start, const QDate& end);
// The holdings ended in the range: 工号, 姓名, 身份证, 类别 ("离岗", or "离岗离职" when the staff record holds
// a 离职日期), 离岗日期, 离职日期.
std::vector<QStringList> LeftStaffList(Database& db, const QString& deptCode, const QDate& start, const QDate& end);
