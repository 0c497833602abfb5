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

void cmdlYGDA::InsertYGZP(Database& db, const QString& staffNo, const QByteArray& picture, const QString& extension) const
{
    if (staffNo.isEmpty())
        throw AppError(QStringLiteral("没有员工编号，不能保存照片！"));
    if (picture.isEmpty())
        throw AppError(QStringLiteral("照片文件为空，不能保存！"));
    // 工号 is unique in both tables: one upsert, so two workstations never leave two rows or none.
    switch (table_.extension) {
    case PhotoTable::Extension::Absent:
        db.exec(QStringLiteral("INSERT INTO %1 (工号, 照片) VALUES (?, ?) "
                               "ON CONFLICT (工号) DO UPDATE SET 照片 = excluded.照片")
                    .arg(table_.name),
                {staffNo, picture});
        break;
    case PhotoTable::Extension::Cleared:
        db.exec(QStringLiteral("INSERT INTO %1 (工号, 照片) VALUES (?, ?) "
                               "ON CONFLICT (工号) DO UPDATE SET 照片 = excluded.照片, 扩展名 = NULL")
                    .arg(table_.name),
                {staffNo, picture});
        break;
    case PhotoTable::Extension::Written:
        db.exec(QStringLiteral("INSERT INTO %1 (工号, 照片, 扩展名) VALUES (?, ?, ?) "
                               "ON CONFLICT (工号) DO UPDATE SET 照片 = excluded.照片, 扩展名 = excluded.扩展名")
                    .arg(table_.name),
                {staffNo, picture, extension.isEmpty() ? QVariant() : QVariant(extension)});
        break;
    }
}

void cmdlYGDA::DeleteYGZP(Database& db, const QString& staffNo) const
{
    if (staffNo.isEmpty())
        return;
    db.exec(QStringLiteral("DELETE FROM %1 WHERE 工号 = ?").arg(table_.name), {staffNo});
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
