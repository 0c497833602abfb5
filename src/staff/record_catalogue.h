// The one catalogue of the staff record 员工档案: for every column the record screens show or write, its
// type, the control that shows it, its caption, its lookup list, and how the three saves store it.
// The record editor, the read-only view, the staged copy in 员工档案Temp (same column names), and the
// approval and hire screens all read this table instead of keeping lists of their own.
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

class SqlRow;

namespace StaffRecord {

// The kind of value a column holds.
enum class ValueType {
    Text,
    Date,     // typed as a date, stored as a date
    Number,   // typed as a decimal number
    Flag,     // check box state 0, 1 or 2
    YesNo,    // 1 when the box is checked, else 0
    Sex,      // "男" or "女"
};

// How the record page shows the column.
enum class Widget {
    TextBox,
    LookupList,    // items of a lookup kind (编辑列表信息) or the category names; pick only
    TypedList,     // a lookup list that also takes typed text
    FixedList,     // the form's own items (婚姻状况)
    PostList,      // posts of the department; the item carries the post code
    CheckBox,
    SexOptions,    // optMan / optWomen
    DocumentType,  // Text36, chosen from List1
};

// How a save turns what the page shows into the stored value.
enum class SaveRule {
    NotWritten,
    AsTyped,           // the text as typed; empty stores Null (dates and numbers: parsed, empty is Null)
    Trimmed,           // without leading and trailing blanks; Null when nothing is left
    TrimmedNeverNull,  // without leading and trailing blanks; the empty text when nothing is left
    AsTypedNeverNull,  // the text as typed; the empty text stays the empty text
    NoBlanks,          // every blank removed; Null when nothing is left
    ZeroWhenEmpty,     // numbers: empty stores 0
    CheckState,        // the box's state 0, 1 or 2
    YesNo,             // 1 when checked, 0 otherwise
    Sex,               // "男" / "女"; Null when neither option is chosen
    LoadedKey,         // the key of the loaded record, never what the box now shows
};

// The three saves of the record screen, and the hire entry screen's save of a staged hire.
enum class SaveKind {
    New,     // 人事新增: a new row of 员工档案
    Edit,    // 人事修改: the loaded row, in place
    Staged,  // 部门修改: a new row of 员工档案Temp waiting for approval
    Hire,    // frm员工录用信息: a staged hire in 员工档案Temp, first and later saves alike
};

struct Column {
    QString name;        // column of 员工档案 and of 员工档案Temp
    ValueType type = ValueType::Text;
    QString control;     // objectName of the control on the record screens
    QString caption;     // the label beside the control
    Widget widget = Widget::TextBox;
    QString lookupKind;  // 编辑列表信息.Index_Text of the list; "员工类别" for the category names
    QString frame;       // the frame holding the control; empty on the page itself
    QString unit;        // the unit shown after the box ("CM", "KG", "小时")
    SaveRule onNew = SaveRule::AsTyped;
    SaveRule onEdit = SaveRule::AsTyped;
    SaveRule onStaged = SaveRule::AsTyped;
    SaveRule onHire = SaveRule::AsTyped;
    bool zeroWhenNull = false;  // shown as "0" when Null, otherwise with two decimals
    bool required = false;      // marked with a red asterisk
    bool inView = true;         // shown by the read-only view
    bool locked = false;        // shown but never written by the record page (resignation writes it)

    SaveRule rule(SaveKind kind) const;
};

inline const QString kCategoryList = QStringLiteral("员工类别");

// Every column of the record page, in the order of the page.
const std::vector<Column>& Columns();
const Column* FindColumn(QStringView name);
const Column* FindControl(QStringView control);
// Whether the hire entry screen shows the column: the ones its save writes, and the number box.
bool OnHireForm(const Column& column);

// The frames of the record page: objectName and caption.
struct Frame {
    QString name;
    QString caption;
};
const std::vector<Frame>& Frames();

// What the record page shows, by column name: the text of a box or list (the post list gives its
// post code), the state of a check box as an int, the chosen sex as "男", "女" or "".
using RecordFields = QHash<QString, QVariant>;

// The text a box or list shows for a stored value: Null as "", dates as yyyy-MM-dd, numbers in
// their plain form ("0" / two decimals for the zeroWhenNull columns).
QString ShownText(const Column& column, const QVariant& stored);
// The check state a stored flag shows: checked when non-zero.
int ShownCheckState(const QVariant& stored);
// The option a stored sex selects: "男" or "女"; any other value selects neither.
QString ShownSex(const QVariant& stored);

// A value the page holds that its column cannot take.
struct FieldProblem {
    QString column;
    QString control;
    QString message;
};

// The value a save stores for a column from what the page shows; nullopt when the text is no valid
// date or number (FieldProblem tells the message).
std::optional<QVariant> StoredValue(const Column& column, SaveRule rule, const QVariant& shown);
// The first column, in page order, whose value the save cannot store.
std::optional<FieldProblem> FirstProblem(const RecordFields& fields, SaveKind kind);
// The message for a value the column cannot take.
QString ProblemMessage(const Column& column);

// Column name -> stored value for every column the save writes from the page.
QHash<QString, QVariant> StoredValues(const RecordFields& fields, SaveKind kind);

// Column names the save writes from the page, in page order.
std::vector<QString> WrittenColumns(SaveKind kind);

// The page's fields loaded from a stored row (员工档案 or 员工档案Temp): texts, check states and sex as
// the page shows them. Columns the row lacks are left out.
RecordFields FieldsOfRow(const SqlRow& row);

}  // namespace StaffRecord
