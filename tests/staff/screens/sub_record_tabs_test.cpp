// The sub-record tabs and photo buttons of the record screen frm员工信息编辑, driven offscreen by
// objectName: one table over the five tabs (add, edit, delete, an empty list, a save with no row
// loaded, a row deleted by another workstation), the period cells, the held row when the employee
// changes, when the tabs can be used, and the photo store.
#include "record_fixture.h"

#include "staff/PhotoStore.h"
#include "staff/SubRecords.h"
#include "staff/screens/SubRecordTab.h"
#include "staff/screens/record_editor.h"

#include "platform/Connections.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/ClerkUser.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

using Mode = RecordEditorRequest::Mode;

namespace {

// The tree nodes a record is opened from. The tests below expect kD01 to give an editable record,
// kResigned one without photo buttons, and kUnposted one whose lists can only be read.
const BrowserNode kD01{BrowserNode::Kind::Department, QStringLiteral("D01"), QStringLiteral("人事部")};
const BrowserNode kResigned{BrowserNode::Kind::Resigned, {}, {}};
const BrowserNode kUnposted{BrowserNode::Kind::Unposted, {}, {}};
// The tab pages that hold sub-record lists. Page 5 is left out because it is the post page, and
// page 0 because it is not one of the tabs in tabCases(). The page numbers there must agree with
// these.
constexpr int kSubRecordPages[] = {1, 2, 3, 4, 6};

// Opens the record screen on two stored employees and reaches its controls by objectName, so
// renaming a control breaks these tests at run time and not at compile time.
class SubRecordTabs : public RecordTest {
public:
    // The base SetUp has to run first, because employee() stores its rows in the database which
    // that call prepares. The ids it returns are what open() later passes as recordId.
    void SetUp() override
    {
        RecordTest::SetUp();
        e1 = employee(QStringLiteral("E1"), QStringLiteral("赵六"));
        e2 = employee(QStringLiteral("E2"), QStringLiteral("钱七"));
        form = std::make_unique<frm员工信息编辑>();
        form->show();
    }
    // The form is destroyed before the base tears down, so no widget outlives the database and
    // dialogs it works with.
    void TearDown() override
    {
        form.reset();
        RecordTest::TearDown();
    }

    // Finds a control at any depth below the form. A missing one is reported by name, but the null
    // pointer is still returned, so a caller that dereferences it stops the run right after that
    // message.
    template <class T>
    T* w(const QString& name) const
    {
        T* x = form->findChild<T*>(name);
        EXPECT_NE(x, nullptr) << name.toStdString();
        return x;
    }
    QLineEdit* edit(const char* name) const { return w<QLineEdit>(QString::fromUtf8(name)); }
    QPushButton* button(const QString& name) const { return w<QPushButton>(name); }
    FlexGrid* grid(const QString& name) const { return w<FlexGrid>(name); }

    // Opens a stored record. The defaults stand for the personnel office editing someone in
    // department D01. Calling it again on the same form reloads the record, which the tests use to
    // let go of a held row.
    void open(qint64 id, const QString& staffNo, const BrowserNode& node = kD01, Mode mode = Mode::EditByHr)
    {
        RecordEditorRequest r;
        r.mode = mode;
        r.recordId = id;
        r.staffNo = staffNo;
        form->Open(r, node);
    }
    void openE1() { open(e1, QStringLiteral("E1")); }
    // Leaves recordId and staffNo at their defaults, so the screen has no stored record to attach
    // sub-records to.
    void openNew()
    {
        RecordEditorRequest r;
        r.mode = Mode::NewByHr;
        form->Open(r, kD01);
    }
    // Imitates a user's click: setRow moves the current row and the Click signal is emitted by
    // hand so that the tab loads it. Row 0 is the heading, so the first record is row 1.
    void clickRow(const QString& gridName, int row)
    {
        FlexGrid* g = grid(gridName);
        g->setRow(row);
        emit g->Click();
    }
    bool tabEnabled(int page) const { return form->tabs()->isTabEnabled(page); }

    qint64 e1 = 0;
    qint64 e2 = 0;
    std::unique_ptr<frm员工信息编辑> form;
};

// One tab of the table: its controls, its table and how a row with the value v is typed.
struct TabCase {
    const char* name;
    int page;
    QString grid, add, save, del;
    // The owner column holds the staff number. It is 工号 in four of the tables but 员工编号 in 奖惩记录,
    // which is why the queries take it from here.
    QString table, owner;
    QString column;  // the column the value lands in
    int gridColumn;  // the grid column that shows it
    // True where the table is expected to record who saved the row and when, in CzyDH and
    // Updatedate. The certificates entry is the one with false, so its stamp is not looked at.
    bool stamped;
    bool dateStamp;  // Updatedate holds the date only
    // Fills the input fields with v in the named column, plus whatever else the tab needs for a
    // valid row, and leaves the saving to the caller. Rewards, for example, also need a kind and a
    // date.
    std::function<void(SubRecordTabs&, const QString&)> type;
};

// The rewards entry has to stay last, because ModesFollowEachStepOfATab takes its typing function
// with back().
std::vector<TabCase> tabCases()
{
    return {
        {"relations", 1, "MSFlexGrid2", "comJAdd", "comJSave", "comJDel", "社会关系new", "工号", "姓名", 1, true, false,
         [](SubRecordTabs& t, const QString& v) {
             t.edit("txtJName")->setText(v);
             t.edit("txtJGX")->setText(QStringLiteral("父子"));
         }},
        {"education", 2, "MSFlexGrid3", "comYAdd", "comYSave", "comYDel", "教育经历new", "工号", "毕业学校", 2, true, false,
         [](SubRecordTabs& t, const QString& v) {
             t.edit("txtYShoocl")->setText(v);
             t.edit("Text34")->setText(QStringLiteral("1200"));
         }},
        {"work history", 3, "MSFlexGrid4", "comGAdd", "comGSave", "comGDel", "工作经历new", "工号", "公司名称", 2, true,
         false, [](SubRecordTabs& t, const QString& v) { t.edit("txtGName")->setText(v); }},
        {"certificates", 4, "MSFlexGrid1", "Command2", "Command3", "Command4", "操作证New", "工号", "操作证", 1, false,
         false, [](SubRecordTabs& t, const QString& v) { t.w<QComboBox>(QStringLiteral("Combo2"))->setEditText(v); }},
        {"rewards", 6, "MSFlexGrid6", "Command9", "Command8", "Command7", "奖惩记录", "员工编号", "奖惩名称", 3, true, true,
         [](SubRecordTabs& t, const QString& v) {
             t.w<QRadioButton>(QStringLiteral("Option1_0"))->setChecked(true);
             t.edit("Text35_1")->setText(v);
             t.edit("Text35_4")->setText(QStringLiteral("2024-05-01"));
         }},
    };
}

// Each pass runs one tab through its whole life on the same form: first row, second row, edit,
// delete, then rows that vanish underneath it. Each step starts from the rows the step before
// left, so their order matters.
TEST_F(SubRecordTabs, EachTabAddsEditsAndDeletesItsOwnRows)
{
    for (const TabCase& c : tabCases()) {
        SCOPED_TRACE(c.name);
        // Counts the rows stored for E1, narrowed by an extra condition that must bring its own
        // leading AND, as named() does.
        const auto rows = [&](const QString& extra = {}) {
            return count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 'E1'%3").arg(c.table, c.owner, extra));
        };
        const auto named = [&](const char* v) {
            return QStringLiteral(" AND %1 = '%2'").arg(c.column, QString::fromUtf8(v));
        };
        // Looks a row up by the text shown in the grid, because its position may change after each
        // save. Returns -1 when no row shows the value, and starts at 1 to pass over the heading.
        const auto rowWith = [&](const char* v) {
            FlexGrid* g = grid(c.grid);
            for (int r = 1; r < g->Rows(); ++r)
                if (g->TextMatrix(r, c.gridColumn) == QString::fromUtf8(v))
                    return r;
            return -1;
        };
        openE1();
        ASSERT_TRUE(tabEnabled(c.page));
        // An empty list opens for the first row.
        EXPECT_EQ(grid(c.grid)->Rows(), 1);
        // The caption 取消新增 means the tab is in add mode, so a save will insert. No row is held
        // yet, which is why delete is disabled.
        EXPECT_EQ(button(c.add)->text(), QStringLiteral("取消新增"));
        EXPECT_FALSE(button(c.del)->isEnabled());

        c.type(*this, QStringLiteral("甲"));
        button(c.save)->click();
        EXPECT_EQ(rows(named("甲")), 1);
        EXPECT_EQ(grid(c.grid)->Rows(), 2);
        // Column 0 shows a running number, not the ID of the row.
        EXPECT_EQ(grid(c.grid)->TextMatrix(1, 0), QStringLiteral("1"));
        EXPECT_EQ(grid(c.grid)->TextMatrix(1, c.gridColumn), QStringLiteral("甲"));
        EXPECT_EQ(button(c.add)->text(), QStringLiteral("新增"));
        if (c.stamped) {
            // No WHERE is needed, since the table holds just the one row inserted above.
            const SqlRow r = *db().row(QStringLiteral("SELECT CzyDH, Updatedate FROM %1").arg(c.table));
            EXPECT_EQ(r.text(u"CzyDH"), QStringLiteral("H001"));
            // The time of day expected is the fixture's 10:00, or midnight for rewards, where the
            // stamp keeps the date without the time.
            EXPECT_EQ(r.dateTime(u"Updatedate"), QDateTime(today(), c.dateStamp ? QTime(0, 0) : QTime(10, 0)));
        }

        // A second row after 新增; then a fresh load holds no row, so a save adds rather than rewrites.
        if (button(c.add)->text() == QStringLiteral("新增"))
            button(c.add)->click();
        c.type(*this, QStringLiteral("乙"));
        button(c.save)->click();
        // Opening the same employee again lets go of the row just saved, so the save of 丙 below
        // must insert even though the caption was not touched.
        openE1();
        // The heading plus 甲 and 乙.
        EXPECT_EQ(grid(c.grid)->Rows(), 3);
        EXPECT_FALSE(button(c.del)->isEnabled());
        c.type(*this, QStringLiteral("丙"));
        button(c.save)->click();
        EXPECT_EQ(rows(), 3);
        // Three rows in total and three rows under the typed names: had the save of 丙 rewritten 甲
        // or 乙, both this sum and the count above would be 2.
        EXPECT_EQ(rows(named("甲")) + rows(named("乙")) + rows(named("丙")), 3);

        // Edit: the clicked row is loaded into the fields and only it is rewritten.
        clickRow(c.grid, rowWith("甲"));
        EXPECT_TRUE(button(c.del)->isEnabled());
        c.type(*this, QStringLiteral("甲改"));
        button(c.save)->click();
        EXPECT_EQ(rows(), 3);
        EXPECT_EQ(rows(named("甲改")), 1);
        EXPECT_EQ(rows(named("乙")), 1);
        // The grid must show the new text without the record being opened again. A missing row
        // would give -1.
        EXPECT_GT(rowWith("甲改"), 0);

        // Delete the row clicked, after the question.
        clickRow(c.grid, rowWith("乙"));
        // Cleared so that the count of shown dialogs below covers just the two delete questions.
        dialogs().clear();
        dialogs().answer(MsgResult::No);
        button(c.del)->click();
        // Answering No leaves the row both stored and held, so the second click on delete can ask
        // about the same row.
        EXPECT_EQ(rows(), 3);
        dialogs().answer(MsgResult::Yes);
        button(c.del)->click();
        // One question for each click, and no further message after the successful delete.
        EXPECT_EQ(dialogs().shown().size(), 2u);
        EXPECT_EQ(rows(), 2);
        EXPECT_EQ(rows(named("乙")), 0);
        EXPECT_EQ(grid(c.grid)->Rows(), 3);
        // The remaining rows are numbered afresh: with 乙 gone, the last of the two reads 2 and no
        // gap is left.
        EXPECT_EQ(grid(c.grid)->TextMatrix(2, 0), QStringLiteral("2"));
        // The deleted row is no longer held, so a second delete has no target.
        EXPECT_FALSE(button(c.del)->isEnabled());

        // A row another workstation deleted meanwhile: the save says so and writes nothing.
        clickRow(c.grid, rowWith("丙"));
        // The last grid column carries the ID of the row. A column added after it would break this
        // lookup.
        const qint64 held = grid(c.grid)->TextMatrix(rowWith("丙"), grid(c.grid)->Cols() - 1).toLongLong();
        // Deletes through another connection, so the form still holds a row that is no longer
        // stored.
        openSecondConnection()->exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(c.table), {held});
        c.type(*this, QStringLiteral("丁"));
        dialogs().clear();
        button(c.save)->click();
        EXPECT_EQ(dialogs().messages(), QStringList{SubRecords::kRowGone});
        // Just 甲改 is left. The refused save must not fall back to inserting 丁 as a new row.
        EXPECT_EQ(rows(), 1);
        EXPECT_EQ(grid(c.grid)->Rows(), 2);  // the list shows what is left
        clickRow(c.grid, 1);
        // The same situation for delete: the row is held, then the table is emptied from outside
        // before the button is pressed.
        openSecondConnection()->exec(QStringLiteral("DELETE FROM %1").arg(c.table));
        dialogs().clear();
        dialogs().answer(MsgResult::Yes);
        button(c.del)->click();
        // The last message is compared because the delete question is answered first and the
        // refusal follows it.
        EXPECT_EQ(dialogs().messages().last(), SubRecords::kRowGone);
        EXPECT_EQ(grid(c.grid)->Rows(), 1);

        // The other employee's list is untouched throughout.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 <> 'E1'").arg(c.table, c.owner)), 0);
    }
}

// A row another workstation saved since the list was read: the save is refused and writes nothing, the
// list shows the other's save while the fields keep what was typed; saving again is refused until the row
// is clicked again, which takes the other's save in.
TEST_F(SubRecordTabs, SaveOverAnotherWorkstationsSaveKeepsTheTypedInput)
{
    for (const TabCase& c : tabCases()) {
        SCOPED_TRACE(c.name);
        // Leaves the table empty, because stored() and the outside UPDATE below have no WHERE and
        // count on a single row.
        openSecondConnection()->exec(QStringLiteral("DELETE FROM %1").arg(c.table));
        openE1();
        c.type(*this, QStringLiteral("原"));
        button(c.save)->click();
        // Opened again so that no row is held and the click below is what loads the row and fixes
        // the state a later save is compared with.
        openE1();
        SubRecordTab* tab = nullptr;
        // TabCase has no name for the tab object itself, so it is found through the grid it
        // drives.
        for (QWidget* x : form->findChildren<QWidget*>())
            if (auto* t = dynamic_cast<SubRecordTab*>(x); t && t->grid() == grid(c.grid))
                tab = t;
        ASSERT_NE(tab, nullptr);
        const auto stored = [&] { return value(QStringLiteral("SELECT %1 FROM %2").arg(c.column, c.table)).toString(); };

        clickRow(c.grid, 1);
        // Changes the content column alone and leaves CzyDH and Updatedate as they were, so a
        // check of the stamp by itself would not notice this save.
        openSecondConnection()->exec(QStringLiteral("UPDATE %1 SET %2 = '他改'").arg(c.table, c.column));
        c.type(*this, QStringLiteral("我改"));
        dialogs().clear();
        button(c.save)->click();
        EXPECT_EQ(dialogs().messages(), QStringList{SubRecords::kRowChanged});
        EXPECT_EQ(stored(), QStringLiteral("他改"));
        // The two sides now differ on purpose: the field keeps 我改 while the grid row shows 他改, so
        // the user can compare them without typing again.
        EXPECT_EQ(tab->text(c.column), QStringLiteral("我改"));
        EXPECT_EQ(grid(c.grid)->TextMatrix(1, c.gridColumn), QStringLiteral("他改"));
        // The row stays held after the refusal. Letting go of it would turn the next save into an
        // insert and leave two rows.
        EXPECT_TRUE(tab->heldRow().has_value());

        dialogs().clear();
        // Showing the other save in the grid must not count as having accepted it. If the list
        // refresh also renewed the held state, this second save would go through and overwrite 他改.
        button(c.save)->click();
        EXPECT_EQ(dialogs().messages(), QStringList{SubRecords::kRowChanged});
        EXPECT_EQ(stored(), QStringLiteral("他改"));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.table)), 1);

        // The click takes 他改 into the field and makes it the new base, so the save after it is
        // accepted.
        clickRow(c.grid, 1);
        EXPECT_EQ(tab->text(c.column), QStringLiteral("他改"));
        c.type(*this, QStringLiteral("我改"));
        button(c.save)->click();
        EXPECT_EQ(stored(), QStringLiteral("我改"));
        // The save's own row is the base of the next one.
        c.type(*this, QStringLiteral("再改"));
        // A tab that lets go of its row after a save has no next update to check, since saving
        // again would insert. For one that keeps it, the held state must have moved on to 我改, or
        // its own save would look like another workstation's.
        if (tab->heldRow()) {
            dialogs().clear();
            button(c.save)->click();
            EXPECT_FALSE(dialogs().messages().contains(SubRecords::kRowChanged));
            EXPECT_EQ(stored(), QStringLiteral("再改"));
        }
    }
}

// The add button's caption is the tab's mode. The same steps on the work history, which keeps its list in
// step itself, and on the rewards, which reads its list again after each change (an empty list opens in
// add mode there too); after each, the caption, the name box and the number of rows.
TEST_F(SubRecordTabs, ModesFollowEachStepOfATab)
{
    const QString edit = QStringLiteral("新增");
    const QString adding = QStringLiteral("取消新增");
    const struct {
        const char* name;
        QString grid, add, save, del, box;
        std::function<void(SubRecordTabs&, const QString&)> type;
        // After each step of the list below: the caption and the name box.
        std::vector<std::pair<QString, QString>> after;
    } tabs[] = {
        {"work history", "MSFlexGrid4", "comGAdd", "comGSave", "comGDel", "txtGName",
         [](SubRecordTabs& t, const QString& v) { t.edit("txtGName")->setText(v); },
         {{adding, {}}, {edit, "甲"}, {edit, "甲改"}, {adding, {}}, {edit, "乙"}, {edit, {}}, {edit, {}}, {edit, {}}}},
        {"rewards", "MSFlexGrid6", "Command9", "Command8", "Command7", "Text35_1", tabCases().back().type,
         {{adding, {}}, {edit, {}}, {edit, {}}, {adding, {}}, {edit, {}}, {edit, {}}, {edit, {}}, {adding, {}}}},
    };
    // Names for the failure trace, in the same order as the cases of act() and the expected
    // values. The three lists must be changed together.
    const char* const steps[] = {"open empty", "insert",         "update", "add",
                                 "insert another", "open with rows", "delete", "delete the last row"};
    // Rows expected after each step, without the heading: the two inserts bring the list to 2 and
    // the two deletes bring it back to 0. Update, add and opening again leave the number as it
    // was.
    const int rows[] = {0, 1, 1, 1, 2, 2, 1, 0};
    for (const auto& t : tabs) {
        SCOPED_TRACE(t.name);
        const auto act = [&](int step) {
            switch (step) {
            case 0: openE1(); break;
            case 1: t.type(*this, QStringLiteral("甲")); button(t.save)->click(); break;
            // Clicks the row first so that the save is an update. The expected row count stays at
            // 1.
            case 2: clickRow(t.grid, 1); t.type(*this, QStringLiteral("甲改")); button(t.save)->click(); break;
            case 3: button(t.add)->click(); break;
            case 4: t.type(*this, QStringLiteral("乙")); button(t.save)->click(); break;
            case 5: openE1(); break;
            // No answer is queued for the delete question here, so the step relies on what the
            // dialogs reply by default letting the delete go through.
            case 6: clickRow(t.grid, 1); button(t.del)->click(); break;
            // Enters add mode first, so the click on the row must also leave it again before the
            // delete. Afterwards work history stays at 新增 with an empty list, while rewards reads
            // the empty list again and returns to add mode.
            case 7: button(t.add)->click(); clickRow(t.grid, 1); button(t.del)->click(); break;
            }
        };
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(steps[i]);
            act(i);
            EXPECT_EQ(button(t.add)->text(), t.after[static_cast<size_t>(i)].first);
            // An empty entry in the table is a null QString, which compares equal to the empty
            // text of the box.
            EXPECT_EQ(w<QLineEdit>(t.box)->text(), t.after[static_cast<size_t>(i)].second);
            EXPECT_EQ(grid(t.grid)->Rows() - 1, rows[i]);
        }
    }
}

// The period is stored in two columns but shown in one cell, with " - " between them even when a
// side is Null. The four cases cover both sides, either one, and neither.
TEST_F(SubRecordTabs, PeriodCellsSplitBackIntoTheirTwoFields)
{
    const struct {
        const char* start;
        const char* end;
        const char* cell;
    } periods[] = {{"2001.09", "2005.07", "2001.09 - 2005.07"},
                   {nullptr, "2005.07", " - 2005.07"},
                   {"2001.09", nullptr, "2001.09 - "},
                   {nullptr, nullptr, " - "}};
    // A null pointer becomes an invalid QVariant, which is bound as Null and not as an empty
    // string.
    const auto text = [](const char* s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); };
    for (const auto& p : periods) {
        db().exec(QStringLiteral("INSERT INTO 工作经历new (工号, 起始日期, 终止日期, 公司名称) VALUES ('E1', ?, ?, 'X')"),
                  {text(p.start), text(p.end)});
        db().exec(QStringLiteral("INSERT INTO 教育经历new (工号, 开始时间, 结束时间, 脱产) VALUES ('E1', ?, ?, 0)"),
                  {text(p.start), text(p.end)});
    }
    // Opened after the inserts, because the lists are read when the record is opened.
    openE1();
    const struct {
        const char* grid;
        const char* from;
        const char* to;
    } tabs[] = {{"MSFlexGrid4", "txtGTime_0", "txtGTime_1"}, {"MSFlexGrid3", "txtYTime_0", "txtYTime_1"}};
    for (const auto& t : tabs) {
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(std::string(t.grid) + " row " + std::to_string(i + 1));
            const auto& p = periods[i];
            // Row i + 1 is compared with period i, so this also counts on the lists showing the
            // rows in the order they were inserted.
            EXPECT_EQ(grid(QString::fromUtf8(t.grid))->TextMatrix(i + 1, 1), QString::fromUtf8(p.cell));
            // Leaves old text in both boxes, so that a click which skipped a Null side would show.
            // For " - 2005.07" the first box must become empty and the second 2005.07.
            edit(t.from)->setText(QStringLiteral("旧"));
            edit(t.to)->setText(QStringLiteral("旧"));
            clickRow(QString::fromUtf8(t.grid), i + 1);
            EXPECT_EQ(edit(t.from)->text(), QString::fromUtf8(p.start ? p.start : ""));
            EXPECT_EQ(edit(t.to)->text(), QString::fromUtf8(p.end ? p.end : ""));
        }
    }
}

// Protects against the worst mix-up here: a row held from E1 being rewritten with what is typed
// for E2.
TEST_F(SubRecordTabs, HeldRowIsLetGoWhenAnotherEmployeeIsShown)
{
    db().exec(QStringLiteral("INSERT INTO 奖惩记录 (员工编号, 奖惩名称, 奖惩, 奖惩日期) VALUES ('E1', '先进', 1, ?)"),
              {QDate(2024, 1, 1)});
    db().exec(QStringLiteral("INSERT INTO 社会关系new (工号, 姓名) VALUES ('E1', '赵父')"));
    openE1();
    clickRow(QStringLiteral("MSFlexGrid6"), 1);
    clickRow(QStringLiteral("MSFlexGrid2"), 1);
    // Makes sure the click really loaded the row of E1. Without that, the checks after the switch
    // would pass without proving anything.
    ASSERT_EQ(edit("Text35_1")->text(), QStringLiteral("先进"));
    open(e2, QStringLiteral("E2"));
    EXPECT_FALSE(button(QStringLiteral("Command7"))->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("comJDel"))->isEnabled());
    // What is typed now belongs to E2: a new row of his, E1's rows unchanged.
    w<QRadioButton>(QStringLiteral("Option1_1"))->setChecked(true);
    edit("Text35_1")->setText(QStringLiteral("警告"));
    edit("Text35_4")->setText(QStringLiteral("2024-02-01"));
    // Neither tab holds a row now, so both saves must insert under E2.
    button(QStringLiteral("Command8"))->click();
    edit("txtJName")->setText(QStringLiteral("钱母"));
    button(QStringLiteral("comJSave"))->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 奖惩记录 WHERE 员工编号 = 'E1' AND 奖惩名称 = '先进'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 奖惩记录 WHERE 员工编号 = 'E2' AND 奖惩名称 = '警告' AND 奖惩 = 0")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 社会关系new WHERE 工号 = 'E1' AND 姓名 = '赵父'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 社会关系new WHERE 工号 = 'E2' AND 姓名 = '钱母'")), 1);

    // Leaving add mode after 新增 never targets the row clicked before.
    open(e2, QStringLiteral("E2"));
    // Holds the row 钱母, then the two clicks on the add button enter add mode and leave it again.
    // The save that follows must insert 钱父 as a second row, not rewrite 钱母.
    clickRow(QStringLiteral("MSFlexGrid2"), 1);
    button(QStringLiteral("comJAdd"))->click();
    button(QStringLiteral("comJAdd"))->click();
    edit("txtJName")->setText(QStringLiteral("钱父"));
    button(QStringLiteral("comJSave"))->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 社会关系new WHERE 工号 = 'E2'")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 社会关系new WHERE 姓名 = '钱母'")), 1);

    // The store itself refuses another owner's row.
    const qint64 e1Row = value(QStringLiteral("SELECT ID FROM 社会关系new WHERE 工号 = 'E1'")).toLongLong();
    // Passes the row's true stored state to both calls below, so the wrong owner is the one reason
    // left for them to throw.
    const SubRecords::StoredRow e1Stored = SubRecords::LoadRows(db(), SubRecords::RelationsTable(), QStringLiteral("E1")).value(e1Row);
    EXPECT_THROW(SubRecords::UpdateRow(db(), CurrentClerkUser(), SubRecords::RelationsTable(), e1Row, QStringLiteral("E2"),
                                       e1Stored, {QStringLiteral("X"), {}, {}, {}, {}, {}}, now()),
                 SubRecords::RowGone);
    EXPECT_THROW(SubRecords::DeleteRow(db(), SubRecords::RelationsTable(), e1Row, QStringLiteral("E2"), e1Stored), AppError);
    // Read back by ID, to show that neither refused call changed the row or removed it before
    // throwing.
    EXPECT_EQ(value(QStringLiteral("SELECT 姓名 FROM 社会关系new WHERE ID = ?"), {e1Row}).toString(), QStringLiteral("赵父"));
}

// Follows one form through stored, new, just stored, blank and unloadable records, because the
// tabs must be switched each time and not just when the form is built.
TEST_F(SubRecordTabs, TabsAreUsableExactlyWhileAStoredRecordIsShown)
{
    db().exec(QStringLiteral("INSERT INTO 社会关系new (工号, 姓名) VALUES ('E1', '赵父')"));
    // Counts how many of the five list pages are usable, so 5 means all and 0 means none. A partly
    // switched set shows as a number in between.
    const auto enabledPages = [&] {
        int n = 0;
        for (int page : kSubRecordPages)
            n += tabEnabled(page) ? 1 : 0;
        return n;
    };
    openE1();
    EXPECT_EQ(enabledPages(), 5);
    EXPECT_EQ(grid(QStringLiteral("MSFlexGrid2"))->Rows(), 2);
    EXPECT_TRUE(button(QStringLiteral("comImage_1"))->isEnabled());

    // A new record: nothing stored to list.
    openNew();
    EXPECT_EQ(enabledPages(), 0);
    // The list of E1 shown just before must be emptied as well, not merely made unreachable.
    EXPECT_EQ(grid(QStringLiteral("MSFlexGrid2"))->Rows(), 1);
    EXPECT_FALSE(button(QStringLiteral("comImage_0"))->isEnabled());

    // Storing the new record opens all five, with empty lists.
    edit("txtNumber")->setText(QStringLiteral("N100"));
    edit("txtName")->setText(QStringLiteral("张三"));
    edit("txtID")->setText(QStringLiteral("110101199003074514"));
    edit("txtRZDate")->setText(QStringLiteral("2024-06-01"));
    edit("txtGWXZ")->setText(QStringLiteral("3500"));
    auto* category = w<QComboBox>(QStringLiteral("cobLB"));
    category->setCurrentIndex(category->findText(QStringLiteral("正式工")));
    auto* post = w<QComboBox>(QStringLiteral("Combo1"));
    // The post is chosen by the code stored with the item, so the test does not depend on its
    // caption.
    post->setCurrentIndex(post->findData(QStringLiteral("P0002")));
    w<QPushButton>(QStringLiteral("Command1"))->click();
    // Stops here if the record was not stored, since the checks below all need a stored N100.
    ASSERT_EQ(dialogs().lastMessage(), QStringLiteral("保存成功！"));
    EXPECT_EQ(enabledPages(), 5);
    // An empty list opens in add mode here too, so a first row can be typed straight away.
    EXPECT_EQ(button(QStringLiteral("Command9"))->text(), QStringLiteral("取消新增"));
    edit("txtGName")->setText(QStringLiteral("旧公司"));
    button(QStringLiteral("comGSave"))->click();
    // The row is filed under the number that was typed and stored a moment ago, so the tabs have
    // taken over the new record without it being opened again.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 工作经历new WHERE 工号 = 'N100'")), 1);

    // 新增 of the record screen starts the next blank record.
    button(QStringLiteral("Command6"))->click();
    EXPECT_EQ(enabledPages(), 0);
    EXPECT_EQ(grid(QStringLiteral("MSFlexGrid4"))->Rows(), 1);

    // A record that cannot be loaded shows no lists.
    open(999999, QStringLiteral("GONE"));
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("数据丢失！"));
    EXPECT_EQ(enabledPages(), 0);
    EXPECT_EQ(grid(QStringLiteral("MSFlexGrid4"))->Rows(), 1);
    EXPECT_FALSE(w<QTabWidget>(QStringLiteral("SSTab1"))->isTabEnabled(5)) << "the post page";
}

// Ctrl+Tab / Ctrl+PgDn and back go round the usable pages from any control, a grid included, and the
// focus stays on the screen; a new record's pages are not usable and stay where they are.
TEST_F(SubRecordTabs, CtrlTabAndCtrlPageKeysSwitchThePages)
{
    openE1();
    // Keyboard focus exists just in the active window, and focusWidget() would be null without it,
    // so the test waits for the activation.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form.get(); }));
    QTabWidget* tabs = form->tabs();
    edit("txtName")->setFocus(Qt::TabFocusReason);
    const Qt::KeyboardModifiers back = Qt::ControlModifier | Qt::ShiftModifier;
    // The pages expected from page 0 on: 1, 2, 3, 2, 1, 0, then backwards past the start to 6 and
    // forwards past the end to 0. Going back is tried both as Key_Backtab and as Key_Tab with
    // Shift.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int page;
    } steps[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 1},      {Qt::Key_PageDown, Qt::ControlModifier, 2},
        {Qt::Key_PageDown, Qt::ControlModifier, 3}, {Qt::Key_Backtab, back, 2},
        {Qt::Key_PageUp, Qt::ControlModifier, 1},   {Qt::Key_PageUp, Qt::ControlModifier, 0},
        {Qt::Key_Tab, back, 6},                     {Qt::Key_Tab, Qt::ControlModifier, 0},
    };
    int step = 0;
    for (const auto& s : steps) {
        // On the education page the grid gets the focus first. That happens before the third and
        // the fifth step, both page keys, so the grid must pass on keys it could use for
        // scrolling.
        if (tabs->currentIndex() == 2)
            grid(QStringLiteral("MSFlexGrid3"))->setFocus(Qt::TabFocusReason);
        // The key goes to whichever control has the focus, as real typing would, so each step
        // depends on where the one before left it.
        QTest::keyClick(QApplication::focusWidget(), s.key, s.modifiers);
        EXPECT_EQ(tabs->currentIndex(), s.page) << "step " << step;
        QWidget* focus = QApplication::focusWidget();
        // Ends the test when the focus is lost, since the next key would have no receiver.
        ASSERT_TRUE(focus) << "step " << step;
        // A control on the page just left would still have the form as its ancestor, so visibility
        // is checked as well.
        EXPECT_TRUE(focus->isVisible() && form->isAncestorOf(focus)) << "step " << step;
        ++step;
    }

    openNew();
    // With the list pages disabled there is nowhere to go round to, and the first page stays in
    // front.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 0);
}

TEST_F(SubRecordTabs, UnpostedListsAreReadOnlyAndDepartedStaffKeepNoPhotoButtons)
{
    const qint64 u1 = employee(QStringLiteral("U1"), QStringLiteral("周九"));
    db().exec(QStringLiteral("INSERT INTO 社会关系new (工号, 姓名) VALUES ('U1', '周父')"));
    open(u1, QStringLiteral("U1"), kUnposted);
    for (const TabCase& c : tabCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(tabEnabled(c.page));
        // isHidden() is asked because it tells whether the button itself was hidden. isVisible()
        // would be false for any button on a page that is not in front.
        for (const QString& b : {c.add, c.save, c.del})
            EXPECT_TRUE(button(b)->isHidden()) << b.toStdString();
    }
    EXPECT_EQ(grid(QStringLiteral("MSFlexGrid2"))->TextMatrix(1, 1), QStringLiteral("周父"));
    // Reading still works: a click fills the fields although nothing can be saved from them.
    clickRow(QStringLiteral("MSFlexGrid2"), 1);
    EXPECT_EQ(edit("txtJName")->text(), QStringLiteral("周父"));
    EXPECT_FALSE(button(QStringLiteral("comImage_0"))->isEnabled());

    const qint64 r1 = employee(QStringLiteral("R1"), QStringLiteral("孙八"));
    // The leaving date is what makes this employee a departed one. It is set before the record is
    // opened from the resigned node.
    db().exec(QStringLiteral("UPDATE 员工档案 SET 离职日期 = ? WHERE ID = ?"), {QDate(2024, 1, 31), r1});
    open(r1, QStringLiteral("R1"), kResigned);
    // The buttons hidden for the unposted record must come back on the same form. Departed staff
    // keep editable lists and lose just the photo buttons.
    for (const TabCase& c : tabCases())
        EXPECT_FALSE(button(c.save)->isHidden()) << c.name;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(button(QStringLiteral("comImage_%1").arg(i))->isEnabled());
    edit("txtJName")->setText(QStringLiteral("孙母"));
    button(QStringLiteral("comJSave"))->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 社会关系new WHERE 工号 = 'R1'")), 1);
}

// In this view sub-records go straight to their own table, not through the waiting table 员工档案Temp,
// and the operator recorded is the department's user.
TEST_F(SubRecordTabs, DepartmentChangeWritesTheRowsAtOnce)
{
    loginDepartment();
    const qint64 d201 = value(QStringLiteral("SELECT ID FROM 员工档案 WHERE 工号 = 'D201'")).toLongLong();
    open(d201, QStringLiteral("D201"), {BrowserNode::Kind::Department, QStringLiteral("D02"), QStringLiteral("生产部")},
         Mode::EditByDepartment);
    // The rest of the test is about this view, so it stops if the request opened another one.
    ASSERT_EQ(form->view(), frm员工信息编辑::View::DepartmentChange);
    edit("txtGName")->setText(QStringLiteral("前公司"));
    button(QStringLiteral("comGSave"))->click();
    EXPECT_EQ(value(QStringLiteral("SELECT CzyDH FROM 工作经历new WHERE 工号 = 'D201'")).toString(), QStringLiteral("D201"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案Temp")), 0);
}

TEST_F(SubRecordTabs, FieldsAreReadStrictlyAndEmptyStaysNull)
{
    openE1();
    // Rewards: the checks in their order, then a strict date.
    const struct {
        const char* name;
        int kind;  // -1 none, 0 reward, 1 punishment
        const char* date;
        const char* message;  // nullptr: stored
    } rewards[] = {{"", 0, "2024-05-01", "请输入奖惩名称！"},
                   {"先进", -1, "2024-05-01", "请选择奖惩类别！"},
                   {"先进", 0, "", "请输入正确的日期，日期格式为YYYY-MM-DD！"},
                   {"先进", 0, "2024-02-30", "请输入正确的日期，日期格式为YYYY-MM-DD！"},
                   {"先进", 0, "5/1/2024", "请输入正确的日期，日期格式为YYYY-MM-DD！"},
                   {"先进", 0, "2024/5/1", nullptr},
                   {"警告", 1, "2024-05-02", nullptr}};
    for (const auto& r : rewards) {
        SCOPED_TRACE(r.message ? r.message : r.name);
        for (int i = 0; i < 2; ++i) {
            auto* o = w<QRadioButton>(QStringLiteral("Option1_%1").arg(i));
            // An exclusive radio button cannot be unchecked by setChecked(false), so exclusivity
            // is switched off for a moment. With kind -1 both buttons end up unchecked, which is
            // the state with no choice made.
            o->setAutoExclusive(false);
            o->setChecked(i == r.kind);
            o->setAutoExclusive(true);
        }
        edit("Text35_1")->setText(QString::fromUtf8(r.name));
        edit("Text35_4")->setText(QString::fromUtf8(r.date));
        dialogs().clear();
        // Compared with the count after the save: a refused entry must leave it as it was, and a
        // stored one must raise it by exactly one.
        const int before = count(QStringLiteral("SELECT COUNT(*) FROM 奖惩记录"));
        button(QStringLiteral("Command8"))->click();
        if (r.message) {
            EXPECT_EQ(dialogs().messages(), QStringList{QString::fromUtf8(r.message)});
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 奖惩记录")), before);
        } else {
            EXPECT_TRUE(dialogs().messages().isEmpty());
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 奖惩记录")), before + 1);
        }
    }
    // Just one of the entries named 先进 was stored, the one typed 2024/5/1, so this reads it back
    // as a date.
    EXPECT_EQ(DateOf(value(QStringLiteral("SELECT 奖惩日期 FROM 奖惩记录 WHERE 奖惩名称 = '先进'"))), QDate(2024, 5, 1));
    // Punishments list before rewards.
    EXPECT_EQ(grid(QStringLiteral("MSFlexGrid6"))->TextMatrix(1, 1), QStringLiteral("处罚"));
    EXPECT_EQ(grid(QStringLiteral("MSFlexGrid6"))->TextMatrix(2, 1), QStringLiteral("奖励"));

    // Education: an amount must be a number; empty boxes are Null; 脱产 shows as 是.
    edit("txtYShoocl")->setText(QStringLiteral("某大学"));
    // A number followed by a unit is refused as a whole and is not cut down to 12. The other
    // fields keep their text, so just the amount is changed for the next try.
    edit("Text34")->setText(QStringLiteral("12元"));
    dialogs().clear();
    button(QStringLiteral("comYSave"))->click();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("金额：请输入数字！")});
    edit("Text34")->clear();
    w<QCheckBox>(QStringLiteral("Check6"))->setChecked(true);
    button(QStringLiteral("comYSave"))->click();
    const SqlRow edu = *db().row(QStringLiteral("SELECT * FROM 教育经历new WHERE 工号 = 'E1'"));
    // The box was cleared, so the column must be Null and not 0, which would read as a real
    // amount.
    EXPECT_TRUE(edu.isNull(u"金额"));
    EXPECT_TRUE(edu.isNull(u"专业"));
    EXPECT_EQ(edu.integer(u"脱产"), 1);
    EXPECT_EQ(grid(QStringLiteral("MSFlexGrid3"))->TextMatrix(1, 9), QStringLiteral("是"));

    // Relations: text is stored as typed and shown trimmed; an empty box is Null.
    edit("txtJName")->setText(QStringLiteral("  王五 "));
    button(QStringLiteral("comJSave"))->click();
    const SqlRow rel = *db().row(QStringLiteral("SELECT * FROM 社会关系new WHERE 工号 = 'E1'"));
    // The spaces survive in the table although the grid below shows the name without them.
    EXPECT_EQ(rel.text(u"姓名"), QStringLiteral("  王五 "));
    EXPECT_TRUE(rel.isNull(u"关系"));
    EXPECT_EQ(grid(QStringLiteral("MSFlexGrid2"))->TextMatrix(1, 1), QStringLiteral("王五"));

    // Certificates: a name is needed; no dates stay no dates through a click and a save.
    auto* name = w<QComboBox>(QStringLiteral("Combo2"));
    // Spaces alone count as no name.
    name->setEditText(QStringLiteral("  "));
    dialogs().clear();
    button(QStringLiteral("Command3"))->click();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("请选择或输入操作证名称！")});
    EXPECT_EQ(dialogs().lastTitle(), Dialogs::ExeTitle());
    db().exec(QStringLiteral("INSERT INTO 操作证New (工号, 操作证) VALUES ('E1', '电工证')"));
    // The row was inserted past the form, so the record is opened again to list it.
    openE1();
    clickRow(QStringLiteral("MSFlexGrid1"), 1);
    // A date box always shows some date, so the check box beside it is what tells a missing date
    // from a real one.
    EXPECT_FALSE(w<QCheckBox>(QStringLiteral("DTPicker1Check"))->isChecked());
    EXPECT_EQ(name->currentText(), QStringLiteral("电工证"));
    // Changes an unrelated field and saves. Both dates must stay Null and not take on what the
    // date boxes happen to show.
    edit("Text3")->setText(QStringLiteral("安监局"));
    button(QStringLiteral("Command3"))->click();
    const SqlRow cert = *db().row(QStringLiteral("SELECT * FROM 操作证New WHERE 工号 = 'E1'"));
    EXPECT_EQ(cert.text(u"审证单位"), QStringLiteral("安监局"));
    EXPECT_TRUE(cert.isNull(u"审证日期"));
    EXPECT_TRUE(cert.isNull(u"有效期限"));
    // A picked date is stored as a date and shown back.
    w<QCheckBox>(QStringLiteral("DTPicker2Check"))->setChecked(true);
    w<QDateEdit>(QStringLiteral("DTPicker2"))->setDate(QDate(2026, 12, 31));
    // Counts on the certificate still being held after the save above, so this updates the same
    // row and the query below finds one.
    button(QStringLiteral("Command3"))->click();
    EXPECT_EQ(DateOf(value(QStringLiteral("SELECT 有效期限 FROM 操作证New WHERE 工号 = 'E1'"))), QDate(2026, 12, 31));
    EXPECT_EQ(grid(QStringLiteral("MSFlexGrid1"))->TextMatrix(1, 3), QStringLiteral("2026-12-31"));
}

// The names come from the lookup rows whose Index_Text is 操作证. The box offers them without an
// empty item and with nothing chosen in advance.
TEST_F(SubRecordTabs, CertificateNamesOfferTheLookupKind)
{
    for (const char* v : {"电工证", "焊工证"})
        db().exec(QStringLiteral("INSERT INTO 编辑列表信息 (Index_Text, NewAdd_Text) VALUES ('操作证', ?)"),
                  {QString::fromUtf8(v)});
    openE1();
    auto* box = w<QComboBox>(QStringLiteral("Combo2"));
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), QStringLiteral("电工证"));
    EXPECT_EQ(box->itemText(1), QStringLiteral("焊工证"));
    EXPECT_TRUE(box->currentText().isEmpty());
}

// Photos ------------------------------------------------------------------------------------------

class PhotoButtons : public SubRecordTabs {
public:
    // Writes a one-colour picture and returns its path. The colour makes the bytes of two pictures
    // differ, so a test can tell whose photo is stored.
    QString picture(const char* name, const char* format, Qt::GlobalColor colour)
    {
        QImage image(16, 12, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath(QString::fromUtf8(name));
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    int photos(const char* staffNo)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM 员工照片 WHERE 工号 = ?"), {QString::fromUtf8(staffNo)});
    }
    bool pictureShown() const
    {
        const QLabel* image = w<QLabel>(QStringLiteral("Image1"));
        return !image->pixmap().isNull();
    }
    // The path is queued before the click, because the button asks for the file while the click is
    // being handled. Nothing is stored until comImage_1 is clicked.
    void choose(const QString& path)
    {
        dialogs().answerFile(path);
        button(QStringLiteral("comImage_0"))->click();
    }

    QTemporaryDir dir;
};

// Choosing, storing and showing are separate steps, and the stored bytes must be those of the
// chosen file itself, not of a picture encoded again.
TEST_F(PhotoButtons, ReplacedTwiceKeepsOneRowDeletedAndShownFromMemory)
{
    const QString jpeg = picture("a.jpg", "JPG", Qt::red);
    const QString png = picture("b.png", "PNG", Qt::blue);
    openE1();
    EXPECT_FALSE(pictureShown());
    dialogs().clear();
    button(QStringLiteral("comImage_1"))->click();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("请先点击“搜索”选择照片！")});

    choose(jpeg);
    EXPECT_TRUE(pictureShown());
    EXPECT_EQ(photos("E1"), 0);  // chosen, not stored
    button(QStringLiteral("comImage_1"))->click();
    choose(png);
    button(QStringLiteral("comImage_1"))->click();
    // The second store replaces the first picture. It is accepted because the first store also
    // renewed the state the form compares with.
    EXPECT_EQ(photos("E1"), 1);
    EXPECT_EQ(cmdlYGDA().GetGYZPInfo(db(), QStringLiteral("E1")), bytesOf(png));

    // Shown again from the stored bytes when the record is loaded, for either format.
    for (const QString& path : {png, jpeg}) {
        // The last argument is the photo the caller believes to be stored. Here it is read just
        // before, so the store accepts the replacement.
        cmdlYGDA().InsertYGZP(db(), QStringLiteral("E1"), bytesOf(path), {}, cmdlYGDA().GetGYZPInfo(db(), QStringLiteral("E1")));
        // Goes to E2 and back, so the picture of E1 has to come from the database and cannot be
        // one left on the screen.
        open(e2, QStringLiteral("E2"));
        EXPECT_FALSE(pictureShown());
        openE1();
        EXPECT_TRUE(pictureShown()) << path.toStdString();
    }
    EXPECT_EQ(photos("E1"), 1);

    button(QStringLiteral("comImage_2"))->click();
    EXPECT_EQ(photos("E1"), 0);
    EXPECT_FALSE(pictureShown());
}

// A picture stored or deleted over another workstation's change since the record was opened is refused;
// the chosen picture stays on screen.
TEST_F(PhotoButtons, StoreOrDeleteOverAnotherWorkstationsPhotoIsRefused)
{
    const QByteArray theirs = bytesOf(picture("theirs.png", "PNG", Qt::magenta));
    openE1();
    // E1 was opened without a photo, so the form still believes there is none when the other
    // workstation stores one.
    openSecondConnection()->exec(QStringLiteral("INSERT INTO 员工照片 (工号, 照片) VALUES (?, ?)"), {QStringLiteral("E1"), theirs});
    choose(picture("mine.png", "PNG", Qt::green));
    dialogs().clear();
    button(QStringLiteral("comImage_1"))->click();
    EXPECT_EQ(dialogs().messages(), QStringList{kPhotoChangedMessage});
    EXPECT_EQ(cmdlYGDA().GetGYZPInfo(db(), QStringLiteral("E1")), theirs);
    EXPECT_TRUE(pictureShown());
    dialogs().clear();
    // Refusing the store must not have renewed what the form believes, or this delete would remove
    // a photo the user has never seen.
    button(QStringLiteral("comImage_2"))->click();
    EXPECT_EQ(dialogs().messages(), QStringList{kPhotoChangedMessage});
    EXPECT_EQ(photos("E1"), 1);
    // Opened again, the record shows theirs and the store goes through.
    open(e2, QStringLiteral("E2"));
    openE1();
    const QString mine = picture("mine2.png", "PNG", Qt::cyan);
    choose(mine);
    button(QStringLiteral("comImage_1"))->click();
    EXPECT_EQ(cmdlYGDA().GetGYZPInfo(db(), QStringLiteral("E1")), bytesOf(mine));
}

TEST_F(PhotoButtons, ChosenPictureIsForgottenWhenTheEmployeeChanges)
{
    openE1();
    choose(picture("a.png", "PNG", Qt::green));
    open(e2, QStringLiteral("E2"));
    dialogs().clear();
    // The picture chosen for E1 must not wait for E2, so the button asks for a file as if none had
    // been chosen.
    button(QStringLiteral("comImage_1"))->click();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("请先点击“搜索”选择照片！")});
    EXPECT_EQ(photos("E1") + photos("E2"), 0);
    // A file that is no picture is refused and nothing is pending.
    const QString text = dir.filePath(QStringLiteral("note.jpg"));
    // The name ends in .jpg but the content is plain text, so the check has to look at the
    // content.
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    dialogs().clear();
    choose(text);
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("所选文件不是可以显示的图片！")});
    button(QStringLiteral("comImage_1"))->click();
    // The click above finds nothing pending, so no bytes of the text file reach the table.
    EXPECT_EQ(photos("E2"), 0);
}

// The number box can be edited while a record is open, so saves and photos must follow the loaded
// record and not the text in the box.
TEST_F(PhotoButtons, TypingAnotherNumberActsOnNobody)
{
    const QByteArray e2Photo = bytesOf(picture("e2.png", "PNG", Qt::yellow));
    cmdlYGDA().InsertYGZP(db(), QStringLiteral("E2"), e2Photo, {}, {});
    // An edit acts on the loaded record whatever the box now holds.
    openE1();
    // E2 is a real employee with a photo, so acting on the typed number would change something the
    // checks below can see.
    edit("txtNumber")->setText(QStringLiteral("E2"));
    edit("txtJName")->setText(QStringLiteral("赵母"));
    button(QStringLiteral("comJSave"))->click();
    choose(picture("e1.png", "PNG", Qt::cyan));
    button(QStringLiteral("comImage_1"))->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 社会关系new WHERE 工号 = 'E1'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 社会关系new WHERE 工号 = 'E2'")), 0);
    EXPECT_EQ(cmdlYGDA().GetGYZPInfo(db(), QStringLiteral("E2")), e2Photo);
    EXPECT_EQ(photos("E1"), 1);

    // A new record not yet stored: nothing can be written, whatever number is typed.
    openNew();
    edit("txtNumber")->setText(QStringLiteral("E2"));
    EXPECT_FALSE(w<QGroupBox>(QStringLiteral("Frame2"))->findChild<QPushButton*>(QStringLiteral("comImage_2"))->isEnabled());
    // Qt ignores click() on a disabled button, so this shows that the photo of E2 cannot be
    // reached this way.
    button(QStringLiteral("comImage_2"))->click();
    EXPECT_FALSE(form->tabs()->isTabEnabled(1));
    EXPECT_EQ(cmdlYGDA().GetGYZPInfo(db(), QStringLiteral("E2")), e2Photo);
}

TEST_F(PhotoButtons, StoreReplacesDeletesAndReadsEachPhotoTable)
{
    const QByteArray a = bytesOf(picture("a.png", "PNG", Qt::red));
    const QByteArray b = bytesOf(picture("b.jpg", "JPG", Qt::blue));
    const struct {
        const char* name;
        PhotoTable table;
        const char* sql;
    } stores[] = {{"staff", cmdlYGDA::StaffPhotos(), "SELECT COUNT(*) FROM 员工照片 WHERE 工号 = 'K1'"},
                  {"hire", cmdlYGDA::HirePhotos(), "SELECT COUNT(*) FROM 员工录用照片 WHERE 工号 = 'K1'"},
                  {"register", cmdlYGDA::RegisterPhotos(), "SELECT COUNT(*) FROM 员工照片 WHERE 工号 = 'K1'"}};
    for (const auto& s : stores) {
        SCOPED_TRACE(s.name);
        const cmdlYGDA store(s.table);
        store.InsertYGZP(db(), QStringLiteral("K1"), a, QStringLiteral(".png"), {});
        // Replaces a with b by naming a as the photo expected there. One row must remain.
        store.InsertYGZP(db(), QStringLiteral("K1"), b, QStringLiteral(".jpg"), a);
        EXPECT_EQ(count(QString::fromUtf8(s.sql)), 1);
        EXPECT_EQ(store.GetGYZPInfo(db(), QStringLiteral("K1")), b);
        // An empty number is nobody's: no picture, nothing stored.
        EXPECT_TRUE(store.GetGYZPInfo(db(), QString()).isEmpty());
        EXPECT_THROW(store.InsertYGZP(db(), QString(), a, {}, {}), AppError);
        // With no picture shown, the one stored meanwhile is not deleted.
        EXPECT_EQ(messageOf([&] { store.DeleteYGZP(db(), QStringLiteral("K1"), {}); }), kPhotoChangedMessage);
        EXPECT_EQ(count(QString::fromUtf8(s.sql)), 1);
        store.DeleteYGZP(db(), QStringLiteral("K1"), b);
        // Nothing is stored and nothing is expected, so deleting again passes without an error.
        store.DeleteYGZP(db(), QStringLiteral("K1"), {});
        EXPECT_EQ(count(QString::fromUtf8(s.sql)), 0);
    }
    cmdlYGDA(cmdlYGDA::RegisterPhotos()).InsertYGZP(db(), QStringLiteral("K2"), a, QStringLiteral(".png"), {});
    EXPECT_EQ(value(QStringLiteral("SELECT 扩展名 FROM 员工照片 WHERE 工号 = 'K2'")).toString(), QStringLiteral(".png"));
    // Replacing the photo without giving an extension must clear the old .png, or it would
    // describe a picture that is no longer there.
    cmdlYGDA().InsertYGZP(db(), QStringLiteral("K2"), b, {}, a);
    EXPECT_TRUE(value(QStringLiteral("SELECT 扩展名 FROM 员工照片 WHERE 工号 = 'K2'")).isNull());
}

}  // namespace
