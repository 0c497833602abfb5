// The parts of the record screen frm员工信息编辑 kept here: the five sub-record tabs (pages 1 to 4 and 6
// of SSTab1) and the photo buttons of its photo frame.
#pragma once

#include "staff/screens/SubRecordTab.h"

#include <vector>

// The five tabs, in page order: relations (1), education (2), work history (3), certificates (4),
// rewards and punishments (6).
struct RecordTabPage {
    int page = 0;
    SubRecordTabSetup setup;
};
std::vector<RecordTabPage> RecordTabPages();

// The lists the record screen shares with the hire screen, with the same grid, buttons and controls.
enum class RecordList { Relations, Education, WorkHistory, Certificates };
using RecordListRows = std::function<std::vector<QStringList>(Database&, const QVariant& owner)>;
// A list's setup with its grid and its 新增 / 确定 / 删除 named, on the table and rows given.
SubRecordTabSetup RecordListSetup(RecordList list, const SubRecords::Table& table, const QString& format, int idColumn,
                                  RecordListRows rows);
// Refuses a certificate without its name (操作证), with the message given.
std::function<std::optional<SubRecordRefusal>(const SubRecordTab&)> CertificateNameCheck(const QString& message);

// An entry field of a list and its variations.
SubRecordField TabField(const char* column, const char* control, const char* caption, int gridColumn, int line);
SubRecordField KeptBy(SubRecordField field, bool add, bool remove);  // kept by 新增 / 删除
SubRecordField OfKind(SubRecordField field, SubRecordField::Kind kind);
SubRecordField PeriodPart(SubRecordField field, SubRecordField::Period part);
// The work history's fields; 新增 and 删除 leave a kept period.
std::vector<SubRecordField> WorkHistoryFields(bool periodKept);
std::vector<SubRecordField> CertificateFields();

// Adds the tabs and the photo buttons to every record screen created afterwards; once only.
void RegisterSubRecordParts();
