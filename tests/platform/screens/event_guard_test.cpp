// An error escaping an event handler is shown (or logged) and the program goes on handling events.
#include "support/DbFixture.h"

#include "platform/Database.h"
#include "platform/startup/ErrorLog.h"
#include "platform/screens/GuardedApplication.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <stdexcept>

namespace {

// These tests throw from a widget's handler for a private event type and then compare what the
// dialog recorder and the log file hold. Events go through QCoreApplication, posted or sent, so a
// throw travels up through the application's own delivery and not through the test. The fixture
// points HR_DATA_DIR at a temporary directory, so the log read back belongs to the running test
// alone.
const QEvent::Type kWork = static_cast<QEvent::Type>(QEvent::User + 52);

// A widget whose handler for kWork runs the given work (which may throw).
class Worker : public QWidget {
public:
    std::function<void()> work;
    int handled = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != kWork)
            return QWidget::event(e);
        // Counted before the work runs, so a handler that throws still counts; the tests and the
        // reentrant dialog rely on this.
        ++handled;
        // Calling an empty std::function would itself throw, so a null work makes a plain,
        // successful event.
        if (work)
            work();
        return true;
    }
};

class EventGuardTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        oldDataDir_ = qgetenv("HR_DATA_DIR");
        qputenv("HR_DATA_DIR", dir_.path().toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("HR_DATA_DIR", oldDataDir_);
        UiTest::TearDown();
    }
    QString log() const
    {
        QFile f(dir_.path() + QStringLiteral("/yuntai.log"));
        // A log that does not exist reads as empty, so cases that log nothing need no file.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QTemporaryDir dir_;
    QByteArray oldDataDir_;
};

TEST_F(EventGuardTest, AnEscapingErrorIsShownOrLoggedAndTheProgramGoesOn)
{
    struct Case {
        const char* name;
        std::function<void()> work;
        QString message;
        QString title;
        QString logged;  // empty: nothing is logged
    };
    // A refusal or lost connection shows its own message and logs nothing, while driver text and
    // unexpected errors show a general message and leave the detail to the log.
    const Case cases[] = {
        {"refusal", [] { throw AppError(QStringLiteral("服务器日期无法读取。"), QStringLiteral("yuntai")); },
         QStringLiteral("服务器日期无法读取。"), QStringLiteral("yuntai"), QString()},
        {"lost connection", [] { throw DbError(kConnectionLostMessage, QStringLiteral("08006"), DbError::Kind::ConnectionLost); },
         kConnectionLostMessage, Dialogs::AppTitle(), QString()},
        {"server failure",
         [] { throw DbError::FromDriver(QStringLiteral("relation \"x\" does not exist"), QStringLiteral("42P01"), DbError::Kind::Other); },
         QStringLiteral("数据库操作失败，本次操作未完成。详细信息已记入日志文件。"), Dialogs::AppTitle(),
         QStringLiteral("relation \"x\" does not exist")},
        {"unexpected", [] { throw std::runtime_error("vector::at out of range"); }, kUnexpectedErrorMessage,
         Dialogs::AppTitle(), QStringLiteral("vector::at out of range")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().clear();
        // Without this, text logged by an earlier case could satisfy or break the checks of this
        // one.
        QFile::remove(ErrorLogFile());
        Worker w;
        w.work = c.work;
        // The event queue takes ownership of a posted event, so it must be on the heap.
        QCoreApplication::postEvent(&w, new QEvent(kWork));
        QCoreApplication::sendPostedEvents(&w, kWork);
        EXPECT_EQ(w.handled, 1);
        EXPECT_EQ(dialogs().messages(), QStringList{c.message});
        EXPECT_EQ(dialogs().lastTitle(), c.title);
        if (c.logged.isEmpty()) {
            // Looks only for the receiver's class name, so unrelated log lines do not fail the
            // case.
            EXPECT_FALSE(log().contains(u"Worker")) << log().toStdString();
        } else {
            EXPECT_TRUE(log().contains(c.logged)) << log().toStdString();
        }
        // The next event is handled as usual.
        w.work = nullptr;
        QCoreApplication::postEvent(&w, new QEvent(kWork));
        QCoreApplication::sendPostedEvents(&w, kWork);
        EXPECT_EQ(w.handled, 2);
        EXPECT_EQ(dialogs().messages().size(), 1);
    }
}

TEST_F(EventGuardTest, AnErrorWhileTheGuardsMessageIsOpenIsOnlyLogged)
{
    // The message's own event loop delivers a failing event again.
    class Reentrant : public DialogRecorder {
    public:
        Worker* worker = nullptr;
        MsgResult message(const MessageRequest& r) override
        {
            // The first failure opens the message with handled at 1, so the event is sent again
            // and handled becomes 2. Were that failure to open a message too, a third event would
            // follow, and the limit would then end the recursion.
            if (worker && worker->handled < 3) {
                QEvent again(kWork);
                QCoreApplication::sendEvent(worker, &again);
            }
            return DialogRecorder::message(r);
        }
    };
    auto backend = std::make_unique<Reentrant>();
    // Taken before the move, and usable only while the backend stays installed.
    Reentrant* shown = backend.get();
    auto previous = Dialogs::SetBackend(std::move(backend));
    Worker w;
    shown->worker = &w;
    w.work = [] { throw std::runtime_error("paint failed"); };
    QEvent e(kWork);
    QCoreApplication::sendEvent(&w, &e);
    EXPECT_EQ(w.handled, 2);
    EXPECT_EQ(shown->messages(), QStringList{kUnexpectedErrorMessage});
    EXPECT_EQ(log().count(QStringLiteral("paint failed")), 2);
    Dialogs::SetBackend(std::move(previous));
}

} // namespace
