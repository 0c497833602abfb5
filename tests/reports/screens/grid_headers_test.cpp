// Every report grid ends in a titled column, before a run and after one: a column without a title shows,
// prints and exports as an empty box.
#include "PayslipFixture.h"

#include "platform/screens/FlexGrid.h"
#include "reports/screens/CustomReportScreen.h"
#include "reports/screens/HrSummaryScreens.h"
#include "reports/screens/MovementScreen.h"
#include "reports/screens/PayrollPeriodScreens.h"
#include "reports/screens/PayrollSummaryScreens.h"
#include "reports/screens/ReminderScreen.h"
#include "reports/screens/ReportGrid.h"
#include "reports/screens/StaffQueryScreen.h"
#include "reports/screens/StatisticsScreen.h"

#include <QDateEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <memory>

namespace {

using Opener = std::function<std::unique_ptr<QWidget>()>;

// Returns a function that builds the screen when called, so a table of screens can be written down
// without opening any of them. The form is shown because untitledLastColumns() skips grids that
// are not visible.
template <class T>
Opener opener()
{
    return [] {
        auto form = std::make_unique<T>();
        form->resize(1000, 700);
        form->show();
        return std::unique_ptr<QWidget>(std::move(form));
    };
}

// Builds on the payroll fixture because the run tests need January 2024 payslips to fill their
// grids.
class GridHeaders : public PayReportTest {
protected:
    // "MSFlexGrid1: 4" for each shown grid whose last shown column has no title in any header row.
    static QStringList untitledLastColumns(const QWidget* form)
    {
        QStringList out;
        for (FlexGrid* g : form->findChildren<FlexGrid*>()) {
            // A grid on a tab page that is not in front counts as not visible and is left out.
            if (!g->isVisible())
                continue;
            // FixedRows may be larger than the number of rows there are, so the smaller value
            // keeps the header loop inside the grid.
            const int headers = std::min(g->FixedRows(), g->Rows());
            // Columns of width 0 are hidden, so the search walks left past them. With four columns
            // and the last one hidden, column 2 is the one that needs a title.
            int last = g->Cols() - 1;
            while (last >= 0 && g->ColWidth(last) == 0)
                --last;
            // No header row or no shown column means there is no title to judge.
            if (headers == 0 || last < 0)
                continue;
            // With several header rows, a title in one of them is enough. Blanks alone do not
            // count as a title.
            bool titled = false;
            for (int r = 0; r < headers; ++r)
                titled = titled || !g->TextMatrix(r, last).trimmed().isEmpty();
            if (!titled)
                out << g->objectName() + QStringLiteral(": ") + QString::number(last);
        }
        return out;
    }

    // Ticks every department, pay item and employee category, chooses January 2024 and runs.
    static void runJanuary(QWidget* form)
    {
        // The payroll screens differ in the controls they have, so each lookup here may find
        // nothing and is then passed over.
        for (const char* tree : {"TreeView1", "TreeView2"})
            if (auto* t = form->findChild<QTreeWidget*>(QString::fromLatin1(tree)))
                for (QTreeWidgetItemIterator it(t); *it; ++it)
                    (*it)->setCheckState(0, Qt::Checked);
        if (auto* list = form->findChild<QListWidget*>(QStringLiteral("List1")))
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setCheckState(Qt::Checked);
        if (auto* d = form->findChild<QDateEdit*>(QStringLiteral("DTPicker1")))
            d->setDate(QDate(2024, 1, 1));
        if (auto* d = form->findChild<QDateEdit*>(QStringLiteral("DTPicker2")))
            d->setDate(QDate(2024, 1, 31));
        click(form, "Command1");
    }
};

TEST_F(GridHeaders, EveryReportScreenOpensWithTitledColumnsOnly)
{
    const std::pair<const char*, Opener> screens[] = {
        {"frm人事统计自定义报表", opener<frm人事统计自定义报表>()},
        {"frmRPT人事新进人员汇总表", opener<frmRPT人事新进人员汇总表>()},
        {"frmRPT人事离职人员汇总表", opener<frmRPT人事离职人员汇总表>()},
        {"frmRpt岗位变动汇总表", opener<frmRpt岗位变动汇总表>()},
        {"frm人事动态信息统计", opener<frm人事动态信息统计>()},
        {"frm人事成本统计", opener<frm人事成本统计>()},
        {"Frm员工变动情况", opener<Frm员工变动情况>()},
        {"frmRpt工资月表按发放类型统计", opener<frmRpt工资月表按发放类型统计>()},
        {"frmRpt工资月表按员工性质统计", opener<frmRpt工资月表按员工性质统计>()},
        {"frmRpt工资年统计表", opener<frmRpt工资年统计表>()},
        {"frm员工调薪统计", opener<frm员工调薪统计>()},
        {"frmRpt工资汇总表", opener<frmRpt工资汇总表>()},
        {"frmRpt工资明细统计", opener<frmRpt工资明细统计>()},
        {"frmRpt工资项目按年月统计", opener<frmRpt工资项目按年月统计>()},
        {"frmrpt计税工资统计", opener<frmrpt计税工资统计>()},
        {"frm工资项目按员工年月统计", opener<frm工资项目按员工年月统计>()},
        {"frm人事信息提醒", opener<frm人事信息提醒>()},
        {"frm人事信息查询", opener<frm人事信息查询>()},
        {"frm人事统计信息", opener<frm人事统计信息>()},
    };
    // Each form is destroyed at the end of its round, so no two screens of the table are open
    // together. Comparing the joined text with "" makes a failure print the grids and columns at
    // fault.
    for (const auto& [name, open] : screens) {
        std::unique_ptr<QWidget> form = open();
        EXPECT_EQ(untitledLastColumns(form.get()).join(QStringLiteral("; ")).toStdString(), "") << name;
    }
}

// Titles can change when a run adds item columns, so the check is repeated here on filled grids of
// the screens that build their columns from pay items or pay types.
TEST_F(GridHeaders, PayrollReportsEndInTheirLastItemAfterARun)
{
    const std::pair<const char*, Opener> screens[] = {
        {"frmRpt工资汇总表", opener<frmRpt工资汇总表>()},
        {"frmRpt工资明细统计", opener<frmRpt工资明细统计>()},
        {"frmRpt工资项目按年月统计", opener<frmRpt工资项目按年月统计>()},
        {"frmrpt计税工资统计", opener<frmrpt计税工资统计>()},
        {"frmRpt工资月表按发放类型统计", opener<frmRpt工资月表按发放类型统计>()},
        {"frmRpt工资月表按员工性质统计", opener<frmRpt工资月表按员工性质统计>()},
    };
    for (const auto& [name, open] : screens) {
        std::unique_ptr<QWidget> form = open();
        runJanuary(form.get());
        auto* grid = control<FlexGrid>(form.get(), "MSFlexGrid1");
        ASSERT_TRUE(grid);
        // A refused run would leave the header alone, and the title check would then pass without
        // having tested anything. The last dialog text tells why a run gave no lines.
        EXPECT_GT(grid->Rows(), grid->FixedRows()) << name << ": the run filled the grid; "
                                                    << dialogs().lastMessage().toStdString();
        EXPECT_EQ(untitledLastColumns(form.get()).join(QStringLiteral("; ")).toStdString(), "") << name;
    }
}

// The shared fill hides an untitled last column, whatever a total row wrote into it, and leaves a titled one.
TEST_F(GridHeaders, TheFillHidesOnlyAnUntitledLastColumn)
{
    FlexGrid grid;
    // The closing bar starts a fourth column with an empty title. The total row below has four
    // cells, so it writes 0.00 into that column.
    grid.setFormatString(QStringLiteral("<序|<部门|>人数|"));
    FillReportGrid(grid, {{"1", "部门1", "3"}, {"", "合计", "3", "0.00"}}, ReportGridStyle{}, nullptr);
    EXPECT_EQ(grid.Cols(), 4);
    EXPECT_EQ(grid.ColWidth(3), 0);
    // The column is hidden by its width and not removed, so its text can still be read.
    EXPECT_EQ(grid.TextMatrix(2, 3), QStringLiteral("0.00"));
    EXPECT_GT(grid.ColWidth(2), 0);

    // Without the closing bar the last column is 人数, which has a title. The same grid is filled
    // again, so this also covers a refill after a column was hidden.
    grid.setFormatString(QStringLiteral("<序|<部门|>人数"));
    FillReportGrid(grid, {{"1", "部门1", "3"}}, ReportGridStyle{}, nullptr);
    EXPECT_GT(grid.ColWidth(2), 0);
}

} // namespace
