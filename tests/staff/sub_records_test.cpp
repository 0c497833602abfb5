// The sub-record store's rewrite of a row over what a screen loaded: one table over the five staff
// tables, whose rows hold texts, dates, amounts and flags.
#include "record_fixture.h"

#include "staff/PhotoStore.h"
#include "staff/SubRecords.h"

#include "shell/ClerkUser.h"

#include <gtest/gtest.h>

using namespace SubRecords;

namespace {

// A table and a row of it whose text column `at` holds the given name.
struct RowCase {
    const char* name;
    const Table& table;
    int at;
    std::function<QVariantList(const QString&)> row;
};

std::vector<RowCase> rowCases()
{
    const QDate d(2020, 3, 1);
    return {
        {"relations", RelationsTable(), 0,
         [](const QString& n) { return QVariantList{n, QStringLiteral("父子"), {}, {}, QStringLiteral("北京"), {}}; }},
        {"education", EducationTable(), 2,
         [](const QString& n) {
             return QVariantList{QStringLiteral("2001-09"), {}, n, {}, QStringLiteral("本科"), {}, 1200.5, {}, {}, 1};
         }},
        {"work history", WorkHistoryTable(), 2,
         [](const QString& n) { return QVariantList{QStringLiteral("2005-01"), QStringLiteral("2008-06"), n, {}, {}, {}}; }},
        {"certificates", CertificatesTable(), 0, [d](const QString& n) { return QVariantList{n, d, QVariant(), {}}; }},
        {"rewards", RewardsTable(), 2,
         [d](const QString& n) { return QVariantList{0, {}, n, {}, QStringLiteral("通报"), d, {}, {}}; }},
    };
}

class SubRecordStore : public RecordTest {
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        employee(QStringLiteral("E1"), QStringLiteral("赵六"));
    }
    StoredRow loaded(const RowCase& c, qint64 id) { return LoadRows(db(), c.table, QStringLiteral("E1")).value(id); }
    QString storedName(const RowCase& c, qint64 id) { return loaded(c, id).value(c.at).toString(); }
};

TEST_F(SubRecordStore, SavesOverAnotherWorkstationsSaveAreRefused)
{
    std::vector<SavedKind> kinds;
    int openings = 0;
    for (const RowCase& c : rowCases()) {
        const qint64 id = InsertRow(db(), CurrentClerkUser(), c.table, QStringLiteral("E1"), c.row(QStringLiteral("起")), now());
        kinds.push_back({c.name,
                         [&, c, id] {
                             const StoredRow opened = loaded(c, id);
                             ++openings;
                             const std::array<QString, 2> n{QStringLiteral("甲%1").arg(openings),
                                                            QStringLiteral("乙%1").arg(openings)};
                             return OpenedSave{[=](Database& on, int ws) {
                                                   UpdateRow(on, CurrentClerkUser(), c.table, id, QStringLiteral("E1"),
                                                             opened, c.row(n[size_t(ws)]), now());
                                               },
                                               n};
                         },
                         [&, c, id] { return storedName(c, id); }, kRowChanged});
    }
    // The photo: replaced over the picture shown, or added where none was shown.
    const auto storedPhoto = [&] { return QString::fromLatin1(cmdlYGDA().GetGYZPInfo(db(), QStringLiteral("E1"))); };
    for (const bool fromNone : {false, true}) {
        kinds.push_back({fromNone ? "first photo" : "photo",
                         [&, fromNone] {
                             if (fromNone)
                                 db().exec(QStringLiteral("DELETE FROM 员工照片 WHERE 工号 = ?"), {QStringLiteral("E1")});
                             else if (storedPhoto().isEmpty())
                                 cmdlYGDA().InsertYGZP(db(), QStringLiteral("E1"), QByteArrayLiteral("起"), {}, {});
                             const QByteArray shown = cmdlYGDA().GetGYZPInfo(db(), QStringLiteral("E1"));
                             ++openings;
                             const std::array<QString, 2> n{QStringLiteral("a%1").arg(openings), QStringLiteral("b%1").arg(openings)};
                             return OpenedSave{[=](Database& on, int ws) {
                                                   cmdlYGDA().InsertYGZP(on, QStringLiteral("E1"), n[size_t(ws)].toLatin1(), {},
                                                                         shown);
                                               },
                                               n};
                         },
                         storedPhoto, kPhotoChangedMessage});
    }
    expectSavesOverAnotherRefused(kinds);

    // A delete of the picture shown, after another workstation replaced it, deletes nothing.
    const QByteArray shown = cmdlYGDA().GetGYZPInfo(db(), QStringLiteral("E1"));
    cmdlYGDA().InsertYGZP(db(), QStringLiteral("E1"), QByteArrayLiteral("new"), {}, shown);
    EXPECT_EQ(messageOf([&] { cmdlYGDA().DeleteYGZP(db(), QStringLiteral("E1"), shown); }), kPhotoChangedMessage);
    EXPECT_EQ(storedPhoto(), QStringLiteral("new"));
    cmdlYGDA().DeleteYGZP(db(), QStringLiteral("E1"), QByteArrayLiteral("new"));
    EXPECT_TRUE(storedPhoto().isEmpty());
}

// The row an insert or a save hands back is the base of the next save, as a fresh read would be; a delete
// of a row saved meanwhile is refused; a row deleted meanwhile is gone, whatever was loaded.
TEST_F(SubRecordStore, TheRowHandedBackIsTheNextSavesBase)
{
    for (const RowCase& c : rowCases()) {
        SCOPED_TRACE(c.name);
        StoredRow base;
        const qint64 id = InsertRow(db(), CurrentClerkUser(), c.table, QStringLiteral("E1"), c.row(QStringLiteral("一")), now(), &base);
        EXPECT_EQ(base, loaded(c, id));
        base = UpdateRow(db(), CurrentClerkUser(), c.table, id, QStringLiteral("E1"), base, c.row(QStringLiteral("二")), now());
        EXPECT_EQ(base, loaded(c, id));
        base = UpdateRow(db(), CurrentClerkUser(), c.table, id, QStringLiteral("E1"), base, c.row(QStringLiteral("三")), now());
        EXPECT_EQ(storedName(c, id), QStringLiteral("三"));

        // A delete of what was shown, after another workstation's save, is refused and deletes nothing.
        const StoredRow shown = base;
        base = UpdateRow(db(), CurrentClerkUser(), c.table, id, QStringLiteral("E1"), base, c.row(QStringLiteral("改")), now());
        EXPECT_EQ(messageOf([&] { DeleteRow(db(), c.table, id, QStringLiteral("E1"), shown); }), kRowChanged);
        EXPECT_EQ(storedName(c, id), QStringLiteral("改"));

        openSecondConnection()->exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(c.table.name), {id});
        EXPECT_EQ(messageOf([&] {
                      UpdateRow(db(), CurrentClerkUser(), c.table, id, QStringLiteral("E1"), base, c.row(QStringLiteral("四")), now());
                  }),
                  kRowGone);
    }
}

}  // namespace
