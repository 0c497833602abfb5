// cmdlYGDA: the photo store. One picture per number, kept whole (the file's bytes) in a photo table:
// the staff photos (员工照片), the photos of staged hires (员工录用照片) and the candidates of the
// recruitment register (员工照片 with the file's extension). Pictures are shown from memory.
#pragma once

#include "platform/Revision.h"

#include <QByteArray>
#include <QString>

class Database;

// Which table and how its 扩展名 is kept; each has statements of its own, fixed in code.
enum class PhotoTable {
    Staff,     // 员工照片, the extension emptied when a picture is replaced
    Hire,      // 员工录用照片, by provisional number, without an extension
    Register,  // 员工照片, the extension written with the picture
};

inline const QString kPhotoChangedMessage = ChangedByOtherMessage(QStringLiteral("员工照片"));

class cmdlYGDA {
public:
    static PhotoTable StaffPhotos() { return PhotoTable::Staff; }
    static PhotoTable HirePhotos() { return PhotoTable::Hire; }
    static PhotoTable RegisterPhotos() { return PhotoTable::Register; }

    explicit cmdlYGDA(PhotoTable table = PhotoTable::Staff);

    // Replaces the number's picture: afterwards the number has exactly one row, holding these bytes. An
    // empty number or picture is refused. `shown` is the picture the screen showed (empty: none): the write
    // is refused with kPhotoChangedMessage, nothing written, when the stored picture is another since.
    void InsertYGZP(Database& db, const QString& staffNo, const QByteArray& picture, const QString& extension,
                    const QByteArray& shown) const;
    // Deletes the number's picture as the screen showed it (`shown`, empty: none, so nothing to delete):
    // refused as above when the stored picture is another since, also one stored where none was shown.
    // Nothing for an empty number.
    void DeleteYGZP(Database& db, const QString& staffNo, const QByteArray& shown) const;
    // Deletes whatever picture the number has, with the record it belongs to (the caller's transaction).
    void DeleteWithRecord(Database& db, const QString& staffNo) const;
    // The number's picture; empty when he has none or the number is empty.
    QByteArray GetGYZPInfo(Database& db, const QString& staffNo) const;

private:
    // Locks the number's row and refuses when its picture is not `shown`; whether there is a row.
    bool requireShown(Database& db, const QString& staffNo, const QByteArray& shown) const;

    PhotoTable table_;
};
