// The read-only lists of the department posts and holders view.
#pragma once

#include <QDate>
#include <QString>

#include <vector>

class Database;

// A row of the department list and of the vacant-post list.
struct PostHolderRow {
    QString deptCategoryName;
    QString deptName;
    QString postCategoryName;
    QString postName;
    QString staffName;  // "无入岗员工" without a holder
    QDate start;        // 入岗日期 of the holder's open holding
    QString duties;
    QString mainText;   // "主要", "兼职", or "未知" without a holder
    QString deptCode;
    QString postCode;
    QString staffNo;    // empty without a holder
    bool reserved = false;  // held for a pending hire: not vacant, though nobody holds it yet
};

// The open posts of a department with their present holder, by position category (length, code), name.
std::vector<PostHolderRow> DepartmentPostHolders(Database& db, const QString& dept);
// The open posts of the whole company that nobody holds or has reserved, by department category,
// department and position category (each by length, then code), then name.
std::vector<PostHolderRow> CompanyVacantPosts(Database& db);

struct PostHistoryRow {
    QString deptName;
    QString postName;
    QString staffNo;
    QString staffName;
    QDate start;
    bool main = true;  // Null reads main
    QDate end;
    QString endNote;
};
// Every holding of the post, open or ended, oldest start first.
std::vector<PostHistoryRow> PostHistory(Database& db, const QString& post);
