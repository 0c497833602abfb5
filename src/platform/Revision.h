// Versioned records: a row that a screen opens and saves later carries 修订号, which the database itself
// raises on every UPDATE of the row (a trigger added with the column), whoever writes it.
#pragma once

#include <QString>
#include <QStringList>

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

// The tables whose rows carry a revision raised by the database.
inline const QStringList& VersionedTables()
{
    static const QStringList tables{
        QStringLiteral("职能部门new"), QStringLiteral("职能部门类别"), QStringLiteral("岗位信息new"),
        QStringLiteral("岗位类别"), QStringLiteral("员工类别"), QStringLiteral("员工工号编码规则名称"),
        QStringLiteral("编辑列表信息"),
        QStringLiteral("考勤部门设置"), QStringLiteral("员工考勤部门设置"), QStringLiteral("考勤表"),
        QStringLiteral("班组类别"), QStringLiteral("班组设置"), QStringLiteral("班组时间段设置"), QStringLiteral("班次设置"),
        QStringLiteral("工资单")};
    return tables;
}
