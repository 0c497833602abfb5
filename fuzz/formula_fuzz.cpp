/*
 * Drives one text through the formula code in a fixed order and stops at the first broken rule. A
 * text that is refused is a normal outcome, provided the refusal carries a message. The calls
 * whose results are dropped are there to show crashes only. The display form made near the end is
 * also the text the caret checks run on.
 */
#include "FormulaFuzz.h"

#include "formulas/FormulaEngine.h"
#include "formulas/FormulaText.h"

namespace {

// The result is empty when the error has a message, so callers test for that before returning it.
QString Failed(const char* what, const FormulaError& error)
{
    return error.message.isEmpty() ? QString::fromUtf8(what) + QStringLiteral(" failed without a message") : QString();
}

} // namespace

QString FuzzFormulaText(const QByteArray& data)
{
    const QString text = QString::fromUtf8(data);

    double value = 0;
    FormulaError error;
    if (!ScriptProgram::EvaluateText(text, value, error) && error.message.isEmpty())
        return Failed("EvaluateText", error);

    FormulaEngine engine;
    // The fuzzed text is item 0003, and 0004 refers to it, so its value or failure also reaches a
    // dependent formula. A text containing [0004] makes the two refer to each other.
    const std::vector<PayItemDef> items{{"0000", "", "分"},         {"0001", "", "元"}, {"0002", "[0000]*0.1", "角"},
                                        {"0003", text, "分"},       {"0004", "[0003]+[0001]", "分"}};
    EmployeeParams p;
    p.日工资 = 200;
    p.工龄 = 12;
    p.学历 = QStringLiteral("本科");
    p.最低工资 = QStringLiteral("1500元");
    const ParamValues params(p, 9);
    PayItemLayout layout(engine, items);
    PayLineEvaluator line(layout, params);
    // Positions 0 and 1 are the items without a formula, so their amounts are entered.
    line.SetAmount(0, 1000.5);
    line.SetAmount(1, 3);
    for (int i = 0; i < layout.size(); ++i) {
        FormulaError e;
        if (!line.Value(i, value, e) && e.message.isEmpty())
            return Failed("a pay line", e);
    }
    const CompiledFormula& pay = engine.Compile(FormulaKind::Pay, text);
    if (!pay.ok() && pay.error().message.isEmpty())
        return Failed("the pay compiler", pay.error());

    const CompiledFormula& attendance = engine.Compile(FormulaKind::Attendance, text);
    AttendanceQuantities quantities;
    quantities.Set(engine.Symbol("A01"), 2);
    quantities.Set(engine.Symbol("0000"), 21.5);
    FormulaError e;
    if (!EvaluateAttendanceFormula(attendance, quantities, params, value, e) && e.message.isEmpty())
        return Failed("an attendance formula", e);

    CheckPayFormula(engine, items, "0003", text);
    CheckAttendanceFormula(engine, {"A01", "0000"}, text);

    const std::vector<FormulaItemName> names{{"0000", "基本工资"}, {"0001", "岗位工资"}, {"0002", "奖金"}};
    const QString shown = FormulaDisplayForm(text, names);
    FormulaStoredForm(shown, names);
    // Start, middle and end: a shown text of 5 characters is probed at 0, 2 and 5, the last being
    // behind the final character.
    for (const int caret : {0, int(shown.size()) / 2, int(shown.size())}) {
        const auto span = TokenAtCaret(shown, caret);
        // No span is a valid answer; a span given must be non-empty and may end exactly at the
        // text's end.
        if (span && (span->start < 0 || span->length <= 0 || span->start + span->length > shown.size()))
            return QStringLiteral("TokenAtCaret gave a span outside the text");
    }
    return QString();
}
