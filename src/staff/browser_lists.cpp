/*
 * Runs the queries behind the staff lists, the staff search, the statistics and the department
 * lists, and works out which rights a user has in the browser. Most staff queries start from
 * shared pieces for the person's columns and the approved contract, add post and department
 * columns under fixed aliases, and go through readRows, which finds columns by name. The company
 * list goes through ScanCompanyStaff instead, which reads by position and so depends on the column
 * order of CompanyStaffSql. The contract join is a left join: employees without an approved
 * contract stay, and one with several gets a row for each.
 */
#include "staff/browser_lists.h"

#include "platform/Database.h"
#include "shell/Rights.h"

namespace {

// The staff record's columns every list selects (alias A), and the approved contract (alias HT).
const QString kPersonColumns = QStringLiteral(
    "A.ID, LENGTH(A.工号) AS L工号, A.工号, A.正式工号, A.姓名, A.员工类别, A.身份证号码, A.性别, A.出生日期, "
    "A.家庭地址, A.手机号码, A.紧急联系人, A.紧急联系电话, A.入职日期, A.离职日期, A.离职类别, A.合同类型, A.工种, "
    "HT.合同编号, HT.合同终止日期, HT.提交日期, HT.通过, HT.流转结束日期");

// Contracts in force: not ended early, approved and through their approval flow.
const QString kContractJoin = QStringLiteral(
    " LEFT JOIN (SELECT 合同编号, 员工编号, 合同起始日期, 合同终止日期, 提交日期, 通过, 流转结束日期 FROM 员工合同信息"
    " WHERE 合同中止日期 IS NULL AND 通过 = 1 AND 流转结束日期 IS NOT NULL) HT ON HT.员工编号 = A.工号");

// Each employee's latest post assignment when it is a main post, with its post and department.
const QString kLastMainPost = QStringLiteral(
    "(SELECT D.职能部门编号, D.职能部门名称, P.岗位名称, H.岗位代号, H.员工代号 FROM 岗位员工new H"
    " INNER JOIN (SELECT 员工代号, MAX(入岗日期) AS 入岗日期 FROM 岗位员工new GROUP BY 员工代号) G"
    " ON G.员工代号 = H.员工代号 AND G.入岗日期 = H.入岗日期"
    " INNER JOIN 岗位信息new P ON P.岗位代号 = H.岗位代号"
    " INNER JOIN 职能部门new D ON D.职能部门编号 = P.职能部门代号"
    " WHERE H.主要岗位 = 1)");

// Sorting by length first puts numbers of different length in counting order: 99 comes before 100,
// which plain text order would reverse. L工号 is the alias defined in kPersonColumns.
const QString kByStaffNo = QStringLiteral(" ORDER BY L工号, A.工号");

// Uses a fresh reader per query, because the reader keeps the column positions of the first row it
// sees. The query must supply the columns in kFieldNames; only 正式工号 may be absent.
std::vector<StaffListRow> readRows(Database& db, const QString& sql, const SqlParams& params)
{
    std::vector<StaffListRow> rows;
    StaffListRowReader reader;
    db.forEach(sql, params, [&](const SqlRow& r) { rows.push_back(reader.read(r)); });
    return rows;
}

// The search's condition on the column of its mode, one fixed text each.
QString searchCondition(StaffSearchMode mode)
{
    // A column name cannot be bound as a parameter, so the mode picks a fixed text. Each text ends
    // with the pattern's placeholder, because SearchStaff appends the escape clause directly after
    // it. Name leaves the switch and takes the final return.
    switch (mode) {
    case StaffSearchMode::Name: break;
    case StaffSearchMode::IdNumber: return QStringLiteral(" AND LOWER(A.身份证号码) LIKE LOWER(?)");
    case StaffSearchMode::StaffNo: return QStringLiteral(" AND LOWER(A.工号) LIKE LOWER(?)");
    case StaffSearchMode::FormalNo: return QStringLiteral(" AND LOWER(A.正式工号) LIKE LOWER(?)");
    }
    return QStringLiteral(" AND LOWER(A.姓名) LIKE LOWER(?)");
}

} // namespace

// The user's own post is asked first, so a post with the HR right gives Hr even when the
// department has it too. HrDepartment means that only the department holds the right.
BrowserRights DetermineBrowserRights(Database& db, const QString& deptCode, const QString& postCode)
{
    if (PostHasRight(db, kRightHr, deptCode, postCode))
        return BrowserRights::Hr;
    if (DepartmentHasRight(db, kRightHr, deptCode))
        return BrowserRights::HrDepartment;
    return BrowserRights::Department;
}

// Same order of checks as DetermineBrowserRights, with the post and department taken from the
// clerk.
BrowserRights DetermineClerkBrowserRights(Database& db, const ClerkUser& clerk)
{
    if (ClerkPostHasRight(db, kRightHr, clerk))
        return BrowserRights::Hr;
    if (ClerkDepartmentHasRight(db, kRightHr, clerk))
        return BrowserRights::HrDepartment;
    return BrowserRights::Department;
}

std::vector<StaffListRow> LoadDepartmentStaff(Database& db, const QString& deptCode, const QString& deptName)
{
    // The empty 职能部门名称 is there because the row reader insists on that column; the caller's
    // deptName is filled in afterwards. With DISTINCT, the sort keys have to be in the select
    // list, which is why L工号 is selected as a column.
    const QString sql = QStringLiteral("SELECT DISTINCT ") + kPersonColumns +
                        QStringLiteral(", P.岗位代号 AS 岗位编号, P.岗位名称, '' AS 职能部门名称 "
                                       "FROM 岗位信息new P INNER JOIN 员工档案 A ON P.工号 = A.工号") +
                        kContractJoin +
                        QStringLiteral(" WHERE P.职能部门代号 = ? AND A.离职日期 IS NULL ORDER BY L工号, A.工号, 岗位编号");
    std::vector<StaffListRow> rows = readRows(db, sql, {deptCode});
    for (StaffListRow& r : rows)
        r.deptName = deptName;
    return rows;
}

// Being without a post is judged by the record's own 岗位编号, not by the post tables. The post name
// is a constant, and the department and post code are empty texts.
std::vector<StaffListRow> LoadUnpostedStaff(Database& db)
{
    const QString sql = QStringLiteral("SELECT ") + kPersonColumns +
                        QStringLiteral(", '' AS 职能部门名称, '' AS 岗位编号, '未入岗' AS 岗位名称 FROM 员工档案 A") +
                        kContractJoin + QStringLiteral(" WHERE A.岗位编号 IS NULL AND A.离职日期 IS NULL") + kByStaffNo;
    return readRows(db, sql, {});
}

// The department and post shown are those of the last assignment. kLastMainPost finds the latest
// date over all of a person's assignments and only then asks for a main post, so someone whose
// latest assignment was not a main one is absent from this list.
std::vector<StaffListRow> LoadResignedStaff(Database& db, const std::optional<QString>& onlyDept)
{
    QString sql = QStringLiteral("SELECT ") + kPersonColumns +
                  QStringLiteral(", GW.职能部门名称, '' AS 岗位编号, GW.岗位名称 FROM 员工档案 A INNER JOIN ") +
                  kLastMainPost + QStringLiteral(" GW ON GW.员工代号 = A.工号") + kContractJoin +
                  QStringLiteral(" WHERE A.岗位编号 IS NULL AND A.离职日期 IS NOT NULL");
    SqlParams params;
    // The filter applies to the department of that last post. Its text and its value are added
    // together, so placeholders and parameters stay in step.
    if (onlyDept) {
        sql += QStringLiteral(" AND GW.职能部门编号 = ?");
        params << *onlyDept;
    }
    return readRows(db, sql + kByStaffNo, params);
}

// ScanCompanyStaff reads this result by position. Adding, removing or moving a column here or in
// kPersonColumns means changing its enum in the same way.
QString CompanyStaffSql()
{
    return QStringLiteral("SELECT ") + kPersonColumns +
           QStringLiteral(", D.职能部门编号, D.职能部门名称, P.岗位代号 AS 岗位编号, P.岗位名称 "
                          "FROM 岗位信息new P INNER JOIN 员工档案 A ON P.工号 = A.工号 "
                          "INNER JOIN 职能部门new D ON P.职能部门代号 = D.职能部门编号") +
           kContractJoin +
           QStringLiteral(" ORDER BY LENGTH(D.职能部门编号), D.职能部门编号, L工号, A.工号, 岗位编号");
}

// Collects the scan into a vector; push_back copies each row, as the reference passed in does not
// outlive the call.
std::vector<StaffListRow> LoadCompanyStaff(Database& db)
{
    std::vector<StaffListRow> rows;
    ScanCompanyStaff(db, [&](const StaffListRow& r) { rows.push_back(r); });
    return rows;
}

void ScanCompanyStaff(Database& db, const std::function<void(const StaffListRow&)>& fn)
{
    // The largest list: read by position through the light row view, in the order of CompanyStaffSql's
    // columns. Texts most rows repeat (category, department, gender) share the previous row's.
    enum {
        // Positions from 0 to 26: first the columns of kPersonColumns, then the four that
        // CompanyStaffSql adds. cStaffNoLength and cDeptCode are not read below, but they hold the
        // places of columns used for sorting.
        cId, cStaffNoLength, cStaffNo, cFormalNo, cName, cCategory, cIdNumber, cGender, cBirthDate, cAddress, cMobile,
        cEmergencyContact, cEmergencyPhone, cJoinDate, cLeaveDate, cLeaveCategory, cContractType, cWorkType,
        cContractNo, cContractEnd, cSubmitted, cPassed, cFlowEnded, cDeptCode, cDeptName, cPostCode, cPostName
    };
    // Starts out empty and then holds the row before the current one, whose texts are offered for
    // reuse.
    StaffListRow last;
    db.scan(CompanyStaffSql(), {}, [&](const SqlRowView& v) {
        StaffListRow r;
        r.id = v.integer(cId);
        r.staffNo = v.text(cStaffNo);
        r.formalNo = v.text(cFormalNo);
        r.name = v.text(cName);
        r.category = v.text(cCategory, last.category);
        r.deptName = v.text(cDeptName, last.deptName);
        r.postCode = v.value(cPostCode);
        r.postName = v.text(cPostName, last.postName);
        r.joinDate = v.date(cJoinDate);
        r.workType = v.text(cWorkType, last.workType);
        r.contractType = v.text(cContractType, last.contractType);
        r.idNumber = v.text(cIdNumber);
        r.gender = v.text(cGender, last.gender);
        r.birthDate = v.date(cBirthDate);
        r.address = v.text(cAddress);
        r.mobile = v.text(cMobile);
        r.emergencyContact = v.text(cEmergencyContact);
        r.emergencyPhone = v.text(cEmergencyPhone);
        r.leaveDate = v.date(cLeaveDate);
        r.leaveCategory = v.text(cLeaveCategory, last.leaveCategory);
        r.contractNo = v.text(cContractNo);
        r.contractEnd = v.date(cContractEnd);
        r.contractSubmitted = !v.isNull(cSubmitted);
        r.contractPassed = v.integer(cPassed) != 0;
        r.contractFlowEnded = !v.isNull(cFlowEnded);
        // Has to come before the move, which empties r. The callback must copy what it wants to
        // keep.
        fn(r);
        last = std::move(r);
    });
}

// Builds one SELECT per group of employees and joins them with UNION ALL. With Department rights
// the groups are posted staff in the user's branch and resigned staff of the user's own
// department; otherwise they are unposted, resigned and posted staff of the whole company.
std::vector<StaffListRow> SearchStaff(Database& db, const StaffSearch& search)
{
    // The escape clause must directly follow the LIKE pattern, so nothing may come between the
    // two.
    const QString condition = searchCondition(search.mode) + db.likeEscape();
    // Finds the text anywhere in the column: a search for 12 becomes %12%. EscapeLike handles the
    // typed value alone, so the outer percent signs remain wildcards.
    const QString pattern = u'%' + EscapeLike(search.value.trimmed()) + u'%';

    const QString head = QStringLiteral("SELECT ") + kPersonColumns;
    // One row per assignment that has not ended, so a person with two open posts appears twice.
    // UNION ALL matches columns by position, so the selects joined here must list post code, post
    // name and department name in the same order.
    const QString posted = head +
                           QStringLiteral(", C.岗位代号 AS 岗位编号, C.岗位名称, D.职能部门名称 FROM 员工档案 A "
                                          "INNER JOIN 岗位员工new B ON A.工号 = B.员工代号 "
                                          "INNER JOIN 岗位信息new C ON B.岗位代号 = C.岗位代号 "
                                          "INNER JOIN 职能部门new D ON C.职能部门代号 = D.职能部门编号") +
                           kContractJoin + QStringLiteral(" WHERE B.离岗日期 IS NULL");
    const QString resigned = head +
                             QStringLiteral(", '' AS 岗位编号, GW.岗位名称, GW.职能部门名称 FROM 员工档案 A INNER JOIN ") +
                             kLastMainPost + QStringLiteral(" GW ON GW.员工代号 = A.工号") + kContractJoin +
                             QStringLiteral(" WHERE A.岗位编号 IS NULL AND A.离职日期 IS NOT NULL");

    QStringList parts;
    SqlParams params;
    if (search.rights == BrowserRights::Department) {
        // An empty branch would produce an empty IN list, which standard SQL does not allow, so
        // this group is then left out.
        if (!search.userBranch.empty()) {
            parts << posted + QStringLiteral(" AND C.职能部门代号 IN (") + BoundList(search.userBranch.size()) +
                         u')' + condition;
            // Values follow the order of the placeholders in the text: the branch codes, the
            // pattern, then the department and the pattern again. Three codes make six values.
            for (const QString& code : search.userBranch)
                params << code;
            params << pattern;
        }
        parts << resigned + QStringLiteral(" AND GW.职能部门编号 = ?") + condition;
        params << search.userDept << pattern;
    } else {
        // Employees without a post are found from their record, once each.
        parts << head +
                     QStringLiteral(", '' AS 岗位编号, '未入岗' AS 岗位名称, '' AS 职能部门名称 FROM 员工档案 A") +
                     kContractJoin + QStringLiteral(" WHERE A.岗位编号 IS NULL AND A.离职日期 IS NULL") + condition;
        parts << resigned + condition;
        parts << posted + condition;
        // One pattern for each of the three selects; adding a select means adding its value here.
        params << pattern << pattern << pattern;
    }
    // The union has no ORDER BY, so the sequence of the rows is not guaranteed.
    return readRows(db, parts.join(QStringLiteral(" UNION ALL ")), params);
}

// Left joins keep a record that has no post or department. Several approved contracts give several
// rows, sorted by contract number.
std::vector<StaffListRow> LoadStaffRecordRows(Database& db, qint64 recordId)
{
    const QString sql = QStringLiteral("SELECT ") + kPersonColumns +
                        QStringLiteral(", A.岗位编号, P.岗位名称, D.职能部门名称 FROM 员工档案 A "
                                       "LEFT JOIN 岗位信息new P ON P.岗位代号 = A.岗位编号 "
                                       "LEFT JOIN 职能部门new D ON D.职能部门编号 = P.职能部门代号") +
                        kContractJoin + QStringLiteral(" WHERE A.ID = ? ORDER BY HT.合同编号");
    return readRows(db, sql, {recordId});
}

// With several approved contracts this takes the row that sorts first by contract number, which
// need not be the newest contract.
std::optional<StaffListRow> LoadStaffRecordRow(Database& db, qint64 recordId)
{
    std::vector<StaffListRow> rows = LoadStaffRecordRows(db, recordId);
    if (rows.empty())
        return std::nullopt;
    // front() refers to an element of the local vector, so the explicit move avoids copying the
    // row.
    return std::move(rows.front());
}

QString DepartmentOfPost(Database& db, const QString& postCode)
{
    return TextOf(db.scalar(QStringLiteral("SELECT 职能部门代号 FROM 岗位信息new WHERE 岗位代号 = ?"), {postCode}));
}

// Open means no end date at all: a post whose 终止日期 is still to come already counts as closed here.
QString PostCategoryNameOfOpenPost(Database& db, const QString& postCode)
{
    return TextOf(db.scalar(QStringLiteral("SELECT G.岗位类别名称 FROM 岗位信息new P "
                                           "INNER JOIN 岗位类别 G ON P.岗位类别代号 = G.岗位类别编号 "
                                           "WHERE P.岗位代号 = ? AND P.终止日期 IS NULL"),
                            {postCode}));
}

// Counts occupied posts joined to their staff record, so an employee entered on two posts adds
// two. Without deptCode the condition and its value are both left out.
QStringList StaffStatistics(Database& db, const std::optional<QString>& deptCode)
{
    const QString from = QStringLiteral(" FROM 岗位信息new P INNER JOIN 员工档案 A ON P.工号 = A.工号");
    const QString where = deptCode ? QStringLiteral(" WHERE P.职能部门代号 = ?") : QString();
    SqlParams params;
    // Both queries below contain the same condition with at most one placeholder, so they can
    // share these parameters.
    if (deptCode)
        params << *deptCode;

    QStringList lines;
    qint64 total = 0;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT A.性别, COUNT(A.工号) AS 数量") + from + where +
                                       QStringLiteral(" GROUP BY A.性别 ORDER BY A.性别"),
                                   params)) {
        lines << r.text(u"性别") + QStringLiteral("：") + QString::number(r.integer(u"数量"));
        total += r.integer(u"数量");
    }
    // Summed from the gender lines: 3 and 2 give 总人数：5. The empty text after it separates the two
    // blocks.
    lines << QStringLiteral("总人数：") + QString::number(total) << QString();
    // The inner join leaves out posts without a matching category, so these lines can add up to
    // less than the total above.
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT G.岗位类别名称, COUNT(A.工号) AS 数量") + from +
                                       QStringLiteral(" INNER JOIN 岗位类别 G ON P.岗位类别代号 = G.岗位类别编号") +
                                       where + QStringLiteral(" GROUP BY G.岗位类别名称 ORDER BY G.岗位类别名称"),
                                   params))
        lines << r.text(u"岗位类别名称") + QStringLiteral("：") + QString::number(r.integer(u"数量"));
    return lines;
}

// Both the department and its link to a superior must be valid on the day. An end at that day's
// midnight is already over, since the end must be later. The conditions on L also drop departments
// that have no link row.
std::vector<DepartmentListEntry> LoadDepartmentsValidOn(Database& db, const QDate& day)
{
    const QDateTime midnight = day.startOfDay();
    std::vector<DepartmentListEntry> out;
    db.forEach(QStringLiteral("SELECT D.职能部门名称, D.职能部门编号, L.上级部门编号 FROM 职能部门new D "
                              "LEFT OUTER JOIN 上级部门new L ON D.职能部门编号 = L.职能部门编号 "
                              "WHERE D.起始日期 <= ? AND (D.终止日期 IS NULL OR D.终止日期 > ?) "
                              "AND L.起始日期 <= ? AND (L.终止日期 IS NULL OR L.终止日期 > ?) "
                              "ORDER BY D.显示协调位置, D.职能部门编号"),
               {day, midnight, midnight, midnight}, [&](const SqlRow& r) {
                   out.push_back({r.text(u"职能部门编号"), r.text(u"职能部门名称"), r.text(u"上级部门编号")});
               });
    return out;
}

namespace {

// Takes the open departments with an open superior link. condition is pasted into the SQL after
// AND, so it must be fixed text with its values passed in values, in placeholder order.
std::vector<DepartmentLevelEntry> departmentLevel(Database& db, const QString& condition, const QVariantList& values)
{
    std::vector<DepartmentLevelEntry> out;
    db.forEach(QStringLiteral("SELECT A.职能部门ID, A.职能部门编号, A.职能部门名称 FROM 职能部门new A "
                              "INNER JOIN 上级部门new B ON A.职能部门编号 = B.职能部门编号 "
                              "WHERE A.终止日期 IS NULL AND B.终止日期 IS NULL AND ") +
                   condition + QStringLiteral(" ORDER BY A.序号, A.职能部门编号"),
               values, [&](const SqlRow& r) {
                   out.push_back({r.integer(u"职能部门ID"), r.text(u"职能部门编号"), r.text(u"职能部门名称")});
               });
    return out;
}

}  // namespace

// COALESCE makes links with a Null superior match the empty code. A null superiorCode is replaced
// because Qt binds a null string as SQL NULL, and a comparison with NULL matches no row.
std::vector<DepartmentLevelEntry> LoadDepartmentsUnder(Database& db, const QString& superiorCode)
{
    // The top level is the empty code, never Null.
    return departmentLevel(db, QStringLiteral("COALESCE(B.上级部门编号, '') = ?"),
                           {superiorCode.isNull() ? QStringLiteral("") : superiorCode});
}

// Returns the department itself in the entry form of LoadDepartmentsUnder, not its neighbours. The
// result is empty when the department or its superior link has an end date.
std::vector<DepartmentLevelEntry> LoadDepartmentLevelOf(Database& db, const QString& deptCode)
{
    return departmentLevel(db, QStringLiteral("A.职能部门编号 = ?"), {deptCode});
}
