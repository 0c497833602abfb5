#include "shell/screens/Form.h"

void SilenceForTeardown(QWidget* form)
{
    // Every descendant, not only direct children: controls sit inside frames, tabs and panels. Objects
    // still emit destroyed(), which Qt's own bookkeeping (QPointer aside) relies on.
    const QList<QObject*> inside = form->findChildren<QObject*>();
    for (QObject* object : inside)
        object->blockSignals(true);
}
