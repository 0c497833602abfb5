// A payslip line as the payslip, its approval and its payout hold it, and the one reader of stored
// payslips. A line holds the items it has (at most kMaxStructureLines), in their order.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

#include <limits>
#include <vector>

class Database;

// An item's texts, held once in the process for every item with the same four texts (a Null text and an
// empty one differ: a Null text is written as NULL). Items name them by a small number: a payslip holds
// millions of items and only some hundred different texts.
struct PayslipItemTexts {
    QString 项目编号;
    QString 项目名称;
    QString 公式;  // empty: a fixed amount
    QString 精度;  // 元, 角, else 分
    int decimals = 2;  // the decimals 精度 rounds to, found once for the millions of items sharing it
};
using PayslipTextsId = std::uint32_t;  // 0: every text Null; below 2^22
// The number of these four texts, the same for equal texts wherever they are read; they are kept for the
// life of the process (items of pay structures: few).
PayslipTextsId PayslipItemTextsId(const QString& code, const QString& name, const QString& formula, const QString& precision);
const PayslipItemTexts& PayslipItemTextsOf(PayslipTextsId id);

// A line's item: its own amounts and flags, and the number of the texts it shares with the other lines.
struct PayslipItem {
    const QString& 项目编号() const { return PayslipItemTextsOf(texts).项目编号; }
    const QString& 项目名称() const { return PayslipItemTextsOf(texts).项目名称; }
    const QString& 公式() const { return PayslipItemTextsOf(texts).公式; }
    const QString& 精度() const { return PayslipItemTextsOf(texts).精度; }
    int decimals() const { return PayslipItemTextsOf(texts).decimals; }
    void SetTexts(const QString& code, const QString& name, const QString& formula, const QString& precision)
    {
        texts = PayslipItemTextsId(code, name, formula, precision);
    }

    // The amount in the stored payslip: 金额 is it (a line saved or read as stored, not changed since).
    bool Unchanged() const { return storedCents_ > kStoredUnknown && double(storedCents_) / 100.0 == 金额; }
    // The stored amount; NaN when none is stored, or when it is not a whole number of 分 (then it is
    // written again by an in-place save, whatever 金额 is).
    double Stored() const { return storedCents_ > kStoredUnknown ? double(storedCents_) / 100.0 : std::numeric_limits<double>::quiet_NaN(); }
    void SetStored(double amount);

    double 基础金额 = 0;  // as loaded, before attendance, formulas, corrections and tax
    double 金额 = 0;      // current amount
    PayslipTextsId texts : 24 = 0;
    bool 显示项 : 1 = false;
    bool 应发项 : 1 = false;
    bool 扣项 : 1 = false;
    bool 计税项 : 1 = false;
    bool 参数项 : 1 = false;

private:
    // The stored amount in 分 (amounts are whole 分 as rounded and as stored), so that an item takes
    // three words: a sheet holds millions.
    static constexpr std::int32_t kStoredNone = std::numeric_limits<std::int32_t>::min();
    static constexpr std::int32_t kStoredUnknown = kStoredNone + 1;
    std::int32_t storedCents_ = kStoredNone;
};
static_assert(sizeof(PayslipItem) == 24);

// Lines' item lists are taken from large blocks of their own, one after the other, and a block is handed
// back when its last list goes: a sheet's millions of items then lie together, apart from the texts and
// the engine's result buffers read between them, and a sheet let go leaves whole free blocks rather
// than holes between other data. Room given back inside a block is not used again until the block empties.
void* TakePayslipItemRoom(std::size_t bytes);
void GivePayslipItemRoom(void* room, std::size_t bytes) noexcept;
template <class T>
struct PayslipItemAllocator {
    using value_type = T;
    PayslipItemAllocator() noexcept = default;
    template <class U>
    PayslipItemAllocator(const PayslipItemAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(TakePayslipItemRoom(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { GivePayslipItemRoom(p, n * sizeof(T)); }
    friend bool operator==(const PayslipItemAllocator&, const PayslipItemAllocator&) noexcept { return true; }
};
using PayslipItemList = std::vector<PayslipItem, PayslipItemAllocator<PayslipItem>>;

struct PayslipRow {
    qint64 对应ID = 0;
    QString 员工编号;  // as stored on the roster row
    QString 姓名;
    QString 部门编号;
    QString 岗位编号;
    QString 部门名称;  // for display; empty when the department is gone
    QString 岗位名称;
    QString 工资结构;  // "code name"
    PayslipItemList items;
    double 应发金额 = 0;
    double 实发金额 = 0;
    bool 全部入卡 = false;
    double 入卡金额 = 0;      // the card amount asked for (roster row or the clerk's correction)
    bool 入卡金额空 = false;  // a stored line's 入卡金额 is Null: nothing asked for
    double 实际入卡金额 = 0;  // what the card gets
    QString 单位名称;
    QString 对方账号;
    double 划账金额 = 0;
    bool 划账金额空 = false;  // a stored line's 划账金额 is Null
    QString 卡号;
    qint64 明细ID = 0;  // 0 until stored
    double 个人所得税 = 0;
    bool 计税 = false;  // the roster row carries the employee's tax

    // The item with the code (any case), or -1.
    int ItemIndex(const QString& code) const;
    // "部门" and "岗位" as the payout and the approvers read them: the name, the code when it is gone.
    const QString& DeptText() const { return 部门名称.isEmpty() ? 部门编号 : 部门名称; }
    const QString& PostText() const { return 岗位名称.isEmpty() ? 岗位编号 : 岗位名称; }
};

// The columns of every grid of payslip lines (the payslip sheet, the approvers' view, the payout): five
// before the items ("序", "部门", "岗位", "员工编号", "姓名"), then the items, then the trailing columns
// that PayslipLineColumns.h describes. The trailing columns code names; a column's place comes from there.
inline constexpr int kPayslipLeadColumns = 5;
enum class PayslipLineColumn : std::uint8_t { None, Gross, Net, Card, CardNo, Agency, Account, Transfer, Key };
int PayslipTrailColumnCount();
inline const int kPayslipTrailColumns = PayslipTrailColumnCount();
const QStringList& PayslipLeadHeads();
// "应发", "实发", "入卡金额", "卡号", "劳务代理公司", "银行账号", "划账金额"; the hidden 对应ID column (Key) has none.
QString PayslipLineHead(PayslipLineColumn column);
// The column of a trailing field on a grid whose items take `itemCols` columns.
int PayslipLineCol(int itemCols, PayslipLineColumn column);

// What the card of a line gets: the whole net pay with 全部入卡, else the amount asked for; at most net
// pay less the transfer.
double PayslipCardAmount(const PayslipRow& row);

// The sum of a line's items as net pay counts them (deductions less, parameter items not), before a
// negative sum is paid as 0.
double SignedNetOfItems(const PayslipRow& row);
// "实发金额为负（-760.00），已按0计": a line whose items sum below 0 is paid 0 and reported so.
QString NegativeNetText(double net);

// The state of a stored payslip.
inline const QString kSlipUnsubmitted = QStringLiteral("未提交");
inline const QString kSlipInApproval = QStringLiteral("审批中");
inline const QString kSlipApproved = QStringLiteral("审批通过");
inline const QString kSlipRejected = QStringLiteral("审批未通过");

struct StoredPayslip {
    QString 工资单编号;
    QString 工资单类别编号;
    QString 年月;
    int 发放日期 = 0;
    QString 说明;
    QDate 提交审批日期;
    QDate 作废日期;
    int revision = 0;  // raised by every save
    QString state;     // one of the four texts above
    std::vector<PayslipRow> rows;  // lines in 明细ID order, items in 序 order
};

// The payslip with its lines and items (each line with its roster entry's 计税, false when the entry is
// gone); an empty number when there is none. The payslip screen, the approvers' view and the payout read
// stored lines through it.
StoredPayslip LoadStoredPayslip(Database& db, const QString& slipNo);
