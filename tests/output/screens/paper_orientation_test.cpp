// The paper orientation dialog, with a stand-in for the payout screen's print button.
#include "support/DbFixture.h"

#include "output/screens/PaperOrientation.h"
#include "platform/screens/Printer.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

// A printer that cannot print sideways.
class PortraitOnlyPrinter : public Printer {
public:
    using Printer::Printer;
    // Landscape is refused before the base class is called, so the printer keeps its orientation;
    // portrait still goes through the normal path.
    bool setOrientation(int orientation) override
    {
        return orientation == vbPRORPortrait && Printer::setOrientation(orientation);
    }
};

// The dialog reports back through the Tag property of the button that opened it: 1 for confirmed,
// 0 for cancelled or closed. Tag starts as a question mark, so a test can also tell that no answer
// was given yet.
class PaperOrientationTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        caller_.setObjectName(QStringLiteral("Command2"));
        caller_.setProperty("Tag", QStringLiteral("?"));
    }

    QString answer() const { return caller_.property("Tag").toString(); }

    QTemporaryDir dir_;
    QPushButton caller_;
};

TEST_F(PaperOrientationTest, ShowsThePrinterAndItsOrientation)
{
    Printer printer(dir_.filePath(QStringLiteral("a.pdf")));
    // A new dialog is built for each orientation, after the printer has been set, so the checked
    // option has to come from the printer.
    for (const int orientation : {Printer::vbPRORPortrait, Printer::vbPRORLandscape}) {
        ASSERT_TRUE(printer.setOrientation(orientation));
        frm纸张方向设置 dialog(&caller_, printer);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("纸张方向设置"));
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("当前打印机是：\nPDF 文件"));
        EXPECT_EQ(dialog.findChild<QRadioButton*>(QStringLiteral("Option1(0)"))->isChecked(), orientation == Printer::vbPRORPortrait);
        EXPECT_EQ(dialog.findChild<QRadioButton*>(QStringLiteral("Option1(1)"))->isChecked(), orientation == Printer::vbPRORLandscape);
    }
}

TEST_F(PaperOrientationTest, ConfirmingSetsThePrinterAndAnswersOne)
{
    Printer printer(dir_.filePath(QStringLiteral("a.pdf")));
    // Measured while the printer is still in its initial portrait state; the page must be wider
    // once landscape is confirmed.
    const double portraitWidth = printer.ScaleWidth();
    frm纸张方向设置 dialog(&caller_, printer);
    dialog.show();
    dialog.Option1(1)->setChecked(true);
    dialog.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    EXPECT_EQ(answer(), QStringLiteral("1"));
    EXPECT_EQ(printer.Orientation(), Printer::vbPRORLandscape);
    EXPECT_GT(printer.ScaleWidth(), portraitWidth);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(PaperOrientationTest, CancellingAnswersZeroAndKeepsTheOrientation)
{
    Printer printer(dir_.filePath(QStringLiteral("a.pdf")));
    frm纸张方向设置 dialog(&caller_, printer);
    dialog.show();
    // Choosing an option alone leaves the printer untouched; only OK applies it, so cancelling has
    // nothing to undo.
    dialog.Option1(1)->setChecked(true);
    dialog.findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
    EXPECT_EQ(answer(), QStringLiteral("0"));
    EXPECT_EQ(printer.Orientation(), Printer::vbPRORPortrait);

    // Cancel already left a 0, so the mark is put back to make sure the next 0 comes from closing
    // the window.
    caller_.setProperty("Tag", QStringLiteral("?"));
    dialog.show();
    dialog.close();
    EXPECT_EQ(answer(), QStringLiteral("0")) << "closing the window is no go-ahead";
}

// When the printer refuses, the user gets a message with just an OK button, Tag stays unanswered
// and the dialog remains open for another choice.
TEST_F(PaperOrientationTest, ARefusedOrientationKeepsTheDialogOpen)
{
    PortraitOnlyPrinter printer(dir_.filePath(QStringLiteral("a.pdf")));
    frm纸张方向设置 dialog(&caller_, printer);
    dialog.show();
    dialog.Option1(1)->setChecked(true);
    dialog.OKButton()->click();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("不能把打印机纸张设置成横向")});
    EXPECT_EQ(dialogs().shown().front().buttons, MsgButtons::Ok);
    EXPECT_EQ(answer(), QStringLiteral("?"));
    EXPECT_TRUE(dialog.isVisible());

    // The same dialog can still be confirmed after the refusal, once an orientation the printer
    // accepts is chosen.
    dialog.Option1(0)->setChecked(true);
    dialog.OKButton()->click();
    EXPECT_EQ(answer(), QStringLiteral("1"));
}

} // namespace
