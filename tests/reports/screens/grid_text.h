#pragma once
// What a report grid shows, as text, for comparing with expected lines.
#include "platform/screens/FlexGrid.h"

#include <QStringList>

#include <vector>

using Lines = std::vector<QStringList>;

inline QStringList rowOf(FlexGrid* grid, int row)
{
    QStringList out;
    for (int c = 0; c < grid->Cols(); ++c)
        out << grid->TextMatrix(row, c);
    return out;
}

inline QStringList headerOf(FlexGrid* grid)
{
    QStringList out;
    for (int c = 0; c < grid->Cols(); ++c)
        out << grid->TextMatrix(0, c).trimmed();
    return out;
}

// The lines below the header row.
inline Lines gridLines(FlexGrid* grid)
{
    Lines out;
    for (int r = 1; r < grid->Rows(); ++r)
        out.push_back(rowOf(grid, r));
    return out;
}
