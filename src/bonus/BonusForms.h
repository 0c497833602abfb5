// Bonus and allowance forms: their states, budget choice, tax flags and numbering, the header and line
// writes, the holder list, submission along a route chosen per form, the approval desk's decisions and
// the untaxed-bonus sum the payroll counts. Every write that changes a form runs in one transaction and
// is guarded by the state it expects.
#pragma once

#include "platform/Revision.h"
#include "shell/ApprovalSteps.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

class Database;
class SqlRow;

namespace Bonus {

enum class FormState { NotSubmitted, UnderApproval, Returned, Refused, Unpaid, Paid };

// "未提交", "审批中", "退回", "未审批通过", "未发放", "已发放".
QString StateCaption(FormState state);
FormState StateOf(const QDate& submitted, const QDate& decided, const QVariant& agreed, const QVariant& returned,
                  const QDate& paid);
// From a header row holding 提交日期, 审批日期, 同意, 退回 and 发放日期.
FormState StateOfRow(const SqlRow& row);
// Whether the header and the lines may still be written (未提交 or 退回).
bool IsEditable(FormState state);

// The budget choice; the values are the indexes of the editor's option buttons.
enum class BudgetChoice { OwnDepartment = 0, Designated = 1, EmployeeDepartment = 2, None = 3 };

// Read back from the stored columns for a viewer logged in on viewerDept.
BudgetChoice BudgetChoiceOf(bool budget, bool employeeDepartment, const QString& budgetDept, const QString& viewerDept);
// The editor's caption; the forms list writes "所在部门预算" for the employee-department choice.
QString BudgetCaption(BudgetChoice choice);
QString BudgetListCaption(BudgetChoice choice);

// A line's tax flags under the form's tax method: "免税" leaves 全年分摊 unwritten (Null).
struct TaxFlags {
    int taxed = 1;       // 计算所得税
    QVariant spread;     // 全年分摊: 1, 0 or Null (not written)
};
TaxFlags TaxFlagsOf(const QString& taxMethod);

inline const QString kNumberPlaceholder = QStringLiteral("<保存时自动生成>");
inline const QString kTaxMethods[] = {QStringLiteral("一般计税"), QStringLiteral("全年分摊"), QStringLiteral("免税")};

// "J" + four-digit year + "-" + eight-digit serial.
QString FormNumberText(int year, qint64 serial);

// What the editor stores in a header.
struct HeaderFields {
    QString title;          // as typed; blank is refused
    QString item;           // 工资项目.项目编号; empty text for none
    QString taxMethod;      // empty text for none
    QString remarks;        // empty stores Null
    BudgetChoice budget = BudgetChoice::OwnDepartment;
    QString budgetDept;     // the department chooser's code; empty stores Null
    QString budgetAccount;  // the account chooser's code; empty stores Null
};

struct SavedForm {
    qint64 id = 0;
    QString number;
};

inline const QString kNoTitleMessage = QStringLiteral("请输入标题");
inline const QString kFormChangedMessage = QStringLiteral("该表单的状态已被其他用户改变，请刷新后再试！");
// A header saved over one another workstation saved since this one showed it.
inline const QString kFormEditedElsewhereMessage = ChangedByOtherMessage(QStringLiteral("表单"));
// Lines saved or deleted over lines another workstation saved or deleted since this one showed them.
inline const QString kLinesEditedElsewhereMessage =
    ChangedByOtherMessage(QStringLiteral("表单的人员清单"));

// The first save: numbers the form (largest 流水号 + 1, skipping taken numbers, retried on a clash of the
// unique 编号) and stores the header with zero totals. An empty department (the super user's) stores Null.
SavedForm CreateForm(Database& db, const HeaderFields& fields, const QString& dept, const QString& author,
                     const QDate& today);
// A later save of a form still 未提交 or 退回, over the header as it was shown (`opened`, as FormById read
// it; kFormEditedElsewhereMessage when it changed since). When the item or the tax method changed, every
// line of the form is rewritten with the new 项目 and tax flags in the same transaction.
struct FormRow;
void UpdateForm(Database& db, const FormRow& opened, const HeaderFields& fields);

struct FormTotals {
    double amount = 0;
    qint64 count = 0;
};
// The header totals made equal to the stored lines (inside the caller's transaction).
FormTotals StoreTotals(Database& db, const QString& number);

// One line as the lines editor holds it. Post, 主职/兼职 and employee come from one holder row.
struct LineDraft {
    qint64 id = 0;        // 0 for a new line
    QString dept;
    QString post;
    QString staffNo;
    bool main = false;
    double amount = 0;
};
struct StoredLine {
    qint64 id = 0;
    QString dept, post, postName, staffNo, name;
    bool main = false;
    double amount = 0;
};
// Stores the new lines and the changed ones, with 项目 and tax flags from the item and tax method given,
// and the header totals, in one transaction guarded by the form's state and by the lines the editor
// showed (`opened`, as LinesOf read them; kLinesEditedElsewhereMessage when they changed since). Every
// line must name a holder (present or past) of a post of its department.
FormTotals SaveLines(Database& db, const QString& number, const std::vector<StoredLine>& opened, const QString& item,
                     const QString& taxMethod, const std::vector<LineDraft>& newLines,
                     const std::vector<LineDraft>& changedLines);
// Deletes one stored line and follows with the header totals, guarded like SaveLines.
FormTotals DeleteLine(Database& db, const QString& number, const std::vector<StoredLine>& opened, qint64 lineId);
// The lines the editor shows: those whose post and employee exist, by post code.
std::vector<StoredLine> LinesOf(Database& db, const QString& number);

// One holder row of a department's current posts: post, 主职/兼职 and employee together.
struct Holder {
    QString post, postName;
    bool main = false;
    QString staffNo, name;
    bool left = false;  // the holding has ended (only with withLeft)
};
// The current holders of the department's current posts, by post code length then code; withLeft adds
// the ended holdings of those posts.
std::vector<Holder> HoldersOfDepartment(Database& db, const QString& dept, bool withLeft);

// Submission.
struct RouteStep {
    QString dept;
    QString post;
};
inline const QString kNoLinesMessage = QStringLiteral("本奖金及补贴单的人员清单未建立，不能提交");
inline const QString kNoItemMessage = QStringLiteral("请选择奖金及补贴项目");
inline const QString kNoTaxMethodMessage = QStringLiteral("请选择计税方式");
inline const QString kNoRouteMessage = QStringLiteral("请选择审批岗位");

// The approval flow of bonus forms on the shared approval-step component.
const ApprovalFlowTables& BonusFlow();
const ApprovalReturnColumns& BonusReturnColumns();

// Writes the route, opens step 1 and stamps 提交日期, in one transaction guarded by 提交日期 IS NULL.
// A form without a drawing-up department (the super user's) takes the department most of its lines
// belong to (the smallest code on a tie), so the approvers see whose form it is.
void SubmitForm(Database& db, const QString& number, const std::vector<RouteStep>& route, const QDate& today);
// Reopens the returned step and sets 退回 = 0, guarded by 退回 = 1. Route and 提交日期 stay.
void ResubmitForm(Database& db, const QString& number);

// The approval desk.
struct InboxForm {
    QString number, title, dept, deptName;
};
// Forms whose open step names the post, by drawing-up department then number.
std::vector<InboxForm> InboxOf(Database& db, const QString& dept, const QString& post);

struct TrailStep {
    qint64 id = 0;
    int stepNo = 0;
    QString deptName, postName;
    QString person;  // the deciding approver, else the post's current holder
    QString opinion, reason;
    QDate decided, returned;
    QVariant result;
};
// The step records of a form in step order; a step whose department or post row is gone shows empty names.
std::vector<TrailStep> TrailOf(Database& db, const QString& number);

struct Approver {
    QString dept, post, name;
};
inline const QString kNoOpinionMessage = QStringLiteral("请输入您的审批意见");
inline const QString kNoReasonMessage = QStringLiteral("请输入退回原由");
// Each decision reads the open step from the database and writes only while it is still open and names
// the approver's post. An agreement opens the route row with the smallest 序 above the open step, or at
// the last step approves the form.
void AgreeForm(Database& db, const QString& number, const Approver& who, const QString& opinion, const QDate& today);
void RefuseForm(Database& db, const QString& number, const Approver& who, const QString& opinion, const QDate& today);
void ReturnForm(Database& db, const QString& number, const Approver& who, const QString& reason, const QDate& today);

// The forms list and the form shown in the editor or on the desk.
struct FormRow {
    qint64 id = 0;
    QString number, title, dept, author;
    QDate date;
    QString item, itemName;
    double total = 0;
    qint64 count = 0;
    bool budget = false, employeeDepartment = false;
    QString budgetDept, budgetDeptName, budgetAccount, accountName;
    QString remarks, taxMethod;
    QDate paid;
    FormState state = FormState::NotSubmitted;
};

// The list's state filter: the options of the filter strip, left to right.
enum class FormFilter { Default, NotSubmitted, UnderApproval, Refused, Unpaid, Paid };
// The department's forms: under Default every unpaid form whatever its date and the paid ones dated in
// [from, to]; under the others the forms dated in [from, to] that meet the option. No department (the
// super user) lists the forms of every department and those without one.
std::vector<FormRow> FormsOfDepartment(Database& db, const std::optional<QString>& dept, FormFilter filter,
                                       const QDate& from, const QDate& to);
std::optional<FormRow> FormById(Database& db, qint64 id);
std::optional<FormRow> FormByNumber(Database& db, const QString& number);

// The pay items of bonus categories, by code: (code, name).
std::vector<std::pair<QString, QString>> BonusItems(Database& db);

// The employee's untaxed bonus of a pay month (YYYYMM): paid, taxed monthly, not yet settled lines dated
// in or before that month; 0 when none.
double UntaxedBonusAmount(Database& db, const QString& staffNo, const QString& payMonth);

} // namespace Bonus
