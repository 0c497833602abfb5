/*
 * Builds and maintains text grids whose row 0 is the header and whose column 0 shows the row's own
 * index, so callers hand over cell texts from column 1 on and treat row 1 as the first record.
 */
#include "attendance/screens/settings_ui.h"

#include "platform/screens/FlexGrid.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/TypedText.h"

#include <QHeaderView>


namespace SettingsUi {

FlexGrid* Grid(QWidget* parent, const char* name, const QStringList& headers, bool hideLast)
{
    FlexGrid* g = Make::Grid(parent, QString::fromUtf8(name));
    g->setCols(static_cast<int>(headers.size()));
    g->setFixedCols(1);
    g->setRows(1);
    g->setFixedRows(1);
    for (int c = 0; c < headers.size(); ++c) {
        g->setTextMatrix(0, c, headers[c]);
        g->setFixedAlignment(c, FlexGrid::flexAlignCenterCenter);
        g->setColAlignment(c, FlexGrid::flexAlignLeftCenter);
        // In twips: a header measuring 400 gets 900, one measuring 800 gets 1100.
        g->setColWidth(c, c == 0 ? 450 : std::max(900, g->textWidthTwips(headers[c]) + 300));
    }
    if (hideLast)
        g->setColWidth(g->Cols() - 1, 0);
    g->setSelectionMode(FlexGrid::flexSelectionByRow);
    return g;
}

void EndHeaderAtLastColumn(FlexGrid* grid)
{
    grid->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView { background-color: palette(base); }"));
}

void ClearGrid(FlexGrid* grid)
{
    grid->setRows(1);
}

int AppendRow(FlexGrid* grid, const QStringList& cells)
{
    const int row = grid->Rows();
    grid->setRows(row + 1);
    grid->setTextMatrix(row, 0, QString::number(row));
    // Surplus cells are dropped: a grid of four columns takes three.
    for (int c = 0; c < cells.size() && c + 1 < grid->Cols(); ++c)
        grid->setTextMatrix(row, c + 1, cells[c]);
    return row;
}

void RemoveRow(FlexGrid* grid, int row)
{
    if (row < 1 || row >= grid->Rows())
        return;
    // With two rows the index can only be 1, so cutting back to the header removes it.
    if (grid->Rows() == 2)
        grid->setRows(1);
    else
        grid->RemoveItem(row);
    // The next row has moved up into this index.
    for (int r = row; r < grid->Rows(); ++r)
        grid->setTextMatrix(r, 0, QString::number(r));
}

QString CodePart(const QString& text)
{
    return CodeBeforeBlank(text.trimmed());
}

} // namespace SettingsUi
