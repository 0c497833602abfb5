// The status bar the screens share: its panels, the user's captions and the date and time it keeps.
#include "shell/CurrentUser.h"
#include "shell/screens/StatusBars.h"

#include "support/DbFixture.h"

#include <QDateTime>
#include <QLabel>
#include <QStatusBar>
#include <QWidget>

namespace {

// Builds each status bar layout on a plain widget and reads its panels back as a list of texts.
// SetUp stores a known user first, because the user bars take their department and post captions
// from the current user. The texts helper turns a bar into that list, and the tests compare its
// fixed front part exactly, while the date and time, which change from run to run, are only
// checked for format or for not being empty.
class StatusBarsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        SetCurrentUserStrings({QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("01"), QStringLiteral("人事部"),
                               QStringLiteral("P1"), QStringLiteral("人事主管")});
    }

    static QStringList texts(const QStatusBar* bar)
    {
        QStringList out;
        // Panels are numbered from 1 and the first missing label name ends the list: a bar with
        // Panel1 to Panel7 gives seven texts, and a gap in the numbering would cut the list short.
        for (int i = 1; bar->findChild<QLabel*>(QStringLiteral("Panel%1").arg(i)); ++i)
            out << StatusPanelText(bar, i);
        return out;
    }
};

TEST_F(StatusBarsTest, TheUserBarNamesTheDepartmentAndPostThenTheMessageDateAndTime)
{
    QWidget form;
    QStatusBar* bar = MakeUserStatusBar(&form);
    EXPECT_EQ(bar->objectName(), QStringLiteral("StatusBar1"));
    const QStringList shown = texts(bar);
    // Fatal on a mismatch, since shown[5] and shown[6] below would otherwise read past the end of
    // the list.
    ASSERT_EQ(shown.size(), 7);
    // The user's captions come back with a blank in front: 人事部 is shown as " 人事部".
    EXPECT_EQ(shown.mid(0, 5), (QStringList{"部门", " 人事部", "岗位", " 人事主管", ""}));
    EXPECT_TRUE(QDate::fromString(shown[5], QStringLiteral("yyyy-MM-dd")).isValid()) << shown[5].toStdString();
    EXPECT_TRUE(QTime::fromString(shown[6], QStringLiteral("HH:mm")).isValid()) << shown[6].toStdString();
    // The message panel takes what the screen writes; a panel the bar lacks is ignored.
    SetStatusPanel(bar, 5, QStringLiteral("统计完成！"));
    SetStatusPanel(bar, 9, QStringLiteral("无此栏"));
    EXPECT_EQ(StatusPanelText(bar, 5), QStringLiteral("统计完成！"));
    EXPECT_EQ(StatusPanelText(bar, 9), QString());
}

TEST_F(StatusBarsTest, EachLayoutHasItsPanelsInOrder)
{
    // One form is parent to all five bars; their equal panel names do not clash because texts
    // searches inside a single bar.
    QWidget form;
    struct Case {
        QStatusBar* bar;
        QStringList fixedTexts;  // the panels before the date and time, or all of them
        int panels;
    };
    const Case cases[] = {
        {MakeCaptionStatusBar(&form), {"部门", "", "岗位", "", ""}, 7},
        {MakeCaptionOnlyStatusBar(&form), {"部门", "岗位"}, 4},
        {MakeUserStatusBar(&form, {StatusPanel::Date, StatusPanel::Time}), {"部门", " 人事部", "岗位", " 人事主管"}, 6},
        {MakeUserStatusBar(&form, {StatusPanel::Wide}), {"部门", " 人事部", "岗位", " 人事主管", ""}, 5},
        {MakeStatusBar(&form, {StatusPanel::Text, StatusPanel::Wide}), {"", ""}, 2},
    };
    for (const Case& c : cases) {
        const QStringList shown = texts(c.bar);
        ASSERT_EQ(shown.size(), c.panels) << shown.join(u'|').toStdString();
        EXPECT_EQ(shown.mid(0, c.fixedTexts.size()), c.fixedTexts);
        // Starts right after the fixed texts: with five of them and seven panels it checks indexes
        // 5 and 6, reported as panels 6 and 7. Where the fixed texts cover the whole bar it does
        // not run.
        for (int i = c.fixedTexts.size(); i < c.panels; ++i)
            EXPECT_FALSE(shown[i].isEmpty()) << "date or time panel " << i + 1;
    }
}

} // namespace
