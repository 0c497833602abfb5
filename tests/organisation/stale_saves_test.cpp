// Organisation records a screen opens and saves later: a save opened before another workstation's save of
// the same record is refused and the other's stays.
#include "OrgFixture.h"

#include "organisation/Categories.h"
#include "organisation/Departments.h"
#include "organisation/LookupLists.h"
#include "organisation/Posts.h"
#include "organisation/StaffNumberRules.h"
#include "platform/Revision.h"

namespace {

// Plays two workstations that read the same record and save it one after the other, and checks
// that the later save is refused with a message naming what changed while the earlier one stands.
// The basic pattern is a table of entries, each of which opens a record, offers a save for either
// workstation and reads back the stored value. The other tests spell the steps out: read, let a
// second connection change something, write from the old copy, compare. They also fix the
// exceptions, where a change made meanwhile is no edit of what is being saved: a new holder of a
// post, and a counter moved on by taken numbers.
class OrgStaleSaveTest : public OrgTest {};

TEST_F(OrgStaleSaveTest, ASaveOverAnotherWorkstationsSaveIsRefused)
{
    deptCategory(QStringLiteral("01"), QStringLiteral("职能部门"));
    postCategory(QStringLiteral("01"), QStringLiteral("管理类"));
    employeeCategory(QStringLiteral("Y1"), QStringLiteral("正式工"));
    dept(QStringLiteral("D1"));
    post(QStringLiteral("V3"), QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("空岗3"));
    // Captured by reference in names, so the number rises across all the entries and no two
    // openings get the same pair.
    int openings = 0;
    // Each opening gives the two workstations names of their own, so what stands shows whose save it was.
    const auto names = [&](const QString& stem) {
        const int n = ++openings;
        // The first opening for a post gives 岗1-0 and 岗1-1: the middle number tells the opening,
        // the last digit the workstation.
        return std::array<QString, 2>{QStringLiteral("%1%2-0").arg(stem).arg(n), QStringLiteral("%1%2-1").arg(stem).arg(n)};
    };
    // The single entry of this list, so front() further down finds it; the staff-number rule added
    // next is likewise the only one.
    AddLookupEntry(db(), QStringLiteral("学历"), QStringLiteral("大专"));
    StaffNumberRule numbering;
    numbering.categoryCode = QStringLiteral("18");
    numbering.name = QStringLiteral("正式工工号");
    AddStaffNumberRule(db(), numbering);
    const Stamp at = stamp();
    // Each entry has a label, a function that opens the record, a function that reads back the
    // stored value, and the refusal expected. Opening returns the save together with the two
    // values the workstations write, which shows from the stored value whose save stands.
    expectSavesOverAnotherRefused({
        {"post",
         [&] {
             // Read once for both workstations, so both saves start from the same revision. The
             // save captures by value because it runs after the opening function has returned,
             // when a reference to this local would dangle.
             const PostRecord shown = *LoadPost(db(), QStringLiteral("V3"));
             const auto name = names(QStringLiteral("岗"));
             return OpenedSave{[=](Database& on, int ws) {
                                   // Starts from the record as read, so the name is the one field
                                   // that differs. UpdatePost is given the opened record as well
                                   // as the input, because it compares the stored columns with the
                                   // opened ones; the test on holders below depends on that.
                                   PostInput in = shown;
                                   in.name = name[size_t(ws)];
                                   UpdatePost(on, shown, in, at);
                               },
                               name};
         },
         [&] { return LoadPost(db(), QStringLiteral("V3"))->name; }, ChangedByOtherMessage(QStringLiteral("岗位"))},
        {"department",
         [&] {
             const DepartmentRecord shown = *LoadDepartment(db(), QStringLiteral("D1"));
             const auto name = names(QStringLiteral("部门"));
             return OpenedSave{[=](Database& on, int ws) {
                                   // No opened record is passed beside the edited one here: what
                                   // the update checks against travels inside this copy, so it has
                                   // to be made from the record as read and not built afresh.
                                   DepartmentRecord d = shown;
                                   d.name = name[size_t(ws)];
                                   UpdateDepartment(on, d, at);
                               },
                               name};
         },
         [&] { return LoadDepartment(db(), QStringLiteral("D1"))->name; }, ChangedByOtherMessage(QStringLiteral("部门"))},
        {"department category",
         [&] {
             const DepartmentCategory shown = *LoadDepartmentCategory(db(), QStringLiteral("01"));
             const auto name = names(QStringLiteral("部门类别"));
             return OpenedSave{[=](Database& on, int ws) {
                                   DepartmentCategory c = shown;
                                   c.name = name[size_t(ws)];
                                   UpdateDepartmentCategory(on, c, at);
                               },
                               name};
         },
         [&] { return LoadDepartmentCategory(db(), QStringLiteral("01"))->name; },
         ChangedByOtherMessage(QStringLiteral("部门类别"))},
        {"position category",
         [&] {
             const PositionCategory shown = *LoadPositionCategory(db(), QStringLiteral("01"));
             const auto name = names(QStringLiteral("岗位类别"));
             return OpenedSave{[=](Database& on, int ws) {
                                   PositionCategory c = shown;
                                   c.name = name[size_t(ws)];
                                   UpdatePositionCategory(on, c, at);
                               },
                               name};
         },
         [&] { return LoadPositionCategory(db(), QStringLiteral("01"))->name; },
         ChangedByOtherMessage(QStringLiteral("岗位类别"))},
        {"employee category",
         [&] {
             // The remark is what the two workstations change here, so it is also what the entry
             // reads back.
             const EmployeeCategory shown = *LoadEmployeeCategory(db(), QStringLiteral("Y1"));
             const auto remark = names(QStringLiteral("备注"));
             return OpenedSave{[=](Database& on, int ws) {
                                   EmployeeCategory c = shown;
                                   c.remark = remark[size_t(ws)];
                                   UpdateEmployeeCategory(on, c, at);
                               },
                               remark};
         },
         [&] { return LoadEmployeeCategory(db(), QStringLiteral("Y1"))->remark; },
         ChangedByOtherMessage(QStringLiteral("员工类别"))},
        {"lookup list entry",
         [&] {
             // Text entries are saved by id and revision, passed as two values, so both have to
             // come from the same reading.
             const LookupEntry shown = LookupEntries(db(), QStringLiteral("学历")).front();
             const auto text = names(QStringLiteral("学历"));
             return OpenedSave{[=](Database& on, int ws) {
                                   UpdateLookupEntry(on, shown.id, shown.revision, QStringLiteral("学历"), text[size_t(ws)]);
                               },
                               text};
         },
         [&] { return LookupEntries(db(), QStringLiteral("学历")).front().text; }, ChangedByOtherMessage(QStringLiteral("信息"))},
        {"staff number rule",
         [&] {
             const StaffNumberRule shown = StaffNumberRules(db()).front();
             // Masks are zeros only: each workstation's length of its own.
             const std::array<QString, 2> masks{QStringLiteral("000"), QStringLiteral("00000")};
             return OpenedSave{[=](Database& on, int ws) {
                                   // The composition is handed back as read; the mask is the one
                                   // thing the two saves differ in.
                                   SaveStaffNumberRule(on, shown.id, shown.revision, shown.composition, masks[size_t(ws)]);
                               },
                               masks};
         },
         [&] { return StaffNumberRules(db()).front().mask; }, ChangedByOtherMessage(QStringLiteral("编码规则"))},
        {"staff number rule's composition",
         [&] {
             const StaffNumberRule shown = StaffNumberRules(db()).front();
             // Workstation 0 asks for composition 3 and workstation 1 for 4. The values are given
             // as texts because the entry reads the stored composition back as a text.
             return OpenedSave{[=](Database& on, int ws) { ChangeStaffNumberComposition(on, shown, 3 + ws); },
                               {QStringLiteral("3"), QStringLiteral("4")}};
         },
         [&] { return QString::number(StaffNumberRules(db()).front().composition); },
         ChangedByOtherMessage(QStringLiteral("编码规则"))},
    });
}

// Workstation A moves an employee into the post while B edits it: the holder is no column B writes, so B's
// save over it is kept and the holder stays as A left it. A change by A of any column B writes refuses B's
// save, and A's stands.
TEST_F(OrgStaleSaveTest, AHolderTakenMeanwhileIsNoEditOfThePost)
{
    deptCategory(QStringLiteral("01"), QStringLiteral("职能部门"));
    postCategory(QStringLiteral("01"), QStringLiteral("管理类"));
    // A second category is needed for the category edit further down, which moves the post from 01
    // to 02.
    postCategory(QStringLiteral("02"), QStringLiteral("技术类"));
    dept(QStringLiteral("D1"));
    post(QStringLiteral("V1"), QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("岗1"));
    post(QStringLiteral("V3"), QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("空岗3"));
    employee(QStringLiteral("000009"));
    // The employee holds V1 first, so the later step is a move from one post to another and V3 is
    // vacant when B opens it.
    hold(QStringLiteral("000009"), QStringLiteral("V1"), true);
    auto a = openSecondConnection();
    // B's view from before the move. It is not read again, so it still shows V3 without the
    // employee.
    const PostRecord opened = *LoadPost(db(), QStringLiteral("V3"));
    moveInto(*a, QStringLiteral("000009"), QStringLiteral("V3"));
    // The move did change the post's revision. Without this check the next save could pass simply
    // because the revision was the same; as it is, B's save is accepted although the revision has
    // moved on.
    ASSERT_NE(LoadPost(db(), QStringLiteral("V3"))->revision, opened.revision);
    PostInput typed = opened;
    typed.name = QStringLiteral("出纳");
    typed.remark = QStringLiteral("B的备注");
    EXPECT_EQ(messageOf([&] { UpdatePost(db(), opened, typed, stamp()); }), QString());
    const PostRecord saved = *LoadPost(db(), QStringLiteral("V3"));
    EXPECT_EQ(saved.name, QStringLiteral("出纳"));
    EXPECT_EQ(saved.remark, QStringLiteral("B的备注"));
    // The opened record did not have this holder, so the save left the column alone instead of
    // writing B's old view back.
    EXPECT_EQ(saved.holder, QStringLiteral("000009"));

    // One edit for each column B's save writes. Head and level are switched relative to what is
    // stored, so that they are real changes whatever values the post starts with.
    const std::vector<std::pair<const char*, std::function<void(PostInput&)>>> edits = {
        {"name", [](PostInput& p) { p.name = QStringLiteral("会计"); }},
        {"category", [](PostInput& p) { p.categoryCode = QStringLiteral("02"); }},
        {"duties", [](PostInput& p) { p.duties = QStringLiteral("记账"); }},
        {"start date", [](PostInput& p) { p.startDate = QDate(2019, 5, 6); }},
        {"remark", [](PostInput& p) { p.remark = QStringLiteral("A的备注"); }},
        {"head", [](PostInput& p) { p.head = !p.head; }},
        {"level", [](PostInput& p) { p.level = p.level == QStringLiteral("中层") ? QStringLiteral("高层") : QStringLiteral("中层"); }},
    };
    for (const auto& [column, edit] : edits) {
        SCOPED_TRACE(column);
        // Read anew in each round, since A's save from the round before stands. Both sides then
        // start from this one record.
        const PostRecord before = *LoadPost(db(), QStringLiteral("V3"));
        PostInput theirs = before;
        edit(theirs);
        UpdatePost(*a, before, theirs, stamp());
        PostInput mine = before;
        // B changes the name in each round, whichever column A changed. Edits of different columns
        // are therefore refused as well and not merged, and B's name would show if its save had
        // gone through.
        mine.name = QStringLiteral("B改") + QLatin1String(column);
        EXPECT_EQ(messageOf([&] { UpdatePost(db(), before, mine, stamp()); }), ChangedByOtherMessage(QStringLiteral("岗位")));
        const PostRecord after = *LoadPost(db(), QStringLiteral("V3"));
        EXPECT_EQ(after.name, theirs.name);
        // One step on from the revision both had read: the refused save did not raise it a second
        // time.
        EXPECT_EQ(after.revision, NextRevision(before.revision)) << "A's save alone";
    }
}

// What hangs on a staff-number rule (its detail rows and the categories tied to it) is written from the
// rule's screen as it read the rule and the rows: over another workstation's change of the rule, the row or
// the tie the write is refused and nothing is written. Numbers taken meanwhile are no change of the row.
TEST_F(OrgStaleSaveTest, StaffNumberDetailsAndCategoriesOpenedBeforeAnotherWorkstationsChange)
{
    employeeCategory(QStringLiteral("Y1"), QStringLiteral("正式工"));
    auto other = openSecondConnection();
    // The screen's view: the rule 18 (composition 3, one detail row D1/68, Y1 tied) as read before the other
    // workstation's change.
    struct Opened {
        StaffNumberRule rule;
        StaffNumberDetail detail;
    };
    // Puts the tables back before each case, because the changes and writes of a case stay stored.
    // The employee category itself is kept and only its tie is cleared, as Y1 is inserted once at
    // the top.
    const auto setUp = [&] {
        db().exec(QStringLiteral("DELETE FROM 员工工号编码规则"));
        db().exec(QStringLiteral("DELETE FROM 员工工号编码规则名称"));
        db().exec(QStringLiteral("UPDATE 员工类别 SET 类别码 = NULL"));
        // Two rules are needed: 18, found by front(), is the one the screen shows, and 19, found
        // by back(), is there for Y1 to be tied to in one of the cases.
        for (const char* code : {"18", "19"}) {
            StaffNumberRule r;
            r.categoryCode = QString::fromLatin1(code);
            r.name = QStringLiteral("规则") + r.categoryCode;
            r.composition = 3;
            AddStaffNumberRule(db(), r);
        }
        const StaffNumberRule rule = StaffNumberRules(db()).front();
        SaveStaffNumberDetail(db(), rule, {}, {0, QStringLiteral("D1"), QStringLiteral("68"), {}, {}});
        AssignCategoryToRule(db(), QStringLiteral("Y1"), rule);
        // Rule and row are read again after the detail and the tie are stored, so what is handed
        // out matches the tables as they stand before the other workstation acts.
        return Opened{StaffNumberRules(db()).front(), StaffNumberDetails(db(), QStringLiteral("18")).front()};
    };
    // Turns what the cases can change into one text: a group for each rule with its detail
    // columns, then the code Y1 is tied to. The LEFT JOIN keeps rule 19, which has no detail row,
    // and the fixed order makes two readings comparable. An untied category shows as a dash, so
    // losing the tie changes the text too.
    const auto stored = [&] {
        QStringList rows;
        db().forEach(QStringLiteral("SELECT r.类别码, r.编码规则, r.流水号位数, d.部门编号, d.部门代码, d.流水号 "
                                    "FROM 员工工号编码规则名称 r LEFT JOIN 员工工号编码规则 d ON d.类别代码 = r.类别码 "
                                    "ORDER BY r.类别码, d.ID"),
                     {}, [&](const SqlRow& r) {
                         rows << QStringList{r.text(u"类别码"), r.text(u"编码规则"), r.text(u"流水号位数"), r.text(u"部门编号"),
                                             r.text(u"部门代码"), r.text(u"流水号")}.join(u'/');
                     });
        rows << text(QStringLiteral("SELECT COALESCE(类别码, '-') FROM 员工类别 WHERE 类别编号 = 'Y1'"));
        return rows.join(u' ');
    };
    // Read at each call and not once, because setUp makes the rules anew for each case; a copy
    // kept from earlier would have the wrong id and revision, and the other workstation's change
    // would itself be refused.
    const auto otherRule = [&] { return StaffNumberRules(*other).front(); };
    // The cases use just the number code 70 from this one and take the id and department from the
    // opened row, so that the write is a change of that row and not an add.
    const StaffNumberDetail typed{0, QStringLiteral("D1"), QStringLiteral("70"), {}, {}};
    const StaffNumberDetail added{0, QStringLiteral("D2"), QStringLiteral("71"), {}, {}};
    const std::function<void(Database&)> changeRule = [&](Database& on) {
        // The composition stays at 3 and only the mask changes, so the detail rows are still the
        // right kind for the rule and the later write is refused for the rule's change alone.
        SaveStaffNumberRule(on, otherRule().id, otherRule().revision, 3, QStringLiteral("000"));
    };
    const std::function<void(Database&)> changeDetail = [&](Database& on) {
        StaffNumberDetail d = StaffNumberDetails(on, QStringLiteral("18")).front();
        StaffNumberDetail changed = d;
        // The other workstation turns 68 into 69 while this one wants 70, so the stored code tells
        // whose save stands.
        changed.deptNumberCode = QStringLiteral("69");
        SaveStaffNumberDetail(on, otherRule(), d, changed);
    };
    struct Case {
        const char* what;
        std::function<void(Database&)> change;  // the other workstation's
        std::function<void(const Opened&)> write;  // this one's, from what it read before
        QString message;                             // empty: goes through
    };
    // The message names what was changed meanwhile: the rule, its detail row or the employee
    // category. A deleted row or rule has a text of its own. A rule changed by someone else blocks
    // saving, adding and deleting its details as well as untying a category.
    const Case cases[] = {
        {"a detail saved over a changed rule", changeRule,
         [&](const Opened& o) { SaveStaffNumberDetail(db(), o.rule, o.detail, {o.detail.id, o.detail.dept, typed.deptNumberCode, {}, {}}); },
         ChangedByOtherMessage(QStringLiteral("编码规则"))},
        {"a detail added to a changed rule", changeRule, [&](const Opened& o) { SaveStaffNumberDetail(db(), o.rule, {}, added); },
         ChangedByOtherMessage(QStringLiteral("编码规则"))},
        {"a detail saved over its changed row", changeDetail,
         [&](const Opened& o) { SaveStaffNumberDetail(db(), o.rule, o.detail, {o.detail.id, o.detail.dept, typed.deptNumberCode, {}, {}}); },
         ChangedByOtherMessage(QStringLiteral("编码规则明细"))},
        {"a detail deleted over its changed row", changeDetail,
         [&](const Opened& o) { DeleteStaffNumberDetail(db(), o.rule, o.detail); },
         ChangedByOtherMessage(QStringLiteral("编码规则明细"))},
        {"a detail deleted under a changed rule", changeRule,
         [&](const Opened& o) { DeleteStaffNumberDetail(db(), o.rule, o.detail); }, ChangedByOtherMessage(QStringLiteral("编码规则"))},
        {"a detail saved over its deleted row",
         [&](Database& on) { DeleteStaffNumberDetail(on, otherRule(), StaffNumberDetails(on, QStringLiteral("18")).front()); },
         [&](const Opened& o) { SaveStaffNumberDetail(db(), o.rule, o.detail, {o.detail.id, o.detail.dept, typed.deptNumberCode, {}, {}}); },
         QStringLiteral("该编码规则明细已被删除，请重新选择编码类别!")},
        {"a category untied from a changed rule", changeRule,
         [&](const Opened& o) { DetachCategoryFromRule(db(), QStringLiteral("Y1"), o.rule); },
         ChangedByOtherMessage(QStringLiteral("编码规则"))},
        {"a category untied after it was tied to another rule",
         [&](Database& on) {
             // A tied category cannot be tied again, so it is released from 18 before it goes to
             // 19. Rule 18 still exists; the tie this workstation wants to remove is no longer
             // there, and the refusal names the category. Without it, the other workstation's new
             // tie would be lost.
             DetachCategoryFromRule(on, QStringLiteral("Y1"), otherRule());
             AssignCategoryToRule(on, QStringLiteral("Y1"), StaffNumberRules(on).back());
         },
         [&](const Opened& o) { DetachCategoryFromRule(db(), QStringLiteral("Y1"), o.rule); },
         ChangedByOtherMessage(QStringLiteral("员工类别"))},
        {"a category tied to a deleted rule",
         [&](Database& on) {
             // Untied before the rule is deleted, so Y1 is free and the refusal that follows comes
             // from the deleted rule, not from an existing tie.
             DetachCategoryFromRule(on, QStringLiteral("Y1"), otherRule());
             DeleteStaffNumberRule(on, otherRule().id);
         },
         [&](const Opened& o) { AssignCategoryToRule(db(), QStringLiteral("Y1"), o.rule); },
         QStringLiteral("该编码规则已被删除，请重新打开本窗口!")},
        {"a detail saved after a number was taken",
         [&](Database& on) { on.exec(QStringLiteral("UPDATE 员工工号编码规则 SET 流水号 = 7")); },
         [&](const Opened& o) { SaveStaffNumberDetail(db(), o.rule, o.detail, {o.detail.id, o.detail.dept, typed.deptNumberCode, {}, {}}); },
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // What this workstation has read, fixed before the other one acts. The writes below work
        // from this copy and do not read again.
        const Opened opened = setUp();
        c.change(*other);
        // Taken after the other workstation's change, so the comparison covers what this one's
        // write did and nothing else.
        const QString before = stored();
        EXPECT_EQ(messageOf([&] { c.write(opened); }), c.message);
        // Refused writes must leave the text as it was. In the case that goes through, the counter
        // was moved to 7 in between, and the row must still end up with the typed code 70.
        if (!c.message.isEmpty())
            EXPECT_EQ(stored(), before) << "nothing written";
        else
            EXPECT_EQ(StaffNumberDetails(db(), QStringLiteral("18")).front().deptNumberCode, typed.deptNumberCode);
    }

    // Two workstations saving the same detail row opened together: one stands.
    setUp();
    expectSavesOverAnotherRefused({
        {"staff number detail",
         [&] {
             const StaffNumberRule rule = StaffNumberRules(db()).front();
             const StaffNumberDetail shown = StaffNumberDetails(db(), QStringLiteral("18")).front();
             // Built from the code stored at the time, so both values differ from it at each
             // opening: 68 gives 680 and 681, and if 680 stands, the next opening gives 6800 and
             // 6801.
             const std::array<QString, 2> codes{shown.deptNumberCode + u'0', shown.deptNumberCode + u'1'};
             return OpenedSave{[=](Database& on, int ws) {
                                   StaffNumberDetail d = shown;
                                   d.deptNumberCode = codes[size_t(ws)];
                                   // The rule is not changed by either side, so the refusal has to
                                   // come from the row, and the message expected is the one for
                                   // the detail. The copy d keeps the id of the opened row.
                                   SaveStaffNumberDetail(on, rule, shown, d);
                               },
                               codes};
         },
         [&] { return StaffNumberDetails(db(), QStringLiteral("18")).front().deptNumberCode; },
         ChangedByOtherMessage(QStringLiteral("编码规则明细"))},
    });
}

} // namespace
