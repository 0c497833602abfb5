/*
 * Builds the staff reminder lists for retirement, contract expiry, certificate review and end of
 * probation, together with each list's name, column heads and unit. The name doubles as the key
 * under which the look-ahead number is read from the settings table. That number and the current
 * date become a date window in an SQL statement chosen by kind. The rows read are matched to the
 * requested departments, turned into display texts and sorted into the departments' order. Heads,
 * selected columns and texts are tied together by position alone, so a change to one of them has
 * to be carried through the others.
 */
#include "reports/Reminders.h"

#include "platform/Database.h"
#include "platform/TypedText.h"
#include "reports/ReportScope.h"
#include "reports/ServiceYears.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// Every list reaches the staff through his current main post; the post's category plays no part.
const QString kFrom = QStringLiteral(
    " FROM 员工档案 E INNER JOIN 岗位信息new P ON E.岗位编号 = P.岗位代号"
    " INNER JOIN 职能部门new D ON P.职能部门代号 = D.职能部门编号");

// A negative year count gives an empty cell instead of a number.
QString ageText(const QVariant& birth, const QDate& today)
{
    const int age = CompletedYears(DateOf(birth), today);
    return age < 0 ? QString() : QString::number(age);
}

} // namespace

// These texts are also looked up in 系统设置表 by the ListReminders overload without n, so rewording
// one here without renaming its setting loses the stored threshold.
QString ReminderName(ReminderKind kind)
{
    switch (kind) {
    case ReminderKind::Retirement: return QStringLiteral("退休人员提醒");
    case ReminderKind::ContractExpiry: return QStringLiteral("合同到期提醒");
    case ReminderKind::CertificateReview: return QStringLiteral("证件到期提醒");
    case ReminderKind::ProbationEnd: return QStringLiteral("转正提醒");
    }
    return {};
}

// The heads after 序 stand in the same order as the texts ListReminders puts in a row; 序 itself has
// no text there, so head 1 belongs to text 0.
QString ReminderFormat(ReminderKind kind)
{
    switch (kind) {
    case ReminderKind::Retirement:
        return QStringLiteral("<序|<部门                  |<工号         |<姓名     |<性别 |<岗位                            "
                              "|<员工类别       |<工种             |<入职日期    |<出生日期    |<年龄 ");
    case ReminderKind::ContractExpiry:
        return QStringLiteral("<序|<部门                      |<工号     |<姓名  |<性别  |<年龄 |<岗位            |<员工类别     "
                              "|<工种             |<入职日期      |<出生日期   |<合同类型            |<合同起始日期 "
                              "|<合同到期日期 |<合同编号 ");
    case ReminderKind::CertificateReview:
        return QStringLiteral("<序|<部门                      |<工号         |<姓名     |<岗位            |<员工类别       "
                              "|<工种              |<入职日期      |<操作证      |<审证日期    |<有效期限     ");
    case ReminderKind::ProbationEnd:
        return QStringLiteral("<序|<部门                      |<工号         |<姓名     |<岗位            "
                              "|<工种              |<入职日期      |<试用期截止日期 |<员工类别            ");
    }
    return {};
}

// The unit follows how ListReminders applies the threshold: added as months for retirement, as
// days for the other kinds.
QString ReminderUnit(ReminderKind kind)
{
    return kind == ReminderKind::Retirement ? QStringLiteral("个月退休") : QStringLiteral("天内到期");
}

int ReminderThreshold(Database& db, const QString& name)
{
    const QString value = TextOf(db.scalar(QStringLiteral("SELECT 值 FROM 系统设置表 WHERE 名称 = ?"), {name})).trimmed();
    // The leading number of the value: sign, digits and one decimal point.
    qsizetype n = 0;
    if (n < value.size() && (value.at(n) == u'-' || value.at(n) == u'+'))
        ++n;
    // Lets the first point through and stops at a second: "12.5.3" is cut to "12.5", and "30天" to
    // "30".
    bool point = false;
    while (n < value.size() && (value.at(n).isDigit() || (value.at(n) == u'.' && !point))) {
        point = point || value.at(n) == u'.';
        ++n;
    }
    // With no readable number the threshold is 0: retirement then looks at the current month,
    // contracts at those ended by today, and the other two windows run from tomorrow to today and
    // so match nothing.
    const std::optional<double> number = ParseTypedNumber(value.left(n));
    if (!number)
        return 0;
    // Clamped before the cast, because converting a double outside the range of int is undefined.
    // The rounding then turns 2.5 into 2 and 3.5 into 4.
    const double clamped = std::clamp(*number, -32768.0, 32767.0);
    return static_cast<int>(std::nearbyint(clamped));  // halves to even under the default rounding mode
}

ReminderList ListReminders(Database& db, ReminderKind kind, const QStringList& deptCodes, const QDate& today)
{
    return ListReminders(db, kind, deptCodes, today, ReminderThreshold(db, ReminderName(kind)));
}

ReminderList ListReminders(Database& db, ReminderKind kind, const QStringList& deptCodes, const QDate& today,
                           int n)
{
    ReminderList list;
    list.threshold = n;
    // The threshold is already set at this point, so a caller with no departments still gets it,
    // without a query being run.
    if (deptCodes.isEmpty())
        return list;
    QString sql;
    SqlParams params;
    // A long list is not bound: the rows of every department are read and those of the list kept below.
    const bool bound = deptCodes.size() <= kMaxBoundDepartments;
    // This condition is appended at the end of each WHERE clause, so its placeholders come after
    // those of the dates.
    const QString in = bound ? QStringLiteral(" AND D.职能部门编号 IN (%1)").arg(BoundList(deptCodes.size())) : QString();
    switch (kind) {
    case ReminderKind::Retirement: {
        // Retiring in the calendar month n months ahead: men at 60, everyone else at 50.
        const QDate month = QDate(today.year(), today.month(), 1).addMonths(n);
        const QDate menFrom = month.addYears(-60);
        const QDate othersFrom = month.addYears(-50);
        // The outer brackets around the two birth ranges make the department condition apply to
        // both sides of the OR. A missing 性别 needs its own test, since NULL <> '男' is not true in
        // SQL.
        sql = QStringLiteral("SELECT D.职能部门编号, D.职能部门名称, E.工号, E.姓名, E.性别, P.岗位名称, E.员工类别, E.工种,"
                             " E.入职日期, E.出生日期") +
              kFrom +
              QStringLiteral(" WHERE ((E.性别 = '男' AND E.出生日期 >= ? AND E.出生日期 <= ?)"
                             " OR ((E.性别 IS NULL OR E.性别 <> '男') AND E.出生日期 >= ? AND E.出生日期 <= ?))") +
              in;
        params << menFrom << menFrom.addMonths(1).addDays(-1) << othersFrom << othersFrom.addMonths(1).addDays(-1);
        break;
    }
    case ReminderKind::ContractExpiry:
        // Ending 1 to n days ahead, or already ended: ending on or before the later of today and today + n.
        sql = QStringLiteral("SELECT D.职能部门编号, D.职能部门名称, E.工号, E.姓名, E.性别, E.出生日期, P.岗位名称, E.员工类别,"
                             " E.工种, E.入职日期, K.劳动合同类型, K.合同起始日期, K.合同终止日期, K.合同编号, E.ID") +
              kFrom +
              QStringLiteral(" INNER JOIN 员工合同信息 K ON K.员工编号 = E.工号"
                             " WHERE K.通过 = 1 AND K.合同中止日期 IS NULL AND K.合同终止日期 <= ?") +
              in;
        // On 10 June, n = 30 reaches to 10 July, while n = -5 still reaches to 10 June, so ended
        // contracts stay listed whatever the threshold.
        params << std::max(today, today.addDays(n));
        break;
    case ReminderKind::CertificateReview:
        // Only each employee's certificates of his latest review date.
        sql = QStringLiteral("SELECT D.职能部门编号, D.职能部门名称, E.工号, E.姓名, P.岗位名称, E.员工类别, E.工种, E.入职日期,"
                             " B.操作证, B.审证日期, B.有效期限") +
              kFrom +
              QStringLiteral(" INNER JOIN 操作证New B ON B.工号 = E.工号"
                             " INNER JOIN (SELECT 工号, MAX(审证日期) AS 最近 FROM 操作证New GROUP BY 工号) A"
                             " ON A.工号 = B.工号 AND A.最近 = B.审证日期"
                             " WHERE B.审证日期 >= ? AND B.审证日期 <= ?") +
              in;
        params << today.addDays(1) << today.addDays(n);
        break;
    case ReminderKind::ProbationEnd:
        sql = QStringLiteral("SELECT D.职能部门编号, D.职能部门名称, E.工号, E.姓名, P.岗位名称, E.工种, E.入职日期,"
                             " E.试用期截止日期, E.员工类别") +
              kFrom +
              QStringLiteral(" WHERE E.试用期截止日期 >= ? AND E.试用期截止日期 <= ? AND E.转正日期 IS NULL") + in;
        // Today itself is outside the window: on 10 June with n = 7 it covers 11 to 17 June. Staff
        // with a 转正日期 are left out.
        params << today.addDays(1) << today.addDays(n);
        break;
    }
    // Parameters are positional, so the codes must follow the dates added in the switch.
    if (bound)
        for (const QString& c : deptCodes)
            params << c;
    sql += QStringLiteral(" ORDER BY E.工号");
    // One employee can have several rows in these two lists; the second sort column fixes their
    // order.
    if (kind == ReminderKind::ContractExpiry)
        sql += QStringLiteral(", K.合同编号");
    else if (kind == ReminderKind::CertificateReview)
        sql += QStringLiteral(", B.操作证");

    // Maps a code to its place in the request, used both as filter and as sort rank. A repeated
    // code keeps its last place: for A, B, A the rank of A is 2, after B.
    QHash<QString, int> order;
    for (int i = 0; i < deptCodes.size(); ++i)
        order.insert(deptCodes[i], i);
    // Holds a row's rank, texts and key together so that sorting cannot separate them.
    struct Found {
        int dept;
        QStringList texts;
        ReminderContractKey key;
    };
    std::vector<Found> found;
    db.forEach(sql, params, [&](const SqlRow& r) {
        // Column 0 is the department code in all four statements and serves only for this lookup.
        // When the codes were not bound, this is what drops the other departments' rows.
        const auto dept = order.constFind(TextOf(r.value(0)));
        if (dept == order.constEnd())
            return;
        Found f{*dept, {}, {}};
        switch (kind) {
        case ReminderKind::Retirement:
            f.texts = {TextOf(r.value(1)), TextOf(r.value(2)), TextOf(r.value(3)), TextOf(r.value(4)),
                       TextOf(r.value(5)), TextOf(r.value(6)), TextOf(r.value(7)), ReportDateText(r.value(8)),
                       ReportDateText(r.value(9)), ageText(r.value(9), today)};
            break;
        case ReminderKind::ContractExpiry:
            f.texts = {TextOf(r.value(1)), TextOf(r.value(2)), TextOf(r.value(3)), TextOf(r.value(4)),
                       ageText(r.value(5), today), TextOf(r.value(6)), TextOf(r.value(7)), TextOf(r.value(8)),
                       ReportDateText(r.value(9)), ReportDateText(r.value(5)), TextOf(r.value(10)),
                       ReportDateText(r.value(11)), ReportDateText(r.value(12)), TextOf(r.value(13))};
            // E.ID, column 14, goes into the key only and is not displayed.
            f.key = {IntegerOf(r.value(14)), TextOf(r.value(13)), TextOf(r.value(2)), TextOf(r.value(3)),
                     TextOf(r.value(7))};
            break;
        case ReminderKind::CertificateReview:
            f.texts = {TextOf(r.value(1)), TextOf(r.value(2)), TextOf(r.value(3)), TextOf(r.value(4)),
                       TextOf(r.value(5)), TextOf(r.value(6)), ReportDateText(r.value(7)), TextOf(r.value(8)),
                       ReportDateText(r.value(9)), ReportDateText(r.value(10))};
            break;
        case ReminderKind::ProbationEnd:
            f.texts = {TextOf(r.value(1)), TextOf(r.value(2)), TextOf(r.value(3)), TextOf(r.value(4)),
                       TextOf(r.value(5)), ReportDateText(r.value(6)), ReportDateText(r.value(7)), TextOf(r.value(8))};
            break;
        }
        found.push_back(std::move(f));
    });
    // Departments in the order given; within one, the statement's staff-number order.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.dept < b.dept; });
    list.rows.reserve(found.size());
    // Texts and key are split only after sorting, so keys[i] belongs to rows[i] in the contract
    // list; for the other kinds keys gets no entries.
    for (Found& f : found) {
        list.rows.push_back(std::move(f.texts));
        if (kind == ReminderKind::ContractExpiry)
            list.keys.push_back(std::move(f.key));
    }
    return list;
}
