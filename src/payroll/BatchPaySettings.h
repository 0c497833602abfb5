// The roster screen's batch pay settings over many memberships at once: one item adjusted, the daily
// wage from a structure's formula, a new structure adopted, and the uniform set-up of members without a
// structure. Each run reads what it needs in bulk, then writes in one transaction: a failure writes
// nothing and names the member. Members a run cannot treat are skipped and named in the outcome.
#pragma once

#include "payroll/PayItems.h"
#include "payroll/PayStructures.h"
#include "formulas/ScriptEvaluator.h"
#include "platform/Revision.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Database;

// One member of the panel's list: the roster row (对应ID) and what the list shows of it.
struct BatchMember {
    qint64 membership = 0;
    QString staffNo;
    QString name;
    double lastYearAverage = 0;  // 上年月平均工资 as listed
    QString structure;           // 工资结构 as listed (empty for none)
    QDate end;                   // 终止日期 as listed, invalid when open
};

struct BatchOutcome {
    int changed = 0;            // members written
    std::vector<qint64> done;   // their 对应ID, in list order
    QStringList skipped;        // "工号 姓名：why", in list order
};

inline const QString kBadStartMonthMessage = QStringLiteral("新标准执行日期非法");
// Every run first locks the listed memberships and refuses the whole run, naming them, when one is no
// longer the employee's, ends otherwise than listed (a move ended it and pays him by another one), or (but
// for the uniform set-up, which skips them) is on another structure than listed: another workstation
// changed it since. A membership gone fails the run naming its member.
inline const QString kBatchMembersChangedHead = QStringLiteral("以下员工的工资设置已被其他用户修改，请重新打开后再处理：");

// Six digits naming a real month.
bool ValidStartMonth(const QString& text);

// ---- One item adjusted

enum class AdjustBasis { Units, Percentage, FixedSum };

struct SingleItemAdjustment {
    QString itemCode;            // the item of List6
    bool keepHistory = true;     // Check7
    bool direct = false;         // Option2(0): directAmount for everybody, unrounded
    double directAmount = 0;     // Text5
    bool fixedBase = false;      // Option4(1): base is baseAmount instead of the present amount
    double baseAmount = 0;       // Text6
    AdjustBasis basis = AdjustBasis::Units;
    std::optional<QString> unitsBy;  // Combo5: 工龄, 服务年限, a skill grade, 无 or empty; nullopt: none chosen
    double perUnit = 0;          // Text7
    QString reference;           // Combo6: 应发工资额, 上年度月平均工资, 最低标准, 最高标准 or "code name"
    double percent = 0;          // Text8
    bool raiseToMinimum = false; // Check9(0)
    bool capAtMaximum = false;   // Check9(1)
    double minimum = 0;          // Text9
    double maximum = 0;          // Text10
    double fixedSum = 0;         // Text25
    double upper = 0;            // Text11, 0: none
    double lower = 0;            // Text12, 0: none
    QString precision = QStringLiteral("分");  // Combo8
    QString month;               // Text4, YYYYMM
};

// The checks of the chosen basis (after the item and the questions), in the panel's order.
std::optional<QString> CheckConditionalAdjustment(const SingleItemAdjustment& a);

// What the computation needs of one member besides the present amount.
struct AdjustmentFacts {
    QDate workStart;        // 参加工作日期
    QDate joined;           // 入职日期
    QString skillGrade;     // 技能等级
    bool gradeNull = true;
    double gross = 0;       // stored gross of the current items
    double referenceItem = 0;  // current amount of the reference item
    double presentAgain = 0;   // current amount of the adjusted item
    double lastYearAverage = 0;
};
// The new amount by the conditions, rounded to the precision; nullopt leaves the member unchanged.
std::optional<double> ComputeAdjustedAmount(const SingleItemAdjustment& a, double present, const AdjustmentFacts& f,
                                            const QDate& today);
BatchOutcome RunSingleItemAdjustment(Database& db, const std::vector<BatchMember>& members,
                                     const SingleItemAdjustment& a, const QDate& today);

// ---- Daily wage

inline const QString kGrossPayName = QStringLiteral("应发工资");

// A daily-wage formula read once: names (应发工资 and the structure's item names) taken longest first,
// numbers, + - * / and parentheses; the amounts go into the tokens, never back into the text.
class DailyWageFormula {
public:
    // names[0] is 应发工资; names[k] the item of codes[k] (codes[0] is empty).
    DailyWageFormula(const QString& text, const QStringList& names, const QStringList& codes);
    bool ok() const { return error_.message.isEmpty(); }
    bool empty() const { return empty_; }
    const FormulaError& error() const { return error_; }
    // The value with amounts[k] for names[k]; an empty formula is 0.
    bool Evaluate(const std::vector<double>& amounts, double& value, FormulaError& error) const;

private:
    bool empty_ = false;
    FormulaError error_;
    ScriptProgram program_;
};

// The names List8 offers for a structure: 应发工资, then the lines' names in 顺序 order.
struct DailyWageNames {
    QStringList names;
    QStringList codes;
};
DailyWageNames DailyWageNamesOf(const std::vector<StructureLine>& lines);

BatchOutcome RunDailyWage(Database& db, const std::vector<BatchMember>& members, const QString& formula,
                          const std::vector<StructureLine>& lines);
// What "保存公式" is told when another workstation changed the formula since it was read.
inline const QString kDailyWageFormulaChangedMessage =
    ChangedByOtherMessage(QStringLiteral("工资结构的日工资计算公式"));
// "保存公式": the structure chosen by its ID, over the formula `shown` (as ReadDailyWageFormula read it);
// an empty text stores Null. Refuses a structure gone and a formula no longer the one read.
void SaveDailyWageFormula(Database& db, qint64 structureId, const QString& shown, const QString& formula);
QString ReadDailyWageFormula(Database& db, qint64 structureId);

// ---- Adopting a structure

// The structure's current lines (终止日期 empty) by 顺序.
std::vector<StructureLine> CurrentStructureLines(Database& db, qint64 structureId);
// keep: an item the member has keeps its amount (a successor from the month when its settings change),
// an item he lacks is added with the line's amount, an item the structure lacks ends; otherwise every
// current item ends and each line starts anew. The roster row gets `structureText`.
BatchOutcome AdoptStructure(Database& db, const std::vector<BatchMember>& members, qint64 structureId,
                            const QString& structureText, bool keep, const QString& month, const QDate& today);

// ---- Uniform set-up

// A roster-grid row as the uniform set-up's lists read it.
struct UniformCandidate {
    qint64 membership = 0;
    QString staffNo;
    QString name;
    QString post;
    QString category;
    QString structure;
};
// The members offered (List9): no structure, a selected post and a selected category (trimmed).
std::vector<UniformCandidate> UniformSetupMembers(const std::vector<UniformCandidate>& rows,
                                                  const QStringList& posts, const QStringList& categories);
inline const QString kUniformSetupDoneMessage = QStringLiteral("统一设置员工福利待遇处理完成!");
// Gives each member one current item per line of the structure (顺序 1..n) from `month`, and the
// structure text on his roster row. A member whose row has a structure meanwhile, or who has current
// items of the structure, is skipped and named.
BatchOutcome UniformSetup(Database& db, const std::vector<BatchMember>& members, qint64 structureId,
                          const QString& structureText, const QString& month, const QDate& today);

// A new current row from a structure line: its flags, formula (trimmed), precision (分 when empty),
// pay day (0 when none), 顺序 and amount.
PayItemRow PayItemRowOfLine(qint64 membership, const QString& staffNo, const StructureLine& line, const QString& month,
                            const QDate& setOn);
