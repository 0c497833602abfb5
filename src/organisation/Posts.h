// Posts of a department: the lists of the posts screen, adding (one or a batch), changing, deleting and
// closing posts. Codes are "largest serial plus one" written with at least four digits, taken inside the
// adding transaction behind the unique index on 岗位代号.
#pragma once

#include "organisation/OrgCommon.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

class Database;
struct ClerkUser;

// A row of the post grid.
struct PostListRow {
    QString deptCategoryName;
    QString deptName;
    QString postCategoryName;
    QString postName;
    QString duties;
    QDate startDate;
    QString remark;
    bool head = false;
    QString level;  // Null reads "操作层"
    QString deptCategoryCode;
    QString deptCode;
    QString postCategoryCode;
    QString postCode;
};

// The open posts of an open department that have a position category and whose department has a
// category; by code length, code and name.
std::vector<PostListRow> LoadOpenPosts(Database& db, const QString& dept);

struct PostCount {
    QString code;  // the position category's code; empty for counts by name
    QString name;
    int count = 0;
};
// Posts of the department per position category (closed posts included).
std::vector<PostCount> PostCategoryCounts(Database& db, const QString& dept);
// Posts of the department per post name (closed posts included).
std::vector<PostCount> PostNameCounts(Database& db, const QString& dept);

struct DepartmentQuota {
    QString name;
    std::optional<int> quota;  // 编制人数; nullopt: no limit
    int openPosts = 0;
    // Posts that can still be added; nullopt: no limit.
    std::optional<int> room() const
    {
        if (!quota)
            return std::nullopt;
        return *quota - openPosts;
    }
};
// The quota and the open posts of a department; nullopt when it does not exist.
std::optional<DepartmentQuota> LoadDepartmentQuota(Database& db, const QString& dept);

// The message of a full department and the question of a batch larger than the room left.
QString QuotaFullMessage(const DepartmentQuota& q);
QString QuotaBatchQuestion(const DepartmentQuota& q);

struct PostCategory {
    QString code;
    QString name;
    QString remark;  // 备注, offered as the duties of a new post
};
std::vector<PostCategory> AllPostCategories(Database& db);
// The code of the category with that name; empty when there is none.
QString PostCategoryCodeByName(Database& db, const QString& name);

struct PostInput {
    QString dept;          // 职能部门代号
    QString categoryCode;  // 岗位类别代号
    QString name;          // 岗位名称
    QString duties;        // 主要职责
    QDate startDate;       // 起始日期
    QString remark;        // 备注
    bool head = false;     // 部门主管
    QString level;         // 层次
};

struct PostRecord : PostInput {
    QString code;
    QString categoryName;  // empty when the category no longer exists
    QDateTime endDate;     // invalid while open
    QString holder;        // 工号
    qint64 revision = 0;   // 修订号 as read
    // 岗位类别代号 and 层次 as stored (the fields above show a category no longer there as none, a Null level
    // as 操作层): what a save compares when another writer changed the row since.
    QString storedCategoryCode;
    QString storedLevel;
};
std::optional<PostRecord> LoadPost(Database& db, const QString& code);

// "0001", "0123", "12345".
QString PostCodeOf(qint64 serial);

// Adds `count` posts alike but for their codes (only the first of them may be the head post) in one
// transaction. Refuses, writing nothing, a department that is not open, a
// count beyond the room its quota leaves (QuotaFullMessage when it is full), and a second head post.
// Returns the codes taken.
std::vector<QString> AddPosts(Database& db, const PostInput& input, int count, const Stamp& stamp);
// Saves an open post as `opened` read it (its code and department stay); refuses a second head post of the
// department, a post that was deleted or closed meanwhile and one whose written columns changed since it was
// opened (a holder taken or left meanwhile is no such change).
void UpdatePost(Database& db, const PostRecord& opened, const PostInput& input, const Stamp& stamp);
// Whether anybody ever held the post (an ended holding counts).
bool PostEverHeld(Database& db, const QString& code);
// Deletes a post nobody ever held and nobody has reserved.
void DeletePost(Database& db, const QString& code);
// Closes an open post on `date` with the reason, ending its holdings (holders freed, movements logged) in
// one transaction, the movements stamped with the clerk and `now`. Throws AppError when the post is no longer open.
void ClosePost(Database& db, const ClerkUser& clerk, const QString& code, const QDateTime& date, const QString& reason,
               const QDateTime& now);

// The message of a second head post.
QString SecondHeadPostMessage();
