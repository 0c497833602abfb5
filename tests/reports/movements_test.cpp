// Movements of post holdings per department, and the names behind them.
#include "ReportsFixture.h"

#include "reports/StaffMovements.h"

namespace {

class Movements : public ReportsTest {
protected:
    static QDate S() { return QDate(2026, 1, 1); }
    static QDate E() { return QDate(2026, 1, 31); }

    void SetUp() override
    {
        ReportsTest::SetUp();
        dept(QStringLiteral("D1"), {}, {}, 10);
        dept(QStringLiteral("D2"));
        dept(QStringLiteral("D3"), QStringLiteral("D2"));
        dept(QStringLiteral("D4"));
        // D1: one holding per boundary case, each its own post and employee.
        const struct {
            const char* staff;
            QDate start, end;
            QDate leftCompany;
        } cases[] = {
            {"H1", S(), {}, {}},                                 // begun on S: initial, added, current
            {"H2", QDate(2025, 6, 1), S(), {}},                  // ended on S: left only
            {"H3", QDate(2025, 6, 1), E(), QDate(2026, 1, 31)},  // ended on E: initial and left
            {"H4", E(), {}, {}},                                 // begun on E: added and current
            {"H5", QDate(2025, 1, 1), {}, {}},                   // before and after: initial and current
            {"H6", QDate(2026, 2, 1), {}, {}},                   // after the range: nowhere
        };
        int n = 0;
        for (const auto& c : cases) {
            const QString post = QStringLiteral("P%1").arg(++n);
            this->post(post, QStringLiteral("D1"));
            QVariantMap fields{{QStringLiteral("身份证号码"), QStringLiteral("ID") + QString::fromLatin1(c.staff)},
                               {QStringLiteral("入职日期"), QDate(2025, 1, 1)}};
            if (c.leftCompany.isValid())
                fields.insert(QStringLiteral("离职日期"), c.leftCompany);
            employee(QString::fromLatin1(c.staff), fields);
            hold(QString::fromLatin1(c.staff), post, true, c.start, c.end);
        }
        // D2: one employee on two posts; D3 below it has a holding of its own.
        post(QStringLiteral("Q1"), QStringLiteral("D2"));
        post(QStringLiteral("Q2"), QStringLiteral("D2"));
        post(QStringLiteral("Q3"), QStringLiteral("D3"));
        employee(QStringLiteral("K1"));
        employee(QStringLiteral("K2"));
        hold(QStringLiteral("K1"), QStringLiteral("Q1"), true, QDate(2025, 1, 1));
        hold(QStringLiteral("K1"), QStringLiteral("Q2"), false, QDate(2025, 1, 1));
        hold(QStringLiteral("K2"), QStringLiteral("Q3"), true, QDate(2025, 1, 1));
    }
};

TEST_F(Movements, CountBeginningsAndEndsOnTheRangesBoundaries)
{
    // A short list is bound, a long one (codes of no department around the same three) is not: one result.
    const QStringList shortList{QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("D4"), QStringLiteral("NO")};
    QStringList longList;
    for (int i = 0; i < 200; ++i)
        longList << QStringLiteral("NO%1").arg(i);
    longList.insert(50, QStringLiteral("D1"));
    longList.insert(120, QStringLiteral("D2"));
    longList << QStringLiteral("D4") << QStringLiteral("D1");
    for (const QStringList& codes : {shortList, longList}) {
        SCOPED_TRACE(codes.size());
        const std::vector<MovementLine> lines = CountMovements(db(), codes, S(), E());
        ASSERT_EQ(lines.size(), 3u);
        const struct {
            const char* code;
            const char* quota;
            const char* initial;
            const char* added;
            const char* left;
            const char* current;
        } expected[] = {
            {"D1", "10", "3", "2", "2", "3"},  // initial H1 H3 H5, added H1 H4, left H2 H3, current H1 H4 H5
            {"D2", "", "2", "", "", "2"},      // two posts of one employee count twice; D3's holding is not D2's
            {"D4", "", "", "", "", ""},        // no holding, no quota: empty cells
        };
        for (int i = 0; i < 3; ++i) {
            const MovementLine& l = lines[static_cast<size_t>(i)];
            EXPECT_EQ(l.deptCode, QString::fromLatin1(expected[i].code));
            EXPECT_EQ(l.quota, QString::fromLatin1(expected[i].quota)) << expected[i].code;
            EXPECT_EQ(l.initial, QString::fromLatin1(expected[i].initial)) << expected[i].code;
            EXPECT_EQ(l.added, QString::fromLatin1(expected[i].added)) << expected[i].code;
            EXPECT_EQ(l.left, QString::fromLatin1(expected[i].left)) << expected[i].code;
            EXPECT_EQ(l.current, QString::fromLatin1(expected[i].current)) << expected[i].code;
        }
        EXPECT_EQ(lines[0].deptName, QStringLiteral("部门D1"));
    }
}

TEST_F(Movements, ListTheNewcomersAndLeaversOfOneDepartment)
{
    const std::vector<QStringList> added = NewStaffList(db(), QStringLiteral("D1"), S(), E());
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0], (QStringList{QStringLiteral("H1"), QStringLiteral("员工H1"), QStringLiteral("IDH1"), QStringLiteral("2025-01-01"),
                                     QString(), QString(), QStringLiteral("岗位P1")}));
    EXPECT_EQ(added[1][0], QStringLiteral("H4"));

    const std::vector<QStringList> left = LeftStaffList(db(), QStringLiteral("D1"), S(), E());
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], (QStringList{QStringLiteral("H2"), QStringLiteral("员工H2"), QStringLiteral("IDH2"), QStringLiteral("离岗"),
                                    QStringLiteral("2026-01-01"), QString()}));
    EXPECT_EQ(left[1][3], QStringLiteral("离岗离职"));
    EXPECT_EQ(left[1][5], QStringLiteral("2026-01-31"));
}

TEST_F(Movements, AStartAfterTheEndCountsNothingInBetween)
{
    const std::vector<MovementLine> lines = CountMovements(db(), {QStringLiteral("D1")}, E(), S());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].added, QString());
    EXPECT_EQ(lines[0].left, QString());
    EXPECT_TRUE(NewStaffList(db(), QStringLiteral("D1"), E(), S()).empty());
}

} // namespace
