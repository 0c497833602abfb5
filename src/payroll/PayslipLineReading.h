// Reading payslip lines with their items from large result sets: equal texts share one storage and each
// line's items take exactly the room they need, so that a line holds little more than its own amounts.
#pragma once

#include "payroll/PayslipRow.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

// Equal texts read for many lines (item codes and names, formulas, departments) share one storage.
class PayslipTexts {
public:
    QString operator()(const QString& text);
    // The number of an item's texts, the same for every item read with the same four texts.
    PayslipTextsId Item(const QString& code, const QString& name, const QString& formula, const QString& precision);

private:
    QHash<QString, QString> pool_;
};

// Items read line after line, all items of a line together: `filling` is the line whose items were read
// last. Gives it exactly the capacity its items need and returns their number, the next line's first guess.
std::size_t FinishItems(PayslipRow* filling, std::size_t lastCount);

// Values kept in the order they come, in blocks of a fixed size: a list of millions (a value per item row
// read) grows without copying itself or holding twice its room, and its blocks are handed back whole.
template <typename T>
class BlockList {
public:
    void push_back(const T& value)
    {
        if (size_ % kBlock == 0)
            blocks_.push_back(std::make_unique<T[]>(kBlock));
        blocks_.back()[size_ % kBlock] = value;
        ++size_;
    }
    const T& operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
    std::size_t size() const { return size_; }
    // The blocks wholly before `end` handed back: values read in order are let go as they are read.
    void release(std::size_t end)
    {
        for (std::size_t b = released_; b < end / kBlock; ++b)
            blocks_[b].reset();
        released_ = std::max(released_, end / kBlock);
    }

private:
    static constexpr std::size_t kBlock = std::size_t(1) << 15;
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::size_t size_ = 0;
    std::size_t released_ = 0;
};
