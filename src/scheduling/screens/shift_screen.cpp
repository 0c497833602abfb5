/*
 * Maintains the list of current shifts: a tree on the left, and on the right the boxes that show
 * one shift or take a new one. A click in the tree loads that shift into the boxes; saving writes
 * them back, as a new shift in add mode and otherwise as a change to the shift in target_. The
 * members target_, targetRevision_ and shownValues_ tie the boxes to the stored row, so a method
 * that refills the boxes from a row must renew them together. Database calls run inside Guarded,
 * and an exception skips the rest of the step, leaving those members as they were at that point.
 */
#include "scheduling/screens/ShiftScreen.h"

#include "platform/screens/Colors.h"
#include "platform/screens/MainConnection.h"
#include "scheduling/ScheduleWriter.h"
#include "scheduling/TimeSlots.h"
#include "scheduling/screens/sched_ui.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/TreeHelpers.h"
#include "shell/screens/WidgetFactory.h"
#include "shell/screens/StatusBars.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace SchedUi;

namespace {

const QString kAdd = QStringLiteral("新增");
// The add button's caption is also the mode flag: adding() compares it with this text, so the
// caption must be set from these constants.
const QString kCancelAdd = QStringLiteral("取消新增");

} // namespace

Frm班次设置::Frm班次设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("Frm班次设置"));
    setWindowTitle(QStringLiteral("班次设置"));
    tree_ = Make::Tree(this, "TreeView1");
    code_ = Make::Edit(this, "Text3");
    name_ = Make::Edit(this, "Text4");
    on_ = TimeBox(this, "DTPicker2");
    off_ = TimeBox(this, "DTPicker3");
    offset_ = new QComboBox(this);
    offset_->setObjectName(QStringLiteral("Combo3"));
    offset_->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    offset_->setCurrentIndex(-1);
    capacity_ = Make::Edit(this, "Text2");
    capacity_->setText(QStringLiteral("1"));
    from_ = Make::DateBox(this, "DTPicker4");
    swatch_ = Make::Label(this, {}, "Label8");
    swatch_->setAutoFillBackground(true);
    swatch_->setMinimumSize(60, 20);
    auto* pick = Make::Button(this, "Command1", QStringLiteral("…"));
    add_ = Make::Button(this, "Command7", kAdd);
    save_ = Make::Button(this, "Command9", QStringLiteral("保存"));
    end_ = Make::Button(this, "Command6", QStringLiteral("终止"));
    auto* exit = Make::Button(this, "Command13", QStringLiteral("退出"));

    auto* left = new QVBoxLayout;
    left->addWidget(Make::Label(this, QStringLiteral("班次列表")));
    left->addWidget(tree_);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("班次代号"), code_);
    form->addRow(QStringLiteral("班次名称"), name_);
    form->addRow(QStringLiteral("上班时间"), on_);
    form->addRow(QStringLiteral("下班时间"), off_);
    form->addRow(QStringLiteral("间隔天数"), offset_);
    form->addRow(QStringLiteral("组    数"), capacity_);
    form->addRow(QStringLiteral("起始日期"), from_);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(swatch_, 1);
    colourRow->addWidget(pick);
    form->addRow(QStringLiteral("显示颜色"), colourRow);
    auto* right = new QVBoxLayout;
    right->addLayout(form);
    auto* note = Make::Label(this, QStringLiteral("注意：班次代号不能设置为01，01为系统默认休息代号。"), "Label2");
    note->setStyleSheet(QStringLiteral("color: red"));
    right->addWidget(note);
    codeKept_ = Make::Label(this, kShiftCodeInUseNote, "Label9");
    codeKept_->setStyleSheet(QStringLiteral("color: red"));
    codeKept_->hide();
    right->addWidget(codeKept_);
    right->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {add_, save_, end_, exit})
        buttons->addWidget(b);
    right->addLayout(buttons);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right, 1);
    QStatusBar* bar = MakeUserStatusBar(this);
    SetStatusPanel(bar, 4, u' ' + CurrentPostName() + u' ' + CurrentStaffName());
    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addWidget(bar);
    resize(720, 460);

    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { nodeClick(node); });
    connect(add_, &QPushButton::clicked, this, [this] { toggleAdd(); });
    connect(pick, &QPushButton::clicked, this, [this] { chooseColour(); });
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(end_, &QPushButton::clicked, this, [this] { end(); });
    connect(exit, &QPushButton::clicked, this, [this] { CloseScreen(this); });

    from_->setDate(Today());
    setShiftColour(kShiftDefaultColour);
    // setTarget reads add_ and switches save_ and end_, so the three buttons must exist by now.
    // With target 0 and the caption "新增", both save_ and end_ start disabled.
    setTarget(0);
    CenterInMainWindow(this);
    LoadShiftList();
    // Taken last: a snapshot made before the date and colour were set would differ from the boxes,
    // and the first click in the list would ask about typing nobody did.
    shownValues_ = typedValues();
}

// Joins the boxes and the colour into one string, which nodeClick compares with shownValues_ to
// find unsaved typing. The day offset goes in as its index, so with nothing chosen and one group
// that part reads "-1|1".
QString Frm班次设置::typedValues() const
{
    return QStringList{code_->text(), name_->text(), on_->time().toString(), off_->time().toString(),
                       QString::number(offset_->currentIndex()), capacity_->text(), QString::number(colour_),
                       from_->date().toString(Qt::ISODate)}
        .join(u'|');
}

bool Frm班次设置::adding() const
{
    return add_->text() == kCancelAdd;
}

// Zero stands for no stored shift. When the mode changes too, the add button's caption must be set
// first, because adding() decides here whether save_ is enabled.
void Frm班次设置::setTarget(qint64 id)
{
    target_ = id;
    SetTag(code_, id ? QString::number(id) : QString());
    // Without a chosen shift only adding saves, and nothing can be ended.
    save_->setEnabled(adding() || id != 0);
    end_->setEnabled(id != 0);
}

// The code is locked together with the red note that explains why, so the two cannot disagree.
void Frm班次设置::setCodeKept(bool kept)
{
    code_->setReadOnly(kept);
    codeKept_->setVisible(kept);
}

// colour_ keeps the number that save() stores; the palette takes its converted form. The label
// shows it because the constructor turned on autoFillBackground.
void Frm班次设置::setShiftColour(std::uint32_t colour)
{
    colour_ = colour;
    QPalette p = swatch_->palette();
    p.setColor(QPalette::Window, VbColor(colour));
    swatch_->setPalette(p);
}

void Frm班次设置::LoadShiftList()
{
    Guarded([&] {
        // Clearing deletes the nodes, so a node pointer held from before this call is dead
        // afterwards. The shown shift is found again by its ID below.
        tree_->clear();
        for (const Shift& s : LoadCurrentShifts(MainConnection())) {
            auto* node = new QTreeWidgetItem(tree_, QStringList{s.code + QStringLiteral("  ") + s.name});
            SetNodeKey(node, u'B' + s.code);
            // The ID in the tag role identifies the shift for loading; the key, such as "BA1" for
            // code "A1", marks the node as a shift for nodeClick.
            node->setData(0, kNodeTagRole, s.id);
        }
        // The node of the shift the boxes show is current; none until one is chosen, since a focus frame
        // would point at a shift whose boxes are empty.
        QTreeWidgetItem* shown = nullptr;
        for (int i = 0; i < tree_->topLevelItemCount() && target_ != 0; ++i)
            if (tree_->topLevelItem(i)->data(0, kNodeTagRole).toLongLong() == target_)
                shown = tree_->topLevelItem(i);
        tree_->setCurrentItem(shown);
    });
}

void Frm班次设置::nodeClick(QTreeWidgetItem* node)
{
    if (!node || !NodeKey(node).startsWith(u'B'))
        return;
    // The question comes before a box is touched, so a no loses nothing. Setting the current item
    // below does not emit itemClicked, so it does not lead back into this method.
    if (typedValues() != shownValues_ && !Dialogs::Ask(kReopenShiftQuestion)) {
        // The typing stays, and the list shows again the shift it belongs to.
        QTreeWidgetItem* shown = nullptr;
        for (int i = 0; i < tree_->topLevelItemCount() && target_ != 0; ++i)
            if (tree_->topLevelItem(i)->data(0, kNodeTagRole).toLongLong() == target_)
                shown = tree_->topLevelItem(i);
        tree_->setCurrentItem(shown);
        return;
    }
    Guarded([&] {
        const auto s = LoadShift(MainConnection(), node->data(0, kNodeTagRole).toLongLong());
        // A shift that can no longer be loaded leaves the boxes, the target and the snapshot as
        // they were.
        if (!s)
            return;
        code_->setText(s->code);
        name_->setText(s->name);
        on_->setTime(TimeOfDayOf(s->start));
        off_->setTime(TimeOfDayOf(s->end));
        capacity_->setText(QString::number(s->capacity));
        setShiftColour(s->colour);
        if (s->dayOffset >= 0 && s->dayOffset <= 2)
            offset_->setCurrentIndex(s->dayOffset);
        from_->setDate(s->from);
        // In add mode the shift's values only seed the new one.
        setTarget(adding() ? 0 : s->id);
        // The revision belongs to the row just read; save() hands it to UpdateShift with the
        // changed values.
        targetRevision_ = s->revision;
        // In add mode the code stays open even when the seeding shift's code is in use, since the
        // new shift needs a code of its own.
        setCodeKept(!adding() && ShiftCodeInUse(MainConnection(), s->code));
        shownValues_ = typedValues();
    });
}

void Frm班次设置::toggleAdd()
{
    // Cancelling leaves the boxes filled. With the caption back and target 0, save_ goes off until
    // a shift is clicked or adding starts again.
    if (adding()) {
        add_->setText(kAdd);
        setTarget(0);
        return;
    }
    setCodeKept(false);
    on_->setTime(QTime(12, 0));
    off_->setTime(QTime(12, 0));
    from_->setDate(Today());
    code_->clear();
    name_->clear();
    offset_->setCurrentIndex(0);
    setShiftColour(kShiftDefaultColour);
    // Must precede setTarget(0): in the other order adding() would still be false and save_ would
    // be disabled in add mode.
    add_->setText(kCancelAdd);
    setTarget(0);
    code_->setFocus();
}

void Frm班次设置::chooseColour()
{
    const QColor c = QColorDialog::getColor(VbColor(lastPicked_), this);
    // A cancelled colour dialog returns an invalid colour; the swatch and the remembered pick
    // stay.
    if (!c.isValid())
        return;
    lastPicked_ = VbColorValue(c);
    // A pick of value 0 is remembered as the dialog's next starting colour but not taken for the
    // shift, which keeps the colour it had.
    if (lastPicked_ != 0)
        setShiftColour(lastPicked_);
}

void Frm班次设置::save()
{
    if (!adding() && target_ == 0)
        return;
    Guarded([&] {
        Shift s;
        s.id = adding() ? 0 : target_;
        s.code = code_->text();
        s.name = name_->text();
        // Times are stored as text with seconds, so five past eight becomes "08:05:00".
        s.start = on_->time().toString(QStringLiteral("HH:mm:ss"));
        s.end = off_->time().toString(QStringLiteral("HH:mm:ss"));
        // The box has index -1 while nothing is chosen; that is saved as offset 0.
        s.dayOffset = std::max(0, offset_->currentIndex());
        s.capacity = CapacityOf(capacity_->text());
        s.colour = colour_;
        s.from = from_->date();
        // Puts the cursor in the code box for an empty code or the rest code. It does not stop the
        // save; AddShift or UpdateShift is still called.
        if (s.code.trimmed().isEmpty() || s.code.trimmed() == kRestShiftCode)
            code_->setFocus();
        if (adding()) {
            const qint64 id = AddShift(MainConnection(), s);
            // Reached once AddShift has returned. If it throws, the caption stays and the screen
            // is still in add mode with the typing intact.
            add_->setText(kAdd);
            setTarget(id);
            // The first change to the shift just added is sent with revision 0.
            targetRevision_ = 0;
        } else {
            s.revision = targetRevision_;
            // The returned revision replaces the old one, so a second save in a row is compared
            // with the row this one wrote.
            targetRevision_ = UpdateShift(MainConnection(), s);
        }
        // Shows the number that was saved rather than the raw text. It comes before the snapshot,
        // since a rewritten box would otherwise count as unsaved typing.
        capacity_->setText(QString::number(s.capacity));
        shownValues_ = typedValues();
        LoadShiftList();
    });
}

void Frm班次设置::end()
{
    if (target_ == 0)
        return;
    if (Dialogs::Message(QStringLiteral("确定终止此项吗？"), MsgButtons::YesNo, MsgIcon::Exclamation, Dialogs::ExeTitle()) !=
        MsgResult::Yes)
        return;
    Guarded([&] {
        EndShift(MainConnection(), target_, Today());
        LoadShiftList();
    });
}
