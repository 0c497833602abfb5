/*
 * Holds the pieces that staff screens share: error messages, numbered grid filling, the pair of
 * sex options and the photo frame. The builders create widgets owned by their Qt parents and hand
 * back plain pointers, which the showing functions then update. The database is not touched here;
 * callers pass in rows, dates and photo bytes.
 */
#include "staff/screens/screen_parts.h"

#include "staff/record_checks.h"

#include "platform/Connections.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QVBoxLayout>

namespace StaffUi {

void ShowError(const QString& text, const QString& title)
{
    Dialogs::Message(text, MsgButtons::Ok, MsgIcon::Information, title);
}

// The exception's text is read as UTF-8, so Chinese messages must be thrown in that encoding.
void ShowError(const std::exception& error, const QString& title)
{
    ShowError(QString::fromUtf8(error.what()), title);
}

// Text is measured in pixels but column widths are in twips. If a pixel is 15 twips, a text of 80
// pixels with a padding of 90 needs 80 * 15 + 90 = 1290.
void GrowColumnToText(FlexGrid* grid, int col, const QString& text, const QFontMetrics& metrics, int paddingTwips)
{
    const int wanted = metrics.horizontalAdvance(text) * kTwipsPerPixel + paddingTwips;
    if (wanted > grid->ColWidth(col))
        grid->setColWidth(col, wanted);
}

void FillNumberedRows(FlexGrid* grid, const std::vector<QStringList>& rows)
{
    // Cutting back to the header first drops the old rows, so cells of an earlier, longer list do
    // not linger.
    grid->setRows(1);
    grid->setRows(static_cast<int>(rows.size()) + 1);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const int r = i + 1;
        grid->setTextMatrix(r, 0, QString::number(r));
        const QStringList& cells = rows[static_cast<size_t>(i)];
        // Column 0 holds the running number, so cell c goes to column c + 1. In a grid of 4
        // columns a row of 5 cells fills columns 1 to 3 and the rest is dropped.
        for (int c = 0; c < cells.size() && c + 1 < grid->Cols(); ++c)
            grid->setTextMatrix(r, c + 1, cells[c]);
    }
}

QHBoxLayout* MakeSexOptions(QWidget* box, QRadioButton*& man, QRadioButton*& woman)
{
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    man = new QRadioButton(QStringLiteral("男"), box);
    man->setObjectName(QStringLiteral("optMan"));
    woman = new QRadioButton(QStringLiteral("女"), box);
    woman->setObjectName(QStringLiteral("optWomen"));
    row->addWidget(man);
    row->addWidget(woman);
    return row;
}

// Only the exact texts 男 and 女 check a button; with anything else both are cleared.
void ShowSex(QRadioButton* man, QRadioButton* woman, const QString& sex)
{
    // Exclusive buttons cannot both be unchecked: the exclusivity is lifted while they are set.
    man->setAutoExclusive(false);
    woman->setAutoExclusive(false);
    man->setChecked(sex == u"男");
    woman->setChecked(sex == u"女");
    man->setAutoExclusive(true);
    woman->setAutoExclusive(true);
}

void PhotoFrame::showCaptions(const QString& birth, const QString& workStart, const QString& entry,
                              const QDate& today) const
{
    age->setText(StaffRecord::AgeCaption(birth, today));
    workSeniority->setText(StaffRecord::WorkSeniorityCaption(workStart, today));
    companySeniority->setText(StaffRecord::CompanySeniorityCaption(entry, today));
}

void PhotoFrame::showPhoto(const QByteArray& data) const
{
    // Cleared first, so empty or undecodable data leaves a blank frame instead of the previous
    // photo.
    image->clear();
    QPixmap picture;
    if (picture.loadFromData(data))
        image->setPixmap(picture.scaled(image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

PhotoFrame MakePhotoFrame(QWidget* parent)
{
    PhotoFrame p;
    p.frame = new QGroupBox(QStringLiteral("员工照片"), parent);
    p.frame->setObjectName(QStringLiteral("Frame2"));
    auto* column = new QVBoxLayout(p.frame);
    p.image = new QLabel(p.frame);
    p.image->setObjectName(QStringLiteral("Image1"));
    // The fixed size is also what showPhoto scales to: a 600 x 600 picture becomes 120 x 120.
    p.image->setFixedSize(120, 150);
    p.image->setFrameShape(QFrame::Box);
    p.image->setAlignment(Qt::AlignCenter);
    p.age = new QLabel(StaffRecord::kAgeCaption, p.frame);
    p.age->setObjectName(QStringLiteral("Label13"));
    p.workSeniority = new QLabel(StaffRecord::kWorkSeniorityCaption, p.frame);
    p.workSeniority->setObjectName(QStringLiteral("Label25"));
    p.companySeniority = new QLabel(StaffRecord::kCompanySeniorityCaption, p.frame);
    p.companySeniority->setObjectName(QStringLiteral("Label4"));
    for (QWidget* w : {static_cast<QWidget*>(p.image), static_cast<QWidget*>(p.age),
                       static_cast<QWidget*>(p.workSeniority), static_cast<QWidget*>(p.companySeniority)})
        column->addWidget(w);
    column->addStretch(1);
    return p;
}

// Changes chosen only once the file has been read and decoded; cancelling or failing leaves both
// it and the photo on display as they were.
void PhotoFrame::choosePhoto(const QString& filter, QByteArray& chosen) const
{
    const QString path = Dialogs::OpenFile(QStringLiteral("选择员工照片"), filter);
    if (path.isEmpty())
        return;
    QByteArray data;
    if (!WriteFileToField(data, path))
        return;
    QPixmap picture;
    if (!picture.loadFromData(data)) {
        ShowError(QStringLiteral("所选文件不是可以显示的图片！"));
        return;
    }
    // The file's own bytes are kept, not the scaled picture.
    chosen = data;
    showPhoto(chosen);
}

} // namespace StaffUi
