// Reading payslip lines with their items from large result sets: equal texts share one storage and each
// line's items take exactly the room they need, so that a line holds little more than its own amounts.
#pragma once

#include "payroll/PayslipRow.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <vector>

// Equal texts read for many lines (item codes and names, formulas, departments) share one storage.
class PayslipTexts {
public:
    QString operator()(const QString& text);
    // The texts of an item, one object for every item read with the same four texts.
    QExplicitlySharedDataPointer<const PayslipItemTexts> Item(const QString& code, const QString& name, const QString& formula,
                                                              const QString& precision);

private:
    QHash<QString, QString> pool_;
    QHash<QString, std::vector<QExplicitlySharedDataPointer<const PayslipItemTexts>>> items_;  // by code
};

// Items read line after line, all items of a line together: `filling` is the line whose items were read
// last. Gives it exactly the capacity its items need and returns their number, the next line's first guess.
std::size_t FinishItems(PayslipRow* filling, std::size_t lastCount);
