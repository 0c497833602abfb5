/*
 * Lists, creates, edits, closes and deletes the posts of departments, rows of 岗位信息new in which a
 * null 终止日期 marks an open post. Each writing function opens its own Transaction, locks the row its
 * checks depend on, checks, writes and commits last; an exception before the commit leaves without
 * committing. New codes are derived from serial numbers by PostCodeOf, and AddPosts starts over
 * when another workstation takes one first. ClosePost passes the post's holders on to PostHoldings
 * inside its own transaction, so post and holdings end together.
 */
#include "organisation/Posts.h"

#include "organisation/PostHoldings.h"
#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/Revision.h"
#include "shell/ClerkUser.h"

#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <algorithm>

namespace {

// Counts open posts whether or not anyone holds them, since the quota limits posts, not people.
int openPostCount(Database& db, const QString& dept)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new WHERE 职能部门代号 = ? AND 终止日期 IS NULL"), {dept})
        .toInt();
}

// The quota of a department row that holds its name and 编制人数.
DepartmentQuota quotaOf(Database& db, const SqlRow& row, const QString& dept)
{
    DepartmentQuota q;
    q.name = row.text(u"职能部门名称");
    // A null 编制人数 leaves quota without a value, which is different from a stored 0.
    if (!row.isNull(u"编制人数"))
        q.quota = static_cast<int>(row.integer(u"编制人数"));
    q.openPosts = openPostCount(db, dept);
    return q;
}

bool otherOpenHead(Database& db, const QString& dept, const QString& exceptCode)
{
    // In SQL a comparison with NULL is never true, so a null exceptCode would hide an existing
    // head; NotNull prevents that. New posts pass QString(), while an edit passes its own code so
    // that it does not count against itself.
    return db.row(QStringLiteral("SELECT 岗位代号 FROM 岗位信息new WHERE 职能部门代号 = ? AND 部门主管 = 1 "
                                 "AND 终止日期 IS NULL AND 岗位代号 <> ?"),
                  {dept, NotNull(exceptCode)})
        .has_value();
}

// The codes rows hold for the serials first..last. Codes of one width compare as text, so each width is
// one range query (a window crosses at most one change of width).
QSet<QString> takenCodes(Database& db, qint64 first, qint64 last)
{
    QSet<QString> taken;
    qint64 lo = first;
    while (lo <= last) {
        const QString low = PostCodeOf(lo);
        qint64 hi = lo;
        // Stretches hi to the last serial of the same width. For 9990..10006 the first pass covers
        // "9990" to "9999" and the second "10000" to "10006"; a single text range would fail,
        // because "10000" sorts before "9990".
        while (hi < last && PostCodeOf(hi + 1).size() == low.size())
            ++hi;
        // The LENGTH test is needed as well as the range: as text, "99910" lies between "9990" and
        // "9999".
        db.forEach(QStringLiteral("SELECT 岗位代号 FROM 岗位信息new WHERE LENGTH(岗位代号) = ? "
                                  "AND 岗位代号 >= ? AND 岗位代号 <= ?"),
                   {static_cast<int>(low.size()), low, PostCodeOf(hi)},
                   [&](const SqlRow& r) { taken.insert(r.text(u"岗位代号")); });
        lo = hi + 1;
    }
    return taken;
}

// The next `count` free codes from the serial `from` on, skipping codes older rows already hold.
std::vector<qint64> freeSerials(Database& db, qint64 from, int count)
{
    std::vector<qint64> out;
    qint64 next = from;
    while (static_cast<int>(out.size()) < count) {
        // The 16 spare serials let one query suffice in most gaps: for count 3 the window is 19
        // wide and still yields three codes with 16 of them taken. If it falls short, the loop
        // goes on with the next window for the remainder.
        const int want = count - static_cast<int>(out.size()) + 16;
        const QSet<QString> taken = takenCodes(db, next, next + want - 1);
        for (int i = 0; i < want && static_cast<int>(out.size()) < count; ++i)
            if (!taken.contains(PostCodeOf(next + i)))
                out.push_back(next + i);
        next += want;
    }
    return out;
}

// One complete attempt in its own transaction. Quota, head check, highest serial and free codes
// are all read afresh, which is what makes a repeat by AddPosts worthwhile.
std::vector<QString> addPostsOnce(Database& db, const PostInput& in, int count, const Stamp& stamp)
{
    Transaction t(db);
    // Locking the department keeps two workstations from filling the same quota twice.
    const auto dept = db.row(QStringLiteral("SELECT 职能部门名称, 编制人数 FROM 职能部门new WHERE 职能部门编号 = ? "
                                            "AND 终止日期 IS NULL") +
                                 db.forUpdate(),
                             {in.dept});
    if (!dept)
        throw AppError(QStringLiteral("所选部门已不存在或已撤消，不能添加岗位!"));
    const DepartmentQuota q = quotaOf(db, *dept, in.dept);
    // Without a value from room() no limit applies. With room for 2, a count of 3 is refused with
    // a message offering 2; with no room left, the message says none can be added.
    if (const auto room = q.room()) {
        if (*room <= 0)
            throw AppError(QuotaFullMessage(q));
        if (count > *room)
            throw AppError(QStringLiteral("提示：\n编制人数为%1，现有岗位数为%2，\n只能添加%3个岗位")
                               .arg(*q.quota)
                               .arg(q.openPosts)
                               .arg(*room));
    }
    if (in.head && otherOpenHead(db, in.dept, QString()))
        throw AppError(SecondHeadPostMessage());

    // The highest serial is taken over all departments, closed posts included, so codes run in one
    // sequence. freeSerials is still needed, because a row's code may not match its 流水号.
    const qint64 first = IntegerOf(db.scalar(QStringLiteral("SELECT MAX(流水号) FROM 岗位信息new"))) + 1;
    const std::vector<qint64> serials = freeSerials(db, first, count);
    SqlStatement insert(db, QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, "
                                           "主要职责, 起始日期, 备注, 层次, 部门主管, CzyDH, Updatedate) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    QString name = in.name;
    name.remove(QStringLiteral("\r\n"));
    std::vector<QString> codes;
    for (size_t i = 0; i < serials.size(); ++i) {
        const QString code = PostCodeOf(serials[i]);
        // A department may have one head post, so a batch marked as head gives the flag to its
        // first post: three posts get 1, 0, 0.
        insert.exec({code, serials[i], name, in.dept, TextOrNull(in.categoryCode), in.duties, in.startDate, in.remark,
                     in.level, in.head && i == 0 ? 1 : 0, stamp.operatorNo, stamp.at});
        codes.push_back(code);
    }
    t.commit();
    return codes;
}

} // namespace

std::vector<PostListRow> LoadOpenPosts(Database& db, const QString& dept)
{
    std::vector<PostListRow> out;
    // The inner joins drop a post whose category is not in 岗位类别, and a closed department gives an
    // empty list.
    db.forEach(
        QStringLiteral(
            "SELECT c.部门类别名称, d.职能部门名称, k.岗位类别名称, p.岗位名称, p.主要职责, p.起始日期, p.备注, p.部门主管, "
            "c.部门类别代号, d.职能部门编号, k.岗位类别编号, p.岗位代号, p.层次 "
            "FROM 职能部门new d INNER JOIN 岗位信息new p ON d.职能部门编号 = p.职能部门代号 "
            "INNER JOIN 职能部门类别 c ON d.职能部门类别代号 = c.部门类别代号 "
            "INNER JOIN 岗位类别 k ON p.岗位类别代号 = k.岗位类别编号 "
            "WHERE d.职能部门编号 = ? AND d.终止日期 IS NULL AND p.终止日期 IS NULL"),
        {dept}, [&](const SqlRow& r) {
            // By position, in the order of the select: a department may have thousands of posts.
            PostListRow row;
            // The indexes follow the select list; a column inserted in its middle shifts every
            // index after it.
            row.deptCategoryName = TextOf(r.value(0));
            row.deptName = TextOf(r.value(1));
            row.postCategoryName = TextOf(r.value(2));
            row.postName = TextOf(r.value(3));
            row.duties = TextOf(r.value(4));
            row.startDate = DateOf(r.value(5));
            row.remark = TextOf(r.value(6));
            row.head = IntegerOf(r.value(7)) == 1;
            row.deptCategoryCode = TextOf(r.value(8));
            row.deptCode = TextOf(r.value(9));
            row.postCategoryCode = TextOf(r.value(10));
            row.postCode = TextOf(r.value(11));
            // A null 层次 is shown as 操作层; the row itself stays null.
            row.level = r.value(12).isNull() ? QStringLiteral("操作层") : TextOf(r.value(12));
            out.push_back(std::move(row));
        });
    // By code (length, then text), then name: sorted here, which costs the server nothing.
    std::sort(out.begin(), out.end(), [](const PostListRow& a, const PostListRow& b) {
        if (a.postCode != b.postCode)
            return CodeLess(a.postCode, b.postCode);
        return a.postName < b.postName;
    });
    return out;
}

std::vector<PostCount> PostCategoryCounts(Database& db, const QString& dept)
{
    std::vector<PostCount> out;
    // 终止日期 is not tested, so closed posts are counted too and the sum can exceed the open posts of
    // the quota. Ordering by length first puts code "2" before "10".
    db.forEach(QStringLiteral("SELECT COUNT(p.岗位代号) AS 数量, p.岗位类别代号, k.岗位类别名称 FROM 岗位信息new p "
                              "INNER JOIN 岗位类别 k ON p.岗位类别代号 = k.岗位类别编号 WHERE p.职能部门代号 = ? "
                              "GROUP BY p.岗位类别代号, k.岗位类别名称 ORDER BY LENGTH(p.岗位类别代号), p.岗位类别代号"),
               {dept}, [&](const SqlRow& r) {
                   out.push_back(PostCount{r.text(u"岗位类别代号").trimmed(), r.text(u"岗位类别名称").trimmed(),
                                           static_cast<int>(r.integer(u"数量"))});
               });
    return out;
}

std::vector<PostCount> PostNameCounts(Database& db, const QString& dept)
{
    std::vector<PostCount> out;
    // The join adds no column but leaves out posts without a matching category, so these counts
    // cover the same posts as PostCategoryCounts.
    db.forEach(QStringLiteral("SELECT COUNT(p.岗位代号) AS 数量, p.岗位名称 FROM 岗位信息new p "
                              "INNER JOIN 岗位类别 k ON p.岗位类别代号 = k.岗位类别编号 WHERE p.职能部门代号 = ? "
                              "GROUP BY p.岗位名称 ORDER BY p.岗位名称"),
               {dept}, [&](const SqlRow& r) {
                   out.push_back(PostCount{QString(), r.text(u"岗位名称").trimmed(), static_cast<int>(r.integer(u"数量"))});
               });
    return out;
}

std::optional<DepartmentQuota> LoadDepartmentQuota(Database& db, const QString& dept)
{
    // Takes no lock, so the figures can be out of date by the time posts are added; addPostsOnce
    // works them out again under its lock. Closed departments are found as well.
    const auto r = db.row(QStringLiteral("SELECT 职能部门名称, 编制人数 FROM 职能部门new WHERE 职能部门编号 = ?"), {dept});
    if (!r)
        return std::nullopt;
    return quotaOf(db, *r, dept);
}

QString QuotaFullMessage(const DepartmentQuota& q)
{
    return QStringLiteral("提示：\n编制人数为%1，现有岗位数为%2，\n不能再添加岗位\n\n"
                          "如果要调整编制人数，请退出本窗体后，在部门设置窗体中修改编制人数")
        .arg(q.quota.value_or(0))
        .arg(q.openPosts);
}

QString QuotaBatchQuestion(const DepartmentQuota& q)
{
    const int room = q.room().value_or(0);
    // QString::arg replaces every occurrence of the lowest marker, so the single arg(room) fills
    // both %3.
    return QStringLiteral("提示：\n编制人数为%1，现有岗位数为%2，\n只能添加%3个岗位\n\n是否添加%3个岗位？\n\n"
                          "如果要调整编制人数，请选择[否]，并在部门设置窗体中修改编制人数")
        .arg(q.quota.value_or(0))
        .arg(q.openPosts)
        .arg(room);
}

std::vector<PostCategory> AllPostCategories(Database& db)
{
    std::vector<PostCategory> out;
    db.forEach(QStringLiteral("SELECT 岗位类别编号, 岗位类别名称, 备注 FROM 岗位类别 ORDER BY ID"), {},
               [&](const SqlRow& r) {
                   out.push_back(PostCategory{r.text(u"岗位类别编号"), r.text(u"岗位类别名称"), r.text(u"备注")});
               });
    return out;
}

QString PostCategoryCodeByName(Database& db, const QString& name)
{
    // If several categories share the name, the one with the lowest ID is used.
    return TextOf(db.scalar(QStringLiteral("SELECT 岗位类别编号 FROM 岗位类别 WHERE 岗位类别名称 = ? ORDER BY ID"), {name}));
}

std::optional<PostRecord> LoadPost(Database& db, const QString& code)
{
    // The left join keeps a post whose category no longer matches, and closed posts load too, with
    // endDate filled.
    const auto r = db.row(QStringLiteral("SELECT p.*, k.岗位类别名称 FROM 岗位信息new p "
                                         "LEFT JOIN 岗位类别 k ON p.岗位类别代号 = k.岗位类别编号 WHERE p.岗位代号 = ?"),
                          {code});
    if (!r)
        return std::nullopt;
    PostRecord p;
    p.code = r->text(u"岗位代号");
    p.dept = r->text(u"职能部门代号");
    // A code without a matching category is presented as no category; storedCategoryCode below
    // keeps what the row really holds.
    p.categoryCode = r->isNull(u"岗位类别名称") ? QString() : r->text(u"岗位类别代号");
    p.categoryName = r->text(u"岗位类别名称");
    p.name = r->text(u"岗位名称");
    p.duties = r->text(u"主要职责");
    p.startDate = r->date(u"起始日期");
    p.remark = r->text(u"备注");
    p.head = r->integer(u"部门主管") == 1;
    p.level = r->isNull(u"层次") ? QStringLiteral("操作层") : r->text(u"层次");
    p.endDate = r->dateTime(u"终止日期");
    p.holder = r->text(u"工号");
    p.revision = r->revision();
    // The raw values behind the two adjusted fields above. UpdatePost compares against these, so a
    // displayed default such as 操作层 is not mistaken for the stored value.
    p.storedCategoryCode = r->text(u"岗位类别代号");
    p.storedLevel = r->text(u"层次");
    return p;
}

QString PostCodeOf(qint64 serial)
{
    // Pads to at least four digits and never cuts: 7 gives "0007", 12345 gives "12345".
    return QStringLiteral("%1").arg(serial, 4, 10, QLatin1Char('0'));
}

QString SecondHeadPostMessage()
{
    return QStringLiteral("一个部门只能设置一个主管岗位，如果确定要修改成部门主管，\n请先取消原主管岗位的部门主管设置");
}

std::vector<QString> AddPosts(Database& db, const PostInput& input, int count, const Stamp& stamp)
{
    if (count < 1)
        throw AppError(QStringLiteral("请输入数量！"));
    // Another workstation may take the same code at the same moment: the unique index refuses the second,
    // and the whole add is tried again with fresh codes after a short, random pause.
    constexpr int kAttempts = 20;
    for (int attempt = 1;; ++attempt) {
        try {
            return addPostsOnce(db, input, count, stamp);
        } catch (const DbError& e) {
            // Other database errors go straight to the caller, as does the unique violation of the
            // twentieth attempt. By this point the failed attempt's Transaction has already been
            // destroyed.
            if (!e.isUniqueViolation() || attempt >= kAttempts)
                throw;
            // The violation may come from a head post just added elsewhere. Fresh codes would not
            // cure that, so it ends with the plain message instead of another try.
            if (input.head && otherOpenHead(db, input.dept, QString()))
                throw AppError(SecondHeadPostMessage());
            // The upper bound is exclusive, giving 5 to 29 ms; the random length keeps two
            // colliding workstations from retrying in step.
            QThread::msleep(QRandomGenerator::global()->bounded(5u, 30u));
        }
    }
}

void UpdatePost(Database& db, const PostRecord& opened, const PostInput& in, const Stamp& stamp)
{
    const QString& code = opened.code;
    try {
        Transaction t(db);
        // Locks the post and refuses one closed since the clerk opened it. The department comes
        // from this row, not from the input, because an edit does not move a post to another
        // department.
        const auto row = db.row(QStringLiteral("SELECT 职能部门代号 FROM 岗位信息new WHERE 岗位代号 = ? AND 终止日期 IS NULL") +
                                    db.forUpdate(),
                                {code});
        if (!row)
            throw AppError(QStringLiteral("该岗位已不存在或已撤消，不能修改!"));
        if (in.head && otherOpenHead(db, row->text(u"职能部门代号"), code))
            throw AppError(SecondHeadPostMessage());
        // Each new value is paired with the value the clerk was shown or the row stored, and
        // opened.revision identifies the version that was edited.
        UpdateVersioned(db, {QStringLiteral("岗位信息new"), QStringLiteral("岗位代号 = ?"), {code}, opened.revision},
                        {SavedColumn::shown(QStringLiteral("岗位名称"), in.name, opened.name),
                         SavedColumn::shown(QStringLiteral("岗位类别代号"), TextOrNull(in.categoryCode), opened.storedCategoryCode),
                         SavedColumn::shown(QStringLiteral("主要职责"), in.duties, opened.duties),
                         SavedColumn::shown(QStringLiteral("起始日期"), in.startDate, opened.startDate),
                         SavedColumn::shown(QStringLiteral("备注"), in.remark, opened.remark),
                         SavedColumn::shown(QStringLiteral("部门主管"), in.head ? 1 : 0, opened.head ? 1 : 0),
                         SavedColumn::shown(QStringLiteral("层次"), in.level, opened.storedLevel),
                         SavedColumn::stamp(QStringLiteral("CzyDH"), stamp.operatorNo),
                         SavedColumn::stamp(QStringLiteral("Updatedate"), stamp.at)},
                        QStringLiteral("岗位"));
        t.commit();
    } catch (const DbError& e) {
        // The update leaves 岗位代号 alone, so a duplicate here is reported as a second head post, one
        // set after the check above.
        if (e.isUniqueViolation())
            throw AppError(SecondHeadPostMessage());
        throw;
    }
}

bool PostEverHeld(Database& db, const QString& code)
{
    // Ended holdings count as well; one row is enough to answer.
    return db.row(QStringLiteral("SELECT 岗位员工ID FROM 岗位员工new WHERE 岗位代号 = ?") + db.limit(1), {code}).has_value();
}

void DeletePost(Database& db, const QString& code)
{
    Transaction t(db);
    // The row is locked before the checks, so its holder and reservation cannot change between the
    // test and the delete.
    const auto row = db.row(QStringLiteral("SELECT 岗位名称, 工号, 拟入岗员工编号 FROM 岗位信息new WHERE 岗位代号 = ?") +
                                db.forUpdate(),
                            {code});
    if (!row)
        throw AppError(QStringLiteral("该岗位已不存在,请刷新后重试!"));
    const QString text = code + u' ' + row->text(u"岗位名称").trimmed();
    // Past holdings block the delete too, since their history rows refer to the post by its code.
    if (PostEverHeld(db, code))
        throw AppError(text + QStringLiteral("岗位已经有入岗员工,不能删除该岗位!"));
    if (!row->isNull(u"工号") || !row->isNull(u"拟入岗员工编号"))
        throw AppError(text + QStringLiteral("岗位已预留给待审批的新员工,不能删除该岗位!"));
    db.exec(QStringLiteral("DELETE FROM 岗位信息new WHERE 岗位代号 = ?"), {code});
    t.commit();
}

void ClosePost(Database& db, const ClerkUser& clerk, const QString& code, const QDateTime& date, const QString& reason,
               const QDateTime& now)
{
    if (!date.isValid())
        throw AppError(QStringLiteral("撤消日期必须填写!"));
    Transaction t(db);
    // Employees are locked before the post. EndHoldingsOfPost later updates their 员工档案 rows, and a
    // fixed order of locks keeps two such operations from waiting on each other.
    PostHoldings::LockHoldersOfPost(db, code);
    const auto row = db.row(QStringLiteral("SELECT 起始日期 FROM 岗位信息new WHERE 岗位代号 = ? AND 终止日期 IS NULL") +
                                db.forUpdate(),
                            {code});
    if (!row)
        throw AppError(QStringLiteral("该岗位已经撤消或已被删除!"));
    const QDate start = row->date(u"起始日期");
    // Closing on the start day itself passes; an earlier day is refused. A post without a valid
    // start date is not compared.
    if (start.isValid() && date.date() < start)
        throw AppError(QStringLiteral("撤消日期必须大于设置日期!"));
    db.exec(StateUpdate(QStringLiteral("UPDATE 岗位信息new SET 终止日期 = ?, 终止原因 = ? WHERE 岗位代号 = ?")), {date, reason, code});
    // Holdings take the day without the time. If someone joined after that day, closeRow throws,
    // the commit is not reached, and the post stays open as well.
    PostHoldings::EndHoldingsOfPost(db, code, date.date(), QStringLiteral("因部门岗位被撤销"), Stamp{clerk.staffNo, now});
    t.commit();
}
