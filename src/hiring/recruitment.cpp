/*
 * Manages job candidates from registration to their passing into the staff records. A candidate in
 * 招聘人员信息 applies for posts in 招聘岗位员工new, and a review then refuses or passes him; passing ends his
 * applications and builds a staff record from his data and his main post. The column catalogue
 * drives display, saving, change detection and that hand-over alike. Writes to candidates and
 * applications check the HR right, and those that edit, review or apply lock the candidate's row
 * first and refuse one already passed. Sub-records, lookup lists and photos are served here too.
 */
#include "hiring/Recruitment.h"

#include "organisation/LookupLists.h"
#include "organisation/StaffNumbers.h"
#include "platform/Database.h"
#include "platform/TypedText.h"
#include "shell/ClerkUser.h"
#include "shell/Login.h"
#include "shell/Rights.h"
#include "shell/TextChecks.h"
#include "staff/PhotoStore.h"
#include "staff/record_lists.h"
#include "staff/record_saves.h"

#include <QFileInfo>
#include <QSet>

namespace Recruitment {

namespace {

using Kind = CandidateColumn::Kind;

const QString kCandidateNotSaved = QStringLiteral("请先保存该应聘人员的信息！");
const QString kStaffRecordHolds = QStringLiteral("员工编号已被员工档案使用，不能修改该员工的信息！");

// The throwing form of the right check, called before a write opens its transaction.
// CandidateWriteRefusal asks the same right but returns the text instead.
void requireHr(Database& db, const ClerkUser& clerk)
{
    RequireClerkPostRight(db, kRightHr, clerk, kNoHrRight);
}

// Looks at 员工档案 only. A number held by a staged record in 员工档案Temp does not count here, which is
// why InsertCandidate queries that table itself.
bool staffRecordHolds(Database& db, const QString& number)
{
    return db.row(QStringLiteral("SELECT ID FROM 员工档案 WHERE 工号 = ?"), {number}).has_value();
}

// The candidate's row, locked for the transaction; refused once gone or passed.
SqlRow lockOpenCandidate(Database& db, const QString& number)
{
    // Must be called inside an open Transaction, since a row lock lasts only as long as its
    // transaction. Two workstations reviewing or editing the same candidate then take turns, and
    // the second sees what the first stored.
    const std::optional<SqlRow> r = db.row(QStringLiteral("SELECT * FROM 招聘人员信息 WHERE 工号 = ?") + db.forUpdate(), {number});
    if (!r)
        throw AppError(kCandidateGone);
    if (IsPassed(*r))
        throw AppError(kCandidatePassed);
    return *r;
}

// Stores an unfilled text as NULL. Text made only of spaces is not empty and is kept.
QVariant nullWhenEmpty(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The value a column stores from what the page shows; nullopt for an empty date box.
std::optional<QVariant> storedValue(const CandidateColumn& c, const CandidateFields& fields, bool insert)
{
    // The text as the page shows it is the starting point for every kind; only dates are
    // converted, and the others are stored as text.
    const QString shown = fields.value(c.name);
    if (c.kind == Kind::Date) {
        // The callers leave a column out when this is nullopt: an insert then does not name it,
        // and an update keeps the date already stored.
        if (shown.isEmpty())
            return std::nullopt;
        const std::optional<QDate> d = ParseTypedDate(shown);
        if (!d)
            throw AppError(c.name + QStringLiteral("输入不正确,请重新输入!"));
        return QVariant(*d);
    }
    // Trimming applies to the insert alone and to the columns the catalogue marks for it. An
    // update stores the same text as typed, outer blanks included.
    if (insert && c.trimmedOnInsert)
        return QVariant(TrimBlanks(shown));
    return QVariant(shown);
}

QString shownText(const SqlRow& row, const CandidateColumn& c)
{
    // A column the row does not have reads as empty, the same as a NULL, so a narrower SELECT does
    // not fail here.
    if (!row.has(c.name) || row.isNull(c.name))
        return {};
    // Dates use one fixed form, so two rows can be compared as shown text, as UpdateCandidate
    // does, and PassCandidate hands over the same form.
    if (c.kind == Kind::Date) {
        const QDate d = row.date(c.name);
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    }
    return row.text(c.name);
}

// Gives for example 财务部-出纳(主要). Any non-zero 主要岗位 counts as the main post, and zero gives (兼职).
QString postLine(const SqlRow& r)
{
    return r.text(u"职能部门名称") + u'-' + r.text(u"岗位名称") +
           (r.integer(u"主要岗位") != 0 ? QStringLiteral("(主要)") : QStringLiteral("(兼职)"));
}

// Ends inside its WHERE clause so that callers can append a further AND or an ORDER BY. The inner
// joins leave out applications whose post or department row is absent.
const QString kPostsOf = QStringLiteral(
    "SELECT D.职能部门名称, P.岗位名称, A.岗位代号, A.主要岗位 FROM 招聘岗位员工new A "
    "INNER JOIN 岗位信息new P ON A.岗位代号 = P.岗位代号 "
    "INNER JOIN 职能部门new D ON D.职能部门编号 = P.职能部门代号 WHERE A.员工代号 = ?");

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Candidates

const std::vector<CandidateColumn>& CandidateColumns()
{
    // Built once on first use and then shared by reference. Its order is the order of columns and
    // values in the INSERT and UPDATE, and its names must match the table's columns because they
    // go into the SQL text.
    static const std::vector<CandidateColumn> columns = [] {
        struct Entry {
            const char16_t* name;
            const char* control;
            Kind kind;
            bool trimmed;
        };
        // Each entry ties a database column to the page control that shows it. The control names
        // recur in CheckCandidate's refusals and in RegisterLookups, so renaming one means
        // changing it there as well. The last flag turns on trimming at insert.
        const Entry entries[] = {
            {u"工号", "txtNumber", Kind::Text, false},      {u"姓名", "txtName", Kind::Text, false},
            {u"性别", "optMan", Kind::Sex, false},          {u"员工类别", "cobLB", Kind::List, false},
            {u"工种", "cobGZ", Kind::List, false},          {u"出生日期", "txtBirth", Kind::Date, false},
            {u"身份证号码", "txtID", Kind::Text, false},    {u"社保卡号", "txtSBK", Kind::Text, false},
            {u"家庭地址", "txtAddress", Kind::Text, false}, {u"家庭电话", "txtPhone", Kind::Text, false},
            {u"手机号码", "txtTelPhone", Kind::Text, false}, {u"民族", "cobMZ", Kind::List, false},
            {u"籍贯", "cobJG", Kind::List, false},          {u"户口所在地", "txtHK", Kind::Text, true},
            {u"政治面貌", "txtZZ", Kind::Text, false},      {u"宗教信仰", "cobZJ", Kind::List, false},
            {u"血型", "cobBlood", Kind::List, false},       {u"视力", "txtSL", Kind::Text, false},
            {u"身高", "txtSG", Kind::Text, false},          {u"体重", "txtTZ", Kind::Text, false},
            {u"婚姻状况", "chWH", Kind::Marital, false},    {u"专业", "cobZY", Kind::List, false},
            {u"学历", "cobXL", Kind::List, false},          {u"语言能力", "cobLanguage", Kind::List, false},
            {u"开户银行", "txtBank", Kind::Text, false},    {u"银行帐号", "txtBankNumber", Kind::Text, false},
            {u"职称", "txtZC", Kind::Text, false},          {u"入职日期", "txtRZ_Date", Kind::Date, false},
            {u"合同类型", "cobHTLX", Kind::List, false},    {u"岗位薪金", "txtGWXZ", Kind::Text, false},
            {u"福利待遇", "txtFLDY", Kind::Text, true},     {u"备注", "txtMeno", Kind::Text, true},
        };
        std::vector<CandidateColumn> out;
        for (const Entry& e : entries)
            out.push_back({QString::fromUtf16(e.name), QString::fromUtf8(e.control), e.kind, e.trimmed});
        return out;
    }();
    return columns;
}

// Returns the first problem found, with the control it concerns, so the order of the tests is the
// order in which a clerk meets the messages. InsertCandidate and UpdateCandidate do not call it;
// of these checks they repeat only the date parsing, so it belongs before them.
std::optional<Refusal> CheckCandidate(const CandidateFields& f)
{
    const QString number = f.value(QStringLiteral("工号"));
    const QString id = f.value(QStringLiteral("身份证号码"));
    // An empty date is acceptable; only text that does not parse as a date is refused.
    const auto badDate = [&](const char16_t* column) {
        const QString t = f.value(QString::fromUtf16(column));
        return !t.isEmpty() && !ParseTypedDate(t);
    };
    if (number.isEmpty())
        return Refusal{QStringLiteral("员工编号号不能为空!"), QStringLiteral("txtNumber")};
    if (f.value(QStringLiteral("姓名")).isEmpty())
        return Refusal{QStringLiteral("员工姓名不能为空!"), QStringLiteral("txtName")};
    // The identity number may be left empty. If given, its length must be 15 or 18 before its
    // characters are looked at, so a 17-character entry gets the length message and not the one
    // about illegal characters.
    if (!id.isEmpty() && id.size() != 18 && id.size() != 15)
        return Refusal{QStringLiteral("身份证号输入不正确,不符合规范长度!"), QStringLiteral("txtID")};
    if (!id.isEmpty() && !IsValidIdNumber(id))
        return Refusal{QStringLiteral("身份证中有非法字符输入,请重新输入!"), QStringLiteral("txtID")};
    if (f.value(QStringLiteral("员工类别")).isEmpty())
        return Refusal{QStringLiteral("员工类别不能为空!"), QStringLiteral("cobLB")};
    if (!IsAllDigits(f.value(QStringLiteral("手机号码"))))
        return Refusal{QStringLiteral("手机号码中有非法字符输入,请重新输入!"), QStringLiteral("txtTelPhone")};
    if (!IsAllDigits(f.value(QStringLiteral("家庭电话"))))
        return Refusal{QStringLiteral("家庭电话中有非法字符输入,请重新输入!"), QStringLiteral("txtPhone")};
    if (badDate(u"出生日期"))
        return Refusal{QStringLiteral("出生日期输入不正确,请重新输入!"), QStringLiteral("txtBirth")};
    if (badDate(u"入职日期"))
        return Refusal{QStringLiteral("入职日期输入不正确,请重新输入!"), QStringLiteral("txtRZ_Date")};
    if (!HasNoSpace(number))
        return Refusal{QStringLiteral("员工编号中不能输入空格,请重新输入!"), QStringLiteral("txtNumber")};
    return std::nullopt;
}

// Sorting by length before text puts plain numbers in numeric order: 9 comes before 10, where text
// order alone would reverse them.
std::vector<QStringList> CandidateListRows(Database& db)
{
    static const char16_t* const shown[] = {u"工号", u"姓名", u"身份证号码", u"性别", u"出生日期", u"民族",
                                            u"籍贯", u"入职日期", u"员工类别", u"工种", u"合同类型", u"学历"};
    std::vector<QStringList> rows;
    db.forEach(QStringLiteral("SELECT * FROM 招聘人员信息 WHERE ") + CandidateNotPassedCondition() +
                   QStringLiteral(" ORDER BY LENGTH(工号), 工号"),
               {}, [&](const SqlRow& r) {
                   // The first cell is the review state. The query leaves out passed candidates,
                   // so a review date on a remaining row stands for a refusal.
                   QStringList cells{r.isNull(u"审核日期") ? kNotReviewed : kRefused};
                   for (const char16_t* name : shown) {
                       const QString column = QString::fromUtf16(name);
                       const bool isDate = column == u"出生日期" || column == u"入职日期";
                       cells << (isDate ? (r.isNull(column) ? QString() : r.date(column).toString(QStringLiteral("yyyy-MM-dd")))
                                        : r.text(column));
                   }
                   rows.push_back(cells);
               });
    return rows;
}

std::optional<SqlRow> LoadCandidate(Database& db, const QString& number)
{
    return db.row(QStringLiteral("SELECT * FROM 招聘人员信息 WHERE 工号 = ?"), {number});
}

// Every catalogue column gets an entry, empty when nothing is stored, so two results have the same
// keys and can be compared as a whole.
CandidateFields FieldsOfCandidate(const SqlRow& row)
{
    CandidateFields f;
    for (const CandidateColumn& c : CandidateColumns())
        f.insert(c.name, shownText(row, c));
    return f;
}

// Both parts are needed: RefuseCandidate also sets the date but leaves 审核情况 at 0, so a refused
// candidate stays open for editing and another review.
bool IsPassed(const SqlRow& candidate)
{
    return !candidate.isNull(u"审核日期") && candidate.integer(u"审核情况") == 1;
}

// Stores a new candidate as not passed and returns the row as stored. That row, with its stamp, is
// what UpdateCandidate later needs as loaded.
SqlRow InsertCandidate(Database& db, const ClerkUser& clerk, const CandidateFields& fields, const QDateTime& now)
{
    requireHr(db, clerk);
    const QString number = fields.value(QStringLiteral("工号"));
    RefuseReservedStaffNumber(number);
    QStringList columns{QStringLiteral("审核情况")};
    SqlParams params{0};
    for (const CandidateColumn& c : CandidateColumns())
        if (const std::optional<QVariant> v = storedValue(c, fields, true)) {
            // Name and value are added together or not at all, so the two lists stay aligned when
            // an empty date is skipped.
            columns << c.name;
            params << *v;
        }
    columns << QStringLiteral("CzyDH") << QStringLiteral("Updatedate");
    params << clerk.staffNo << now;
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");

    Transaction t(db);
    if (LoadCandidate(db, number))
        throw AppError(kDuplicateNumber);
    // A candidate's number becomes his staff number on passing, so it must be free among staff
    // records and staged ones as well as among candidates.
    if (staffRecordHolds(db, number) ||
        db.row(QStringLiteral("SELECT ID FROM 员工档案Temp WHERE 工号 = ?"), {number}))
        throw AppError(kNumberIsStaff);
    try {
        db.exec(QStringLiteral("INSERT INTO 招聘人员信息 (%1) VALUES (%2)")
                    .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                params);
    } catch (const DbError& e) {
        // The check above cannot see a row another workstation has not committed yet. If both
        // insert the same number, the unique key stops the second, and the clerk gets the same
        // duplicate message; other database errors pass through unchanged.
        if (e.isUniqueViolation())
            throw AppError(kDuplicateNumber);
        throw;
    }
    const SqlRow stored = *LoadCandidate(db, number);
    t.commit();
    return stored;
}

// Saves an edit against the row the page was loaded from. It is refused if the candidate is gone,
// passed or changed since then, so the caller must keep the loaded row unaltered for comparison.
SqlRow UpdateCandidate(Database& db, const ClerkUser& clerk, const SqlRow& loaded, const CandidateFields& fields,
                       const QDateTime& now)
{
    requireHr(db, clerk);
    const QString number = loaded.text(u"工号");
    // Each edit puts 审核情况 back to 0. 审核日期 is not touched, so a candidate refused earlier still
    // lists as refused.
    QStringList sets{QStringLiteral("审核情况 = ?")};
    SqlParams params{0};
    for (const CandidateColumn& c : CandidateColumns()) {
        // The number is the key of the WHERE clause and links applications and sub-records, so an
        // edit cannot change it, even if the page's fields hold another.
        if (c.name == u"工号")
            continue;
        if (const std::optional<QVariant> v = storedValue(c, fields, false)) {
            sets << c.name + QStringLiteral(" = ?");
            params << *v;
        }
    }
    sets << QStringLiteral("CzyDH = ?") << QStringLiteral("Updatedate = ?");
    // The number comes last because its marker stands in the WHERE clause, after all the SET
    // markers.
    params << clerk.staffNo << now << number;

    Transaction t(db);
    // The lock comes before the comparison, so nobody can save between the check and the UPDATE
    // below.
    const SqlRow current = lockOpenCandidate(db, number);
    // The stamp alone misses two saves within one tick of the server's clock; the values read do not.
    if (DateTimeOf(current.value(u"Updatedate")) != loaded.dateTime(u"Updatedate") ||
        FieldsOfCandidate(current) != FieldsOfCandidate(loaded))
        throw AppError(kChangedElsewhere);
    // The column names come from the fixed candidate catalogue; every value is bound.
    db.exec(QStringLiteral("UPDATE 招聘人员信息 SET %1 WHERE 工号 = ?").arg(sets.join(QStringLiteral(", "))), params);
    const SqlRow stored = *LoadCandidate(db, number);
    t.commit();
    return stored;
}

QString LiveApplicationRefusal(const QString& number)
{
    return QStringLiteral("员工") + number + QStringLiteral("已经与岗位关联,不能删除!");
}

// Removes a candidate with his withdrawn applications, sub-records and photo in one transaction. A
// live application blocks it and has to be withdrawn first.
void DeleteCandidate(Database& db, const ClerkUser& clerk, const QString& number)
{
    requireHr(db, clerk);
    Transaction t(db);
    lockOpenCandidate(db, number);
    if (db.row(QStringLiteral("SELECT 岗位代号 FROM 招聘岗位员工new WHERE 员工代号 = ? AND 离职日期 IS NULL"), {number}))
        throw AppError(LiveApplicationRefusal(number));
    // Only withdrawn applications can be left at this point, since a live one was refused just
    // above.
    db.exec(QStringLiteral("DELETE FROM 招聘岗位员工new WHERE 员工代号 = ?"), {number});
    // What a staff record holds under the same number is that employee's, not the candidate's.
    if (!staffRecordHolds(db, number)) {
        // These tables are keyed by 工号 alone, which candidates and employees share. That is why
        // the deletion depends on no staff record having the number.
        for (const QString& remove : {QStringLiteral("DELETE FROM 工作经历new WHERE 工号 = ?"),
                                      QStringLiteral("DELETE FROM 社会关系new WHERE 工号 = ?"),
                                      QStringLiteral("DELETE FROM 教育经历new WHERE 工号 = ?")})
            db.exec(remove, {number});
        cmdlYGDA(cmdlYGDA::RegisterPhotos()).DeleteWithRecord(db, number);
    }
    db.exec(QStringLiteral("DELETE FROM 招聘人员信息 WHERE 工号 = ?"), {number});
    t.commit();
}

// Returns the reason why this candidate's data may not be changed, or nothing if it may. The tests
// run from right to existence to state, and an empty number counts as a candidate not yet saved.
// It takes no lock, so the answer describes the moment of the call.
std::optional<QString> CandidateWriteRefusal(Database& db, const ClerkUser& clerk, const QString& number)
{
    if (!ClerkPostHasRight(db, kRightHr, clerk))
        return kNoHrRight;
    const std::optional<SqlRow> candidate = number.isEmpty() ? std::nullopt : LoadCandidate(db, number);
    if (!candidate)
        return kCandidateNotSaved;
    if (IsPassed(*candidate))
        return kCandidatePassed;
    if (staffRecordHolds(db, number))
        return kStaffRecordHolds;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------
// Posts applied for

std::vector<FreePost> FreePostsOf(Database& db, const QString& deptCode)
{
    std::vector<FreePost> posts;
    // The duties follow the name in brackets, with 无 when there are none: 出纳(无).
    for (const StaffRecord::PostItem& p : StaffRecord::VacantPostsOf(db, deptCode))
        posts.push_back({p.code, p.name + u'(' + (p.duties.isEmpty() ? QStringLiteral("无") : p.duties) + u')'});
    return posts;
}

// Links an open candidate to a free post from a start date. The candidate is locked first and then
// the post, and all checks run under those locks.
void AddApplication(Database& db, const ClerkUser& clerk, const Application& a, const QDateTime& now)
{
    requireHr(db, clerk);
    if (!a.start.isValid())
        throw AppError(QStringLiteral("请选择入岗日期！"));
    Transaction t(db);
    const SqlRow candidate = lockOpenCandidate(db, a.candidate);
    // Locked, so that no other workstation takes or reserves the post before this row is stored.
    const std::optional<SqlRow> post =
        db.row(QStringLiteral("SELECT P.工号, P.拟入岗员工编号, P.终止日期, D.终止日期 AS 部门终止日期 FROM 岗位信息new P "
                              "INNER JOIN 职能部门new D ON P.职能部门代号 = D.职能部门编号 WHERE P.岗位代号 = ?") +
                   db.forUpdate(),
               {a.post});
    // The post must exist, be held and reserved by nobody, and be open in an open department.
    // reservePost fills 工号 and 拟入岗员工编号 for a staged hire, so such a post is refused here. Another
    // live application blocks it too, including one by the same candidate.
    if (!post || !post->isNull(u"工号") || !post->isNull(u"拟入岗员工编号") || !post->isNull(u"终止日期") ||
        !post->isNull(u"部门终止日期") ||
        db.row(QStringLiteral("SELECT 员工代号 FROM 招聘岗位员工new WHERE 岗位代号 = ? AND 离职日期 IS NULL"), {a.post}))
        throw AppError(kPostNotFree.arg(a.post));
    // A candidate has at most one live main post, which PassCandidate relies on when it takes that
    // application as his job. Further live applications can only be secondary.
    if (a.main && db.row(QStringLiteral("SELECT 岗位代号 FROM 招聘岗位员工new WHERE 员工代号 = ? AND 主要岗位 = 1 "
                                        "AND 离职日期 IS NULL"),
                         {a.candidate}))
        throw AppError(candidate.text(u"姓名") + u' ' + kOneMainPost);
    // A withdrawn application for the same post makes way for the new one.
    db.exec(QStringLiteral("DELETE FROM 招聘岗位员工new WHERE 员工代号 = ? AND 岗位代号 = ? AND 离职日期 IS NOT NULL"),
            {a.candidate, a.post});
    try {
        db.exec(QStringLiteral("INSERT INTO 招聘岗位员工new (岗位代号, 员工代号, 主要岗位, 入职日期, 入职说明, 备注, CzyDH, "
                               "Updatedate) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {a.post, a.candidate, a.main ? 1 : 0, a.start, nullWhenEmpty(a.note), nullWhenEmpty(a.remark),
                 clerk.staffNo, now});
    } catch (const DbError& e) {
        // A key clash here means a row for the post got in despite the checks, so it is reported
        // like any other occupied post.
        if (e.isUniqueViolation())
            throw AppError(kPostNotFree.arg(a.post));
        throw;
    }
    t.commit();
}

// Ends an application by dating it instead of deleting it, so it still shows in CandidatePostsText
// and is removed only by a new application for the same post or with the candidate.
void WithdrawApplication(Database& db, const ClerkUser& clerk, const QString& candidate, const QString& post,
                         const QDateTime& now)
{
    requireHr(db, clerk);
    // The NULL test lets an application be withdrawn once. A second attempt changes no row and is
    // refused below, and the first date stays.
    const int changed = db.exec(QStringLiteral("UPDATE 招聘岗位员工new SET 离职日期 = ?, CzyDH = ?, Updatedate = ? "
                                               "WHERE 员工代号 = ? AND 岗位代号 = ? AND 离职日期 IS NULL"),
                                {now.date(), clerk.staffNo, now, candidate, post});
    if (changed == 0)
        throw AppError(QStringLiteral("该拟入岗信息已不存在，请重新打开后再试！"));
}

std::vector<LiveApplication> LiveApplications(Database& db, const QString& candidate)
{
    std::vector<LiveApplication> out;
    // Live applications only, with the main post at the top and the rest by post code.
    db.forEach(kPostsOf + QStringLiteral(" AND A.离职日期 IS NULL ORDER BY A.主要岗位 DESC, A.岗位代号"), {candidate},
               [&](const SqlRow& r) { out.push_back({r.text(u"岗位代号"), postLine(r), r.integer(u"主要岗位") != 0}); });
    return out;
}

// Unlike LiveApplications this includes withdrawn ones, in the order of their last save, each
// ending in a line break, the last one too.
QString CandidatePostsText(Database& db, const QString& candidate)
{
    QString text;
    db.forEach(kPostsOf + QStringLiteral(" ORDER BY A.Updatedate, A.岗位代号"), {candidate},
               [&](const SqlRow& r) { text += postLine(r) + QStringLiteral("\r\n"); });
    return text;
}

// Withdrawn applications count as well, so a true result does not mean that DeleteCandidate would
// refuse.
bool HasApplications(Database& db, const QString& candidate)
{
    return db.row(QStringLiteral("SELECT 岗位代号 FROM 招聘岗位员工new WHERE 员工代号 = ?"), {candidate}).has_value();
}

// Picks one post to stand for the candidate in the review. The CASE sorts the live main post
// first; failing that, the lowest post code wins, withdrawn or not. With a secondary A01 and a
// live main B02 the result is B02. Posts without a category drop out through the join.
std::optional<ReviewPost> ReviewPostOf(Database& db, const QString& candidate)
{
    const std::optional<SqlRow> r =
        db.row(QStringLiteral("SELECT P.岗位名称, C.岗位类别名称 FROM 招聘岗位员工new A "
                              "INNER JOIN 岗位信息new P ON A.岗位代号 = P.岗位代号 "
                              "INNER JOIN 岗位类别 C ON C.岗位类别编号 = P.岗位类别代号 WHERE A.员工代号 = ? "
                              "ORDER BY CASE WHEN A.离职日期 IS NULL AND A.主要岗位 = 1 THEN 0 ELSE 1 END, A.岗位代号") +
                   db.limit(1),
               {candidate});
    if (!r)
        return std::nullopt;
    return ReviewPost{r->text(u"岗位类别名称"), r->text(u"岗位名称")};
}

// ---------------------------------------------------------------------------------------------------
// Review

void RefuseCandidate(Database& db, const ClerkUser& clerk, const QString& number, const QDateTime& now)
{
    requireHr(db, clerk);
    Transaction t(db);
    lockOpenCandidate(db, number);
    // The date with 审核情况 at 0 is what marks a refusal. Applications are left as they are, so the
    // candidate can still be passed later.
    db.exec(QStringLiteral("UPDATE 招聘人员信息 SET 审核情况 = 0, 审核日期 = ? WHERE 工号 = ?"), {now, number});
    t.commit();
}

// Turns an open candidate with a live main post into an employee. The review result, the end of
// his applications and the new staff record share one transaction, so none of them is kept if a
// later step throws.
void PassCandidate(Database& db, const ClerkUser& clerk, const QString& number, const QString& cardNo,
                   const QDateTime& now)
{
    requireHr(db, clerk);
    // The empty card number is tested first so that it gets its own message and not the one about
    // digits.
    if (cardNo.isEmpty())
        throw AppError(kCardRequired);
    if (!IsAllDigits(cardNo))
        throw AppError(kCardDigits);

    Transaction t(db);
    const SqlRow candidate = lockOpenCandidate(db, number);
    if (staffRecordHolds(db, number))
        throw AppError(kNumberIsStaff);
    // Read before the UPDATE below ends all live applications; afterwards this query would find
    // nothing. The row supplies the post, start date and notes for the staff record.
    const std::optional<SqlRow> application =
        db.row(QStringLiteral("SELECT * FROM 招聘岗位员工new WHERE 员工代号 = ? AND 主要岗位 = 1 AND 离职日期 IS NULL"),
               {number});
    if (!application)
        throw AppError(kNoLiveMainPost);

    // Passed first, so that his own number no longer counts as a candidate's when the record takes it.
    db.exec(QStringLiteral("UPDATE 招聘人员信息 SET 审核情况 = 1, 审核日期 = ? WHERE 工号 = ?"), {now, number});
    // Ends the secondary applications along with the main one, so their posts are no longer
    // blocked by this candidate.
    db.exec(QStringLiteral("UPDATE 招聘岗位员工new SET 离职日期 = ? WHERE 员工代号 = ? AND 离职日期 IS NULL"),
            {now.date(), number});

    StaffRecord::NewRecord record;
    // Fields go over as the text the page would show, in the form shownText gives. The number is
    // left out because it travels separately as typedNumber.
    for (const CandidateColumn& c : CandidateColumns())
        if (c.name != u"工号")
            record.fields.insert(c.name, shownText(candidate, c));
    const QString id = candidate.text(u"身份证号码");
    // The document type is derived from the length: 15 characters give 旧版身份证, and any other
    // length, an empty number included, gives 身份证.
    record.fields.insert(QStringLiteral("证件名"), id.size() == 15 ? QStringLiteral("旧版身份证") : QStringLiteral("身份证"));
    record.fields.insert(QStringLiteral("员工卡号"), cardNo);
    // The staff record needs an entry date: without a planned one he joins when his post starts.
    if (record.fields.value(QStringLiteral("入职日期")).toString().isEmpty())
        record.fields.insert(QStringLiteral("入职日期"), application->date(u"入职日期").toString(QStringLiteral("yyyy-MM-dd")));
    record.typedNumber = number;
    record.postCode = application->text(u"岗位代号");
    // The holding starts on the application's date, not on the candidate's planned entry date; the
    // two can differ.
    record.holdingStart = application->date(u"入职日期");
    record.holdingNote = application->text(u"入职说明");
    record.holdingRemark = application->text(u"备注");
    StaffRecord::InsertStaffRecord(db, clerk, record, now);
    t.commit();
}

// ---------------------------------------------------------------------------------------------------
// Sub-records

const SubRecords::Table& WorkHistoryTable()
{
    // The column list and the statements keep one column order because the markers are positional.
    // 工号 is the owner: it is bound first in the INSERT and last in the UPDATE and DELETE, so a
    // row's ID cannot reach another person's row.
    static const SubRecords::Table t{QStringLiteral("工作经历new"), QStringLiteral("工号"),
                                     {QStringLiteral("工作时间"), QStringLiteral("职位描述"), QStringLiteral("公司名称"),
                                      QStringLiteral("离职原因"), QStringLiteral("证明人")},
                                     SubRecords::Stamp::OperatorAndTime,
                                     {
                                      QStringLiteral("SELECT ID, 工作时间, 职位描述, 公司名称, 离职原因, 证明人 FROM 工作经历new "
                                                     "WHERE 工号 = ? ORDER BY ID"),
                                      QStringLiteral("SELECT 工作时间, 职位描述, 公司名称, 离职原因, 证明人 FROM 工作经历new "
                                                     "WHERE ID = ? AND 工号 = ?"),
                                      QStringLiteral("INSERT INTO 工作经历new (工号, 工作时间, 职位描述, 公司名称, 离职原因, 证明人, CzyDH, Updatedate) "
                                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                                      QStringLiteral("UPDATE 工作经历new "
                                                     "SET 工作时间 = ?, 职位描述 = ?, 公司名称 = ?, 离职原因 = ?, 证明人 = ?, CzyDH = ?, Updatedate = ? "
                                                     "WHERE ID = ? AND 工号 = ?"),
                                      QStringLiteral("DELETE FROM 工作经历new WHERE ID = ? AND 工号 = ?")}};
    return t;
}

// 家庭地址 stands before 工作单位 here, while Hiring's staged relations table has them the other way
// round. Values must be matched by column name, not by position, when moving between the two.
const SubRecords::Table& RelationsTable()
{
    static const SubRecords::Table t{QStringLiteral("社会关系new"), QStringLiteral("工号"),
                                     {QStringLiteral("姓名"), QStringLiteral("关系"), QStringLiteral("职业"),
                                      QStringLiteral("家庭地址"), QStringLiteral("工作单位"), QStringLiteral("联系电话")},
                                     SubRecords::Stamp::OperatorAndTime,
                                     {
                                      QStringLiteral("SELECT ID, 姓名, 关系, 职业, 家庭地址, 工作单位, 联系电话 FROM 社会关系new "
                                                     "WHERE 工号 = ? ORDER BY ID"),
                                      QStringLiteral("SELECT 姓名, 关系, 职业, 家庭地址, 工作单位, 联系电话 FROM 社会关系new "
                                                     "WHERE ID = ? AND 工号 = ?"),
                                      QStringLiteral("INSERT INTO 社会关系new (工号, 姓名, 关系, 职业, 家庭地址, 工作单位, 联系电话, CzyDH, Updatedate) "
                                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                      QStringLiteral("UPDATE 社会关系new "
                                                     "SET 姓名 = ?, 关系 = ?, 职业 = ?, 家庭地址 = ?, 工作单位 = ?, 联系电话 = ?, CzyDH = ?, Updatedate = ? "
                                                     "WHERE ID = ? AND 工号 = ?"),
                                      QStringLiteral("DELETE FROM 社会关系new WHERE ID = ? AND 工号 = ?")}};
    return t;
}

// The study period is a single column here, 学习时间, whereas the staged education table keeps a start
// and an end.
const SubRecords::Table& EducationTable()
{
    static const SubRecords::Table t{QStringLiteral("教育经历new"), QStringLiteral("工号"),
                                     {QStringLiteral("学习时间"), QStringLiteral("毕业学校"), QStringLiteral("专业"),
                                      QStringLiteral("学历")},
                                     SubRecords::Stamp::OperatorAndTime,
                                     {
                                      QStringLiteral("SELECT ID, 学习时间, 毕业学校, 专业, 学历 FROM 教育经历new "
                                                     "WHERE 工号 = ? ORDER BY ID"),
                                      QStringLiteral("SELECT 学习时间, 毕业学校, 专业, 学历 FROM 教育经历new WHERE ID = ? AND 工号 = ?"),
                                      QStringLiteral("INSERT INTO 教育经历new (工号, 学习时间, 毕业学校, 专业, 学历, CzyDH, Updatedate) "
                                                     "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                      QStringLiteral("UPDATE 教育经历new "
                                                     "SET 学习时间 = ?, 毕业学校 = ?, 专业 = ?, 学历 = ?, CzyDH = ?, Updatedate = ? "
                                                     "WHERE ID = ? AND 工号 = ?"),
                                      QStringLiteral("DELETE FROM 教育经历new WHERE ID = ? AND 工号 = ?")}};
    return t;
}

std::vector<QStringList> SubRecordRows(Database& db, const SubRecords::Table& table, const QString& number)
{
    std::vector<QStringList> rows;
    // A candidate not yet saved has no number and so no rows; the query is skipped.
    if (number.isEmpty())
        return rows;
    db.forEach(table.sql.list, {number}, [&](const SqlRow& r) {
        QStringList cells;
        // Cells are read by name in the table's column order, and the row's ID is added behind
        // them, so it is the last cell whatever the table.
        for (const QString& c : table.columns)
            cells << r.text(c);
        cells << QString::number(r.integer(u"ID"));
        rows.push_back(cells);
    });
    return rows;
}

// ---------------------------------------------------------------------------------------------------
// Lookup lists

const std::vector<RegisterLookup>& RegisterLookups()
{
    // Ties a link number on the page to a lookup kind and the box it fills. The entry with link -1
    // and an empty kind is the staff category, whose values come from a table of its own. Numbers
    // are matched by value, not by position, and 3 is not used.
    static const std::vector<RegisterLookup> lookups = {
        {0, QStringLiteral("籍贯"), QStringLiteral("cobJG")},      {1, QStringLiteral("民族"), QStringLiteral("cobMZ")},
        {2, QStringLiteral("合同"), QStringLiteral("cobHTLX")},    {-1, QString(), QStringLiteral("cobLB")},
        {4, QStringLiteral("血型"), QStringLiteral("cobBlood")},   {5, QStringLiteral("宗教"), QStringLiteral("cobZJ")},
        {6, QStringLiteral("学历"), QStringLiteral("cobXL")},      {7, QStringLiteral("专业"), QStringLiteral("cobZY")},
        {8, QStringLiteral("语言"), QStringLiteral("cobLanguage")}, {9, QStringLiteral("工种"), QStringLiteral("cobGZ")},
    };
    return lookups;
}

const RegisterLookup* LookupOfLink(int link)
{
    // Negative links are turned away before the search, otherwise -1 would match the staff
    // category, which has no lookup kind to edit. A number that is not in the list, such as 3,
    // also gives null.
    if (link < 0)
        return nullptr;
    for (const RegisterLookup& l : RegisterLookups())
        if (l.link == link)
            return &l;
    return nullptr;
}

QStringList LookupValues(Database& db, const QString& kind)
{
    QStringList values;
    // An empty kind means the staff categories, read from 员工类别 in the order of their IDs; every
    // other kind comes from the shared lookup entries.
    if (kind.isEmpty()) {
        db.forEach(QStringLiteral("SELECT 类别名称 FROM 员工类别 ORDER BY ID"), {},
                   [&](const SqlRow& r) { values << r.text(u"类别名称"); });
        return values;
    }
    for (const LookupEntry& e : LookupEntries(db, kind))
        values << e.text;
    return values;
}

// Adds a value through the shared lookup code and rewords two of its refusals for this page.
void AddLookupValue(Database& db, const ClerkUser& clerk, const QString& kind, const QString& value)
{
    requireHr(db, clerk);
    if (value.isEmpty())
        throw AppError(QStringLiteral("上传信息为空!"));
    // The lists are shared with the personnel parameters: values are kept as they keep them (trimmed,
    // unique within their kind, checked in the insert's transaction).
    try {
        AddLookupEntry(db, kind, value);
    } catch (const DbError&) {
        // Database errors are passed on before the message comparison below, so they keep their
        // own text.
        throw;
    } catch (const AppError& e) {
        // The refusals are recognised by their exact wording. If AddLookupEntry's messages change,
        // these comparisons must follow, or its own text reaches the clerk.
        if (e.message() == QStringLiteral("新增信息已存在！"))
            throw AppError(kLookupDuplicate);
        // A value of blanks alone passes the isEmpty test above but can be refused once trimmed,
        // so both cases end in the same message.
        if (e.message() == QStringLiteral("请输入内容！"))
            throw AppError(QStringLiteral("上传信息为空!"));
        throw;
    }
}

// Deletes by exact text, since the page knows the value and not its ID. Every entry of the kind
// with that text goes, in one transaction, and the count is returned; 0 means nothing matched.
int DeleteLookupValue(Database& db, const ClerkUser& clerk, const QString& kind, const QString& value)
{
    requireHr(db, clerk);
    Transaction t(db);
    int deleted = 0;
    for (const LookupEntry& e : LookupEntries(db, kind))
        if (e.text == value) {
            // The revision just read goes along with the ID, so the delete refers to the entry as
            // it was seen here.
            DeleteLookupEntry(db, e.id, e.revision);
            ++deleted;
        }
    t.commit();
    return deleted;
}

// ---------------------------------------------------------------------------------------------------
// Photo

QString PhotoExtension(const QString& path)
{
    // Judges the file name only, not its content. The last suffix counts in lower case, so
    // face.old.JPG gives .jpg, and an unlisted suffix or none gives an empty string, which
    // StorePhoto refuses.
    static const QStringList kImageSuffixes = {QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                               QStringLiteral("gif"), QStringLiteral("png")};
    const QString suffix = QFileInfo(path).suffix().toLower();
    return kImageSuffixes.contains(suffix) ? u'.' + suffix : QString();
}

void StorePhoto(Database& db, const ClerkUser& clerk, const QString& number, const QByteArray& picture, const QString& extension,
                const QByteArray& shown)
{
    // The photo needs a saved, unpassed candidate whose number no staff record holds, because
    // photos are filed under that number and would otherwise replace the employee's.
    if (const std::optional<QString> refusal = CandidateWriteRefusal(db, clerk, number))
        throw AppError(*refusal);
    if (extension.isEmpty())
        throw AppError(QStringLiteral("只能保存图片文件（bmp、jpg、jpeg、gif、png）！"));
    // The picture the page was showing is handed on with the new one. StorePhoto, DeletePhoto,
    // PhotoOf and DeleteCandidate all use RegisterPhotos, so they work on the same set of photos.
    cmdlYGDA(cmdlYGDA::RegisterPhotos()).InsertYGZP(db, number, picture, extension, shown);
}

bool DeletePhoto(Database& db, const ClerkUser& clerk, const QString& number, const QByteArray& shown)
{
    if (const std::optional<QString> refusal = CandidateWriteRefusal(db, clerk, number))
        throw AppError(*refusal);
    cmdlYGDA(cmdlYGDA::RegisterPhotos()).DeleteYGZP(db, number, shown);
    // The result reflects what the page was showing before the call: true if it had a picture,
    // false if it was blank.
    return !shown.isEmpty();
}

QByteArray PhotoOf(Database& db, const QString& number)
{
    return cmdlYGDA(cmdlYGDA::RegisterPhotos()).GetGYZPInfo(db, number);
}

}  // namespace Recruitment
