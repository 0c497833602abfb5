/*
 * Builds staff numbers from a rule's coded parts and a zero-padded serial, and hands them out
 * without repeating one in use. ProposeStaffNumber goes from employee category to rule to detail
 * row and searches upwards from that row's counter, writing nothing. TakeStaffNumber later locks
 * the same detail row, searches again and stores the serial. Both rely on firstFreeSerial, so a
 * proposed number can differ from the one finally taken.
 */
#include "organisation/StaffNumbers.h"

#include "organisation/OrgCommon.h"
#include "platform/AppError.h"
#include "platform/Database.h"

#include <QSet>

namespace {

// The defaults count in TakeStaffNumber when no rule matches the detail's code: a bare serial,
// four digits wide.
struct Rule {
    QString categoryCode;  // K
    int composition = 0;
    QString mask = QStringLiteral("0000");
};

Rule ruleOf(const SqlRow& r)
{
    Rule rule;
    rule.categoryCode = r.text(u"类别码");
    rule.composition = static_cast<int>(r.integer(u"编码规则"));
    if (!r.isNull(u"流水号位数"))
        rule.mask = r.text(u"流水号位数");
    return rule;
}

// Each detail row keeps two counters, so formal numbers advance independently of the others.
QString counterColumn(StaffNumberKind kind)
{
    return kind == StaffNumberKind::Formal ? QStringLiteral("正式流水号") : QStringLiteral("流水号");
}

// The numbers of that kind staff records hold under the prefix, read once instead of once per serial.
QSet<QString> numbersInUse(Database& db, StaffNumberKind kind, const QString& prefix)
{
    QSet<QString> used;
    // Escaping makes a % or _ in the prefix match literally. Longer numbers that merely begin
    // alike are read too, which does no harm because firstFreeSerial compares whole numbers.
    const QString pattern = EscapeLike(prefix) + u'%';
    const auto add = [&](const SqlRow& r) { used.insert(r.text(u"n")); };
    if (kind == StaffNumberKind::Formal) {
        db.forEach(QStringLiteral("SELECT 正式工号 AS n FROM 员工档案 WHERE 正式工号 LIKE ?") + db.likeEscape(), {pattern}, add);
        return used;
    }
    db.forEach(QStringLiteral("SELECT 工号 AS n FROM 员工档案 WHERE 工号 LIKE ?") + db.likeEscape(), {pattern}, add);
    // A candidate of the recruitment register keeps his number until he is passed or deleted.
    db.forEach(QStringLiteral("SELECT 工号 AS n FROM 招聘人员信息 WHERE 工号 LIKE ?") + db.likeEscape() +
                   QStringLiteral(" AND ") + CandidateNotPassedCondition(),
               {pattern}, add);
    return used;
}

// The first serial from `serial` on whose number no staff record holds.
qint64 firstFreeSerial(Database& db, StaffNumberKind kind, const Rule& rule, const SqlRow& detail, qint64 serial,
                       QString& number)
{
    const auto compose = [&](qint64 s) {
        return ComposeStaffNumber(rule.composition, detail.text(u"部门代码"), rule.categoryCode,
                                  detail.text(u"岗位代码"), s, rule.mask);
    };
    const QString prefix =
        StaffNumberPrefix(rule.composition, detail.text(u"部门代码"), rule.categoryCode, detail.text(u"岗位代码"));
    const QSet<QString> used = numbersInUse(db, kind, prefix);
    // With composition 1, code "2", mask "0000" and serial 7, the search starts at 20007; if that
    // and 20008 are held, `number` ends as 20009 and 9 is returned.
    number = compose(serial);
    while (used.contains(number))
        number = compose(++serial);
    return serial;
}

// The department and position category that pick a rule's detail row for a composition ("" where the
// composition does not use them; the detail keys treat empty and Null alike).
std::pair<QString, QString> detailKey(int composition, const QString& dept, const QString& postCategory)
{
    return {CompositionUsesDepartment(composition) ? dept : QString(),
            CompositionUsesPostCategory(composition) ? postCategory : QString()};
}

} // namespace

QString CandidateNotPassedCondition()
{
    // The parentheses matter: callers append this after AND, and a bare OR would let through rows
    // with other numbers.
    return QStringLiteral("(审核日期 IS NULL OR 审核情况 <> 1)");
}

bool StaffNumberTaken(Database& db, const QString& number)
{
    if (db.row(QStringLiteral("SELECT ID FROM 员工档案 WHERE 工号 = ?"), {number}))
        return true;
    return db.row(QStringLiteral("SELECT 工号 FROM 招聘人员信息 WHERE 工号 = ? AND ") + CandidateNotPassedCondition(), {number})
        .has_value();
}

QString CompositionCaption(int composition)
{
    // The position in this array is the stored composition number, so the order must stay in step
    // with the CompositionUses functions.
    static const char* const captions[] = {"按流水号",
                                           "按类别码 + 流水号",
                                           "按类别码 + 岗位类别码 + 流水号",
                                           "按部门代码 + 流水号",
                                           "按部门代码 + 岗位类别码 + 流水号",
                                           "按部门代码 + 类别码 + 岗位类别码 + 流水号",
                                           "按部门代码 + 类别码 + 流水号"};
    if (composition < 0 || composition > 6)
        return {};
    return QString::fromUtf8(captions[composition]);
}

bool CompositionUsesDepartment(int composition)
{
    return composition >= 3 && composition <= 6;
}

bool CompositionUsesCategory(int composition)
{
    return composition == 1 || composition == 2 || composition == 5 || composition == 6;
}

bool CompositionUsesPostCategory(int composition)
{
    return composition == 2 || composition == 4 || composition == 5;
}

// The order of the parts is fixed: composition 5 with department "03", category "1" and position
// category "2" gives "0312".
QString StaffNumberPrefix(int composition, const QString& deptCode, const QString& categoryCode,
                          const QString& postCategoryCode)
{
    QString out;
    if (CompositionUsesDepartment(composition))
        out += deptCode;
    if (CompositionUsesCategory(composition))
        out += categoryCode;
    if (CompositionUsesPostCategory(composition))
        out += postCategoryCode;
    return out;
}

// Only the mask's length is used, as a minimum width: under "0000" serial 12 becomes 0012, while
// 12345 keeps all five digits. The prefix stays outside arg(), so a percent sign in a code is not
// taken for a placeholder.
QString ComposeStaffNumber(int composition, const QString& deptCode, const QString& categoryCode,
                           const QString& postCategoryCode, qint64 serial, const QString& mask)
{
    return StaffNumberPrefix(composition, deptCode, categoryCode, postCategoryCode) +
           QStringLiteral("%1").arg(serial, static_cast<int>(mask.size()), 10, QLatin1Char('0'));
}

std::optional<StaffNumberProposal> ProposeStaffNumber(Database& db, const QString& categoryName,
                                                      const QString& postCode, StaffNumberKind kind)
{
    // The left join keeps a category that has no rule, so an empty result here means the category
    // itself was not found.
    const auto cat = db.row(QStringLiteral("SELECT r.类别码, r.编码规则, r.流水号位数 FROM 员工类别 y "
                                           "LEFT JOIN 员工工号编码规则名称 r ON r.类别码 = y.类别码 "
                                           "WHERE y.类别名称 = ? ORDER BY y.ID"),
                            {categoryName});
    if (!cat)
        return std::nullopt;
    const Rule rule = ruleOf(*cat);

    QString dept, postCategory;
    if (!postCode.isEmpty()) {
        if (const auto post = db.row(QStringLiteral("SELECT 职能部门代号, 岗位类别代号 FROM 岗位信息new WHERE 岗位代号 = ?"),
                                     {postCode})) {
            dept = post->text(u"职能部门代号");
            postCategory = post->text(u"岗位类别代号");
        }
    }
    const auto [keyDept, keyPostCategory] = detailKey(rule.composition, dept, postCategory);
    const auto detail = db.row(QStringLiteral("SELECT ID, 类别代码, 部门编号, 部门代码, 岗位类别, 岗位代码, 流水号, 正式流水号 "
                                              "FROM 员工工号编码规则 WHERE COALESCE(部门编号, '') = ? "
                                              "AND COALESCE(岗位类别, '') = ? AND COALESCE(类别代码, '') = ? ORDER BY ID"),
                               {NotNull(keyDept), NotNull(keyPostCategory), NotNull(rule.categoryCode)});
    if (!detail)
        return std::nullopt;

    StaffNumberProposal p;
    p.kind = kind;
    p.ruleRowId = detail->integer(u"ID");
    p.serial = firstFreeSerial(db, kind, rule, *detail, detail->integer(counterColumn(kind)) + 1, p.number);
    return p;
}

// Needs the caller's open transaction, so that the row lock, the counter and the caller's own
// writes end together. Store the returned number, not the proposed one.
StaffNumberProposal TakeStaffNumber(Database& db, const StaffNumberProposal& proposal)
{
    RequireTransaction(db, "取用工号");
    // The lock keeps a second workstation waiting here until this transaction ends.
    const auto detail = db.row(QStringLiteral("SELECT ID, 类别代码, 部门编号, 部门代码, 岗位类别, 岗位代码, 流水号, 正式流水号 "
                                              "FROM 员工工号编码规则 WHERE ID = ?") +
                                   db.forUpdate(),
                               {proposal.ruleRowId});
    if (!detail)
        throw AppError(QStringLiteral("该员工对应的工号编码规则已被删除，不能采用自动编号"));
    Rule rule;
    if (const auto r = db.row(QStringLiteral("SELECT 类别码, 编码规则, 流水号位数 FROM 员工工号编码规则名称 "
                                             "WHERE 类别码 = ?"),
                              {NotNull(detail->text(u"类别代码"))}))
        rule = ruleOf(*r);

    StaffNumberProposal taken = proposal;
    // The counter may have moved since the proposal: proposed 8 with the counter now at 9 starts
    // from 10, while proposed 12 still starts from 12.
    const qint64 from = std::max(proposal.serial, detail->integer(counterColumn(proposal.kind)) + 1);
    taken.serial = firstFreeSerial(db, proposal.kind, rule, *detail, from, taken.number);
    db.exec(proposal.kind == StaffNumberKind::Formal
                ? QStringLiteral("UPDATE 员工工号编码规则 SET 正式流水号 = ? WHERE ID = ?")
                : QStringLiteral("UPDATE 员工工号编码规则 SET 流水号 = ? WHERE ID = ?"),
            {taken.serial, proposal.ruleRowId});
    return taken;
}
