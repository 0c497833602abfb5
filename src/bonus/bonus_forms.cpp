/*
 * Creates, edits, routes and lists bonus forms, whose headers are in 奖金单 and whose lines are in
 * 奖金单详细. A form's state is worked out from its dates and flags, and the UPDATEs that move it on
 * repeat the expected state in their WHERE, taking a row count other than 1 as a change made
 * elsewhere. Edits of header and lines end in StoreTotals, so the header's sums follow the lines.
 * Submitting stores the approval route and opens its first step; agreeing, refusing and returning
 * then act on the open step in 奖金单审批. Multi-step writes commit last, so an exception on the way
 * must leave nothing behind.
 */
#include "payslips/PayslipComputation.h"
#include "bonus/BonusForms.h"

#include "platform/Database.h"
#include "platform/Revision.h"

#include <QSet>

#include <algorithm>

namespace Bonus {

namespace {

// Limits the tries at a free form number in CreateForm: a unique violation on the fifth try goes
// to the caller.
constexpr int kNumberAttempts = 5;

// A form whose header and lines may be written: not submitted, or returned and not decided.
const QString kEditableCondition = QStringLiteral("(提交日期 IS NULL OR (退回 = 1 AND 审批日期 IS NULL))");

// Empty text is stored as NULL, so that IS NULL finds it. Text made of blanks is not empty and is
// stored unchanged.
QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Locks the form's header for the transaction while it is still editable; otherwise the user is told.
void claimEditable(Database& db, const QString& number)
{
    // Setting the number to itself alters nothing; the statement is there for the row lock and the
    // row count. The lock lasts only as long as the caller's transaction, so one must be open
    // already.
    if (db.exec(QStringLiteral("UPDATE 奖金单 SET 编号 = 编号 WHERE 编号 = ? AND ") + kEditableCondition, {number}) != 1)
        throw AppError(kFormChangedMessage);
}

// The lines still stand as the editor showed them; the header row locked by claimEditable keeps them so.
void claimShownLines(Database& db, const QString& number, const std::vector<StoredLine>& opened)
{
    const std::vector<StoredLine> stored = LinesOf(db, number);
    // Post and employee names are left out, so renaming either while the editor is open does not
    // count as an edit of the lines.
    const auto same = [](const StoredLine& a, const StoredLine& b) {
        return a.id == b.id && a.dept == b.dept && a.post == b.post && a.staffNo == b.staffNo && a.main == b.main &&
               a.amount == b.amount;
    };
    if (!std::equal(stored.begin(), stored.end(), opened.begin(), opened.end(), same))
        throw AppError(kLinesEditedElsewhereMessage);
}

// The lines hold their own copy of the item and the tax flags, so a header change has to be
// carried to every line of the form.
void rewriteLines(Database& db, const QString& number, const QString& item, const QString& taxMethod)
{
    const TaxFlags flags = TaxFlagsOf(taxMethod);
    // A null spread means the tax method says nothing about 全年分摊; the column is then left out of
    // the UPDATE instead of being overwritten with NULL.
    if (flags.spread.isNull())
        db.exec(QStringLiteral("UPDATE 奖金单详细 SET 项目 = ?, 计算所得税 = ? WHERE 奖金单编号 = ?"),
                {item, flags.taxed, number});
    else
        db.exec(QStringLiteral("UPDATE 奖金单详细 SET 项目 = ?, 计算所得税 = ?, 全年分摊 = ? WHERE 奖金单编号 = ?"),
                {item, flags.taxed, flags.spread, number});
}

// The id addresses the step to be stamped; department and post are read along so that openStepFor
// can compare them with the approver's.
struct OpenStepRow {
    qint64 id = 0;
    QString dept, post;
};

// A step is open while it is neither decided nor returned. A returned step is therefore not found
// here until ResubmitForm has reopened it.
std::optional<OpenStepRow> openStepOf(Database& db, const QString& number)
{
    const auto r = db.row(QStringLiteral("SELECT ID, 部门, 岗位 FROM 奖金单审批 WHERE 奖金单编号 = ? AND 审批日期 IS NULL "
                                         "AND 退回日期 IS NULL"),
                          {number});
    if (!r)
        return std::nullopt;
    return OpenStepRow{r->integer(u"ID"), r->text(u"部门"), r->text(u"岗位")};
}

// The open step of the form, which must name the approver's post.
OpenStepRow openStepFor(Database& db, const QString& number, const Approver& who)
{
    const auto step = openStepOf(db, number);
    // No open step, or one that now waits at another post, means the approval has moved on since
    // the approver saw it. Callers run this inside their transaction, before they stamp anything.
    if (!step || step->dept != who.dept || step->post != who.post)
        throw AppError(kStateChangedMessage);
    return *step;
}

// ReturnForm uses this too: it passes its reason as the opinion, with agreed = false.
ApprovalDecision decisionOf(const Approver& who, const QVariant& opinion, const QDate& today, bool agreed)
{
    ApprovalDecision d;
    d.deptCode = who.dept;
    d.postCode = who.post;
    d.approverName = who.name;
    d.opinion = opinion;
    d.on = today;
    d.agreed = agreed;
    return d;
}

// Writes the verdict on the whole form, agreed being 1 or 0. The test for an empty 审批日期 lets a
// form be decided once; a second verdict matches no row and throws.
void finishApproval(Database& db, const QString& number, const QDate& today, int agreed)
{
    if (db.exec(QStringLiteral("UPDATE 奖金单 SET 审批日期 = ?, 同意 = ? WHERE 编号 = ? AND 审批日期 IS NULL AND "
                               "提交日期 IS NOT NULL"),
                {today, agreed, number}) != 1)
        throw AppError(kStateChangedMessage);
}

// Submission needs stored lines with a non-zero total, an item and a tax method.
void checkSubmittable(Database& db, const QString& number)
{
    const auto r = db.row(QStringLiteral("SELECT 奖金项目, 计税方式 FROM 奖金单 WHERE 编号 = ?"), {number});
    if (!r)
        throw AppError(kFormChangedMessage);
    // An aggregate without GROUP BY yields one row even for a form without lines, so totals is
    // used without a check. The sum comes from the lines themselves, not from the header's 总金额.
    const auto totals = db.row(QStringLiteral("SELECT COUNT(*) AS n, SUM(金额) AS total FROM 奖金单详细 WHERE 奖金单编号 = ?"),
                               {number});
    // The count is tested first because SUM over no lines is NULL. Lines that cancel out, such as
    // 100 and -100, are refused with the same message as a form without lines.
    if (totals->integer(u"n") == 0 || totals->number(u"total") == 0)
        throw AppError(kNoLinesMessage);
    if (r->text(u"奖金项目").trimmed().isEmpty())
        throw AppError(kNoItemMessage);
    if (r->text(u"计税方式").trimmed().isEmpty())
        throw AppError(kNoTaxMethodMessage);
}

} // namespace

QString StateCaption(FormState state)
{
    switch (state) {
    case FormState::NotSubmitted: return QStringLiteral("未提交");
    case FormState::UnderApproval: return QStringLiteral("审批中");
    case FormState::Returned: return QStringLiteral("退回");
    case FormState::Refused: return QStringLiteral("未审批通过");
    case FormState::Unpaid: return QStringLiteral("未发放");
    case FormState::Paid: return QStringLiteral("已发放");
    }
    return {};
}

// The order of the tests carries the meaning: each later fact counts only once the earlier one
// holds. A form submitted on 3 May, undecided and with returned = 1 is Returned; once a decision
// date is set, the returned flag is no longer looked at and agreed decides.
FormState StateOf(const QDate& submitted, const QDate& decided, const QVariant& agreed, const QVariant& returned,
                  const QDate& paid)
{
    if (!submitted.isValid())
        return FormState::NotSubmitted;
    if (!decided.isValid())
        return IntegerOf(returned) == 1 ? FormState::Returned : FormState::UnderApproval;
    if (IntegerOf(agreed) != 1)
        return FormState::Refused;
    return paid.isValid() ? FormState::Paid : FormState::Unpaid;
}

// The row must carry all five columns named here, so a query feeding this function has to select
// them.
FormState StateOfRow(const SqlRow& row)
{
    return StateOf(row.date(u"提交日期"), row.date(u"审批日期"), row.value(u"同意"), row.value(u"退回"),
                   row.date(u"发放日期"));
}

// States the rule of kEditableCondition in terms of FormState. Change both together, or a form
// called editable here would be refused when it is saved.
bool IsEditable(FormState state)
{
    return state == FormState::NotSubmitted || state == FormState::Returned;
}

// The flags are tested in order of precedence, and the result depends on who is looking. With
// budget set, employeeDepartment off and budgetDept "0102", a viewer from "0101" gets Designated
// and a viewer from "0102" gets OwnDepartment.
BudgetChoice BudgetChoiceOf(bool budget, bool employeeDepartment, const QString& budgetDept, const QString& viewerDept)
{
    if (!budget)
        return BudgetChoice::None;
    if (employeeDepartment)
        return BudgetChoice::EmployeeDepartment;
    if (!budgetDept.isEmpty() && budgetDept != viewerDept)
        return BudgetChoice::Designated;
    return BudgetChoice::OwnDepartment;
}

QString BudgetCaption(BudgetChoice choice)
{
    switch (choice) {
    case BudgetChoice::OwnDepartment: return QStringLiteral("本部门预算");
    case BudgetChoice::Designated: return QStringLiteral("指定部门预算");
    case BudgetChoice::EmployeeDepartment: return QStringLiteral("员工所在部门预算");
    case BudgetChoice::None: return QStringLiteral("非预算");
    }
    return {};
}

QString BudgetListCaption(BudgetChoice choice)
{
    return choice == BudgetChoice::EmployeeDepartment ? QStringLiteral("所在部门预算") : BudgetCaption(choice);
}

// Returns taxed and spread, in that order. The third method gives 0 and a null spread, the second
// gives 1 and 1, and any other text, even an empty one, gives 1 and 0.
TaxFlags TaxFlagsOf(const QString& taxMethod)
{
    if (taxMethod == kTaxMethods[2])
        return {0, QVariant()};
    return {1, taxMethod == kTaxMethods[1] ? 1 : 0};
}

// Year 2024 and serial 37 give J2024-00000037. The padding only fills up: a serial of more than
// eight digits is kept whole.
QString FormNumberText(int year, qint64 serial)
{
    return u'J' + QString::number(year).rightJustified(4, u'0') + u'-' + QString::number(serial).rightJustified(8, u'0');
}

SavedForm CreateForm(Database& db, const HeaderFields& f, const QString& dept, const QString& author, const QDate& today)
{
    if (f.title.trimmed().isEmpty())
        throw AppError(kNoTitleMessage);
    // The loop has no end condition and is left by return or throw. Two users can read the same
    // highest serial and build the same number; the one whose insert hits the unique key goes
    // round again.
    for (int attempt = 1;; ++attempt) {
        // Each attempt gets its own transaction, so the next one reads the highest serial afresh
        // instead of carrying on in the failed one.
        Transaction tx(db);
        try {
            // The maximum is taken over all years, so the serial does not restart in January:
            // after J2024-00000120 comes J2025-00000121.
            qint64 serial = IntegerOf(db.scalar(QStringLiteral("SELECT MAX(流水号) FROM 奖金单"))) + 1;
            QString number = FormNumberText(today.year(), serial);
            // A number may already be taken by a row with a different serial. The serial is raised
            // along with the number, so the two stored values still belong together.
            while (!db.scalar(QStringLiteral("SELECT ID FROM 奖金单 WHERE 编号 = ?"), {number}).isNull())
                number = FormNumberText(today.year(), ++serial);
            const bool budget = f.budget != BudgetChoice::None;
            // An empty department is stored as NULL, which SubmitForm later fills from the lines.
            // Amount and headcount start at 0 because a new form has no lines yet.
            const qint64 id = db.insert(
                QStringLiteral("INSERT INTO 奖金单 (编号, 流水号, 制单部门, 制单人, 日期, 标题, 奖金项目, 预算部门, 预算, "
                               "所在部门预算, 预算科目, 总金额, 总人数, 说明, 计税方式) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?)"),
                {number, serial, textOrNull(dept), author, today, f.title, f.item, textOrNull(f.budgetDept), budget ? 1 : 0,
                 f.budget == BudgetChoice::EmployeeDepartment ? 1 : 0, textOrNull(f.budgetAccount),
                 textOrNull(f.remarks), f.taxMethod});
            tx.commit();
            return {id, number};
        } catch (const DbError& e) {
            // Only a clash on a unique key is worth another try; any other database error would
            // come back, so it is passed on at once.
            if (!e.isUniqueViolation() || attempt >= kNumberAttempts)
                throw;
        }
    }
}

// opened must be the row as the screen loaded it, since its values are what the stored ones are
// checked against.
void UpdateForm(Database& db, const FormRow& opened, const HeaderFields& f)
{
    if (f.title.trimmed().isEmpty())
        throw AppError(kNoTitleMessage);
    const qint64 id = opened.id;
    Transaction tx(db);
    // Read before the UPDATE, because afterwards the row holds the new item and tax method and the
    // change could no longer be noticed.
    const auto before = db.row(QStringLiteral("SELECT 编号, 奖金项目, 计税方式 FROM 奖金单 WHERE ID = ?"), {id});
    if (!before)
        throw AppError(kFormChangedMessage);
    const QString number = before->text(u"编号");
    const bool budget = f.budget != BudgetChoice::None;
    // The header the screen showed is the version it saves over.
    if (UpdateShownRow(db, QStringLiteral("奖金单"),
                       {SavedColumn::shown(QStringLiteral("标题"), f.title, opened.title),
                        SavedColumn::shown(QStringLiteral("奖金项目"), f.item, opened.item),
                        SavedColumn::shown(QStringLiteral("预算部门"), textOrNull(f.budgetDept), opened.budgetDept),
                        SavedColumn::shown(QStringLiteral("预算"), budget ? 1 : 0, opened.budget),
                        SavedColumn::shown(QStringLiteral("所在部门预算"), f.budget == BudgetChoice::EmployeeDepartment ? 1 : 0,
                                           opened.employeeDepartment),
                        SavedColumn::shown(QStringLiteral("预算科目"), textOrNull(f.budgetAccount), opened.budgetAccount),
                        SavedColumn::shown(QStringLiteral("说明"), textOrNull(f.remarks), opened.remarks),
                        SavedColumn::shown(QStringLiteral("计税方式"), f.taxMethod, opened.taxMethod)},
                       QStringLiteral("ID = ? AND ") + kEditableCondition, {id}) != 1) {
        // The failed UPDATE does not tell why it matched nothing. If the form is still editable,
        // its header values must have changed; otherwise it was submitted, decided or removed.
        const bool editable =
            !db.scalar(QStringLiteral("SELECT ID FROM 奖金单 WHERE ID = ? AND ") + kEditableCondition, {id}).isNull();
        throw AppError(editable ? kFormEditedElsewhereMessage : kFormChangedMessage);
    }
    if (before->text(u"奖金项目") != f.item || before->text(u"计税方式") != f.taxMethod)
        rewriteLines(db, number, f.item, f.taxMethod);
    StoreTotals(db, number);
    tx.commit();
}

// Counts and sums the stored lines afresh instead of adjusting the old totals, so call it after
// the line writes and in the same transaction. 总人数 is the number of lines: an employee with two
// lines counts twice.
FormTotals StoreTotals(Database& db, const QString& number)
{
    const auto r = db.row(QStringLiteral("SELECT COUNT(*) AS n, SUM(金额) AS total FROM 奖金单详细 WHERE 奖金单编号 = ?"),
                          {number});
    FormTotals t{r->number(u"total"), r->integer(u"n")};
    db.exec(QStringLiteral("UPDATE 奖金单 SET 总金额 = ?, 总人数 = ? WHERE 编号 = ?"), {t.amount, t.count, number});
    return t;
}

// Saves added and changed lines together and returns the new totals. After a success the caller
// must reload its lines, since the next call compares opened with what is stored then.
FormTotals SaveLines(Database& db, const QString& number, const std::vector<StoredLine>& opened, const QString& item,
                     const QString& taxMethod, const std::vector<LineDraft>& newLines,
                     const std::vector<LineDraft>& changedLines)
{
    // Every line must name a holding (open or ended) of a post of its own department.
    QSet<QString> depts;
    // The departments are collected first so that one query fetches all the holdings, instead of
    // one query per line.
    for (const auto* lines : {&newLines, &changedLines})
        for (const LineDraft& l : *lines)
            depts.insert(l.dept);
    QSet<QString> holdings;
    // Without any line there is no department to ask for, and the IN list would be empty.
    if (!depts.isEmpty()) {
        const QStringList list(depts.begin(), depts.end());
        SqlParams params;
        for (const QString& d : list)
            params << d;
        db.forEach(QStringLiteral("SELECT h.员工代号, h.岗位代号, h.主要岗位, p.职能部门代号 FROM 岗位员工new h "
                                  "JOIN 岗位信息new p ON p.岗位代号 = h.岗位代号 WHERE p.职能部门代号 IN (") +
                       BoundList(list.size()) + u')',
                   params, [&](const SqlRow& r) {
                       // The key joins department, post, employee and main-post flag. The
                       // separator keeps the parts apart: without it "12" and "3" would give the
                       // same key as "1" and "23".
                       holdings.insert(r.text(u"职能部门代号") + u'\x1f' + r.text(u"岗位代号") + u'\x1f' +
                                       r.text(u"员工代号") + u'\x1f' + QString::number(r.integer(u"主要岗位") == 1));
                   });
    }
    for (const auto* lines : {&newLines, &changedLines})
        for (const LineDraft& l : *lines) {
            // The key must be built exactly as above. As the main-post flag is part of it, a line
            // marked as main post is refused when the employee holds that post as a secondary one.
            if (!holdings.contains(l.dept + u'\x1f' + l.post + u'\x1f' + l.staffNo + u'\x1f' + QString::number(l.main)))
                throw AppError(QStringLiteral("员工%1不是岗位%2的任职人员，不能保存").arg(l.staffNo, l.post));
            // Only zero is refused; a negative amount passes and lowers the form's total.
            if (l.amount == 0)
                throw AppError(QStringLiteral("请输入员工%1的金额").arg(l.staffNo));
        }

    const TaxFlags flags = TaxFlagsOf(taxMethod);
    Transaction tx(db);
    // The header is claimed before the lines are compared. The other way round, another save could
    // slip in between the comparison and the writes.
    claimEditable(db, number);
    claimShownLines(db, number, opened);
    if (!newLines.empty()) {
        // A new line has no earlier 全年分摊 to keep, so a null spread is simply inserted as NULL.
        SqlStatement insert(db, QStringLiteral("INSERT INTO 奖金单详细 (奖金单编号, 员工编号, 部门编号, 岗位编号, 主要岗位, 金额, "
                                               "项目, 计算所得税, 全年分摊) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const LineDraft& l : newLines)
            insert.exec({number, l.staffNo, l.dept, l.post, l.main ? 1 : 0, l.amount, item, flags.taxed, flags.spread});
    }
    if (!changedLines.empty()) {
        // 免税 leaves a changed line's 全年分摊 as it was.
        SqlStatement update(db, flags.spread.isNull()
                                    ? QStringLiteral("UPDATE 奖金单详细 SET 部门编号 = ?, 岗位编号 = ?, 主要岗位 = ?, 员工编号 = ?, "
                                                     "金额 = ?, 项目 = ?, 计算所得税 = ? WHERE ID = ? AND 奖金单编号 = ?")
                                    : QStringLiteral("UPDATE 奖金单详细 SET 部门编号 = ?, 岗位编号 = ?, 主要岗位 = ?, 员工编号 = ?, "
                                                     "金额 = ?, 项目 = ?, 计算所得税 = ?, 全年分摊 = ? WHERE ID = ? AND "
                                                     "奖金单编号 = ?"));
        for (const LineDraft& l : changedLines) {
            // The values must follow the placeholders of the chosen statement: the spread, when
            // there is one, comes after the tax flag and before the id and the form number.
            SqlParams p{l.dept, l.post, l.main ? 1 : 0, l.staffNo, l.amount, item, flags.taxed};
            if (!flags.spread.isNull())
                p << flags.spread;
            p << l.id << number;
            if (update.exec(p) != 1)
                throw AppError(kLinesEditedElsewhereMessage);  // not a line of the form
        }
    }
    const FormTotals totals = StoreTotals(db, number);
    tx.commit();
    return totals;
}

// The whole form is compared, not just the line to be deleted, so a change made elsewhere to
// another line stops the deletion too. After deleting 7 from 4, 7, 9, the next call must pass 4
// and 9 as opened.
FormTotals DeleteLine(Database& db, const QString& number, const std::vector<StoredLine>& opened, qint64 lineId)
{
    Transaction tx(db);
    claimEditable(db, number);
    claimShownLines(db, number, opened);
    if (db.exec(QStringLiteral("DELETE FROM 奖金单详细 WHERE ID = ? AND 奖金单编号 = ?"), {lineId, number}) != 1)
        throw AppError(kLinesEditedElsewhereMessage);
    const FormTotals totals = StoreTotals(db, number);
    tx.commit();
    return totals;
}

// The inner joins leave out a line whose post or employee record is missing. The id as last sort
// key makes the order repeatable, which claimShownLines needs.
std::vector<StoredLine> LinesOf(Database& db, const QString& number)
{
    std::vector<StoredLine> out;
    db.forEach(QStringLiteral("SELECT d.ID, d.员工编号, d.岗位编号, d.部门编号, d.金额, p.岗位名称, d.主要岗位, e.姓名 "
                              "FROM 奖金单详细 d JOIN 岗位信息new p ON d.岗位编号 = p.岗位代号 "
                              "JOIN 员工档案 e ON d.员工编号 = e.工号 WHERE d.奖金单编号 = ? ORDER BY p.岗位代号, d.ID"),
               {number}, [&](const SqlRow& r) {
                   out.push_back({r.integer(u"ID"), r.text(u"部门编号"), r.text(u"岗位编号"), r.text(u"岗位名称"),
                                  r.text(u"员工编号"), r.text(u"姓名"), r.integer(u"主要岗位") == 1, r.number(u"金额")});
               });
    return out;
}

// Posts that have ended are left out in either case; withLeft adds only people who have left a
// post that still exists.
std::vector<Holder> HoldersOfDepartment(Database& db, const QString& dept, bool withLeft)
{
    std::vector<Holder> out;
    QString sql = QStringLiteral("SELECT p.岗位代号, p.岗位名称, h.主要岗位, h.离岗日期, e.工号, e.姓名 FROM 岗位员工new h "
                                 "JOIN 岗位信息new p ON h.岗位代号 = p.岗位代号 JOIN 员工档案 e ON h.员工代号 = e.工号 "
                                 "WHERE p.职能部门代号 = ? AND p.终止日期 IS NULL");
    if (!withLeft)
        sql += QStringLiteral(" AND h.离岗日期 IS NULL");
    // Sorting by length first puts post "9" before "10", which plain text order would reverse.
    // Within a post, present holders come before those who left.
    sql += QStringLiteral(" ORDER BY LENGTH(p.岗位代号), p.岗位代号, CASE WHEN h.离岗日期 IS NULL THEN 0 ELSE 1 END, e.工号");
    db.forEach(sql, {dept}, [&](const SqlRow& r) {
        out.push_back({r.text(u"岗位代号"), r.text(u"岗位名称"), r.integer(u"主要岗位") == 1, r.text(u"工号"), r.text(u"姓名"),
                       !r.isNull(u"离岗日期")});
    });
    return out;
}

// Tells the shared approval functions which tables and columns the bonus forms use. It is built on
// the first call and lives until the program ends, so the reference stays valid.
const ApprovalFlowTables& BonusFlow()
{
    static const ApprovalFlowTables flow = [] {
        ApprovalFlowTables f;
        f.pathTable = QStringLiteral("奖金单审批流程");
        f.pathKey = QStringLiteral("奖金单编号");
        f.pathStepNo = QStringLiteral("序");
        f.pathDept = QStringLiteral("部门");
        f.pathPost = QStringLiteral("岗位");
        f.stepTable = QStringLiteral("奖金单审批");
        f.stepItem = QStringLiteral("奖金单编号");
        f.stepNo = QStringLiteral("序");
        f.stepDept = QStringLiteral("部门");
        f.stepPost = QStringLiteral("岗位");
        f.agreed = QStringLiteral("审批结果");
        // Keeps returned steps from counting as open, in line with the test in openStepOf.
        f.openCondition = QStringLiteral("退回日期 IS NULL");
        return f;
    }();
    return flow;
}

const ApprovalReturnColumns& BonusReturnColumns()
{
    static const ApprovalReturnColumns columns;
    return columns;
}

void SubmitForm(Database& db, const QString& number, const std::vector<RouteStep>& route, const QDate& today)
{
    if (route.empty())
        throw AppError(kNoRouteMessage);
    Transaction tx(db);
    checkSubmittable(db, number);
    // Serves the first submission only. A returned form keeps its 提交日期 and would match nothing
    // here; it goes through ResubmitForm.
    if (db.exec(QStringLiteral("UPDATE 奖金单 SET 提交日期 = ? WHERE 编号 = ? AND 提交日期 IS NULL"), {today, number}) != 1)
        throw AppError(kFormChangedMessage);
    // Picks the department with the most lines, and on a tie the lowest code: three lines of
    // "0102" and two of "0101" give "0102", two of each give "0101". It is used only if the form
    // has no department yet.
    const QVariant linesDept =
        db.scalar(QStringLiteral("SELECT 部门编号 FROM 奖金单详细 WHERE 奖金单编号 = ? GROUP BY 部门编号 "
                                 "ORDER BY COUNT(*) DESC, 部门编号 LIMIT 1"),
                  {number});
    db.exec(QStringLiteral("UPDATE 奖金单 SET 制单部门 = ? WHERE 编号 = ? AND (制单部门 IS NULL OR 制单部门 = '')"),
            {linesDept, number});
    SqlStatement insert(db, QStringLiteral("INSERT INTO 奖金单审批流程 (奖金单编号, 序, 部门, 岗位) VALUES (?, ?, ?, ?)"));
    // Steps are numbered from 1 in the order of the route. They must be stored before the first
    // step is looked up below.
    for (size_t i = 0; i < route.size(); ++i)
        insert.exec({number, static_cast<int>(i + 1), route[i].dept, route[i].post});
    InsertApprovalStep(db, BonusFlow(), number, FirstStepOfItem(db, BonusFlow(), number, false, {}));
    tx.commit();
}

// The submission date and the stored route stay as they were; only the returned flag is cleared
// and the returned steps are opened again.
void ResubmitForm(Database& db, const QString& number)
{
    Transaction tx(db);
    checkSubmittable(db, number);
    if (db.exec(QStringLiteral("UPDATE 奖金单 SET 退回 = 0 WHERE 编号 = ? AND 退回 = 1 AND 审批日期 IS NULL"), {number}) != 1)
        throw AppError(kFormChangedMessage);
    // With no step reopened the form would count as under approval while waiting in nobody's
    // inbox, so the cleared flag must not be committed.
    if (ReopenReturnedSteps(db, BonusFlow(), BonusReturnColumns(), number) == 0)
        throw AppError(kFormChangedMessage);
    tx.commit();
}

// Uses the same test for an open step as openStepOf, so what is listed here can be acted on. The
// left join keeps a form listed even if its department record is missing.
std::vector<InboxForm> InboxOf(Database& db, const QString& dept, const QString& post)
{
    std::vector<InboxForm> out;
    db.forEach(QStringLiteral("SELECT s.奖金单编号, f.标题, f.制单部门, d.职能部门名称 FROM 奖金单审批 s "
                              "JOIN 奖金单 f ON s.奖金单编号 = f.编号 LEFT JOIN 职能部门new d ON f.制单部门 = d.职能部门编号 "
                              "WHERE s.部门 = ? AND s.岗位 = ? AND s.审批日期 IS NULL AND s.退回日期 IS NULL "
                              "ORDER BY f.制单部门, s.奖金单编号"),
               {dept, post}, [&](const SqlRow& r) {
                   out.push_back({r.text(u"奖金单编号"), r.text(u"标题"), r.text(u"制单部门"), r.text(u"职能部门名称")});
               });
    return out;
}

std::vector<TrailStep> TrailOf(Database& db, const QString& number)
{
    std::vector<TrailStep> out;
    for (const ApprovalTrailStep& s : ReadApprovalTrail(db, BonusFlow(), number, &BonusReturnColumns())) {
        TrailStep t;
        t.id = s.id;
        t.stepNo = s.stepNo;
        t.deptName = s.deptName;
        t.postName = s.postName;
        // An empty stored name counts as none here.
        t.person = s.approver.isEmpty() ? s.holderName : s.approver;
        t.opinion = s.opinion;
        t.reason = s.reason;
        t.decided = s.decidedOn;
        t.returned = s.returnedOn;
        t.result = s.agreed;
        out.push_back(t);
    }
    return out;
}

void AgreeForm(Database& db, const QString& number, const Approver& who, const QString& opinion, const QDate& today)
{
    Transaction tx(db);
    const OpenStepRow step = openStepFor(db, number, who);
    // Only an empty opinion is replaced; one made of blanks is stored as typed.
    const QString words = opinion.isEmpty() ? QStringLiteral("同意") : opinion;
    const int stepNo = StampApprovalStep(db, BonusFlow(), step.id, number, decisionOf(who, words, today, true));
    // On a route of two steps, the first agreement opens step 2 and leaves the form under
    // approval; the second finds no further step, and only then is the form itself approved.
    if (!AdvanceApproval(db, BonusFlow(), number, number, stepNo))
        finishApproval(db, number, today, 1);
    tx.commit();
}

void RefuseForm(Database& db, const QString& number, const Approver& who, const QString& opinion, const QDate& today)
{
    if (opinion.trimmed().isEmpty())
        throw AppError(kNoOpinionMessage);
    Transaction tx(db);
    const OpenStepRow step = openStepFor(db, number, who);
    StampApprovalStep(db, BonusFlow(), step.id, number, decisionOf(who, opinion, today, false));
    // A refusal at any step settles the whole form: the route is not advanced, and a refused form
    // is no longer editable.
    finishApproval(db, number, today, 0);
    tx.commit();
}

void ReturnForm(Database& db, const QString& number, const Approver& who, const QString& reason, const QDate& today)
{
    if (reason.trimmed().isEmpty())
        throw AppError(kNoReasonMessage);
    Transaction tx(db);
    const OpenStepRow step = openStepFor(db, number, who);
    ReturnApprovalStep(db, BonusFlow(), BonusReturnColumns(), step.id, number, decisionOf(who, reason, today, false));
    // 审批日期 stays empty, which is what makes the form Returned and editable again rather than
    // Refused.
    if (db.exec(QStringLiteral("UPDATE 奖金单 SET 退回 = 1 WHERE 编号 = ? AND 审批日期 IS NULL"), {number}) != 1)
        throw AppError(kStateChangedMessage);
    tx.commit();
}

namespace {

// The left joins keep a form whose item, budget department or account has no record. The text ends
// in a blank so that a WHERE can be appended directly, and formRowOf reads the columns by these
// names.
const QString kFormColumns = QStringLiteral(
    "SELECT f.ID, f.编号, f.标题, f.制单部门, f.制单人, f.日期, f.奖金项目, i.项目名称, f.总金额, f.总人数, f.预算, f.所在部门预算, "
    "f.预算部门, d.职能部门名称, f.预算科目, a.科目名称, f.提交日期, f.同意, f.审批日期, f.退回, f.说明, f.发放日期, f.计税方式 "
    "FROM 奖金单 f LEFT JOIN 工资项目 i ON f.奖金项目 = i.项目编号 LEFT JOIN 职能部门new d ON f.预算部门 = d.职能部门编号 "
    "LEFT JOIN 财务科目 a ON f.预算科目 = a.科目代号 ");

FormRow formRowOf(const SqlRow& r)
{
    FormRow f;
    f.id = r.integer(u"ID");
    f.number = r.text(u"编号");
    f.title = r.text(u"标题");
    f.dept = r.text(u"制单部门");
    f.author = r.text(u"制单人");
    f.date = r.date(u"日期");
    f.item = r.text(u"奖金项目");
    f.itemName = r.text(u"项目名称");
    f.total = r.number(u"总金额");
    f.count = r.integer(u"总人数");
    f.budget = r.integer(u"预算") == 1;
    f.employeeDepartment = r.integer(u"所在部门预算") == 1;
    f.budgetDept = r.text(u"预算部门");
    f.budgetDeptName = r.text(u"职能部门名称");
    f.budgetAccount = r.text(u"预算科目");
    f.accountName = r.text(u"科目名称");
    f.remarks = r.text(u"说明");
    f.taxMethod = r.text(u"计税方式");
    f.paid = r.date(u"发放日期");
    f.state = StateOfRow(r);
    return f;
}

} // namespace

std::vector<FormRow> FormsOfDepartment(Database& db, const std::optional<QString>& dept, FormFilter filter,
                                       const QDate& from, const QDate& to)
{
    static const QString inRange = QStringLiteral("(f.日期 >= ? AND f.日期 < ?)");
    QString where;
    switch (filter) {
    // The OR brings in every form not yet paid, whatever its date, so old unfinished forms stay in
    // view.
    case FormFilter::Default: where = inRange + QStringLiteral(" OR f.发放日期 IS NULL"); break;
    case FormFilter::NotSubmitted: where = inRange + QStringLiteral(" AND f.提交日期 IS NULL"); break;
    case FormFilter::UnderApproval: where = inRange + QStringLiteral(" AND f.提交日期 IS NOT NULL AND f.审批日期 IS NULL"); break;
    case FormFilter::Refused:
        where = inRange + QStringLiteral(" AND f.提交日期 IS NOT NULL AND f.审批日期 IS NOT NULL AND f.同意 = 0");
        break;
    case FormFilter::Unpaid:
        where = inRange +
                QStringLiteral(" AND f.提交日期 IS NOT NULL AND f.审批日期 IS NOT NULL AND f.同意 = 1 AND f.发放日期 IS NULL");
        break;
    case FormFilter::Paid:
        where = inRange +
                QStringLiteral(" AND f.提交日期 IS NOT NULL AND f.审批日期 IS NOT NULL AND f.同意 = 1 AND f.发放日期 IS NOT NULL");
        break;
    }
    std::vector<FormRow> out;
    SqlParams params;
    QString sql = kFormColumns + QStringLiteral("WHERE ");
    // Without a department the forms of all departments are listed. Its placeholder stands before
    // the dates, so its value must be added first.
    if (dept) {
        sql += QStringLiteral("f.制单部门 = ? AND ");
        params << *dept;
    }
    // The upper bound is the day after to, compared with <, so a date with a time on the last day
    // still counts: up to 31 January means before 1 February.
    params << from << to.addDays(1);
    // The brackets around the filter are needed because AND binds tighter than OR: without them
    // the Default filter would show unpaid forms of other departments.
    db.forEach(sql + u'(' + where + QStringLiteral(") ORDER BY f.ID"), params,
               [&](const SqlRow& r) { out.push_back(formRowOf(r)); });
    return out;
}

std::optional<FormRow> FormById(Database& db, qint64 id)
{
    const auto r = db.row(kFormColumns + QStringLiteral("WHERE f.ID = ?"), {id});
    return r ? std::optional<FormRow>(formRowOf(*r)) : std::nullopt;
}

std::optional<FormRow> FormByNumber(Database& db, const QString& number)
{
    const auto r = db.row(kFormColumns + QStringLiteral("WHERE f.编号 = ?"), {number});
    return r ? std::optional<FormRow>(formRowOf(*r)) : std::nullopt;
}

std::vector<std::pair<QString, QString>> BonusItems(Database& db)
{
    std::vector<std::pair<QString, QString>> out;
    db.forEach(QStringLiteral("SELECT i.项目编号, i.项目名称 FROM 工资项目 i JOIN 工资分类 c ON i.分类编号 = c.分类编号 "
                              "WHERE c.奖金类 = 1 ORDER BY i.项目编号"),
               {}, [&](const SqlRow& r) { out.emplace_back(r.text(u"项目编号"), r.text(u"项目名称")); });
    return out;
}

double UntaxedBonusAmount(Database& db, const QString& staffNo, const QString& payMonth)
{
    // The payslip's own reader, so the bonus condition lives in one place.
    const std::optional<PayMonth> month = PayMonth::FromText(payMonth);
    // An unreadable month is reported instead of being answered with 0, which would look like a
    // month without a bonus.
    if (!month)
        throw AppError(QStringLiteral("年月格式不正确：%1").arg(payMonth));
    return 获取奖金金额(db, staffNo, *month);
}

} // namespace Bonus
