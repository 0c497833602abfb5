#include "staff/PhotoStore.h"

#include "platform/Database.h"

namespace {

QString selectSql(PhotoTable table)
{
    return table == PhotoTable::Hire ? QStringLiteral("SELECT 照片 FROM 员工录用照片 WHERE 工号 = ?")
                                     : QStringLiteral("SELECT 照片 FROM 员工照片 WHERE 工号 = ?");
}

QString deleteSql(PhotoTable table)
{
    return table == PhotoTable::Hire ? QStringLiteral("DELETE FROM 员工录用照片 WHERE 工号 = ?")
                                     : QStringLiteral("DELETE FROM 员工照片 WHERE 工号 = ?");
}

// 工号 is unique in both tables: one upsert, so two workstations never leave two rows or none. Where no
// row was there to lock, the picture is added only while there is none: of two such saves, the second
// meets the first's row and writes nothing.
QString upsertSql(PhotoTable table, bool overARow)
{
    switch (table) {
    case PhotoTable::Staff:
        return overARow ? QStringLiteral("INSERT INTO 员工照片 (工号, 照片) VALUES (?, ?) "
                                             "ON CONFLICT (工号) DO UPDATE SET 照片 = excluded.照片, 扩展名 = NULL")
                            : QStringLiteral("INSERT INTO 员工照片 (工号, 照片) VALUES (?, ?) ON CONFLICT (工号) DO NOTHING");
    case PhotoTable::Hire:
        return overARow ? QStringLiteral("INSERT INTO 员工录用照片 (工号, 照片) VALUES (?, ?) "
                                             "ON CONFLICT (工号) DO UPDATE SET 照片 = excluded.照片")
                            : QStringLiteral("INSERT INTO 员工录用照片 (工号, 照片) VALUES (?, ?) ON CONFLICT (工号) DO NOTHING");
    case PhotoTable::Register:
        break;
    }
    return overARow ? QStringLiteral("INSERT INTO 员工照片 (工号, 照片, 扩展名) VALUES (?, ?, ?) "
                                         "ON CONFLICT (工号) DO UPDATE SET 照片 = excluded.照片, 扩展名 = excluded.扩展名")
                        : QStringLiteral("INSERT INTO 员工照片 (工号, 照片, 扩展名) VALUES (?, ?, ?) ON CONFLICT (工号) DO NOTHING");
}

} // namespace

cmdlYGDA::cmdlYGDA(PhotoTable table) : table_(table) {}

bool cmdlYGDA::requireShown(Database& db, const QString& staffNo, const QByteArray& shown) const
{
    const std::optional<SqlRow> r = db.row(selectSql(table_) + db.forUpdate(), {staffNo});
    if ((r ? r->bytes(u"照片") : QByteArray()) != shown)
        throw AppError(kPhotoChangedMessage);
    return r.has_value();
}

void cmdlYGDA::InsertYGZP(Database& db, const QString& staffNo, const QByteArray& picture, const QString& extension,
                          const QByteArray& shown) const
{
    if (staffNo.isEmpty())
        throw AppError(QStringLiteral("没有员工编号，不能保存照片！"));
    if (picture.isEmpty())
        throw AppError(QStringLiteral("照片文件为空，不能保存！"));
    QVariantList values{staffNo, picture};
    if (table_ == PhotoTable::Register)
        values << (extension.isEmpty() ? QVariant() : QVariant(extension));
    Transaction t(db);
    const bool stored = requireShown(db, staffNo, shown);
    if (db.exec(upsertSql(table_, stored), values) != 1)
        throw AppError(kPhotoChangedMessage);
    t.commit();
}

void cmdlYGDA::DeleteYGZP(Database& db, const QString& staffNo, const QByteArray& shown) const
{
    if (staffNo.isEmpty())
        return;
    Transaction t(db);
    requireShown(db, staffNo, shown);
    db.exec(deleteSql(table_), {staffNo});
    t.commit();
}

void cmdlYGDA::DeleteWithRecord(Database& db, const QString& staffNo) const
{
    if (!staffNo.isEmpty())
        db.exec(deleteSql(table_), {staffNo});
}

QByteArray cmdlYGDA::GetGYZPInfo(Database& db, const QString& staffNo) const
{
    // An empty number is nobody's: it never shows another employee's picture.
    if (staffNo.isEmpty())
        return {};
    const std::optional<SqlRow> r = db.row(selectSql(table_), {staffNo});
    return r ? r->bytes(u"照片") : QByteArray();
}
