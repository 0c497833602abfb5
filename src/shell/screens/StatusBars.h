// The status bar StatusBar1 that most screens carry along their bottom edge: QLabel panels named
// Panel1, Panel2, ... in order.
#pragma once

#include <QString>

#include <initializer_list>

class QStatusBar;
class QWidget;

enum class StatusPanel {
    Text,  // a panel the screen writes, as wide as its text
    Wide,  // a panel the screen writes, taking the spare width
    Date,  // today's date, kept current by the bar, at the right end
    Time,  // the time of day, kept current by the bar, at the right end
};

// A status bar of the panels listed.
QStatusBar* MakeStatusBar(QWidget* form, std::initializer_list<StatusPanel> panels);
// "部门", a blank and the user's department, "岗位", a blank and the user's post, then the panels listed
// (numbered from 5): by default the screen's message panel, the date and the time.
QStatusBar* MakeUserStatusBar(QWidget* form, std::initializer_list<StatusPanel> more = {StatusPanel::Wide, StatusPanel::Date,
                                                                                     StatusPanel::Time});
// The same panels with the captions "部门" and "岗位" only, for screens that name neither.
QStatusBar* MakeCaptionStatusBar(QWidget* form, std::initializer_list<StatusPanel> more = {StatusPanel::Wide, StatusPanel::Date,
                                                                                        StatusPanel::Time});

// "部门" and "岗位" alone, then the date and the time: for screens that name neither the department nor
// the post.
QStatusBar* MakeCaptionOnlyStatusBar(QWidget* form);

// Panel i (from 1) of the bar; nothing happens for a panel the bar does not have.
void SetStatusPanel(QStatusBar* bar, int i, const QString& text);
QString StatusPanelText(const QStatusBar* bar, int i);
