#include "platform/screens/TextBoxes.h"

#include "platform/Dialogs.h"

#include <QBoxLayout>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

namespace {

QString labelText(const QWidget* w)
{
    const auto* label = qobject_cast<const QLabel*>(w);
    if (!label)
        return {};
    QString text = label->text();
    text.remove(u'&');
    text = text.trimmed();
    while (text.endsWith(u'：') || text.endsWith(u':'))
        text.chop(1);
    return text.trimmed();
}

// The layout (at any depth under the parent's) that holds the widget.
QLayout* layoutHolding(QLayout* layout, const QWidget* w)
{
    if (!layout)
        return nullptr;
    if (layout->indexOf(w) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* found = layoutHolding(layout->itemAt(i)->layout(), w))
            return found;
    return nullptr;
}

QString labelBefore(const QWidget* box)
{
    const QWidget* parent = box->parentWidget();
    if (!parent)
        return {};
    for (const QLabel* l : parent->findChildren<QLabel*>())
        if (l->buddy() == box)
            return labelText(l);
    QLayout* layout = layoutHolding(parent->layout(), box);
    if (!layout)
        return {};
    if (auto* form = qobject_cast<QFormLayout*>(layout))
        return labelText(form->labelForField(const_cast<QWidget*>(box)));
    const int index = layout->indexOf(box);
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        for (int c = column - 1; c >= 0; --c)
            if (QLayoutItem* item = grid->itemAtPosition(row, c))
                return labelText(item->widget());
        return {};
    }
    if (qobject_cast<QBoxLayout*>(layout) && index > 0)
        return labelText(layout->itemAt(index - 1)->widget());
    return {};
}

QString withoutRefused(const QString& text, bool multiLine)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!IsRefusedInTextBox(c, multiLine))
            out += c;
    return out;
}

void tellRefused(const QWidget* box)
{
    Dialogs::Message(QStringLiteral("“%1”中含有无效字符，已删除。").arg(FieldNameOf(box)), MsgButtons::Ok,
                     MsgIcon::Information);
}

void watchLineEdit(QLineEdit* box)
{
    // textEdited comes from the user only: values the program sets are not looked at here.
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString& text) {
        const QString kept = withoutRefused(text, false);
        if (kept.size() == text.size())
            return;
        const int cursor = box->cursorPosition() - int(text.size() - kept.size());
        box->setText(kept);
        box->setCursorPosition(qMax(0, cursor));
        // Handlers of the box see the text it now holds.
        emit box->textEdited(kept);
        tellRefused(box);
    });
}

template <class Box>
void watchDocument(Box* box, QTextDocument* doc)
{
    QObject::connect(doc, &QTextDocument::contentsChange, box, [box, doc](int position, int, int added) {
        // A box only shown to read is filled by the program, never typed into.
        if (added <= 0 || box->isReadOnly())
            return;
        // Taken out from the end so the positions before stay right; the formatting is kept.
        bool refused = false;
        for (int p = position + added - 1; p >= position; --p) {
            if (!IsRefusedInTextBox(doc->characterAt(p), true))
                continue;
            QTextCursor c(doc);
            c.setPosition(p);
            c.setPosition(p + 1, QTextCursor::KeepAnchor);
            c.removeSelectedText();
            refused = true;
        }
        if (refused)
            tellRefused(box);
    });
}

// A click into a date or time box picks the part under the pointer, as the pickers these boxes stand
// for do, so that typed digits replace that part instead of landing beside its old digits.
class SectionOnClick : public QObject {
public:
    explicit SectionOnClick(QDateTimeEdit* box) : QObject(box), box_(box) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A drag that marked some text keeps its marking; the box places its cursor after the release.
        if (event->type() == QEvent::MouseButtonRelease && !static_cast<QLineEdit*>(watched)->hasSelectedText())
            QTimer::singleShot(0, box_, [box = box_] { box->setSelectedSection(box->currentSection()); });
        return false;
    }

private:
    QDateTimeEdit* box_;
};

void watchDateTimeEdit(QDateTimeEdit* box)
{
    if (auto* line = box->findChild<QLineEdit*>())
        line->installEventFilter(new SectionOnClick(box));
}

} // namespace

bool IsRefusedInTextBox(QChar c, bool multiLine)
{
    const char16_t u = c.unicode();
    if (u >= 0x20)
        return false;
    return !multiLine || (u != u'\t' && u != u'\n');
}

QString FieldNameOf(const QWidget* box)
{
    if (QString label = labelBefore(box); !label.isEmpty())
        return label;
    if (const auto* line = qobject_cast<const QLineEdit*>(box); line && !line->placeholderText().isEmpty())
        return line->placeholderText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(box); plain && !plain->placeholderText().isEmpty())
        return plain->placeholderText();
    if (const auto* rich = qobject_cast<const QTextEdit*>(box); rich && !rich->placeholderText().isEmpty())
        return rich->placeholderText();
    if (!box->objectName().isEmpty())
        return box->objectName();
    return QStringLiteral("文本框");
}

void WatchTextBox(QWidget* widget)
{
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        watchLineEdit(line);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        watchDocument(plain, plain->document());
    else if (auto* rich = qobject_cast<QTextEdit*>(widget))
        watchDocument(rich, rich->document());
    else if (auto* moment = qobject_cast<QDateTimeEdit*>(widget))
        watchDateTimeEdit(moment);
}
