// The access keys (Alt + letter) that the buttons of a window carry, for tests that two never share one.
#pragma once

#include <QAbstractButton>
#include <QKeySequence>
#include <QMap>
#include <QStringList>
#include <QWidget>

// "C: comAdd_B, comClose_B" for each key given to more than one button under root; empty when none is.
inline QStringList SharedAccessKeys(const QWidget* root)
{
    QMap<QString, QStringList> owners;
    for (const QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        const QKeySequence key = QKeySequence::mnemonic(b->text());
        if (!key.isEmpty())
            owners[key.toString()] << b->objectName();
    }
    QStringList shared;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it->size() > 1)
            shared << it.key() + QStringLiteral(": ") + it->join(QStringLiteral(", "));
    return shared;
}
