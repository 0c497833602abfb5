// Versioned records: a row that a screen opens and saves later carries 修订号, which the database itself
// raises on every UPDATE of the row (a trigger added with the column), whoever writes it.
#pragma once

#include "platform/Database.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

// Past this the revision starts again at 0, so it stays an integer on both engines (PostgreSQL's INTEGER);
// saves compare it for equality only. A stored value above it (SQLite holds 64 bits) goes to 0 as well.
inline constexpr qint64 kRevisionLimit = 2147483647;

// The revision the database gives a row at its next UPDATE.
inline qint64 NextRevision(qint64 revision)
{
    return revision >= kRevisionLimit ? 0 : revision + 1;
}

// "该<what>已被其他用户修改，请重新打开后再保存": a save refused because the record changed since it was opened.
inline QString ChangedByOtherMessage(const QString& what)
{
    return QStringLiteral("该%1已被其他用户修改，请重新打开后再保存").arg(what);
}

// A refusal of an action on rows listed earlier, some of which changed since: the head ("以下员工的…："),
// then the rows that changed, each on its line, at most 20, then how many more.
inline QString ListedRowsChangedMessage(const QString& head, QStringList rows)
{
    rows.removeDuplicates();
    constexpr qsizetype kShown = 20;
    QString text = head + u'\n' + rows.mid(0, kShown).join(u'\n');
    if (rows.size() > kShown)
        text += QStringLiteral("\n……另有%1人").arg(rows.size() - kShown);
    return text;
}

// One column a save writes, with what the editor showed of it when it opened the record. The SET clause
// and the columns compared are both built from one list of these, so neither can leave a column out.
struct SavedColumn {
    enum class Kind {
        Shown,    // the editor showed `opened` and writes `value`: compared with the stored row
        Stamp,    // who saved and when: written, never compared
        Unshown,  // written, but what the editor opened is not known: a save over a changed row refuses
    };
    QString name;  // a fixed name of the caller's own
    QVariant value;
    QVariant opened;
    Kind kind = Kind::Shown;

    static SavedColumn shown(QString name, QVariant value, QVariant opened)
    {
        return {std::move(name), std::move(value), std::move(opened), Kind::Shown};
    }
    static SavedColumn stamp(QString name, QVariant value) { return {std::move(name), std::move(value), {}, Kind::Stamp}; }
    static SavedColumn unshown(QString name, QVariant value)
    {
        return {std::move(name), std::move(value), {}, Kind::Unshown};
    }
};
using SavedColumns = std::vector<SavedColumn>;

// "UPDATE table SET a = ?, b = ? WHERE <key> AND <the shown columns still hold what the editor opened>",
// the key's values bound after the written ones: the rows written (0 when the row is gone or changed).
// For rows without a revision: Shown and Stamp columns only.
int UpdateShownRow(Database& db, const QString& table, const SavedColumns& columns, const QString& key,
                   const SqlParams& keyParams);

// A versioned row as an editor opened it: its key ("ID = ?", fixed text of the caller's own) and 修订号.
struct VersionedRow {
    QString table;
    QString key;
    SqlParams keyParams;
    qint64 revision = 0;
};

// The one save of a versioned row an editor opened. It writes the columns while the row's revision is the
// one opened; when another writer raised it since, the row is written only if, under its lock, every column
// this save writes but its stamps still holds what the editor opened (another writer's change of other
// columns, a post's holder, is no edit of this one and is kept as stored). Refuses a row changed since with
// ChangedByOtherMessage(what); nothing when no row matches the key (the caller says it is gone). Returns
// the row's new revision. With no columns it only raises the revision: a save of rows that hang under the
// record (a sheet's lines) over the revision the record was opened at.
std::optional<qint64> UpdateVersioned(Database& db, const VersionedRow& row, const SavedColumns& columns,
                                      const QString& what);

// Marks an UPDATE of a versioned table that is not the versioned save: a change of state (a holder taken,
// an end date, an approval, a stamp of the payout) or a write to rows of a list checked row by row first,
// each under its own guard; the database raises the row's revision all the same. Returns the statement.
inline QString StateUpdate(QString sql)
{
    return sql;
}

// A table whose rows carry a revision raised by the database, with the name of the trigger that raises it
// (short ASCII, as every schema name is). The schema writes every trigger from this list alone
// (the @REVISION_TRIGGERS@ directive of the schema steps).
struct VersionedTable {
    QString name;
    QString trigger;
};
inline const std::vector<VersionedTable>& VersionedTableList()
{
    static const std::vector<VersionedTable> tables{
        {QStringLiteral("职能部门new"), QStringLiteral("rev_bm")},
        {QStringLiteral("职能部门类别"), QStringLiteral("rev_bmlb")},
        {QStringLiteral("岗位信息new"), QStringLiteral("rev_gw")},
        {QStringLiteral("岗位类别"), QStringLiteral("rev_gwlb")},
        {QStringLiteral("员工类别"), QStringLiteral("rev_yglb")},
        {QStringLiteral("员工工号编码规则名称"), QStringLiteral("rev_ghgz")},
        {QStringLiteral("编辑列表信息"), QStringLiteral("rev_bjlb")},
        {QStringLiteral("考勤部门设置"), QStringLiteral("rev_kqbm")},
        {QStringLiteral("员工考勤部门设置"), QStringLiteral("rev_ygkqbm")},
        {QStringLiteral("考勤表"), QStringLiteral("rev_kqb")},
        {QStringLiteral("班组类别"), QStringLiteral("rev_bzlb")},
        {QStringLiteral("班组设置"), QStringLiteral("rev_bzsz")},
        {QStringLiteral("班组时间段设置"), QStringLiteral("rev_bzsjd")},
        {QStringLiteral("班次设置"), QStringLiteral("rev_bcsz")},
        {QStringLiteral("工资单"), QStringLiteral("rev_gzd")}};
    return tables;
}

// The names of the tables of VersionedTableList().
inline const QStringList& VersionedTables()
{
    static const QStringList names = [] {
        QStringList out;
        for (const VersionedTable& t : VersionedTableList())
            out << t.name;
        return out;
    }();
    return names;
}
