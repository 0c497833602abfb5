// What the organisation screens share: status bar, stamps, messages, coded list items, panels.
#pragma once

#include "organisation/OrgCommon.h"
#include "shell/screens/ScreenMessages.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class AppError;
class QComboBox;
class QDate;
class QDateEdit;
class QFrame;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QStatusBar;
class QWidget;

namespace OrgUi {

// The operator and the server's time for the rows an action writes.
Stamp CurrentStamp();
// "yyyy年MM月dd日"
QString DateText(const QDate& date);

// A refusal of the logic shows its sentence (information icon); a database failure shows
// "错误号：…" with the title.
void ReportFailure(const AppError& error, const QString& title);
// A validation message: information icon and the title.
using ScreenUi::Inform;

// Coded list items: text "code name", the code as item data.
void AddCodeItems(QComboBox* box, const std::vector<CodeName>& items);
void AddCodeItems(QListWidget* list, const std::vector<CodeName>& items);
QString CurrentCode(const QComboBox* box);  // empty when nothing is selected
QString CurrentCode(const QListWidget* list);

QLineEdit* MakeEdit(QWidget* parent, const char* name, int maxLength = 0);
// A multi-line box that keeps at most maxLength characters (0: no limit).
QPlainTextEdit* MakeMemo(QWidget* parent, const char* name, int maxLength = 0);
// A date box showing "yyyy年MM月dd日", with a calendar to pick from.
QDateEdit* MakeDateBox(QWidget* parent, const char* name);
// A framed panel with a title, laid over the screen while shown; hidden at first. It takes the keys while
// shown, and Esc runs `close` (its close button's action; hiding it when none is given).
QFrame* MakePanel(QWidget* parent, const char* name, const QString& title, std::function<void()> close = {});

// The stripe colour of list rows, RGB(208, 218, 250).
std::uint32_t StripeColor();

} // namespace OrgUi
