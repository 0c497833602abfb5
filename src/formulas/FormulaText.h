// The two forms of a pay formula both formula screens work with: stored, with item codes ([0001]), and
// displayed, with item names (【基本工资】); and the token around the caret that a click selects.
#pragma once

#include <QString>

#include <optional>
#include <vector>

struct FormulaItemName {
    QString code;
    QString name;
};

// [code] becomes 【name】 (codes compared in any case). A name that two items share stays as its codes, so
// the display form always converts back to the same stored form.
QString FormulaDisplayForm(const QString& stored, const std::vector<FormulaItemName>& items);
// 【name】 becomes [code]; a name no item has stays as typed (the compiler then refuses it by name).
QString FormulaStoredForm(const QString& display, const std::vector<FormulaItemName>& items);

struct TextSpan {
    int start = 0;
    int length = 0;
};
// The token a click at caret selects: looking back from the character after the caret, the first opening
// mark ([, {, 【) met selects up to its closing mark; a closing mark met first, or none at all, selects
// nothing.
std::optional<TextSpan> TokenAtCaret(const QString& text, int caret);
