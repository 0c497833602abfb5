// The in-box of a post and the review of one item: read only.
#include "approvals/HrApprovals.h"

#include "platform/Database.h"
#include "staff/record_catalogue.h"

#include <utility>

namespace HrApproval {

namespace {

// One row of a review: the text shown beside a value and the result-set column the value is read
// from. The field tables fill both pointers with string literals, so they stay valid for the whole
// run and nothing frees them.
struct FieldSource {
    const char16_t* label;
    const char16_t* column;  // nullptr: the column named as the label
};

// The hire review's rows. 拟入岗位 is the proposed post's name; 录用说明 is kept by no table, so it shows empty.
const std::vector<FieldSource>& hireFields()
{
    // Built on the first call and shared afterwards. The order here is the order of the rows in
    // both the review and HireFieldLabels. A column name that the query does not return raises no
    // error: valueText gives an empty text for it.
    static const std::vector<FieldSource> f = {
        {u"工号", nullptr}, {u"姓名", nullptr}, {u"英文名", nullptr}, {u"身份证号码", nullptr}, {u"出生日期", nullptr},
        {u"性别", nullptr}, {u"籍贯", nullptr}, {u"民族", nullptr}, {u"婚姻状况", nullptr}, {u"户籍地址", u"户口所在地"},
        {u"户口所在地街道", nullptr}, {u"户口所在地邮编", nullptr}, {u"居住地地址", u"家庭地址"},
        {u"居住所在地街道", nullptr}, {u"居住地邮编", u"邮政编码"}, {u"居住地电话", u"家庭电话"}, {u"手机号码", nullptr},
        {u"政治面貌", nullptr}, {u"文化程度", u"学历"}, {u"毕业院校", nullptr}, {u"专业", nullptr},
        {u"外语水平", u"语言能力"}, {u"职称", nullptr}, {u"技能等级", nullptr}, {u"参加工作日期", nullptr},
        {u"工种", nullptr}, {u"宗教信仰", nullptr}, {u"身高", nullptr}, {u"体重", nullptr}, {u"视力", nullptr},
        {u"血型", nullptr}, {u"入党日期", nullptr}, {u"社保卡号", nullptr}, {u"社保缴费基数", nullptr},
        {u"公积金账户", nullptr}, {u"公积金基数", nullptr}, {u"户口类型", nullptr}, {u"累计工龄", nullptr},
        {u"兵役", nullptr}, {u"军种", nullptr}, {u"残疾等级", nullptr}, {u"残疾证", nullptr}, {u"临时居住证", nullptr},
        {u"传染病", nullptr}, {u"健康证", nullptr}, {u"健康状况", nullptr}, {u"员工类别", nullptr}, {u"合同类型", nullptr},
        {u"拟入岗位", u"岗位名称"}, {u"入司日期", u"入职日期"}, {u"试用期截止日期", nullptr}, {u"转正日期", nullptr},
        {u"录用日期", nullptr}, {u"基本工资", u"岗位薪金"}, {u"入档日期", nullptr}, {u"档案保管起始日期", nullptr},
        {u"档案保管结束日期", nullptr}, {u"社保缴纳日期", nullptr}, {u"公积金缴纳日期", nullptr},
        {u"补充公积金缴纳日期", nullptr}, {u"退工日期", nullptr}, {u"社保转出日期", nullptr}, {u"公积金转出日期", nullptr},
        {u"补充公积金转出日期", nullptr}, {u"员工登记表", nullptr}, {u"面试评价表", nullptr}, {u"存档流水号", nullptr},
        {u"福利待遇", nullptr}, {u"工作小时制", nullptr}, {u"年休假天数", nullptr}, {u"试用期", nullptr},
        {u"入司培训", nullptr}, {u"政审", nullptr}, {u"劳动手册", nullptr}, {u"培训协议", nullptr}, {u"原单位", nullptr},
        {u"原单位职务职位", u"职务职位"}, {u"备注", nullptr}, {u"复转", nullptr}, {u"劳务代理公司", nullptr},
        {u"劳务代理公司开户银行", u"开户银行L"}, {u"劳务代理公司银行帐号", u"银行账号L"}, {u"录用说明", u""},
        {u"紧急联系人", nullptr}, {u"紧急联系电话", nullptr}, {u"原籍地址", u"户籍地址"},
    };
    return f;
}

// These columns are looked up in both the staged and the live row, so a name must exist in both
// tables. Missing from both, it compares as equal and its changes never appear; missing from one,
// any filled value on the other side appears as a change.
const std::vector<FieldSource>& changeFields()
{
    static const std::vector<FieldSource> f = {
        {u"工号", nullptr}, {u"姓名", nullptr}, {u"英文名", nullptr}, {u"身份证号码", nullptr}, {u"出生日期", nullptr},
        {u"性别", nullptr}, {u"籍贯", nullptr}, {u"民族", nullptr}, {u"婚姻状况", nullptr}, {u"户籍地址", u"户口所在地"},
        {u"户口所在地街道", nullptr}, {u"户口所在地邮编", nullptr}, {u"居住地地址", u"家庭地址"},
        {u"居住所在地街道", nullptr}, {u"居住地邮编", u"邮政编码"}, {u"居住地电话", u"家庭电话"}, {u"手机号码", nullptr},
        {u"政治面貌", nullptr}, {u"文化程度", u"学历"}, {u"毕业院校", nullptr}, {u"专业", nullptr}, {u"语言能力", nullptr},
        {u"职称", nullptr}, {u"技能等级", nullptr}, {u"参加工作日期", nullptr}, {u"工种", nullptr}, {u"宗教信仰", nullptr},
        {u"身高", nullptr}, {u"体重", nullptr}, {u"视力", nullptr}, {u"血型", nullptr}, {u"入党日期", nullptr},
        {u"社保卡号", nullptr}, {u"社保缴费基数", nullptr}, {u"公积金账户", nullptr}, {u"公积金基数", nullptr},
        {u"户口类型", nullptr}, {u"累计工龄", nullptr}, {u"兵役", nullptr}, {u"残疾人", nullptr}, {u"残疾等级", nullptr},
        {u"残疾证", nullptr}, {u"临时居住证", nullptr}, {u"传染病", nullptr}, {u"健康证", nullptr}, {u"健康状况", nullptr},
        {u"员工类别", nullptr}, {u"合同类型", nullptr}, {u"入司日期", u"入职日期"}, {u"试用期截止日期", nullptr},
        {u"转正日期", nullptr}, {u"录用日期", nullptr}, {u"基本工资", u"岗位薪金"}, {u"入档日期", nullptr},
        {u"档案保管起始日期", nullptr}, {u"档案保管结束日期", nullptr}, {u"社保缴纳日期", nullptr},
        {u"公积金缴纳日期", nullptr}, {u"补充公积金缴纳日期", nullptr}, {u"退工日期", nullptr}, {u"社保转出日期", nullptr},
        {u"公积金转出日期", nullptr}, {u"补充公积金转出日期", nullptr}, {u"员工登记表", nullptr}, {u"面试评价表", nullptr},
        {u"存档流水号", nullptr}, {u"福利待遇", nullptr}, {u"工作小时制", nullptr}, {u"年休假天数", nullptr},
        {u"试用期", nullptr}, {u"入司培训", nullptr}, {u"政审", nullptr}, {u"劳动手册", nullptr}, {u"培训协议", nullptr},
        {u"原单位", nullptr}, {u"原职务职位", u"职务职位"}, {u"备注", nullptr}, {u"劳务代理公司", nullptr},
        {u"开户银行L", nullptr}, {u"银行账号L", nullptr}, {u"划账金额", nullptr}, {u"公积金账户类型", nullptr},
        {u"社保账户类型", nullptr}, {u"紧急联系人", nullptr}, {u"紧急联系电话", nullptr}, {u"原籍地址", u"户籍地址"},
        {u"开户银行", nullptr}, {u"银行帐号", nullptr}, {u"军种", nullptr},
        // Staged by the department as well, so the approver sees them change.
        {u"证件名", nullptr}, {u"外籍", nullptr},
    };
    return f;
}

// The regularisation review; 转正日期 shows the date asked for, which the agreement makes 转正日期.
const std::vector<FieldSource>& regularisationFields()
{
    static const std::vector<FieldSource> f = {
        {u"工号", nullptr},        {u"姓名", nullptr},           {u"岗位名称", nullptr},     {u"入司日期", u"入职日期"},
        {u"试用期截止日期", nullptr}, {u"转正日期", u"拟转正日期"}, {u"试用情况", nullptr},
    };
    return f;
}

// Gives the column for a row: 姓名 has no column of its own and reads 姓名, while 文化程度 reads 学历.
// Labels and columns can cross: the row 户籍地址 reads 户口所在地, and the row 原籍地址 reads 户籍地址.
QString columnOf(const FieldSource& f)
{
    return QString::fromUtf16(f.column ? f.column : f.label);
}

// Needs no database row, so a page can set out its labels before an item is loaded. Labels and
// listFields walk the same table, which keeps their positions aligned.
QStringList labelsOf(const std::vector<FieldSource>& fields)
{
    QStringList l;
    for (const FieldSource& f : fields)
        l << QString::fromUtf16(f.label);
    return l;
}

// The test is on the column, not the label: the row 基本工资 counts as money because its column is
// 岗位薪金. A new amount column has to be added here to get number formatting in the reviews.
bool isMoney(const QString& column)
{
    return column == u"社保缴费基数" || column == u"公积金基数" || column == u"岗位薪金" || column == u"划账金额";
}

// Null is tested first, so DateOf is not called for it. The time of day is dropped: a 提交时间 in the
// afternoon shows as its date alone.
QString dateText(const QVariant& v)
{
    return v.isNull() ? QString() : DateOf(v).toString(QStringLiteral("yyyy-MM-dd"));
}

// A value as the review shows it: Null empty, dates yyyy-MM-dd, numbers in their plain form (money with
// two decimals in a change, so that 1200 and 1200.00 are no difference).
QString valueText(const SqlRow& row, const QString& column, bool moneyTwoDecimals)
{
    // This must come before the value is read, because the field tables may name a column that the
    // row does not carry.
    if (column.isEmpty() || !row.has(column))
        return {};
    const QVariant& v = row.value(column);
    // A column can be absent from the catalogue, so the pointer is tested before each use. Such a
    // column is then judged by its name as money or date, and otherwise shown as text.
    const StaffRecord::Column* c = StaffRecord::FindColumn(column);
    // A check box reads 是 or 否; an empty flag is an unticked box.
    if (c && (c->type == StaffRecord::ValueType::Flag || c->type == StaffRecord::ValueType::YesNo))
        return IntegerOf(v) != 0 ? QStringLiteral("是") : QStringLiteral("否");
    // An empty amount reads 0 (a page shows some of them so), so in a change it is no difference.
    if (isMoney(column) && moneyTwoDecimals)
        return QString::number(NumberOf(v), 'f', 2);
    // The null test stands after the flags and the amounts of a change on purpose: there a null
    // has a text of its own, 否 or 0.00. Moved up, a null flag against a stored 0 would show as a
    // change. In a plain listing a null amount ends here and stays empty.
    if (v.isNull())
        return {};
    // 拟转正日期 is named outright so that it is formatted as a date whatever the catalogue holds for
    // it.
    const bool date = (c && c->type == StaffRecord::ValueType::Date) || column == u"拟转正日期";
    if (date)
        return dateText(v);
    // Up to 15 significant digits without trailing zeros: 5200.50 shows as 5200.5 and 1200 as
    // 1200.
    if (isMoney(column))
        return QString::number(NumberOf(v), 'g', 15);
    return TextOf(v);
}

// Gives a row for each field even when its value is empty, so the result has the same length and
// order as the labels. The third member, the old value, stays empty because a plain listing has
// nothing to compare with.
std::vector<ReviewField> listFields(const SqlRow& row, const std::vector<FieldSource>& fields)
{
    std::vector<ReviewField> out;
    for (const FieldSource& f : fields)
        out.push_back({QString::fromUtf16(f.label), valueText(row, columnOf(f), false), QString()});
    return out;
}

// Reads the approval path of one item in step order, with S.ID settling equal step numbers. The
// inner join leaves out a step whose department code has no match in 职能部门new. The caller gets at
// least one step or an exception.
std::vector<ReviewStep> loadSteps(Database& db, ApprovalFlow flow, qint64 itemId, const QString& viewerName)
{
    std::vector<ReviewStep> steps;
    QString sql;
    // Each flow keeps its steps in its own table, and TempID is unique to an item only within that
    // flow. The column names are the same in all three statements because the one loop below reads
    // them.
    switch (flow) {
    case ApprovalFlow::Hire:
        sql = QStringLiteral("SELECT S.ID, S.序号, S.审批人, S.审批意见, S.审批日期, S.退回, S.退回原因, "
                             "D.职能部门名称 FROM 员工录用审批 S INNER JOIN 职能部门new D ON S.部门 = D.职能部门编号 "
                             "WHERE S.TempID = ? ORDER BY S.序号, S.ID");
        break;
    case ApprovalFlow::RecordChange:
        sql = QStringLiteral("SELECT S.ID, S.序号, S.审批人, S.审批意见, S.审批日期, S.退回, S.退回原因, "
                             "D.职能部门名称 FROM 员工档案信息修改审批 S INNER JOIN 职能部门new D ON S.部门 = D.职能部门编号 "
                             "WHERE S.TempID = ? ORDER BY S.序号, S.ID");
        break;
    case ApprovalFlow::Regularisation:
        sql = QStringLiteral("SELECT S.ID, S.序号, S.审批人, S.审批意见, S.审批日期, S.退回, S.退回原因, "
                             "D.职能部门名称 FROM 员工转正审批 S INNER JOIN 职能部门new D ON S.部门 = D.职能部门编号 "
                             "WHERE S.TempID = ? ORDER BY S.序号, S.ID");
        break;
    }
    for (const SqlRow& r : db.rows(sql, {itemId})) {
        ReviewStep s;
        s.id = r.integer(u"ID");
        s.stepNo = static_cast<int>(r.integer(u"序号"));
        // Only a null 审批人 is replaced by the viewer's name; a stored value is shown as it is.
        const QString approver = r.isNull(u"审批人") ? viewerName : r.text(u"审批人");
        s.text = r.text(u"职能部门名称") + u' ' + approver;
        s.opinion = r.text(u"审批意见") + r.text(u"退回原因");
        // The same condition as the inbox filter in LoadInbox: no date and not returned. A step
        // with no date but 退回 = 1 is closed. Change both together, or a listed item could open
        // with its step shown as closed.
        s.open = r.isNull(u"审批日期") && r.integer(u"退回") == 0;
        steps.push_back(s);
    }
    // An item without steps is refused here, so the three review loaders fail as a whole instead
    // of returning a review with no path.
    if (steps.empty())
        throw AppError(QStringLiteral("该审批事项没有审批环节记录！"));
    return steps;
}

}  // namespace

// The letters must stay distinct, since FlowOfLetter turns them back into flows by comparison. A
// value outside the enumeration gives an empty text.
QString FlowLetter(ApprovalFlow flow)
{
    switch (flow) {
    case ApprovalFlow::RecordChange: return QStringLiteral("X");
    case ApprovalFlow::Hire: return QStringLiteral("L");
    case ApprovalFlow::Regularisation: return QStringLiteral("Z");
    }
    return {};
}

// Searches only the flows in InboxFlows, so a flow missing from that list is not found even if it
// has a letter. The match is case-sensitive: "X" gives RecordChange, "x" gives nullopt.
std::optional<ApprovalFlow> FlowOfLetter(const QString& letter)
{
    for (ApprovalFlow f : InboxFlows())
        if (FlowLetter(f) == letter)
            return f;
    return std::nullopt;
}

// The order is fixed here once for all users of the list. A new flow must be added to it as well
// as to the switches, or FlowOfLetter will not recognise it.
const std::vector<ApprovalFlow>& InboxFlows()
{
    static const std::vector<ApprovalFlow> flows = {ApprovalFlow::RecordChange, ApprovalFlow::Hire,
                                                    ApprovalFlow::Regularisation};
    return flows;
}

// The count comes from the caller and is not read from the database: Hire with 3 gives 员工信息录用审批
// （3件）.
QString FlowNodeText(ApprovalFlow flow, int count)
{
    QString base;
    switch (flow) {
    case ApprovalFlow::RecordChange: base = QStringLiteral("员工档案信息修改审批"); break;
    case ApprovalFlow::Hire: base = QStringLiteral("员工信息录用审批"); break;
    case ApprovalFlow::Regularisation: base = QStringLiteral("员工转正审批"); break;
    }
    return base + QStringLiteral(" （%1件）").arg(count);
}

// Lists the open steps addressed to exactly this department and post. A step whose record is gone
// drops out through the inner join, while the left joins keep an item whose submitting department
// or submitter cannot be found.
std::vector<InboxItem> LoadInbox(Database& db, ApprovalFlow flow, const QString& deptCode, const QString& postCode,
                                 InboxOrder order)
{
    QString sql;
    switch (flow) {
    case ApprovalFlow::Regularisation:
        // Here TempID is the ID of the live record in 员工档案; in the other two flows it is the ID of
        // a staged row in 员工档案Temp.
        sql = QStringLiteral("SELECT S.ID, S.TempID, R.姓名, D.职能部门名称, '' AS 提交人 FROM 员工转正审批 S "
                             "INNER JOIN 员工档案 R ON S.TempID = R.ID "
                             "LEFT JOIN 职能部门new D ON R.提交部门 = D.职能部门编号 ");
        break;
    case ApprovalFlow::Hire:
        sql = QStringLiteral("SELECT S.ID, S.TempID, R.姓名, D.职能部门名称, U.姓名 AS 提交人 FROM 员工录用审批 S "
                             "INNER JOIN 员工档案Temp R ON S.TempID = R.ID "
                             "LEFT JOIN 职能部门new D ON R.提交部门 = D.职能部门编号 "
                             "LEFT JOIN 员工档案 U ON R.CzyDH = U.工号 ");
        break;
    case ApprovalFlow::RecordChange:
        sql = QStringLiteral("SELECT S.ID, S.TempID, R.姓名, D.职能部门名称, U.姓名 AS 提交人 FROM 员工档案信息修改审批 S "
                             "INNER JOIN 员工档案Temp R ON S.TempID = R.ID "
                             "LEFT JOIN 职能部门new D ON R.提交部门 = D.职能部门编号 "
                             "LEFT JOIN 员工档案 U ON R.CzyDH = U.工号 ");
        break;
    }
    // This tail is shared by the three statements, so each must keep the aliases S for the step
    // and R for the record. The filter looks at the step alone, not at 序号 or the item's other
    // steps.
    sql += QStringLiteral("WHERE S.部门 = ? AND S.岗位 = ? AND S.审批日期 IS NULL AND S.退回 = 0 ");
    // S.ID as the second key gives equal names or submission times a fixed order, so the list does
    // not shuffle between loads.
    sql += order == InboxOrder::BySubmission ? QStringLiteral("ORDER BY R.提交时间, S.ID") : QStringLiteral("ORDER BY R.姓名, S.ID");

    std::vector<InboxItem> items;
    for (const SqlRow& r : db.rows(sql, {deptCode, postCode})) {
        InboxItem item;
        item.stepId = r.integer(u"ID");
        // This is the ID to hand to LoadReview together with the same flow; stepId names the
        // single step that is waiting.
        item.itemId = r.integer(u"TempID");
        // Empty brackets would look like a lost value: without one the brackets are left out.
        const QString inBrackets = flow == ApprovalFlow::Regularisation ? QString() : r.text(u"提交人").trimmed();
        // With department 人事部, submitter 甲 and employee 乙 the entry reads 人事部[甲] 乙; without a
        // submitter it reads 人事部 乙.
        item.text = inBrackets.isEmpty() ? r.text(u"职能部门名称") + u' ' + r.text(u"姓名")
                                         : r.text(u"职能部门名称") + u'[' + inBrackets + QStringLiteral("] ") + r.text(u"姓名");
        items.push_back(item);
    }
    return items;
}

QStringList HireFieldLabels()
{
    return labelsOf(hireFields());
}

QStringList ChangeFieldLabels()
{
    return labelsOf(changeFields());
}

QStringList RegularisationFieldLabels()
{
    return labelsOf(regularisationFields());
}

// Reads a staged new hire, taking the post's name through a left join so that an unknown post code
// leaves the name empty and does not lose the item.
ItemReview LoadHireReview(Database& db, qint64 stagedId, const QString& viewerName)
{
    const std::optional<SqlRow> row = db.row(QStringLiteral("SELECT T.*, P.岗位名称 FROM 员工档案Temp T "
                                                            "LEFT JOIN 岗位信息new P ON T.岗位编号 = P.岗位代号 WHERE T.ID = ?"),
                                             {stagedId});
    // The inbox is a snapshot, so the row may have gone by the time the item is opened.
    if (!row)
        throw AppError(kItemLost);
    ItemReview r;
    r.dept = row->text(u"部门");  // a hire keeps the department's name
    r.name = row->text(u"姓名");
    r.submitted = dateText(row->value(u"提交时间"));
    r.entryDate = dateText(row->value(u"入职日期"));
    r.postCode = row->text(u"岗位编号");
    // The 工号 of a hire goes to provisionalNo and staffNo is left unset, whereas a change review
    // fills staffNo from the same column.
    r.provisionalNo = row->text(u"工号");
    r.fields = listFields(*row, hireFields());
    r.steps = loadSteps(db, ApprovalFlow::Hire, stagedId, viewerName);
    return r;
}

// Compares the staged row with the live record and returns only the fields that differ, so row
// positions do not match ChangeFieldLabels. In this flow 部门 holds a department code, and a code
// without a match makes the inner join return nothing, which is reported as a lost item.
ItemReview LoadChangeReview(Database& db, qint64 stagedId, const QString& viewerName)
{
    const std::optional<SqlRow> staged = db.row(QStringLiteral("SELECT T.*, D.职能部门名称 FROM 员工档案Temp T "
                                                               "INNER JOIN 职能部门new D ON T.部门 = D.职能部门编号 WHERE T.ID = ?"),
                                                {stagedId});
    if (!staged)
        throw AppError(kItemLost);
    // The staged row has no record ID to follow here; 工号 is the link to the live record. Its
    // absence gets its own error, apart from that of a lost item.
    const std::optional<SqlRow> live = db.row(QStringLiteral("SELECT * FROM 员工档案 WHERE 工号 = ?"), {staged->text(u"工号")});
    if (!live)
        throw AppError(kStaffRecordLost);
    ItemReview r;
    r.dept = staged->text(u"职能部门名称");
    r.name = staged->text(u"姓名");
    r.staffNo = staged->text(u"工号");
    r.submitted = dateText(staged->value(u"提交时间"));
    r.entryDate = dateText(staged->value(u"入职日期"));
    r.postCode = staged->text(u"岗位编号");
    for (const FieldSource& f : changeFields()) {
        const QString column = columnOf(f);
        // Both sides are formatted by the same rules and compared as text, so only differences the
        // approver could see count. Staged 1200 and live 1200.00 both become 1200.00 and are
        // skipped; 1250 against 1200 is listed. A null flag and a 0 both read 否.
        ReviewField field{QString::fromUtf16(f.label), valueText(*staged, column, true), valueText(*live, column, true)};
        if (field.newValue != field.oldValue)
            r.fields.push_back(field);
    }
    r.steps = loadSteps(db, ApprovalFlow::RecordChange, stagedId, viewerName);
    return r;
}

// Works on the live record, as nothing is staged in this flow. The department is reached through
// the post, not through the record's own 部门.
ItemReview LoadRegularisationReview(Database& db, qint64 recordId, const QString& viewerName)
{
    const std::optional<SqlRow> row =
        db.row(QStringLiteral("SELECT R.*, P.岗位名称, D.职能部门名称 FROM 员工档案 R "
                              "LEFT JOIN 岗位信息new P ON R.岗位编号 = P.岗位代号 "
                              "LEFT JOIN 职能部门new D ON P.职能部门代号 = D.职能部门编号 WHERE R.ID = ?"),
               {recordId});
    if (!row)
        throw AppError(kItemLost);
    ItemReview r;
    // Null when the record has no known post, or when the post's department code has no match.
    r.dept = row->isNull(u"职能部门名称") ? QStringLiteral("未入岗") : row->text(u"职能部门名称");
    r.name = row->text(u"姓名");
    r.submitted = dateText(row->value(u"提交时间"));
    r.entryDate = dateText(row->value(u"入职日期"));
    r.postCode = row->text(u"岗位编号");
    r.fields = listFields(*row, regularisationFields());
    r.steps = loadSteps(db, ApprovalFlow::Regularisation, recordId, viewerName);
    return r;
}

// The ID is meaningful only with its flow: a staged row for a hire or a change, a live record for
// a regularisation. The last case leaves the switch so that the function ends in a return.
ItemReview LoadReview(Database& db, ApprovalFlow flow, qint64 itemId, const QString& viewerName)
{
    switch (flow) {
    case ApprovalFlow::Hire: return LoadHireReview(db, itemId, viewerName);
    case ApprovalFlow::RecordChange: return LoadChangeReview(db, itemId, viewerName);
    case ApprovalFlow::Regularisation: break;
    }
    return LoadRegularisationReview(db, itemId, viewerName);
}

// Collects the four lists attached to a staged row. The cells are positional, so their order must
// agree with the columns that display them, and the row's own ID is the last cell in each. A list
// without rows stays empty and is no error.
StagedSubRecords LoadStagedSubRecords(Database& db, qint64 stagedId)
{
    StagedSubRecords s;
    // Joins the two texts as they are stored, with no date formatting; an empty end leaves the
    // dash standing.
    auto period = [](const SqlRow& r, QStringView from, QStringView to) {
        return r.text(from) + QStringLiteral(" - ") + r.text(to);
    };
    // The empty cell before the ID holds a column's place; without it the ID would move one
    // position forward.
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT * FROM 社会关系new_temp WHERE TempID = ? ORDER BY ID"), {stagedId}))
        s.relations.push_back({r.text(u"姓名"), r.text(u"关系"), r.text(u"职业"), r.text(u"工作单位"), r.text(u"家庭地址"),
                               r.text(u"联系电话"), QString(), r.text(u"ID")});
    // 脱产 shows 是 or nothing here, unlike the flags in valueText, which read 否 when unset.
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT * FROM 教育经历new_Temp WHERE TempID = ? ORDER BY ID"), {stagedId}))
        s.education.push_back({period(r, u"开始时间", u"结束时间"), r.text(u"毕业学校"), r.text(u"专业"), r.text(u"学历"),
                               r.text(u"学位"), r.text(u"证书名"), r.text(u"发证单位"),
                               r.integer(u"脱产") != 0 ? QStringLiteral("是") : QString(), r.text(u"ID")});
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT * FROM 工作经历new_Temp WHERE TempID = ? ORDER BY ID"), {stagedId}))
        s.workHistory.push_back({period(r, u"起始日期", u"终止日期"), r.text(u"公司名称"), r.text(u"职位描述"),
                                 r.text(u"离职原因"), r.text(u"证明人"), QString(), r.text(u"ID")});
    // The two licence dates go through dateText, so a null shows empty and the rest as yyyy-MM-dd,
    // unlike the periods above.
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT * FROM 操作证New_temp WHERE TempID = ? ORDER BY ID"), {stagedId}))
        s.licences.push_back({r.text(u"操作证"), dateText(r.value(u"审证日期")), dateText(r.value(u"有效期限")),
                              r.text(u"审证单位"), r.text(u"ID")});
    return s;
}

}  // namespace HrApproval
