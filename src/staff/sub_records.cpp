#include "staff/SubRecords.h"

#include "platform/Database.h"
#include "shell/ClerkUser.h"

#include <optional>

namespace SubRecords {

namespace {

// The stamp columns and their values, after the data columns.
void addStamp(const ClerkUser& clerk, const Table& table, const QDateTime& now, QStringList& columns, QVariantList& values)
{
    if (table.stamp == Stamp::None)
        return;
    columns << QStringLiteral("CzyDH") << QStringLiteral("Updatedate");
    values << clerk.staffNo
           << (table.stamp == Stamp::OperatorAndDate ? QVariant(QDateTime(now.date(), QTime(0, 0))) : QVariant(now));
}

void checkValues(const Table& table, const QVariantList& values)
{
    if (values.size() != table.columns.size())
        throw AppError(QStringLiteral("内部错误：%1 的值与列数不符").arg(table.name));
}

QString dataColumns(const Table& table)
{
    return table.columns.join(QStringLiteral(", "));
}

StoredRow storedRow(const SqlRow& row, int from)
{
    StoredRow out;
    for (int i = from; i < row.count(); ++i)
        out << row.value(i);
    return out;
}

std::optional<StoredRow> loadRow(Database& db, const Table& table, qint64 id, const QVariant& owner, const QString& lock)
{
    const std::optional<SqlRow> row = db.row(
        QStringLiteral("SELECT %1 FROM %2 WHERE ID = ? AND %3 = ?").arg(dataColumns(table), table.name, table.ownerColumn) + lock,
        {id, owner});
    if (!row)
        return std::nullopt;
    return storedRow(*row, 0);
}

// Both read the same way, so equal values read alike.
bool sameRow(const StoredRow& a, const StoredRow& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].isNull() != b[i].isNull() || (!a[i].isNull() && a[i] != b[i]))
            return false;
    return true;
}

}  // namespace

QHash<qint64, StoredRow> LoadRows(Database& db, const Table& table, const QVariant& owner)
{
    QHash<qint64, StoredRow> out;
    for (const SqlRow& row : db.rows(QStringLiteral("SELECT ID, %1 FROM %2 WHERE %3 = ?")
                                         .arg(dataColumns(table), table.name, table.ownerColumn),
                                     {owner}))
        out.insert(IntegerOf(row.value(0)), storedRow(row, 1));
    return out;
}

qint64 InsertRow(Database& db, const ClerkUser& clerk, const Table& table, const QVariant& owner, const QVariantList& values,
                 const QDateTime& now, StoredRow* stored)
{
    checkValues(table, values);
    QStringList columns = QStringList{table.ownerColumn} + table.columns;
    QVariantList params = QVariantList{owner} + values;
    addStamp(clerk, table, now, columns, params);
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    // Read back before the commit: no other save can have changed it yet.
    Transaction t(db);
    const qint64 id = db.insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(table.name, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                                params);
    if (stored)
        *stored = *loadRow(db, table, id, owner, QString());
    t.commit();
    return id;
}

// Locks the owner's row id and checks it still holds what was loaded.
void requireAsLoaded(Database& db, const Table& table, qint64 id, const QVariant& owner, const StoredRow& loaded)
{
    // Guarded by the owner: a row of another employee is never written.
    const std::optional<StoredRow> now = loadRow(db, table, id, owner, db.forUpdate());
    if (!now)
        throw RowGone();
    if (!sameRow(*now, loaded))
        throw RowChanged();
}

StoredRow UpdateRow(Database& db, const ClerkUser& clerk, const Table& table, qint64 id, const QVariant& owner,
                    const StoredRow& loaded, const QVariantList& values, const QDateTime& now)
{
    checkValues(table, values);
    QStringList columns = table.columns;
    QVariantList params = values;
    addStamp(clerk, table, now, columns, params);
    QStringList sets;
    for (const QString& c : columns)
        sets << c + QStringLiteral(" = ?");
    params << id << owner;
    Transaction t(db);
    requireAsLoaded(db, table, id, owner, loaded);
    db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE ID = ? AND %3 = ?")
                .arg(table.name, sets.join(QStringLiteral(", ")), table.ownerColumn),
            params);
    StoredRow stored = *loadRow(db, table, id, owner, QString());
    t.commit();
    return stored;
}

void DeleteRow(Database& db, const Table& table, qint64 id, const QVariant& owner, const StoredRow& loaded)
{
    Transaction t(db);
    requireAsLoaded(db, table, id, owner, loaded);
    db.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ? AND %2 = ?").arg(table.name, table.ownerColumn), {id, owner});
    t.commit();
}

const Table& RelationsTable()
{
    static const Table t{QStringLiteral("社会关系new"), QStringLiteral("工号"),
                         {QStringLiteral("姓名"), QStringLiteral("关系"), QStringLiteral("职业"), QStringLiteral("工作单位"),
                          QStringLiteral("家庭地址"), QStringLiteral("联系电话")},
                         Stamp::OperatorAndTime};
    return t;
}

const Table& EducationTable()
{
    static const Table t{QStringLiteral("教育经历new"), QStringLiteral("工号"),
                         {QStringLiteral("开始时间"), QStringLiteral("结束时间"), QStringLiteral("毕业学校"),
                          QStringLiteral("专业"), QStringLiteral("学历"), QStringLiteral("学位"), QStringLiteral("金额"),
                          QStringLiteral("证书名"), QStringLiteral("发证单位"), QStringLiteral("脱产")},
                         Stamp::OperatorAndTime};
    return t;
}

const Table& WorkHistoryTable()
{
    static const Table t{QStringLiteral("工作经历new"), QStringLiteral("工号"),
                         {QStringLiteral("起始日期"), QStringLiteral("终止日期"), QStringLiteral("公司名称"),
                          QStringLiteral("职位描述"), QStringLiteral("离职原因"), QStringLiteral("证明人")},
                         Stamp::OperatorAndTime};
    return t;
}

const Table& CertificatesTable()
{
    static const Table t{QStringLiteral("操作证New"), QStringLiteral("工号"),
                         {QStringLiteral("操作证"), QStringLiteral("审证日期"), QStringLiteral("有效期限"),
                          QStringLiteral("审证单位")},
                         Stamp::None};
    return t;
}

const Table& RewardsTable()
{
    static const Table t{QStringLiteral("奖惩记录"), QStringLiteral("员工编号"),
                         {QStringLiteral("奖惩"), QStringLiteral("档案编号"), QStringLiteral("奖惩名称"),
                          QStringLiteral("奖惩原因"), QStringLiteral("奖惩办法"), QStringLiteral("奖惩日期"),
                          QStringLiteral("批准部门"), QStringLiteral("批准人")},
                         Stamp::OperatorAndDate};
    return t;
}

}  // namespace SubRecords
