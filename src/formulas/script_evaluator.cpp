/*
 * Turns formula text into tokens, compiles the tokens into postfix steps and runs the steps on a
 * stack of doubles. The binder given to the compiler turns each item or parameter into a slot
 * number, and the reader given to Evaluate later supplies the value of that slot. Truth values are
 * plain numbers: comparisons and logic yield -1 for true and 0 for false, and any nonzero value
 * counts as true. Each stage reports failure by returning false with a message and a position
 * counted from 1 in the shared FormulaError.
 */
#include "formulas/ScriptEvaluator.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace {

// Values an ordinary formula holds at once; deeper ones evaluate on the heap.
constexpr int kStackOnFrame = 64;

// Letters are Unicode letters, so Chinese words count too. Digits are left out because a word may
// not begin with one; the tokenizer accepts them from the second character on.
bool IsWordChar(QChar c)
{
    return c.isLetter() || c == u'_';
}

// Returns false in every case, so that a caller can report and leave in one statement. The item
// and line of the error are left as they were.
bool Fail(FormulaError& error, int position, const QString& message)
{
    error.position = position;
    error.message = message;
    return false;
}

// Expects i on the opening mark and token.kind already set. On success i stands behind the closing
// mark; on failure it has not moved.
bool ReadEnclosed(const QString& line, qsizetype& i, QChar close, const QString& what, FormulaToken& token,
                  FormulaError& error)
{
    // The search starts one character further on because a literal opens and closes with the same
    // "!".
    const qsizetype end = line.indexOf(close, i + 1);
    if (end < 0)
        return Fail(error, int(i) + 1, QStringLiteral("%1缺少“%2”").arg(what, close));
    token.text = line.mid(i + 1, end - i - 1);
    // Blanks inside a literal belong to its value, and "!!" is a valid empty literal; the other
    // kinds are trimmed and must not be empty.
    if (token.kind != TokenKind::Literal)
        token.text = token.text.trimmed();
    if (token.text.isEmpty() && token.kind != TokenKind::Literal)
        return Fail(error, int(i) + 1, QStringLiteral("%1是空的").arg(what));
    i = end + 1;
    return true;
}

// The value its text of 15 significant digits reads.
double FifteenDigits(double v)
{
    char text[40];
    // Scientific format with 14 decimals has one digit before the point, hence 15 in all: 0.1 +
    // 0.2, held as 0.30000000000000004, is written as 3.00000000000000e-01 and reads back as 0.3.
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 14).ptr;
    double read = v;
    std::from_chars(text, end, read);
    return read;
}

} // namespace

// Returns -1, 0 or 1 for the order of a and b at 15 significant digits, so 0.1 + 0.2 equals 0.3.
// The costly text conversion runs only for unequal numbers that lie very close together. A NaN
// fails the closeness test and every comparison after it, and so gives 0.
int CompareNumbers(double a, double b)
{
    if (a == b)
        return 0;
    // Rounding to 15 digits keeps the order; it can only make equal what lies within one unit of the
    // 15th digit, at most 1e-14 of the larger magnitude apart.
    if (!(std::abs(a - b) <= std::max(std::abs(a), std::abs(b)) * 1e-13))
        return a < b ? -1 : (a > b ? 1 : 0);
    const double x = FifteenDigits(a), y = FifteenDigits(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

QString FormulaOverflowMessage()
{
    return QStringLiteral("计算结果溢出（数值过大，无法计算）");
}

QString FormulaNestingMessage()
{
    return QStringLiteral("公式嵌套超过%1层").arg(kMaxFormulaNesting);
}

QString FormulaError::Text() const
{
    QString where;
    if (!item.isEmpty())
        where += QStringLiteral("工资项目“%1”").arg(item);
    if (line > 0)
        where += QStringLiteral("第 %1 行").arg(line);
    if (position > 0)
        where += QStringLiteral("第 %1 列").arg(position);
    return where.isEmpty() ? message : where + QStringLiteral("：") + message;
}

// Appends to tokens without clearing them, and tokens read before an error stay in the list.
bool TokenizeFormulaLine(const QString& line, std::vector<FormulaToken>& tokens, FormulaError& error)
{
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        const QChar c = line[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        FormulaToken t;
        t.position = int(i) + 1;
        if (c.isDigit() || c == u'.') {
            qsizetype j = i;
            bool dot = false;
            while (j < n && (line[j].isDigit() || (line[j] == u'.' && !dot))) {
                dot = dot || line[j] == u'.';
                ++j;
            }
            t.text = line.mid(i, j - i);
            bool ok = false;
            t.number = t.text.toDouble(&ok);
            if (!ok)
                return Fail(error, t.position, QStringLiteral("“%1”不是数字").arg(t.text));
            t.kind = TokenKind::Number;
            i = j;
        } else if (c == u'[' || c == u'{' || c == u'!' || c == QChar(0x3010)) {
            QChar close;
            QString what;
            if (c == u'[') {
                t.kind = TokenKind::Item, close = u']', what = QStringLiteral("项目");
            } else if (c == u'{') {
                t.kind = TokenKind::Param, close = u'}', what = QStringLiteral("参数");
            } else if (c == u'!') {
                t.kind = TokenKind::Literal, close = u'!', what = QStringLiteral("文字值");
            } else {
                t.kind = TokenKind::ItemName, close = QChar(0x3011), what = QStringLiteral("项目名称");
            }
            if (!ReadEnclosed(line, i, close, what, t, error))
                return false;
        } else if (c == u'<' || c == u'=' || c == u'>') {
            qsizetype j = i;
            // The whole run of comparison characters is taken as one operator, so "=<" is refused
            // as a unit and not read as "=" followed by "<".
            while (j < n && (line[j] == u'<' || line[j] == u'=' || line[j] == u'>'))
                ++j;
            const QString op = line.mid(i, j - i);
            static const std::array<std::pair<const char16_t*, CompareOp>, 6> ops{{{u"=", CompareOp::Eq},
                                                                                   {u"<>", CompareOp::Ne},
                                                                                   {u"<", CompareOp::Lt},
                                                                                   {u">", CompareOp::Gt},
                                                                                   {u"<=", CompareOp::Le},
                                                                                   {u">=", CompareOp::Ge}}};
            bool found = false;
            for (const auto& [text, value] : ops) {
                if (op == QStringView(text)) {
                    t.op = value;
                    found = true;
                }
            }
            if (!found)
                return Fail(error, t.position, QStringLiteral("语法错误：运算符“%1”不正确").arg(op));
            t.kind = TokenKind::Compare;
            t.text = op;
            i = j;
        } else if (IsWordChar(c)) {
            qsizetype j = i;
            while (j < n && (IsWordChar(line[j]) || line[j].isDigit()))
                ++j;
            // Lower-casing makes And, OR and not work in any case; error messages that quote the
            // word show it in lower case as well.
            t.text = line.mid(i, j - i).toLower();
            t.kind = t.text == u"and" ? TokenKind::And
                   : t.text == u"or"  ? TokenKind::Or
                   : t.text == u"not" ? TokenKind::Not
                                      : TokenKind::Word;
            i = j;
        } else {
            switch (c.unicode()) {
            case u'(': t.kind = TokenKind::LParen; break;
            case u')': t.kind = TokenKind::RParen; break;
            case u'+': t.kind = TokenKind::Plus; break;
            case u'-': t.kind = TokenKind::Minus; break;
            case u'*': t.kind = TokenKind::Star; break;
            case u'/': t.kind = TokenKind::Slash; break;
            default: return Fail(error, t.position, QStringLiteral("公式中不能有“%1”").arg(c));
            }
            t.text = c;
            ++i;
        }
        tokens.push_back(std::move(t));
    }
    return true;
}

// Recursive descent, one function per precedence level, emitting postfix steps. Only an opening
// parenthesis recurses, and no further than the nesting limit; runs of signs and Not are read in a loop.
class ScriptParser {
public:
    // Tokens, binder, program and error are held by reference and must outlive the parser.
    // openParens counts parentheses the caller has already opened, which use up part of the
    // nesting limit.
    ScriptParser(const std::vector<FormulaToken>& tokens, size_t begin, size_t end, ScriptProgram::Level level,
                 const OperandBinder& bind, ScriptProgram& program, FormulaError& error, int openParens)
        : tokens_(tokens), i_(begin), end_(end), level_(level), bind_(bind), program_(program), error_(error),
          depth_(openParens)
    {
    }

    // Clears what the program held before, then parses as far as the grammar goes. Tokens left
    // over are no error here: next tells the caller where parsing stopped, and it is set only on
    // success.
    bool Run(size_t& next)
    {
        program_.steps_.clear();
        program_.stackSize_ = 0;
        if (i_ >= end_)
            return Fail(error_, EndPosition(), QStringLiteral("缺少运算数"));
        if (!(level_ == ScriptProgram::Level::Full ? Or() : Add()))
            return false;
        next = i_;
        CountStack();
        return true;
    }

private:
    using Op = ScriptProgram::Op;

    const FormulaToken* Peek() const { return i_ < end_ ? &tokens_[i_] : nullptr; }
    bool At(TokenKind kind) const { return i_ < end_ && tokens_[i_].kind == kind; }
    void Emit(Op op, int position, int arg = 0, double number = 0)
    {
        program_.steps_.push_back({op, arg, position, number});
    }
    // The place to report when something is missing: the next token if there is one, even beyond
    // the parsed range, else just behind the last token. For "1+" that is 2 + 1 = 3.
    int EndPosition() const
    {
        if (i_ < tokens_.size())
            return tokens_[i_].position;
        return tokens_.empty() ? 1 : tokens_.back().position + int(tokens_.back().text.size());
    }

    bool Or()
    {
        if (!And())
            return false;
        while (At(TokenKind::Or)) {
            const int pos = tokens_[i_++].position;
            if (!And())
                return false;
            // The operator follows both operands, so both sides are always evaluated: a division
            // by zero on the right fails the formula even if the left side is already true.
            Emit(Op::Or, pos);
        }
        return true;
    }
    bool And()
    {
        if (!Not())
            return false;
        while (At(TokenKind::And)) {
            const int pos = tokens_[i_++].position;
            if (!Not())
                return false;
            Emit(Op::And, pos);
        }
        return true;
    }
    // Not binds more loosely than a comparison: "not 1=2" becomes 1 2 Eq Not and gives -1. The run
    // of Nots is skipped first and emitted after its operand, the innermost first.
    bool Not()
    {
        const size_t first = i_;
        while (At(TokenKind::Not))
            ++i_;
        const size_t last = i_;
        if (!Compare())
            return false;
        for (size_t k = last; k > first; --k)
            Emit(Op::Not, tokens_[k - 1].position);
        return true;
    }
    bool Compare()
    {
        if (!Add())
            return false;
        // Comparisons chain from left to right on the numeric truth values: 3>2>1 compares -1 with
        // 1 and gives 0.
        while (At(TokenKind::Compare)) {
            const FormulaToken& t = tokens_[i_++];
            if (!Add())
                return false;
            // Indexed by the value of CompareOp, so the order here must match the order of that
            // enum.
            static constexpr Op ops[] = {Op::Eq, Op::Ne, Op::Lt, Op::Gt, Op::Le, Op::Ge};
            Emit(ops[int(t.op)], t.position);
        }
        return true;
    }
    // Also the entry point when the level is not Full, which keeps comparisons and logic out. The
    // loop groups from the left: 10-3-2 becomes 10 3 Sub 2 Sub, which is 5.
    bool Add()
    {
        if (!Mul())
            return false;
        while (At(TokenKind::Plus) || At(TokenKind::Minus)) {
            const FormulaToken& t = tokens_[i_++];
            if (!Mul())
                return false;
            Emit(t.kind == TokenKind::Plus ? Op::Add : Op::Sub, t.position);
        }
        return true;
    }
    bool Mul()
    {
        if (!Unary())
            return false;
        while (At(TokenKind::Star) || At(TokenKind::Slash)) {
            const FormulaToken& t = tokens_[i_++];
            if (!Unary())
                return false;
            Emit(t.kind == TokenKind::Star ? Op::Mul : Op::Div, t.position);
        }
        return true;
    }
    // A sign binds tighter than * and /, and may follow them, as in 2*-3. Plus signs emit nothing;
    // each minus emits one Negate.
    bool Unary()
    {
        const size_t first = i_;
        while (At(TokenKind::Plus) || At(TokenKind::Minus))
            ++i_;
        const size_t last = i_;
        if (!Primary())
            return false;
        for (size_t k = last; k > first; --k) {
            if (tokens_[k - 1].kind == TokenKind::Minus)
                Emit(Op::Negate, tokens_[k - 1].position);
        }
        return true;
    }
    bool Primary()
    {
        const FormulaToken* t = Peek();
        if (!t)
            return Fail(error_, EndPosition(), QStringLiteral("缺少运算数"));
        switch (t->kind) {
        case TokenKind::Number:
            Emit(Op::Number, t->position, 0, t->number);
            ++i_;
            return true;
        case TokenKind::Item:
        case TokenKind::Param: {
            // A negative slot means refusal, with the message left to the binder. Without a binder
            // no item or parameter is allowed.
            const int slot = bind_ ? bind_(*t, error_) : -1;
            if (slot < 0) {
                if (!bind_)
                    error_.message = QStringLiteral("这里不能用“%1”").arg(t->text);
                // A position set by the binder is kept, so the error must come in with position 0
                // for the token's own place to be filled in.
                if (error_.position == 0)
                    error_.position = t->position;
                return false;
            }
            Emit(Op::Operand, t->position, slot);
            ++i_;
            return true;
        }
        case TokenKind::LParen: {
            // Bounds the recursion, and with it the use of the call stack, however many
            // parentheses the text holds.
            if (depth_ >= kMaxFormulaNesting)
                return Fail(error_, t->position, FormulaNestingMessage());
            ++i_;
            ++depth_;
            // The inside of the parentheses is parsed at the same level as the whole, so they
            // cannot bring a comparison into an arithmetic-only expression.
            if (!(level_ == ScriptProgram::Level::Full ? Or() : Add()))
                return false;
            --depth_;
            if (!At(TokenKind::RParen))
                return Fail(error_, EndPosition(), QStringLiteral("缺少“)”"));
            ++i_;
            return true;
        }
        case TokenKind::ItemName:
            return Fail(error_, t->position, QStringLiteral("没有名为“%1”的工资项目").arg(t->text));
        case TokenKind::Literal:
            return Fail(error_, t->position, QStringLiteral("文字值“!%1!”只能用在条件的比较中").arg(t->text));
        case TokenKind::Word:
            return Fail(error_, t->position, QStringLiteral("公式中不能有“%1”").arg(t->text));
        // An operator or ")" stands where an operand should begin: "1+*2" reports the "*" at
        // position 3.
        default:
            return Fail(error_, t->position, QStringLiteral("“%1”之前缺少运算数").arg(t->text));
        }
    }

    // Finds the greatest number of values held at once, which Evaluate relies on because it pushes
    // without a bounds check. 1+2*3 becomes 1 2 3 Mul Add and needs 3; (1+2)*3 needs 2. A step not
    // named in the switch counts as taking two values and leaving one.
    void CountStack()
    {
        int depth = 0, most = 0;
        for (const auto& s : program_.steps_) {
            switch (s.op) {
            case Op::Number:
            case Op::Operand: ++depth; break;
            case Op::Negate:
            case Op::Not: break;
            default: --depth; break;
            }
            most = std::max(most, depth);
        }
        program_.stackSize_ = most;
    }

    const std::vector<FormulaToken>& tokens_;
    // Index of the next unread token; end_ is exclusive.
    size_t i_;
    size_t end_;
    ScriptProgram::Level level_;
    const OperandBinder& bind_;
    ScriptProgram& program_;
    FormulaError& error_;
    int depth_;  // parentheses open
};

// Compiles the expression that starts at begin and leaves in next the index of the first token
// that does not belong to it.
bool ScriptProgram::CompilePrefix(const std::vector<FormulaToken>& tokens, size_t begin, size_t end, Level level,
                                  const OperandBinder& bind, ScriptProgram& program, size_t& next,
                                  FormulaError& error, int openParens)
{
    ScriptParser parser(tokens, begin, end, level, bind, program, error, openParens);
    return parser.Run(next);
}

bool ScriptProgram::Compile(const std::vector<FormulaToken>& tokens, size_t begin, size_t end, Level level,
                            const OperandBinder& bind, ScriptProgram& program, FormulaError& error)
{
    size_t next = begin;
    if (!CompilePrefix(tokens, begin, end, level, bind, program, next, error))
        return false;
    // Here the whole range must be used up: "1 2" stops at the 2 and reports a missing operator at
    // position 3, while a surplus ")" gets its own message.
    if (next < end) {
        const FormulaToken& t = tokens[next];
        if (t.kind == TokenKind::RParen)
            return Fail(error, t.position, QStringLiteral("多余的“)”"));
        return Fail(error, t.position, QStringLiteral("“%1”之前缺少运算符").arg(t.text));
    }
    return true;
}

// For constant expressions only: with no binder, an item or parameter already fails in Compile, so
// the null reader is never asked for a value.
bool ScriptProgram::EvaluateText(const QString& text, double& value, FormulaError& error)
{
    std::vector<FormulaToken> tokens;
    if (!TokenizeFormulaLine(text, tokens, error))
        return false;
    ScriptProgram program;
    if (!Compile(tokens, 0, tokens.size(), Level::Full, OperandBinder(), program, error))
        return false;
    return program.Evaluate(nullptr, value, error);
}

// Parentheses and plus signs emit no steps, so "([A01])" counts as a single operand just like
// "[A01]". The result is its slot, or -1 for anything else.
int ScriptProgram::SingleOperand() const
{
    return steps_.size() == 1 && steps_[0].op == Op::Operand ? steps_[0].arg : -1;
}

// Writes value only on success. The working stack is local, so a run changes nothing in the
// program.
bool ScriptProgram::Evaluate(const OperandReader* reader, double& value, FormulaError& error) const
{
    std::array<double, kStackOnFrame> onFrame;
    std::vector<double> onHeap;
    double* stack = onFrame.data();
    // The size counted at compile time decides between the array on the frame and a heap
    // allocation, which common formulas thus avoid.
    if (stackSize_ > kStackOnFrame) {
        onHeap.resize(size_t(stackSize_));
        stack = onHeap.data();
    }
    int top = -1;
    for (const Step& s : steps_) {
        switch (s.op) {
        case Op::Number: stack[++top] = s.number; continue;
        case Op::Operand: {
            double v = 0;
            if (!reader || !reader->ReadOperand(s.arg, v, error)) {
                if (error.position == 0)
                    error.position = s.position;
                return false;
            }
            stack[++top] = v;
            continue;
        }
        case Op::Negate: stack[top] = -stack[top]; continue;
        case Op::Not: stack[top] = stack[top] != 0 ? 0 : -1; continue;
        default: break;
        }
        // The right operand is on top. The left one is overwritten in place with the result, so
        // 7-2 takes off 2 and turns 7 into 5.
        const double b = stack[top--];
        double& a = stack[top];
        // Arithmetic cases use break to reach the overflow test below; comparisons and logic use
        // continue, as their -1 or 0 is always finite.
        switch (s.op) {
        case Op::Add: a += b; break;
        case Op::Sub: a -= b; break;
        case Op::Mul: a *= b; break;
        case Op::Div:
            // Tested before dividing so that the user reads of a zero divisor and not of an
            // overflow.
            if (b == 0)
                return Fail(error, s.position, QStringLiteral("除数为零"));
            a /= b;
            break;
        case Op::Eq: a = CompareNumbers(a, b) == 0 ? -1 : 0; continue;
        case Op::Ne: a = CompareNumbers(a, b) != 0 ? -1 : 0; continue;
        case Op::Lt: a = CompareNumbers(a, b) < 0 ? -1 : 0; continue;
        case Op::Gt: a = CompareNumbers(a, b) > 0 ? -1 : 0; continue;
        case Op::Le: a = CompareNumbers(a, b) <= 0 ? -1 : 0; continue;
        case Op::Ge: a = CompareNumbers(a, b) >= 0 ? -1 : 0; continue;
        case Op::And: a = (a != 0 && b != 0) ? -1 : 0; continue;
        case Op::Or: a = (a != 0 || b != 0) ? -1 : 0; continue;
        default: continue;
        }
        // An overflow would go on as inf or NaN, which no comparison and no amount can use.
        if (!std::isfinite(a))
            return Fail(error, s.position, FormulaOverflowMessage());
    }
    // A program without steps gives 0.
    value = top >= 0 ? stack[top] : 0;
    return true;
}
