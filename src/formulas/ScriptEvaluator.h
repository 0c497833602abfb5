// Our own evaluator of the expressions pay formulas hold: decimal numbers, operand tokens, + - * / with
// unary signs and parentheses, the comparisons = <> < > <= >= (true is -1, false 0) and Not/And/Or, in
// VBScript's precedence, double precision. Formula texts are user data, so nothing else is accepted.
// A text is compiled once into a small stack program and evaluated many times.
#pragma once

#include <QString>

#include <functional>
#include <vector>

// What went wrong in a formula, for the clerk: the pay item whose formula it is, the line of the
// formula (1 for a one-line formula) and the column (1-based; 0 when the fault has no place).
struct FormulaError {
    QString item;
    int line = 0;
    int position = 0;
    QString message;

    // "工资项目“0003”第 2 行第 5 列：除数为零", leaving out what is unknown.
    QString Text() const;
};

enum class TokenKind : unsigned char {
    Number,    // 12, 0.5, .5
    Item,      // [code]: text holds the code, trimmed
    Param,     // {name}: text holds the name, trimmed
    Literal,   // !text!: text holds what lies between the marks
    ItemName,  // 【name】, the editor's display form of an item
    LParen,
    RParen,
    Plus,
    Minus,
    Star,
    Slash,
    Compare,
    And,
    Or,
    Not,
    Word,      // any other word (if, then, else, elseif, end, or something no formula holds)
};

enum class CompareOp : unsigned char { Eq, Ne, Lt, Gt, Le, Ge };

struct FormulaToken {
    TokenKind kind = TokenKind::Number;
    int position = 0;  // 1-based column of its first character
    QString text;      // number text, token contents or the word in lower case
    double number = 0;
    CompareOp op = CompareOp::Eq;
};

// Splits one line into tokens. Keywords are whole words, any case; "100and" reads as 100 and. False, with
// the column, on a character no formula holds (^, \, &, a stray "]"), an unclosed token or an operator
// made of <, = and > that is none of the six ("=>", "==").
bool TokenizeFormulaLine(const QString& line, std::vector<FormulaToken>& tokens, FormulaError& error);

// How deep formulas may nest: parentheses (a condition's groups with its sides'), IF blocks, and items whose
// formulas name items. Deeper is refused with FormulaNestingMessage(), so neither compiling nor evaluating
// can run out of stack whatever a user pastes.
constexpr int kMaxFormulaNesting = 200;
// "公式嵌套超过200层"
QString FormulaNestingMessage();

// Orders two numbers as their texts of 15 significant digits read (-1, 0, 1): 5000*0.07, held as
// 350.00000000000006, equals 350. Every comparison of formulas goes through it.
int CompareNumbers(double a, double b);
// "计算结果溢出": an arithmetic result beyond double precision (or NaN), refused where it arises.
QString FormulaOverflowMessage();

// Supplies operand values at evaluation; the slot is what the binder returned at compile time.
class OperandReader {
public:
    virtual ~OperandReader() = default;
    virtual bool ReadOperand(int slot, double& value, FormulaError& error) const = 0;
};

// Called at compile time for each [..] and {..} token; returns the operand's slot, or -1 after filling
// the error (unknown name, a parameter where none may stand).
using OperandBinder = std::function<int(const FormulaToken& token, FormulaError& error)>;

class ScriptProgram {
public:
    enum class Level {
        Full,        // comparisons and Not/And/Or too
        Arithmetic,  // numbers, operands, signs, + - * / and parentheses only
    };

    // Compiles tokens[begin, end) as one whole expression.
    static bool Compile(const std::vector<FormulaToken>& tokens, size_t begin, size_t end, Level level,
                        const OperandBinder& bind, ScriptProgram& program, FormulaError& error);
    // Compiles the longest expression that starts at begin; next is the first token after it.
    // openParens: how many parentheses around it are already open (they count towards the nesting limit).
    static bool CompilePrefix(const std::vector<FormulaToken>& tokens, size_t begin, size_t end, Level level,
                              const OperandBinder& bind, ScriptProgram& program, size_t& next,
                              FormulaError& error, int openParens = 0);
    // A text without operand tokens, compiled and evaluated at once (tests, checks of typed numbers).
    static bool EvaluateText(const QString& text, double& value, FormulaError& error);

    // A division by zero, a result beyond double precision, or an operand the reader cannot give, fails
    // with the error's column.
    bool Evaluate(const OperandReader* reader, double& value, FormulaError& error) const;
    // The slot when the whole expression is one operand token, else -1.
    int SingleOperand() const;
    bool IsEmpty() const { return steps_.empty(); }

private:
    friend class ScriptParser;
    enum class Op : unsigned char { Number, Operand, Negate, Add, Sub, Mul, Div, Eq, Ne, Lt, Gt, Le, Ge, Not, And, Or };
    struct Step {
        Op op;
        int arg;
        int position;
        double number;
    };
    std::vector<Step> steps_;
    int stackSize_ = 0;  // the most values evaluation holds at once
};
