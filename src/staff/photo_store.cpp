/*
 * Keeps one picture per 工号 in 员工照片 or 员工录用照片, with the SQL chosen by the table kind the object was
 * built with. A save or a checked delete opens a transaction, reads the row with the lock clause
 * and compares its picture with the one the caller was shown; a difference throws before anything
 * is written. Removal along with the record skips that comparison.
 */
#include "staff/PhotoStore.h"

#include "platform/Database.h"

namespace {

// The fixed statements of one photo table.
struct PhotoStatements {
    QString select;
    QString insertIfNone;  // of two first saves, the second meets the first's row on the unique 工号
    QString upsert;
    QString remove;
};

// The statement sets are built once, on first use, so the returned reference stays valid.
const PhotoStatements& statementsOf(PhotoTable::Kind kind)
{
    // Works on the same table as the register set below. Replacing a picture here clears 扩展名, so
    // the former picture's extension does not stay beside the new one.
    static const PhotoStatements staff{
        QStringLiteral("SELECT 照片 FROM 员工照片 WHERE 工号 = ?"),
        QStringLiteral("INSERT INTO 员工照片 (工号, 照片) VALUES (?, ?) ON CONFLICT (工号) DO NOTHING"),
        QStringLiteral("INSERT INTO 员工照片 (工号, 照片) VALUES (?, ?) "
                       "ON CONFLICT (工号) DO UPDATE SET 照片 = excluded.照片, 扩展名 = NULL"),
        QStringLiteral("DELETE FROM 员工照片 WHERE 工号 = ?")};
    static const PhotoStatements hire{
        QStringLiteral("SELECT 照片 FROM 员工录用照片 WHERE 工号 = ?"),
        QStringLiteral("INSERT INTO 员工录用照片 (工号, 照片) VALUES (?, ?) ON CONFLICT (工号) DO NOTHING"),
        QStringLiteral("INSERT INTO 员工录用照片 (工号, 照片) VALUES (?, ?) "
                       "ON CONFLICT (工号) DO UPDATE SET 照片 = excluded.照片"),
        QStringLiteral("DELETE FROM 员工录用照片 WHERE 工号 = ?")};
    // Both inserts take a third value, 扩展名, which InsertYGZP must append for this kind alone.
    static const PhotoStatements register_{
        QStringLiteral("SELECT 照片 FROM 员工照片 WHERE 工号 = ?"),
        QStringLiteral("INSERT INTO 员工照片 (工号, 照片, 扩展名) VALUES (?, ?, ?) ON CONFLICT (工号) DO NOTHING"),
        QStringLiteral("INSERT INTO 员工照片 (工号, 照片, 扩展名) VALUES (?, ?, ?) "
                       "ON CONFLICT (工号) DO UPDATE SET 照片 = excluded.照片, 扩展名 = excluded.扩展名"),
        QStringLiteral("DELETE FROM 员工照片 WHERE 工号 = ?")};
    switch (kind) {
    case PhotoTable::Kind::Hire:
        return hire;
    case PhotoTable::Kind::Register:
        return register_;
    case PhotoTable::Kind::Staff:
        break;
    }
    return staff;
}

}  // namespace

PhotoTable cmdlYGDA::StaffPhotos()
{
    return {PhotoTable::Kind::Staff};
}

PhotoTable cmdlYGDA::HirePhotos()
{
    return {PhotoTable::Kind::Hire};
}

PhotoTable cmdlYGDA::RegisterPhotos()
{
    return {PhotoTable::Kind::Register};
}

cmdlYGDA::cmdlYGDA(PhotoTable table) : table_(std::move(table)) {}

// No row reads as an empty picture, so an empty shown matches it. The result tells whether a row
// exists, which decides between upsert and insertIfNone. Call it inside the transaction that
// writes, or the lock ends too early.
bool cmdlYGDA::requireShown(Database& db, const QString& staffNo, const QByteArray& shown) const
{
    const std::optional<SqlRow> r = db.row(statementsOf(table_.kind).select + db.forUpdate(), {staffNo});
    if ((r ? r->bytes(u"照片") : QByteArray()) != shown)
        throw AppError(kPhotoChangedMessage);
    return r.has_value();
}

void cmdlYGDA::InsertYGZP(Database& db, const QString& staffNo, const QByteArray& picture, const QString& extension,
                          const QByteArray& shown) const
{
    if (staffNo.isEmpty())
        throw AppError(QStringLiteral("没有员工编号，不能保存照片！"));
    // An empty picture, once stored, would read back just like no row.
    if (picture.isEmpty())
        throw AppError(QStringLiteral("照片文件为空，不能保存！"));
    const PhotoStatements& statements = statementsOf(table_.kind);
    QVariantList values{staffNo, picture};
    if (table_.kind == PhotoTable::Kind::Register)
        values << (extension.isEmpty() ? QVariant() : QVariant(extension));
    Transaction t(db);
    // Over the row locked as shown; where there was none to lock, added only while there is none. 工号 is
    // unique in both tables: one upsert, so two workstations never leave two rows or none.
    const bool stored = requireShown(db, staffNo, shown);
    // Zero rows from insertIfNone mean another save added the row after the check.
    if (db.exec(stored ? statements.upsert : statements.insertIfNone, values) != 1)
        throw AppError(kPhotoChangedMessage);
    t.commit();
}

void cmdlYGDA::DeleteYGZP(Database& db, const QString& staffNo, const QByteArray& shown) const
{
    if (staffNo.isEmpty())
        return;
    Transaction t(db);
    requireShown(db, staffNo, shown);
    db.exec(statementsOf(table_.kind).remove, {staffNo});
    t.commit();
}

// Opens no transaction itself, so the delete joins whatever transaction the caller has open.
void cmdlYGDA::DeleteWithRecord(Database& db, const QString& staffNo) const
{
    if (!staffNo.isEmpty())
        db.exec(statementsOf(table_.kind).remove, {staffNo});
}

// Reads without a lock. The result can be handed back later as shown, since requireShown reads the
// column the same way.
QByteArray cmdlYGDA::GetGYZPInfo(Database& db, const QString& staffNo) const
{
    // An empty number is nobody's: it never shows another employee's picture.
    if (staffNo.isEmpty())
        return {};
    const std::optional<SqlRow> r = db.row(statementsOf(table_.kind).select, {staffNo});
    return r ? r->bytes(u"照片") : QByteArray();
}
