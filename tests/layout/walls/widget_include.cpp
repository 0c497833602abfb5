/*
 * Defines the same WallsText, but includes a Qt Widgets header too.
 */
#include <QString>
#include <QtWidgets/QTableWidget>

QString WallsText() { return QStringLiteral("logic"); }
