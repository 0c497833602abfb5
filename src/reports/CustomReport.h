// The custom list report: its own catalogue of 70 names over posts, holdings, staff records and current
// approved contracts, a listing of a scheme's columns within the user's scope, and typed conditions that
// narrow it. Nothing a scheme stores or a user types becomes statement text.
#pragma once

#include "reports/ReportScope.h"
#include "reports/StaffQuery.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

class Database;

struct ReportColumn {
    QString name;
    QString expr;  // over 岗位信息new P, 职能部门new D, 岗位类别 C, 岗位员工new H, 员工档案 E, contracts K
    FieldType type = FieldType::Text;
};

const QStringList& ReportCatalogueNames();
const ReportColumn* FindReportColumn(const QString& name);

struct ReportCondition {
    QString field;
    QueryOp op = QueryOp::Equal;
    QVariant value;  // bound as it is; 包含 holds the LIKE pattern
};
// 是 and 否 are 1 and 0 on yes/no columns; numbers and dates are parsed strictly. Throws AppError with
// the user's message.
ReportCondition MakeReportCondition(const QString& field, QueryOp op, const QString& text);

struct ReportRequest {
    QStringList columns;  // catalogue names; others are skipped
    bool mainPostsOnly = false;
    bool currentPostsOnly = false;
    bool byDepartment = false;  // ordered by department code and staff number
    std::vector<ReportCondition> conditions;
    ReportScope scope;
};

struct ReportListing {
    QStringList headers;          // the listed names
    QStringList skipped;          // stored names the catalogue lacks
    std::vector<QStringList> rows;  // texts, the staff number last
};

// The names of `columns` the catalogue holds, and those it lacks.
std::pair<QStringList, QStringList> SplitKnownColumns(const QStringList& columns);
// Throws AppError when no listed column is left.
ReportListing RunCustomReport(Database& db, const ReportRequest& request);

// 条件 as stored: " 名 条件" pieces of the chosen rows joined by " AND " (the first without "AND").
QString ReportConditionText(const std::vector<std::pair<QString, QString>>& conditions);
// Back into (name, condition) pairs; a piece that does not begin with a catalogue name stays with the
// piece before it.
std::vector<std::pair<QString, QString>> ParseReportConditionText(const QString& text);
