// Contract and resignation paths: codes, categories, deletion, and their steps.
#include "ApprovalsFixture.h"

#include "approvals/ApprovalPaths.h"
#include "platform/Dialogs.h"

namespace {

// Passed as the current date wherever a path or step is saved. The end date 2024-01-01 used below
// lies before it, so rows given that date count as ended.
const QDate kToday(2024, 5, 1);

// Adds paths with few arguments and reads links and steps back as short strings, so that a test
// can compare a whole table state in one EXPECT_EQ.
class NamedPathsTest : public ApprovalsTest {
protected:
    qint64 addContract(const QString& code)
    {
        // No category is set here: contract paths get theirs through a separate link table, where
        // a resignation path carries its category in its own row.
        NamedPath p;
        p.code = code;
        p.name = QStringLiteral("路径") + code;
        return AddNamedPath(db(), NamedPathKind::Contract, p, kToday);
    }
    qint64 addResignation(const QString& code, const QString& category)
    {
        NamedPath p;
        p.code = code;
        p.name = QStringLiteral("离职") + code;
        p.categoryCode = category;
        return AddNamedPath(db(), NamedPathKind::Resignation, p, kToday);
    }
    QStringList links()
    {
        // Reads the link table directly instead of through the panel's loader, so it shows what
        // was really written. Category 1 linked to path A reads "1>A"; ordering by category keeps
        // the result stable whichever path was saved last.
        QStringList out;
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT 员工类别代号, 审批路径代号 FROM 员工合同信息审批路径对应员工类别 "
                                                        "ORDER BY 员工类别代号")))
            out << r.text(u"员工类别代号") + u'>' + r.text(u"审批路径代号");
        return out;
    }
    // The path's categories as the panel lists them.
    QStringList listedFor(const QString& path)
    {
        // The tests also pass this result as the last argument of SetContractPathCategories, where
        // it stands for the set the user saw before editing.
        QStringList out;
        for (const CategoryLink& l : ContractCategoryLinks(db()))
            if (l.pathCode == path)
                out << l.categoryCode;
        return out;
    }
    QStringList steps(StepTable table, const QString& key)
    {
        QStringList out;
        // With false the loader returns ended steps as well, which ResignationStepsByHeaderId
        // relies on. A step reads as post and number, such as "P1:1".
        for (const PathStep& s : LoadPathSteps(db(), table, key, false))
            out << s.postCode + u':' + QString::number(s.number);
        return out;
    }
};

TEST_F(NamedPathsTest, ContractCategoryLinks)
{
    addContract(QStringLiteral("A"));
    addContract(QStringLiteral("B"));
    SetContractPathCategories(db(), QStringLiteral("A"), {QStringLiteral("1"), QStringLiteral("2")}, listedFor(QStringLiteral("A")));
    EXPECT_EQ(links(), (QStringList{"1>A", "2>A"}));

    // Two categories of A asked for B: both are named, and nothing is written, not even the free one.
    EXPECT_EQ(messageOf([&] {
                  // Category 3 is free and is missing from the message; 1 and 2 belong to A and
                  // get one line each. The links afterwards show that 3 was not saved on its own.
                  SetContractPathCategories(db(), QStringLiteral("B"), {QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}, listedFor(QStringLiteral("B")));
              }),
              QStringLiteral("1 类别1 已经有设置，一个员工类别只能设置一次\n2 类别2 已经有设置，一个员工类别只能设置一次"));
    EXPECT_EQ(links(), (QStringList{"1>A", "2>A"}));

    // Unticking drops a link; confirming without changes writes nothing.
    SetContractPathCategories(db(), QStringLiteral("A"), {QStringLiteral("2")}, listedFor(QStringLiteral("A")));
    // Here the picked set equals the listed set, {2}, since the call before already dropped
    // category 1.
    SetContractPathCategories(db(), QStringLiteral("A"), {QStringLiteral("2")}, listedFor(QStringLiteral("A")));
    // Category 1 is free now that A has given it up, so B may take it together with 3, while 2
    // stays with A.
    SetContractPathCategories(db(), QStringLiteral("B"), {QStringLiteral("1"), QStringLiteral("3")}, listedFor(QStringLiteral("B")));
    EXPECT_EQ(links(), (QStringList{"1>B", "2>A", "3>B"}));

    // Deleting a path takes its links with it, so its categories are free for another path.
    const qint64 a = LoadNamedPaths(db(), NamedPathKind::Contract, false).front().id;
    DeleteNamedPath(db(), NamedPathKind::Contract, a);
    EXPECT_EQ(links(), (QStringList{"1>B", "3>B"}));
    SetContractPathCategories(db(), QStringLiteral("B"), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, listedFor(QStringLiteral("B")));
    EXPECT_EQ(links(), (QStringList{"1>B", "2>B", "3>B"}));
    // Categories of a path that is gone are refused.
    EXPECT_EQ(messageOf([&] { SetContractPathCategories(db(), QStringLiteral("A"), {}, listedFor(QStringLiteral("A"))); }), kPathChangedMessage);
}

TEST_F(NamedPathsTest, CategoriesSavedOverAnotherWorkstationsAreRefused)
{
    addContract(QStringLiteral("A"));
    // Joined into one string because the stored state is compared with the texts given in
    // OpenedSave, for example "1,3".
    const auto stored = [&] { return listedFor(QStringLiteral("A")).join(u','); };
    // Each workstation ticks a set the other does not, and neither is the set listed.
    const QStringList sets[] = {{QStringLiteral("1")}, {QStringLiteral("2")}, {QStringLiteral("1"), QStringLiteral("3")}};
    expectSavesOverAnotherRefused({{"categories",
                                    [&] {
                                        // Read anew at each opening, so both workstations start
                                        // from the state stored at that moment.
                                        const QStringList listed = listedFor(QStringLiteral("A"));
                                        std::array<QStringList, 2> picks;
                                        size_t k = 0;
                                        // Takes the first two sets that differ from the listed
                                        // one. The three sets are distinct, so at least two always
                                        // qualify and both picks are filled: listed {1} gives {2}
                                        // and {1,3}, an empty list gives {1} and {2}.
                                        for (const QStringList& c : sets)
                                            if (k < 2 && c != listed)
                                                picks[k++] = c;
                                        // Captures by value because the save runs after this
                                        // opening's locals are gone. It writes through the
                                        // connection it is handed, not through db(), so that each
                                        // workstation uses its own.
                                        return OpenedSave{[=](Database& on, int ws) {
                                                              SetContractPathCategories(on, QStringLiteral("A"), picks[size_t(ws)], listed);
                                                          },
                                                          {picks[0].join(u','), picks[1].join(u',')}};
                                    },
                                    stored, kPathCategoriesChangedMessage}});
}

TEST_F(NamedPathsTest, ContractPaths)
{
    const qint64 a = addContract(QStringLiteral("A"));
    EXPECT_EQ(messageOf([&] { addContract(QStringLiteral("A")); }), QStringLiteral("审批路径代号已经存在,请重新设置!"));
    EXPECT_EQ(messageOf([&] { addContract(QString()); }), QStringLiteral("路径代号不能为空!"));

    // An edit keeps the code and stores an empty remark as Null.
    NamedPath edit;
    edit.code = QStringLiteral("Z");
    edit.name = QStringLiteral("新名");
    edit.singleLevel = true;
    // Takes both the path as loaded and the edited one; the loaded copy is the state the edit was
    // based on.
    UpdateNamedPath(db(), NamedPathKind::Contract, *LoadNamedPath(db(), NamedPathKind::Contract, a), edit, kToday);
    const NamedPath stored = *LoadNamedPath(db(), NamedPathKind::Contract, a);
    EXPECT_EQ(stored.code, QStringLiteral("A"));
    EXPECT_EQ(stored.name, QStringLiteral("新名"));
    EXPECT_TRUE(stored.singleLevel);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工合同信息审批路径设置 WHERE 备注 IS NULL")), 1);

    // Steps: numbered after the highest, gaps closed, a path with steps stays.
    AppendPathStep(db(), StepTable::Contract, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P1"), kToday);
    AppendPathStep(db(), StepTable::Contract, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P2"), kToday);
    AppendPathStep(db(), StepTable::Contract, QStringLiteral("A"), QStringLiteral("D2"), QStringLiteral("P3"), kToday);
    EXPECT_EQ(steps(StepTable::Contract, QStringLiteral("A")), (QStringList{"P1:1", "P2:2", "P3:3"}));
    const std::vector<PathStep> s = LoadPathSteps(db(), StepTable::Contract, QStringLiteral("A"), false);
    // The last argument is the direction, and false means down: P1 changes places with P2, and P3
    // keeps number 3.
    MovePathStep(db(), StepTable::Contract, QStringLiteral("A"), s[0].id, s[1].id, false);
    EXPECT_EQ(steps(StepTable::Contract, QStringLiteral("A")), (QStringList{"P2:1", "P1:2", "P3:3"}));
    // s was loaded before the move, so s[1] is P2 with its old number 2, though it is now stored
    // as 1. The delete still goes through, so a changed number alone does not make a listed step
    // stale. P1 then moves from 2 to 1 and P3 from 3 to 2.
    DeletePathStep(db(), StepTable::Contract, QStringLiteral("A"), s[1]);
    EXPECT_EQ(steps(StepTable::Contract, QStringLiteral("A")), (QStringList{"P1:1", "P3:2"}));
    EXPECT_EQ(messageOf([&] { DeleteNamedPath(db(), NamedPathKind::Contract, a); }),
              QStringLiteral("员工合同信息审批路径已经关联,不能删除！"));
    // A step cannot be added to a path that is gone.
    db().exec(QStringLiteral("DELETE FROM 员工合同信息审批路径"));
    // Succeeds now that the raw delete has removed the steps which blocked it above.
    DeleteNamedPath(db(), NamedPathKind::Contract, a);
    EXPECT_EQ(messageOf([&] {
                  AppendPathStep(db(), StepTable::Contract, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P1"), kToday);
              }),
              kPathChangedMessage);
}

TEST_F(NamedPathsTest, ResignationPathsStayUniqueOnEditAsOnCreation)
{
    const qint64 a = addResignation(QStringLiteral("A"), QStringLiteral("1"));
    const qint64 b = addResignation(QStringLiteral("B"), QStringLiteral("2"));
    // The category is tested before the code.
    EXPECT_EQ(messageOf([&] { addResignation(QStringLiteral("A"), QStringLiteral("1")); }),
              QStringLiteral("已经存员工类别代号为 1的审批路径，不能重复设置！"));
    EXPECT_EQ(messageOf([&] { addResignation(QStringLiteral("A"), QStringLiteral("3")); }),
              QStringLiteral("审批路径代号已经存在,请重新设置!"));
    // A code or category only an ended path has may be used again.
    db().exec(QStringLiteral("UPDATE 员工离职审批路径设置 SET 终止日期 = ? WHERE ID = ?"), {QDate(2024, 1, 1), b});
    const qint64 c = addResignation(QStringLiteral("B"), QStringLiteral("2"));

    // The paths in force are now a with A and 1, and c with B and 2. The first two rows each
    // collide with c in one value; an empty refusal means the edit is accepted. The rows run in
    // order against the same path, so the one that renames it to A2 comes last.
    const struct {
        const char* code;
        const char* category;
        const char* refusal;
    } edits[] = {
        {"A", "2", "已经存员工类别代号为 2的审批路径，不能重复设置！"},
        {"B", "1", "审批路径代号已经存在,请重新设置!"},
        {"A", "1", ""},   // its own code and category
        {"A2", "3", ""},  // free ones
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.code);
        NamedPath p;
        p.code = QString::fromUtf8(e.code);
        p.name = QStringLiteral("改");
        p.categoryCode = QString::fromUtf8(e.category);
        // The path is loaded again on each pass, so every edit starts from what is stored and
        // cannot be refused as outdated.
        EXPECT_EQ(messageOf([&] { UpdateNamedPath(db(), NamedPathKind::Resignation, *LoadNamedPath(db(), NamedPathKind::Resignation, a), p, kToday); }), QString::fromUtf8(e.refusal));
    }
    const NamedPath stored = *LoadNamedPath(db(), NamedPathKind::Resignation, a);
    EXPECT_EQ(stored.code, QStringLiteral("A2"));
    EXPECT_EQ(stored.categoryCode, QStringLiteral("3"));
    // The list shows paths in force by category.
    const std::vector<NamedPath> listed = LoadNamedPaths(db(), NamedPathKind::Resignation, false);
    // Asserted, not just expected, because the lines below index the list. The ended path b is
    // left out; c with category 2 comes before a, which now has category 3.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, c);
    EXPECT_EQ(listed[1].categoryName, QStringLiteral("类别3"));
}

TEST_F(NamedPathsTest, ResignationStepsByHeaderId)
{
    const qint64 a = addResignation(QStringLiteral("A"), QStringLiteral("1"));
    // Resignation steps hang on the path's ID, passed as text, where contract steps hang on the
    // path's code.
    const QString key = QString::number(a);
    for (const char* post : {"P1", "P2", "P3"})
        AppendPathStep(db(), StepTable::Resignation, key, QString::fromUtf8(post) == u"P3" ? QStringLiteral("D2") : QStringLiteral("D1"),
                       QString::fromUtf8(post), kToday);
    // An ended step above: it is not listed, not counted, and moves down with the rest on a delete.
    db().exec(QStringLiteral("INSERT INTO 员工离职审批路径 (路径设置ID, 审批环节序号, 部门代号, 岗位代号, 终止日期) VALUES (?, 5, 'D1', 'P1', ?)"),
              {a, QDate(2024, 1, 1)});
    // The appended steps hold 1 to 3 and the ended one holds 5. The next number is 4, not 6,
    // because only steps in force count.
    EXPECT_EQ(NextStepNumber(db(), StepTable::Resignation, key), 4);
    // With true only steps in force are returned, hence three rows; the helper steps() passes
    // false and shows the ended one too.
    const std::vector<PathStep> s = LoadPathSteps(db(), StepTable::Resignation, key, true);
    ASSERT_EQ(s.size(), 3u);
    // Appended steps get the start date and an empty remark rather than Null. The ended step was
    // inserted without either column, so the count is 3, not 4.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工离职审批路径 WHERE 起始日期 = ? AND 备注 = ''"), {kToday}), 3);
    // Removes P2 at number 2. P3 goes from 3 to 2 and the ended step from 5 to 4, so the gap that
    // was already above P3 remains.
    DeletePathStep(db(), StepTable::Resignation, key, s[1]);
    EXPECT_EQ(steps(StepTable::Resignation, key), (QStringList{"P1:1", "P3:2", "P1:4"}));
    // A path with any step, even an ended one, stays.
    db().exec(QStringLiteral("DELETE FROM 员工离职审批路径 WHERE 终止日期 IS NULL"));
    EXPECT_EQ(messageOf([&] { DeleteNamedPath(db(), NamedPathKind::Resignation, a); }),
              QStringLiteral("员工离职审批路径已经关联,不能删除！"));
}

TEST_F(NamedPathsTest, ASaveOverAnotherWorkstationsSaveIsRefused)
{
    const qint64 contract = addContract(QStringLiteral("A"));
    const qint64 resignation = addResignation(QStringLiteral("R"), QStringLiteral("1"));
    // Shared by both kinds and captured by reference, so it must outlive the call at the end of
    // the test.
    int openings = 0;
    const auto kind = [&](const char* name, NamedPathKind k, qint64 id) {
        // k and id are captured by value because they are parameters of this lambda and are gone
        // once it has returned, before the callbacks run.
        return SavedKind{name,
                         [&openings, this, k, id] {
                             const NamedPath shown = *LoadNamedPath(db(), k, id);
                             // Numbers the openings so that no two use the same names: the first
                             // gives 名1-0 and 名1-1, the second 名2-0 and 名2-1. A save therefore
                             // always changes the stored name, and the name tells which
                             // workstation wrote it.
                             const int n = ++openings;
                             const std::array<QString, 2> names{QStringLiteral("名%1-0").arg(n), QStringLiteral("名%1-1").arg(n)};
                             return OpenedSave{[=](Database& on, int ws) {
                                                   // Edits a copy, so that shown stays as it was at the
                                                   // opening and can be passed on as the state the user
                                                   // saw.
                                                   NamedPath p = shown;
                                                   p.name = names[size_t(ws)];
                                                   UpdateNamedPath(on, k, shown, p, kToday);
                                               },
                                               names};
                         },
                         [this, k, id] { return LoadNamedPath(db(), k, id)->name; }, kPathChangedMessage};
    };
    expectSavesOverAnotherRefused({kind("contract path", NamedPathKind::Contract, contract),
                                   kind("resignation path", NamedPathKind::Resignation, resignation)});
}

} // namespace
