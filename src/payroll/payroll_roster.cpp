#include "payroll/PayrollRoster.h"

#include "attendance/AttendanceSettings.h"
#include "payroll/PayrollRules.h"
#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/Revision.h"
#include "platform/TypedText.h"
#include "shell/Rights.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

QString AmountText(const QVariant& v)
{
    return v.isNull() ? QString() : PlainNumberText(NumberOf(v));
}

// The three scope tests of a type (its code is the marker) on a department, a position category and an
// employee category name, as SQL conditions.
QString DeptInScope(const QString& deptExpr)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM 工资单类型对应部门范围 SD WHERE SD.工资单类型 = ? AND SD.部门编号 = %1)")
        .arg(deptExpr);
}
QString PostCategoryInScope(const QString& categoryExpr)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM 工资单类型对应岗位类别范围 SP WHERE SP.工资单类别 = ? AND SP.岗位类别编号 = %1)")
        .arg(categoryExpr);
}
QString StaffCategoryInScope(const QString& nameExpr)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM 工资单类型对应员工类别范围 SC INNER JOIN 员工类别 K ON K.类别编号 = SC.员工类别编号 "
                          "WHERE SC.工资单类别 = ? AND K.类别名称 = %1)")
        .arg(nameExpr);
}

QString NewEmployeeOrderSql(NewEmployeeOrder order)
{
    switch (order) {
    case NewEmployeeOrder::DeptAndPost:
        return QStringLiteral(" ORDER BY P.职能部门代号, P.岗位代号, H.岗位员工ID");
    case NewEmployeeOrder::StaffNo:
        return QStringLiteral(" ORDER BY LENGTH(E.工号), E.工号, H.岗位员工ID");
    case NewEmployeeOrder::Name:
        return QStringLiteral(" ORDER BY E.姓名, H.岗位员工ID");
    case NewEmployeeOrder::Department:
        break;
    }
    return QStringLiteral(" ORDER BY LENGTH(P.职能部门代号), P.职能部门代号, LENGTH(E.工号), E.工号, H.岗位员工ID");
}

void RequireRight(Database& db, const QString& typeCode, const ClerkUser& user, const QDate& today)
{
    if (!MayHandlePayslipType(db, typeCode, user, today))
        throw AppError(QStringLiteral("您没有工资事务处理权限，不能添加操作！"));
}

} // namespace

TypeScopes LoadTypeScopes(Database& db, const QString& typeCode)
{
    TypeScopes s;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 部门编号 FROM 工资单类型对应部门范围 WHERE 工资单类型 = ? ORDER BY 部门编号"),
                                   {typeCode}))
        s.departments.push_back(r.text(u"部门编号"));
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT S.员工类别编号, K.类别名称 FROM 工资单类型对应员工类别范围 S "
                                                  "INNER JOIN 员工类别 K ON S.员工类别编号 = K.类别编号 WHERE S.工资单类别 = ? "
                                                  "ORDER BY S.员工类别编号"),
                                   {typeCode}))
        s.staffCategories.emplace_back(r.text(u"员工类别编号"), r.text(u"类别名称"));
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT S.岗位类别编号, K.岗位类别名称 FROM 工资单类型对应岗位类别范围 S "
                                                  "INNER JOIN 岗位类别 K ON S.岗位类别编号 = K.岗位类别编号 WHERE S.工资单类别 = ? "
                                                  "ORDER BY S.岗位类别编号"),
                                   {typeCode}))
        s.postCategories.emplace_back(r.text(u"岗位类别编号"), r.text(u"岗位类别名称"));
    return s;
}

RosterLists LoadRosterLists(Database& db, const QString& typeCode, const PayMonth& m)
{
    RosterLists out;
    // Every membership of the type in force by its end; the start, the holding and the three scopes
    // decide between the roster and the departed list, so each one lands in exactly one of them (or,
    // starting later, in neither). A leaver's membership that ends this month, of a post he held into
    // it, is on this month's roster: his last one, with nothing left to stop.
    const QString sql =
        QStringLiteral("SELECT R.对应ID, R.员工编号, E.姓名, E.员工类别 AS 档案类别, R.员工类别 AS 名册类别, R.工资结构, R.去年平均工资, "
                       "R.日工资, R.岗位编号, P.岗位名称, R.部门编号, P.职能部门代号, D.职能部门名称, R.岗位情况, P.岗位类别代号, "
                       "R.终止日期, CASE WHEN R.开始日期 < ? THEN 1 ELSE 0 END AS 已开始, "
                       "CASE WHEN H.岗位员工ID IS NOT NULL AND (H.离岗日期 IS NULL OR (R.终止日期 < ? AND H.离岗日期 >= ?)) "
                       "AND P.岗位代号 IS NOT NULL AND D.职能部门编号 IS NOT NULL "
                       "AND E.工号 IS NOT NULL AND ") +
        DeptInScope(QStringLiteral("R.部门编号")) + QStringLiteral(" AND ") + PostCategoryInScope(QStringLiteral("P.岗位类别代号")) +
        QStringLiteral(" AND ") + StaffCategoryInScope(QStringLiteral("E.员工类别")) +
        QStringLiteral(" THEN 1 ELSE 0 END AS 在范围 "
                       "FROM 工资单类型对应员工 R "
                       "LEFT JOIN 员工档案 E ON E.工号 = R.员工编号 "
                       "LEFT JOIN 岗位信息new P ON P.岗位代号 = R.岗位编号 "
                       "LEFT JOIN 职能部门new D ON D.职能部门编号 = P.职能部门代号 "
                       "LEFT JOIN 岗位员工new H ON H.岗位员工ID = R.岗位员工ID "
                       "WHERE R.工资单类型编号 = ? AND (R.终止日期 IS NULL OR R.终止日期 >= ?) AND ") +
        RosterRowHoldsDaysSql(QStringLiteral("R")) +
        QStringLiteral(" ORDER BY LENGTH(P.职能部门代号), P.职能部门代号, R.员工编号, R.对应ID");
    db.forEach(sql, {m.next, m.next, m.first, typeCode, typeCode, typeCode, typeCode, m.first}, [&](const SqlRow& r) {
        RosterMember x;
        x.id = r.integer(u"对应ID");
        x.staffNo = r.text(u"员工编号");
        x.name = r.text(u"姓名");
        x.structure = r.text(u"工资结构");
        x.lastYearAverage = AmountText(r.value(u"去年平均工资"));
        x.dailyWage = AmountText(r.value(u"日工资"));
        x.postCode = r.text(u"岗位编号");
        x.postName = r.text(u"岗位名称");
        x.postCategory = r.text(u"岗位类别代号");
        x.end = r.date(u"终止日期");
        if (r.integer(u"在范围") == 1) {
            if (r.integer(u"已开始") != 1)
                return;
            x.category = r.text(u"档案类别");
            x.postDeptCode = r.text(u"职能部门代号");
            x.postDeptName = r.text(u"职能部门名称");
            out.roster.push_back(std::move(x));
            return;
        }
        x.category = r.text(u"名册类别");
        x.deptCode = r.text(u"部门编号");
        x.postKind = r.text(u"岗位情况");
        x.typeCode = typeCode;
        out.departed.push_back(std::move(x));
    });
    out.newcomers = LoadNewEmployees(db, typeCode, m, NewEmployeeOrder::Department);
    return out;
}

std::vector<NewEmployee> LoadNewEmployees(Database& db, const QString& typeCode, const PayMonth& m,
                                          NewEmployeeOrder order, const QString& deptCode)
{
    // Holders within the scopes on any day of the month (leavers too: they are paid their days), on no
    // membership of the type for that department in force this month or later, and on no open
    // membership of any type that has started by this month.
    QString sql =
        QStringLiteral("SELECT H.岗位员工ID, E.工号, E.姓名, E.员工类别, P.岗位名称, H.主要岗位, P.职能部门代号, P.岗位代号, "
                       "E.劳务代理公司, E.银行账号L, E.划账金额, P.岗位类别代号, H.离岗日期 "
                       "FROM 岗位员工new H "
                       "INNER JOIN 员工档案 E ON E.工号 = H.员工代号 "
                       "INNER JOIN 岗位信息new P ON P.岗位代号 = H.岗位代号 WHERE ") +
        StaffCategoryInScope(QStringLiteral("E.员工类别")) + QStringLiteral(" AND ") + DeptInScope(QStringLiteral("P.职能部门代号")) +
        QStringLiteral(" AND ") + PostCategoryInScope(QStringLiteral("P.岗位类别代号")) +
        QStringLiteral(" AND H.入岗日期 < ? AND (H.离岗日期 IS NULL OR H.离岗日期 >= ?) AND (P.终止日期 IS NULL OR P.终止日期 >= ?) "
                       "AND NOT EXISTS (SELECT 1 FROM 工资单类型对应员工 R WHERE R.工资单类型编号 = ? AND R.员工编号 = E.工号 "
                       "AND R.部门编号 = P.职能部门代号 AND (R.终止日期 IS NULL OR R.终止日期 >= ?) AND ") +
        RosterRowHoldsDaysSql(QStringLiteral("R")) +
        QStringLiteral(") "
                       "AND NOT EXISTS (SELECT 1 FROM 工资单类型对应员工 O WHERE O.员工编号 = E.工号 AND O.终止日期 IS NULL "
                       "AND O.开始日期 < ?)");
    SqlParams params{typeCode, typeCode, typeCode, m.next, m.first, m.first, typeCode, m.first, m.next};
    if (!deptCode.isEmpty()) {
        sql += QStringLiteral(" AND P.职能部门代号 = ?");
        params.push_back(deptCode);
    }
    sql += NewEmployeeOrderSql(order);
    std::vector<NewEmployee> out;
    db.forEach(sql, params, [&](const SqlRow& r) {
        NewEmployee x;
        x.holdingId = r.integer(u"岗位员工ID");
        x.staffNo = r.text(u"工号");
        x.name = r.text(u"姓名");
        x.category = r.text(u"员工类别");
        x.postName = r.text(u"岗位名称");
        x.postKind = r.integer(u"主要岗位") != 0 ? kMainPost : kPartTimePost;
        x.deptCode = r.text(u"职能部门代号");
        x.postCode = r.text(u"岗位代号");
        x.agency = r.text(u"劳务代理公司");
        x.account = r.text(u"银行账号L");
        x.transfer = AmountText(r.value(u"划账金额"));
        x.postCategory = r.text(u"岗位类别代号");
        if (!r.isNull(u"离岗日期"))
            x.left = r.date(u"离岗日期");
        out.push_back(std::move(x));
    });
    return out;
}

std::vector<PayslipTypeRef> RosterScreenTypes(Database& db, bool payrollRight, const ClerkUser& user,
                                              const QDate& today)
{
    std::vector<PayslipTypeRef> out;
    if (payrollRight) {
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT 类型编号, 类型名称, 终止日期 FROM 工资单类型 "
                                                      "WHERE 终止日期 IS NULL OR 终止日期 > ? ORDER BY 类型编号"),
                                       {today}))
            out.push_back({r.text(u"类型编号"), r.text(u"类型名称"), r.date(u"终止日期")});
        return out;
    }
    for (PayslipTypeRef& t : PayslipTypesOfClerk(db, ClerkMatch::Post, user, today))
        if (!t.ended.isValid() || t.ended > today)
            out.push_back(std::move(t));
    return out;
}

bool MayHandlePayslipType(Database& db, const QString& typeCode, const ClerkUser& user, const QDate& today)
{
    // The built-in super user holds every right.
    return user.superUser || PostHasRight(db, kRightPayrollManagement, user.deptCode, user.postCode) ||
           IsPayrollClerk(db, typeCode, ClerkMatch::Post, user, today);
}

namespace {

// Under the listed holdings' locks (a move ends a holding by writing its row): each is still the one
// listed, so a list read before another workstation's move adds nobody at a post he no longer holds.
void refuseChangedHoldings(Database& db, const std::vector<NewEmployee>& employees)
{
    QStringList ids;
    for (const NewEmployee& e : employees)
        ids << QString::number(e.holdingId);
    ids.removeDuplicates();
    struct Held {
        QString staffNo, postCode;
        QDate left;
    };
    QHash<qint64, Held> stored;
    for (qsizetype from = 0; from < ids.size(); from += 500) {
        const QStringList part = ids.mid(from, 500);
        SqlParams params;
        for (const QString& id : part)
            params << id.toLongLong();
        db.forEach(QStringLiteral("SELECT 岗位员工ID, 员工代号, 岗位代号, 离岗日期 FROM 岗位员工new WHERE 岗位员工ID IN (") +
                       BoundList(part.size()) + QStringLiteral(") ORDER BY 岗位员工ID") + db.forUpdate(),
                   params, [&](const SqlRow& r) {
                       stored.insert(r.integer(u"岗位员工ID"), Held{r.text(u"员工代号"), r.text(u"岗位代号"),
                                                                  r.isNull(u"离岗日期") ? QDate() : r.date(u"离岗日期")});
                   });
    }
    QStringList changed;
    for (const NewEmployee& e : employees) {
        const auto it = stored.constFind(e.holdingId);
        if (it == stored.constEnd() || it->staffNo != e.staffNo || it->postCode != e.postCode || it->left != e.left)
            changed << QStringLiteral("%1 %2（%3 %4）").arg(e.staffNo, e.name, e.postCode, e.postName);
    }
    if (!changed.isEmpty())
        throw AppError(ListedRowsChangedMessage(QStringLiteral("以下员工的岗位已被其他用户修改，请重新打开后再添加："), changed));
}

} // namespace

std::vector<qint64> AddToRoster(Database& db, const AddRequest& request, const std::vector<NewEmployee>& employees,
                                const ClerkUser& user, const QDate& today)
{
    if (request.typeCode.isEmpty())
        throw AppError(QStringLiteral("您没有工资事务处理权限，不能添加操作！"));
    if (!request.start.isValid())
        throw AppError(QStringLiteral("请确定添加开始日期"));
    RequireRight(db, request.typeCode, user, today);
    std::vector<qint64> ids;
    Transaction tx(db);
    // Adders of one type wait for each other, so the checks below see what the other committed.
    db.rows(QStringLiteral("SELECT 类型编号 FROM 工资单类型 WHERE 类型编号 = ?") + db.forUpdate(), {request.typeCode});
    // The holdings listed, looked at once for all the employees; those that may not be added get no key.
    db.createScratchTable(QStringLiteral("待加入岗位"), QStringLiteral("序 INTEGER, 岗位员工ID INTEGER, 员工编号 VARCHAR(50)"));
    {
        BulkInsert listed(db, QStringLiteral("待加入岗位"), {QStringLiteral("序"), QStringLiteral("岗位员工ID"), QStringLiteral("员工编号")});
        for (size_t i = 0; i < employees.size(); ++i)
            listed.add({qint64(i), employees[i].holdingId, employees[i].staffNo});
        listed.finish();
    }
    refuseChangedHoldings(db, employees);
    // Per listed holding: its dates, the last end of its memberships and whether one is still open. A
    // membership never starts before its holding. A holding that has ended may be added too (a leaver is
    // paid for the days he worked): its membership ends with it, and starts no later than it ended.
    struct Candidate {
        bool found = false;
        QDate start;     // of the new membership
        QVariant end;    // of the new membership: the holding's end, or Null
    };
    std::vector<Candidate> candidates(employees.size());
    db.scan(QStringLiteral("SELECT C.序, H.入岗日期, H.离岗日期, "
                           "(SELECT MAX(T.终止日期) FROM 工资单类型对应员工 T WHERE T.岗位员工ID = H.岗位员工ID AND ") +
                    RosterRowHoldsDaysSql(QStringLiteral("T")) +
                    QStringLiteral("), "
                           "(SELECT COUNT(*) FROM 工资单类型对应员工 T WHERE T.岗位员工ID = H.岗位员工ID AND T.终止日期 IS NULL) "
                           "FROM 待加入岗位 C INNER JOIN 岗位员工new H ON H.岗位员工ID = C.岗位员工ID AND H.员工代号 = C.员工编号"),
            {}, [&](const SqlRowView& r) {
                Candidate& c = candidates[size_t(r.integer(0))];
                const QDate held = r.date(1);
                const QDate left = r.isNull(2) ? QDate() : r.date(2);
                c.start = std::max(request.start, held);
                if (left.isValid()) {
                    c.end = left;
                    if (c.start > left)
                        c.start = std::max(held, PayMonth::Of(left).first);
                }
                // A holding is paid once a month: nothing of it in force in or after the start month.
                const QDate lastEnd = r.isNull(3) ? QDate() : r.date(3);
                c.found = r.integer(4) == 0 && (!lastEnd.isValid() || lastEnd < PayMonth::Of(c.start).first);
            });
    // A holding listed twice is added once, for its first listing.
    QSet<qint64> taken;
    std::vector<size_t> adding;
    for (size_t i = 0; i < employees.size(); ++i)
        if (candidates[i].found && !taken.contains(employees[i].holdingId)) {
            taken.insert(employees[i].holdingId);
            adding.push_back(i);
        }
    ids.assign(employees.size(), 0);
    const std::vector<qint64> newIds = db.newIds(QStringLiteral("工资单类型对应员工"), QStringLiteral("对应ID"), qsizetype(adding.size()));
    {
        BulkInsert insert(db, QStringLiteral("工资单类型对应员工"),
                          QStringLiteral("对应ID 工资单类型编号 部门编号 岗位编号 员工编号 员工类别 开始日期 终止日期 岗位情况 单位名称 "
                                         "对方账号 划账金额 岗位员工ID 计税")
                              .split(u' '));
        for (size_t k = 0; k < adding.size(); ++k) {
            const NewEmployee& e = employees[adding[k]];
            const Candidate& c = candidates[adding[k]];
            const std::optional<double> transfer = ParseTypedNumber(e.transfer);
            insert.add({newIds[k], request.typeCode, e.deptCode, e.postCode, e.staffNo, e.category, c.start, c.end, e.postKind,
                        e.agency.isEmpty() ? QVariant() : QVariant(e.agency),
                        e.account.isEmpty() ? QVariant() : QVariant(e.account), transfer ? QVariant(*transfer) : QVariant(),
                        e.holdingId, request.taxed ? 1 : 0});
            ids[adding[k]] = newIds[k];
        }
        insert.finish();
    }
    // One taxed membership per employee: the newest one keeps the flag.
    if (request.taxed && !adding.empty()) {
        QHash<QString, qint64> kept;  // per employee his last membership added
        for (size_t k = 0; k < adding.size(); ++k)
            kept.insert(employees[adding[k]].staffNo, newIds[k]);
        db.createScratchTable(QStringLiteral("新计税成员"), QStringLiteral("对应ID INTEGER, 员工编号 VARCHAR(50)"));
        {
            BulkInsert added(db, QStringLiteral("新计税成员"), {QStringLiteral("对应ID"), QStringLiteral("员工编号")});
            for (auto it = kept.constBegin(); it != kept.constEnd(); ++it)
                added.add({it.value(), it.key()});
            added.finish();
        }
        db.exec(QStringLiteral("UPDATE 工资单类型对应员工 SET 计税 = 0 WHERE 计税 = 1 AND 员工编号 IN (SELECT 员工编号 FROM 新计税成员) "
                               "AND 对应ID NOT IN (SELECT 对应ID FROM 新计税成员)"));
    }
    tx.commit();
    return ids;
}

PayMonth FirstMonthWithoutPay(const QDate& end)
{
    return PayMonth::Of(end.addMonths(1));
}

void StopMembership(Database& db, qint64 membershipId, const QDate& end, const ClerkUser& user, const QDate& today)
{
    Transaction tx(db);
    const std::optional<SqlRow> row =
        db.row(QStringLiteral("SELECT 工资单类型编号, 开始日期, 终止日期 FROM 工资单类型对应员工 WHERE 对应ID = ?") + db.forUpdate(),
               {membershipId});
    if (!row)
        throw AppError(QStringLiteral("该员工的工资记录已不存在！"));
    if (!MayHandlePayslipType(db, row->text(u"工资单类型编号"), user, today))
        throw AppError(QStringLiteral("您没有工资事务处理权限，不能终止员工的工资处理！"));
    if (!row->isNull(u"终止日期"))
        throw AppError(QStringLiteral("该员工的工资处理已于%1终止！").arg(row->date(u"终止日期").toString(QStringLiteral("yyyy-MM-dd"))));
    if (end < row->date(u"开始日期"))
        throw AppError(QStringLiteral("终止日期不能早于开始日期（%1）！")
                           .arg(row->date(u"开始日期").toString(QStringLiteral("yyyy-MM-dd"))));
    if (db.exec(QStringLiteral("UPDATE 工资单类型对应员工 SET 终止日期 = ? WHERE 对应ID = ? AND 终止日期 IS NULL"),
                {end, membershipId}) != 1)
        throw AppError(QStringLiteral("该员工的工资处理已经终止！"));
    tx.commit();
}

void StopDepartedMemberships(Database& db, const std::vector<qint64>& ids, const QDate& end, const ClerkUser& user,
                             const QDate& today)
{
    if (ids.empty())
        return;
    Transaction tx(db);
    // The memberships go in by one bulk insert; one read locks them and one UPDATE ends them all.
    db.createScratchTable(QStringLiteral("终止成员"), QStringLiteral("对应ID INTEGER"));
    {
        BulkInsert listed(db, QStringLiteral("终止成员"), {QStringLiteral("对应ID")});
        for (qint64 id : ids)
            listed.add({id});
        listed.finish();
    }
    struct Stored {
        QString type;
        QDate start;
        QString staffNo;
    };
    QHash<qint64, Stored> stored;
    db.forEach(QStringLiteral("SELECT 对应ID, 工资单类型编号, 开始日期, 员工编号 FROM 工资单类型对应员工 "
                              "WHERE 对应ID IN (SELECT 对应ID FROM 终止成员)") +
                   db.forUpdate(),
               {}, [&](const SqlRow& r) {
                   stored.insert(r.integer(u"对应ID"), {r.text(u"工资单类型编号"), r.date(u"开始日期"), r.text(u"员工编号")});
               });
    // Checked in the order listed, so the first offending membership is the one reported.
    QSet<QString> allowed;
    for (qint64 id : ids) {
        const auto r = stored.constFind(id);
        if (r == stored.cend())
            throw AppError(QStringLiteral("该员工的工资记录已不存在！"));
        if (!allowed.contains(r->type)) {
            if (!MayHandlePayslipType(db, r->type, user, today))
                throw AppError(QStringLiteral("您没有工资事务处理权限，不能终止员工的工资处理！"));
            allowed.insert(r->type);
        }
        if (end < r->start)
            throw AppError(QStringLiteral("员工%1的终止日期不能早于开始日期（%2）！")
                               .arg(r->staffNo, r->start.toString(QStringLiteral("yyyy-MM-dd"))));
    }
    db.exec(QStringLiteral("UPDATE 工资单类型对应员工 SET 终止日期 = ? WHERE 对应ID IN (SELECT 对应ID FROM 终止成员)"), {end});
    tx.commit();
}
