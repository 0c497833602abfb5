// The income-tax settings: the brackets (所得税设置), the monthly threshold (系统设置表 "起征基数") and the
// pay item that receives the tax (系统设置表 "个调税对应工资项目编号"). The reader and the bracket lookup
// serve the payslip and the payout; the writers serve the settings screen.
#pragma once

#include "platform/Revision.h"

#include <QString>

#include <optional>
#include <vector>

class Database;

inline const QString kTaxThresholdSetting = QStringLiteral("起征基数");
inline const QString kTaxItemSetting = QStringLiteral("个调税对应工资项目编号");

struct TaxBracket {
    qint64 id = 0;
    double start = 0;      // inclusive, taxable pay above the threshold
    double end = 0;        // exclusive
    double rate = 0;       // per cent
    double deduction = 0;  // quick deduction
};

struct TaxSettings {
    double threshold = 0;       // missing or empty: 0
    QString taxItem;            // 项目编号; empty when none is set
    std::vector<TaxBracket> brackets;  // by start
};

// Reads all three; a stored threshold that is no number throws AppError naming it.
TaxSettings ReadTaxSettings(Database& db);
std::vector<TaxBracket> ReadTaxBrackets(Database& db);

// The bracket of x (taxable pay less the threshold): none for x <= 0; the first with start <= x < end;
// above every bracket the last one; none in a gap or below the first.
const TaxBracket* FindTaxBracket(const std::vector<TaxBracket>& brackets, double x);

// Checks a bracket against the others (the one with `id` itself left out): start below end, a rate of 0 to
// 100, no overlap and no gap between brackets. Throws AppError with the reason, naming the brackets.
void CheckTaxBracket(const std::vector<TaxBracket>& others, const TaxBracket& bracket);

// Adds a checked bracket; returns its ID.
qint64 AddTaxBracket(Database& db, const TaxBracket& bracket);
// What a save is told when another workstation changed the bracket since it was shown.
inline const QString kTaxBracketChangedMessage = ChangedByOtherMessage(QStringLiteral("税级"));
// Changes the bracket `shown` (as read) to `bracket` (same id); throws when it was deleted meanwhile, and
// kTaxBracketChangedMessage when it no longer holds what was shown.
void UpdateTaxBracket(Database& db, const TaxBracket& shown, const TaxBracket& bracket);
// Throws when it was deleted meanwhile, or when the brackets left would hold a gap.
void DeleteTaxBracket(Database& db, qint64 id);

// What a save is told when another workstation changed the setting since the screen read it.
inline const QString kTaxThresholdChangedMessage = ChangedByOtherMessage(QStringLiteral("起征基数"));
inline const QString kTaxItemChangedMessage = ChangedByOtherMessage(QStringLiteral("个调税对应工资项目"));
// Stores the threshold as typed, blanks removed, over the setting `shown` (as ReadSystemSetting read it);
// refuses text that is no number ("请输入数字"), a negative one, and a setting changed since it was read.
void SaveTaxThreshold(Database& db, const std::optional<QString>& shown, const QString& typed);
// Stores the tax item by its code over the setting `shown`; refuses a code no pay item has and a setting
// changed since it was read.
void SaveTaxItem(Database& db, const std::optional<QString>& shown, const QString& itemCode);
// A new company's set-up (no screen): the same, over whatever is stored.
void SaveTaxThreshold(Database& db, const QString& typed);
void SaveTaxItem(Database& db, const QString& itemCode);
// Whether the tax item setting names a pay item that exists: the one test of "the tax item is set"
// for every screen that warns about it.
bool TaxItemIsSet(Database& db);

// A named row of 系统设置表; nullopt when there is none.
std::optional<QString> ReadSystemSetting(Database& db, const QString& name);
// Inserts or updates the named row over `shown` (as ReadSystemSetting read it: nullopt for no row) in one
// transaction; AppError(changed) when it no longer holds that.
void WriteSystemSetting(Database& db, const QString& name, const std::optional<QString>& shown, const QString& value,
                        const QString& changed);
// The same over whatever is stored (a new company's set-up, no screen).
void WriteSystemSetting(Database& db, const QString& name, const QString& value);
