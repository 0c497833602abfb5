// An assignment's pay items with their dated history (工资福利待遇). Every writer of the table goes
// through here: at most one current row (终止日期 empty) per assignment and item, a change closes the
// current row on the first day of the new month and inserts its successor, a correction rewrites the
// current row in place. Rows are never deleted.
#pragma once

#include "platform/Revision.h"

#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class Database;

// One row of 工资福利待遇.
struct PayItemRow {
    qint64 id = 0;
    qint64 membership = 0;  // 对应ID
    QString staffNo;        // 员工编号
    QString code;           // 项目编号
    QString name;           // 项目名称
    double amount = 0;      // 金额 (Null reads 0)
    bool amountNull = false;
    QString month;          // 执行年月, YYYYMM
    QDate setDate;          // 设置日期
    QDate endDate;          // 终止日期, null while current
    int payDay = 0;         // 发放日期
    bool print = false;     // 打印
    bool taxable = false;   // 计税项
    bool shown = false;     // 显示项
    bool gross = false;     // 应发项
    bool parameter = false; // 参数项
    QString formula;        // 公式
    QString description;    // 说明
    bool deduction = false; // 扣项
    QString remark;         // 备注
    bool remarkNull = true;
    int order = 0;          // 顺序
    QString precision;      // 精度
};

// The current rows of the assignment in 顺序 order.
std::vector<PayItemRow> CurrentPayItems(Database& db, qint64 membership);
// The rows of the assignment in force for pay month M (YYYYMM), in 顺序 order.
std::vector<PayItemRow> PayItemsInForce(Database& db, qint64 membership, const QString& month);
std::optional<PayItemRow> PayItemById(Database& db, qint64 id);
// Every stored row of one item of the assignment, oldest 设置日期 first.
std::vector<PayItemRow> PayItemHistory(Database& db, qint64 membership, const QString& code);

// The values a change or a correction gives the row; the rest of the row is kept (or copied).
struct PayItemEdit {
    double amount = 0;
    QString month;                 // YYYYMM
    int payDay = 0;
    std::optional<QString> remark; // nullopt: stored as empty (Null)
};

// What the panel's editors hold, checked before any write: the first failing check's message and the
// editor it concerns (1 amount, 2 month, 3 pay day). rowMonth is the chosen row's 执行年月.
struct PayItemEditCheck {
    QString message;
    int editor = 0;
};
std::optional<PayItemEditCheck> CheckPayItemEdit(const QString& amountText, const QString& monthText,
                                                 const QString& payDayText, const QString& rowMonth);
// The edit the checked texts give; call only after CheckPayItemEdit found nothing.
PayItemEdit PayItemEditOf(const QString& amountText, const QString& monthText, const QString& payDayText);

// The message when the row to change is no longer the current row (another workstation changed it) or
// no longer holds the values the screen showed.
inline const QString kPayItemChangedMessage = ChangedByOtherMessage(QStringLiteral("工资福利待遇"));

// Closes the current row `id` on the first day of edit.month and inserts its successor with every other
// column copied and today as 设置日期. Returns the successor's ID. Throws AppError (nothing written) when
// `id` is not a current row. Runs in its own transaction, or inside the caller's. With `shown` (the row as
// the screen showed it) throws kPayItemChangedMessage when the row no longer holds its values.
qint64 ChangePayItem(Database& db, qint64 id, const PayItemEdit& edit, const QDate& today,
                     const std::optional<PayItemRow>& shown = std::nullopt);
// Rewrites the current row `shown.id` in place: amount, month, pay day, remark (trimmed), 设置日期 = today.
// Throws AppError when it is not a current row, kPayItemChangedMessage when it no longer holds what was shown.
void CorrectPayItem(Database& db, const PayItemRow& shown, const PayItemEdit& edit, const QDate& today);
// Inserts a new current row (first items of an assignment); every column from `row` but ID.
// Throws AppError when the assignment already has a current row of the item.
qint64 AddCurrentPayItem(Database& db, const PayItemRow& row);
// Inserts new current rows (every column from each row but ID and 终止日期) in a fixed number of statements;
// throws AppError, nothing written, naming the first item the assignment already has a current row of.
void AddCurrentPayItems(Database& db, const std::vector<PayItemRow>& rows);
// Copies the current rows of one assignment to another as its current rows (a post movement).
int CopyCurrentPayItems(Database& db, qint64 fromMembership, qint64 toMembership);

// Linked items: a change of 工龄工资, 附加工资 or 小计工资 renews 合计工资 (their sum) and, for 小计工资,
// 岗位（职务）工资 and 奖金 (70 : 30 of the part above 基本工资). Items are known by name only.
struct LinkedItem {
    qint64 id = 0;      // the current row the panel shows
    QString name;       // 项目名称
    double amount = 0;  // as the panel shows it
    std::optional<PayItemRow> shown;  // the row as read for the panel: a save goes over these values only
};
// One derived row to renew: its index in the items, its new amount and its fixed note.
struct LinkedRenewal {
    int index = 0;
    double amount = 0;
    QString note;
};
// The derived rows of a change of items[chosen] to newAmount, in list order. Sums are exact on amounts
// of four decimals; a split may be negative.
std::vector<LinkedRenewal> LinkedRenewals(const std::vector<LinkedItem>& items, int chosen, double newAmount);

// A saved row of a linked save: its index in the items and the row now current.
struct LinkedSaved {
    int index = 0;
    PayItemRow row;
};
// Changes items[chosen] with history together with its derived rows, all or nothing. The derived rows
// take the new month, pay day and today, and their fixed note as remark.
std::vector<LinkedSaved> ChangeLinkedPayItems(Database& db, const std::vector<LinkedItem>& items, int chosen,
                                              const PayItemEdit& edit, const QDate& today);
// Corrects items[chosen] in place together with its derived rows, all or nothing. The remark (trimmed)
// goes to every row; a derived row takes its fixed note when it is empty.
std::vector<LinkedSaved> CorrectLinkedPayItems(Database& db, const std::vector<LinkedItem>& items, int chosen,
                                               const PayItemEdit& edit, const QDate& today);

// The current rows of many assignments, one item (`code`) or all of them (empty code), read in one pass.
std::vector<PayItemRow> CurrentPayItemsOf(Database& db, const std::vector<qint64>& memberships,
                                          const QString& code = {});

// Many writes of one batch run, made inside the caller's transaction with statements prepared once.
class PayItemBatch {
public:
    explicit PayItemBatch(Database& db);
    ~PayItemBatch();
    PayItemBatch(const PayItemBatch&) = delete;
    PayItemBatch& operator=(const PayItemBatch&) = delete;

    // Ends the current row `id` with 终止日期 = end; false when it is no longer current.
    bool Close(qint64 id, const QDate& end);
    // Closes `current` on the first day of successor.month and inserts the successor (every column of it
    // but ID) as the new current row; false, with nothing written, when `current` is no longer current.
    bool Change(qint64 current, const PayItemRow& successor);
    // Sets the amount of the current row `id` in place; false when it is no longer current.
    bool SetAmount(qint64 id, double amount);
    // Inserts a new current row; AppError when the assignment has one of the item already.
    void Insert(const PayItemRow& row);

private:
    struct Statements;
    Database& db_;
    std::unique_ptr<Statements> s_;
};

// Changes of many current rows written together inside the caller's transaction: closes and amounts by one
// UPDATE each joined to a scratch table, successors by one bulk insert, whatever the number of rows.
class PayItemBulk {
public:
    explicit PayItemBulk(Database& db) : db_(db) {}

    // As PayItemBatch's, found done or not by write(); `tag` names the change there (tags given in order).
    void Close(int tag, qint64 id, const QDate& end);
    void Change(int tag, qint64 current, const PayItemRow& successor);
    void SetAmount(int tag, qint64 id, double amount);
    void Insert(int tag, const PayItemRow& row);

    struct Failure {
        int tag = -1;     // -1: everything written
        QString message;  // empty: the row was no longer current
    };
    // Writes everything; the first change whose row was no longer current or whose new row was refused.
    // Nothing is undone here: the caller's transaction is rolled back.
    Failure write();

private:
    struct Entry {
        int tag;
        qint64 id;
        QDate end;       // Close: the close date
        double amount;   // SetAmount
    };
    Database& db_;
    std::vector<Entry> closes_, amounts_;
    std::vector<std::pair<int, PayItemRow>> inserts_;
};
