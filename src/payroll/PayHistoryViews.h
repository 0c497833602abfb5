// What the history panel reads: an employee's posts and his roster memberships over time. Rows whose
// department, post or category is gone are still listed, by code.
#pragma once

#include <QDate>
#include <QString>

#include <vector>

class Database;

struct HeldPostRow {
    QDate start;       // 入岗日期
    QDate end;         // 离岗日期
    QString dept;      // department name, or its code
    QString category;  // position category name, or its code
    QString post;      // post name, or its code
    QString level;     // 层次
    bool main = false;
    QString postCode;
    QString remark;    // 入岗说明
};
// The employee's posts, newest first; the posts he has left too when includeLeft.
std::vector<HeldPostRow> EmployeePostHistory(Database& db, const QString& staffNo, bool includeLeft);

struct MembershipHistoryRow {
    qint64 id = 0;  // 对应ID
    QString dept;
    QString staffNo;
    QString category;   // 员工类别 as stored
    QString post;
    QString structure;  // 工资结构 as stored
    QDate start;
    QDate end;
};
// The employee's memberships in every payslip type, ended ones too, latest start first; only those on
// the post when postCode is not empty.
std::vector<MembershipHistoryRow> EmployeeMembershipHistory(Database& db, const QString& staffNo,
                                                            const QString& postCode = {});
