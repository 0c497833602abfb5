// The bank-card file: a bank's layout row turns the card list into one file, or a header file and a data
// file, of GBK text lines ended by CR LF. Building is pure; writing replaces a file only once the clerk
// agreed, and leaves every file untouched until all are complete.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Database;

// One row of 银行入卡文件格式.
struct BankLayout {
    qint64 id = 0;
    QString bank;
    QString headerTemplate;   // 头文件格式
    QString headerSeparator;  // 分隔符
    bool oneFile = false;     // 合并生成
    bool headerFirst = false; // 置顶
    bool headerKeepsDecimals = false;  // 保留小数
    QString headerAmountPicture;       // 头金额格式
    QString datePicture;               // 日期格式
    QString headerSuffix;              // 头后缀
    QString dataTemplate;              // 数据格式
    QString dataSeparator;             // 数据分隔符
    QString dataAmountPicture;         // 金额格式
    bool dataKeepsDecimals = false;    // 数据保留小数
    QString dataSuffix;                // 数据后缀
    QString countPicture;              // 总数格式
    bool saved = false;                // false while the row holds only 银行
};

struct BankCardRow {
    QString staffNo;
    QString name;
    QString cardNo;
    qint64 cents = 0;
    QString idCard;
};

struct BankFileOutput {
    QString path;
    QByteArray bytes;
};

// The banks in the table's order (ID, 银行).
struct BankChoice {
    qint64 id = 0;
    QString bank;
};
std::vector<BankChoice> ReadBanks(Database& db);
// nullopt when the row is gone.
std::optional<BankLayout> ReadBankLayout(Database& db, qint64 id);

// Splits at the last "/" or "\": the folder (ending with its separator, or empty) and the base name.
std::pair<QString, QString> SplitOutputPath(const QString& path);
// The files and their bytes; throws AppError (nothing written) for a layout never saved or without
// 数据格式, a picture it cannot apply, or a character the code page lacks (naming the employee).
std::vector<BankFileOutput> BuildBankFiles(const BankLayout& layout, const std::vector<BankCardRow>& rows,
                                           const QDate& today, const QString& outputPath);
// Writes every file, each appearing only once all are complete, and returns nullopt. A file that exists
// and is not in replaceAgreed writes nothing: its path is returned, for the screen to ask and call again.
std::optional<QString> WriteBankFiles(const std::vector<BankFileOutput>& files, const QStringList& replaceAgreed);

// The first thing a save of the layout must ask or say, in the editor's order; nullopt when it saves.
struct BankLayoutCheck {
    QString text;
    bool question = false;  // a 是 goes on, with the text added to agreed; else a refusal
};
std::optional<BankLayoutCheck> CheckBankLayout(const BankLayout& layout, const QStringList& agreed);
// Adds a bank holding only its name; returns the new ID.
qint64 AddBank(Database& db, const QString& name);
// Writes the fifteen layout columns of the row; refuses a layout CheckBankLayout refuses (its questions
// taken as agreed) and a row deleted meanwhile.
void SaveBankLayout(Database& db, const BankLayout& layout);
