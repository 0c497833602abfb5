/*
 * Holds one catalogue of the employee record's columns and derives from it how each value is
 * shown, checked and stored. A database row becomes page values through FieldsOfRow; on the way
 * back, a save kind picks one rule per column, StoredValue applies it, and a size check follows.
 * FirstProblem and StoredValues walk the columns in the same order with the same checks, the one
 * reporting the first value that cannot be stored, the other throwing its message or returning the
 * values to write. The catalogue and the text sizes taken from the embedded schema are built once,
 * on first use, and not changed afterwards.
 */
#include "staff/record_catalogue.h"

#include "staff/record_checks.h"

#include "platform/AppError.h"
#include "platform/Database.h"
#include "shell/TextChecks.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <cmath>

// The program's embedded schema files.
static void initSchemaResources()
{
    // The macro declares the resource's initialiser as a global function, so it has to be used
    // outside any namespace; that is why this wrapper stands before StaffRecord.
    Q_INIT_RESOURCE(sql);
}

namespace StaffRecord {

namespace {

using R = SaveRule;
using T = ValueType;
using W = Widget;

// The rows in build() fill this by position, so a field added or moved here shifts the values of
// every row written out in braces, and of the helpers below.
struct Entry {
    const char16_t* name;
    T type;
    const char* control;
    const char16_t* caption;
    W widget;
    const char16_t* lookupKind;
    const char* frame;
    // For 工号 the three are NoBlanks, NotWritten and LoadedKey: a new record stores the number
    // without spaces, an edit leaves it alone, and a staged save keeps it exactly as loaded.
    R onNew, onEdit, onStaged;
};

// Copies only what a row states. The hire rule, the unit and the yes/no marks are set afterwards
// in build(), by column name.
Column make(const Entry& s)
{
    Column c;
    c.name = QString::fromUtf16(s.name);
    c.type = s.type;
    c.control = QString::fromLatin1(s.control);
    c.caption = QString::fromUtf16(s.caption);
    c.widget = s.widget;
    c.lookupKind = QString::fromUtf16(s.lookupKind);
    c.frame = QString::fromLatin1(s.frame);
    c.onNew = s.onNew;
    c.onEdit = s.onEdit;
    c.onStaged = s.onStaged;
    return c;
}

// Text box columns whose three saves all store the text as typed.
Entry text(const char16_t* name, const char* control, const char16_t* caption, const char* frame = "")
{
    return {name, T::Text, control, caption, W::TextBox, u"", frame, R::AsTyped, R::AsTyped, R::AsTyped};
}

// AsTyped does not mean raw text here: StoredValue looks at the column type before the text rules,
// so the typed date is still parsed and an unreadable one refused.
Entry date(const char16_t* name, const char* control, const char16_t* caption, const char* frame = "")
{
    return {name, T::Date, control, caption, W::TextBox, u"", frame, R::AsTyped, R::AsTyped, R::AsTyped};
}

Entry flag(const char16_t* name, const char* control, const char16_t* caption, const char* frame = "")
{
    return {name, T::Flag, control, caption, W::CheckBox, u"", frame, R::CheckState, R::CheckState, R::CheckState};
}

// One rule serves all three saves. A list column whose saves differ, or that needs another widget,
// is written out in full instead.
Entry list(const char16_t* name, const char* control, const char16_t* caption, const char16_t* kind, R rule,
          const char* frame = "")
{
    return {name, T::Text, control, caption, W::LookupList, kind, frame, rule, rule, rule};
}

// The row order matters beyond the layout: FirstProblem reports the earliest faulty column in this
// order.
std::vector<Column> build()
{
    // The page's columns in page order. Where the saves differ the rules say so.
    const Entry entries[] = {
        {u"工号", T::Text, "txtNumber", u"员工编号", W::TextBox, u"", "", R::NoBlanks, R::NotWritten, R::LoadedKey},
        {u"姓名", T::Text, "txtName", u"员工姓名", W::TextBox, u"", "", R::NoBlanks, R::AsTyped, R::AsTyped},
        text(u"英文名", "txtEName", u"英文名"),
        {u"性别", T::Sex, "optMan", u"性 别", W::SexOptions, u"", "", R::Sex, R::Sex, R::Sex},
        {u"证件名", T::Text, "Text36", u"证件", W::DocumentType, u"", "", R::AsTypedNeverNull, R::AsTyped, R::AsTyped},
        text(u"身份证号码", "txtID", u"证号"),
        flag(u"外籍", "Check11", u"外籍人士"),
        date(u"出生日期", "txtBirth", u"出生日期"),
        list(u"民族", "cobMZ", u"民  族", u"民族", R::Trimmed),
        list(u"籍贯", "cobJG", u"籍 贯", u"籍贯", R::Trimmed),
        {u"婚姻状况", T::Text, "Combo5", u"婚姻状况", W::FixedList, u"", "", R::AsTyped, R::AsTyped, R::AsTyped},
        list(u"政治面貌", "Combo3", u"政治面貌", u"政治面貌", R::AsTyped),
        date(u"入党日期", "Text7", u"入党年月"),
        list(u"宗教信仰", "cobZJ", u"宗    教", u"宗教信仰", R::AsTyped),
        text(u"户口所在地", "txtHK", u"户籍地址"),
        text(u"户口所在地街道", "txtHjjd", u"户籍所属街道"),
        text(u"户口所在地邮编", "txtHjyb", u"户籍地邮编"),
        list(u"户口类型", "cobHKLX", u"户口类型", u"户口类型", R::AsTyped),
        text(u"家庭地址", "txtAddress", u"居住地地址"),
        text(u"居住所在地街道", "txtJdjd", u"居住地所属街道"),
        text(u"邮政编码", "Text8", u"居住地邮编"),
        text(u"家庭电话", "txtPhone", u"居住地电话"),
        text(u"手机号码", "txtTelPhone", u"手机号码"),
        list(u"学历", "cobXL", u"文化程度", u"学历", R::Trimmed),
        text(u"毕业院校", "txtBYYX", u"毕业院校"),
        text(u"专业", "txtZY", u"专    业"),
        list(u"语言能力", "cobLanguage", u"外语水平", u"语言能力", R::Trimmed),
        list(u"职称", "cobZC", u"职    称", u"职称", R::AsTyped),
        {u"技能等级", T::Text, "cobJSNJ", u"技术能级", W::TypedList, u"技术能级", "", R::AsTyped, R::AsTyped, R::AsTyped},
        list(u"工种", "cobGZ", u"工    种", u"工种", R::Trimmed),
        date(u"参加工作日期", "TxtGZRQ", u"参加工作日期"),
        text(u"累计工龄", "txtLJGL", u"累计工龄"),
        text(u"身高", "txtSG", u"身    高"),
        text(u"体重", "txtTZ", u"体  重"),
        text(u"视力", "txtSL", u"视   力"),
        list(u"血型", "cobBlood", u"血    型", u"血型", R::AsTyped),
        text(u"健康状况", "Text17", u"健康状况"),
        text(u"传染病", "Text10", u"传染病史"),
        text(u"健康证", "Text11", u"健康证/体检日期"),
        text(u"临时居住证", "Text12", u"临时居住证、签发日期"),
        flag(u"兵役", "Check4", u"兵役"),
        text(u"军种", "Text19", u"军种：", "Picture3"),
        flag(u"残疾人", "Check5", u"残疾"),
        text(u"残疾等级", "Text20", u"等级：", "Picture4"),
        text(u"残疾证", "Text21", u"残疾证：", "Picture4"),
        text(u"社保卡号", "txtSBK", u"社保卡号"),
        {u"社保缴费基数", T::Number, "Text6", u"社保基数", W::TextBox, u"", "", R::ZeroWhenEmpty, R::ZeroWhenEmpty, R::AsTyped},
        text(u"公积金账户", "Text4", u"公积金帐号"),
        {u"公积金基数", T::Number, "Text5", u"公积金基数", W::TextBox, u"", "", R::ZeroWhenEmpty, R::ZeroWhenEmpty, R::AsTyped},
        // 入职信息
        {u"员工类别", T::Text, "cobLB", u"员工类别", W::LookupList, u"员工类别", "Frame4", R::TrimmedNeverNull,
         R::TrimmedNeverNull, R::TrimmedNeverNull},
        list(u"合同类型", "cobHTLX", u"合同类型", u"合同类型", R::Trimmed, "Frame4"),
        // A new record's post is written by the post holding it starts; an edit in place leaves it alone.
        {u"岗位编号", T::Text, "Combo1", u"岗    位", W::PostList, u"", "Frame4", R::NotWritten, R::NotWritten, R::AsTyped},
        date(u"入职日期", "txtRZDate", u"入司日期", "Frame4"),
        flag(u"试用期", "Check7", u"试用期", "Frame4"),
        date(u"试用期截止日期", "Text28", u"试用截止日期", "Frame4"),
        date(u"转正日期", "Text14", u"转正日期", "Frame4"),
        date(u"录用日期", "txtLyDate", u"录用日期", "Frame4"),
        {u"岗位薪金", T::Number, "txtGWXZ", u"基本工资", W::TextBox, u"", "Frame4", R::AsTyped, R::AsTyped, R::AsTyped},
        text(u"福利待遇", "txtFLDY", u"福利待遇", "Frame4"),
        text(u"工作小时制", "txtGzxss", u"小时制", "Frame4"),
        text(u"年休假天数", "txtNxjts", u"年休假", "Frame4"),
        date(u"社保缴纳日期", "txtSbDate", u"社保缴纳日期", "Frame4"),
        date(u"公积金缴纳日期", "txtGjjdate", u"公积金缴纳日期 ", "Frame4"),
        date(u"补充公积金缴纳日期", "txtBcgjjDate", u"补充公积金缴纳日期 ", "Frame4"),
        date(u"社保转出日期", "txtSbcDate", u"社保转出日期", "Frame4"),
        date(u"公积金转出日期", "txtGjjcdate", u"公积金转出日期 ", "Frame4"),
        date(u"补充公积金转出日期", "txtBcgjjcDate", u"补充公积金转出日期 ", "Frame4"),
        date(u"退工日期", "txtTgcDate", u"退工日期", "Frame4"),
        date(u"入档日期", "Text15", u"入档日期", "Frame4"),
        date(u"档案保管起始日期", "txtDASDate", u"档案保管期限", "Frame4"),
        date(u"档案保管结束日期", "txtDAEDate", u"至", "Frame4"),
        text(u"员工登记表", "Text16", u"员工登记表", "Frame4"),
        text(u"面试评价表", "Text13", u"面试评价表", "Frame4"),
        text(u"存档流水号", "Text18", u"存档流水号", "Frame4"),
        flag(u"入司培训", "Check1", u"入司培训", "Frame4"),
        flag(u"政审", "Check2", u"政审", "Frame4"),
        flag(u"劳动手册", "Check3", u"劳动手册", "Frame4"),
        {u"培训协议", T::YesNo, "Check9", u"培训协议", W::CheckBox, u"", "Frame4", R::YesNo, R::YesNo, R::YesNo},
        text(u"原单位", "Text9", u"原公司", "Frame4"),
        text(u"职务职位", "Text29", u"原职位", "Frame4"),
        // The remark is stored by every save: the page offers it for typing.
        {u"备注", T::Text, "Text38", u"备  注", W::TextBox, u"", "Frame4", R::Trimmed, R::Trimmed, R::Trimmed},
        // 劳务代理公司信息
        text(u"劳务代理公司", "Text30", u"劳务代理公司", "Frame5"),
        text(u"开户银行L", "Text31", u"代理公司开户银行", "Frame5"),
        text(u"银行账号L", "Text32", u"代理公司银行账号", "Frame5"),
        {u"划账金额", T::Number, "Text33", u"劳务代理划账金额", W::TextBox, u"", "Frame5", R::ZeroWhenEmpty,
         R::ZeroWhenEmpty, R::AsTyped},
        // 紧急联系人信息
        {u"紧急联系人", T::Text, "Text1", u"联系人", W::TextBox, u"", "Frame1", R::Trimmed, R::AsTyped, R::Trimmed},
        {u"紧急联系电话", T::Text, "Text2", u"电话", W::TextBox, u"", "Frame1", R::Trimmed, R::AsTyped, R::Trimmed},
        text(u"户籍地址", "Text22", u"原籍地址", "Frame1"),
        // 以下数据不必输入
        text(u"开户银行", "txtBank", u"开户银行", "Frame3"),
        text(u"银行帐号", "txtBankNumber", u"银行帐号", "Frame3"),
        // The card is issued by the card screen once the record exists; only a new record takes it here.
        {u"员工卡号", T::Text, "txtCard", u"考勤卡号", W::TextBox, u"", "Frame3", R::AsTyped, R::NotWritten, R::NotWritten},
        // Leaving is recorded by the resignation of the staff browser, never from this page.
        {u"离职日期", T::Date, "Text26", u"离职日期", W::TextBox, u"", "Frame3", R::NotWritten, R::NotWritten, R::NotWritten},
        {u"离职类别", T::Text, "Combo4", u"离职类型", W::LookupList, u"离职类别", "Frame3", R::NotWritten, R::NotWritten,
         R::NotWritten},
        {u"离职原因", T::Text, "Text27", u"离职原因", W::TextBox, u"", "Frame3", R::NotWritten, R::NotWritten, R::NotWritten},
    };
    std::vector<Column> columns;
    for (const Entry& s : entries)
        columns.push_back(make(s));
    // This pass finds columns by name, so a column renamed in the rows above must be renamed here
    // too, or it loses its settings without any error.
    for (Column& c : columns) {
        const QString n = c.name;
        // A NULL in these two is shown as "0"; in another amount, such as 岗位薪金, it is shown as
        // empty.
        c.zeroWhenNull = n == u"社保缴费基数" || n == u"公积金基数";
        // Marked: exactly what a save requires (户口类型 may stay empty).
        c.required = n == u"工号" || n == u"姓名" || n == u"身份证号码" || n == u"员工类别" ||
                     n == u"岗位编号" || n == u"入职日期" || n == u"岗位薪金";
        c.inView = n != u"证件名" && n != u"外籍" && n != u"累计工龄";
        c.locked = n == u"离职日期" || n == u"离职类别" || n == u"离职原因";
        // A staged hire: the staged rules, with blanks and empty amounts read alike on every save.
        c.onHire = c.onStaged;
        // Exceptions to the staged rule copied above. 姓名, for example, is AsTyped when staged but
        // NoBlanks on hire, so "张 三" is stored as "张三"; an empty 划账金额 becomes 0 instead of NULL.
        if (n == u"工号" || n == u"开户银行" || n == u"银行帐号")
            c.onHire = R::NotWritten;
        else if (n == u"姓名")
            c.onHire = R::NoBlanks;
        else if (n == u"证件名")
            c.onHire = R::AsTypedNeverNull;
        else if (n == u"宗教信仰" || n == u"公积金账户")
            c.onHire = R::Trimmed;
        else if (n == u"社保缴费基数" || n == u"公积金基数" || n == u"划账金额")
            c.onHire = R::ZeroWhenEmpty;
        if (n == u"身高")
            c.unit = QStringLiteral("CM");
        else if (n == u"体重")
            c.unit = QStringLiteral("KG");
        else if (n == u"工作小时制" || n == u"年休假天数")
            c.unit = QStringLiteral("小时");
    }
    return columns;
}

// Captions carry spaces for alignment and sometimes a closing colon. "备  注" becomes "备注" and "军种："
// becomes "军种", so a message can add its own colon without doubling it.
QString bareCaption(const Column& c)
{
    QString s = c.caption;
    s.remove(u' ');
    if (s.endsWith(u'：'))
        s.chop(1);
    return s;
}

}  // namespace

// Staged leaves the switch and shares the last return, which also answers for a value outside the
// enumeration.
SaveRule Column::rule(SaveKind kind) const
{
    switch (kind) {
    case SaveKind::New:
        return onNew;
    case SaveKind::Edit:
        return onEdit;
    case SaveKind::Staged:
        break;
    case SaveKind::Hire:
        return onHire;
    }
    return onStaged;
}

// The vector is never changed after it is built, so the pointers given out by FindColumn and
// FindControl stay valid while the program runs.
const std::vector<Column>& Columns()
{
    static const std::vector<Column> columns = build();
    return columns;
}

// The name must match exactly; an unknown one gives nullptr, which the caller has to test.
const Column* FindColumn(QStringView name)
{
    for (const Column& c : Columns())
        if (c.name == name)
            return &c;
    return nullptr;
}

const Column* FindControl(QStringView control)
{
    for (const Column& c : Columns())
        if (c.control == control)
            return &c;
    return nullptr;
}

// 工号 is named separately because its hire rule is NotWritten although it belongs on the form. Left
// out are 开户银行, 银行帐号, 员工卡号 and the three 离职 columns.
bool OnHireForm(const Column& column)
{
    return column.name == u"工号" || column.onHire != SaveRule::NotWritten;
}

// The codes are those the rows of build() give as their frame, in the order the rows first use
// them. Columns with an empty frame, or with Picture3 or Picture4, have no title here.
const std::vector<Frame>& Frames()
{
    static const std::vector<Frame> frames = {
        {QStringLiteral("Frame4"), QStringLiteral("入职信息")},
        {QStringLiteral("Frame5"), QStringLiteral("劳务代理公司信息")},
        {QStringLiteral("Frame1"), QStringLiteral("紧急联系人信息")},
        {QStringLiteral("Frame3"), QStringLiteral("以下数据不必输入")},
    };
    return frames;
}

// Turns a stored value into page text. The type decides the format, and zeroWhenNull decides
// whether a missing amount reads "0" or empty.
QString ShownText(const Column& column, const QVariant& stored)
{
    if (stored.isNull())
        return column.zeroWhenNull ? QStringLiteral("0") : QString();
    switch (column.type) {
    case ValueType::Date: {
        const QDate d = DateOf(stored);
        // A stored value that does not read as a date is shown as it stands, so it is not mistaken
        // for an empty field.
        return d.isValid() ? DateText(d) : TextOf(stored);
    }
    case ValueType::Number:
        // An amount held as blank text is treated like NULL, not handed to NumberOf.
        if (TextOf(stored).trimmed().isEmpty())
            return column.zeroWhenNull ? QStringLiteral("0") : QString();
        return column.zeroWhenNull ? FixedText(NumberOf(stored), 2) : PlainNumberText(NumberOf(stored));
    default:
        return TextOf(stored);
    }
}

// The result is 0 or 1 only. A 2, which the CheckState rule can store, comes back as 1.
int ShownCheckState(const QVariant& stored)
{
    if (stored.isNull())
        return 0;
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool() ? 1 : 0;
    return NumberOf(stored) != 0 ? 1 : 0;
}

// Blanks around the value are ignored; anything but the two known words gives an empty text, which
// the Sex rule would store as NULL.
QString ShownSex(const QVariant& stored)
{
    const QString s = TextOf(stored).trimmed();
    return s == u"男" || s == u"女" ? s : QString();
}

// The result has two levels: nullopt means the typed value cannot be read, while a null QVariant
// inside it means that NULL is to be stored. Rules that fix the outcome by themselves come first,
// then dates and numbers by column type, and the text rules last.
std::optional<QVariant> StoredValue(const Column& column, SaveRule rule, const QVariant& shown)
{
    switch (rule) {
    case SaveRule::NotWritten:
        // This is a null value, not a sign to skip. FirstProblem and StoredValues pass over such
        // columns before they get here; storing this result would blank the column.
        return QVariant();
    case SaveRule::CheckState:
        return QVariant(static_cast<int>(shown.toInt()));
    case SaveRule::YesNo:
        // Only state 1 counts as yes: a state of 2 gives 0 here but is kept as 2 by CheckState.
        return QVariant(shown.toInt() == 1 ? 1 : 0);
    case SaveRule::Sex: {
        const QString s = shown.toString();
        return s == u"男" || s == u"女" ? QVariant(s) : QVariant();
    }
    default:
        break;
    }
    const QString typed = shown.toString();
    // Blanks alone count as no date. The text rules play no part from here on for dates, nor below
    // for numbers.
    if (column.type == ValueType::Date) {
        if (typed.trimmed().isEmpty())
            return QVariant();
        const std::optional<QDate> d = ParseTypedDate(typed);
        if (!d)
            return std::nullopt;
        return QVariant(*d);
    }
    if (column.type == ValueType::Number) {
        // For 社保缴费基数 an empty box gives 0.0 on a new record, an edit or a hire, and NULL on a
        // staged save, whose rule is AsTyped.
        if (typed.trimmed().isEmpty())
            return rule == SaveRule::ZeroWhenEmpty ? QVariant(0.0) : QVariant();
        const std::optional<double> n = ParseTypedNumber(typed);
        if (!n)
            return std::nullopt;
        return QVariant(*n);
    }
    // What gets this far is text. The rules differ in the blanks they remove and in whether an
    // empty result becomes NULL.
    switch (rule) {
    case SaveRule::Trimmed: {
        const QString t = TrimBlanks(typed);
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    // An empty text is kept as an empty text, so the column never receives NULL from this rule.
    case SaveRule::TrimmedNeverNull:
        return QVariant(TrimBlanks(typed));
    case SaveRule::AsTypedNeverNull:
    case SaveRule::LoadedKey:
        return QVariant(typed);
    case SaveRule::NoBlanks: {
        QString t = typed;
        // Removes spaces inside the text as well as around it; a text of spaces alone ends up as
        // NULL.
        t.remove(u' ');
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    // Reached by AsTyped among others: blanks are kept, and only a text of length zero becomes
    // NULL.
    default:
        return typed.isEmpty() ? QVariant() : QVariant(typed);
    }
}

namespace {

// Amounts are NUMERIC(18,4): fourteen digits before the point.
constexpr double kLargestAmount = 1e14;

// The longest text each VARCHAR column of 员工档案 holds, read from the schema the program applies,
// so that the two never disagree.
const QHash<QString, int>& textColumnSizes()
{
    static const QHash<QString, int> sizes = [] {
        // The resource has to be registered before the open below, which reads from it.
        initSchemaResources();
        QHash<QString, int> out;
        QFile f(QStringLiteral(":/sql/staff/schema.sql"));
        // Without the file, or without the table in it, the map stays empty and sizeProblem then
        // sets no limit on text length.
        if (!f.open(QIODevice::ReadOnly))
            return out;
        const QString text = QString::fromUtf8(f.readAll());
        const qsizetype start = text.indexOf(QStringLiteral("CREATE TABLE IF NOT EXISTS 员工档案 ("));
        if (start < 0)
            return out;
        // The table's text ends at the first ");" after its start. A length followed by a comma,
        // as in "VARCHAR(20),", does not end it, but the same characters inside a comment of the
        // schema would cut the list short.
        const QString body = text.mid(start, text.indexOf(QStringLiteral(");"), start) - start);
        // Matches line by line: "姓名 VARCHAR(20) NOT NULL," would give 姓名 the size 20. A column has
        // to start its own line and have its type right after its name; other types are left out
        // of the map.
        static const QRegularExpression column(QStringLiteral("^\\s*(\\S+)\\s+VARCHAR\\((\\d+)\\)"),
                                               QRegularExpression::MultilineOption);
        for (auto it = column.globalMatch(body); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out.insert(m.captured(1), m.captured(2).toInt());
        }
        return out;
    }();
    return sizes;
}

// Why the column cannot hold a value that parsed; empty when it can.
QString sizeProblem(const Column& column, const QVariant& value)
{
    if (value.isNull())
        return {};
    if (column.type == ValueType::Number) {
        // The bound itself is already too large: 99999999999999 passes, 100000000000000 has
        // fifteen digits and is refused. The sign does not matter.
        if (std::abs(value.toDouble()) >= kLargestAmount)
            return bareCaption(column) + QStringLiteral("：数值超出范围！");
        return {};
    }
    if (column.type != ValueType::Text)
        return {};
    // Zero stands for a column whose size is not in the map; it is then left unchecked.
    const int size = textColumnSizes().value(column.name, 0);
    // The length is counted in UTF-16 units, so a character outside the Basic Multilingual Plane
    // counts as two.
    if (size > 0 && value.toString().size() > size)
        return bareCaption(column) + QStringLiteral("：最多只能输入%1个字符！").arg(size);
    return {};
}

}  // namespace

// Serves values that failed to parse. StoredValue refuses only dates and numbers, so whatever is
// not a date gets the number message.
QString ProblemMessage(const Column& column)
{
    if (column.type == ValueType::Date) {
        // This one message stands without a caption; 出生日期, for instance, gives "出生日期：请输入日期格式！".
        if (column.name == u"入职日期")
            return QStringLiteral("请输入日期格式！");
        return bareCaption(column) + QStringLiteral("：请输入日期格式！");
    }
    return bareCaption(column) + QStringLiteral("：请输入数字！");
}

namespace {

// What a save stores for a written column, or why the typed value cannot be stored.
struct Checked {
    // Null both for a NULL to be stored and for a refused value that did not parse, so look at
    // problem first.
    QVariant value;
    QString problem;  // empty when the value can be stored
};

Checked checkedValue(const Column& column, SaveRule rule, const RecordFields& fields)
{
    const std::optional<QVariant> v = StoredValue(column, rule, fields.value(column.name));
    if (!v)
        return {QVariant(), ProblemMessage(column)};
    // The size is checked after the rule has been applied, so blanks that the rule removes do not
    // count towards the limit.
    return {*v, sizeProblem(column, *v)};
}

}  // namespace

// Checks form and size only. An empty required column is no problem here, because an empty value
// parses to NULL, 0 or an empty text.
std::optional<FieldProblem> FirstProblem(const RecordFields& fields, SaveKind kind)
{
    for (const Column& c : Columns()) {
        const SaveRule rule = c.rule(kind);
        if (rule == SaveRule::NotWritten)
            continue;
        if (const Checked v = checkedValue(c, rule, fields); !v.problem.isEmpty())
            return FieldProblem{c.name, c.control, v.problem};
    }
    return std::nullopt;
}

// All or nothing: the first problem throws, with the message FirstProblem would report for the
// same fields and kind.
QHash<QString, QVariant> StoredValues(const RecordFields& fields, SaveKind kind)
{
    QHash<QString, QVariant> values;
    for (const Column& c : Columns()) {
        const SaveRule rule = c.rule(kind);
        if (rule == SaveRule::NotWritten)
            continue;
        const Checked v = checkedValue(c, rule, fields);
        if (!v.problem.isEmpty())
            throw AppError(v.problem);
        // NULLs are inserted too, so the keys are exactly the names WrittenColumns gives for this
        // kind, and a cleared field does clear its column.
        values.insert(c.name, v.value);
    }
    return values;
}

// For an edit this leaves out 工号, 岗位编号, 员工卡号 and the three 离职 columns.
std::vector<QString> WrittenColumns(SaveKind kind)
{
    std::vector<QString> names;
    for (const Column& c : Columns())
        if (c.rule(kind) != SaveRule::NotWritten)
            names.push_back(c.name);
    return names;
}

// A column the row does not carry is left out of the result instead of being entered as empty, so
// a caller can tell the two apart.
RecordFields FieldsOfRow(const SqlRow& row)
{
    RecordFields fields;
    for (const Column& c : Columns()) {
        if (!row.has(c.name))
            continue;
        const QVariant& v = row.value(c.name);
        // The widget decides, not the type: 培训协议 has a type of its own but is a check box, so it
        // gives a number like the flags do.
        switch (c.widget) {
        case Widget::CheckBox:
            fields.insert(c.name, ShownCheckState(v));
            break;
        case Widget::SexOptions:
            fields.insert(c.name, ShownSex(v));
            break;
        default:
            fields.insert(c.name, ShownText(c, v));
            break;
        }
    }
    return fields;
}

}  // namespace StaffRecord
