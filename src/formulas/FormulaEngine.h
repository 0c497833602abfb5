// The formula engine (MdlIf语句处理): pay formulas (工资结构明细.公式, 工资福利待遇, payslip items) and
// attendance formulas (工资项目对应考勤项目.设定公式), plain or as IF texts. A text is compiled once (cached by
// text) into tokens resolved to numbers; evaluating it for one payslip line then does no text work at all.
// Pure: no widgets, no database. Faults come back as FormulaError for the caller to report with the
// employee; nothing turns silently into 0.
//
// Language:
//  - arithmetic: numbers, tokens, parentheses; unary + -, then * /, then + -, then = <> < > <= >= (true -1,
//    false 0), then Not, And, Or; double precision.
//  - pay formula: [code] is another item of the line, rounded to that item's 精度 in arithmetic and
//    unrounded in conditions; {name} and !text! only in conditions ({月份} is the pay month).
//  - attendance formula: [code] is the approved quantity of that attendance item (0 without one); {name}
//    anywhere, a text parameter counting by its leading number.
//  - IF text, one keyword line each, any case:
//        if <condition> then / <branch> / [elseif <condition> then / <branch>]... / [else / <branch>] / end
//    a branch is the next line: a statement or a nested IF. No branch taken gives 0.
//  - condition: comparisons "side op side" joined by and/or and grouped by parentheses; a group holding
//    any "and" needs every term. Every term is evaluated, so a faulty one is reported even where the
//    others settle the condition. Numbers compare as their texts of 15 significant digits read. = and <> compare numbers as numbers and texts (literals, text
//    parameters) as texts, ignoring case; < > <= >= compare leading numbers.
#pragma once

#include "formulas/ScriptEvaluator.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

enum class FormulaKind { Pay, Attendance };

// The personnel parameters formulas may name, and 月份 (pay conditions only).
enum class FormulaParam {
    日工资, 小时工资, 去年平均工资, 工龄, 司龄, 年龄, 职称, 学历, 岗位类别, 员工类别, 最低工资, 户口类型, 月份,
};
constexpr int kFormulaParamCount = 13;
std::optional<FormulaParam> FormulaParamOf(const QString& name);
QString FormulaParamName(FormulaParam param);

// One employee's parameters, as the parameter builder of the rosters fills them.
struct EmployeeParams {
    double 日工资 = 0;
    double 去年平均工资 = 0;
    double 工龄 = 0;
    double 司龄 = 0;
    double 年龄 = 0;
    QString 职称;
    QString 学历;
    QString 岗位类别;
    QString 员工类别;
    QString 最低工资;
    QString 户口类型;
};

struct ParamValue {
    double number = 0;  // for arithmetic and < >: the number, or a text's leading number
    QString text;
    bool isText = false;
};

// The parameters as formulas see them: numbers in single precision (123.456789 is 123.4568), 小时工资 is
// 日工资/8, 月份 the pay month.
// The texts of parameter values held once for every set that has them (the sets of a large company repeat
// a few titles and categories): given to ParamValues, each text is the pool's.
using ParamTextPool = QSet<QString>;

class ParamValues {
public:
    ParamValues() = default;
    ParamValues(const EmployeeParams& params, int payMonth, ParamTextPool* shared = nullptr);
    // 职称 to 户口类型 are texts (compared as texts, their number the text's leading one); the rest numbers.
    static constexpr bool IsText(FormulaParam p) { return p >= FormulaParam::职称 && p <= FormulaParam::户口类型; }
    double number(FormulaParam p) const { return numbers_[size_t(p)]; }
    const QString& text(FormulaParam p) const;  // a text parameter's text
    // The value; a number's text is the number written at fifteen digits.
    ParamValue operator[](FormulaParam p) const;

private:
    // A large company holds one set per membership: numbers and the six texts alone, no text kept for a
    // number.
    static constexpr int kTextParams = int(FormulaParam::户口类型) - int(FormulaParam::职称) + 1;
    std::array<double, kFormulaParamCount> numbers_{};
    std::array<QString, kTextParams> texts_;
};

// The numeric prefix of a text ("12.5元" is 12.5; none is 0).
double LeadingNumber(const QString& text);
// A number as single precision keeps it: at most 7 significant digits.
double SingleValue(double value);

// A compiled formula: either an error (with line and column) or a program over its operands.
class CompiledFormula {
public:
    struct Operand {
        enum class Kind { Item, Param, Attendance } kind;
        int symbol = -1;            // items and attendance items: the engine's number for the code
        FormulaParam param = FormulaParam::日工资;
        bool rounded = false;       // an item in arithmetic: rounded to its 精度
        QString code;               // the code as first written
        int line = 0;
        int position = 0;
    };

    FormulaKind kind() const { return kind_; }
    bool ok() const { return error_.message.isEmpty(); }
    const FormulaError& error() const { return error_; }
    bool isIf() const { return !ifs_.empty(); }
    const std::vector<Operand>& operands() const { return operands_; }
    // A condition group mixes "and" and "or" without parentheses telling them apart; it is read as all "and".
    bool mixesAndOr() const { return mixesAndOr_; }

    // The value for one line; reader gives each operand's value (ReadOperand) and parameters.
    class Reader : public OperandReader {
    public:
        virtual const ParamValues& Params() const = 0;
    };
    bool Evaluate(const Reader& reader, double& value, FormulaError& error) const;

private:
    friend class FormulaCompiler;
    friend class FormulaEngine;
    struct Side {
        bool literal = false;
        QString text;           // the literal
        ScriptProgram program;  // otherwise
    };
    struct Condition {
        bool compare = true;
        CompareOp op = CompareOp::Eq;
        Side left, right;
        bool all = true;            // group: "and" anywhere
        std::vector<int> children;  // group: conditions
    };
    struct Branch {
        int condition = -1;  // -1: else
        int firstCondition = -1;  // the condition's terms are conditions_[firstCondition..condition]
        int statement = -1;  // a program, or
        int nested = -1;     // an IF statement
    };
    struct IfStatement {
        std::vector<Branch> branches;
    };
    struct SideValue {
        double number = 0;
        QString text;
        bool isText = false;
    };

    bool EvalIf(int index, const Reader& reader, double& value, FormulaError& error) const;
    bool EvalCondition(const Branch& branch, const Reader& reader, bool& holds, FormulaError& error) const;
    bool EvalComparison(const Condition& c, const Reader& reader, bool& holds, FormulaError& error) const;
    bool EvalSide(const Side& side, const Reader& reader, SideValue& value, FormulaError& error) const;

    FormulaKind kind_ = FormulaKind::Pay;
    FormulaError error_;
    ScriptProgram plain_;
    std::vector<ScriptProgram> statements_;
    std::vector<int> statementLines_;
    std::vector<Condition> conditions_;
    std::vector<int> conditionLines_;
    std::vector<IfStatement> ifs_;
    std::vector<Operand> operands_;
    bool mixesAndOr_ = false;
};

// Compiles and caches formulas and numbers the codes they name (case-insensitively).
class FormulaEngine {
public:
    FormulaEngine();
    ~FormulaEngine();
    FormulaEngine(const FormulaEngine&) = delete;
    FormulaEngine& operator=(const FormulaEngine&) = delete;

    // The compiled form of a text, compiled on first use; check ok(). The reference stays valid as long
    // as the engine.
    const CompiledFormula& Compile(FormulaKind kind, const QString& text);
    // The number of a code (trimmed, any case); the same for every formula.
    int Symbol(const QString& code);
    int SymbolCount() const { return int(symbolCodes_.size()); }
    // How many texts were compiled so far (each distinct text once).
    int CompileCount() const { return compileCount_; }

private:
    struct TextHash {
        size_t operator()(const QString& s) const { return qHash(s); }
    };
    std::unordered_map<QString, int, TextHash> symbols_;
    std::vector<QString> symbolCodes_;
    std::unordered_map<QString, std::unique_ptr<CompiledFormula>, TextHash> cache_[2];
    int compileCount_ = 0;
};

// One pay item of a structure or payslip line.
struct PayItemDef {
    QString code;
    QString formula;    // empty: the item takes its amount
    QString precision;  // 元, 角, else 分
};

// The items of a structure with their formulas compiled and every token bound to an item: built once per
// structure, shared by all its employees. A formula that does not compile or names an item not among
// them is kept as that item's problem and reported whenever the item is evaluated.
class PayItemLayout {
public:
    PayItemLayout(FormulaEngine& engine, const std::vector<PayItemDef>& items);

    int size() const { return int(items_.size()); }
    // -1 when no item has the code (any case).
    int IndexOf(const QString& code) const;
    const QString& Code(int index) const { return items_[size_t(index)].code; }
    bool HasFormula(int index) const { return items_[size_t(index)].formula != nullptr; }
    // The first problem of the item's formula, or nullptr.
    const FormulaError* Problem(int index) const;

private:
    friend class PayLineEvaluator;
    friend class PayItemReader;
    struct Item {
        QString code;
        int decimals = 2;
        const CompiledFormula* formula = nullptr;
        std::vector<int> targets;  // per operand: the item index, -1 for parameters
        FormulaError problem;
    };
    FormulaEngine& engine_;
    std::vector<Item> items_;
    std::vector<int> indexBySymbol_;
};

// Why an amount cannot be kept: not finite, or (at its precision) beyond what the amount columns hold
// (IsStorableAmount).
QString AmountRangeMessage(double value);

// The values of one payslip line: formulas evaluated on demand, each item once per line (a formula
// naming an item takes its formula's value, or its amount when it has none). Self-references and cycles
// are reported, never followed; a chain of more than kMaxFormulaNesting formulas is an error, and so is
// a value no amount column holds. Both the payslip and the pay-settings overview evaluate this way.
class PayLineEvaluator {
public:
    PayLineEvaluator(const PayItemLayout& layout, const ParamValues& params);
    // Starts a new line: every amount 0, nothing computed.
    void Reset(const ParamValues& params);
    // The current amount of an item (used as its value when it has no formula).
    void SetAmount(int index, double amount);
    // The item's value, unrounded.
    bool Value(int index, double& value, FormulaError& error);

private:
    friend class PayItemReader;
    enum : unsigned char { Idle, Running, Done, Failed };
    const PayItemLayout& layout_;
    const ParamValues* params_;
    std::vector<double> amounts_;
    std::vector<double> values_;
    std::vector<unsigned char> state_;
    std::vector<FormulaError> errors_;
    int running_ = 0;  // formulas being evaluated, each inside the one naming it
};

// The approved attendance quantities of one employee, by the engine's symbol of the item code.
class AttendanceQuantities {
public:
    void Clear();
    void Set(int symbol, double quantity);
    double Get(int symbol) const;

private:
    std::vector<double> values_;
    std::vector<int> set_;
};

// An attendance formula for one employee.
bool EvaluateAttendanceFormula(const CompiledFormula& formula, const AttendanceQuantities& quantities,
                               const ParamValues& params, double& value, FormulaError& error);

// What the formula editors say about a text before storing it: an error refuses it, a warning is asked.
struct FormulaCheck {
    QString error;
    QString warning;
};
// A pay formula for the line `editedCode` of a structure whose lines are `lines`: it must compile, name only
// the structure's other lines, and close no cycle through their formulas. A zero divisor is not an error
// here (it depends on the employee).
FormulaCheck CheckPayFormula(FormulaEngine& engine, const std::vector<PayItemDef>& lines, const QString& editedCode,
                             const QString& stored);
// An attendance formula: it must compile and name only the attendance items `itemCodes` (any case).
FormulaCheck CheckAttendanceFormula(FormulaEngine& engine, const QStringList& itemCodes, const QString& text);
