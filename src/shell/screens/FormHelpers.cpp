/*
 * Gives screens and controls their shared look and input behaviour, and shows their notes and
 * errors. Captions, focus handling and key checks work through event filters: a helper creates a
 * small QObject as a child of the control it watches and installs it there, so the filter goes
 * when the control goes. ApplyFormStyle copies the Tag of a box into its band, so tags must be set
 * before it runs. A panel goes through SizePanelForForm, is placed by the caller, and ends in
 * ShowPanelOver, whose limits depend on the panel's size.
 */
#include "shell/screens/FormHelpers.h"

#include "shell/screens/DefaultInstance.h"
#include "shell/MovementLog.h"

#include "platform/screens/Colors.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace {

constexpr std::uint32_t kFocusColor = 0xFFFFF2;
constexpr std::uint32_t kFormColor = 0xF9FEFF;
constexpr std::uint32_t kBandBackColor = 0xEFF7F7;
constexpr std::uint32_t kBandFillColor = 0xBECBC0;
constexpr std::uint32_t kBandTextColor = 0x506553;

int px(int twips)
{
    // Integer division drops the remainder, so a length shorter than kTwipsPerPixel becomes 0
    // pixels.
    return twips / kTwipsPerPixel;
}

void setBackground(QWidget* w, QPalette::ColorRole role, std::uint32_t vbColor)
{
    QPalette p = w->palette();
    p.setColor(role, VbColor(vbColor));
    w->setPalette(p);
}

// Draws the caption band over a picture box, with the text it was given when the style was applied.
class CaptionBand : public QObject {
public:
    CaptionBand(QWidget* box, QString text) : QObject(box), text_(std::move(text)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto* box = static_cast<QWidget*>(watched);
        QPainter p(box);
        const int w = box->width();
        const int h = box->height();
        p.fillRect(box->rect(), VbColor(kBandBackColor));
        p.setPen(VbColor(kVbButtonFace));
        p.drawLine(0, px(250), w, px(250));
        p.fillRect(QRect(QPoint(px(10), px(10)), QPoint(w - px(10), px(240))), VbColor(kBandFillColor));
        QFont f = box->font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(VbColor(kBandTextColor));
        const int textHeight = QFontMetrics(f).height();
        const int top = px(10) + (px(250) - textHeight) / 2;
        p.drawText(QRect(px(300), top, std::max(0, w - px(300)), textHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   text_);
        p.setPen(VbColor(kVbButtonFace));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(0, 0), QPoint(w - px(10), h - px(10))));
        // Ends the event here, so the box's own painting, such as a QLabel's text, does not cover
        // the band.
        return true;
    }

private:
    QString text_;
};

// Labels match by cast, derived classes included. The rest match by exact class name, since a cast
// to QWidget would accept edits and buttons too. A subclass without Q_OBJECT reports its base's
// name, so a plain Form<> counts as "QWidget".
bool isPictureBox(const QWidget* w)
{
    if (qobject_cast<const QLabel*>(w))
        return true;
    const char* name = w->metaObject()->className();
    return qstrcmp(name, "QWidget") == 0 || qstrcmp(name, "QFrame") == 0;
}

// A click that gives the focus then places the cursor and drops the selection: select once more after it.
void selectAgainAfterClick(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    // The zero timer fires once the event loop runs again, after the click has been handled. With
    // box as its context it is dropped if the box is destroyed first, and hasFocus() covers a
    // focus that has already moved on. The cast needs a focus event, so callers check for FocusIn
    // first.
    if (box && static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
        QTimer::singleShot(0, box, [box] {
            if (box->hasFocus())
                box->selectAll();
        });
}

class FocusHighlighter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            HighlightFocus(static_cast<QWidget*>(watched));
            selectAgainAfterClick(watched, event);
        }
        else if (event->type() == QEvent::FocusOut)
            ClearFocusHighlight(static_cast<QWidget*>(watched));
        return false;
    }
};

class FocusSelector : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            // The unchecked cast holds because SelectAllOnFocus, which installs this filter,
            // accepts only a QLineEdit.
            static_cast<QLineEdit*>(watched)->selectAll();
            selectAgainAfterClick(watched, event);
        }
        return false;
    }
};

class KeyPressFilter : public QObject {
public:
    KeyPressFilter(QObject* parent, std::function<int(int)> handler) : QObject(parent), handler_(std::move(handler)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = KeyAsciiOf(static_cast<QKeyEvent*>(event));
        // Code 0 passes without asking the handler, so arrows keep working. If the handler returns
        // 0 for 97 ("a"), the result is true and the control never gets the key.
        return key != 0 && handler_(key) == 0;
    }

private:
    std::function<int(int)> handler_;
};

} // namespace

void ShowStatusNote(QWidget* form, const QString& note)
{
    QStatusBar* bar = form ? form->findChild<QStatusBar*>(QStringLiteral("StatusBar1")) : nullptr;
    // QMainWindow::statusBar() creates a bar when the window has none, so this fallback needs only
    // an MDI area inside a QMainWindow.
    if (!bar)
        if (QMdiArea* area = MainWindowArea())
            if (auto* main = qobject_cast<QMainWindow*>(area->window()))
                bar = main->statusBar();
    if (bar)
        bar->showMessage(note, kStatusNoteMs);
}

QString Tag(const QObject* object)
{
    return object->property("Tag").toString();
}

void SetTag(QObject* object, const QString& tag)
{
    object->setProperty("Tag", tag);
}

void CenterInMainWindow(QWidget* form)
{
    QMdiArea* area = MainWindowArea();
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    if (sub && area) {
        // In a viewport 1000 wide, a window 600 wide gets left 200, and one 1200 wide gets -100.
        sub->move((area->viewport()->width() - sub->width()) / 2, (area->viewport()->height() - sub->height()) / 2);
        return;
    }
    if (!form->isWindow())
        return;
    const bool ownDialog = form->windowType() == Qt::Dialog || form->isVisible();
    if (!area || !ownDialog) {
        // A screen in its load, before it is a child window: centred when the main window shows it.
        form->setProperty("centreInMainWindow", true);
        return;
    }
    // A dialog of its own: centred over the main window's inner area.
    const QSize size = form->testAttribute(Qt::WA_Resized) || form->isVisible() ? form->size() : form->sizeHint();
    // A top-level window is moved in screen coordinates, hence the mapping from the viewport.
    const QPoint centre = area->viewport()->mapToGlobal(area->viewport()->rect().center());
    form->move(centre.x() - size.width() / 2, centre.y() - size.height() / 2);
}

void SizePanelForForm(QWidget* panel)
{
    // Brings a pending layout up to date, so that the hints read below are current.
    if (QLayout* layout = panel->layout())
        layout->activate();
    QSize size = panel->testAttribute(Qt::WA_Resized) ? panel->size() : panel->sizeHint();
    // The minimum is applied before the form's limit, so the form wins: a hint of 300x200 with
    // minimum 320x150 gives 320x200, which a 310x400 form cuts to 310x200.
    size = size.expandedTo(panel->minimumSizeHint());
    if (const QWidget* form = panel->parentWidget(); form && !form->size().isEmpty())
        size = size.boundedTo(form->size());
    // A panel with neither layout nor size has an invalid hint and is left alone. resize() sets
    // WA_Resized, so a later call starts from this size, not from the hint.
    if (size.isValid() && size != panel->size())
        panel->resize(size);
}

void ShowPanelOver(QWidget* panel)
{
    if (const QWidget* form = panel->parentWidget(); form && !form->size().isEmpty()) {
        // In a form 400 wide, a panel 300 wide at x 250 moves to 100. The inner max keeps the
        // upper bound from falling below 0, which std::clamp does not allow; a panel wider than
        // the form starts at 0.
        const int x = std::clamp(panel->x(), 0, std::max(0, form->width() - panel->width()));
        const int y = std::clamp(panel->y(), 0, std::max(0, form->height() - panel->height()));
        panel->move(x, y);
    }
    panel->show();
    panel->raise();
}

void HighlightFocus(QWidget* control)
{
    setBackground(control, QPalette::Base, kFocusColor);
    if (auto* box = qobject_cast<QLineEdit*>(control))
        box->selectAll();
}

void ClearFocusHighlight(QWidget* control)
{
    setBackground(control, QPalette::Base, kVbWindowBackground);
}

void HighlightOnFocus(QWidget* control)
{
    control->installEventFilter(new FocusHighlighter(control));
}

void SelectAllOnFocus(QLineEdit* box)
{
    box->installEventFilter(new FocusSelector(box));
}

void ApplyFormStyle(QWidget* form)
{
    HourglassCursor hourglass;
    if (form->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
            sub->move(0, 0);
        else
            form->move(0, 0);
    }
    // Without this a child widget would not paint its Window colour.
    form->setAutoFillBackground(true);
    setBackground(form, QPalette::Window, kFormColor);
    for (QWidget* child : form->findChildren<QWidget*>()) {
        const QString tag = Tag(child);
        if (tag.isEmpty() || !isPictureBox(child))
            continue;
        // Qt runs the newest filter first and the band ends the paint event, so after a second
        // ApplyFormStyle the newer text shows.
        child->installEventFilter(new CaptionBand(child, tag));
        child->update();
    }
}

int KeyAsciiOf(const QKeyEvent* event)
{
    switch (event->key()) {
    // Backspace and Enter are matched by key because their text is a control character, which the
    // check below turns into 0.
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    default: break;
    }
    const QString text = event->text();
    if (text.isEmpty() || text[0].unicode() < 32)
        return 0;
    // This is a UTF-16 unit, not limited to ASCII: "a" gives 97, "中" gives 20013.
    return text[0].unicode();
}

void OnKeyPress(QWidget* control, std::function<int(int key)> handler)
{
    // With several handlers on one control the last added runs first, and a key it drops never
    // reaches the earlier ones.
    control->installEventFilter(new KeyPressFilter(control, std::move(handler)));
}

QString ErrorText(const AppError& error)
{
    const auto* db = dynamic_cast<const DbError*>(&error);
    if (!db || db->nativeCode().isEmpty())
        return error.message();
    return error.message() + QStringLiteral("（错误号：%1）").arg(db->nativeCode());
}

void ShowNumberedError(const AppError& error, const QString& title)
{
    // The movement log's failure carries its number already.
    if (dynamic_cast<const PostMovementLogError*>(&error)) {
        // Uses the error's own title; the title argument is ignored here.
        Dialogs::Message(error.message(), MsgButtons::Ok, MsgIcon::Information, error.title());
        return;
    }
    // Only a database failure has a number; the others show their description alone.
    const auto* db = dynamic_cast<const DbError*>(&error);
    const QString number = db && !db->nativeCode().isEmpty() ? QStringLiteral("错误号：") + db->nativeCode() + u'\n'
                                                             : QString();
    Dialogs::Message(number + QStringLiteral("错误描述：") + error.message(), MsgButtons::Ok, MsgIcon::Information, title);
}

HourglassCursor::HourglassCursor()
{
    // Qt stacks override cursors, so nested objects are fine as long as each push has one restore;
    // a copied object would restore twice.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

HourglassCursor::~HourglassCursor()
{
    QApplication::restoreOverrideCursor();
}
