#include "staff/SubRecords.h"

#include "platform/Connections.h"
#include "platform/Database.h"
#include "shell/ClerkUser.h"

namespace SubRecords {

namespace {

// The stamp columns and their values, after the data columns.
void addStamp(Database& db, const ClerkUser& clerk, const Table& table, QStringList& columns, QVariantList& values)
{
    if (table.stamp == Stamp::None)
        return;
    const QDateTime now = GetServerDate(db);
    columns << QStringLiteral("CzyDH") << QStringLiteral("Updatedate");
    values << clerk.staffNo
           << (table.stamp == Stamp::OperatorAndDate ? QVariant(QDateTime(now.date(), QTime(0, 0))) : QVariant(now));
}

void checkValues(const Table& table, const QVariantList& values)
{
    if (values.size() != table.columns.size())
        throw AppError(QStringLiteral("内部错误：%1 的值与列数不符").arg(table.name));
}

}  // namespace

qint64 InsertRow(Database& db, const ClerkUser& clerk, const Table& table, const QVariant& owner, const QVariantList& values)
{
    checkValues(table, values);
    QStringList columns = QStringList{table.ownerColumn} + table.columns;
    QVariantList params = QVariantList{owner} + values;
    addStamp(db, clerk, table, columns, params);
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return db.insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(table.name, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                     params);
}

void UpdateRow(Database& db, const ClerkUser& clerk, const Table& table, qint64 id, const QVariant& owner, const QVariantList& values)
{
    checkValues(table, values);
    QStringList columns = table.columns;
    QVariantList params = values;
    addStamp(db, clerk, table, columns, params);
    QStringList sets;
    for (const QString& c : columns)
        sets << c + QStringLiteral(" = ?");
    params << id << owner;
    // Guarded by the owner: a row of another employee is never rewritten.
    const int changed = db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE ID = ? AND %3 = ?")
                                    .arg(table.name, sets.join(QStringLiteral(", ")), table.ownerColumn),
                                params);
    if (changed == 0)
        throw RowGone();
}

void DeleteRow(Database& db, const Table& table, qint64 id, const QVariant& owner)
{
    const int changed =
        db.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ? AND %2 = ?").arg(table.name, table.ownerColumn), {id, owner});
    if (changed == 0)
        throw RowGone();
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
