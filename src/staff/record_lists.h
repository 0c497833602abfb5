// Lists of the staff record screens: the posts a record can take or show, the employee's post grid,
// the seven lists of the read-only view and the photo.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class Database;

namespace StaffRecord {

// A post as the post list offers it: "code name", the item carrying the code.
struct PostItem {
    QString code;
    QString name;
    QString duties;    // 主要职责; filled by VacantPostsOf only
    QString category;  // 岗位类别代号; filled by VacantPostsOf only
    QString text() const { return code + u' ' + name; }
};

// The first post of a new record: the department's open posts that nobody holds, no pending hire
// reserved and no candidate has been passed into (a live row of 招聘岗位员工new), in a department that
// has not been cancelled.
std::vector<PostItem> VacantPostsOf(Database& db, const QString& deptCode);
// Every post of the department, so that the post of a loaded record is among them.
std::vector<PostItem> PostsOf(Database& db, const QString& deptCode);
// The employee's current post in the department, his main post first; empty when he holds none there.
QString CurrentPostIn(Database& db, const QString& staffNo, const QString& deptCode);

// 岗位列表 of the record editor (MSFlexGrid5): one row per holding, latest start first, only the open
// ones unless withEnded. Each row holds the cells of columns 1 to 9.
inline const QString kPostGridFormat = QStringLiteral(
    "<序 |<入岗日期  |<离岗日期  |<部门                |<岗位类别     |<岗位                       |<层次  |<兼职|"
    "岗位代号|说明               ");
std::vector<QStringList> PostGridRows(Database& db, const QString& staffNo, bool withEnded);

// The seven lists of the read-only view, top to bottom.
enum class ViewList { Relations, Education, WorkHistory, Certificates, Posts, Rewards, Contracts };
inline constexpr ViewList kViewLists[] = {ViewList::Relations, ViewList::Education, ViewList::WorkHistory,
                                          ViewList::Certificates, ViewList::Posts, ViewList::Rewards,
                                          ViewList::Contracts};

struct ViewListLayout {
    QString grid;     // objectName of the grid
    QString label;    // objectName of its caption label
    QString caption;
    QString format;   // the grid's column format
    bool fit = true;  // columns widen to their texts
    int hiddenKey = -1;  // a key column kept at width 0
};
ViewListLayout ViewListLayoutOf(ViewList list);
// The rows of one list for the employee, in the list's order; each row holds the cells of columns 1 on.
std::vector<QStringList> ViewListRows(Database& db, ViewList list, const QString& staffNo);

// The employee's photo (the first 员工照片 row), empty when he has none.
QByteArray StaffPhoto(Database& db, const QString& staffNo);
// The name of the employee's current post for the view, his main post first; empty when he holds none.
QString CurrentPostName(Database& db, const QString& staffNo);

}  // namespace StaffRecord
