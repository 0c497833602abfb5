// A screen's handlers never run while the screen is being destroyed: not when its window closes around a
// box that has the focus, nor when its trees and lists lose their current item with their items.
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Form.h"
#include "shell/screens/WidgetFactory.h"

#include "support/DbFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// What the handlers saw: every call, and the calls made once the screen's destructor had begun. The
// handlers touch only these counts, so a call on a half-destroyed screen is seen and does no harm here.
struct HandlerLog {
    int calls = 0;
    int lateCalls = 0;
    bool destroying = false;
};

class TeardownScreen : public Form<> {
public:
    explicit TeardownScreen(HandlerLog* log, QWidget* parent = nullptr) : Form(parent), log_(log)
    {
        auto* layout = new QVBoxLayout(this);
        Text1 = Make::Edit(this, QStringLiteral("Text1"));
        TreeView1 = Make::Tree(this, QStringLiteral("TreeView1"));
        List1 = Make::List(this, QStringLiteral("List1"));
        auto* panel = new QWidget(this);  // a control inside a panel falls silent too
        Text2 = Make::Edit(panel, QStringLiteral("Text2"));
        (new QVBoxLayout(panel))->addWidget(Text2);
        for (QWidget* w : {static_cast<QWidget*>(Text1), static_cast<QWidget*>(TreeView1),
                           static_cast<QWidget*>(List1), panel})
            layout->addWidget(w);
        for (const char* text : {"一", "二", "三"}) {
            new QTreeWidgetItem(TreeView1, {QString::fromUtf8(text)});
            List1->addItem(QString::fromUtf8(text));
        }
        TreeView1->setCurrentItem(TreeView1->topLevelItem(1));
        List1->setCurrentRow(1);

        const auto handler = [log] {
            ++log->calls;
            if (log->destroying)
                ++log->lateCalls;
        };
        connect(Text1, &QLineEdit::editingFinished, this, handler);
        connect(Text2, &QLineEdit::editingFinished, this, handler);
        connect(TreeView1, &QTreeWidget::currentItemChanged, this, handler);
        connect(TreeView1, &QTreeWidget::itemSelectionChanged, this, handler);
        connect(List1, &QListWidget::currentRowChanged, this, handler);
        connect(List1, &QListWidget::itemSelectionChanged, this, handler);
    }
    ~TeardownScreen() override { log_->destroying = true; }

    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QListWidget* List1 = nullptr;

private:
    HandlerLog* log_;
};

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

class FormTeardown : public UiTest {};

// The box with the focus: the first line edit, the one inside a panel, or none (the tree has it).
enum class Focus { Text1, Text2, Tree };

TEST_F(FormTeardown, HandlersDoNotRunOnAScreenBeingDestroyed)
{
    struct Case {
        const char* how;
        Focus focus;
        // Shows the screen, then destroys it the way the case says.
        std::function<void(HandlerLog&, const std::function<void(TeardownScreen*)>& focus)> run;
    };
    const auto ownWindow = [](HandlerLog& log, const std::function<void(TeardownScreen*)>& focus) {
        auto form = std::make_unique<TeardownScreen>(&log);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        focus(form.get());
        form.reset();
    };
    const auto childWindow = [](HandlerLog& log, const std::function<void(TeardownScreen*)>& focus) {
        QMainWindow window;
        auto* area = new QMdiArea;
        window.setCentralWidget(area);
        window.resize(800, 600);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        SetMainWindowArea(area);
        auto* form = new TeardownScreen(&log);
        ShowAsChildWindow(form);
        focus(form);
        CloseScreen(form);
        settle();
        SetMainWindowArea(nullptr);
    };
    const auto programEnd = [](HandlerLog& log, const std::function<void(TeardownScreen*)>& focus) {
        // The main window goes with the screens still open in it.
        auto window = std::make_unique<QMainWindow>();
        auto* area = new QMdiArea;
        window->setCentralWidget(area);
        window->resize(800, 600);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        area->addSubWindow(new TeardownScreen(&log))->show();
        auto* form = static_cast<TeardownScreen*>(area->subWindowList().first()->widget());
        area->setActiveSubWindow(area->subWindowList().first());
        focus(form);
        window.reset();
    };
    const Case cases[] = {
        {"own window deleted", Focus::Text1, ownWindow},
        {"own window deleted", Focus::Text2, ownWindow},
        {"own window deleted", Focus::Tree, ownWindow},
        {"child window closed", Focus::Text1, childWindow},
        {"child window closed", Focus::Tree, childWindow},
        {"main window deleted", Focus::Text1, programEnd},
        {"main window deleted", Focus::Tree, programEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + ", focus " + std::to_string(static_cast<int>(c.focus)));
        HandlerLog log;
        bool focused = false;
        c.run(log, [&](TeardownScreen* form) {
            QWidget* target = c.focus == Focus::Text1 ? static_cast<QWidget*>(form->Text1)
                              : c.focus == Focus::Text2 ? static_cast<QWidget*>(form->Text2)
                                                        : static_cast<QWidget*>(form->TreeView1);
            target->setFocus();
            QApplication::processEvents();
            focused = target->hasFocus();
            // The handlers work while the screen lives: a typed box reports its end. Then the box is
            // typed in again and left as it is, so the focus leaving it would end an edit.
            if (c.focus != Focus::Tree) {
                QTest::keyClicks(target, QStringLiteral("5"));
                QTest::keyClick(target, Qt::Key_Return);
                EXPECT_EQ(log.calls, 1);
                QTest::keyClicks(target, QStringLiteral("6"));
            }
        });
        EXPECT_TRUE(focused);
        EXPECT_TRUE(log.destroying);
        EXPECT_EQ(log.lateCalls, 0) << "a handler ran while the screen was being destroyed";
    }
}

} // namespace
