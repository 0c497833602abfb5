/*
 * Shared pieces of the contract screens: showing a caught exception, laying out captioned field
 * boxes, and filling the approval and attachment grids. The attachment grid goes through three
 * steps: PrepareAttachmentGrid sets up its columns, FillAttachmentGrid writes one row per
 * attachment, and OpenAttachmentOfGrid acts on the current cell. The grid itself carries the state
 * between them, since the attachment's ID sits as text in a hidden column and is read back from
 * there when the content is fetched.
 */
#include "contracts/screens/screen_parts.h"

#include "contracts/screens/ContractScreens.h"
#include "platform/AttachmentStore.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/screens/FormHelpers.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace ContractUi {

// The exception's dynamic type picks the box: DbError goes through ErrorText, AppError through its
// own message, and the rest through what() read as UTF-8.
void ShowFailure(const std::exception& error, const QString& title)
{
    const QString t = title.isEmpty() ? Dialogs::AppTitle() : title;
    if (const auto* db = dynamic_cast<const DbError*>(&error)) {
        Dialogs::Message(ErrorText(*db), MsgButtons::Ok, MsgIcon::None, t);
        return;
    }
    if (const auto* app = dynamic_cast<const AppError*>(&error)) {
        // The error's own title wins over the caller's; the caller's title, or the application's,
        // fills in when it has none.
        Dialogs::Message(app->message(), MsgButtons::Ok, MsgIcon::Information, app->title().isEmpty() ? t : app->title());
        return;
    }
    Dialogs::Message(QString::fromUtf8(error.what()), MsgButtons::Ok, MsgIcon::Information, t);
}

QString DateText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

void PrepareAttachmentGrid(FlexGrid* grid)
{
    // There is no header row, so grid row r is element r of the list in FillAttachmentGrid.
    grid->setFixedRows(0);
    grid->setCols(5);
    grid->setRows(0);
    grid->setFixedCols(1);
    grid->setColWidth(0, 400);
    grid->setColWidth(1, 3000);
    grid->setColWidth(2, 600);
    grid->setColAlignment(2, FlexGrid::flexAlignCenterCenter);
    // Width 0 hides the column while its text stays readable; OpenAttachmentOfGrid takes the ID
    // from it.
    grid->setColWidth(kAttachmentIdCol, 0);
    grid->setColWidth(kAttachmentKindCol, 0);
}

// The index is used unchecked as a subscript, so boxes must reach the highest index in the list. A
// field at row 2, column 4 puts its label in column 4 and its box in column 5.
void AddFieldBoxes(QGridLayout* fields, QWidget* parent, std::initializer_list<FieldBox> list, QLineEdit** boxes)
{
    for (const FieldBox& b : list) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QStringLiteral("Text1_%1").arg(b.index));
        boxes[b.index] = e;
        fields->addWidget(new QLabel(QString::fromUtf8(b.caption), parent), b.row, b.col);
        fields->addWidget(e, b.row, b.col + 1);
    }
}

void FillApprovalSteps(FlexGrid* grid, const std::vector<ApprovalStep>& steps)
{
    // Cut back to the header first, then grown: three steps give four rows, with step i in row i +
    // 1.
    grid->setRows(1);
    grid->setRows(static_cast<int>(steps.size()) + 1);
    for (int i = 0; i < static_cast<int>(steps.size()); ++i) {
        const ApprovalStep& s = steps[i];
        const QStringList cells = {QString::number(i + 1), s.deptName + u' ' + s.postName, s.approver,
                                   StampText(s.decidedAt), s.opinion,
                                   s.decided() ? (s.agreed ? QStringLiteral("同意") : QStringLiteral("不同意")) : QString()};
        for (int c = 0; c < cells.size(); ++c)
            grid->setTextMatrix(i + 1, c, cells[c]);
    }
}

} // namespace ContractUi

using namespace ContractUi;

void FillAttachmentGrid(FlexGrid* grid, const std::vector<Attachment>& rows)
{
    HourglassCursor wait;
    grid->setRows(0);
    grid->setRows(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        grid->setTextMatrix(r, 0, QString::number(r + 1));
        grid->setTextMatrix(r, 1, rows[r].name);
        grid->setTextMatrix(r, 2, QStringLiteral("查看"));
        grid->setCellForeColorAt(r, 2, 0xFF0000u);  // blue, as &HBBGGRR
        grid->setTextMatrix(r, kAttachmentIdCol, QString::number(rows[r].id));
        grid->setTextMatrix(r, kAttachmentKindCol, rows[r].kind);
    }
}

void OpenAttachmentOfGrid(FlexGrid* grid)
{
    const int r = grid->Row();
    if (grid->Rows() == 0 || r < 0)
        return;
    // Column 2 holds the 查看 cell; in the other columns a click just resets the selection below.
    if (grid->Col() == 2) {
        try {
            const std::optional<QVariant> content =
                AttachmentContent(MainConnection(), grid->TextMatrix(r, kAttachmentIdCol).toLongLong());
            if (content)
                OpenAttachment(grid->TextMatrix(r, 1), *content);
        } catch (const std::exception& e) {
            ShowFailure(e);
        }
    }
    // Moves the selection off the 查看 column, after a failure too.
    grid->setCol(0);
    grid->setColSel(1);
}
