// The stored columns of a payslip line (工资单明细), each described once: its name, type and how it is
// read and written, and where the grids of lines show it (heading, width, format, editable). The save
// and the in-place save, the reader, the three grids of lines (the payslip sheet, the approvers' view,
// the payout), their export, the pay strip and the clerk's corrections (on the sheet, kept for the next
// build, and at the payout) all go through this one table, so a new column of the line, editable or not,
// is a new entry here (and a member of PayslipRow, and a schema step; an editable one is a column of the
// kept corrections and a setting of the roster row, RosterRowColumns.h, too).
#pragma once

#include "payroll/PayslipRow.h"

#include <QString>
#include <QStringView>
#include <QVariant>

#include <cstdint>
#include <span>

class PayslipTexts;
class SqlRowView;

// How the payslip save writes a column.
enum class PayslipLineWrite : std::uint8_t {
    Insert,   // with a new line; an in-place save leaves it as stored
    InPlace,  // with a new line, and rewritten by an in-place save
    Never,    // not by the payslip (the payout's tax)
};

// How a grid shows a column's value.
enum class PayslipCellFormat : std::uint8_t {
    Amount,  // the pay amount text; a number in an exported workbook
    Text,
    Code,    // digits that name (card and account numbers): text in a workbook, every digit kept
    Key,     // a number kept in a hidden column
};

// What the save knows of a line besides the row: its number and the payslip's.
struct PayslipLineKey {
    qint64 id = 0;
    const QString& slipNo;
};

struct PayslipLineField {
    QStringView column;   // in 工资单明细
    QStringView sqlType;  // as a scratch table of the in-place save holds it
    PayslipLineWrite write = PayslipLineWrite::Insert;
    // The value the save binds; null for a column the payslip never writes.
    QVariant (*value)(const PayslipRow&, const PayslipLineKey&) = nullptr;
    // Fills the row from the column at `index` of a read; null for a column the reader skips.
    void (*read)(PayslipRow&, const SqlRowView&, int index, PayslipTexts&) = nullptr;

    // A trailing column of every grid of lines, after the items, in the order of this table.
    bool onGrids = false;
    PayslipLineColumn id = PayslipLineColumn::None;  // the name code uses for it (None: code needs none)
    QStringView head = {};  // its heading (empty for the hidden key)
    int width = 0;        // twips; 0 hides it
    PayslipCellFormat format = PayslipCellFormat::Text;
    bool summed = false;    // subtotal and totals rows add it up
    bool editable = false;  // the clerk corrects it on the sheet and at the payout: `edit` then sets it
    bool onStrip = false;   // printed on the pay strip after the items
    // The amount the sheet and the approvers' grid show and add up (an Amount column).
    double (*amount)(const PayslipRow&) = nullptr;
    // The text of any other column.
    QString (*text)(const PayslipRow&) = nullptr;
    // Its text at the payout, where the clerk corrects what is stored (a Null blank); null: Text().
    QString (*storedText)(const PayslipRow&) = nullptr;
    // An editable column: sets the line's stored value from what the clerk typed or kept (a number for an
    // Amount column, null for an emptied one; else a text).
    void (*edit)(PayslipRow&, const QVariant&) = nullptr;

    QString Column() const { return column.toString(); }
    QString Head() const { return head.toString(); }
    // Its text on the sheet and on the approvers' grid: an amount as pay amounts show.
    QString Text(const PayslipRow& row) const;
    QString StoredText(const PayslipRow& row) const { return storedText ? storedText(row) : Text(row); }
};

// Every stored column of the line, the grids' trailing columns among them in their grid order.
std::span<const PayslipLineField> PayslipLineFields();
// The grids' trailing columns, in order; the hidden Key columns last, which a grid may leave out.
std::span<const PayslipLineField* const> PayslipTrailFields();
// The table keeps its own rules: the key first, hidden keys last, every shown column readable, every written one
// with its value, each named trailing column once, every editable one a shown trailing column that sets the line.
bool PayslipLineTableIsSound();
// The trailing columns before the hidden keys.
int PayslipShownTrailCount();
// The trailing column of that name (not None).
const PayslipLineField& PayslipTrailField(PayslipLineColumn column);
// The columns the clerk corrects, in grid order.
std::span<const PayslipLineField* const> PayslipEditableFields();
// The place of an editable column among them; -1 for any other.
int PayslipEditIndex(const PayslipLineField& field);
// The grid column of a trailing column on a grid whose items take `itemCols` columns.
int PayslipLineCol(int itemCols, const PayslipLineField& field);
// The trailing column at a grid column of a grid with `itemCols` item columns; null for any other.
const PayslipLineField* PayslipTrailFieldAt(int itemCols, int col);
