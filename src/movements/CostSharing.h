// The split of an employee's personnel cost over his open posts (人事费用分摊表 and its lines
// 人事费用分摊明细表). Shares are percentages with at most two decimals, added up exactly in hundredths;
// the payout books amount × 分摊系数 / 100 per line of the split in force.
#pragma once

#include "platform/Revision.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

class Database;

// One open post of the employee with its share in the split in force (empty when it has none).
struct CostShareRow {
    QString deptCode;
    QString deptName;
    QString post;
    QString postName;
    bool main = false;
    QString share;
};

struct CostShares {
    std::vector<CostShareRow> rows;
    // False while the split in force names a post he no longer holds: only a new save clears it.
    bool canClose = true;
};
// The split in force: its header has no 终止日期 and was set on `today` or before.
CostShares LoadCostShares(Database& db, const QString& staffNo, const QDate& today);

// A typed share in hundredths of a percent: 0 to 100 with at most two decimals. An empty text is 0;
// nullopt for anything else.
std::optional<int> ShareInHundredths(const QString& text);

inline const QString kShareTotalMessage = QStringLiteral("您所设置的分摊比例合计不是100，请重新设置。");
inline const QString kCostSharesChangedMessage = ChangedByOtherMessage(QStringLiteral("员工费用分摊"));
inline const QString kShareValueMessage = QStringLiteral("分摊比例只能是0到100之间的数字，最多两位小数，请重新设置。");

struct CostShareLine {
    QString deptCode;
    QString post;
    QString share;  // as typed
};
// Ends the split in force and stores the new one dated `today`, in one transaction. Every share must be
// valid and the shares must total exactly 100; when every share is empty the split is only ended, so
// that no cost is booked at 0. Returns false when it only ended the split. Refused with
// kCostSharesChangedMessage, nothing written, when the split in force or the open posts are no longer
// those `opened` shows (another workstation saved a split or moved the employee since).
bool SaveCostShares(Database& db, const QString& staffNo, const CostShares& opened, const std::vector<CostShareLine>& lines,
                    const QDate& today);
