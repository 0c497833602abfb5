/*
 * Defines WallsText with QString alone; a program links one definition.
 */
#include <QString>

QString WallsText() { return QStringLiteral("logic"); }
