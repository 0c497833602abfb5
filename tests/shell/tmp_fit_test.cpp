/*
 * Shows a FlexGrid with sample rows, prints its fonts, its column widths and the columns that
 * cutColumns names, then calls AutoFitGridColumns, prints the widths again and saves a picture.
 * The result is read from the debug output and the image.
 */
#include "shell/GridHelpers.h"
#include "platform/FlexGrid.h"
#include "support/DbFixture.h"
#include <QApplication>
#include <QHeaderView>
#include <QTest>
TEST(TmpFit, Show)
{
    QWidget form;
    auto* g = new FlexGrid(&form);
    g->resize(600, 300);
    g->setFormatString(QStringLiteral("<序|<工号|<姓名|^打卡时间     |日期"));
    g->setRows(4);
    g->setRowTexts(1, {"1", "10001234", "欧阳明月", "2026-12-15 08:30:00", "2026-12-15"});
    g->setRowTexts(2, {"22", "10002", "张三", "2026-12-15 08:30:00", "2026-12-15"});
    form.show();
    // Runs the event loop, so the form is laid out before widths are read.
    QTest::qWait(50);
    qDebug() << "font" << g->font() << form.font() << g->horizontalHeader()->font();
    for (int c = 0; c < 5; ++c) qDebug() << "before" << c << g->columnWidth(c) << g->ColWidth(c);
    for (int c : cutColumns(*g)) qDebug() << "cut" << c;
    AutoFitGridColumns(g, &form);
    QTest::qWait(50);
    for (int c = 0; c < 5; ++c) qDebug() << "after" << c << g->columnWidth(c) << g->ColWidth(c) << g->horizontalHeader()->sectionSizeHint(c);
    for (int c : cutColumns(*g)) qDebug() << "cut" << c;
    form.grab().save("/tmp/fit.png");
}
