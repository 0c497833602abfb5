// What the staff folder's screens share: the error box, columns that grow to their texts, numbered list
// rows, and the photo frame of the record screens.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <vector>

class FlexGrid;
class QByteArray;
class QDate;
class QFontMetrics;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QRadioButton;
class QWidget;

namespace StaffUi {

// The light stripe of every other list row, RGB(248, 248, 248).
inline constexpr std::uint32_t kStripe = 0xF8F8F8;

// A failure the handler caught: information icon, "系统提示" unless another title is given.
void ShowError(const QString& text, const QString& title = QStringLiteral("系统提示"));
void ShowError(const std::exception& error, const QString& title = QStringLiteral("系统提示"));

// Widens the column to the text plus the padding; columns never narrow.
void GrowColumnToText(FlexGrid* grid, int col, const QString& text, const QFontMetrics& metrics, int paddingTwips);

// Empties the grid and gives it one row per entry: column 0 numbers the rows from 1, the entry's
// cells fill columns 1 on as far as the grid has columns.
void FillNumberedRows(FlexGrid* grid, const std::vector<QStringList>& rows);

// The sex options 男 (optMan) and 女 (optWomen) side by side in the box; returns their row.
QHBoxLayout* MakeSexOptions(QWidget* box, QRadioButton*& man, QRadioButton*& woman);
// The sex options show the stored value: both unchecked when it is neither "男" nor "女".
void ShowSex(QRadioButton* man, QRadioButton* woman, const QString& sex);

// The photo frame of the record screens (Frame2 "员工照片"): the picture and the age and seniority
// captions beside it.
struct PhotoFrame {
    QGroupBox* frame = nullptr;
    QLabel* image = nullptr;             // Image1
    QLabel* age = nullptr;               // Label13
    QLabel* workSeniority = nullptr;     // Label25
    QLabel* companySeniority = nullptr;  // Label4

    // The captions for the typed birth, work-start and entry dates.
    void showCaptions(const QString& birth, const QString& workStart, const QString& entry, const QDate& today) const;
    // The picture scaled into its box; an empty box when the data is no picture.
    void showPhoto(const QByteArray& data) const;
    // Asks for a picture file (filter: the file dialog's), keeps it in chosen and shows it; chosen stays
    // as it was when none is chosen or the file is no picture (said).
    void choosePhoto(const QString& filter, QByteArray& chosen) const;
};
PhotoFrame MakePhotoFrame(QWidget* parent);

} // namespace StaffUi
