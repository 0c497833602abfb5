// The real message boxes, run by their own event loop and answered by a click, as a user meets them.
#include "platform/DialogBoxes.h"
#include "platform/Dialogs.h"
#include "platform/MessageBoxWidth.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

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

} // namespace
