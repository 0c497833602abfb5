/*
 * Builds an editing tab for the rows an owner has in one table, from a setup that describes the
 * grid, the fields, the texts and the SQL. showOwner lists the rows, a click on a row copies its
 * cells into the fields and holds its id, and a save turns the fields into column values that
 * SubRecords updates or inserts. The held id, the values last read for it and the add mode decide
 * together what a save does. Those read values go along with an update or delete, so a row changed
 * in the meantime is refused instead of overwritten.
 */
#include "staff/screens/SubRecordTab.h"

#include "shell/DateHint.h"
#include "staff/record_checks.h"
#include "staff/screens/screen_parts.h"

#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "shell/screens/ListHelpers.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"
#include "shell/ClerkUser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <map>
#include <utility>

using Kind = SubRecordField::Kind;
using Period = SubRecordField::Period;

namespace {

const QString kLookupTable = QStringLiteral("编辑列表信息");
const QString kLookupColumn = QStringLiteral("NewAdd_Text");
const QString kAddCaption = QStringLiteral("新增");
// rowCells joins the two halves of a period with this and putCellIntoField searches for it, so the
// cells setup_.rows delivers must use the same three characters or the period fields stay empty
// after a click.
const QString kPeriodJoin = QStringLiteral(" - ");
// There are 1440 twips to the inch, so 90 is a sixteenth of an inch.
constexpr int kPaddingTwips = 90;

// Tells which fields clearTextFields empties. Flags, choices and picked dates are left out, so
// they keep their state for the next row typed.
bool isTextKind(Kind k)
{
    return k == Kind::Text || k == Kind::LongText || k == Kind::Amount || k == Kind::TypedDate || k == Kind::Lookup;
}

// Finds a radio button by the name buildUi gave it, the box's own name plus _0 or _1. The box must
// therefore carry its object name, and renaming either side breaks the lookup.
QRadioButton* option(QWidget* box, int i)
{
    return box->findChild<QRadioButton*>(box->objectName() + u'_' + QString::number(i));
}

QCheckBox* tick(QWidget* box)
{
    return box->findChild<QCheckBox*>();
}

QDateEdit* dateEdit(QWidget* box)
{
    return box->findChild<QDateEdit*>();
}

// A checked radio button in an exclusive group ignores setChecked(false), so exclusivity is lifted
// around the call and put back afterwards. This is how a choice returns to neither option chosen.
void unchoose(QWidget* box)
{
    for (int i = 0; i < 2; ++i) {
        QRadioButton* b = option(box, i);
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}

// Without a date the tick goes off and the edit keeps its former date, greyed out. Readers must
// ask the tick first, as text and values do.
void showDate(QWidget* box, std::optional<QDate> date)
{
    tick(box)->setChecked(date.has_value());
    if (date)
        dateEdit(box)->setDate(*date);
}

}  // namespace

// clearOwner touches the grid, the buttons and the fields, so it can run only once buildUi has
// made them.
SubRecordTab::SubRecordTab(SubRecordTabSetup setup, QWidget* parent) : Form(parent), setup_(std::move(setup))
{
    buildUi();
    clearOwner();
}

const SubRecordField* SubRecordTab::field(const QString& column) const
{
    for (const SubRecordField& f : setup_.fields)
        if (f.column == column)
            return &f;
    return nullptr;
}

// Gives null for a column without a field. For the columns in setup_.fields buildUi has registered
// a widget, which is why loops over the fields use the result unchecked.
QWidget* SubRecordTab::control(const QString& column) const
{
    return controls_.value(column);
}

// Creates the widgets once from the setup. The kind of a field fixes the widget class here, and
// clearFields, text, putCellIntoField and values cast by the same kind, so a new kind or another
// widget needs a change in all of them.
void SubRecordTab::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    grid_ = Make::Grid(this, setup_.grid);
    grid_->setFormatString(setup_.format);
    // The format string may define fewer columns than the row id needs. With idColumn 7 the grid
    // gets at least 8 columns, 0 to 7.
    if (grid_->Cols() < setup_.idColumn + 1)
        grid_->setCols(setup_.idColumn + 1);
    // Zero width hides the id from the user while TextMatrix still reads it. It is how a grid row
    // is matched to its table row.
    grid_->setColWidth(setup_.idColumn, 0);
    for (int c = 0; c < grid_->Cols(); ++c)
        grid_->setFixedAlignment(c, FlexGrid::flexAlignCenterCenter);
    grid_->setColAlignment(0, FlexGrid::flexAlignCenterCenter);
    grid_->setSelectionMode(FlexGrid::flexSelectionByRow);
    // Row 0 is the header, so one row means an empty list. Data rows start at 1.
    grid_->setRows(1);
    layout->addWidget(grid_, 1);

    // Fields with the same line number share one layout row. The rows stand in the order their
    // numbers first occur in setup_.fields, not in numeric order, because a row is added to the
    // layout when it is first met.
    std::map<int, QHBoxLayout*> lines;
    for (const SubRecordField& f : setup_.fields) {
        QHBoxLayout*& line = lines[f.line];
        if (!line) {
            line = new QHBoxLayout;
            layout->addLayout(line);
        }
        QWidget* w = nullptr;
        switch (f.kind) {
        case Kind::Text:
        case Kind::Amount:
        case Kind::TypedDate:
            w = new QLineEdit(this);
            if (f.kind == Kind::TypedDate)
                qobject_cast<QLineEdit*>(w)->setPlaceholderText(kDateHint);
            break;
        case Kind::LongText: {
            auto* e = Make::MultiLine(this, {});
            e->setFixedHeight(60);
            w = e;
            break;
        }
        case Kind::Flag:
            w = new QCheckBox(f.caption, this);
            break;
        case Kind::Choice: {
            w = new QWidget(this);
            auto* row = new QHBoxLayout(w);
            row->setContentsMargins(0, 0, 0, 0);
            for (int i = 0; i < 2; ++i) {
                auto* b = new QRadioButton(f.options.value(i), w);
                b->setObjectName(f.control + u'_' + QString::number(i));
                row->addWidget(b);
            }
            break;
        }
        case Kind::PickedDate: {
            w = new QWidget(this);
            auto* row = new QHBoxLayout(w);
            row->setContentsMargins(0, 0, 0, 0);
            auto* check = new QCheckBox(w);
            check->setObjectName(f.control + QStringLiteral("Check"));
            auto* date = new QDateEdit(w);
            date->setObjectName(f.control);
            date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            date->setCalendarPopup(true);
            // The edit starts disabled to match the unticked box. The toggled signal keeps the two
            // in step from then on, also when showDate sets the tick from code.
            date->setEnabled(false);
            connect(check, &QCheckBox::toggled, date, &QWidget::setEnabled);
            row->addWidget(check);
            row->addWidget(date, 1);
            break;
        }
        case Kind::Lookup: {
            auto* box = new QComboBox(this);
            box->setEditable(true);
            box->setMinimumContentsLength(12);
            w = box;
            break;
        }
        }
        // For a picked date the inner edit already carries the control name. Naming the wrapper as
        // well would let refuse find the wrapper first and put the focus there.
        if (f.kind != Kind::PickedDate)
            w->setObjectName(f.control);
        controls_.insert(f.column, w);
        // A check box shows its caption itself, so a label beside it would say it twice.
        if (f.kind != Kind::Flag)
            line->addWidget(new QLabel(f.caption, this));
        line->addWidget(w, f.kind == Kind::Flag || f.kind == Kind::Choice ? 0 : 1);
        if (!f.unit.isEmpty())
            line->addWidget(new QLabel(f.unit, this));
    }
    // A row holding just a label and its widget, or a lone check box, gets a stretch at the end.
    // With a unit label or a second field the count passes 2 and none is added.
    for (auto& [at, line] : lines)
        if (line->count() <= 2)
            line->addStretch(0);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    add_ = Make::Button(this, setup_.addButton, kAddCaption);
    save_ = Make::Button(this, setup_.saveButton, QStringLiteral("确定"));
    delete_ = Make::Button(this, setup_.deleteButton, QStringLiteral("删除"));
    buttons->addWidget(add_);
    buttons->addWidget(save_);
    buttons->addWidget(delete_);
    layout->addLayout(buttons);

    connect(add_, &QPushButton::clicked, this, [this] { addClicked(); });
    connect(save_, &QPushButton::clicked, this, [this] { saveClicked(); });
    connect(delete_, &QPushButton::clicked, this, [this] { deleteClicked(); });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionPressed, this, [this] { headerPressed_ = true; });
    SetClickKind(grid_, ClickKind::Acts);
    connect(grid_, &FlexGrid::Click, this, [this] {
        // A press on the header leaves a mark that the next Click takes and clears in one step.
        // That click is ignored, and the one after it counts as a row click again.
        const bool onHeader = std::exchange(headerPressed_, false);
        if (!onHeader)
            rowClicked(grid_->Row());
    });
}

// ---------------------------------------------------------------------------------------------------
// Owner and list

void SubRecordTab::showOwner(const QVariant& owner, bool writable)
{
    // The date comes first because clearFields puts it into the picked dates, and writable_ must
    // be set before hold, which enables the delete button by it.
    today_ = GetServerDate().date();
    owner_ = owner;
    writable_ = writable;
    for (QPushButton* b : {add_, save_, delete_})
        b->setVisible(writable);
    // Letting the former owner's row go here also keeps reload from trying to hold its id again in
    // the new owner's list.
    hold(std::nullopt, 0);
    clearFields([](const SubRecordField&) { return true; });
    fillLookups();
    reload();
}

// Brings the tab to the state without an owner: header row only, empty fields, nothing held. The
// held state is reset directly instead of through hold, because the delete button follows another
// rule here.
void SubRecordTab::clearOwner()
{
    owner_ = QVariant();
    writable_ = false;
    listed_.clear();
    held_.reset();
    heldBase_.clear();
    grid_->setRows(1);
    clearFields([](const SubRecordField&) { return true; });
    if (!setup_.modeByAddOnly)
        setAddMode(false);
    // showOwner may have hidden the buttons for a read-only owner. When the setup has a text for
    // adding without an owner they must show again, as the text appears on a click.
    if (setup_.noOwnerAdd)
        for (QPushButton* b : {add_, save_, delete_})
            b->setVisible(true);
    // With a notice for deleting nothing the button stays usable so that deleteClicked can show
    // it. hold would switch it off, since writable_ is false now.
    delete_->setEnabled(!setup_.noRowDeleteNotice.isEmpty());
}

void SubRecordTab::fillLookups()
{
    for (const SubRecordField& f : setup_.fields)
        if (f.kind == Kind::Lookup && !f.lookupKind.isEmpty()) {
            auto* box = qobject_cast<QComboBox*>(control(f.column));
            FillListFromTable(box, kLookupTable, kLookupColumn, f.lookupKind);
            // Filling the list may leave an entry selected. Index -1 and an empty edit text make
            // the field start blank, so no lookup value is saved that nobody picked.
            box->setCurrentIndex(-1);
            box->clearEditText();
        }
}

// Reads the list anew and settles what is held afterwards. With modeByAddOnly the held row and the
// fields survive if the row is still listed; otherwise the row is let go, the text fields are
// emptied and an empty list switches to adding.
void SubRecordTab::reload()
{
    const std::optional<qint64> was = setup_.modeByAddOnly ? held_ : std::nullopt;
    // This must be a copy. The hold call below overwrites heldBase_, and holdAgain takes the base
    // by reference.
    const SubRecords::StoredRow wasBase = heldBase_;
    hold(std::nullopt, 0);
    if (!setup_.modeByAddOnly)
        clearTextFields();
    grid_->setRows(1);
    listed_.clear();
    if (!hasOwner())
        return;
    fillList();
    if (setup_.modeByAddOnly) {
        // The row just saved stays chosen, so the fields go on editing it.
        holdAgain(was, wasBase, false);
        return;
    }
    // An empty list opens for typing the first row.
    if (grid_->Rows() == 1)
        setAddMode(true);
}

// Refreshes the stored values and the grid but leaves held_, heldBase_ and the fields alone, so
// rowChanged can use it without losing what was typed.
void SubRecordTab::fillList()
{
    Database& db = MainConnection();
    // The bases first: a change between the two reads then refuses a save rather than losing itself.
    listed_ = SubRecords::LoadRows(db, setup_.table, owner_);
    // Entry k of a row's list lands in column k + 1, so the id must be entry idColumn - 1: with
    // idColumn 7 it is the seventh string.
    StaffUi::FillNumberedRows(grid_, setup_.rows(db, owner_));
    for (int r = 1; r < grid_->Rows(); ++r)
        growColumns(r);
    grid_->clearSelection();
}

// Holds id again after the list was read anew, with the base the fields were typed over (not the row as
// just read, which the fields may not show). An id no longer listed is let go unless `unlisted`.
void SubRecordTab::holdAgain(std::optional<qint64> id, const SubRecords::StoredRow& base, bool unlisted)
{
    if (!id)
        return;
    int at = -1;
    for (int r = 1; r < grid_->Rows(); ++r)
        if (grid_->TextMatrix(r, setup_.idColumn) == QString::number(*id))
            at = r;
    // With `unlisted` the id stays held though no grid row shows it. Letting it go would make the
    // next save insert the typed fields as a new row.
    if (at < 0 && !unlisted)
        return;
    hold(id, at);
    // hold has just taken the base from the fresh list, so the older one is put back after it.
    // Swapping the two lines would let a save overwrite a change the user never saw.
    heldBase_ = base;
}

// Stops before the id column, which would otherwise grow from zero width and become visible.
void SubRecordTab::growColumns(int row)
{
    const QFontMetrics metrics(grid_->font());
    for (int c = 0; c < setup_.idColumn; ++c)
        StaffUi::GrowColumnToText(grid_, c, grid_->TextMatrix(row, c), metrics, kPaddingTwips);
}

// ---------------------------------------------------------------------------------------------------
// Fields

void SubRecordTab::clearFields(const std::function<bool(const SubRecordField&)>& which)
{
    for (const SubRecordField& f : setup_.fields) {
        if (!which(f))
            continue;
        QWidget* w = control(f.column);
        switch (f.kind) {
        case Kind::Text:
        case Kind::Amount:
        case Kind::TypedDate:
            qobject_cast<QLineEdit*>(w)->clear();
            break;
        case Kind::LongText:
            qobject_cast<QPlainTextEdit*>(w)->clear();
            break;
        case Kind::Lookup: {
            auto* box = qobject_cast<QComboBox*>(w);
            box->setCurrentIndex(-1);
            box->clearEditText();
            break;
        }
        case Kind::Flag:
            qobject_cast<QCheckBox*>(w)->setChecked(false);
            break;
        case Kind::Choice:
            unchoose(w);
            break;
        case Kind::PickedDate:
            // A cleared picked date is ticked and shows the server's date. Before the first
            // showOwner no such date is known, so the local one stands in.
            showDate(w, today_.isValid() ? today_ : QDate::currentDate());
            break;
        }
    }
}

void SubRecordTab::clearTextFields()
{
    clearFields([](const SubRecordField& f) { return isTextKind(f.kind); });
}

// Gives a field as the grid would show it: a flag or choice as its grid text, a picked date as
// text, and an empty string for an unknown column, no option chosen or an unticked date.
QString SubRecordTab::text(const QString& column) const
{
    const SubRecordField* f = field(column);
    if (!f)
        return {};
    QWidget* w = control(column);
    switch (f->kind) {
    case Kind::Text:
    case Kind::Amount:
    case Kind::TypedDate:
        return qobject_cast<QLineEdit*>(w)->text();
    case Kind::LongText:
        return qobject_cast<QPlainTextEdit*>(w)->toPlainText();
    case Kind::Lookup:
        return qobject_cast<QComboBox*>(w)->currentText();
    case Kind::Flag:
        return f->gridTexts.value(qobject_cast<QCheckBox*>(w)->isChecked() ? 0 : 1);
    case Kind::Choice:
        if (option(w, 0)->isChecked())
            return f->gridTexts.value(0);
        if (option(w, 1)->isChecked())
            return f->gridTexts.value(1);
        return {};
    case Kind::PickedDate:
        return tick(w)->isChecked() ? StaffRecord::DateText(dateEdit(w)->date()) : QString();
    }
    return {};
}

QString SubRecordTab::displayText(const SubRecordField& f) const
{
    return text(f.column).trimmed();
}

// The grid cells of columns 0 to idColumn - 1 for what the fields hold.
QStringList SubRecordTab::rowCells() const
{
    QStringList cells;
    for (int c = 0; c < setup_.idColumn; ++c)
        cells << QString();
    QHash<int, QString> starts;
    QHash<int, QString> ends;
    for (const SubRecordField& f : setup_.fields) {
        // Column 0 holds the row number and the columns from idColumn on are not display cells, so
        // fields placed there, or with no grid column, are passed over.
        if (f.gridColumn <= 0 || f.gridColumn >= setup_.idColumn)
            continue;
        switch (f.period) {
        case Period::Start: starts.insert(f.gridColumn, displayText(f)); break;
        case Period::End: ends.insert(f.gridColumn, displayText(f)); break;
        case Period::None: cells[f.gridColumn] = displayText(f); break;
        }
    }
    // Both halves of a period share one grid column and are joined only after the loop, so their
    // order in the setup doesn't matter. A start 2019-03 without an end gives "2019-03 - ", whose
    // separator lets a later click split it again.
    for (auto it = starts.cbegin(); it != starts.cend(); ++it)
        cells[it.key()] = it.value() + kPeriodJoin + ends.value(it.key());
    return cells;
}

// Starts at 1 because cell 0 of rowCells is empty and would wipe the row number.
void SubRecordTab::showRowCells(int row, const QStringList& cells)
{
    for (int c = 1; c < cells.size(); ++c)
        grid_->setTextMatrix(row, c, cells[c]);
    growColumns(row);
}

void SubRecordTab::putCellIntoField(const SubRecordField& f, const QString& cell)
{
    QWidget* w = control(f.column);
    QString value = cell;
    if (f.period != Period::None) {
        // A period cell "start - end" gives both halves; a cell without the separator (a period kept as
        // typed text by the recruitment register) gives neither, so no half of the row clicked before stays.
        const qsizetype at = cell.indexOf(kPeriodJoin);
        // For "2019-03 - 2021-06" the separator is found at 7, so the start is the first 7
        // characters and the end begins at 7 + 3 = 10.
        if (at < 0)
            value.clear();
        else
            value = f.period == Period::Start ? cell.left(at) : cell.mid(at + kPeriodJoin.size());
    }
    switch (f.kind) {
    case Kind::Text:
    case Kind::Amount:
    case Kind::TypedDate:
        qobject_cast<QLineEdit*>(w)->setText(value);
        break;
    case Kind::LongText:
        qobject_cast<QPlainTextEdit*>(w)->setPlainText(value);
        break;
    case Kind::Lookup:
        qobject_cast<QComboBox*>(w)->setEditText(value);
        break;
    case Kind::Flag:
        qobject_cast<QCheckBox*>(w)->setChecked(!value.isEmpty() && value == f.gridTexts.value(0));
        break;
    case Kind::Choice:
        option(w, value == f.gridTexts.value(0) ? 0 : 1)->setChecked(true);
        break;
    case Kind::PickedDate:
        // An empty cell stays no date.
        showDate(w, ParseTypedDate(value));
        break;
    }
}

// The values of the table's columns, in its order; nullopt with the refusal when one cannot be read.
std::optional<QVariantList> SubRecordTab::values(SubRecordRefusal& refusal) const
{
    QVariantList out;
    for (const QString& column : setup_.table.columns) {
        const SubRecordField* f = field(column);
        // A column without a field still takes a place, as a null. The values are bound by
        // position, and a gap would move the later ones into the wrong columns.
        if (!f) {
            out << QVariant();
            continue;
        }
        const QString typed = text(column);
        QWidget* w = control(column);
        switch (f->kind) {
        // Text made of spaces is stored as typed and only an empty field becomes null, whereas a
        // lookup is trimmed first.
        case Kind::Text:
        case Kind::LongText:
            out << (typed.isEmpty() ? QVariant() : QVariant(typed));
            break;
        case Kind::Lookup:
            out << (typed.trimmed().isEmpty() ? QVariant() : QVariant(typed.trimmed()));
            break;
        // An empty amount is allowed and stored as null. Text that is no number ends the whole
        // reading, so nothing is written, and the refusal names the control that gets the focus.
        case Kind::Amount: {
            if (typed.trimmed().isEmpty()) {
                out << QVariant();
                break;
            }
            const std::optional<double> n = ParseTypedNumber(typed);
            if (!n) {
                refusal = {f->caption + QStringLiteral("：请输入数字！"), QStringLiteral("系统提示"),
                           MsgIcon::Information, f->control};
                return std::nullopt;
            }
            out << *n;
            break;
        }
        case Kind::TypedDate: {
            if (typed.trimmed().isEmpty()) {
                out << QVariant();
                break;
            }
            const std::optional<QDate> d = ParseTypedDate(typed);
            if (!d) {
                refusal = {f->caption + QStringLiteral("：请输入日期格式！"), QStringLiteral("系统提示"),
                           MsgIcon::Information, f->control};
                return std::nullopt;
            }
            out << *d;
            break;
        }
        case Kind::Flag:
            out << (qobject_cast<QCheckBox*>(w)->isChecked() ? 1 : 0);
            break;
        // The first option is stored as 1, the second as 0 and no choice as null.
        case Kind::Choice:
            out << (option(w, 0)->isChecked() ? QVariant(1) : option(w, 1)->isChecked() ? QVariant(0) : QVariant());
            break;
        case Kind::PickedDate:
            out << (tick(w)->isChecked() ? QVariant(dateEdit(w)->date()) : QVariant());
            break;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Actions

void SubRecordTab::setAddMode(bool on)
{
    addMode_ = on;
    add_->setText(on ? setup_.cancelAddCaption : kAddCaption);
}

// The one place that ties the held id, its base and the delete button together. A row outside the
// data rows just clears the selection, while the id stays held; an empty id drops the base too.
void SubRecordTab::hold(std::optional<qint64> id, int row)
{
    held_ = id;
    heldBase_ = id ? listed_.value(*id) : SubRecords::StoredRow();
    delete_->setEnabled((held_.has_value() || !setup_.noRowDeleteNotice.isEmpty()) && writable_);
    if (!held_ || row < 1 || row >= grid_->Rows()) {
        grid_->clearSelection();
        return;
    }
    grid_->setRow(row);
    grid_->setCol(0);
    grid_->setColSel(grid_->Cols() - 1);
    // The view counts without the fixed rows: with one header row, grid row 3 is view row 2.
    grid_->selectRow(row - grid_->FixedRows());
}

// The button toggles. In add mode it cancels; otherwise it empties the fields marked clearedByAdd,
// lets the held row go and puts the cursor into the first field.
void SubRecordTab::addClicked()
{
    if (!hasOwner() && setup_.noOwnerAdd) {
        refuse(*setup_.noOwnerAdd);
        return;
    }
    if (!hasOwner() || !writable_)
        return;
    if (inAddMode()) {
        // Back to editing: no row is held, so a save adds what the fields hold.
        setAddMode(false);
        return;
    }
    clearFields([](const SubRecordField& f) { return f.clearedByAdd; });
    hold(std::nullopt, 0);
    setAddMode(true);
    if (!setup_.fields.empty())
        control(setup_.fields.front().column)->setFocus();
}

void SubRecordTab::rowClicked(int row)
{
    if (!hasOwner())
        return;
    const bool noRow = grid_->Rows() <= 1 || row < 1 || row >= grid_->Rows();
    // A row whose first data column is empty counts as no row here, but only when the setup has a
    // notice for it.
    if (!setup_.emptyRowNotice.isEmpty() && (noRow || grid_->TextMatrix(row, 1).isEmpty())) {
        Dialogs::Message(setup_.emptyRowNotice, MsgButtons::Ok, MsgIcon::Information, Dialogs::AppTitle());
        return;
    }
    if (noRow)
        return;
    for (const SubRecordField& f : setup_.fields)
        if (f.gridColumn > 0)
            putCellIntoField(f, grid_->TextMatrix(row, f.gridColumn));
    bool ok = false;
    const qint64 id = grid_->TextMatrix(row, setup_.idColumn).toLongLong(&ok);
    // The base comes from listed_, read together with the list, so it matches the cells just
    // copied even if the table has changed since. A cell without a readable id holds nothing, and
    // a save then inserts.
    hold(ok ? std::optional<qint64>(id) : std::nullopt, row);
    // With modeByAddOnly a click leaves the mode as it is, so while adding, the clicked row serves
    // as a template and the save still inserts.
    if (!setup_.modeByAddOnly)
        setAddMode(false);
    if (!setup_.fields.empty())
        control(setup_.fields.front().column)->setFocus();
}

void SubRecordTab::refuse(const SubRecordRefusal& refusal)
{
    Dialogs::Message(refusal.message, MsgButtons::Ok, refusal.icon,
                     refusal.title.isEmpty() ? Dialogs::AppTitle() : refusal.title);
    if (!refusal.focus.isEmpty())
        if (QWidget* w = findChild<QWidget*>(refusal.focus))
            w->setFocus();
}

void SubRecordTab::notify(const QString& notice)
{
    if (!notice.isEmpty())
        Dialogs::Message(notice, MsgButtons::Ok, MsgIcon::Information,
                         setup_.noticeTitle.isEmpty() ? Dialogs::AppTitle() : setup_.noticeTitle);
}

void SubRecordTab::rowGone(const SubRecords::RowGone& gone)
{
    StaffUi::ShowError(gone.message());
    // The list no longer matches the table: show what is there now.
    try {
        // This runs inside a catch clause of a save or delete, whose neighbouring clauses don't
        // catch what is thrown here. A failing reload therefore needs its own handler.
        reload();
    } catch (const AppError& e) {
        StaffUi::ShowError(e.message());
    }
}

void SubRecordTab::rowChanged(const SubRecords::RowChanged& changed)
{
    StaffUi::ShowError(changed.message());
    // The list shows what is stored now; the fields keep what was typed, and the row stays held over what
    // it was typed on, so only clicking it again (taking in the other's change) lets a save through.
    const std::optional<qint64> was = held_;
    // Copied because holdAgain calls hold, which replaces heldBase_, before it assigns the base.
    const SubRecords::StoredRow base = heldBase_;
    try {
        fillList();
    } catch (const AppError& e) {
        StaffUi::ShowError(e.message());
    }
    holdAgain(was, base, true);
}

// Goes from the cheap refusals to the write: owner, writeGuard, check, readable values. Nothing
// reaches the database until all have passed.
void SubRecordTab::saveClicked()
{
    if (!hasOwner() && setup_.noOwnerSave) {
        refuse(*setup_.noOwnerSave);
        return;
    }
    if (!hasOwner() || !writable_)
        return;
    if (setup_.writeGuard)
        if (const std::optional<SubRecordRefusal> r = setup_.writeGuard(*this)) {
            refuse(*r);
            return;
        }
    if (setup_.check)
        if (const std::optional<SubRecordRefusal> r = setup_.check(*this)) {
            refuse(*r);
            return;
        }
    SubRecordRefusal refusal;
    const std::optional<QVariantList> vals = values(refusal);
    if (!vals) {
        refuse(refusal);
        return;
    }
    try {
        Database& db = MainConnection();
        // Holding a row is not enough for an update: in add mode the fields become a new row even
        // if one is held. With neither, the save inserts as well.
        const bool update = held_.has_value() && !inAddMode();
        if (update) {
            const SubRecords::StoredRow stored =
                SubRecords::UpdateRow(db, CurrentClerkUser(), setup_.table, *held_, owner_, heldBase_, *vals, GetServerDate());
            listed_.insert(*held_, stored);
            // The new base lets a second save of the same row pass, as it would otherwise be
            // compared with the values from before the first one. It must be set before reload,
            // which carries it over.
            heldBase_ = stored;
            if (setup_.reloadAfterWrite) {
                reload();
                notify(setup_.updatedNotice);
                return;
            }
            for (int r = 1; r < grid_->Rows(); ++r)
                if (grid_->TextMatrix(r, setup_.idColumn) == QString::number(*held_))
                    showRowCells(r, rowCells());
            notify(setup_.updatedNotice);
            return;
        }
        SubRecords::StoredRow stored;
        const qint64 id = SubRecords::InsertRow(db, CurrentClerkUser(), setup_.table, owner_, *vals, GetServerDate(), &stored);
        // Must come before the hold further down, which looks up the new row's base in listed_.
        listed_.insert(id, stored);
        setAddMode(false);
        if (setup_.reloadAfterWrite) {
            // Without this, reload could pick up a row held from before the insert and the next
            // save would change that one.
            hold(std::nullopt, 0);
            reload();
            clearTextFields();
            notify(setup_.insertedNotice);
            return;
        }
        const QStringList cells = rowCells();
        // The old row count is both the index and the number of the new row: a header and three
        // rows count 4, so the new row is row 4 and shows 4.
        const int row = grid_->Rows();
        grid_->setRows(row + 1);
        grid_->setTextMatrix(row, 0, QString::number(row));
        grid_->setTextMatrix(row, setup_.idColumn, QString::number(id));
        showRowCells(row, cells);
        if (setup_.keepFieldsAfterInsert) {
            hold(id, row);
            notify(setup_.insertedNotice);
            return;
        }
        hold(std::nullopt, 0);
        clearTextFields();
        if (!setup_.fields.empty())
            control(setup_.fields.front().column)->setFocus();
        notify(setup_.insertedNotice);
    } catch (const SubRecords::RowGone& e) {
        rowGone(e);
    } catch (const SubRecords::RowChanged& e) {
        rowChanged(e);
    } catch (const AppError& e) {
        StaffUi::ShowError(e.message());
    }
}

// Needs held_ still set, so deleteClicked calls it before letting the row go.
void SubRecordTab::removeHeldFromGrid()
{
    int at = -1;
    for (int r = 1; r < grid_->Rows(); ++r)
        if (grid_->TextMatrix(r, setup_.idColumn) == QString::number(*held_))
            at = r;
    if (at < 0)
        return;
    // The last data row goes by cutting the grid back to its header.
    if (grid_->Rows() <= 2) {
        grid_->setRows(1);
        return;
    }
    grid_->RemoveItem(at);
    // Closes the gap in the numbering: after row 2 of 3 is removed, the former row 3 shows 2.
    for (int r = 1; r < grid_->Rows(); ++r)
        grid_->setTextMatrix(r, 0, QString::number(r));
}

void SubRecordTab::deleteClicked()
{
    if ((!hasOwner() || !held_) && !setup_.noRowDeleteNotice.isEmpty()) {
        Dialogs::Message(setup_.noRowDeleteNotice, MsgButtons::Ok, MsgIcon::Information,
                         setup_.noticeTitle.isEmpty() ? Dialogs::AppTitle() : setup_.noticeTitle);
        return;
    }
    if (!hasOwner() || !writable_ || !held_)
        return;
    if (setup_.writeGuard)
        if (const std::optional<SubRecordRefusal> r = setup_.writeGuard(*this)) {
            refuse(*r);
            return;
        }
    if (Dialogs::Message(setup_.deleteQuestion, MsgButtons::YesNo, setup_.deleteIcon, setup_.deleteTitle) != MsgResult::Yes)
        return;
    try {
        SubRecords::DeleteRow(MainConnection(), setup_.table, *held_, owner_, heldBase_);
        if (setup_.reloadAfterWrite) {
            // The deleted id is still held at this point. reload doesn't find it in the new list
            // and so lets it go.
            reload();
            notify(setup_.deletedNotice);
            return;
        }
        removeHeldFromGrid();
        hold(std::nullopt, 0);
        if (!setup_.modeByAddOnly) {
            setAddMode(false);
            clearFields([](const SubRecordField& f) { return f.clearedByDelete; });
        }
        notify(setup_.deletedNotice);
    } catch (const SubRecords::RowGone& e) {
        rowGone(e);
    } catch (const SubRecords::RowChanged& e) {
        rowChanged(e);
    } catch (const AppError& e) {
        StaffUi::ShowError(e.message());
    }
}
