/*
 * Builds the panel that edits one AutoSettings: a group of radio buttons for each section, a
 * read-only item box for the sections that take an item, and a night box with two checks and a
 * list of items. The controls themselves hold the values: setSettings writes them out, settings
 * reads them back, and load and save pass the result to and from a file. The "…" buttons open one
 * of two lists that fill the read-only boxes. A failed load is kept in unreadable_, which drives
 * both the one-time notice and the question asked before saving.
 */
#include "timesheets/screens/SettlementPanels.h"

#include "attendance/screens/settings_ui.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"

#include "platform/AppError.h"
#include "platform/Dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The item box of each section (-1: none), in the panel's order of sections: the sections with an item
// take the boxes in turn.
constexpr std::array<int, kAutoSections> kSectionItemBox = [] {
    // Numbers are dealt out in section order: if sections 0 and 2 take an item and section 1 does
    // not, the array begins 0, -1, 1. The same number indexes Text8 and Command5.
    std::array<int, kAutoSections> boxes{};
    int next = 0;
    for (int s = 0; s < kAutoSections; ++s)
        boxes[static_cast<size_t>(s)] = AutoSectionHasItem(static_cast<AutoSection>(s)) ? next++ : -1;
    return boxes;
}();
// The largest box number plus one is the count of item boxes; with no such section the maximum is
// -1 and the count 0.
constexpr int kItemBoxes = *std::max_element(kSectionItemBox.begin(), kSectionItemBox.end()) + 1;

// Option1 holds the radio buttons of the sections one after another, so a section starts at the
// sum of the choice counts before it. With 3 and 2 choices in sections 0 and 1, section 2 starts
// at index 5. The constructor, settings() and setSettings() must share this numbering.
int firstOption(int section)
{
    int n = 0;
    for (int i = 0; i < section; ++i)
        n += static_cast<int>(AutoSectionChoices(static_cast<AutoSection>(i)).size());
    return n;
}

} // namespace

AutoSettingsPanel::AutoSettingsPanel(QWidget* parent) : Form(parent)
{
    // One edit per section item box, then the night items' box.
    static_assert(kItemBoxes + 1 == std::tuple_size_v<decltype(Text8)>, "the item boxes and their edits disagree");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    for (int sec = 0; sec < kAutoSections; ++sec) {
        const auto section = static_cast<AutoSection>(sec);
        auto* box = new QGroupBox(AutoSectionTitle(section), this);
        box->setObjectName(QStringLiteral("Picture13_%1").arg(sec));
        auto* lay = new QVBoxLayout(box);
        auto* row = new QHBoxLayout;
        // One button group per section makes its choices exclude each other without touching those
        // of another section.
        auto* group = new QButtonGroup(box);
        const QStringList choices = AutoSectionChoices(section);
        for (int k = 0; k < choices.size(); ++k) {
            const int index = firstOption(sec) + k;
            auto* o = new QRadioButton(choices[k], box);
            o->setObjectName(QStringLiteral("Option1_%1").arg(index));
            group->addButton(o);
            row->addWidget(o);
            Option1[static_cast<size_t>(index)] = o;
        }
        lay->addLayout(row);
        if (const int t = kSectionItemBox[static_cast<size_t>(sec)]; t >= 0) {
            auto* itemRow = new QHBoxLayout;
            itemRow->addWidget(new QLabel(QStringLiteral("对应考勤项目"), box));
            Text8[static_cast<size_t>(t)] = Make::Edit(box, "x");
            Text8[static_cast<size_t>(t)]->setObjectName(QStringLiteral("Text8_%1").arg(t));
            Text8[static_cast<size_t>(t)]->setReadOnly(true);
            Command5[static_cast<size_t>(t)] = Make::Button(box, "x", QStringLiteral("…"));
            Command5[static_cast<size_t>(t)]->setObjectName(QStringLiteral("Command5_%1").arg(t));
            itemRow->addWidget(Text8[static_cast<size_t>(t)], 1);
            itemRow->addWidget(Command5[static_cast<size_t>(t)]);
            lay->addLayout(itemRow);
        }
        // Sections fill two columns row by row: section 5 goes to row 2, column 1. The night box
        // below takes row 3, column 1, where a section 7 would land, so seven sections are the
        // most this layout holds.
        grid->addWidget(box, sec / 2, sec % 2);
    }
    auto* night = new QGroupBox(QStringLiteral("夜班处理"), this);
    night->setObjectName(QStringLiteral("Picture13_7"));
    auto* nl = new QVBoxLayout(night);
    auto* checks = new QHBoxLayout;
    Check3[0] = Make::Check(night, "Check3_0", QStringLiteral("夜班计数"));
    Check3[1] = Make::Check(night, "Check3_1", QStringLiteral("考勤项目计数"));
    checks->addWidget(Check3[0]);
    checks->addWidget(Check3[1]);
    nl->addLayout(checks);
    auto* nightRow = new QHBoxLayout;
    nightRow->addWidget(new QLabel(QStringLiteral("对应考勤项目"), night));
    Text8[5] = Make::Edit(night, "Text8_5");
    Text8[5]->setReadOnly(true);
    Command5[5] = Make::Button(night, "Command5_5", QStringLiteral("…"));
    nightRow->addWidget(Text8[5], 1);
    nightRow->addWidget(Command5[5]);
    nl->addLayout(nightRow);
    grid->addWidget(night, 3, 1);

    // The pick lists drop over the panel under their "…" (placed when shown), outside the layout, so
    // that showing one squeezes none of the boxes.
    List1 = Make::List(this, "List1");
    List2 = Make::List(this, "List2");
    for (QListWidget* l : {List1, List2})
        l->hide();

    for (int i = 0; i < 6; ++i)
        connect(Command5[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] { Command5_Click(i); });
    SetClickKind(List1, ClickKind::Acts);
    connect(List1, &QListWidget::itemClicked, this, [this] { List1_Click(); });
    // Ticking a box in List2 raises itemChanged, which rewrites the night items at once, with no
    // closing step for the user.
    connect(List2, &QListWidget::itemChanged, this, [this] { List2_ItemCheck(); });
    // Comes last because it writes to the radio buttons, edits and checks made above; it leaves
    // the panel showing the defaults of AutoSettings.
    setSettings(AutoSettings());
}

AutoSettings AutoSettingsPanel::settings() const
{
    AutoSettings s;
    for (int sec = 0; sec < kAutoSections; ++sec) {
        const QStringList choices = AutoSectionChoices(static_cast<AutoSection>(sec));
        // A fresh AutoSettings may already carry a default choice; clearing it makes a section
        // with no button checked come back as empty.
        s.choice[static_cast<size_t>(sec)].clear();
        for (int k = 0; k < choices.size(); ++k)
            if (Option1[static_cast<size_t>(firstOption(sec) + k)]->isChecked()) {
                s.choice[static_cast<size_t>(sec)] = choices[k];
                break;
            }
        if (const int t = kSectionItemBox[static_cast<size_t>(sec)]; t >= 0)
            s.item[static_cast<size_t>(sec)] = Text8[static_cast<size_t>(t)]->text();
    }
    s.nightCount = Check3[0]->isChecked();
    s.nightItemsCount = Check3[1]->isChecked();
    s.nightItems = Text8[5]->text();
    return s;
}

void AutoSettingsPanel::setSettings(const AutoSettings& s)
{
    for (int sec = 0; sec < kAutoSections; ++sec) {
        const int k = static_cast<int>(AutoSectionChoices(static_cast<AutoSection>(sec)).indexOf(s.choice[static_cast<size_t>(sec)]));
        // A choice that is not among the section's texts gives -1 and leaves the button checked
        // before as it is.
        if (k >= 0)
            Option1[static_cast<size_t>(firstOption(sec) + k)]->setChecked(true);
        if (const int t = kSectionItemBox[static_cast<size_t>(sec)]; t >= 0)
            Text8[static_cast<size_t>(t)]->setText(s.item[static_cast<size_t>(sec)]);
    }
    Check3[0]->setChecked(s.nightCount);
    Check3[1]->setChecked(s.nightItemsCount);
    Text8[5]->setText(s.nightItems);
}

void AutoSettingsPanel::setItemEntries(const QStringList& entries)
{
    List1->clear();
    List1->addItems(entries);
    // Setting a check state raises itemChanged, and List2_ItemCheck would then overwrite the night
    // items with the still unticked list. The blocker keeps the text of Text8[5] while the list is
    // refilled.
    const QSignalBlocker block(List2);
    List2->clear();
    for (const QString& e : entries) {
        auto* it = new QListWidgetItem(e, List2);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
}

void AutoSettingsPanel::load(const QString& path)
{
    // The values on screen are the starting point, so whatever LoadAutoSettings does not set keeps
    // its present value. An AppError is kept for later instead of shown here; setSettings runs in
    // either case.
    AutoSettings s = settings();
    unreadable_.clear();
    told_ = false;
    try {
        LoadAutoSettings(s, path);
    } catch (const AppError& e) {
        unreadable_ = e.message();
    }
    setSettings(s);
}

void AutoSettingsPanel::tellUnreadableFile()
{
    if (unreadable_.isEmpty() || told_)
        return;
    // Set before the dialog opens, so a further call while it is up shows no second one. load()
    // resets the flag, which gives a new failure its own notice.
    told_ = true;
    Dialogs::Message(unreadable_ + QStringLiteral("。\n下面显示的是默认设置。"), MsgButtons::Ok, MsgIcon::Exclamation);
}

// Returns false when the user declines to replace an unreadable file, and nothing is written then.
// An error from SaveAutoSettings leaves by exception before unreadable_ is cleared, so the next
// attempt asks again.
bool AutoSettingsPanel::save(const QString& path)
{
    // The file on disk may hold settings someone can still mend: replaced only when the user says so.
    if (!unreadable_.isEmpty() &&
        !Dialogs::Ask(unreadable_ + QStringLiteral("。\n保存将用当前设置替换该文件，是否继续？")))
        return false;
    SaveAutoSettings(settings(), path);
    unreadable_.clear();
    return true;
}

void AutoSettingsPanel::Command5_Click(int index)
{
    // List1 serves boxes 0 to 4, so the index is stored on it for List1_Click to know which box to
    // fill.
    List1->setProperty("tag", index);
    QListWidget* list = index == 5 ? List2 : List1;
    (index == 5 ? List1 : List2)->hide();
    // A press while the list is open closes it, also when the press came from another button
    // sharing List1; the next press opens it under that button.
    if (!list->isHidden()) {
        list->hide();
        return;
    }
    dropUnder(list, index);
    list->show();
    list->raise();
}

void AutoSettingsPanel::dropUnder(QListWidget* list, int index)
{
    const QLineEdit* box = Text8[static_cast<size_t>(index)];
    const QPushButton* button = Command5[static_cast<size_t>(index)];
    const QPoint boxAt = box->mapTo(this, QPoint(0, 0));
    const QPoint buttonEnd = button->mapTo(this, QPoint(button->width(), button->height()));
    // Spans from the left edge of the edit to the right edge of its button, at least 160 wide. The
    // height is 160, less in a low panel, but not under 60.
    const int w = std::max(buttonEnd.x() - boxAt.x(), 160);
    const int h = std::min(160, std::max(60, height() - 4));
    int y = buttonEnd.y();
    // In a panel 400 high with the button ending at 300, a list of 160 would reach 460, so with
    // the edit's top at 276 it goes to 116.
    if (y + h > height())
        y = std::max(0, boxAt.y() - h);  // no room below: above the box
    // The inner max keeps the upper bound of std::clamp from falling below 0, which its contract
    // forbids, when the list is wider than the panel.
    list->setGeometry(std::clamp(boxAt.x(), 0, std::max(0, width() - w)), y, w, h);
}

void AutoSettingsPanel::List1_Click()
{
    // Reads the box number left by Command5_Click. The range test keeps out 5, the night box,
    // which List2 fills; the list closes whether or not something was copied.
    const int index = List1->property("tag").toInt();
    if (QListWidgetItem* it = List1->currentItem(); it && index >= 0 && index < 5)
        Text8[static_cast<size_t>(index)]->setText(it->text());
    List1->hide();
}

void AutoSettingsPanel::List2_ItemCheck()
{
    // The text is rebuilt from the whole list at each change, so the items stand in list order and
    // not in the order they were ticked. No ticks give an empty text.
    QStringList ticked;
    for (int i = 0; i < List2->count(); ++i)
        if (List2->item(i)->checkState() == Qt::Checked)
            ticked << List2->item(i)->text();
    Text8[5]->setText(ticked.join(u','));
}
