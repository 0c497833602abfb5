// What the two movement screens share: controls made with their names, the failure box and the stamp.
#pragma once

#include "organisation/OrgCommon.h"

#include <QString>

#include <exception>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace MovementUi {

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption);
QCheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& caption, bool ticked);
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption);

// A refusal shows its sentence, a database failure "错误号：…" + "错误描述：…"; title "提示", information icon.
void ReportFailure(const std::exception& error);
// The operator and the server's time for the rows a movement writes.
Stamp CurrentStamp();

} // namespace MovementUi
