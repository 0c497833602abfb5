#include "payroll/PayslipRow.h"

#include "formulas/PayPrecision.h"
#include "payroll/PayslipLineColumns.h"
#include "payroll/PayslipLineReading.h"
#include "platform/Database.h"
#include "platform/TypedText.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <span>
#include <unordered_map>

namespace {

// A block starts with its count of lists still held and the room taken so far; each list with the block
// it lies in.
class ItemBlocks {
public:
    static ItemBlocks& Instance()
    {
        static ItemBlocks* blocks = new ItemBlocks;  // never destroyed: lists may go at exit
        return *blocks;
    }
    void* take(std::size_t bytes)
    {
        bytes = roundUp(bytes) + kPrefix;
        if (bytes > kLargest)
            return withBlock(::operator new(bytes), nullptr);
        const std::lock_guard lock(mutex_);
        if (!current_ || current_->used + bytes > kBlock) {
            if (current_ && current_->held == 0)
                ::operator delete(current_);
            current_ = static_cast<Header*>(::operator new(kBlock));
            current_->held = 0;
            current_->used = sizeof(Header);
        }
        char* room = reinterpret_cast<char*>(current_) + current_->used;
        current_->used += bytes;
        ++current_->held;
        return withBlock(room, current_);
    }
    void give(void* room) noexcept
    {
        char* start = static_cast<char*>(room) - kPrefix;
        Header* block = *reinterpret_cast<Header**>(start);
        if (!block) {
            ::operator delete(start);
            return;
        }
        const std::lock_guard lock(mutex_);
        if (--block->held > 0)
            return;
        if (block == current_)
            block->used = sizeof(Header);  // empty again: filled from its start
        else
            ::operator delete(block);
    }

private:
    struct Header {
        std::size_t held;
        std::size_t used;
    };
    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    static constexpr std::size_t kPrefix = kAlign;  // the block's address, kept aligned
    static constexpr std::size_t kBlock = std::size_t(1) << 20;
    // Larger lists (far beyond a line's items) are taken on their own.
    static constexpr std::size_t kLargest = kBlock / 8;
    static_assert(sizeof(Header) % kAlign == 0 && sizeof(Header*) <= kPrefix);
    static std::size_t roundUp(std::size_t bytes) { return (bytes + kAlign - 1) & ~(kAlign - 1); }
    static void* withBlock(void* start, Header* block)
    {
        *static_cast<Header**>(start) = block;
        return static_cast<char*>(start) + kPrefix;
    }

    std::mutex mutex_;
    Header* current_ = nullptr;
};

} // namespace

void* TakePayslipItemRoom(std::size_t bytes)
{
    return ItemBlocks::Instance().take(bytes);
}

void GivePayslipItemRoom(void* room, std::size_t) noexcept
{
    ItemBlocks::Instance().give(room);
}

// The items' 序 in the order they come: a byte each while every one fits in a byte (as item orders
// mostly do), an int each from the first that does not. A large payslip holds millions of them while its
// items are read.
class ItemSeqs {
public:
    void push_back(int seq)
    {
        if (!wide_ && seq >= 0 && seq <= std::numeric_limits<std::uint8_t>::max()) {
            narrow_.push_back(static_cast<std::uint8_t>(seq));
            return;
        }
        if (!wide_) {
            for (std::size_t i = 0; i < narrow_.size(); ++i)
                wideList_.push_back(narrow_[i]);
            narrow_ = {};
            wide_ = true;
        }
        wideList_.push_back(seq);
    }
    int operator[](std::size_t i) const { return wide_ ? wideList_[i] : narrow_[i]; }
    std::size_t size() const { return wide_ ? wideList_.size() : narrow_.size(); }

private:
    bool wide_ = false;
    BlockList<std::uint8_t> narrow_;
    BlockList<int> wideList_;
};

size_t FinishItems(PayslipRow* row, size_t lastCount)
{
    if (!row)
        return lastCount;
    row->items.shrink_to_fit();
    return row->items.size();
}

void PayslipItem::SetStored(double amount)
{
    storedCents_ = kStoredUnknown;
    if (!(std::abs(amount) < 2e7))
        return;
    const double cents = std::round(amount * 100.0);
    if (cents / 100.0 == amount)
        storedCents_ = static_cast<std::int32_t>(cents);
}

int PayslipRow::ItemIndex(const QString& code) const
{
    const QString key = code.trimmed();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].项目编号().trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString PayslipTexts::operator()(const QString& text)
{
    if (text.isEmpty())
        return text;
    auto it = pool_.constFind(text);
    if (it == pool_.constEnd())
        it = pool_.insert(text, text);
    return *it;
}

namespace {

// Equal, and both Null or neither: a Null text is written as NULL.
bool SameText(const QString& a, const QString& b)
{
    return a.isNull() == b.isNull() && a == b;
}

// The process's item texts, in blocks that never move, so that a number is read without a lock while
// another thread adds texts; added under a lock.
class ItemTextsPool {
public:
    static ItemTextsPool& Instance()
    {
        static ItemTextsPool* pool = new ItemTextsPool;  // never destroyed: items may be read at exit
        return *pool;
    }

    const PayslipItemTexts& At(PayslipTextsId id) const
    {
        const PayslipItemTexts* block = blocks_[id >> kBlockBits].load(std::memory_order_acquire);
        return block ? block[id & (kBlockSize - 1)] : none_;
    }

    PayslipTextsId Find(const QString& code, const QString& name, const QString& formula, const QString& precision)
    {
        if (code.isNull() && name.isNull() && formula.isNull() && precision.isNull())
            return 0;
        const std::lock_guard lock(mutex_);
        std::vector<PayslipTextsId>& same = byCode_[code];
        for (PayslipTextsId id : same) {
            const PayslipItemTexts& t = At(id);
            if (SameText(t.项目编号, code) && SameText(t.项目名称, name) && SameText(t.公式, formula) && SameText(t.精度, precision))
                return id;
        }
        const PayslipTextsId id = count_;
        if ((id >> kBlockBits) >= kBlocks)
            throw std::length_error("payslip item texts");
        std::atomic<PayslipItemTexts*>& slot = blocks_[id >> kBlockBits];
        PayslipItemTexts* block = slot.load(std::memory_order_relaxed);
        if (!block) {
            block = new PayslipItemTexts[kBlockSize];
            slot.store(block, std::memory_order_release);
        }
        PayslipItemTexts& t = block[id & (kBlockSize - 1)];
        t.项目编号 = code;
        t.项目名称 = name;
        t.公式 = formula;
        t.精度 = precision;
        t.decimals = PrecisionDecimals(precision);
        ++count_;
        same.push_back(id);
        return id;
    }

private:
    ItemTextsPool() { count_ = 1; }  // 0: every text Null, never stored

    static constexpr PayslipTextsId kBlockBits = 10;
    static constexpr PayslipTextsId kBlockSize = PayslipTextsId(1) << kBlockBits;
    static constexpr size_t kBlocks = size_t(1) << 12;
    std::array<std::atomic<PayslipItemTexts*>, kBlocks> blocks_{};
    const PayslipItemTexts none_;
    std::mutex mutex_;
    QHash<QString, std::vector<PayslipTextsId>> byCode_;
    PayslipTextsId count_ = 0;
};

}  // namespace

PayslipTextsId PayslipItemTextsId(const QString& code, const QString& name, const QString& formula, const QString& precision)
{
    return ItemTextsPool::Instance().Find(code, name, formula, precision);
}

const PayslipItemTexts& PayslipItemTextsOf(PayslipTextsId id)
{
    return ItemTextsPool::Instance().At(id);
}

PayslipTextsId PayslipTexts::Item(const QString& code, const QString& name, const QString& formula, const QString& precision)
{
    // The texts pooled here too, so that lines read together share them with their items.
    return PayslipItemTextsId((*this)(code), (*this)(name), (*this)(formula), (*this)(precision));
}

double SignedNetOfItems(const PayslipRow& row)
{
    double net = 0;
    for (const PayslipItem& item : row.items) {
        if (!item.参数项)
            net += item.扣项 ? -item.金额 : item.金额;
    }
    return net;
}

const QStringList& PayslipLeadHeads()
{
    static const QStringList heads{QStringLiteral("序"), QStringLiteral("部门"), QStringLiteral("岗位"), QStringLiteral("员工编号"),
                                   QStringLiteral("姓名")};
    return heads;
}

QString NegativeNetText(double net)
{
    return QStringLiteral("实发金额为负（%1），已按0计").arg(FixedText(net, 2));
}

StoredPayslip LoadStoredPayslip(Database& db, const QString& slipNo)
{
    StoredPayslip slip;
    const auto head = db.row(QStringLiteral("SELECT 工资单编号, 工资单类别编号, 年月, 发放日期, 说明, 提交审批日期, 审批日期, 审批通过, "
                                            "作废日期, 修订号 FROM 工资单 WHERE 工资单编号 = ?"),
                             {slipNo});
    if (!head)
        return slip;
    slip.工资单编号 = head->text(u"工资单编号");
    slip.工资单类别编号 = head->text(u"工资单类别编号");
    slip.年月 = head->text(u"年月");
    slip.发放日期 = int(head->integer(u"发放日期"));
    slip.说明 = head->text(u"说明");
    slip.提交审批日期 = head->date(u"提交审批日期");
    slip.作废日期 = head->date(u"作废日期");
    slip.revision = int(head->revision());
    if (!slip.提交审批日期.isValid())
        slip.state = kSlipUnsubmitted;
    else if (head->isNull(u"审批日期"))
        slip.state = kSlipInApproval;
    else
        slip.state = head->integer(u"审批通过") == 1 ? kSlipApproved : kSlipRejected;

    PayslipTexts shared;
    std::unordered_map<qint64, size_t> lineOf;
    // The line's stored columns as the table describes them, then the names joined to them; columns by
    // position through a light view, the positions fixed here: the items run to millions of rows.
    static const std::vector<const PayslipLineField*> kRead = [] {
        std::vector<const PayslipLineField*> read;
        for (const PayslipLineField& f : PayslipLineFields())
            if (f.read)
                read.push_back(&f);
        return read;
    }();
    static const QString kSql = [] {
        QString columns;
        for (const PayslipLineField* f : kRead)
            columns += QStringLiteral("L.") + f->Column() + QStringLiteral(", ");
        return QStringLiteral("SELECT ") + columns +
               QStringLiteral("D.职能部门名称, P.岗位名称, R.计税 FROM 工资单明细 L "
                              "LEFT JOIN 职能部门new D ON D.职能部门编号 = L.部门编号 "
                              "LEFT JOIN 岗位信息new P ON P.岗位代号 = L.岗位编号 "
                              "LEFT JOIN 工资单类型对应员工 R ON R.对应ID = L.对应ID "
                              "WHERE L.工资单编号 = ? ORDER BY L.明细ID");
    }();
    const int joined = static_cast<int>(kRead.size());
    db.scan(kSql, {slipNo}, [&](const SqlRowView& r) {
        PayslipRow row;
        for (int i = 0; i < joined; ++i)
            kRead[static_cast<size_t>(i)]->read(row, r, i, shared);
        row.部门名称 = shared(r.text(joined));
        row.岗位名称 = shared(r.text(joined + 1));
        row.计税 = r.integer(joined + 2) != 0;  // Null when the roster entry is gone: not taxed here
        lineOf.emplace(row.明细ID, slip.rows.size());
        slip.rows.push_back(std::move(row));
    });
    slip.rows.shrink_to_fit();
    PayslipRow* filling = nullptr;
    size_t lastCount = 0;
    qint64 lastLine = -1;
    PayslipRow* lastRow = nullptr;
    // By position on the line before: its texts and their bytes as stored (a null array for Null).
    struct SeenTexts {
        PayslipTextsId id = 0;
        std::array<QByteArray, 4> utf8;
    };
    std::vector<SeenTexts> texts;
    static constexpr std::array<int, 4> kTextColumns{1, 2, 10, 11};
    // Items in the order the engine finds them (mostly by line and 序 as written), put in 序 order below:
    // the server is spared sorting every item row. Their 序 in one list in the order they come (in large
    // blocks handed back whole, not small lists between the lines' items that would leave the heap in
    // holes); a line's lie together there unless its items came apart.
    // The line once for each run of its items rather than beside every 序: half the list.
    struct Run {
        std::uint32_t line;
        std::uint32_t count;
    };
    ItemSeqs seqs;
    std::vector<Run> runs;
    constexpr size_t kNone = std::numeric_limits<size_t>::max();
    std::vector<size_t> firstSeq(slip.rows.size(), kNone);
    std::vector<char> apart(slip.rows.size(), 0);
    db.scan(QStringLiteral("SELECT 明细ID, 工资项目编号, 工资项目名称, 基础金额, 金额, 计税项, 扣项, 显示项, 应发项, 参数项, 公式, 精度, 序 "
                           "FROM 工资单项目明细 WHERE 工资单编号 = ?"),
            {slipNo}, [&](const SqlRowView& r) {
                // Rows come by line: the line is looked up once per line, not per item.
                const qint64 lineId = r.integer(0);
                if (lineId != lastLine) {
                    const auto it = lineOf.find(lineId);
                    lastLine = lineId;
                    lastRow = it == lineOf.end() ? nullptr : &slip.rows[it->second];
                }
                if (!lastRow)
                    return;
                PayslipRow& row = *lastRow;
                const size_t position = &row == filling ? row.items.size() : 0;
                PayslipItem item;
                // Lines mostly list the same items in the same order: the texts of this position on the line
                // before are compared by their stored bytes, and made and looked up only when they differ.
                if (position >= texts.size())
                    texts.resize(position + 1);
                SeenTexts& seen = texts[position];
                std::array<QByteArrayView, 4> stored;
                bool asStored = true;
                for (size_t k = 0; k < stored.size() && asStored; ++k)
                    asStored = r.storedText(kTextColumns[k], stored[k]);
                bool same = asStored && seen.id != 0;
                for (size_t k = 0; k < stored.size() && same; ++k)
                    same = stored[k].isNull() == seen.utf8[k].isNull() && stored[k] == QByteArrayView(seen.utf8[k]);
                if (same) {
                    item.texts = seen.id;
                } else {
                    item.texts = shared.Item(r.text(1), r.text(2), r.text(10), r.text(11));
                    seen.id = asStored ? item.texts : 0;
                    for (size_t k = 0; k < stored.size() && asStored; ++k)
                        seen.utf8[k] = stored[k].isNull() ? QByteArray() : stored[k].toByteArray();
                }
                item.基础金额 = r.number(3);
                item.金额 = r.number(4);
                item.SetStored(item.金额);
                item.计税项 = r.integer(5) == 1;
                item.扣项 = r.integer(6) == 1;
                item.显示项 = r.integer(7) == 1;
                item.应发项 = r.integer(8) == 1;
                item.参数项 = r.integer(9) == 1;
                if (&row != filling) {
                    lastCount = FinishItems(filling, lastCount);
                    filling = &row;
                    row.items.reserve(lastCount);
                }
                const size_t line = static_cast<size_t>(&row - slip.rows.data());
                if (row.items.empty())
                    firstSeq[line] = seqs.size();
                else if (firstSeq[line] + row.items.size() != seqs.size())
                    apart[line] = 1;
                row.items.push_back(std::move(item));
                if (runs.empty() || runs.back().line != line)
                    runs.push_back({static_cast<std::uint32_t>(line), 0});
                ++runs.back().count;
                seqs.push_back(static_cast<int>(r.integer(12)));
            });
    FinishItems(filling, lastCount);
    // The 序 of lines whose items came apart, gathered (rare: the engine mostly gives a line's items together).
    std::unordered_map<size_t, std::vector<int>> gathered;
    for (size_t i = 0; i < slip.rows.size(); ++i)
        if (apart[i])
            gathered[i].reserve(slip.rows[i].items.size());
    if (!gathered.empty())
        for (size_t n = 0, first = 0; n < runs.size(); first += runs[n++].count)
            if (apart[runs[n].line])
                for (size_t k = first; k < first + runs[n].count; ++k)
                    gathered[runs[n].line].push_back(seqs[k]);
    // A line's items put in order through one list kept for every line, each line keeping its own block.
    std::vector<size_t> order;
    std::vector<PayslipItem> sorted;
    std::vector<int> lineSeqs;
    for (size_t i = 0; i < slip.rows.size(); ++i) {
        PayslipItemList& items = slip.rows[i].items;
        std::span<const int> seq;
        if (apart[i]) {
            seq = gathered[i];
        } else if (firstSeq[i] != kNone) {
            lineSeqs.clear();
            for (size_t k = 0; k < items.size(); ++k)
                lineSeqs.push_back(seqs[firstSeq[i] + k]);
            seq = lineSeqs;
        }
        if (std::is_sorted(seq.begin(), seq.end()))
            continue;
        order.resize(seq.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return seq[a] < seq[b]; });
        sorted.clear();
        for (size_t k : order)
            sorted.push_back(std::move(items[k]));
        std::move(sorted.begin(), sorted.end(), items.begin());
    }
    return slip;
}
