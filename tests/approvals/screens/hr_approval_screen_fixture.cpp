/*
 * Drives a modal dialog from a test: the timer queued before open() fires inside the dialog's own
 * event loop, acts on the dialog and closes it if it is still visible, so that open() can return.
 */
#include "hr_approval_screen_fixture.h"

#include <QApplication>
#include <QTimer>

void WithModal(const std::function<void()>& open, const std::function<void(QWidget* dialog)>& act)
{
    bool acted = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog";
            return;
        }
        acted = true;
        act(dialog);
        if (dialog->isVisible())
            dialog->close();
    });
    open();
    EXPECT_TRUE(acted);
}
