// Saved column schemes (自定义报表信息 with one content row in 自定义报表详细信息), shared by the staff
// query and the custom list report. Names are unique behind an index; a personal scheme ("个人") is
// changed and deleted only by its own post.
#pragma once

#include "platform/Revision.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Database;

inline const QString kSchemeNameTaken = QStringLiteral("已存在相同名称的自定义报表，请重新输入名称！");
inline const QString kSchemeOfAnotherPost = QStringLiteral("该方案是其他岗位的个人方案，不能修改或删除！");
inline const QString kPersonalScheme = QStringLiteral("个人");
inline const QString kPublicScheme = QStringLiteral("公用");
inline const QString kSchemeChangedMessage = ChangedByOtherMessage(QStringLiteral("自定义报表方案"));

struct SchemeEntry {
    qint64 id = 0;
    QString name;
    QString userType;  // "个人", "公用" or empty (made on the staff query)
    QString post;      // the owner of a personal scheme
    bool defaultStart = false;
    bool operator==(const SchemeEntry&) const = default;
};

struct SchemeContent {
    QStringList columns;   // 内容, split at ","
    QStringList payItems;  // 薪资内容; empty when Null
    QString conditions;    // 条件 as stored
    bool operator==(const SchemeContent&) const = default;
};

// Every scheme, by name (the staff query's list).
std::vector<SchemeEntry> ListSavedSchemes(Database& db);
// The post's personal schemes and every public one, by ID (the custom report's list).
std::vector<SchemeEntry> ListReportSchemes(Database& db, const QString& post);
std::optional<SchemeEntry> FindSchemeByName(Database& db, const QString& name);
std::optional<SchemeEntry> FindSchemeById(Database& db, qint64 id);

// Adds a scheme under the trimmed name, checked in the transaction behind the unique index: a name
// taken throws AppError(kSchemeNameTaken). userType empty leaves 用户类型, 岗位代号 and 默认启动 unset.
qint64 AddScheme(Database& db, const QString& name, const QString& post, const QDate& today,
                 const QString& userType = {}, bool defaultStart = false);
// The staff query's re-save of an existing scheme: its Updatedate and PositionNo. False when no scheme
// has the name; another post's personal scheme throws AppError(kSchemeNameTaken). `listed` is the scheme
// as the list showed it: when the name is that scheme's, refused with kSchemeChangedMessage, nothing
// written, if it changed or was deleted since (a scheme added meanwhile under its name is another one).
bool TouchScheme(Database& db, const QString& name, const QString& post, const QDate& today,
                 const std::optional<SchemeEntry>& listed = std::nullopt);
// The custom report's save outside the add mode: adds the name when it is new, else sets 用户类型
// (and 岗位代号 for "个人"), 默认启动, Updatedate and PositionNo. Another post's personal scheme throws
// AppError(kSchemeNameTaken). `opened` is the scheme as the screen showed it: when the name is that
// scheme's, the save is refused with kSchemeChangedMessage, nothing written, if the scheme changed since.
void SaveReportScheme(Database& db, const QString& name, const QString& userType, bool defaultStart,
                      const QString& post, const QDate& today, const std::optional<SchemeEntry>& opened = std::nullopt);
// Replaces the scheme's content row in one transaction (a failed insert keeps the old one). Throws
// AppError(kSchemeOfAnotherPost) for another post's personal scheme, and for a pay item whose name holds
// a comma (the stored list has no escape). `opened` is the content as the screen loaded it (empty when
// the scheme had none): refused with kSchemeChangedMessage, nothing written, when the stored content is
// another since. Returns the content as a load now reads it.
SchemeContent StoreSchemeContent(Database& db, qint64 id, const SchemeContent& content, const QString& post,
                                 const QDate& today, bool withPayItems, const SchemeContent& opened);
// Deletes the scheme row by ID (its content row stays, IDs are never reused). `listed` is the scheme as the
// list showed it: refused with kSchemeChangedMessage, nothing deleted, when it changed since.
void DeleteScheme(Database& db, qint64 id, const QString& post, const std::optional<SchemeEntry>& listed = std::nullopt);
std::optional<SchemeContent> LoadSchemeContent(Database& db, qint64 id);
// The post's default personal scheme: 默认启动 set, the lowest ID.
std::optional<SchemeEntry> DefaultReportScheme(Database& db, const QString& post);
