/*
 * Exits with 0 when the linked WallsText gives text, else 1.
 */
#include <QString>

QString WallsText();

int main() { return WallsText().isEmpty() ? 1 : 0; }
