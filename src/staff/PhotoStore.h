// cmdlYGDA: the photo store. One picture per number, kept whole (the file's bytes) in a photo table:
// the staff photos (员工照片), the photos of staged hires (员工录用照片) and the candidates of the
// recruitment register (员工照片 with the file's extension). Pictures are shown from memory.
#pragma once

#include "platform/Revision.h"

#include <QByteArray>
#include <QString>

class Database;

struct PhotoTable {
    // Which table and how its 扩展名 goes: staff photos empty it when a picture is replaced, staged hires
    // have none, the register writes it with the picture. Each kind has its own fixed statements.
    enum class Kind { Staff, Hire, Register };
    Kind kind = Kind::Staff;
};

inline const QString kPhotoChangedMessage = ChangedByOtherMessage(QStringLiteral("员工照片"));

class cmdlYGDA {
public:
    static PhotoTable StaffPhotos();     // 员工照片
    static PhotoTable HirePhotos();      // 员工录用照片, by provisional number
    static PhotoTable RegisterPhotos();  // 员工照片, with the extension

    explicit cmdlYGDA(PhotoTable table = StaffPhotos());

    // Replaces the number's picture: afterwards the number has exactly one row, holding these bytes. An
    // empty number or picture is refused. `shown` is the picture the screen showed (empty: none): the write
    // is refused with kPhotoChangedMessage, nothing written, when the stored picture is another since.
    void InsertYGZP(Database& db, const QString& staffNo, const QByteArray& picture, const QString& extension,
                    const QByteArray& shown) const;
    // Deletes the number's picture as the screen showed it (`shown`; empty: none, so nothing to delete):
    // refused as above when the stored picture is another since, also one stored where none was shown.
    // Nothing for an empty number.
    void DeleteYGZP(Database& db, const QString& staffNo, const QByteArray& shown) const;
    // Deletes whatever picture the number has, with the record it belongs to (in the caller's transaction).
    void DeleteWithRecord(Database& db, const QString& staffNo) const;
    // The number's picture; empty when he has none or the number is empty.
    QByteArray GetGYZPInfo(Database& db, const QString& staffNo) const;

private:
    // Locks the number's row and refuses when its picture is not `shown`; whether there is a row.
    bool requireShown(Database& db, const QString& staffNo, const QByteArray& shown) const;

    PhotoTable table_;
};
