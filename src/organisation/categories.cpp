/*
 * Keeps the three code tables of department, position and employee categories: listing, loading
 * one row, adding, changing and deleting. Adds and deletes open a transaction, make their checks
 * inside it and commit last, so a refusal thrown as AppError leaves before the commit. Deletes
 * weigh the value against the tables of Use entries at the top, through usesOf, and refuseInUse
 * turns the hits into one message. Employee categories differ from the other two because staff
 * rows refer to them by name, so a rename needs the same use check as a delete.
 */
#include "organisation/Categories.h"

#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/Revision.h"
#include "shell/TextChecks.h"

namespace {

// A table column that holds a category's code or name: the fixed statement counting its rows that hold
// the value, with the words the refusal names it by.
struct Use {
    // Must hold exactly one placeholder, because usesOf binds a single value to each statement.
    const char* count;
    const char* label;
};

// The code is what these columns hold. A further entry is checked by DeleteDepartmentCategory
// without any other change, since usesOf takes the array's length from its type.
const Use kDepartmentCategoryUses[] = {
    {"SELECT COUNT(*) FROM 职能部门new WHERE 职能部门类别代号 = ?", "部门"},
};

// DeletePositionCategory passes only the code, so each column listed here must hold the code and
// not the category's name, whatever the column is called.
const Use kPositionCategoryUses[] = {
    {"SELECT COUNT(*) FROM 岗位信息new WHERE 岗位类别代号 = ?", "岗位"},
    {"SELECT COUNT(*) FROM 员工录用审批路径 WHERE 岗位类别 = ?", "员工录用审批路径"},
    {"SELECT COUNT(*) FROM 员工转正审批路径 WHERE 岗位类别 = ?", "员工转正审批路径"},
    {"SELECT COUNT(*) FROM 员工信息修改审批路径 WHERE 岗位类别 = ?", "员工信息修改审批路径"},
    {"SELECT COUNT(*) FROM 考勤岗位类别范围设置 WHERE 岗位类别编号 = ?", "考勤部门的岗位类别范围"},
    {"SELECT COUNT(*) FROM 工时考勤设置 WHERE 岗位类别编号 = ?", "按工时考勤设置"},
    {"SELECT COUNT(*) FROM 工资单类型对应岗位类别范围 WHERE 岗位类别编号 = ?", "工资单类型的岗位类别范围"},
    {"SELECT COUNT(*) FROM 工资项目对应岗位 WHERE 岗位类别 = ?", "工资项目对应财务科目设置"},
    {"SELECT COUNT(*) FROM 员工工号编码规则 WHERE 岗位类别 = ?", "工号编码规则明细"},
};

// Checked only on delete, through EmployeeCategoryUses. A rename leaves the code alone, so
// UpdateEmployeeCategory has no need of this list.
const Use kEmployeeCategoryCodeUses[] = {
    {"SELECT COUNT(*) FROM 工资单类型对应员工类别范围 WHERE 员工类别编号 = ?", "工资单类型的员工类别范围"},
    {"SELECT COUNT(*) FROM 考勤员工类别范围设置 WHERE 员工类别编号 = ?", "考勤部门的员工类别范围"},
    {"SELECT COUNT(*) FROM 员工离职审批路径设置 WHERE 员工类别代号 = ?", "员工离职审批路径"},
    {"SELECT COUNT(*) FROM 员工合同信息审批路径对应员工类别 WHERE 员工类别代号 = ?", "员工合同审批路径"},
};

// Staff rows name their category by its name.
const Use kEmployeeCategoryNameUses[] = {
    {"SELECT COUNT(*) FROM 员工档案 WHERE 员工类别 = ?", "员工档案"},
    {"SELECT COUNT(*) FROM 员工档案Temp WHERE 员工类别 = ?", "待审批的员工档案"},
    {"SELECT COUNT(*) FROM 招聘人员信息 WHERE 员工类别 = ?", "招聘人员"},
    {"SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 员工类别 = ?", "工资单类型的员工"},
    {"SELECT COUNT(*) FROM 工资项目对应员工 WHERE 员工类别 = ?", "工资项目对应财务科目设置"},
};

// Runs one count per entry and returns a line for each table that still holds the value, such as
// "部门 3 条" for three departments. Tables with a count of zero are left out, so an empty list means
// that the value is free.
template <size_t N>
QStringList usesOf(Database& db, const Use (&uses)[N], const QString& value)
{
    QStringList out;
    for (const Use& u : uses) {
        const int n = db.scalar(QString::fromUtf8(u.count), {value}).toInt();
        if (n > 0)
            out << QStringLiteral("%1 %2 条").arg(QString::fromUtf8(u.label)).arg(n);
    }
    return out;
}

// Never returns. Callers rely on the throw to leave before their delete or commit, so nothing
// after a call to it runs.
[[noreturn]] void refuseInUse(const QString& what, const QString& action, const QStringList& uses)
{
    // The three texts go into one arg call, which fills all the places in a single pass. With
    // chained calls, a category name that itself contains "%2" would be taken for a placeholder.
    throw AppError(QStringLiteral("%1正在被以下数据使用，不能%2：\n%3").arg(what, action, uses.join(u'\n')));
}

// Called for the code by the three Add functions only. The updates use the code just to find the
// row and never write it, so they have nothing to check.
void requireNoBlank(const QString& code, const QString& what)
{
    if (!HasNoSpace(code))
        throw AppError(QStringLiteral("%1中不允许有空格,请重新输入!").arg(what));
}

} // namespace

// ---- Department categories

std::vector<CodeName> DepartmentCategories(Database& db)
{
    return LoadCodeNames(db, QStringLiteral("SELECT 部门类别代号, 部门类别名称 FROM 职能部门类别 ORDER BY 部门类别代号"), {},
                         u"部门类别代号", u"部门类别名称");
}

// Gives no value when the code is not in the table, which callers must test before they use the
// result.
std::optional<DepartmentCategory> LoadDepartmentCategory(Database& db, const QString& code)
{
    const auto r = db.row(QStringLiteral("SELECT * FROM 职能部门类别 WHERE 部门类别代号 = ?"), {code});
    if (!r)
        return std::nullopt;
    // The revision is read in the same row as the values it belongs to; it is the field
    // UpdateDepartmentCategory hands on to UpdateVersioned.
    return DepartmentCategory{r->text(u"部门类别代号"), r->text(u"部门类别名称"), r->date(u"起始日期"), r->text(u"备注"),
                              r->revision()};
}

void AddDepartmentCategory(Database& db, const DepartmentCategory& c, const Stamp& stamp)
{
    requireNoBlank(c.code, QStringLiteral("部门类别编号"));
    // The transaction lives inside the try block, so it is already destroyed when the handler
    // below runs, and an error raised by the commit is caught as well.
    try {
        Transaction t(db);
        // Gives the usual duplicate its own sentence before the insert is tried. The AppError
        // thrown here is not a DbError, so it passes the handler below untouched.
        if (db.row(QStringLiteral("SELECT 部门类别代号 FROM 职能部门类别 WHERE 部门类别代号 = ?"), {c.code}))
            throw AppError(QStringLiteral("部门类别编号已经存在,不能新增!"));
        db.exec(QStringLiteral("INSERT INTO 职能部门类别 (部门类别代号, 部门类别名称, 起始日期, 备注, CzyDH, Updatedate) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                {c.code, c.name, c.setDate, c.remark, stamp.operatorNo, stamp.at});
        t.commit();
    } catch (const DbError& e) {
        // Another workstation can insert the same code after the look-up above. When the database
        // rejects the second row, the user reads the same sentence as for a duplicate found early.
        if (e.isUniqueViolation())
            throw AppError(QStringLiteral("部门类别编号已经存在,不能新增!"));
        throw;
    }
}

void UpdateDepartmentCategory(Database& db, const DepartmentCategory& c, const Stamp& stamp)
{
    // The code appears only in the condition and not among the saved columns, so a category's code
    // cannot be changed here and the rows that refer to it stay valid.
    const auto saved = UpdateVersioned(
        db, {QStringLiteral("职能部门类别"), QStringLiteral("部门类别代号 = ?"), {c.code}, c.revision},
        {SavedColumn::unshown(QStringLiteral("部门类别名称"), c.name), SavedColumn::unshown(QStringLiteral("起始日期"), c.setDate),
         SavedColumn::unshown(QStringLiteral("备注"), c.remark), SavedColumn::stamp(QStringLiteral("CzyDH"), stamp.operatorNo),
         SavedColumn::stamp(QStringLiteral("Updatedate"), stamp.at)},
        QStringLiteral("部门类别"));
    if (!saved)
        throw AppError(QStringLiteral("部门类别编号为%1的信息已不存在，不能修改!").arg(c.code));
}

void DeleteDepartmentCategory(Database& db, const QString& code)
{
    Transaction t(db);
    // Counted in the same transaction as the delete, and before it, so that the refusal can name
    // the tables and the number of rows.
    const QStringList uses = usesOf(db, kDepartmentCategoryUses, code);
    if (!uses.isEmpty())
        refuseInUse(QStringLiteral("部门类别“%1”").arg(code), QStringLiteral("删除"), uses);
    // Any result but one deleted row means that the category has gone since the list was filled;
    // the throw then skips the commit.
    if (db.exec(QStringLiteral("DELETE FROM 职能部门类别 WHERE 部门类别代号 = ?"), {code}) != 1)
        throw AppError(QStringLiteral("部门类别编号为%1的信息已不存在!").arg(code));
    t.commit();
}

// ---- Position categories

std::vector<CodeName> PositionCategories(Database& db)
{
    return LoadCodeNames(db, QStringLiteral("SELECT 岗位类别编号, 岗位类别名称 FROM 岗位类别 ORDER BY 岗位类别编号"), {},
                         u"岗位类别编号", u"岗位类别名称");
}

std::optional<PositionCategory> LoadPositionCategory(Database& db, const QString& code)
{
    const auto r = db.row(QStringLiteral("SELECT * FROM 岗位类别 WHERE 岗位类别编号 = ?"), {code});
    if (!r)
        return std::nullopt;
    // Only a stored 1 counts as ticked; any other number reads as false. AddPositionCategory and
    // UpdatePositionCategory write 1 or 0 to match.
    return PositionCategory{r->text(u"岗位类别编号"), r->text(u"岗位类别名称"), r->text(u"备注"),
                            r->integer(u"部门主管审批L") == 1, r->integer(u"部门主管审批X") == 1, r->revision()};
}

void AddPositionCategory(Database& db, const PositionCategory& c, const Stamp& stamp)
{
    requireNoBlank(c.code, QStringLiteral("岗位类别编号"));
    try {
        Transaction t(db);
        // Code and name must both be new. The code is tried first, so a row that repeats both is
        // refused for its code.
        if (db.row(QStringLiteral("SELECT ID FROM 岗位类别 WHERE 岗位类别编号 = ?"), {c.code}))
            throw AppError(QStringLiteral("岗位类别编号已经存在,不能新增!"));
        if (db.row(QStringLiteral("SELECT ID FROM 岗位类别 WHERE 岗位类别名称 = ?"), {c.name}))
            throw AppError(QStringLiteral("岗位类别名称已经存在,请重新输入!"));
        // The remark passes through TextOrNull here and in UpdatePositionCategory, so that both
        // ways of writing a row store it alike.
        db.exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称, 备注, 部门主管审批L, 部门主管审批X, CzyDH, "
                               "Updatedate) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {c.code, c.name, TextOrNull(c.remark), c.headForHire ? 1 : 0, c.headForChange ? 1 : 0, stamp.operatorNo,
                 stamp.at});
        t.commit();
    } catch (const DbError& e) {
        // The violation does not say here which of the two values collided, so the sentence names
        // both.
        if (e.isUniqueViolation())
            throw AppError(QStringLiteral("岗位类别编号或名称已经存在,不能新增!"));
        throw;
    }
}

void UpdatePositionCategory(Database& db, const PositionCategory& c, const Stamp& stamp)
{
    try {
        Transaction t(db);
        // The row's own code is excluded; without that, saving a changed remark under an unchanged
        // name would be refused as a duplicate of itself.
        if (db.row(QStringLiteral("SELECT ID FROM 岗位类别 WHERE 岗位类别名称 = ? AND 岗位类别编号 <> ?"), {c.name, c.code}))
            throw AppError(QStringLiteral("岗位类别名称已经存在,请重新输入!"));
        const auto saved = UpdateVersioned(
            db, {QStringLiteral("岗位类别"), QStringLiteral("岗位类别编号 = ?"), {c.code}, c.revision},
            {SavedColumn::unshown(QStringLiteral("岗位类别名称"), c.name),
             SavedColumn::unshown(QStringLiteral("备注"), TextOrNull(c.remark)),
             SavedColumn::unshown(QStringLiteral("部门主管审批L"), c.headForHire ? 1 : 0),
             SavedColumn::unshown(QStringLiteral("部门主管审批X"), c.headForChange ? 1 : 0),
             SavedColumn::stamp(QStringLiteral("CzyDH"), stamp.operatorNo), SavedColumn::stamp(QStringLiteral("Updatedate"), stamp.at)},
            QStringLiteral("岗位类别"));
        if (!saved)
            throw AppError(QStringLiteral("岗位类别编号为%1的信息已不存在，不能修改!").arg(c.code));
        t.commit();
    } catch (const DbError& e) {
        // Only the name can collide, because the update does not write the code; hence a narrower
        // sentence than in AddPositionCategory.
        if (e.isUniqueViolation())
            throw AppError(QStringLiteral("岗位类别名称已经存在,请重新输入!"));
        throw;
    }
}

void DeletePositionCategory(Database& db, const QString& code)
{
    Transaction t(db);
    const QStringList uses = usesOf(db, kPositionCategoryUses, code);
    if (!uses.isEmpty())
        refuseInUse(QStringLiteral("岗位类别“%1”").arg(code), QStringLiteral("删除"), uses);
    if (db.exec(QStringLiteral("DELETE FROM 岗位类别 WHERE 岗位类别编号 = ?"), {code}) != 1)
        throw AppError(QStringLiteral("岗位类别编号为%1的信息已不存在!").arg(code));
    t.commit();
}

// ---- Employee categories

std::vector<CodeName> EmployeeCategories(Database& db)
{
    // Ordered by ID, not by code as the other two category lists are.
    return LoadCodeNames(db, QStringLiteral("SELECT 类别编号, 类别名称 FROM 员工类别 ORDER BY ID"), {}, u"类别编号",
                         u"类别名称");
}

std::optional<EmployeeCategory> LoadEmployeeCategory(Database& db, const QString& code)
{
    const auto r = db.row(QStringLiteral("SELECT * FROM 员工类别 WHERE 类别编号 = ?"), {code});
    if (!r)
        return std::nullopt;
    return EmployeeCategory{r->text(u"类别编号"), r->text(u"类别名称"), r->text(u"备注"), r->integer(u"人事部门修改") == 1,
                            r->revision()};
}

void AddEmployeeCategory(Database& db, const EmployeeCategory& c, const Stamp& stamp)
{
    requireNoBlank(c.code, QStringLiteral("员工类别编号"));
    try {
        Transaction t(db);
        if (db.row(QStringLiteral("SELECT ID FROM 员工类别 WHERE 类别编号 = ?"), {c.code}))
            throw AppError(QStringLiteral("员工类别编号已经存在,不能新增!"));
        if (db.row(QStringLiteral("SELECT ID FROM 员工类别 WHERE 类别名称 = ?"), {c.name}))
            throw AppError(QStringLiteral("员工类别名称已经存在,请重新输入!"));
        db.exec(QStringLiteral("INSERT INTO 员工类别 (类别编号, 类别名称, 备注, 人事部门修改, CzyDH, Updatedate) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                {c.code, c.name, c.remark, c.hrOnly ? 1 : 0, stamp.operatorNo, stamp.at});
        t.commit();
    } catch (const DbError& e) {
        if (e.isUniqueViolation())
            throw AppError(QStringLiteral("员工类别编号或名称已经存在,不能新增!"));
        throw;
    }
}

void UpdateEmployeeCategory(Database& db, const EmployeeCategory& c, const Stamp& stamp)
{
    try {
        Transaction t(db);
        // Reads the old name before it is overwritten and locks the row until the transaction
        // ends, so that no other session renames it between this read and the commit.
        const auto row = db.row(QStringLiteral("SELECT 类别名称 FROM 员工类别 WHERE 类别编号 = ?") + db.forUpdate(), {c.code});
        if (!row)
            throw AppError(QStringLiteral("员工类别编号为%1的信息已不存在，不能修改!").arg(c.code));
        // Written first, so that a rename is weighed against the name as opened; refused, nothing stays.
        UpdateVersioned(db, {QStringLiteral("员工类别"), QStringLiteral("类别编号 = ?"), {c.code}, c.revision},
                        {SavedColumn::unshown(QStringLiteral("类别名称"), c.name), SavedColumn::unshown(QStringLiteral("备注"), c.remark),
                         SavedColumn::unshown(QStringLiteral("人事部门修改"), c.hrOnly ? 1 : 0),
                         SavedColumn::stamp(QStringLiteral("CzyDH"), stamp.operatorNo),
                         SavedColumn::stamp(QStringLiteral("Updatedate"), stamp.at)},
                        QStringLiteral("员工类别"));
        // The row was fetched before the update, so this is still the name that staff rows may
        // hold.
        const QString oldName = row->text(u"类别名称");
        // An unchanged name skips both checks, so remark and permission can be edited while staff
        // use the category. Renaming 临时工 to 合同工 with three staff records under 临时工 is refused with
        // "员工档案 3 条".
        if (oldName != c.name) {
            if (db.row(QStringLiteral("SELECT ID FROM 员工类别 WHERE 类别名称 = ? AND 类别编号 <> ?"), {c.name, c.code}))
                throw AppError(QStringLiteral("员工类别名称已经存在,请重新输入!"));
            const QStringList uses = usesOf(db, kEmployeeCategoryNameUses, oldName);
            if (!uses.isEmpty())
                refuseInUse(QStringLiteral("员工类别“%1”").arg(oldName), QStringLiteral("修改名称"), uses);
        }
        t.commit();
    } catch (const DbError& e) {
        if (e.isUniqueViolation())
            throw AppError(QStringLiteral("员工类别名称已经存在,请重新输入!"));
        throw;
    }
}

void DeleteEmployeeCategory(Database& db, const QString& code)
{
    Transaction t(db);
    // The name is needed as well as the code, because half of the use checks look for it; the lock
    // keeps it from changing while they run.
    const auto row = db.row(QStringLiteral("SELECT 类别名称 FROM 员工类别 WHERE 类别编号 = ?") + db.forUpdate(), {code});
    if (!row)
        throw AppError(QStringLiteral("员工类别编号为%1的信息已不存在!").arg(code));
    const QStringList uses = EmployeeCategoryUses(db, code, row->text(u"类别名称"));
    if (!uses.isEmpty())
        refuseInUse(QStringLiteral("员工类别“%1”").arg(code), QStringLiteral("删除"), uses);
    // The row was found and locked above, so the number of deleted rows is not tested as it is in
    // the other two deletes.
    db.exec(QStringLiteral("DELETE FROM 员工类别 WHERE 类别编号 = ?"), {code});
    t.commit();
}

// Takes both keys because the referring tables are split: settings hold the code, staff rows the
// name. Passing the code twice would miss the staff rows.
QStringList EmployeeCategoryUses(Database& db, const QString& code, const QString& name)
{
    return usesOf(db, kEmployeeCategoryCodeUses, code) + usesOf(db, kEmployeeCategoryNameUses, name);
}

std::vector<CodeName> DepartmentPostCategories(Database& db, const QString& deptCode)
{
    std::vector<CodeName> out;
    // Only posts without an end date count. DISTINCT folds several posts of one category into one
    // entry, and the inner join drops a post whose category code has no row in 岗位类别.
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT DISTINCT c.岗位类别编号, c.岗位类别名称 FROM 岗位信息new p "
                                                  "JOIN 岗位类别 c ON c.岗位类别编号 = p.岗位类别代号 "
                                                  "WHERE p.终止日期 IS NULL AND p.职能部门代号 = ? ORDER BY c.岗位类别编号"),
                                   {deptCode}))
        out.push_back({r.text(u"岗位类别编号"), r.text(u"岗位类别名称")});
    return out;
}
