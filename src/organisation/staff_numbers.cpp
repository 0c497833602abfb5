#include "organisation/StaffNumbers.h"

#include "organisation/OrgCommon.h"
#include "platform/AppError.h"
#include "platform/Database.h"

#include <QSet>

namespace {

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

QString column(StaffNumberKind kind)
{
    return kind == StaffNumberKind::Formal ? QStringLiteral("正式工号") : QStringLiteral("工号");
}

QString counterColumn(StaffNumberKind kind)
{
    return kind == StaffNumberKind::Formal ? QStringLiteral("正式流水号") : QStringLiteral("流水号");
}

// The numbers of that kind staff records hold under the prefix, read once instead of once per serial.
QSet<QString> numbersInUse(Database& db, StaffNumberKind kind, const QString& prefix)
{
    QSet<QString> used;
    db.forEach(QStringLiteral("SELECT %1 AS n FROM 员工档案 WHERE %1 LIKE ?").arg(column(kind)) + db.likeEscape(),
               {EscapeLike(prefix) + u'%'}, [&](const SqlRow& r) { used.insert(r.text(u"n")); });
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
    number = compose(serial);
    while (used.contains(number))
        number = compose(++serial);
    return serial;
}

QString detailCondition(int composition)
{
    switch (composition) {
    case 2:
        return QStringLiteral("部门编号 IS NULL AND 岗位类别 = ?");
    case 3:
    case 6:
        return QStringLiteral("部门编号 = ? AND 岗位类别 IS NULL");
    case 4:
    case 5:
        return QStringLiteral("部门编号 = ? AND 岗位类别 = ?");
    default:
        return QStringLiteral("部门编号 IS NULL AND 岗位类别 IS NULL");
    }
}

SqlParams detailParams(int composition, const QString& dept, const QString& postCategory, const QString& categoryCode)
{
    const QString k = NotNull(categoryCode);
    switch (composition) {
    case 2:
        return {postCategory, k};
    case 3:
    case 6:
        return {dept, k};
    case 4:
    case 5:
        return {dept, postCategory, k};
    default:
        return {k};
    }
}

const QString kDetailColumns = QStringLiteral("ID, 类别代码, 部门编号, 部门代码, 岗位类别, 岗位代码, 流水号, 正式流水号");

} // namespace

QString CompositionCaption(int composition)
{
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

QString ComposeStaffNumber(int composition, const QString& deptCode, const QString& categoryCode,
                           const QString& postCategoryCode, qint64 serial, const QString& mask)
{
    return StaffNumberPrefix(composition, deptCode, categoryCode, postCategoryCode) +
           QStringLiteral("%1").arg(serial, static_cast<int>(mask.size()), 10, QLatin1Char('0'));
}

std::optional<StaffNumberProposal> ProposeStaffNumber(Database& db, const QString& categoryName,
                                                      const QString& postCode, StaffNumberKind kind)
{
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
    const auto detail = db.row(QStringLiteral("SELECT %1 FROM 员工工号编码规则 WHERE %2 AND COALESCE(类别代码, '') = ? "
                                              "ORDER BY ID")
                                   .arg(kDetailColumns, detailCondition(rule.composition)),
                               detailParams(rule.composition, dept, postCategory, rule.categoryCode));
    if (!detail)
        return std::nullopt;

    StaffNumberProposal p;
    p.kind = kind;
    p.ruleRowId = detail->integer(u"ID");
    p.serial = firstFreeSerial(db, kind, rule, *detail, detail->integer(counterColumn(kind)) + 1, p.number);
    return p;
}

StaffNumberProposal TakeStaffNumber(Database& db, const StaffNumberProposal& proposal)
{
    RequireTransaction(db, "取用工号");
    // The lock keeps a second workstation waiting here until this transaction ends.
    const auto detail = db.row(QStringLiteral("SELECT %1 FROM 员工工号编码规则 WHERE ID = ?").arg(kDetailColumns) +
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
    const qint64 from = std::max(proposal.serial, detail->integer(counterColumn(proposal.kind)) + 1);
    taken.serial = firstFreeSerial(db, proposal.kind, rule, *detail, from, taken.number);
    db.exec(QStringLiteral("UPDATE 员工工号编码规则 SET %1 = ? WHERE ID = ?").arg(counterColumn(proposal.kind)),
            {taken.serial, proposal.ruleRowId});
    return taken;
}
