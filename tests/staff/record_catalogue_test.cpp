// The column catalogue of 员工档案: load and save rules, and its agreement with the two tables.
#include "record_fixture.h"

#include "staff/record_catalogue.h"
#include "staff/record_saves.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace StaffRecord;

namespace {

// A row names a column, a kind of save, the value the page shows and the result expected of
// StoredValue(). The optional around the variant keeps two outcomes apart: one that holds kNull
// means the save goes through and writes Null, an empty one means the input is turned down.
struct SaveCase {
    const char* column;
    SaveKind kind;
    QVariant shown;
    std::optional<QVariant> stored;  // nullopt: refused
};

const QVariant kNull;

class CatalogueSave : public ::testing::TestWithParam<SaveCase> {};

TEST_P(CatalogueSave, StoresWhatTheRuleSays)
{
    const SaveCase& c = GetParam();
    const Column* column = FindColumn(QString::fromUtf8(c.column));
    ASSERT_NE(column, nullptr) << c.column;
    const std::optional<QVariant> stored = StoredValue(*column, column->rule(c.kind), c.shown);
    // This has to be an ASSERT: c.stored is dereferenced below whenever stored has a value, which
    // is valid because both sides agree from here on.
    ASSERT_EQ(stored.has_value(), c.stored.has_value()) << c.column << " " << c.shown.toString().toStdString();
    if (stored) {
        // Nullness is compared on its own, since an empty text and Null are different results:
        // 员工类别 staged from "" must give a text that is not null, 证件名 edited from "" must give
        // Null.
        EXPECT_EQ(stored->isNull(), c.stored->isNull()) << c.column << " " << c.shown.toString().toStdString();
        EXPECT_EQ(*stored, *c.stored) << c.column << " " << c.shown.toString().toStdString();
    }
}

// fromUtf8("") gives an empty string that is not null, so s("") and kNull stay distinguishable in
// the table.
QVariant s(const char* text)
{
    return QVariant(QString::fromUtf8(text));
}

// Several columns come up under more than one kind of save, because their rule depends on the
// kind. The whole text has to be a number or a date: 12abc is refused rather than read as 12, and
// 2024-02-30 is refused because February 2024 ends on the 29th.
INSTANTIATE_TEST_SUITE_P(
    Rules, CatalogueSave,
    ::testing::Values(
        // Names: a new record drops every blank, the other saves keep the text as typed.
        SaveCase{"姓名", SaveKind::New, s(" 张 三 "), s("张三")},
        SaveCase{"姓名", SaveKind::Edit, s(" 张 三 "), s(" 张 三 ")},
        SaveCase{"姓名", SaveKind::New, s("   "), kNull},
        // Empty as Null: blanks are kept, the empty text is Null.
        SaveCase{"英文名", SaveKind::Edit, s("  "), s("  ")},
        SaveCase{"英文名", SaveKind::Staged, s(""), kNull},
        // Trimmed, empty as Null.
        SaveCase{"民族", SaveKind::New, s("  汉族 "), s("汉族")},
        SaveCase{"民族", SaveKind::Staged, s("   "), kNull},
        SaveCase{"备注", SaveKind::Edit, s(" 好 "), s("好")},
        SaveCase{"备注", SaveKind::New, s(""), kNull},
        // The category is never Null.
        SaveCase{"员工类别", SaveKind::Edit, s(" 正式工 "), s("正式工")},
        SaveCase{"员工类别", SaveKind::Staged, s(""), s("")},
        // The document kind: the new record keeps an empty text, the others store Null.
        SaveCase{"证件名", SaveKind::New, s(""), s("")},
        SaveCase{"证件名", SaveKind::Edit, s(""), kNull},
        SaveCase{"证件名", SaveKind::Staged, s("护照"), s("护照")},
        // Emergency contact: trimmed by the new record and the staged copy, as typed in place.
        SaveCase{"紧急联系人", SaveKind::New, s("   "), kNull},
        SaveCase{"紧急联系人", SaveKind::Edit, s("   "), s("   ")},
        SaveCase{"紧急联系人", SaveKind::Staged, s(" 李四 "), s("李四")},
        // Numbers: an empty base stores 0 directly and Null when staged; text that is no number is refused.
        SaveCase{"公积金基数", SaveKind::New, s(""), QVariant(0.0)},
        SaveCase{"公积金基数", SaveKind::Edit, s("12.5"), QVariant(12.5)},
        SaveCase{"公积金基数", SaveKind::Staged, s(""), kNull},
        SaveCase{"公积金基数", SaveKind::Edit, s("12abc"), std::nullopt},
        SaveCase{"划账金额", SaveKind::New, s("abc"), std::nullopt},
        SaveCase{"岗位薪金", SaveKind::Edit, s(" 3500 "), QVariant(3500.0)},
        // Dates are parsed; a text that is no date is refused.
        SaveCase{"出生日期", SaveKind::Edit, s("1990-3-7"), QVariant(QDate(1990, 3, 7))},
        SaveCase{"出生日期", SaveKind::New, s(""), kNull},
        SaveCase{"入职日期", SaveKind::Staged, s("2024-02-30"), std::nullopt},
        // Sex: never "女" for want of a choice.
        SaveCase{"性别", SaveKind::Edit, s("男"), s("男")},
        SaveCase{"性别", SaveKind::New, s(""), kNull},
        // Check states: a greyed box stores 2, 培训协议 only counts a checked box.
        SaveCase{"政审", SaveKind::Edit, QVariant(2), QVariant(2)},
        SaveCase{"外籍", SaveKind::Staged, QVariant(1), QVariant(1)},
        SaveCase{"培训协议", SaveKind::Edit, QVariant(1), QVariant(1)},
        SaveCase{"培训协议", SaveKind::Edit, QVariant(2), QVariant(0)},
        // Staff number: blanks removed on a new record.
        SaveCase{"工号", SaveKind::New, s(" A 1 "), s("A1")}));

TEST(CatalogueRules, WhatEachSaveWrites)
{
    const auto writes = [](const char* column, SaveKind kind) {
        return FindColumn(QString::fromUtf8(column))->rule(kind) != SaveRule::NotWritten;
    };
    // The number is set once; the card is issued by its own screen once the record exists.
    EXPECT_TRUE(writes("工号", SaveKind::New));
    EXPECT_FALSE(writes("工号", SaveKind::Edit));
    // writes() is true for any rule but NotWritten, LoadedKey included, so the exact rule is
    // compared here.
    EXPECT_EQ(FindColumn(QStringLiteral("工号"))->rule(SaveKind::Staged), SaveRule::LoadedKey);
    EXPECT_TRUE(writes("员工卡号", SaveKind::New));
    EXPECT_FALSE(writes("员工卡号", SaveKind::Edit));
    EXPECT_FALSE(writes("岗位编号", SaveKind::Edit));
    EXPECT_TRUE(writes("岗位编号", SaveKind::Staged));
    for (const char* leaving : {"离职日期", "离职类别", "离职原因"})
        for (SaveKind kind : {SaveKind::New, SaveKind::Edit, SaveKind::Staged})
            EXPECT_FALSE(writes(leaving, kind)) << leaving;
    // Every other column the page offers for typing is stored by every save.
    for (const Column& c : Columns())
        if (!c.locked && c.name != u"工号" && c.name != u"员工卡号" && c.name != u"岗位编号")
            for (SaveKind kind : {SaveKind::New, SaveKind::Edit, SaveKind::Staged}) {
                // The sweep skips locked columns and the three handled by name above. A new
                // unlocked column whose rule is NotWritten for even one kind of save fails here,
                // so typed input cannot be dropped unnoticed.
                EXPECT_TRUE(c.rule(kind) != SaveRule::NotWritten) << c.name.toStdString();
            }
}

TEST(CatalogueLoad, ShowsStoredValues)
{
    // The two amounts stand for two number formats: 公积金基数 is shown with two fixed decimals and as
    // 0 when Null, 岗位薪金 without trailing zeros and blank when Null.
    const Column& fund = *FindColumn(QStringLiteral("公积金基数"));
    const Column& wage = *FindColumn(QStringLiteral("岗位薪金"));
    const Column& birth = *FindColumn(QStringLiteral("出生日期"));
    const Column& name = *FindColumn(QStringLiteral("姓名"));
    EXPECT_EQ(ShownText(fund, QVariant()), QStringLiteral("0"));
    EXPECT_EQ(ShownText(fund, QVariant(1234.5)), QStringLiteral("1234.50"));
    EXPECT_EQ(ShownText(fund, QVariant(QStringLiteral("1234.5000"))), QStringLiteral("1234.50"));
    // 0.125 is exact in binary, so this is a true tie: rounding half away from zero gives 0.13,
    // while rounding half to even would give 0.12.
    EXPECT_EQ(ShownText(fund, QVariant(0.125)), QStringLiteral("0.13"));
    EXPECT_EQ(ShownText(wage, QVariant(QStringLiteral("3500.0000"))), QStringLiteral("3500"));
    EXPECT_EQ(ShownText(wage, QVariant(3500.25)), QStringLiteral("3500.25"));
    EXPECT_EQ(ShownText(wage, QVariant()), QString());
    EXPECT_EQ(ShownText(birth, QVariant(QDate(1990, 3, 7))), QStringLiteral("1990-03-07"));
    EXPECT_EQ(ShownText(birth, QVariant(QStringLiteral("1990-03-07"))), QStringLiteral("1990-03-07"));
    EXPECT_EQ(ShownText(name, QVariant()), QString());
    EXPECT_EQ(ShownCheckState(QVariant()), 0);
    EXPECT_EQ(ShownCheckState(QVariant(2)), 1);
    EXPECT_EQ(ShownCheckState(QVariant(true)), 1);
    EXPECT_EQ(ShownSex(QVariant(QStringLiteral("男"))), QStringLiteral("男"));
    EXPECT_EQ(ShownSex(QVariant()), QString());
    // An unknown text is shown as no choice, not as one of the two sexes.
    EXPECT_EQ(ShownSex(QVariant(QStringLiteral("x"))), QString());
}

TEST(CatalogueProblems, FirstBadFieldInPageOrderWithItsMessage)
{
    // Two fields are bad at once and the amount is inserted first. The birth date is still the one
    // reported, so the order of checking does not follow the order of insertion.
    RecordFields f;
    f.insert(QStringLiteral("划账金额"), QStringLiteral("abc"));
    f.insert(QStringLiteral("出生日期"), QStringLiteral("1990-13-01"));
    std::optional<FieldProblem> p = FirstProblem(f, SaveKind::Edit);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->control, QStringLiteral("txtBirth"));
    EXPECT_EQ(p->message, QStringLiteral("出生日期：请输入日期格式！"));
    f.remove(QStringLiteral("出生日期"));
    p = FirstProblem(f, SaveKind::Staged);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->control, QStringLiteral("Text33"));
    EXPECT_EQ(p->message, QStringLiteral("劳务代理划账金额：请输入数字！"));
    EXPECT_EQ(ProblemMessage(*FindColumn(QStringLiteral("入职日期"))), QStringLiteral("请输入日期格式！"));
    f.remove(QStringLiteral("划账金额"));
    // No fields are left now, and even a new record reports no problem: FirstProblem() judges the
    // values it is given and does not report required fields that are missing.
    EXPECT_FALSE(FirstProblem(f, SaveKind::New));
}

TEST(CatalogueProblems, ValuesTheirColumnCannotHoldAreRefusedByName)
{
    // For 身高 the cases sit on both sides of the limit, 50 characters passing and 51 failing. For
    // 岗位薪金 an amount with 14 digits before the point passes and 100000000000000, with 15, is
    // refused. The negative amount shows that the range is bounded below zero as well.
    const struct {
        const char* column;
        QString typed;
        const char* message;  // empty: accepted
    } cases[] = {
        {"身高", QStringLiteral("175"), ""},
        {"身高", QString(50, u'1'), ""},
        {"身高", QString(51, u'1'), "身高：最多只能输入50个字符！"},
        {"体重", QString(60, u'9'), "体重：最多只能输入50个字符！"},
        {"岗位薪金", QStringLiteral("99999999999999.99"), ""},
        {"岗位薪金", QStringLiteral("100000000000000"), "基本工资：数值超出范围！"},
        {"划账金额", QStringLiteral("-100000000000000"), "劳务代理划账金额：数值超出范围！"},
        {"公积金基数", QStringLiteral("1234.5"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        RecordFields f;
        f.insert(QString::fromUtf8(c.column), c.typed);
        for (SaveKind kind : {SaveKind::New, SaveKind::Edit, SaveKind::Staged}) {
            const std::optional<FieldProblem> p = FirstProblem(f, kind);
            if (*c.message) {
                ASSERT_TRUE(p);
                EXPECT_EQ(p->message, QString::fromUtf8(c.message));
                // StoredValues() must refuse the same fields by throwing, so a caller that skips
                // FirstProblem() still gets no values to write.
                EXPECT_THROW(StoredValues(f, kind), AppError);
            } else {
                EXPECT_FALSE(p) << p->message.toStdString();
            }
        }
    }
}

TEST(CatalogueMarks, ExactlyWhatASaveRequiresIsMarked)
{
    QStringList marked;
    for (const Column& c : Columns())
        if (c.required)
            marked << c.name;
    // QStringList compares element by element, so this pins the catalogue order of the required
    // columns as well as the set of them.
    EXPECT_EQ(marked, (QStringList{"工号", "姓名", "身份证号码", "员工类别", "岗位编号", "入职日期", "岗位薪金"}));
}

TEST(CatalogueShape, ControlsAndColumnsAreUnique)
{
    QSet<QString> names;
    QSet<QString> controls;
    for (const Column& c : Columns()) {
        // Both lookups come before the inserts; the other way round every column would find
        // itself. A repeated name would make FindColumn() ambiguous, a repeated control would do
        // the same to FieldProblem::control.
        EXPECT_FALSE(names.contains(c.name)) << c.name.toStdString();
        EXPECT_FALSE(controls.contains(c.control)) << c.control.toStdString();
        names.insert(c.name);
        controls.insert(c.control);
    }
}

using CatalogueTables = RecordTest;

TEST_F(CatalogueTables, EveryColumnExistsInBothTables)
{
    QSet<QString> live;
    for (const QString& c : db().columns(QStringLiteral("员工档案")))
        live.insert(c.toLower());
    QSet<QString> staged;
    for (const QString& c : db().columns(QStringLiteral("员工档案Temp")))
        staged.insert(c.toLower());
    for (const Column& c : Columns()) {
        EXPECT_TRUE(live.contains(c.name.toLower())) << c.name.toStdString();
        // A column that the staged save does not write may be missing from 员工档案Temp, whereas 员工档案
        // needs every column of the catalogue.
        if (c.onStaged != SaveRule::NotWritten) {
            EXPECT_TRUE(staged.contains(c.name.toLower())) << c.name.toStdString();
        }
    }
}

// Loading a record and saving it unchanged stores what was there, Null sex and odd values included.
TEST_F(CatalogueTables, LoadThenSaveKeepsEveryColumn)
{
    const qint64 id = employee(QStringLiteral("E100"), QStringLiteral("王五"));
    // These are values a careless round trip would change: a Null sex, a name made of blanks, a
    // contact with blanks around it, a check state of 2, and a Null base beside one that is set.
    db().exec(QStringLiteral("UPDATE 员工档案 SET 性别 = NULL, 民族 = '满族', 婚姻状况 = '其他', 出生日期 = ?, "
                             "公积金基数 = NULL, 社保缴费基数 = 1234.5, 划账金额 = 88, 政审 = 2, 培训协议 = 1, "
                             "英文名 = '  ', 紧急联系人 = ' 李四 ', 备注 = '备注', 证件名 = '护照', 外籍 = 1 WHERE ID = ?"),
              {QDate(1990, 3, 7), id});
    const SqlRow row = *LoadRecordById(db(), id);
    const QHash<QString, QVariant> saved = StoredValues(FieldsOfRow(row), SaveKind::Edit);
    for (auto it = saved.begin(); it != saved.end(); ++it) {
        const Column& c = *FindColumn(it.key());
        const QVariant& before = row.value(it.key());
        // This has to come before the comparison of nullness below: a Null in 公积金基数 comes back as
        // 0, which is not null.
        if (c.zeroWhenNull && before.isNull()) {
            EXPECT_EQ(it.value().toDouble(), 0.0) << it.key().toStdString();  // shown "0", stored 0
            continue;
        }
        if (c.type == ValueType::Flag || c.type == ValueType::YesNo) {
            // ShownCheckState() turns a stored 2 into 1, so 政审 is not expected to come back as 2;
            // what must survive is whether the box is set.
            EXPECT_EQ(it.value().toInt() != 0, IntegerOf(before) != 0) << it.key().toStdString();
            continue;
        }
        EXPECT_EQ(it.value().isNull(), before.isNull()) << it.key().toStdString();
        // Dates, numbers and texts are compared through their own conversions, so the two sides
        // need not hold the same variant type.
        if (c.type == ValueType::Date) {
            EXPECT_EQ(it.value().toDate(), DateOf(before)) << it.key().toStdString();
        } else if (c.type == ValueType::Number) {
            EXPECT_DOUBLE_EQ(it.value().toDouble(), NumberOf(before)) << it.key().toStdString();
        } else {
            EXPECT_EQ(it.value().toString(), TextOf(before)) << it.key().toStdString();
        }
    }
}

} // namespace
