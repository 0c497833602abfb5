// The staff query: one fixed catalogue of the names its lists, grids and stored schemes may use, each with
// its SQL expression and type; typed conditions and sort keys over it; and the run, one statement whose
// text is made only of catalogue expressions, fixed fragments and ? markers.
#pragma once

#include "reports/ReportScope.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class Database;

enum class FieldType {
    Text,
    Number,
    Date,
    YesNo,
    Age,      // completed years since 出生日期
    Service,  // completed months since 入职日期
};

struct QueryField {
    QString name;  // the name users see and schemes store
    QString expr;  // over 员工档案 E, 岗位信息new P, 职能部门new D, 岗位类别 C
    FieldType type = FieldType::Text;
};

// Every name of the staff query, or nullptr.
const QueryField* FindQueryField(const QString& name);
// The column catalogue the schemes choose from, in its order.
const QStringList& QueryCatalogueNames();
// The builder lists: text or list fields, date fields, yes/no fields, sort fields.
const QStringList& TextConditionFields();
const QStringList& DateConditionFields();
const QStringList& YesNoConditionFields();
const QStringList& SortFields();
inline const QString kDepartmentField = QStringLiteral("部门名称");

// The default layout: 序号, then 87 columns.
struct LayoutColumn {
    QString header;
    QString field;
};
const std::vector<LayoutColumn>& DefaultLayout();
// Its format string ("<序号|<部门名称 ...").
QString DefaultLayoutFormat();

enum class QueryOp { Equal, Greater, Less, GreaterOrEqual, LessOrEqual, NotEqual, Contains };
// 等于 … 包含, in list order.
const QStringList& QueryOpNames();
// -1 for a text that is no operator.
int QueryOpIndex(const QString& name);

// One condition: a catalogue field, an operator and its values (several: an IN list). A department
// condition holds department codes.
struct QueryCondition {
    QString field;
    QueryOp op = QueryOp::Equal;
    QStringList values;
    QString caption;  // what the chip shows
};

struct SortKey {
    QString field;
    bool descending = false;
    QString caption;
};

// The values of a typed or picked value text: split at commas when it holds one (each part trimmed, one
// pair of enclosing apostrophes dropped) under 等于 and 包含, else the one trimmed value (under 等于 and
// 包含 also without a pair of enclosing apostrophes).
QStringList SplitConditionValues(const QString& text, QueryOp op);
// A text or list condition; throws AppError with the user's message for a value the field's type
// cannot take (a number, a whole number of years or months).
QueryCondition MakeValueCondition(const QString& field, QueryOp op, const QString& text);
// A department condition over the picked codes, shown with their names.
QueryCondition MakeDepartmentCondition(const QStringList& codes, const QStringList& names);
// A date condition; throws AppError("请输入正确的日期格式！") for a text that is no date.
QueryCondition MakeDateCondition(const QString& field, QueryOp op, const QString& text);
QueryCondition MakeYesNoCondition(const QString& field, bool yes);
// Throws AppError for a field outside the sort list.
SortKey MakeSortKey(const QString& field, bool descending);

struct SqlPart {
    QString sql;
    QVariantList params;
};
// " AND …" for one condition, bound; 年龄 and 司龄 become ranges of their dates at `today`.
SqlPart ConditionSql(Database& db, const QueryCondition& c, const QDate& today);
// "expr ASC" / "expr DESC" (年龄 and 司龄 sort by their dates the other way).
QString SortSql(const SortKey& key);

// The columns of a run: the default layout when `columns` is empty.
struct QueryLayout {
    QStringList columns;   // catalogue names
    QStringList payItems;  // pay-item names, summed per employee and card
};

struct QueryRequest {
    std::vector<QueryCondition> conditions;
    std::vector<SortKey> sorts;
    bool leavers = false;
    QueryLayout layout;
    ReportScope scope;
    QDate today;
};

struct QueryResult {
    QStringList headers;           // without 序号
    std::vector<FieldType> types;  // per header; pay items are numbers
    std::vector<QStringList> rows; // display texts
};

// Refuses a request without conditions ("请选择筛选条件!") or without a department condition
// ("请选择部门或管理项目!"), in that order.
void CheckQueryRequest(const QueryRequest& request);
// The statement of the request (after the checks).
SqlPart QueryStatement(Database& db, const QueryRequest& request);
QueryResult RunStaffQuery(Database& db, const QueryRequest& request);
// Runs the request handing each row's display texts to `row` as it is read, with no list of rows in
// between (the result's rows stay empty); the grid of the query screen is filled this way.
using StaffQueryRowSink = std::function<void(const std::vector<QString>&)>;
QueryResult StreamStaffQuery(Database& db, const QueryRequest& request, const StaffQueryRowSink& row);
// A stored value as the query grid shows it.
QString QueryCellText(const QVariant& value, FieldType type, const QDate& today);

