// The formula engine without a database: the evaluator's arithmetic, pay lines with precision and IF
// texts, attendance formulas, the errors a clerk sees, and the editors' checks.
#include "payroll/BatchPaySettings.h"
#include "formulas/FormulaEngine.h"
#include "formulas/FormulaText.h"
#include "formulas/PayPrecision.h"
#include "platform/TypedText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Most formula texts here are joined with this separator, and others spell "\r\n" out in the
// literal, so the compiler's line counts are exercised on CRLF breaks.
const QString CRLF = QStringLiteral("\r\n");

QString Lines(std::initializer_list<const char*> lines)
{
    QStringList out;
    for (const char* l : lines)
        out << QString::fromUtf8(l);
    return out.join(CRLF);
}

// Holds bare pointers and owns nothing. A formula built at run time must therefore sit in a named
// QByteArray that outlives the EvalItem call, which is why callers keep toUtf8() in a local before
// taking constData().
struct TestItem {
    // An empty formula marks an item whose value is the amount given for it; with a formula, the
    // amount is passed as 0 and the result comes from the text.
    const char* code;
    const char* formula;
    const char* precision;
    double amount;
};

// Read value only when ok is true, and error only when it is false. A refused formula can leave
// value at its initial 0, which looks the same as a condition that does not hold.
struct LineResult {
    bool ok = false;
    double value = 0;
    FormulaError error;
};

// Evaluates one item of a small pay line: it turns the items into definitions, lays them out, sets
// every amount and asks for the value of target. The engine comes from the caller, so its compiled
// texts carry over between calls. The code in target must be among the items, since the index
// found for it goes straight on to Value.
LineResult EvalItem(FormulaEngine& engine, const std::vector<TestItem>& items, const char* target,
                    const EmployeeParams& params = {}, int month = 1)
{
    std::vector<PayItemDef> defs;
    for (const auto& i : items)
        defs.push_back({QString::fromUtf8(i.code), QString::fromUtf8(i.formula), QString::fromUtf8(i.precision)});
    // The layout keeps the order of the definitions, and the loop below relies on that: amount i
    // belongs to items[i]. Only target is looked up by its code.
    PayItemLayout layout(engine, defs);
    const ParamValues values(params, month);
    PayLineEvaluator line(layout, values);
    for (size_t i = 0; i < items.size(); ++i)
        line.SetAmount(int(i), items[i].amount);
    LineResult r;
    const int index = layout.IndexOf(QString::fromUtf8(target));
    r.ok = line.Value(index, r.value, r.error);
    return r;
}

// A condition tried against items 0001..0003 holding a, b, c: 1 when it holds.
LineResult Condition(FormulaEngine& engine, const char* condition, double a, double b, double c,
                     const EmployeeParams& params = {}, int month = 1)
{
    // For "[0001]>100" this builds the five lines "if [0001]>100 then", "1", "else", "0", "end".
    // The explicit else turns a condition that does not hold into a chosen 0 rather than an IF
    // without a branch.
    const QString text = QStringLiteral("if %1 then").arg(QString::fromUtf8(condition)) + CRLF + "1" + CRLF + "else"
                         + CRLF + "0" + CRLF + "end";
    // Keeps the bytes alive for the whole call, because the TestItem below stores only the
    // pointer.
    const QByteArray f = text.toUtf8();
    return EvalItem(engine, {{"0001", "", "分", a}, {"0002", "", "分", b}, {"0003", "", "分", c}, {"9", f.constData(), "分", 0}},
                    "9", params, month);
}

// Comparisons and logic give -1 for true and 0 for false, so "(1<2)*100" is -100. And and Or
// answer with a truth value, not with combined bits: "-1 and 5" is -1 where a bitwise And would
// give 5, and "0 Or 2" is -1, not 2.
TEST(ScriptEvaluator, PrecedenceAndLogic)
{
    // "2-3-4" and "8/4/2" pin grouping from the left: -5 and 1, where grouping from the right
    // would give 3 and 4. "1+2=3" shows arithmetic running before the comparison.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"2+3*4", 14},     {"-2*3", -6},       {"2*-3", -6},          {"1+2=3", -1},      {"(1<2)*100", -100},
        {"2-3-4", -5},     {"8/4/2", 1},       {"Not 0", -1},         {"not 1=1", 0},     {"1 And 0", 0},
        {"-1 and 5", -1},  {"0 Or 2", -1},     {"1<2 and 3>4 or 1", -1}, {"((1+2))*3", 9}, {" 1.5 + .5 ", 2},
        {"3<>3", 0},       {"2>=2", -1},       {"+4", 4},             {"--4", 4},
    };
    for (const auto& c : cases) {
        double v = 0;
        FormulaError e;
        ASSERT_TRUE(ScriptProgram::EvaluateText(QString::fromUtf8(c.text), v, e)) << c.text << " " << e.Text().toStdString();
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
}

TEST(ScriptEvaluator, RefusedTextsNameTheirColumn)
{
    // Positions count from 1 and point at the character that cannot be accepted. When the text
    // stops too early they point one past its end: "(1+2" has four characters and reports 5. A
    // division by zero is reported at its slash, so "1/(2-2)" gives 2.
    const struct {
        const char* text;
        int position;
    } cases[] = {
        {"2^3", 2},   {"7\\2", 2},   {"7 mod 2", 3}, {"abs(1)", 1}, {"1=>2", 2}, {"1==1", 2},
        {"(1+2", 5},  {"1+", 3},     {"1 2", 3},     {"1+2)", 4},   {"!x!", 1},  {"[0001]", 1},
        {"1/0", 2},   {"1/(2-2)", 2},
    };
    for (const auto& c : cases) {
        double v = 0;
        FormulaError e;
        EXPECT_FALSE(ScriptProgram::EvaluateText(QString::fromUtf8(c.text), v, e)) << c.text;
        EXPECT_EQ(e.position, c.position) << c.text << " " << e.Text().toStdString();
        EXPECT_FALSE(e.message.isEmpty()) << c.text;
    }
    double v = 0;
    FormulaError e;
    EXPECT_FALSE(ScriptProgram::EvaluateText(QString(), v, e)) << "an empty text is no formula";
}

// The ties must be judged on the decimal number a clerk sees, not on the stored binary one. The
// double nearest 2.675 lies slightly below it, as does the one nearest 1.005, so simply cutting at
// the binary value would give 2.67 and 1.00.
TEST(PayPrecision, RoundsHalvesAwayFromZero)
{
    EXPECT_EQ(FixedText(1234.5, PrecisionDecimals("分")), "1234.50");
    EXPECT_EQ(FixedText(1234.5, PrecisionDecimals("元")), "1235");
    EXPECT_EQ(FixedText(2.675, PrecisionDecimals("分")), "2.68");
    // Tells rounding away from zero apart from its neighbours: rounding half up or half to even
    // would both turn -0.5 into zero.
    EXPECT_EQ(FixedText(-0.5, PrecisionDecimals("元")), "-1");
    EXPECT_EQ(FixedText(1.25, PrecisionDecimals("角")), "1.3");
    EXPECT_EQ(FixedText(1.005, PrecisionDecimals("")), "1.01") << "anything else is 分";
    EXPECT_DOUBLE_EQ(RoundToPrecision(-2.675, "分"), -2.68);
}

TEST(PayPrecision, NamedWithBlanksAroundOrNot)
{
    // Blanks and tabs around the name are dropped, then the whole name must match. "角分" starts
    // with a known name yet falls back to two decimals like any other unknown text.
    const struct {
        const char* text;
        int decimals;
    } cases[] = {{"元", 0}, {" 元 ", 0}, {"角", 1}, {"\t角", 1}, {"分", 2}, {"", 2}, {"   ", 2}, {"元元", 2}, {"角分", 2}, {"x", 2}};
    for (const auto& c : cases)
        EXPECT_EQ(PrecisionDecimals(QString::fromUtf8(c.text)), c.decimals) << c.text;
    // A null string takes the same fallback as an empty one.
    EXPECT_EQ(PrecisionDecimals(QString()), 2);
}

// Every worked example of the pay-formula rules; rows marked "changed" hold the sound result.
TEST(PayFormulas, SubstitutionAndPrecision)
{
    FormulaEngine engine;
    // (1000.00)+(100): the referenced item is rounded to its own 精度 before it is added.
    auto r = EvalItem(engine, {{"0001", "", "分", 1000}, {"0002", "[0001]*0.1", "元", 0}, {"0003", "[0001]+[0002]", "分", 0}}, "0003");
    ASSERT_TRUE(r.ok) << r.error.Text().toStdString();
    EXPECT_DOUBLE_EQ(r.value, 1100);
    // 0002 comes to 100.05 and is cut to 100 by its own precision before 0003 adds it, so the sum
    // is 1100.5 and not 1100.55.
    r = EvalItem(engine, {{"0001", "", "分", 1000.5}, {"0002", "[0001]*0.1", "元", 0}, {"0003", "[0001]+[0002]", "分", 0}}, "0003");
    EXPECT_DOUBLE_EQ(r.value, 1000.5 + 100) << "100.05 at 元 is 100";
    r = EvalItem(engine, {{"0001", "", "分", 1000}, {"0003", "[0001]*2+[0001]", "分", 0}}, "0003");
    EXPECT_DOUBLE_EQ(r.value, 3000) << "both occurrences replaced";
    // Flag 1 follows flag 0 (changed: the overview gave 250 by splicing the text without parentheses).
    r = EvalItem(engine, {{"0001", "", "分", 50}, {"0002", "[0001]+100", "分", 0}, {"0003", "[0002]*2", "分", 0}}, "0003");
    // The referenced formula counts as one value: (50+100)*2 is 300, while pasting its bare text
    // would give 50+100*2.
    EXPECT_DOUBLE_EQ(r.value, 300);
    // Conditions take items unrounded: 0002 is 100.4 at 元 (100 in arithmetic), yet > 100.2 holds.
    r = EvalItem(engine, {{"0001", "", "分", 1004}, {"0002", "[0001]*0.1", "元", 0},
                          {"0003", "if [0002]>100.2 then\r\n[0002]\r\nend", "分", 0}}, "0003");
    // The same token is read in two ways within one formula: the condition sees 100.4, while the
    // branch statement is arithmetic and takes the rounded 100.
    EXPECT_DOUBLE_EQ(r.value, 100);
    // An IF item referenced by another formula: its chosen statement's value.
    EmployeeParams p;
    p.工龄 = 12;
    // With 工龄 at 12 the condition holds, so 0002 is 1000*0.2 = 200 and 0003 adds 1. The IF text is
    // evaluated as an item of its own and only its result enters the sum.
    r = EvalItem(engine, {{"0001", "", "分", 1000}, {"0002", "if {工龄}>=10 then\r\n[0001]*0.2\r\nend", "分", 0},
                          {"0003", "[0002]+1", "分", 0}}, "0003", p);
    EXPECT_DOUBLE_EQ(r.value, 201);
}

TEST(PayFormulas, IfTexts)
{
    FormulaEngine engine;
    // Kept in a named array because items below points into it for every round of the loop.
    const QByteArray example = Lines({"if {工龄}>=10 then", "[0001]*0.2", "elseif {学历}=!本科! then", "[0001]*0.1",
                                      "else", "0", "end"}).toUtf8();
    const std::vector<TestItem> items{{"0001", "", "分", 1000}, {"0002", example.constData(), "分", 0}};
    // One row for each way through the text: the first branch gives 1000*0.2, the elseif 1000*0.1,
    // and the last row matches neither and lands on the else.
    const struct {
        double years;
        const char* education;
        double value;
    } cases[] = {{12, "大专", 200}, {5, "本科", 100}, {5, "大专", 0}};
    for (const auto& c : cases) {
        EmployeeParams p;
        p.工龄 = c.years;
        p.学历 = QString::fromUtf8(c.education);
        const auto r = EvalItem(engine, items, "0002", p);
        ASSERT_TRUE(r.ok) << r.error.Text().toStdString();
        EXPECT_DOUBLE_EQ(r.value, c.value) << c.years << c.education;
    }

    // The inner block is closed by its own End, so the Else belongs to the outer IF. With 0001 at
    // 1 and 0002 at 0 the outer branch is entered and the inner one offers nothing, which yields 0
    // and not the 9 of the outer Else. The mixed capitals also show that keywords match in any
    // case.
    const QByteArray nested = Lines({"IF [0001]>0 THEN", "If [0002]>0 Then", "7", "End", "Else", "9", "End"}).toUtf8();
    auto r = EvalItem(engine, {{"0001", "", "分", 1}, {"0002", "", "分", 0}, {"0003", nested.constData(), "分", 0}}, "0003");
    EXPECT_TRUE(r.ok);
    EXPECT_DOUBLE_EQ(r.value, 0) << "the nested IF takes no branch";
    r = EvalItem(engine, {{"0001", "", "分", 0}, {"0002", "", "分", 0}, {"0003", nested.constData(), "分", 0}}, "0003");
    EXPECT_DOUBLE_EQ(r.value, 9);

    // Blank lines stand before the IF, inside the branch and after the end. The one inside must
    // not count as the branch's statement, since a branch holds a single line.
    const QByteArray blanks = Lines({"", "  if [0001] > 0 then  ", "", "  [0001] * 2 ", "end", ""}).toUtf8();
    r = EvalItem(engine, {{"0001", "", "分", 4}, {"0003", blanks.constData(), "分", 0}}, "0003");
    EXPECT_DOUBLE_EQ(r.value, 8) << "blank lines and blanks around operators are ignored";

    const QByteArray capitals = Lines({"IF [ab1]>0 THEN", "[Ab1]*2", "END"}).toUtf8();
    r = EvalItem(engine, {{"AB1", "", "分", 3}, {"X", capitals.constData(), "分", 0}}, "X");
    ASSERT_TRUE(r.ok) << r.error.Text().toStdString();
    EXPECT_DOUBLE_EQ(r.value, 6) << "codes compare in any case";
}

TEST(PayFormulas, Conditions)
{
    FormulaEngine engine;
    // All rows share these parameters and pay month 9. 最低工资 is text, so "{最低工资}>1000" compares the
    // leading 1500 of "1500元".
    EmployeeParams bachelor;
    bachelor.学历 = QStringLiteral("本科");
    bachelor.最低工资 = QStringLiteral("1500元");
    // The row with 150, 7, 0 and no parentheses is the surprising one. Under ordinary precedence
    // [0001]>100 alone would satisfy the or, but a group containing any and needs all its terms,
    // and 7<5 fails. Parentheses form a group of their own, so the next row holds: its inner group
    // has only or.
    const struct {
        const char* condition;
        double a, b, c;
        double holds;
        const char* why;
    } cases[] = {
        {"[0001]>100 and [0002]<5", 150, 3, 0, 1, ""},
        {"[0001]>100 and [0002]<5", 150, 7, 0, 0, ""},
        {"[0001]>100 or [0002]<5", 50, 3, 0, 1, ""},
        {"([0001]+[0002])>100", 60, 50, 0, 1, "the sum is evaluated first"},
        {"[0001]>100 and ([0002]<5 or [0003]=1)", 150, 7, 1, 1, ""},
        {"[0001]>100 or [0002]<5 and [0003]=1", 150, 7, 0, 0, "a group holding any and needs every term"},
        {"([0001]>100 or [0002]<5) and [0003]=0", 150, 7, 0, 1, ""},
        {"{学历}=!本科!", 0, 0, 0, 1, ""},
        {"{学历} = !本科!", 0, 0, 0, 1, "changed: blanks around the operator are ignored"},
        {"{学历}<>!大专!", 0, 0, 0, 1, ""},
        {"[0001]>100and [0002]<5", 101, 3, 0, 1, "changed: reads as > 100 and"},
        {"[0001]=100.00", 100, 0, 0, 1, "numbers compare as numbers"},
        {"[0001]*2>=[0002]-1", 3, 7, 0, 1, "arithmetic on both sides"},
        {"{最低工资}>1000", 0, 0, 0, 1, "a text parameter compares by its leading number"},
        {"{月份}>=7", 0, 0, 0, 1, "the pay month"},
    };
    for (const auto& c : cases) {
        const auto r = Condition(engine, c.condition, c.a, c.b, c.c, bachelor, 9);
        ASSERT_TRUE(r.ok) << c.condition << " " << r.error.Text().toStdString();
        EXPECT_DOUBLE_EQ(r.value, c.holds) << c.condition << " " << c.why;
    }
    // The flag is about and and or meeting in the same group. The second text uses both words, but
    // the or sits inside its own parentheses, so nothing is mixed.
    EXPECT_TRUE(engine.Compile(FormulaKind::Pay, "if [0001]>100 or [0002]<5 and [0003]=1 then\r\n1\r\nend").mixesAndOr());
    EXPECT_FALSE(engine.Compile(FormulaKind::Pay, "if [0001]>100 and ([0002]<5 or [0003]=1) then\r\n1\r\nend").mixesAndOr());
}

TEST(PayFormulas, ParametersInSinglePrecision)
{
    FormulaEngine engine;
    EmployeeParams p;
    // Seven significant digits of 123.456789 are 123.4568. The two numbers differ by about
    // 0.00001, so comparing the parameter at full double precision would not find them equal.
    p.日工资 = 123.456789;
    EXPECT_DOUBLE_EQ(Condition(engine, "{日工资}=123.4568", 0, 0, 0, p).value, 1);
    p.日工资 = 200;
    // The hourly wage is not set anywhere here; it follows from the daily wage as 200/8 = 25.
    EXPECT_DOUBLE_EQ(Condition(engine, "{小时工资}=25", 0, 0, 0, p).value, 1);
    EXPECT_DOUBLE_EQ(Condition(engine, "{小时工资}*8={日工资}", 0, 0, 0, p).value, 1);
    // Reading stops at the first character that cannot belong to the number. Text that starts with
    // none, or is empty, counts as 0 and is not an error.
    EXPECT_DOUBLE_EQ(LeadingNumber("12.5元"), 12.5);
    EXPECT_DOUBLE_EQ(LeadingNumber("元"), 0);
    EXPECT_DOUBLE_EQ(LeadingNumber(""), 0);
}

// Texts the Parts leave undefined or silently empty do not compile; each error names line and column.
TEST(PayFormulas, RefusedTexts)
{
    FormulaEngine engine;
    const struct {
        std::vector<const char*> lines;
        int line;
        const char* why;
    } cases[] = {
        {{"if [0001]=>100 then", "1", "end"}, 1, "=> is no operator"},
        {{"if [0001]>1 then", "1", "end", "if [0001]>2 then", "2", "end"}, 4, "text after the end"},
        {{"[0001]", "if [0001]>1 then", "1", "end"}, 1, "a statement before the if"},
        {{"if [0001]>1 then", "1", "else if [0001]>2 then", "2", "end"}, 3, "else if on one line"},
        {{"if [0001]>1 then", "1", "2", "end"}, 3, "a second line in a branch"},
        {{"if [0001]>1", "1", "end"}, 1, "no then"},
        {{"if [0001]>1 then"}, 1, "a branch line last"},
        {{"if [0001]>1 then", "1"}, 2, "no end"},
        {{"if [0001] then", "1", "end"}, 1, "a term without comparison"},
        {{"if [0001]>abc then", "1", "end"}, 1, "a side that is no number, token or literal"},
        {{"if {试用期内}=1 then", "1", "end"}, 1, "an unknown parameter"},
        {{"[0001]*{工龄}"}, 1, "a parameter outside a condition"},
        {{"[0001]*!x!"}, 1, "a literal outside a condition"},
        {{"[0001]+1", "2"}, 2, "a plain formula has one line"},
        {{"【基本工资】*2"}, 1, "an item name that is no item"},
    };
    for (const auto& c : cases) {
        QStringList lines;
        for (const char* l : c.lines)
            lines << QString::fromUtf8(l);
        const CompiledFormula& f = engine.Compile(FormulaKind::Pay, lines.join(CRLF));
        EXPECT_FALSE(f.ok()) << c.why;
        EXPECT_EQ(f.error().line, c.line) << c.why << ": " << f.error().Text().toStdString();
    }
    // "if " fills columns 1 to 3 and [0001] columns 4 to 9, so the unknown operator starts at
    // column 10.
    const CompiledFormula& arrow = engine.Compile(FormulaKind::Pay, "if [0001]=>100 then\r\n1\r\nend");
    EXPECT_EQ(arrow.error().position, 10);
    EXPECT_TRUE(arrow.error().message.contains("=>"));
}

TEST(PayFormulas, EvaluationErrorsNameItemLineAndPosition)
{
    FormulaEngine engine;
    // An unknown code is found when the pay line is evaluated. The error carries the item holding
    // the formula, 0001, while the code that is missing appears in the message.
    auto r = EvalItem(engine, {{"0001", "[0009]+1", "分", 0}}, "0001");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.item, "0001");
    EXPECT_EQ(r.error.position, 1);
    EXPECT_TRUE(r.error.message.contains("0009"));

    r = EvalItem(engine, {{"0001", "[0001]+1", "分", 0}}, "0001");
    EXPECT_FALSE(r.ok) << "self-reference";
    EXPECT_EQ(r.error.item, "0001");

    // Each of the two formulas is sound by itself; the loop shows only when evaluation comes back
    // to an item it is still working out.
    r = EvalItem(engine, {{"0001", "1+[0002]", "分", 0}, {"0002", "[0001]*2", "分", 0}}, "0001");
    EXPECT_FALSE(r.ok) << "a cycle of two";
    EXPECT_TRUE(r.error.message.contains("0001")) << r.error.Text().toStdString();

    // The divisor is 5-5. [0001] fills columns 1 to 6 and the slash is column 7, so the position
    // counts in the formula as the clerk wrote it, not in the text with amounts put in.
    r = EvalItem(engine, {{"0001", "", "分", 10}, {"0002", "", "分", 5}, {"0003", "", "分", 5},
                          {"0004", "[0001]/([0002]-[0003])", "分", 0}}, "0004");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.item, "0004");
    EXPECT_EQ(r.error.line, 1);
    EXPECT_EQ(r.error.position, 7);
    EXPECT_EQ(r.error.message, QStringLiteral("除数为零"));
    EXPECT_EQ(r.error.Text(), QStringLiteral("工资项目“0004”第 1 行第 7 列：除数为零"));

    // 0001 is 0, so the else branch is chosen and its statement fails. The error counts lines in
    // the whole IF text and not within the statement, whose own first line would be 1.
    const QByteArray ifText = Lines({"if [0001]>0 then", "1", "else", "[0001]/[0002]", "end"}).toUtf8();
    r = EvalItem(engine, {{"0001", "", "分", 0}, {"0002", "", "分", 0}, {"0003", ifText.constData(), "分", 0}}, "0003");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.line, 4) << "the statement's own line";

    // 0003 is the item asked for and its first reference works; the second leads to 0004, whose
    // 1/0 fails. The inner error has to come back unchanged and not be relabelled with the outer
    // item.
    r = EvalItem(engine, {{"0001", "[0002]*2", "分", 0}, {"0002", "", "分", 0}, {"0003", "[0001]+[0004]", "分", 0},
                          {"0004", "1/0", "分", 0}}, "0003");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.item, "0004") << "the fault is named where it lies";
}

// Attendance formulas read quantities where pay formulas read items, and accept a parameter
// outside a condition, which a pay formula refuses.
TEST(AttendanceFormulas, QuantitiesAndParameters)
{
    FormulaEngine engine;
    EmployeeParams p;
    p.日工资 = 200;
    p.最低工资 = QStringLiteral("1500元");
    const ParamValues params(p, 3);
    AttendanceQuantities q;
    // Quantities are keyed by symbols of the engine, so they must come from the same engine that
    // compiles the formulas. [a01] finds the quantity set for A01, and a code never set, such as
    // B02, reads as 0.
    q.Set(engine.Symbol("A01"), 2);
    q.Set(engine.Symbol("0000"), 21.5);
    // With two units of A01 and a daily wage of 200: 2*200 is 400, 2*(200/8) is 50, and 1500/2 is
    // 750. In the last row 工龄 is left at its default, which is below 1.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"[A01]*{日工资}", 400},
        {"[a01]*{小时工资}", 50},
        {"[B02]*100", 0},
        {"[0000]", 21.5},
        {"{最低工资}/[A01]", 750},
        {"if [0000]>=21 and {工龄}<1 then\r\n{日工资}\r\nelse\r\n0\r\nend", 200},
    };
    for (const auto& c : cases) {
        const CompiledFormula& f = engine.Compile(FormulaKind::Attendance, QString::fromUtf8(c.text));
        ASSERT_TRUE(f.ok()) << c.text << " " << f.error().Text().toStdString();
        // Starts at a value no row expects, so a result that was never written cannot pass for a
        // right one.
        double v = -1;
        FormulaError e;
        ASSERT_TRUE(EvaluateAttendanceFormula(f, q, params, v, e)) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
    EXPECT_FALSE(engine.Compile(FormulaKind::Attendance, "if {月份}>1 then\r\n1\r\nend").ok())
        << "月份 is a pay-condition name only";
    // After Clear a quantity that was set reads like one never set. The -1 below shows that the 0
    // was really stored.
    q.Clear();
    double v = -1;
    FormulaError e;
    EvaluateAttendanceFormula(engine.Compile(FormulaKind::Attendance, "[A01]"), q, params, v, e);
    EXPECT_DOUBLE_EQ(v, 0);
}

TEST(FormulaEngineCache, ThousandEmployeesCompileEachTextOnce)
{
    FormulaEngine engine;
    // 0002 and 0005 share a text but not a precision, and still count as one compilation: the
    // compiled form depends on the text, and rounding is applied per item. The empty formula of
    // 0001 adds nothing to the count.
    const std::vector<PayItemDef> defs{{"0001", "", "分"},
                                       {"0002", "[0001]*0.1", "元"},
                                       {"0003", "if [0001]>100 then\r\n[0002]\r\nelse\r\n0\r\nend", "分"},
                                       {"0004", "[0002]+[0003]", "分"},
                                       {"0005", "[0001]*0.1", "分"}};
    double total = 0;
    for (int e = 0; e < 1000; ++e) {
        PayItemLayout layout(engine, defs);  // a caller that builds its layout per employee still compiles once
        const ParamValues params(EmployeeParams{}, 1);
        PayLineEvaluator line(layout, params);
        // For the first employee 0001 is 1000, so 0002 and 0003 are 100 each and 0004, at index 3,
        // is 200.
        line.SetAmount(0, 1000 + e);
        double v = 0;
        FormulaError err;
        ASSERT_TRUE(line.Value(3, v, err));
        total += v;
    }
    EXPECT_EQ(engine.CompileCount(), 3) << "four formulas, three distinct texts";
    EXPECT_GT(total, 0);
}

TEST(FormulaEditorChecks, PayFormulasAgainstTheStructure)
{
    FormulaEngine engine;
    // The check sees formulas and no amounts. It can refuse unknown codes and cycles, but cannot
    // tell whether a divisor will be zero for some employee, so the first row below passes.
    const std::vector<PayItemDef> lines{{"0001", "", "分"}, {"0002", "[0001]*0.1", "分"}, {"0003", "[0002]+1", "分"},
                                        {"0004", "", "分"}};
    // The edited text is judged as if it already stood in the structure. 0001 has no formula in
    // it, but giving it [0003]*2 closes the loop 0001, 0003, 0002, 0001.
    const struct {
        const char* edited;
        const char* text;
        bool ok;
        const char* why;
    } cases[] = {
        {"0004", "[0001]/([0002]-[0003])", true, "a zero divisor depends on the employee"},
        {"0004", "[0009]*2", false, "an unknown item code"},
        {"0004", "【奖金】*2", false, "an unknown item name"},
        {"0004", "[0004]+1", false, "the edited item"},
        {"0001", "[0003]*2", false, "a cycle through the structure's formulas"},
        {"0004", "if {试用期内}=1 then\r\n1\r\nend", false, "an unknown parameter"},
        {"0004", "{工龄}*100", false, "a parameter outside a condition"},
        {"0004", "if [0001]>1 then\r\n1\r\nelse\r\n2\r\nend", true, ""},
    };
    for (const auto& c : cases) {
        const FormulaCheck check = CheckPayFormula(engine, lines, c.edited, QString::fromUtf8(c.text));
        EXPECT_EQ(check.error.isEmpty(), c.ok) << c.text << " " << c.why << " " << check.error.toStdString();
    }
    // Mixing and with or in one group is legal but easily misread, so it is reported through the
    // warning, a field separate from the error.
    EXPECT_FALSE(CheckPayFormula(engine, lines, "0004", "if [0001]>1 or [0002]<1 and [0003]=1 then\r\n1\r\nend")
                     .warning.isEmpty());

    // The attendance check takes a plain list of known codes, and [a01] matches A01 in it
    // regardless of case.
    const QStringList attendance{"A01", "0000", "1111"};
    EXPECT_TRUE(CheckAttendanceFormula(engine, attendance, "[a01]*{日工资}+[1111]").error.isEmpty());
    EXPECT_FALSE(CheckAttendanceFormula(engine, attendance, "[X9]*2").error.isEmpty());
    EXPECT_FALSE(CheckAttendanceFormula(engine, attendance, "[A01]*{按工时}").error.isEmpty())
        << "keys the engine lacks are refused by name";
}

TEST(FormulaText, DisplayAndStoredForms)
{
    // 0003 and 0004 share a name on purpose. Showing either by name would make it impossible to
    // find the code again when the text is stored, so both stay as codes.
    const std::vector<FormulaItemName> items{{"0001", "基本工资"}, {"0002", "津贴"}, {"0003", "奖金"}, {"0004", "奖金"}};
    EXPECT_EQ(FormulaDisplayForm("[0001]*0.1", items), QStringLiteral("【基本工资】*0.1"));
    EXPECT_EQ(FormulaDisplayForm("[0009]+[0002]", items), QStringLiteral("[0009]+【津贴】")) << "an unknown code stays";
    EXPECT_EQ(FormulaDisplayForm("[0003]+[0004]", items), QStringLiteral("[0003]+[0004]")) << "a shared name stays a code";
    EXPECT_EQ(FormulaStoredForm("【基本工资】*0.1+【津贴】", items), QStringLiteral("[0001]*0.1+[0002]"));
    // The text is passed through with no error here; a name left in its brackets is refused later,
    // when the formula is compiled.
    EXPECT_EQ(FormulaStoredForm("【工资】*2", items), QStringLiteral("【工资】*2")) << "a misspelt name stays";
    // Storing the displayed text must give back exactly what was there, with the parameter, the
    // !literal! and the CRLF breaks untouched, or opening and saving a formula would alter it.
    const QString ifText = "if {学历}=!本科! then\r\n[0001]*0.1\r\nend";
    EXPECT_EQ(FormulaStoredForm(FormulaDisplayForm(ifText, items), items), ifText);
}

TEST(FormulaText, TokenAtCaret)
{
    // Caret n stands between characters n-1 and n, counted from 0. Here the name token covers 0 to
    // 5, the plus is 6, {工龄} covers 7 to 10, the asterisk is 11 and [0009] covers 12 to 17.
    const QString text = QStringLiteral("【基本工资】+{工龄}*[0009]");
    const struct {
        int caret;
        int start, length;  // length 0: nothing selected
    } cases[] = {
        {0, 0, 6},   // before 【: the character after the caret opens the token
        {3, 0, 6},   // inside the name
        {5, 0, 0},   // just before 】: a closing mark met first
        {6, 0, 0},   // between 】 and +
        {8, 7, 4},   // inside {工龄}
        {13, 12, 6}, // inside [0009]
    };
    for (const auto& c : cases) {
        const auto span = TokenAtCaret(text, c.caret);
        // For these rows start means nothing; only the absence of a span is checked.
        if (c.length == 0) {
            EXPECT_FALSE(span.has_value()) << c.caret;
        } else {
            ASSERT_TRUE(span.has_value()) << c.caret;
            EXPECT_EQ(span->start, c.start) << c.caret;
            EXPECT_EQ(span->length, c.length) << c.caret;
        }
    }
    // The attendance editor's examples on [0001]*{日工资}.
    const QString att = QStringLiteral("[0001]*{日工资}");
    // Character 7 is the opening brace, so the caret touches the token from the left and selects
    // all five characters. At caret 6 the asterisk follows and the closing bracket lies behind, so
    // nothing is selected.
    ASSERT_TRUE(TokenAtCaret(att, 7).has_value()) << "just after the asterisk";
    EXPECT_EQ(TokenAtCaret(att, 7)->start, 7);
    EXPECT_EQ(TokenAtCaret(att, 7)->length, 5);
    EXPECT_FALSE(TokenAtCaret(att, 6).has_value()) << "just after the closing bracket";
    ASSERT_TRUE(TokenAtCaret(att, 2).has_value()) << "inside [0001]";
    EXPECT_EQ(TokenAtCaret(att, 2)->length, 6);
}

} // namespace

namespace {

// Zero times gives an empty string, which lets Parenthesized(inner, 0) return inner unchanged; the
// condition builder further down uses that.
QString Repeat(const char* text, int times)
{
    return QString::fromUtf8(text).repeated(times);
}

// n parentheses around inner.
QString Parenthesized(const QString& inner, int n)
{
    return Repeat("(", n) + inner + Repeat(")", n);
}

// n IF blocks, each the single branch of the one around it.
QString NestedIfs(int n)
{
    // For n = 2 the lines are two ifs, "5" and two ends. The break after the last end leaves a
    // blank line, which the compiler ignores.
    return Repeat("if 1=1 then\r\n", n) + QStringLiteral("5\r\n") + Repeat("end\r\n", n);
}

} // namespace

// Pasted texts nest parentheses and IF blocks as deep as they like: up to the limit they work, beyond it
// they are a formula error naming the limit, however deep, and never run out of stack.
TEST(ScriptEvaluator, NestingUpToTheLimit)
{
    // The rows are written in terms of the constant, but the message text names 200, so changing
    // the limit means changing the expected message too.
    const int limit = kMaxFormulaNesting;
    EXPECT_EQ(FormulaNestingMessage(), QStringLiteral("公式嵌套超过200层"));
    // Only parentheses use up nesting. Signs and nots may run to 100000, and their parity decides
    // the result: an odd count gives -3 or -1, an even one gives the operand back. The mixed row
    // opens five parentheses per repetition, hence limit / 5, which needs a limit divisible by 5
    // to reach it exactly.
    const struct {
        QString text;
        double value;
    } works[] = {
        {Parenthesized("7", limit), 7},
        // Every level leaves an operand waiting: more than an ordinary formula's stack holds.
        {Repeat("1+(", limit) + "1" + Repeat(")", limit), limit + 1},
        {Repeat("1 or (1 and (1 = (1 + (1 * (", limit / 5) + "1" + Repeat(")", limit), -1},
        {Repeat("-", 100000) + "3", 3},
        {Repeat("- ", 99999) + "3", -3},
        {Repeat("not ", 100000) + "0", 0},
        {Repeat("Not ", 99999) + "0", -1},
    };
    for (const auto& c : works) {
        double v = 0;
        FormulaError e;
        ASSERT_TRUE(ScriptProgram::EvaluateText(c.text, v, e)) << c.text.left(40).toStdString() << " " << e.Text().toStdString();
        EXPECT_DOUBLE_EQ(v, c.value) << c.text.left(40).toStdString();
    }
    // The position is that of the first parenthesis over the limit, the 201st: column 201 when
    // they stand alone, 3*201 = 603 for "1+(" and 2*201 = 402 for "-(". The row without any
    // closing parenthesis must still report nesting, as the limit is met long before the end of
    // the text.
    const struct {
        QString text;
        int position;
    } refused[] = {
        {Parenthesized("7", limit + 1), limit + 1},
        {Repeat("1+(", limit + 1) + "1" + Repeat(")", limit + 1), 3 * (limit + 1)},
        {Parenthesized("7", 100000), limit + 1},
        {Repeat("(", 100000), limit + 1},
        {Repeat("-(", 100000) + "1", 2 * (limit + 1)},
    };
    for (const auto& c : refused) {
        double v = 0;
        FormulaError e;
        EXPECT_FALSE(ScriptProgram::EvaluateText(c.text, v, e)) << c.text.left(40).toStdString();
        EXPECT_EQ(e.message, FormulaNestingMessage()) << c.text.left(40).toStdString();
        EXPECT_EQ(e.position, c.position) << c.text.left(40).toStdString();
    }
}

TEST(PayFormulas, NestingUpToTheLimit)
{
    const int limit = kMaxFormulaNesting;
    FormulaEngine engine;
    // Puts the formula into item 0009 beside 0001 holding 2. The byte array has to live until
    // EvalItem returns, because the item only points to it.
    const auto eval = [&engine](const QString& formula) {
        const QByteArray f = formula.toUtf8();
        return EvalItem(engine, {{"0001", "", "分", 2}, {"0009", f.constData(), "分", 0}}, "0009");
    };
    // A condition's groups and its sides' parentheses count together.
    const auto condition = [](int groups, int parens) {
        // condition(1, 1) gives "if (([0001])>1) then": the groups enclose the comparison, the
        // other parentheses only its left side. All of them stand together from column 4 on.
        return QStringLiteral("if ") + Parenthesized(Parenthesized("[0001]", parens) + ">1", groups)
               + QStringLiteral(" then\r\n5\r\nend");
    };
    // The split row puts 100 groups around 100 parentheses, which is exactly 200 and still
    // allowed.
    const struct {
        QString text;
        double value;
    } works[] = {
        {Parenthesized("[0001]", limit), 2},
        {NestedIfs(limit), 5},
        {condition(limit, 0), 5},
        {condition(limit / 2, limit / 2), 5},
        {condition(0, limit), 5},
    };
    for (const auto& c : works) {
        const LineResult r = eval(c.text);
        ASSERT_TRUE(r.ok) << c.text.left(40).toStdString() << " " << r.error.Text().toStdString();
        EXPECT_DOUBLE_EQ(r.value, c.value) << c.text.left(40).toStdString();
    }
    const struct {
        QString text;
        int line;
        int position;
    } refused[] = {
        {Parenthesized("[0001]", limit + 1), 1, limit + 1},
        {Parenthesized("[0001]", 100000), 1, limit + 1},
        {NestedIfs(limit + 1), limit + 1, 1},
        {NestedIfs(100000), limit + 1, 1},
        {condition(limit + 1, 0), 1, 4 + limit},
        {condition(limit / 2, limit / 2 + 1), 1, 4 + limit},
        {condition(100000, 0), 1, 4 + limit},
        {Repeat("if 1=1 then\r\n", 3) + "if " + Parenthesized("1", 100000) + ">0 then\r\n1\r\nend", 4, 4 + limit},
    };
    for (const auto& c : refused) {
        const LineResult r = eval(c.text);
        EXPECT_FALSE(r.ok) << c.text.left(40).toStdString();
        EXPECT_EQ(r.error.item, "0009");
        EXPECT_EQ(r.error.line, c.line) << c.text.left(40).toStdString();
        EXPECT_EQ(r.error.position, c.position) << c.text.left(40).toStdString();
        EXPECT_EQ(r.error.message, FormulaNestingMessage()) << c.text.left(40).toStdString();
    }
    // The editors refuse such a text with the same words.
    const std::vector<PayItemDef> lines{{"0001", "", "分"}, {"0009", "", "分"}};
    // The editor checks return their error as one string and not as a FormulaError, so the test
    // looks for the message inside it.
    const FormulaCheck check = CheckPayFormula(engine, lines, "0009", NestedIfs(100000));
    EXPECT_TRUE(check.error.contains(FormulaNestingMessage())) << check.error.toStdString();
    EXPECT_TRUE(CheckAttendanceFormula(engine, {"A01"}, Parenthesized("[A01]", 100000))
                    .error.contains(FormulaNestingMessage()));
    // The daily-wage formula of batch pay settings reads with the same parser.
    const QStringList names{QStringLiteral("应发工资")}, codes{QString()};
    const DailyWageFormula wage(Parenthesized("应发工资", limit), names, codes);
    ASSERT_TRUE(wage.ok()) << wage.error().Text().toStdString();
    double v = 0;
    FormulaError e;
    ASSERT_TRUE(wage.Evaluate({3000}, v, e));
    EXPECT_DOUBLE_EQ(v, 3000);
    const DailyWageFormula deepWage(Parenthesized("应发工资/10", 100000), names, codes);
    EXPECT_EQ(deepWage.error().message, FormulaNestingMessage());
    // The position is the 201st parenthesis again, the same count as for a pay formula.
    EXPECT_EQ(deepWage.error().position, limit + 1);
}

namespace {

// Items C0..Cn-1 whose formulas each name the next one (formula(next code)), and Cn holding 1.
LineResult Chain(FormulaEngine& engine, int n, const std::function<QString(const QString&)>& formula)
{
    std::vector<PayItemDef> defs;
    // For n = 2 the items are C0 = "[C1]+1", C1 = "[C2]+1" and C2 = 1, so C0 is 3. In general a
    // chain of +1 formulas gives n+1.
    for (int k = 0; k <= n; ++k) {
        const QString next = QStringLiteral("[C%1]").arg(k + 1);
        defs.push_back({QStringLiteral("C%1").arg(k), k < n ? formula(next) : QString(), "分"});
    }
    PayItemLayout layout(engine, defs);
    const ParamValues values(EmployeeParams{}, 1);
    PayLineEvaluator line(layout, values);
    line.SetAmount(n, 1);
    LineResult r;
    // Asking for the first item makes every later formula run inside the ones before it, so n is
    // the depth reached. Starting from the far end would never nest.
    r.ok = line.Value(0, r.value, r.error);
    return r;
}

} // namespace

// A formula naming an item runs that item's formula inside it: a chain of items nests like parentheses.
TEST(PayFormulas, ChainsOfItemsUpToTheLimit)
{
    const int limit = kMaxFormulaNesting;
    FormulaEngine engine;
    const auto plus1 = [](const QString& next) { return next + "+1"; };
    // Formulas C0 to C199 run inside one another, 200 in all. C200 holds a plain amount and takes
    // no level of its own, so the chain just fits.
    LineResult r = Chain(engine, limit, plus1);
    ASSERT_TRUE(r.ok) << r.error.Text().toStdString();
    EXPECT_DOUBLE_EQ(r.value, limit + 1);
    // With one item more, C200 has a formula too and would be the 201st running at once. The error
    // belongs to C199, whose text "[C200]+1" names it in column 1, and a chain of 100000 stops at
    // the same place.
    for (const int n : {limit + 1, 100000}) {
        r = Chain(engine, n, plus1);
        EXPECT_FALSE(r.ok) << n;
        EXPECT_EQ(r.error.message, FormulaNestingMessage()) << n;
        EXPECT_EQ(r.error.item, QStringLiteral("C%1").arg(limit - 1)) << "the formula whose reference is one too deep";
        EXPECT_EQ(r.error.line, 1);
        EXPECT_EQ(r.error.position, 1);
    }
    // Every formula of the chain holding a condition grouped as deep as allowed: ((a and a) and a)...
    r = Chain(engine, limit, [](const QString& next) {
        const QString term = next + ">=0";
        // With a limit of 1 this would be "([C1]>=0 and [C1]>=0)". At 200 each condition names the
        // next item 201 times, and all terms hold, so none settles the result early. Working the
        // item out again at each mention would multiply at every level and never finish, so this
        // also depends on a value being computed once and reused.
        const QString groups = Repeat("(", limit) + term + QStringLiteral(" and %1)").arg(term).repeated(limit);
        return QStringLiteral("if ") + groups + " then\r\n" + next + "+1\r\nelse\r\n0\r\nend";
    });
    ASSERT_TRUE(r.ok) << r.error.Text().toStdString();
    // The same sum as the plain chain, so a full depth of groups in each condition takes nothing
    // from the depth allowed to the chain.
    EXPECT_DOUBLE_EQ(r.value, limit + 1);
}
