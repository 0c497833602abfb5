/*
 * Builds the small company on which the bonus tests run and gives them short ways to create, fill,
 * submit and inspect a form. SetUp fixes the clock, writes the master data and installs a rule
 * book and accounts held in memory; TearDown puts the payment source back. A test then goes
 * through NewForm, AddStandardLines and Submit in that order, since a form without lines can't be
 * submitted. State and Value read the database afresh, so they show what was stored and not what a
 * call returned.
 */
#include "BonusFixture.h"

#include "platform/Connections.h"

using namespace Bonus;

void BonusTest::SetUp()
{
    DbTest::SetUp();
    // The screens number and date their forms from the program's clock: the same day as direct calls.
    SetClockForTests(QDateTime(Today(), QTime(9, 0)));
    auto& d = db();
    for (auto [code, name, pos] : {std::tuple{"D1", "财务部", 1}, std::tuple{"D2", "销售部", 2}})
        d.exec("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 显示协调位置) VALUES (?, ?, ?)", {code, name, pos});
    d.exec("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES ('C1', '管理'), ('C2', '生产')");
    int serial = 0;
    // The last value is the post's present holder. A2 has none, and its empty string is turned
    // into NULL on insertion.
    for (auto [post, name, dept, category, holder] :
         {std::tuple{"P1", "会计", "D1", "C1", "E1"}, std::tuple{"P2", "出纳", "D1", "C2", "E2"},
          std::tuple{"P3", "经理", "D2", "C1", "E3"}, std::tuple{"A1", "总监", "D2", "C1", "E3"},
          std::tuple{"A2", "主任", "D1", "C1", ""},
          std::tuple{"P4", "助理", "D1", "C2", "E1"}})
        d.exec("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, 工号) VALUES (?, ?, ?, ?, ?, ?)",
               {post, ++serial, name, dept, category, QString(holder).isEmpty() ? QVariant() : QVariant(holder)});
    for (auto [staff, name, category] : {std::tuple{"E1", "张三", "正式工"}, std::tuple{"E2", "李四", "临时工"},
                                         std::tuple{"E3", "王五", "正式工"}, std::tuple{"E4", "赵六", "正式工"}})
        d.exec("INSERT INTO 员工档案 (工号, 姓名, 员工类别) VALUES (?, ?, ?)", {staff, name, category});
    // The flags are main post and left. E4 left P1 on 1 January 2025, over a year before Today(),
    // so P1 has a former holder beside the present one, E1.
    for (auto [post, staff, main, left] :
         {std::tuple{"P1", "E1", 1, false}, std::tuple{"P4", "E1", 0, false}, std::tuple{"P2", "E2", 1, false},
          std::tuple{"P3", "E3", 1, false}, std::tuple{"A1", "E3", 0, false}, std::tuple{"P1", "E4", 1, true}})
        d.exec("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期, 离岗日期) VALUES (?, ?, ?, ?, ?)",
               {post, staff, main, QDate(2020, 1, 1), left ? QVariant(QDate(2025, 1, 1)) : QVariant()});
    d.exec("INSERT INTO 工资分类 (分类编号, 分类名称, 奖金类) VALUES ('B', '奖金', 1), ('N', '工资', 0)");
    d.exec("INSERT INTO 工资项目 (项目编号, 项目名称, 分类编号) VALUES ('B01', '季度奖', 'B'), ('B02', '补贴', 'B'), "
           "('N01', '基本工资', 'N')");
    d.exec("INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号, 预算) VALUES ('55', '管理费用', NULL, 1), "
           "('5501', '奖金', '55', 1), ('66', '往来', NULL, 0)");
    // Stand-ins for the payment subsystem's rule book and chart of accounts: a rule for 正式工 on a post of
    // category C1, another for any 临时工.
    SubjectSource source;
    // The lookup notes each question in the fixture's list through this, so it must not stay
    // installed once the fixture is gone.
    source.loadRuleBook = [this](Database&) -> SubjectLookup {
        return [this](const QString& item, const QString& staff, const QString& post) {
            ruleBookQuestions << item + u'|' + staff + u'|' + post;
            // E1 on P1 gives S-BOTH, but on P4, a C2 post, 未设置. E2 gives S-STAFF on whatever post.
            if (staff == "正式工" && post == "C1")
                return QStringLiteral("S-BOTH");
            return staff == "临时工" ? QStringLiteral("S-STAFF") : QStringLiteral("未设置");
        };
    };
    source.loadAccounts = [](Database&) {
        // The last number is the parent's place in this list: 5501 points to entry 0, which is 55,
        // and -1 marks a top account. Codes and budget flags repeat the rows of 财务科目 above and
        // must change with them.
        return std::vector<AccountEntry>{{"55", "管理费用", true, -1}, {"5501", "奖金", true, 0}, {"66", "往来", false, -1}};
    };
    SetSubjectSource(source);
}

void BonusTest::TearDown()
{
    // Replaces the source whose lookup points into this fixture.
    SetSubjectSource(PaymentSubjectSource());
    DbTest::TearDown();
}

Approver BonusTest::ApproverOf(const QString& post, const QString& name)
{
    // Repeats the departments given to the posts in SetUp, so a new post has to be entered in
    // both. A post missing here gets an empty department.
    static const QMap<QString, QString> deptOf{{"P1", "D1"}, {"P2", "D1"}, {"P3", "D2"}, {"A1", "D2"}, {"A2", "D1"}, {"P4", "D1"}};
    return {deptOf.value(post), post, name};
}

SavedForm BonusTest::NewForm(const QString& title, const QString& taxMethod, BudgetChoice budget, const QString& account)
{
    HeaderFields f;
    f.title = title;
    f.item = "B01";
    f.taxMethod = taxMethod;
    f.budget = budget;
    f.budgetAccount = account;
    return CreateForm(db(), f, "D1", "制单员", Today());
}

void BonusTest::AddStandardLines(const QString& number)
{
    // Taken from the form so that the lines get the tax flags of its own method, also when the
    // test chose another or none.
    const QString method = Value("SELECT 计税方式 FROM 奖金单 WHERE 编号 = ?", {number}).toString();
    // Id 0 marks a new line. The amounts add up to 350.5, which the totals test relies on. The
    // lines are read just before the save, so it isn't refused as out of date.
    SaveLines(db(), number, LinesOf(db(), number), "B01", method,
              {{0, "D1", "P1", "E1", true, 100}, {0, "D1", "P4", "E1", false, 50.5}, {0, "D1", "P2", "E2", true, 200}},
              {});
}

void BonusTest::Submit(const QString& number, const QStringList& posts)
{
    // The order of the posts is the order of the steps.
    std::vector<RouteStep> route;
    for (const QString& p : posts)
        route.push_back({ApproverOf(p).dept, p});
    SubmitForm(db(), number, route, Today());
}

QString BonusTest::State(const QString& number)
{
    const auto r = db().row("SELECT 提交日期, 审批日期, 同意, 退回, 发放日期 FROM 奖金单 WHERE 编号 = ?", {number});
    // The state is worked out from the dates and flags of the header. A number without a form
    // gives an empty string, which matches none of the captions.
    return r ? StateCaption(StateOfRow(*r)) : QString();
}

QVariant BonusTest::Value(const QString& sql, const SqlParams& params)
{
    return db().scalar(sql, params);
}
