/*
 * Compiles formula texts and evaluates them for payslip lines and attendance.
 * FormulaEngine::Compile caches by kind and text; FormulaCompiler classifies the lines, parses IF
 * blocks and conditions, and binds tokens to operand slots. PayItemLayout maps those slots to the
 * items of one structure, and PayLineEvaluator computes items on demand, with PayItemReader
 * calling back into it for the items a formula names. Errors are filled from the inside out: the
 * innermost place sets the message, and outer levels add line and item where still missing. The
 * engine must outlive its layouts, and a layout its evaluators, because they hold references.
 */
#include "formulas/FormulaEngine.h"

#include "formulas/PayPrecision.h"
#include "platform/AmountLimit.h"
#include "platform/TypedText.h"

#include <cmath>

namespace {

// In the order of FormulaParam: the enum value is the index here, so a new parameter must go to
// the same place in both.
const std::array<const char16_t*, kFormulaParamCount> kParamNames{
    u"日工资", u"小时工资", u"去年平均工资", u"工龄", u"司龄", u"年龄", u"职称",
    u"学历",   u"岗位类别", u"员工类别",     u"最低工资", u"户口类型", u"月份"};

// The text a number has when it is compared with a text or shown in a message.
QString NumberText(double v)
{
    // Whole numbers under 15 digits are written in full either way; most parameters are such (ages, years).
    if (v != 0 && std::abs(v) < 1e15 && v == std::trunc(v))
        return QString::number(qint64(v));
    // Fifteen digits drop the noise of binary fractions: 350.00000000000006 is written as 350.
    return QString::number(v, 'g', 15);
}

// Blanks around the texts and letter case do not count: " A1" and "a1 " are the same.
bool SameText(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

// One non-blank line of a formula, classified by its first word.
enum class FormulaLineKind { Statement, If, ElseIf, Else, End };

struct FormulaLine {
    // 1-based line in the text as typed, blank lines counted, so that an error points at the line
    // the user sees.
    int number = 0;
    FormulaLineKind kind = FormulaLineKind::Statement;
    std::vector<FormulaToken> tokens;
};

// Exact match after trimming. An unknown name gives nullopt, which Bind turns into an error.
std::optional<FormulaParam> FormulaParamOf(const QString& name)
{
    const QString n = name.trimmed();
    for (int i = 0; i < kFormulaParamCount; ++i) {
        if (n == QStringView(kParamNames[size_t(i)]))
            return FormulaParam(i);
    }
    return std::nullopt;
}

QString FormulaParamName(FormulaParam param)
{
    return QString::fromUtf16(kParamNames[size_t(param)]);
}

// Takes a sign, digits and at most one point, and stops at the first other character: "-3.5天"
// gives -3.5, "1.2.3" gives 1.2, "1e5" gives 1. Without a digit, as in "元5" or "-.", the result is
// 0.
double LeadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    bool digits = false, dot = false;
    while (i < t.size() && (t[i].isDigit() || (t[i] == u'.' && !dot))) {
        digits = digits || t[i].isDigit();
        dot = dot || t[i] == u'.';
        ++i;
    }
    return digits ? t.left(i).toDouble() : 0;
}

double SingleValue(double value)
{
    // Whole numbers under ten million keep every digit in seven: they come back as they are.
    const double single = double(float(value));
    if (single != 0 && std::abs(single) < 1e7 && single == std::trunc(single))
        return single;
    // Writing and reading back removes the digits that widening a float brings in: 0.1 becomes
    // 0.10000000149 as a float held in a double, and comes back as 0.1.
    return QString::number(single, 'g', 7).toDouble();
}

// A text parameter fills two places, its text and its leading number, so that it can be compared
// as a text and still count in arithmetic and in < or >.
ParamValues::ParamValues(const EmployeeParams& p, int payMonth, ParamTextPool* shared)
{
    auto number = [this](FormulaParam k, double v) { numbers_[size_t(k)] = SingleValue(v); };
    auto text = [this, shared](FormulaParam k, const QString& v) {
        // The text array starts at 职称, so that parameter has slot 0 and 户口类型 slot 5.
        QString& t = texts_[size_t(k) - size_t(FormulaParam::职称)];
        t = v.trimmed();
        // insert returns the element already in the pool when an equal text is there, so the
        // assignment shares that string's data instead of keeping a second copy.
        if (shared && !t.isEmpty())
            t = *shared->insert(t);
        numbers_[size_t(k)] = LeadingNumber(t);
    };
    number(FormulaParam::日工资, p.日工资);
    // The daily wage is narrowed to single before the division: 250 gives 31.25.
    number(FormulaParam::小时工资, double(float(p.日工资)) / 8);
    number(FormulaParam::去年平均工资, p.去年平均工资);
    number(FormulaParam::工龄, p.工龄);
    number(FormulaParam::司龄, p.司龄);
    number(FormulaParam::年龄, p.年龄);
    text(FormulaParam::职称, p.职称);
    text(FormulaParam::学历, p.学历);
    text(FormulaParam::岗位类别, p.岗位类别);
    text(FormulaParam::员工类别, p.员工类别);
    text(FormulaParam::最低工资, p.最低工资);
    text(FormulaParam::户口类型, p.户口类型);
    number(FormulaParam::月份, payMonth);
}

// Returns a reference, so a number parameter gets a static empty text that outlives the call.
const QString& ParamValues::text(FormulaParam p) const
{
    static const QString none;
    return IsText(p) ? texts_[size_t(p) - size_t(FormulaParam::职称)] : none;
}

ParamValue ParamValues::operator[](FormulaParam p) const
{
    return {number(p), IsText(p) ? text(p) : NumberText(number(p)), IsText(p)};
}

// ---------------------------------------------------------------------------------------------------------
// Compiling

class FormulaCompiler {
public:
    // One compiler serves one text: the lines and depth counters start fresh, and the result is
    // built directly in out. A failed run can leave partial programs beside the error, so ok()
    // must be checked before the operands are relied on.
    FormulaCompiler(FormulaEngine& engine, CompiledFormula& out) : engine_(engine), out_(out) {}

    void Run(const QString& text)
    {
        // ok() looks at the message alone, so a failure without one would pass as a good formula.
        if (!Parse(text) && out_.error_.message.isEmpty())
            out_.error_.message = QStringLiteral("公式有错误");
    }

private:
    using Condition = CompiledFormula::Condition;
    using Line = FormulaLine;
    using LineKind = FormulaLineKind;

    // Works in two passes: the first tokenizes and classifies the lines, the second parses them. A
    // bad character on the last line is therefore reported before a missing "then" on the first.
    bool Parse(const QString& text)
    {
        FormulaError& error = out_.error_;
        const QStringList raw = text.split(u'\n');
        for (qsizetype i = 0; i < raw.size(); ++i) {
            Line line;
            line.number = int(i) + 1;
            QString s = raw[i];
            // Splitting at the line feed leaves the carriage return of a Windows line end on the
            // text.
            if (s.endsWith(u'\r'))
                s.chop(1);
            if (!TokenizeFormulaLine(s, line.tokens, error))
                return Located(line.number);
            if (line.tokens.empty())
                continue;  // blank lines do not count
            if (!Classify(line))
                return Located(line.number);
            lines_.push_back(std::move(line));
        }
        if (lines_.empty()) {
            error.message = QStringLiteral("公式是空的");
            return false;
        }
        // One keyword line makes the whole text an IF text. A statement followed by an else line
        // is then refused at the statement, for not starting with if.
        bool isIf = false;
        for (const Line& l : lines_)
            isIf = isIf || l.kind != LineKind::Statement;
        if (!isIf) {
            if (lines_.size() > 1) {
                error.position = 1;
                error.message = QStringLiteral("公式只能有一行；多行的公式要写成 if 语句");
                return Located(lines_[1].number);
            }
            // Set before compiling, because Bind copies it into the operands it creates.
            line_ = lines_[0].number;
            if (!ScriptProgram::Compile(lines_[0].tokens, 0, lines_[0].tokens.size(), ScriptProgram::Level::Full,
                                        Binder(), out_.plain_, error))
                return Located(line_);
            return true;
        }
        if (lines_[0].kind != LineKind::If) {
            error.position = 1;
            error.message = QStringLiteral("if 语句要以 if 行开始");
            return Located(lines_[0].number);
        }
        // p is the cursor into lines_. ParseIf leaves it after the outermost end, so a line still
        // there is surplus.
        size_t p = 0;
        int root = -1;
        if (!ParseIf(p, root))
            return false;
        if (p < lines_.size()) {
            error.position = 1;
            error.message = QStringLiteral("end 之后不能再有内容");
            return Located(lines_[p].number);
        }
        return true;
    }

    // Fills in the line if it is still 0, so the innermost caller's line stays. The result is
    // false, which lets a caller return it as its own failure.
    bool Located(int line)
    {
        if (out_.error_.line == 0)
            out_.error_.line = line;
        return false;
    }

    // Position 0 stands for a fault without a column, such as an end that is missing from the
    // text.
    bool Fail(const Line& line, int position, const QString& message)
    {
        out_.error_.position = position;
        out_.error_.message = message;
        return Located(line.number);
    }

    // Looks at the first token alone. A line that starts with none of the four keywords stays a
    // Statement and is judged when that statement is compiled.
    bool Classify(Line& line)
    {
        const FormulaToken& first = line.tokens.front();
        const auto& toks = line.tokens;
        if (first.kind != TokenKind::Word)
            return true;
        if (first.text == u"if")
            line.kind = LineKind::If;
        else if (first.text == u"elseif")
            line.kind = LineKind::ElseIf;
        else if (first.text == u"else") {
            line.kind = LineKind::Else;
            // "else if" in two words lands here too, with the error at the "if".
            if (toks.size() > 1)
                return Fail(line, toks[1].position, QStringLiteral("else 要单独一行（elseif 要连写）"));
        } else if (first.text == u"end") {
            line.kind = LineKind::End;
            // "end if" is accepted as well as "end".
            const bool endIf = toks.size() == 2 && toks[1].kind == TokenKind::Word && toks[1].text == u"if";
            if (toks.size() > 1 && !endIf)
                return Fail(line, toks[1].position, QStringLiteral("end 要单独一行"));
        }
        return true;
    }

    bool ParseIf(size_t& p, int& index)
    {
        // An IF in a branch recurses here: its depth is capped like parentheses.
        if (ifDepth_ >= kMaxFormulaNesting)
            return Fail(lines_[p], 1, FormulaNestingMessage());
        ++ifDepth_;
        const bool ok = ParseIfBlock(p, index);
        --ifDepth_;
        return ok;
    }

    bool ParseIfBlock(size_t& p, int& index)
    {
        // The slot is taken before the branches are parsed, so the outermost IF has index 0, where
        // Evaluate starts, and nested ones follow it.
        index = int(out_.ifs_.size());
        out_.ifs_.emplace_back();
        // Collected locally, because a nested IF appends to ifs_ and may move its elements; a
        // reference into ifs_ would not survive that.
        std::vector<CompiledFormula::Branch> branches;
        bool sawElse = false;
        while (true) {
            if (p >= lines_.size()) {
                const Line& last = lines_.back();
                return Fail(last, 0, QStringLiteral("if 语句缺少 end"));
            }
            const Line& line = lines_[p];
            CompiledFormula::Branch branch;
            if (line.kind == LineKind::End) {
                if (branches.empty())
                    return Fail(line, 1, QStringLiteral("if 之后缺少分支"));
                ++p;
                break;
            }
            // After the else branch just end is accepted, so an elseif placed behind else is
            // refused here.
            if (sawElse)
                return Fail(line, 1, QStringLiteral("else 的分支之后应是 end"));
            // An if line opens this block while it has no branch yet. A later one would be a
            // second line in a branch and falls through to the refusal below.
            if (line.kind == LineKind::If && branches.empty()) {
                // The conditions of this line are appended from here on, and the last one added is
                // branch.condition. EvalCondition walks exactly this range.
                branch.firstCondition = int(out_.conditions_.size());
                if (!ParseConditionLine(line, branch.condition))
                    return false;
            } else if (line.kind == LineKind::ElseIf) {
                branch.firstCondition = int(out_.conditions_.size());
                if (!ParseConditionLine(line, branch.condition))
                    return false;
            } else if (line.kind == LineKind::Else) {
                // condition stays -1, which EvalIf takes without a test.
                sawElse = true;
            } else {
                return Fail(line, 1, QStringLiteral("一个分支只能有一行；这里应是 elseif、else 或 end"));
            }
            ++p;
            if (!ParseBranch(p, line, branch))
                return false;
            branches.push_back(branch);
        }
        out_.ifs_[size_t(index)].branches = std::move(branches);
        return true;
    }

    // Sets either nested or statement, and the other stays -1. The keyword line is passed in so
    // that an error has a place when the text ends right after it.
    bool ParseBranch(size_t& p, const Line& keyword, CompiledFormula::Branch& branch)
    {
        if (p >= lines_.size())
            return Fail(keyword, 0, QStringLiteral("这一行之后缺少分支语句"));
        const Line& line = lines_[p];
        if (line.kind == LineKind::If)
            return ParseIf(p, branch.nested);
        if (line.kind != LineKind::Statement)
            return Fail(line, 1, QStringLiteral("这里缺少分支语句"));
        line_ = line.number;
        ScriptProgram program;
        if (!ScriptProgram::Compile(line.tokens, 0, line.tokens.size(), ScriptProgram::Level::Full, Binder(),
                                    program, out_.error_))
            return Located(line.number);
        // The index serves both statements_ and statementLines_, so the two must grow together.
        branch.statement = int(out_.statements_.size());
        out_.statements_.push_back(std::move(program));
        out_.statementLines_.push_back(line.number);
        ++p;
        return true;
    }

    // Strips the leading keyword and the closing then, and parses what lies between. "if [0001] >
    // 100 then" has five tokens; end is 4 and tokens 1 to 3 are parsed. toks[end] is the then
    // itself, so errors at the end of the condition can use its column.
    bool ParseConditionLine(const Line& line, int& condition)
    {
        const auto& toks = line.tokens;
        const FormulaToken& last = toks.back();
        if (toks.size() < 2 || last.kind != TokenKind::Word || last.text != u"then")
            return Fail(line, last.position, QStringLiteral("条件之后缺少 then"));
        if (toks.size() == 2)
            return Fail(line, last.position, QStringLiteral("缺少条件"));
        line_ = line.number;
        // While set, Bind keeps items unrounded and admits parameters in pay formulas. It is
        // cleared before the error check, so that the branch statements that follow are bound as
        // arithmetic.
        inCondition_ = true;
        size_t i = 1;
        const size_t end = toks.size() - 1;
        const bool ok = ParseGroup(toks, i, end, condition);
        inCondition_ = false;
        if (!ok)
            return Located(line.number);
        // ParseGroup stops at the first token it cannot use. What remains is a surplus parenthesis
        // or two terms without and/or between them.
        if (i < end) {
            const bool paren = toks[i].kind == TokenKind::RParen;
            return Fail(line, toks[i].position,
                        paren ? QStringLiteral("多余的“)”") : QStringLiteral("这里应是 and、or 或 then"));
        }
        return true;
    }

    // Reads the terms between and/or as one flat list, without giving "and" precedence over "or".
    // "a and b or c" becomes a single group that needs a, b and c, so it fails when c alone is
    // false.
    bool ParseGroup(const std::vector<FormulaToken>& toks, size_t& i, size_t end, int& index)
    {
        std::vector<int> children(1);
        if (!ParseTerm(toks, i, end, children[0]))
            return false;
        bool hasAnd = false, hasOr = false;
        while (i < end && (toks[i].kind == TokenKind::And || toks[i].kind == TokenKind::Or)) {
            (toks[i].kind == TokenKind::And ? hasAnd : hasOr) = true;
            ++i;
            children.emplace_back();
            if (!ParseTerm(toks, i, end, children.back()))
                return false;
        }
        // A lone term is passed on as it is, so extra parentheses add no condition.
        if (children.size() == 1) {
            index = children[0];
            return true;
        }
        // Sticks once set: one mixed group anywhere in the formula is enough for the editors'
        // warning.
        out_.mixesAndOr_ = out_.mixesAndOr_ || (hasAnd && hasOr);
        Condition group;
        group.compare = false;
        group.all = hasAnd;
        group.children = std::move(children);
        // Added after its children and so given a higher index than theirs, which lets
        // EvalCondition work in one forward pass.
        index = AddCondition(std::move(group));
        return true;
    }

    // An opening parenthesis may start arithmetic or a group, and the tokens do not tell which.
    // The comparison is tried first; if it fails or does not end where a term can end, the term is
    // read again as a group.
    bool ParseTerm(const std::vector<FormulaToken>& toks, size_t& i, size_t end, int& index)
    {
        if (i < end && toks[i].kind == TokenKind::LParen) {
            // "(a+b)>c" is a comparison whose side opens with a parenthesis; "(a>b or c<d)" is a group.
            const size_t start = i;
            // What the failed try added is cut back to here, the lines along with the conditions
            // as they share an index. Operands it bound may stay: the second reading finds the
            // same slots in Bind.
            const size_t conditions = out_.conditions_.size();
            const FormulaError saved = out_.error_;
            if (ParseComparison(toks, i, end, index)
                && (i == end || toks[i].kind == TokenKind::And || toks[i].kind == TokenKind::Or
                    || toks[i].kind == TokenKind::RParen))
                return true;
            i = start;
            out_.conditions_.resize(conditions);
            out_.conditionLines_.resize(conditions);
            out_.error_ = saved;
            // Checked before the recursion, so the depth of ParseGroup and ParseTerm stays bounded
            // for long runs of parentheses.
            if (groupDepth_ >= kMaxFormulaNesting) {
                out_.error_.position = toks[i].position;
                out_.error_.message = FormulaNestingMessage();
                return false;
            }
            ++i;
            ++groupDepth_;
            const bool ok = ParseGroup(toks, i, end, index);
            --groupDepth_;
            if (!ok)
                return false;
            if (i >= end || toks[i].kind != TokenKind::RParen) {
                out_.error_.position = i < end ? toks[i].position : toks[end].position;
                out_.error_.message = QStringLiteral("缺少“)”");
                return false;
            }
            ++i;
            return true;
        }
        return ParseComparison(toks, i, end, index);
    }

    // A literal is a whole side by itself. After "!a!" a plus sign is not consumed, and the
    // comparison or the condition line then refuses it.
    bool ParseSide(const std::vector<FormulaToken>& toks, size_t& i, size_t end, CompiledFormula::Side& side)
    {
        if (i < end && toks[i].kind == TokenKind::Literal) {
            side.literal = true;
            side.text = toks[i].text;
            ++i;
            return true;
        }
        size_t next = i;
        // The arithmetic level makes the program stop before the comparison operator, which
        // ParseComparison needs to see. groupDepth_ goes along so that parentheses around and
        // inside a side share one limit.
        if (!ScriptProgram::CompilePrefix(toks, i, end, ScriptProgram::Level::Arithmetic, Binder(), side.program,
                                          next, out_.error_, groupDepth_))
            return false;
        i = next;
        return true;
    }

    bool ParseComparison(const std::vector<FormulaToken>& toks, size_t& i, size_t end, int& index)
    {
        Condition c;
        if (!ParseSide(toks, i, end, c.left))
            return false;
        if (i >= end || toks[i].kind != TokenKind::Compare) {
            out_.error_.position = i < end ? toks[i].position : toks[end].position;
            out_.error_.message = QStringLiteral("条件缺少比较运算符（= <> < > <= >=）");
            return false;
        }
        c.op = toks[i].op;
        ++i;
        if (!ParseSide(toks, i, end, c.right))
            return false;
        index = AddCondition(std::move(c));
        return true;
    }

    // The line is stored beside the condition under the same index, for errors that arise at
    // evaluation.
    int AddCondition(Condition c)
    {
        out_.conditions_.push_back(std::move(c));
        out_.conditionLines_.push_back(line_);
        return int(out_.conditions_.size()) - 1;
    }

    OperandBinder Binder()
    {
        return [this](const FormulaToken& t, FormulaError& error) { return Bind(t, error); };
    }

    // Returns the slot in operands_ that the program carries and that the readers later look up.
    // In a pay formula [code] is a pay item, in an attendance formula an attendance item.
    int Bind(const FormulaToken& t, FormulaError& error)
    {
        using Kind = CompiledFormula::Operand::Kind;
        CompiledFormula::Operand op;
        op.line = line_;
        op.position = t.position;
        op.code = t.text;
        const bool pay = out_.kind_ == FormulaKind::Pay;
        if (t.kind == TokenKind::Item) {
            op.kind = pay ? Kind::Item : Kind::Attendance;
            op.symbol = engine_.Symbol(t.text);
            // An item of 12.345 with precision 角 counts as 12.3 in a statement and as 12.345 in a
            // condition.
            op.rounded = pay && !inCondition_;
        } else {
            const auto param = FormulaParamOf(t.text);
            // An unknown name leaves param empty, and an empty optional equals no value, so month
            // is false then and the next test reports the name.
            const bool month = param == FormulaParam::月份;
            if (!param || (month && !pay)) {
                error.position = t.position;
                error.message = QStringLiteral("没有参数“{%1}”").arg(t.text);
                return -1;
            }
            // In a pay formula parameters may stand in conditions alone; attendance formulas take
            // them in statements too.
            if (pay && !inCondition_) {
                error.position = t.position;
                error.message = QStringLiteral("参数“{%1}”只能用在条件中").arg(t.text);
                return -1;
            }
            op.kind = Kind::Param;
            op.param = *param;
        }
        auto& ops = out_.operands_;
        // Equal operands share one slot, whose line and column are those of the first occurrence.
        // An item used both in a condition and in a statement keeps two slots, because rounded
        // differs.
        for (size_t k = 0; k < ops.size(); ++k) {
            if (ops[k].kind == op.kind && ops[k].symbol == op.symbol && ops[k].param == op.param
                && ops[k].rounded == op.rounded)
                return int(k);
        }
        ops.push_back(op);
        return int(ops.size()) - 1;
    }

    FormulaEngine& engine_;
    CompiledFormula& out_;
    std::vector<Line> lines_;
    // The line now being compiled, read by Bind and AddCondition.
    int line_ = 0;
    bool inCondition_ = false;
    int ifDepth_ = 0;     // IF blocks open
    int groupDepth_ = 0;  // condition groups open (their parentheses)
};

// ---------------------------------------------------------------------------------------------------------
// Evaluating

bool CompiledFormula::Evaluate(const Reader& reader, double& value, FormulaError& error) const
{
    // A formula that did not compile answers with its compile error, so a caller that skips ok()
    // still gets a failure and no value.
    if (!ok()) {
        error = error_;
        return false;
    }
    if (ifs_.empty()) {
        if (!plain_.Evaluate(&reader, value, error)) {
            if (error.line == 0)
                error.line = 1;
            return false;
        }
        return true;
    }
    return EvalIf(0, reader, value, error);
}

// Tests the branches in order and stops at the first that holds. Conditions of later branches are
// not evaluated, so a division by zero in an elseif goes unnoticed while the if before it holds.
bool CompiledFormula::EvalIf(int index, const Reader& reader, double& value, FormulaError& error) const
{
    // A branch that is an IF is taken in this loop, so nesting costs no stack.
    while (true) {
        const Branch* taken = nullptr;
        for (const Branch& b : ifs_[size_t(index)].branches) {
            if (b.condition >= 0) {
                bool holds = false;
                if (!EvalCondition(b, reader, holds, error)) {
                    // The line may already be set: an operand that is another pay item brings the
                    // error of that item's own formula, whose line must not be replaced by this
                    // one.
                    if (error.line == 0)
                        error.line = conditionLines_[size_t(b.condition)];
                    return false;
                }
                if (!holds)
                    continue;
            }
            taken = &b;
            break;
        }
        if (!taken) {
            value = 0;  // no branch taken
            return true;
        }
        if (taken->nested >= 0) {
            index = taken->nested;
            continue;
        }
        if (!statements_[size_t(taken->statement)].Evaluate(&reader, value, error)) {
            if (error.line == 0)
                error.line = statementLines_[size_t(taken->statement)];
            return false;
        }
        return true;
    }
}

// Decides whether a side counts as text or number. {职称} standing alone is a text, but within
// arithmetic such as {最低工资}+1 the program reads it by its leading number.
bool CompiledFormula::EvalSide(const Side& side, const Reader& reader, SideValue& value, FormulaError& error) const
{
    if (side.literal) {
        value.text = side.text;
        value.isText = true;
        return true;
    }
    const int slot = side.program.SingleOperand();
    if (slot >= 0 && operands_[size_t(slot)].kind == Operand::Kind::Param) {
        const FormulaParam param = operands_[size_t(slot)].param;
        if (ParamValues::IsText(param)) {
            value.text = reader.Params().text(param);
            value.isText = true;
            return true;
        }
    }
    return side.program.Evaluate(&reader, value.number, error);
}

bool CompiledFormula::EvalCondition(const Branch& branch, const Reader& reader, bool& holds, FormulaError& error) const
{
    // Every comparison is evaluated in the order written, so that a faulty one is reported even where
    // and/or is settled without it. A line's terms lie together, each group after its children.
    constexpr int kOnFrame = 32;
    std::array<bool, kOnFrame> onFrame;
    std::unique_ptr<bool[]> onHeap;
    // "(a or b) and c" is stored as a, b, their group, c and the outer group. count is then 5, and
    // results[4] is the answer for the line.
    const int first = branch.firstCondition;
    const int count = branch.condition - first + 1;
    bool* results = onFrame.data();
    // Lines with up to 32 terms and groups are evaluated without an allocation. The frame array
    // starts unset, which holds because a result is written before a group reads it.
    if (count > kOnFrame) {
        onHeap = std::make_unique<bool[]>(size_t(count));
        results = onHeap.get();
    }
    for (int i = first; i <= branch.condition; ++i) {
        const Condition& c = conditions_[size_t(i)];
        // Starting from c.all covers the case where no child decides. An "or" over false, true
        // starts false; the second child differs from that and turns it to true.
        bool h = c.all;
        if (c.compare) {
            if (!EvalComparison(c, reader, h, error))
                return false;
        } else {
            // "and" holds unless a term fails, "or" fails unless a term holds.
            for (int child : c.children) {
                if (results[child - first] != c.all) {
                    h = !c.all;
                    break;
                }
            }
        }
        results[i - first] = h;
    }
    holds = results[count - 1];
    return true;
}

bool CompiledFormula::EvalComparison(const Condition& c, const Reader& reader, bool& holds, FormulaError& error) const
{
    SideValue l, r;
    if (!EvalSide(c.left, reader, l, error) || !EvalSide(c.right, reader, r, error))
        return false;
    // If one side is a text, both are compared as texts, and a number takes its NumberText form:
    // 2000 equals !2000! but not !2000.0!.
    if (c.op == CompareOp::Eq || c.op == CompareOp::Ne) {
        bool same;
        if (!l.isText && !r.isText)
            same = CompareNumbers(l.number, r.number) == 0;
        else
            same = SameText(l.isText ? l.text : NumberText(l.number), r.isText ? r.text : NumberText(r.number));
        // For <> the inner test is false, so holds becomes the opposite of same.
        holds = (c.op == CompareOp::Eq) == same;
        return true;
    }
    // In an ordering a text counts by its leading number: !10级! > 9 holds, since 10 is compared
    // with 9.
    const double a = l.isText ? LeadingNumber(l.text) : l.number;
    const double b = r.isText ? LeadingNumber(r.text) : r.number;
    const int order = CompareNumbers(a, b);
    switch (c.op) {
    case CompareOp::Lt: holds = order < 0; break;
    case CompareOp::Gt: holds = order > 0; break;
    case CompareOp::Le: holds = order <= 0; break;
    // This is Ge: Eq and Ne have returned above.
    default: holds = order >= 0; break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Engine

FormulaEngine::FormulaEngine() = default;
FormulaEngine::~FormulaEngine() = default;

// The key is the exact text, so a text that differs in one blank is compiled again. Failed texts
// are cached with their error and are not parsed a second time.
const CompiledFormula& FormulaEngine::Compile(FormulaKind kind, const QString& text)
{
    auto& cache = cache_[kind == FormulaKind::Pay ? 0 : 1];
    auto it = cache.find(text);
    if (it != cache.end())
        return *it->second;
    // The map holds a pointer, so the object stays at its address while the cache grows, and
    // layouts may keep that address.
    auto compiled = std::make_unique<CompiledFormula>();
    compiled->kind_ = kind;
    FormulaCompiler(*this, *compiled).Run(text);
    ++compileCount_;
    return *cache.emplace(text, std::move(compiled)).first->second;
}

// Numbers run from 0 without gaps in the order codes are first seen, which lets layouts and
// attendance quantities use them as vector indexes. "A01" and " a01 " get the same number. Asking
// for an unknown code numbers it as well.
int FormulaEngine::Symbol(const QString& code)
{
    const QString key = code.trimmed().toLower();
    auto it = symbols_.find(key);
    if (it != symbols_.end())
        return it->second;
    const int symbol = int(symbolCodes_.size());
    symbols_.emplace(key, symbol);
    symbolCodes_.push_back(key);
    return symbol;
}

// ---------------------------------------------------------------------------------------------------------
// Pay lines

QString AmountRangeMessage(double value)
{
    // Infinity and NaN have no amount worth printing, so they get the overflow message.
    if (!std::isfinite(value))
        return FormulaOverflowMessage();
    return QStringLiteral("计算结果 %1 超出金额能保存的范围（绝对值须小于 100000000000000）").arg(NumberText(value));
}

// The first pass registers the codes and the second binds the formulas, so a formula may name an
// item that comes later in the structure.
PayItemLayout::PayItemLayout(FormulaEngine& engine, const std::vector<PayItemDef>& defs) : engine_(engine)
{
    items_.resize(defs.size());
    for (size_t i = 0; i < defs.size(); ++i) {
        const int symbol = engine.Symbol(defs[i].code);
        // Symbols are numbered across the whole engine, so this vector can be longer than the
        // structure; codes that belong elsewhere stay at -1.
        if (size_t(symbol) >= indexBySymbol_.size())
            indexBySymbol_.resize(size_t(symbol) + 1, -1);
        // With duplicate codes the first item keeps the code, and formulas naming it read that
        // one.
        if (indexBySymbol_[size_t(symbol)] < 0)
            indexBySymbol_[size_t(symbol)] = int(i);
        items_[i].code = defs[i].code.trimmed();
        items_[i].decimals = PrecisionDecimals(defs[i].precision);
    }
    for (size_t i = 0; i < defs.size(); ++i) {
        Item& item = items_[i];
        // Blanks count as no formula; the pointer stays null and the item takes its amount.
        if (defs[i].formula.trimmed().isEmpty())
            continue;
        const CompiledFormula& f = engine.Compile(FormulaKind::Pay, defs[i].formula);
        item.formula = &f;
        if (!f.ok()) {
            item.problem = f.error();
            item.problem.item = item.code;
            // targets stays empty here. That holds because Value returns the problem before it
            // would evaluate the formula.
            continue;
        }
        // Parallel to the formula's operands; parameters keep -1, since the reader takes them from
        // the parameter set.
        item.targets.assign(f.operands().size(), -1);
        for (size_t k = 0; k < f.operands().size(); ++k) {
            const auto& op = f.operands()[k];
            if (op.kind != CompiledFormula::Operand::Kind::Item)
                continue;
            // Compiling may number codes the first pass did not see, so the symbol can lie beyond
            // the vector.
            const int target = size_t(op.symbol) < indexBySymbol_.size() ? indexBySymbol_[size_t(op.symbol)] : -1;
            item.targets[k] = target;
            // The first unknown code becomes the item's problem; later ones do not replace it.
            if (target < 0 && item.problem.message.isEmpty())
                item.problem = {item.code, op.line, op.position,
                                QStringLiteral("没有编号为“%1”的工资项目").arg(op.code)};
        }
    }
}

// An unknown code gets a fresh number from the engine, and the range test then turns it into -1.
int PayItemLayout::IndexOf(const QString& code) const
{
    const int symbol = engine_.Symbol(code);
    return size_t(symbol) < indexBySymbol_.size() ? indexBySymbol_[size_t(symbol)] : -1;
}

const FormulaError* PayItemLayout::Problem(int index) const
{
    const Item& item = items_[size_t(index)];
    return item.problem.message.isEmpty() ? nullptr : &item.problem;
}

// Gives one item's formula its operands while PayLineEvaluator::Value runs it. An item operand
// calls Value again, so evaluation descends from formula to formula until it meets amounts or
// values already computed.
class PayItemReader : public CompiledFormula::Reader {
public:
    PayItemReader(PayLineEvaluator& line, int item) : line_(line), item_(item) {}

    bool ReadOperand(int slot, double& value, FormulaError& error) const override
    {
        const PayItemLayout::Item& item = line_.layout_.items_[size_t(item_)];
        const auto& op = item.formula->operands()[size_t(slot)];
        if (op.kind == CompiledFormula::Operand::Kind::Param) {
            value = line_.params_->number(op.param);
            return true;
        }
        // Not -1 at this point: an item with an unbound code has a problem, and Value has refused
        // it already.
        const int target = item.targets[size_t(slot)];
        // Caught before the call to Value, which would report the same thing as a cycle.
        if (target == item_) {
            error.message = QStringLiteral("公式引用了自己");
            return false;
        }
        if (!line_.Value(target, value, error))
            return false;
        // Rounds the copy handed to the formula, while values_ keeps the full value: 99.5 at 元 is
        // read as 100 here and still answers 99.5 to Value.
        if (op.rounded)
            value = RoundHalfAway(value, line_.layout_.items_[size_t(target)].decimals);
        return true;
    }

    const ParamValues& Params() const override { return *line_.params_; }

private:
    PayLineEvaluator& line_;
    int item_;
};

// params is kept by address, so it must live until the next Reset or as long as the evaluator is
// used.
PayLineEvaluator::PayLineEvaluator(const PayItemLayout& layout, const ParamValues& params)
    : layout_(layout), params_(&params)
{
    const size_t n = size_t(layout.size());
    amounts_.assign(n, 0);
    values_.assign(n, 0);
    state_.assign(n, Idle);
    errors_.resize(n);
}

// values_ and errors_ keep their old contents. That does no harm because they are read in the
// states Done and Failed, and both states are set after a fresh write.
void PayLineEvaluator::Reset(const ParamValues& params)
{
    params_ = &params;
    std::fill(amounts_.begin(), amounts_.end(), 0.0);
    std::fill(state_.begin(), state_.end(), Idle);
}

// Just this item goes back to Idle. Items already computed from it keep their results, so the
// amounts of a line have to be set before its first Value call.
void PayLineEvaluator::SetAmount(int index, double amount)
{
    amounts_[size_t(index)] = amount;
    state_[size_t(index)] = Idle;
}

// Computes an item on its first request and answers later ones from values_ or errors_, whether it
// succeeded or failed.
bool PayLineEvaluator::Value(int index, double& value, FormulaError& error)
{
    const size_t i = size_t(index);
    switch (state_[i]) {
    case Done: value = values_[i]; return true;
    case Failed: error = errors_[i]; return false;
    // The item is asked for while its own formula is still running: 0001 names 0002, and 0002
    // names 0001 again. The error goes back up, and the items on the way become Failed.
    case Running:
        error.message = QStringLiteral("公式循环引用了“%1”").arg(layout_.items_[i].code);
        return false;
    default: break;
    }
    const PayItemLayout::Item& item = layout_.items_[i];
    if (!item.formula) {
        value = values_[i] = amounts_[i];
        state_[i] = Done;
        return true;
    }
    if (!item.problem.message.isEmpty()) {
        error = errors_[i] = item.problem;
        state_[i] = Failed;
        return false;
    }
    // Each formula naming another runs inside it: a long chain of items nests like parentheses.
    if (running_ >= kMaxFormulaNesting) {
        // Returned without being stored, so this item stays Idle: it was reached through too long
        // a chain, yet may be within the limit when asked for directly.
        error.message = FormulaNestingMessage();
        return false;
    }
    // Must be set before evaluating, since it is what lets a nested call recognise the cycle.
    state_[i] = Running;
    FormulaError e;
    ++running_;
    bool ok = item.formula->Evaluate(PayItemReader(*this, index), value, e);
    --running_;
    // The range is tested on the rounded amount, as that is the form with the item's precision;
    // the unrounded value is what gets stored.
    if (ok && !IsStorableAmount(RoundHalfAway(value, item.decimals))) {
        e = {item.code, 0, 0, AmountRangeMessage(value)};
        ok = false;
    }
    if (!ok) {
        // A fault from an inner formula already carries its item. If 0001 names 0002 and 0002
        // divides by zero, the error keeps 0002, and both items become Failed.
        if (e.item.isEmpty())
            e.item = item.code;
        error = errors_[i] = e;
        state_[i] = Failed;
        return false;
    }
    values_[i] = value;
    state_[i] = Done;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Attendance formulas

void AttendanceQuantities::Clear()
{
    // Resets the entries that were set and leaves the rest, so clearing between employees costs as
    // much as the quantities given, however many codes the engine knows.
    for (int s : set_)
        values_[size_t(s)] = 0;
    set_.clear();
}

// A second quantity for the same symbol replaces the first. The symbol is then listed twice in
// set_, which just makes Clear zero it twice.
void AttendanceQuantities::Set(int symbol, double quantity)
{
    if (size_t(symbol) >= values_.size())
        values_.resize(size_t(symbol) + 1, 0);
    values_[size_t(symbol)] = quantity;
    set_.push_back(symbol);
}

// A symbol beyond the vector was not set either, so it reads as 0 like the others.
double AttendanceQuantities::Get(int symbol) const
{
    return size_t(symbol) < values_.size() ? values_[size_t(symbol)] : 0;
}

namespace {

// Looks operands up directly and reports no failure of its own: an attendance item without a
// quantity is 0, and a text parameter gives its leading number.
class AttendanceReader : public CompiledFormula::Reader {
public:
    AttendanceReader(const CompiledFormula& f, const AttendanceQuantities& q, const ParamValues& p)
        : formula_(f), quantities_(q), params_(p)
    {
    }
    bool ReadOperand(int slot, double& value, FormulaError&) const override
    {
        const auto& op = formula_.operands()[size_t(slot)];
        value = op.kind == CompiledFormula::Operand::Kind::Param ? params_.number(op.param) : quantities_.Get(op.symbol);
        return true;
    }
    const ParamValues& Params() const override { return params_; }

private:
    const CompiledFormula& formula_;
    const AttendanceQuantities& quantities_;
    const ParamValues& params_;
};

} // namespace

bool EvaluateAttendanceFormula(const CompiledFormula& formula, const AttendanceQuantities& quantities,
                               const ParamValues& params, double& value, FormulaError& error)
{
    // The reader gets the same formula it is evaluated with, because slots are indexes into that
    // formula's operands. The quantities must be keyed by symbols of the engine that compiled it.
    return formula.Evaluate(AttendanceReader(formula, quantities, params), value, error);
}

// ---------------------------------------------------------------------------------------------------------
// Editor checks

namespace {

const QString kMixedWarning = QStringLiteral(
    "条件中 and 与 or 混用而没有用括号分开，整组将按 and 计算（每个比较都须成立）。确实要这样保存吗？");

} // namespace

// Checks in stages and returns at the first error: compiling, then the items the text names, then
// cycles through the other lines.
FormulaCheck CheckPayFormula(FormulaEngine& engine, const std::vector<PayItemDef>& lines, const QString& editedCode,
                             const QString& stored)
{
    FormulaCheck check;
    const CompiledFormula& f = engine.Compile(FormulaKind::Pay, stored);
    if (!f.ok()) {
        check.error = f.error().Text();
        return check;
    }
    const int self = engine.Symbol(editedCode);
    // Maps the other lines' symbols to their formulas, with null for a line that has none, so a
    // present key means the item exists. The edited line is left out, because the text being
    // checked takes its place.
    std::unordered_map<int, const CompiledFormula*> formulas;
    for (const PayItemDef& line : lines) {
        const int s = engine.Symbol(line.code);
        if (s == self)
            continue;
        formulas.emplace(s, line.formula.trimmed().isEmpty() ? nullptr : &engine.Compile(FormulaKind::Pay, line.formula));
    }
    for (const auto& op : f.operands()) {
        if (op.kind != CompiledFormula::Operand::Kind::Item)
            continue;
        auto where = [&op](const QString& message) {
            return FormulaError{QString(), op.line, op.position, message}.Text();
        };
        // Tested before the lookup: the edited line is not in the map and would be reported as
        // missing.
        if (op.symbol == self) {
            check.error = where(QStringLiteral("公式不能引用正在编辑的项目“%1”").arg(op.code));
            return check;
        }
        if (!formulas.count(op.symbol)) {
            check.error = where(QStringLiteral("工资结构中没有编号为“%1”的项目").arg(op.code));
            return check;
        }
    }
    // Does any formula reached from this one lead back to the edited line?
    std::vector<int> stack{};
    // Keeps the search finite when other lines already form a cycle among themselves, and stops
    // items reached by several paths from being expanded again.
    std::unordered_map<int, bool> seen;
    for (const auto& op : f.operands()) {
        if (op.kind == CompiledFormula::Operand::Kind::Item)
            stack.push_back(op.symbol);
    }
    while (!stack.empty()) {
        const int s = stack.back();
        stack.pop_back();
        if (seen[s])
            continue;
        seen[s] = true;
        const auto it = formulas.find(s);
        // An item without a formula, or with one that does not compile, leads no further.
        if (it == formulas.end() || !it->second || !it->second->ok())
            continue;
        for (const auto& op : it->second->operands()) {
            if (op.kind != CompiledFormula::Operand::Kind::Item)
                continue;
            // Editing 0001 to name 0002, while 0002 names 0003 and 0003 names 0001, ends here when
            // 0003 is expanded.
            if (op.symbol == self) {
                check.error = QStringLiteral("公式通过其他项目的公式又引用了“%1”，形成循环").arg(editedCode.trimmed());
                return check;
            }
            stack.push_back(op.symbol);
        }
    }
    if (f.mixesAndOr())
        check.warning = kMixedWarning;
    return check;
}

FormulaCheck CheckAttendanceFormula(FormulaEngine& engine, const QStringList& itemCodes, const QString& text)
{
    FormulaCheck check;
    const CompiledFormula& f = engine.Compile(FormulaKind::Attendance, text);
    if (!f.ok()) {
        check.error = f.error().Text();
        return check;
    }
    // Room for the symbols numbered so far, which include the codes of the formula just compiled,
    // and for one new symbol per item code.
    std::vector<bool> known(size_t(engine.SymbolCount()) + size_t(itemCodes.size()), false);
    for (const QString& c : itemCodes) {
        const int s = engine.Symbol(c);
        if (size_t(s) >= known.size())
            known.resize(size_t(s) + 1, false);
        known[size_t(s)] = true;
    }
    for (const auto& op : f.operands()) {
        // Parameters are passed over here, as Bind has already refused unknown names.
        if (op.kind == CompiledFormula::Operand::Kind::Attendance && !(size_t(op.symbol) < known.size() && known[size_t(op.symbol)])) {
            check.error = FormulaError{QString(), op.line, op.position,
                                       QStringLiteral("没有编号为“%1”的考勤项目").arg(op.code)}
                              .Text();
            return check;
        }
    }
    if (f.mixesAndOr())
        check.warning = kMixedWarning;
    return check;
}
