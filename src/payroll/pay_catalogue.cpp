/*
 * Maintains the catalogue of pay categories and pay items, along with the order in which items are
 * displayed. Rows are turned into records by CategoryOf and ItemOf, and the same readers supply
 * the copy an update compares with what the user opened. Updates lock, reread, compare and then
 * write in one transaction, so a change made by somebody else is reported instead of overwritten.
 * Deletions first look for rows that still use the code.
 */
#include "payroll/PayCatalogue.h"

#include "platform/Database.h"

#include <QSet>

namespace {

PayCategory CategoryOf(const SqlRow& r)
{
    return {r.text(u"分类编号").trimmed(), r.text(u"分类名称").trimmed(), r.text(u"备注"), r.integer(u"奖金类") != 0};
}

// Codes and names are trimmed, the remark is kept as stored. Attribute and order stay unset when
// their column is Null, which differs from a stored 0.
PayItem ItemOf(const SqlRow& r)
{
    PayItem i;
    i.id = r.integer(u"ID");
    i.code = r.text(u"项目编号").trimmed();
    i.name = r.text(u"项目名称").trimmed();
    i.category = r.text(u"分类编号").trimmed();
    i.remark = r.text(u"备注");
    i.companyPaid = r.integer(u"公司代缴") != 0;
    if (!r.isNull(u"对应属性"))
        i.attribute = int(r.integer(u"对应属性"));
    i.editable = r.integer(u"允许修改") != 0;
    i.personnelCost = r.integer(u"人事费用") != 0;
    i.contractual = r.integer(u"合同约定项") != 0;
    if (!r.isNull(u"顺序"))
        i.order = int(r.integer(u"顺序"));
    return i;
}

// Trims first, so a text of blanks alone is stored as Null.
QVariant TextOrNull(const QString& s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

QVariant Attribute(const PayItem& i)
{
    return i.attribute ? QVariant(*i.attribute) : QVariant();
}

// The columns the record is read with, joined into each statement that reads it at compile time, so the
// statement texts stay fixed.
#define PAY_ITEM_CATALOGUE_COLUMNS "ID, 项目编号, 项目名称, 分类编号, 备注, 公司代缴, 对应属性, 允许修改, 人事费用, 合同约定项, 顺序"

} // namespace

// Returns the message to show, or an empty text if the code is acceptable. Outer blanks are
// forgiven, inner ones are not: " A1 " passes, "A 1" does not.
QString PayCodeProblem(const QString& code)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return QStringLiteral("关键字段不能为空，请输入！");
    for (const QChar ch : c) {
        if (ch.isSpace() || QStringLiteral("[]{}!【】'\"").contains(ch))
            return QStringLiteral("编号中不能有空格和 [ ] { } ! 【 】 等符号");
    }
    return {};
}

std::vector<PayCategory> ReadPayCategories(Database& db)
{
    std::vector<PayCategory> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 分类编号, 分类名称, 备注, 奖金类 FROM 工资分类 ORDER BY 分类编号")))
        out.push_back(CategoryOf(r));
    return out;
}

std::optional<PayCategory> ReadPayCategory(Database& db, const QString& code)
{
    const auto r = db.row(QStringLiteral("SELECT 分类编号, 分类名称, 备注, 奖金类 FROM 工资分类 WHERE 分类编号 = ?"), {code.trimmed()});
    if (!r)
        return std::nullopt;
    return CategoryOf(*r);
}

// Items without a category are left out here, though ReadPayItem still finds them by code.
std::vector<PayItem> ReadPayItems(Database& db)
{
    std::vector<PayItem> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT " PAY_ITEM_CATALOGUE_COLUMNS " FROM 工资项目 WHERE 分类编号 IS NOT NULL ORDER BY ID")))
        out.push_back(ItemOf(r));
    return out;
}

std::optional<PayItem> ReadPayItem(Database& db, const QString& code)
{
    const auto r = db.row(QStringLiteral("SELECT " PAY_ITEM_CATALOGUE_COLUMNS " FROM 工资项目 WHERE 项目编号 = ?"), {code.trimmed()});
    if (!r)
        return std::nullopt;
    return ItemOf(*r);
}

void AddPayCategory(Database& db, const PayCategory& c)
{
    const QString code = c.code.trimmed();
    if (const QString p = PayCodeProblem(code); !p.isEmpty())
        throw AppError(p);
    if (c.name.trimmed().isEmpty())
        throw AppError(QStringLiteral("关键字段不能为空，请输入！"));
    // The tax category is not a row users may add, so its code is refused in any mixture of case.
    if (code.compare(kTaxCategoryCode, Qt::CaseInsensitive) == 0)
        throw AppError(QStringLiteral("“GDS”是个人调节税的分类编号，不能使用"));
    Transaction t(db);
    // Compared without case: with JB stored, jb counts as a duplicate.
    if (db.row(QStringLiteral("SELECT 分类编号 FROM 工资分类 WHERE LOWER(分类编号) = LOWER(?)"), {code}))
        throw AppError(QStringLiteral("您输入的分类编号已存在，请重新输入！"));
    db.exec(QStringLiteral("INSERT INTO 工资分类 (分类编号, 分类名称, 备注, 奖金类) VALUES (?, ?, ?, ?)"),
            {code, c.name.trimmed(), TextOrNull(c.remark), c.bonus ? 1 : 0});
    t.commit();
}

// opened is the record as the user first saw it, c the one to store. The code identifies the row
// and cannot be changed here.
void UpdatePayCategory(Database& db, const PayCategory& opened, const PayCategory& c)
{
    if (c.name.trimmed().isEmpty())
        throw AppError(QStringLiteral("关键字段不能为空，请输入！"));
    Transaction t(db);
    if (!db.row(QStringLiteral("SELECT 分类编号 FROM 工资分类 WHERE 分类编号 = ?") + db.forUpdate(), {opened.code.trimmed()}))
        throw AppError(QStringLiteral("该分类已被其他用户删除"));
    // Dereferenced without a test because the row was found and locked just above. Reading through
    // ReadPayCategory gives the stored values the same trimming as a record opened through it.
    const auto stored = ReadPayCategory(db, opened.code);
    if (stored->name != opened.name || stored->remark != opened.remark || stored->bonus != opened.bonus)
        throw AppError(kPayCategoryChangedMessage);
    db.exec(QStringLiteral("UPDATE 工资分类 SET 分类名称 = ?, 备注 = ?, 奖金类 = ? WHERE 分类编号 = ?"),
            {c.name.trimmed(), TextOrNull(c.remark), c.bonus ? 1 : 0, opened.code.trimmed()});
    t.commit();
}

// The test for items and the deletion share one transaction. Deleting 0 rows means that the
// category was already gone.
void DeletePayCategory(Database& db, const QString& code)
{
    Transaction t(db);
    if (db.row(QStringLiteral("SELECT ID FROM 工资项目 WHERE 分类编号 = ?"), {code.trimmed()}))
        throw AppError(QStringLiteral("该分类下面有工资项目不能被删除！"));
    if (db.exec(QStringLiteral("DELETE FROM 工资分类 WHERE 分类编号 = ?"), {code.trimmed()}) == 0)
        throw AppError(QStringLiteral("该分类已被其他用户删除"));
    t.commit();
}

qint64 AddPayItem(Database& db, const PayItem& i)
{
    const QString code = i.code.trimmed();
    if (i.name.trimmed().isEmpty())
        throw AppError(QStringLiteral("关键字段不能为空，请输入！"));
    if (const QString p = PayCodeProblem(code); !p.isEmpty())
        throw AppError(p);
    // The tax category is not looked up in 工资分类, since AddPayCategory refuses its code. It has a
    // rule of its own instead: it may hold a single item.
    const bool tax = i.category == kTaxCategoryCode;
    Transaction t(db);
    if (!tax && !db.row(QStringLiteral("SELECT 分类编号 FROM 工资分类 WHERE 分类编号 = ?"), {i.category}))
        throw AppError(QStringLiteral("该分类已被其他用户删除"));
    if (tax && db.row(QStringLiteral("SELECT ID FROM 工资项目 WHERE 分类编号 = ?"), {kTaxCategoryCode}))
        throw AppError(QStringLiteral("个人调节税只能有一个工资项目"));
    if (db.row(QStringLiteral("SELECT ID FROM 工资项目 WHERE LOWER(项目编号) = LOWER(?)"), {code}))
        throw AppError(QStringLiteral("您输入的项目编号已经存在，请重新输入！"));
    // 顺序 is not among the columns, so a new item has no place in the display order until
    // SaveDisplayOrder gives it one.
    const qint64 id = db.insert(
        QStringLiteral("INSERT INTO 工资项目 (项目编号, 项目名称, 分类编号, 备注, 公司代缴, 对应属性, 允许修改, 人事费用, 合同约定项) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {code, i.name.trimmed(), i.category, TextOrNull(i.remark), i.companyPaid ? 1 : 0, Attribute(i),
         i.editable ? 1 : 0, i.personnelCost ? 1 : 0, i.contractual ? 1 : 0});
    t.commit();
    return id;
}

// Works like UpdatePayCategory: lock, reread, compare with opened, write. Code, category and
// display order are not written, and a change to the category or order is not compared either.
void UpdatePayItem(Database& db, const PayItem& opened, const PayItem& i)
{
    if (i.name.trimmed().isEmpty())
        throw AppError(QStringLiteral("关键字段不能为空，请输入！"));
    Transaction t(db);
    if (!db.row(QStringLiteral("SELECT ID FROM 工资项目 WHERE 项目编号 = ?") + db.forUpdate(), {opened.code.trimmed()}))
        throw AppError(QStringLiteral("该项目已被其他用户删除"));
    const auto stored = ReadPayItem(db, opened.code);
    if (stored->name != opened.name || stored->remark != opened.remark || stored->companyPaid != opened.companyPaid ||
        stored->attribute != opened.attribute || stored->editable != opened.editable ||
        stored->personnelCost != opened.personnelCost || stored->contractual != opened.contractual)
        throw AppError(kPayItemDefinitionChangedMessage);
    SqlParams params{i.name.trimmed(), TextOrNull(i.remark), i.companyPaid ? 1 : 0, i.editable ? 1 : 0,
                     i.personnelCost ? 1 : 0, i.contractual ? 1 : 0};
    // The attribute has to go in before the code, since 对应属性 = ? is the last assignment before the
    // WHERE. An unset attribute leaves the stored value as it is.
    if (i.attribute)
        params << *i.attribute;
    params << opened.code.trimmed();
    // The attribute is written only when the save names one.
    db.exec(i.attribute ? QStringLiteral("UPDATE 工资项目 SET 项目名称 = ?, 备注 = ?, 公司代缴 = ?, 允许修改 = ?, 人事费用 = ?, "
                                         "合同约定项 = ?, 对应属性 = ? WHERE 项目编号 = ?")
                        : QStringLiteral("UPDATE 工资项目 SET 项目名称 = ?, 备注 = ?, 公司代缴 = ?, 允许修改 = ?, 人事费用 = ?, "
                                         "合同约定项 = ? WHERE 项目编号 = ?"),
            params);
    t.commit();
}

// Returns the name of the first place found that uses the item, or an empty text if there is none.
// Later places are not looked at, so the order of the list decides which is named. DeletePayItem
// relies on it, so a new table holding item codes belongs in this list.
QString PayItemUse(Database& db, const QString& code)
{
    // Fixed texts only: table and column names from this list, the code always bound.
    static const struct {
        const char16_t* find;  // a fixed statement finding a row that holds the code
        const char16_t* what;
    } uses[] = {
        {u"SELECT 1 FROM 工资福利待遇 WHERE 项目编号 = ?", u"员工的工资福利待遇"},
        {u"SELECT 1 FROM 工资结构明细 WHERE 项目编号 = ?", u"工资结构"},
        {u"SELECT 1 FROM 工资项目对应考勤项目 WHERE 工资项目编号 = ?", u"工资项目对应考勤项目设置"},
        {u"SELECT 1 FROM 工资单项目明细 WHERE 工资项目编号 = ?", u"工资单"},
        {u"SELECT 1 FROM 工资修改值 WHERE 工资项目 = ?", u"工资单的修改值"},
        {u"SELECT 1 FROM 工资项目对应财务科目 WHERE 工资项目编号 = ?", u"工资项目对应财务科目"},
        {u"SELECT 1 FROM 奖金单详细 WHERE 项目 = ?", u"奖金单"},
    };
    const QString c = code.trimmed();
    for (const auto& u : uses) {
        if (db.row(QString::fromUtf16(u.find) + db.limit(1), {c}))
            return QString::fromUtf16(u.what);
    }
    // The tax setting keeps the code as a value under a setting name, so it needs two bound values
    // and cannot join the list above.
    if (db.row(QStringLiteral("SELECT 名称 FROM 系统设置表 WHERE 名称 = ? AND 值 = ?"),
               {QStringLiteral("个调税对应工资项目编号"), c}))
        return QStringLiteral("个人所得税设置");
    return {};
}

void DeletePayItem(Database& db, const QString& code)
{
    Transaction t(db);
    if (!PayItemUse(db, code).isEmpty())
        throw AppError(QStringLiteral("该项目被使用不能被删除！"));
    if (db.exec(QStringLiteral("DELETE FROM 工资项目 WHERE 项目编号 = ?"), {code.trimmed()}) == 0)
        throw AppError(QStringLiteral("该项目已被其他用户删除"));
    t.commit();
}

std::vector<PayItem> ReadDisplayOrder(Database& db)
{
    std::vector<PayItem> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT " PAY_ITEM_CATALOGUE_COLUMNS " FROM 工资项目 WHERE 顺序 IS NOT NULL ORDER BY 顺序")))
        out.push_back(ItemOf(r));
    return out;
}

// shown is the order the user started from, codes the one to store. An empty list of codes changes
// nothing, so it does not clear the stored order.
void SaveDisplayOrder(Database& db, const QStringList& shown, const QStringList& codes)
{
    if (codes.isEmpty())
        return;
    QSet<QString> seen;
    for (const QString& c : codes) {
        // Duplicates are found trimmed and without case: A1 and "a1 " count as the same item.
        if (seen.contains(c.trimmed().toLower()))
            throw AppError(QStringLiteral("已设置该项目的显示顺序，不能重复设置！"));
        seen.insert(c.trimmed().toLower());
    }
    Transaction t(db);
    // The order is every item's: two saves of it take turns on the items' rows.
    db.rows(QStringLiteral("SELECT ID FROM 工资项目 ORDER BY ID") + db.forUpdate());
    QStringList stored;
    for (const PayItem& i : ReadDisplayOrder(db))
        stored << i.code;
    // Compares the codes and their sequence, so an item added, removed or moved by another save
    // stops this one.
    if (stored != shown)
        throw AppError(kDisplayOrderChangedMessage);
    // All positions are cleared first, so an item missing from codes leaves the display order
    // instead of keeping an old number.
    db.exec(QStringLiteral("UPDATE 工资项目 SET 顺序 = NULL"));
    SqlStatement set(db, QStringLiteral("UPDATE 工资项目 SET 顺序 = ? WHERE 项目编号 = ?"));
    // Positions count from 1: the codes B, A store 1 for B and 2 for A.
    for (qsizetype n = 0; n < codes.size(); ++n)
        set.exec({int(n) + 1, codes[n].trimmed()});
    t.commit();
}
