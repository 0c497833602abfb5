// The real message boxes, run by their own event loop and answered by a click, as a user meets them.
#include "platform/screens/DialogBoxes.h"
#include "platform/Dialogs.h"
#include "platform/MessageBoxWidth.h"
#include "support/DialogKeys.h"
#include "support/DbFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>


namespace {

// What the user saw while the question was up.
struct SeenWhileAsked {
    bool asked = false;
    bool progressShown = true;
    bool questionIsTheModalWindow = false;
    bool buttonOnTop = false;
    bool answeredByClick = false;
};

// Waits for the question's box, looks at the screen a moment later (a progress dialog's own showing
// may fall due meanwhile), then clicks the button captioned `answer`, even on a box left behind.
void AnswerWhenAsked(const QProgressDialog& progress, const QString& answer, SeenWhileAsked& seen)
{
    auto* poll = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, &progress, answer, &seen] {
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                box = b;
        if (!box || clock->elapsed() < 400)
            return;
        poll->stop();
        poll->deleteLater();
        delete clock;
        seen.asked = true;
        seen.progressShown = progress.isVisible();
        seen.questionIsTheModalWindow = QApplication::activeModalWidget() == box;
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() != answer)
                continue;
            const QPoint centre = b->mapToGlobal(b->rect().center());
            seen.buttonOnTop = QApplication::widgetAt(centre) == b;
            QTest::mouseClick(b, Qt::LeftButton);
            seen.answeredByClick = !box->isVisible();
            if (!seen.answeredByClick)
                b->click();  // the click did not reach it: answered anyway, so that the test goes on
        }
    });
    poll->start(20);
}

TEST(RealDialogs, AQuestionAskedOverAProgressDialogIsInFrontAndAnsweredByMouse)
{
    auto previous = Dialogs::SetBackend(nullptr);
    QWidget main;
    main.resize(800, 600);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    Dialogs::SetParentWidget(&main);

    // The progress is up before the question, or its showing falls due while the question is up.
    for (const bool shownFirst : {true, false}) {
        QProgressDialog progress(QStringLiteral("正在计算……"), QStringLiteral("取消"), 0, 100, &main);
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(shownFirst ? 0 : 100);
        progress.setValue(0);
        if (shownFirst) {
            progress.show();
            QApplication::processEvents();
        }
        SeenWhileAsked seen;
        AnswerWhenAsked(progress, QStringLiteral("否"), seen);
        const MsgResult answer = Dialogs::Message(QStringLiteral("是否要保留原修改的数据？"), MsgButtons::YesNo, MsgIcon::Question);
        ASSERT_TRUE(seen.asked) << shownFirst;
        EXPECT_EQ(answer, MsgResult::No) << shownFirst;
        EXPECT_FALSE(seen.progressShown) << shownFirst;
        EXPECT_TRUE(seen.questionIsTheModalWindow) << shownFirst;
        EXPECT_TRUE(seen.buttonOnTop) << shownFirst;
        EXPECT_TRUE(seen.answeredByClick) << shownFirst;
        EXPECT_TRUE(progress.isVisible()) << "the progress comes back once answered " << shownFirst;
        EXPECT_FALSE(progress.wasCanceled());
    }
    Dialogs::SetParentWidget(nullptr);
    Dialogs::SetBackend(std::move(previous));
}

// A message or a file choice asked from a modeless dialog over the main window gives the focus back to
// that dialog and the control it came from once it closes, never to the main window beneath; a name
// typed without the type's suffix gets it.
TEST(RealDialogs, TheFocusGoesBackToTheWindowAndControlThatAsked)
{
    auto previous = Dialogs::SetBackend(nullptr);
    QTemporaryDir dir;
    QWidget main;
    main.resize(800, 600);
    auto* beneath = new QPushButton(QStringLiteral("支付确定"), &main);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    Dialogs::SetParentWidget(&main);
    QDialog modeless(&main);
    auto* box = new QLineEdit(&modeless);
    auto* asker = new QPushButton(QStringLiteral("..."), &modeless);
    auto* row = new QHBoxLayout(&modeless);
    row->addWidget(box);
    row->addWidget(asker);
    modeless.show();
    modeless.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &modeless; }));

    struct Case {
        const char* what;
        DialogKeys::Keys keys;
        int dialogs;
        std::function<void()> ask;
    };
    QString saved;
    const std::vector<Case> cases = {
        {"message answered by Enter", DialogKeys::Press(Qt::Key_Return), 1,
         [] { Dialogs::Message(QStringLiteral("请输入标题内容")); }},
        {"question closed by Esc", DialogKeys::Press(Qt::Key_Escape), 1,
         [] { Dialogs::Message(QStringLiteral("是否保存？"), MsgButtons::YesNo, MsgIcon::Question); }},
        {"save dialog cancelled", DialogKeys::Press(Qt::Key_Escape), 1, [] { Dialogs::SaveFile(QStringLiteral("保存")); }},
        // The second is opened before the window system gives the first one's focus back.
        {"a message straight after another", DialogKeys::Press(Qt::Key_Return), 2,
         [] {
             Dialogs::Message(QStringLiteral("保存成功！"));
             Dialogs::Message(QStringLiteral("已提交"));
         }},
        {"save dialog given a bare name", DialogKeys::FileName(dir.filePath(QStringLiteral("book"))), 1,
         [&saved] { saved = Dialogs::SaveFile(QStringLiteral("保存"), QStringLiteral("Excel 工作簿 (*.xlsx);;所有文件 (*)")); }},
    };
    for (const Case& c : cases) {
        asker->setFocus();
        {
            DialogKeys answer(c.what, c.keys, c.dialogs);
            c.ask();
            EXPECT_TRUE(QTest::qWaitFor([&] { return answer.over(); }, 5000)) << c.what;
        }
        QApplication::processEvents();

        EXPECT_EQ(QApplication::activeWindow(), &modeless) << c.what;
        EXPECT_EQ(QApplication::focusWidget(), asker) << c.what;
        EXPECT_FALSE(beneath->hasFocus()) << c.what;
    }
    EXPECT_EQ(saved, dir.filePath(QStringLiteral("book.xlsx")));
    Dialogs::SetParentWidget(nullptr);
    Dialogs::SetBackend(std::move(previous));
}

// Keys that never close the dialog, or a dialog that never comes up, end the wait at the limit with a
// failure naming the step; the dialog is closed and the code that asked goes on.
TEST(RealDialogs, KeysThatDoNotAnswerFailNamingTheStepInsteadOfWaiting)
{
    auto previous = Dialogs::SetBackend(nullptr);
    struct Case {
        const char* step;
        bool asked;
        const char* what;
    };
    for (const Case& c : {Case{"a question given keys it ignores", true, "the dialog did not close"},
                          Case{"a question never asked", false, "no dialog came up"}}) {
        ::testing::TestPartResultArray failures;
        QElapsedTimer clock;
        clock.start();
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            DialogKeys answer(c.step, [](QWidget*, int) {}, 1, 500);
            if (c.asked)
                Dialogs::Message(QStringLiteral("是否保存？"), MsgButtons::YesNo, MsgIcon::Question);
            else
                QTest::qWait(800);
        }
        EXPECT_LT(clock.elapsed(), 10000) << c.step;
        ASSERT_EQ(failures.size(), 1) << c.step;
        EXPECT_THAT(failures.GetTestPartResult(0).message(), ::testing::HasSubstr(std::string(c.step) + ": " + c.what));
    }
    Dialogs::SetBackend(std::move(previous));
}

// A short message under a title: the box is wide enough for a title bar that shows the title whole.
TEST(RealDialogs, AMessageBoxIsWideEnoughForItsTitle)
{
    auto previous = Dialogs::SetBackend(nullptr);
    const QString titles[] = {QStringLiteral("提示"), Dialogs::AppTitle(), QStringLiteral("奖金及补贴单审批"),
                              QStringLiteral("员工离职审批路径设置提示")};
    for (const QString& title : titles) {
        int width = 0;
        QString shownTitle;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible())
                    continue;
                width = box->width();
                shownTitle = box->windowTitle();
                box->buttons().front()->click();
            }
        });
        Dialogs::Message(QStringLiteral("好"), MsgButtons::Ok, MsgIcon::Information, title);
        EXPECT_EQ(shownTitle, title);
        EXPECT_GE(width, Dialogs::TitleBarWidth(title)) << title.toStdString();
    }
    // The room is the title's and a bar's icon and buttons: a longer title needs more.
    EXPECT_GT(Dialogs::TitleBarWidth(QStringLiteral("提示提示")), Dialogs::TitleBarWidth(QStringLiteral("提示")));
    EXPECT_GE(Dialogs::TitleBarWidth(QStringLiteral("提")), 8 * QFontMetrics(QApplication::font()).horizontalAdvance(u'国'));
    Dialogs::SetBackend(std::move(previous));
}

// A report far taller than the screen: the box stays within the screen, its text scrolls to the last line,
// and its button is on the screen to be clicked.
TEST(RealDialogs, AMessageBoxTallerThanTheScreenStaysOnItWithItsButton)
{
    auto previous = Dialogs::SetBackend(nullptr);
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("第%1行：").arg(i) + QString(120, u'长');
    const QString text = lines.join(u'\n');
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QRect shown, button;
    bool scrolls = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            shown = box->frameGeometry();
            QAbstractButton* ok = box->buttons().front();
            button = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
            auto* area = box->findChild<QScrollArea*>();
            scrolls = area && area->verticalScrollBar()->maximum() > 0;
            ok->click();
        }
    });
    Dialogs::Message(text, MsgButtons::Ok, MsgIcon::Information, QStringLiteral("数据库升级"));
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_LE(shown.height(), room.height());
    EXPECT_LE(shown.width(), room.width());
    EXPECT_TRUE(room.contains(button)) << button.y() << " " << room.height();
    EXPECT_TRUE(scrolls);
    // A short one is left as it was.
    bool plain = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                plain = box->findChild<QScrollArea*>() == nullptr;
                box->buttons().front()->click();
            }
    });
    Dialogs::Message(QStringLiteral("好"), MsgButtons::Ok, MsgIcon::Information);
    EXPECT_TRUE(plain);
    Dialogs::SetBackend(std::move(previous));
}

// An upgrade that takes longer than 2 s shows a progress dialog naming its step, from 2 s on and not before;
// the dialog goes with the upgrade, and what the upgrade throws reaches the caller. A quick one shows none.
TEST(RealDialogs, ALongUpgradeShowsItsStepAfterTwoSeconds)
{
    const QString step = QStringLiteral("attendance/008-place-stored-lines.sql");
    std::atomic<bool> seen{false};
    qint64 seenAfter = -1;
    QString label;
    QElapsedTimer clock;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible() && d->labelText().contains(step) && !seen) {
                seenAfter = clock.elapsed();
                label = d->labelText();
                seen = true;
            }
    });
    poll->start(20);
    clock.start();
    Dialogs::RunUpgradeWithProgress([&](const StepProgressFn& progress) {
        progress(QStringLiteral("organisation/001-revisions.sql"), 1, 3);
        progress(step, 2, 3);
        // The step lasts until the dialog has been seen naming it (a minute at most).
        for (int i = 0; i < 3000 && !seen; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    delete poll;
    ASSERT_TRUE(seen);
    // Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(seenAfter, 1900);
    EXPECT_TRUE(label.contains(QStringLiteral("第 2 步，共 3 步"))) << label.toStdString();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QProgressDialog*>(w) && w->isVisible());

    bool shown = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            shown = shown || (qobject_cast<QProgressDialog*>(w) && w->isVisible());
    });
    const QString failure = messageOf([&] {
        Dialogs::RunUpgradeWithProgress([&](const StepProgressFn& progress) {
            progress(step, 1, 1);
            throw AppError(QStringLiteral("升级失败"));
        });
    });
    EXPECT_EQ(failure, QStringLiteral("升级失败"));
    EXPECT_FALSE(shown);
}

} // namespace
