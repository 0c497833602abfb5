/*
 * Checks and trims typed text, filters keys for numeric boxes and formats bytes as hexadecimal.
 * The functions keep no state; the two public key filters share one routine and differ in whether
 * minus passes. Refused keys are reported in a message right away, while the text checks just
 * return their verdict and leave the message to the caller.
 */
#include "shell/TextChecks.h"

#include "platform/Dialogs.h"

#include <utility>

namespace {

bool isDigit(QChar c)
{
    // ASCII digits only; QChar::isDigit would also accept full-width and other Unicode digits.
    return c >= u'0' && c <= u'9';
}

int filterKey(int key, const QString& boxText, bool allowMinus)
{
    const bool accepted = (key >= '0' && key <= '9') || key == kKeyBackspace || key == '.' || key == kKeyEnter ||
                          (allowMinus && key == '-');
    if (!accepted) {
        Dialogs::Message(QStringLiteral("只能输入数字和小数点"));
        return 0;
    }
    // Looks at the whole box text, so a second point is refused even when the existing one is
    // selected for replacement.
    if (key == '.' && boxText.contains(u'.')) {
        Dialogs::Message(QStringLiteral("小数点已经存在"));
        return 0;
    }
    return key;
}

} // namespace

bool IsValidIdNumber(const QString& text)
{
    // Also keeps empty text away from text.back() below, which needs at least one character.
    if (text.size() != 18 && text.size() != 15)
        return false;
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (!isDigit(text[i]))
            return false;
    const QChar last = text.back();
    return isDigit(last) || last == u'x' || last == u'X';
}

bool IsAllDigits(const QString& text)
{
    for (QChar c : text)
        if (!isDigit(c))
            return false;
    return true;
}

bool HasNoSpace(const QString& text)
{
    return !text.contains(u' ');
}

int FilterNumericKey(int key, const QString& boxText)
{
    return filterKey(key, boxText, true);
}

int FilterUnsignedNumericKey(int key, const QString& boxText)
{
    return filterKey(key, boxText, false);
}

QString NibbleToHex(int nibble)
{
    if (nibble < 0 || nibble > 15)
        return {};
    // Ten and above count on from A: 11 gives 'A' + 11 - 10, which is "B".
    return QString(QChar(nibble < 10 ? u'0' + nibble : u'A' + nibble - 10));
}

QString ByteToHex(int byte)
{
    // The masks keep the low eight bits, so 0x1AB gives "AB" and NibbleToHex never gets a value
    // out of range.
    return NibbleToHex((byte >> 4) & 0xF) + NibbleToHex(byte & 0xF);
}

QString TrimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Both loops stop where begin meets end, so text of blanks alone becomes empty. For "  a b "
    // begin is 2 and end 5, which leaves "a b".
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.mid(begin, end - begin);
}

bool HasControlCharacters(const QString& text)
{
    for (QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

bool HasHiddenOrBrokenCharacters(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        // A valid pair is joined into one code point, so characters beyond U+FFFF are judged
        // whole. The extra step over the low half matters: visited alone, it would count as
        // broken.
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(code)) {
            return true;
        }
        if (QChar::category(code) == QChar::Other_Control || IsInvisibleCharacter(code))
            return true;
    }
    return false;
}
