/*
 * Builds and runs staff listings whose columns and filters are picked by name. A fixed catalogue
 * maps each name to an SQL expression and a type; the type decides how typed condition text is
 * checked and how a cell is printed. RunCustomReport turns a request into one statement, with
 * catalogue expressions in the text and condition values as bound parameters, and collects the
 * rows as texts. Two further functions write conditions into a single line of text and read them
 * back.
 */
#include "reports/CustomReport.h"

#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/TypedText.h"
#include "reports/ServiceYears.h"

#include <QHash>

#include <tuple>

namespace {

// Each name is both the listing header and a column of 员工档案, and the order here is the order in
// the catalogue. The literals join into one string, so a line that continues must end in a comma
// or two names run together.
const char* const kReportStaffColumns =
    "员工类别,工号,姓名,英文名,身份证号码,出生日期,性别,民族,籍贯,政治面貌,家庭地址,居住所在地街道,邮政编码,家庭电话,手机号码,"
    "户口所在地,户口所在地街道,户籍地址,户口所在地邮编,宗教信仰,血型,视力,身高,体重,婚姻状况,专业,学历,毕业院校,语言能力,"
    "职称,合同类型,工种,岗位薪金,紧急联系人,紧急联系电话,公积金账户,公积金基数,社保卡号,社保缴费基数,政审,入司培训,"
    "参加工作日期,入职日期,试用期,试用期截止日期,录用日期,转正日期,社保缴纳日期,公积金缴纳日期,补充公积金缴纳日期,"
    "工作小时制,年休假天数,培训协议,劳动手册,兵役,退工日期,社保转出日期,公积金转出日期,补充公积金转出日期,离职日期,"
    "离职类别,离职原因,入党日期,技能等级";

FieldType reportStaffType(const QString& name)
{
    static const QStringList yesNo{QStringLiteral("政审"), QStringLiteral("入司培训"), QStringLiteral("试用期"),
                                   QStringLiteral("培训协议"), QStringLiteral("劳动手册"), QStringLiteral("兵役")};
    static const QStringList numbers{QStringLiteral("岗位薪金"), QStringLiteral("公积金基数"), QStringLiteral("社保缴费基数")};
    if (yesNo.contains(name))
        return FieldType::YesNo;
    if (numbers.contains(name))
        return FieldType::Number;
    // Tested after the exact names: 试用期 is a yes/no column, while 试用期截止日期 ends in 日期 and becomes a
    // date.
    if (name.endsWith(QStringLiteral("日期")))
        return FieldType::Date;
    return FieldType::Text;
}

// Built once on first use and not changed afterwards, so the pointers FindReportColumn gives out
// stay valid.
const std::vector<ReportColumn>& reportCatalogue()
{
    static const std::vector<ReportColumn> columns = [] {
        std::vector<ReportColumn> out{{QStringLiteral("职能部门名称"), QStringLiteral("D.职能部门名称"), FieldType::Text},
                                      {QStringLiteral("岗位类别名称"), QStringLiteral("C.岗位类别名称"), FieldType::Text},
                                      {QStringLiteral("岗位名称"), QStringLiteral("P.岗位名称"), FieldType::Text}};
        for (const QString& n : QString::fromUtf8(kReportStaffColumns).split(u','))
            out.push_back({n, QStringLiteral("E.") + n, reportStaffType(n)});
        out.push_back({QStringLiteral("合同编号"), QStringLiteral("K.合同编号"), FieldType::Text});
        out.push_back({QStringLiteral("合同起始日期"), QStringLiteral("K.合同起始日期"), FieldType::Date});
        // Header and column differ here: 合同到期日期 reads K.合同终止日期, while the join below tests the
        // separate column 合同中止日期.
        out.push_back({QStringLiteral("合同到期日期"), QStringLiteral("K.合同终止日期"), FieldType::Date});
        return out;
    }();
    return columns;
}

// The contract's conditions sit in the ON clause so that staff without such a contract keep their
// row with null K columns; in WHERE they would drop out. WHERE 1 = 1 lets each later filter start
// with AND. An employee who holds two posts gives two rows unless a filter removes one.
const QString kReportFrom = QStringLiteral(
    " FROM 岗位信息new P JOIN 职能部门new D ON P.职能部门代号 = D.职能部门编号"
    " JOIN 岗位类别 C ON P.岗位类别代号 = C.岗位类别编号"
    " JOIN 岗位员工new H ON P.岗位代号 = H.岗位代号"
    " JOIN 员工档案 E ON H.员工代号 = E.工号"
    " LEFT JOIN 员工合同信息 K ON K.员工编号 = E.工号 AND K.合同中止日期 IS NULL AND K.通过 = 1"
    " AND K.流转结束日期 IS NOT NULL WHERE 1 = 1");

// Indexed by the number of a QueryOp, so the order has to match the enum: 0 is equal, 5 is not
// equal. Contains has no entry and must be handled before the lookup.
const char* const kReportOpSql[] = {" = ?", " > ?", " < ?", " >= ?", " <= ?", " <> ?"};

QString reportCellText(const QVariant& v, FieldType type)
{
    // Null is tested first so that an unset yes/no cell prints as blank and not as 否.
    if (v.isNull())
        return {};
    switch (type) {
    case FieldType::YesNo: return IntegerOf(v) != 0 ? QStringLiteral("是") : QStringLiteral("否");
    case FieldType::Date: return ReportDateText(v);
    case FieldType::Number: return ReportNumberText(v);
    default: return TextOf(v);
    }
}

} // namespace

const QStringList& ReportCatalogueNames()
{
    static const QStringList names = [] {
        QStringList out;
        for (const ReportColumn& c : reportCatalogue())
            out << c.name;
        return out;
    }();
    return names;
}

const ReportColumn* FindReportColumn(const QString& name)
{
    for (const ReportColumn& c : reportCatalogue())
        if (c.name == name)
            return &c;
    return nullptr;
}

ReportCondition MakeReportCondition(const QString& field, QueryOp op, const QString& text)
{
    const ReportColumn* c = FindReportColumn(field);
    if (!c)
        throw AppError(QStringLiteral("请选择筛选的字段！"));
    ReportCondition out{field, op, {}};
    const QString v = text.trimmed();
    if (op == QueryOp::Contains) {
        if (c->type != FieldType::Text)
            throw AppError(QStringLiteral("包含只能用于文字内容！"));
        // Wildcards in the typed text are escaped, so a search for 50% looks for that very text.
        // The escaping has to match the clause RunCustomReport adds through likeEscape().
        out.value = u'%' + EscapeLike(v) + u'%';
        return out;
    }
    switch (c->type) {
    case FieldType::YesNo:
        // Compares the text as given, not the trimmed copy, so a blank beside 是 is refused.
        if (text != u"是" && text != u"否")
            throw AppError(QStringLiteral("请输入“是”或“否”！"));
        out.value = text == u"是" ? 1 : 0;
        break;
    case FieldType::Number: {
        const auto n = ParseTypedNumber(v);
        if (!n)
            throw AppError(QStringLiteral("请输入正确的数字！"));
        out.value = *n;
        break;
    }
    case FieldType::Date: {
        const auto d = ParseTypedDate(v);
        if (!d)
            throw AppError(QStringLiteral("请输入正确的日期格式！"));
        out.value = *d;
        break;
    }
    default:
        out.value = v;
    }
    return out;
}

// The first list holds names found in the catalogue, the second the unknown ones. Empty names are
// dropped; order and repeats are kept.
std::pair<QStringList, QStringList> SplitKnownColumns(const QStringList& columns)
{
    std::pair<QStringList, QStringList> out;
    for (const QString& n : columns) {
        if (n.isEmpty())
            continue;
        (FindReportColumn(n) ? out.first : out.second) << n;
    }
    return out;
}

ReportListing RunCustomReport(Database& db, const ReportRequest& request)
{
    ReportListing listing;
    std::tie(listing.headers, listing.skipped) = SplitKnownColumns(request.columns);
    if (listing.headers.isEmpty())
        throw AppError(QStringLiteral("方案中没有可列出的列！"));
    QStringList select;
    std::vector<FieldType> types;
    for (const QString& n : listing.headers) {
        const ReportColumn* c = FindReportColumn(n);
        select << c->expr;
        types.push_back(c->type);
    }
    // The staff number travels as an extra last column: with 5 headers each row has 6 texts. types
    // has no entry for it, so it is read apart from the loop below.
    select << QStringLiteral("E.工号");
    QString sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + kReportFrom;
    SqlParams params;
    if (!request.scope.company()) {
        const QStringList codes = request.scope.codes();
        // A scope without departments must list nobody. An IN without values is not valid standard
        // SQL, so a condition that is never true takes its place, and the headers are still
        // returned.
        if (codes.isEmpty()) {
            sql += QStringLiteral(" AND 1 = 0");
        } else {
            sql += QStringLiteral(" AND D.职能部门编号 IN (") + BoundList(codes.size()) + u')';
            for (const QString& code : codes)
                params << code;
        }
    }
    if (request.mainPostsOnly)
        sql += QStringLiteral(" AND H.主要岗位 = 1");
    if (request.currentPostsOnly)
        sql += QStringLiteral(" AND H.离岗日期 IS NULL");
    // An unknown field is an error here, while unknown columns are merely returned as skipped:
    // losing a filter would list too many people. The values follow the department codes, in the
    // order of their question marks.
    for (const ReportCondition& c : request.conditions) {
        const ReportColumn* col = FindReportColumn(c.field);
        if (!col)
            throw AppError(QStringLiteral("请选择筛选的字段！"));
        // A null column satisfies none of these comparisons, so a <> condition also leaves out
        // rows where the column is null.
        sql += QStringLiteral(" AND ") + col->expr
               + (c.op == QueryOp::Contains ? QStringLiteral(" LIKE ?") + db.likeEscape()
                                            : QString::fromLatin1(kReportOpSql[static_cast<int>(c.op)]));
        params << c.value;
    }
    if (request.byDepartment)
        sql += QStringLiteral(" ORDER BY D.职能部门编号, E.工号");
    const int n = static_cast<int>(types.size());
    db.forEach(sql, params, [&](const SqlRow& r) {
        QStringList texts;
        texts.reserve(n + 1);
        for (int i = 0; i < n; ++i)
            texts << reportCellText(r.value(i), types[static_cast<size_t>(i)]);
        texts << TextOf(r.value(n));
        listing.rows.push_back(std::move(texts));
    });
    return listing;
}

QString ReportConditionText(const std::vector<std::pair<QString, QString>>& conditions)
{
    QString text;
    for (const auto& [name, condition] : conditions)
        if (!condition.isEmpty())
            text += QStringLiteral(" AND ") + name + u' ' + condition;
    // mid(4) removes the first " AND" but keeps the blank after it, so a single condition comes
    // out as " 姓名 = X". ParseReportConditionText puts the four characters back before it splits.
    return text.mid(4);
}

std::vector<std::pair<QString, QString>> ParseReportConditionText(const QString& text)
{
    std::vector<std::pair<QString, QString>> out;
    const QStringList pieces = (QStringLiteral(" AND") + text).split(QStringLiteral(" AND "), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        const int blank = static_cast<int>(piece.indexOf(u' '));
        const QString name = blank < 0 ? piece : piece.left(blank);
        // A piece opens a new condition when its first word is a catalogue name followed by a
        // blank. Otherwise the split fell inside a value and the piece is joined back: "姓名 = A AND
        // B" splits into "姓名 = A" and "B" and ends as 姓名 with "= A AND B". Such a piece ahead of
        // the first condition is dropped, which also makes empty text give an empty list.
        if (FindReportColumn(name) && blank > 0) {
            out.emplace_back(name, piece.mid(blank + 1));
        } else if (!out.empty()) {
            out.back().second += QStringLiteral(" AND ") + piece;
        }
    }
    return out;
}
