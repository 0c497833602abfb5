// Text checks, key filters and hexadecimal digits.
#include "shell/TextChecks.h"

#include "ShellTestData.h"
#include "support/DbFixture.h"

namespace {

// Runs the text helpers over tables of inputs and expected answers, one row per rule or edge case,
// and prints the input when a row fails. The checks and conversions are pure calls that need no
// fixture. The key filters can also show a message, so their test uses the UI fixture and looks at
// both the returned key and the recorded dialogs.
TEST(TextChecks, IdentityCardNumbers)
{
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"11010519491231002X", true},   // seventeen digits and X
        {"110105194912310021", true},
        {"11010519491231002x", true},
        {"1101051949123A0021", false},  // a letter among the first seventeen
        {"11010519491231002", false},   // seventeen characters
        {"110105491231002", true},      // fifteen digits
        {"11010549123100x", true},      // fourteen digits and x
        {"11010549123100Y", false},
        {"X10105491231002", false},
        {"", false},
        {"1101051949123100２X", false},  // a full-width digit is no digit
    };
    // The literals are decoded as UTF-8 so that the full-width digit arrives as one character; the
    // row then has the right length of eighteen and fails on that digit alone.
    for (const auto& c : cases)
        EXPECT_EQ(IsValidIdNumber(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST(TextChecks, DigitsAndBlanks)
{
    // An empty text passes both checks, so a caller that needs a value has to test for emptiness
    // itself.
    const struct {
        const char* text;
        bool allDigits;
        bool noSpace;
    } cases[] = {
        {"", true, true},
        {"0123456789", true, true},
        {"12 3", false, false},
        {" ", false, false},
        {"12\t3", false, true},   // only the blank counts as space
        {"12　3", false, true},   // full-width blank
        {"1.5", false, true},
        {"-1", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsAllDigits(QString::fromUtf8(c.text)), c.allDigits) << c.text;
        EXPECT_EQ(HasNoSpace(QString::fromUtf8(c.text)), c.noSpace) << c.text;
    }
}

TEST(TextChecks, HexadecimalDigits)
{
    // The result is two upper-case digits, padded with a zero: 10 gives "0A", and 171 is 10 * 16 +
    // 11, so "AB".
    const std::pair<int, const char*> bytes[] = {{0, "00"}, {10, "0A"}, {18, "12"}, {33, "21"}, {171, "AB"}, {255, "FF"}};
    for (const auto& [byte, hex] : bytes)
        EXPECT_EQ(ByteToHex(byte), QString::fromLatin1(hex)) << byte;
    EXPECT_EQ(NibbleToHex(9), QStringLiteral("9"));
    EXPECT_EQ(NibbleToHex(15), QStringLiteral("F"));
    // Values outside 0 to 15 give an empty string rather than a wrong digit.
    EXPECT_EQ(NibbleToHex(16), QString());
    EXPECT_EQ(NibbleToHex(-1), QString());
}

TEST(TextChecks, TrimBlanksRemovesOnlyBlanks)
{
    EXPECT_EQ(TrimBlanks(QStringLiteral("  人事 部  ")), QStringLiteral("人事 部"));
    // A tab is not a blank here: it stops the trimming at the left end and stays, while the blank
    // at the right end goes.
    EXPECT_EQ(TrimBlanks(QStringLiteral("\tA ")), QStringLiteral("\tA"));
    EXPECT_EQ(TrimBlanks(QStringLiteral("   ")), QString());
}

TEST(TextChecks, HiddenOrBrokenCharacters)
{
    const struct {
        // Held as QString because a NUL would end a C string early and a lone surrogate has no
        // valid UTF-8 form.
        QString text;
        bool control;
        bool hiddenOrBroken;
    } cases[] = {
        {QStringLiteral("张三 1001"), false, false},
        {QString(), false, false},
        {QStringLiteral("ａｂ　ｃ\u00A0d"), false, false},  // full-width letters and blanks show as such
        {QStringLiteral("𠀀𝒜"), false, false},                // surrogate pairs in their order
        {QStringLiteral("a\tb"), true, true},
        {QStringLiteral("a") + QChar(0), true, true},
        {QStringLiteral("a\u0085"), true, true},
        {QStringLiteral("a\u200Bb"), false, true},           // zero-width space
        {QStringLiteral("a\u200C\u200Db"), false, true},
        {QStringLiteral("\uFEFFab"), false, true},           // byte-order mark
        {QStringLiteral("ab\u202E"), false, true},           // right-to-left override
        {QStringLiteral("a\u00ADb"), false, true},           // soft hyphen
        {QStringLiteral("a\u2060"), false, true},            // word joiner
        {QStringLiteral("a") + QString::fromUcs4(U"\U000E0001"), false, true},  // a format character beyond U+FFFF
        {QStringLiteral("h\u034Fc"), false, true},            // combining grapheme joiner
        {QStringLiteral("hc\uFE0F"), false, true},            // variation selector
        {QStringLiteral("h") + QString::fromUcs4(U"\U000E0100") + QStringLiteral("c"), false, true},
        {QStringLiteral("\u3164hc"), false, true},            // Hangul filler
        {QStringLiteral("h\u115Fc"), false, true},            // Hangul choseong filler
        {QStringLiteral("hc\u2800"), false, true},            // braille blank
        {QStringLiteral("a") + QChar(0xD800), false, true},   // a high half alone
        {QChar(0xDC00) + QStringLiteral("a"), false, true},   // a low half alone
        {QString(QChar(0xDC00)) + QChar(0xD800), false, true},  // the halves swapped
        {QString(QChar(0xD800)) + QChar(0xD800) + QChar(0xDC00), false, true},
    };
    // The second check covers the first: each row with a control character expects true from both,
    // and the remaining bad rows pass the control check and fail only the wider one. In the last
    // row the second and third units form a valid pair, so it is the first high half, left without
    // a partner, that makes the text broken.
    for (const auto& c : cases) {
        EXPECT_EQ(HasControlCharacters(c.text), c.control) << c.text.toStdString();
        EXPECT_EQ(HasHiddenOrBrokenCharacters(c.text), c.hiddenOrBroken) << c.text.toStdString();
    }
}

// The filters report a refused key in a message box, which the fixture's dialogs() records for the
// test to read.
class KeyFilters : public UiTest {};

TEST_F(KeyFilters, AcceptRefuseAndSay)
{
    const QString onlyDigits = QStringLiteral("只能输入数字和小数点");
    const QString pointExists = QStringLiteral("小数点已经存在");
    const struct {
        bool unsignedFilter;
        int key;
        // The text already in the box before the key is applied; it decides whether a second
        // decimal point is refused.
        const char* boxText;
        // An accepted key comes back unchanged, and 0 means the key is swallowed.
        int result;
        QString message;
    } cases[] = {
        {false, '7', "12", '7', {}},
        {false, '.', "12", '.', {}},
        {false, '.', "1.2", 0, pointExists},
        {false, '-', "1-2", '-', {}},   // the minus sign anywhere, any number of times
        {false, 'a', "", 0, onlyDigits},
        {false, kKeyBackspace, "1.", kKeyBackspace, {}},
        {false, kKeyEnter, "", kKeyEnter, {}},
        {false, ',', "", 0, onlyDigits},
        {true, '-', "", 0, onlyDigits},
        {true, '.', "3.", 0, pointExists},
        {true, '5', "3.", '5', {}},
        {true, kKeyEnter, "3.", kKeyEnter, {}},
    };
    for (const auto& c : cases) {
        // Messages pile up across calls. Without this, the refused point in "1.2" would still be
        // listed when the next row, an accepted minus sign, expects silence.
        dialogs().clear();
        const QString text = QString::fromLatin1(c.boxText);
        // The two filters part on the minus sign: the signed one returns it even for "1-2", the
        // unsigned one gives 0 and the digits-only message. Both refuse a second point, as in
        // "3.".
        const int result = c.unsignedFilter ? FilterUnsignedNumericKey(c.key, text) : FilterNumericKey(c.key, text);
        EXPECT_EQ(result, c.result) << c.key << " in " << c.boxText;
        // An empty message in the row means the key must pass without any dialog.
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs().messages().isEmpty()) << c.key;
        } else {
            // Compares the whole list, so a refusal that reported itself twice would fail too.
            EXPECT_EQ(dialogs().messages(), QStringList{c.message}) << c.key;
            EXPECT_EQ(dialogs().lastTitle(), QStringLiteral("芸台"));
        }
    }
}

} // namespace
