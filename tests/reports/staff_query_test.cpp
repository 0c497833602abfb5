// The staff query's typed conditions, scope, runs and saved schemes, and the custom report's listings.
#include "QueryFixture.h"

#include "platform/AppError.h"
#include "platform/Database.h"
#include "reports/ColumnSchemes.h"
#include "reports/CustomReport.h"
#include "shell/CurrentUser.h"

namespace {

// Runs the call and turns an AppError into its message, so a test can compare the exact words. An
// empty result means that no such error was thrown; exceptions of other types pass through and
// fail the test.
QString refusal(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

// One row of the condition table: what the user would enter, and the SQL text and bound values it
// must become. The strings are UTF-8 literals and are converted with fromUtf8 where they are used.
struct ConditionCase {
    const char* field;
    QueryOp op;
    const char* text;
    const char* sql;       // the fragment expected, markers only
    QVariantList params;   // the values bound, in order
};

class StaffQuery : public QueryTest {};

// Shows that typed text ends up in the bound values and that the SQL holds only field expressions
// and markers. Every condition is checked as text and then run, since a fragment can look right
// and still be refused by the engine.
TEST_F(StaffQuery, ConditionsBecomeFixedFragmentsWithBoundValues)
{
    const QString name = QStringLiteral("员工E1");
    const ConditionCase cases[] = {
        {"姓名", QueryOp::Equal, "员工E1", " AND E.姓名 = ?", {name}},
        {"姓名", QueryOp::Equal, "'员工E1','员工E2'", " AND E.姓名 IN (?,?)", {name, QStringLiteral("员工E2")}},
        {"姓名", QueryOp::Contains, " 员工E1 , 员工E3", " AND E.姓名 IN (?,?)", {name, QStringLiteral("员工E3")}},
        {"姓名", QueryOp::Contains, "5%_\\", " AND E.姓名 LIKE ?", {QStringLiteral("%5\\%\\_\\\\%")}},
        {"姓名", QueryOp::Greater, "a,b", " AND E.姓名 > ?", {QStringLiteral("a,b")}},
        {"姓名", QueryOp::NotEqual, "x", " AND E.姓名 <> ?", {QStringLiteral("x")}},
        {"岗位薪金", QueryOp::GreaterOrEqual, " 9.5 ", " AND E.岗位薪金 >= ?", {9.5}},
        {"岗位薪金", QueryOp::Equal, "9,10", " AND E.岗位薪金 IN (?,?)", {9.0, 10.0}},
        {"年龄", QueryOp::GreaterOrEqual, "30", " AND (E.出生日期 <= ?)", {QDate(1996, 3, 15)}},
        {"年龄", QueryOp::Less, "30", " AND (E.出生日期 > ?)", {QDate(1996, 3, 15)}},
        {"年龄", QueryOp::Equal, "30", " AND ((E.出生日期 <= ? AND E.出生日期 > ?))", {QDate(1996, 3, 15), QDate(1995, 3, 15)}},
        {"司龄", QueryOp::Greater, "2", " AND (E.入职日期 <= ?)", {QDate(2025, 12, 15)}},
        {"岗位名称", QueryOp::Equal, "'岗位P1'", " AND REPLACE(REPLACE(P.岗位名称, ?, ''), ?, '') = ?",
         {QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("岗位P1")}},
    };
    for (const ConditionCase& c : cases) {
        const QueryCondition cond = MakeValueCondition(QString::fromUtf8(c.field), c.op, QString::fromUtf8(c.text));
        const SqlPart part = ConditionSql(db(), cond, today());
        const QString expected = QString::fromUtf8(c.sql);
        // Only the beginning of the SQL is compared, so a fragment may go on after the expected
        // text. The bound values must match completely, in number, order and type.
        EXPECT_TRUE(part.sql.startsWith(expected)) << c.field << " " << c.text << ": " << part.sql.toStdString();
        EXPECT_EQ(part.params, c.params) << c.field << " " << c.text;
        // Each statement runs on the engine.
        QueryRequest r = request();
        r.conditions.push_back(cond);
        EXPECT_NO_THROW(RunStaffQuery(db(), r)) << c.field << " " << c.text;
    }
    // The date is typed with slashes and without leading zeros, and still arrives as a date value
    // instead of text.
    const SqlPart date = ConditionSql(db(), MakeDateCondition(QStringLiteral("出生日期"), QueryOp::NotEqual, QStringLiteral("2000/1/2")), today());
    EXPECT_EQ(date.sql, QStringLiteral(" AND E.出生日期 <> ?"));
    EXPECT_EQ(date.params, QVariantList{QDate(2000, 1, 2)});
    // A yes/no condition binds 0 for no, so it finds the rows that store a no and not those where
    // the field is null.
    const SqlPart flag = ConditionSql(db(), MakeYesNoCondition(QStringLiteral("政审"), false), today());
    EXPECT_EQ(flag.sql, QStringLiteral(" AND E.政审 = ?"));
    EXPECT_EQ(flag.params, QVariantList{0});
}

TEST_F(StaffQuery, ValuesTheFieldCannotTakeAreRefused)
{
    // A comma list is accepted for Equal, as 9,10 in the table above, but a comparison takes one
    // number. 9,5 is therefore no list here and no decimal number either.
    EXPECT_EQ(refusal([] { MakeValueCondition(QStringLiteral("岗位薪金"), QueryOp::Greater, QStringLiteral("9,5")); }),
              QStringLiteral("请输入正确的数字！"));
    EXPECT_EQ(refusal([] { MakeValueCondition(QStringLiteral("岗位薪金"), QueryOp::Equal, QStringLiteral("1 OR 1=1")); }),
              QStringLiteral("请输入正确的数字！"));
    EXPECT_EQ(refusal([] { MakeValueCondition(QStringLiteral("年龄"), QueryOp::Equal, QStringLiteral("30.5")); }),
              QStringLiteral("请输入正确的整数！"));
    // Age is compared through date bounds, so there is no text in which a part could be found.
    EXPECT_EQ(refusal([] { MakeValueCondition(QStringLiteral("年龄"), QueryOp::Contains, QStringLiteral("3")); }),
              QStringLiteral("包含只能用于文字内容！"));
    EXPECT_EQ(refusal([] { MakeValueCondition(QStringLiteral("姓名"), QueryOp::Equal, QStringLiteral("  ")); }),
              QStringLiteral("请输入或选择筛选的内容!"));
    // The text has the right shape, but 30 February doesn't exist; the check is on the calendar
    // and not on the pattern alone.
    EXPECT_EQ(refusal([] { MakeDateCondition(QStringLiteral("出生日期"), QueryOp::Less, QStringLiteral("2026-02-30")); }),
              QStringLiteral("请输入正确的日期格式！"));
    EXPECT_FALSE(refusal([] { MakeSortKey(QStringLiteral("姓名; DROP TABLE 员工档案"), false); }).isEmpty());
    // 年龄 is a known field and can be used in a condition, yet it isn't among the fields to sort
    // by. Names are checked against that list, which also stops the SQL text in the case before.
    EXPECT_FALSE(refusal([] { MakeSortKey(QStringLiteral("年龄"), false); }).isEmpty());
    QueryRequest r = request();
    // Each key is valid on its own, so both are built; using the same field twice is refused only
    // when the statement is put together.
    r.sorts = {MakeSortKey(QStringLiteral("姓名"), false), MakeSortKey(QStringLiteral("姓名"), true)};
    EXPECT_FALSE(refusal([&] { QueryStatement(db(), r); }).isEmpty());
}

// Field 备注 holds the first input word for word for E2 and the text 部门名称 for E4. The other inputs
// are stored nowhere, so a row listed for them would mean the text had acted as SQL.
TEST_F(StaffQuery, HostileTextIsMatchedLiterallyAndChangesNothing)
{
    const QString hostile = QStringLiteral("O'Brien'); DROP TABLE 员工档案; --");
    const QStringList inputs{hostile, QStringLiteral("x' OR '1'='1"), QStringLiteral("(SELECT 帐号密码 FROM 员工档案)"),
                             QStringLiteral("1 /* */ OR 1=1"), QStringLiteral("部门名称")};
    for (const QString& text : inputs)
        for (QueryOp op : {QueryOp::Equal, QueryOp::Greater, QueryOp::Contains, QueryOp::NotEqual}) {
            QueryRequest r = request();
            r.conditions.push_back(MakeValueCondition(QStringLiteral("备注"), op, text));
            const QStringList listed = staffNos(RunStaffQuery(db(), r));
            // Greater and NotEqual only have to run without an error, as their result depends on
            // how the texts compare. For Equal and Contains the exact list is known.
            if (op == QueryOp::Equal || op == QueryOp::Contains) {
                EXPECT_EQ(listed, text == hostile ? QStringList{QStringLiteral("E2")}
                                                  : text == u"部门名称" ? QStringList{QStringLiteral("E4")} : QStringList{})
                    << text.toStdString();
            }
        }
    // Four current employees and one leaver; the table is still there and has lost no row.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 员工档案")).toInt(), 5);

    // A value naming the department field is no department condition.
    QueryRequest noDept;
    noDept.scope = ReportScope::Company();
    noDept.today = today();
    noDept.conditions.push_back(MakeValueCondition(QStringLiteral("备注"), QueryOp::NotEqual, QStringLiteral("部门名称")));
    EXPECT_EQ(refusal([&] { RunStaffQuery(db(), noDept); }), QStringLiteral("请选择部门或管理项目!"));
    noDept.conditions.clear();
    EXPECT_EQ(refusal([&] { RunStaffQuery(db(), noDept); }), QStringLiteral("请选择筛选条件!"));
}

// The three ways to a scope: the super user and a holder of the HR right get the company, a hiring
// clerk gets the departments of his hiring types, and a user with neither gets nothing.
TEST_F(StaffQuery, ScopeFollowsTheHrRightOrTheHiringClerkPosts)
{
    dept(QStringLiteral("D5"), {}, QStringLiteral("旧部门"));
    db().exec(QStringLiteral("UPDATE 职能部门new SET 终止日期 = ? WHERE 职能部门编号 = 'D5'"), {QDate(2024, 1, 1)});
    // C1 reaches D3 through both T1 and T2, and it must appear once. D5 has an end date and stays
    // in the scope, while D4 doesn't, because T3 is entered with its last argument set to true.
    hiringType(QStringLiteral("T1"), QStringLiteral("C1"), {QStringLiteral("D3"), QStringLiteral("D5")});
    hiringType(QStringLiteral("T2"), QStringLiteral("C1"), {QStringLiteral("D3")});
    hiringType(QStringLiteral("T3"), QStringLiteral("C1"), {QStringLiteral("D4")}, true);

    EXPECT_TRUE(ReportScope::ForStaffQuery(db(), CurrentClerkUser()).company());  // the super user
    loginAs(QStringLiteral("D1"), QStringLiteral("H2"));        // the right through another post of D1
    EXPECT_TRUE(ReportScope::ForStaffQuery(db(), CurrentClerkUser()).company());
    loginAs(QStringLiteral("D2"), QStringLiteral("C1"));
    const ReportScope clerk = ReportScope::ForStaffQuery(db(), CurrentClerkUser());
    EXPECT_FALSE(clerk.company());
    EXPECT_EQ(clerk.codes(), (QStringList{QStringLiteral("D3"), QStringLiteral("D5")}));
    EXPECT_EQ(ReportScope::HiringClerkDepartments(db(), QStringLiteral("C1")).size(), 2u);
    loginAs(QStringLiteral("D4"), QStringLiteral("N1"));
    const ReportScope nobody = ReportScope::ForStaffQuery(db(), CurrentClerkUser());
    // No codes together with company() false must mean that nothing may be listed. Reading the
    // empty list as no limit would open the whole company to this user.
    EXPECT_TRUE(nobody.codes().isEmpty());
    EXPECT_FALSE(nobody.company());

    // Nothing outside the scope is listed, whatever the department condition names.
    QueryRequest r = request();
    r.scope = clerk;
    EXPECT_EQ(staffNos(RunStaffQuery(db(), r)), QStringList{QStringLiteral("E3")});
    r.scope = nobody;
    EXPECT_TRUE(RunStaffQuery(db(), r).rows.empty());
}

TEST_F(StaffQuery, ListsCurrentStaffByTheirPostAndLeaversByTheirLastPost)
{
    QueryRequest r = request();
    r.sorts = {MakeSortKey(QStringLiteral("工号"), false)};
    QueryResult current = RunStaffQuery(db(), r);
    // No columns are set in the layout, so the default set is listed. The count is asserted
    // because the cells below are found through their position in the headers.
    ASSERT_EQ(current.headers.size(), 87);
    EXPECT_EQ(current.headers.first(), QStringLiteral("部门名称"));
    EXPECT_EQ(staffNos(current), (QStringList{QStringLiteral("E1"), QStringLiteral("E2"), QStringLiteral("E3"), QStringLiteral("E4")}));
    EXPECT_EQ(current.rows[0][0], QStringLiteral("人事部"));
    // 政审 has three readings: 有 for yes, 无 for no, and an empty cell for E3, where nothing is
    // recorded.
    EXPECT_EQ(current.rows[0][current.headers.indexOf(QStringLiteral("政审"))], QStringLiteral("有"));
    EXPECT_EQ(current.rows[1][current.headers.indexOf(QStringLiteral("政审"))], QStringLiteral("无"));
    EXPECT_EQ(current.rows[2][current.headers.indexOf(QStringLiteral("政审"))], QString());

    r.leavers = true;
    const QueryResult leavers = RunStaffQuery(db(), r);
    // A leaver has no current holding, so department and post come from the last one, here P5 in
    // 生产部. The switch replaces the current staff instead of adding to them.
    EXPECT_EQ(staffNos(leavers), QStringList{QStringLiteral("L1")});
    EXPECT_EQ(leavers.rows[0][0], QStringLiteral("生产部"));
    EXPECT_EQ(leavers.rows[0][1], QStringLiteral("岗位P5"));

    // Numbers sort by value: 9 before 10 before 100.
    r = request();
    // The condition leaves out E4, who has no pay above zero. The other three come in order of the
    // number, where a sort as text would put 10 before 9.
    r.conditions.push_back(MakeValueCondition(QStringLiteral("岗位薪金"), QueryOp::Greater, QStringLiteral("0")));
    r.sorts = {MakeSortKey(QStringLiteral("岗位薪金"), false)};
    EXPECT_EQ(staffNos(RunStaffQuery(db(), r)), (QStringList{QStringLiteral("E1"), QStringLiteral("E2"), QStringLiteral("E3")}));
}

// The shown value is counted from a birth or joining date, while the condition is turned into date
// bounds. Each case checks that the two agree: filtering by the shown number finds the person, and
// a neighbouring number doesn't.
TEST_F(StaffQuery, AgeAndServiceAreCompletedYearsAndMonths)
{
    struct Case {
        QDate today;
        const char* field;
        const char* shown;
        int notListedAt;
    };
    // Born 1990-12-31, joined 2020-01-31.
    const Case cases[] = {{QDate(2021, 1, 1), "年龄", "30", 31}, {QDate(2021, 12, 31), "年龄", "31", 30},
                          {QDate(2020, 2, 1), "司龄", "0", 1}, {QDate(2020, 2, 29), "司龄", "0", 1},
                          {QDate(2020, 3, 1), "司龄", "1", 0}};
    for (const Case& c : cases) {
        QueryRequest r = request({QStringLiteral("D1")});
        // The request carries its own date, so the calculation follows it and not the clock of the
        // machine or the database.
        r.today = c.today;
        const QueryResult all = RunStaffQuery(db(), r);
        const QString field = QString::fromUtf8(c.field);
        EXPECT_EQ(all.rows.at(0).at(all.headers.indexOf(field)), QString::fromUtf8(c.shown)) << c.field << " " << c.today.toString().toStdString();
        r.conditions.push_back(MakeValueCondition(field, QueryOp::Equal, QString::fromUtf8(c.shown)));
        EXPECT_EQ(RunStaffQuery(db(), r).rows.size(), 1u) << c.field;
        // The condition is replaced, not added, since two different values for one field would
        // match nobody and prove nothing.
        r.conditions.back() = MakeValueCondition(field, QueryOp::Equal, QString::number(c.notListedAt));
        EXPECT_TRUE(RunStaffQuery(db(), r).rows.empty()) << c.field;
    }
}

TEST_F(StaffQuery, PayColumnsSumOpenItemsPerEmployeeAndCard)
{
    payItem(QStringLiteral("01"), QStringLiteral("基本工资"));
    // An item name becomes a column of the result, so this one holds a quote and SQL text. It must
    // come back unchanged as a header and sum only its own rows.
    payItem(QStringLiteral("02"), QStringLiteral("a' THEN 1 ELSE 0 END) --"));
    const qint64 e2 = membership(QStringLiteral("E2"), QStringLiteral("K2"), QDate(2025, 1, 1));
    payRow(e2, QStringLiteral("E2"), QStringLiteral("基本工资"), 100);
    payRow(e2, QStringLiteral("E2"), QStringLiteral("基本工资"), 7, true);  // ended: not summed
    const qint64 e3a = membership(QStringLiteral("E3"), QStringLiteral("K3A"), QDate(2025, 1, 1));
    const qint64 e3b = membership(QStringLiteral("E3"), QStringLiteral("K3B"), QDate(2025, 1, 1));
    payRow(e3a, QStringLiteral("E3"), QStringLiteral("基本工资"), 30);
    payRow(e3b, QStringLiteral("E3"), QStringLiteral("基本工资"), 40);
    payRow(e3b, QStringLiteral("E3"), QStringLiteral("a' THEN 1 ELSE 0 END) --"), 5);
    // This card was closed at the end of 2024, so its 1000 belongs to neither of E3's rows.
    const qint64 old = membership(QStringLiteral("E3"), QStringLiteral("K3C"), QDate(2020, 1, 1), QDate(2024, 12, 31));
    payRow(old, QStringLiteral("E3"), QStringLiteral("基本工资"), 1000);
    // The leaver's latest membership, though ended.
    const qint64 l1 = membership(QStringLiteral("L1"), QStringLiteral("KL"), QDate(2025, 6, 1), QDate(2026, 1, 31));
    payRow(l1, QStringLiteral("L1"), QStringLiteral("基本工资"), 55);
    // The card before KL, closed on 31 May 2025. The leaver must show KL's 55, not this 66 and not
    // the sum of both.
    payRow(membership(QStringLiteral("L1"), QStringLiteral("KL0"), QDate(2024, 1, 1), QDate(2025, 5, 31)),
           QStringLiteral("L1"), QStringLiteral("基本工资"), 66);

    QueryRequest r = request({QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("D3")});
    r.layout.columns = {QStringLiteral("工号")};
    r.layout.payItems = {QStringLiteral("基本工资"), QStringLiteral("a' THEN 1 ELSE 0 END) --")};
    // The sort key settles the order of people but not that of E3's two cards. That is why the
    // rows are sorted again in the test before they are compared.
    r.sorts = {MakeSortKey(QStringLiteral("工号"), false)};
    const QueryResult result = RunStaffQuery(db(), r);
    EXPECT_EQ(result.headers, (QStringList{QStringLiteral("工号"), QStringLiteral("基本工资"), QStringLiteral("a' THEN 1 ELSE 0 END) --")}));
    std::vector<QStringList> rows = result.rows;
    std::sort(rows.begin(), rows.end());
    // E1 has no card and shows empty cells, while a card without rows for an item shows 0. E2 has
    // 100 and not 107, because the ended row is left out. E3 has one row for each open card.
    const std::vector<QStringList> expected{{QStringLiteral("E1"), QString(), QString()},
                                            {QStringLiteral("E2"), QStringLiteral("100"), QStringLiteral("0")},
                                            {QStringLiteral("E3"), QStringLiteral("30"), QStringLiteral("0")},
                                            {QStringLiteral("E3"), QStringLiteral("40"), QStringLiteral("5")}};
    EXPECT_EQ(rows, expected);

    // A row that ends before it starts (moves of one month) is never his latest.
    payRow(membership(QStringLiteral("L1"), QStringLiteral("KL2"), QDate(2026, 3, 1), QDate(2026, 1, 31)), QStringLiteral("L1"),
           QStringLiteral("基本工资"), 77);
    // KL2 starts on 1 March 2026 and ends on 31 January 2026. Going by the start date alone it
    // would be the newest and give 77, so the 55 from KL shows that it was passed over.
    r.leavers = true;
    const QueryResult leavers = RunStaffQuery(db(), r);
    ASSERT_EQ(leavers.rows.size(), 1u);
    EXPECT_EQ(leavers.rows[0], (QStringList{QStringLiteral("L1"), QStringLiteral("55"), QStringLiteral("0")}));
}

// Runs each name the program offers against the engine, so that a wrong column or alias in the
// catalogue is found even where no other test uses it.
TEST_F(StaffQuery, EveryOfferedNameRuns)
{
    QueryRequest r = request();
    r.layout.columns = QueryCatalogueNames();
    // The sort fields all go into one statement. This works only while the list has no duplicates,
    // because a field named twice is refused.
    for (const QString& f : SortFields())
        r.sorts.push_back(MakeSortKey(f, false));
    // The sizes are fixed here so that a name added or lost is noticed. Whoever changes the
    // catalogue has to change these numbers too.
    ASSERT_EQ(QueryCatalogueNames().size(), 103);
    ASSERT_EQ(TextConditionFields().size(), 66);
    ASSERT_EQ(SortFields().size(), 80);
    const QueryResult all = RunStaffQuery(db(), r);
    EXPECT_EQ(all.rows.size(), 4u);
    EXPECT_EQ(all.rows[0].size(), 103);
    r.leavers = true;
    EXPECT_EQ(RunStaffQuery(db(), r).rows.size(), 1u);

    for (const QString& f : TextConditionFields()) {
        // The request already names its departments, and a department condition isn't an ordinary
        // value to compare with 1.
        if (f == kDepartmentField)
            continue;
        QueryRequest one = request();
        // The text 1 is valid as a number, as a whole number and as plain text, so one condition
        // fits fields of each kind. What it finds doesn't matter, only that the statement runs.
        one.conditions.push_back(MakeValueCondition(f, QueryOp::LessOrEqual, QStringLiteral("1")));
        EXPECT_NO_THROW(RunStaffQuery(db(), one)) << f.toStdString();
    }
    for (const QString& f : DateConditionFields()) {
        QueryRequest one = request();
        one.conditions.push_back(MakeDateCondition(f, QueryOp::Greater, QStringLiteral("2020-01-01")));
        EXPECT_NO_THROW(RunStaffQuery(db(), one)) << f.toStdString();
    }
    for (const QString& f : YesNoConditionFields()) {
        QueryRequest one = request();
        one.conditions.push_back(MakeYesNoCondition(f, true));
        EXPECT_NO_THROW(RunStaffQuery(db(), one)) << f.toStdString();
    }
}

class Schemes : public QueryTest {};

// Follows one scheme through saving, saving again, a failed save, a refused save and deletion. The
// stored columns are read directly as well, because the format in the table has to stay readable
// for schemes already saved.
TEST_F(Schemes, ContentKeepsItsStoredFormatsAndAFailedSaveKeepsTheOld)
{
    // The name is trimmed before it is stored, and so it is found without the spaces around it.
    const qint64 id = AddScheme(db(), QStringLiteral("  方案A "), QStringLiteral("H1"), today());
    EXPECT_EQ(FindSchemeByName(db(), QStringLiteral("方案A"))->id, id);
    // The last argument is the content as it was on screen when the save was prepared. The new
    // scheme has no content row yet, so an empty content stands for it.
    StoreSchemeContent(db(), id, {{QStringLiteral("工号")}, {QStringLiteral("基本工资")}, {}}, QStringLiteral("H1"), today(), true, LoadSchemeContent(db(), id).value_or(SchemeContent{}));
    const auto row = db().row(QStringLiteral("SELECT 内容, 薪资内容, 条件 FROM 自定义报表详细信息 WHERE 自定义报表ID = ?"), {id});
    EXPECT_EQ(row->text(u"内容"), QStringLiteral("工号"));
    EXPECT_EQ(row->text(u"薪资内容"), QStringLiteral("基本工资"));
    // An empty list is stored as NULL and not as an empty text. The next save shows the same for
    // pay items that were there before and are now removed.
    EXPECT_TRUE(row->isNull(u"条件"));

    StoreSchemeContent(db(), id, {{QStringLiteral("部门名称"), QStringLiteral("姓名")}, {}, {}}, QStringLiteral("H1"), today(), true, LoadSchemeContent(db(), id).value_or(SchemeContent{}));
    auto content = LoadSchemeContent(db(), id);
    EXPECT_EQ(content->columns, (QStringList{QStringLiteral("部门名称"), QStringLiteral("姓名")}));
    EXPECT_TRUE(content->payItems.isEmpty());
    EXPECT_TRUE(db().row(QStringLiteral("SELECT 薪资内容 FROM 自定义报表详细信息 WHERE 自定义报表ID = ?"), {id})->isNull(u"薪资内容"));

    // The insert fails after the delete: the old content stays.
    const SchemeContent shown = *LoadSchemeContent(db(), id);
    db().exec(QStringLiteral("ALTER TABLE 自定义报表详细信息 RENAME COLUMN 薪资内容 TO 薪资内容X"));
    EXPECT_THROW(StoreSchemeContent(db(), id, {{QStringLiteral("工号")}, {}, {}}, QStringLiteral("H1"), today(), true, shown), AppError);
    // The column gets its name back first, since loading the content reads it as well.
    db().exec(QStringLiteral("ALTER TABLE 自定义报表详细信息 RENAME COLUMN 薪资内容X TO 薪资内容"));
    EXPECT_EQ(LoadSchemeContent(db(), id)->columns, (QStringList{QStringLiteral("部门名称"), QStringLiteral("姓名")}));

    EXPECT_FALSE(refusal([&] {
        // A pay item with a comma in its name is refused, though the column beside it is valid.
        StoreSchemeContent(db(), id, {{QStringLiteral("工号")}, {QStringLiteral("a,b")}, {}}, QStringLiteral("H1"), today(), true, LoadSchemeContent(db(), id).value_or(SchemeContent{}));
    }).isEmpty());

    // Deleting leaves the content row; a later scheme starts empty.
    DeleteScheme(db(), id, QStringLiteral("H1"));
    EXPECT_FALSE(FindSchemeById(db(), id));
    EXPECT_TRUE(LoadSchemeContent(db(), id));
    // The name is free again after the delete. The new scheme has an id of its own, so it doesn't
    // pick up the content row the old one left behind.
    EXPECT_FALSE(LoadSchemeContent(db(), AddScheme(db(), QStringLiteral("方案A"), QStringLiteral("H1"), today())));
}

// Both connections add the same name together. One row must be stored, and exactly one side must
// get the message that the name is taken; which side that is stays open.
TEST_F(Schemes, OneNameFromTwoWorkstationsIsAddedOnce)
{
    const auto messages = onTwoWorkstations([&](Database& conn, int) {
        AddScheme(conn, QStringLiteral("同名"), QStringLiteral("H1"), today());
    });
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 自定义报表信息 WHERE 报表名称 = '同名'")).toInt(), 1);
    EXPECT_EQ(QStringList({messages[0], messages[1]}).filter(kSchemeNameTaken).size(), 1);
    // The trailing space is trimmed before the comparison, so this counts as the same name even
    // from another post.
    EXPECT_EQ(refusal([&] { AddScheme(db(), QStringLiteral("同名 "), QStringLiteral("H2"), today()); }), kSchemeNameTaken);

    const QString hostile = QStringLiteral("x'; DELETE FROM 自定义报表信息; --");
    AddScheme(db(), hostile, QStringLiteral("H1"), today());
    // The one scheme from the race and this one. The text in the name has deleted nothing and can
    // be used to find the scheme.
    EXPECT_EQ(ListSavedSchemes(db()).size(), 2u);
    EXPECT_TRUE(FindSchemeByName(db(), hostile));
}

// Five schemes of three kinds: personal ones of A1 and B1, a public one, and one added without a
// type as the staff query does. The tests below ask who sees which and who may change it.
TEST_F(Schemes, OnlyItsPostChangesAPersonalScheme)
{
    const qint64 mine = AddScheme(db(), QStringLiteral("我的"), QStringLiteral("A1"), today(), kPersonalScheme, true);
    const qint64 shared = AddScheme(db(), QStringLiteral("公用的"), QStringLiteral("A1"), today(), kPublicScheme);
    AddScheme(db(), QStringLiteral("查询的"), QStringLiteral("A1"), today());
    const qint64 later = AddScheme(db(), QStringLiteral("也是我的"), QStringLiteral("A1"), today(), kPersonalScheme, true);
    AddScheme(db(), QStringLiteral("别人的"), QStringLiteral("B1"), today(), kPersonalScheme, true);

    std::vector<qint64> listed;
    for (const SchemeEntry& e : ListReportSchemes(db(), QStringLiteral("A1")))
        listed.push_back(e.id);
    // A1 sees its own personal schemes and the public one, in the order they were added. The
    // untyped scheme and B1's personal one are left out.
    EXPECT_EQ(listed, (std::vector<qint64>{mine, shared, later}));
    // Two of A1's schemes are marked as default start, and the earlier one is chosen. C1 has none,
    // so the result is empty instead of falling back to another post's scheme.
    EXPECT_EQ(DefaultReportScheme(db(), QStringLiteral("A1"))->id, mine);
    EXPECT_EQ(DefaultReportScheme(db(), QStringLiteral("B1"))->name, QStringLiteral("别人的"));
    EXPECT_FALSE(DefaultReportScheme(db(), QStringLiteral("C1")));

    // Saving and touching go by name, so B1 learns only that the name is taken. Deleting and
    // storing content go by id and say that the scheme belongs to another post.
    EXPECT_EQ(refusal([&] { SaveReportScheme(db(), QStringLiteral("我的"), kPublicScheme, false, QStringLiteral("B1"), today()); }),
              kSchemeNameTaken);
    EXPECT_EQ(refusal([&] { TouchScheme(db(), QStringLiteral("我的"), QStringLiteral("B1"), today()); }), kSchemeNameTaken);
    EXPECT_EQ(refusal([&] { DeleteScheme(db(), mine, QStringLiteral("B1")); }), kSchemeOfAnotherPost);
    EXPECT_EQ(refusal([&] { StoreSchemeContent(db(), mine, {{QStringLiteral("工号")}, {}, {}}, QStringLiteral("B1"), today(), false, LoadSchemeContent(db(), mine).value_or(SchemeContent{})); }),
              kSchemeOfAnotherPost);
    // After four refusals the owner is unchanged.
    EXPECT_EQ(FindSchemeById(db(), mine)->post, QStringLiteral("A1"));

    // A public scheme saved as public keeps its owner field; a new name is added.
    SaveReportScheme(db(), QStringLiteral("公用的"), kPublicScheme, false, QStringLiteral("B1"), today());
    // A public scheme has no owning post, and a save by B1 must not make B1 its owner. The new
    // personal scheme below does take B1.
    EXPECT_EQ(FindSchemeById(db(), shared)->post, QString());
    SaveReportScheme(db(), QStringLiteral("新的"), kPersonalScheme, false, QStringLiteral("B1"), today());
    EXPECT_EQ(FindSchemeByName(db(), QStringLiteral("新的"))->post, QStringLiteral("B1"));
    EXPECT_TRUE(TouchScheme(db(), QStringLiteral("查询的"), QStringLiteral("B1"), today()));
    // The result says whether a scheme of that name was there to update; an unknown name gives
    // false and isn't added.
    EXPECT_FALSE(TouchScheme(db(), QStringLiteral("没有的"), QStringLiteral("B1"), today()));
}

// A save carries the state the user had on screen. If the stored state is no longer the same,
// another workstation has saved in between and the save is refused. Each case opens once for two
// workstations and then lets both save.
TEST_F(Schemes, SavesOverAnotherWorkstationsSaveAreRefused)
{
    const qint64 id = AddScheme(db(), QStringLiteral("共用方案"), QStringLiteral("A1"), today(), kPublicScheme);
    int openings = 0;
    // Each opening gives two new texts, such as 甲1 and 乙1 and then 甲2 and 乙2. No save repeats what
    // is stored or what the other side writes, so the stored text tells whose save stood.
    const auto names = [&] {
        ++openings;
        return std::array<QString, 2>{QStringLiteral("甲%1").arg(openings), QStringLiteral("乙%1").arg(openings)};
    };
    // Each case has a name, a step that opens the form and returns the save with the two results
    // it can leave, a reader for the stored state, and the message expected for the side that
    // comes second.
    expectSavesOverAnotherRefused(
        {{"content",
          [&] {
              const SchemeContent shown = LoadSchemeContent(db(), id).value_or(SchemeContent{});
              const auto n = names();
              // The save runs later than this step, so it captures by value. A reference to shown
              // or n would be dangling by then.
              return OpenedSave{[=](Database& on, int ws) {
                                    StoreSchemeContent(on, id, {{n[size_t(ws)]}, {}, {}}, QStringLiteral("A1"), today(), true, shown);
                                },
                                n};
          },
          [&] { return LoadSchemeContent(db(), id)->columns.join(u','); }, kSchemeChangedMessage},
         {"scope and default start",
          [&] {
              const std::optional<SchemeEntry> shown = FindSchemeById(db(), id);
              // Each workstation writes a scope or a flag the other does not: 公用 with the flag flipped, or 个人.
              const bool flag = !shown->defaultStart;
              return OpenedSave{[=](Database& on, int ws) {
                                    SaveReportScheme(on, QStringLiteral("共用方案"), ws == 0 ? kPublicScheme : kPersonalScheme,
                                                     flag, QStringLiteral("A1"), today(), shown);
                                },
                                {kPublicScheme + QChar(flag ? u'1' : u'0'), kPersonalScheme + QChar(flag ? u'1' : u'0')}};
          },
          [&] {
              const SchemeEntry e = *FindSchemeById(db(), id);
              return e.userType + QChar(e.defaultStart ? u'1' : u'0');
          },
          kSchemeChangedMessage},
         {"delete from the list",
          [&] {
              // An earlier opening may have ended with the delete. The row is put back under the
              // same id, because the captured id is used in both the save and the reader.
              if (!FindSchemeById(db(), id))
                  db().exec(QStringLiteral("INSERT INTO 自定义报表信息 (ID, 报表名称, 用户类型) VALUES (?, ?, ?)"),
                            {id, QStringLiteral("共用方案"), kPublicScheme});
              const std::optional<SchemeEntry> listed = FindSchemeById(db(), id);
              const bool flag = !listed->defaultStart;
              // One workstation flips the default start, the other deletes the scheme as listed.
              return OpenedSave{[=](Database& on, int ws) {
                                    // Both sides hold the same listed state, so the one that comes
                                    // second finds it changed or gone. The reader returns 无 when
                                    // the scheme no longer exists, which is the result expected of
                                    // the delete.
                                    if (ws == 0)
                                        SaveReportScheme(on, QStringLiteral("共用方案"), kPublicScheme, flag, QStringLiteral("A1"),
                                                         today(), listed);
                                    else
                                        DeleteScheme(on, id, QStringLiteral("A1"), listed);
                                },
                                {kPublicScheme + QChar(flag ? u'1' : u'0'), QStringLiteral("无")}};
          },
          [&] {
              const std::optional<SchemeEntry> e = FindSchemeById(db(), id);
              return e ? e->userType + QChar(e->defaultStart ? u'1' : u'0') : QStringLiteral("无");
          },
          kSchemeChangedMessage}});

    // The staff query's re-save of a scheme another workstation changed since it was listed.
    SaveReportScheme(db(), QStringLiteral("共用方案"), kPublicScheme, false, QStringLiteral("A1"), today());
    // This copy is out of date after the next line, which makes the scheme personal. The re-save
    // with it is refused, while the same call with a freshly read copy goes through.
    const std::optional<SchemeEntry> listed = FindSchemeByName(db(), QStringLiteral("共用方案"));
    SaveReportScheme(db(), QStringLiteral("共用方案"), kPersonalScheme, false, QStringLiteral("A1"), today(), listed);
    EXPECT_EQ(refusal([&] { TouchScheme(db(), QStringLiteral("共用方案"), QStringLiteral("A1"), today(), listed); }),
              kSchemeChangedMessage);
    EXPECT_TRUE(TouchScheme(db(), QStringLiteral("共用方案"), QStringLiteral("A1"), today(),
                            FindSchemeByName(db(), QStringLiteral("共用方案"))));

    // Deleted by another workstation since it was listed, and then added again under its name: the re-save
    // is refused both times and writes nothing (no scheme comes back, the new one keeps its date).
    const std::optional<SchemeEntry> gone = FindSchemeByName(db(), QStringLiteral("共用方案"));
    // The second connection plays the other workstation, so the delete and the new scheme reach
    // this one only through the database.
    const std::unique_ptr<Database> other = openSecondConnection();
    DeleteScheme(*other, gone->id, QStringLiteral("A1"), gone);
    EXPECT_EQ(refusal([&] { TouchScheme(db(), QStringLiteral("共用方案"), QStringLiteral("A1"), today(), gone); }),
              kSchemeChangedMessage);
    EXPECT_FALSE(FindSchemeByName(db(), QStringLiteral("共用方案")));
    const qint64 again = AddScheme(*other, QStringLiteral("共用方案"), QStringLiteral("B1"), today().addDays(-3));
    // The new scheme has the old name but another id, so it isn't the one that was listed. Finding
    // it by name alone would put A1's save over B1's scheme.
    EXPECT_EQ(refusal([&] { TouchScheme(db(), QStringLiteral("共用方案"), QStringLiteral("A1"), today(), gone); }),
              kSchemeChangedMessage);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT PositionNo FROM 自定义报表信息 WHERE ID = ?"), {again}).toString(), QStringLiteral("B1"));
}

// On the server, the staff query's re-save of a listed scheme started together with another workstation's
// change or delete of it, 20 rounds each; rows counted after each round. The re-save writes only the date
// and the saver, which the other does not compare: both stand when the re-save went first, and the re-save
// is refused when it comes after; never a re-save over the change, never a scheme back.
TEST_F(Schemes, ReSaveRacesAChangeAndADeleteOfTheScheme)
{
    if (db().engine() != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "two workstations at once need the server";
    for (const bool deletes : {false, true}) {
        SCOPED_TRACE(deletes ? "delete" : "change");
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(round);
            // Each round starts from an empty table, which frees the name and keeps the row count
            // below to this round's scheme.
            db().exec(QStringLiteral("DELETE FROM 自定义报表信息"));
            const qint64 id = AddScheme(db(), QStringLiteral("共用方案"), QStringLiteral("A1"), today(), kPublicScheme);
            const std::optional<SchemeEntry> listed = FindSchemeById(db(), id);
            // Workstation 1 does the re-save and workstation 0 the change or the delete. Both
            // compare with the same listed state, so only their order decides what happens.
            const auto refusals = onTwoWorkstations([&](Database& on, int ws) {
                if (ws == 1)
                    TouchScheme(on, QStringLiteral("共用方案"), QStringLiteral("B1"), today(), listed);
                else if (deletes)
                    DeleteScheme(on, id, QStringLiteral("A1"), listed);
                else
                    SaveReportScheme(on, QStringLiteral("共用方案"), kPublicScheme, true, QStringLiteral("A1"), today(), listed);
            });
            // Workstation 0 must win in either order. If the re-save went first, it changed only
            // the date and the saver, which this comparison ignores.
            EXPECT_TRUE(refusals[0].isEmpty()) << refusals[0].toStdString();
            // Both results are allowed here, as the order isn't fixed. A refusal must carry this
            // one message, so a database error from the collision would fail the test.
            if (!refusals[1].isEmpty()) {
                EXPECT_EQ(refusals[1], kSchemeChangedMessage);
            }
            const int rows = db().scalar(QStringLiteral("SELECT COUNT(*) FROM 自定义报表信息 WHERE 报表名称 = ?"),
                                         {QStringLiteral("共用方案")}).toInt();
            EXPECT_EQ(rows, deletes ? 0 : 1);
            if (!deletes && rows == 1) {
                EXPECT_TRUE(FindSchemeById(db(), id)->defaultStart);
                // The saver is A1 in both orders: a re-save by B1 that went first is overwritten
                // by the change, and one that came later is refused. B1 here would mean that it
                // was written over the change.
                EXPECT_EQ(db().scalar(QStringLiteral("SELECT PositionNo FROM 自定义报表信息 WHERE ID = ?"), {id}).toString(),
                          QStringLiteral("A1"));
            }
        }
    }
}

class CustomReport : public QueryTest {};

// Starts with the widest listing and narrows the same request step by step: by kind of post, by
// conditions, by scope, and last by columns.
TEST_F(CustomReport, ListsTheSchemeColumnsWithinTheScopeAndNarrowsThem)
{
    post(QStringLiteral("P6"), QStringLiteral("D2"));
    hold(QStringLiteral("E1"), QStringLiteral("P6"), false, QDate(2021, 1, 1));  // a part-time post
    ReportRequest r;
    r.columns = {QStringLiteral("姓名"), QStringLiteral("政审"), QStringLiteral("没有的列"), QStringLiteral("职能部门名称")};
    r.scope = ReportScope::Company();
    r.byDepartment = true;
    ReportListing all = RunCustomReport(db(), r);
    EXPECT_EQ(all.headers, (QStringList{QStringLiteral("姓名"), QStringLiteral("政审"), QStringLiteral("职能部门名称")}));
    // A scheme can hold a column name the catalogue doesn't know. It is left out and reported in
    // skipped, while the other columns are listed in their order.
    EXPECT_EQ(all.skipped, QStringList{QStringLiteral("没有的列")});
    EXPECT_EQ(all.rows.size(), 7u);  // every holding, ended ones too
    // Each row has one cell more than there are headers: the staff number comes last, which the
    // checks below use to tell whose row it is. 政审 reads 是 or 否 here, where the staff query shows
    // 有 or 无.
    EXPECT_EQ(all.rows[0], (QStringList{QStringLiteral("员工E1"), QStringLiteral("是"), QStringLiteral("人事部"), QStringLiteral("E1")}));

    r.mainPostsOnly = true;
    r.currentPostsOnly = true;
    // Ended holdings and E1's part-time post drop out, which leaves one row for each of the four
    // current employees.
    EXPECT_EQ(RunCustomReport(db(), r).rows.size(), 4u);
    r.conditions = {MakeReportCondition(QStringLiteral("政审"), QueryOp::Equal, QStringLiteral("否"))};
    ReportListing no = RunCustomReport(db(), r);
    ASSERT_EQ(no.rows.size(), 1u);
    EXPECT_EQ(no.rows[0].last(), QStringLiteral("E2"));
    // The percent sign is searched for as a character. As a wildcard it would have matched 员工E2,
    // the one row left from the condition before.
    r.conditions.push_back(MakeReportCondition(QStringLiteral("姓名"), QueryOp::Contains, QStringLiteral("E%")));
    EXPECT_TRUE(RunCustomReport(db(), r).rows.empty());
    // The value for 政审 must match exactly, so even a leading space is refused. It isn't trimmed.
    EXPECT_FALSE(refusal([] { MakeReportCondition(QStringLiteral("政审"), QueryOp::Equal, QStringLiteral(" 是")); }).isEmpty());
    EXPECT_FALSE(refusal([] { MakeReportCondition(QStringLiteral("入职日期"), QueryOp::Less, QStringLiteral("明天")); }).isEmpty());

    r.conditions.clear();
    r.scope = ReportScope::Departments({QStringLiteral("D3")});
    EXPECT_EQ(RunCustomReport(db(), r).rows.size(), 1u);
    // One unknown column among others is skipped, but when no known column remains there is
    // nothing to list and the run is refused.
    r.columns = {QStringLiteral("没有的列")};
    EXPECT_FALSE(refusal([&] { RunCustomReport(db(), r); }).isEmpty());
}

// Conditions are kept as one text in the table, so writing and reading it must fit together. The
// exact text is checked as well as the way back, since a change made in both directions at once
// would still break what is already stored.
TEST_F(CustomReport, ConditionTextKeepsItsStoredFormat)
{
    // 工号 has no condition and leaves no trace in the text. The other two are joined with AND, and
    // the space at the start belongs to the format.
    const std::vector<std::pair<QString, QString>> chosen{
        {QStringLiteral("工号"), QString()}, {QStringLiteral("年休假天数"), QStringLiteral(">10")}, {QStringLiteral("身高"), QStringLiteral(">=170")}};
    const QString text = ReportConditionText(chosen);
    EXPECT_EQ(text, QStringLiteral(" 年休假天数 >10 AND 身高 >=170"));
    const auto back = ParseReportConditionText(text);
    ASSERT_EQ(back.size(), 2u);
    // The parts come back without the leading space, and the operator stays with its value as one
    // text, >10 and >=170.
    EXPECT_EQ(back[0], (std::pair<QString, QString>{QStringLiteral("年休假天数"), QStringLiteral(">10")}));
    EXPECT_EQ(back[1], (std::pair<QString, QString>{QStringLiteral("身高"), QStringLiteral(">=170")}));
    EXPECT_EQ(ReportCatalogueNames().size(), 70);
}

} // namespace
