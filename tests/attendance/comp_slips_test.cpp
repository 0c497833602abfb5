// The one open-slip rule.
#include "support/DbFixture.h"

#include "attendance/CompSlips.h"

namespace {

// Checks which comp slips LoadOpenSlips gives back for one employee, by writing rows straight into
// 员工调休单 and comparing the result with isOpen().
class CompSlipsTest : public DbTest {
protected:
    // With the defaults a row is an open slip, so a case names just the column that closes it.
    void slip(const QString& number, const QString& staff, const QDate& day, const QVariant& usedOn = {},
              const QVariant& writtenOff = {}, int voided = 0)
    {
        db().exec(QStringLiteral("INSERT INTO 员工调休单 (调休单编号, 工号, 日期, 调休日期, 核销时间, 流水号, 作废, 加班数量) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, 8)"),
                  {number, staff, day, usedOn, writtenOff, ++serial, voided});
    }
    int serial = 0;
};

TEST_F(CompSlipsTest, OpenSlipsAreThoseNotUsedWrittenOffOrVoid)
{
    // TX3, TX4 and TX5 are each closed by one column alone and TX6 is E2's, so a dropped condition
    // would bring a third row.
    slip(QStringLiteral("TX1"), QStringLiteral("E1"), QDate(2024, 3, 1));
    slip(QStringLiteral("TX2"), QStringLiteral("E1"), QDate(2024, 4, 1));
    slip(QStringLiteral("TX3"), QStringLiteral("E1"), QDate(2024, 4, 2), QDate(2024, 4, 9));
    slip(QStringLiteral("TX4"), QStringLiteral("E1"), QDate(2024, 4, 3), {}, QDateTime(QDate(2024, 4, 9), QTime(8, 0)));
    slip(QStringLiteral("TX5"), QStringLiteral("E1"), QDate(2024, 4, 4), {}, {}, 1);
    slip(QStringLiteral("TX6"), QStringLiteral("E2"), QDate(2024, 4, 5));
    const auto open = LoadOpenSlips(db(), QStringLiteral("E1"));
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].number, QStringLiteral("TX2"));  // newest overtime day first
    EXPECT_EQ(open[1].number, QStringLiteral("TX1"));
    EXPECT_DOUBLE_EQ(open[0].hours, 8);
    for (const auto& s : open)
        EXPECT_TRUE(s.isOpen());
    // Never loaded: a usedOn date by itself closes the slip.
    CompSlip used;
    used.usedOn = QDate(2024, 1, 1);
    EXPECT_FALSE(used.isOpen());
}

} // namespace
