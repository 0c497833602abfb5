/*
 * Builds a QStatusBar whose labels are found again later by object name, so no table of panels is
 * kept. The public makers differ in the panels and captions they choose, and all end in build(),
 * which also starts a timer when the bar shows a date or a time. Labels and timer are children of
 * the bar and the bar is a child of the form, so they are deleted together.
 */
#include "shell/screens/StatusBars.h"

#include "shell/CurrentUser.h"

#include <QDateTime>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include <vector>

namespace {

// The time panel shows hours and minutes only, so this interval leaves it at most about 30 seconds
// behind.
constexpr int kClockRefreshMs = 30000;

QString panelName(int i)
{
    return QStringLiteral("Panel%1").arg(i);
}

QStatusBar* build(QWidget* form, const std::vector<StatusPanel>& panels)
{
    auto* bar = new QStatusBar(form);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    QLabel* date = nullptr;
    QLabel* time = nullptr;
    for (size_t i = 0; i < panels.size(); ++i) {
        auto* label = new QLabel(bar);
        label->setObjectName(panelName(static_cast<int>(i) + 1));
        if (panels[i] == StatusPanel::Date)
            date = label;
        else if (panels[i] == StatusPanel::Time)
            time = label;
        // The two pointers may still be null but label is not, so a match means this panel is the
        // date or the time. Permanent widgets sit at the right end, wherever they stand in the
        // list.
        if (label == date || label == time)
            bar->addPermanentWidget(label);
        else
            bar->addWidget(label, panels[i] == StatusPanel::Wide ? 1 : 0);
    }
    if (!date && !time)
        return bar;
    const auto tick = [date, time] {
        const QDateTime now = QDateTime::currentDateTime();
        if (date)
            date->setText(now.date().toString(QStringLiteral("yyyy-MM-dd")));
        if (time)
            time->setText(now.time().toString(QStringLiteral("HH:mm")));
    };
    // Fills the panels at once, as the timer first fires only after a full interval.
    tick();
    auto* clock = new QTimer(bar);
    QObject::connect(clock, &QTimer::timeout, bar, tick);
    clock->start(kClockRefreshMs);
    return bar;
}

QStatusBar* withUserPanels(QWidget* form, std::initializer_list<StatusPanel> more)
{
    // Caption, value, caption, value: the captions go to panels 1 and 3, the values to 2 and 4.
    std::vector<StatusPanel> panels{StatusPanel::Text, StatusPanel::Text, StatusPanel::Text, StatusPanel::Text};
    panels.insert(panels.end(), more.begin(), more.end());
    QStatusBar* bar = build(form, panels);
    SetStatusPanel(bar, 1, QStringLiteral("部门"));
    SetStatusPanel(bar, 3, QStringLiteral("岗位"));
    return bar;
}

} // namespace

QStatusBar* MakeStatusBar(QWidget* form, std::initializer_list<StatusPanel> panels)
{
    return build(form, std::vector<StatusPanel>(panels));
}

QStatusBar* MakeUserStatusBar(QWidget* form, std::initializer_list<StatusPanel> more)
{
    QStatusBar* bar = withUserPanels(form, more);
    SetStatusPanel(bar, 2, u' ' + CurrentDeptName());
    SetStatusPanel(bar, 4, u' ' + CurrentPostName());
    return bar;
}

QStatusBar* MakeCaptionStatusBar(QWidget* form, std::initializer_list<StatusPanel> more)
{
    return withUserPanels(form, more);
}

QStatusBar* MakeCaptionOnlyStatusBar(QWidget* form)
{
    QStatusBar* bar = build(form, {StatusPanel::Text, StatusPanel::Text, StatusPanel::Date, StatusPanel::Time});
    SetStatusPanel(bar, 1, QStringLiteral("部门"));
    SetStatusPanel(bar, 2, QStringLiteral("岗位"));
    return bar;
}

void SetStatusPanel(QStatusBar* bar, int i, const QString& text)
{
    if (auto* label = bar ? bar->findChild<QLabel*>(panelName(i), Qt::FindDirectChildrenOnly) : nullptr)
        label->setText(text);
}

QString StatusPanelText(const QStatusBar* bar, int i)
{
    // A null bar, a missing panel and an empty panel all give the same empty text.
    const auto* label = bar ? bar->findChild<QLabel*>(panelName(i), Qt::FindDirectChildrenOnly) : nullptr;
    return label ? label->text() : QString();
}
