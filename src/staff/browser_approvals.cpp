/*
 * Supplies the approval screens with their rows and removes items not yet submitted. The lists
 * show what is still open whatever its age, plus what was submitted or decided in the current
 * month; an absent department code lifts the department condition through a first parameter of 1.
 * Staged items live in 员工档案Temp and their steps in one table per flow, while the probation list is
 * read from 员工档案 itself. Deletion is the one write and runs in a transaction.
 */
#include "staff/browser_approvals.h"

#include "platform/Database.h"
#include "platform/Revision.h"

// The range is half-open: the next month's first day is excluded, so a time on the last day still
// falls inside. 15 December 2024 gives 2024-12-01 and 2025-01-01.
MonthRange MonthOf(const QDate& today)
{
    const QDate first(today.year(), today.month(), 1);
    return {first, first.addMonths(1)};
}

std::vector<SqlRow> LoadPendingItems(Database& db, const std::optional<QString>& deptCode, const QDate& today)
{
    // An item submitted on 20 April and decided on 2 May is listed through May by its decision
    // date and drops out in June; undecided it would stay.
    const MonthRange m = MonthOf(today);
    return db.rows(QStringLiteral("SELECT * FROM 员工档案Temp WHERE (? = 1 OR 提交部门 = ?) AND (提交时间 IS NULL "
                                  "OR (提交时间 >= ? AND 提交时间 < ?) OR 审批日期 IS NULL "
                                  "OR (审批日期 >= ? AND 审批日期 < ?)) "
                                  "ORDER BY CASE WHEN 提交时间 IS NULL THEN 0 ELSE 1 END, 提交时间, ID"),
                   {deptCode ? 0 : 1, deptCode.value_or(QString()), m.first, m.next, m.first, m.next});
}

std::optional<SqlRow> LoadPendingItem(Database& db, qint64 stagedId)
{
    return db.row(QStringLiteral("SELECT * FROM 员工档案Temp WHERE ID = ?"), {stagedId});
}

std::vector<StepListRow> LoadApprovalSteps(Database& db, ApprovalFlow flow, qint64 itemId)
{
    std::vector<StepListRow> steps;
    QString sql;
    switch (flow) {
    case ApprovalFlow::Hire:
        // The LEFT JOIN keeps a step whose post nobody holds; there is then no holder's name to
        // show.
        sql = QStringLiteral("SELECT S.ID, S.序号, S.审批人, S.审批意见, S.审批日期, S.同意, S.退回, S.退回原因, "
                             "D.职能部门名称, E.姓名 AS 持有人 FROM 员工录用审批 S "
                             "INNER JOIN 岗位信息new P ON S.岗位 = P.岗位代号 "
                             "INNER JOIN 职能部门new D ON S.部门 = D.职能部门编号 "
                             "LEFT JOIN 员工档案 E ON P.工号 = E.工号 "
                             "WHERE S.TempID = ? ORDER BY S.序号, S.ID");
        break;
    case ApprovalFlow::RecordChange:
        sql = QStringLiteral("SELECT S.ID, S.序号, S.审批人, S.审批意见, S.审批日期, S.同意, S.退回, S.退回原因, "
                             "D.职能部门名称, E.姓名 AS 持有人 FROM 员工档案信息修改审批 S "
                             "INNER JOIN 岗位信息new P ON S.岗位 = P.岗位代号 "
                             "INNER JOIN 职能部门new D ON S.部门 = D.职能部门编号 "
                             "LEFT JOIN 员工档案 E ON P.工号 = E.工号 "
                             "WHERE S.TempID = ? ORDER BY S.序号, S.ID");
        break;
    case ApprovalFlow::Regularisation:
        sql = QStringLiteral("SELECT S.ID, S.序号, S.审批人, S.审批意见, S.审批日期, S.同意, S.退回, S.退回原因, "
                             "D.职能部门名称, E.姓名 AS 持有人 FROM 员工转正审批 S "
                             "INNER JOIN 岗位信息new P ON S.岗位 = P.岗位代号 "
                             "INNER JOIN 职能部门new D ON S.部门 = D.职能部门编号 "
                             "LEFT JOIN 员工档案 E ON P.工号 = E.工号 "
                             "WHERE S.TempID = ? ORDER BY S.序号, S.ID");
        break;
    }
    db.forEach(sql, {itemId}, [&](const SqlRow& r) {
        StepListRow s;
        s.id = r.integer(u"ID");
        s.stepNo = static_cast<int>(r.integer(u"序号"));
        s.deptName = r.text(u"职能部门名称");
        // The name recorded on the step wins over the current holder of the post, who may have
        // changed since the decision.
        s.approver = r.text(u"审批人").isEmpty() ? r.text(u"持有人") : r.text(u"审批人");
        s.decidedAt = r.date(u"审批日期");
        // Opening a returned step again leaves its 退回原因 in place, so the old reason still shows
        // here after the later opinion.
        s.opinion = r.text(u"审批意见") + r.text(u"退回原因");
        s.returned = r.integer(u"退回") != 0;
        // The return flag is tested first because a returned step awaiting resubmission has no
        // 审批日期 and would otherwise show as undecided.
        if (s.returned)
            s.result = kReturnedStepText;
        else if (s.decidedAt.isValid())
            s.result = r.integer(u"同意") != 0 ? kAgreed : kRefused;
        steps.push_back(s);
    });
    return steps;
}

void DeletePendingItem(Database& db, qint64 stagedId, const std::optional<QString>& deptCode)
{
    Transaction t(db);
    // Only an item never submitted can go: from submission on, a step in the approval tables
    // refers to it by its ID.
    const std::optional<SqlRow> item = db.row(QStringLiteral("SELECT 类型, 工号 FROM 员工档案Temp WHERE ID = ? "
                                                             "AND (? = 1 OR 提交部门 = ?) AND 提交时间 IS NULL") +
                                                  db.forUpdate(),
                                              {stagedId, deptCode ? 0 : 1, deptCode.value_or(QString())});
    if (!item)
        throw AppError(kStateChangedMessage);
    if (db.exec(QStringLiteral("DELETE FROM 员工档案Temp WHERE ID = ? AND 提交时间 IS NULL"), {stagedId}) != 1)
        throw AppError(kStateChangedMessage);
    // For a record change only the staged row is removed. Its 工号 is that of a live employee, and
    // the cleanup by number below would free the posts he holds.
    if (FlowOfStagedType(item->text(u"类型")) == ApprovalFlow::Hire) {
        for (const QString& sql : {QStringLiteral("DELETE FROM 社会关系new_temp WHERE TempID = ?"),
                                   QStringLiteral("DELETE FROM 操作证New_temp WHERE TempID = ?"),
                                   QStringLiteral("DELETE FROM 工作经历new_temp WHERE TempID = ?"),
                                   QStringLiteral("DELETE FROM 教育经历new_temp WHERE TempID = ?")})
            db.exec(sql, {stagedId});
        const QString provisional = item->text(u"工号");
        if (!provisional.isEmpty()) {
            db.exec(QStringLiteral("DELETE FROM 员工录用照片 WHERE 工号 = ?"), {provisional});
            db.exec(StateUpdate(QStringLiteral("UPDATE 岗位信息new SET 工号 = NULL, 拟入岗员工编号 = NULL WHERE 工号 = ?")), {provisional});
        }
    }
    t.commit();
}

std::vector<ComparisonLine> CompareRecordChange(Database& db, qint64 stagedId)
{
    const std::optional<SqlRow> staged = LoadPendingItem(db, stagedId);
    if (!staged)
        return {};
    const std::optional<SqlRow> live =
        db.row(QStringLiteral("SELECT * FROM 员工档案 WHERE 工号 = ?"), {staged->text(u"工号")});
    std::vector<ComparisonLine> lines;
    for (const ComparedField& f : ComparedFields()) {
        const QString column = QString::fromUtf8(f.column);
        const QString newText = ComparedFieldText(f, staged->value(column));
        // Without a live record the old text is empty, so each staged field that has text is
        // listed.
        const QString oldText = live ? ComparedFieldText(f, live->value(column)) : QString();
        if (newText != oldText)
            lines.push_back({QString::fromUtf8(f.label), newText, oldText});
    }
    return lines;
}

// Judged on the row as loaded, which may be out of date; SubmitRegularisation checks the state
// again under the record's lock.
bool ProbationRow::submittable() const
{
    return state.submission == kNotSubmitted || state.result == kReturned || state.result == kRefused;
}

QStringList ProbationRow::cells(int number) const
{
    return {QString::number(number), QString(), deptName, staffNo, name, ListDateText(probationEnd),
            state.submission, state.result, idNumber, gender, ListDateText(birthDate), ListDateText(joinDate),
            contractType, evaluation, ListDateText(decidedAt), postCode, QString::number(recordId)};
}

std::vector<ProbationRow> LoadProbationList(Database& db, const std::optional<QString>& deptCode, const QDate& today)
{
    const MonthRange m = MonthOf(today);
    // A department sees an employee it submitted or whose post lies in it, hence dept is bound
    // twice. A decision without approval stays listed in any month, COALESCE making a missing
    // result count as one; an approved item shows only in the month it was submitted or decided.
    const QString sql = QStringLiteral(
        "SELECT A.ID, A.工号, A.姓名, A.试用期截止日期, A.提交时间, A.审批日期, A.审批结果, A.退回管理处, A.身份证号码, "
        "A.性别, A.出生日期, A.入职日期, A.合同类型, A.试用情况, A.岗位编号, D.职能部门名称 "
        "FROM 员工档案 A LEFT JOIN 岗位信息new P ON A.岗位编号 = P.岗位代号 "
        "INNER JOIN 职能部门new D ON P.职能部门代号 = D.职能部门编号 "
        "WHERE (? = 1 OR A.提交部门 = ? OR P.职能部门代号 = ?) AND A.试用期 = 1 AND A.试用期截止日期 IS NOT NULL "
        "AND A.转正日期 IS NULL AND A.离职日期 IS NULL "
        "AND (A.提交时间 IS NULL OR A.审批日期 IS NULL OR COALESCE(A.审批结果, 0) <> 1 "
        "OR (A.提交时间 >= ? AND A.提交时间 < ?) OR (A.审批日期 >= ? AND A.审批日期 < ?)) "
        "ORDER BY CASE WHEN A.提交时间 IS NULL THEN 0 ELSE 1 END, A.提交时间, A.ID");
    std::vector<ProbationRow> rows;
    const QString dept = deptCode.value_or(QString());
    db.forEach(sql, {deptCode ? 0 : 1, dept, dept, m.first, m.next, m.first, m.next}, [&](const SqlRow& r) {
        ProbationRow p;
        p.recordId = r.integer(u"ID");
        p.deptName = r.text(u"职能部门名称");
        p.staffNo = r.text(u"工号");
        p.name = r.text(u"姓名");
        p.probationEnd = r.date(u"试用期截止日期");
        p.state = ApprovalState(r.value(u"提交时间"), r.value(u"审批日期"), r.value(u"退回管理处"), r.value(u"审批结果"));
        p.idNumber = r.text(u"身份证号码");
        p.gender = r.text(u"性别");
        p.birthDate = r.date(u"出生日期");
        p.joinDate = r.date(u"入职日期");
        p.contractType = r.text(u"合同类型");
        p.evaluation = r.text(u"试用情况");
        p.decidedAt = r.date(u"审批日期");
        p.postCode = r.text(u"岗位编号");
        rows.push_back(p);
    });
    return rows;
}

// Counts all matching rows and remembers the first. QStringList::contains compares complete
// strings, so a cell must equal the wanted text. With matches at indexes 1 and 3 the count is 2
// and the row 2, rows being numbered from 1.
RowLocator::Result RowLocator::start(const std::vector<QStringList>& texts, const QString& wanted)
{
    last_ = -1;
    Result result;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (!texts[i].contains(wanted))
            continue;
        if (result.count++ == 0)
            result.row = static_cast<int>(i) + 1;
    }
    last_ = result.row;
    return result;
}

RowLocator::Result RowLocator::next(const std::vector<QStringList>& texts, const QString& wanted)
{
    // Numbered from 1, last_ used as an index already points at the row after the last hit: in the
    // example above, 2 starts at index 2 and finds row 4. A last_ of -1 becomes 0, the top.
    for (size_t i = static_cast<size_t>(std::max(last_, 0)); i < texts.size(); ++i) {
        if (texts[i].contains(wanted)) {
            last_ = static_cast<int>(i) + 1;
            return {0, last_};
        }
    }
    // After this reset the following call begins at the top again, so the search wraps round after
    // one empty answer.
    last_ = -1;
    return {};
}
