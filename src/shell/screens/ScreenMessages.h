// What every screen uses around an action: the day it acts on, its messages and the guard around its
// handlers.
#pragma once

#include "platform/AppError.h"

#include <QDate>
#include <QString>

namespace ScreenUi {

// Today's date from the one clock (the server's): read once per action and handed to the logic.
QDate Today();

// A validation or refusal message: the sentence, OK, information icon, the title given.
void Inform(const QString& text, const QString& title);
// An information box with the executable's name as title.
void InformExe(const QString& text);
// A plain box: OK, no icon, the program's title.
void Plain(const QString& text);

// Runs a handler; a refusal or a failed statement is shown as InformExe does, the screen stays usable.
template <class F>
void Guarded(F&& f)
{
    try {
        f();
    } catch (const AppError& e) {
        InformExe(e.message());
    }
}

} // namespace ScreenUi
