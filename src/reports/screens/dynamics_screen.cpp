// frm人事动态信息统计: the fixed headcount picture, and the menu items of the HR summaries.
#include "reports/screens/HrSummaryScreens.h"

#include "platform/screens/FlexGrid.h"
#include "reports/screens/screen_parts.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/MenuCommands.h"
#include "shell/screens/StatusBars.h"
#include "shell/screens/WidgetFactory.h"

#include <QFrame>
#include <QLabel>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>

using namespace ReportUi;

namespace {

// Design places are in twips; the picture keeps them.
int designPx(int twips)
{
    return twips / kTwipsPerPixel;
}

void placeInDesign(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(designPx(left), designPx(top), designPx(width), designPx(height));
}

} // namespace

frm人事动态信息统计::frm人事动态信息统计(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm人事动态信息统计"));
    setWindowTitle(QStringLiteral("人事动态信息统计"));
    MaximiseOnActivation(this);

    // The tabs sit above the one picture; choosing a tab changes nothing else.
    auto* tabs = new QTabBar(this);
    tabs->setObjectName(QStringLiteral("TabStrip1"));
    tabs->addTab(QStringLiteral("人员变动"));
    tabs->addTab(QStringLiteral("人事成本变动"));
    auto* picture = new QFrame(this);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setFrameShape(QFrame::StyledPanel);
    picture->setAutoFillBackground(true);
    picture->setBackgroundRole(QPalette::Base);

    // Coordinates below are inside Picture1 (its own left and top taken off).
    constexpr int ox = 150, oy = 690;
    auto* frame = new QFrame(picture);
    frame->setObjectName(QStringLiteral("Shape1"));
    frame->setFrameShape(QFrame::Box);
    placeInDesign(frame, 1620 - ox, 1470 - oy, 7425, 3705);
    auto* base = new QFrame(picture);
    base->setObjectName(QStringLiteral("Line1"));
    base->setFrameShape(QFrame::HLine);
    placeInDesign(base, 1830 - ox, 4740 - oy, 8895 - 1830, 15);
    // The design's bars have fixed heights and no data behind them; drawn, they would read as headcounts.
    // Only the frame, the base line and the month labels stay.
    for (int i = 0; i < 12; ++i) {
        const int left = 1980 + 570 * i;
        auto* month = Make::Label(picture, QStringLiteral("%1月").arg(i + 1), QStringLiteral("Label1_%1").arg(i).toUtf8().constData());
        month->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        placeInDesign(month, left - 60 - ox, 4800 - oy, 585, 255);
    }
    const char* captions[] = {"编制人数：", "最多人数：", "最少人数：", "平均人数："};
    const int lefts[] = {6930, 9240, 9240, 9240};
    const int tops[] = {1230, 2550, 2820, 3090};
    for (int i = 0; i < 4; ++i) {
        auto* l = Make::Label(picture, QString::fromUtf8(captions[i]), QStringLiteral("Label2_%1").arg(i).toUtf8().constData());
        placeInDesign(l, lefts[i] - ox, tops[i] - oy, 1500, 255);
    }
    auto* grid = Make::Grid(picture, "MSFlexGrid1", QStringLiteral("^月份|^一月|^二月|^三月|^四月|^五月|^六月|^七月|^八月|^九月|^十月|^十一月|^十二月"));
    grid->setRows(1);  // no figures: the header only, no empty line that reads as a record
    placeInDesign(grid, 330 - ox, 5430 - oy, 10035, 2385);

    auto* main = new QVBoxLayout(this);
    main->addWidget(tabs);
    main->addWidget(picture, 1);
    main->addWidget(MakeCaptionStatusBar(this));
}

void RegisterHrSummaryScreens()
{
    SetMenuCommand(QStringLiteral("人事成本统计"), [] { OpenChildScreen<frm人事成本统计>(); });
    SetMenuCommand(QStringLiteral("人事动态信息统计"), [] { OpenChildScreen<frm人事动态信息统计>(); });
    SetMenuCommand(QStringLiteral("新进人员汇总表"), [] { OpenChildScreen<frmRPT人事新进人员汇总表>(); });
    SetMenuCommand(QStringLiteral("离职人员汇总表"), [] { OpenChildScreen<frmRPT人事离职人员汇总表>(); });
    SetMenuCommand(QStringLiteral("岗位变动汇总表"), [] { OpenChildScreen<frmRpt岗位变动汇总表>(); });
}
