// The contract engine: status, saving, submission, the in-box, decisions, renewal and termination.
#include "ContractsFixture.h"

#include "contracts/Contracts.h"
#include "platform/Database.h"

namespace {

QVariant null() { return {}; }

} // namespace

// The rows pin the order in which the values are weighed. A missing submission date wins over
// everything, as the second row shows with all the other values set; then come the return, the
// open flow, the result and last the termination. Reordering those checks would change a status
// here.
TEST(ContractStatus, DerivedFromTheRowInOrder)
{
    const QVariant d(QDate(2024, 1, 1));
    const QVariant t(QDateTime(QDate(2024, 1, 2), QTime(8, 0)));
    const struct {
        ContractState state;
        const char* expected;
    } cases[] = {
        {{null(), null(), null(), null(), null()}, "未提交"},
        {{null(), t, t, 1, d}, "未提交"},
        {{d, t, null(), null(), null()}, "退回修改"},
        {{d, null(), null(), null(), null()}, "审批中"},
        {{d, null(), t, 1, null()}, "履行中"},
        {{d, null(), t, 1, QDate(2099, 1, 1)}, "已结束履行"},  // a future end is already ended
        {{d, null(), t, 0, null()}, "审批未通过"},
        {{d, null(), t, null(), null()}, "审批未通过"},       // 通过 Null with the flow ended
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContractStatus(c.state), QString::fromUtf8(c.expected)) << c.expected;
}

// The update selects by employee and state, not by ID, so approve must come first: on an
// unapproved contract it would match no row and the status would stay 未提交.
TEST_F(ContractsTest, ResignationEndingReadsAsEnded)
{
    const qint64 id = contract(QStringLiteral("C1"), QStringLiteral("E2"));
    approve(id);
    // What the resignation writes on an approved contract in force.
    db().exec(QStringLiteral("UPDATE 员工合同信息 SET 合同中止日期 = ?, 中止原因 = '辞职' WHERE 员工编号 = 'E2' "
                             "AND 流转结束日期 IS NOT NULL AND 通过 = 1 AND 合同中止日期 IS NULL"),
              {today()});
    EXPECT_EQ(status(id), kStatusEnded);
}

TEST_F(ContractsTest, SavingByKeyKeepsNumberEmployeeAndNulls)
{
    // The two probation dates and the clauses are left empty and must arrive in the table as NULL.
    // The type 旧类型 is not among the types the fixture lists, yet saving has to keep it.
    ContractFields f{QStringLiteral("C1"), QStringLiteral("E2"), QDate(2024, 1, 1), QDate(2024, 12, 31), {}, {},
                     QDate(2023, 12, 20), QStringLiteral("旧类型"), {}};
    const qint64 id = AddContract(db(), f, QStringLiteral("E1"), now());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工合同信息 WHERE ID = ? AND 试用期起始日期 IS NULL AND 主要条款 IS NULL"), {id}), 1);
    EXPECT_EQ(messageOf([&] { AddContract(db(), f, QStringLiteral("E1"), now()); }),
              QStringLiteral("已存在相同编号的劳动合同，请重新输入合同编号！"));
    // C9 has to exist already, otherwise a save that followed the typed number would find no row
    // to damage and the check on this contract's end date would prove nothing.
    const qint64 other = contract(QStringLiteral("C9"), QStringLiteral("E3"));

    // This copy is kept through both saves below. The first save matches the stored terms; after
    // it the copy is out of date, which is what the second save is refused for.
    const Contract opened = *LoadContract(db(), id);
    f.contractNo = QStringLiteral("C9");  // a typed number never redirects the save
    f.end = QDate(2025, 6, 30);
    UpdateContract(db(), opened, f, QStringLiteral("E1"), now());
    const Contract c = *LoadContract(db(), id);
    EXPECT_EQ(c.fields.contractNo, QStringLiteral("C1"));
    EXPECT_EQ(c.fields.end, QDate(2025, 6, 30));
    EXPECT_EQ(c.fields.type, QStringLiteral("旧类型"));
    EXPECT_EQ(LoadContract(db(), other)->fields.end, QDate(2024, 12, 31));

    // Saved again from the screen that opened it before that save: refused, the stored terms stay.
    f.end = QDate(2026, 1, 31);
    EXPECT_EQ(messageOf([&] { UpdateContract(db(), opened, f, QStringLiteral("E1"), now()); }), kContractChangedMessage);
    EXPECT_EQ(LoadContract(db(), id)->fields.end, QDate(2025, 6, 30));
    // Here the freshly loaded c is passed, so the terms do match and the refusal comes from the
    // employee number alone.
    f.staffNo = QStringLiteral("E3");  // another employee's key does not match
    EXPECT_FALSE(messageOf([&] { UpdateContract(db(), c, f, QStringLiteral("E1"), now()); }).isEmpty());
    f.staffNo = QStringLiteral("E2");
    // The employee is right again and c still holds the stored terms; what has changed is the
    // state, since an approved contract can no longer be edited.
    approve(id);
    EXPECT_FALSE(messageOf([&] { UpdateContract(db(), c, f, QStringLiteral("E1"), now()); }).isEmpty());
}

// A contract opened on two workstations and saved on both at once: one save stands, the other is refused.
TEST_F(ContractsTest, TwoWorkstationsSavingOneContractAtOnce)
{
    if (db().engine() != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "a race between two server connections";
    ContractFields f{QStringLiteral("C1"), QStringLiteral("E2"), QDate(2024, 1, 1), QDate(2024, 12, 31), {}, {},
                     QDate(2023, 12, 20), QStringLiteral("类型"), QStringLiteral("条款")};
    const qint64 id = AddContract(db(), f, QStringLiteral("E1"), now());
    // One round could pass by lucky timing, so the race is run twenty times. Each round loads the
    // contract again, because the previous winner's terms are now the ones a save must match.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const Contract opened = *LoadContract(db(), id);
        const auto refusals = onTwoWorkstations([&](Database& on, int ws) {
            ContractFields mine = opened.fields;
            // Every save in the test gets its own end date: round 0 writes 2025-01-01 or
            // 2025-01-02, round 1 writes 2025-01-03 or 2025-01-04. The stored date therefore tells
            // which workstation won.
            mine.end = QDate(2025, 1, 1).addDays(round * 2 + ws);
            UpdateContract(on, opened, mine, QStringLiteral("E1"), now());
        });
        // An empty string means the save went through, so the two tests add up to 1 when exactly
        // one did. This is an ASSERT because the winner worked out next has no meaning otherwise.
        ASSERT_EQ(refusals[0].isEmpty() + refusals[1].isEmpty(), 1);
        const int winner = refusals[0].isEmpty() ? 0 : 1;
        EXPECT_EQ(refusals[size_t(1 - winner)], kContractChangedMessage);
        EXPECT_EQ(LoadContract(db(), id)->fields.end, QDate(2025, 1, 1).addDays(round * 2 + winner));
    }
}

// This test is date-based, unlike the status: with today at 2024-05-01, an end on 2024-05-02 still
// counts as in force, although ContractStatus already calls such a contract ended. An end on today
// itself no longer counts.
TEST_F(ContractsTest, InForceTestComparesTheEndWithToday)
{
    const struct {
        QVariant terminated;
        bool inForce;
    } cases[] = {{QVariant(), true}, {QDate(2024, 5, 2), true}, {today(), false}};
    for (const auto& c : cases) {
        // The check is made per employee, so a contract left from the previous case could answer
        // for this one; the number C1 is also used again.
        db().exec(QStringLiteral("DELETE FROM 员工合同信息"));
        approve(contract(QStringLiteral("C1"), QStringLiteral("E2")), c.terminated);
        EXPECT_EQ(HasContractInForce(db(), QStringLiteral("E2"), today()), c.inForce) << c.terminated.toString().toStdString();
    }
}

TEST_F(ContractsTest, PathOfCategoryByName)
{
    // An empty result means that the category has no path. Callers must keep this apart from a
    // path whose step list is empty, as 类别3 has.
    EXPECT_FALSE(ContractPathOfCategory(db(), QStringLiteral("类别2")));
    const auto empty = ContractPathOfCategory(db(), QStringLiteral("类别3"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->steps.empty());
    // The steps go in as 2 then 1, so finding P2 first shows that the lookup sorts by step number
    // and not by insertion.
    setPath(false, {{2, QStringLiteral("P3")}, {1, QStringLiteral("P2")}});
    const auto p = ContractPathOfCategory(db(), QStringLiteral("类别1"));
    ASSERT_TRUE(p);
    ASSERT_EQ(p->steps.size(), 2u);
    EXPECT_EQ(p->steps[0].post, QStringLiteral("P2"));
    EXPECT_FALSE(p->singleLevel);
}

// In a single-level flow all steps open together under number 0 and may be decided in any order.
// The contract gets its result only when none is pending, and it passes only if nobody refused.
TEST_F(ContractsTest, SingleLevelFlowEndsWithTheLastDecision)
{
    setPath(true, {{1, QStringLiteral("P1")}, {2, QStringLiteral("P2")}, {3, QStringLiteral("P3")}});
    const struct {
        bool thirdAgrees;
        int passed;
    } cases[] = {{true, 1}, {false, 0}};
    for (const auto& c : cases) {
        // The number comes from the expected result, S1 and then S0, so both cases can stand in
        // the table together.
        const qint64 id = contract(QStringLiteral("S%1").arg(c.passed), QStringLiteral("E2"));
        // Submission copies the path into 员工合同审批路径 and opens the pending rows in 员工合同审批情况. Later
        // decisions work on these rows of the contract.
        SubmitContract(db(), id, *ContractPathOfCategory(db(), QStringLiteral("类别1")), today());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工合同审批路径 WHERE 合同ID = ? AND 序 = 0"), {id}), 3);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工合同审批情况 WHERE 合同ID = ? AND 环节序号 = 0 AND 审批日期 IS NULL"), {id}), 3);
        EXPECT_EQ(status(id), kStatusInApproval);
        // Any order; a refusal first writes nothing on the contract while others are pending.
        if (!c.thirdAgrees) {
            RefuseContract(db(), id, approver(QStringLiteral("P3")), QStringLiteral("不同意"), now());
            EXPECT_EQ(status(id), kStatusInApproval);
        }
        AgreeContract(db(), id, approver(QStringLiteral("P1")), QStringLiteral("同意"), now());
        if (c.thirdAgrees)
            AgreeContract(db(), id, approver(QStringLiteral("P3")), QStringLiteral("同意"), now());
        EXPECT_EQ(status(id), kStatusInApproval);
        // P2 decides last and agrees in both cases. In the second one the result is still 0, so it
        // must come from all the decisions and not from the final one.
        AgreeContract(db(), id, approver(QStringLiteral("P2")), QStringLiteral("同意"), now());
        const SqlRow r = *db().row(QStringLiteral("SELECT 通过, 流转结束日期 FROM 员工合同信息 WHERE ID = ?"), {id});
        EXPECT_EQ(r.integer(u"通过"), c.passed);
        EXPECT_EQ(r.dateTime(u"流转结束日期"), now());
    }
}

// In a multi-level flow the whole path is copied at submission, but a step's pending row is added
// only when the step before it agrees. A refusal ends the flow at once.
TEST_F(ContractsTest, MultiLevelFlowAddsOneStepAtATime)
{
    setPath(false, {{1, QStringLiteral("P1")}, {2, QStringLiteral("P2")}, {3, QStringLiteral("P3")}});
    const qint64 id = contract(QStringLiteral("M1"), QStringLiteral("E2"));
    SubmitContract(db(), id, *ContractPathOfCategory(db(), QStringLiteral("类别1")), today());
    // Each row becomes number, post and, once decided, the 同意 value: "1P11" is step 1 of P1 agreed
    // with 1, and "2P2" is step 2 of P2 still pending.
    auto steps = [&] {
        QStringList out;
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT 环节序号, 岗位代号, 同意 FROM 员工合同审批情况 WHERE 合同ID = ? ORDER BY 环节序号"), {id}))
            out << QString::number(r.integer(u"环节序号")) + r.text(u"岗位代号") + (r.isNull(u"同意") ? QString() : r.text(u"同意"));
        return out;
    };
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工合同审批路径 WHERE 合同ID = ?"), {id}), 3);
    EXPECT_EQ(steps(), QStringList({"1P1"}));
    // P2 is on the copied path but has no pending row yet, which reads as NotPending and not as
    // Blocked.
    EXPECT_EQ(MayDecide(db(), id, QStringLiteral("D1"), QStringLiteral("P2")), DecideState::NotPending);
    AgreeContract(db(), id, approver(QStringLiteral("P1")), QStringLiteral("好"), now());
    EXPECT_EQ(steps(), QStringList({"1P11", "2P2"}));
    AgreeContract(db(), id, approver(QStringLiteral("P2")), QStringLiteral("好"), now());
    EXPECT_EQ(steps(), QStringList({"1P11", "2P21", "3P3"}));
    EXPECT_EQ(status(id), kStatusInApproval);
    AgreeContract(db(), id, approver(QStringLiteral("P3")), QStringLiteral("好"), now());
    EXPECT_EQ(status(id), kStatusInForce);
    // A finished contract is decided no more.
    EXPECT_FALSE(messageOf([&] { RefuseContract(db(), id, approver(QStringLiteral("P3")), {}, now()); }).isEmpty());

    // The second contract is refused at step 2. Its count of two rows shows that step 3 was never
    // opened.
    const qint64 refused = contract(QStringLiteral("M2"), QStringLiteral("E3"));
    SubmitContract(db(), refused, *ContractPathOfCategory(db(), QStringLiteral("类别1")), today());
    AgreeContract(db(), refused, approver(QStringLiteral("P1")), {}, now());
    RefuseContract(db(), refused, approver(QStringLiteral("P2")), QStringLiteral("不同意"), now());
    EXPECT_EQ(status(refused), kStatusRefused);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工合同审批情况 WHERE 合同ID = ?"), {refused}), 2);
}

TEST_F(ContractsTest, ReturnAndResubmissionKeepOneSnapshot)
{
    setPath(false, {{1, QStringLiteral("P1")}, {2, QStringLiteral("P2")}, {3, QStringLiteral("P3")}});
    const qint64 id = contract(QStringLiteral("R1"), QStringLiteral("E2"));
    SubmitContract(db(), id, *ContractPathOfCategory(db(), QStringLiteral("类别1")), today());
    // A contract already in approval cannot be submitted again. The count of three path rows
    // further down would show a second copy.
    EXPECT_FALSE(messageOf([&] { SubmitContract(db(), id, *ContractPathOfCategory(db(), QStringLiteral("类别1")), today()); }).isEmpty());
    AgreeContract(db(), id, approver(QStringLiteral("P1")), {}, now());
    ReturnContract(db(), id, approver(QStringLiteral("P2")), QStringLiteral("日期有误"), now());
    EXPECT_EQ(status(id), kStatusReturned);
    EXPECT_EQ(LoadContract(db(), id)->returnReason, QStringLiteral("日期有误"));
    // The in-box has to look at the contract's state as well as the step, because P2's row is
    // still undecided while the contract is with its author for changes.
    EXPECT_TRUE(LoadPendingContracts(db(), QStringLiteral("D1"), QStringLiteral("P2")).empty());
    // The returning approver's step stays pending; no decision on a returned contract.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工合同审批情况 WHERE 合同ID = ? AND 审批日期 IS NULL"), {id}), 1);
    EXPECT_FALSE(messageOf([&] { AgreeContract(db(), id, approver(QStringLiteral("P2")), {}, now()); }).isEmpty());

    // Resubmission opens step 1 again and keeps the copied path. Two rows are now pending: step 1,
    // whose earlier agreement no longer counts, and step 2, left open by the return.
    ResubmitContract(db(), id, today());
    EXPECT_EQ(status(id), kStatusInApproval);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工合同审批路径 WHERE 合同ID = ?"), {id}), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工合同审批情况 WHERE 合同ID = ? AND 审批日期 IS NULL"), {id}), 2);
    // Blocked means that the post has a pending row but an earlier step is undecided. This arises
    // here because step 2 was opened before the return.
    EXPECT_EQ(MayDecide(db(), id, QStringLiteral("D1"), QStringLiteral("P2")), DecideState::Blocked);
    EXPECT_EQ(messageOf([&] { AgreeContract(db(), id, approver(QStringLiteral("P2")), {}, now()); }),
              QStringLiteral("在您前面审批人还没有完成审批，您暂时还不能审批"));
    AgreeContract(db(), id, approver(QStringLiteral("P1")), {}, now());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工合同审批情况 WHERE 合同ID = ?"), {id}), 2);  // step 2 kept, not doubled
    EXPECT_EQ(MayDecide(db(), id, QStringLiteral("D1"), QStringLiteral("P2")), DecideState::Now);
    AgreeContract(db(), id, approver(QStringLiteral("P2")), {}, now());
    AgreeContract(db(), id, approver(QStringLiteral("P3")), {}, now());
    EXPECT_EQ(status(id), kStatusInForce);
}

// P1 holds steps 1 and 3, so department and post alone do not identify a row. Decisions and
// opinions have to go to the pending step, or the second decision would overwrite the first.
TEST_F(ContractsTest, PostNamedTwiceDecidesStepByStep)
{
    setPath(false, {{1, QStringLiteral("P1")}, {2, QStringLiteral("P2")}, {3, QStringLiteral("P1")}});
    const qint64 id = contract(QStringLiteral("T1"), QStringLiteral("E2"));
    SubmitContract(db(), id, *ContractPathOfCategory(db(), QStringLiteral("类别1")), today());
    AgreeContract(db(), id, approver(QStringLiteral("P1")), QStringLiteral("第一次"), now());
    AgreeContract(db(), id, approver(QStringLiteral("P2")), {}, now());
    // The last argument is the opinion the screen was showing, and the save goes through only if
    // it matches the stored one. Reading it just before the call makes it match. The refusal that
    // follows replaces this text with its own.
    SaveOpinion(db(), id, QStringLiteral("D1"), QStringLiteral("P1"), QStringLiteral("再看看"),
                OpinionOfPost(db(), id, QStringLiteral("D1"), QStringLiteral("P1")));
    RefuseContract(db(), id, approver(QStringLiteral("P1")), QStringLiteral("第二次"), now());
    // The earlier decision of the post stays as it was.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 审批内容 FROM 员工合同审批情况 WHERE 合同ID = ? AND 环节序号 = 1"), {id}).toString(),
              QStringLiteral("第一次"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 同意 FROM 员工合同审批情况 WHERE 合同ID = ? AND 环节序号 = 1"), {id}).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 审批内容 FROM 员工合同审批情况 WHERE 合同ID = ? AND 环节序号 = 3"), {id}).toString(),
              QStringLiteral("第二次"));
    EXPECT_EQ(status(id), kStatusRefused);
    // The shown text matches again, so this refusal is due to the finished flow and not to a
    // changed opinion.
    EXPECT_FALSE(messageOf([&] {
                     SaveOpinion(db(), id, QStringLiteral("D1"), QStringLiteral("P1"), QStringLiteral("改"),
                                 OpinionOfPost(db(), id, QStringLiteral("D1"), QStringLiteral("P1")));
                 }).isEmpty());
}

TEST_F(ContractsTest, AnOpinionSavedOverAnotherWorkstationsIsRefused)
{
    setPath(false, {{1, QStringLiteral("P1")}});
    const qint64 id = contract(QStringLiteral("O1"), QStringLiteral("E2"));
    SubmitContract(db(), id, *ContractPathOfCategory(db(), QStringLiteral("类别1")), today());
    int openings = 0;
    const auto stored = [&] { return OpinionOfPost(db(), id, QStringLiteral("D1"), QStringLiteral("P1")); };
    // The first lambda plays the opening of the screen: it notes the opinion then stored and
    // returns a save that carries this note. Two saves from one opening therefore claim the same
    // starting text, and the later one must fail with kOpinionChangedMessage.
    expectSavesOverAnotherRefused({{"opinion",
                                    [&] {
                                        const QString shown = stored();
                                        // The counter makes the texts of each opening new, 甲1 and
                                        // 乙1, then 甲2 and 乙2, so a stored text cannot be mistaken
                                        // for one from an earlier opening.
                                        ++openings;
                                        const std::array<QString, 2> n{QStringLiteral("甲%1").arg(openings),
                                                                       QStringLiteral("乙%1").arg(openings)};
                                        // Captures by value, because the save runs after the
                                        // opening lambda has returned and its locals are gone.
                                        return OpenedSave{[=](Database& on, int ws) {
                                                              SaveOpinion(on, id, QStringLiteral("D1"), QStringLiteral("P1"),
                                                                          n[size_t(ws)], shown);
                                                          },
                                                          n};
                                    },
                                    stored, kOpinionChangedMessage}});
}

TEST_F(ContractsTest, TwoApproversOfOnePostDecideOnce)
{
    // The second step, of P2, is never decided. It keeps the contract in approval whichever of the
    // two wins, so the final status check does not depend on the race.
    setPath(true, {{1, QStringLiteral("P1")}, {2, QStringLiteral("P2")}});
    const qint64 id = contract(QStringLiteral("W1"), QStringLiteral("E2"));
    SubmitContract(db(), id, *ContractPathOfCategory(db(), QStringLiteral("类别1")), today());
    const auto failures = onTwoWorkstations([&](Database& d, int w) {
        if (w == 0)
            AgreeContract(d, id, approver(QStringLiteral("P1")), QStringLiteral("甲"), now());
        else
            RefuseContract(d, id, approver(QStringLiteral("P1")), QStringLiteral("乙"), now());
    });
    EXPECT_EQ(failures[0].isEmpty() + failures[1].isEmpty(), 1) << failures[0].toStdString() << failures[1].toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工合同审批情况 WHERE 合同ID = ? AND 审批日期 IS NOT NULL"), {id}), 1);
    EXPECT_EQ(status(id), kStatusInApproval);
}

TEST_F(ContractsTest, InboxListsPendingStepsOfThePostOnce)
{
    // Both steps belong to P1 and are pending together, yet the in-box must show the contract once
    // and not once per step.
    setPath(true, {{1, QStringLiteral("P1")}, {2, QStringLiteral("P1")}});
    const qint64 a = contract(QStringLiteral("A1"), QStringLiteral("E2"));
    // This contract is submitted like the other but must be missing from the in-box, since its
    // employee number X9 matches no staff row.
    const qint64 ghost = contract(QStringLiteral("A2"), QStringLiteral("X9"));  // no staff record
    for (qint64 id : {a, ghost})
        SubmitContract(db(), id, *ContractPathOfCategory(db(), QStringLiteral("类别1")), today());
    const auto box = LoadPendingContracts(db(), QStringLiteral("D1"), QStringLiteral("P1"));
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].contractNo, QStringLiteral("A1"));
    EXPECT_EQ(box[0].name, QStringLiteral("员工E2"));
    const auto steps = LoadApprovalSteps(db(), a);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].approver, QStringLiteral("员工E1"));  // the post's holder while pending
    // One decision settles one step, even though the same post holds both. The decided step now
    // shows the name given with the decision, and the second call is needed to end the flow.
    AgreeContract(db(), a, approver(QStringLiteral("P1")), {}, now());
    EXPECT_EQ(LoadApprovalSteps(db(), a)[0].approver, QStringLiteral("审批人P1"));
    EXPECT_EQ(StampText(LoadApprovalSteps(db(), a)[0].decidedAt), QStringLiteral("2024-05-01 09:30:15"));
    EXPECT_EQ(status(a), kStatusInApproval);
    AgreeContract(db(), a, approver(QStringLiteral("P1")), {}, now());
    EXPECT_EQ(status(a), kStatusInForce);
}

TEST_F(ContractsTest, AutoApprovalRecordsTheOperator)
{
    // E8 belongs to 类别2, which has no path. The contract goes from unsubmitted to in force in one
    // call, and a second call is refused because it is no longer unsubmitted.
    const qint64 id = contract(QStringLiteral("U1"), QStringLiteral("E8"));
    AutoApproveContract(db(), id, QStringLiteral("E1"), today(), now());
    EXPECT_EQ(status(id), kStatusInForce);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CzyDH FROM 员工合同信息 WHERE ID = ?"), {id}).toString(), QStringLiteral("E1"));
    EXPECT_FALSE(messageOf([&] { AutoApproveContract(db(), id, QStringLiteral("E1"), today(), now()); }).isEmpty());
}

// The new term starts the day after the old end, and its end is the old end plus the days from old
// start to old end. For 2021 that is 364 days, so 2021-12-31 becomes 2022-12-30; in the leap year
// 2020 it is 365, giving 2021-12-31.
TEST(ContractRenewal, TermsFromTheOldSpan)
{
    const struct {
        QDate start, end, newStart, newEnd;
    } cases[] = {
        {QDate(2021, 1, 1), QDate(2021, 12, 31), QDate(2022, 1, 1), QDate(2022, 12, 30)},
        {QDate(2020, 1, 1), QDate(2020, 12, 31), QDate(2021, 1, 1), QDate(2021, 12, 31)},
        {QDate(2019, 3, 1), QDate(2022, 2, 28), QDate(2022, 3, 1), QDate(2025, 2, 27)},
    };
    for (const auto& c : cases) {
        const RenewalTerm t = RenewalTermOf(c.start, c.end);
        EXPECT_EQ(t.start, c.newStart);
        EXPECT_EQ(t.end, c.newEnd) << c.start.toString().toStdString();
    }
    // The proposed number is the date and time with padded zeros, so 9:03:07 becomes 090307 and
    // the length stays at 14 digits.
    EXPECT_EQ(ProposedContractNo(QDateTime(QDate(2024, 5, 1), QTime(9, 3, 7))), QStringLiteral("20240501090307"));
}

TEST_F(ContractsTest, RenewalEndsTheOldAndCopiesAttachments)
{
    const qint64 old = contract(QStringLiteral("N1"), QStringLiteral("E2"), QDate(2021, 1, 1), QDate(2021, 12, 31));
    // Each attachment has its own length and letter: 100 of a, 101 of b, 102 of c. A copy with
    // mixed-up contents would show in the final check on the third.
    for (int i = 0; i < 3; ++i)
        AddAttachment(db(), old, QStringLiteral("扫描%1.pdf").arg(i), QByteArray(100 + i, char('a' + i)), kKindDocument);
    db().exec(QStringLiteral("UPDATE 员工合同信息 SET 存档合同编号 = 'AR1', 主要条款 = '条款' WHERE ID = ?"), {old});
    // Not in force: refused.
    EXPECT_EQ(messageOf([&] { RenewContract(db(), old, QStringLiteral("E2"), QStringLiteral("N2"), today()); }),
              QStringLiteral("只能续签履行中的合同，请查看合同状态！"));
    approve(old);
    // N1 is the old contract's own number, so it is taken. The three refused calls must leave the
    // old contract as it was, or the renewal below would not find it in force.
    EXPECT_EQ(messageOf([&] { RenewContract(db(), old, QStringLiteral("E2"), QStringLiteral("N1"), today()); }),
              QStringLiteral("【N1】合同编号已经存在，请重新输入！"));
    EXPECT_FALSE(messageOf([&] { RenewContract(db(), old, QStringLiteral("E3"), QStringLiteral("N2"), today()); }).isEmpty());
    const qint64 id = RenewContract(db(), old, QStringLiteral("E2"), QStringLiteral("N2"), today());
    const Contract o = *LoadContract(db(), old);
    EXPECT_EQ(o.status(), kStatusEnded);
    EXPECT_EQ(DateOf(o.state.terminated), today());
    EXPECT_EQ(o.endReason, QStringLiteral("合同续签"));
    const Contract n = *LoadContract(db(), id);
    EXPECT_EQ(n.status(), kStatusNotSubmitted);
    EXPECT_EQ(n.fields.start, QDate(2022, 1, 1));
    EXPECT_EQ(n.fields.end, QDate(2022, 12, 30));
    EXPECT_FALSE(n.fields.probationStart.isValid());
    EXPECT_EQ(n.archiveNo, QStringLiteral("AR1"));
    EXPECT_EQ(n.fields.clauses, QStringLiteral("条款"));
    // The attachments are copied, not moved: the old contract keeps its three rows and the new one
    // gets three under its own ID.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工合同信息附件 WHERE 合同ID = ?"), {old}), 3);
    const auto copies = LoadAttachments(db(), id);
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[2].name, QStringLiteral("扫描2.pdf"));
    EXPECT_EQ(AttachmentContent(db(), copies[2].id)->toByteArray(), QByteArray(102, 'c'));
}

TEST_F(ContractsTest, TerminationOnlyOfAContractInForce)
{
    const qint64 id = contract(QStringLiteral("Z1"), QStringLiteral("E2"));
    // The first refusal is for a contract that is not yet in force, the second for an employee
    // number that is not the contract's.
    EXPECT_FALSE(messageOf([&] { TerminateContract(db(), id, QStringLiteral("E2"), today(), QStringLiteral("协商")); }).isEmpty());
    approve(id);
    EXPECT_FALSE(messageOf([&] { TerminateContract(db(), id, QStringLiteral("E3"), today(), QStringLiteral("协商")); }).isEmpty());
    // The end lies after today, 2024-05-01, but the status turns to ended at once, as any
    // termination date does.
    TerminateContract(db(), id, QStringLiteral("E2"), QDate(2024, 6, 30), QStringLiteral("协商"));
    EXPECT_EQ(status(id), kStatusEnded);
    EXPECT_EQ(LoadContract(db(), id)->endReason, QStringLiteral("协商"));
}

TEST_F(ContractsTest, AttachmentsChangeOnlyWhileUnsubmittedOrReturned)
{
    setPath(true, {{1, QStringLiteral("P1")}});
    const qint64 id = contract(QStringLiteral("F1"), QStringLiteral("E2"));
    // The sizes cover an empty file, 7 and 8 bytes, and one of 300000 bytes, each of which must
    // come back unchanged.
    for (int size : {0, 7, 8, 300000}) {
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i * 7);
        // The bytes step by 7 and wrap, so the large file holds all 256 values, zero included.
        // Storage that stopped at a zero byte or treated the content as text would fail the
        // comparison.
        const qint64 a = AddAttachment(db(), id, QStringLiteral("f%1.bin").arg(size), bytes, kKindDocument);
        EXPECT_EQ(AttachmentContent(db(), a)->toByteArray(), bytes) << size;
    }
    const qint64 a = LoadAttachments(db(), id).front().id;
    SubmitContract(db(), id, *ContractPathOfCategory(db(), QStringLiteral("类别1")), today());
    EXPECT_EQ(messageOf([&] { AddAttachment(db(), id, QStringLiteral("x.pdf"), "12345678", kKindDocument); }),
              QStringLiteral("合同已提交审批，不能再修改附件！"));
    EXPECT_FALSE(messageOf([&] { DeleteAttachment(db(), id, a); }).isEmpty());
    // The return makes the contract editable again, so the same deletion that was refused a moment
    // ago now succeeds.
    ReturnContract(db(), id, approver(QStringLiteral("P1")), QStringLiteral("补材料"), now());
    DeleteAttachment(db(), id, a);
    // Four files were stored and one deleted. A count of three also shows that the refused x.pdf
    // left no row behind.
    EXPECT_EQ(LoadAttachments(db(), id).size(), 3u);
}
