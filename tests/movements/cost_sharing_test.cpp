// The split of personnel cost: shares checked and added up exactly, one header in force, all or nothing.
#include "movement_fixture.h"

#include "movements/CostSharing.h"

namespace {

// Saves cost splits for employee 1001, who holds P1 as main post and P2 and P3 as further ones,
// and reads them back from the header table and its line table. A save takes the grid state loaded
// beforehand along with the new shares, so a test can either load afresh just before saving or
// hold on to an older state. What counts as in force is the header without an end date, and
// splitInForce turns its lines into text to compare.
class CostSharingTest : public MovementFixture {
protected:
    void SetUp() override
    {
        MovementFixture::SetUp();
        hold("P2", "1001", false);
        hold("P3", "1001", false);
    }

    // Pairs each text with the post at the same index, P1 to P3; more than three texts would read
    // past both arrays.
    std::vector<CostShareLine> lines(const QStringList& shares) const
    {
        const QString depts[] = {QStringLiteral("0102"), QStringLiteral("0102"), QStringLiteral("0103")};
        const QString posts[] = {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")};
        std::vector<CostShareLine> out;
        for (int i = 0; i < shares.size(); ++i)
            out.push_back(CostShareLine{depts[i], posts[i], shares[i]});
        return out;
    }

    // A save from a grid opened just before.
    bool save(const std::vector<CostShareLine>& shares, const QDate& day)
    {
        // Loading here makes the shown state match the stored one, so a refusal through this
        // helper comes from the shares themselves.
        return SaveCostShares(db(), "1001", LoadCostShares(db(), "1001", day), shares, day);
    }

    // The lines of the split in force as "post=share".
    QStringList splitInForce()
    {
        QStringList out;
        for (const SqlRow& r : db().rows("SELECT L.岗位编号, L.分摊系数 FROM 人事费用分摊明细表 L INNER JOIN 人事费用分摊表 S "
                                         "ON S.ID = L.分摊ID WHERE S.员工编号 = '1001' AND S.终止日期 IS NULL ORDER BY L.ID"))
            out << r.text(u"岗位编号") + u'=' + QString::number(r.number(u"分摊系数"));
        return out;
    }
};

TEST_F(CostSharingTest, SharesAreCheckedAndAddedInHundredths)
{
    struct Case {
        QStringList shares;
        QString refusal;  // empty: accepted
        QStringList stored;
    };
    // 110 and -10 add up to 100, as do 33.333, 33.333 and 33.334, yet a single bad share refuses
    // them, not the total. 60 and 30 are good shares that reach just 90. An empty text beside
    // filled ones counts as 0 and still gets its line.
    const Case cases[] = {
        {{"33.4", "33.3", "33.3"}, {}, {"P1=33.4", "P2=33.3", "P3=33.3"}},
        {{"33.3", "33.3", "33.4"}, {}, {"P1=33.3", "P2=33.3", "P3=33.4"}},
        {{"50", "50", ""}, {}, {"P1=50", "P2=50", "P3=0"}},
        {{"60", "30", ""}, kShareTotalMessage, {}},
        {{"0", "0", "0"}, kShareTotalMessage, {}},
        {{"110", "-10", ""}, kShareValueMessage, {}},
        {{"100.5", "", ""}, kShareValueMessage, {}},
        {{"33.333", "33.333", "33.334"}, kShareValueMessage, {}},
        {{"-", "100", ""}, kShareValueMessage, {}},
    };
    for (const Case& c : cases) {
        // Starting each case from empty tables means a refused save must show no split at all,
        // rather than the one stored by the case before.
        db().exec("DELETE FROM 人事费用分摊明细表");
        db().exec("DELETE FROM 人事费用分摊表");
        QString refusal;
        try {
            save(lines(c.shares), today());
        } catch (const AppError& e) {
            refusal = e.message();
        }
        EXPECT_EQ(refusal, c.refusal) << c.shares.join(u',').toStdString();
        EXPECT_EQ(splitInForce(), c.stored) << c.shares.join(u',').toStdString();
    }
}

TEST_F(CostSharingTest, EachSaveEndsTheSplitInForceAndAllEmptyRemovesIt)
{
    save(lines({"50", "50", ""}), QDate(2024, 3, 1));
    save(lines({"20", "30", "50"}), QDate(2024, 3, 1));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 人事费用分摊表 WHERE 员工编号 = '1001'"), 2);
    // The second save falls on the same day, so the first header ends on the day it began; its 3
    // lines stay beside the 3 new ones.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 人事费用分摊表 WHERE 终止日期 = ?", {QDate(2024, 3, 1)}), 1);
    EXPECT_EQ(splitInForce(), (QStringList{"P1=20", "P2=30", "P3=50"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 人事费用分摊明细表"), 6) << "an ended split keeps its lines";

    // A lone blank counts as empty here, so this removes the split instead of failing on a bad
    // value.
    EXPECT_FALSE(save(lines({"", " ", ""}), QDate(2024, 3, 2)));
    EXPECT_TRUE(splitInForce().isEmpty()) << "no cost is booked at 0";
    EXPECT_EQ(count("SELECT COUNT(*) FROM 人事费用分摊表 WHERE 终止日期 IS NULL"), 0);
}

TEST_F(CostSharingTest, TheGridShowsTheSplitInForceAndBlocksClosingOverALeftPost)
{
    save(lines({"20", "30", "50"}), QDate(2024, 3, 1));
    CostShares shares = LoadCostShares(db(), "1001", today());
    ASSERT_EQ(shares.rows.size(), 3u);
    EXPECT_TRUE(shares.rows[0].main);
    EXPECT_EQ(shares.rows[0].deptName, QStringLiteral("生产部"));
    EXPECT_EQ(shares.rows[2].share, QStringLiteral("50"));
    EXPECT_TRUE(shares.canClose);
    EXPECT_TRUE(LoadCostShares(db(), "1001", QDate(2024, 2, 1)).rows[2].share.isEmpty()) << "set after that day";

    // Ended directly in the table, the holding leaves the grid while the stored lines still give
    // P3 its 50.
    db().exec("UPDATE 岗位员工new SET 离岗日期 = '2024-03-10' WHERE 岗位代号 = 'P3'");
    shares = LoadCostShares(db(), "1001", today());
    EXPECT_EQ(shares.rows.size(), 2u);
    EXPECT_FALSE(shares.canClose) << "the split still names P3";
}

TEST_F(CostSharingTest, ASaveOverAnotherWorkstationsChangeIsRefused)
{
    int openings = 0;
    const auto split = [&] { return splitInForce().join(u' '); };
    // Each opening gives the two workstations splits of their own, so what stands shows whose save it was.
    const auto opening = [&] {
        const CostShares shown = LoadCostShares(db(), "1001", today());
        // Opening 1 stores P1=1 P2=99 P3=0 for the first workstation and P1=0 P2=1 P3=99 for the
        // second.
        const int n = ++openings;
        const std::array<QStringList, 2> shares{QStringList{QString::number(n), QString::number(100 - n), ""},
                                                 QStringList{"", QString::number(n), QString::number(100 - n)}};
        std::array<QString, 2> stores;
        for (size_t ws = 0; ws < 2; ++ws)
            stores[ws] = QStringLiteral("P1=%1 P2=%2 P3=%3")
                             .arg(shares[ws][0].isEmpty() ? 0 : n)
                             .arg(ws == 0 ? 100 - n : n)
                             .arg(shares[ws][2].isEmpty() ? 0 : 100 - n);
        // Both saves carry the same shown state, copied into the lambda because the locals are
        // gone when it runs.
        return OpenedSave{[=, this](Database& on, int ws) {
                              SaveCostShares(on, "1001", shown, lines(shares[size_t(ws)]), today());
                          },
                          stores};
    };
    expectSavesOverAnotherRefused({{"cost split", opening, split, kCostSharesChangedMessage}});

    // A post taken or left since the grid was filled refuses it as well; nothing is written.
    const CostShares shown = LoadCostShares(db(), "1001", today());
    const QString before = split();
    db().exec("UPDATE 岗位员工new SET 离岗日期 = ? WHERE 岗位代号 = 'P3'", {today()});
    // The shares add up to 100, so the changed posts are what refuses them.
    EXPECT_EQ(messageOf([&] { SaveCostShares(db(), "1001", shown, lines({"50", "50", ""}), today()); }),
              kCostSharesChangedMessage);
    EXPECT_EQ(split(), before);
}

} // namespace
