#include "payroll/PayslipLineColumns.h"

#include "formulas/PayPrecision.h"
#include "payroll/PayslipLineReading.h"
#include "platform/Database.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

// How values go into the row and out to the save, by the member they live in.
template <auto Member>
void ReadId(PayslipRow& row, const SqlRowView& r, int i, PayslipTexts&)
{
    row.*Member = r.integer(i);
}

template <auto Member>
void ReadText(PayslipRow& row, const SqlRowView& r, int i, PayslipTexts&)
{
    row.*Member = r.text(i);
}

// Texts that repeat over many lines (departments, posts, structures) share one storage.
template <auto Member>
void ReadSharedText(PayslipRow& row, const SqlRowView& r, int i, PayslipTexts& shared)
{
    row.*Member = shared(r.text(i));
}

template <auto Member>
void ReadAmount(PayslipRow& row, const SqlRowView& r, int i, PayslipTexts&)
{
    row.*Member = r.number(i);
}

// An amount that may be Null, and the flag that keeps it so.
template <auto Member, auto IsNull>
void ReadAmountOrNull(PayslipRow& row, const SqlRowView& r, int i, PayslipTexts&)
{
    row.*Member = r.number(i);
    row.*IsNull = r.isNull(i);
}

template <auto Member>
void ReadFlag(PayslipRow& row, const SqlRowView& r, int i, PayslipTexts&)
{
    row.*Member = r.integer(i) != 0;
}

template <auto Member>
QVariant Value(const PayslipRow& row, const PayslipLineKey&)
{
    return row.*Member;
}

// An empty text is written as Null.
template <auto Member>
QVariant TextOrNull(const PayslipRow& row, const PayslipLineKey&)
{
    const QString& s = row.*Member;
    return s.isEmpty() ? QVariant() : QVariant(s);
}

template <auto Member>
QVariant Flag(const PayslipRow& row, const PayslipLineKey&)
{
    return row.*Member ? 1 : 0;
}

// The card columns hold what goes to the card, as the payout and the payment read it, not the amount asked for.
QVariant CardAmount(const PayslipRow& row, const PayslipLineKey&)
{
    return PayslipCardAmount(row);
}

QVariant LineId(const PayslipRow&, const PayslipLineKey& key)
{
    return key.id;
}

QVariant SlipNo(const PayslipRow&, const PayslipLineKey& key)
{
    return key.slipNo;
}

template <auto Member>
double AmountOf(const PayslipRow& row)
{
    return row.*Member;
}

template <auto Member, auto IsNull>
QString StoredAmountText(const PayslipRow& row)
{
    return row.*IsNull ? QString() : PayAmountText(row.*Member);
}

template <auto Member>
QString PlainText(const PayslipRow& row)
{
    return row.*Member;
}

template <auto Member>
QString NumberText(const PayslipRow& row)
{
    return QString::number(row.*Member);
}

// What the clerk corrects, set on the line.
template <auto Member>
void EditText(PayslipRow& row, const QVariant& v)
{
    row.*Member = v.toString();
}

// An amount the clerk emptied (a null value) is stored as Null.
template <auto Member, auto IsNull>
void EditAmountOrNull(PayslipRow& row, const QVariant& v)
{
    row.*Member = v.toDouble();
    row.*IsNull = v.isNull();
}

constexpr QStringView kId = u"INTEGER";
constexpr QStringView kAmount = u"NUMERIC(18,4)";
constexpr QStringView kText = u"VARCHAR(50)";

using R = PayslipRow;
using W = PayslipLineWrite;
using F = PayslipCellFormat;
using C = PayslipLineColumn;

// The stored columns in the order the save lists them; the grids' trailing columns among them in their
// grid order. 明细ID first: the in-place save joins on it.
constexpr PayslipLineField kFields[] = {
    {.column = u"明细ID", .sqlType = kId, .value = LineId, .read = ReadId<&R::明细ID>},
    {.column = u"工资单编号", .sqlType = kText, .value = SlipNo},
    {.column = u"工资结构", .sqlType = u"VARCHAR(101)", .value = Value<&R::工资结构>, .read = ReadSharedText<&R::工资结构>},
    {.column = u"部门编号", .sqlType = kText, .value = Value<&R::部门编号>, .read = ReadSharedText<&R::部门编号>},
    {.column = u"岗位编号", .sqlType = kText, .value = Value<&R::岗位编号>, .read = ReadSharedText<&R::岗位编号>},
    {.column = u"员工编号", .sqlType = kText, .value = Value<&R::员工编号>, .read = ReadText<&R::员工编号>},
    {.column = u"姓名", .sqlType = kText, .value = Value<&R::姓名>, .read = ReadText<&R::姓名>},
    {.column = u"全部入卡", .sqlType = kId, .value = Flag<&R::全部入卡>, .read = ReadFlag<&R::全部入卡>},
    {.column = u"实际入卡金额", .sqlType = kAmount, .write = W::InPlace, .value = CardAmount, .read = ReadAmount<&R::实际入卡金额>},
    {.column = u"所得税", .sqlType = kAmount, .write = W::Never, .read = ReadAmount<&R::个人所得税>},
    // The payout's stamps, which no payslip save writes or reads.
    {.column = u"计税日期", .sqlType = u"DATE", .write = W::Never},
    {.column = u"所得税代扣日期", .sqlType = u"DATE", .write = W::Never},

    {.column = u"应发金额", .sqlType = kAmount, .write = W::InPlace, .value = Value<&R::应发金额>, .read = ReadAmount<&R::应发金额>,
     .onGrids = true, .id = C::Gross, .head = u"应发", .width = 1000, .format = F::Amount, .summed = true, .onStrip = true,
     .amount = AmountOf<&R::应发金额>},
    {.column = u"实发金额", .sqlType = kAmount, .write = W::InPlace, .value = Value<&R::实发金额>, .read = ReadAmount<&R::实发金额>,
     .onGrids = true, .id = C::Net, .head = u"实发", .width = 1000, .format = F::Amount, .summed = true, .onStrip = true,
     .amount = AmountOf<&R::实发金额>},
    // The grids show what the card gets; the payout shows the stored amount, which its clerk corrects.
    {.column = u"入卡金额", .sqlType = kAmount, .write = W::InPlace, .value = CardAmount,
     .read = ReadAmountOrNull<&R::入卡金额, &R::入卡金额空>, .onGrids = true, .id = C::Card, .head = u"入卡金额", .width = 1000,
     .format = F::Amount, .summed = true, .editable = true, .amount = AmountOf<&R::实际入卡金额>,
     .storedText = StoredAmountText<&R::入卡金额, &R::入卡金额空>, .edit = EditAmountOrNull<&R::入卡金额, &R::入卡金额空>},
    {.column = u"卡号", .sqlType = kText, .write = W::InPlace, .value = TextOrNull<&R::卡号>, .read = ReadText<&R::卡号>,
     .onGrids = true, .id = C::CardNo, .head = u"卡号", .width = 2000, .format = F::Code, .editable = true,
     .text = PlainText<&R::卡号>, .edit = EditText<&R::卡号>},
    {.column = u"单位名称", .sqlType = kText, .write = W::InPlace, .value = TextOrNull<&R::单位名称>, .read = ReadText<&R::单位名称>,
     .onGrids = true, .id = C::Agency, .head = u"劳务代理公司", .width = 2500, .editable = true, .text = PlainText<&R::单位名称>,
     .edit = EditText<&R::单位名称>},
    {.column = u"对方账号", .sqlType = kText, .write = W::InPlace, .value = TextOrNull<&R::对方账号>, .read = ReadText<&R::对方账号>,
     .onGrids = true, .id = C::Account, .head = u"银行账号", .width = 2000, .format = F::Code, .editable = true,
     .text = PlainText<&R::对方账号>, .edit = EditText<&R::对方账号>},
    {.column = u"划账金额", .sqlType = kAmount, .write = W::InPlace, .value = Value<&R::划账金额>,
     .read = ReadAmountOrNull<&R::划账金额, &R::划账金额空>, .onGrids = true, .id = C::Transfer, .head = u"划账金额", .width = 1000,
     .format = F::Amount, .editable = true, .amount = AmountOf<&R::划账金额>,
     .storedText = StoredAmountText<&R::划账金额, &R::划账金额空>, .edit = EditAmountOrNull<&R::划账金额, &R::划账金额空>},
    // Hidden: the line's roster entry.
    {.column = u"对应ID", .sqlType = kId, .value = Value<&R::对应ID>, .read = ReadId<&R::对应ID>, .onGrids = true, .id = C::Key,
     .format = F::Key, .text = NumberText<&R::对应ID>},
};

constexpr std::size_t TrailCount()
{
    std::size_t n = 0;
    for (const PayslipLineField& f : kFields)
        n += f.onGrids ? 1 : 0;
    return n;
}

constexpr auto kTrail = [] {
    std::array<const PayslipLineField*, TrailCount()> trail{};
    std::size_t k = 0;
    for (const PayslipLineField& f : kFields)
        if (f.onGrids)
            trail[k++] = &f;
    return trail;
}();

constexpr std::size_t EditableCount()
{
    std::size_t n = 0;
    for (const PayslipLineField* f : kTrail)
        n += f->editable ? 1 : 0;
    return n;
}

constexpr auto kEditable = [] {
    std::array<const PayslipLineField*, EditableCount()> editable{};
    std::size_t k = 0;
    for (const PayslipLineField* f : kTrail)
        if (f->editable)
            editable[k++] = f;
    return editable;
}();

constexpr int TrailIndex(PayslipLineColumn column)
{
    for (std::size_t k = 0; k < kTrail.size(); ++k)
        if (kTrail[k]->id == column)
            return static_cast<int>(k);
    return -1;
}

constexpr bool Same(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Every column shown has its text; every name code uses is one trailing column; the key comes first.
constexpr bool Consistent()
{
    for (const PayslipLineField& f : kFields) {
        const bool hasText = f.format == F::Amount ? f.amount != nullptr : f.text != nullptr;
        if ((f.onGrids && !hasText) || (f.write != W::Never && !f.value) || (!f.onGrids && f.id != C::None))
            return false;
        // An editable column is corrected, kept and saved by its name, shown and typed into.
        if (f.editable != (f.edit != nullptr) || (f.editable && (!f.onGrids || f.format == F::Key)))
            return false;
    }
    for (std::size_t k = 1; k < kTrail.size(); ++k)
        if (kTrail[k - 1]->format == F::Key && kTrail[k]->format != F::Key)
            return false;
    for (C c : {C::Gross, C::Net, C::Card, C::CardNo, C::Agency, C::Account, C::Transfer, C::Key}) {
        int n = 0;
        for (const PayslipLineField* f : kTrail)
            n += f->id == c ? 1 : 0;
        if (n != 1)
            return false;
    }
    return Same(kFields[0].column, u"明细ID");
}

}  // namespace

// Checked by a test rather than a static_assert: under the sanitizers GCC cannot fold the comparison of a
// template function's address with null.
bool PayslipLineTableIsSound()
{
    return Consistent();
}

std::span<const PayslipLineField> PayslipLineFields()
{
    return kFields;
}

std::span<const PayslipLineField* const> PayslipTrailFields()
{
    return kTrail;
}

std::span<const PayslipLineField* const> PayslipEditableFields()
{
    return kEditable;
}

int PayslipEditIndex(const PayslipLineField& field)
{
    for (std::size_t k = 0; k < kEditable.size(); ++k)
        if (kEditable[k] == &field)
            return static_cast<int>(k);
    return -1;
}

int PayslipTrailColumnCount()
{
    return static_cast<int>(kTrail.size());
}

int PayslipShownTrailCount()
{
    return static_cast<int>(std::count_if(kTrail.begin(), kTrail.end(), [](const PayslipLineField* f) {
        return f->format != PayslipCellFormat::Key;
    }));
}

QString PayslipLineField::Text(const PayslipRow& row) const
{
    return format == PayslipCellFormat::Amount ? PayAmountText(amount(row)) : text(row);
}

const PayslipLineField& PayslipTrailField(PayslipLineColumn column)
{
    const int k = TrailIndex(column);
    if (k < 0)
        throw std::logic_error("not a column of the payslip grids");
    return *kTrail[static_cast<std::size_t>(k)];
}

const PayslipLineField* PayslipTrailFieldAt(int itemCols, int col)
{
    const int k = col - kPayslipLeadColumns - itemCols;
    return k >= 0 && k < static_cast<int>(kTrail.size()) ? kTrail[static_cast<std::size_t>(k)] : nullptr;
}

int PayslipLineCol(int itemCols, PayslipLineColumn column)
{
    return kPayslipLeadColumns + itemCols + TrailIndex(column);
}

int PayslipLineCol(int itemCols, const PayslipLineField& field)
{
    const auto k = std::find(kTrail.begin(), kTrail.end(), &field);
    if (k == kTrail.end())
        throw std::logic_error("not a column of the payslip grids");
    return kPayslipLeadColumns + itemCols + static_cast<int>(k - kTrail.begin());
}

QString PayslipLineHead(PayslipLineColumn column)
{
    return PayslipTrailField(column).Head();
}

double PayslipCardAmount(const PayslipRow& row)
{
    const double cap = std::max(0.0, row.实发金额 - row.划账金额);
    const double asked = row.全部入卡 ? row.实发金额 : std::max(0.0, row.入卡金额);
    return std::min(asked, cap);
}
