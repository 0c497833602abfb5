// Form helpers: focus colours, centring, the flat style, key-press filters, default instances.
#include "ShellTestData.h"

#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/MovementLog.h"
#include "shell/TextChecks.h"
#include "shell/screens/WidgetFactory.h"

#include "platform/screens/Colors.h"
#include "support/DbFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

class FormHelpersTest : public UiTest {
protected:
    void TearDown() override
    {
        // The areas the tests register are locals of the test bodies and already destroyed here,
        // so the registration must not outlive the test.
        SetMainWindowArea(nullptr);
        UiTest::TearDown();
    }
    // Reads the Base role, the colour painted behind the text of an input, so the checks need no
    // drawing.
    static QColor base(const QWidget& w) { return w.palette().color(QPalette::Base); }
};

TEST_F(FormHelpersTest, FocusColourAndSelection)
{
    QLineEdit box(QStringLiteral("123.45"));
    // Starts with a cursor inside the text and nothing selected, so the full selection found below
    // can only come from HighlightFocus.
    box.setCursorPosition(2);
    HighlightFocus(&box);
    EXPECT_EQ(base(box), QColor(0xF2, 0xFF, 0xFF));
    EXPECT_EQ(box.selectedText(), QStringLiteral("123.45"));
    ClearFocusHighlight(&box);
    EXPECT_EQ(base(box), VbColor(kVbWindowBackground));

    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText(QStringLiteral("abc"));
    // Clears any selection first: a combo box gets the colour but, unlike a line edit, must not
    // have its text selected.
    combo.lineEdit()->deselect();
    HighlightFocus(&combo);
    EXPECT_EQ(base(combo), QColor(0xF2, 0xFF, 0xFF));
    EXPECT_FALSE(combo.lineEdit()->hasSelectedText());
}

TEST_F(FormHelpersTest, HighlightFollowsTheFocus)
{
    QWidget form;
    auto* a = new QLineEdit(QStringLiteral("a"), &form);
    auto* b = new QLineEdit(QStringLiteral("b"), &form);
    new QVBoxLayout(&form);
    form.layout()->addWidget(a);
    form.layout()->addWidget(b);
    HighlightOnFocus(a);
    form.show();
    // Qt gives a widget the focus only in an active window, so without this wait the colour checks
    // would depend on timing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    a->setFocus();
    EXPECT_EQ(base(*a), QColor(0xF2, 0xFF, 0xFF));
    b->setFocus();
    EXPECT_EQ(base(*a), VbColor(kVbWindowBackground));
}

// A click that brings the focus into a box selects its whole text, as the keyboard does: a typed value
// replaces the one shown instead of joining it.
TEST_F(FormHelpersTest, AClickIntoAWatchedBoxSelectsItsText)
{
    QWidget form;
    auto* highlighted = new QLineEdit(QStringLiteral("12"), &form);
    auto* selecting = new QLineEdit(QStringLiteral("34"), &form);
    auto* other = new QLineEdit(&form);
    new QVBoxLayout(&form);
    for (QLineEdit* box : {highlighted, selecting, other})
        form.layout()->addWidget(box);
    HighlightOnFocus(highlighted);
    SelectAllOnFocus(selecting);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (QLineEdit* box : {highlighted, selecting}) {
        // The focus starts elsewhere so that the click itself brings it in. With "12" selected as
        // a whole, typing 5 leaves "5"; without the selection the click near the right edge would
        // put the cursor at the end and give "125".
        other->setFocus();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, box->height() / 2));
        QApplication::processEvents();
        QTest::keyClicks(box, QStringLiteral("5"));
        EXPECT_EQ(box->text(), QStringLiteral("5")) << box->objectName().toStdString();
    }
}

TEST_F(FormHelpersTest, CentresChildWindowsEvenWhenTooLarge)
{
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    SetMainWindowArea(&area);
    // Child windows are placed inside the viewport, which frames can make smaller than the 800 by
    // 600 area, so the expected positions are worked out from the viewport.
    const int innerW = area.viewport()->width();
    const int innerH = area.viewport()->height();

    auto* small = new QWidget;
    small->setFixedSize(200, 100);
    QMdiSubWindow* sub = ShowAsChildWindow(small);
    ASSERT_NE(sub, nullptr);
    CenterInMainWindow(small);
    // The child window's own size counts, including its frame, not the 200 by 100 of the widget
    // inside it.
    EXPECT_EQ(sub->pos(), QPoint((innerW - sub->width()) / 2, (innerH - sub->height()) / 2));

    auto* large = new QWidget;
    large->setFixedSize(1200, 900);
    QMdiSubWindow* bigSub = ShowAsChildWindow(large);
    CenterInMainWindow(large);
    // The content alone gives at most (800 - 1200) / 2 = -200 across and (600 - 900) / 2 = -150
    // down, and the frame only lowers that. A position held at 0 would not be centred.
    EXPECT_LT(bigSub->x(), 0);
    EXPECT_LT(bigSub->y(), 0);

    // Centred in its load, before it has a child window: centred when shown.
    auto* early = new QWidget;
    early->setFixedSize(300, 120);
    CenterInMainWindow(early);
    QMdiSubWindow* earlySub = ShowAsChildWindow(early);
    EXPECT_EQ(earlySub->pos(), QPoint((innerW - earlySub->width()) / 2, (innerH - earlySub->height()) / 2));
}

// A note goes to the form's own status bar, else to the main window's.
TEST_F(FormHelpersTest, StatusNotesGoToTheFormsOwnBarElseTheMainWindows)
{
    QWidget alone;
    ShowStatusNote(&alone, QStringLiteral("无处显示"));  // no bar anywhere: nothing happens
    ShowStatusNote(nullptr, QStringLiteral("无处显示"));

    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    SetMainWindowArea(area);
    // QMainWindow creates its status bar on the first call of statusBar(), so the bar exists
    // before any note is sent.
    QStatusBar* mainBar = main.statusBar();

    auto* withBar = new QWidget;
    auto* own = new QStatusBar(withBar);
    own->setObjectName(QStringLiteral("StatusBar1"));
    auto* without = new QWidget;
    area->addSubWindow(withBar);
    area->addSubWindow(without);

    ShowStatusNote(withBar, QStringLiteral("已保存"));
    EXPECT_EQ(own->currentMessage(), QStringLiteral("已保存"));
    // A note shown in the form's own bar is not repeated in the main window's.
    EXPECT_EQ(mainBar->currentMessage(), QString());
    ShowStatusNote(without, QStringLiteral("已设置"));
    EXPECT_EQ(mainBar->currentMessage(), QStringLiteral("已设置"));
}

TEST_F(FormHelpersTest, FlatStyleDrawsCaptionBandsFromTags)
{
    QWidget form;
    form.resize(400, 200);
    auto* band = new QWidget(&form);
    band->setGeometry(0, 0, 400, 60);
    SetTag(band, QStringLiteral("个人所得税设置"));
    auto* plain = new QLabel(&form);
    plain->setGeometry(0, 100, 400, 60);
    auto* edit = new QLineEdit(&form);
    // A tag alone does not make a caption band: this tagged line edit must come out with the base
    // colour it had before styling.
    SetTag(edit, QStringLiteral("not a picture box"));
    edit->setGeometry(0, 170, 100, 20);
    const QColor editBase = base(*edit);
    ApplyFormStyle(&form);

    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(0xFF, 0xFE, 0xF9));
    const QImage image = band->grab().toImage();
    EXPECT_EQ(image.pixelColor(200, 5), QColor(0xC0, 0xCB, 0xBE));   // the filled band
    EXPECT_EQ(image.pixelColor(200, 40), QColor(0xF7, 0xF7, 0xEF));  // the picture box below it
    // Same size and same sample point as the band, but no tag, so the band colour must not appear.
    EXPECT_NE(plain->grab().toImage().pixelColor(200, 5), QColor(0xC0, 0xCB, 0xBE));
    EXPECT_EQ(base(*edit), editBase);
}

TEST_F(FormHelpersTest, KeyPressHandlersDropRefusedKeys)
{
    QLineEdit box;
    OnKeyPress(&box, [&box](int key) { return FilterNumericKey(key, box.text()); });
    // Traced key by key: "1.2" passes, the second point is refused because the text already has
    // one, "a" is refused as neither digit nor point, and "-3" passes. That leaves "1.2-3" and one
    // message for each refused key, in that order.
    QTest::keyClicks(&box, QStringLiteral("1.2.a-3"));
    EXPECT_EQ(box.text(), QStringLiteral("1.2-3"));
    EXPECT_EQ(dialogs().messages(), (QStringList{QStringLiteral("小数点已经存在"), QStringLiteral("只能输入数字和小数点")}));
    // Backspace has to get through the filter, or a typing mistake could not be corrected; it
    // removes the 3 and adds no message.
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.text(), QStringLiteral("1.2-"));
    QTest::keyClick(&box, Qt::Key_Left);  // keys that type nothing never reach the handler
    EXPECT_EQ(dialogs().messages().size(), 2);
}

// A screen that counts its loads.
class CountedScreen : public QWidget {
public:
    CountedScreen() { ++loads; }
    // Shared by all instances, so the count survives a deleted screen and tells a newly built one
    // from one that was reused. The test sets it to 0 before it starts.
    static inline int loads = 0;
};

TEST_F(FormHelpersTest, OneDefaultInstanceUntilItIsClosed)
{
    QMdiArea area;
    area.resize(600, 400);
    SetMainWindowArea(&area);
    CountedScreen::loads = 0;
    EXPECT_FALSE(IsLoaded<CountedScreen>());
    OpenChildScreen<CountedScreen>();
    CountedScreen* first = DefaultInstance<CountedScreen>();
    first->setWindowTitle(QStringLiteral("改过的状态"));
    OpenChildScreen<CountedScreen>();
    // Opening a second time reuses the screen: same pointer, still one construction and one child
    // window, which becomes the active one.
    EXPECT_EQ(DefaultInstance<CountedScreen>(), first);
    EXPECT_EQ(CountedScreen::loads, 1);
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(area.activeSubWindow()->widget(), first);

    CloseScreen(first);
    // No event loop runs here, so a deferred deletion would stay pending. Sending it now destroys
    // the closed screen, and the next opening has to build a second one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(IsLoaded<CountedScreen>());
    OpenChildScreen<CountedScreen>();
    EXPECT_EQ(CountedScreen::loads, 2);
    CloseScreen(DefaultInstance<CountedScreen>());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A panel over a form: at its layout's size hint when it has no size of its own, never below its
// layout's minimum nor beyond the form, kept inside the form and in front.
TEST_F(FormHelpersTest, PanelsOverAFormTakeTheSizeTheirLayoutNeeds)
{
    QWidget form;
    form.resize(600, 400);
    form.show();
    auto* behind = new QLabel(QStringLiteral("在后"), &form);
    behind->setGeometry(0, 0, 600, 400);
    // The number of rows sets how much height the layout needs. Each panel starts hidden, so being
    // visible later is the work of ShowPanelOver.
    const auto panelWithRows = [&form](int rows) {
        auto* panel = new QFrame(&form);
        auto* layout = new QVBoxLayout(panel);
        for (int i = 0; i < rows; ++i)
            layout->addWidget(new QLineEdit(panel));
        panel->hide();
        return panel;
    };
    struct Case {
        const char* what;
        int rows;
        QSize own;  // invalid: none given
        QPoint at;
    };
    const Case cases[] = {
        {"no size of its own", 4, QSize(), QPoint(10, 10)},
        {"a size below its layout", 6, QSize(80, 20), QPoint(10, 10)},
        {"a size beyond the form", 2, QSize(900, 700), QPoint(0, 0)},
        {"placed partly outside", 3, QSize(300, 200), QPoint(500, 350)},
    };
    for (const Case& c : cases) {
        QFrame* panel = panelWithRows(c.rows);
        // A default QSize is invalid, so the first case never resizes its panel and the size hint
        // decides.
        if (c.own.isValid())
            panel->resize(c.own);
        SizePanelForForm(panel);
        panel->move(c.at);
        ShowPanelOver(panel);
        // The form's limit is applied last and so wins over the layout's minimum. An own size of
        // 900 by 700 ends as 600 by 400, the form's size, while 80 by 20 is first raised to what
        // six rows need.
        const QSize need = (c.own.isValid() ? c.own : panel->sizeHint()).expandedTo(panel->minimumSizeHint()).boundedTo(form.size());
        EXPECT_EQ(panel->size(), need) << c.what;
        // Left at (500, 350), a panel of 300 by 200 would reach to (800, 550), outside the 600 by
        // 400 form. It has to be moved to (300, 200) or nearer the top left corner.
        EXPECT_TRUE(form.rect().contains(panel->geometry())) << c.what;
        EXPECT_TRUE(panel->isVisible()) << c.what;
        // childAt returns the innermost visible child, which can be a line edit of the panel, so a
        // descendant counts as the panel being in front.
        QWidget* front = form.childAt(panel->geometry().center());
        EXPECT_TRUE(front == panel || panel->isAncestorOf(front)) << c.what;
        // Hidden again so that the next case cannot find this panel in front of its own.
        panel->hide();
    }
}

// A screen that shows a failure itself shows a Chinese sentence: the number of a database failure, and no
// number at all for a failure that has none.
class NumberedErrorTest : public DbTest {};

TEST_F(NumberedErrorTest, ADatabaseFailureOnAScreenIsShownInChinese)
{
    // Files put under HR_DATA_DIR during the test land in a directory that is deleted together
    // with dataDir.
    QTemporaryDir dataDir;
    const QByteArray oldDataDir = qgetenv("HR_DATA_DIR");
    qputenv("HR_DATA_DIR", dataDir.path().toUtf8());
    const QString insert = QStringLiteral("INSERT INTO 系统设置表 (名称, 值) VALUES (?, ?)");
    db().exec(insert, {QStringLiteral("唯一"), QStringLiteral("1")});
    try {
        // The same 名称 with another 值: the two rows differ in value, so it is the repeated name
        // that gets refused.
        db().exec(insert, {QStringLiteral("唯一"), QStringLiteral("2")});
        ADD_FAILURE() << "duplicate accepted";
    } catch (const DbError& e) {
        ShowNumberedError(e, QStringLiteral("提示"));
    }
    ShowNumberedError(AppError(QStringLiteral("权限表无法读取。")), QStringLiteral("提示"));
    const QStringList shown = dialogs().messages();
    ASSERT_EQ(shown.size(), 2);
    const QString description = QStringLiteral("\n错误描述：") + DbError::MessageFor(DbError::Kind::UniqueViolation);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("错误号：")) && shown[0].endsWith(description)) << shown[0].toStdString();
    // The prefix "错误号：" is 4 characters long. Cutting it off the front and the description with
    // its line break off the end leaves the number alone, which must be neither empty nor "0".
    const QString number = shown[0].mid(4, shown[0].size() - 4 - description.size());
    EXPECT_FALSE(number.isEmpty() || number == u"0") << shown[0].toStdString();
    EXPECT_EQ(shown[1], QStringLiteral("错误描述：权限表无法读取。"));
    qputenv("HR_DATA_DIR", oldDataDir);
}

// The message-and-number form of the unit, register, import and roster screens: a failure without a
// number shows its description alone, never a "0" that means nothing.
TEST_F(NumberedErrorTest, TheMessageAndNumberFormShowsANumberOnlyWhenThereIsOne)
{
    const QString insert = QStringLiteral("INSERT INTO 系统设置表 (名称, 值) VALUES (?, ?)");
    db().exec(insert, {QStringLiteral("唯一"), QStringLiteral("1")});
    QString code;
    try {
        db().exec(insert, {QStringLiteral("唯一"), QStringLiteral("2")});
        ADD_FAILURE() << "duplicate accepted";
    } catch (const DbError& e) {
        code = e.nativeCode();
        EXPECT_EQ(ErrorText(e), e.message() + QStringLiteral("（错误号：%1）").arg(code));
    }
    // Checked on its own because the comparison above would also hold for an empty code, with
    // nothing after the colon in the brackets.
    EXPECT_FALSE(code.isEmpty());
    EXPECT_EQ(ErrorText(AppError(QStringLiteral("权限表无法读取。"))), QStringLiteral("权限表无法读取。"));
    // A database failure the driver gave no code for.
    const DbError lost(kConnectionLostMessage, QString(), DbError::Kind::ConnectionLost);
    // With an empty code the whole bracket is left out, not just the number in it.
    EXPECT_EQ(ErrorText(lost), kConnectionLostMessage);
}

// The movement log's own failure text ("number|description") is shown once, not framed again by the
// screen's "错误描述：".
TEST_F(NumberedErrorTest, TheMovementLogsFailureIsShownInItsOwnFormOnce)
{
    // Without its table the log cannot write its row, so LogPostMovement has to throw.
    db().exec(QStringLiteral("DROP TABLE 员工岗位调动信息"));
    try {
        LogPostMovement(db(), QStringLiteral("1001"), kMoveTakePost, QString(), QStringLiteral("P1"), QDate(2024, 1, 2),
                        QStringLiteral("1001"), QDateTime(QDate(2024, 1, 2), QTime(9, 0)));
        FAIL() << "the log wrote into a dropped table";
    } catch (const AppError& e) {
        ShowNumberedError(e, QStringLiteral("提示"));
        // The text already carries its number before the bar, so ErrorText returns it unchanged
        // and adds no bracket.
        EXPECT_EQ(ErrorText(e), e.message());
    }
    ASSERT_EQ(dialogs().shown().size(), 1u);
    const QString shown = dialogs().shown().front().text;
    const qsizetype bar = shown.indexOf(u'|');
    // A position of 0 would mean no number before the bar, and -1 no bar at all; both fail here.
    EXPECT_GT(bar, 0) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("错误描述"))) << shown.toStdString();
    EXPECT_FALSE(shown.mid(bar + 1).isEmpty());
    // The title is compared with the application's, not with the "提示" passed to ShowNumberedError.
    EXPECT_EQ(dialogs().shown().front().title, Dialogs::AppTitle());
}

// A flat button shows when it has the focus (so Enter never presses one nobody sees chosen), and looks
// flat again once the focus has gone.
TEST(FlatButtons, ShowTheirFocus)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    QPushButton* link = Make::FlatButton(&form, QStringLiteral("Label9"), QStringLiteral("输出EXCEL"));
    auto* other = new QLineEdit(&form);
    layout->addWidget(link);
    layout->addWidget(other);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }));
    // Tab as the reason makes this a keyboard focus, the case in which the user relies on seeing
    // where the focus is.
    other->setFocus(Qt::TabFocusReason);
    const QImage unfocused = link->grab().toImage();
    link->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(link->hasFocus());
    EXPECT_NE(link->grab().toImage(), unfocused);
    other->setFocus(Qt::TabFocusReason);
    // The whole picture must match the first one pixel for pixel, so any trace of the focus left
    // on the button fails the test.
    EXPECT_EQ(link->grab().toImage(), unfocused);
}

} // namespace
