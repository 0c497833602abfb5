/*
 * Lists staff with their card numbers, issues a card to an employee and keeps the card reader's
 * port in 系统设置表. Both list queries pass their rows through rowOf, so a person looks the same in
 * either list. IssueCard writes the card in two places within one transaction: the current number
 * in 员工档案 and the dated history in 员工考勤卡信息. It also takes the number the caller was shown, and
 * refuses if the stored one differs by then.
 */
#include "attendance/CardIssue.h"

#include "platform/Database.h"

namespace {

const QString kPortSetting = QStringLiteral("发卡机串口");

// The number as stored: a padded form would show a number no other screen knows.
QString shownStaffNo(const SqlRow& r)
{
    // The tests are for NULL, in order of preference: the first number present is shown, and 工号,
    // the key the tables join on, only when both others are NULL.
    if (!r.isNull(u"正式工号"))
        return r.text(u"正式工号").trimmed();
    if (!r.isNull(u"临时工号"))
        return r.text(u"临时工号").trimmed();
    return r.text(u"工号").trimmed();
}

// The caller supplies the department text, because DepartmentCardRows has it from its arguments
// while SearchCardRows must build it from each row.
CardIssueRow rowOf(const SqlRow& r, const QString& deptText)
{
    return {deptText, r.text(u"岗位代号").trimmed() + u' ' + r.text(u"岗位名称").trimmed(), shownStaffNo(r),
            r.text(u"姓名").trimmed(), r.text(u"员工卡号").trimmed(), r.integer(u"ID")};
}

} // namespace

int ReadCardReaderPort(Database& db)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT 值 FROM 系统设置表 WHERE 名称 = ?"), {kPortSetting});
    bool ok = false;
    const int port = TextOf(v).trimmed().toInt(&ok);
    // Text that is no whole number leaves ok false, and a number below 1 fails the second test:
    // "3" gives 3, while "COM3" and "-1" give 0, which stands for no port set.
    return ok && port >= 1 ? port : 0;
}

void SaveCardReaderPort(Database& db, int port)
{
    // The INSERT runs only when the UPDATE touched no row, so the first save creates the setting
    // and later ones overwrite it.
    Transaction t(db);
    if (db.exec(QStringLiteral("UPDATE 系统设置表 SET 值 = ? WHERE 名称 = ?"), {QString::number(port), kPortSetting}) == 0)
        db.exec(QStringLiteral("INSERT INTO 系统设置表 (名称, 值) VALUES (?, ?)"), {kPortSetting, QString::number(port)});
    t.commit();
}

std::vector<CardIssueRow> DepartmentCardRows(Database& db, const QString& deptCode, const QString& deptName)
{
    std::vector<CardIssueRow> out;
    const QString deptText = deptCode.trimmed() + u' ' + deptName.trimmed();
    // The rows come from posts, so someone with two open posts in the department appears twice.
    // Ordering by length before text puts number 9 ahead of 10.
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT e.ID, e.工号, e.正式工号, e.临时工号, e.姓名, e.员工卡号, p.岗位代号, p.岗位名称 "
                                                  "FROM 岗位信息new p JOIN 员工档案 e ON e.工号 = p.工号 "
                                                  "WHERE p.职能部门代号 = ? AND p.终止日期 IS NULL AND e.离职日期 IS NULL "
                                                  "ORDER BY LENGTH(e.工号), e.工号, p.岗位代号"),
                                   {deptCode}))
        out.push_back(rowOf(r, deptText));
    return out;
}

std::vector<CardIssueRow> SearchCardRows(Database& db, CardSearch mode, const QString& text)
{
    static const char16_t* const columns[] = {u"e.姓名", u"e.身份证号码", u"e.工号", u"e.正式工号"};
    // The mode is used as an index, so the columns must stand in the order of CardSearch's values.
    // The column name becomes part of the SQL, while the typed text is bound as a parameter.
    const QString column = QString::fromUtf16(columns[static_cast<int>(mode)]);
    std::vector<CardIssueRow> out;
    const QString pattern = u'%' + EscapeLike(text.trimmed()) + u'%';
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT e.ID, e.工号, e.正式工号, e.临时工号, e.姓名, e.员工卡号, p.岗位代号, p.岗位名称, "
                                                  "d.职能部门编号, d.职能部门名称 "
                                                  "FROM 员工档案 e JOIN 岗位员工new h ON h.员工代号 = e.工号 "
                                                  "JOIN 岗位信息new p ON p.岗位代号 = h.岗位代号 "
                                                  "JOIN 职能部门new d ON d.职能部门编号 = p.职能部门代号 "
                                                  "WHERE h.离岗日期 IS NULL AND h.主要岗位 = 1 AND ") +
                                       column + QStringLiteral(" LIKE ?") + db.likeEscape() +
                                       QStringLiteral(" ORDER BY LENGTH(e.工号), e.工号"),
                                   {pattern}))
        out.push_back(rowOf(r, r.text(u"职能部门编号").trimmed() + u' ' + r.text(u"职能部门名称").trimmed()));
    return out;
}

std::optional<QString> CurrentHolderOfCode(Database& db, const QString& code, qint64 staffId)
{
    // The employee himself is left out, so his own card is no conflict, and so are departed staff,
    // whose cards may be passed on. Of several holders the one with the lowest ID is named.
    const auto r = db.row(QStringLiteral("SELECT 姓名 FROM 员工档案 WHERE ID <> ? AND 员工卡号 = ? AND 离职日期 IS NULL ORDER BY ID"),
                          {staffId, code});
    if (!r)
        return std::nullopt;
    return r->text(u"姓名").trimmed();
}

void IssueCard(Database& db, qint64 staffId, const QString& shownCode, const QString& code, const QDate& start,
               const QDate& today)
{
    const QString card = code.trimmed();
    if (card.isEmpty())
        throw AppError(QStringLiteral("考勤卡号不能为空！"));
    if (!start.isValid())
        throw AppError(QStringLiteral("请选择考勤卡的开始日期！"));
    if (start > today)
        throw AppError(QStringLiteral("考勤卡的开始日期不能晚于今天！"));
    Transaction t(db);
    const auto emp = db.row(QStringLiteral("SELECT 工号, 姓名, 员工卡号 FROM 员工档案 WHERE ID = ?") + db.forUpdate(), {staffId});
    if (!emp)
        throw AppError(QStringLiteral("该员工档案已不存在！"));
    // A difference means the card was changed after the caller's list was read; going on would
    // overwrite that change unseen.
    if (emp->text(u"员工卡号").trimmed() != shownCode.trimmed())
        throw AppError(kCardChangedMessage);
    const QString staffNo = emp->text(u"工号");
    if (const auto holder = CurrentHolderOfCode(db, card, staffId))
        throw AppError(QStringLiteral("该卡目前由") + *holder + QStringLiteral("使用，不能发给") + emp->text(u"姓名").trimmed() +
                       QStringLiteral("使用"));
    // A card has one holder on any day: the new row starts no earlier than the code's earlier rows end, nor
    // than the rows this issue ends began.
    const QDate earliest = DateOf(db.scalar(QStringLiteral("SELECT MAX(CASE WHEN 终止日期 IS NULL THEN 开始日期 ELSE 终止日期 END) "
                                                           "FROM 员工考勤卡信息 WHERE CodeNo = ? OR (工号 = ? AND 终止日期 IS NULL)"),
                                            {card, staffNo}));
    // Starting on the very day an earlier row ended is allowed: if it ended on the 10th, the 10th
    // passes and the 9th is refused. With no earlier row MAX is NULL and no limit applies.
    if (earliest.isValid() && start < earliest)
        throw AppError(QStringLiteral("考勤卡的开始日期不能早于") + earliest.toString(QStringLiteral("yyyy-MM-dd")) +
                       QStringLiteral("！"));
    db.exec(QStringLiteral("UPDATE 员工档案 SET 员工卡号 = ? WHERE ID = ?"), {card, staffId});
    // His current card ends, and so does the code's current row under anyone else (a departed holder).
    db.exec(QStringLiteral("UPDATE 员工考勤卡信息 SET 终止日期 = ? WHERE 终止日期 IS NULL AND (工号 = ? OR CodeNo = ?)"),
            {start, staffNo, card});
    try {
        db.exec(QStringLiteral("INSERT INTO 员工考勤卡信息 (工号, CodeNo, 开始日期, 终止日期) VALUES (?, ?, ?, NULL)"),
                {staffNo, card, start});
    } catch (const DbError& e) {
        // Two workstations can both pass the holder check before either commits; the database's
        // unique rule then stops the second insert, which is reported as a message to retry. Other
        // database errors go on unchanged.
        if (e.isUniqueViolation())
            throw AppError(QStringLiteral("该卡正由其他工作站发给别的员工，请稍后重试！"));
        throw;
    }
    t.commit();
}
