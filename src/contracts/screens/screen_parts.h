// What the two contract screens share: the failure box, date texts, the field boxes and the grids.
#pragma once

#include <QDate>
#include <QString>

#include <exception>
#include <initializer_list>
#include <vector>

class FlexGrid;
class QGridLayout;
class QLineEdit;
class QWidget;
struct ApprovalStep;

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

// One contract field: the box Text1_(index), its caption, and the grid cell of the caption (the box beside it).
struct FieldBox {
    int index;
    const char* caption;
    int row;
    int col;
};
// Lays the captioned boxes "Text1_<index>" into the grid and keeps each in boxes[index].
void AddFieldBoxes(QGridLayout* fields, QWidget* parent, std::initializer_list<FieldBox> list, QLineEdit** boxes);
// One row per step under the header: number, department and post, approver, stamp, opinion, 同意/不同意.
void FillApprovalSteps(FlexGrid* grid, const std::vector<ApprovalStep>& steps);

} // namespace ContractUi
