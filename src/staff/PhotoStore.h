// cmdlYGDA: the photo store. One picture per number, kept whole (the file's bytes) in a photo table:
// the staff photos (员工照片), the photos of staged hires (员工录用照片) and the candidates of the
// recruitment register (员工照片 with the file's extension). Pictures are shown from memory.
#pragma once

#include <QByteArray>
#include <QString>

class Database;

struct PhotoTable {
    // The table's 扩展名: absent, emptied when a picture is replaced, or written with it.
    enum class Extension { Absent, Cleared, Written };
    QString name;  // fixed in code
    Extension extension = Extension::Absent;
};

class cmdlYGDA {
public:
    static PhotoTable StaffPhotos();     // 员工照片
    static PhotoTable HirePhotos();      // 员工录用照片, by provisional number
    static PhotoTable RegisterPhotos();  // 员工照片, with the extension

    explicit cmdlYGDA(PhotoTable table = StaffPhotos());

    // Replaces the number's picture in one statement: afterwards the number has exactly one row, holding
    // these bytes. An empty number or picture is refused.
    void InsertYGZP(Database& db, const QString& staffNo, const QByteArray& picture, const QString& extension = {}) const;
    // Deletes the number's picture; nothing for a number without one or an empty number.
    void DeleteYGZP(Database& db, const QString& staffNo) const;
    // The number's picture; empty when he has none or the number is empty.
    QByteArray GetGYZPInfo(Database& db, const QString& staffNo) const;

private:
    PhotoTable table_;
};
