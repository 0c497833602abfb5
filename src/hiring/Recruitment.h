// The recruitment register: candidates (招聘人员信息) kept under the staff number they will have, the posts
// they apply for (招聘岗位员工new), their sub-records and photo in the staff tables under that number, the
// register's lookup lists, and the review that passes a candidate into a staff record holding his post.
// Every write needs the '人事' right and runs in one transaction.
#pragma once

#include "platform/Database.h"
#include "platform/Revision.h"
#include "staff/SubRecords.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

struct ClerkUser;

namespace Recruitment {

inline const QString kNoHrRight = QStringLiteral("您无权修改招聘人员信息，只有有人事专项权限的人员才能修改！");
inline const QString kDuplicateNumber = QStringLiteral("员工编号重复,请重新输入！");
inline const QString kNumberIsStaff = QStringLiteral("员工编号已被员工档案使用,请重新输入！");
inline const QString kCandidateGone = QStringLiteral("该应聘人员已不存在，请刷新后再试！");
inline const QString kCandidatePassed = QStringLiteral("该应聘人员已经通过审核，不能再修改！");
inline const QString kChangedElsewhere = ChangedByOtherMessage(QStringLiteral("应聘人员"));
inline const QString kPostNotFree = QStringLiteral("岗位%1已被占用或已为其他人员预留，请重新选择岗位！");
inline const QString kOneMainPost = QStringLiteral("只设置有一个主要岗位!");
inline const QString kNoLiveMainPost = QStringLiteral("该员工没有有效的主要拟入岗位，不能通过审核！");
inline const QString kCardRequired = QStringLiteral("通过审核后必须填写员工卡号!");
inline const QString kCardDigits = QStringLiteral("员工卡号中只能输入数字!");
inline const QString kLookupDuplicate = QStringLiteral("上传信息重复,请重新输入!");

// The status texts of the candidate list.
inline const QString kNotReviewed = QStringLiteral("未审核");
inline const QString kRefused = QStringLiteral("未通过审核");

// ---------------------------------------------------------------------------------------------------
// Candidates

// A column of 招聘人员信息 the record pages show, in the order the save writes them.
struct CandidateColumn {
    enum class Kind { Text, Date, Sex, Marital, List };
    QString name;
    QString control;  // objectName on frm招聘员工信息 (chWH for 婚姻状况, optMan for 性别)
    Kind kind = Kind::Text;
    bool trimmedOnInsert = false;  // leading and trailing blanks go when the row is inserted
};
const std::vector<CandidateColumn>& CandidateColumns();

// What the pages show, by column: texts as typed, 性别 "男"/"女", 婚姻状况 "未婚"/"已婚".
using CandidateFields = QHash<QString, QString>;

// Why a save stops: the message, whether it is shown as an error (critical icon), and the control.
struct Refusal {
    QString message;
    QString control;
    bool critical = false;
};
// The checks of a save, in order; the first failing one. Dates are read strictly.
std::optional<Refusal> CheckCandidate(const CandidateFields& fields);

// The candidates not yet passed, by the length of the number then the number: per row the status text
// and the cells of columns 2 to 13 of the list.
std::vector<QStringList> CandidateListRows(Database& db);

std::optional<SqlRow> LoadCandidate(Database& db, const QString& number);
// The pages' fields of a stored candidate (dates as yyyy-MM-dd).
CandidateFields FieldsOfCandidate(const SqlRow& row);
bool IsPassed(const SqlRow& candidate);

// A new candidate: refused when the number is a candidate's or a staff record's. Returns his row as
// stored, the base of his next save. Every writer here stamps `now`, the server's time its screen read for
// the action.
SqlRow InsertCandidate(Database& db, const ClerkUser& clerk, const CandidateFields& fields, const QDateTime& now);
// Rewrites the candidate that was loaded (`loaded`, his row as LoadCandidate read it: by his number, never
// what a box shows now), provided nobody saved him since (the same Updatedate and the same values on the
// pages; kChangedElsewhere otherwise); every save sets 审核情况 to 0 and leaves 审核日期 alone; an empty
// date box keeps the stored date. Returns his row as stored.
SqlRow UpdateCandidate(Database& db, const ClerkUser& clerk, const SqlRow& loaded, const CandidateFields& fields,
                       const QDateTime& now);
// Deletes a candidate with his ended applications, and, unless a staff record holds his number, his
// sub-records and photo. Refused while he has a live application.
void DeleteCandidate(Database& db, const ClerkUser& clerk, const QString& number);
QString LiveApplicationRefusal(const QString& number);

// Why sub-records or the photo of the number may not be written now; nullopt lets the write go on:
// the '人事' right, a saved candidate not yet passed, a number no staff record holds.
std::optional<QString> CandidateWriteRefusal(Database& db, const ClerkUser& clerk, const QString& number);

// ---------------------------------------------------------------------------------------------------
// Posts applied for (招聘岗位员工new)

struct FreePost {
    QString code;
    QString text;  // 岗位名称(主要职责), "无" for no duties
};
// Posts of the department a candidate may apply for: open, vacant and unreserved posts of a department
// not cancelled, that no live application names.
std::vector<FreePost> FreePostsOf(Database& db, const QString& deptCode);

struct Application {
    QString candidate;
    QString post;
    bool main = true;
    QDate start;
    QString note;    // 入职说明; empty stores Null
    QString remark;  // 备注; empty stores Null
};
// Records an application: the post still free, at most one live main application per candidate (both
// checked inside the transaction). Stamped with the operator and `now`.
void AddApplication(Database& db, const ClerkUser& clerk, const Application& application, const QDateTime& now);
// Withdraws a live application: 离职日期 the day of `now`; the post is free again.
void WithdrawApplication(Database& db, const ClerkUser& clerk, const QString& candidate, const QString& post,
                         const QDateTime& now);

struct LiveApplication {
    QString post;
    QString text;  // 部门-岗位(主要)/(兼职)
    bool main = false;
};
std::vector<LiveApplication> LiveApplications(Database& db, const QString& candidate);
// The lines of the posts list: 职能部门名称-岗位名称(主要)/(兼职), each ended by a line break; ended
// applications too.
QString CandidatePostsText(Database& db, const QString& candidate);
bool HasApplications(Database& db, const QString& candidate);

struct ReviewPost {
    QString category;  // 岗位类别名称
    QString name;      // 岗位名称
};
// The post the review pane shows: the live main application's, else the first application's.
std::optional<ReviewPost> ReviewPostOf(Database& db, const QString& candidate);

// ---------------------------------------------------------------------------------------------------
// Review

// 未通过审核: 审核情况 0 and 审核日期 now; refused for a candidate passed already.
void RefuseCandidate(Database& db, const ClerkUser& clerk, const QString& number, const QDateTime& now);
// 通过审核, all or nothing: the status, the staff record under his number with the card number (from his
// stored row, never from unsaved boxes), the main holding of his live main application from its 入职日期
// (holder, 岗位员工new row, log row), and 离职日期 today on all his live applications. Refused once
// passed, without a live main application, or when a staff record holds the number. Today and now are
// those of `now`.
void PassCandidate(Database& db, const ClerkUser& clerk, const QString& number, const QString& cardNo,
                   const QDateTime& now);

// ---------------------------------------------------------------------------------------------------
// Sub-records: the staff tables as the register writes them (periods as typed text)

const SubRecords::Table& WorkHistoryTable();  // 工作经历new: 工作时间, 职位描述, 公司名称, 离职原因, 证明人
const SubRecords::Table& RelationsTable();    // 社会关系new: 姓名, 关系, 职业, 家庭地址, 工作单位, 联系电话
const SubRecords::Table& EducationTable();    // 教育经历new: 学习时间, 毕业学校, 专业, 学历
// The number's rows in ID order: the table's columns as text, then the ID.
std::vector<QStringList> SubRecordRows(Database& db, const SubRecords::Table& table, const QString& number);

// ---------------------------------------------------------------------------------------------------
// Lookup lists

struct RegisterLookup {
    int link = -1;   // index of the "编 辑" link; -1 for the category list
    QString kind;    // 编辑列表信息.Index_Text; empty for the category list
    QString combo;   // objectName of the list
};
// The ten lists in filling order.
const std::vector<RegisterLookup>& RegisterLookups();
const RegisterLookup* LookupOfLink(int link);
// The kind's values in the order they were made; the employee categories for an empty kind.
QStringList LookupValues(Database& db, const QString& kind);
// Adds a value (trimmed, as the shared lookup lists keep them); empty or already stored values of the kind
// are refused (checked in the insert).
void AddLookupValue(Database& db, const ClerkUser& clerk, const QString& kind, const QString& value);
// Deletes every row of the kind with the value; returns how many went.
int DeleteLookupValue(Database& db, const ClerkUser& clerk, const QString& kind, const QString& value);

// ---------------------------------------------------------------------------------------------------
// Photo

// The extension with its leading dot, lower-cased, from the file name's suffix; empty when the file is
// not of an image type the register keeps.
QString PhotoExtension(const QString& path);
// `shown` is the picture the screen showed (empty: none): the store or delete is refused with
// kPhotoChangedMessage, nothing written, when the stored picture is another since (also one stored
// meanwhile where none was shown).
void StorePhoto(Database& db, const ClerkUser& clerk, const QString& number, const QByteArray& picture, const QString& extension,
                const QByteArray& shown);
// Deletes the number's photo as shown; false when none was shown (nothing deleted).
bool DeletePhoto(Database& db, const ClerkUser& clerk, const QString& number, const QByteArray& shown);
QByteArray PhotoOf(Database& db, const QString& number);

}  // namespace Recruitment
