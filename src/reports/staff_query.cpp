/*
 * Builds and runs the free staff query, from typed conditions to display texts. The Make functions
 * check what the user entered and throw AppError, or return a condition or sort key with its
 * caption. QueryStatement joins these with the layout and the department scope into one statement,
 * finding the SQL expression of a name through FindQueryField. runQuery then reads the result by
 * column position and turns the values into text with QueryCellText. The order of columns and of
 * parameters in QueryStatement is therefore a contract that runQuery and the database call depend
 * on.
 */
#include "reports/StaffQuery.h"

#include "payroll/PayrollRules.h"
#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/TypedText.h"
#include "reports/ServiceYears.h"

#include <QHash>

#include <algorithm>
#include <functional>

namespace {

// Headings separated by '|', each with an alignment sign in front. The first one, 序号, belongs to
// no field, so the others stand one place behind the names in kDefaultFields; both lists must be
// changed together.
const QString kDefaultFormat = QStringLiteral(
    "<序号|<部门名称           |<岗位名称      |<岗位类别    |<员工编号  |<员工姓名  |<入司日期     |<工种        |<合同类型         |<英文名   |<身份证号                    |<出生日期     |>年龄|>司龄|<性别|<籍贯    |<民族 |<婚姻状况|<户籍地址              |<户籍所属街道|>户籍邮编|<居住地址                             |<居住地所属街道|>居住地邮编|<居住地电话|<手机号码"
    "|<政治面貌|<文化程度|<毕业院校          |<专业    |<职称    |<技能等级|<参加工作日期|<宗教  |<身高|<体重|<视力|<血型|<入党日期  |<社保卡号    |<社保缴纳基数|<公积金账号    |<公积金缴纳基数|<户口类型|<累计工龄|<兵役|<军种|<残疾等级|<残疾证|<健康状况|<健康证|<传染病史"
    "|<员工类别|<试用截止日期 |<转正日期     |<录用日期     |<基本工资|<入档日期      |<档案保管起始日期|<档案保管结束日期|<社保缴纳日期|<公积金缴纳日期|<补充公积金缴纳日期|<退工日期       |<社保转出日期|<公积金转出日期|<补充公积金转出日期"
    "|>工作小时制|<年休假|<试用期|<入司培训|<政审|<劳动手册|<培训协议|<原公司                   |<原职位    |<紧急联系人  |<紧急联系人电话  |<劳务代理公司     |<代理公司开户行  |<代理公司银行账号|<代理划账金额|<开户银行          |<银行账号         |>离职日期    |<   离职类别|<离职原因|<备注                      ");
// Database-side names in the order of the headings above. They must be known to FindQueryField, or
// QueryStatement refuses the default layout.
const char* const kDefaultFields =
    "部门名称,岗位名称,岗位类别,工号,姓名,入职日期,工种,合同类型,英文名,身份证号码,"
    "出生日期,年龄,司龄,性别,籍贯,民族,婚姻状况,户口所在地,户口所在地街道,户口所在地邮编,"
    "家庭地址,居住所在地街道,居住地邮编,家庭电话,手机号码,政治面貌,学历,毕业院校,专业,职称,"
    "技能等级,参加工作日期,宗教信仰,身高,体重,视力,血型,入党日期,社保卡号,社保缴费基数,"
    "公积金账户,公积金缴纳基数,户口类型,累计工龄,兵役,军种,残疾等级,残疾证,健康状况,健康证,"
    "传染病,员工类别,试用期截止日期,转正日期,录用日期,岗位薪金,入档日期,档案保管起始日期,档案保管结束日期,社保缴纳日期,"
    "公积金缴纳日期,补充公积金缴纳日期,退工日期,社保转出日期,公积金转出日期,补充公积金转出日期,工作小时制,年休假天数,试用期,入司培训,"
    "政审,劳动手册,培训协议,原单位,职务职位,紧急联系人,紧急联系电话,劳务代理公司,劳务代理公司开户行,劳务代理公司银行账号,"
    "劳务代理划账金额,员工开户银行,员工银行账号,离职日期,离职类别,离职原因,备注";

// The names a layout may use. One without an entry in specialExpressions is read as the staff
// record's column of the same name, so a new name needs either that column or an entry there.
const char* const kCatalogue =
    "职能部门编号,部门名称,岗位名称,岗位类别,工号,姓名,英文名,身份证号码,出生日期,年龄,司龄,性别,籍贯,民族,婚姻状况,"
    "户口所在地,户口所在地街道,户口所在地邮编,家庭地址,居住所在地街道,居住地邮编,家庭电话,手机号码,政治面貌,学历,"
    "毕业院校,专业,职称,技能等级,参加工作日期,工种,宗教信仰,身高,体重,视力,血型,入党日期,社保卡号,社保缴费基数,"
    "公积金账户,公积金基数,户口类型,累计工龄,兵役,军种,残疾等级,残疾证,健康状况,健康证,传染病,员工类别,合同类型,"
    "入职日期,试用期截止日期,转正日期,录用日期,岗位薪金,入档日期,档案保管起始日期,档案保管结束日期,社保缴纳日期,"
    "公积金缴纳日期,补充公积金缴纳日期,退工日期,社保转出日期,公积金转出日期,补充公积金转出日期,员工登记表,面试评价表,"
    "存档流水号,工作小时制,年休假天数,试用期,入司培训,政审,劳动手册,培训协议,原单位,职务职位,紧急联系人,紧急联系电话,"
    "劳务代理公司,劳务代理公司开户行,劳务代理公司银行账号,劳务代理划账金额,员工开户银行,员工银行账号,福利待遇,员工卡号,"
    "最低标准缴纳,最高标准缴纳,社保账户类型,公积金账户类型,临时居住证,试用情况,停薪日期,复转,残疾人,昵称,离职日期,"
    "离职类别,离职原因,备注";

// The order matters: SortFields stops at 离职类别, so a name placed after it can be used in a
// condition but not for sorting.
const char* const kTextFields =
    "部门名称,岗位名称,岗位类别,工号,姓名,英文名,身份证号码,年龄,司龄,性别,籍贯,民族,婚姻状况,户口所在地,户口所在地街道,"
    "户口所在地邮编,家庭地址,居住所在地街道,居住地邮编,家庭电话,手机号码,政治面貌,学历,毕业院校,专业,职称,技能等级,"
    "工种,宗教信仰,身高,体重,视力,血型,社保卡号,社保缴费基数,公积金账户,公积金缴纳基数,户口类型,累计工龄,军种,"
    "残疾等级,残疾证,健康状况,健康证,传染病,员工类别,合同类型,岗位薪金,员工登记表,面试评价表,存档流水号,工作小时制,"
    "年休假天数,原单位,职务职位,紧急联系人,紧急联系电话,劳务代理公司,劳务代理公司开户行,劳务代理公司银行账号,"
    "劳务代理划账金额,员工开户银行,员工银行账号,离职类别,离职原因,备注";

// These names get the type Date, and they are the ones MakeDateCondition accepts and SortFields
// adds.
const char* const kDateFields =
    "出生日期,参加工作日期,入党日期,入职日期,试用期截止日期,转正日期,录用日期,入档日期,档案保管起始日期,档案保管结束日期,"
    "社保缴纳日期,公积金缴纳日期,补充公积金缴纳日期,退工日期,社保转出日期,公积金转出日期,补充公积金转出日期,离职日期";

const char* const kYesNoFields = "政审,入司培训,劳动手册,兵役,残疾人,试用期,最低标准缴纳,最高标准缴纳,培训协议";

QStringList splitNames(const char* text)
{
    return QString::fromUtf8(text).split(u',');
}

// Result names that are not the staff record's own column of that name.
const QHash<QString, QString>& specialExpressions()
{
    // The aliases D, P, C and E must exist in both kCurrentFrom and kLeaversFrom. 年龄 and 司龄 are
    // read as their starting dates, and QueryCellText turns these into completed years or months.
    static const QHash<QString, QString> map{
        {QStringLiteral("职能部门编号"), QStringLiteral("D.职能部门编号")},
        {QStringLiteral("部门名称"), QStringLiteral("D.职能部门名称")},
        {QStringLiteral("岗位名称"), QStringLiteral("P.岗位名称")},
        {QStringLiteral("岗位类别"), QStringLiteral("C.岗位类别名称")},
        {QStringLiteral("年龄"), QStringLiteral("E.出生日期")},
        {QStringLiteral("司龄"), QStringLiteral("E.入职日期")},
        {QStringLiteral("居住地邮编"), QStringLiteral("E.邮政编码")},
        {QStringLiteral("公积金缴纳基数"), QStringLiteral("E.公积金基数")},
        {QStringLiteral("劳务代理公司开户行"), QStringLiteral("E.开户银行L")},
        {QStringLiteral("劳务代理公司银行账号"), QStringLiteral("E.银行账号L")},
        {QStringLiteral("劳务代理划账金额"), QStringLiteral("E.划账金额")},
        {QStringLiteral("员工开户银行"), QStringLiteral("E.开户银行")},
        {QStringLiteral("员工银行账号"), QStringLiteral("E.银行帐号")},
    };
    return map;
}

// The type decides how a typed value is parsed, how it is compared and how a cell is shown. A name
// in none of the lists is treated as text.
FieldType queryFieldType(const QString& name)
{
    static const QStringList numbers{QStringLiteral("社保缴费基数"), QStringLiteral("公积金基数"), QStringLiteral("公积金缴纳基数"),
                                     QStringLiteral("岗位薪金"), QStringLiteral("劳务代理划账金额")};
    if (name == u"年龄")
        return FieldType::Age;
    if (name == u"司龄")
        return FieldType::Service;
    if (numbers.contains(name))
        return FieldType::Number;
    if (YesNoConditionFields().contains(name))
        return FieldType::YesNo;
    if (DateConditionFields().contains(name) || name == u"停薪日期")
        return FieldType::Date;
    return FieldType::Text;
}

const QHash<QString, QueryField>& queryFields()
{
    static const QHash<QString, QueryField> map = [] {
        QHash<QString, QueryField> m;
        QStringList names = QueryCatalogueNames();
        // The default layout and the conditions use this name while the catalogue has 公积金基数; both
        // lead to the same column.
        names << QStringLiteral("公积金缴纳基数");
        for (const QString& n : names) {
            const QString expr = specialExpressions().value(n, QStringLiteral("E.") + n);
            m.insert(n, QueryField{n, expr, queryFieldType(n)});
        }
        return m;
    }();
    return map;
}

const QString kEmptyValue = QStringLiteral("请输入或选择筛选的内容!");
const QString kBadNumber = QStringLiteral("请输入正确的数字！");
const QString kBadWhole = QStringLiteral("请输入正确的整数！");
const QString kBadDate = QStringLiteral("请输入正确的日期格式！");
const QString kContainsOnText = QStringLiteral("包含只能用于文字内容！");

// Indexed by the number of the QueryOp, in the order of QueryOpNames. Contains has no entry here,
// so ConditionSql must deal with it before it reads this table.
const char* const kQueryOpSql[] = {" = ", " > ", " < ", " >= ", " <= ", " <> "};

// Removes one enclosing pair only: 'a' becomes a, a lone apostrophe stays, and '' becomes empty.
QString dropEnclosingQuotes(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && v.startsWith(u'\'') && v.endsWith(u'\''))
        v = v.mid(1, v.size() - 2);
    return v;
}

// The bound value of one typed value for the field's type.
QVariant typedValue(const QueryField& f, const QString& v)
{
    switch (f.type) {
    case FieldType::Number: {
        const auto n = ParseTypedNumber(v);
        if (!n)
            throw AppError(kBadNumber);
        return *n;
    }
    case FieldType::Age:
    case FieldType::Service: {
        bool ok = false;
        const int n = v.trimmed().toInt(&ok);
        // Refuses signs below zero, fractions and large counts, so periodStart gets a number it
        // can count back by.
        if (!ok || n < 0 || n > 1200)
            throw AppError(kBadWhole);
        return n;
    }
    case FieldType::Date: {
        const auto d = ParseTypedDate(v);
        if (!d)
            throw AppError(kBadDate);
        return *d;
    }
    default:
        return v;
    }
}

// The date a whole number of years (age) or months (service) before today.
QDate periodStart(FieldType type, const QDate& today, int n)
{
    return type == FieldType::Age ? YearsBefore(today, n) : today.addMonths(-n);
}

// One comparison of 年龄 or 司龄 as a range of its date: completed >= n exactly when date <= periodStart(n).
SqlPart periodComparison(const QueryField& f, QueryOp op, int n, const QDate& today)
{
    // With 年龄 30 and today 2024-06-15, atLeastN is 1994-06-15 and atLeastNext is 1993-06-15. Equal
    // then means later than 1993-06-15 and up to 1994-06-15; Greater means 31 or more, so up to
    // 1993-06-15.
    const QDate atLeastN = periodStart(f.type, today, n);
    const QDate atLeastNext = periodStart(f.type, today, n + 1);
    const QString e = f.expr;
    switch (op) {
    case QueryOp::GreaterOrEqual: return {e + QStringLiteral(" <= ?"), {atLeastN}};
    case QueryOp::Greater: return {e + QStringLiteral(" <= ?"), {atLeastNext}};
    case QueryOp::Less: return {e + QStringLiteral(" > ?"), {atLeastN}};
    case QueryOp::LessOrEqual: return {e + QStringLiteral(" > ?"), {atLeastNext}};
    // The brackets keep the OR together when the part is joined to others. A row whose date is
    // null matches none of these comparisons.
    case QueryOp::NotEqual: return {u'(' + e + QStringLiteral(" > ? OR ") + e + QStringLiteral(" <= ?)"), {atLeastN, atLeastNext}};
    default: return {u'(' + e + QStringLiteral(" <= ? AND ") + e + QStringLiteral(" > ?)"), {atLeastN, atLeastNext}};
    }
}

QString textExpr(const QueryField& f, QVariantList& params)
{
    // Post names are offered without line breaks; compare the stored names the same way.
    if (f.name == u"岗位名称") {
        // These two values belong to placeholders inside the expression, so the caller must bind
        // them before the value it compares with.
        params << QStringLiteral("\n") << QStringLiteral("\r");
        return QStringLiteral("REPLACE(REPLACE(P.岗位名称, ?, ''), ?, '')");
    }
    return f.expr;
}

} // namespace

const QueryField* FindQueryField(const QString& name)
{
    // The pointer leads into a static map that does not change after it is built, so callers may
    // keep it. An unknown name gives nullptr.
    auto it = queryFields().constFind(name);
    return it == queryFields().constEnd() ? nullptr : &it.value();
}

const QStringList& QueryCatalogueNames()
{
    static const QStringList names = splitNames(kCatalogue);
    return names;
}

const QStringList& TextConditionFields()
{
    static const QStringList names = splitNames(kTextFields);
    return names;
}

const QStringList& DateConditionFields()
{
    static const QStringList names = splitNames(kDateFields);
    return names;
}

const QStringList& YesNoConditionFields()
{
    static const QStringList names = splitNames(kYesNoFields);
    return names;
}

const QStringList& SortFields()
{
    // Text fields come first, then the dates, then 离职类别. Age and service are left out because
    // their dates are in the list already.
    static const QStringList names = [] {
        QStringList out;
        for (const QString& n : TextConditionFields()) {
            if (n == u"离职类别")
                break;
            if (n != u"年龄" && n != u"司龄")
                out << n;
        }
        out << DateConditionFields() << QStringLiteral("离职类别");
        return out;
    }();
    return names;
}

const std::vector<LayoutColumn>& DefaultLayout()
{
    static const std::vector<LayoutColumn> layout = [] {
        std::vector<LayoutColumn> out;
        const QStringList parts = kDefaultFormat.split(u'|');
        const QStringList names = splitNames(kDefaultFields);
        // Heading i + 1 goes with field i because of the leading 序号; mid(1) drops the alignment
        // sign. Field 工号 at i = 3 gets "<员工编号  ", shown as 员工编号.
        for (int i = 0; i < names.size(); ++i)
            out.push_back({parts[i + 1].mid(1).trimmed(), names[i]});
        return out;
    }();
    return layout;
}

QString DefaultLayoutFormat()
{
    return kDefaultFormat;
}

const QStringList& QueryOpNames()
{
    // The positions are the numbers of QueryOp, and both QueryOpIndex and the captions rely on
    // that.
    static const QStringList names{QStringLiteral("等于"), QStringLiteral("大于"), QStringLiteral("小于"), QStringLiteral("大于等于"),
                                   QStringLiteral("小于等于"), QStringLiteral("不等于"), QStringLiteral("包含")};
    return names;
}

int QueryOpIndex(const QString& name)
{
    // An unknown name gives -1, which must not be cast to a QueryOp.
    return static_cast<int>(QueryOpNames().indexOf(name));
}

QStringList SplitConditionValues(const QString& text, QueryOp op)
{
    const QString v = text.trimmed();
    const bool list = op == QueryOp::Equal || op == QueryOp::Contains;
    // Only Equal and Contains take lists: 'a','b' gives a and b, empty parts are dropped, and a
    // text of commas alone gives an empty list. With the other operators a comma stays part of the
    // single value.
    if (list && v.contains(u',')) {
        QStringList out;
        for (const QString& part : v.split(u','))
            if (const QString p = dropEnclosingQuotes(part); !p.isEmpty())
                out << p;
        return out;
    }
    // A single picked value comes between apostrophes; any other apostrophe is part of the value.
    return {list ? dropEnclosingQuotes(v) : v};
}

QueryCondition MakeValueCondition(const QString& field, QueryOp op, const QString& text)
{
    if (text.trimmed().isEmpty())
        throw AppError(kEmptyValue);
    const QueryField* f = FindQueryField(field);
    // Departments are refused here because they are compared by code, which needs
    // MakeDepartmentCondition.
    if (!f || !TextConditionFields().contains(field) || field == kDepartmentField)
        throw AppError(QStringLiteral("请选择筛选的字段！"));
    QueryCondition c;
    c.field = field;
    c.op = op;
    c.values = SplitConditionValues(text, op);
    // Catches entries that are not blank but hold nothing, such as a lone comma or a pair of
    // apostrophes.
    if (c.values.isEmpty() || c.values.first().isEmpty())
        throw AppError(kEmptyValue);
    // Several values under Contains are matched exactly through IN or as equal periods, so only a
    // single value has to be text for LIKE.
    if (op == QueryOp::Contains && c.values.size() == 1 && f->type != FieldType::Text)
        throw AppError(kContainsOnText);
    // Called for its exceptions alone: the condition keeps the texts, and ConditionSql converts
    // them again when it binds them.
    for (const QString& v : c.values)
        typedValue(*f, v);  // refuses what the type cannot take
    c.caption = field + u'(' + QueryOpNames()[static_cast<int>(op)] + QStringLiteral(") ") + text;
    return c;
}

QueryCondition MakeDepartmentCondition(const QStringList& codes, const QStringList& names)
{
    // The codes do the filtering, while the names appear only in the caption. An empty list is
    // refused, as it would leave IN with no values.
    if (codes.isEmpty())
        throw AppError(kEmptyValue);
    QueryCondition c;
    c.field = kDepartmentField;
    c.values = codes;
    QStringList quoted;
    for (const QString& n : names)
        quoted << u'\'' + n + u'\'';
    c.caption = kDepartmentField + QStringLiteral("(等于) ") + quoted.join(u',');
    return c;
}

QueryCondition MakeDateCondition(const QString& field, QueryOp op, const QString& text)
{
    if (!DateConditionFields().contains(field) || op == QueryOp::Contains)
        throw AppError(QStringLiteral("请选择筛选的字段！"));
    const auto d = ParseTypedDate(text);
    if (!d)
        throw AppError(kBadDate);
    QueryCondition c;
    c.field = field;
    c.op = op;
    // Kept in ISO form so that ConditionSql parses the same day again, while the caption shows
    // what was typed.
    c.values = {d->toString(Qt::ISODate)};
    c.caption = field + u'(' + QueryOpNames()[static_cast<int>(op)] + QStringLiteral(") ") + text.trimmed();
    return c;
}

QueryCondition MakeYesNoCondition(const QString& field, bool yes)
{
    if (!YesNoConditionFields().contains(field))
        throw AppError(QStringLiteral("请选择筛选的字段！"));
    QueryCondition c;
    c.field = field;
    // Stored as text like other values; ConditionSql turns it into the integer it binds.
    c.values = {yes ? QStringLiteral("1") : QStringLiteral("0")};
    c.caption = field + QStringLiteral("(等于) ") + (yes ? QStringLiteral("是") : QStringLiteral("否"));
    return c;
}

SortKey MakeSortKey(const QString& field, bool descending)
{
    if (!SortFields().contains(field))
        throw AppError(QStringLiteral("请从列表中选择排序字段！"));
    return {field, descending, field + (descending ? QStringLiteral(" 降序") : QStringLiteral(" 升序"))};
}

// Returns a fragment beginning with " AND ", with its parameters in the order of their
// placeholders. An age, a service or a yes/no field is bound as a date or number, not as the
// stored text.
SqlPart ConditionSql(Database& db, const QueryCondition& c, const QDate& today)
{
    const QueryField* f = FindQueryField(c.field);
    if (!f)
        throw AppError(QStringLiteral("未知的筛选字段：") + c.field);
    SqlPart out;
    if (c.field == kDepartmentField) {
        // Departments are compared by code: names need not be unique.
        out.sql = QStringLiteral(" AND D.职能部门编号 IN (") + BoundList(c.values.size()) + u')';
        for (const QString& v : c.values)
            out.params << v;
        return out;
    }
    const bool period = f->type == FieldType::Age || f->type == FieldType::Service;
    if (period) {
        QStringList parts;
        // Several values mean "one of these", so the chosen operator gives way to Equal and the
        // ranges are joined with OR.
        const QueryOp op = c.values.size() > 1 ? QueryOp::Equal : c.op;
        for (const QString& v : c.values) {
            SqlPart p = periodComparison(*f, op, typedValue(*f, v).toInt(), today);
            parts << p.sql;
            out.params << p.params;
        }
        out.sql = QStringLiteral(" AND (") + parts.join(QStringLiteral(" OR ")) + u')';
        return out;
    }
    QVariantList exprParams;
    const QString e = textExpr(*f, exprParams);
    // The parameters of the expression come first, since its placeholders stand to the left of the
    // compared value.
    out.params = exprParams;
    if (c.values.size() > 1) {
        out.sql = QStringLiteral(" AND ") + e + QStringLiteral(" IN (") + BoundList(c.values.size()) + u')';
        for (const QString& v : c.values)
            out.params << typedValue(*f, v);
        return out;
    }
    if (c.op == QueryOp::Contains) {
        out.sql = QStringLiteral(" AND ") + e + QStringLiteral(" LIKE ?") + db.likeEscape();
        // EscapeLike and the clause from likeEscape belong together; without them a typed % or _
        // would act as a wildcard.
        out.params << u'%' + EscapeLike(c.values.value(0)) + u'%';
        return out;
    }
    out.sql = QStringLiteral(" AND ") + e + QString::fromLatin1(kQueryOpSql[static_cast<int>(c.op)]) + u'?';
    if (f->type == FieldType::YesNo)
        out.params << c.values.value(0).toInt();
    else
        out.params << typedValue(*f, c.values.value(0));
    return out;
}

QString SortSql(const SortKey& key)
{
    const QueryField* f = FindQueryField(key.field);
    if (!f)
        throw AppError(QStringLiteral("未知的排序字段：") + key.field);
    // The longer the age or service, the earlier the date.
    const bool reversed = f->type == FieldType::Age || f->type == FieldType::Service;
    // Sorting 年龄 from high to low needs the earliest birth dates first, so descending becomes ASC
    // on the date. QueryStatement cuts this text at its last blank, so the direction must stay one
    // word at the end.
    return f->expr + ((key.descending != reversed) ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
}

// Demands at least one condition and, among the conditions, one on the department. The request's
// scope does not count as one.
void CheckQueryRequest(const QueryRequest& request)
{
    if (request.conditions.empty())
        throw AppError(QStringLiteral("请选择筛选条件!"));
    for (const QueryCondition& c : request.conditions)
        if (c.field == kDepartmentField)
            return;
    throw AppError(QStringLiteral("请选择部门或管理项目!"));
}

namespace {

QStringList layoutFields(const QueryLayout& layout)
{
    // No chosen columns means the default layout; runQuery makes the same test to pick the
    // headings, and the two must agree.
    if (!layout.columns.isEmpty())
        return layout.columns;
    QStringList out;
    for (const LayoutColumn& c : DefaultLayout())
        out << c.field;
    return out;
}

// The condition 1 = 1 gives the fragments beginning with AND something to follow. The inner joins
// leave out staff whose post, department or post category is not found.
const QString kCurrentFrom = QStringLiteral(
    " FROM 员工档案 E JOIN 岗位信息new P ON E.岗位编号 = P.岗位代号"
    " JOIN 职能部门new D ON P.职能部门代号 = D.职能部门编号"
    " JOIN 岗位类别 C ON P.岗位类别代号 = C.岗位类别编号 WHERE 1 = 1");

// Leavers with the posts of the main-post rows that ended on their latest leaving day.
const QString kLeaversFrom = QStringLiteral(
    " FROM 岗位员工new H JOIN (SELECT 员工代号, MAX(离岗日期) AS 离岗日期 FROM 岗位员工new"
    " WHERE 离岗日期 IS NOT NULL AND 主要岗位 = 1 GROUP BY 员工代号) L"
    " ON L.员工代号 = H.员工代号 AND L.离岗日期 = H.离岗日期"
    " JOIN 岗位信息new P ON P.岗位代号 = H.岗位代号"
    " JOIN 岗位类别 C ON C.岗位类别编号 = P.岗位类别代号"
    " JOIN 职能部门new D ON P.职能部门代号 = D.职能部门编号"
    " JOIN 员工档案 E ON H.员工代号 = E.工号 WHERE E.离职日期 IS NOT NULL");

// Open memberships and their open items; for leavers the memberships of the latest start.
const QString kCurrentPay = QStringLiteral(
    " FROM 工资单类型对应员工 M JOIN 工资福利待遇 W ON M.对应ID = W.对应ID"
    " WHERE M.终止日期 IS NULL AND W.终止日期 IS NULL AND M.员工编号 IN (SELECT k0 FROM q)"
    " GROUP BY M.员工编号, M.卡号");
// A roster row that ends before it starts is never the latest.
const QString kLeaversPay =
    QStringLiteral(" FROM 工资单类型对应员工 M JOIN (SELECT 员工编号, MAX(开始日期) AS 开始日期 FROM 工资单类型对应员工 N"
                   " WHERE 员工编号 IN (SELECT k0 FROM q) AND ") +
    RosterRowHoldsDaysSql(QStringLiteral("N")) +
    QStringLiteral(" GROUP BY 员工编号) L ON L.员工编号 = M.员工编号 AND L.开始日期 = M.开始日期"
                   " JOIN 工资福利待遇 W ON M.对应ID = W.对应ID WHERE W.终止日期 IS NULL AND ") +
    RosterRowHoldsDaysSql(QStringLiteral("M")) + QStringLiteral(" GROUP BY M.员工编号, M.卡号");

} // namespace

// Builds a subquery q with the staff number, the layout columns and the sort expressions, then
// adds pay sums and the order outside it. Parameters must be added in the order of the text: scope
// codes, conditions, pay items.
SqlPart QueryStatement(Database& db, const QueryRequest& request)
{
    const QStringList names = layoutFields(request.layout);
    SqlPart out;
    // k0 is the key by which the pay sums are joined to their person; it takes position 0 of the
    // result.
    QStringList select{QStringLiteral("E.工号 AS k0")};
    for (int i = 0; i < names.size(); ++i) {
        const QueryField* f = FindQueryField(names[i]);
        if (!f)
            throw AppError(QStringLiteral("未知的列名：") + names[i]);
        // Aliases by number let the same field appear twice in a layout and keep the names apart
        // from the sort and pay columns.
        select << f->expr + QStringLiteral(" AS c%1").arg(i + 1);
    }
    QStringList order;
    for (int i = 0; i < static_cast<int>(request.sorts.size()); ++i) {
        const SortKey& k = request.sorts[static_cast<size_t>(i)];
        for (int j = 0; j < i; ++j)
            if (request.sorts[static_cast<size_t>(j)].field == k.field)
                throw AppError(QStringLiteral("排序字段不能重复：") + k.field);
        const QString s = SortSql(k);
        const int blank = static_cast<int>(s.lastIndexOf(u' '));
        // The expression is selected in q under its own alias, because the outer ORDER BY cannot
        // see E, P, C or D. This also allows sorting by a field that is not shown. From "E.姓名
        // DESC" comes "E.姓名 AS s1" here and "q.s1 DESC" in the order.
        select << s.left(blank) + QStringLiteral(" AS s%1").arg(i + 1);
        order << QStringLiteral("q.s%1").arg(i + 1) + s.mid(blank);
    }
    QString where = request.leavers ? kLeaversFrom : kCurrentFrom;
    if (!request.scope.company()) {
        const QStringList codes = request.scope.codes();
        // A scope without departments must find nobody. Leaving the test out would instead open
        // the query to the whole company.
        if (codes.isEmpty()) {
            where += QStringLiteral(" AND 1 = 0");
        } else {
            where += QStringLiteral(" AND D.职能部门编号 IN (") + BoundList(codes.size()) + u')';
            for (const QString& c : codes)
                out.params << c;
        }
    }
    // Conditions are added to the scope with AND, so they can narrow it but not widen it.
    for (const QueryCondition& c : request.conditions) {
        const SqlPart p = ConditionSql(db, c, request.today);
        where += p.sql;
        out.params << p.params;
    }
    out.sql = QStringLiteral("WITH q AS (SELECT ") + select.join(QStringLiteral(", ")) + where + QStringLiteral(") SELECT q.*");
    // Pay items count only with chosen columns; runQuery follows the same rule when it adds their
    // headings.
    const QStringList& items = request.layout.columns.isEmpty() ? QStringList() : request.layout.payItems;
    if (!items.isEmpty()) {
        QStringList sums;
        for (int i = 0; i < items.size(); ++i) {
            out.sql += QStringLiteral(", pay.p%1").arg(i + 1);
            // Someone with pay rows but without this item gets 0. Someone with no pay rows at all
            // gets null from the LEFT JOIN, which is shown as empty.
            sums << QStringLiteral("SUM(CASE WHEN W.项目名称 = ? THEN W.金额 ELSE 0 END) AS p%1").arg(i + 1);
            out.params << items[i];
        }
        // Both pay texts read the staff numbers from q, so they work only inside this statement.
        // They group by card number as well, so a person with two cards gives two result rows. For
        // leavers the test on the roster row is made twice: once to find the latest start, and
        // once because another row may share that start.
        out.sql += QStringLiteral(" FROM q LEFT JOIN (SELECT M.员工编号 AS 员工编号, ") + sums.join(QStringLiteral(", "))
                   + (request.leavers ? kLeaversPay : kCurrentPay) + QStringLiteral(") pay ON pay.员工编号 = q.k0");
    } else {
        out.sql += QStringLiteral(" FROM q");
    }
    if (!order.isEmpty())
        out.sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    return out;
}

// Null is empty for any type, so an unanswered yes/no field stays blank and is not shown as 无.
QString QueryCellText(const QVariant& value, FieldType type, const QDate& today)
{
    if (value.isNull())
        return {};
    switch (type) {
    case FieldType::YesNo: return IntegerOf(value) != 0 ? QStringLiteral("有") : QStringLiteral("无");
    case FieldType::Date: {
        // A date stored as ISO text (SQLite) is shown as it is.
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString();
            if (text.size() == 10 && text[4] == u'-' && text[7] == u'-')
                return text;
        }
        return ReportDateText(value);
    }
    case FieldType::Number: return ReportNumberText(value);
    case FieldType::Age: {
        const int n = CompletedYears(DateOf(value), today);
        // A negative count comes from an invalid date or one after today, and is shown as nothing.
        return n < 0 ? QString() : QString::number(n);
    }
    case FieldType::Service: {
        const int n = CompletedMonths(DateOf(value), today);
        return n < 0 ? QString() : QString::number(n);
    }
    default: return TextOf(value);
    }
}

namespace {

// The columns of the request's run; hands each row's display texts (as many as the headers) to `row`.
QueryResult runQuery(Database& db, const QueryRequest& request, const StaffQueryRowSink& row)
{
    // Both calls come before any use of the names: QueryStatement throws on an unknown column,
    // which is why the pointer from FindQueryField is used below without a test.
    CheckQueryRequest(request);
    const SqlPart statement = QueryStatement(db, request);
    QueryResult result;
    const QStringList names = layoutFields(request.layout);
    const bool byDefault = request.layout.columns.isEmpty();
    for (int i = 0; i < names.size(); ++i) {
        result.headers << (byDefault ? DefaultLayout()[static_cast<size_t>(i)].header : names[i]);
        result.types.push_back(FindQueryField(names[i])->type);
    }
    const int columns = static_cast<int>(names.size());
    // Skips the key, the layout columns and the sort columns. With 3 columns and 2 sorts,
    // positions 1 to 3 are cells, 4 and 5 sort values, and the first pay item is at 6.
    const int firstPay = 1 + columns + static_cast<int>(request.sorts.size());
    const QStringList items = byDefault ? QStringList() : request.layout.payItems;
    for (const QString& item : items) {
        result.headers << item;
        result.types.push_back(FieldType::Number);
    }
    const QDate today = request.today;
    // Taken only after the last push_back, since a growing vector would move its data.
    const FieldType* types = result.types.data();
    // One row of texts, reused: each cell is converted once and goes on to its place from here.
    std::vector<QString> texts(static_cast<size_t>(result.headers.size()));
    db.forEach(statement.sql, statement.params, [&](const SqlRow& r) {
        for (int i = 0; i < columns; ++i)
            texts[static_cast<size_t>(i)] = QueryCellText(r.value(1 + i), types[i], today);
        // Pay texts follow the layout cells directly, as the headers do, because the sort values
        // between them are not shown.
        for (int i = 0; i < items.size(); ++i)
            texts[static_cast<size_t>(columns + i)] = QueryCellText(r.value(firstPay + i), FieldType::Number, today);
        row(texts);
    });
    return result;
}

} // namespace

// For large results: the rows go to the sink one by one and result.rows is not filled. The vector
// handed over is reused for the next row, so the sink must copy what it wants to keep.
QueryResult StreamStaffQuery(Database& db, const QueryRequest& request, const StaffQueryRowSink& row)
{
    return runQuery(db, request, row);
}

QueryResult RunStaffQuery(Database& db, const QueryRequest& request)
{
    std::vector<QStringList> rows;
    // Copies each row out of the reused vector. The rows are gathered apart and moved in
    // afterwards, because result does not exist yet while the callback runs.
    QueryResult result = runQuery(db, request, [&rows](const std::vector<QString>& texts) {
        rows.push_back(QStringList(texts.begin(), texts.end()));
    });
    result.rows = std::move(rows);
    return result;
}
