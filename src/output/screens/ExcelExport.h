// frmToExcel: the export dialog that writes a list grid into a worksheet of an Excel workbook, under a
// title, a subtitle (the dialog's Tag) and the print date, with the columns the user ticks.
#pragma once

#include "platform/screens/DialogBoxes.h"
#include "shell/screens/Form.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <array>
#include <optional>

class FlexGrid;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QStatusBar;

class frmToExcel : public Form<QDialog> {
public:
    explicit frmToExcel(QWidget* parent = nullptr);

    // Keeps MGrid for the export, lists its columns in the chooser (all ticked) and proposes the
    // title and the sheet name.
    void Config(FlexGrid& MGrid, const QString& TableName, const QString& title);
    // Writes the ticked columns of Grid into the sheet ExName of the workbook named in Text1(0), under the
    // title Caption; true when the workbook was written. An existing workbook keeps its other sheets; a
    // sheet of that name is replaced. The file changes only once the new one is complete.
    bool To_Execl(FlexGrid& Grid, const QString& Caption, const QString& ExName);
    // The cell reference of a column counted from 0 and a row, e.g. "A4" for (0, 4), "AA1" for (26, 1).
    static QString RangeNom(int column, int row);

    // The subtitle, set by the caller before the dialog is shown; the sheet's second line.
    QString Tag() const { return tag_; }
    void setTag(const QString& tag) { tag_ = tag; }

    // 0: the workbook's path, 1: the title, 2: the sheet name.
    QLineEdit* Text1(int index) const { return text1_.at(static_cast<size_t>(index)); }
    FlexGrid* Grid1() const { return grid1_; }
    QCheckBox* Check1() const { return check1_; }
    // The description of the error that stopped the last export (empty when none was given).
    QString lastError() const { return lastError_; }

    void done(int result) override;

protected:
    // Modeless, yet once closed the keys are back on the window and control it was opened from.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void chooserClicked();
    void chooserDoubleClicked();
    void toggleChooserColumn();
    void browse();
    void exportClicked();
    bool exportTo(FlexGrid& grid, const QString& title, const QString& sheetName);
    void writeWorkbook(FlexGrid& grid, const QString& path, const QString& title, const QString& sheetName);
    void resetFields();

    FlexGrid* grid1_ = nullptr;
    std::array<QLineEdit*, 3> text1_{};
    QCheckBox* check1_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
    QPushButton* command3_ = nullptr;
    QStatusBar* statusBar1_ = nullptr;
    QPointer<FlexGrid> source_;
    QString tag_;
    QString lastError_;
    std::optional<Dialogs::FocusReturn> focusBack_;
};
