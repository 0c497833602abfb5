// The browser's reads: rights modes, the node lists, the company list, the search and the statistics.
#include "browser_fixture.h"

#include "staff/browser_lists.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// All tests here read one shared organisation, in which each person stands for one case: 1001 to
// 1004 hold posts, 2001 to 2003 have resigned, and 3001 and 3002 have no post. The expected lists
// follow from these rows, so changing a person here changes the results of several tests, the
// search cases included. Four people fill five posts, since 1001 holds two, and that is why lists
// and statistics show more rows than people.
class BrowserListsTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        headOffice();
        dept("010201", "一车间", "0102");
        post("P-HR", "0101", "人事专员");
        post("P-A", "0102", "操作工A");
        post("P-B", "0102", "操作工B");
        // The only post in category 02, which gives the statistics a second category to count.
        post("P-C", "0102", "统计员", "02");
        post("P-W", "010201", "车间工人");
        // P-R and P-R2 have no present holder; they appear only in past holdings.
        post("P-R", "0102", "原岗位");
        post("P-R2", "010201", "车间原岗位");

        person("1001", "张三");
        hold("P-A", "1001");
        hold("P-C", "1001", false);  // a part-time post in the same department
        person("1002", "李四", "正式工", "女");
        hold("P-B", "1002");
        person("1003", "王五");
        hold("P-HR", "1003");
        person("1004", "赵六");
        hold("P-W", "1004");

        // Resigned: last main post in 生产部; last post part-time; last main post in the workshop.
        person("2001", "退一");
        heldBefore("P-R", "2001", QDate(2020, 1, 1), QDate(2023, 6, 30));
        resigned("2001", QDate(2023, 6, 30));
        person("2002", "退二");
        heldBefore("P-R", "2002", QDate(2020, 1, 1), QDate(2021, 1, 1));
        // This part-time holding is later than 2002's main one, which decides whether 2002 appears
        // among the resigned.
        heldBefore("P-B", "2002", QDate(2022, 1, 1), QDate(2023, 1, 1), false);
        resigned("2002", QDate(2023, 1, 1));
        person("2003", "退三");
        heldBefore("P-R2", "2003", QDate(2020, 1, 1), QDate(2023, 1, 1));
        resigned("2003", QDate(2023, 1, 1));

        // Without a post: one never posted, one who left two posts.
        person("3001", "未岗甲");
        person("3002", "未岗乙");
        heldBefore("P-R", "3002", QDate(2019, 1, 1), QDate(2019, 12, 31));
        heldBefore("P-R2", "3002", QDate(2020, 1, 1), QDate(2020, 12, 31));
    }

    // Order and repeats are kept, so comparing the result also checks sorting and double rows.
    static QStringList staffNos(const std::vector<StaffListRow>& rows)
    {
        QStringList out;
        for (const StaffListRow& r : rows)
            out << r.staffNo;
        return out;
    }
};

// With no rights rows, everybody gets the department mode. After the row for 0101 and P-HR, a user
// of 0101 in another post gets HrDepartment, and only department and post together give Hr. P-X
// needs no post row of its own.
TEST_F(BrowserListsTest, RightsModeFromTheHrRowsOfDepartmentAndPost)
{
    EXPECT_EQ(DetermineBrowserRights(db(), "0102", "P-A"), BrowserRights::Department);
    hrRight("0101", "P-HR");
    EXPECT_EQ(DetermineBrowserRights(db(), "0102", "P-A"), BrowserRights::Department);
    EXPECT_EQ(DetermineBrowserRights(db(), "0101", "P-X"), BrowserRights::HrDepartment);
    EXPECT_EQ(DetermineBrowserRights(db(), "0101", "P-HR"), BrowserRights::Hr);
    // This row matches department and post exactly, so only its type can keep it from counting. It
    // is written by hand because hrRight always writes 人事.
    db().exec("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('排班设置', '0102', 'P-A')");
    EXPECT_EQ(DetermineBrowserRights(db(), "0102", "P-A"), BrowserRights::Department) << "only '人事' rows count";
}

// 1001 appears twice, for P-A and P-C, ahead of 1002 on P-B: staff number comes before post code
// in the order. 1004 works in 010201 and is left out, as this list does not reach into departments
// below.
TEST_F(BrowserListsTest, DepartmentListShowsItsOwnPostsOnePerPost)
{
    const std::vector<StaffListRow> rows = LoadDepartmentStaff(db(), "0102", "生产部");
    EXPECT_EQ(staffNos(rows), (QStringList{"1001", "1001", "1002"}));
    for (const StaffListRow& r : rows)
        EXPECT_EQ(r.deptName, QStringLiteral("生产部"));
    EXPECT_EQ(rows[0].postCode.toString(), QStringLiteral("P-A"));
    EXPECT_EQ(rows[1].postCode.toString(), QStringLiteral("P-C"));
    EXPECT_TRUE(LoadDepartmentStaff(db(), "0102", "生产部").size() == 3) << "the workshop's staff are not listed";
}

// Without a department the list covers the whole company, yet 2002 is missing: the latest holding,
// on P-B until 2023, was not a main post, and the earlier main one on P-R does not stand in for
// it. For 0102 only 2001 remains, because 2003 last held P-R2 in the workshop.
TEST_F(BrowserListsTest, ResignedListUsesTheLastMainPost)
{
    EXPECT_EQ(staffNos(LoadResignedStaff(db(), std::nullopt)), (QStringList{"2001", "2003"}));
    const std::vector<StaffListRow> own = LoadResignedStaff(db(), QStringLiteral("0102"));
    ASSERT_EQ(staffNos(own), QStringList{"2001"});
    EXPECT_EQ(own[0].deptName, QStringLiteral("生产部"));
    EXPECT_EQ(own[0].postName, QStringLiteral("原岗位"));
    // The post name comes from the past holding while the post code stays blank, since resigned
    // cleared it on the record.
    EXPECT_EQ(own[0].postCode.toString(), QString());
}

TEST_F(BrowserListsTest, UnpostedAndCompanyLists)
{
    // Past holdings make no difference: 3002 left two posts and is listed like 3001, who never had
    // one. The resigned have no post either but are kept out.
    EXPECT_EQ(staffNos(LoadUnpostedStaff(db())), (QStringList{"3001", "3002"}));
    const std::vector<StaffListRow> company = LoadCompanyStaff(db());
    // By department code length, code, then staff number.
    EXPECT_EQ(staffNos(company), (QStringList{"1003", "1001", "1001", "1002", "1004"}));
}

// The company list reads its columns by position: every field holds what the by-name reader of the other
// lists reads from the same statement, Null and empty texts, dates and the joined contract included.
TEST_F(BrowserListsTest, CompanyListReadsEveryFieldAsTheOtherLists)
{
    contract("HT-1", "1002", QDate(2030, 12, 31));
    // Fills columns that the other staff leave Null, and sets the leave category to an empty text,
    // so the comparison meets values, Null and empty texts.
    db().exec("UPDATE 员工档案 SET 正式工号 = 'Z01', 身份证号码 = '110101199001011234', 出生日期 = ?, 家庭地址 = '某路1号', "
              "手机号码 = '13800000000', 紧急联系人 = '某人', 紧急联系电话 = '010-1', 工种 = '普工', 合同类型 = '固定期限', "
              "离职类别 = '' WHERE 工号 = '1002'",
              {QDate(1990, 1, 1)});
    std::vector<StaffListRow> byName;
    for (const SqlRow& r : db().rows(CompanyStaffSql()))
        byName.push_back(StaffListRowFrom(r));
    const std::vector<StaffListRow> company = LoadCompanyStaff(db());
    // The rows are compared by index, so both lists must have the same length and order.
    ASSERT_EQ(company.size(), byName.size());
    for (size_t i = 0; i < company.size(); ++i) {
        const StaffListRow& a = company[i];
        const StaffListRow& b = byName[i];
        SCOPED_TRACE(b.staffNo.toStdString());
        EXPECT_EQ(a.id, b.id);
        // Pointers let one loop check both the text and its null state for every text field.
        const std::pair<const QString*, const QString*> texts[] = {
            {&a.staffNo, &b.staffNo}, {&a.formalNo, &b.formalNo}, {&a.name, &b.name}, {&a.category, &b.category},
            {&a.deptName, &b.deptName}, {&a.postName, &b.postName}, {&a.workType, &b.workType},
            {&a.contractType, &b.contractType}, {&a.idNumber, &b.idNumber}, {&a.gender, &b.gender},
            {&a.address, &b.address}, {&a.mobile, &b.mobile}, {&a.emergencyContact, &b.emergencyContact},
            {&a.emergencyPhone, &b.emergencyPhone}, {&a.leaveCategory, &b.leaveCategory},
            {&a.contractNo, &b.contractNo}};
        for (const auto& [x, y] : texts) {
            EXPECT_EQ(*x, *y);
            // A null QString equals an empty one, so the comparison above would not notice Null
            // turning into an empty text.
            EXPECT_EQ(x->isNull(), y->isNull());
        }
        EXPECT_EQ(a.postCode, b.postCode);
        EXPECT_EQ(a.postCode.isNull(), b.postCode.isNull());
        EXPECT_EQ(a.joinDate, b.joinDate);
        EXPECT_EQ(a.birthDate, b.birthDate);
        EXPECT_EQ(a.leaveDate, b.leaveDate);
        EXPECT_EQ(a.contractEnd, b.contractEnd);
        EXPECT_EQ(a.contractSubmitted, b.contractSubmitted);
        EXPECT_EQ(a.contractPassed, b.contractPassed);
        EXPECT_EQ(a.contractFlowEnded, b.contractFlowEnded);
    }
    // Two readers that both lost a value would still agree, so the contract number and birth date
    // are also checked against what was stored.
    const auto withContract = std::find_if(company.begin(), company.end(), [](const StaffListRow& r) { return r.staffNo == "1002"; });
    ASSERT_NE(withContract, company.end());
    EXPECT_EQ(withContract->contractNo, QStringLiteral("HT-1"));
    EXPECT_EQ(withContract->birthDate, QDate(1990, 1, 1));
}

// HT-1 and HT-2 are both approved and each gives 1002 a row of its own, so a row in these lists is
// not the same as a person. HT-3 is submitted but not passed and adds none.
TEST_F(BrowserListsTest, ApprovedContractsInForceJoinEachRow)
{
    contract("HT-1", "1002", QDate(2025, 12, 31));
    contract("HT-2", "1002", QDate(2026, 12, 31));
    contract("HT-3", "1002", QDate(2026, 12, 31), true, false, false);  // in approval: not joined
    const std::vector<StaffListRow> rows = LoadDepartmentStaff(db(), "0102", "生产部");
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const StaffListRow& r) { return r.staffNo == "1002"; }), 2)
        << "two approved contracts give two rows";
}

// A staff number is repeated in the expected text once for every row it should give.
struct SearchCase {
    const char* what;
    StaffSearchMode mode;
    const char* value;
    const char* expected;  // staff numbers, comma separated, sorted
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one inherited through BrowserListsTest.
class BrowserSearchTest : public BrowserListsTest, public ::testing::WithParamInterface<SearchCase> {
protected:
    // The names and numbers are changed after the shared rows exist, so that wildcard characters
    // and a quote occur in the data. 1003's ZA01 is the counterpart to 1004's Z_01: an underscore
    // taken as a wildcard would find both.
    void SetUp() override
    {
        BrowserListsTest::SetUp();
        db().exec("UPDATE 员工档案 SET 姓名 = '百分%号', 身份证号码 = '11010119900101123X' WHERE 工号 = '1002'");
        db().exec("UPDATE 员工档案 SET 姓名 = 'O''Brien', 正式工号 = 'Z_01' WHERE 工号 = '1004'");
        db().exec("UPDATE 员工档案 SET 正式工号 = 'ZA01' WHERE 工号 = '1003'");
    }
};

// Hr rights search the whole company, so no user department or branch is set. The result is sorted
// because only its content is tested here, not its order.
TEST_P(BrowserSearchTest, WholeCompanyFindsEachKindOnceAndMatchesWildcardsLiterally)
{
    const SearchCase& c = GetParam();
    StaffSearch s;
    s.mode = c.mode;
    s.value = QString::fromUtf8(c.value);
    s.rights = BrowserRights::Hr;
    QStringList found = [&] {
        QStringList out;
        for (const StaffListRow& r : SearchStaff(db(), s))
            out << r.staffNo;
        return out;
    }();
    found.sort();
    EXPECT_EQ(found.join(u','), QString::fromUtf8(c.expected)) << c.what;
}

// A percent sign taken as a wildcard would return everyone instead of 1002 alone. The value " 123x
// " is trimmed and then found at the end of 11010119900101123X despite the small letter. 退 is in
// three names, but 2002 stays out as in the resigned list.
INSTANTIATE_TEST_SUITE_P(
    Modes, BrowserSearchTest,
    ::testing::Values(SearchCase{"percent sign matches itself", StaffSearchMode::Name, "%", "1002"},
                      SearchCase{"underscore matches itself", StaffSearchMode::FormalNo, "_", "1004"},
                      SearchCase{"quote in a name", StaffSearchMode::Name, "O'B", "1004"},
                      SearchCase{"trimmed substring, any case", StaffSearchMode::IdNumber, " 123x ", "1002"},
                      SearchCase{"staff number substring", StaffSearchMode::StaffNo, "300", "3001,3002"},
                      SearchCase{"resigned staff by last main post", StaffSearchMode::Name, "退", "2001,2003"},
                      SearchCase{"two posts give two rows", StaffSearchMode::StaffNo, "1001", "1001,1001"},
                      SearchCase{"no match", StaffSearchMode::Name, "不存在", ""}));

// Every staff number contains a 0, so the search text excludes nobody and the result shows the
// rights filter alone. Staff in a post are matched against the whole branch, which brings in 1004
// from the workshop, while the resigned are matched against the user's own department only.
TEST_F(BrowserListsTest, DepartmentModeSearchesItsBranchAndItsResigned)
{
    StaffSearch s;
    s.mode = StaffSearchMode::StaffNo;
    s.value = QStringLiteral("0");
    s.rights = BrowserRights::Department;
    s.userDept = QStringLiteral("0102");
    s.userBranch = {QStringLiteral("0102"), QStringLiteral("010201")};
    QStringList found;
    for (const StaffListRow& r : SearchStaff(db(), s))
        found << r.staffNo;
    found.sort();
    // Not 人事部's 1003, not the unposted, not 2003 whose last main post lies in the workshop.
    EXPECT_EQ(found, (QStringList{"1001", "1001", "1002", "1004", "2001"}));
}

// Holdings are counted, not people: in 0102 the man 1001 counts twice and the woman 1002 once, a
// total of 3. By category, P-A and P-B make 操作工 2 and P-C makes 管理 1. The empty entry separates
// the two groups.
TEST_F(BrowserListsTest, StatisticsCountOccupiedPosts)
{
    EXPECT_EQ(StaffStatistics(db(), QStringLiteral("0102")),
              (QStringList{"女：1", "男：2", "总人数：3", "", "操作工：2", "管理：1"}));
    const QStringList all = StaffStatistics(db(), std::nullopt);
    // The three in 0102 plus P-HR and P-W.
    EXPECT_TRUE(all.contains(QStringLiteral("总人数：5")));
}

TEST_F(BrowserListsTest, RecordRowAndPostLookups)
{
    // The record ID is given out by the database, so it is looked up by staff number. 1001 holds
    // two posts, but the single record row shows the main one, P-A. An ID that does not exist
    // gives no row.
    const std::optional<StaffListRow> row =
        LoadStaffRecordRow(db(), value("SELECT ID FROM 员工档案 WHERE 工号 = '1001'").toLongLong());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->postCode.toString(), QStringLiteral("P-A"));
    EXPECT_EQ(row->deptName, QStringLiteral("生产部"));
    EXPECT_FALSE(LoadStaffRecordRow(db(), 999999));

    EXPECT_EQ(DepartmentOfPost(db(), "P-W"), QStringLiteral("010201"));
    EXPECT_EQ(PostCategoryNameOfOpenPost(db(), "P-C"), QStringLiteral("管理"));
    // Closes the post but leaves 1001's holding open, so the empty name that follows comes from
    // the post's end date alone.
    db().exec("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P-C'", {QDateTime(QDate(2024, 1, 1), QTime(0, 0))});
    EXPECT_EQ(PostCategoryNameOfOpenPost(db(), "P-C"), QString());
}

} // namespace
