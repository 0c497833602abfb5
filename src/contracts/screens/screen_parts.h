// What the two contract screens share: the failure box, date texts and the attachment grid.
#pragma once

#include <QDate>
#include <QString>

#include <exception>

class FlexGrid;

namespace ContractUi {

// Hidden columns of the attachment grid: the attachment's ID and its kind.
inline constexpr int kAttachmentIdCol = 3;
inline constexpr int kAttachmentKindCol = 4;

// A refusal (AppError) in an information box; a database failure as its number, a blank and its text.
void ShowFailure(const std::exception& error, const QString& title = {});
// "yyyy-MM-dd"; empty for no date.
QString DateText(const QDate& date);
// Five columns, no rows: number, name, "查看", the hidden ID and kind.
void PrepareAttachmentGrid(FlexGrid* grid);

} // namespace ContractUi
