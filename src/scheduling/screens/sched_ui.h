// What the scheduling screens share: the time box, the panels, messages and handlers.
#pragma once

#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

#include <QDate>
#include <QString>

#include <cstdint>

class QFrame;
class QLabel;
class QSize;
class QTimeEdit;
class QWidget;

namespace SchedUi {

QTimeEdit* TimeBox(QWidget* parent, const char* name);
// A panel laid over the screen while shown: background &HEFF7F7, a title band; hidden at first.
QFrame* Panel(QWidget* parent, const char* name, const QString& title);
// Shows the panel over the others, centred on its parent.
void ShowPanel(QFrame* panel);
// A legend's colour box: a framed label of that size filled with the colour (&HBBGGRR), its mark centred.
QLabel* ColourBox(QWidget* parent, const char* name, std::uint32_t colour, const QSize& size, const QString& mark = {});

// Today's date from the one clock.
QDate Today();
QString DashDate(const QDate& d);

// A refusal or an error: the description, information icon, the executable's name as title.
void InformExe(const QString& text);
// A plain message: OK, no icon, the program's title.
void Plain(const QString& text);

// Runs a handler; a refusal or a database failure is shown as InformExe does.
template <class F>
void Guarded(F&& f)
{
    try {
        f();
    } catch (const AppError& e) {
        InformExe(e.message());
    }
}

} // namespace SchedUi
