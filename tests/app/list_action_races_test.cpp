// Actions over a list read earlier, started together with another workstation's move of a listed
// employee: either the action is refused naming him, or what it wrote fits the state after the move. Never
// a membership at a post he no longer holds. On the server, each round a worker of its own.
#include "small_company_fixture.h"

#include "payroll/BatchPaySettings.h"
#include "payroll/PayrollRoster.h"
#include "payroll/PayItems.h"
#include "platform/screens/MainConnection.h"

namespace {

constexpr int kRaceRounds = 20;

class ListActionRaces : public SmallCompany {
protected:
    static QString worker(int round) { return QStringLiteral("6%1").arg(round, 3, 10, QLatin1Char('0')); }
    static QString fromPost(int round) { return QStringLiteral("F%1").arg(round, 2, 10, QLatin1Char('0')); }
    static QString toPost(int round) { return QStringLiteral("T%1").arg(round, 2, 10, QLatin1Char('0')); }

    void SetUp() override
    {
        SmallCompany::SetUp();
        if (db().engine() != SqlEngine::PostgreSQL)
            GTEST_SKIP() << "two workstations at once need the server";
        organisation();
        for (int round = 0; round < kRaceRounds; ++round)
            for (const QString& post : {fromPost(round), toPost(round)})
                exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, 起始日期) "
                                    "VALUES (?, ?, ?, ?, ?, ?)"),
                     {post, 100 + round * 2 + (post.startsWith(u'T') ? 1 : 0), QStringLiteral("岗位") + post, QStringLiteral("D2"),
                      QStringLiteral("C1"), QDate(2020, 1, 1)});
        attendanceSetUp();
        payrollSetUp();
        setUpFrom = QStringLiteral("2024-02-01");
        for (int round = 0; round < kRaceRounds; ++round) {
            const QByteArray no = worker(round).toLatin1();
            const QByteArray post = fromPost(round).toLatin1();
            hire(Hire{no.constData(), "孙工", post.constData(), "19900101", "2024-02-01"});
        }
        at(QDate(2024, 3, 5));
    }

    // The move of the round's worker from his listed post to the other on March 11th.
    static PostingOrder move(int round)
    {
        PostingOrder o;
        o.staffNo = worker(round);
        o.formPost = fromPost(round);
        o.newPost = toPost(round);
        o.date = kMoveDay;
        o.note = QStringLiteral("调动");
        o.attendThisMonth = false;
        o.payThisMonth = false;
        return o;
    }
    // Runs the action and the move at once; a head start of a few milliseconds for the move in some rounds
    // varies which one takes the locks first (both orders must hold). Returns the action's refusal (empty when it wrote) after
    // checking that the move went through.
    QString race(int round, const std::function<void(Database&)>& action)
    {
        const QDateTime now = GetServerDate();
        const PostingOrder o = move(round);
        const auto answers = onTwoWorkstations([&](Database& on, int ws) {
            if (ws == 0) {
                // In one round of four the move has long been done: the action comes one after the other.
                constexpr int kDelayMs[] = {0, 15, 30, 300};
                std::this_thread::sleep_for(std::chrono::milliseconds(kDelayMs[round % 4]));
                action(on);
                return;
            }
            TransferPost(on, o, TransferKind::Main, {QStringLiteral("H001"), now}, false);
        });
        EXPECT_TRUE(answers[1].isEmpty()) << "the move was refused: " << answers[1].toStdString();
        if (!answers[0].isEmpty()) {
            EXPECT_TRUE(answers[0].contains(worker(round))) << "the refusal names the employee: " << answers[0].toStdString();
        }
        return answers[0];
    }
    // The two tables a listed action writes, each with its fixed statements.
    enum class Rows { Members, Roster };
    static QString pastStatement(Rows rows)
    {
        return rows == Rows::Members
                   ? QStringLiteral("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 员工编号 = ? AND 岗位编号 = ? AND (终止日期 IS NULL OR 终止日期 > ?)")
                   : QStringLiteral("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 员工编号 = ? AND 岗位编号 = ? AND (终止日期 IS NULL OR 终止日期 > ?)");
    }
    static QString liveStatement(Rows rows)
    {
        return rows == Rows::Members
                   ? QStringLiteral("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 员工编号 = ? AND 岗位编号 = ? AND 终止日期 IS NULL")
                   : QStringLiteral("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 员工编号 = ? AND 岗位编号 = ? AND 终止日期 IS NULL");
    }
    // Rows of the worker at his old post that reach past the day he left it.
    int pastTheOldPost(Rows rows, int round)
    {
        const QDate left = value(QStringLiteral("SELECT MAX(离岗日期) FROM 岗位员工new WHERE 员工代号 = ? AND 岗位代号 = ?"),
                                 {worker(round), fromPost(round)})
                               .toDate();
        EXPECT_TRUE(left.isValid()) << "the move ended the old holding";
        return value(pastStatement(rows), {worker(round), fromPost(round), left}).toInt();
    }
    int liveRows(Rows rows, int round, const QString& post)
    {
        return value(liveStatement(rows), {worker(round), post}).toInt();
    }
    static inline const QDate kMoveDay{2024, 3, 11};
};

// The unit's candidate list read, then 添加 while another workstation moves a listed worker.
TEST_F(ListActionRaces, AddingUnitMembersAgainstAMove)
{
    const qint64 unit = units[QStringLiteral("K2")];
    const std::vector<CandidateRow> candidates = LoadNewCandidates(db(), unit, CandidateOrder::StaffNo);
    int refused = 0;
    for (int round = 0; round < kRaceRounds; ++round) {
        SCOPED_TRACE(round);
        std::vector<CandidateRow> listed;
        for (const CandidateRow& c : candidates)
            if (c.staffNo == worker(round))
                listed.push_back(c);
        ASSERT_EQ(listed.size(), 1u);
        ASSERT_EQ(listed[0].postCode, fromPost(round));
        const QString refusal = race(round, [&](Database& on) { AddMembers(on, unit, listed, QDate(2024, 3, 1)); });
        EXPECT_EQ(pastTheOldPost(Rows::Members, round), 0);
        if (refusal.isEmpty()) {
            // Added before the move: the move carried the membership to the new post.
            EXPECT_EQ(liveRows(Rows::Members, round, toPost(round)), 1);
        } else {
            ++refused;
            EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 员工编号 = ?"), {worker(round)}).toInt(), 0);
        }
    }
    RecordProperty("refused", refused);
}

// The roster's new-employee list read, then 添加 while another workstation moves a listed worker.
TEST_F(ListActionRaces, RosterAddAgainstAMove)
{
    const PayMonth march = PayMonth::Of(QDate(2024, 3, 1));
    const std::vector<NewEmployee> fresh = LoadNewEmployees(db(), QStringLiteral("T1"), march, NewEmployeeOrder::StaffNo);
    const ClerkUser clerk = CurrentClerkUser();
    int refused = 0;
    for (int round = 0; round < kRaceRounds; ++round) {
        SCOPED_TRACE(round);
        std::vector<NewEmployee> listed;
        for (const NewEmployee& e : fresh)
            if (e.staffNo == worker(round))
                listed.push_back(e);
        ASSERT_EQ(listed.size(), 1u);
        const QString refusal = race(round, [&](Database& on) {
            AddToRoster(on, {QStringLiteral("T1"), QDate(2024, 3, 1), false}, listed, clerk, QDate(2024, 3, 5));
        });
        EXPECT_EQ(pastTheOldPost(Rows::Roster, round), 0);
        if (refusal.isEmpty())
            EXPECT_LE(liveRows(Rows::Roster, round, toPost(round)), 1);
        else {
            ++refused;
            EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 员工编号 = ?"), {worker(round)}).toInt(), 0);
        }
    }
    RecordProperty("refused", refused);
}

// The roster listed, then a batch adjustment of 基本工资 over the worker's membership while another
// workstation moves him: the adjusted amount is on the membership he is paid by after both, or the run is
// refused and his pay is as it was.
TEST_F(ListActionRaces, BatchPayRunAgainstAMoveOfAListedMember)
{
    std::vector<BatchMember> listed;
    for (int round = 0; round < kRaceRounds; ++round) {
        const qint64 membership = paySetUp(worker(round), fromPost(round), QStringLiteral("5000"), false, QString(), QString());
        listed.push_back({membership, worker(round), QStringLiteral("孙工"), 0, QStringLiteral("S1 标准"), QDate()});
    }
    SingleItemAdjustment raise;
    raise.itemCode = QStringLiteral("0001");
    raise.direct = true;
    raise.directAmount = 7777;
    raise.month = QStringLiteral("202403");
    int refused = 0;
    for (int round = 0; round < kRaceRounds; ++round) {
        SCOPED_TRACE(round);
        const QString refusal =
            race(round, [&](Database& on) { RunSingleItemAdjustment(on, {listed[size_t(round)]}, raise, QDate(2024, 3, 5)); });
        EXPECT_EQ(pastTheOldPost(Rows::Roster, round), 0);
        const QVariant paidBy = value(QStringLiteral("SELECT 对应ID FROM 工资单类型对应员工 WHERE 员工编号 = ? AND 终止日期 IS NULL"),
                                      {worker(round)});
        ASSERT_FALSE(paidBy.isNull());
        EXPECT_EQ(value(QStringLiteral("SELECT 岗位编号 FROM 工资单类型对应员工 WHERE 对应ID = ?"), {paidBy}).toString(), toPost(round));
        const auto basic = CurrentPayItemsOf(db(), {paidBy.toLongLong()}, QStringLiteral("0001"));
        ASSERT_EQ(basic.size(), 1u);
        if (!refusal.isEmpty())
            ++refused;
        EXPECT_DOUBLE_EQ(basic[0].amount, refusal.isEmpty() ? 7777 : 5000);
    }
    RecordProperty("refused", refused);
}

} // namespace
