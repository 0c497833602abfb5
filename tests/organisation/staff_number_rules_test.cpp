// Keeping staff-number rules: keys, compositions, detail rows and the categories tied to a rule.
#include "OrgFixture.h"

#include "organisation/StaffNumberRules.h"

namespace {

// Runs the staff-number rule functions against the fixture's database and checks what they return
// or refuse as well as the rows that stand afterwards. A rule is built in memory, stored, and
// given the id the add returned, because later calls find the stored rule through that copy.
// Detail rows and employee categories then hang on the rule. A composition change returns a new
// revision, which has to go into the copy before the next call uses it. Refusals arrive as
// AppError, and where several reasons are possible their text is compared, so that a refusal on
// other grounds does not pass.
class StaffNumberRulesTest : public OrgTest {
protected:
    // Nothing is stored here, and id and revision keep the struct's defaults. The default mask and
    // composition are ones the add accepts, so a test case that changes one argument is refused
    // for that argument alone.
    static StaffNumberRule rule(const QString& code, int composition = 0, const QString& mask = QStringLiteral("0000"))
    {
        StaffNumberRule r;
        r.categoryCode = code;
        r.name = QStringLiteral("规则") + code;
        r.composition = composition;
        r.mask = mask;
        return r;
    }
    // Reads the table directly, so the row checks do not lean on StaffNumberDetails, which is
    // itself under test.
    int details(const QString& code)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM 员工工号编码规则 WHERE 类别代码 = ?"), {code});
    }
};

TEST_F(StaffNumberRulesTest, ARuleNeedsItsOwnCategoryCodeANameAndAMaskOfZeros)
{
    StaffNumberRule r = rule(QStringLiteral("18"));
    // The id has to be kept: the save further down addresses the rule by it.
    r.id = AddStaffNumberRule(db(), r);
    EXPECT_EQ(details(QStringLiteral("18")), 1);  // composition 0 gets its single row
    struct Case {
        const char* what;
        StaffNumberRule rule;
        QString message;
    };
    StaffNumberRule noName = rule(QStringLiteral("19"));
    noName.name.clear();
    // Code 18 is taken by the rule just stored and 19 is free, so the name and mask cases cannot
    // fail over a repeated code. The mask is read as a count of zeros: 0010 is refused for its 1,
    // while 000 is accepted below as three digits.
    const Case cases[] = {
        {"the same code", rule(QStringLiteral("18")), "类别代码18已被其他编码规则使用,请重新输入!"},
        {"an empty code", rule(QString()), "请输入类别代码"},
        {"letters in the code", rule(QStringLiteral("1A")), "类别代码只能输入数字!"},
        {"a blank in the code", rule(QStringLiteral("1 9")), "类别代码只能输入数字!"},
        {"no name", noName, "请输入名称"},
        {"a mask with other digits", rule(QStringLiteral("19"), 0, QStringLiteral("0010")), "请输入流水号位数  提示用0的数量表示"},
        {"an empty mask", rule(QStringLiteral("19"), 0, QString()), "请输入流水号位数  提示用0的数量表示"},
    };
    // ADD_FAILURE records the failure and goes on instead of throwing AppError, so an accepted
    // rule is not swallowed by the catch and the remaining cases still run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            AddStaffNumberRule(db(), c.rule);
            ADD_FAILURE() << "accepted";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // Still the one rule stored at the start: the refused adds left no row behind.
    EXPECT_EQ(StaffNumberRules(db()).size(), 1u);
    // The arguments are id, revision, composition and mask. A rule just added is saved under
    // revision 0, and its mask goes from four zeros to three.
    SaveStaffNumberRule(db(), r.id, 0, 1, QStringLiteral("000"));
    EXPECT_EQ(StaffNumberRules(db()).front().mask, QStringLiteral("000"));
    // No rule has the id 99999, so an update would touch no row; the save has to report that as a
    // deleted rule instead of passing silently.
    EXPECT_EQ(messageOf([&] { SaveStaffNumberRule(db(), 99999, 0, 1, QStringLiteral("000")); }),
              QStringLiteral("该编码规则已被删除，请重新打开本窗口!"));
}

// 是 to deleting the listed rows with another composition deletes only what the grid listed: a row another
// workstation added, or changed, since the listing makes it refuse; nothing is deleted, the composition stays.
TEST_F(StaffNumberRulesTest, ACompositionChangeDeletesOnlyTheListedRows)
{
    struct Case {
        const char* what;
        StaffNumberDetail typed;  // another workstation's row, over the listed one when `changes`
        bool changes;
    };
    const Case cases[] = {
        {"a row added since", {0, QStringLiteral("D2"), QStringLiteral("69"), {}, {}}, false},
        {"a listed row changed since", {0, QStringLiteral("D1"), QStringLiteral("70"), {}, {}}, true},
    };
    // Composition 3 gets no detail row of its own when the rule is added, so D1/68 is the single
    // row the first case lists.
    StaffNumberRule r = rule(QStringLiteral("18"), 3);
    r.id = AddStaffNumberRule(db(), r);
    SaveStaffNumberDetail(db(), r, {}, {0, QStringLiteral("D1"), QStringLiteral("68"), {}, {}});
    const std::unique_ptr<Database> other = openSecondConnection();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read anew for each case, because the row added in the first case stays: the second case
        // starts from two rows, D1/68 and D2/69.
        const std::vector<StaffNumberDetail> listed = StaffNumberDetails(db(), QStringLiteral("18"));
        // The typed row has id 0 in both cases, so this argument is what tells a change from an
        // add: the listed row for a change, an empty detail for an add.
        const StaffNumberDetail opened = c.changes ? listed.front() : StaffNumberDetail{};
        // The rule is read through the other connection, so this save carries the current revision
        // and is accepted.
        SaveStaffNumberDetail(*other, StaffNumberRules(*other).front(), opened, c.typed);
        // Taken after the other workstation's save and before the refused change, so the count
        // below includes the added row.
        const std::vector<StaffNumberDetail> stored = StaffNumberDetails(db(), QStringLiteral("18"));
        EXPECT_EQ(messageOf([&] { ChangeStaffNumberCompositionDeletingDetails(db(), r, 4, listed); }),
                  kStaffNumberDetailsChangedMessage);
        EXPECT_EQ(StaffNumberDetails(db(), QStringLiteral("18")).size(), stored.size());
        EXPECT_EQ(StaffNumberRules(db()).front().composition, 3);
    }
    // Listed afresh, they all go.
    r.revision = ChangeStaffNumberCompositionDeletingDetails(db(), r, 4, StaffNumberDetails(db(), QStringLiteral("18")));
    // Composition 4 gets no row made for it, so the count falls to 0; composition 1 would leave
    // one fresh row.
    EXPECT_EQ(details(QStringLiteral("18")), 0);
}

// On the server, the composition change deleting the listed rows started together with another
// workstation's new detail row, 20 rounds; rows counted after each round: either the rows went and the new
// one was refused, or the new one stands beside the listed and the change was refused.
TEST_F(StaffNumberRulesTest, ACompositionChangeDeletingTheRowsRacesANewRow)
{
    if (db().engine() != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "two workstations at once need the server";
    StaffNumberRule r = rule(QStringLiteral("18"), 3);
    r.id = AddStaffNumberRule(db(), r);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // The round before may have left composition 4 without rows or composition 3 with two.
        // Both tables are put back by plain SQL, and the rule is read afterwards, so the copy
        // carries whatever revision stands then.
        db().exec(QStringLiteral("DELETE FROM 员工工号编码规则 WHERE 类别代码 = ?"), {QStringLiteral("18")});
        db().exec(QStringLiteral("UPDATE 员工工号编码规则名称 SET 编码规则 = 3 WHERE ID = ?"), {r.id});
        const StaffNumberRule shown = StaffNumberRules(db()).front();
        SaveStaffNumberDetail(db(), shown, {}, {0, QStringLiteral("D1"), QStringLiteral("68"), {}, {}});
        const std::vector<StaffNumberDetail> listed = StaffNumberDetails(db(), QStringLiteral("18"));
        // Both sides work from the same rule and the same listing, so whichever write comes second
        // acts on a view that is out of date. The result holds one text for each workstation,
        // empty where its write went through.
        const auto refusals = onTwoWorkstations([&](Database& on, int ws) {
            if (ws == 0)
                ChangeStaffNumberCompositionDeletingDetails(on, shown, 4, listed);
            else
                SaveStaffNumberDetail(on, shown, {}, {0, QStringLiteral("D2"), QStringLiteral("69"), {}, {}});
        });
        // The two bools add up as integers: 1 means one write went through and one was refused, 2
        // would mean both went through and 0 that neither did. The ASSERT ends the test, since the
        // branches below rely on there being one winner.
        ASSERT_EQ(refusals[0].isEmpty() + refusals[1].isEmpty(), 1) << refusals[0].toStdString() << refusals[1].toStdString();
        const int rows = count(QStringLiteral("SELECT COUNT(*) FROM 员工工号编码规则 WHERE 类别代码 = ?"), {QStringLiteral("18")});
        const int composition = StaffNumberRules(db()).front().composition;
        // If the change won, the new row is refused because the rule it was opened under has
        // changed, and no rows are left. If the row won, D1 and D2 both stand, which makes 2, and
        // the composition is still 3.
        if (refusals[0].isEmpty()) {
            EXPECT_EQ(refusals[1], ChangedByOtherMessage(QStringLiteral("编码规则")));
            EXPECT_EQ(rows, 0);
            EXPECT_EQ(composition, 4);
        } else {
            EXPECT_EQ(refusals[0], kStaffNumberDetailsChangedMessage);
            EXPECT_EQ(rows, 2);
            EXPECT_EQ(composition, 3);
        }
    }
}

TEST_F(StaffNumberRulesTest, ChangingTheCompositionAndDeletingARule)
{
    StaffNumberRule r = rule(QStringLiteral("18"), 3);
    r.id = AddStaffNumberRule(db(), r);
    EXPECT_EQ(details(QStringLiteral("18")), 0);
    SaveStaffNumberDetail(db(), r, {}, {0, QStringLiteral("D1"), QStringLiteral("68"), {}, {}});
    // Stands for numbers having been taken: it gives the row a counter whose survival can be
    // checked after the change.
    db().exec(QStringLiteral("UPDATE 员工工号编码规则 SET 流水号 = 5"));
    // Kept rows keep their counters.
    r.revision = ChangeStaffNumberComposition(db(), r, 4);
    // The helper returns the first value of the query, so here it reads the counter itself and not
    // a number of rows.
    EXPECT_EQ(count(QStringLiteral("SELECT 流水号 FROM 员工工号编码规则 WHERE 类别代码 = '18'")), 5);
    // To composition 1 with the rows deleted: a fresh single row.
    r.revision = ChangeStaffNumberCompositionDeletingDetails(db(), r, 1, StaffNumberDetails(db(), QStringLiteral("18")));
    EXPECT_EQ(details(QStringLiteral("18")), 1);
    // A Null counter shows that the row is new: the deleted one held 5, and numbering under the
    // new row starts over.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工号编码规则 WHERE 流水号 IS NULL")), 1);
    EXPECT_EQ(StaffNumberRules(db()).front().composition, 1);

    employeeCategory(QStringLiteral("Y1"), QStringLiteral("正式工"));
    employeeCategory(QStringLiteral("Y2"), QStringLiteral("合同工"));
    AssignCategoryToRule(db(), QStringLiteral("Y1"), r);
    // Y1 is tied already, and a second tie is refused even to the same rule; the counts below show
    // one tied category and Y2 as the one left over.
    EXPECT_THROW(AssignCategoryToRule(db(), QStringLiteral("Y1"), r), AppError);
    EXPECT_EQ(CategoriesOfRule(db(), QStringLiteral("18")).size(), 1u);
    EXPECT_EQ(CategoriesWithoutRule(db()).size(), 1u);

    DeleteStaffNumberRule(db(), r.id);
    EXPECT_TRUE(StaffNumberRules(db()).empty());
    EXPECT_EQ(details(QStringLiteral("18")), 0);
    // Deleting the rule also released Y1, so both categories are free again, and the detail row
    // went with the rule.
    EXPECT_EQ(CategoriesWithoutRule(db()).size(), 2u);
    EXPECT_THROW(DeleteStaffNumberRule(db(), r.id), AppError);
}

TEST_F(StaffNumberRulesTest, DetailRowsNeedTheirPartsAndAreNotRepeated)
{
    struct Case {
        int composition;
        StaffNumberDetail detail;
        QString message;
    };
    const StaffNumberDetail deptOnly{0, QStringLiteral("D1"), QStringLiteral("68"), {}, {}};
    const StaffNumberDetail postOnly{0, {}, {}, QStringLiteral("P1"), QStringLiteral("28")};
    const StaffNumberDetail both{0, QStringLiteral("D1"), QStringLiteral("68"), QStringLiteral("P1"), QStringLiteral("28")};
    const StaffNumberDetail noCode{0, QStringLiteral("D1"), {}, {}, {}};
    // MissingDetailParts works without the database and returns an empty text when nothing is
    // lacking. The table shows which parts a composition asks for: 2 the position category, 3 and
    // 6 the department, 4 and 5 both, 0 neither. A department without its number code, as in
    // noCode, counts as not set.
    const Case cases[] = {
        {2, deptOnly, "请设置岗位代码"},    {2, postOnly, ""},  {3, postOnly, "请设置部门代码"},
        {3, noCode, "请设置部门代码"},      {6, deptOnly, ""},  {4, deptOnly, "请设置部门代码及岗位代码"},
        {5, both, ""},                      {0, {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MissingDetailParts(c.composition, c.detail), c.message) << c.composition;

    StaffNumberRule r = rule(QStringLiteral("18"), 4);
    r.id = AddStaffNumberRule(db(), r);
    const qint64 id = SaveStaffNumberDetail(db(), r, {}, both);
    EXPECT_THROW(SaveStaffNumberDetail(db(), r, {}, both), AppError);
    // The opened row needs the stored id to match what a screen would have read; the edited copy
    // takes the id over from it.
    StaffNumberDetail shown = both;
    shown.id = id;
    StaffNumberDetail changed = shown;
    changed.deptNumberCode = QStringLiteral("69");
    // Getting the same id back shows that the row was updated in place; the row count below would
    // be 2 had a second one been added.
    EXPECT_EQ(SaveStaffNumberDetail(db(), r, shown, changed), id);
    const std::vector<StaffNumberDetail> rows = StaffNumberDetails(db(), QStringLiteral("18"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].deptNumberCode, QStringLiteral("69"));
    // The row as read back is handed over, with code 69, because the earlier copies no longer
    // match what is stored.
    DeleteStaffNumberDetail(db(), r, rows[0]);
    // The row is gone by now. Deleting it again and saving over it are both refused, each with a
    // text of its own.
    EXPECT_EQ(messageOf([&] { DeleteStaffNumberDetail(db(), r, rows[0]); }), QStringLiteral("该编码规则明细已被删除!"));
    EXPECT_EQ(messageOf([&] { SaveStaffNumberDetail(db(), r, rows[0], changed); }),
              QStringLiteral("该编码规则明细已被删除，请重新选择编码类别!"));
}

} // namespace
