// Attendance cards: the reader's port, the lists offered, and the issue with its card history.
#include "capture_fixture.h"

#include "attendance/CardIssue.h"

namespace {

// Exercises the issue of attendance cards against three employees: one without a card, one with a
// current card, and one who has left with his card row still open. An issue touches two places
// that must agree, the card on the employee's row and the dated card history, so the tests read
// both. The caller also passes the card it last saw, which is how an issue made elsewhere in
// between is noticed.
class CardIssueTest : public CaptureTest {
protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        dept("D1", "一部");
        a = staff("000001", "甲");
        b = staff("000002", "乙", QStringLiteral("0000000B"));
        gone = staff("000003", "丙", QStringLiteral("0000000C"), {}, QDate(2024, 1, 1));
        cardRow("000002", "0000000B", QDate(2024, 1, 1));
        cardRow("000003", "0000000C", QDate(2023, 1, 1));
    }
    // The card an employee's row lists.
    QString cardOf(qint64 staffId)
    {
        // A NULL card reads as an empty string, which is what IssueCard receives as the card last
        // seen for an employee who has none.
        return db().scalar(QStringLiteral("SELECT 员工卡号 FROM 员工档案 WHERE ID = ?"), {staffId}).toString().trimmed();
    }
    int currentRows(const QString& staffNo)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM 员工考勤卡信息 WHERE 工号 = ? AND 终止日期 IS NULL"), {staffNo});
    }
    qint64 a = 0, b = 0, gone = 0;
    const QDate today{2024, 6, 10};
};

TEST_F(CardIssueTest, ReaderPortIsASettingRow)
{
    EXPECT_EQ(ReadCardReaderPort(db()), 0);
    // Saving 0 reads the same as having no row, and the later save of 3 leaves a single row for
    // the setting.
    SaveCardReaderPort(db(), 0);
    EXPECT_EQ(ReadCardReaderPort(db()), 0);
    SaveCardReaderPort(db(), 3);
    EXPECT_EQ(ReadCardReaderPort(db()), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 系统设置表 WHERE 名称 = '发卡机串口'")), 1);
}

TEST_F(CardIssueTest, AFirstIssueAndAReplacementKeepOneCurrentRow)
{
    // The blanks around the code are there to show that it is stored trimmed.
    IssueCard(db(), a, cardOf(a), QStringLiteral(" 0000000A "), today, today);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 员工卡号 FROM 员工档案 WHERE ID = ?"), {a}).toString(), QStringLiteral("0000000A"));
    EXPECT_EQ(currentRows("000001"), 1);

    // The replaced card's row is not deleted: it ends on the new card's start day, here
    // 2024-06-10, so the history stays whole.
    IssueCard(db(), b, cardOf(b), QStringLiteral("0000000D"), today, today);
    EXPECT_EQ(currentRows("000002"), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工考勤卡信息 WHERE 工号 = '000002' AND CodeNo = '0000000B' AND 终止日期 = ?"),
                    {today}),
              1);
    // The same code again: a new current row with it.
    IssueCard(db(), b, cardOf(b), QStringLiteral("0000000D"), today, today);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工考勤卡信息 WHERE 工号 = '000002' AND CodeNo = '0000000D'")), 2);
    EXPECT_EQ(currentRows("000002"), 1);
}

TEST_F(CardIssueTest, ACodeHeldByACurrentEmployeeIsRefusedAndADepartedHoldersRowEnds)
{
    try {
        IssueCard(db(), a, cardOf(a), QStringLiteral("0000000B"), today, today);
        FAIL() << "issued twice";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("该卡目前由乙使用，不能发给甲使用"));
    }
    // The refusal leaves no trace: neither a history row nor a card on the employee's row.
    EXPECT_EQ(currentRows("000001"), 0);
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT 员工卡号 FROM 员工档案 WHERE ID = ?"), {a}).isNull());

    // This card also has an open row, but its holder left on 2024-01-01, so the issue goes through
    // and ends his row.
    IssueCard(db(), a, cardOf(a), QStringLiteral("0000000C"), today, today);
    EXPECT_EQ(currentRows("000003"), 0);
    EXPECT_EQ(currentRows("000001"), 1);
}

TEST_F(CardIssueTest, ACardStartsOnTheChosenDayNotAfterTodayNorBeforeAnEarlierHoldersEnd)
{
    const qint64 shortNo = staff("1001", "丁");
    db().exec(QStringLiteral("INSERT INTO 员工考勤卡信息 (工号, CodeNo, 开始日期, 终止日期) VALUES ('000009', '0000000E', ?, ?)"),
              {QDate(2024, 1, 1), QDate(2024, 5, 20)});
    // An empty message from this helper means that the card was issued. The card last seen is read
    // afresh for each call, so no refusal here comes from a stale card.
    const auto issue = [&](qint64 staffId, const char* code, const QDate& start) {
        return messageOf([&] { IssueCard(db(), staffId, cardOf(staffId), QString::fromUtf8(code), start, today); });
    };
    EXPECT_EQ(issue(shortNo, "0000000E", today.addDays(1)), QStringLiteral("考勤卡的开始日期不能晚于今天！"));
    // The earlier holder's row ended on 2024-05-20. The 19th is refused and the 20th accepted, so
    // one holder's end day may be the next one's start day.
    EXPECT_EQ(issue(shortNo, "0000000E", QDate(2024, 5, 19)), QStringLiteral("考勤卡的开始日期不能早于2024-05-20！"));
    EXPECT_EQ(issue(shortNo, "0000000E", QDate(2024, 5, 20)), QString());
    // The history keeps the employee's own number and the chosen day, so earlier punches find him.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工考勤卡信息 WHERE 工号 = '1001' AND CodeNo = '0000000E' "
                                   "AND 开始日期 = ? AND 终止日期 IS NULL"),
                    {QDate(2024, 5, 20)}),
              1);

    // A departed holder's current card ends on the new start, which may not precede his.
    EXPECT_EQ(issue(a, "0000000C", QDate(2022, 12, 31)), QStringLiteral("考勤卡的开始日期不能早于2023-01-01！"));
    EXPECT_EQ(issue(a, "0000000C", QDate(2024, 3, 1)), QString());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工考勤卡信息 WHERE 工号 = '000003' AND 终止日期 = ?"), {QDate(2024, 3, 1)}),
              1);
    // Nor the start of the employee's own current card.
    EXPECT_EQ(issue(a, "0000000F", QDate(2024, 2, 1)), QStringLiteral("考勤卡的开始日期不能早于2024-03-01！"));
}

// An issue from a list read before another workstation issued the employee a card is refused, the other's
// card kept; of two issues at once one stands.
TEST_F(CardIssueTest, AnIssueOverAnotherWorkstationsIssueIsRefused)
{
    // A local copy lets the save below capture the day by value; the member would be reached
    // through the fixture pointer instead.
    const QDate day = today;
    int openings = 0;
    expectSavesOverAnotherRefused({
        {"attendance card",
         [&] {
             const QString shown = cardOf(b);
             // Each opening gets its own number, giving codes such as K1-0 and K1-1, then K2-0 and
             // K2-1. No code repeats, so a refusal comes from the changed card and not from a code
             // already held.
             const int n = ++openings;
             const auto code = [n](int ws) { return QStringLiteral("K%1-%2").arg(n).arg(ws); };
             return OpenedSave{[=, staffId = b](Database& on, int ws) { IssueCard(on, staffId, shown, code(ws), day, day); },
                               {code(0), code(1)}};
         },
         [&] { return cardOf(b); }, kCardChangedMessage},
    });
    EXPECT_EQ(currentRows("000002"), 1);
}

TEST_F(CardIssueTest, TwoWorkstationsCannotIssueOneCardTwice)
{
    auto other = openSecondConnection();
    IssueCard(*other, a, cardOf(a), QStringLiteral("0000000E"), today, today);
    // The employee here differs from the one served on the other connection, so it is the code
    // being held that refuses the issue, not a changed card.
    EXPECT_THROW(IssueCard(db(), b, cardOf(b), QStringLiteral("0000000E"), today, today), AppError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工考勤卡信息 WHERE CodeNo = '0000000E' AND 终止日期 IS NULL")), 1);
    // A second current row of a code is refused by the database too, whatever the writer.
    EXPECT_THROW(cardRow("000009", "0000000E", today), DbError);
}

TEST_F(CardIssueTest, ListsShowPostsOfTheDepartmentAndSearchesMatchTextLiterally)
{
    // The percent sign in the name is the bait for the search below: taken as a wildcard it would
    // match every name, taken literally it matches only this one.
    const qint64 c = staff("123", "丁%");
    db().exec(QStringLiteral("UPDATE 员工档案 SET 正式工号 = '4567' WHERE ID = ?"), {c});
    post("P1", "D1", "000001");
    post("P2", "D1", "123");
    post("P3", "D1", "000002", "C1", QDate(2024, 1, 1));  // ended
    post("P4", "D1", "000003");                           // holder left
    // Four posts yield two rows, since P3 has ended and the holder of P4 has left.
    const auto rows = DepartmentCardRows(db(), "D1", "一部");
    ASSERT_EQ(rows.size(), 2u);
    // 正式工号 first, shorter 工号 first; every number as stored, never padded
    EXPECT_EQ(rows[0].shownStaffNo, QStringLiteral("4567"));
    EXPECT_EQ(rows[0].deptText, QStringLiteral("D1 一部"));
    EXPECT_EQ(rows[1].shownStaffNo, QStringLiteral("000001"));

    // The department list above found both employees without these rows; they are added before the
    // searches run.
    for (const auto& [staffNo, postCode] : {std::pair{"000001", "P1"}, std::pair{"123", "P2"}})
        db().exec(QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位) VALUES (?, ?, 1)"),
                  {QString::fromUtf8(postCode), QString::fromUtf8(staffNo)});
    EXPECT_EQ(SearchCardRows(db(), CardSearch::ByName, QStringLiteral("%")).size(), 1u);
    EXPECT_EQ(SearchCardRows(db(), CardSearch::ByName, QStringLiteral("甲")).size(), 1u);
    // Read as a wildcard, the underscore would match staff number 123, so no result proves that it
    // is taken literally.
    EXPECT_EQ(SearchCardRows(db(), CardSearch::ByStaffNo, QStringLiteral("_23")).size(), 0u);
    // The search text is trimmed and may be only part of the number: 456 finds 4567.
    EXPECT_EQ(SearchCardRows(db(), CardSearch::ByFormalNo, QStringLiteral(" 456 ")).size(), 1u);
}

} // namespace
