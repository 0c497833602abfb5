// Checks of typed text, key filters of numeric boxes and hexadecimal digits. No database, no widgets.
#pragma once

#include "platform/TextLines.h"

#include <QString>

// Key codes as key-press handlers see them (the typed character's code).
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyEnter = 13;

// Identity-card number: 18 or 15 characters, all digits but the last, the last a digit or x/X.
bool IsValidIdNumber(const QString& text);
// Every character is 0-9; the empty text counts as all digits.
bool IsAllDigits(const QString& text);
// No blank (code 32) anywhere; other white space is not looked for.
bool HasNoSpace(const QString& text);

// Key filter of numeric boxes: digits, Backspace, ".", Enter and "-" pass; any other key shows
// "只能输入数字和小数点", a second "." shows "小数点已经存在"; the result is the key to keep, 0 to drop it.
// boxText is the text already in the box.
int FilterNumericKey(int key, const QString& boxText);
// The same filter without the minus sign.
int FilterUnsignedNumericKey(int key, const QString& boxText);

// Two hexadecimal digits of a byte, high half first ("0A", "AB", "FF").
QString ByteToHex(int byte);
// One hexadecimal digit for 0-15; the empty text for any other value.
QString NibbleToHex(int nibble);

// Whether the text holds a control character (NUL, tab, line breaks, ...): refused in user names and
// passwords before they reach any query.
bool HasControlCharacters(const QString& text);
// IsInvisibleCharacter(code): platform/TextLines.h.
// Whether the text holds a control character, an invisible one (above) or half of a surrogate pair: what
// no user name, password or staff number may hold, as it hides or breaks what is shown.
bool HasHiddenOrBrokenCharacters(const QString& text);

// Removes leading and trailing blanks (code 32) only, as the screens trim typed values.
QString TrimBlanks(const QString& text);
