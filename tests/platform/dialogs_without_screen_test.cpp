// Messages from logic in a process without a screen: the Dialogs facade needs no widget, and until the real
// dialog boxes are installed nobody is there to answer, so every question takes its cancelling answer.
#include "platform/Dialogs.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(DialogsWithoutScreen, TheProgramsOwnBackendAnswersEveryQuestionWithItsCancellingChoice)
{
    ASSERT_EQ(QCoreApplication::instance()->inherits("QGuiApplication"), false);
    Dialogs::SetBackend(nullptr);  // the program's own backend, as a logic test program has it
    struct Case {
        MsgButtons buttons;
        MsgResult answer;
    };
    const Case cases[] = {{MsgButtons::Ok, MsgResult::Ok},
                          {MsgButtons::OkCancel, MsgResult::Cancel},
                          {MsgButtons::YesNo, MsgResult::No},
                          {MsgButtons::YesNoCancel, MsgResult::Cancel},
                          {MsgButtons::RetryCancel, MsgResult::Cancel},
                          {MsgButtons::AbortRetryIgnore, MsgResult::Abort}};
    for (const Case& c : cases)
        EXPECT_EQ(Dialogs::Message(QStringLiteral("继续吗？"), c.buttons), c.answer) << int(c.buttons);
    EXPECT_FALSE(Dialogs::Ask(QStringLiteral("删除吗？")));
    EXPECT_EQ(Dialogs::Input(QStringLiteral("姓名")), std::nullopt);
    EXPECT_EQ(Dialogs::OpenFile(QStringLiteral("打开")), QString());
    EXPECT_EQ(Dialogs::SaveFile(QStringLiteral("保存")), QString());
    EXPECT_EQ(Dialogs::ChooseFolder(QStringLiteral("文件夹")), QString());
}

TEST(DialogsWithoutScreen, ARecorderReplacesTheProgramsBackendAndNullptrPutsItBack)
{
    auto recorder = std::make_unique<DialogRecorder>();
    DialogRecorder* shown = recorder.get();
    Dialogs::SetBackend(std::move(recorder));
    EXPECT_TRUE(Dialogs::Ask(QStringLiteral("删除吗？")));
    EXPECT_EQ(shown->lastMessage(), QStringLiteral("删除吗？"));
    Dialogs::SetBackend(nullptr);
    EXPECT_FALSE(Dialogs::Ask(QStringLiteral("删除吗？")));
}

} // namespace
