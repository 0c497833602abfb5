// Who holds which post: every start and end of a holding (岗位员工new) goes through here, inside the
// caller's transaction, so that the mirrors stay in step with the open rows:
//   - 岗位信息new.工号 is the holder of the post's open row, Null when it has none;
//   - 员工档案.岗位编号 is the post of the employee's open main row, Null when he has none;
//   - every start and end writes one row of the post-movement log, dated as the holding.
#pragma once

#include "organisation/OrgCommon.h"

#include <QDate>
#include <QString>

#include <vector>

class Database;

namespace PostHoldings {

struct Holding {
    qint64 id = 0;    // 岗位员工ID
    QString post;     // 岗位代号
    QString staffNo;  // 员工代号
    bool main = false;
    QDate start;      // 入岗日期
};

std::vector<Holding> OpenHoldingsOfPost(Database& db, const QString& post);
std::vector<Holding> OpenHoldingsOfEmployee(Database& db, const QString& staffNo);
// The open holdings of every post of the department, part-time ones first.
std::vector<Holding> OpenHoldingsOfDepartment(Database& db, const QString& dept);

// Lock the record rows of the post's (the department's posts') current holders, in number order. A
// movement takes the employee's record before his holdings and posts; a closing that ends holdings takes
// the same rows first, so the two never wait on each other in a circle.
void LockHoldersOfPost(Database& db, const QString& post);
void LockHoldersOfDepartment(Database& db, const QString& dept);

// Ends an open holding on `end` (the explanation goes to 离岗说明; empty stores Null), frees the post while it
// still names this employee, points 员工档案.岗位编号 at the employee's remaining open main post (or Null)
// and logs "离岗" when no other post of his stays open, else "兼职离岗", under the clerk and time of `stamp`. Throws AppError when the
// row was ended meanwhile or `end` lies before the holding's start.
void EndHolding(Database& db, const Holding& holding, const QDate& end, const QString& explanation, const Stamp& stamp);
// Ends every open holding of the post; returns how many.
int EndHoldingsOfPost(Database& db, const QString& post, const QDate& end, const QString& explanation, const Stamp& stamp);
// Ends every open holding of the employee, part-time ones first; returns how many.
int EndHoldingsOfEmployee(Database& db, const QString& staffNo, const QDate& end, const QString& explanation,
                          const Stamp& stamp);

struct StartRequest {
    QString staffNo;
    QString post;
    bool main = false;
    QDate start;
    QString note;         // 入岗说明; empty stores Null
    QString remark;       // 备注; empty stores Null
    QString reservedFor;  // the provisional number a pending hire reserved the post under, if any
};

// Starts a holding: the post must be open, vacant and unreserved (or reserved for request.reservedFor or the employee
// himself), and a main holding needs the employee to have no open main post. Makes him the post's holder,
// sets 员工档案.岗位编号 for a main post and logs "入岗" or "兼职入岗" dated the start. Returns 岗位员工ID.
qint64 StartHolding(Database& db, const StartRequest& request, const Stamp& stamp);

// Moves an employee from one of his posts to another on `date`: ends `from` ("调换岗位"), starts the new
// holding (main or part-time) and logs one "调岗" row. Returns the new 岗位员工ID.
qint64 Transfer(Database& db, const Holding& from, const StartRequest& to, const Stamp& stamp);

// Makes another of the employee's open posts his main post; 员工档案.岗位编号 follows; logs "主职调整".
void ChangeMainPost(Database& db, const QString& staffNo, const QString& newMainPost, const QDate& date, const Stamp& stamp);

} // namespace PostHoldings
