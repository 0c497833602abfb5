// Decisions on approval steps and their effects, each one transaction.
#include "approvals/HrApprovals.h"

#include "attendance/DayHolders.h"
#include "organisation/OrgCommon.h"
#include "organisation/PostHoldings.h"
#include "platform/Database.h"
#include "shell/Login.h"
#include "staff/record_catalogue.h"
#include "staff/record_saves.h"

#include <algorithm>
#include <cmath>

namespace HrApproval {

namespace {

// The UPDATE statements carry the expected state in their WHERE clause, so a count of 0 means that
// the row was decided, returned or removed in the meantime. Throwing here leaves the caller's
// transaction uncommitted.
void requireOneRow(int changed, const QString& message = kStateChangedMessage)
{
    if (changed != 1)
        throw AppError(message);
}

// Stamps the step as decided, provided it is still open and names the approver's post; returns its 序号.
int stampStep(Database& db, const StepRef& step, const Approver& approver, const QVariant& opinion, bool agreed)
{
    return StampApprovalStep(db, TablesOf(step.flow), step.stepId, step.itemId,
                             {approver.deptCode, approver.postCode, approver.name, opinion, approver.today(), agreed});
}

// A flow's fixed statements: on its items (员工档案 for regularisations, 员工档案Temp for the staged
// flows) and on its step table.
struct FlowStatements {
    // Each statement binds its values by position, and that order must be the same in all three
    // flows: finishItem takes date, result and item ID; returnStep takes date, reason, step ID,
    // item ID, department and post.
    QString itemPost;
    QString finishItem;
    QString returnItem;
    QString stepNo;
    QString returnStep;
};

// Hires and record changes share the item table 员工档案Temp and differ in their step tables, while
// regularisations work on the employee's own row. The conditions on 审批日期 and 退回 make a second
// decision or a second return match no row.
const FlowStatements& statementsOf(ApprovalFlow flow)
{
    static const FlowStatements hire{
        QStringLiteral("SELECT 岗位编号 FROM 员工档案Temp WHERE ID = ?"),
        QStringLiteral("UPDATE 员工档案Temp SET 审批日期 = ?, 审批结果 = ? WHERE ID = ? AND 审批日期 IS NULL"),
        QStringLiteral("UPDATE 员工档案Temp SET 退回管理处 = 1 WHERE ID = ? AND 审批日期 IS NULL"),
        QStringLiteral("SELECT 序号 FROM 员工录用审批 WHERE ID = ?"),
        QStringLiteral("UPDATE 员工录用审批 SET 退回 = 1, 退回日期 = ?, 退回原因 = ? WHERE ID = ? AND TempID = ? "
                       "AND 部门 = ? AND 岗位 = ? AND 审批日期 IS NULL AND 退回 = 0")};
    static const FlowStatements recordChange{
        QStringLiteral("SELECT 岗位编号 FROM 员工档案Temp WHERE ID = ?"),
        QStringLiteral("UPDATE 员工档案Temp SET 审批日期 = ?, 审批结果 = ? WHERE ID = ? AND 审批日期 IS NULL"),
        QStringLiteral("UPDATE 员工档案Temp SET 退回管理处 = 1 WHERE ID = ? AND 审批日期 IS NULL"),
        QStringLiteral("SELECT 序号 FROM 员工档案信息修改审批 WHERE ID = ?"),
        QStringLiteral("UPDATE 员工档案信息修改审批 SET 退回 = 1, 退回日期 = ?, 退回原因 = ? WHERE ID = ? AND TempID = ? "
                       "AND 部门 = ? AND 岗位 = ? AND 审批日期 IS NULL AND 退回 = 0")};
    static const FlowStatements regularisation{
        QStringLiteral("SELECT 岗位编号 FROM 员工档案 WHERE ID = ?"),
        QStringLiteral("UPDATE 员工档案 SET 审批日期 = ?, 审批结果 = ? WHERE ID = ? AND 审批日期 IS NULL"),
        QStringLiteral("UPDATE 员工档案 SET 退回管理处 = 1 WHERE ID = ? AND 审批日期 IS NULL"),
        QStringLiteral("SELECT 序号 FROM 员工转正审批 WHERE ID = ?"),
        QStringLiteral("UPDATE 员工转正审批 SET 退回 = 1, 退回日期 = ?, 退回原因 = ? WHERE ID = ? AND TempID = ? "
                       "AND 部门 = ? AND 岗位 = ? AND 审批日期 IS NULL AND 退回 = 0")};
    switch (flow) {
    case ApprovalFlow::Hire: return hire;
    case ApprovalFlow::RecordChange: return recordChange;
    case ApprovalFlow::Regularisation: break;
    }
    return regularisation;
}

// The item's post as stored now: the staged row's proposed post, or the employee's current post.
QString itemPost(Database& db, const StepRef& step)
{
    // Read at the moment of the decision, so a post changed since the step was created leads to
    // the category of the new post.
    const std::optional<SqlRow> row =
        db.row(statementsOf(step.flow).itemPost, {step.itemId});
    if (!row)
        throw AppError(kItemLost);
    return row->text(u"岗位编号");
}

// The path category: the post's position category, '999' without a post.
QString pathCategory(Database& db, const QString& post)
{
    // A post of blanks counts as none and takes the default path. A post that yields no category
    // is refused instead, since no path could be chosen for it.
    if (post.trimmed().isEmpty())
        return kDefaultPathCategory;
    const QString category =
        TextOf(db.scalar(QStringLiteral("SELECT 岗位类别代号 FROM 岗位信息new WHERE 岗位代号 = ?"), {post}));
    if (category.isEmpty())
        throw AppError(kNoPostCategory);
    return category;
}


// Closes the whole item, not just a step; result is 1 after the last agreement and 0 after a
// refusal. An item that already has 审批日期 is refused by the row count.
void markFinished(Database& db, const StepRef& step, const QDate& today, int result)
{
    requireOneRow(db.exec(statementsOf(step.flow).finishItem, {today, result, step.itemId}));
}

// Stored values alike; an empty amount is 0.
bool sameValue(const StaffRecord::Column& column, const QVariant& a, const QVariant& b)
{
    // Amounts are compared as numbers, so 1500 and 1500.00 are alike, and the small tolerance
    // absorbs floating-point noise. Other types go to the catalogue's own comparison.
    if (column.type == StaffRecord::ValueType::Number)
        return std::abs(NumberOf(a) - NumberOf(b)) < 1e-9;
    return StaffRecord::SameStoredValue(column, a, b);
}

// Reads a setting stored as text: "true" in any case and any number other than zero count as on.
// "1" and "-1" are on; "0", an empty text and a word such as "yes" are off.
bool truthValue(const QVariant& v)
{
    const QString t = TextOf(v).trimmed().toLower();
    if (t == u"true")
        return true;
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok && d != 0;
}

// The staged sub-records of a hire, copied to the employee's own tables: one fixed statement per table.
void copyStaged(Database& db, const QString& staffNo, qint64 stagedId)
{
    // Each statement binds the new staff number first and the staged ID second, which lets one
    // loop run them all. The CAST gives the bound number a definite text type in the SELECT list,
    // and ORDER BY ID copies the rows in the order they were staged.
    static const QString copies[] = {
        QStringLiteral("INSERT INTO 社会关系new (工号, 姓名, 关系, 职业, 工作单位, 家庭地址, 联系电话) "
                       "SELECT CAST(? AS VARCHAR(50)), 姓名, 关系, 职业, 工作单位, 家庭地址, 联系电话 FROM 社会关系new_temp "
                       "WHERE TempID = ? ORDER BY ID"),
        QStringLiteral("INSERT INTO 教育经历new (工号, 开始时间, 结束时间, 毕业学校, 专业, 学历, 学位, 证书名, 发证单位, 脱产) "
                       "SELECT CAST(? AS VARCHAR(50)), 开始时间, 结束时间, 毕业学校, 专业, 学历, 学位, 证书名, 发证单位, 脱产 "
                       "FROM 教育经历new_Temp WHERE TempID = ? ORDER BY ID"),
        QStringLiteral("INSERT INTO 工作经历new (工号, 起始日期, 终止日期, 职位描述, 公司名称, 离职原因, 证明人) "
                       "SELECT CAST(? AS VARCHAR(50)), 起始日期, 终止日期, 职位描述, 公司名称, 离职原因, 证明人 "
                       "FROM 工作经历new_Temp WHERE TempID = ? ORDER BY ID"),
        QStringLiteral("INSERT INTO 操作证New (工号, 操作证, 有效期限, 审证日期, 审证单位) "
                       "SELECT CAST(? AS VARCHAR(50)), 操作证, 有效期限, 审证日期, 审证单位 FROM 操作证New_temp "
                       "WHERE TempID = ? ORDER BY ID"),
    };
    for (const QString& copy : copies)
        db.exec(copy, {staffNo, stagedId});
}

}  // namespace

// Fixes the staff number inside the caller's transaction. An unchanged proposal goes through
// TakeStaffNumber, and any other number is checked as typed. Callers must go on with the returned
// number, not with the one in the choice.
TakenNumber TakeConfirmedNumber(Database& db, const NumberChoice& choice, StaffNumberKind kind)
{
    RequireTransaction(db, "确认工号");
    TakenNumber taken;
    if (choice.proposal && choice.proposal->number == choice.number) {
        // The proposal is copied because the choice is const and the kind is set by the caller's
        // purpose, ordinary for a hire and formal for a regularisation.
        StaffNumberProposal p = *choice.proposal;
        p.kind = kind;
        const StaffNumberProposal t = TakeStaffNumber(db, p);
        taken = {t.number, t.serial};
    } else {
        // The proposal is left out of this call, so the number goes through the lookups that an
        // untouched proposal skips.
        const QString message = CheckNumberChoice(db, NumberChoice{choice.number, std::nullopt}, kind);
        if (!message.isEmpty())
            throw AppError(message);
        // A number typed by hand has no serial of a rule.
        taken = {choice.number.trimmed(), 0};
    }
    // Runs on the final number, whichever branch produced it.
    RefuseReservedStaffNumber(taken.number);
    return taken;
}

// Returns the message to show, or an empty text when the number can be used. The answer holds only
// for the moment of the check, so TakeConfirmedNumber repeats it and the inserts and updates still
// handle a unique violation.
QString CheckNumberChoice(Database& db, const NumberChoice& choice, StaffNumberKind kind)
{
    const QString number = choice.number.trimmed();
    // Comes before the comparison with the proposal, so an empty number is refused even if the
    // proposal is empty too.
    if (number.isEmpty())
        return kNumberRequired;
    if (choice.proposal && choice.proposal->number == choice.number)
        return {};
    if (StaffNumberTaken(db, number))
        return kNumberInUse;
    // A formal number must also be free in 正式工号, a column that ordinary numbers are not compared
    // with here.
    if (kind == StaffNumberKind::Formal && db.row(QStringLiteral("SELECT ID FROM 员工档案 WHERE 正式工号 = ?"), {number}))
        return kNumberInUse;
    return {};
}

// Tells in advance, without writing, whether agreeing to this step would end the item: true when
// the path of its category has no step after this one. AgreeStepWrites works out the category in
// the same way but decides afresh in its transaction, so this answer may be overtaken. A step that
// has disappeared gives false.
bool AgreementFinishes(Database& db, const StepRef& step)
{
    const QVariant stepNo =
        db.scalar(statementsOf(step.flow).stepNo, {step.stepId});
    if (stepNo.isNull())
        return false;
    return !NextPathStep(db, TablesOf(step.flow), pathCategory(db, itemPost(db, step)), static_cast<int>(IntegerOf(stepNo)));
}

bool AskRegularNumber(Database& db)
{
    return truthValue(db.scalar(QStringLiteral("SELECT 值 FROM 系统设置表 WHERE 名称 = ?"), {QStringLiteral("转正工号处理")}));
}

// Gathers what number proposals are based on from the staged row, as a hire has no staff record
// yet. The values are positional and must follow the member order of NumberSubject.
NumberSubject HireNumberSubject(Database& db, qint64 stagedId)
{
    const std::optional<SqlRow> r =
        db.row(QStringLiteral("SELECT 员工类别, 岗位编号, 姓名, 工号, 身份证号码 FROM 员工档案Temp WHERE ID = ?"), {stagedId});
    if (!r)
        throw AppError(kItemLost);
    return {r->text(u"员工类别"), r->text(u"岗位编号"), r->text(u"姓名"), r->text(u"工号"), r->text(u"身份证号码")};
}

NumberSubject RegularisationNumberSubject(Database& db, qint64 recordId)
{
    // The same five values as for a hire, but from 员工档案, because a regularisation concerns an
    // existing employee.
    const std::optional<SqlRow> r =
        db.row(QStringLiteral("SELECT 员工类别, 岗位编号, 姓名, 工号, 身份证号码 FROM 员工档案 WHERE ID = ?"), {recordId});
    if (!r)
        throw AppError(kItemLost);
    return {r->text(u"员工类别"), r->text(u"岗位编号"), r->text(u"姓名"), r->text(u"工号"), r->text(u"身份证号码")};
}

namespace {

// Stamps the step, then either moves the item to its next step or applies the effect of the final
// agreement. All of it shares one transaction, so a refusal at any point, such as a number already
// in use, also takes back the stamp.
AgreeResult AgreeStepWrites(Database& db, const StepRef& step, const Approver& approver, const QString& opinion,
                            const std::optional<NumberChoice>& number, const QString& passwordHash)
{
    Transaction t(db);
    // The stamp comes first because it is what refuses a step already decided or belonging to
    // another post; nothing below should run for such a step.
    const int stepNo = stampStep(db, step, approver, TextOrNull(opinion), true);
    const QString category = pathCategory(db, itemPost(db, step));

    AgreeResult result;
    // A further step exists, so the item stays open and the result keeps its default outcome,
    // without a record ID or staff number.
    if (AdvanceApproval(db, TablesOf(step.flow), step.itemId, category, stepNo)) {
        t.commit();
        return result;
    }

    result.outcome = AgreeOutcome::Finished;
    switch (step.flow) {
    case ApprovalFlow::RecordChange:
        // The change is applied before the item is marked finished. If it conflicts with later
        // edits, the exception leaves the step open and the item can still be returned.
        result.recordId = ApplyRecordChange(db, step.itemId);
        markFinished(db, step, approver.today(), 1);
        break;
    case ApprovalFlow::Hire: {
        // The dialog is asked before the transaction; without its answer nothing is created.
        if (!number)
            throw AppError(kStateChangedMessage);
        const CreatedStaff created = CreateHiredStaffRecord(db, step.itemId, *number, passwordHash, approver);
        result.recordId = created.recordId;
        result.staffNo = created.staffNo;
        markFinished(db, step, approver.today(), 1);
        break;
    }
    case ApprovalFlow::Regularisation: {
        // Written out here instead of using markFinished, because the same row also receives its
        // regularisation date and perhaps its formal number. The parameters must follow the text:
        // date, then the optional number, then the ID.
        QString sql = QStringLiteral("UPDATE 员工档案 SET 审批日期 = ?, 审批结果 = 1, 转正日期 = 拟转正日期");
        SqlParams params{approver.today()};
        // The regular number was asked for (转正工号处理) before the transaction.
        if (number) {
            result.staffNo = TakeConfirmedNumber(db, *number, StaffNumberKind::Formal).number;
            sql += QStringLiteral(", 正式工号 = ?");
            params << result.staffNo;
        }
        params << step.itemId;
        try {
            requireOneRow(db.exec(sql + QStringLiteral(" WHERE ID = ? AND 审批日期 IS NULL"), params));
        } catch (const DbError& e) {
            // Covers a number taken by another workstation between the check and this update.
            if (e.isUniqueViolation())
                throw AppError(kNumberInUse);
            throw;
        }
        result.recordId = step.itemId;
        break;
    }
    }
    t.commit();
    return result;
}

} // namespace

AgreeResult AgreeStep(Database& db, const StepRef& step, const Approver& approver, const QString& opinion,
                      const std::optional<NumberChoice>& number, const QString& passwordHash, const ClosedDaysConsent& consent)
{
    // Hires and regularisations go straight to the writes; only a record change goes through the
    // day-holder guard below.
    if (step.flow != ApprovalFlow::RecordChange)
        return AgreeStepWrites(db, step, approver, opinion, number, passwordHash);
    // A change applied may move 入职日期 or 离职日期, which bound the days his rows hold.
    const QString staffNo =
        TextOf(db.scalar(QStringLiteral("SELECT 工号 FROM 员工档案Temp WHERE ID = ? AND 类型 = ?"), {step.itemId, StaffRecord::kStagedChangeType}));
    // From the first day the staged dates move from the record's, read again under the lock with the
    // record locked; the staged row changes only by its steps.
    const FirstDayRead first{[&](const QString& lockRows) {
                                 const std::optional<SqlRow> staged = db.row(
                                     QStringLiteral("SELECT 入职日期, 离职日期 FROM 员工档案Temp WHERE ID = ? AND 类型 = ?"),
                                     {step.itemId, StaffRecord::kStagedChangeType});
                                 // The guard supplies lockRows, so this one query serves with and
                                 // without a row lock, depending on what the guard passes in.
                                 const std::optional<SqlRow> live = db.row(
                                     QStringLiteral("SELECT 入职日期, 离职日期 FROM 员工档案 WHERE 工号 = ?") + lockRows, {staffNo});
                                 if (!staged || !live)
                                     return kNoDayChanged;  // nothing to apply: the write refuses
                                 // A column the change does not apply keeps the record's.
                                 const std::vector<QString> applied = StaffRecord::StagedChangeColumns();
                                 // Gives the date as it will stand after the change. A date column
                                 // outside the applied ones yields the record's own value on both
                                 // sides of the comparison and so counts as not moved.
                                 const auto after = [&](const QString& column) {
                                     return std::find(applied.begin(), applied.end(), column) != applied.end() ? staged->date(column)
                                                                                                                  : live->date(column);
                                 };
                                 return FirstDayMoved({live->date(u"入职日期"), live->date(u"离职日期")},
                                                      {after(QStringLiteral("入职日期")), after(QStringLiteral("离职日期"))});
                             },
                             QStringLiteral("员工档案")};
    // The guard runs the writes through a callback, so the result is carried out by reference. If
    // the guard or the writes throw, the function leaves without returning it.
    AgreeResult result;
    GuardDayHoldersFrom(db, {staffNo}, first, consent,
                        [&] { result = AgreeStepWrites(db, step, approver, opinion, number, passwordHash); });
    return result;
}


// One refusal ends the whole item with result 0, and later steps of the path are not opened. The
// opinion is compulsory here, while an agreement may go without one.
void RefuseStep(Database& db, const StepRef& step, const Approver& approver, const QString& opinion)
{
    if (opinion.isEmpty())
        throw AppError(kOpinionRequired);
    Transaction t(db);
    stampStep(db, step, approver, opinion, false);
    markFinished(db, step, approver.today(), 0);
    t.commit();
}

// Sends the item back to its submitter without deciding it: 审批日期 stays empty on step and item, and
// only the return marks are set. The step must name the approver's department and post and must
// not have been returned before.
void ReturnStep(Database& db, const StepRef& step, const Approver& approver, const QString& reason)
{
    if (reason.isEmpty())
        throw AppError(kReasonRequired);
    Transaction t(db);
    const FlowStatements& statements = statementsOf(step.flow);
    requireOneRow(db.exec(statements.returnStep,
                          {approver.today(), reason, step.stepId, step.itemId, approver.deptCode, approver.postCode}));
    requireOneRow(db.exec(statements.returnItem, {step.itemId}), kItemLost);
    t.commit();
}

// Merges the staged values into the live record by comparing three versions: the values loaded
// when the change was made, the staged ones and the current ones. Returns the record's ID, also
// when nothing had to be written. The live row is locked, so it cannot change between comparison
// and update.
qint64 ApplyRecordChange(Database& db, qint64 stagedId)
{
    RequireTransaction(db, "应用档案修改");
    const std::optional<SqlRow> staged =
        db.row(QStringLiteral("SELECT * FROM 员工档案Temp WHERE ID = ? AND 类型 = ?"), {stagedId, StaffRecord::kStagedChangeType});
    if (!staged)
        throw AppError(kItemLost);
    const std::optional<SqlRow> live =
        db.row(QStringLiteral("SELECT * FROM 员工档案 WHERE 工号 = ?") + db.forUpdate(), {staged->text(u"工号")});
    if (!live)
        throw AppError(kStaffRecordLost);

    // Without the loaded values (a change staged before they were kept) every differing column is the change.
    const bool hasBase = !staged->isNull(u"修改前数据");
    // With base 3000, staged 3500 and live 3000, the column is written. Base 3000, staged 3000 and
    // live 3200 keeps the later 3200. Base 3000, staged 3500 and live 3200 is a conflict.
    const QHash<QString, QVariant> base = StaffRecord::StagedBaseValues(staged->text(u"修改前数据"));
    QStringList changed, conflicts;
    SqlParams params;
    for (const QString& name : StaffRecord::StagedChangeColumns()) {
        // The pointer is dereferenced untested, so each name from StagedChangeColumns must also be
        // known to FindColumn.
        const StaffRecord::Column& column = *StaffRecord::FindColumn(name);
        const QVariant& mine = staged->value(name);
        const QVariant& now = live->value(name);
        if (sameValue(column, mine, now))
            continue;
        if (hasBase && sameValue(column, mine, base.value(name)))
            continue;  // the department left it alone
        if (hasBase && !sameValue(column, now, base.value(name))) {
            conflicts << name;
            continue;
        }
        changed << name;
        params << mine;
    }
    // Conflicts are gathered over all columns first, so the approver sees the full list in one
    // message, and a single one stops the whole change.
    if (!conflicts.isEmpty())
        throw AppError(QStringLiteral("该员工档案在提交审批后已被修改，以下数据不能应用：%1。请退回提交者重新修改。")
                           .arg(conflicts.join(QStringLiteral("、"))));
    const qint64 id = live->integer(u"ID");
    // Returning early avoids an UPDATE with an empty SET list. The item still counts as applied
    // and the caller goes on to finish it.
    if (changed.isEmpty())
        return id;
    QStringList sets;
    // Column names go into the text and values are bound. changed and params were filled side by
    // side, so their order agrees, and the ID follows for the WHERE clause.
    for (const QString& c : changed)
        sets << c + QStringLiteral(" = ?");
    params << id;
    requireOneRow(db.exec(QStringLiteral("UPDATE 员工档案 SET %1 WHERE ID = ?").arg(sets.join(QStringLiteral(", "))), params),
                  kStaffRecordLost);
    return id;
}

// Names the columns copied unchanged from the staged row to the new staff record. Each must exist
// in both 员工档案Temp and 员工档案, because CreateHiredStaffRecord reads and inserts them under the same
// name.
QStringList HireRecordColumns()
{
    QStringList columns;
    for (const StaffRecord::Column& c : StaffRecord::Columns()) {
        // The number is confirmed at approval, the post is written by the holding, the card comes later.
        if (c.name == u"工号" || c.name == u"岗位编号" || c.name == u"员工卡号")
            continue;
        columns << c.name;
    }
    columns << QStringLiteral("复转") << QStringLiteral("最低标准缴纳") << QStringLiteral("最高标准缴纳")
            << QStringLiteral("社保账户类型") << QStringLiteral("公积金账户类型") << QStringLiteral("提交部门")
            << QStringLiteral("CzyDH");
    return columns;
}

QString ReservationLostMessage(Database& db, const QString& postCode)
{
    const std::optional<SqlRow> p =
        db.row(QStringLiteral("SELECT 岗位名称, 工号, 拟入岗员工编号, 终止日期 FROM 岗位信息new WHERE 岗位代号 = ?"), {postCode});
    const QString post = p ? postCode + u' ' + p->text(u"岗位名称").trimmed() : postCode;
    QString cause;
    // The causes are tested in order, and the first that fits is named: post withdrawn or not
    // found, reserved for another newcomer, held by an employee, and otherwise simply released. A
    // post both reserved and held is thus reported as reserved.
    if (!p || !p->isNull(u"终止日期"))
        cause = QStringLiteral("拟录用的岗位[%1]已撤销").arg(post);
    else if (!p->text(u"拟入岗员工编号").isEmpty())
        cause = QStringLiteral("拟录用的岗位[%1]已预留给其他新员工[%2]").arg(post, p->text(u"拟入岗员工编号"));
    else if (!p->text(u"工号").isEmpty())
        cause = QStringLiteral("拟录用的岗位[%1]已由员工[%2]任职").arg(post, p->text(u"工号"));
    else
        cause = QStringLiteral("为该新员工预留的岗位[%1]已被释放").arg(post);
    return cause + QStringLiteral("，不能同意录用！请退回提交者重新选择岗位。");
}

// Turns an approved hire into an employee: finds the reserved post, takes the number, inserts the
// record, copies the staged details and photo, and starts the holding of the post. It does not
// commit, so the caller's transaction must cover all of it.
CreatedStaff CreateHiredStaffRecord(Database& db, qint64 stagedId, const NumberChoice& number,
                                    const QString& passwordHash, const Approver& approver)
{
    RequireTransaction(db, "录用员工");
    const std::optional<SqlRow> staged =
        db.row(QStringLiteral("SELECT * FROM 员工档案Temp WHERE ID = ? AND 类型 = ?") + db.forUpdate(),
               {stagedId, QStringLiteral("员工录用")});
    if (!staged)
        throw AppError(kItemLost);
    // The number the hire carried while staged. The reserved post and the photo are filed under
    // it, so without it neither could be found and the hire is refused.
    const QString provisional = staged->text(u"工号");
    if (provisional.isEmpty())
        throw AppError(kItemLost);

    // The post reserved under the provisional number. A hire proposed without a post is hired without
    // one; one whose reserved post went elsewhere is not approved, and the approver is told what happened.
    const QVariant post = db.scalar(QStringLiteral("SELECT 岗位代号 FROM 岗位信息new WHERE (拟入岗员工编号 = ? OR 工号 = ?) "
                                                   "AND 终止日期 IS NULL ORDER BY 岗位代号") +
                                        db.limit(1) + db.forUpdate(),
                                    {provisional, provisional});
    const QString proposed = staged->text(u"岗位编号").trimmed();
    if (post.isNull() && !proposed.isEmpty())
        throw AppError(ReservationLostMessage(db, proposed));

    // Taken only after the post has been settled, so a hire that fails for its post does not reach
    // the numbering.
    const TakenNumber taken = TakeConfirmedNumber(db, number, StaffNumberKind::Ordinary);
    const QStringList columns = HireRecordColumns();
    // The first three values belong to 工号, 序 and 帐号密码, which the INSERT names ahead of the copied
    // columns. The loop adds one value and one mark per column, so the three lists stay in step.
    SqlParams params{taken.number, taken.serial, passwordHash};
    QStringList marks{QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")};
    for (const QString& c : columns) {
        params << staged->value(c);
        marks << QStringLiteral("?");
    }
    CreatedStaff created;
    created.staffNo = taken.number;
    try {
        created.recordId = db.insert(QStringLiteral("INSERT INTO 员工档案 (工号, 序, 帐号密码, %1) VALUES (%2)")
                                         .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                                     params);
    } catch (const DbError& e) {
        // Another record got the same number after the check; the user is told to choose another
        // instead of seeing a database error.
        if (e.isUniqueViolation())
            throw AppError(kNumberInUse);
        throw;
    }

    copyStaged(db, taken.number, stagedId);
    // Photos of hires are filed under the provisional number, so the copy is stored under the
    // confirmed one. Without a photo the SELECT finds no row and nothing is inserted.
    db.exec(QStringLiteral("INSERT INTO 员工照片 (工号, 照片) SELECT CAST(? AS VARCHAR(50)), 照片 FROM 员工录用照片 WHERE 工号 = ?"),
            {taken.number, provisional});

    // A null post gets this far only when none was proposed, since a lost reservation was refused
    // above. The employee then starts without a holding.
    if (post.isNull())
        return created;
    PostHoldings::StartRequest start;
    start.staffNo = taken.number;
    // Takes the post found through the reservation, not the 岗位编号 of the staged row, which was left
    // out of the copied columns.
    start.post = TextOf(post);
    start.main = true;
    // The holding begins on the entry date, or on the day of approval when the hire has none.
    start.start = staged->isNull(u"入职日期") ? approver.today() : staged->date(u"入职日期");
    // Passes on the provisional number under which the post was found, as the new holder now goes
    // by a different number.
    start.reservedFor = provisional;
    PostHoldings::StartHolding(db, start, Stamp{approver.staffNo, approver.now});
    return created;
}

}  // namespace HrApproval
