/*
 * Stores employment contracts and carries them through approval, renewal and termination. A
 * contract's status is not stored but worked out from its dates and pass flag. Submission copies
 * the approval path into rows of the contract's own and opens the first step or steps; each
 * decision then stamps a step and either waits, opens the next one or ends the flow. Submission,
 * decisions, opinions and attachment changes lock the contract row before they check it. The
 * UPDATE conditions repeat the state they expect, so a stale screen gets an AppError instead of
 * writing over newer data.
 */
#include "contracts/Contracts.h"

#include "platform/Database.h"
#include "platform/Revision.h"

namespace {

const QString kNotPending = QStringLiteral("该合同已不在您的待审批列表中（已被审批、退回或结束），请刷新后再试！");
const QString kEarlierPending = QStringLiteral("在您前面审批人还没有完成审批，您暂时还不能审批");
const QString kOnlyInForce = QStringLiteral("只能续签履行中的合同，请查看合同状态！");
const QString kNumberTaken = QStringLiteral("已存在相同编号的劳动合同，请重新输入合同编号！");
const QString kAttachmentsLocked = QStringLiteral("合同已提交审批，不能再修改附件！");

// An invalid date becomes a null variant that still carries the date type, so an unset date is
// bound as NULL.
QVariant dateOrNull(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}

// A null and an empty string both become NULL; text made only of spaces is kept as it is.
QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

// Callers put the expected state in the WHERE clause, so a count of 0 means the row has moved on.
// The throw comes before any commit of the caller's transaction.
void requireOne(int changed, const QString& message)
{
    if (changed != 1)
        throw AppError(message);
}

// Locks the contract row for the rest of the transaction; nullopt when it is gone.
std::optional<SqlRow> lockContract(Database& db, qint64 id)
{
    // The lock helps only inside the caller's Transaction. Callers test the row returned here, not
    // one they read earlier, because another user may have changed it in between.
    return db.row(QStringLiteral("SELECT ID, 员工编号, 提交日期, 退回日期, 流转结束日期, 通过, 合同中止日期 "
                                 "FROM 员工合同信息 WHERE ID = ?") + db.forUpdate(),
                  {id});
}

} // namespace

// ---------------------------------------------------------------- status

ContractState ContractStateOf(const SqlRow& row)
{
    // The values are positional, so their order has to match the members that ContractStatus
    // reads. The row must hold all five columns.
    return {row.value(u"提交日期"), row.value(u"退回日期"), row.value(u"流转结束日期"), row.value(u"通过"),
            row.value(u"合同中止日期")};
}

// The order of the tests decides the result. A contract with both a submission and a return date
// is returned; once ResubmitContract clears the return date, the same contract is in approval
// again. A termination date matters only for a contract that passed, and it counts whatever its
// day, since no current date is passed in.
QString ContractStatus(const ContractState& s)
{
    if (s.submitted.isNull())
        return kStatusNotSubmitted;
    if (!s.returned.isNull())
        return kStatusReturned;
    if (s.flowEnded.isNull())
        return kStatusInApproval;
    // The flow has ended by this point, so the pass flag holds a final result.
    if (IntegerOf(s.passed) != 0)
        return s.terminated.isNull() ? kStatusInForce : kStatusEnded;
    return kStatusRefused;
}

// ---------------------------------------------------------------- rows

Contract ContractOf(const SqlRow& row)
{
    // Needs a row with all contract columns, as SELECT * or c.* gives, because terms, state and
    // reasons are read from it by name.
    Contract c;
    c.id = row.integer(u"ID");
    c.fields.contractNo = row.text(u"合同编号");
    c.fields.staffNo = row.text(u"员工编号");
    c.fields.start = row.date(u"合同起始日期");
    c.fields.end = row.date(u"合同终止日期");
    c.fields.probationStart = row.date(u"试用期起始日期");
    c.fields.probationEnd = row.date(u"试用期结束日期");
    c.fields.signed_ = row.date(u"合同签订日期");
    c.fields.type = row.text(u"劳动合同类型");
    c.fields.clauses = row.text(u"主要条款");
    c.state = ContractStateOf(row);
    c.returnReason = row.text(u"退回原因");
    c.endReason = row.text(u"中止原因");
    c.archiveNo = row.text(u"存档合同编号");
    return c;
}

// Sorted by start date, with the ID to keep contracts of the same start in a fixed order. An
// employee without contracts gives an empty list.
std::vector<Contract> LoadContracts(Database& db, const QString& staffNo)
{
    std::vector<Contract> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT * FROM 员工合同信息 WHERE 员工编号 = ? ORDER BY 合同起始日期, ID"),
                                   {staffNo}))
        out.push_back(ContractOf(r));
    return out;
}

std::optional<Contract> LoadContract(Database& db, qint64 id)
{
    const auto r = db.row(QStringLiteral("SELECT * FROM 员工合同信息 WHERE ID = ?"), {id});
    if (!r)
        return std::nullopt;
    return ContractOf(*r);
}

// The count gives an early answer for a number in use, and the insert's own error covers a number
// taken since. The insert names no submission date, so the contract still has to be submitted or
// approved automatically.
qint64 AddContract(Database& db, const ContractFields& f, const QString& operatorNo, const QDateTime& now)
{
    Transaction t(db);
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 员工合同信息 WHERE 合同编号 = ?"), {f.contractNo}).toInt() > 0)
        throw AppError(kNumberTaken);
    qint64 id = 0;
    try {
        id = db.insert(QStringLiteral("INSERT INTO 员工合同信息 (合同编号, 员工编号, 合同起始日期, 合同终止日期, 试用期起始日期, "
                                      "试用期结束日期, 合同签订日期, 劳动合同类型, 主要条款, Updatedate, CzyDH) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {f.contractNo, f.staffNo, f.start, f.end, dateOrNull(f.probationStart),
                        dateOrNull(f.probationEnd), f.signed_, f.type, textOrNull(f.clauses), now, operatorNo});
    } catch (const DbError& e) {
        // Another user can insert the same number after the count above. Only that violation
        // becomes the friendly message; other database errors go on unchanged.
        if (e.isUniqueViolation())
            throw AppError(kNumberTaken);
        throw;
    }
    t.commit();
    return id;
}

void UpdateContract(Database& db, const Contract& opened, const ContractFields& f, const QString& operatorNo,
                    const QDateTime& now)
{
    // By the loaded contract's key and employee, only while its terms may still change and are still those
    // the screen opened.
    const QString editable = QStringLiteral("ID = ? AND 员工编号 = ? AND (提交日期 IS NULL OR 退回日期 IS NOT NULL)");
    const ContractFields& was = opened.fields;
    Transaction t(db);
    // A shown column passes the new value together with the one the screen opened, a stamp column
    // only the new value. The contract number is not in the list, so a different f.contractNo is
    // not written.
    const int n = UpdateShownRow(db, QStringLiteral("员工合同信息"),
                                 {SavedColumn::shown(QStringLiteral("合同起始日期"), f.start, was.start),
                                  SavedColumn::shown(QStringLiteral("合同终止日期"), f.end, was.end),
                                  SavedColumn::shown(QStringLiteral("试用期起始日期"), dateOrNull(f.probationStart), was.probationStart),
                                  SavedColumn::shown(QStringLiteral("试用期结束日期"), dateOrNull(f.probationEnd), was.probationEnd),
                                  SavedColumn::shown(QStringLiteral("合同签订日期"), f.signed_, was.signed_),
                                  SavedColumn::shown(QStringLiteral("劳动合同类型"), f.type, was.type),
                                  SavedColumn::shown(QStringLiteral("主要条款"), textOrNull(f.clauses), was.clauses),
                                  SavedColumn::stamp(QStringLiteral("Updatedate"), now),
                                  SavedColumn::stamp(QStringLiteral("CzyDH"), operatorNo)},
                                 editable, {opened.id, f.staffNo});
    // No matching row means the contract was submitted, removed or edited since it was opened.
    // Leaving here skips the commit.
    if (n != 1)
        throw AppError(kContractChangedMessage);
    t.commit();
}

// ---------------------------------------------------------------- submission

bool HasContractInForce(Database& db, const QString& staffNo, const QDate& today)
{
    // In force means the flow has ended, the contract passed, and it has no termination date or
    // one after today. With today at 10 May, a termination on 10 May no longer counts while one on
    // 11 May still does. The agreed end date plays no part.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 员工合同信息 WHERE 员工编号 = ? AND 流转结束日期 IS NOT NULL "
                                    "AND 通过 = 1 AND (合同中止日期 IS NULL OR 合同中止日期 > ?)"),
                     {staffNo, today})
               .toInt() > 0;
}

// Finds the path through the table linking paths to employee categories. If a category has several
// paths, the one with the lowest setting ID wins. nullopt means no path is linked; a path without
// steps is returned with an empty list, which SubmitContract refuses.
std::optional<ContractPath> ContractPathOfCategory(Database& db, const QString& categoryName)
{
    const auto head = db.row(
        QStringLiteral("SELECT s.审批路径代号, s.单级流转 FROM 员工合同信息审批路径设置 s "
                       "INNER JOIN 员工合同信息审批路径对应员工类别 l ON s.审批路径代号 = l.审批路径代号 "
                       "INNER JOIN 员工类别 c ON l.员工类别代号 = c.类别编号 WHERE c.类别名称 = ? ORDER BY s.ID") +
            db.limit(1),
        {categoryName});
    if (!head)
        return std::nullopt;
    ContractPath path;
    path.code = head->text(u"审批路径代号");
    path.singleLevel = head->integer(u"单级流转") != 0;
    // SubmitContract takes the front step as the first to ask, so the steps must come sorted by
    // number.
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 审批环节序号, 部门代号, 岗位代号 FROM 员工合同信息审批路径 "
                                                  "WHERE 审批路径代号 = ? ORDER BY 审批环节序号, ID"),
                                   {path.code}))
        path.steps.push_back({static_cast<int>(r.integer(u"审批环节序号")), r.text(u"部门代号"), r.text(u"岗位代号")});
    return path;
}

// Freezes the path for this contract, so later changes to the path settings do not affect a
// running approval. With steps 1, 2 and 3, a single-level path gives three path rows and three
// open steps, all numbered 0. A multi-level path gives path rows 1, 2 and 3 but opens only step 1.
void SubmitContract(Database& db, qint64 id, const ContractPath& path, const QDate& today)
{
    if (path.steps.empty())
        throw AppError(QStringLiteral("还未设置审批环节。"));
    Transaction t(db);
    const auto c = lockContract(db, id);
    // A returned contract keeps its submission date and is refused here too; it goes through
    // ResubmitContract.
    if (!c || !c->isNull(u"提交日期"))
        throw AppError(kContractChangedMessage);
    // A snapshot left by an earlier attempt is replaced, never doubled.
    db.exec(QStringLiteral("DELETE FROM 员工合同审批情况 WHERE 合同ID = ?"), {id});
    db.exec(QStringLiteral("DELETE FROM 员工合同审批路径 WHERE 合同ID = ?"), {id});
    SqlStatement snap(db, QStringLiteral("INSERT INTO 员工合同审批路径 (合同ID, 序, 部门, 岗位) VALUES (?, ?, ?, ?)"));
    SqlStatement step(db, QStringLiteral("INSERT INTO 员工合同审批情况 (合同ID, 环节序号, 部门代号, 岗位代号) VALUES (?, ?, ?, ?)"));
    // The number 0 marks a single-level flow: AgreeContract and RefuseContract later choose their
    // handling by it. Steps of a multi-level path therefore need numbers other than 0.
    for (const ContractPath::Step& s : path.steps)
        snap.exec({id, path.singleLevel ? 0 : s.number, s.dept, s.post});
    if (path.singleLevel) {
        for (const ContractPath::Step& s : path.steps)
            step.exec({id, 0, s.dept, s.post});
    } else {
        // Only the first step gets a record now; moveMultiLevel adds the later ones as the
        // approvals arrive.
        const ContractPath::Step& first = path.steps.front();
        step.exec({id, first.number, first.dept, first.post});
    }
    requireOne(db.exec(QStringLiteral("UPDATE 员工合同信息 SET 提交日期 = ? WHERE ID = ? AND 提交日期 IS NULL"), {today, id}),
               kContractChangedMessage);
    t.commit();
}

// Starts the approval again on the same path rows and step records. If steps 1 and 2 of three had
// been reached, both are pending again, and step 1 must decide before step 2. Opinions and the old
// 同意 values stay until a new decision overwrites them.
void ResubmitContract(Database& db, qint64 id, const QDate& today)
{
    Transaction t(db);
    requireOne(db.exec(QStringLiteral("UPDATE 员工合同信息 SET 提交日期 = ?, 退回日期 = NULL WHERE ID = ? "
                                      "AND 退回日期 IS NOT NULL AND 流转结束日期 IS NULL"),
                       {today, id}),
               kContractChangedMessage);
    // A step counts as pending when its 审批日期 is NULL, so clearing that date is what reopens it.
    db.exec(QStringLiteral("UPDATE 员工合同审批情况 SET 审批日期 = NULL, 审批人 = NULL WHERE 合同ID = ?"), {id});
    t.commit();
}

// Submits and passes the contract in one statement without creating step records. Only a contract
// that was never submitted qualifies.
void AutoApproveContract(Database& db, qint64 id, const QString& operatorNo, const QDate& today, const QDateTime& now)
{
    requireOne(db.exec(QStringLiteral("UPDATE 员工合同信息 SET 提交日期 = ?, 流转结束日期 = ?, 通过 = 1, CzyDH = ?, "
                                      "Updatedate = ? WHERE ID = ? AND 提交日期 IS NULL"),
                       {today, now, operatorNo, now, id}),
               kContractChangedMessage);
}

QString StampText(const QDateTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

std::vector<ApprovalStep> LoadApprovalSteps(Database& db, qint64 id)
{
    std::vector<ApprovalStep> out;
    // The inner joins leave out a step whose post or department code is not in those tables. The
    // left join keeps a step whose post has no employee on file.
    for (const SqlRow& r : db.rows(
             QStringLiteral("SELECT a.环节序号, a.部门代号, a.岗位代号, a.审批内容, a.同意, a.审批日期, a.审批人, "
                            "p.岗位名称, d.职能部门名称, e.姓名 FROM 员工合同审批情况 a "
                            "INNER JOIN 岗位信息new p ON a.岗位代号 = p.岗位代号 "
                            "INNER JOIN 职能部门new d ON a.部门代号 = d.职能部门编号 "
                            "LEFT JOIN 员工档案 e ON p.工号 = e.工号 WHERE a.合同ID = ? ORDER BY a.环节序号, a.ID"),
             {id})) {
        ApprovalStep s;
        s.number = static_cast<int>(r.integer(u"环节序号"));
        s.dept = r.text(u"部门代号");
        s.deptName = r.text(u"职能部门名称");
        s.post = r.text(u"岗位代号");
        s.postName = r.text(u"岗位名称");
        // A decided step shows the name stamped with the decision, even if the post has changed
        // hands since. An undecided one shows the post's present holder.
        s.approver = r.isNull(u"审批人") ? r.text(u"姓名") : r.text(u"审批人");
        s.decidedAt = r.dateTime(u"审批日期");
        s.opinion = r.text(u"审批内容");
        // Read this only together with decidedAt: after a resubmission, a pending step still holds
        // the answer of the earlier round.
        s.agreed = r.integer(u"同意") != 0;
        out.push_back(s);
    }
    return out;
}

// ---------------------------------------------------------------- in-box

std::vector<PendingContract> LoadPendingContracts(Database& db, const QString& dept, const QString& post)
{
    // DISTINCT folds several pending steps of one post into one entry. The list can hold contracts
    // where an earlier step is still open; MayDecide reports those as Blocked.
    std::vector<PendingContract> out;
    for (const SqlRow& r : db.rows(
             QStringLiteral("SELECT DISTINCT c.ID, c.合同编号, e.姓名 FROM 员工合同审批情况 a "
                            "INNER JOIN 员工合同信息 c ON a.合同ID = c.ID INNER JOIN 员工档案 e ON c.员工编号 = e.工号 "
                            "WHERE a.部门代号 = ? AND a.岗位代号 = ? AND a.审批日期 IS NULL AND c.退回日期 IS NULL "
                            "ORDER BY c.ID"),
             {dept, post}))
        out.push_back({r.integer(u"ID"), r.text(u"合同编号"), r.text(u"姓名")});
    return out;
}

std::optional<ContractForApproval> LoadContractForApproval(Database& db, qint64 id)
{
    // Left joins keep the contract even when its employee, post or department is not found. The
    // department is that of the employee, not of the approver.
    const auto r = db.row(QStringLiteral("SELECT c.*, e.姓名, e.员工类别, d.职能部门名称 FROM 员工合同信息 c "
                                         "LEFT JOIN 员工档案 e ON c.员工编号 = e.工号 "
                                         "LEFT JOIN 岗位信息new p ON e.岗位编号 = p.岗位代号 "
                                         "LEFT JOIN 职能部门new d ON p.职能部门代号 = d.职能部门编号 WHERE c.ID = ?"),
                          {id});
    if (!r)
        return std::nullopt;
    return ContractForApproval{ContractOf(*r), r->text(u"姓名"), r->text(u"员工类别"), r->text(u"职能部门名称")};
}

namespace {

// The post's pending step to decide: the lowest one, so a post named twice decides step by step.
std::optional<SqlRow> pendingStepOf(Database& db, qint64 id, const QString& dept, const QString& post)
{
    return db.row(QStringLiteral("SELECT ID, 环节序号 FROM 员工合同审批情况 WHERE 合同ID = ? AND 部门代号 = ? AND 岗位代号 = ? "
                                 "AND 审批日期 IS NULL ORDER BY 环节序号, ID") +
                      db.limit(1),
                  {id, dept, post});
}

int pendingBefore(Database& db, qint64 id, int number)
{
    // Counts strictly lower numbers, so steps sharing a number do not block each other.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 员工合同审批情况 WHERE 合同ID = ? AND 环节序号 < ? AND 审批日期 IS NULL"),
                     {id, number})
        .toInt();
}

} // namespace

// Answers for the screen without taking a lock, so the answer may be out of date by the time a
// button is clicked. stepToDecide therefore repeats the checks under the lock; keep the two in
// line.
DecideState MayDecide(Database& db, qint64 id, const QString& dept, const QString& post)
{
    const auto c = db.row(QStringLiteral("SELECT 退回日期, 流转结束日期 FROM 员工合同信息 WHERE ID = ?"), {id});
    if (!c || !c->isNull(u"退回日期") || !c->isNull(u"流转结束日期"))
        return DecideState::NotPending;
    const auto step = pendingStepOf(db, id, dept, post);
    if (!step)
        return DecideState::NotPending;
    const int n = static_cast<int>(step->integer(u"环节序号"));
    // Steps numbered 0 are asked together and wait for nobody. In a multi-level flow resubmitted
    // with steps 1 and 2 open, the post of step 2 gets Blocked until step 1 is stamped.
    if (n != 0 && pendingBefore(db, id, n) > 0)
        return DecideState::Blocked;
    return DecideState::Now;
}

QString OpinionOfPost(Database& db, qint64 id, const QString& dept, const QString& post)
{
    // Pending steps sort before decided ones. A post that decided step 1 and now has step 3 open
    // gets the text of step 3; once nothing is pending, it gets that of its lowest decided step.
    return TextOf(db.scalar(QStringLiteral("SELECT 审批内容 FROM 员工合同审批情况 WHERE 合同ID = ? AND 部门代号 = ? AND 岗位代号 = ? "
                                           "ORDER BY CASE WHEN 审批日期 IS NULL THEN 0 ELSE 1 END, 环节序号, ID") +
                                db.limit(1),
                            {id, dept, post}));
}

void SaveOpinion(Database& db, qint64 id, const QString& dept, const QString& post, const QString& opinion,
                 const QString& opened)
{
    Transaction t(db);
    // Under the contract's lock, as the deciders take it: only over the opinion the screen showed.
    if (!lockContract(db, id))
        throw AppError(kNotPending);
    if (OpinionOfPost(db, id, dept, post) != opened)
        throw AppError(kOpinionChangedMessage);
    // Writes to all pending steps of the post on this contract. More than one row may change, so
    // only a count of 0 is an error, and decided steps keep their text.
    const int n = db.exec(QStringLiteral("UPDATE 员工合同审批情况 SET 审批内容 = ? WHERE 合同ID = ? AND 部门代号 = ? "
                                         "AND 岗位代号 = ? AND 审批日期 IS NULL"),
                          {opinion, id, dept, post});
    if (n == 0)
        throw AppError(kNotPending);
    t.commit();
}

namespace {

// Locks the contract, checks it is in approval and the post may decide now; returns the step to stamp.
SqlRow stepToDecide(Database& db, qint64 id, const Approver& who)
{
    // The lock has to be held until the stamp is written, so callers open their Transaction before
    // calling. Two approvers of one contract then decide one after the other, and the second sees
    // the first one's result.
    const auto c = lockContract(db, id);
    if (!c || !c->isNull(u"退回日期") || !c->isNull(u"流转结束日期") || c->isNull(u"提交日期"))
        throw AppError(kNotPending);
    const auto step = pendingStepOf(db, id, who.dept, who.post);
    if (!step)
        throw AppError(kNotPending);
    const int n = static_cast<int>(step->integer(u"环节序号"));
    if (n != 0 && pendingBefore(db, id, n) > 0)
        throw AppError(kEarlierPending);
    return *step;
}

// Sets the date that closes the step, along with the answer and the approver's name. The opinion
// passed in replaces any text stored earlier by SaveOpinion.
void stamp(Database& db, const SqlRow& step, const Approver& who, const QString& opinion, bool agree, const QDateTime& now)
{
    requireOne(db.exec(QStringLiteral("UPDATE 员工合同审批情况 SET 审批内容 = ?, 审批日期 = ?, 同意 = ?, 审批人 = ? "
                                      "WHERE ID = ? AND 审批日期 IS NULL"),
                       {opinion, now, agree ? 1 : 0, who.name, step.integer(u"ID")}),
               kNotPending);
}

// Writes the result and the end date together, because ContractStatus trusts the pass flag once
// the end date is set. A flow that has already ended is left alone and raises an error.
void endFlow(Database& db, qint64 id, bool passed, const QDateTime& now)
{
    requireOne(db.exec(QStringLiteral("UPDATE 员工合同信息 SET 通过 = ?, 流转结束日期 = ? WHERE ID = ? AND 流转结束日期 IS NULL"),
                       {passed ? 1 : 0, now, id}),
               kContractChangedMessage);
}

// 单级流转处理: the flow ends when no step is pending; passed when none was refused.
void closeSingleLevel(Database& db, qint64 id, const QDateTime& now)
{
    // Runs after the caller's own stamp, so that step no longer counts as pending. With three
    // posts, two agreeing and one refusing, the first two calls return here; the third finds
    // nothing pending and one refusal, and ends the flow as not passed.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 员工合同审批情况 WHERE 合同ID = ? AND 审批日期 IS NULL"), {id}).toInt() != 0)
        return;
    const int refused =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM 员工合同审批情况 WHERE 合同ID = ? AND 同意 = 0"), {id}).toInt();
    endFlow(db, id, refused == 0, now);
}

// 多级流转处理: after step `agreed`, the next path step is asked, or the flow ends passed.
void moveMultiLevel(Database& db, qint64 id, int agreed, const QDateTime& now)
{
    // Looks for the next higher number, so gaps are fine: with steps 10, 20 and 30, agreeing to 10
    // leads to 20, and agreeing to 30 finds nothing and ends the flow as passed. The path comes
    // from the contract's own rows, not from the current settings.
    const auto next = db.row(QStringLiteral("SELECT 序, 部门, 岗位 FROM 员工合同审批路径 WHERE 合同ID = ? AND 序 > ? ORDER BY 序, ID") +
                                 db.limit(1),
                             {id, agreed});
    if (!next) {
        endFlow(db, id, true, now);
        return;
    }
    const int s = static_cast<int>(next->integer(u"序"));
    // Steps reached before a return are asked again through their own records.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 员工合同审批情况 WHERE 合同ID = ? AND 环节序号 >= ?"), {id, s}).toInt() > 0)
        return;
    db.exec(QStringLiteral("INSERT INTO 员工合同审批情况 (合同ID, 环节序号, 部门代号, 岗位代号) VALUES (?, ?, ?, ?)"),
            {id, s, next->text(u"部门"), next->text(u"岗位")});
}

} // namespace

// Checking, stamping and moving the flow share one transaction, so a step is not left stamped
// without its follow-up.
void AgreeContract(Database& db, qint64 id, const Approver& who, const QString& opinion, const QDateTime& now)
{
    Transaction t(db);
    const SqlRow step = stepToDecide(db, id, who);
    stamp(db, step, who, opinion, true, now);
    const int n = static_cast<int>(step.integer(u"环节序号"));
    if (n == 0)
        closeSingleLevel(db, id, now);
    else
        moveMultiLevel(db, id, n, now);
    t.commit();
}

void RefuseContract(Database& db, qint64 id, const Approver& who, const QString& opinion, const QDateTime& now)
{
    Transaction t(db);
    const SqlRow step = stepToDecide(db, id, who);
    stamp(db, step, who, opinion, false, now);
    // A refusal in a single-level flow still waits for the other posts to answer. In a multi-level
    // flow it ends the approval at once, and later steps are not asked.
    if (step.integer(u"环节序号") == 0)
        closeSingleLevel(db, id, now);
    else
        endFlow(db, id, false, now);
    t.commit();
}

void ReturnContract(Database& db, qint64 id, const Approver& who, const QString& reason, const QDateTime& now)
{
    Transaction t(db);
    // Called for its lock and checks only. The step is not stamped, since a return is no decision
    // on it; the reason goes on the contract itself.
    stepToDecide(db, id, who);
    requireOne(db.exec(QStringLiteral("UPDATE 员工合同信息 SET 退回日期 = ?, 退回原因 = ? WHERE ID = ? AND 退回日期 IS NULL "
                                      "AND 流转结束日期 IS NULL"),
                       {now, reason, id}),
               kNotPending);
    t.commit();
}

// ---------------------------------------------------------------- renewal and termination

RenewalTerm RenewalTermOf(const QDate& oldStart, const QDate& oldEnd)
{
    // The new term begins the day after the old one ends: an old end of 2023-12-31 gives a start
    // of 2024-01-01.
    return {oldEnd.addDays(1), oldEnd.addDays(oldStart.daysTo(oldEnd))};
}

QString ProposedContractNo(const QDateTime& now)
{
    // A time of 2024-03-05 14:07:09 gives 20240305140709. Two calls in the same second give the
    // same number, which the checks on saving then refuse.
    return now.toString(QStringLiteral("yyyyMMddHHmmss"));
}

// Ends the old contract, inserts its successor and copies the attachments in one transaction, so a
// failure does not leave the employee with the old contract closed and no new one. The new
// contract has no approval yet and must go through it separately.
qint64 RenewContract(Database& db, qint64 id, const QString& staffNo, const QString& newNo, const QDate& today)
{
    const QString taken = QStringLiteral("【") + newNo + QStringLiteral("】合同编号已经存在，请重新输入！");
    Transaction t(db);
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 员工合同信息 WHERE 合同编号 = ?"), {newNo}).toInt() > 0)
        throw AppError(taken);
    // Locks the old contract while testing that it belongs to the employee, has passed and is not
    // terminated. Its values are read here, before the update below closes it.
    const auto old = db.row(QStringLiteral("SELECT * FROM 员工合同信息 WHERE ID = ? AND 员工编号 = ? AND 合同中止日期 IS NULL "
                                           "AND 提交日期 IS NOT NULL AND 通过 = 1") +
                                db.forUpdate(),
                            {id, staffNo});
    if (!old)
        throw AppError(kOnlyInForce);
    // The old contract is closed as of today, not as of its agreed end date.
    requireOne(db.exec(QStringLiteral("UPDATE 员工合同信息 SET 合同中止日期 = ?, 中止原因 = ? WHERE ID = ? AND 合同中止日期 IS NULL"),
                       {today, QStringLiteral("合同续签"), id}),
               kContractChangedMessage);
    const RenewalTerm term = RenewalTermOf(old->date(u"合同起始日期"), old->date(u"合同终止日期"));
    qint64 newId = 0;
    try {
        // The clauses, type, archive number, signing date and probation dates carry over; only the
        // number and the term are new.
        newId = db.insert(QStringLiteral("INSERT INTO 员工合同信息 (合同编号, 员工编号, 存档合同编号, 主要条款, 劳动合同类型, "
                                         "合同签订日期, 试用期起始日期, 试用期结束日期, 合同起始日期, 合同终止日期) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          {newNo, staffNo, old->text(u"存档合同编号"), old->text(u"主要条款"), old->text(u"劳动合同类型"),
                           old->value(u"合同签订日期"), dateOrNull(old->date(u"试用期起始日期")),
                           dateOrNull(old->date(u"试用期结束日期")), term.start, term.end});
    } catch (const DbError& e) {
        // Covers a number taken after the count at the top. The throw also skips the commit, so
        // the closing of the old contract is not kept.
        if (e.isUniqueViolation())
            throw AppError(taken);
        throw;
    }
    // Copied on the server: the contents never pass through the workstation.
    db.exec(QStringLiteral("INSERT INTO 员工合同信息附件 (合同ID, 名称, 附件, 类别) "
                           "SELECT ?, 名称, 附件, 类别 FROM 员工合同信息附件 WHERE 合同ID = ? ORDER BY ID"),
            {newId, id});
    t.commit();
    return newId;
}

void TerminateContract(Database& db, qint64 id, const QString& staffNo, const QDate& date, const QString& reason)
{
    // The conditions and the change are one statement, so no separate lock is needed. The date may
    // lie ahead: HasContractInForce goes on counting the contract until that day.
    requireOne(db.exec(QStringLiteral("UPDATE 员工合同信息 SET 合同中止日期 = ?, 中止原因 = ? WHERE ID = ? AND 员工编号 = ? "
                                      "AND 流转结束日期 IS NOT NULL AND 通过 = 1 AND 合同中止日期 IS NULL"),
                       {date, reason, id, staffNo}),
               QStringLiteral("只能解除履行中的合同，请查看合同状态！"));
}

// ---------------------------------------------------------------- attachments

std::vector<Attachment> LoadAttachments(Database& db, qint64 contractId)
{
    std::vector<Attachment> out;
    // The content column is left out to keep the list light; AttachmentContent fetches it for a
    // single attachment.
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ID, 名称, 类别 FROM 员工合同信息附件 WHERE 合同ID = ? ORDER BY ID"),
                                   {contractId}))
        out.push_back({r.integer(u"ID"), r.text(u"名称"), r.text(u"类别")});
    return out;
}

namespace {

void requireAttachmentsOpen(Database& db, qint64 contractId)
{
    // SubmitContract takes the same lock, so a contract cannot be submitted between this check and
    // the caller's change.
    const auto c = lockContract(db, contractId);
    if (!c)
        throw AppError(kContractChangedMessage);
    // Attachments may change before submission and after a return. They stay closed during
    // approval and also after the flow has ended, because the submission date remains set.
    if (!c->isNull(u"提交日期") && c->isNull(u"退回日期"))
        throw AppError(kAttachmentsLocked);
}

} // namespace

qint64 AddAttachment(Database& db, qint64 contractId, const QString& name, const QByteArray& content, const QString& kind)
{
    Transaction t(db);
    requireAttachmentsOpen(db, contractId);
    const qint64 id = db.insert(QStringLiteral("INSERT INTO 员工合同信息附件 (合同ID, 名称, 附件, 类别) VALUES (?, ?, ?, ?)"),
                                {contractId, name, content, kind});
    t.commit();
    return id;
}

void DeleteAttachment(Database& db, qint64 contractId, qint64 attachmentId)
{
    Transaction t(db);
    requireAttachmentsOpen(db, contractId);
    // The contract ID is part of the condition because only that contract was locked and checked.
    // An attachment that is already gone deletes nothing and raises no error.
    db.exec(QStringLiteral("DELETE FROM 员工合同信息附件 WHERE ID = ? AND 合同ID = ?"), {attachmentId, contractId});
    t.commit();
}

// nullopt means the attachment row is gone, which lets the caller tell that apart from a row
// without content.
std::optional<QVariant> AttachmentContent(Database& db, qint64 attachmentId)
{
    const auto r = db.row(QStringLiteral("SELECT 附件 FROM 员工合同信息附件 WHERE ID = ?"), {attachmentId});
    if (!r)
        return std::nullopt;
    return r->value(u"附件");
}
