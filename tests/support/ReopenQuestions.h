// A screen that shows a record again over typed input asks first: nothing typed, nothing asked; 否 keeps
// the typing; 是 shows the record again.
#pragma once

#include "platform/Dialogs.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

struct ReopenCase {
    const char* what;
    std::function<void()> open;      // shows the record
    std::function<void()> type;      // types over it
    std::function<void()> again;     // shows it (or another) again
    std::function<QString()> typed;  // what the screen shows of the typing
    QString question;
};

inline void CheckReopenQuestions(DialogRecorder& dialogs, const std::vector<ReopenCase>& cases)
{
    for (const ReopenCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        dialogs.clear();
        c.again();
        EXPECT_TRUE(dialogs.messages().isEmpty()) << "nothing typed: " << dialogs.lastMessage().toStdString();
        c.open();
        c.type();
        const QString typed = c.typed();
        dialogs.clear();
        dialogs.answer(MsgResult::No);
        c.again();
        EXPECT_EQ(dialogs.messages(), QStringList{c.question});
        EXPECT_EQ(c.typed(), typed);
        dialogs.clear();
        dialogs.answer(MsgResult::Yes);
        c.again();
        EXPECT_EQ(dialogs.messages().value(0), c.question);
        EXPECT_NE(c.typed(), typed);
    }
}
