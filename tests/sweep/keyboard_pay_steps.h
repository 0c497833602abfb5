// The pay part of a clerk's month by keys alone: the month's payslip built, saved and submitted, approved
// by each approver of its path (who log in by keys), confirmed for payout, paid, its list exported to a
// workbook and printed. Each step checks what it left in the database or on disk.
#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

class Database;
class QWidget;
struct ConnectionSettings;

// The built-in super user's default name and password, as the walks log in with them.
inline const QString kWalkSuperUser = QStringLiteral("hc");
inline const QString kWalkSuperPassword = QStringLiteral("harbourlemon5837");

// What a keyboard-only walk can do: key presses to the focused widget, and its checks. Each returns
// false (and names the step) when the keys cannot do it.
class KeyboardWalk {
public:
    virtual ~KeyboardWalk() = default;
    virtual bool key(const QString& step, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) = 0;
    virtual bool type(const QString& step, const QString& text) = 0;
    virtual bool tabTo(const QString& step, const QString& name, bool backwards = false, int most = 150) = 0;
    virtual bool reach(const QString& step, const QString& what, const std::function<bool()>& done, int ms = 5000) = 0;
    virtual bool runMenu(const QString& step, const QString& top, const QString& item) = 0;
    virtual QWidget* screen(const QString& caption) const = 0;
    // The next message must say `words`; the key answers it (Enter: its first button).
    virtual void answer(const QString& step, const QString& words, Qt::Key k = Qt::Key_Return) = 0;
    // Keys for the next modal dialog or message, sent from its own loop once it is up and has the focus.
    virtual void whenModal(std::function<void()> keys) = 0;
    // The step's messages have all come and been answered, and the focus is back in a window.
    virtual bool allAnswered(const QString& step) = 0;
    // Tab to the button, Space, and the messages that follow answered by Enter (each must say its words).
    virtual bool press(const QString& step, const QString& button, const QStringList& messages = {}) = 0;
    // 注销, then the login by keys as this user.
    virtual bool logInAgain(const QString& step, const QString& user, const QString& password) = 0;
    virtual void fail(const QString& step, const QString& why) = 0;
    virtual const ConnectionSettings& connection() const = 0;
};

// The approvers of the payroll path log in with a password of their own and may open 工资审批.
void SeedPayApprovers(Database& db);

// 工资单 by keys: the pay day typed, the type by the arrows, the month's node (yyyyMM), 新建工资单; true once the
// payslip is built with the focus back on the screen.
bool BuildPayslipByKeys(KeyboardWalk& walk, const QString& step, const QString& typeCode, const QString& day, const QString& month);
// 保存工资单 on the open 工资单: true once the type's payslip of the month is stored, its number in `slipNo`.
bool SavePayslipByKeys(KeyboardWalk& walk, const QString& step, const QString& typeCode, const QString& month, QString& slipNo);

// Each approver of the type's path logs in by keys, chooses the payslip in 工资审批 and agrees; the payslip is
// then approved. The steps are named after `step`; false at the first that fails.
bool ApprovePayslipByKeys(KeyboardWalk& walk, const QString& typeCode, const QString& slipNo, const QString& step);

// Logged in as the super user: the approved payslip of the type confirmed in 工资发放 (its questions, each
// answered by Enter, say `questions`), then ticked and paid in 工资支付; the payment holds the payslip's net
// pay in cards. `paymentNo` takes the payment's number.
bool PayOutByKeys(KeyboardWalk& walk, const QString& typeCode, const QString& slipNo, const QStringList& questions,
                  QString& paymentNo);

// Logged in as the super user on the main window: the pay steps; false at the first that fails (named).
bool DoThePayByKeys(KeyboardWalk& walk);
