// The column layouts of the staff browser's lists, defined once: the staff list (22 columns), the
// pending list of staged hires and record changes (29 columns), the probation list (17 columns) and the
// approval-step lists (7 columns); with the texts each cell shows.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class SqlRow;

// The staff list MSFlexGrid1.
namespace StaffCol {
inline constexpr int Number = 0;
inline constexpr int DeptName = 1;
inline constexpr int PostName = 2;
inline constexpr int StaffNo = 3;
inline constexpr int Name = 4;
inline constexpr int JoinDate = 5;
inline constexpr int WorkType = 6;
inline constexpr int Category = 7;
inline constexpr int ContractType = 8;
inline constexpr int Contract = 9;
inline constexpr int IdNumber = 10;
inline constexpr int Gender = 11;
inline constexpr int BirthDate = 12;
inline constexpr int Address = 13;
inline constexpr int Mobile = 14;
inline constexpr int EmergencyContact = 15;
inline constexpr int EmergencyPhone = 16;
inline constexpr int LeaveDate = 17;
inline constexpr int LeaveCategory = 18;
inline constexpr int PostCode = 19;     // hidden
inline constexpr int StaffNoKey = 20;   // hidden
inline constexpr int RecordId = 21;     // hidden
inline constexpr int Count = 22;
} // namespace StaffCol

inline const QString kStaffListFormat = QStringLiteral(
    "<序  |<部门名称|<岗位|<员工编号  |<员工姓名  |<入司日期  |<工种  |<员工类别  |<合同类型     |<合同信息  |"
    "<身份证号   |<性别  |<出生日期   |<家庭地址  |<联系电话(手机)  |<紧急联系人  |<紧急联系人电话  |<离职日期 |"
    "<离职类别 |||");

// One row of a staff list as the queries return it.
struct StaffListRow {
    qint64 id = 0;
    QString staffNo;
    QString formalNo;
    QString name;
    QString category;
    QString deptName;
    QVariant postCode;    // Null and empty differ: Null with no 离职日期 shows "未入岗"
    QString postName;
    QDate joinDate;
    QString workType;
    QString contractType;
    QString idNumber;
    QString gender;
    QDate birthDate;
    QString address;
    QString mobile;
    QString emergencyContact;
    QString emergencyPhone;
    QDate leaveDate;
    QString leaveCategory;
    // The approved contract joined to the row (empty number: none).
    QString contractNo;
    QDate contractEnd;
    bool contractSubmitted = false;
    bool contractPassed = false;
    bool contractFlowEnded = false;
};

StaffListRow StaffListRowFrom(const SqlRow& row);

// Reads the rows of one result: the columns are looked up by name once, on the first row.
class StaffListRowReader {
public:
    StaffListRow read(const SqlRow& row);

private:
    std::vector<int> columns_;
};

// The status text of column 9: contract number, a blank and the status; empty when there is nothing
// to show. today decides whether the contract is current.
QString ContractCellText(const StaffListRow& row, const QDate& today);
// The 22 cell texts of a row; column 0 holds number.
QStringList StaffListCells(const StaffListRow& row, int number, const QDate& today);
// The contract number and the status of a contract cell ("No. status").
QString ContractNoOfCell(const QString& cell);
QString ContractStatusOfCell(const QString& cell);

// Date texts of the lists.
QString ListDateText(const QDate& date);

// The two approval-state columns of a staged item or a regularisation.
struct ApprovalStateText {
    QString submission;  // "未提交" / "提交"
    QString result;      // "" / "审批中" / "退回修改" / "同意" / "不同意"
};
ApprovalStateText ApprovalState(const QVariant& submittedAt, const QVariant& decidedAt, const QVariant& returned,
                                const QVariant& agreed);
inline const QString kNotSubmitted = QStringLiteral("未提交");
inline const QString kSubmitted = QStringLiteral("提交");
inline const QString kInApproval = QStringLiteral("审批中");
inline const QString kReturned = QStringLiteral("退回修改");
inline const QString kAgreed = QStringLiteral("同意");
inline const QString kRefused = QStringLiteral("不同意");

// The pending list MSFlexGrid2.
namespace PendingCol {
inline constexpr int Number = 0;
inline constexpr int Type = 1;
inline constexpr int StaffNo = 2;
inline constexpr int Name = 3;
inline constexpr int Submission = 4;
inline constexpr int Result = 5;
inline constexpr int Salary = 24;
inline constexpr int PostCode = 25;
inline constexpr int DecidedAt = 26;
inline constexpr int Department = 27;  // hidden: 部门
inline constexpr int StagedId = 28;    // hidden: 员工档案Temp.ID
inline constexpr int Count = 29;
} // namespace PendingCol

inline const QString kPendingListFormat = QStringLiteral(
    "<序号|<类别    |<员工编号|<员工姓名|提交审批|审批结果|<身份证号   |<性别|<出生日期  |<民族 |<籍贯       |"
    "<居住地地址|<联系电话(手机)|<婚姻状况|<政治面貌|<文化程度|<技能等级|<职称  |<参加工作日期|<入司日期|试用期截止日期|"
    "<员工类别|工作种类|<合同类型|>基本工资|<岗位编号|<审批日期||");

inline const QString kHireType = QStringLiteral("员工录用");
inline const QString kRecordChangeType = QStringLiteral("档案信息修改");

// The 29 cell texts of a staged row of 员工档案Temp (all columns selected); column 0 holds number.
QStringList PendingListCells(const SqlRow& staged, int number);
// "0.00", halves away from zero.
QString MoneyText(double value);

// The probation list MSFlexGrid5.
namespace ProbationCol {
inline constexpr int Number = 0;
inline constexpr int Tick = 1;
inline constexpr int DeptName = 2;
inline constexpr int StaffNo = 3;
inline constexpr int Name = 4;
inline constexpr int ProbationEnd = 5;
inline constexpr int Submission = 6;
inline constexpr int Result = 7;
inline constexpr int Evaluation = 13;
inline constexpr int DecidedAt = 14;
inline constexpr int PostCode = 15;
inline constexpr int RecordId = 16;  // hidden
inline constexpr int Count = 17;
} // namespace ProbationCol

inline const QString kProbationListFormat = QStringLiteral(
    "<序  |^选择|<所属部门    |<员工编号  |<员工姓名  |<试用截止日期|<提交审批|<审批结果|<身份证号          |<性别|"
    "<出生日期  |<入司日期  |<合同类型  |<试用情况        |<审批日期  |<岗位编号|");

// The step lists MSFlexGrid3 and MSFlexGrid4.
namespace StepCol {
inline constexpr int Number = 0;
inline constexpr int Department = 1;
inline constexpr int Approver = 2;
inline constexpr int DecidedAt = 3;
inline constexpr int Opinion = 4;
inline constexpr int Result = 5;
inline constexpr int StepId = 6;  // hidden
inline constexpr int Count = 7;
} // namespace StepCol

inline const QString kStepListFormat =
    QStringLiteral("<序  |<部门        |<审核人    |<审核日期  |<审核意见（退回原因）                |<审核结果        |");

// One approval step as the lists show it.
struct StepListRow {
    qint64 id = 0;
    int stepNo = 0;
    QString deptName;
    QString approver;   // 审批人, else the post's current holder
    QDate decidedAt;
    QString opinion;    // 审批意见 directly followed by 退回原因
    QString result;     // "同意", "不同意", "退回修改后再审批" or ""
    bool returned = false;
};

// The fields compared between a staged record change and the live record: the name shown and the
// column read, in the order shown.
struct ComparedField {
    enum class Kind { Text, Flag, Money, Date };
    const char* label;
    const char* column;
    Kind kind;
};
const std::vector<ComparedField>& ComparedFields();
QString ComparedFieldText(const ComparedField& field, const QVariant& value);
