// Amounts inside formulas: numbers compare at 15 significant digits, results no amount column holds are
// errors of the item, and a faulty term of a condition is reported whether or not and/or needs it.
#include "formulas/FormulaEngine.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

struct Item {
    const char* code;
    const char* formula;
    double amount;
};

struct Result {
    bool ok = false;
    double value = 0;
    FormulaError error;
};

// The value of `target` on a line of the given items (every item at 分).
Result Evaluate(const std::vector<Item>& items, const char* target)
{
    FormulaEngine engine;
    std::vector<PayItemDef> defs;
    for (const Item& i : items)
        defs.push_back({QString::fromUtf8(i.code), QString::fromUtf8(i.formula), QStringLiteral("分")});
    PayItemLayout layout(engine, defs);
    const ParamValues params(EmployeeParams{}, 1);
    PayLineEvaluator line(layout, params);
    for (size_t i = 0; i < items.size(); ++i)
        line.SetAmount(int(i), items[i].amount);
    Result r;
    r.ok = line.Value(layout.IndexOf(QString::fromUtf8(target)), r.value, r.error);
    return r;
}

QString IfText(const char* condition)
{
    return QStringLiteral("if %1 then\r\n1\r\nelse\r\n0\r\nend").arg(QString::fromUtf8(condition));
}

// A = 5000 and X = [A]*0.07, which double precision holds as 350.00000000000006; 0004 = [0001]*0.1234 with
// 0001 = 150 is 18.509999999999998. At 15 significant digits they read 350 and 18.51.
TEST(FormulaComparisons, NumbersCompareAtFifteenSignificantDigits)
{
    const struct {
        const char* condition;
        bool holds;
    } cases[] = {
        {"[A]*0.07<=350", true},  {"[A]*0.07>=350", true},  {"[A]*0.07=350", true},   {"[A]*0.07<>350", false},
        {"[A]*0.07>350", false},  {"[A]*0.07<350", false},  {"[X]<=350", true},       {"[X]=350", true},
        {"[X]>350", false},       {"350>=[X]", true},       {"[X]=[A]*0.07", true},    {"[X]<350.00000000001", true},
        {"[X]>349.9999999999", true}, {"[X]=!350!", true},  {"[X]<=!350元!", true},    {"[X]>!350!", false},
        {"[0004]=18.51", true},   {"[0004]<>18.51", false}, {"[0004]>=18.51", true},   {"[0004]<18.51", false},
        {"[0004]=18.5099999999999", false}, {"-[X]>=-350", true}, {"[A]*0.07<=350 and [0004]=18.51", true},
    };
    const std::vector<Item> line{{"A", "", 5000}, {"X", "[A]*0.07", 0}, {"0001", "", 150}, {"0004", "[0001]*0.1234", 0}};
    for (const auto& c : cases) {
        const QByteArray text = IfText(c.condition).toUtf8();
        std::vector<Item> items = line;
        items.push_back({"B", text.constData(), 0});
        const Result r = Evaluate(items, "B");
        ASSERT_TRUE(r.ok) << c.condition << ": " << r.error.Text().toStdString();
        EXPECT_EQ(r.value, c.holds ? 1 : 0) << c.condition;
    }
}

// A statement's own comparisons (true -1, false 0) read numbers the same way.
TEST(FormulaComparisons, StatementComparisonsReadFifteenDigitsToo)
{
    const struct {
        const char* statement;
        double value;
    } cases[] = {
        {"([A]*0.07<=350)*-1", 1}, {"([A]*0.07=350)*-1", 1}, {"([A]*0.07>350)*-1", 0}, {"([A]*0.07<>350)*-1", 0},
        {"([A]*0.07<350)*-1", 0},  {"([A]*0.07>=350)*-1", 1}, {"(0.1+0.2=0.3)*-1", 1}, {"(1=1.0000000000001)*-1", 0},
    };
    for (const auto& c : cases) {
        const Result r = Evaluate({{"A", "", 5000}, {"S", c.statement, 0}}, "S");
        ASSERT_TRUE(r.ok) << c.statement << ": " << r.error.Text().toStdString();
        EXPECT_EQ(r.value, c.value) << c.statement;
    }
}

// What no amount column holds (NUMERIC(18,4): below 10^14) is the item's error, never a value.
TEST(FormulaAmounts, ResultsNoAmountColumnHoldsAreErrorsOfTheItem)
{
    QString twenty = QStringLiteral("[F]");
    for (int i = 1; i < 20; ++i)
        twenty += QStringLiteral("*[F]");
    const QByteArray infinite = twenty.toUtf8();
    const QByteArray notANumber = ("(" + twenty + ")-(" + twenty + ")").toUtf8();
    const QByteArray hidden = ("if " + twenty + "-(" + twenty + ")>0 then\r\n1\r\nelse\r\n2\r\nend").toUtf8();
    const struct {
        const char* label;
        const char* formula;
        bool ok;
    } cases[] = {
        {"twenty factors: infinite", infinite.constData(), false},
        {"inf-inf: NaN", notANumber.constData(), false},
        {"an infinity a condition would swallow", hidden.constData(), false},
        {"a typo of 10^11", "[001]*100000000000", false},
        {"negative, past the columns", "-[001]*100000000000", false},
        {"rounds to 10^14", "99999999999999.996", false},
        {"just below 10^14", "99999999999999.98", true},
        {"an ordinary amount", "[001]*12", true},
    };
    for (const auto& c : cases) {
        const Result r = Evaluate({{"F", "", 99999999999999999999.0}, {"001", "", 3000}, {"X", c.formula, 0}}, "X");
        EXPECT_EQ(r.ok, c.ok) << c.label << " gives " << r.value;
        if (!c.ok) {
            EXPECT_EQ(r.error.item, QStringLiteral("X")) << c.label;
            EXPECT_FALSE(r.error.message.isEmpty()) << c.label;
        }
    }
    // An item naming the faulty one fails with it.
    const Result chained = Evaluate({{"001", "", 3000}, {"X", "[001]*100000000000", 0}, {"Y", "[X]/1000000", 0}}, "Y");
    EXPECT_FALSE(chained.ok);
}

// The condition's faulty term is reported even where "and" or "or" is already settled without it.
TEST(FormulaConditions, AFaultyTermIsReportedWhetherOrNotItDecides)
{
    const struct {
        const char* label;
        const char* condition;
    } cases[] = {
        {"self-reference after a true or", "[A]>0 or [D]>0"},
        {"self-reference after a false and", "[A]<0 and [D]>0"},
        {"division by zero after a true or", "[A]>0 or [A]/[Z]>1"},
        {"division by zero after a false and", "[A]<0 and [A]/[Z]>1"},
        {"a cycle after a true or", "[A]>0 or [C1]>0"},
        {"an unknown item after a true or", "[A]>0 or [NOPE]>0"},
        {"in a group settled first", "([A]>0 or [A]/[Z]>1) and [A]>1"},
        {"in a group settled last", "[A]<0 and ([A]>0 or [A]/[Z]>1)"},
    };
    for (const auto& c : cases) {
        const QByteArray text = IfText(c.condition).toUtf8();
        const Result r = Evaluate({{"A", "", 5}, {"Z", "", 0}, {"C1", "[C2]", 0}, {"C2", "[C1]", 0}, {"D", text.constData(), 0}}, "D");
        EXPECT_FALSE(r.ok) << c.label << " gives " << r.value;
        EXPECT_FALSE(r.error.message.isEmpty()) << c.label;
    }
    // Sound terms still decide as before.
    const Result sound = Evaluate({{"A", "", 5}, {"D", "if [A]<0 and [A]>1 or [A]=5 then\r\n1\r\nelse\r\n0\r\nend", 0}}, "D");
    ASSERT_TRUE(sound.ok);
    EXPECT_EQ(sound.value, 0) << "a group mixing and/or reads as and";
}

// Parameters as formulas read them: a number as single precision keeps it (seven significant digits, its
// sign as the text gives it back) and its text at fifteen digits, whole numbers, halves at the seventh
// digit, zero signs and numbers past what seven or fifteen digits hold alike.
TEST(FormulaParams, NumbersReadAsSevenDigitsAndWrittenAsFifteen)
{
    const double values[] = {0.0, -0.0, 1, -1, 150, 18.75, 42, 9999999, -9999999, 10000000, 12345678, 1523670.48, -7931984.53,
                             24737.625, 114871.25, 1e14, 999999999999999.0, 1e15, 123456789012345678.0, 0.1, 1e-7, 2.5e-300};
    for (const double v : values) {
        const double single = QString::number(double(float(v)), 'g', 7).toDouble();
        EXPECT_EQ(SingleValue(v), single) << v;
        EXPECT_EQ(std::signbit(SingleValue(v)), std::signbit(single)) << v;
        EmployeeParams p;
        p.日工资 = p.去年平均工资 = p.工龄 = p.司龄 = p.年龄 = v;
        const ParamValues read(p, 12);
        for (const FormulaParam k : {FormulaParam::日工资, FormulaParam::小时工资, FormulaParam::去年平均工资, FormulaParam::工龄,
                                     FormulaParam::司龄, FormulaParam::年龄, FormulaParam::月份}) {
            EXPECT_FALSE(read[k].isText);
            EXPECT_EQ(read[k].text, QString::number(read[k].number, 'g', 15)) << v;
        }
        EXPECT_EQ(read[FormulaParam::年龄].number, single) << v;
    }
}

} // namespace
