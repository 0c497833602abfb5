/*
 * Reads the post lists, employee history lists, photo and current post name for the staff screens,
 * turning database rows into display text. A query's rows pass through the cell helpers, which
 * settle how Null, dates, numbers and flags look, and come out as plain string lists. The history
 * lists come in two halves that must agree: one function gives a list's headings, another its
 * rows, matched purely by position. Post holdings share a single query, whether they feed the grid
 * with its optional ended holdings or the read-only history list. No state is kept here between
 * calls.
 */
#include "staff/record_lists.h"

#include "staff/PhotoStore.h"
#include "staff/record_checks.h"

#include "organisation/OrgCommon.h"
#include "platform/Database.h"
#include "platform/TypedText.h"

#include <algorithm>

namespace StaffRecord {

namespace {

// Runs the caller's query and sorts in code with CodeLess, so the SQL needs no ORDER BY. The query
// must select 岗位代号 and 岗位名称; 主要职责 and 岗位类别代号 are optional and become empty text when the query
// leaves them out, as the one in PostsOf does.
std::vector<PostItem> postItems(Database& db, const QString& sql, const SqlParams& params)
{
    std::vector<PostItem> items;
    for (const SqlRow& r : db.rows(sql, params))
        items.push_back({r.text(u"岗位代号"), r.text(u"岗位名称"), r.has(u"主要职责") ? r.text(u"主要职责") : QString(),
                         r.has(u"岗位类别代号") ? r.text(u"岗位类别代号") : QString()});
    std::sort(items.begin(), items.end(), [](const PostItem& a, const PostItem& b) { return CodeLess(a.code, b.code); });
    return items;
}

// A stored value as a list cell: Null empty, dates as the screens show them.
QString cell(const SqlRow& r, QStringView column)
{
    const QVariant& v = r.value(column);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return DateText(v.toDate());
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        // A time of exactly midnight is taken as a date without a time: 2024-03-05 00:00:00 shows
        // as 2024-03-05, while 2024-03-05 08:30:00 keeps its time.
        return dt.time() == QTime(0, 0) ? DateText(dt.date()) : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return TextOf(v);
}

// A date column: the engines return a date or its text.
QString dateCell(const SqlRow& r, QStringView column)
{
    const QDate d = r.date(column);
    // Text that does not read as a date is still shown through cell() instead of vanishing.
    return d.isValid() ? DateText(d) : cell(r, column);
}

QString numberCell(const SqlRow& r, QStringView column)
{
    // Null stays an empty cell, so a missing amount can be told from a stored 0.
    return r.isNull(column) ? QString() : PlainNumberText(r.number(column));
}

QString period(const SqlRow& r, QStringView from, QStringView to)
{
    // The separator is written even when an end is missing, so a period still running shows as
    // "2020-01-01 - ".
    return cell(r, from) + QStringLiteral(" - ") + cell(r, to);
}

// The recruitment register keeps a period as typed text (工作时间, 学习时间) and no start or end.
QString periodOrText(const SqlRow& r, QStringView from, QStringView to, QStringView typed)
{
    // The typed text is used only when both ends are empty; one filled end is enough to show the
    // period instead. The has() test comes first because the row may come from a table without the
    // typed column. With nothing filled at all, the result is the bare " - ".
    if (cell(r, from).isEmpty() && cell(r, to).isEmpty() && r.has(typed) && !cell(r, typed).isEmpty())
        return cell(r, typed);
    return period(r, from, to);
}

// Null counts as false and every non-zero number as true.
bool isTrue(const SqlRow& r, QStringView column)
{
    return !r.isNull(column) && r.integer(column) != 0;
}

// The employee's post holdings, latest start first; a holding whose post or department row is gone is
// not listed. Posts without a position category are listed too: the category stays Null.
std::vector<SqlRow> holdingRows(Database& db, const QString& staffNo, bool withEnded)
{
    QString sql = QStringLiteral(
        "SELECT D.职能部门名称, C.岗位类别名称, P.岗位名称, H.主要岗位, H.离岗日期, H.入岗日期, P.层次, H.岗位代号, "
        "H.入岗说明 FROM 岗位信息new P "
        "INNER JOIN 职能部门new D ON P.职能部门代号 = D.职能部门编号 "
        "LEFT JOIN 岗位类别 C ON P.岗位类别代号 = C.岗位类别编号 "
        "INNER JOIN 岗位员工new H ON P.岗位代号 = H.岗位代号 "
        "WHERE H.员工代号 = ?");
    // A holding is open as long as 离岗日期 is Null.
    if (!withEnded)
        sql += QStringLiteral(" AND H.离岗日期 IS NULL");
    // The ID settles the order of holdings that start on the same day: the higher one comes first.
    sql += QStringLiteral(" ORDER BY H.入岗日期 DESC, H.岗位员工ID DESC");
    return db.rows(sql, {staffNo});
}

QString mainOrPartTime(const SqlRow& r)
{
    // A holding whose 主要岗位 is Null is shown as 兼, the same as 0.
    return isTrue(r, u"主要岗位") ? QStringLiteral("主") : QStringLiteral("兼");
}

}  // namespace

// A post is offered only when it has no holder (工号), no intended holder (拟入岗员工编号) and no row in
// 招聘岗位员工new with an empty 离职日期, and when neither the post nor its department has ended. One open
// row in 招聘岗位员工new is enough to hide a post whose own two columns are empty.
std::vector<PostItem> VacantPostsOf(Database& db, const QString& deptCode)
{
    return postItems(db,
                     QStringLiteral("SELECT P.岗位代号, P.岗位名称, P.主要职责, P.岗位类别代号 FROM 岗位信息new P "
                                    "INNER JOIN 职能部门new D ON P.职能部门代号 = D.职能部门编号 "
                                    "WHERE P.职能部门代号 = ? AND P.工号 IS NULL AND P.拟入岗员工编号 IS NULL "
                                    "AND P.终止日期 IS NULL AND D.终止日期 IS NULL AND NOT EXISTS (SELECT 1 FROM "
                                    "招聘岗位员工new A WHERE A.岗位代号 = P.岗位代号 AND A.离职日期 IS NULL)"),
                     {deptCode});
}

// Lists the department's posts whether occupied, ended or free, unlike VacantPostsOf. The duties
// and category code of the items stay empty.
std::vector<PostItem> PostsOf(Database& db, const QString& deptCode)
{
    return postItems(db, QStringLiteral("SELECT 岗位代号, 岗位名称 FROM 岗位信息new WHERE 职能部门代号 = ?"), {deptCode});
}

// Picks one open holding of the employee in this department: main posts first, then the latest
// start, then the lowest post code. Gives empty text when there is none. The limit clause is
// appended last because it must follow the ORDER BY.
QString CurrentPostIn(Database& db, const QString& staffNo, const QString& deptCode)
{
    const std::optional<SqlRow> r =
        db.row(QStringLiteral("SELECT H.岗位代号 FROM 岗位员工new H "
                              "INNER JOIN 岗位信息new P ON H.岗位代号 = P.岗位代号 "
                              "WHERE P.职能部门代号 = ? AND H.员工代号 = ? AND H.离岗日期 IS NULL "
                              "ORDER BY H.主要岗位 DESC, H.入岗日期 DESC, H.岗位代号") +
                   db.limit(1),
               {deptCode, staffNo});
    return r ? r->text(u"岗位代号") : QString();
}

std::vector<QStringList> PostGridRows(Database& db, const QString& staffNo, bool withEnded)
{
    std::vector<QStringList> rows;
    // Each row has nine cells in a fixed order, including the position category and 入岗说明, which
    // the Posts list of ViewListRows leaves out.
    for (const SqlRow& r : holdingRows(db, staffNo, withEnded))
        rows.push_back({dateCell(r, u"入岗日期"), dateCell(r, u"离岗日期"), cell(r, u"职能部门名称"),
                        cell(r, u"岗位类别名称"), cell(r, u"岗位名称"), cell(r, u"层次"), mainOrPartTime(r),
                        cell(r, u"岗位代号"), cell(r, u"入岗说明")});
    return rows;
}

// In the heading texts "|" separates columns, a leading "<" or ">" aligns left or right, and the
// padding blanks widen a column. Column 0 is 序, which ViewListRows does not supply, so a row's
// first cell belongs to column 1. The closing 7 of Posts and 9 of Rewards are the indexes of 岗位代号
// and ID counted this way.
ViewListLayout ViewListLayoutOf(ViewList list)
{
    switch (list) {
    case ViewList::Relations:
        return {QStringLiteral("MSFlexGrid2"), QStringLiteral("Label6"), QStringLiteral("社会关系"),
                QStringLiteral("<序|<姓名   |<关系         |<职业                  |<工作单位                         |"
                               "<家庭地址                        |<联系电话                 ||"),
                true, -1};
    case ViewList::Education:
        return {QStringLiteral("MSFlexGrid3"), QStringLiteral("Label7"), QStringLiteral("教育、培训经历"),
                QStringLiteral("<序|<学习、培训时间|<就读学校、培训单位     |<所学专业、培训课程|<学历        |"
                               "学位      |>金额     |证书名称及编号|证书发放单位        |脱产培训|"),
                true, -1};
    case ViewList::WorkHistory:
        return {QStringLiteral("MSFlexGrid4"), QStringLiteral("Label8"), QStringLiteral("工作经历"),
                QStringLiteral("<序|<起止时间             |<单位名称                     |<职位描述               |"
                               "<离职原因                      |<证明人  |"),
                true, -1};
    case ViewList::Certificates:
        return {QStringLiteral("MSFlexGrid1"), QStringLiteral("Label9"), QStringLiteral("工作证"),
                QStringLiteral("<序|<操作证                           |<审证日期      |<有效期限      |"
                               "审证单位                             |"),
                true, -1};
    case ViewList::Posts:
        return {QStringLiteral("MSFlexGrid5"), QStringLiteral("Label10"), QStringLiteral("岗位变动情况"),
                QStringLiteral("<序 |<入岗日期        |<离岗日期    |<部门                     |"
                               "<岗位                           |<层次    |<兼职|岗位代号"),
                false, 7};
    case ViewList::Rewards:
        return {QStringLiteral("MSFlexGrid6"), QStringLiteral("Label12"), QStringLiteral("奖惩情况"),
                QStringLiteral("<序|<奖惩类别|<档案编号|<奖惩名称|<奖惩原因                  |"
                               "<奖惩办法                              |<奖惩日期   |<审批部门    |<审批人|ID"),
                true, 9};
    // Leaves the switch for the return below it, which also gives every path through the function
    // a result.
    case ViewList::Contracts:
        break;
    }
    return {QStringLiteral("MSFlexGrid7"), QStringLiteral("Label14"), QStringLiteral("合同信息"),
            QStringLiteral("<序|<合同编号|<合同起始日期|<合同到期日期|<试用期起始日期|<试用期结束日期|<合同签订日期|"
                           "<合同解除日期|合同类型"),
            true, -1};
}

// Each row must hold one cell for every heading column after 序, in the same order; adding or
// moving a cell here means changing the heading in ViewListLayoutOf too. An employee without
// entries gives an empty list.
std::vector<QStringList> ViewListRows(Database& db, ViewList list, const QString& staffNo)
{
    std::vector<QStringList> rows;
    const SqlParams no{staffNo};
    switch (list) {
    case ViewList::Relations:
        // The ID goes under the first of the two uncaptioned columns at the end, and the empty
        // text fills the second.
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT * FROM 社会关系new WHERE 工号 = ? ORDER BY ID"), no))
            rows.push_back({cell(r, u"姓名"), cell(r, u"关系"), cell(r, u"职业"), cell(r, u"工作单位"),
                            cell(r, u"家庭地址"), cell(r, u"联系电话"), cell(r, u"ID"), QString()});
        break;
    case ViewList::Education:
        // 脱产 shows 是 or nothing, never a word for "no". The ID fills the last column, which has no
        // caption.
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT * FROM 教育经历new WHERE 工号 = ? ORDER BY ID"), no))
            rows.push_back({periodOrText(r, u"开始时间", u"结束时间", u"学习时间"), cell(r, u"毕业学校"), cell(r, u"专业"),
                            cell(r, u"学历"), cell(r, u"学位"), numberCell(r, u"金额"), cell(r, u"证书名"),
                            cell(r, u"发证单位"), isTrue(r, u"脱产") ? QStringLiteral("是") : QString(),
                            cell(r, u"ID")});
        break;
    case ViewList::WorkHistory:
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT * FROM 工作经历new WHERE 工号 = ? ORDER BY ID"), no))
            rows.push_back({periodOrText(r, u"起始日期", u"终止日期", u"工作时间"), cell(r, u"公司名称"), cell(r, u"职位描述"),
                            cell(r, u"离职原因"), cell(r, u"证明人"), cell(r, u"ID")});
        break;
    case ViewList::Certificates:
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT * FROM 操作证New WHERE 工号 = ? ORDER BY ID"), no))
            rows.push_back({cell(r, u"操作证"), dateCell(r, u"审证日期"), dateCell(r, u"有效期限"),
                            cell(r, u"审证单位"), cell(r, u"ID")});
        break;
    case ViewList::Posts:
        // Every holding, ended ones too.
        for (const SqlRow& r : holdingRows(db, staffNo, true))
            rows.push_back({dateCell(r, u"入岗日期"), dateCell(r, u"离岗日期"), cell(r, u"职能部门名称"),
                            cell(r, u"岗位名称"), cell(r, u"层次"), mainOrPartTime(r), cell(r, u"岗位代号")});
        break;
    case ViewList::Rewards:
        // Punishments (奖惩 0) before rewards, each by name.
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT * FROM 奖惩记录 WHERE 员工编号 = ? "
                                                      "ORDER BY COALESCE(奖惩, 0), 奖惩名称, ID"),
                                       no))
            rows.push_back({isTrue(r, u"奖惩") ? QStringLiteral("奖励") : QStringLiteral("处罚"), cell(r, u"档案编号"),
                            cell(r, u"奖惩名称"), cell(r, u"奖惩原因"), cell(r, u"奖惩办法"), dateCell(r, u"奖惩日期"),
                            cell(r, u"批准部门"), cell(r, u"批准人"), cell(r, u"ID")});
        break;
    case ViewList::Contracts:
        // Oldest contract first. The caption 合同到期日期 shows the column 合同终止日期, and 合同解除日期 shows
        // 合同中止日期; the two column names differ by one character and are easily swapped.
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT * FROM 员工合同信息 WHERE 员工编号 = ? "
                                                      "ORDER BY 合同起始日期, ID"),
                                       no))
            rows.push_back({cell(r, u"合同编号"), dateCell(r, u"合同起始日期"), dateCell(r, u"合同终止日期"),
                            dateCell(r, u"试用期起始日期"), dateCell(r, u"试用期结束日期"), dateCell(r, u"合同签订日期"),
                            dateCell(r, u"合同中止日期"), cell(r, u"劳动合同类型")});
        break;
    }
    return rows;
}

QByteArray StaffPhoto(Database& db, const QString& staffNo)
{
    return cmdlYGDA().GetGYZPInfo(db, staffNo);
}

// Works from the holder stored on the post itself (工号), not from the holdings CurrentPostIn reads.
// When someone holds several posts that have not ended, the one named in their 员工档案 row wins,
// otherwise the lowest code. Holding A01 and B02 with B02 on record, B02 sorts as 0 and A01 as 1,
// so B02 is returned; with neither on record both sort as 1 and A01 is returned. No post gives
// empty text.
QString CurrentPostName(Database& db, const QString& staffNo)
{
    const std::optional<SqlRow> r = db.row(
        QStringLiteral("SELECT P.岗位名称 FROM 岗位信息new P "
                       "LEFT JOIN 员工档案 E ON E.工号 = P.工号 AND E.岗位编号 = P.岗位代号 "
                       "WHERE P.工号 = ? AND P.终止日期 IS NULL "
                       "ORDER BY CASE WHEN E.ID IS NULL THEN 1 ELSE 0 END, P.岗位代号") +
            db.limit(1),
        {staffNo});
    return r ? r->text(u"岗位名称") : QString();
}

}  // namespace StaffRecord
