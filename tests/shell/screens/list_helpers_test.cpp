// Lookup lists and combo helpers.
#include "ShellTestData.h"

#include "shell/screens/ListHelpers.h"

#include "platform/Database.h"
#include "support/DbFixture.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalSpy>

namespace {

// Checks the helpers that fill combo boxes and list widgets from lookup tables, look for an
// existing lookup value and select a combo entry by its text. Before a test runs, SetUp adds four
// lookup rows of two kinds and two staff categories to the fixture's database, and ids_ keeps the
// keys of the lookup rows in insertion order. A test calls a helper on a widget it has just built,
// or on plain values, and then compares the texts, the item data or the dialogs recorded
// meanwhile.
class ListHelpersTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The 民族 row is inserted second, so the 学历 rows own ids_[0], ids_[2] and ids_[3]. The
        // tests below rely on that gap: a helper that ignored the kind would return four entries
        // or shifted ids.
        for (const auto& [kind, text] : {std::pair{u"学历", u"本科"}, std::pair{u"民族", u"汉族"}, std::pair{u"学历", u"大专"},
                                         std::pair{u"学历", u"硕士"}})
            ids_ << db().insert(QStringLiteral("INSERT INTO 编辑列表信息 (Index_Text, NewAdd_Text) VALUES (?, ?)"),
                                {QString::fromUtf16(kind), QString::fromUtf16(text)});
        for (const auto& [code, name] : {std::pair{u"01", u"正式工"}, std::pair{u"02", u"临时工"}})
            db().exec(QStringLiteral("INSERT INTO 员工类别 (类别编号, 类别名称) VALUES (?, ?)"),
                      {QString::fromUtf16(code), QString::fromUtf16(name)});
    }

    static QStringList texts(const QComboBox& box)
    {
        QStringList out;
        for (int i = 0; i < box.count(); ++i)
            out << box.itemText(i);
        return out;
    }
    static QStringList texts(const QListWidget& list)
    {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out << list.item(i)->text();
        return out;
    }

    QList<qint64> ids_;
};

TEST_F(ListHelpersTest, FillListFromTableReadsTheKnownSourcesInIdOrder)
{
    QComboBox box;
    // The old entry must be gone after the fill, because the helper replaces the contents and does
    // not append to them.
    box.addItem(QStringLiteral("旧"));
    FillListFromTable(&box, QStringLiteral("编辑列表信息"), QStringLiteral("NewAdd_Text"), QStringLiteral("学历"));
    EXPECT_EQ(texts(box), (QStringList{QStringLiteral("本科"), QStringLiteral("大专"), QStringLiteral("硕士")}));
    EXPECT_FALSE(box.itemData(0).isValid());

    QListWidget list;
    FillListFromTable(&list, QStringLiteral("员工类别"), QStringLiteral("类别名称"), QString());
    EXPECT_EQ(texts(list), (QStringList{QStringLiteral("正式工"), QStringLiteral("临时工")}));

    // The box still holds the three entries of the first fill here, so a count of 0 shows that a
    // kind without rows empties it. The quote in the second kind must be taken as data, without a
    // database error or a dialog.
    for (const QString& kind : {QStringLiteral("血型"), QStringLiteral("学'历")}) {
        FillListFromTable(&box, QStringLiteral("编辑列表信息"), QStringLiteral("NewAdd_Text"), kind);
        EXPECT_EQ(box.count(), 0) << kind.toStdString();
    }
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

TEST_F(ListHelpersTest, FillListFromTableRefusesOtherTablesAndColumns)
{
    QComboBox box;
    box.addItem(QStringLiteral("旧"));
    // A table and column outside the known sources are refused with one information box and no
    // exception, and the old entry is removed all the same.
    FillListFromTable(&box, QStringLiteral("员工档案"), QStringLiteral("帐号密码"), QString());
    EXPECT_EQ(box.count(), 0);
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].icon, MsgIcon::Information);
    EXPECT_EQ(dialogs().lastTitle(), QStringLiteral("芸台"));
}

TEST_F(ListHelpersTest, FillLookupListCarriesTheIds)
{
    QListWidget list;
    FillLookupList(&list, QStringLiteral("学历"));
    ASSERT_EQ(texts(list), (QStringList{QStringLiteral("本科"), QStringLiteral("大专"), QStringLiteral("硕士")}));
    // The ids follow the insertion order with a step over ids_[1], which belongs to the 民族 row.
    EXPECT_EQ(list.item(0)->data(Qt::UserRole).toLongLong(), ids_[0]);
    EXPECT_EQ(list.item(1)->data(Qt::UserRole).toLongLong(), ids_[2]);
    EXPECT_EQ(list.item(2)->data(Qt::UserRole).toLongLong(), ids_[3]);
}

TEST_F(ListHelpersTest, LookupValueExistsLeavesOutTheGivenRow)
{
    // An excluded value of -1 is passed on as id 0, which leaves no row out. Index 0 is the one 学历
    // row with 本科, so nothing remains to be found; index 2 is the row of 大专, so 本科 is still found.
    const struct {
        const char16_t* text;
        const char16_t* kind;
        int excluded;  // index into ids_, -1 for none
        bool exists;
    } cases[] = {
        {u"本科", u"学历", -1, true},
        {u"本科", u"学历", 0, false},  // its own row left out
        {u"本科", u"学历", 2, true},
        {u"本科", u"民族", -1, false},
        {u"本科 ", u"学历", -1, false},  // no trimming here
        {u"本科' OR '1'='1", u"学历", -1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LookupValueExists(QString::fromUtf16(c.text), QString::fromUtf16(c.kind), c.excluded < 0 ? 0 : ids_[c.excluded]),
                  c.exists)
            << QString::fromUtf16(c.text).toStdString();
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

TEST_F(ListHelpersTest, SelectComboItemMatchesTrimmedTexts)
{
    QComboBox box;
    // Blanks stand before one 本科 and after the other, so both the item texts and the searched
    // value have to be trimmed for the first case to give index 0.
    box.addItems({QStringLiteral(" 本科"), QStringLiteral("大专"), QStringLiteral("本科 "), QStringLiteral("硕士")});
    QSignalSpy changed(&box, &QComboBox::currentIndexChanged);
    const struct {
        const char16_t* value;
        int index;
    } cases[] = {
        {u"本科", 0},    // the first of two equal items
        {u" 大专  ", 1},
        {u"博士", -1},   // no match leaves nothing selected
        {u"硕士", 3},
        {u"", -1},
        {u"Ben", -1},
    };
    for (const auto& c : cases) {
        SelectComboItem(&box, QString::fromUtf16(c.value));
        EXPECT_EQ(box.currentIndex(), c.index) << QString::fromUtf16(c.value).toStdString();
    }
    EXPECT_FALSE(changed.isEmpty());
}

} // namespace
