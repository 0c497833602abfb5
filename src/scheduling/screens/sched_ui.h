// What the scheduling screens share: the time box, the panels, messages and handlers.
#pragma once

#include "shell/screens/ScreenMessages.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>

struct ClerkUser;
class QFrame;
class QLabel;
class QSize;
class QTimeEdit;
class QWidget;

// The unit the clerk's post keeps; when it keeps none, says "您不是考勤人员，不能处理考勤事务。", and a
// database failure says its description, both as nullopt.
std::optional<qint64> 获取考勤ID(Database& db, const ClerkUser& clerk, const QDate& today);

namespace SchedUi {

QTimeEdit* TimeBox(QWidget* parent, const char* name);
// A panel laid over the screen while shown: background &HEFF7F7, a title band; hidden at first.
QFrame* Panel(QWidget* parent, const char* name, const QString& title);
// Shows the panel over the others, centred on its parent.
void ShowPanel(QFrame* panel);
// A legend's colour box: a framed label of that size filled with the colour (&HBBGGRR), its mark centred.
QLabel* ColourBox(QWidget* parent, const char* name, std::uint32_t colour, const QSize& size, const QString& mark = {});

QString DashDate(const QDate& d);

using ScreenUi::Guarded;
using ScreenUi::InformExe;
using ScreenUi::Plain;
using ScreenUi::Today;

} // namespace SchedUi
