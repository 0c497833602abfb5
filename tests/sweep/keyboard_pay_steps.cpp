/*
 * Walks one payslip by keystrokes through building, saving, approval, payout confirmation,
 * payment, export and printing, and checks the result in the database, on disk or in the print
 * job. PaySteps joins the stages with a short-circuit chain, while the free functions do the
 * longer stages and take type, month and payslip number as arguments. The payslip number read back
 * after saving is what the later stages search for on screen and in the tables. SeedPayApprovers
 * has to run before the approval stage, because the approvers log in with the password it sets.
 */
#include "keyboard_pay_steps.h"

#include "keyboard_walk_aids.h"

#include "platform/ConnectionString.h"
#include "platform/Connections.h"
#include "platform/Database.h"
#include "platform/screens/Printer.h"
#include "shell/Login.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Shared by the seeding and the approval logins, so both sides must keep using this one constant.
const QString kApproverPassword = QStringLiteral("salary-desk-2468");
const QString kApproverGroup = QStringLiteral("键盘工资审批组");
// Also the default type of PathApprovers, so SeedPayApprovers prepares the approvers of this
// type's path only.
const QString kPayType = QStringLiteral("T01");

// One approval step. The staff number comes from a subquery that yields NULL when nobody currently
// holds the post as a main post; the step still stays in the list.
struct Approver {
    QString staffNo, post;
};

// The path's steps in order, each with the employee whose main post it is.
std::vector<Approver> PathApprovers(Database& db, const QString& typeCode = kPayType)
{
    std::vector<Approver> out;
    // MIN settles on one person when several hold the post. The order matters:
    // ApprovePayslipByKeys takes a row's position as its step number, so the third row is checked
    // as step 3, which presumes open steps numbered from 1 without gaps.
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT p.岗位代号 AS 岗位, (SELECT MIN(h.员工代号) FROM 岗位员工new h WHERE h.岗位代号 = p.岗位代号 "
                                                  "AND h.主要岗位 = 1 AND h.离岗日期 IS NULL) AS 工号 FROM 工资审批路径 p "
                                                  "WHERE p.工资单类别编号 = ? AND p.终止日期 IS NULL ORDER BY p.审批环节序号"),
                                   {typeCode}))
        out.push_back({r.text(u"工号"), r.text(u"岗位")});
    return out;
}

// A print system with one printer that keeps what each job's file held.
class KeptPrintSystem : public PrintSystem {
public:
    // Only a reference is kept, so the vector must outlive this object; printList clears the print
    // system before its vector goes out of scope.
    explicit KeptPrintSystem(std::vector<QByteArray>& jobs) : jobs_(jobs) {}
    QString defaultPrinter() const override { return QStringLiteral("财务室打印机"); }
    Answer submit(const Job& job) override
    {
        // The bytes are copied during submission, so later checks do not depend on the job's file
        // still existing.
        QFile file(job.pdfPath);
        // An unreadable file still adds an empty entry: the wait for a job then ends, and the PDF
        // check reports the failure.
        jobs_.push_back(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        return {};
    }

private:
    std::vector<QByteArray>& jobs_;
};


class PaySteps {
public:
    // The walk is held by reference and must outlive this object; the checks use a Database opened
    // here on the walk's connection.
    explicit PaySteps(KeyboardWalk& walk) : w_(walk), db_(Database::open(walk.connection())) {}

    bool run()
    {
        // The month comes from the server's date, not the local clock, in the form the month node
        // and the 年月 column use: 5 March 2024 gives 202403.
        month_ = GetServerDate(*db_).date().toString(QStringLiteral("yyyyMM"));
        // The first failing stage stops the rest. The order is fixed: approval needs the saved
        // number, and export and printing press keys on the payment screen that pay() leaves open.
        return buildPayslip() && approve() && confirmPayout() && pay() && exportList() && printList();
    }

private:
    // Tab to the tree or list, then Down until the current item says `text`; Space (a click, or a tick
    // where the item has a box) on it.
    bool chooseItem(const QString& step, const QString& view, const QString& text)
    {
        return w_.tabTo(step, view) && DownTo(w_, step, text) && w_.key(step, Qt::Key_Space);
    }

    bool openScreen(const QString& step, const QString& item, const QString& caption)
    {
        return OpenScreen(w_, step, QStringLiteral("工资管理"), item, caption);
    }

    QVariant slipValue(const QString& column)
    {
        // The whole row, the column picked by name: an unknown name throws.
        const std::optional<SqlRow> row = db_->row(QStringLiteral("SELECT * FROM 工资单 WHERE 工资单编号 = ?"), {slipNo_});
        // A missing row gives an invalid QVariant, which counts as null, so a wait for a filled
        // column simply goes on.
        return row ? row->value(column) : QVariant();
    }

    // 工资单: day 10 (the structures' pay day), the type, the month's node, 新建工资单, 保存工资单, 提交审批.
    bool buildPayslip()
    {
        const QString step = QStringLiteral("step 9: 新建工资单");
        const QString saveStep = QStringLiteral("step 10: 保存工资单");
        if (!(BuildPayslipByKeys(w_, step, kPayType, QStringLiteral("10"), month_) &&
              SavePayslipByKeys(w_, saveStep, kPayType, month_, slipNo_)))
            return false;
        // Finding the payslip's header does not prove its details were stored. Both counts are
        // read once without waiting, so the details must be visible as soon as the header is.
        const int lines = db_->scalar(QStringLiteral("SELECT COUNT(*) FROM 工资单明细 WHERE 工资单编号 = ?"), {slipNo_}).toInt();
        const int items = db_->scalar(QStringLiteral("SELECT COUNT(*) FROM 工资单项目明细 WHERE 工资单编号 = ?"), {slipNo_}).toInt();
        // Either count at zero fails the step: 12 lines with 0 items is as wrong as no lines at
        // all.
        if (lines == 0 || items == 0) {
            w_.fail(saveStep, QStringLiteral("工资单 %1 存入 %2 行、%3 个项目").arg(slipNo_).arg(lines).arg(items));
            return false;
        }

        const QString submitStep = QStringLiteral("step 11: 提交审批");
        return w_.press(submitStep, QStringLiteral("Command3")) &&
               w_.reach(submitStep, QStringLiteral("工资单没有提交审批"), [this] { return !slipValue(QStringLiteral("提交审批日期")).isNull(); });
    }

    // 工资审批: each approver of the path logs in, chooses the payslip and agrees.
    bool approve() { return ApprovePayslipByKeys(w_, kPayType, slipNo_, QStringLiteral("step 12: 工资审批")); }

    // 工资发放 and 工资支付, back as the super user.
    bool confirmPayout() { return w_.logInAgain(QStringLiteral("step 13: 发放确认"), kWalkSuperUser, kWalkSuperPassword); }
    // Does both the payout confirmation and the payment. The login before it is needed because
    // approve() leaves the last approver logged in. The two texts are handed to the confirming key
    // press as its expected questions.
    bool pay()
    {
        return PayOutByKeys(w_, kPayType, slipNo_, {QStringLiteral("个人所得税尚未计算"), QStringLiteral("一旦发放确认后")}, paymentNo_);
    }

    // 导出: the path typed without its suffix, 确定; the workbook is on disk with ".xlsx", and the keys are
    // back on the payment screen.
    bool exportList()
    {
        const QString step = QStringLiteral("step 15: 导出");
        // Creating the temporary folder can fail. When it succeeds, the folder and the workbook in
        // it are removed together with this object.
        if (!folder_.isValid()) {
            w_.fail(step, QStringLiteral("没有临时文件夹"));
            return false;
        }
        const QString typed = folder_.filePath(QStringLiteral("pay-list"));
        const QString written = typed + QStringLiteral(".xlsx");
        QWidget* form = w_.screen(QStringLiteral("工资财务处理（支付）"));
        // The window must be visible and then hold the focus before keys are sent, or they would
        // land elsewhere. Ctrl+A makes the typed path replace whatever the field held. A missing
        // file has size 0, so the size test covers both a missing and an empty workbook.
        return w_.press(step, QStringLiteral("Command5")) && w_.reach(step, QStringLiteral("导出窗口没有打开"), [] {
                   for (QWidget* w : QApplication::topLevelWidgets())
                       if (w->objectName() == QStringLiteral("frmToExcel") && w->isVisible()) {
                           // The window manager's part: a new window gets the focus (xvfb runs none).
                           w->activateWindow();
                           return true;
                       }
                   return false;
               }) && w_.reach(step, QStringLiteral("导出窗口没有得到焦点"), [] {
                   // The focus widget is null while nothing in the application has the focus, so
                   // it is tested before its window is asked for.
                   QWidget* f = QApplication::focusWidget();
                   return f && f->window()->objectName() == QStringLiteral("frmToExcel");
               }) && w_.tabTo(step, QStringLiteral("Text1(0)")) && w_.key(step, Qt::Key_A, Qt::ControlModifier) && w_.type(step, typed) &&
               w_.press(step, QStringLiteral("Command2")) &&
               w_.reach(step, QStringLiteral("没有写出 %1").arg(written), [written] { return QFileInfo(written).size() > 0; }) &&
               w_.reach(step, QStringLiteral("导出后焦点没有回到工资支付"), [form] {
                   // isAncestorOf is false for the form itself, so one of its child widgets must
                   // have the focus before printList sends its keys.
                   QWidget* f = QApplication::focusWidget();
                   return f && form->isAncestorOf(f);
               });
    }

    // 打印: the shown list goes to the printer; its job holds a whole PDF.
    bool printList()
    {
        const QString step = QStringLiteral("step 16: 打印");
        std::vector<QByteArray> jobs;
        // Installed before the key press so that the job reaches jobs instead of a real printer.
        PrintSystem::Set(std::make_unique<KeptPrintSystem>(jobs));
        Printer::ResetCurrent();
        const bool printed = w_.press(step, QStringLiteral("Command4")) &&
                             w_.reach(step, QStringLiteral("打印机没有收到打印任务"), [&jobs] { return !jobs.empty(); });
        // The printed test comes first because front() on an empty vector is undefined. Trimming
        // allows a line end after the closing mark: a job ending in "%%EOF" plus a newline passes,
        // while an empty one fails.
        const bool whole = printed && jobs.front().startsWith("%PDF-") && jobs.front().trimmed().endsWith("%%EOF");
        // Done on success and failure alike, before returning, since the installed system refers
        // to the local jobs vector.
        PrintSystem::Set(nullptr);
        Printer::ResetCurrent();
        // Adds a failure only when a job did arrive but is incomplete.
        if (printed && !whole)
            w_.fail(step, QStringLiteral("打印任务不是完整的PDF"));
        return whole;
    }

    KeyboardWalk& w_;
    std::unique_ptr<Database> db_;
    QTemporaryDir folder_;
    // Filled as the run proceeds: the month in run(), the payslip number on saving, the payment
    // number on paying.
    QString month_, slipNo_, paymentNo_;
};

} // namespace

// Rights are given in two halves: the group gets the menu and its item, then each post on the path
// gets the group. The inserts do not look for existing rows, so call this once per database.
void SeedPayApprovers(Database& db)
{
    // The menu and its item.
    for (const QString& name : {QStringLiteral("工资管理"), QStringLiteral("工资审批")})
        db.exec(QStringLiteral("INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES (?, ?, 1)"), {kApproverGroup, name});
    for (const Approver& a : PathApprovers(db)) {
        ChangeLoginPassword(db, a.staffNo, kApproverPassword, kApproverPassword);
        // The right belongs to the post, whereas the password set above belongs to the person
        // found for it.
        db.exec(QStringLiteral("INSERT INTO 岗位权限设置 (组代号, 岗位代号, 授权) VALUES (?, ?, 1)"), {kApproverGroup, a.post});
    }
}

// Leaves a calculated but unsaved payslip on the open screen, which is where SavePayslipByKeys
// continues.
bool BuildPayslipByKeys(KeyboardWalk& walk, const QString& step, const QString& typeCode, const QString& day, const QString& month)
{
    // Ctrl+A makes the typed day replace the old one. The type is matched by prefix, so T01 would
    // also accept a choice starting with T011 if that were reached first.
    if (!(OpenScreen(walk, step, QStringLiteral("工资管理"), QStringLiteral("工资单"), QStringLiteral("工资单")) &&
          walk.tabTo(step, QStringLiteral("Text1_2")) && walk.key(step, Qt::Key_A, Qt::ControlModifier) && walk.type(step, day) &&
          walk.tabTo(step, QStringLiteral("Combo1")) &&
          DownToChoice(walk, step, [typeCode](const QComboBox& b) { return b.currentText().startsWith(typeCode); }, typeCode) &&
          walk.tabTo(step, QStringLiteral("TreeView1")) && DownTo(walk, step, month) && walk.key(step, Qt::Key_Space) &&
          walk.press(step, QStringLiteral("Command1"))))
        return false;
    QWidget* form = walk.screen(QStringLiteral("工资单"));
    // The save button becoming enabled is taken as the sign that the calculation has finished;
    // this wait gets a longer limit of its own.
    return walk.reach(step, QStringLiteral("工资单没有算出"), [form] {
               auto* save = form->findChild<QAbstractButton*>(QStringLiteral("Command2"));
               return save && save->isEnabled();
           }, 20000) &&
           walk.reach(step, QStringLiteral("算完后焦点没有回到工资单"), [form] {
               // The next step's keys go to whatever has the focus, so it must be back inside the
               // form first.
               QWidget* f = QApplication::focusWidget();
               return f && form->isAncestorOf(f);
           });
}

// Expects the calculated payslip on screen. slipNo is an output, rewritten at each check and left
// empty if no row appears.
bool SavePayslipByKeys(KeyboardWalk& walk, const QString& step, const QString& typeCode, const QString& month, QString& slipNo)
{
    const std::unique_ptr<Database> db = Database::open(walk.connection());
    return walk.press(step, QStringLiteral("Command2")) && walk.reach(step, QStringLiteral("工资单没有存入"), [&] {
        // The row is found by type and month among payslips not voided, so there should be none
        // before saving: an earlier one would satisfy the wait at once.
        slipNo = db->scalar(QStringLiteral("SELECT 工资单编号 FROM 工资单 WHERE 工资单类别编号 = ? AND 年月 = ? AND 作废日期 IS NULL"),
                            {typeCode, month})
                     .toString();
        return !slipNo.isEmpty();
    }, 20000);
}

// Works through the path in order and ends with the last approver still logged in. The approvers
// must already have the shared password and the rights to the screen.
bool ApprovePayslipByKeys(KeyboardWalk& walk, const QString& typeCode, const QString& slipNo, const QString& stepName)
{
    const std::unique_ptr<Database> db = Database::open(walk.connection());
    const std::vector<Approver> approvers = PathApprovers(*db, typeCode);
    // Without this check an empty path would skip the loop, and the only sign would be the final
    // wait failing.
    if (approvers.empty()) {
        walk.fail(stepName, QStringLiteral("工资单类型没有审批路径"));
        return false;
    }
    for (size_t i = 0; i < approvers.size(); ++i) {
        const QString step = QStringLiteral("%1（第%2步）").arg(stepName).arg(i + 1);
        // Step numbers start at 1: index 0 is labelled 第1步 and looked up as step 1.
        const int stepNo = int(i) + 1;
        // Each round waits until its own approval row has a date, so the next approver logs in
        // only after the previous decision is stored.
        if (!(walk.logInAgain(step, approvers[i].staffNo, kApproverPassword) &&
              OpenScreen(walk, step, QStringLiteral("工资管理"), QStringLiteral("工资审批"), QStringLiteral("工资单审批")) &&
              walk.tabTo(step, QStringLiteral("TreeView1")) && DownTo(walk, step, slipNo) && walk.key(step, Qt::Key_Space) &&
              walk.press(step, QStringLiteral("Command1"), {QStringLiteral("确认同意这个工资单")}) &&
              walk.reach(step, QStringLiteral("审批没有存入"), [&db, slipNo, stepNo] {
                  return db->scalar(QStringLiteral("SELECT COUNT(*) FROM 工资单审批 WHERE 工资单编号 = ? AND 审批环节 = ? "
                                                   "AND 审批日期 IS NOT NULL"),
                                    {slipNo, stepNo})
                             .toInt() == 1;
              })))
            return false;
    }
    // Stored single approvals do not prove that the payslip as a whole passed, so its own flag is
    // awaited as well.
    return walk.reach(stepName, QStringLiteral("工资单没有审批通过"), [&db, slipNo] {
        return db->scalar(QStringLiteral("SELECT 审批通过 FROM 工资单 WHERE 工资单编号 = ?"), {slipNo}).toInt() == 1;
    });
}

// Needs an approved payslip and a logged-in user who may open both screens. The questions belong
// to the confirmation only; paymentNo is an output.
bool PayOutByKeys(KeyboardWalk& walk, const QString& typeCode, const QString& slipNo, const QStringList& questions, QString& paymentNo)
{
    const std::unique_ptr<Database> db = Database::open(walk.connection());
    // Reads the row afresh on each call, so the waits below see changes as they are stored.
    const auto slipValue = [&db, slipNo](const QString& column) {
        const std::optional<SqlRow> row = db->row(QStringLiteral("SELECT * FROM 工资单 WHERE 工资单编号 = ?"), {slipNo});
        return row ? row->value(column) : QVariant();
    };
    const QString step = QStringLiteral("step 13: 发放确认");
    if (!(OpenScreen(walk, step, QStringLiteral("工资管理"), QStringLiteral("工资发放"), QStringLiteral("工资发放")) &&
          walk.tabTo(step, QStringLiteral("Combo1"))))
        return false;
    // Payment starts only once the confirmation date is stored.
    if (!(DownToChoice(walk, step, [typeCode](const QComboBox& b) { return b.currentText().startsWith(typeCode); }, typeCode) &&
          walk.tabTo(step, QStringLiteral("TreeView1")) && DownTo(walk, step, slipNo) && walk.key(step, Qt::Key_Space) &&
          walk.press(step, QStringLiteral("Command4"), questions) &&
          walk.reach(step, QStringLiteral("发放确认没有存入"), [&] { return !slipValue(QStringLiteral("提交财务日期")).isNull(); })))
        return false;
    const QString payStep = QStringLiteral("step 14: 支付确定");
    if (!(OpenScreen(walk, payStep, QStringLiteral("工资管理"), QStringLiteral("工资支付"), QStringLiteral("工资财务处理（支付）")) &&
          walk.tabTo(payStep, QStringLiteral("TreeView1")) && DownTo(walk, payStep, slipNo) && walk.key(payStep, Qt::Key_Space) &&
          walk.press(payStep, QStringLiteral("Command1")) && walk.press(payStep, QStringLiteral("Command6")) &&
          walk.reach(payStep, QStringLiteral("支付没有存入"), [&] {
              // Both the processed flag and a payment number are required, because the checks
              // below look up their rows by that number.
              paymentNo = slipValue(QStringLiteral("支付表编号")).toString();
              return slipValue(QStringLiteral("财务处理")).toInt() == 1 && !paymentNo.isEmpty();
          })))
        return false;
    const double total = db->scalar(QStringLiteral("SELECT 总金额 FROM 工资支付表 WHERE 编号 = ?"), {paymentNo}).toDouble();
    const double net = db->scalar(QStringLiteral("SELECT SUM(实发金额) FROM 工资单明细 WHERE 工资单编号 = ?"), {slipNo}).toDouble();
    const int cards = db->scalar(QStringLiteral("SELECT COUNT(*) FROM 工资支付入卡表 WHERE 支付表编号 = ?"), {paymentNo}).toInt();
    // Amounts are compared as doubles with half a cent of tolerance: 1000.00 against 1000.01
    // fails, a rounding remainder does not. A missing payment row or an empty sum reads as 0, and
    // two zeros would agree, hence the separate test for a positive total.
    if (total <= 0 || std::abs(total - net) > 0.005 || cards == 0) {
        walk.fail(payStep, QStringLiteral("支付 %1 的总金额 %2，工资单实发 %3，入卡 %4 行").arg(paymentNo).arg(total).arg(net).arg(cards));
        return false;
    }
    return true;
}

// The temporary PaySteps lives until the call ends, so its database and export folder are gone
// when this returns.
bool DoThePayByKeys(KeyboardWalk& walk)
{
    return PaySteps(walk).run();
}
