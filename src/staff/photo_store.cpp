#include "staff/PhotoStore.h"

#include "platform/Database.h"

PhotoTable cmdlYGDA::StaffPhotos()
{
    return {QStringLiteral("员工照片"), PhotoTable::Extension::Cleared};
}

PhotoTable cmdlYGDA::HirePhotos()
{
    return {QStringLiteral("员工录用照片"), PhotoTable::Extension::Absent};
}

PhotoTable cmdlYGDA::RegisterPhotos()
{
    return {QStringLiteral("员工照片"), PhotoTable::Extension::Written};
}

cmdlYGDA::cmdlYGDA(PhotoTable table) : table_(std::move(table)) {}

void cmdlYGDA::requireShown(Database& db, const QString& staffNo, const QByteArray& shown) const
{
    const std::optional<SqlRow> r =
        db.row(QStringLiteral("SELECT 照片 FROM %1 WHERE 工号 = ?").arg(table_.name) + db.forUpdate(), {staffNo});
    if ((r ? r->bytes(u"照片") : QByteArray()) != shown)
        throw AppError(kPhotoChangedMessage);
}

void cmdlYGDA::InsertYGZP(Database& db, const QString& staffNo, const QByteArray& picture, const QString& extension,
                          const std::optional<QByteArray>& shown) const
{
    if (staffNo.isEmpty())
        throw AppError(QStringLiteral("没有员工编号，不能保存照片！"));
    if (picture.isEmpty())
        throw AppError(QStringLiteral("照片文件为空，不能保存！"));
    const bool written = table_.extension == PhotoTable::Extension::Written;
    QString sql = written ? QStringLiteral("INSERT INTO %1 (工号, 照片, 扩展名) VALUES (?, ?, ?) ")
                          : QStringLiteral("INSERT INTO %1 (工号, 照片) VALUES (?, ?) ");
    QVariantList values{staffNo, picture};
    if (written)
        values << (extension.isEmpty() ? QVariant() : QVariant(extension));
    // A screen that showed no picture adds one only while there is none: of two such saves, the second
    // meets the first's row on the unique 工号 and writes nothing.
    if (shown && shown->isEmpty()) {
        sql += QStringLiteral("ON CONFLICT (工号) DO NOTHING");
    } else {
        sql += QStringLiteral("ON CONFLICT (工号) DO UPDATE SET 照片 = excluded.照片");
        if (table_.extension == PhotoTable::Extension::Cleared)
            sql += QStringLiteral(", 扩展名 = NULL");
        else if (written)
            sql += QStringLiteral(", 扩展名 = excluded.扩展名");
    }
    // 工号 is unique in both tables: one upsert, so two workstations never leave two rows or none.
    Transaction t(db);
    if (shown)
        requireShown(db, staffNo, *shown);
    if (db.exec(sql.arg(table_.name), values) != 1)
        throw AppError(kPhotoChangedMessage);
    t.commit();
}

void cmdlYGDA::DeleteYGZP(Database& db, const QString& staffNo, const std::optional<QByteArray>& shown) const
{
    if (staffNo.isEmpty())
        return;
    Transaction t(db);
    if (shown)
        requireShown(db, staffNo, *shown);
    db.exec(QStringLiteral("DELETE FROM %1 WHERE 工号 = ?").arg(table_.name), {staffNo});
    t.commit();
}

QByteArray cmdlYGDA::GetGYZPInfo(Database& db, const QString& staffNo) const
{
    // An empty number is nobody's: it never shows another employee's picture.
    if (staffNo.isEmpty())
        return {};
    const std::optional<SqlRow> r =
        db.row(QStringLiteral("SELECT 照片 FROM %1 WHERE 工号 = ?").arg(table_.name), {staffNo});
    return r ? r->bytes(u"照片") : QByteArray();
}
