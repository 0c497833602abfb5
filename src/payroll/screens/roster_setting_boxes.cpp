/*
 * Lays out one input per pay setting of the roster row: a labelled text box where the column has a
 * box member, a tick box otherwise. The constructor builds the widgets from RosterPaySettings()
 * and records them in boxes_; Show and Read then walk that list, using the column's member
 * pointers to move values between MembershipPayFields and the widgets.
 */
#include "payroll/screens/RosterSettingBoxes.h"

#include "shell/screens/WidgetFactory.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int kBoxesPerRow = 3;
constexpr int kTicksPerRow = 2;

// The result points into the caller's list, so it is good only while that list lives; the
// constructor uses it at once.
const RosterBoxName* nameFor(std::initializer_list<RosterBoxName> names, QStringView column)
{
    for (const RosterBoxName& n : names)
        if (n.column == column)
            return &n;
    return nullptr;
}

} // namespace

RosterSettingBoxes::RosterSettingBoxes(QWidget* parent, QGridLayout* grid, std::initializer_list<RosterBoxName> names)
{
    // Checked before the first widget is made, so a misspelt column stops construction instead of
    // being ignored.
    for (const RosterBoxName& n : names) {
        const auto settings = RosterPaySettings();
        if (std::none_of(settings.begin(), settings.end(), [&](const RosterRowColumn* c) { return c->column == n.column; }))
            throw std::logic_error("a box named for a column that is no setting of the roster row");
    }
    int texts = 0;
    for (const RosterRowColumn* c : RosterPaySettings())
        texts += c->box ? 1 : 0;
    // Rounds up to whole rows: 7 text boxes give (7 + 2) / 3 = 3, so they fill rows 0 to 2 and
    // ticks start at row 3.
    const int tickRow = (texts + kBoxesPerRow - 1) / kBoxesPerRow;
    int text = 0;
    int tick = 0;
    for (const RosterRowColumn* c : RosterPaySettings()) {
        const RosterBoxName* n = nameFor(names, c->column);
        const QString object = n && n->object ? QString::fromLatin1(n->object) : c->Column();
        const QString caption = (n && !n->caption.isEmpty() ? n->caption : c->caption).toString();
        Box b{c};
        if (c->box) {
            b.edit = Make::Edit(parent, object);
            b.edit->setProperty(kColumnProperty, c->Column());
            grid->addWidget(new QLabel(caption, parent), text / kBoxesPerRow, (text % kBoxesPerRow) * 2);
            grid->addWidget(b.edit, text / kBoxesPerRow, (text % kBoxesPerRow) * 2 + 1);
            ++text;
        } else {
            b.tick = Make::Check(parent, object, caption);
            b.tick->setProperty(kColumnProperty, c->Column());
            lastRow_ = tickRow + tick / kTicksPerRow;
            grid->addWidget(b.tick, lastRow_, (tick % kTicksPerRow) * 2, 1, 2);
            ++tick;
        }
        boxes_.push_back(b);
    }
}

void RosterSettingBoxes::Show(const MembershipPayFields& fields) const
{
    for (const Box& b : boxes_) {
        if (b.edit)
            b.edit->setText(fields.*(b.column->box));
        else
            b.tick->setChecked(fields.*(b.column->tick));
    }
}

MembershipPayFields RosterSettingBoxes::Read() const
{
    MembershipPayFields out;
    for (const Box& b : boxes_) {
        if (b.edit)
            out.*(b.column->box) = b.edit->text();
        else
            out.*(b.column->tick) = b.tick->isChecked();
    }
    return out;
}

// Null for an unknown column, and also for one shown as a tick box.
QLineEdit* RosterSettingBoxes::Edit(QStringView column) const
{
    for (const Box& b : boxes_)
        if (b.column->column == column)
            return b.edit;
    return nullptr;
}

QCheckBox* RosterSettingBoxes::Tick(QStringView column) const
{
    for (const Box& b : boxes_)
        if (b.column->column == column)
            return b.tick;
    return nullptr;
}
