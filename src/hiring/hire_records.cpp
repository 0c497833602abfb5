/*
 * Stages staff records in 员工档案Temp before approval: it inserts new hires, updates items still open
 * to editing, and reads items and their sub-records back. A hire's insert runs in one transaction
 * that stores the page's values, derives a provisional number from the new row's ID and marks the
 * chosen post in 岗位信息new with it. An update locks the row again, refuses it when submitted or
 * changed since loading, and moves the reservation along with the post. The same table also holds
 * record changes for existing employees, so IsHire decides how the post and 部门 are treated.
 * Sub-records hang on the staged row's ID through TempID.
 */
#include "hiring/HireRecords.h"

#include "staff/record_checks.h"
#include "staff/record_saves.h"

#include "organisation/OrgCommon.h"
#include "platform/Database.h"
#include "platform/Revision.h"
#include "shell/ClerkUser.h"
#include "shell/TextChecks.h"

#include <QSet>

namespace Hiring {

namespace {

using StaffRecord::SaveKind;

// The columns and values of one INSERT or UPDATE as two parallel lists: columns[i] takes
// params[i]. The SQL text is built from the first and bound positionally from the second, so both
// must change together, which set and drop take care of.
struct Assignments {
    QStringList columns;
    SqlParams params;

    void set(const QString& column, const QVariant& value)
    {
        // A column set twice keeps its place and takes the later value. Were it appended again,
        // the statement would name the column twice, which SQL refuses.
        const qsizetype i = columns.indexOf(column);
        if (i >= 0) {
            params[i] = value;
            return;
        }
        columns << column;
        params << value;
    }
    void drop(const QString& column)
    {
        const qsizetype i = columns.indexOf(column);
        if (i < 0)
            return;
        // The same index goes from both lists; removing it from one alone would shift every later
        // value onto the wrong column.
        columns.removeAt(i);
        params.removeAt(i);
    }
};

// The page's values as the hire's save stores them; column names come from the catalogue only.
Assignments pageValues(const ClerkUser& clerk, const HireValues& values, const QDateTime& now)
{
    // WrittenColumns decides what is saved, not the page: a written column for which StoredValues
    // has no entry gets a null QVariant, so the save clears it instead of leaving it out.
    const QHash<QString, QVariant> stored = StaffRecord::StoredValues(values.fields, SaveKind::Hire);
    Assignments a;
    for (const QString& name : StaffRecord::WrittenColumns(SaveKind::Hire))
        a.set(name, stored.value(name));
    // These three are set after the catalogue loop, so they win over a value the loop may have put
    // under the same name.
    a.set(QStringLiteral("岗位编号"), TextOrNull(values.postCode));
    a.set(QStringLiteral("CzyDH"), clerk.staffNo);
    a.set(QStringLiteral("Updatedate"), now);
    return a;
}

// The SQL form of !IsLocked: not yet submitted, or submitted but unapproved and sent back. The two
// must stay in step, because UpdateStagedItem tests the row with IsLocked and then guards its
// UPDATE with this text.
const QString kOpenToEdit = QStringLiteral("(提交时间 IS NULL OR (审批日期 IS NULL AND 退回管理处 = 1))");

// Takes the post for the provisional number: open, held by nobody, reserved by nobody else. Guarded,
// so of two workstations reserving one post only the first succeeds.
void reservePost(Database& db, const QString& post, const QString& number)
{
    // A hire may be saved without a post; there is then nothing to reserve and no error.
    if (post.isEmpty())
        return;
    // The checks sit in the UPDATE's own WHERE, so testing and taking the post are one step. The
    // post passes when 工号 and 拟入岗员工编号 are each null or already this number, so repeating a
    // reservation succeeds. An employee in 岗位员工new without a 离岗日期 blocks it even when both columns
    // are null.
    const int taken = db.exec(StateUpdate(QStringLiteral("UPDATE 岗位信息new SET 工号 = ?, 拟入岗员工编号 = ? "
                                                         "WHERE 岗位代号 = ? AND 终止日期 IS NULL "
                                                         "AND (工号 IS NULL OR 工号 = ?) "
                                                         "AND (拟入岗员工编号 IS NULL OR 拟入岗员工编号 = ?) "
                                                         "AND NOT EXISTS (SELECT 1 FROM 岗位员工new H "
                                                         "WHERE H.岗位代号 = ? AND H.离岗日期 IS NULL)")),
                              {number, number, post, number, number, post});
    // Zero rows covers every failed condition alike, including a post code that does not exist or
    // a post that has ended, and all of them give the same message.
    if (taken != 1)
        throw AppError(kPostTaken.arg(post));
}

// Clears every post marked with the number in either column, not one named post. It therefore has
// to run before reservePost in an update; run afterwards it would undo the new reservation too.
void releasePosts(Database& db, const QString& number)
{
    // An empty number identifies no item, so no post is touched.
    if (number.isEmpty())
        return;
    db.exec(StateUpdate(QStringLiteral("UPDATE 岗位信息new SET 工号 = NULL, 拟入岗员工编号 = NULL "
                                       "WHERE 拟入岗员工编号 = ? OR 工号 = ?")),
            {number, number});
}

QString cell(const SqlRow& r, QStringView column)
{
    return TrimBlanks(r.text(column));
}

// Falls back to the trimmed stored text when the column yields no valid date, so an unreadable
// value still shows as it was typed.
QString dateCell(const SqlRow& r, QStringView column)
{
    const QDate d = r.date(column);
    return d.isValid() ? StaffRecord::DateText(d) : cell(r, column);
}

// The dash is written even when an end is blank: 2019-03 with no end gives "2019-03 - ", and two
// blanks give " - ".
QString period(const SqlRow& r, QStringView from, QStringView to)
{
    return cell(r, from) + QStringLiteral(" - ") + cell(r, to);
}

// Each entry must be a null-terminated UTF-16 literal, since fromUtf16 is given no length and
// reads up to the terminator.
QStringList strings(std::initializer_list<const char16_t*> names)
{
    QStringList out;
    for (const char16_t* n : names)
        out << QString::fromUtf16(n);
    return out;
}

}  // namespace

// Pads the ID to at least six digits and does not shorten longer ones: 42 gives LS-000042 and
// 1234567 gives LS-1234567. Different IDs therefore give different numbers.
QString ProvisionalNumber(qint64 stagedId)
{
    return QStringLiteral("LS-") + QStringLiteral("%1").arg(stagedId, 6, 10, QLatin1Char('0'));
}

// Looks an identity number up among the staff records. A blank number or no match returns the
// default result; otherwise the kind is Employed or Former, and only Former fills in the name,
// dates and reason.
EarlierEmployment FindEarlierEmployment(Database& db, const QString& idNumber)
{
    EarlierEmployment found;
    const QString number = TrimBlanks(idNumber);
    if (number.isEmpty())
        return found;
    const std::vector<SqlRow> rows =
        db.rows(QStringLiteral("SELECT 姓名, 入职日期, 离职日期, 离职类别, 离职原因 FROM 员工档案 "
                               "WHERE 身份证号码 = ? ORDER BY 离职日期 DESC, ID DESC"),
                {number});
    // One record without a leaving date is enough to count as employed, however many ended ones
    // exist, so all rows are scanned before the latest departure is considered.
    for (const SqlRow& r : rows)
        if (r.isNull(u"离职日期")) {
            found.kind = EarlierEmployment::Kind::Employed;
            return found;
        }
    if (rows.empty())
        return found;
    // The most recent departure: the engines sort Nulls differently, but none is left here.
    const SqlRow& r = rows.front();
    found.kind = EarlierEmployment::Kind::Former;
    found.name = r.text(u"姓名");
    found.entryDate = dateCell(r, u"入职日期");
    found.leftDate = dateCell(r, u"离职日期");
    found.reason = r.text(u"离职原因");
    found.category = r.text(u"离职类别");
    return found;
}

SavedHire InsertStagedHire(Database& db, const ClerkUser& clerk, const HireValues& values, const QString& deptName, const QString& submitterDept,
                           const QDateTime& now)
{
    Assignments a = pageValues(clerk, values, now);
    // These columns belong to the first insert only. UpdateStagedItem does not set them, so an
    // item keeps its type and both departments through later edits.
    a.set(QStringLiteral("类型"), kHireType);
    a.set(QStringLiteral("部门"), TextOrNull(deptName));
    a.set(QStringLiteral("提交部门"), TextOrNull(submitterDept));

    Transaction t(db);
    const QString idNumber = values.fields.value(QStringLiteral("身份证号码")).toString();
    // Checked inside the transaction and before anything is written, so someone still employed
    // gets neither a staged row nor a reserved post.
    if (FindEarlierEmployment(db, idNumber).kind == EarlierEmployment::Kind::Employed)
        throw AppError(kStillEmployed);
    QStringList marks;
    for (qsizetype i = 0; i < a.columns.size(); ++i)
        marks << QStringLiteral("?");
    SavedHire saved;
    // The row goes in without a provisional number because that number is made from the ID the
    // insert returns; the UPDATE below then adds it.
    saved.id = db.insert(QStringLiteral("INSERT INTO 员工档案Temp (%1) VALUES (%2)")
                             .arg(a.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                         a.params);
    saved.number = ProvisionalNumber(saved.id);
    db.exec(QStringLiteral("UPDATE 员工档案Temp SET 工号 = ? WHERE ID = ?"), {saved.number, saved.id});
    // Reserving needs the number, so it comes last of the writes. If the post is taken this throws
    // before the commit, and the row just inserted is not kept.
    reservePost(db, values.postCode, saved.number);
    // Read back within the transaction so the caller gets the row as the database holds it, number
    // included. UpdateStagedItem needs such a row as its loaded argument.
    saved.stored = *LoadStagedItem(db, saved.id);
    t.commit();
    return saved;
}

SqlRow UpdateStagedItem(Database& db, const ClerkUser& clerk, const SqlRow& loaded, const HireValues& values, const QDateTime& now)
{
    const qint64 stagedId = loaded.integer(u"ID");
    Assignments a = pageValues(clerk, values, now);
    Transaction t(db);
    // Reads the row afresh with the database's row-lock clause, so the checks below judge its
    // present state and not the copy the page was opened with.
    const std::optional<SqlRow> item =
        db.row(QStringLiteral("SELECT * FROM 员工档案Temp WHERE ID = ?") + db.forUpdate(), {stagedId});
    if (!item)
        throw AppError(kItemLost);
    if (IsLocked(*item))
        throw AppError(kItemLocked);
    // A record change belongs to its employee and post: only its data columns change.
    if (!IsHire(*item))
        a.drop(QStringLiteral("岗位编号"));
    // Only the columns this save writes matter; the stamps are written by every save.
    for (const QString& name : a.columns) {
        if (name == u"CzyDH" || name == u"Updatedate")
            continue;
        // Catalogue columns are compared by their own stored-value rule, others such as 岗位编号 may
        // fall to plain text. Because columns are compared one by one, a change made elsewhere to
        // a column this save does not write causes no refusal.
        const StaffRecord::Column* column = StaffRecord::FindColumn(name);
        const bool same = column ? StaffRecord::SameStoredValue(*column, loaded.value(name), item->value(name))
                                 : TextOf(loaded.value(name)) == TextOf(item->value(name));
        if (!same)
            throw AppError(kItemChangedElsewhere);
    }
    const QString number = item->text(u"工号");
    if (IsHire(*item)) {
        // Moving from post A to B frees A and then takes B. If B is taken the throw precedes the
        // commit, so A stays reserved. An empty new post only frees the old one.
        releasePosts(db, number);
        reservePost(db, values.postCode, number);
    } else {
        // For a record change the category about to be stored is checked, and refused when
        // CategoryIsHrOnly holds. The hire branch makes no such check here.
        const QString category = a.params.value(a.columns.indexOf(QStringLiteral("员工类别"))).toString();
        if (StaffRecord::CategoryIsHrOnly(db, category))
            throw AppError(StaffRecord::kHrOnlyCategory);
    }
    QStringList sets;
    for (const QString& c : a.columns)
        sets << c + QStringLiteral(" = ?");
    // The ID follows the SET values because its marker comes after theirs; kOpenToEdit adds no
    // markers of its own.
    SqlParams params = a.params;
    params << stagedId;
    // The state is tested once more in the statement itself, so an item that is no longer open
    // changes no row and is reported as locked.
    if (db.exec(QStringLiteral("UPDATE 员工档案Temp SET %1 WHERE ID = ? AND %2")
                    .arg(sets.join(QStringLiteral(", ")), kOpenToEdit),
                params) != 1)
        throw AppError(kItemLocked);
    SqlRow stored = *LoadStagedItem(db, stagedId);
    t.commit();
    return stored;
}

std::optional<SqlRow> LoadStagedItem(Database& db, qint64 stagedId)
{
    return db.row(QStringLiteral("SELECT * FROM 员工档案Temp WHERE ID = ?"), {stagedId});
}

bool IsHire(const SqlRow& staged)
{
    return staged.text(u"类型") == kHireType;
}

// Submission locks an item, and being sent back unlocks it while it is unapproved. Once 审批日期 is
// set a submitted item stays locked, even with 退回管理处 at 1.
bool IsLocked(const SqlRow& staged)
{
    if (staged.isNull(u"提交时间"))
        return false;
    return !(staged.isNull(u"审批日期") && staged.integer(u"退回管理处") == 1);
}

bool IsLocked(Database& db, qint64 stagedId)
{
    const std::optional<SqlRow> item = LoadStagedItem(db, stagedId);
    // An item that no longer exists counts as locked, so callers need no separate case for it.
    return !item || IsLocked(*item);
}

// 部门 holds different things by type: a record change stores the department's code, returned as it
// is, while a hire stores its name, which has to be looked up.
QString DepartmentCodeOf(Database& db, const SqlRow& staged)
{
    if (!IsHire(staged))
        return staged.text(u"部门");
    const QString post = staged.text(u"岗位编号");
    // For a hire the post's own department comes first; the stored name serves only when there is
    // no post or the post yields no department.
    if (!post.isEmpty()) {
        const QVariant dept = db.scalar(QStringLiteral("SELECT 职能部门代号 FROM 岗位信息new WHERE 岗位代号 = ?"), {post});
        if (!dept.isNull())
            return TextOf(dept);
    }
    const QString name = staged.text(u"部门");
    if (name.isEmpty())
        return {};
    return TextOf(db.scalar(QStringLiteral("SELECT 职能部门编号 FROM 职能部门new WHERE 职能部门名称 = ? "
                                           "ORDER BY 终止日期 DESC, 职能部门编号") +
                                db.limit(1),
                            {name}));
}

// Lists the posts a hire may choose: those already reserved for its provisional number, then the
// department's vacant ones. Without a department the list is empty, even if a post is reserved.
std::vector<StaffRecord::PostItem> HirePostsOf(Database& db, const QString& deptCode, const QString& provisional)
{
    std::vector<StaffRecord::PostItem> posts;
    if (deptCode.isEmpty())
        return posts;
    QSet<QString> seen;
    if (!provisional.isEmpty())
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT 岗位代号, 岗位名称 FROM 岗位信息new "
                                                      "WHERE 拟入岗员工编号 = ? ORDER BY 岗位代号"),
                                       {provisional})) {
            // Reserved posts are added whatever their department or category, so the current
            // choice stays in the list. Recording the code keeps the vacant list from adding it a
            // second time.
            posts.push_back({r.text(u"岗位代号"), r.text(u"岗位名称"), {}, {}});
            seen.insert(posts.back().code);
        }
    // A post without a position category has no approval path: it is not offered.
    QSet<QString> categorised;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT P.岗位代号 FROM 岗位信息new P INNER JOIN 岗位类别 C "
                                                  "ON P.岗位类别代号 = C.岗位类别编号 WHERE P.职能部门代号 = ?"),
                                   {deptCode}))
        categorised.insert(r.text(u"岗位代号"));
    for (const StaffRecord::PostItem& p : StaffRecord::VacantPostsOf(db, deptCode))
        if (categorised.contains(p.code) && !seen.contains(p.code))
            posts.push_back(p);
    return posts;
}

// Describes the table for the sub-record code. The column list and the SELECT, INSERT and UPDATE
// texts name the columns in one order, which must be kept because the markers are positional.
// Stamp::None goes with statements that carry no CzyDH or Updatedate.
const SubRecords::Table& StagedRelationsTable()
{
    static const SubRecords::Table t{QStringLiteral("社会关系new_temp"), QStringLiteral("TempID"),
                                     strings({u"姓名", u"关系", u"职业", u"工作单位", u"家庭地址", u"联系电话"}),
                                     SubRecords::Stamp::None,
                                     {
                                      QStringLiteral("SELECT ID, 姓名, 关系, 职业, 工作单位, 家庭地址, 联系电话 FROM 社会关系new_temp "
                                                     "WHERE TempID = ? ORDER BY ID"),
                                      QStringLiteral("SELECT 姓名, 关系, 职业, 工作单位, 家庭地址, 联系电话 FROM 社会关系new_temp "
                                                     "WHERE ID = ? AND TempID = ?"),
                                      QStringLiteral("INSERT INTO 社会关系new_temp (TempID, 姓名, 关系, 职业, 工作单位, 家庭地址, 联系电话) "
                                                     "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                      QStringLiteral("UPDATE 社会关系new_temp "
                                                     "SET 姓名 = ?, 关系 = ?, 职业 = ?, 工作单位 = ?, 家庭地址 = ?, 联系电话 = ? "
                                                     "WHERE ID = ? AND TempID = ?"),
                                      QStringLiteral("DELETE FROM 社会关系new_temp WHERE ID = ? AND TempID = ?")}};
    return t;
}

// With OperatorAndTime the INSERT and UPDATE have two more markers, CzyDH and Updatedate, after
// the nine data columns. Stamp setting and statements have to change together.
const SubRecords::Table& StagedEducationTable()
{
    static const SubRecords::Table t{QStringLiteral("教育经历new_Temp"), QStringLiteral("TempID"),
                                     strings({u"开始时间", u"结束时间", u"毕业学校", u"专业", u"学历", u"学位",
                                              u"证书名", u"发证单位", u"脱产"}),
                                     SubRecords::Stamp::OperatorAndTime,
                                     {
                                      QStringLiteral("SELECT ID, 开始时间, 结束时间, 毕业学校, 专业, 学历, 学位, 证书名, 发证单位, 脱产 "
                                                     "FROM 教育经历new_Temp WHERE TempID = ? ORDER BY ID"),
                                      QStringLiteral("SELECT 开始时间, 结束时间, 毕业学校, 专业, 学历, 学位, 证书名, 发证单位, 脱产 "
                                                     "FROM 教育经历new_Temp WHERE ID = ? AND TempID = ?"),
                                      QStringLiteral("INSERT INTO 教育经历new_Temp (TempID, 开始时间, 结束时间, 毕业学校, 专业, 学历, 学位, 证书名, 发证单位, 脱产, CzyDH, Updatedate) "
                                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                      QStringLiteral("UPDATE 教育经历new_Temp "
                                                     "SET 开始时间 = ?, 结束时间 = ?, 毕业学校 = ?, 专业 = ?, 学历 = ?, 学位 = ?, 证书名 = ?, 发证单位 = ?, 脱产 = ?, CzyDH = ?, Updatedate = ? "
                                                     "WHERE ID = ? AND TempID = ?"),
                                      QStringLiteral("DELETE FROM 教育经历new_Temp WHERE ID = ? AND TempID = ?")}};
    return t;
}

// UPDATE and DELETE match both ID and TempID, so a row's ID alone cannot reach a row of another
// staged item.
const SubRecords::Table& StagedWorkHistoryTable()
{
    static const SubRecords::Table t{QStringLiteral("工作经历new_Temp"), QStringLiteral("TempID"),
                                     strings({u"起始日期", u"终止日期", u"公司名称", u"职位描述", u"离职原因", u"证明人"}),
                                     SubRecords::Stamp::OperatorAndTime,
                                     {
                                      QStringLiteral("SELECT ID, 起始日期, 终止日期, 公司名称, 职位描述, 离职原因, 证明人 "
                                                     "FROM 工作经历new_Temp WHERE TempID = ? ORDER BY ID"),
                                      QStringLiteral("SELECT 起始日期, 终止日期, 公司名称, 职位描述, 离职原因, 证明人 FROM 工作经历new_Temp "
                                                     "WHERE ID = ? AND TempID = ?"),
                                      QStringLiteral("INSERT INTO 工作经历new_Temp (TempID, 起始日期, 终止日期, 公司名称, 职位描述, 离职原因, 证明人, CzyDH, Updatedate) "
                                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                      QStringLiteral("UPDATE 工作经历new_Temp "
                                                     "SET 起始日期 = ?, 终止日期 = ?, 公司名称 = ?, 职位描述 = ?, 离职原因 = ?, 证明人 = ?, CzyDH = ?, Updatedate = ? "
                                                     "WHERE ID = ? AND TempID = ?"),
                                      QStringLiteral("DELETE FROM 工作经历new_Temp WHERE ID = ? AND TempID = ?")}};
    return t;
}

// As with the relations, these rows are stored without a stamp, so the INSERT binds just the owner
// and the four data columns.
const SubRecords::Table& StagedLicencesTable()
{
    static const SubRecords::Table t{QStringLiteral("操作证New_temp"), QStringLiteral("TempID"),
                                     strings({u"操作证", u"审证日期", u"有效期限", u"审证单位"}),
                                     SubRecords::Stamp::None,
                                     {
                                      QStringLiteral("SELECT ID, 操作证, 审证日期, 有效期限, 审证单位 FROM 操作证New_temp "
                                                     "WHERE TempID = ? ORDER BY ID"),
                                      QStringLiteral("SELECT 操作证, 审证日期, 有效期限, 审证单位 FROM 操作证New_temp "
                                                     "WHERE ID = ? AND TempID = ?"),
                                      QStringLiteral("INSERT INTO 操作证New_temp (TempID, 操作证, 审证日期, 有效期限, 审证单位) "
                                                     "VALUES (?, ?, ?, ?, ?)"),
                                      QStringLiteral("UPDATE 操作证New_temp SET 操作证 = ?, 审证日期 = ?, 有效期限 = ?, 审证单位 = ? "
                                                     "WHERE ID = ? AND TempID = ?"),
                                      QStringLiteral("DELETE FROM 操作证New_temp WHERE ID = ? AND TempID = ?")}};
    return t;
}

// Builds display rows in a fixed cell order for each list, with the row's ID as the last cell,
// behind the visible ones. New cells therefore belong before it.
std::vector<QStringList> StagedListRows(Database& db, StagedList list, qint64 tempId)
{
    std::vector<QStringList> rows;
    const SqlParams owner{tempId};
    switch (list) {
    case StagedList::Relations:
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT * FROM 社会关系new_temp WHERE TempID = ? ORDER BY ID"), owner))
            rows.push_back({cell(r, u"姓名"), cell(r, u"关系"), cell(r, u"职业"), cell(r, u"工作单位"),
                            cell(r, u"家庭地址"), cell(r, u"联系电话"), r.text(u"ID")});
        break;
    case StagedList::Education:
        // The two dates share the first cell, so this list has one cell fewer than its data
        // columns, before the ID. 脱产 shows 是 when non-zero and is otherwise blank.
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT * FROM 教育经历new_Temp WHERE TempID = ? ORDER BY ID"), owner))
            rows.push_back({period(r, u"开始时间", u"结束时间"), cell(r, u"毕业学校"), cell(r, u"专业"),
                            cell(r, u"学历"), cell(r, u"学位"), cell(r, u"证书名"), cell(r, u"发证单位"),
                            r.integer(u"脱产") != 0 ? QStringLiteral("是") : QString(), r.text(u"ID")});
        break;
    case StagedList::WorkHistory:
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT * FROM 工作经历new_Temp WHERE TempID = ? ORDER BY ID"), owner))
            rows.push_back({period(r, u"起始日期", u"终止日期"), cell(r, u"公司名称"), cell(r, u"职位描述"),
                            cell(r, u"离职原因"), cell(r, u"证明人"), r.text(u"ID")});
        break;
    case StagedList::Licences:
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT * FROM 操作证New_temp WHERE TempID = ? ORDER BY ID"), owner))
            rows.push_back({cell(r, u"操作证"), dateCell(r, u"审证日期"), dateCell(r, u"有效期限"),
                            cell(r, u"审证单位"), r.text(u"ID")});
        break;
    }
    return rows;
}

}  // namespace Hiring
