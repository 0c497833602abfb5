// Qt's own texts follow the program's language: standard buttons and calendars are Chinese.
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A button's text without its shortcut mark, e.g. "取消(&C)" reads "取消".
QString plain(const QString& text)
{
    QString t = text;
    // A mark in brackets goes whole, letter included; elsewhere only the ampersand goes, so "&OK"
    // reads "OK".
    t.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
    return t;
}

TEST(ChineseQtTexts, StandardButtonsReadChinese)
{
    // Every button in the list below must be asked for here: button() returns null for one the box
    // lacks, and the loop dereferences it.
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No |
                         QDialogButtonBox::Close | QDialogButtonBox::Save | QDialogButtonBox::Apply);
    const std::pair<QDialogButtonBox::StandardButton, const char*> expected[] = {
        {QDialogButtonBox::Ok, "确定"}, {QDialogButtonBox::Cancel, "取消"}, {QDialogButtonBox::Yes, "是"},
        {QDialogButtonBox::No, "否"},   {QDialogButtonBox::Close, "关闭"},  {QDialogButtonBox::Save, "保存"},
        {QDialogButtonBox::Apply, "应用"}};
    for (const auto& [button, text] : expected)
        EXPECT_EQ(plain(box.button(button)->text()), QString::fromUtf8(text)) << text;

    QMessageBox message;
    // Setting the buttons creates them with their texts, so the message is never opened and no key
    // is needed to close it.
    message.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(plain(message.button(QMessageBox::Ok)->text()), QStringLiteral("确定"));
    EXPECT_EQ(plain(message.button(QMessageBox::Cancel)->text()), QStringLiteral("取消"));
}

TEST(ChineseQtTexts, CalendarsNameMonthsAndDaysInChinese)
{
    // QLocale() is the default locale, and Qt counts days from Monday as 1.
    EXPECT_EQ(QLocale().monthName(12), QStringLiteral("十二月"));
    EXPECT_EQ(QLocale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
    QCalendarWidget calendar;
    // A calendar without a parent or a locale of its own takes the default locale when it is made.
    EXPECT_EQ(calendar.locale().monthName(12), QStringLiteral("十二月"));
    QDateEdit edit(QDate(2026, 12, 15));
    // A date shown in digits passes too; only an English month name fails.
    EXPECT_FALSE(edit.text().contains(QStringLiteral("Dec"))) << edit.text().toStdString();
}

} // namespace
