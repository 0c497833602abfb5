/*
 * Reads and writes the rows one owner has in a table, driven by descriptions that pair the column
 * names with ready SQL. LoadRows hands the caller the values as read; UpdateRow and DeleteRow take
 * them back, lock the row and go on only if it still holds the same values. Parameters are bound
 * by position, so the order of the columns in a description, in its five statements and in the
 * caller's values must be the same.
 */
#include "staff/SubRecords.h"

#include "platform/Database.h"
#include "shell/ClerkUser.h"

#include <optional>

namespace SubRecords {

namespace {

// The stamp values, after the data values.
void addStamp(const ClerkUser& clerk, const Table& table, const QDateTime& now, QVariantList& values)
{
    // Tables without stamp columns get no extra values, which keeps the parameter count equal to
    // the question marks in their statements.
    if (table.stamp == Stamp::None)
        return;
    // Operator first, then time, as CzyDH and Updatedate follow each other in the statements. With
    // OperatorAndDate a save on 2024-03-05 at 14:20 is stamped 2024-03-05 00:00.
    values << clerk.staffNo
           << (table.stamp == Stamp::OperatorAndDate ? QVariant(QDateTime(now.date(), QTime(0, 0))) : QVariant(now));
}

// A wrong count would shift the owner, stamp or id into another column's place. InsertRow and
// UpdateRow call this before they open a transaction.
void checkValues(const Table& table, const QVariantList& values)
{
    if (values.size() != table.columns.size())
        throw AppError(QStringLiteral("内部错误：%1 的值与列数不符").arg(table.name));
}

// `from` skips leading columns that are not data: 1 for the list statement, which begins with the
// ID, and 0 for the single-row one. Both then give the same values in the same order, as sameRow
// needs.
StoredRow storedRow(const SqlRow& row, int from)
{
    StoredRow out;
    for (int i = from; i < row.count(); ++i)
        out << row.value(i);
    return out;
}

std::optional<StoredRow> loadRow(Database& db, const Table& table, qint64 id, const QVariant& owner, const QString& lock)
{
    // The lock text is appended to the finished statement, so sql.one must end with its WHERE
    // clause. The parameters follow that clause: id, then owner.
    const std::optional<SqlRow> row = db.row(table.sql.one + lock, {id, owner});
    if (!row)
        return std::nullopt;
    return storedRow(*row, 0);
}

// Both read the same way, so equal values read alike.
bool sameRow(const StoredRow& a, const StoredRow& b)
{
    // A caller that has no loaded values passes an empty list. It differs in size from a real row,
    // so the write is refused instead of going through unchecked.
    if (a.size() != b.size())
        return false;
    // Two nulls count as equal, and a null against a value counts as a change. Values are compared
    // only when neither is null.
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].isNull() != b[i].isNull() || (!a[i].isNull() && a[i] != b[i]))
            return false;
    return true;
}

}  // namespace

// Keys the data values by ID, which is column 0 of the list statement and isn't repeated among the
// values.
QHash<qint64, StoredRow> LoadRows(Database& db, const Table& table, const QVariant& owner)
{
    QHash<qint64, StoredRow> out;
    for (const SqlRow& row : db.rows(table.sql.list, {owner}))
        out.insert(IntegerOf(row.value(0)), storedRow(row, 1));
    return out;
}

// Binds owner, data values and stamp in the order of the INSERT. For the relations table that is 1
// + 6 + 2 = 9 parameters. The caller passes `stored` when it wants the new row as the base of a
// later update.
qint64 InsertRow(Database& db, const ClerkUser& clerk, const Table& table, const QVariant& owner, const QVariantList& values,
                 const QDateTime& now, StoredRow* stored)
{
    checkValues(table, values);
    QVariantList params = QVariantList{owner} + values;
    addStamp(clerk, table, now, params);
    // Read back before the commit: no other save can have changed it yet.
    Transaction t(db);
    const qint64 id = db.insert(table.sql.insert, params);
    // The row was inserted in this same transaction, so the read finds it and the result is
    // dereferenced without a test.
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
    // A deleted row and a row that belongs to another owner look alike here, since the statement
    // asks for both id and owner.
    if (!now)
        throw RowGone();
    // The lock lasts until the transaction ends, so what is compared here is still true when the
    // caller writes.
    if (!sameRow(*now, loaded))
        throw RowChanged();
}

// Returns the row as the database now holds it, to serve as `loaded` for the next update. The
// values passed in wouldn't do, as the database may give them back in another type or form.
StoredRow UpdateRow(Database& db, const ClerkUser& clerk, const Table& table, qint64 id, const QVariant& owner,
                    const StoredRow& loaded, const QVariantList& values, const QDateTime& now)
{
    checkValues(table, values);
    QVariantList params = values;
    addStamp(clerk, table, now, params);
    // Id and owner come last because the WHERE clause follows the SET list. For the relations
    // table that makes 6 + 2 + 2 = 10 parameters.
    params << id << owner;
    Transaction t(db);
    // Has to share the transaction with the write. Checked outside it, the row could change
    // between the comparison and the UPDATE.
    requireAsLoaded(db, table, id, owner, loaded);
    db.exec(table.sql.update, params);
    StoredRow stored = *loadRow(db, table, id, owner, QString());
    t.commit();
    return stored;
}

// Compares the values before deleting too, so a row someone has changed since it was listed isn't
// removed unseen; the caller gets RowChanged.
void DeleteRow(Database& db, const Table& table, qint64 id, const QVariant& owner, const StoredRow& loaded)
{
    Transaction t(db);
    requireAsLoaded(db, table, id, owner, loaded);
    db.exec(table.sql.remove, {id, owner});
    t.commit();
}

// Built on the first call and kept for the rest of the program, so callers may hold on to the
// reference. A new column has to go into the name list and into the list, single-row, INSERT and
// UPDATE statements at the same position.
const Table& RelationsTable()
{
    static const Table t{QStringLiteral("社会关系new"), QStringLiteral("工号"),
                         {QStringLiteral("姓名"), QStringLiteral("关系"), QStringLiteral("职业"), QStringLiteral("工作单位"),
                          QStringLiteral("家庭地址"), QStringLiteral("联系电话")},
                         Stamp::OperatorAndTime,
                         {
                          QStringLiteral("SELECT ID, 姓名, 关系, 职业, 工作单位, 家庭地址, 联系电话 FROM 社会关系new "
                                         "WHERE 工号 = ? ORDER BY ID"),
                          QStringLiteral("SELECT 姓名, 关系, 职业, 工作单位, 家庭地址, 联系电话 FROM 社会关系new WHERE ID = ? AND 工号 = ?"),
                          QStringLiteral("INSERT INTO 社会关系new (工号, 姓名, 关系, 职业, 工作单位, 家庭地址, 联系电话, CzyDH, Updatedate) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          QStringLiteral("UPDATE 社会关系new "
                                         "SET 姓名 = ?, 关系 = ?, 职业 = ?, 工作单位 = ?, 家庭地址 = ?, 联系电话 = ?, CzyDH = ?, Updatedate = ? "
                                         "WHERE ID = ? AND 工号 = ?"),
                          QStringLiteral("DELETE FROM 社会关系new WHERE ID = ? AND 工号 = ?")}};
    return t;
}

// Ten data columns, so the INSERT binds 1 + 10 + 2 = 13 values and the UPDATE 10 + 2 + 2 = 14.
const Table& EducationTable()
{
    static const Table t{QStringLiteral("教育经历new"), QStringLiteral("工号"),
                         {QStringLiteral("开始时间"), QStringLiteral("结束时间"), QStringLiteral("毕业学校"),
                          QStringLiteral("专业"), QStringLiteral("学历"), QStringLiteral("学位"), QStringLiteral("金额"),
                          QStringLiteral("证书名"), QStringLiteral("发证单位"), QStringLiteral("脱产")},
                         Stamp::OperatorAndTime,
                         {
                          QStringLiteral("SELECT ID, 开始时间, 结束时间, 毕业学校, 专业, 学历, 学位, 金额, 证书名, 发证单位, 脱产 FROM 教育经历new "
                                         "WHERE 工号 = ? ORDER BY ID"),
                          QStringLiteral("SELECT 开始时间, 结束时间, 毕业学校, 专业, 学历, 学位, 金额, 证书名, 发证单位, 脱产 FROM 教育经历new "
                                         "WHERE ID = ? AND 工号 = ?"),
                          QStringLiteral("INSERT INTO 教育经历new (工号, 开始时间, 结束时间, 毕业学校, 专业, 学历, 学位, 金额, 证书名, 发证单位, 脱产, CzyDH, Updatedate) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          QStringLiteral("UPDATE 教育经历new "
                                         "SET 开始时间 = ?, 结束时间 = ?, 毕业学校 = ?, 专业 = ?, 学历 = ?, 学位 = ?, 金额 = ?, 证书名 = ?, 发证单位 = ?, 脱产 = ?, CzyDH = ?, Updatedate = ? "
                                         "WHERE ID = ? AND 工号 = ?"),
                          QStringLiteral("DELETE FROM 教育经历new WHERE ID = ? AND 工号 = ?")}};
    return t;
}

// The same shape as the relations table, six data columns and a stamp with the time, but with its
// own column names.
const Table& WorkHistoryTable()
{
    static const Table t{QStringLiteral("工作经历new"), QStringLiteral("工号"),
                         {QStringLiteral("起始日期"), QStringLiteral("终止日期"), QStringLiteral("公司名称"),
                          QStringLiteral("职位描述"), QStringLiteral("离职原因"), QStringLiteral("证明人")},
                         Stamp::OperatorAndTime,
                         {
                          QStringLiteral("SELECT ID, 起始日期, 终止日期, 公司名称, 职位描述, 离职原因, 证明人 FROM 工作经历new "
                                         "WHERE 工号 = ? ORDER BY ID"),
                          QStringLiteral("SELECT 起始日期, 终止日期, 公司名称, 职位描述, 离职原因, 证明人 FROM 工作经历new "
                                         "WHERE ID = ? AND 工号 = ?"),
                          QStringLiteral("INSERT INTO 工作经历new (工号, 起始日期, 终止日期, 公司名称, 职位描述, 离职原因, 证明人, CzyDH, Updatedate) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          QStringLiteral("UPDATE 工作经历new "
                                         "SET 起始日期 = ?, 终止日期 = ?, 公司名称 = ?, 职位描述 = ?, 离职原因 = ?, 证明人 = ?, CzyDH = ?, Updatedate = ? "
                                         "WHERE ID = ? AND 工号 = ?"),
                          QStringLiteral("DELETE FROM 工作经历new WHERE ID = ? AND 工号 = ?")}};
    return t;
}

// The one table here without a stamp. Its INSERT binds 1 + 4 = 5 values and its UPDATE 4 + 2 = 6,
// so setting another stamp kind would need both statements extended.
const Table& CertificatesTable()
{
    static const Table t{QStringLiteral("操作证New"), QStringLiteral("工号"),
                         {QStringLiteral("操作证"), QStringLiteral("审证日期"), QStringLiteral("有效期限"),
                          QStringLiteral("审证单位")},
                         Stamp::None,
                         {
                          QStringLiteral("SELECT ID, 操作证, 审证日期, 有效期限, 审证单位 FROM 操作证New WHERE 工号 = ? ORDER BY ID"),
                          QStringLiteral("SELECT 操作证, 审证日期, 有效期限, 审证单位 FROM 操作证New WHERE ID = ? AND 工号 = ?"),
                          QStringLiteral("INSERT INTO 操作证New (工号, 操作证, 审证日期, 有效期限, 审证单位) VALUES (?, ?, ?, ?, ?)"),
                          QStringLiteral("UPDATE 操作证New SET 操作证 = ?, 审证日期 = ?, 有效期限 = ?, 审证单位 = ? "
                                         "WHERE ID = ? AND 工号 = ?"),
                          QStringLiteral("DELETE FROM 操作证New WHERE ID = ? AND 工号 = ?")}};
    return t;
}

// The owner column is called 员工编号 here, not 工号, and the stamp keeps the day without the time. With
// eight data columns the INSERT binds 1 + 8 + 2 = 11 values.
const Table& RewardsTable()
{
    static const Table t{QStringLiteral("奖惩记录"), QStringLiteral("员工编号"),
                         {QStringLiteral("奖惩"), QStringLiteral("档案编号"), QStringLiteral("奖惩名称"),
                          QStringLiteral("奖惩原因"), QStringLiteral("奖惩办法"), QStringLiteral("奖惩日期"),
                          QStringLiteral("批准部门"), QStringLiteral("批准人")},
                         Stamp::OperatorAndDate,
                         {
                          QStringLiteral("SELECT ID, 奖惩, 档案编号, 奖惩名称, 奖惩原因, 奖惩办法, 奖惩日期, 批准部门, 批准人 FROM 奖惩记录 "
                                         "WHERE 员工编号 = ? ORDER BY ID"),
                          QStringLiteral("SELECT 奖惩, 档案编号, 奖惩名称, 奖惩原因, 奖惩办法, 奖惩日期, 批准部门, 批准人 FROM 奖惩记录 "
                                         "WHERE ID = ? AND 员工编号 = ?"),
                          QStringLiteral("INSERT INTO 奖惩记录 (员工编号, 奖惩, 档案编号, 奖惩名称, 奖惩原因, 奖惩办法, 奖惩日期, 批准部门, 批准人, CzyDH, Updatedate) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          QStringLiteral("UPDATE 奖惩记录 "
                                         "SET 奖惩 = ?, 档案编号 = ?, 奖惩名称 = ?, 奖惩原因 = ?, 奖惩办法 = ?, 奖惩日期 = ?, 批准部门 = ?, 批准人 = ?, CzyDH = ?, Updatedate = ? "
                                         "WHERE ID = ? AND 员工编号 = ?"),
                          QStringLiteral("DELETE FROM 奖惩记录 WHERE ID = ? AND 员工编号 = ?")}};
    return t;
}

}  // namespace SubRecords
