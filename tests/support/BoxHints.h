// The grey hints of a window's text boxes, for tests that none hints in English.
#pragma once

#include "shell/DateHint.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

struct BoxHints {
    QStringList latin;  // "txtBirth: YYYY-MM-DD" for each box whose hint holds a Latin letter
    int dateHints = 0;  // boxes showing the date hint
};

inline BoxHints HintsOf(const QWidget* root)
{
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    BoxHints out;
    for (const QLineEdit* box : root->findChildren<QLineEdit*>()) {
        if (latin.match(box->placeholderText()).hasMatch())
            out.latin << box->objectName() + QStringLiteral(": ") + box->placeholderText();
        out.dateHints += box->placeholderText() == kDateHint;
    }
    return out;
}
