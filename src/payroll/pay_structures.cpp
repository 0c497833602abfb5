/*
 * Keeps pay structures and their ordered lines in the database: reads them into plain records, and
 * checks and stores the edits made to them. Typed text is checked before a transaction opens;
 * inside it the structure's row is locked, the rules that depend on stored data are tested, and
 * only then are rows written. That row lock also guards the structure's lines, so code that
 * changes lines takes it first. Edits made from a screen carry the records as they were opened,
 * and are refused when the stored ones have changed since. Refusals are thrown as AppError before
 * the commit is reached.
 */
#include "payroll/PayStructures.h"

#include "platform/Database.h"
#include "platform/TypedText.h"

#include <cmath>

namespace {

PayStructure StructureOf(const SqlRow& r)
{
    PayStructure s;
    s.id = r.integer(u"ID");
    s.code = r.text(u"结构编号").trimmed();
    s.name = r.text(u"结构名称").trimmed();
    s.remark = r.text(u"说明");
    // A NULL wage leaves the member at its default, so "no minimum set" is not turned into a
    // number read from the column.
    if (!r.isNull(u"最低工资"))
        s.minimumWage = r.number(u"最低工资");
    s.voided = r.date(u"终止日期");
    return s;
}

// The columns the record is read with, joined into each statement that reads it at compile time, so the
// statement texts stay fixed.
#define PAY_STRUCTURE_COLUMNS "ID, 结构编号, 结构名称, 说明, 最低工资, 终止日期"

// Turns the typed wage into a number, or throws when it cannot be read as one. Both callers run it
// before opening their transaction, so a typing mistake never takes a lock.
double MinimumWage(const QString& typed)
{
    const auto n = ParseTypedNumber(typed);
    if (!n)
        throw AppError(QStringLiteral("最低标准非法"));
    return *n;
}

// Blank text becomes NULL and other text is stored trimmed: "  " gives NULL, " a " gives "a".
QVariant OptionalText(const QString& s)
{
    return s.trimmed().isEmpty() ? QVariant() : QVariant(s.trimmed());
}

// Reads the structure with the database's row-lock clause appended. The lock helps only while the
// caller's transaction lasts, so open one first. A row that is gone is reported as deleted by
// another user.
PayStructure LockedStructure(Database& db, qint64 id)
{
    const auto r = db.row(QStringLiteral("SELECT " PAY_STRUCTURE_COLUMNS " FROM 工资结构 WHERE ID = ?") + db.forUpdate(), {id});
    if (!r)
        throw AppError(QStringLiteral("该工资结构已被其他用户删除"));
    return StructureOf(*r);
}

// Lines may change only while no roster names the structure and it is in force.
PayStructure ChangeableStructure(Database& db, qint64 id, const QString& refusal)
{
    // Lock first, then test: the code and end date being judged then cannot be changed by another
    // transaction before the caller writes.
    const PayStructure s = LockedStructure(db, id);
    if (s.isVoided() || PayStructureInUse(db, s.code))
        throw AppError(s.Text() + refusal);
    return s;
}

// Closes the gaps a removed line leaves: orders 1, 2, 4 become 1, 2, 3. Equal orders are settled
// by ID. AddStructureLine relies on this, since it gives a new line the count plus one.
void Renumber(Database& db, qint64 structureId)
{
    SqlStatement set(db, QStringLiteral("UPDATE 工资结构明细 SET 顺序 = ? WHERE ID = ?"));
    int n = 0;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ID FROM 工资结构明细 WHERE 结构ID = ? ORDER BY 顺序, ID"), {structureId}))
        set.exec({++n, r.integer(u"ID")});
}

} // namespace

std::vector<PayStructure> ReadPayStructures(Database& db, bool includeVoided)
{
    const QString sql = includeVoided
                            ? QStringLiteral("SELECT " PAY_STRUCTURE_COLUMNS " FROM 工资结构 ORDER BY ID")
                            : QStringLiteral("SELECT " PAY_STRUCTURE_COLUMNS " FROM 工资结构 WHERE 终止日期 IS NULL ORDER BY ID");
    std::vector<PayStructure> out;
    for (const SqlRow& r : db.rows(sql))
        out.push_back(StructureOf(r));
    return out;
}

std::optional<PayStructure> ReadPayStructure(Database& db, qint64 id)
{
    const auto r = db.row(QStringLiteral("SELECT " PAY_STRUCTURE_COLUMNS " FROM 工资结构 WHERE ID = ?"), {id});
    if (!r)
        return std::nullopt;
    return StructureOf(*r);
}

// Tells whether a roster entry names this structure. The roster column holds text, not an ID, so
// the part CodeBeforeBlank returns is compared with the trimmed code, ignoring case. There is no
// foreign key to lean on here, so callers must ask before deleting a structure or changing its
// lines.
bool PayStructureInUse(Database& db, const QString& structureCode)
{
    const QString code = structureCode.trimmed();
    bool used = false;
    db.forEach(QStringLiteral("SELECT DISTINCT 工资结构 FROM 工资单类型对应员工 WHERE 工资结构 IS NOT NULL"), {},
               [&](const SqlRow& r) {
                   const QString text = r.text(u"工资结构").trimmed();
                   // Once a match is found the remaining rows skip the comparison, but the loop
                   // still visits them.
                   used = used || CodeBeforeBlank(text).compare(code, Qt::CaseInsensitive) == 0;
               });
    return used;
}

qint64 AddPayStructure(Database& db, const QString& code, const QString& name, const QString& remark,
                       const QString& minimumWage)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        throw AppError(QStringLiteral("请输入工资结构编号"));
    if (name.trimmed().isEmpty())
        throw AppError(QStringLiteral("请输入工资结构名称"));
    const double wage = MinimumWage(minimumWage);
    // PayStructureInUse compares only the part of the roster text before a blank. A code such as
    // "A 1" would be cut to "A" there and never be found in use.
    if (c.contains(u' ') || c.contains(u'\t'))
        throw AppError(QStringLiteral("工资结构编号中不能有空格"));
    Transaction t(db);
    // Codes differing only in case count as duplicates, matching the case-insensitive comparison
    // in PayStructureInUse; otherwise "a1" and "A1" would share their roster entries.
    if (db.row(QStringLiteral("SELECT ID FROM 工资结构 WHERE LOWER(结构编号) = LOWER(?)"), {c}))
        throw AppError(c + QStringLiteral(" 工资结构编号已经存在，请输入新的工资结构编号"));
    const qint64 id = db.insert(QStringLiteral("INSERT INTO 工资结构 (结构编号, 结构名称, 说明, 最低工资) VALUES (?, ?, ?, ?)"),
                                {c, name.trimmed(), OptionalText(remark), wage});
    t.commit();
    return id;
}

// Changes name, remark and minimum wage; the code stays as it is, because rosters refer to the
// structure by it. The opened record must still equal the stored one, so a second user's save
// cannot silently overwrite the first.
PayStructure UpdatePayStructure(Database& db, const PayStructure& opened, const QString& name, const QString& remark,
                                const QString& minimumWage)
{
    if (name.trimmed().isEmpty())
        throw AppError(QStringLiteral("请输入工资结构名称"));
    const double wage = MinimumWage(minimumWage);
    Transaction t(db);
    if (LockedStructure(db, opened.id) != opened)
        throw AppError(kPayStructureChangedMessage);
    db.exec(QStringLiteral("UPDATE 工资结构 SET 结构名称 = ?, 说明 = ?, 最低工资 = ? WHERE ID = ?"),
            {name.trimmed(), OptionalText(remark), wage, opened.id});
    // Read back inside the transaction, so the caller gets the values as stored, trimmed and with
    // NULLs applied, and can pass them as the opened record of the next save.
    const PayStructure stored = LockedStructure(db, opened.id);
    t.commit();
    return stored;
}

// The condition on the end date does the checking: a missing structure and one already voided both
// update no row and give the same message, and a first end date is never overwritten.
void VoidPayStructure(Database& db, qint64 id, const QDate& today)
{
    if (db.exec(QStringLiteral("UPDATE 工资结构 SET 终止日期 = ? WHERE ID = ? AND 终止日期 IS NULL"), {db.bindable(today), id}) == 0)
        throw AppError(QStringLiteral("该工资结构已被其他用户删除或作废"));
}

void DeletePayStructure(Database& db, qint64 id)
{
    Transaction t(db);
    const PayStructure s = LockedStructure(db, id);
    if (PayStructureInUse(db, s.code))
        throw AppError(s.Text() + QStringLiteral("已经被使用，不能删除只能作废"));
    // Lines and attendance mappings go before the structure's own row. The mappings are keyed by
    // the code, not the ID, which is why the record read above is still needed here.
    db.exec(QStringLiteral("DELETE FROM 工资结构明细 WHERE 结构ID = ?"), {id});
    db.exec(QStringLiteral("DELETE FROM 工资项目对应考勤项目 WHERE 结构编号 = ?"), {s.code});
    db.exec(QStringLiteral("DELETE FROM 工资结构 WHERE ID = ?"), {id});
    t.commit();
}

std::vector<StructureLine> ReadStructureLines(Database& db, qint64 structureId)
{
    std::vector<StructureLine> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ID, 项目编号, 项目名称, 显示项, 应发项, 计税项, 扣项, 参数项, 金额, 发放日期, "
                                                  "公式, 精度, 顺序 FROM 工资结构明细 WHERE 结构ID = ? ORDER BY 顺序, ID"),
                                   {structureId})) {
        StructureLine l;
        l.id = r.integer(u"ID");
        l.code = r.text(u"项目编号").trimmed();
        l.name = r.text(u"项目名称").trimmed();
        l.shown = r.integer(u"显示项") != 0;
        l.gross = r.integer(u"应发项") != 0;
        l.taxed = r.integer(u"计税项") != 0;
        l.deduction = r.integer(u"扣项") != 0;
        l.parameter = r.integer(u"参数项") != 0;
        l.amount = r.number(u"金额");
        // A line whose pay day was never chosen keeps the member's default instead of a day read
        // from NULL.
        if (!r.isNull(u"发放日期"))
            l.payDay = int(r.integer(u"发放日期"));
        l.formula = r.text(u"公式");
        l.precision = r.text(u"精度").trimmed();
        l.order = int(r.integer(u"顺序"));
        out.push_back(l);
    }
    return out;
}

// Lists the pay items that can still be added; a structure without lines gets the full item list.
std::vector<PayItemName> ItemsNotInStructure(Database& db, qint64 structureId)
{
    std::vector<PayItemName> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 项目编号, 项目名称 FROM 工资项目 WHERE 项目编号 NOT IN "
                                                  "(SELECT 项目编号 FROM 工资结构明细 WHERE 结构ID = ?) ORDER BY 项目编号"),
                                   {structureId}))
        out.push_back({r.text(u"项目编号").trimmed(), r.text(u"项目名称").trimmed()});
    return out;
}

int StructureLineCount(Database& db, qint64 structureId)
{
    return int(IntegerOf(db.scalar(QStringLiteral("SELECT COUNT(*) FROM 工资结构明细 WHERE 结构ID = ?"), {structureId})));
}

// Appends one pay item to a structure that is in force and unused. The lock taken by
// ChangeableStructure makes concurrent additions wait, so the duplicate test, the limit and the
// new order number all rest on the same set of lines.
qint64 AddStructureLine(Database& db, qint64 structureId, const QString& itemCode)
{
    Transaction t(db);
    ChangeableStructure(db, structureId, QStringLiteral("已经被采用，不能增加工资项目"));
    const auto item = db.row(QStringLiteral("SELECT 项目编号, 项目名称 FROM 工资项目 WHERE 项目编号 = ?"), {itemCode.trimmed()});
    if (!item)
        throw AppError(QStringLiteral("工资项目“%1”已不存在").arg(itemCode.trimmed()));
    if (db.row(QStringLiteral("SELECT ID FROM 工资结构明细 WHERE 结构ID = ? AND 项目编号 = ?"), {structureId, itemCode.trimmed()}))
        throw AppError(QStringLiteral("工资结构中已有工资项目“%1”").arg(itemCode.trimmed()));
    // The count gives both the limit and the position: with 5 lines the new one gets order 6. At
    // kMaxStructureLines lines the next is refused.
    const int count = StructureLineCount(db, structureId);
    if (count >= kMaxStructureLines)
        throw AppError(QStringLiteral("一个工资结构最多只能有 %1 个工资项目").arg(kMaxStructureLines));
    // The new line starts with its flags off and amount 0. Its pay day is not set here;
    // SaveStructureLines insists on one.
    const qint64 id = db.insert(QStringLiteral("INSERT INTO 工资结构明细 (结构ID, 项目编号, 项目名称, 显示项, 应发项, 计税项, 扣项, 参数项, 金额, 顺序) "
                                               "VALUES (?, ?, ?, 0, 0, 0, 0, 0, 0, ?)"),
                                {structureId, item->text(u"项目编号"), item->text(u"项目名称"), count + 1});
    t.commit();
    return id;
}

void RemoveStructureLine(Database& db, qint64 structureId, qint64 lineId)
{
    Transaction t(db);
    ChangeableStructure(db, structureId, QStringLiteral("已经被采用，不能删除工资项目"));
    // Matching on both IDs keeps a line of another structure from being deleted under this
    // structure's lock.
    if (db.exec(QStringLiteral("DELETE FROM 工资结构明细 WHERE ID = ? AND 结构ID = ?"), {lineId, structureId}) == 0)
        throw AppError(QStringLiteral("该工资项目已被其他用户移除"));
    Renumber(db, structureId);
    t.commit();
}

// Saves the edited lines in the order given. Numbers are parsed in a first pass, so one bad entry
// stops the save before any lock or write. It neither adds nor deletes lines.
std::vector<StructureLine> SaveStructureLines(Database& db, qint64 structureId, const std::vector<StructureLine>& opened,
                                              const std::vector<StructureLineEdit>& lines)
{
    struct Checked {
        double amount;
        int payDay;
    };
    // Runs parallel to lines: values[k] holds the parsed numbers of lines[k].
    std::vector<Checked> values;
    for (const StructureLineEdit& l : lines) {
        const QString amount = l.amount.trimmed();
        // An empty amount means 0; other text must parse.
        const auto a = amount.isEmpty() ? std::optional<double>(0) : ParseTypedNumber(amount);
        if (!a)
            throw AppError(QStringLiteral("工资项目“%1”的标准“%2”不是数字").arg(l.code, l.amount));
        const auto d = ParseTypedNumber(l.payDay.trimmed());
        // Only whole days from 1 to 31 pass: 15 is accepted, while 0, 15.5 and 32 are refused. The
        // test comes before the cast to int, which would cut 15.5 to 15.
        if (!d || *d != std::floor(*d) || *d < 1 || *d > 31)
            throw AppError(QStringLiteral("请为工资项目“%1”选择发放日期（1-31）").arg(l.code));
        values.push_back({*a, int(*d)});
    }
    Transaction t(db);
    // The structure's row stands for its lines: two saves of them take turns.
    LockedStructure(db, structureId);
    // Comparing the whole ordered list also catches lines added, removed or reordered by someone
    // else, not just changed values.
    if (ReadStructureLines(db, structureId) != opened)
        throw AppError(kStructureLinesChangedMessage);
    SqlStatement update(db, QStringLiteral("UPDATE 工资结构明细 SET 显示项 = ?, 应发项 = ?, 计税项 = ?, 扣项 = ?, 参数项 = ?, 金额 = ?, "
                                           "发放日期 = ?, 公式 = ?, 精度 = ?, 顺序 = ? WHERE ID = ? AND 结构ID = ?"));
    for (size_t k = 0; k < lines.size(); ++k) {
        const StructureLineEdit& l = lines[k];
        // The position in the list becomes the stored order, starting at 1 for k = 0.
        const int changed = update.exec({l.shown ? 1 : 0, l.gross ? 1 : 0, l.taxed ? 1 : 0, l.deduction ? 1 : 0,
                                         l.parameter ? 1 : 0, values[k].amount, values[k].payDay,
                                         l.formula.trimmed().isEmpty() ? QVariant() : QVariant(l.formula),
                                         OptionalText(l.precision), int(k) + 1, l.id, structureId});
        if (changed == 0)
            throw AppError(kStructureLinesChangedMessage);  // a line the screen did not read
    }
    std::vector<StructureLine> stored = ReadStructureLines(db, structureId);
    t.commit();
    return stored;
}

// Copies the source's lines to the target, which must not be in use. Existing target lines are
// refused unless replace is set, and then they are all deleted first, so the two sets never mix.
// Deletion and copy share one commit.
void PasteStructureLines(Database& db, qint64 sourceId, qint64 targetId, bool replace)
{
    if (sourceId == targetId)
        throw AppError(QStringLiteral("粘贴对象与复制对象为同一对象，不能粘贴"));
    Transaction t(db);
    const PayStructure target = LockedStructure(db, targetId);
    if (PayStructureInUse(db, target.code))
        throw AppError(target.Text() + QStringLiteral("已经被使用，不能修改结构中的工资项目"));
    if (StructureLineCount(db, targetId) > 0) {
        if (!replace)
            throw AppError(target.Text() + QStringLiteral("已经设置工资项目"));
        db.exec(QStringLiteral("DELETE FROM 工资结构明细 WHERE 结构ID = ?"), {targetId});
    }
    SqlStatement insert(db, QStringLiteral("INSERT INTO 工资结构明细 (结构ID, 项目编号, 项目名称, 金额, 显示项, 计税项, 扣项, 应发项, 参数项, "
                                           "发放日期, 公式, 精度, 顺序) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Values are passed on raw rather than through the typed readers, so a NULL pay day or formula
    // stays NULL in the copy. Order numbers are copied unchanged.
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 项目编号, 项目名称, 金额, 显示项, 计税项, 扣项, 应发项, 参数项, 发放日期, 公式, 精度, 顺序 "
                                                  "FROM 工资结构明细 WHERE 结构ID = ? ORDER BY 顺序, ID"),
                                   {sourceId}))
        insert.exec({targetId, r.value(u"项目编号"), r.value(u"项目名称"), r.value(u"金额"), r.value(u"显示项"),
                     r.value(u"计税项"), r.value(u"扣项"), r.value(u"应发项"), r.value(u"参数项"), r.value(u"发放日期"),
                     r.value(u"公式"), r.value(u"精度"), r.value(u"顺序")});
    t.commit();
}
