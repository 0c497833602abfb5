#include "platform/screens/DialogBoxes.h"
#include "platform/Dialogs.h"
#include "platform/MessageBoxWidth.h"
#include "platform/Connections.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <exception>
#include <thread>

namespace {

class WidgetBackend : public DialogBackend {
public:
    MsgResult message(const MessageRequest& r) override;
    std::optional<QString> input(const InputRequest& r) override;
    QString chooseFile(const FileRequest& r) override;
};

QPointer<QWidget>& parentSlot()
{
    static QPointer<QWidget> parent;
    return parent;
}

// The window the last closed dialog handed the focus back to: a window system activates it only later, so
// a dialog that follows at once is still opened on it and hands the focus back to it in turn.
QPointer<QWidget>& handedBack()
{
    static QPointer<QWidget> window;
    return window;
}

QWidget* askingWindow()
{
    QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible())
        return active;
    if (handedBack() && handedBack()->isVisible())
        return handedBack();
    return active;
}

// The window the dialog comes from: the active one (a modeless dialog over the main window, say), so that
// closing the dialog hands the activation back to it; the main window when none is active or the active
// one is a progress dialog, which steps aside while the dialog is up.
QWidget* dialogParent()
{
    QWidget* active = askingWindow();
    if (active && active->isVisible() && !qobject_cast<QProgressDialog*>(active))
        return active;
    if (parentSlot())
        return parentSlot();
    return active;
}

} // namespace

Dialogs::FocusReturn::FocusReturn() : window_(askingWindow()), focus_(QApplication::focusWidget())
{
    if (!focus_ && window_)
        focus_ = window_->focusWidget();
}

Dialogs::FocusReturn::~FocusReturn()
{
    if (!window_ || !window_->isVisible())
        return;
    handedBack() = window_;
    window_->activateWindow();
    if (focus_ && focus_->window() == window_ && focus_->isVisible() && focus_->isEnabled())
        focus_->setFocus(Qt::OtherFocusReason);
}

namespace {

// A progress dialog up while a question is asked would cover the question and take its clicks: it
// steps aside until the question is answered, also one whose own showing falls due meanwhile.
class ProgressAside : public QObject {
public:
    ProgressAside()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QProgressDialog*>(w)) {
                progress->installEventFilter(this);
                stepAside(progress);
            }
    }
    ~ProgressAside() override
    {
        for (const QPointer<QWidget>& progress : aside_)
            if (progress)
                progress->show();
    }
    ProgressAside(const ProgressAside&) = delete;
    ProgressAside& operator=(const ProgressAside&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* progress = qobject_cast<QWidget*>(watched))
                QTimer::singleShot(0, this, [this, p = QPointer<QWidget>(progress)] {
                    if (p)
                        stepAside(p);
                });
        return QObject::eventFilter(watched, event);
    }

private:
    void stepAside(QWidget* progress)
    {
        if (!progress->isVisible())
            return;
        progress->hide();
        if (!aside_.contains(progress))
            aside_.push_back(progress);
    }
    QList<QPointer<QWidget>> aside_;
};

struct ButtonSpec {
    MsgResult result;
    const char16_t* text;
    QMessageBox::ButtonRole role;
};

std::vector<ButtonSpec> buttonsOf(MsgButtons b)
{
    using R = MsgResult;
    switch (b) {
    case MsgButtons::Ok:
        return {{R::Ok, u"确定", QMessageBox::AcceptRole}};
    case MsgButtons::OkCancel:
        return {{R::Ok, u"确定", QMessageBox::AcceptRole}, {R::Cancel, u"取消", QMessageBox::RejectRole}};
    case MsgButtons::YesNo:
        return {{R::Yes, u"是", QMessageBox::YesRole}, {R::No, u"否", QMessageBox::NoRole}};
    case MsgButtons::YesNoCancel:
        return {{R::Yes, u"是", QMessageBox::YesRole},
                {R::No, u"否", QMessageBox::NoRole},
                {R::Cancel, u"取消", QMessageBox::RejectRole}};
    case MsgButtons::RetryCancel:
        return {{R::Retry, u"重试", QMessageBox::AcceptRole}, {R::Cancel, u"取消", QMessageBox::RejectRole}};
    case MsgButtons::AbortRetryIgnore:
        return {{R::Abort, u"中止", QMessageBox::RejectRole},
                {R::Retry, u"重试", QMessageBox::AcceptRole},
                {R::Ignore, u"忽略", QMessageBox::AcceptRole}};
    }
    return {};
}

MsgResult WidgetBackend::message(const MessageRequest& r)
{
    QMessageBox box(dialogParent());
    box.setWindowTitle(r.title.isEmpty() ? Dialogs::AppTitle() : r.title);
    box.setText(r.text);
    switch (r.icon) {
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    }
    Dialogs::WidenForTitle(box);
    Dialogs::KeepOnScreen(box);
    const auto specs = buttonsOf(r.buttons);
    std::vector<QPushButton*> buttons;
    for (const auto& s : specs)
        buttons.push_back(box.addButton(QString::fromUtf16(s.text), s.role));
    const size_t def = static_cast<size_t>(std::max(0, r.defaultButton));
    if (def < buttons.size())
        box.setDefaultButton(buttons[def]);
    const Dialogs::FocusReturn focusBack;
    const ProgressAside aside;
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return specs[i].result;
    // Closed by Escape or the title bar: the cancelling answer where there is one.
    for (const auto& s : specs)
        if (s.result == MsgResult::Cancel || s.result == MsgResult::No)
            return s.result;
    return specs.front().result;
}

std::optional<QString> WidgetBackend::input(const InputRequest& r)
{
    bool ok = false;
    const Dialogs::FocusReturn focusBack;
    const ProgressAside aside;
    const QString text = QInputDialog::getText(dialogParent(), r.title, r.prompt, QLineEdit::Normal, r.defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

// The suffix of a filter's single pattern ("Excel 工作簿 (*.xlsx)" gives "xlsx"); empty for "*" or several.
QString filterSuffix(const QString& filter)
{
    const qsizetype open = filter.lastIndexOf(u'(');
    const qsizetype close = filter.lastIndexOf(u')');
    if (open < 0 || close <= open)
        return {};
    const QString pattern = filter.mid(open + 1, close - open - 1).trimmed();
    if (!pattern.startsWith(QStringLiteral("*.")) || pattern.contains(u' ') || pattern.indexOf(u'*', 1) >= 0)
        return {};
    return pattern.mid(2);
}

// A save dialog that adds the chosen type's suffix to a name typed without one.
QString saveFileName(const FileRequest& r)
{
    QFileDialog dialog(dialogParent(), r.title, r.initialPath, r.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const auto takeSuffix = [&dialog](const QString& filter) { dialog.setDefaultSuffix(filterSuffix(filter)); };
    takeSuffix(dialog.selectedNameFilter());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, takeSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString WidgetBackend::chooseFile(const FileRequest& r)
{
    const Dialogs::FocusReturn focusBack;
    const ProgressAside aside;
    switch (r.kind) {
    case FileChoice::Open:
        return QFileDialog::getOpenFileName(dialogParent(), r.title, r.initialPath, r.filter);
    case FileChoice::Save:
        return saveFileName(r);
    case FileChoice::Folder:
        return QFileDialog::getExistingDirectory(dialogParent(), r.title, r.initialPath);
    }
    return {};
}

} // namespace

namespace Dialogs {

int TitleBarWidth(const QString& title)
{
    // Window managers draw titles in a bolder, larger face than the dialog's text; the bar also holds the
    // window's icon and its buttons, about ten wide characters together.
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + 10 * metrics.horizontalAdvance(QChar(0x56FD));
}

void WidenForTitle(QMessageBox& box)
{
    // A message box is as narrow as its text: a short text leaves a title bar too narrow for the title.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(TitleBarWidth(box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}
void KeepOnScreen(QMessageBox& box)
{
    // A text taller than half the screen scrolls inside the box, so that the box and its buttons stay on it.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QWidget* over = dialogParent();
    const QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
    if (!grid || !label || !screen)
        return;
    const QRect room = screen->availableGeometry();
    const int width = std::min(room.width() * 2 / 3, 40 * QFontMetrics(label->font()).horizontalAdvance(u'国'));
    label->setWordWrap(true);
    if (label->heightForWidth(width) <= room.height() / 2)
        return;
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    delete grid->replaceWidget(label, area);
    area->setWidget(label);
    area->setFixedSize(width + area->verticalScrollBar()->sizeHint().width(), room.height() / 2);
}

void RunUpgradeWithProgress(const std::function<void(const StepProgressFn& progress)>& upgrade)
{
    // The upgrade runs in a thread of its own, on its own connection; this one keeps the dialog drawn,
    // shown once the upgrade has taken 2 s, naming the step under way.
    QProgressDialog dialog(QStringLiteral("正在升级数据库……"), QString(), 0, 0, dialogParent());
    dialog.setWindowTitle(QStringLiteral("数据库升级"));
    dialog.setCancelButton(nullptr);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(2000);
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            upgrade([&dialog](const QString& step, int number, int count) {
                QMetaObject::invokeMethod(
                    &dialog,
                    [&dialog, step, number, count] {
                        dialog.setMaximum(count);
                        dialog.setValue(number - 1);
                        dialog.setLabelText(QStringLiteral("正在升级数据库：第 %1 步，共 %2 步\n%3").arg(number).arg(count).arg(step));
                    },
                    Qt::QueuedConnection);
            });
        } catch (...) {
            failure = std::current_exception();
        }
        // Posted after every step's news, so that the loop ends with the dialog up to date.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

void InstallDialogBoxes()
{
    SetProgramBackend([] { return std::make_unique<WidgetBackend>(); });
    SetUpgradeRunner(RunUpgradeWithProgress);
}

void SetParentWidget(QWidget* parent)
{
    parentSlot() = parent;
}

} // namespace Dialogs
