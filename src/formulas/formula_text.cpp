/*
 * Converts formulas between the stored form, with items as [code], and the display form, with
 * items as 【name】, and finds the bracketed token around a caret. Both conversions build a map from
 * the item list, scan left to right, replace the references the map knows and copy the rest
 * unchanged. A name takes part only if exactly one item has it, since the way back could not
 * choose between two.
 */
#include "formulas/FormulaText.h"

#include <QHash>

namespace {

constexpr char16_t kOpenName = 0x3010;   // 【
constexpr char16_t kCloseName = 0x3011;  // 】

// Names shared by two items cannot be told apart in the display form.
QHash<QString, int> NameCounts(const std::vector<FormulaItemName>& items)
{
    QHash<QString, int> counts;
    for (const auto& it : items)
        ++counts[it.name.trimmed()];
    return counts;
}

} // namespace

// Codes match without regard to case or outer blanks: with code A01 named 基本工资, "[a01]*2" becomes
// "【基本工资】*2".
QString FormulaDisplayForm(const QString& stored, const std::vector<FormulaItemName>& items)
{
    const QHash<QString, int> counts = NameCounts(items);
    QHash<QString, QString> nameOf;
    for (const auto& it : items) {
        const QString name = it.name.trimmed();
        if (!name.isEmpty() && counts.value(name) == 1)
            nameOf.insert(it.code.trimmed().toLower(), name);
    }
    QString out;
    qsizetype i = 0;
    while (i < stored.size()) {
        const qsizetype open = stored.indexOf(u'[', i);
        const qsizetype close = open < 0 ? -1 : stored.indexOf(u']', open);
        // An opening bracket without its partner ends the scan, and the remaining text is copied
        // as it stands.
        if (open < 0 || close < 0) {
            out += stored.mid(i);
            break;
        }
        out += stored.mid(i, open - i);
        const QString code = stored.mid(open + 1, close - open - 1).trimmed().toLower();
        const auto it = nameOf.constFind(code);
        if (it != nameOf.constEnd())
            out += QChar(kOpenName) + *it + QChar(kCloseName);
        else
            out += stored.mid(open, close - open + 1);
        i = close + 1;
    }
    return out;
}

QString FormulaStoredForm(const QString& display, const std::vector<FormulaItemName>& items)
{
    const QHash<QString, int> counts = NameCounts(items);
    QHash<QString, QString> codeOf;
    for (const auto& it : items) {
        const QString name = it.name.trimmed();
        if (!name.isEmpty() && counts.value(name) == 1)
            codeOf.insert(name, it.code.trimmed());
    }
    QString out;
    qsizetype i = 0;
    while (i < display.size()) {
        const qsizetype open = display.indexOf(QChar(kOpenName), i);
        const qsizetype close = open < 0 ? -1 : display.indexOf(QChar(kCloseName), open);
        if (open < 0 || close < 0) {
            out += display.mid(i);
            break;
        }
        out += display.mid(i, open - i);
        const QString name = display.mid(open + 1, close - open - 1).trimmed();
        // Names match with their case, and the code goes out in the item list's spelling, so a
        // round trip can turn [a01] into [A01].
        const auto it = codeOf.constFind(name);
        if (it != codeOf.constEnd())
            out += u'[' + *it + u']';
        else
            out += display.mid(open, close - open + 1);
        i = close + 1;
    }
    return out;
}

std::optional<TextSpan> TokenAtCaret(const QString& text, int caret)
{
    // A caret behind the last character starts on that character; an empty text gives -1 and skips
    // the loop.
    const int from = std::min<int>(caret, int(text.size()) - 1);
    for (int i = from; i >= 0; --i) {
        const QChar c = text[i];
        if (c == u']' || c == u'}' || c == QChar(kCloseName))
            return std::nullopt;
        QChar close;
        if (c == u'[')
            close = u']';
        else if (c == u'{')
            close = u'}';
        else if (c == QChar(kOpenName))
            close = QChar(kCloseName);
        else
            continue;
        const qsizetype end = text.indexOf(close, i);
        if (end < 0)
            return std::nullopt;
        // In "1+[A01]" with the caret at 4, the scan back stops at 2, giving start 2 and length 5.
        return TextSpan{i, int(end - i + 1)};
    }
    return std::nullopt;
}
