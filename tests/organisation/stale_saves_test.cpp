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

class OrgStaleSaveTest : public OrgTest {};

TEST_F(OrgStaleSaveTest, ASaveOverAnotherWorkstationsSaveIsRefused)
{
    deptCategory(QStringLiteral("01"), QStringLiteral("职能部门"));
    postCategory(QStringLiteral("01"), QStringLiteral("管理类"));
    employeeCategory(QStringLiteral("Y1"), QStringLiteral("正式工"));
    dept(QStringLiteral("D1"));
    post(QStringLiteral("V3"), QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("空岗3"));
    int openings = 0;
    // Each opening gives the two workstations names of their own, so what stands shows whose save it was.
    const auto names = [&](const QString& stem) {
        const int n = ++openings;
        return std::array<QString, 2>{QStringLiteral("%1%2-0").arg(stem).arg(n), QStringLiteral("%1%2-1").arg(stem).arg(n)};
    };
    AddLookupEntry(db(), QStringLiteral("学历"), QStringLiteral("大专"));
    StaffNumberRule numbering;
    numbering.categoryCode = QStringLiteral("18");
    numbering.name = QStringLiteral("正式工工号");
    AddStaffNumberRule(db(), numbering);
    const Stamp at = stamp();
    expectSavesOverAnotherRefused({
        {"post",
         [&] {
             const PostRecord shown = *LoadPost(db(), QStringLiteral("V3"));
             const auto name = names(QStringLiteral("岗"));
             return OpenedSave{[=](Database& on, int ws) {
                                   PostInput in = shown;
                                   in.name = name[size_t(ws)];
                                   UpdatePost(on, shown.code, shown.revision, in, at);
                               },
                               name};
         },
         [&] { return LoadPost(db(), QStringLiteral("V3"))->name; }, ChangedByOtherMessage(QStringLiteral("岗位"))},
        {"department",
         [&] {
             const DepartmentRecord shown = *LoadDepartment(db(), QStringLiteral("D1"));
             const auto name = names(QStringLiteral("部门"));
             return OpenedSave{[=](Database& on, int ws) {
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
                                   SaveStaffNumberRule(on, shown.id, shown.revision, shown.composition, masks[size_t(ws)]);
                               },
                               masks};
         },
         [&] { return StaffNumberRules(db()).front().mask; }, ChangedByOtherMessage(QStringLiteral("编码规则"))},
        {"staff number rule's composition",
         [&] {
             const StaffNumberRule shown = StaffNumberRules(db()).front();
             return OpenedSave{[=](Database& on, int ws) { ChangeStaffNumberComposition(on, shown, 3 + ws, false); },
                               {QStringLiteral("3"), QStringLiteral("4")}};
         },
         [&] { return QString::number(StaffNumberRules(db()).front().composition); },
         ChangedByOtherMessage(QStringLiteral("编码规则"))},
    });
}

// A change by another writer (a holding's start fills the post's holder) counts as much as a save from
// the editor: the post opened before it is refused.
TEST_F(OrgStaleSaveTest, AnyWriterOfTheRowRefusesASaveOpenedBeforeIt)
{
    deptCategory(QStringLiteral("01"), QStringLiteral("职能部门"));
    postCategory(QStringLiteral("01"), QStringLiteral("管理类"));
    dept(QStringLiteral("D1"));
    post(QStringLiteral("V3"), QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("空岗3"));
    const PostRecord shown = *LoadPost(db(), QStringLiteral("V3"));
    employee(QStringLiteral("E1"));
    hold(QStringLiteral("E1"), QStringLiteral("V3"), true);
    EXPECT_EQ(messageOf([&] { UpdatePost(db(), shown.code, shown.revision, shown, stamp()); }),
              ChangedByOtherMessage(QStringLiteral("岗位")));
    EXPECT_EQ(LoadPost(db(), QStringLiteral("V3"))->name, QStringLiteral("空岗3"));
}

} // namespace
