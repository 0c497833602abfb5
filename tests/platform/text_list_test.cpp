#include "support/DbFixture.h"

#include "platform/Database.h"
#include "platform/TextList.h"

namespace {

class TextListTest : public DbTest {};

// A list bound as one value matches exactly its texts, whatever characters they hold, long or short,
// and an empty list matches nothing.
TEST_F(TextListTest, MatchesExactlyItsTexts)
{
    db().exec(QStringLiteral("CREATE TABLE 名单表 (名称 VARCHAR(50))"));
    const QStringList odd{QStringLiteral("a\"b"), QStringLiteral("c\\d"), QStringLiteral("e,f"), QStringLiteral("{g}"),
                          QStringLiteral(" h "), QStringLiteral("NULL"), QString(""), QStringLiteral("张三·工资"),
                          QStringLiteral("'i'"), QStringLiteral("\\\"")};
    QStringList stored = odd;
    for (int i = 0; i < 700; ++i)
        stored << QStringLiteral("N%1").arg(i, 4, 10, QChar(u'0'));
    {
        Transaction t(db());
        for (const QString& s : stored)
            db().exec(QStringLiteral("INSERT INTO 名单表 (名称) VALUES (?)"), {s});
        db().exec(QStringLiteral("INSERT INTO 名单表 (名称) VALUES (?)"), {QStringLiteral("不在名单")});
        t.commit();
    }
    const auto matched = [&](const QStringList& texts) {
        SqlParams p;
        const QString sql = QStringLiteral("SELECT 名称 FROM 名单表 WHERE 名称 ") + TextListIn(db(), texts, p);
        QStringList out;
        db().scan(sql, p, [&](const SqlRowView& r) { out << r.text(0); });
        out.sort();
        return out;
    };
    QStringList expected = odd;
    expected.sort();
    EXPECT_EQ(matched(odd), expected);  // a short list, one marker each
    QStringList all = stored;
    all.sort();
    EXPECT_EQ(matched(stored), all);  // a long one, one value
    EXPECT_TRUE(matched({}).isEmpty());
    // The long form on its own.
    QStringList some = odd;
    for (int i = 0; i < 600; ++i)
        some << QStringLiteral("X%1").arg(i);
    QStringList got;
    db().scan(QStringLiteral("SELECT 名称 FROM 名单表 WHERE 名称 ") + TextListMatch(db()), {TextListValue(db(), some)},
              [&](const SqlRowView& r) { got << r.text(0); });
    got.sort();
    EXPECT_EQ(got, expected);
}

} // namespace
