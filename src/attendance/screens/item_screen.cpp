// Attendance items, their categories and the system-wide cut-off day.
#include "attendance/screens/SettingsScreens.h"

#include "attendance/screens/settings_ui.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/GridHelpers.h"
#include "shell/TextChecks.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace SettingsUi;

namespace {

// These captions also serve as state: itemNewMode compares the item button with kCancelNew,
// categoryNewMode the category button with kCancel. The two panels use different cancel captions,
// so set each button with its own constant.
const QString kNew = QStringLiteral("新增");
const QString kCancelNew = QStringLiteral("取消新增");
const QString kCancel = QStringLiteral("取消");

QString yesNo(bool on)
{
    // MSFlexGrid2_Click turns these words back into ticks by comparing with "是", so both places
    // must use the same text.
    return on ? QStringLiteral("是") : QStringLiteral("否");
}

// Every failure of this screen shows its number and description.
template <class F>
void Numbered(F&& f)
{
    // The DbError clause must come first, so that database failures are shown with their number
    // and the other application errors with their message alone. Code inside f that throws skips
    // the rest of f, which the handlers use to leave the grids untouched after a failed save.
    try {
        f();
    } catch (const DbError& e) {
        ShowNumberedError(e, Dialogs::ExeTitle());
    } catch (const AppError& e) {
        InformExe(e.message());
    }
}

} // namespace

Frm考勤项目::Frm考勤项目(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("Frm考勤项目"));
    setWindowTitle(QStringLiteral("考勤项目设置"));

    Picture1 = new QGroupBox(QStringLiteral("考勤项目设置"), this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Text1 = Make::Edit(Picture1, "Text1");
    Text2 = Make::Edit(Picture1, "Text2");
    Text3 = Make::Edit(Picture1, "Text3");
    Combo1 = new QComboBox(Picture1);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->addItems(kAttendanceUnitsOfMeasure);
    // Filling the box selects its first entry; -1 takes that back so that cmdOk_Click can tell
    // whether a measure was really chosen.
    Combo1->setCurrentIndex(-1);
    Combo2 = new QComboBox(Picture1);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    auto* edit = Make::Button(Picture1, "Command5", QStringLiteral("编辑"));
    cmdAdd = Make::Button(Picture1, "cmdAdd", kNew);
    auto* ok = Make::Button(Picture1, "cmdOk", QStringLiteral("确定"));
    cmdDel = Make::Button(Picture1, "cmdDel", QStringLiteral("删除"));
    MSFlexGrid1 = Grid(Picture1, "MSFlexGrid1",
                       {QStringLiteral("序"), QStringLiteral("编号"), QStringLiteral("考勤项目"), QStringLiteral("考勤方式"),
                        QStringLiteral("考勤类别"), QStringLiteral("备注")},
                       false);
    EndHeaderAtLastColumn(MSFlexGrid1);
    auto* itemForm = new QFormLayout;
    itemForm->addRow(QStringLiteral("项目编号"), Text1);
    itemForm->addRow(QStringLiteral("考勤项目"), Text2);
    itemForm->addRow(QStringLiteral("考勤方式"), Combo1);
    auto* catRow = new QHBoxLayout;
    catRow->addWidget(Combo2, 1);
    catRow->addWidget(edit);
    itemForm->addRow(QStringLiteral("考勤类别"), catRow);
    itemForm->addRow(QStringLiteral("备注"), Text3);
    auto* itemButtons = new QHBoxLayout;
    itemButtons->addStretch();
    for (QPushButton* b : {cmdAdd, ok, cmdDel})
        itemButtons->addWidget(b);
    auto* itemLayout = new QVBoxLayout(Picture1);
    itemLayout->addLayout(itemForm);
    itemLayout->addLayout(itemButtons);
    itemLayout->addWidget(MSFlexGrid1, 1);

    Picture2 = new QGroupBox(QStringLiteral("考勤类别设置"), this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Text4 = Make::Edit(Picture2, "Text4");
    Text5 = Make::Edit(Picture2, "Text5");
    Text6 = Make::Edit(Picture2, "Text6");
    Check1 = Make::Check(Picture2, "Check1", QStringLiteral("扣减出勤天数"));
    Check2 = Make::Check(Picture2, "Check2", QStringLiteral("可以签发调休单"));
    Command1 = Make::Button(Picture2, "Command1", kNew);
    auto* catOk = Make::Button(Picture2, "Command2", QStringLiteral("确定"));
    Command3 = Make::Button(Picture2, "Command3", QStringLiteral("删除"));
    auto* catClose = Make::Button(Picture2, "Command4", QStringLiteral("关闭"));
    MSFlexGrid2 = Grid(Picture2, "MSFlexGrid2",
                       {QStringLiteral("序"), QStringLiteral("考勤类别编号"), QStringLiteral("考勤类别"), QStringLiteral("扣减天数"),
                        QStringLiteral("调休单"), QStringLiteral("备注")},
                       false);
    auto* catForm = new QFormLayout;
    catForm->addRow(QStringLiteral("类别编号"), Text4);
    catForm->addRow(QStringLiteral("类别名称"), Text5);
    catForm->addRow(QStringLiteral("备注"), Text6);
    catForm->addRow(Check1);
    auto* note = Make::Label(Picture2, QStringLiteral("（表示出勤天数为月工作日天数减去扣减天数）"));
    note->setWordWrap(true);
    catForm->addRow(note);
    catForm->addRow(Check2);
    auto* catButtons = new QHBoxLayout;
    catButtons->addStretch();
    for (QPushButton* b : {Command1, catOk, Command3, catClose})
        catButtons->addWidget(b);
    auto* catLayout = new QVBoxLayout(Picture2);
    catLayout->addLayout(catForm);
    catLayout->addLayout(catButtons);
    catLayout->addWidget(MSFlexGrid2, 1);
    // The panel opens beside the items: wide enough for every column of its grid.
    int columns = 0;
    // Column widths are kept in twips and are converted to pixels one by one. The frame on both
    // sides, the vertical scroll bar and a small margin are added, so the bar does not cover the
    // last column.
    for (int c = 0; c < MSFlexGrid2->Cols(); ++c)
        columns += MSFlexGrid2->ColWidth(c) / kTwipsPerPixel;
    MSFlexGrid2->setMinimumWidth(columns + 2 * MSFlexGrid2->frameWidth() +
                                 MSFlexGrid2->verticalScrollBar()->sizeHint().width() + 4);
    Picture2->hide();

    auto* frame = new QGroupBox(QStringLiteral("月考勤截止日期设置"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    Text7 = Make::Edit(frame, "Text7", QStringLiteral("0"));
    Text7->setMaximumWidth(60);
    auto* cutOk = Make::Button(frame, "Command6", QStringLiteral("确定"));
    auto* cutNote = Make::Label(frame, QStringLiteral("【注】如设置为0，表示考勤的时间范围是自然月。如是1-28日的某一天，表示考勤日期范围是从"
                                                "上月截止日次日至本月截止日。"));
    cutNote->setWordWrap(true);
    auto* cutRow = new QHBoxLayout(frame);
    cutRow->addWidget(Make::Label(frame, QStringLiteral("考勤截止日期")));
    cutRow->addWidget(Text7);
    cutRow->addWidget(cutOk);
    cutRow->addWidget(cutNote, 1);
    auto* exit = Make::Button(this, "cmdExit", QStringLiteral("退出"));

    auto* panels = new QHBoxLayout;
    panels->addWidget(Picture1, 3);
    panels->addWidget(Picture2, 2);
    auto* foot = new QHBoxLayout;
    foot->addWidget(frame, 1);
    foot->addWidget(exit);
    auto* main = new QVBoxLayout(this);
    main->addLayout(panels, 1);
    main->addLayout(foot);
    resize(960, 640);

    for (QLineEdit* box : {Text1, Text2, Text3})
        HighlightOnFocus(box);
    // Enter moves from code to name to remark and then to the confirm button. The two combo boxes
    // are not part of this chain.
    connect(Text1, &QLineEdit::returnPressed, Text2, qOverload<>(&QWidget::setFocus));
    connect(Text2, &QLineEdit::returnPressed, Text3, qOverload<>(&QWidget::setFocus));
    connect(Text3, &QLineEdit::returnPressed, ok, qOverload<>(&QWidget::setFocus));
    // Filters single keystrokes while typing. The finished value is still checked by
    // ParseCutOffDay when it is saved.
    OnKeyPress(Text7, [this](int key) { return FilterNumericKey(key, Text7->text()); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    connect(ok, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdDel, &QPushButton::clicked, this, [this] { cmdDel_Click(); });
    connect(edit, &QPushButton::clicked, this, [this] { Command5_Click(); });
    SetClickKind(MSFlexGrid2, ClickKind::Acts);
    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { MSFlexGrid2_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(catOk, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(catClose, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(cutOk, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(exit, &QPushButton::clicked, this, [this] { CloseScreen(this); });

    Numbered([this] {
        // The categories come first: the items are loaded later, in Form_Activate, and their rows
        // take the category text from Combo2.
        loadCategories();
        // The loaded day is remembered, because saving passes both the day that was shown and the
        // new one.
        shownCutOffDay_ = LoadSystemCutOffDay(MainConnection());
        Text7->setText(QString::number(shownCutOffDay_));
    });
}

bool Frm考勤项目::itemNewMode() const
{
    // The button caption is the only record of the mode. Code that sets the caption thereby
    // decides whether cmdOk_Click adds or updates.
    return cmdAdd->text() == kCancelNew;
}

bool Frm考勤项目::categoryNewMode() const
{
    return Command1->text() == kCancel;
}

void Frm考勤项目::loadCategories()
{
    // Grid and combo box are filled from one load, so they show the same categories in the same
    // order. Each row is first appended empty and then written by fillCategoryRow, which also
    // handles rows changed later.
    ClearGrid(MSFlexGrid2);
    Combo2->clear();
    for (const AttendanceCategory& c : LoadAttendanceCategories(MainConnection())) {
        fillCategoryRow(AppendRow(MSFlexGrid2, {}), c);
        Combo2->addItem(c.code + u' ' + c.name, c.code);
    }
    Combo2->setCurrentIndex(-1);
}

void Frm考勤项目::fillCategoryCombo()
{
    // Rebuilds the box from the category grid without asking the database, since adding, editing
    // and deleting a category keep that grid current. Columns 1 and 2 are joined to the same "code
    // name" form that loadCategories uses, with the code as item data.
    Combo2->clear();
    for (int r = 1; r < MSFlexGrid2->Rows(); ++r)
        Combo2->addItem(MSFlexGrid2->TextMatrix(r, 1) + u' ' + MSFlexGrid2->TextMatrix(r, 2), MSFlexGrid2->TextMatrix(r, 1));
    Combo2->setCurrentIndex(-1);
}

void Frm考勤项目::fillCategoryRow(int row, const AttendanceCategory& c)
{
    // Keeps the full record under its code, replacing an earlier one. Command2_Click passes it to
    // the update as the state the user had before editing, so it must be renewed whenever the row
    // is.
    shownCategories_.insert(c.code, c);
    const QStringList cells{QString::number(row), c.code, c.name, yesNo(c.deducts), yesNo(c.slips), c.remark};
    for (int col = 0; col < cells.size(); ++col)
        MSFlexGrid2->setTextMatrix(row, col, cells[col]);
}

void Frm考勤项目::fillItemRow(int row, const AttendanceItem& item)
{
    // As with the categories, the record behind the row is kept as the starting state for the next
    // update by cmdOk_Click.
    shownItems_.insert(item.code, item);
    // An item stores its category code, while the grid shows the text of the matching combo entry.
    // Combo2 must be filled before this runs; a code that is not in it leaves the cell empty.
    // MSFlexGrid1_Click later finds the entry again by this exact text.
    QString category;
    for (int i = 0; i < Combo2->count(); ++i)
        if (Combo2->itemData(i).toString() == item.category)
            category = Combo2->itemText(i);
    const QStringList cells{QString::number(row), item.code, item.name, item.measure, category, item.remark};
    for (int col = 0; col < cells.size(); ++col)
        MSFlexGrid1->setTextMatrix(row, col, cells[col]);
    GrowGridColumns(MSFlexGrid1, this, 0, MSFlexGrid1->Cols() - 1, 90);
}

void Frm考勤项目::Form_Activate()
{
    MaximiseOnActivation(this);
    // The window is maximised on each activation, but the data is loaded once.
    if (activated_)
        return;
    // The flag is set before the work starts, because the message box below can cause another
    // activation of the form when it closes, and the loading must not start a second time.
    activated_ = true;
    Numbered([this] {
        // Items need a category, so without one the category panel opens in its new mode and the
        // item panel is locked. Command4_Click unlocks it when the category panel is closed.
        if (Combo2->count() == 0) {
            Plain(QStringLiteral("请设置考勤类别"));
            Picture2->show();
            Picture1->setEnabled(false);
            Command1->setText(kCancel);
            Command3->setEnabled(false);
        }
        ClearGrid(MSFlexGrid1);
        for (const AttendanceItem& item : LoadAttendanceItems(MainConnection()))
            fillItemRow(AppendRow(MSFlexGrid1, {}), item);
        // A single row is just the heading. With no item to edit, the screen starts in new mode
        // with deleting blocked.
        if (MSFlexGrid1->Rows() <= 1) {
            cmdAdd->setText(kCancelNew);
            cmdDel->setEnabled(false);
        }
    });
}

void Frm考勤项目::MSFlexGrid1_Click()
{
    const int row = MSFlexGrid1->Row();
    if (MSFlexGrid1->Rows() <= 1 || row < 1)
        return;
    Text1->setText(MSFlexGrid1->TextMatrix(row, 1));
    Text2->setText(MSFlexGrid1->TextMatrix(row, 2));
    // findText returns -1 for a text that is not in the list, and the box then shows no choice.
    // The same holds for the category below.
    Combo1->setCurrentIndex(Combo1->findText(MSFlexGrid1->TextMatrix(row, 3)));
    Combo2->setCurrentIndex(Combo2->findText(MSFlexGrid1->TextMatrix(row, 4)));
    Text3->setText(MSFlexGrid1->TextMatrix(row, 5));
    cmdDel->setEnabled(true);
    // Showing a stored item ends the new mode. The code is locked because the update and the
    // deletion find the item by it.
    cmdAdd->setText(kNew);
    Text1->setEnabled(false);
}

void Frm考勤项目::cmdAdd_Click()
{
    // Starting a new item clears the fields, unlocks the code and blocks deleting.
    if (!itemNewMode()) {
        Text1->clear();
        Text2->clear();
        Text3->clear();
        Combo1->setCurrentIndex(-1);
        Combo2->setCurrentIndex(-1);
        cmdDel->setEnabled(false);
        cmdAdd->setText(kCancelNew);
        Text1->setEnabled(true);
        return;
    }
    // Cancelling shows the current row again, and that resets caption and buttons. In an empty
    // grid MSFlexGrid1_Click returns early, so the new mode stays on, just as Form_Activate sets
    // it when there are no items.
    MSFlexGrid1_Click();
}

void Frm考勤项目::cmdOk_Click()
{
    // Collected before the checks, with blanks at the ends removed, so a code made of blanks
    // counts as empty. The category is taken as its code from the item data and not as the visible
    // text.
    AttendanceItem item{Text1->text().trimmed(), Text2->text().trimmed(), Combo1->currentText(), Combo2->currentData().toString(),
                        Text3->text().trimmed()};
    if (item.code.isEmpty()) {
        InformExe(QStringLiteral("考勤项目编号不能为空"));
        return Text1->setFocus();
    }
    if (item.name.isEmpty()) {
        InformExe(QStringLiteral("考勤项目不能为空"));
        return Text2->setFocus();
    }
    // The index is tested for both combo boxes: -1 means that nothing is chosen. Each check puts
    // the cursor where the missing value belongs.
    if (Combo1->currentIndex() < 0) {
        InformExe(QStringLiteral("考勤方式不能为空"));
        return Combo1->setFocus();
    }
    if (Combo2->currentIndex() < 0) {
        InformExe(QStringLiteral("考勤类别不能为空"));
        return Combo2->setFocus();
    }
    Numbered([&] {
        Database& db = MainConnection();
        int row = MSFlexGrid1->Row();
        if (itemNewMode()) {
            // Handled here and not by Numbered, so that the cursor returns to the code after a
            // refusal. The return leaves the lambda before a grid row is added, and the grid keeps
            // matching what is stored.
            try {
                AddAttendanceItem(db, item);
            } catch (const AppError& e) {
                InformExe(e.message());
                return Text1->setFocus();
            }
            row = AppendRow(MSFlexGrid1, {});
            MSFlexGrid1->setRow(row);
        } else {
            // Edit mode writes the item whose code is shown, never the code itself.
            AttendanceItem shown = shownItems_.value(item.code);
            // value returns an empty record if the code is unknown here. Setting the code makes
            // sure the update still names the item that is shown.
            shown.code = item.code;
            UpdateAttendanceItem(db, shown, item);
        }
        // The row is rewritten after the save has succeeded, and shownItems_ is renewed with it,
        // so a second edit starts from the values just saved. The bounds test covers a grid
        // without a selected data row.
        if (row >= 1 && row < MSFlexGrid1->Rows())
            fillItemRow(row, item);
    });
}

void Frm考勤项目::cmdDel_Click()
{
    if (Text1->text().trimmed().isEmpty())
        return;
    if (!Dialogs::Ask(QStringLiteral("是否要删除所选择的记录"), Dialogs::ExeTitle(), MsgIcon::Information))
        return;
    Numbered([this] {
        // Deletes by the code in the text box. The grid is changed afterwards, so a failed
        // deletion leaves the row in place.
        DeleteAttendanceItem(MainConnection(), Text1->text().trimmed());
        // Two rows are the heading and the item just deleted. The grid is then cleared and the
        // screen goes to new mode with an unlocked code, as when it opens without items.
        if (MSFlexGrid1->Rows() <= 2) {
            ClearGrid(MSFlexGrid1);
            Text1->clear();
            Text2->clear();
            Text3->clear();
            Combo1->setCurrentIndex(-1);
            Combo2->setCurrentIndex(-1);
            cmdAdd->setText(kCancelNew);
            cmdDel->setEnabled(false);
            Text1->setEnabled(true);
            return;
        }
        RemoveRow(MSFlexGrid1, MSFlexGrid1->Row());
        // Keeps the selection inside the grid. With rows 0 to 3 and the last one deleted, three
        // rows remain and min(3, 2) selects row 2. After deleting a row in the middle, the one
        // that moved up is selected.
        MSFlexGrid1->setRow(std::min(MSFlexGrid1->Row(), MSFlexGrid1->Rows() - 1));
        MSFlexGrid1_Click();
    });
}

void Frm考勤项目::Command5_Click()
{
    // The item panel is locked while categories are edited, because Combo2 is not rebuilt until
    // the category panel closes.
    Picture2->show();
    Picture1->setEnabled(false);
}

void Frm考勤项目::MSFlexGrid2_Click()
{
    const int row = MSFlexGrid2->Row();
    if (MSFlexGrid2->Rows() <= 1 || row < 1)
        return;
    Text4->setText(MSFlexGrid2->TextMatrix(row, 1));
    Text5->setText(MSFlexGrid2->TextMatrix(row, 2));
    Text6->setText(MSFlexGrid2->TextMatrix(row, 5));
    // The ticks are read back from the "是" and "否" that fillCategoryRow wrote into columns 3 and
    // 4. The remark stands after them in column 5.
    Check1->setChecked(MSFlexGrid2->TextMatrix(row, 3) == QStringLiteral("是"));
    Check2->setChecked(MSFlexGrid2->TextMatrix(row, 4) == QStringLiteral("是"));
    Command1->setText(kNew);
    // The category code identifies the stored record, so it is locked while editing and the cursor
    // goes to the name.
    Text4->setEnabled(false);
    Text5->setFocus();
    Command3->setEnabled(true);
}

void Frm考勤项目::Command1_Click()
{
    if (!categoryNewMode()) {
        Command1->setText(kCancel);
        Text4->clear();
        Text5->clear();
        Text6->clear();
        // A new category starts from the defaults, never from the ticks of the one shown before.
        Check1->setChecked(false);
        Check2->setChecked(false);
        Text4->setEnabled(true);
        Text4->setFocus();
        Command3->setEnabled(false);
        return;
    }
    // Cancelling reloads the current row, which also restores caption and delete button. Without a
    // category row the call returns early and the panel stays in new mode.
    MSFlexGrid2_Click();
}

void Frm考勤项目::Command2_Click()
{
    AttendanceCategory c{Text4->text().trimmed(), Text5->text().trimmed(), Text6->text().trimmed(), Check1->isChecked(),
                         Check2->isChecked()};
    // Code and name are both required, and one message covers either being empty.
    if (c.code.isEmpty() || c.name.isEmpty())
        return Plain(QStringLiteral("请输入考勤类别名称"));
    Numbered([&] {
        int row = MSFlexGrid2->Row();
        if (categoryNewMode()) {
            // A rejected category shows its reason as a plain message, and the return skips the
            // new grid row. Database failures are thrown on to Numbered, which shows them with
            // their number.
            try {
                AddAttendanceCategory(MainConnection(), c);
            } catch (const DbError&) {
                throw;
            } catch (const AppError& e) {
                return Plain(e.message());
            }
            row = AppendRow(MSFlexGrid2, {});
            MSFlexGrid2->setRow(row);
        } else {
            // The record as last shown goes into the update beside the new values. If none is
            // stored for the code, an empty record with this code takes its place.
            AttendanceCategory shown = shownCategories_.value(c.code);
            shown.code = c.code;
            UpdateAttendanceCategory(MainConnection(), shown, c);
        }
        if (row >= 1 && row < MSFlexGrid2->Rows())
            fillCategoryRow(row, c);
    });
}

void Frm考勤项目::Command3_Click()
{
    const QString code = Text4->text().trimmed();
    const QString name = Text5->text().trimmed();
    if (code.isEmpty())
        return;
    if (!Dialogs::Ask(QStringLiteral("确认要删除") + name + QStringLiteral("?"), Dialogs::AppTitle(), MsgIcon::None))
        return;
    Numbered([&] {
        // A refused deletion throws an AppError, whose message is shown, and the return leaves the
        // grid unchanged. Database failures pass on to Numbered.
        try {
            DeleteAttendanceCategory(MainConnection(), code, name);
        } catch (const DbError&) {
            throw;
        } catch (const AppError& e) {
            return Plain(e.message());
        }
        // Heading plus one row means the last category was deleted. The panel then switches to new
        // mode and unlocks the code, since there is no other row to show.
        if (MSFlexGrid2->Rows() <= 2) {
            ClearGrid(MSFlexGrid2);
            Text4->clear();
            Text5->clear();
            Command1->setText(kCancel);
            Command3->setEnabled(false);
            Text4->setEnabled(true);
            return;
        }
        RemoveRow(MSFlexGrid2, MSFlexGrid2->Row());
        // The row number is limited to the last remaining row, so deleting the bottom category
        // selects the one above it, and the call below shows it in the fields.
        MSFlexGrid2->setRow(std::min(MSFlexGrid2->Row(), MSFlexGrid2->Rows() - 1));
        MSFlexGrid2_Click();
    });
}

void Frm考勤项目::Command4_Click()
{
    Picture2->hide();
    Picture1->setEnabled(true);
    // Brings new, renamed and deleted categories into the item panel. Rebuilding clears the
    // selection, so a category chosen before has to be chosen again or brought back by clicking
    // the item's row.
    fillCategoryCombo();
}

void Frm考勤项目::Command6_Click()
{
    int day = 0;
    // Text that is not a valid day makes ParseCutOffDay throw; its message is shown and nothing is
    // saved.
    try {
        day = ParseCutOffDay(Text7->text());
    } catch (const AppError& e) {
        return Plain(e.message());
    }
    Numbered([&] {
        // Passes the day shown so far along with the new one. The remembered day changes after the
        // save has succeeded, so a failed save leaves it at the old value. By the note on the
        // screen, 25 means from the 26th of the previous month to the 25th, and 0 means the
        // calendar month.
        SaveSystemCutOffDay(MainConnection(), shownCutOffDay_, day);
        shownCutOffDay_ = day;
    });
}
