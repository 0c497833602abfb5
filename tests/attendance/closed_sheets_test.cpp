// Which submitted or approved sheets a change of an employee's days reaches.
#include "capture_fixture.h"

#include "attendance/ClosedSheets.h"

namespace {

// 甲 is a member of unit A to 10 March and of unit B from the 11th. A's March sheet is approved, B's
// March sheet submitted, A's February sheet refused.
class ClosedSheetsTest : public CaptureTest {
protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        staff(QStringLiteral("001"), QStringLiteral("甲"));
        a = unit(QStringLiteral("A"), QStringLiteral("D1"));
        b = unit(QStringLiteral("B"), QStringLiteral("D2"));
        memberA = row(a, QStringLiteral("PA"), QDate(2024, 1, 1), QDate(2024, 3, 10));
        memberB = row(b, QStringLiteral("PB"), QDate(2024, 3, 11), {});
        const QDateTime on(QDate(2024, 4, 2), QTime(9, 0));
        sheet("24030001", a, "202403", "PA", on, on, 1);
        sheet("24030002", b, "202403", "PB", on, {}, {});
        sheet("24020001", a, "202402", "PA", on, on, 0);
    }
    qint64 row(qint64 unitId, const QString& post, const QDate& start, const QVariant& end)
    {
        return db().insert(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期, 终止日期) "
                                          "VALUES (?, 'D1', ?, '001', '主要岗位', ?, ?)"),
                           {unitId, post, start, end}, QStringLiteral("ID"));
    }
    void sheet(const char* number, qint64 unitId, const char* month, const char* post, const QVariant& submitted,
               const QVariant& decided, const QVariant& passed)
    {
        db().exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤年月, 提交日期, 审批日期, 审批通过, 流水号, 按小时) "
                                 "VALUES (?, ?, ?, ?, ?, ?, 1, 0)"),
                  {QString::fromLatin1(number), unitId, QString::fromLatin1(month), submitted, decided, passed});
        db().exec(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 岗位编号) VALUES (?, '001', ?)"),
                  {QString::fromLatin1(number), QString::fromLatin1(post)});
    }
    qint64 a = 0, b = 0, memberA = 0, memberB = 0;
};

TEST_F(ClosedSheetsTest, ASheetIsNamedOnlyWhenItHoldsADayOfTheChange)
{
    const QString sheetA = QStringLiteral("24030001（A组 202403）");
    const QString sheetB = QStringLiteral("24030002（B组 202403）");
    struct Case {
        const char* what;
        QDate from;
        QStringList sheets;
    };
    for (const Case& c : {Case{"from February: the refused sheet is open", QDate(2024, 2, 1), {sheetA, sheetB}},
                          Case{"from the 5th", QDate(2024, 3, 5), {sheetA, sheetB}},
                          Case{"from the 11th: B's days only", QDate(2024, 3, 11), {sheetB}},
                          Case{"from April", QDate(2024, 4, 1), {}}}) {
        SCOPED_TRACE(c.what);
        const ClosedDays closed = ClosedDaysFrom(db(), QStringLiteral("001"), c.from);
        EXPECT_EQ(closed.sheets, c.sheets);
        EXPECT_EQ(closed.any(), !c.sheets.isEmpty());
    }
    // A membership row reaches the sheets of its own days.
    EXPECT_EQ(MembershipClosedDays(db(), {memberA}).sheets, QStringList{sheetA});
    EXPECT_EQ(MembershipClosedDays(db(), {memberB}).sheets, QStringList{sheetB});
    EXPECT_TRUE(MembershipClosedDays(db(), {memberA}, QDate(2024, 3, 11)).sheets.isEmpty()) << "ended on the 10th";
    const ClosedDays both = MembershipClosedDays(db(), {memberA, memberB});
    EXPECT_EQ(both.sheets, (QStringList{sheetA, sheetB}));
    EXPECT_EQ(both.from, QDate(2024, 1, 1));
    EXPECT_EQ(ClosedDaysQuestion(ClosedDaysFrom(db(), QStringLiteral("001"), QDate(2024, 3, 11))),
              QStringLiteral("员工001自2024-03-11起的考勤已在已提交或已审批的考勤表中：24030002（B组 202403）。\n"
                             "继续则须将这些考勤表审批退回（不同意）后重新进行考勤数据匹配。\n\n是否继续？"));
}

} // namespace
