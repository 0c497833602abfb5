#include "payroll/IncomeTax.h"
#include "payslips/PayslipComputation.h"
#include "platform/startup/StartupTuning.h"

#include "payroll/AttendancePayMap.h"
#include "payroll/CardSettings.h"
#include "formulas/PayPrecision.h"
#include "payroll/PayslipLineColumns.h"
#include "payroll/PayslipLineReading.h"
#include "payroll/PayStructures.h"
#include "payslips/PayslipSave.h"
#include "platform/AmountLimit.h"
#include "platform/Database.h"
#include "platform/StatementTrace.h"
#include "platform/TypedText.h"
#include "shell/ClerkUser.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <thread>

// ---------------------------------------------------------------------------------------------------------
// Period and problems

std::optional<PayslipPeriod> PayslipPeriod::Of(const QString& typeCode, int year, int month, int payDay)
{
    const QDate first(year, month, 1);
    if (!first.isValid() || payDay < 1 || payDay > 31 || typeCode.trimmed().isEmpty())
        return std::nullopt;
    return PayslipPeriod{typeCode, PayMonth::Of(first), payDay};
}

QString PayslipPeriod::DateKey() const
{
    return month.text + QStringLiteral("%1").arg(payDay, 2, 10, QLatin1Char('0'));
}

QDate PayslipPeriod::SheetDate() const
{
    return QDate(month.first.year(), month.first.month(), std::min(payDay, month.first.daysInMonth()));
}

QString RefundDueText(double withheld, double refund)
{
    return QStringLiteral("本月已扣缴个人所得税%1元，多于本月应纳的%2元，应退还%3元（不会自动退还，请另行办理）")
        .arg(FixedText(withheld, 2), FixedText(std::max(0.0, withheld - refund), 2), FixedText(refund, 2));
}

QString PayslipProblem::Text() const
{
    QString who = staffNo.trimmed();
    if (!name.isEmpty())
        who += u' ' + name;
    QString text = QStringLiteral("员工 %1").arg(who);
    if (!itemCode.isEmpty())
        text += QStringLiteral(" 工资项目“%1”").arg(itemCode);
    return text + QStringLiteral("：") + message;
}

QString LivePayslipRefusal(Database& db, const PayslipPeriod& period, bool lockType)
{
    if (lockType)
        db.scalar(QStringLiteral("SELECT 类型编号 FROM 工资单类型 WHERE 类型编号 = ?") + db.forUpdate(), {period.typeCode});
    QString found;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 提交审批日期, 审批日期, 审批通过 FROM 工资单 WHERE 工资单类别编号 = ? "
                                                  "AND 年月 = ? AND 发放日期 = ? AND 作废日期 IS NULL ORDER BY 工资单编号"),
                                   {period.typeCode, period.month.text, period.payDay})) {
        if (r.isNull(u"提交审批日期"))
            return kUnsubmittedExists;
        if (r.isNull(u"审批日期"))
            return kInApprovalExists;
        if (r.integer(u"审批通过") == 1)
            return kApprovedExists;
    }
    return found;
}

// ---------------------------------------------------------------------------------------------------------
// Kept corrections

namespace {

// An editable column's value in a read, as the line's edit takes it: a number for an amount, Null kept.
QVariant EditableValue(const PayslipLineField& field, const SqlRowView& r, int i)
{
    if (r.isNull(i))
        return QVariant();
    return field.format == PayslipCellFormat::Amount ? QVariant(r.number(i)) : QVariant(r.text(i));
}

// A corrected column on the line; an amount set for the card replaces the whole net pay.
void SetCorrected(PayslipRow& row, const PayslipLineField& field, const QVariant& value)
{
    field.edit(row, value);
    if (field.id == PayslipLineColumn::Card)
        row.全部入卡 = false;
}

} // namespace

KeptCorrections ReadKeptCorrections(Database& db, const QString& typeCode, const QString& dateKey)
{
    KeptCorrections kept;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 对应ID, 工号, 工资项目, 值 FROM 工资修改值 WHERE 工资单类别 = ? AND 日期 = ? "
                                                  "ORDER BY ID"),
                                   {typeCode, dateKey}))
        kept.items.push_back({r.integer(u"对应ID"), r.text(u"工号"), r.text(u"工资项目"), r.number(u"值")});
    static const QString cards = [] {
        QString sql = QStringLiteral("SELECT 对应ID, 工号");
        for (const PayslipLineField* f : PayslipEditableFields())
            sql += QStringLiteral(", ") + f->Column();
        return sql + QStringLiteral(" FROM 工资入卡划账信息修改 WHERE 工资单类别 = ? AND 日期 = ? ORDER BY ID");
    }();
    const auto editable = PayslipEditableFields();
    db.scan(cards, {typeCode, dateKey}, [&](const SqlRowView& r) {
        KeptCardCorrection c;
        c.membershipId = r.integer(0);
        c.staffNo = r.text(1);
        for (size_t k = 0; k < editable.size(); ++k)
            if (QVariant v = EditableValue(*editable[k], r, int(k) + 2); !v.isNull())
                c.values.emplace_back(editable[k], std::move(v));
        kept.cards.push_back(std::move(c));
    });
    return kept;
}

void ApplyKeptCorrections(std::vector<PayslipRow>& rows, const KeptCorrections& kept)
{
    std::unordered_map<qint64, size_t> byMembership;
    QHash<QString, size_t> firstByStaff;
    for (size_t i = 0; i < rows.size(); ++i) {
        byMembership.emplace(rows[i].对应ID, i);
        const QString staff = rows[i].员工编号.trimmed();
        if (!firstByStaff.contains(staff))
            firstByStaff.insert(staff, i);
    }
    auto lineOf = [&](qint64 membership, const QString& staffNo) -> PayslipRow* {
        if (membership != 0) {
            const auto it = byMembership.find(membership);
            return it == byMembership.end() ? nullptr : &rows[it->second];
        }
        const auto it = firstByStaff.constFind(staffNo.trimmed());
        return it == firstByStaff.constEnd() ? nullptr : &rows[*it];
    };
    for (const KeptItemCorrection& c : kept.items) {
        PayslipRow* row = lineOf(c.membershipId, c.staffNo);
        if (!row)
            continue;
        const int j = row->ItemIndex(c.itemCode);
        if (j >= 0)
            row->items[size_t(j)].金额 = c.value;
    }
    for (const KeptCardCorrection& c : kept.cards) {
        PayslipRow* row = lineOf(c.membershipId, c.staffNo);
        if (!row)
            continue;
        for (const auto& [field, value] : c.values)
            SetCorrected(*row, *field, value);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Attendance and bonuses

std::vector<AttendanceSheetLine> ReadApprovedAttendance(Database& db, const QString& typeCode, const PayMonth& month)
{
    QVariantList params{month.text, typeCode};
    const QString roster = RosterRowInForceSql(QStringLiteral("r"), month, params);
    std::vector<AttendanceSheetLine> lines;
    // Columns by position: a line per employee and a row per quantity, read on every open of a payslip.
    std::vector<QString> codeAt;  // the item codes of the line before, by position
    db.scan(QStringLiteral("SELECT d.详细ID, d.员工编号, d.岗位编号, d.出勤天数, d.实际出勤小时, k.考勤项目编号, k.数量 "
                           "FROM 考勤表 t INNER JOIN 考勤表详细 d ON d.考勤表编号 = t.考勤表编号 "
                           "LEFT JOIN 考勤记录 k ON k.详细ID = d.详细ID "
                           "WHERE t.考勤年月 = ? AND t.审批日期 IS NOT NULL AND t.审批通过 = 1 AND d.员工编号 IN "
                           "(SELECT r.员工编号 FROM 工资单类型对应员工 r WHERE r.工资单类型编号 = ? AND r.工资结构 IS NOT NULL AND ") +
                roster + QStringLiteral(") ORDER BY d.详细ID, k.ID"),
            params, [&](const SqlRowView& r) {
                const qint64 id = r.integer(0);
                if (lines.empty() || lines.back().lineId != id) {
                    AttendanceSheetLine l;
                    l.lineId = id;
                    l.staffNo = r.text(1).trimmed();
                    l.postCode = r.text(2);
                    l.attendedDays = r.number(3);
                    l.attendedHours = r.number(4);
                    lines.push_back(std::move(l));
                }
                if (r.isNull(5))
                    return;
                // Lines mostly list the same few items in the same order: the text at this position on the line
                // before is shared when it is the same.
                auto& quantities = lines.back().quantities;
                const size_t at = quantities.size();
                if (codeAt.size() <= at)
                    codeAt.resize(at + 1);
                QString item = r.text(5, codeAt[at]);
                if (!item.isSharedWith(codeAt[at]))
                    codeAt[at] = item = item.trimmed();
                quantities.emplace_back(std::move(item), r.number(6));
            });
    return lines;
}

std::vector<PayslipProblem> UnpaidAttendance(Database& db, const PayMonth& month)
{
    QVariantList params{month.text};
    const QString roster = RosterRowInForceSql(QStringLiteral("r"), month, params);
    std::vector<PayslipProblem> out;
    db.scan(QStringLiteral("SELECT DISTINCT d.员工编号, e.姓名 FROM 考勤表 t INNER JOIN 考勤表详细 d ON d.考勤表编号 = t.考勤表编号 "
                           "LEFT JOIN 员工档案 e ON e.工号 = d.员工编号 "
                           "WHERE t.考勤年月 = ? AND t.审批日期 IS NOT NULL AND t.审批通过 = 1 AND NOT EXISTS "
                           "(SELECT 1 FROM 工资单类型对应员工 r WHERE r.员工编号 = d.员工编号 AND r.工资结构 IS NOT NULL AND ") +
                roster + QStringLiteral(") ORDER BY d.员工编号"),
            params, [&](const SqlRowView& r) {
                out.push_back(PayslipProblem{r.text(0).trimmed(), r.text(1), {},
                                             QStringLiteral("有当月审批通过的考勤，但当月没有任何工资单类型的工资单类型对应员工")});
            });
    return out;
}

QString UnpaidAttendanceNotice(const std::vector<PayslipProblem>& unpaid)
{
    if (unpaid.empty())
        return {};
    QStringList lines;
    for (const PayslipProblem& p : unpaid)
        lines << p.Text();
    return QStringLiteral("以下员工的考勤不会计入任何工资单，请在工资单类型对应员工中添加：\n") + lines.join(u'\n');
}

std::vector<UntaxedBonusSum> UntaxedBonusSums(Database& db, const QVariant& before, const QString& staffSql,
                                              const QVariantList& staffParams)
{
    std::vector<UntaxedBonusSum> out;
    db.scan(QStringLiteral("SELECT b.员工编号, SUM(b.金额), COUNT(*) FROM 奖金单详细 b WHERE ") + kUntaxedBonusCondition +
                QStringLiteral(" AND b.员工编号 IN (") + staffSql + QStringLiteral(") GROUP BY b.员工编号"),
            QVariantList{before} + staffParams, [&](const SqlRowView& r) {
                out.push_back({r.text(0), r.number(1), static_cast<int>(r.integer(2))});
            });
    return out;
}

double 获取奖金金额(Database& db, const QString& staffNo, const PayMonth& month)
{
    double sum = 0;
    for (const UntaxedBonusSum& b : UntaxedBonusSums(db, db.bindable(month.next), QStringLiteral("?"), {staffNo}))
        sum += b.amount;
    return sum;
}

std::unordered_map<QString, double> UntaxedBonusesOfType(Database& db, const QString& typeCode, const PayMonth& month)
{
    QVariantList params{typeCode};
    const QString roster = RosterRowInForceSql(QStringLiteral("r"), month, params);
    std::unordered_map<QString, double> out;
    for (const UntaxedBonusSum& b : UntaxedBonusSums(
             db, db.bindable(month.next),
             QStringLiteral("SELECT r.员工编号 FROM 工资单类型对应员工 r WHERE r.工资单类型编号 = ? AND ") + roster, params))
        out[b.staffNo.trimmed()] = b.amount;
    return out;
}

double 获取考勤数据(Database& db, const QString& staffNo, const QString& itemCode, qint64 membershipId,
                   const PayMonth& month, const PayslipRow& row)
{
    const double wage = NumberOf(db.scalar(QStringLiteral("SELECT 日工资 FROM 工资单类型对应员工 WHERE 对应ID = ?"), {membershipId}));
    double result = 0;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT d.出勤天数, k.数量, m.固定, m.固定金额, m.小时工资, m.日工资, m.工资项目名称, "
                                                  "m.工资项目, m.计算比例, m.精度 FROM 考勤表 t "
                                                  "INNER JOIN 考勤表详细 d ON d.考勤表编号 = t.考勤表编号 "
                                                  "INNER JOIN 考勤记录 k ON k.详细ID = d.详细ID "
                                                  "INNER JOIN 工资项目对应考勤项目 m ON m.考勤项目编号 = k.考勤项目编号 "
                                                  "WHERE t.考勤年月 = ? AND d.员工编号 = ? AND m.工资项目编号 = ? "
                                                  "AND t.审批日期 IS NOT NULL AND t.审批通过 = 1 ORDER BY k.ID, m.ID"),
                                   {month.text, staffNo, itemCode})) {
        const QString precision = r.text(u"精度").trimmed();
        const int d = precision.isEmpty() || precision == u"分" ? 2 : precision == u"角" ? 1 : 0;
        const double qty = r.number(u"数量");
        const double ratio = r.number(u"计算比例") / 100.0;
        double amount = 0;
        if (r.integer(u"固定") != 0)
            amount = r.number(u"固定金额") * qty;
        else if (r.integer(u"小时工资") != 0)
            amount = RoundHalfAway(wage / 8.0, d) * qty * ratio;
        else if (r.integer(u"日工资") != 0)
            amount = wage * qty * ratio;
        else if (r.integer(u"工资项目") != 0) {
            const QString name = r.text(u"工资项目名称");
            if (name == u"出勤天数")
                amount = r.number(u"出勤天数") * qty * ratio;
            else {
                for (const PayslipItem& item : row.items) {
                    if (item.项目名称() == name) {
                        amount = item.金额 * qty * ratio;
                        break;
                    }
                }
            }
        }
        result += RoundHalfAway(amount, d);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------------
// The calculator

// An attendance item's mapping to a pay item of a structure.
struct PayslipAttendanceMapping {
    int itemSymbol = -1;
    QString itemCode;
    const CompiledFormula* formula = nullptr;
    int decimals = 2;
};

// The compiled items of lines holding the same items, with one evaluator for them.
struct PayslipLayoutEntry {
    std::unique_ptr<PayItemLayout> layout;
    std::unique_ptr<PayLineEvaluator> evaluator;
};

struct PayslipCalculator::Impl {
    FormulaEngine engine;
    std::optional<PayslipPeriod> prepared;
    std::unordered_map<qint64, ParamValues> paramValues;
    ParamValues noParams;
    std::vector<AttendanceSheetLine> sheetLines;
    std::vector<std::vector<std::pair<int, double>>> sheetSymbols;  // per sheet line: symbol, quantity
    QHash<QString, std::vector<int>> sheetLinesOfStaff;
    QSet<QString> heldElsewhere;  // staff + '\x1f' + post under another type's roster in the month
    // structure code -> attendance symbol -> mappings
    QHash<QString, std::unordered_map<int, std::vector<PayslipAttendanceMapping>>> mappings;
    QSet<QString> mappedItems;  // structure code + '\x1f' + lower-case item code
    std::unordered_map<QString, double> bonuses;
    std::unordered_map<qint64, bool> taxedRows;
    std::unordered_map<QString, std::unique_ptr<PayslipLayoutEntry>> layouts;
    std::vector<PayslipLayoutEntry*> lineLayouts;
    std::vector<std::vector<int>> lineSheets;  // per sheet row: its sheet lines
    AttendanceQuantities quantities;

    void Load(Database& db, const PayslipPeriod& period);
    // Lets go of what the last period held and hands its memory back, and that of a sheet just let go.
    void Release(bool sheetLetGo = false);
    void Assign(const std::vector<PayslipRow>& rows);
    PayslipLayoutEntry& LayoutOf(const PayslipRow& row);
    const ParamValues& ParamsOf(qint64 membership) const
    {
        const auto it = paramValues.find(membership);
        return it == paramValues.end() ? noParams : it->second;
    }
};

void PayslipCalculator::Impl::Load(Database& db, const PayslipPeriod& period)
{
    sheetLines = ReadApprovedAttendance(db, period.typeCode, period.month);
    sheetSymbols.assign(sheetLines.size(), {});
    sheetLinesOfStaff.clear();
    const int days = engine.Symbol(kAttendedDaysCode);
    const int hours = engine.Symbol(kAttendedHoursCode);
    for (size_t i = 0; i < sheetLines.size(); ++i) {
        const AttendanceSheetLine& l = sheetLines[i];
        auto& symbols = sheetSymbols[i];
        bool hasDays = false, hasHours = false;
        for (const auto& [code, qty] : l.quantities) {
            const int s = engine.Symbol(code);
            hasDays = hasDays || s == days;
            hasHours = hasHours || s == hours;
            symbols.emplace_back(s, qty);
        }
        if (!hasDays)
            symbols.emplace_back(days, l.attendedDays);
        if (!hasHours)
            symbols.emplace_back(hours, l.attendedHours);
        sheetLinesOfStaff[l.staffNo].push_back(int(i));
        std::vector<std::pair<QString, double>>().swap(sheetLines[i].quantities);  // read through the symbols from here
    }

    QVariantList params{period.typeCode, period.typeCode};
    const QString mine = RosterRowInForceSql(QStringLiteral("r"), period.month, params);
    const QString other = RosterRowInForceSql(QStringLiteral("o"), period.month, params);
    heldElsewhere.clear();
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT DISTINCT o.员工编号, o.岗位编号 FROM 工资单类型对应员工 o WHERE o.工资单类型编号 <> ? "
                                                  "AND o.员工编号 IN (SELECT r.员工编号 FROM 工资单类型对应员工 r WHERE r.工资单类型编号 = ? "
                                                  "AND r.工资结构 IS NOT NULL AND ") +
                                       mine + QStringLiteral(") AND ") + other,
                                   params))
        heldElsewhere.insert(r.text(u"员工编号").trimmed() + u'\x1f' + r.text(u"岗位编号"));

    mappings.clear();
    mappedItems.clear();
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 结构编号, 工资项目编号, 考勤项目编号, 设定公式, 精度 FROM 工资项目对应考勤项目 ORDER BY ID"))) {
        PayslipAttendanceMapping m;
        m.itemCode = r.text(u"工资项目编号").trimmed();
        m.itemSymbol = engine.Symbol(m.itemCode);
        m.formula = &engine.Compile(FormulaKind::Attendance, r.text(u"设定公式"));
        m.decimals = PrecisionDecimals(r.text(u"精度").trimmed());
        const QString structure = r.text(u"结构编号").trimmed();
        mappedItems.insert(structure + u'\x1f' + m.itemCode.toLower());
        mappings[structure][engine.Symbol(r.text(u"考勤项目编号"))].push_back(m);
    }

    taxedRows.clear();
    db.scan(QStringLiteral("SELECT 对应ID, 计税 FROM 工资单类型对应员工 WHERE 工资单类型编号 = ?"), {period.typeCode},
            [&](const SqlRowView& r) { taxedRows[r.integer(0)] = r.integer(1) == 1; });
    bonuses = UntaxedBonusesOfType(db, period.typeCode, period.month);
    prepared = period;
}

void PayslipCalculator::Impl::Assign(const std::vector<PayslipRow>& rows)
{
    lineSheets.assign(rows.size(), {});
    lineLayouts.assign(rows.size(), nullptr);
    // Rows of each employee, in sheet order.
    QHash<QString, std::vector<int>> rowsOfStaff;
    for (size_t i = 0; i < rows.size(); ++i)
        rowsOfStaff[rows[i].员工编号.trimmed()].push_back(int(i));
    for (auto it = sheetLinesOfStaff.constBegin(); it != sheetLinesOfStaff.constEnd(); ++it) {
        const auto mine = rowsOfStaff.constFind(it.key());
        if (mine == rowsOfStaff.constEnd())
            continue;
        for (int s : it.value()) {
            const QString& post = sheetLines[size_t(s)].postCode;
            int target = -1;
            for (int r : *mine) {
                if (rows[size_t(r)].岗位编号 == post) {
                    target = r;
                    break;
                }
            }
            if (target < 0) {
                // The post is paid under another type's roster: its attendance is paid there.
                if (!post.isEmpty() && heldElsewhere.contains(it.key() + u'\x1f' + post))
                    continue;
                target = mine->front();
            }
            lineSheets[size_t(target)].push_back(s);
        }
    }
}

PayslipLayoutEntry& PayslipCalculator::Impl::LayoutOf(const PayslipRow& row)
{
    QString key;
    key.reserve(int(row.items.size()) * 16);
    for (const PayslipItem& item : row.items) {
        key += item.项目编号();
        key += u'\x1f';
        key += item.公式();
        key += u'\x1f';
        key += item.精度();
        key += u'\x1e';
    }
    auto it = layouts.find(key);
    if (it == layouts.end()) {
        std::vector<PayItemDef> defs;
        defs.reserve(row.items.size());
        for (const PayslipItem& item : row.items)
            defs.push_back({item.项目编号(), item.公式(), item.精度()});
        auto entry = std::make_unique<PayslipLayoutEntry>();
        entry->layout = std::make_unique<PayItemLayout>(engine, defs);
        entry->evaluator = std::make_unique<PayLineEvaluator>(*entry->layout, noParams);
        it = layouts.emplace(key, std::move(entry)).first;
    }
    return *it->second;
}

struct PayslipCalculator::TaxReads {
    std::optional<QHash<QString, SettledMonthTax>> earlier;
    std::optional<QSet<QString>> taxedSomewhere;
};

PayslipCalculator::PayslipCalculator(Database& db) : db_(db), impl_(std::make_unique<Impl>()) {}
PayslipCalculator::~PayslipCalculator() = default;

void PayslipCalculator::Impl::Release(bool sheetLetGo)
{
    // Handing back costs a walk over the free heap: not when nothing was let go.
    const bool held = sheetLetGo || prepared || !paramValues.empty() || !sheetLines.empty() || !lineLayouts.empty();
    prepared.reset();
    paramValues = {};
    sheetLines = {};
    sheetSymbols = {};
    sheetLinesOfStaff = {};
    lineSheets = {};
    lineLayouts = {};
    taxedRows = {};
    if (held)
        HandBackFreeMemory();
}

void PayslipCalculator::Prepare(const PayslipPeriod& period, const QDate& today)
{
    PrepareOn(db_, period, today);
}

void PayslipCalculator::PrepareOn(Database& db, const PayslipPeriod& period, const QDate& today)
{
    if (!today.isValid())
        throw std::logic_error("the payslip's parameters count ages to the server's date, which was not handed in");
    preparedToday_ = today;
    // What the last period held goes before the new is read, not held beside it (a failed read leaves
    // nothing prepared: the next computation prepares again).
    impl_->Release();
    // Each set converted as it is read: the formulas read only the converted values.
    ParamTextPool texts;
    ScanEmployeeParameters(db, period.typeCode, period.month, period.SheetDate(), today, [&](MembershipParameters& m) {
        impl_->paramValues.try_emplace(m.membershipId, m.params, period.MonthNumber(), &texts);
    });
    impl_->noParams = ParamValues(EmployeeParams{}, period.MonthNumber());
    tax_ = ReadTaxSettings(db);
    impl_->Load(db, period);
}

namespace {

// The roster line's columns, read by position (the items are more than a million rows in a large
// company): each column's place is its enumerator, its text the entry at that place. The columns the clerk
// corrects follow, in the order of the line's table: the roster keeps them under the same names.
enum RosterColumn { kLineId, kLineStaff, kLineDept, kLinePost, kLineStructure, kLineAllToCard, kLineTaxed, kLineName,
                    kLineDeptName, kLinePostName, kRosterColumns };
constexpr std::array<const char16_t*, kRosterColumns> kRosterColumnTexts = {
    u"r.对应ID", u"r.员工编号", u"r.部门编号", u"r.岗位编号", u"r.工资结构", u"r.全部入卡", u"r.计税", u"e.姓名",
    u"d.职能部门名称", u"p.岗位名称"};

// Roster lines of the period without their items, in the sheet's order; one statement.
std::vector<PayslipRow> LoadRosterLines(Database& db, const PayslipPeriod& period, PayslipTexts& shared,
                                        std::unordered_map<qint64, size_t>& rowOf, size_t expected)
{
    QVariantList params{period.typeCode};
    const QString roster = RosterRowInForceSql(QStringLiteral("r"), period.month, params);
    QStringList columns;
    for (const char16_t* c : kRosterColumnTexts)
        columns << QString::fromUtf16(c);
    const auto editable = PayslipEditableFields();
    for (const PayslipLineField* f : editable)
        columns << QStringLiteral("r.") + f->Column();
    // Room for the lines expected, taken once: a list of tens of thousands grown by doubling held twice its
    // size on the way and left its old rooms behind in the heap.
    std::vector<PayslipRow> rows;
    rows.reserve(expected);
    rowOf.reserve(expected);
    db.scan(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                QStringLiteral(" FROM 工资单类型对应员工 r "
                               "LEFT JOIN 员工档案 e ON e.工号 = r.员工编号 "
                               "LEFT JOIN 职能部门new d ON d.职能部门编号 = r.部门编号 "
                               "LEFT JOIN 岗位信息new p ON p.岗位代号 = r.岗位编号 "
                               "WHERE r.工资单类型编号 = ? AND r.工资结构 IS NOT NULL AND ") +
                roster + QStringLiteral(" ORDER BY r.工资结构, LENGTH(r.部门编号), r.部门编号, e.姓名, r.对应ID"),
            params, [&](const SqlRowView& r) {
                PayslipRow row;
                row.对应ID = r.integer(kLineId);
                row.员工编号 = r.text(kLineStaff);
                row.姓名 = r.text(kLineName);
                row.部门编号 = shared(r.text(kLineDept));
                row.岗位编号 = shared(r.text(kLinePost));
                row.部门名称 = shared(r.text(kLineDeptName));
                row.岗位名称 = shared(r.text(kLinePostName));
                row.工资结构 = shared(r.text(kLineStructure));
                row.全部入卡 = r.integer(kLineAllToCard) != 0;
                row.计税 = r.integer(kLineTaxed) == 1;
                for (size_t k = 0; k < editable.size(); ++k)
                    editable[k]->edit(row, EditableValue(*editable[k], r, kRosterColumns + int(k)));
                // What the card gets until the line is computed.
                row.实际入卡金额 = row.入卡金额;
                rowOf.emplace(row.对应ID, rows.size());
                rows.push_back(std::move(row));
            });
    rows.shrink_to_fit();
    return rows;
}

// The items in force on the pay day of the lines, put on their lines in order; one statement (two when an
// item has no 顺序). Refuses a line with too many items, the first by 对应ID.
void LoadRosterItems(Database& db, const PayslipPeriod& period, std::vector<PayslipRow>& rows,
                     const std::unordered_map<qint64, size_t>& rowOf, PayslipTexts& shared)
{
    QVariantList params{period.typeCode};
    const QString roster = RosterRowInForceSql(QStringLiteral("r"), period.month, params);
    const QString inForce = PayItemInForceSql(QStringLiteral("i"), period.month, params);
    params << period.payDay;
    // Items in any order, each row's put in (顺序, ID) order below: the server is spared sorting them all.
    // Their places in one list in the order they come (in large blocks handed back whole, not small lists
    // between the lines' items that would leave the heap in holes); a row's places lie together there
    // unless its items came apart. The list holds as many places as the sheet has items: a place is kept to
    // its two numbers (in one word while both fit in 32 bits), the missing 顺序 in a list of bits and the
    // row once for each run of its items.
    struct Stored {
        qint64 order;
        qint64 id;
    };
    BlockList<quint64> narrow;
    BlockList<Stored> wide;
    bool isWide = false;
    auto fits = [](qint64 order, qint64 id) {
        return order >= std::numeric_limits<qint32>::min() && order <= std::numeric_limits<qint32>::max() && id >= 0 &&
               id <= qint64(std::numeric_limits<quint32>::max());
    };
    auto stored = [&](size_t k) {
        if (isWide)
            return wide[k];
        const quint64 v = narrow[k];
        return Stored{qint64(qint32(quint32(v >> 32))), qint64(v & 0xffffffffu)};
    };
    auto store = [&](qint64 order, qint64 id) {
        if (!isWide && fits(order, id)) {
            narrow.push_back(quint64(quint32(qint32(order))) << 32 | quint64(id));
            return;
        }
        if (!isWide) {
            for (size_t k = 0; k < narrow.size(); ++k)
                wide.push_back(stored(k));
            narrow = {};
            isWide = true;
        }
        wide.push_back({order, id});
    };
    auto placeCount = [&] { return isWide ? wide.size() : narrow.size(); };
    struct Place {
        qint64 order;
        qint64 id;
        bool noOrder;
    };
    struct Run {
        std::uint32_t row;
        std::uint32_t count;
    };
    std::vector<bool> noOrderAt;
    std::vector<Run> runs;
    auto placeAt = [&](size_t k) {
        const Stored p = stored(k);
        return Place{p.order, p.id, noOrderAt[k]};
    };
    constexpr size_t kNone = std::numeric_limits<size_t>::max();
    std::vector<size_t> firstPlace(rows.size(), kNone);
    std::vector<char> apart(rows.size(), 0);
    bool anyNoOrder = false;
    size_t filling = rows.size();
    qint64 fillingId = 0;
    // Each run of a row's items put on the row in one piece when the run ends: a row whose items come apart
    // (the engine's order, not the rows') grows its list once a run, not a little at a time, and the sheet's
    // items are never held twice (staging them all until every row's count was known took a third more).
    std::vector<PayslipItem> run;
    size_t runRow = rows.size();
    auto placeRun = [&] {
        if (run.empty())
            return;
        PayslipItemList& items = rows[runRow].items;
        items.reserve(items.size() + run.size());
        items.insert(items.end(), run.begin(), run.end());
        run.clear();
    };
    std::vector<std::uint32_t> counts(rows.size(), 0);
    // The texts of the item last read at each position: the next line mostly repeats them.
    std::vector<PayslipTextsId> lastAt;
    auto same = [](const QString& a, const QString& b) { return a.isNull() == b.isNull() && a == b; };
    db.scan(QStringLiteral("SELECT i.对应ID, i.项目编号, i.项目名称, i.金额, i.计税项, i.显示项, i.应发项, i.参数项, i.公式, i.扣项, i.精度, "
                           "i.顺序, i.ID FROM 工资福利待遇 i INNER JOIN 工资单类型对应员工 r ON r.对应ID = i.对应ID "
                           "WHERE r.工资单类型编号 = ? AND r.工资结构 IS NOT NULL AND ") +
                roster + QStringLiteral(" AND ") + inForce + QStringLiteral(" AND i.发放日期 = ?"),
            params, [&](const SqlRowView& r) {
                const qint64 id = r.integer(0);
                if (filling == rows.size() || id != fillingId) {
                    const auto it = rowOf.find(id);
                    if (it == rowOf.end())
                        return;
                    filling = it->second;
                    fillingId = id;
                    runs.push_back({static_cast<std::uint32_t>(filling), 0});
                    placeRun();
                    runRow = filling;
                }
                if (counts[filling] == 0)
                    firstPlace[filling] = placeCount();
                else if (firstPlace[filling] + counts[filling] != placeCount())
                    apart[filling] = 1;
                const size_t at = counts[filling]++;
                if (lastAt.size() <= at)
                    lastAt.resize(at + 1);
                PayslipTextsId& likeId = lastAt[at];
                const PayslipItemTexts& like = PayslipItemTextsOf(likeId);
                PayslipItem item;
                const QString code = r.text(1, like.项目编号);
                const QString name = r.text(2, like.项目名称);
                const QString formula = r.text(8, like.公式).trimmed();
                const QString precision = r.text(10, like.精度).trimmed();
                if (same(like.项目编号, code) && same(like.项目名称, name) && same(like.公式, formula) && same(like.精度, precision))
                    item.texts = likeId;
                else
                    item.texts = likeId = shared.Item(code, name, formula, precision);
                item.显示项 = r.integer(5) != 0;
                item.应发项 = r.integer(6) != 0;
                item.扣项 = r.integer(9) != 0;
                item.计税项 = r.integer(4) != 0;
                item.参数项 = r.integer(7) != 0;
                item.基础金额 = item.金额 = r.number(3);
                run.push_back(item);
                const bool noOrder = r.isNull(11);
                anyNoOrder = anyNoOrder || noOrder;
                store(r.integer(11), r.integer(12));
                noOrderAt.push_back(noOrder);
                ++runs.back().count;
            });
    placeRun();

    // Too many items: the first such line by 对应ID is named.
    const PayslipRow* crowded = nullptr;
    for (const PayslipRow& row : rows)
        if (row.items.size() > size_t(kMaxStructureLines) && (!crowded || row.对应ID < crowded->对应ID))
            crowded = &row;
    if (crowded)
        throw AppError(QStringLiteral("员工 %1 %2 的工资项目超过 %3 个，不能计算工资单")
                           .arg(crowded->员工编号.trimmed(), crowded->姓名)
                           .arg(kMaxStructureLines));
    // An item without 顺序 goes where the engine's own ORDER BY puts a Null, asked only when there is one.
    const bool noOrderFirst =
        anyNoOrder && db.scalar(QStringLiteral("SELECT v FROM (SELECT 1 AS v UNION ALL SELECT NULL) t ORDER BY v")).isNull();
    auto before = [noOrderFirst](const Place& a, const Place& b) {
        if (a.noOrder != b.noOrder)
            return a.noOrder == noOrderFirst;
        if (!a.noOrder && a.order != b.order)
            return a.order < b.order;
        return a.id < b.id;
    };
    // The runs of each row whose items came apart, in the order they came (on PostgreSQL every row's items
    // may come in a dozen runs): a row's places are read from its runs when it is put in order, never all
    // gathered at once beside the items.
    std::vector<std::uint32_t> runsFrom(rows.size() + 1, 0);  // a row's runs: runsOf[runsFrom[i] .. runsFrom[i+1])
    std::vector<std::uint32_t> runsOf;
    std::vector<size_t> runFirst;  // the place of each run's first item
    if (std::find(apart.begin(), apart.end(), 1) != apart.end()) {
        runFirst.resize(runs.size());
        for (size_t n = 0, first = 0; n < runs.size(); first += runs[n++].count) {
            runFirst[n] = first;
            if (apart[runs[n].row])
                ++runsFrom[runs[n].row + 1];
        }
        for (size_t i = 0; i < rows.size(); ++i)
            runsFrom[i + 1] += runsFrom[i];
        runsOf.resize(runsFrom.back());
        std::vector<std::uint32_t> filled(runsFrom.begin(), runsFrom.end() - 1);
        for (size_t n = 0; n < runs.size(); ++n)
            if (apart[runs[n].row])
                runsOf[filled[runs[n].row]++] = static_cast<std::uint32_t>(n);
    }
    // A row's items put in order through one list kept for every row, each row keeping its own block.
    std::vector<size_t> order;
    std::vector<PayslipItem> sorted;
    std::vector<Place> rowPlaces;
    for (size_t i = 0; i < rows.size(); ++i) {
        PayslipItemList& items = rows[i].items;
        std::span<const Place> place;
        if (apart[i]) {
            rowPlaces.clear();
            for (std::uint32_t r = runsFrom[i]; r < runsFrom[i + 1]; ++r) {
                const size_t first = runFirst[runsOf[r]];
                for (size_t k = first; k < first + runs[runsOf[r]].count; ++k)
                    rowPlaces.push_back(placeAt(k));
            }
            place = rowPlaces;
        } else if (firstPlace[i] != kNone) {  // its items read here (a line of another batch keeps its own)
            rowPlaces.clear();
            for (size_t k = 0; k < items.size(); ++k)
                rowPlaces.push_back(placeAt(firstPlace[i] + k));
            place = rowPlaces;
        }
        if (!std::is_sorted(place.begin(), place.end(), before)) {
            order.resize(place.size());
            for (size_t k = 0; k < order.size(); ++k)
                order[k] = k;
            std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return before(place[a], place[b]); });
            sorted.clear();
            for (size_t k : order)
                sorted.push_back(std::move(items[k]));
            std::move(sorted.begin(), sorted.end(), items.begin());
        }
        FinishItems(&rows[i], 0);
    }
}

// Roster lines of the period with their items in force on the pay day; two statements (three when an item
// has no 顺序). `expected`: the number of lines likely (the roster rows whose parameters were read).
std::vector<PayslipRow> LoadRosterRows(Database& db, const PayslipPeriod& period, size_t expected)
{
    PayslipTexts shared;
    std::unordered_map<qint64, size_t> rowOf;
    std::vector<PayslipRow> rows = LoadRosterLines(db, period, shared, rowOf, expected);
    LoadRosterItems(db, period, rows, rowOf, shared);
    return rows;
}

} // namespace

PayslipBuildResult PayslipCalculator::Build(const PayslipBuildRequest& request)
{
    const PayslipPeriod& period = request.period;
    if (request.rebuildSlipNo.isEmpty()) {
        const QString refusal = LivePayslipRefusal(db_, period);
        if (!refusal.isEmpty())
            throw AppError(refusal);
    }
    Prepare(period, request.today);
    const bool reread = !request.storedShown.isEmpty() && sheet_.mode == PayslipSaveMode::Update && sheet_.slipNo == request.storedShown;
    // Asked while the shown sheet is still there: the question must not stand over blank lines.
    const KeptCorrections kept = ReadKeptCorrections(db_, period.typeCode, period.DateKey());
    const bool keep = !kept.empty() && request.keepCorrections && request.keepCorrections();
    if (reread) {
        sheet_ = PayslipSheet{};
        HandBackFreeMemory();
    }
    PayslipSheet sheet;
    sheet.period = period;
    try {
        sheet.rows = LoadRosterRows(db_, period, impl_->paramValues.size());
        if (sheet.rows.empty())
            throw AppError(QStringLiteral("工资单类型 %1 在 %2 没有需要发放工资的员工").arg(period.typeCode, period.month.text));
        if (keep)
            ApplyKeptCorrections(sheet.rows, kept);
    } catch (...) {
        // A refused build leaves the sheet as it was.
        if (reread) {
            sheet = PayslipSheet{};
            Open(request.storedShown, request.today);
        }
        throw;
    }
    if (request.rebuildSlipNo.isEmpty()) {
        sheet.mode = PayslipSaveMode::AddNew;
    } else {
        sheet.mode = PayslipSaveMode::Refresh;
        sheet.slipNo = request.rebuildSlipNo;
        sheet.revision = request.rebuildRevision;
    }
    sheet.remark = request.remark;

    PayslipSheet previous = std::move(sheet_);
    sheet_ = std::move(sheet);
    impl_->Assign(sheet_.rows);
    PayslipBuildResult result;
    result.problems = ComputeAll(request.progress, &result.stopped);
    if (result.stopped) {
        sheet_ = std::move(previous);
        impl_->prepared.reset();
        result.problems.clear();
        if (reread)
            Open(request.storedShown, request.today);
        return result;
    }
    result.unpaidAttendance = UnpaidAttendance(db_, period.month);
    return result;
}

namespace {

int& besideLines()
{
    static int lines = 2000;
    return lines;
}

} // namespace

int SetPrepareBesideLines(int lines)
{
    return std::exchange(besideLines(), lines);
}

std::optional<PayslipPeriod> PayslipCalculator::PrepareBeside(const QString& slipNo, const QDate& today, std::jthread& helper,
                                                              std::exception_ptr& failed)
{
    // Inside a transaction the period's data are read where its writes are seen.
    if (db_.transactionDepth() > 0)
        return std::nullopt;
    const auto head = db_.row(QStringLiteral("SELECT g.工资单类别编号, g.年月, g.发放日期, "
                                             "(SELECT COUNT(*) FROM 工资单明细 m WHERE m.工资单编号 = g.工资单编号) AS 明细数 "
                                             "FROM 工资单 g WHERE g.工资单编号 = ?"),
                              {slipNo});
    if (!head || head->integer(u"明细数") < besideLines())
        return std::nullopt;
    const auto month = PayMonth::FromText(head->text(u"年月"));
    if (!month)
        return std::nullopt;
    const PayslipPeriod period{head->text(u"工资单类别编号"), *month, int(head->integer(u"发放日期"))};
    // The helper's statements are traced as this thread's are, and its connection is closed on its own thread.
    helper = std::jthread([this, period, today, &failed, trace = ThisThreadStatementTrace()] {
        SetStatementTrace(trace);
        try {
            {
                const std::unique_ptr<Database> side = db_.openBeside();
                PrepareOn(*side, period, today);
            }
            // What the reads held on the way, and the connection's pages, go back while the items are still read.
            HandBackFreeMemory();
        } catch (...) {
            failed = std::current_exception();
        }
        SetStatementTrace({});
    });
    return period;
}

void PayslipCalculator::Open(const QString& slipNo, const QDate& today)
{
    // The sheet held and its period's data go first: a large payslip is never held twice, nor read over
    // the last period's parameters. Prepare reads the period's again once the payslip is read.
    const bool held = !sheet_.rows.empty();
    sheet_ = PayslipSheet{};
    impl_->Release(held);
    // A large payslip's period data are read on a second connection while this one reads its items: the
    // two reads wait on the engine each, not on each other.
    std::exception_ptr besideFailed;
    std::optional<PayslipPeriod> beside;
    StoredPayslip stored;
    {
        std::jthread helper;
        beside = PrepareBeside(slipNo, today, helper, besideFailed);
        try {
            stored = LoadStoredPayslip(db_, slipNo);
        } catch (...) {
            // Nothing stays prepared for a payslip not opened.
            if (helper.joinable())
                helper.join();
            impl_->Release();
            throw;
        }
    }
    const auto month = PayMonth::FromText(stored.年月);
    if (stored.工资单编号.isEmpty() || !month) {
        impl_->Release();
        if (stored.工资单编号.isEmpty())
            throw AppError(QStringLiteral("工资单 %1 不存在，可能已被删除").arg(slipNo));
        throw AppError(QStringLiteral("工资单 %1 的年月不正确").arg(slipNo));
    }
    PayslipPeriod period{stored.工资单类别编号, *month, stored.发放日期};
    // Read again here when the helper could not (no second connection, a failed read: this connection's
    // own read says what fails) or the payslip's period changed between the two reads.
    if (!beside || besideFailed || !beside->Same(period))
        Prepare(period, today);
    for (PayslipRow& row : stored.rows) {
        const auto it = impl_->taxedRows.find(row.对应ID);
        row.计税 = it != impl_->taxedRows.end() && it->second;
    }
    sheet_ = PayslipSheet{period, std::move(stored.rows), PayslipSaveMode::Update, stored.工资单编号, stored.revision, stored.说明};
    impl_->Assign(sheet_.rows);
}

std::vector<PayslipProblem> PayslipCalculator::ComputeLine(int index)
{
    if (!impl_->prepared || !impl_->prepared->Same(sheet_.period)) {
        Prepare(sheet_.period, preparedToday_);
        impl_->Assign(sheet_.rows);
    }
    if (impl_->lineSheets.size() != sheet_.rows.size())
        impl_->Assign(sheet_.rows);
    std::vector<PayslipProblem> problems;
    PayslipRow& row = sheet_.rows[size_t(index)];
    auto problem = [&](const QString& item, const QString& message) {
        problems.push_back({row.员工编号.trimmed(), row.姓名, item, message});
    };
    const ParamValues& params = impl_->ParamsOf(row.对应ID);
    PayslipLayoutEntry*& cached = impl_->lineLayouts[size_t(index)];
    if (!cached)
        cached = &impl_->LayoutOf(row);
    PayslipLayoutEntry& entry = *cached;
    const PayItemLayout& layout = *entry.layout;

    // 1. Attendance amounts: each mapped quantity's formula times the quantity, rounded per quantity.
    const std::vector<int>& sheets = impl_->lineSheets[size_t(index)];
    if (!sheets.empty()) {
        const auto structure = impl_->mappings.constFind(CodeBeforeBlank(row.工资结构).trimmed());
        if (structure != impl_->mappings.constEnd()) {
            AttendanceQuantities& q = impl_->quantities;
            q.Clear();
            // A token answers the first quantity of its code on each sheet line, summed over the lines: a
            // person moved between units in the month has his days on two sheets, each day once.
            std::vector<std::pair<int, double>> firsts;
            for (int s : sheets) {
                firsts.clear();
                for (const std::pair<int, double>& sq : impl_->sheetSymbols[size_t(s)])
                    if (std::none_of(firsts.begin(), firsts.end(), [&sq](const auto& f) { return f.first == sq.first; }))
                        firsts.push_back(sq);
                for (const auto& [symbol, qty] : firsts)
                    q.Set(symbol, q.Get(symbol) + qty);
            }
            std::vector<std::pair<int, double>> amounts;  // item index, amount
            for (int s : sheets) {
                for (const auto& [symbol, qty] : impl_->sheetSymbols[size_t(s)]) {
                    if (qty == 0)
                        continue;
                    const auto found = structure->find(symbol);
                    if (found == structure->end())
                        continue;
                    for (const PayslipAttendanceMapping& m : found->second) {
                        const int item = layout.IndexOf(m.itemCode);
                        if (item < 0)
                            continue;
                        double v = 0;
                        FormulaError error;
                        if (!EvaluateAttendanceFormula(*m.formula, q, params, v, error)) {
                            problem(m.itemCode, QStringLiteral("考勤公式：") + error.Text());
                            continue;
                        }
                        const double amount = RoundHalfAway(v * qty, m.decimals);
                        auto at = std::find_if(amounts.begin(), amounts.end(), [item](const auto& a) { return a.first == item; });
                        if (at == amounts.end())
                            amounts.emplace_back(item, amount);
                        else
                            at->second += amount;
                    }
                }
            }
            for (const auto& [item, amount] : amounts) {
                PayslipItem& target = row.items[size_t(item)];
                const double rounded = RoundHalfAway(amount, target.decimals());
                if (!IsStorableAmount(rounded)) {
                    target.金额 = 0;
                    problem(target.项目编号(), QStringLiteral("考勤公式：") + AmountRangeMessage(amount));
                } else if (amount != 0) {
                    target.金额 = rounded;
                }
            }
        }
    }

    // 2, 3. Formula items; a referenced formula item is computed from its formula, a fixed one gives its amount.
    PayLineEvaluator& ev = *entry.evaluator;
    ev.Reset(params);
    const int n = int(row.items.size());
    for (int i = 0; i < n; ++i)
        ev.SetAmount(i, row.items[size_t(i)].金额);
    for (int i = 0; i < n; ++i) {
        PayslipItem& item = row.items[size_t(i)];
        if (item.公式().isEmpty())
            continue;
        double v = 0;
        FormulaError error;
        if (ev.Value(i, v, error)) {
            item.金额 = RoundHalfAway(v, item.decimals());
        } else {
            item.金额 = 0;
            problem(item.项目编号(), error.Text());
        }
    }

    // 4, 5. Totals of the rounded amounts, never below 0.
    double gross = 0, net = 0;
    for (const PayslipItem& item : row.items) {
        const double signedAmount = item.扣项 ? -item.金额 : item.金额;
        if (item.应发项)
            gross += signedAmount;
        if (!item.参数项)
            net += signedAmount;
    }
    row.应发金额 = std::max(gross, 0.0);
    row.实发金额 = std::max(net, 0.0);
    // Nothing negative is paid, but what the employee still owes must not vanish from sight.
    if (RoundHalfAway(net, 2) < 0)
        problem(QString(), NegativeNetText(net));
    row.实际入卡金额 = PayslipCardAmount(row);
    return problems;
}

std::vector<PayslipProblem> PayslipCalculator::ComputeAll(const PayslipProgress& progress, bool* stopped)
{
    std::vector<PayslipProblem> problems;
    const int total = int(sheet_.rows.size());
    if (stopped)
        *stopped = false;
    for (int i = 0; i < total; ++i) {
        if (progress && i % 256 == 0 && !progress(i, total)) {
            if (stopped)
                *stopped = true;
            return problems;
        }
        auto p = ComputeLine(i);
        problems.insert(problems.end(), std::make_move_iterator(p.begin()), std::make_move_iterator(p.end()));
    }
    if (progress)
        progress(total, total);
    return problems;
}

namespace {

// The fixed statements that keep one correction: the update of the kept row (the value, CzyDH, UpdateDate,
// then the key), and the insert of a new one (the key, the value, CzyDH, UpdateDate).
struct KeptCorrection {
    QString update;
    QString insert;
};

const KeptCorrection& keptItemCorrection()
{
    static const KeptCorrection k{
        QStringLiteral("UPDATE 工资修改值 SET 值 = ?, CzyDH = ?, UpdateDate = ? "
                       "WHERE 工资单类别 = ? AND 日期 = ? AND 工号 = ? AND 对应ID = ? AND 工资项目 = ?"),
        QStringLiteral("INSERT INTO 工资修改值 (工资单类别, 日期, 工号, 对应ID, 工资项目, 值, CzyDH, UpdateDate) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")};
    return k;
}

// The kept correction of an editable column of the line: the kept rows hold each under the line's name.
const KeptCorrection& keptLineCorrection(const PayslipLineField& field)
{
    static const std::vector<KeptCorrection> statements = [] {
        std::vector<KeptCorrection> all;
        for (const PayslipLineField* f : PayslipEditableFields())
            all.push_back({QStringLiteral("UPDATE 工资入卡划账信息修改 SET %1 = ?, CzyDH = ?, UpdateDate = ? "
                                          "WHERE 工资单类别 = ? AND 日期 = ? AND 工号 = ? AND 对应ID = ?")
                               .arg(f->Column()),
                           QStringLiteral("INSERT INTO 工资入卡划账信息修改 (工资单类别, 日期, 工号, 对应ID, %1, CzyDH, UpdateDate) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?)")
                               .arg(f->Column())});
        return all;
    }();
    const int k = PayslipEditIndex(field);
    if (k < 0)
        throw std::logic_error("no kept correction for this column of the payslip line");
    return statements[size_t(k)];
}

// Inserts or updates the kept row of `key` in one transaction; a row inserted meanwhile by another
// workstation is updated instead.
void KeepCorrection(Database& db, const ClerkUser& clerk, const QDate& today, const KeptCorrection& statements,
                    const QVariantList& key, const QVariant& value)
{
    const QString staff = clerk.staffNo;
    Transaction tx(db);
    for (int attempt = 0; attempt < 2; ++attempt) {
        QVariantList params{value, staff, db.bindable(today)};
        params << key;
        if (db.exec(statements.update, params) > 0)
            break;
        try {
            Transaction insert(db);
            QVariantList values = key;
            values << value << staff << db.bindable(today);
            db.exec(statements.insert, values);
            insert.commit();
            break;
        } catch (const DbError& e) {
            if (!e.isUniqueViolation() || attempt > 0)
                throw;
        }
    }
    tx.commit();
}

} // namespace

std::vector<PayslipProblem> PayslipCalculator::CorrectItem(int line, int item, double value, const ClerkUser& clerk,
                                                           const QDate& today)
{
    PayslipRow& row = sheet_.rows.at(size_t(line));
    PayslipItem& it = row.items.at(size_t(item));
    KeepCorrection(db_, clerk, today, keptItemCorrection(),
                   {sheet_.period.typeCode, sheet_.period.DateKey(), row.员工编号, row.对应ID, it.项目编号()}, value);
    it.金额 = value;
    return ComputeLine(line);
}

void PayslipCalculator::CorrectCard(int line, const PayslipLineField& field, const QString& value, const ClerkUser& clerk,
                                    const QDate& today)
{
    if (!field.editable)
        throw std::logic_error("not an editable column of the payslip line");
    PayslipRow& row = sheet_.rows.at(size_t(line));
    QVariant stored = value;
    double amount = 0;
    if (field.format == PayslipCellFormat::Amount) {
        const auto number = ParseTypedNumber(value.trimmed());
        if (!number || *number < 0)
            throw AppError(QStringLiteral("非法数据"));
        amount = *number;
        stored = amount;
    }
    // The rules of particular columns; any other takes what is typed.
    switch (field.id) {
    case PayslipLineColumn::Card:
        if (amount > RoundHalfAway(row.实发金额 - row.划账金额, 2) + 1e-9)
            throw AppError(QStringLiteral("入卡金额不能大于实发金额"));
        break;
    case PayslipLineColumn::Transfer:
        if (amount + row.实际入卡金额 > row.实发金额 + 1e-9)
            throw AppError(QStringLiteral("入卡金额 + 划账金额不能大于实发金额"));
        break;
    case PayslipLineColumn::CardNo:
        if (!IsCardNumberText(value))
            throw AppError(kCardNumberDigitsMessage);
        break;
    default: break;
    }
    KeepCorrection(db_, clerk, today, keptLineCorrection(field),
                   {sheet_.period.typeCode, sheet_.period.DateKey(), row.员工编号, row.对应ID}, stored);
    SetCorrected(row, field, stored);
    if (field.id == PayslipLineColumn::Card)
        row.实际入卡金额 = amount;
}

PayslipTaxResult PayslipCalculator::ApplyTax()
{
    TaxReads reads;
    return ApplyTax(reads);
}

PayslipTaxResult PayslipCalculator::ApplyTax(TaxReads& reads)
{
    if (tax_.taxItem.trimmed().isEmpty())
        throw AppError(kNoTaxItemMessage);
    if (!impl_->prepared || !impl_->prepared->Same(sheet_.period)) {
        Prepare(sheet_.period, preparedToday_);
        impl_->Assign(sheet_.rows);
    }
    PayslipTaxResult result;
    const QString taxCode = tax_.taxItem.trimmed();
    // The tax item must be a fixed deduction: a formula or an attendance amount would replace the tax.
    for (const PayslipRow& row : sheet_.rows) {
        const int j = row.ItemIndex(taxCode);
        if (j < 0)
            continue;
        const PayslipItem& item = row.items[size_t(j)];
        auto problem = [&](const QString& message) {
            result.problems.push_back({row.员工编号.trimmed(), row.姓名, item.项目编号(), message});
        };
        if (!item.扣项)
            problem(QStringLiteral("个人所得税项目不是扣项，不能写入税额"));
        else if (!item.公式().isEmpty())
            problem(QStringLiteral("个人所得税项目带有公式，不能写入税额"));
        else if (impl_->mappedItems.contains(CodeBeforeBlank(row.工资结构).trimmed() + u'\x1f' + taxCode.toLower()))
            problem(QStringLiteral("个人所得税项目对应了考勤项目，不能写入税额"));
    }
    if (!result.problems.empty())
        return result;

    // Per employee: taxable pay over all his lines, bonuses and threshold once, the tax on his taxed line.
    QHash<QString, std::vector<size_t>> linesOf;
    std::vector<QString> order;
    for (size_t i = 0; i < sheet_.rows.size(); ++i) {
        const QString staff = sheet_.rows[i].员工编号.trimmed();
        auto it = linesOf.find(staff);
        if (it == linesOf.end()) {
            order.push_back(staff);
            it = linesOf.insert(staff, {});
        }
        it->push_back(i);
    }
    // The tax of every employee first: pay in no bracket is reported, and then nothing is written.
    struct Settled {
        int line;
        IncomeTax tax;
    };
    std::vector<Settled> settled;
    settled.reserve(order.size());
    std::vector<PayslipProblem> refunds;
    // A later payslip of the month pays the month's tax less what the payout settled on the earlier ones.
    if (!reads.earlier)
        reads.earlier = SettledTaxOfMonth(db_, sheet_.period.month.text, sheet_.slipNo);
    const QHash<QString, SettledMonthTax>& earlier = *reads.earlier;
    for (const QString& staff : order) {
        const std::vector<size_t>& lines = linesOf[staff];
        MonthTaxableIncome income(taxCode);
        int taxedLine = -1;
        for (size_t i : lines) {
            const PayslipRow& row = sheet_.rows[i];
            if (taxedLine < 0 && row.计税)
                taxedLine = int(i);
            for (const PayslipItem& item : row.items)
                income.AddItem(item.项目编号(), item.计税项, item.扣项, item.金额);
        }
        if (taxedLine < 0) {
            settled.push_back({-1, {}});
            continue;
        }
        const auto bonus = impl_->bonuses.find(staff);
        if (bonus != impl_->bonuses.end())
            income.AddBonus(bonus->second);
        const IncomeTax tax = income.Tax(earlier.value(staff), tax_);
        if (tax.noBracket) {
            const PayslipRow& row = sheet_.rows[size_t(taxedLine)];
            result.problems.push_back({staff, row.姓名, taxCode, NoBracketText(tax)});
        }
        if (tax.refund > 0)
            refunds.push_back({staff, sheet_.rows[size_t(taxedLine)].姓名, QString(),
                               RefundDueText(earlier.value(staff).tax, tax.refund)});
        settled.push_back({taxedLine, tax});
    }
    if (!result.problems.empty())
        return result;
    for (size_t k = 0; k < order.size(); ++k) {
        for (size_t i : linesOf[order[k]]) {
            PayslipRow& row = sheet_.rows[i];
            for (PayslipItem& item : row.items) {
                if (item.项目编号().trimmed().compare(taxCode, Qt::CaseInsensitive) == 0)
                    item.金额 = 0;
            }
            row.个人所得税 = 0;
        }
        const Settled& s = settled[k];
        if (s.line < 0)
            continue;
        PayslipRow& row = sheet_.rows[size_t(s.line)];
        row.个人所得税 = s.tax.tax;
        const int j = row.ItemIndex(taxCode);
        if (j >= 0)
            row.items[size_t(j)].金额 = s.tax.tax;
    }
    // The tax is written: what the recomputation finds (a net pay below 0) is for the clerk to check.
    result.notices = ComputeAll();
    std::vector<PayslipProblem> taxNotices = TaxNotices(order, linesOf, reads);
    result.notices.insert(result.notices.end(), std::make_move_iterator(taxNotices.begin()),
                          std::make_move_iterator(taxNotices.end()));
    result.notices.insert(result.notices.end(), std::make_move_iterator(refunds.begin()),
                          std::make_move_iterator(refunds.end()));
    return result;
}

std::vector<PayslipProblem> PayslipCalculator::TaxNotices(const std::vector<QString>& order,
                                                          const QHash<QString, std::vector<size_t>>& linesOf, TaxReads& reads)
{
    // Taxed on a line of any type of the month: its roster row in force carries 计税.
    if (!reads.taxedSomewhere) {
        QVariantList params;
        const QString inForce = RosterRowInForceSql(QStringLiteral("r"), sheet_.period.month, params);
        QSet<QString>& taxed = reads.taxedSomewhere.emplace();
        db_.forEach(QStringLiteral("SELECT DISTINCT r.员工编号 FROM 工资单类型对应员工 r WHERE r.计税 <> 0 "
                                   "AND r.工资结构 IS NOT NULL AND ") + inForce,
                    params, [&](const SqlRow& r) { taxed.insert(r.text(u"员工编号").trimmed()); });
    }
    const QSet<QString>& taxedSomewhere = *reads.taxedSomewhere;
    const QString taxCode = tax_.taxItem.trimmed();
    std::vector<PayslipProblem> notices;
    for (const QString& staff : order) {
        bool taxedHere = false;
        for (size_t i : linesOf.value(staff)) {
            const PayslipRow& row = sheet_.rows[i];
            if (!row.计税)
                continue;
            taxedHere = true;
            if (row.ItemIndex(taxCode) < 0)
                notices.push_back({staff, row.姓名, QString(),
                                   QStringLiteral("计税的工资结构“%1”中没有个人所得税项目“%2”，税额没有扣除").arg(row.工资结构, taxCode)});
        }
        if (!taxedHere && !taxedSomewhere.contains(staff))
            notices.push_back({staff, sheet_.rows[linesOf.value(staff).front()].姓名, QString(),
                               QStringLiteral("本月在任何工资单中都不计算个人所得税")});
    }
    return notices;
}
