// One sub-record list with its entry fields: a grid of the owner's rows (row numbers in column 0, the
// row's ID in a hidden column), the fields that hold one row, and 新增 / 确定 / 删除. The staff record
// screen's five tabs, the hire form's staged lists (owner: TempID) and the recruitment register's lists
// (owner: the candidate's number) are instances with their own table, fields and checks.
//
// A save rewrites only the row the user loaded into the fields by clicking it (held by its ID and
// guarded by the owner), and only while it still holds what the list showed; with no row held it inserts.
// Delete acts on the held row only.
#pragma once

#include "shell/screens/Form.h"
#include "staff/SubRecords.h"

#include "platform/Dialogs.h"

#include <QDate>
#include <QHash>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class Database;
class FlexGrid;
class QPushButton;

struct SubRecordField {
    enum class Kind {
        Text,        // a text box: stored as typed, Null when empty, shown trimmed
        LongText,    // a multi-line text box, as Text
        Amount,      // a text box holding a number: Null when empty, refused when no number
        Flag,        // a check box: stored 1/0, shown as gridTexts[0] / gridTexts[1]
        Choice,      // two option buttons <control>_0 and <control>_1 (captions in options): stored 1 / 0
        TypedDate,   // a text box holding a date, read strictly: Null when empty
        PickedDate,  // a date picker with a tick box <control>Check; unticked is no date (Null)
        Lookup,      // an editable list offering the lookup values of lookupKind; stored trimmed
    };
    // A period shows in one grid cell as "start - end".
    enum class Period { None, Start, End };

    QString column;    // table column
    QString control;   // objectName of the control
    QString caption;   // label beside it; the check box's own text for Flag
    QString unit;      // a caption after the control ("元")
    Kind kind = Kind::Text;
    int gridColumn = -1;
    Period period = Period::None;
    int line = 0;                 // the entry line it stands on, top to bottom
    bool clearedByAdd = true;     // 新增 empties it
    bool clearedByDelete = true;  // 删除 empties it
    QStringList options;          // Choice: captions of the two buttons
    QStringList gridTexts;        // Flag, Choice: the grid's text for 1 and for 0
    QString lookupKind;           // Lookup: the 编辑列表信息 kind
};

// Why a save stops: the message box and the field that gets the focus.
struct SubRecordRefusal {
    QString message;
    QString title;
    MsgIcon icon = MsgIcon::Information;
    QString focus;  // objectName; empty keeps the focus
};

class SubRecordTab;

struct SubRecordTabSetup {
    SubRecords::Table table;
    QString grid;    // objectName of the grid
    QString format;  // its column format
    int idColumn = 0;
    QString addButton;
    QString saveButton;
    QString deleteButton;
    std::vector<SubRecordField> fields;
    // The owner's rows in list order; each holds the cells of columns 1 on, the ID at idColumn.
    std::function<std::vector<QStringList>(Database&, const QVariant& owner)> rows;
    // Checks before a save; nullopt lets it go on.
    std::function<std::optional<SubRecordRefusal>(const SubRecordTab&)> check;
    // Checks before any write, a delete included (the owner may be locked meanwhile); nullopt lets it go on.
    std::function<std::optional<SubRecordRefusal>(const SubRecordTab&)> writeGuard;
    // After an insert the fields keep the new row (held), so the next save rewrites it; otherwise the
    // text fields are emptied for the next row.
    bool keepFieldsAfterInsert = false;
    // The list is read again after every save and delete (its order depends on the values).
    bool reloadAfterWrite = false;
    // Only the add button and a done insert change the mode: a row click, a delete and a list that comes
    // back empty leave it. Reading the list again keeps the fields, and the chosen row while it is listed.
    bool modeByAddOnly = false;
    QString cancelAddCaption = QStringLiteral("取消新增");  // the add button's caption in add mode
    QString deleteQuestion = QStringLiteral("确定要删除信息吗？");
    QString deleteTitle = QStringLiteral("系统提示");
    MsgIcon deleteIcon = MsgIcon::Exclamation;
    // What a done insert, update and delete say (information icon, noticeTitle); empty says nothing.
    QString insertedNotice;
    QString updatedNotice;
    QString deletedNotice;
    QString noticeTitle;
    // Said (information icon, application title) by a click on no row or on a row whose column 1 is
    // empty, which then loads nothing; empty: such a row loads like any other.
    QString emptyRowNotice;
    // Said while the list has no owner yet, by 新增 and by 确定; without them those buttons are inert then.
    std::optional<SubRecordRefusal> noOwnerAdd;
    std::optional<SubRecordRefusal> noOwnerSave;
    // Said (information icon, noticeTitle) by 删除 with no row held; when set 删除 stays enabled to say it.
    QString noRowDeleteNotice;
};

class SubRecordTab : public Form<> {
public:
    explicit SubRecordTab(SubRecordTabSetup setup, QWidget* parent = nullptr);

    // Lists the owner's rows with empty fields; nothing is held. Without writable the list can only be
    // read: 新增, 确定 and 删除 are hidden.
    void showOwner(const QVariant& owner, bool writable);
    // No owner: an empty list and empty fields; nothing can be written.
    void clearOwner();
    // Reads the owner's list again; the held row is let go and the text fields are emptied (with
    // modeByAddOnly both stay).
    void reload();

    // The add-mode toggle, the save, the delete and the row click, as their controls do them.
    void addClicked();
    void saveClicked();
    void deleteClicked();
    void rowClicked(int row);

    const QVariant& owner() const { return owner_; }
    bool hasOwner() const { return owner_.isValid(); }
    std::optional<qint64> heldRow() const { return held_; }
    bool inAddMode() const { return addMode_; }
    FlexGrid* grid() const { return grid_; }
    // The control of a field, by its column.
    QWidget* control(const QString& column) const;
    // What a field holds as text (Choice: empty while neither button is chosen).
    QString text(const QString& column) const;

private:
    const SubRecordField* field(const QString& column) const;
    void buildUi();
    void fillLookups();
    void clearFields(const std::function<bool(const SubRecordField&)>& which);
    void clearTextFields();
    void setAddMode(bool on);
    void hold(std::optional<qint64> id, int row);
    QString displayText(const SubRecordField& f) const;
    QStringList rowCells() const;
    void showRowCells(int row, const QStringList& cells);
    void growColumns(int row);
    void putCellIntoField(const SubRecordField& f, const QString& cell);
    std::optional<QVariantList> values(SubRecordRefusal& refusal) const;
    void refuse(const SubRecordRefusal& refusal);
    void notify(const QString& notice);
    void removeHeldFromGrid();
    void rowGone(const SubRecords::RowGone& gone);
    void rowChanged(const SubRecords::RowChanged& changed);
    void fillList();
    void holdAgain(std::optional<qint64> id, const SubRecords::StoredRow& base, bool unlisted);

    SubRecordTabSetup setup_;
    FlexGrid* grid_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* delete_ = nullptr;
    QHash<QString, QWidget*> controls_;  // by column
    QVariant owner_;
    bool writable_ = false;
    std::optional<qint64> held_;
    QHash<qint64, SubRecords::StoredRow> listed_;  // the rows as read with the list: the base of their saves
    SubRecords::StoredRow heldBase_;               // the held row as its save expects to find it
    bool addMode_ = false;        // the next save inserts
    bool headerPressed_ = false;  // a click on the header loads no row
    QDate today_;  // what a cleared date picker shows
};
