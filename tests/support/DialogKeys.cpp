#include "DialogKeys.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include "platform/Dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A dialog is looked at this long after it came up, before the keys: a user does not type into a window
// that is still being laid out.
constexpr int kSettleMs = 100;
// Keys given again while the dialog stays up, no more often than this.
constexpr int kAgainMs = 400;

} // namespace

DialogKeys::DialogKeys(std::string step, Keys keys, int dialogs, int limitMs)
    : step_(std::move(step)), keys_(std::move(keys)), dialogs_(dialogs), limitMs_(limitMs)
{
    sinceStart_.start();
    QObject::connect(&poll_, &QTimer::timeout, [this] { tick(); });
    poll_.start(20);
}

DialogKeys::~DialogKeys()
{
    poll_.stop();
    if (!failed_ && answered_ < dialogs_)
        ADD_FAILURE() << step_ << ": " << (up_ ? "the dialog did not close" : "no dialog came up") << " ("
                      << answered_ << " of " << dialogs_ << " answered)";
    if (dialog_ && dialog_->isVisible())
        dialog_->close();
}

DialogKeys::Keys DialogKeys::Press(int key)
{
    return [key](QWidget* dialog, int) {
        QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        QTest::keyClick(target, static_cast<Qt::Key>(key));
    };
}

DialogKeys::Keys DialogKeys::FileName(const QString& path)
{
    return [path](QWidget* dialog, int given) {
        ASSERT_TRUE(qobject_cast<QFileDialog*>(dialog)) << dialog->metaObject()->className();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        if (given == 0 || name->text() != path) {
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, path);
        }
        QTest::keyClick(name, Qt::Key_Return);
    };
}

void DialogKeys::fail(const char* what)
{
    failed_ = true;
    poll_.stop();
    ADD_FAILURE() << step_ << ": " << what << " within " << limitMs_ << " ms";
    // Closed, so that the code that asked goes on and the test ends.
    if (auto* d = qobject_cast<QDialog*>(dialog_.data()))
        d->done(QDialog::Rejected);
    else if (dialog_)
        dialog_->close();
}

void DialogKeys::tick()
{
    if (up_ && (!dialog_ || !dialog_->isVisible())) {
        up_ = false;
        dialog_ = nullptr;
        sinceStart_.restart();
        if (++answered_ == dialogs_)
            poll_.stop();
        return;
    }
    if (!up_) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            if (sinceStart_.elapsed() > limitMs_)
                fail("no dialog came up");
            return;
        }
        dialog_ = modal;
        up_ = true;
        given_ = 0;
        sinceUp_.start();
        return;
    }
    if (sinceUp_.elapsed() > limitMs_) {
        fail(given_ == 0 ? "the dialog never had the keys" : "the dialog did not close");
        return;
    }
    // The keys go to the dialog only once it is the active window; a popup of its own (a completer's
    // list) is closed first, as it would take them.
    if (sinceUp_.elapsed() < kSettleMs || !dialog_->isActiveWindow())
        return;
    if (given_ > 0 && sinceKeys_.elapsed() < kAgainMs)
        return;
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->hide();
    QPointer<QWidget> dialog = dialog_;
    sinceKeys_.start();
    keys_(dialog, given_++);
}

QStringList AnswerByKeys(const std::string& step, const std::vector<int>& keys, const std::function<void()>& action)
{
    QStringList texts;
    auto previous = Dialogs::SetBackend(nullptr);
    {
        QPointer<QWidget> current;
        DialogKeys answer(
            step,
            [&](QWidget* dialog, int given) {
                if (given == 0 || dialog != current) {
                    current = dialog;
                    const auto* box = qobject_cast<QMessageBox*>(dialog);
                    texts << (box ? box->text() : dialog->windowTitle());
                }
                const int key = keys[std::min(static_cast<size_t>(texts.size()) - 1, keys.size() - 1)];
                DialogKeys::Press(key)(dialog, given);
            },
            static_cast<int>(keys.size()));
        action();
        // Short of that, the answerer names what was not answered as it goes.
        static_cast<void>(QTest::qWaitFor([&] { return answer.over(); }, 20000));
    }
    Dialogs::SetBackend(std::move(previous));
    return texts;
}
