/*
 * Turns the ticked conditions of a staff report into a piece of SQL with its bound values.
 * StaffFilter hands one SqlFilter through the helpers, which append text beginning with AND
 * together with the matching parameters, so placeholders and values stay in step. The caller's
 * statement must already have a WHERE clause and use the alias E, and also C when a post category
 * is filtered. Age and seniority become date limits counted back from today. A ticked condition
 * without a usable choice ends in an AppError carrying the text for the user.
 */
#include "reports/StaffConditions.h"

#include "platform/AppError.h"
#include "platform/Database.h"
#include "reports/ServiceYears.h"

#include <algorithm>

namespace {

// An unticked condition adds nothing; a ticked one with no values throws, so an empty IN list is
// not built. The column name is put into the SQL as text and must come from the code, while the
// values are bound.
void addValues(SqlFilter& f, const ValueCondition& c, const QString& column, const QString& message)
{
    if (!c.ticked)
        return;
    if (c.values.isEmpty())
        throw AppError(message);
    f.sql += QStringLiteral(" AND %1 IN (%2)").arg(column, BoundList(c.values.size()));
    for (const QString& v : c.values)
        f.params << v;
}

// Bounds in years: from D(older) to D(younger); either may be open.
void addAgeBand(SqlFilter& f, const BandCondition& c, const QDate& today)
{
    if (!c.ticked)
        return;
    // The last entry of AgeBands is the custom band, so the numbers 0 and 5 tested below must move
    // if entries are added before them.
    const int last = static_cast<int>(AgeBands().size()) - 1;
    if (c.band < 0 || c.band > last)
        throw AppError(QStringLiteral("年龄条件未确定"));
    const QString col = QStringLiteral("E.出生日期");
    if (c.band == 0) {
        f.sql += QStringLiteral(" AND %1 >= ?").arg(col);
        f.params << YearsBefore(today, 20);
    } else if (c.band == 5) {
        f.sql += QStringLiteral(" AND %1 < ?").arg(col);
        f.params << YearsBefore(today, 60);
    } else {
        // Band 2 gives younger 30 and older 40: with today 2024-06-15 the birth date runs from
        // 1984-06-15 to 1994-06-15, both included.
        int younger = 10 + 10 * c.band;
        int older = younger + 10;
        if (c.band == last) {
            // The two custom limits may be given in either order.
            younger = std::min(c.lower, c.upper);
            older = std::max(c.lower, c.upper);
        }
        f.sql += QStringLiteral(" AND %1 >= ? AND %1 <= ?").arg(col);
        f.params << YearsBefore(today, older) << YearsBefore(today, younger);
    }
}

void addSeniorityBand(SqlFilter& f, const BandCondition& c, const QDate& today)
{
    if (!c.ticked)
        return;
    const int last = static_cast<int>(SeniorityBands().size()) - 1;
    if (c.band < 0 || c.band > last)
        throw AppError(QStringLiteral("工龄条件没有确定"));
    // Bands 1 to 5 lie between bounds[band] and bounds[band + 1]: band 3 means 5 to 10 years,
    // which is from ten years ago up to the day before five years ago.
    static const int bounds[] = {0, 1, 2, 5, 10, 20, 30};
    const QString col = QStringLiteral("E.参加工作日期");
    if (c.band == last) {
        f.sql += QStringLiteral(" AND %1 >= ? AND %1 <= ?").arg(col);
        f.params << YearsBefore(today, std::max(c.lower, c.upper)) << YearsBefore(today, std::min(c.lower, c.upper));
    } else if (c.band == 0) {
        f.sql += QStringLiteral(" AND %1 >= ?").arg(col);
        f.params << YearsBefore(today, 1);
    } else if (c.band == 6) {
        f.sql += QStringLiteral(" AND %1 < ?").arg(col);
        f.params << YearsBefore(today, 30);
    } else {
        // Each band holds its earlier bound and leaves out its later one.
        f.sql += QStringLiteral(" AND %1 >= ? AND %1 < ?").arg(col);
        f.params << YearsBefore(today, bounds[c.band + 1]) << YearsBefore(today, bounds[c.band]);
    }
}

} // namespace

const QStringList& AgeBands()
{
    // A band is stored as its position in this list, so the order must match the branches of
    // addAgeBand.
    static const QStringList bands{QStringLiteral("20岁以下"), QStringLiteral("20-30岁"), QStringLiteral("30-40岁"),
                                   QStringLiteral("40-50岁"),  QStringLiteral("50-60岁"), QStringLiteral("60岁以上"),
                                   QStringLiteral("自定义年龄段")};
    return bands;
}

const QStringList& SeniorityBands()
{
    // The positions are the band numbers used in addSeniorityBand, and the custom band must stay
    // last.
    static const QStringList bands{QStringLiteral("1年以内"), QStringLiteral("1-2年"),   QStringLiteral("2-5年"),
                                   QStringLiteral("5-10年"),  QStringLiteral("10-20年"), QStringLiteral("20-30年"),
                                   QStringLiteral("30年以上"), QStringLiteral("自定义年龄段")};
    return bands;
}

QString DateRangeCaption(Population population)
{
    return population == Population::Leavers ? QStringLiteral("离职日期范围") : QStringLiteral("入司日期范围");
}

int LeadingWholeNumber(const QString& text)
{
    // Reads at most nine ASCII digits, which fit an int, and stops at the first other character:
    // "25岁" gives 25, while "-5" and "abc" give 0. The test below 128 is needed because isDigit
    // also accepts digits of other scripts.
    const QString t = text.trimmed();
    qsizetype n = 0;
    while (n < t.size() && n < 9 && t.at(n).isDigit() && t.at(n).unicode() < 128)
        ++n;
    return n == 0 ? 0 : t.left(n).toInt();
}

SqlFilter StaffFilter(const StaffConditions& c, Population population, const QDate& today)
{
    SqlFilter f;
    if (c.sexTicked) {
        if (c.sex != u"男" && c.sex != u"女")
            throw AppError(QStringLiteral("请选择性别"));
        f.sql += QStringLiteral(" AND E.性别 = ?");
        f.params << c.sex;
    }
    addValues(f, c.education, QStringLiteral("E.学历"), QStringLiteral("请在学历列表中选择学历"));
    addValues(f, c.title, QStringLiteral("E.职称"), QStringLiteral("请在职称列表中选择职称"));
    addValues(f, c.skillLevel, QStringLiteral("E.技能等级"), QStringLiteral("请在技能等级列表中选择技能等级"));
    addValues(f, c.trade, QStringLiteral("E.工种"), QStringLiteral("请在工种列表中选择操作证"));
    addValues(f, c.political, QStringLiteral("E.政治面貌"), QStringLiteral("请在政治面貌列表中选择政治面貌"));
    addAgeBand(f, c.age, today);
    addValues(f, c.employeeCategory, QStringLiteral("E.员工类别"), QStringLiteral("请在员工类别列表中选择员工类别"));
    // For the other populations a ticked post category is ignored, so their statements need no
    // alias C.
    if (population == Population::InPost)
        addValues(f, c.postCategory, QStringLiteral("C.岗位类别名称"), QStringLiteral("请在岗位类别列表中选择岗位类别别"));
    addSeniorityBand(f, c.seniority, today);
    if (c.dateTicked) {
        QDate start = c.from;
        QDate end = c.to;
        // Dates entered the wrong way round are exchanged. The range is half open: the later date
        // itself is not matched.
        if (start.isValid() && end.isValid() && start > end)
            std::swap(start, end);
        const QString col = population == Population::Leavers ? QStringLiteral("E.离职日期") : QStringLiteral("E.入职日期");
        f.sql += QStringLiteral(" AND %1 >= ? AND %1 < ?").arg(col);
        f.params << start << end;
    }
    return f;
}
