/*
 * Turns database rows into the texts that the staff browser's grids show. A staff row goes through
 * StaffListRowReader into a StaffListRow, and StaffListCells then makes its cells, with
 * ContractCellText composing the contract cell that ContractNoOfCell and ContractStatusOfCell take
 * apart again. Pending rows skip the struct: PendingListCells reads the staged row by column name
 * and gets its two state texts from ApprovalState. ComparedFields and ComparedFieldText supply the
 * field table and the texts for comparing a staged change with the live record. Cell order here
 * has to match the column constants and format strings in the header.
 */
#include "staff/browser_layouts.h"

#include "staff/record_checks.h"

#include "platform/Database.h"
#include "platform/TypedText.h"

namespace {

// Works on its own copy, so the row's text keeps its breaks. Only the pair CR LF is removed; a
// lone CR or LF stays.
QString withoutLineBreaks(QString text)
{
    return text.remove(QStringLiteral("\r\n"));
}

} // namespace

QString ListDateText(const QDate& date)
{
    return StaffRecord::DateText(date);
}

QString MoneyText(double value)
{
    return FixedText(value, 2);
}

namespace {

// The columns a staff-list row is read from, in the order StaffListRowReader keeps their positions.
enum Field {
    // Each value indexes both kFieldNames and the reader's columns_, so a new field goes before
    // fFieldCount and at the same place in kFieldNames.
    fId, fStaffNo, fFormalNo, fName, fCategory, fDeptName, fPostCode, fPostName, fJoinDate, fWorkType, fContractType,
    fIdNumber, fGender, fBirthDate, fAddress, fMobile, fEmergencyContact, fEmergencyPhone, fLeaveDate, fLeaveCategory,
    fContractNo, fContractEnd, fSubmitted, fPassed, fFlowEnded, fFieldCount
};
// Same order as Field. A name too many fails to compile, but a missing one leaves a null pointer
// at the end, and two swapped names compile and fill the wrong members.
const char16_t* const kFieldNames[fFieldCount] = {
    u"ID", u"工号", u"正式工号", u"姓名", u"员工类别", u"职能部门名称", u"岗位编号", u"岗位名称", u"入职日期", u"工种",
    u"合同类型", u"身份证号码", u"性别", u"出生日期", u"家庭地址", u"手机号码", u"紧急联系人", u"紧急联系电话", u"离职日期",
    u"离职类别", u"合同编号", u"合同终止日期", u"提交日期", u"通过", u"流转结束日期"};

} // namespace

// Looks up the columns again on each call; for a whole result keep one StaffListRowReader instead.
StaffListRow StaffListRowFrom(const SqlRow& row)
{
    return StaffListRowReader().read(row);
}

// The positions found on the first row are reused for later ones, so a reader must not be carried
// over to a query with other columns.
StaffListRow StaffListRowReader::read(const SqlRow& row)
{
    if (columns_.empty()) {
        for (const char16_t* name : kFieldNames) {
            // The test below compares pointers, not texts, which works because name is taken from
            // kFieldNames itself.
            const int i = row.indexOf(QStringView(name));
            // Only the formal number may be missing from a result.
            if (i < 0 && name != kFieldNames[fFormalNo])
                row.value(QStringView(name));  // reports the missing column
            columns_.push_back(i);
        }
    }
    // A position of -1 gives a null value, so a result without 正式工号 reads like one where it is
    // Null.
    const auto v = [&](Field f) -> QVariant {
        const int i = columns_[static_cast<size_t>(f)];
        return i < 0 ? QVariant() : row.value(i);
    };
    StaffListRow r;
    r.id = IntegerOf(v(fId));
    r.staffNo = TextOf(v(fStaffNo));
    r.formalNo = TextOf(v(fFormalNo));
    r.name = TextOf(v(fName));
    r.category = TextOf(v(fCategory));
    r.deptName = TextOf(v(fDeptName));
    r.postCode = v(fPostCode);
    r.postName = TextOf(v(fPostName));
    r.joinDate = DateOf(v(fJoinDate));
    r.workType = TextOf(v(fWorkType));
    r.contractType = TextOf(v(fContractType));
    r.idNumber = TextOf(v(fIdNumber));
    r.gender = TextOf(v(fGender));
    r.birthDate = DateOf(v(fBirthDate));
    r.address = TextOf(v(fAddress));
    r.mobile = TextOf(v(fMobile));
    r.emergencyContact = TextOf(v(fEmergencyContact));
    r.emergencyPhone = TextOf(v(fEmergencyPhone));
    r.leaveDate = DateOf(v(fLeaveDate));
    r.leaveCategory = TextOf(v(fLeaveCategory));
    r.contractNo = TextOf(v(fContractNo));
    r.contractEnd = DateOf(v(fContractEnd));
    // For submission and end of flow only the presence of a date is kept; the dates themselves are
    // dropped.
    r.contractSubmitted = !v(fSubmitted).isNull();
    r.contractPassed = IntegerOf(v(fPassed)) != 0;
    r.contractFlowEnded = !v(fFlowEnded).isNull();
    return r;
}

// The tests run from the most specific case down, and their order matters. A number or end date
// that is missing gives an empty cell before the flags are looked at.
QString ContractCellText(const StaffListRow& row, const QDate& today)
{
    const QString no = withoutLineBreaks(row.contractNo);
    if (no.isEmpty() || !row.contractEnd.isValid())
        return {};
    const QString end = ListDateText(row.contractEnd);
    // The end date itself no longer counts as current: a passed, submitted contract ending today
    // reads 已到期.
    const bool current = row.contractEnd > today;
    if (row.contractPassed && row.contractSubmitted && current) {
        // With current true this is at least 1. A contract ending in 30 days reads 即将到期, one
        // ending in 31 days 履行中.
        const qint64 days = today.daysTo(row.contractEnd);
        return no + u' ' + (days <= 30 ? QStringLiteral("即将到期[") : QStringLiteral("履行中[")) + end + u']';
    }
    // Current contracts that were submitted and passed have returned above, so what matches here
    // has not passed.
    if (row.contractSubmitted && current && !row.contractFlowEnded)
        return no + QStringLiteral(" 审批中");
    // With both flags set, only an end date of today or earlier can get this far.
    if (row.contractSubmitted && row.contractPassed)
        return no + QStringLiteral(" 已到期[") + end + u']';
    return no + QStringLiteral(" 未提交");
}

QStringList StaffListCells(const StaffListRow& row, int number, const QDate& today)
{
    QStringList cells;
    cells.reserve(StaffCol::Count);
    // Needs a real Null: an empty post code counts as posted and shows deptName.
    // LoadStaffRecordRows passes on the record's own post code, which may be Null.
    const bool unposted = row.postCode.isNull() && !row.leaveDate.isValid();
    // Written in StaffCol order, 22 texts from 0 to 21. The staff number appears twice on purpose
    // of the layout, at StaffNo and in the hidden StaffNoKey, and the record ID comes last.
    cells << QString::number(number)
          << (unposted ? QStringLiteral("未入岗") : row.deptName)
          << (row.leaveDate.isValid() ? withoutLineBreaks(row.postName) : row.postName)
          << row.staffNo << row.name << ListDateText(row.joinDate) << row.workType << row.category << row.contractType
          << ContractCellText(row, today) << row.idNumber << row.gender << ListDateText(row.birthDate) << row.address
          << row.mobile << row.emergencyContact << row.emergencyPhone << ListDateText(row.leaveDate)
          << row.leaveCategory << TextOf(row.postCode) << row.staffNo << QString::number(row.id);
    return cells;
}

QString ContractNoOfCell(const QString& cell)
{
    return CodeBeforeBlank(cell);
}

// Splits at the first blank, so "A1 审批中" gives "审批中" and a cell without a blank gives an empty
// status. It relies on the contract number holding no blank.
QString ContractStatusOfCell(const QString& cell)
{
    const qsizetype blank = cell.indexOf(u' ');
    return blank < 0 ? QString() : cell.mid(blank + 1);
}

// The submission date is checked first, then the decision date. returned counts only while the
// item is undecided and agreed only once it is decided: submitted, undecided and returned = 1
// gives 提交 and 退回修改.
ApprovalStateText ApprovalState(const QVariant& submittedAt, const QVariant& decidedAt, const QVariant& returned,
                                const QVariant& agreed)
{
    if (submittedAt.isNull())
        return {kNotSubmitted, {}};
    if (decidedAt.isNull())
        return {kSubmitted, IntegerOf(returned) != 0 ? kReturned : kInApproval};
    return {kSubmitted, IntegerOf(agreed) != 0 ? kAgreed : kRefused};
}

QStringList PendingListCells(const SqlRow& s, int number)
{
    const ApprovalStateText state =
        ApprovalState(s.value(u"提交时间"), s.value(u"审批日期"), s.value(u"退回管理处"), s.value(u"审批结果"));
    QStringList cells;
    cells.reserve(PendingCol::Count);
    // Written in PendingCol order, 29 texts from 0 to 28. A Null salary shows "0" while a stored
    // zero shows "0.00", so the two can be told apart in the grid.
    cells << QString::number(number) << s.text(u"类型") << s.text(u"工号") << s.text(u"姓名") << state.submission
          << state.result << s.text(u"身份证号码") << s.text(u"性别") << ListDateText(s.date(u"出生日期"))
          << s.text(u"民族") << s.text(u"籍贯") << s.text(u"家庭地址") << s.text(u"手机号码") << s.text(u"婚姻状况")
          << s.text(u"政治面貌") << s.text(u"学历") << s.text(u"技能等级") << s.text(u"职称")
          << ListDateText(s.date(u"参加工作日期")) << ListDateText(s.date(u"入职日期"))
          << ListDateText(s.date(u"试用期截止日期")) << s.text(u"员工类别") << s.text(u"工种") << s.text(u"合同类型")
          << (s.isNull(u"岗位薪金") ? QStringLiteral("0") : MoneyText(s.number(u"岗位薪金"))) << s.text(u"岗位编号")
          << ListDateText(s.date(u"审批日期")) << s.text(u"部门") << QString::number(s.integer(u"ID"));
    return cells;
}

const std::vector<ComparedField>& ComparedFields()
{
    using K = ComparedField::Kind;
    // Label first, column second, and they can differ in a misleading way: the label 户籍地址 reads
    // column 户口所在地, while column 户籍地址 is shown as 原籍地址. Check the second entry before changing a
    // query. The table is built once, on the first call.
    static const std::vector<ComparedField> fields = {
        {"工号", "工号", K::Text}, {"姓名", "姓名", K::Text}, {"英文名", "英文名", K::Text},
        {"身份证号码", "身份证号码", K::Text}, {"出生日期", "出生日期", K::Date}, {"性别", "性别", K::Text},
        {"籍贯", "籍贯", K::Text}, {"民族", "民族", K::Text}, {"婚姻状况", "婚姻状况", K::Text},
        {"户籍地址", "户口所在地", K::Text}, {"户口所在地街道", "户口所在地街道", K::Text},
        {"户口所在地邮编", "户口所在地邮编", K::Text}, {"居住地地址", "家庭地址", K::Text},
        {"居住所在地街道", "居住所在地街道", K::Text}, {"居住地邮编", "邮政编码", K::Text},
        {"居住地电话", "家庭电话", K::Text}, {"手机号码", "手机号码", K::Text}, {"政治面貌", "政治面貌", K::Text},
        {"文化程度", "学历", K::Text}, {"毕业院校", "毕业院校", K::Text}, {"专业", "专业", K::Text},
        {"语言能力", "语言能力", K::Text}, {"职称", "职称", K::Text}, {"技能等级", "技能等级", K::Text},
        {"参加工作日期", "参加工作日期", K::Date}, {"工种", "工种", K::Text}, {"宗教信仰", "宗教信仰", K::Text},
        {"身高", "身高", K::Text}, {"体重", "体重", K::Text}, {"视力", "视力", K::Text}, {"血型", "血型", K::Text},
        {"入党日期", "入党日期", K::Date}, {"社保卡号", "社保卡号", K::Text}, {"社保缴费基数", "社保缴费基数", K::Money},
        {"公积金账户", "公积金账户", K::Text}, {"公积金基数", "公积金基数", K::Money}, {"户口类型", "户口类型", K::Text},
        {"累计工龄", "累计工龄", K::Text}, {"兵役", "兵役", K::Flag}, {"残疾人", "残疾人", K::Flag},
        {"残疾等级", "残疾等级", K::Text}, {"残疾证", "残疾证", K::Text}, {"临时居住证", "临时居住证", K::Text},
        {"传染病", "传染病", K::Text}, {"健康证", "健康证", K::Text}, {"健康状况", "健康状况", K::Text},
        {"员工类别", "员工类别", K::Text}, {"合同类型", "合同类型", K::Text}, {"入司日期", "入职日期", K::Date},
        {"试用期截止日期", "试用期截止日期", K::Date}, {"转正日期", "转正日期", K::Date}, {"录用日期", "录用日期", K::Date},
        {"基本工资", "岗位薪金", K::Money}, {"入档日期", "入档日期", K::Date},
        {"档案保管起始日期", "档案保管起始日期", K::Date}, {"档案保管结束日期", "档案保管结束日期", K::Date},
        {"社保缴纳日期", "社保缴纳日期", K::Date}, {"公积金缴纳日期", "公积金缴纳日期", K::Date},
        {"补充公积金缴纳日期", "补充公积金缴纳日期", K::Date}, {"退工日期", "退工日期", K::Date},
        {"社保转出日期", "社保转出日期", K::Date}, {"公积金转出日期", "公积金转出日期", K::Date},
        {"补充公积金转出日期", "补充公积金转出日期", K::Date}, {"员工登记表", "员工登记表", K::Text},
        {"面试评价表", "面试评价表", K::Text}, {"存档流水号", "存档流水号", K::Text}, {"福利待遇", "福利待遇", K::Text},
        {"工作小时制", "工作小时制", K::Text}, {"年休假天数", "年休假天数", K::Text}, {"试用期", "试用期", K::Flag},
        {"入司培训", "入司培训", K::Flag}, {"政审", "政审", K::Flag}, {"劳动手册", "劳动手册", K::Flag},
        {"培训协议", "培训协议", K::Flag}, {"原单位", "原单位", K::Text}, {"原职务职位", "职务职位", K::Text},
        {"备注", "备注", K::Text}, {"劳务代理公司", "劳务代理公司", K::Text}, {"开户银行L", "开户银行L", K::Text},
        {"银行账号L", "银行账号L", K::Text}, {"划账金额", "划账金额", K::Money},
        {"公积金账户类型", "公积金账户类型", K::Text}, {"社保账户类型", "社保账户类型", K::Text},
        {"紧急联系人", "紧急联系人", K::Text}, {"紧急联系电话", "紧急联系电话", K::Text},
        {"原籍地址", "户籍地址", K::Text}, {"开户银行", "开户银行", K::Text}, {"银行帐号", "银行帐号", K::Text},
        {"军种", "军种", K::Text},
    };
    return fields;
}

// Null gives an empty text for each kind, so an unset flag differs from 否 and an unset amount
// differs from "0.00".
QString ComparedFieldText(const ComparedField& field, const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (field.kind) {
    case ComparedField::Kind::Flag: return IntegerOf(value) != 0 ? QStringLiteral("是") : QStringLiteral("否");
    // Two amounts that agree to two decimals give the same text, for example 1200.001 and
    // 1200.004.
    case ComparedField::Kind::Money: return MoneyText(NumberOf(value));
    case ComparedField::Kind::Date: return ListDateText(DateOf(value));
    case ComparedField::Kind::Text: break;
    }
    return TextOf(value);
}
