// The widget half of the platform around every test (compiled into every test program that links the
// platform's widgets): the printer facades are put back, and a dialog left open fails the test.
#include "support/ProcessState.h"

#include "support/NoPrinters.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace TestProcessState {

namespace {

// Every test begins without printers and with no current printer read from another test's print system.
const bool printerFacades = Register([] {
    Printer::ResetCurrent();
    PrintSystem::Set(std::make_unique<NoPrinters>());
    return [] {
        Printer::ResetCurrent();
        PrintSystem::Set(nullptr);
    };
});

const bool openDialogsCheck = RegisterEndCheck(FailOnOpenDialogs);

const bool windowCloser = RegisterWindowCloser([] {
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
});

} // namespace

void FailOnOpenDialogs()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (!dialog || !dialog->isVisible())
            continue;
        QString what = QStringLiteral("%1 \"%2\" titled \"%3\"")
                           .arg(QString::fromLatin1(dialog->metaObject()->className()), dialog->objectName(),
                                dialog->windowTitle());
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            what += QStringLiteral(" saying \"%1\"").arg(box->text());
        ADD_FAILURE() << "A dialog was left open at the end of the test (close it in the test, or the screen "
                         "leaves it open): "
                      << what.toStdString();
        // Closed so that the tests after this one start without it.
        dialog->close();
        dialog->hide();
    }
}

} // namespace TestProcessState
