// The table of the payslip line's stored columns drives the save, the in-place save, the reader and the
// sheet: every column it describes is written, read back and shown as it says, whatever it holds.
#include "payslips/payslip_fixture.h"

#include "payroll/PayslipLineColumns.h"
#include "payslips/screens/PayslipSheetLayout.h"
#include "platform/screens/FlexGrid.h"

#include <gtest/gtest.h>

namespace {

// A stored value against the value the table gives: texts as texts, numbers as numbers, Null as Null.
void ExpectSame(const QVariant& stored, const QVariant& described, const PayslipLineField& f, const char* what)
{
    const std::string column = f.Column().toStdString() + " (" + what + ")";
    ASSERT_EQ(stored.isNull(), described.isNull()) << column;
    if (described.isNull())
        return;
    if (described.metaType().id() == QMetaType::QString)
        EXPECT_EQ(stored.toString(), described.toString()) << column;
    else
        EXPECT_DOUBLE_EQ(NumberOf(stored), NumberOf(described)) << column;
}

class PayslipLineTable : public PayslipTest {
protected:
    qint64 m = 0;

    void SetUp() override
    {
        PayslipTest::SetUp();
        m = member("T1", "E1", "D1", "P1", "S1 管理", 100, 1);
    }

    // A line whose columns all hold values of their own, none the default of a new row.
    PayslipRow Line() const
    {
        PayslipRow r;
        r.对应ID = m;
        r.员工编号 = QStringLiteral("E1");
        r.姓名 = QStringLiteral("甲");
        r.部门编号 = QStringLiteral("D1");
        r.岗位编号 = QStringLiteral("P1");
        r.工资结构 = QStringLiteral("S1 管理");
        r.应发金额 = 1234.5;
        r.实发金额 = 1000.25;
        r.入卡金额 = 300;
        r.划账金额 = 100;
        r.卡号 = QStringLiteral("6222000011112222");
        r.单位名称 = QStringLiteral("代理一");
        r.对方账号 = QStringLiteral("0123");
        return r;
    }

    QVariant Stored(const PayslipLineField& f, qint64 lineId)
    {
        // The column name comes from the table, never from a value.
        return db().scalar(QStringLiteral("SELECT ") + f.Column() + QStringLiteral(" FROM 工资单明细 WHERE 明细ID = ?"), {lineId});
    }
};

TEST_F(PayslipLineTable, EveryDescribedColumnIsSavedReadAndShown)
{
    ASSERT_TRUE(PayslipLineTableIsSound());
    PayslipSheet sheet{may(), {Line()}, PayslipSaveMode::AddNew, {}, 0, {}};
    ASSERT_TRUE(SavePayslip(db(), sheet, clerk(), fixedNow().date()));
    const PayslipRow& saved = sheet.rows[0];
    const PayslipLineKey key{saved.明细ID, sheet.slipNo};
    // The payout's column, which the payslip never writes.
    db().exec("UPDATE 工资单明细 SET 所得税 = 12.5 WHERE 明细ID = ?", {key.id});
    const StoredPayslip stored = LoadStoredPayslip(db(), sheet.slipNo);
    ASSERT_EQ(stored.rows.size(), 1u);
    const PayslipRow& loaded = stored.rows[0];
    EXPECT_DOUBLE_EQ(loaded.个人所得税, 12.5);

    for (const PayslipLineField& f : PayslipLineFields()) {
        const QVariant inDb = Stored(f, key.id);
        if (f.write != PayslipLineWrite::Never) {
            const QVariant written = f.value(saved, key);
            ASSERT_FALSE(written.isNull()) << "the line gives " << f.Column().toStdString() << " a value";
            ExpectSame(inDb, written, f, "saved");
        }
        if (f.read && f.value)
            ExpectSame(inDb, f.value(loaded, key), f, "read");
    }

    // The sheet: every trailing column under its heading, as wide as described, with the line's text.
    FlexGrid grid;
    PayslipSheetLayout layout;
    layout.LayOut(grid, stored.rows, SheetLayoutOptions::Sheet());
    const auto trail = PayslipTrailFields();
    const int first = PayslipSheetLayout::FirstItemCol() + layout.ItemCols();
    ASSERT_EQ(grid.Cols(), first + static_cast<int>(trail.size()));
    const int line = layout.GridRow(0);
    for (size_t k = 0; k < trail.size(); ++k) {
        const PayslipLineField& f = *trail[k];
        const int c = first + static_cast<int>(k);
        EXPECT_EQ(layout.Col(f.id), c) << f.Column().toStdString();
        if (f.format != PayslipCellFormat::Key) {
            EXPECT_EQ(grid.TextMatrix(0, c), f.Head()) << f.Column().toStdString();
        }
        EXPECT_EQ(grid.ColWidth(c), f.width) << f.Column().toStdString();
        EXPECT_EQ(grid.ColCodes(c), f.format == PayslipCellFormat::Code) << f.Column().toStdString();
        EXPECT_EQ(grid.TextMatrix(line, c), f.Text(loaded)) << f.Column().toStdString();
    }
    FlexGrid compact;
    PayslipSheetLayout compactLayout;
    compactLayout.LayOut(compact, stored.rows, SheetLayoutOptions::CompactOf(SheetLayoutOptions::Sheet()));
    EXPECT_EQ(compact.Cols(), PayslipSheetLayout::FirstItemCol() + compactLayout.ItemCols() + PayslipShownTrailCount())
        << "the compact view has no hidden key";
}

// An in-place save rewrites the columns that may change and leaves the others as stored.
TEST_F(PayslipLineTable, InPlaceSaveRewritesOnlyTheColumnsThatMayChange)
{
    PayslipSheet sheet{may(), {Line()}, PayslipSaveMode::AddNew, {}, 0, {}};
    ASSERT_TRUE(SavePayslip(db(), sheet, clerk(), fixedNow().date()));
    ASSERT_EQ(sheet.mode, PayslipSaveMode::Update);
    const PayslipRow before = sheet.rows[0];
    const PayslipLineKey key{before.明细ID, sheet.slipNo};
    PayslipRow& r = sheet.rows[0];
    r.对应ID = m + 1000;
    r.员工编号 = QStringLiteral("E2");
    r.姓名 = QStringLiteral("乙");
    r.部门编号 = QStringLiteral("D2");
    r.岗位编号 = QStringLiteral("P3");
    r.工资结构 = QStringLiteral("S2 操作");
    r.全部入卡 = true;
    r.应发金额 = 2000;
    r.实发金额 = 1500;
    r.入卡金额 = 400;
    r.划账金额 = 50;
    r.卡号 = QStringLiteral("6222999");
    r.单位名称 = QStringLiteral("代理二");
    r.对方账号 = QStringLiteral("0456");
    ASSERT_TRUE(SavePayslip(db(), sheet, clerk(), fixedNow().date()));

    for (const PayslipLineField& f : PayslipLineFields()) {
        if (f.write == PayslipLineWrite::Never)
            continue;
        const QVariant now = f.value(r, key), then = f.value(before, key);
        const bool identity = f.column == u"明细ID" || f.column == u"工资单编号";
        if (!identity) {
            ASSERT_NE(now, then) << "the test changes " << f.Column().toStdString();
        }
        ExpectSame(Stored(f, before.明细ID), f.write == PayslipLineWrite::InPlace ? now : then, f, "in place");
    }
}

}  // namespace
