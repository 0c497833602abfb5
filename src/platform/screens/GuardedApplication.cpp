#include "platform/screens/GuardedApplication.h"

#include "platform/Database.h"
#include "platform/screens/DialogBoxes.h"
#include "platform/Dialogs.h"
#include "platform/screens/KeyboardDefaults.h"
#include "platform/startup/ErrorLog.h"
#include "platform/screens/TextBoxes.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Messages shown by the guard that are still open: an error raised while one is up (a paint event
// failing again and again) is only logged, so messages do not pile up.
int openMessages = 0;

void show(const QString& text, const QString& title, MsgIcon icon)
{
    if (openMessages > 0)
        return;
    ++openMessages;
    try {
        Dialogs::Message(text, MsgButtons::Ok, icon, title.isEmpty() ? Dialogs::AppTitle() : title);
    } catch (...) {
        WriteErrorLog(QStringLiteral("无法显示错误信息：%1").arg(text));
    }
    --openMessages;
}

QString describe(QObject* receiver, QEvent* event)
{
    return QStringLiteral("%1 (%2), event %3")
        .arg(receiver ? QString::fromLatin1(receiver->metaObject()->className()) : QStringLiteral("-"),
             receiver ? receiver->objectName() : QString())
        .arg(event ? int(event->type()) : -1);
}

} // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // With a screen, messages are the real dialog boxes.
    Dialogs::InstallDialogBoxes();
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    // Every text box is watched from its first showing on.
    if (event->type() == QEvent::Polish && receiver->isWidgetType())
        WatchTextBox(static_cast<QWidget*>(receiver));
    try {
        if (ApplyKeyboardDefaults(receiver, event))
            return true;
        if (event->type() == QEvent::KeyPress)
            return DeliverWithClicks(receiver, event, [&] { return QApplication::notify(receiver, event); });
        return QApplication::notify(receiver, event);
    } catch (const DbError& e) {
        // The message is ours (a sentence for the kind); the driver's line is logged with where it happened.
        if (e.kind() != DbError::Kind::ConnectionLost)
            WriteErrorLog(QStringLiteral("数据库错误 %1 %2: %3").arg(e.nativeCode(), describe(receiver, event), e.detail()));
        show(e.message(), e.title(), MsgIcon::Information);
    } catch (const AppError& e) {
        show(e.message(), e.title(), MsgIcon::Information);
    } catch (const std::exception& e) {
        WriteErrorLog(QStringLiteral("未处理的异常 %1: %2").arg(describe(receiver, event), QString::fromLocal8Bit(e.what())));
        show(kUnexpectedErrorMessage, QString(), MsgIcon::Critical);
    } catch (...) {
        WriteErrorLog(QStringLiteral("未处理的异常 %1").arg(describe(receiver, event)));
        show(kUnexpectedErrorMessage, QString(), MsgIcon::Critical);
    }
    return false;
}

bool InstallQtChineseTranslation()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}
