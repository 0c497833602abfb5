// The read-only view frm员工档案详细显示 and its seven lists.
#include "record_fixture.h"

#include "staff/record_lists.h"
#include "staff/screens/record_view.h"

#include "platform/screens/FlexGrid.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace StaffRecord;

namespace {

// Has the view load a stored employee through ShowRecord and compares its boxes and grids with
// what was written to the tables. Each call reads the tables again, so tests change rows between
// two calls on one view and expect the earlier content to be replaced. Load errors are provoked by
// renaming a table and are seen in the recorded dialogs. Row counts include the heading, so a grid
// with 1 row is an empty list.
class RecordView : public RecordTest {
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        id = employee(QStringLiteral("E1"), QStringLiteral("赵六"), QStringLiteral("正式工"), QStringLiteral("P0002"));
        // The values are picked for the checks below: an amount that needs formatting, an unknown
        // sex, and bank data in the record itself that the view is expected to leave out.
        db().exec(QStringLiteral("UPDATE 员工档案 SET 民族 = '满族', 公积金基数 = 1234.5, 性别 = NULL, 兵役 = 1, 军种 = '海军', "
                                 "开户银行 = '工行', 银行帐号 = '6222', 备注 = '注' WHERE ID = ?"),
                  {id});
        view = std::make_unique<frm员工档案详细显示>();
    }
    void TearDown() override
    {
        // The view is destroyed before the base fixture is torn down, so that it does not outlive
        // what it was working with.
        view.reset();
        RecordTest::TearDown();
    }
    template <class T>
    T* w(const char* name) const
    {
        T* x = view->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(x, nullptr) << name;
        return x;
    }
    // Reads a line edit even for names such as cobMZ and Combo1: the view keeps the editor's names
    // but shows these values as plain text.
    QString text(const char* name) const { return w<QLineEdit>(name)->text(); }
    // The texts start at column 0, which holds the running number in these lists, so the tests cut
    // out the columns they need.
    QStringList row(const char* grid, int r) const { return w<FlexGrid>(grid)->rowTexts(r); }

    qint64 id = 0;
    std::unique_ptr<frm员工档案详细显示> view;
};

TEST_F(RecordView, ShowsTheRecordAsStored)
{
    view->ShowRecord(QStringLiteral("E1"));
    EXPECT_TRUE(dialogs().messages().isEmpty());
    EXPECT_EQ(text("txtName"), QStringLiteral("赵六"));
    EXPECT_EQ(text("cobMZ"), QStringLiteral("满族"));
    // The stored 1234.5 is shown with two decimals.
    EXPECT_EQ(text("Text5"), QStringLiteral("1234.50"));
    EXPECT_EQ(text("Text6"), QStringLiteral("0"));
    EXPECT_EQ(text("Combo1"), QStringLiteral("文员"));
    EXPECT_EQ(text("Text38"), QStringLiteral("注"));
    EXPECT_FALSE(w<QRadioButton>("optMan")->isChecked());
    EXPECT_FALSE(w<QRadioButton>("optWomen")->isChecked());
    EXPECT_TRUE(w<QCheckBox>("Check4")->isChecked());
    EXPECT_TRUE(w<QWidget>("Picture3")->isEnabled());
    EXPECT_EQ(text("Text19"), QStringLiteral("海军"));
    // The bank fields show the card row only: without one they stay empty, though the record has its own.
    EXPECT_EQ(text("txtBank"), QString());
    EXPECT_EQ(text("txtBankNumber"), QString());
    db().exec(QStringLiteral("INSERT INTO 银行卡设置 (员工编号, 银行, 卡名, 卡号) VALUES ('E1', '建行', '龙卡', '4367')"));
    view->ShowRecord(QStringLiteral("E1"));
    // The card row differs from the record's own 工行 and 6222, so the result shows which source was
    // used.
    EXPECT_EQ(text("txtBank"), QStringLiteral("建行"));
    EXPECT_EQ(text("txtBankNumber"), QStringLiteral("4367"));
}

TEST_F(RecordView, EachEarlierEmploymentListFailsOnItsOwn)
{
    db().exec(QStringLiteral("INSERT INTO 员工合同信息 (合同编号, 员工编号, 合同起始日期, 合同终止日期, 合同签订日期, 劳动合同类型) "
                             "VALUES ('HT1', 'E1', ?, ?, ?, '固定期限')"),
              {QDate(2024, 1, 1), QDate(2026, 1, 1), QDate(2024, 1, 1)});
    // The grid is found through the layout table, so the test does not repeat widget names. The
    // temporary byte array lives until the end of the full expression, which keeps the pointer
    // valid for the lookup.
    const auto rows = [this](ViewList list) { return w<FlexGrid>(ViewListLayoutOf(list).grid.toLatin1().constData())->Rows(); };

    // A failing relations list reports itself; the lists after it are still filled.
    db().exec(QStringLiteral("ALTER TABLE 社会关系new RENAME TO 社会关系gone"));
    view->ShowRecord(QStringLiteral("E1"));
    // One failing list gives one message. The heading plus one row in each list below then shows
    // that the load went on.
    ASSERT_EQ(dialogs().messages().size(), 1);
    EXPECT_EQ(dialogs().lastTitle(), QStringLiteral("系统提示"));
    EXPECT_EQ(rows(ViewList::Posts), 2);
    EXPECT_EQ(rows(ViewList::Contracts), 2);
    // The table gets its name back at once, so that the second half has a single cause of failure.
    db().exec(QStringLiteral("ALTER TABLE 社会关系gone RENAME TO 社会关系new"));

    // A failing reward list ends the load: the contract list after it is not read.
    dialogs().clear();
    // The contract grid still has its two rows from the load before. It is cut to the heading by
    // hand, so a count of 1 afterwards shows that the load stopped before reaching it; otherwise
    // the row of HT1 would be back.
    w<FlexGrid>(ViewListLayoutOf(ViewList::Contracts).grid.toLatin1().constData())->setRows(1);
    db().exec(QStringLiteral("ALTER TABLE 奖惩记录 RENAME TO 奖惩记录gone"));
    view->ShowRecord(QStringLiteral("E1"));
    EXPECT_EQ(dialogs().messages().size(), 1);
    EXPECT_EQ(rows(ViewList::Contracts), 1);
    db().exec(QStringLiteral("ALTER TABLE 奖惩记录gone RENAME TO 奖惩记录"));
}

TEST_F(RecordView, UnknownNumberIsReportedAndClearsTheEarlierRecord)
{
    view->ShowRecord(QStringLiteral("E1"));
    view->ShowRecord(QStringLiteral("NONE"));
    // The list holds just this one message, so loading E1 before it reported nothing.
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("未找到匹配数据，请核对！")});
    EXPECT_EQ(dialogs().lastTitle(), QStringLiteral("提示"));
    EXPECT_EQ(text("txtName"), QString());
    // The lists are emptied along with the boxes. Otherwise the post history of E1 would stand
    // under a number that was not found.
    EXPECT_EQ(w<FlexGrid>("MSFlexGrid5")->Rows(), 1);
    // A number with a quote is only a number that no record has.
    view->ShowRecord(QStringLiteral("E1' OR '1'='1"));
    // Two messages in total, one for NONE and one for the number with quotes: the text is compared
    // as a value and does not match E1.
    EXPECT_EQ(dialogs().messages().size(), 2);
}

TEST_F(RecordView, ListsShowHistoryInTheirOrder)
{
    // A second, ended post before the current one; a part-time post today.
    db().exec(QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期, 离岗日期) "
                             "VALUES ('P0101', 'E1', 1, ?, ?)"),
              {QDate(2018, 1, 1), QDate(2019, 12, 31)});
    db().exec(QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期) VALUES ('P0005', 'E1', 0, ?)"),
              {QDate(2024, 3, 1)});
    db().exec(QStringLiteral("INSERT INTO 奖惩记录 (员工编号, 奖惩名称, 奖惩) VALUES ('E1', '嘉奖', 1), ('E1', '警告', 0)"));
    db().exec(QStringLiteral("INSERT INTO 教育经历new (工号, 开始时间, 毕业学校, 金额, 脱产) VALUES ('E1', '2008-09', '某大学', 1200, 1)"));
    db().exec(QStringLiteral("INSERT INTO 员工合同信息 (合同编号, 员工编号, 合同起始日期, 合同终止日期, 合同签订日期, 劳动合同类型, 合同中止日期) "
                             "VALUES ('HT2', 'E1', ?, ?, ?, '固定期限', ?), ('HT1', 'E1', ?, ?, ?, '固定期限', NULL)"),
              {QDate(2022, 1, 1), QDate(2024, 12, 31), QDate(2022, 1, 1), QDate(2023, 6, 30), QDate(2020, 1, 1),
               QDate(2021, 12, 31), QDate(2020, 1, 1)});
    view->ShowRecord(QStringLiteral("E1"));

    auto* posts = w<FlexGrid>("MSFlexGrid5");
    // The heading and three posts: the two added here and the one that employee() created for
    // P0002.
    ASSERT_EQ(posts->Rows(), 4);
    // The latest start date comes first: 2024-03-01, then 2020-01-01, then 2018-01-01. The flag
    // 主要岗位 is shown as 兼 for 0 and 主 for 1, and a post without an end date leaves that cell empty.
    EXPECT_EQ(row("MSFlexGrid5", 1).mid(0, 7),
              (QStringList{"1", "2024-03-01", "", "人事部", "临时岗", "", "兼"}));
    EXPECT_EQ(row("MSFlexGrid5", 2).mid(1, 2), (QStringList{"2020-01-01", ""}));
    EXPECT_EQ(row("MSFlexGrid5", 3).mid(1, 6), (QStringList{"2018-01-01", "2019-12-31", "生产部", "班长", "", "主"}));
    // Column 7 is kept in the grid but given no width, so its content can be read by code without
    // being shown.
    EXPECT_EQ(posts->ColWidth(7), 0);

    // 警告 was inserted second but is listed first. The flag 奖惩 becomes a word, 处罚 for 0 and 奖励 for
    // 1, and the missing date stays an empty cell.
    EXPECT_EQ(row("MSFlexGrid6", 1).mid(1, 3), (QStringList{"处罚", "", "警告"}));
    EXPECT_EQ(row("MSFlexGrid6", 2).mid(1, 3), (QStringList{"奖励", "", "嘉奖"}));
    EXPECT_EQ(w<FlexGrid>("MSFlexGrid6")->ColWidth(9), 0);

    // Start and end are joined in one cell; with no end stored, the dash remains with nothing
    // after it.
    EXPECT_EQ(row("MSFlexGrid3", 1).mid(1, 2), (QStringList{"2008-09 - ", "某大学"}));
    EXPECT_EQ(row("MSFlexGrid3", 1).at(6), QStringLiteral("1200"));
    EXPECT_EQ(row("MSFlexGrid3", 1).at(9), QStringLiteral("是"));

    // HT1 was inserted second but comes first, so the list does not follow the order of insertion.
    // HT1 has both the lower number and the earlier start date.
    EXPECT_EQ(row("MSFlexGrid7", 1).mid(0, 2), (QStringList{"1", "HT1"}));
    // The date on which HT2 was broken off, 2023-06-30, is shown apart from its agreed end,
    // 2024-12-31.
    EXPECT_EQ(row("MSFlexGrid7", 2).at(7), QStringLiteral("2023-06-30"));
    EXPECT_EQ(w<FlexGrid>("MSFlexGrid2")->Rows(), 1);
}

TEST_F(RecordView, PhotoIsShownFromTheStoredBytes)
{
    // A small picture is encoded as JPEG in memory, so the test needs no image file. JPEG is
    // lossy, hence the check is only that a picture appears, not that its pixels match.
    QImage picture(40, 60, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    db().exec(QStringLiteral("INSERT INTO 员工照片 (工号, 照片) VALUES ('E1', ?)"), {bytes});
    view->ShowRecord(QStringLiteral("E1"));
    ASSERT_FALSE(w<QLabel>("Image1")->pixmap().isNull());
    // E2 has no photo row. Showing him after E1 checks that the earlier picture is removed and
    // does not stay beside the wrong name.
    employee(QStringLiteral("E2"), QStringLiteral("钱七"));
    view->ShowRecord(QStringLiteral("E2"));
    EXPECT_TRUE(w<QLabel>("Image1")->pixmap().isNull());
}

} // namespace
