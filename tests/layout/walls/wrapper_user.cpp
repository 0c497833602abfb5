/*
 * Beeps first if WALLS_BEEP is set, even to nothing, then returns.
 */
#include <QString>

void WallsBeep();

QString WallsText()
{
    if (qEnvironmentVariableIsSet("WALLS_BEEP"))
        WallsBeep();
    return QStringLiteral("logic");
}
