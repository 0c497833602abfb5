// The grey hint a box for a typed date shows while it is empty: the form the date takes, in Chinese.
#pragma once

#include <QString>

inline const QString kDateHint = QStringLiteral("年-月-日");
