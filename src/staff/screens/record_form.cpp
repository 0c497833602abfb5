/*
 * Builds the page of staff record boxes from the column catalogue and moves a record between those
 * controls and a set of values by column name. build has to run first, as it makes the controls
 * that the handlers, the fills and the reads look up. The choices are loaded next, because show
 * looks stored values up in them; fields reads the page back. The chosen document type is shared
 * state: idTypeIndex_ points into idTypes_ and decides how an identity number is checked and read.
 */
#include "staff/screens/record_form.h"

#include "platform/screens/KeyboardDefaults.h"
#include "shell/screens/ListHelpers.h"
#include "shell/TextChecks.h"
#include "shell/DateHint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace StaffRecord;

namespace {

const QString kLookupTable = QStringLiteral("编辑列表信息");
const QString kLookupColumn = QStringLiteral("NewAdd_Text");
// A stored value is matched against these by exact text, so changing one here turns records
// holding the old text into unoffered values.
const QStringList kMaritalStates = {QStringLiteral("未婚"), QStringLiteral("已婚"), QStringLiteral("离异"),
                                    QStringLiteral("丧偶"), QStringLiteral("未知")};
constexpr int kItemsPerRow = 3;

// Check states as the saves count them: 0 unchecked, 1 checked, 2 greyed.
int stateOf(const QCheckBox* box)
{
    // checkState is read instead of isChecked, which is also true for a greyed box and would turn
    // a stored 2 into 1.
    switch (box->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

// The inverse of stateOf, so 0, 1 and 2 survive being shown and read back. Other values show as
// unchecked and come back as 0.
void setState(QCheckBox* box, int state)
{
    box->setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

// A list shows the stored value: the item whose text matches it, or the value itself as an extra item
// when the list no longer offers it, so that saving keeps it.
void showListValue(QComboBox* box, const QString& value, bool exact)
{
    // An empty value has to stop here, or a pick-only list could gain an empty item below.
    if (value.isEmpty()) {
        box->setCurrentIndex(-1);
        if (box->isEditable())
            box->clearEditText();
        return;
    }
    if (exact)
        box->setCurrentIndex(box->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive));
    else
        SelectComboItem(box, value);
    // An index still at -1 is taken as "not offered", and the value is then kept in one of two
    // ways.
    if (box->currentIndex() >= 0)
        return;
    if (box->isEditable()) {
        box->setEditText(value);
        return;
    }
    // A pick-only box can show nothing but its items, so the value becomes one. It stays among the
    // choices until the box is cleared.
    box->addItem(value);
    box->setCurrentIndex(box->count() - 1);
}

QString listValue(const QComboBox* box)
{
    // Typed text need not match an item, so an editable box is read by its text and not by its
    // index.
    if (box->isEditable())
        return box->currentText();
    return box->currentIndex() < 0 ? QString() : box->currentText();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Building

bool RecordForm::inPanel(const Column& c)
{
    return c.frame == u"Picture3" || c.frame == u"Picture4";
}

QString RecordForm::captionText(const Column& c)
{
    return c.required ? c.caption + QStringLiteral("<font color=\"red\">*</font>") : c.caption;
}

// A column that is not shown gets no control, so control() returns null for it and loops over
// Columns() have to allow for that.
bool RecordForm::shown(const Column& c) const
{
    return !options_.hireColumns || OnHireForm(c);
}

// Makes the control for the column's widget kind and enters it in controls_. The kind fixes the
// control's class, and later casts rely on that: a new kind needs a case here and in
// connectHandlers, show and fields.
QWidget* RecordForm::makeControl(const Column& c)
{
    QWidget* w = nullptr;
    switch (c.widget) {
    case Widget::TextBox:
    case Widget::DocumentType: {
        auto* edit = new QLineEdit;
        if (c.type == ValueType::Date)
            edit->setPlaceholderText(kDateHint);
        // The document type cannot be typed, because its text has to change together with
        // idTypeIndex_.
        edit->setReadOnly(c.widget == Widget::DocumentType || c.locked);
        w = edit;
        break;
    }
    case Widget::LookupList:
    case Widget::TypedList:
    case Widget::FixedList:
    case Widget::PostList: {
        auto* box = new QComboBox;
        box->setEditable(options_.typedLists && c.widget == Widget::TypedList);
        box->setMinimumContentsLength(8);
        w = box;
        break;
    }
    case Widget::CheckBox:
        w = new QCheckBox(c.caption);
        break;
    case Widget::SexOptions:
        w = new QWidget;
        // The sex has no single control: the holder goes into controls_, while its state is set
        // and read through optMan and optWomen.
        StaffUi::MakeSexOptions(w, optMan, optWomen)->addStretch(1);
        controls_.insert(c.name, w);
        return w;
    }
    w->setObjectName(c.control);
    controls_.insert(c.name, w);
    return w;
}

// Lays out the main grid with the photo to its right, then a group box for each frame in use, then
// the columns in catalogue order. The page is returned without a parent, so the caller must place
// it where something owns it.
QWidget* RecordForm::build(const Options& options)
{
    options_ = options;
    page = new QWidget;
    page->setObjectName(options.pageName);
    auto* outer = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    auto* mainGrid = new QGridLayout;
    top->addLayout(mainGrid, 1);
    photo = StaffUi::MakePhotoFrame(page);
    if (options.side)
        options.side(top);
    outer->addLayout(top);

    QHash<QString, QGridLayout*> grids;
    grids.insert(QString(), mainGrid);
    for (const Frame& f : Frames()) {
        // A frame gets a group box only if one of its columns is shown, so a page limited to the
        // hire columns has no empty frames.
        bool used = false;
        for (const Column& c : Columns())
            used = used || (c.frame == f.name && shown(c));
        if (!used)
            continue;
        auto* box = new QGroupBox(f.caption, page);
        box->setObjectName(f.name);
        grids.insert(f.name, new QGridLayout(box));
        outer->addWidget(box);
    }
    // The panels that follow their check boxes: 军种 beside 兵役, 等级 and 残疾证 beside 残疾.
    Picture3 = new QWidget;
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture4 = new QWidget;
    Picture4->setObjectName(QStringLiteral("Picture4"));
    auto* panel3 = new QHBoxLayout(Picture3);
    auto* panel4 = new QHBoxLayout(Picture4);
    panel3->setContentsMargins(0, 0, 0, 0);
    panel4->setContentsMargins(0, 0, 0, 0);
    // The kind of discharge: offered as drawn, though no column keeps it.
    if (options.dischargeKinds)
        for (const QString& kind : {QStringLiteral("复员"), QStringLiteral("转业")}) {
            // The panel's count numbers the options: Option2(0) for 复员, then Option2(1) for 转业.
            // Columns added to the panel before this loop would shift the numbers.
            auto* option = new QRadioButton(kind, Picture3);
            option->setObjectName(QStringLiteral("Option2(%1)").arg(panel3->count()));
            panel3->addWidget(option);
        }

    QHash<QGridLayout*, int> used;
    for (const Column& c : Columns()) {
        if (!shown(c))
            continue;
        QWidget* base = makeControl(c);
        // Panel columns take no grid cell, and their labels are not entered in captions_, so
        // caption() returns null for them.
        if (inPanel(c)) {
            QHBoxLayout* panel = c.frame == u"Picture3" ? panel3 : panel4;
            panel->addWidget(new QLabel(c.caption));
            panel->addWidget(base);
            continue;
        }
        // The item: the control with what stands beside it.
        QWidget* item = base;
        // Wraps the control and its neighbours in one widget, so that they share a grid cell.
        // controls_ still holds the control itself.
        const auto beside = [&](std::initializer_list<QWidget*> others) {
            item = new QWidget;
            auto* row = new QHBoxLayout(item);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(base, 1);
            for (QWidget* o : others)
                row->addWidget(o);
        };
        if (QWidget* extra = options.beside.value(c.name)) {
            beside({extra});
        } else if (c.name == u"证件名") {
            Command10 = new QPushButton(QStringLiteral("▼"));
            Command10->setObjectName(QStringLiteral("Command10"));
            Command10->setFixedWidth(28);
            beside({Command10});
        } else if (c.name == u"兵役") {
            beside({Picture3});
        } else if (c.name == u"残疾人") {
            beside({Picture4});
        } else if (!c.unit.isEmpty()) {
            beside({new QLabel(c.unit)});
        }
        QGridLayout* grid = grids.value(c.frame, mainGrid);
        // An item takes a caption cell and a control cell. The fifth item of a grid has at = 4,
        // which gives row 1 and col 2: caption in column 2, control in column 3.
        const int at = used[grid]++;
        const int row = at / kItemsPerRow;
        const int col = (at % kItemsPerRow) * 2;
        if (c.widget == Widget::CheckBox) {
            grid->addWidget(item, row, col, 1, 2);
            continue;
        }
        auto* caption = new QLabel(captionText(c));
        captions_.insert(c.name, caption);
        grid->addWidget(caption, row, col);
        grid->addWidget(item, row, col + 1);
    }
    // These shortcuts are null when their column is not shown. The post methods use Combo1 and the
    // document type methods use Text36 directly, so a page calling them must show those columns.
    txtNumber = qobject_cast<QLineEdit*>(control(QStringLiteral("工号")));
    // The check box beside the staff number takes room from the column: the box keeps enough for a
    // long number.
    if (txtNumber)
        txtNumber->setMinimumWidth(txtNumber->fontMetrics().horizontalAdvance(QStringLiteral("000000000000")) + 16);
    Text36 = qobject_cast<QLineEdit*>(control(QStringLiteral("证件名")));
    Combo1 = qobject_cast<QComboBox*>(control(QStringLiteral("岗位编号")));
    outer->addStretch(1);

    // The document types drop down under their box.
    List1 = new QListWidget(page);
    // The list belongs to the page but to no layout, so it can float over the boxes below it.
    List1->setObjectName(QStringLiteral("List1"));
    List1->hide();
    return page;
}

// Must follow build. textEdited, activated and clicked come from the user's actions, so filling
// the page by code does not mark it edited. The connections end with context, and their lambdas
// use this form, which therefore has to live as long as context does.
void RecordForm::connectHandlers(QObject* context, const std::function<void()>& edited,
                                 const std::function<bool()>& writable)
{
    for (const Column& c : Columns()) {
        QWidget* w = control(c.name);
        if (!w)
            continue;
        switch (c.widget) {
        case Widget::TextBox:
        case Widget::DocumentType:
            QObject::connect(qobject_cast<QLineEdit*>(w), &QLineEdit::textEdited, context, edited);
            break;
        case Widget::LookupList:
        case Widget::TypedList:
        case Widget::FixedList:
        case Widget::PostList: {
            auto* box = qobject_cast<QComboBox*>(w);
            QObject::connect(box, &QComboBox::activated, context, edited);
            if (box->isEditable())
                QObject::connect(box->lineEdit(), &QLineEdit::textEdited, context, edited);
            break;
        }
        case Widget::CheckBox:
            QObject::connect(qobject_cast<QCheckBox*>(w), &QCheckBox::clicked, context, edited);
            break;
        case Widget::SexOptions:
            QObject::connect(optMan, &QRadioButton::clicked, context, edited);
            QObject::connect(optWomen, &QRadioButton::clicked, context, edited);
            break;
        }
    }

    QObject::connect(Command10, &QPushButton::clicked, context, [this] {
        if (List1->isVisible()) {
            List1->hide();
            return;
        }
        // Text36 sits inside nested widgets, while the list is positioned relative to the page,
        // hence the mapping.
        const QPoint at = Text36->mapTo(page, QPoint(0, Text36->height()));
        List1->setGeometry(at.x(), at.y(), Text36->width() + Command10->width(), 120);
        List1->show();
        List1->raise();
    });
    QObject::connect(List1, &QListWidget::itemClicked, context, [this, edited](QListWidgetItem* item) {
        // Choosing a type changes the controls by code, which sends neither textEdited nor
        // clicked, so edited is called by hand.
        chooseDocumentType(List1->row(item));
        edited();
    });
    TakeKeysAsDropDown(List1, [this] { List1->hide(); });

    auto* txtName = qobject_cast<QLineEdit*>(control(QStringLiteral("姓名")));
    // Removes spaces as they are typed and keeps the cursor at its letter. With a space typed
    // inside 张三, the cursor is at 2 and one space lies before it, so it goes back to 1. setText
    // does not send textEdited, so the handler does not call itself.
    QObject::connect(txtName, &QLineEdit::textEdited, context, [txtName](const QString& text) {
        if (!text.contains(u' '))
            return;
        const int pos = txtName->cursorPosition();
        const auto before = static_cast<int>(text.left(pos).count(u' '));
        QString joined = text;
        joined.remove(u' ');
        txtName->setText(joined);
        txtName->setCursorPosition(pos - before);
    });
    QObject::connect(qobject_cast<QLineEdit*>(control(QStringLiteral("身份证号码"))), &QLineEdit::textEdited, context,
                     [this](const QString& text) { idNumberEdited(text); });
    // toggled also fires when code changes the box, so the panel follows a record being shown. A
    // greyed box counts as on. writable is asked at each toggle; a change of it alone does not
    // reach the panel.
    QObject::connect(qobject_cast<QCheckBox*>(control(QStringLiteral("兵役"))), &QCheckBox::toggled, context,
                     [this, writable](bool on) { Picture3->setEnabled(on && writable()); });
    QObject::connect(qobject_cast<QCheckBox*>(control(QStringLiteral("残疾人"))), &QCheckBox::toggled, context,
                     [this, writable](bool on) { Picture4->setEnabled(on && writable()); });
    // The boxes start unchecked without sending toggled, so the panels' first state is set here.
    Picture3->setEnabled(false);
    Picture4->setEnabled(false);
}

QString RecordForm::typed(const char16_t* column) const
{
    return qobject_cast<QLineEdit*>(control(QString::fromUtf16(column)))->text();
}

// ---------------------------------------------------------------------------------------------------
// Showing and reading a record

void RecordForm::fillLists()
{
    for (const Column& c : Columns()) {
        auto* box = qobject_cast<QComboBox*>(control(c.name));
        if (!box)
            continue;
        // The category list comes from its own table; the other kinds share one table and are told
        // apart by lookupKind. Qt selects the first item added to an empty combo box, so show or
        // clear has to follow a fill, or a choice such as 未婚 could remain.
        if (c.lookupKind == kCategoryList)
            FillListFromTable(box, kCategoryList, QStringLiteral("类别名称"), QString());
        else if (!c.lookupKind.isEmpty())
            FillListFromTable(box, kLookupTable, kLookupColumn, c.lookupKind);
        else if (c.widget == Widget::FixedList) {
            box->clear();
            box->addItems(kMaritalStates);
        }
    }
}

// Needs no database. It adds without emptying the box, so a second call would double the items.
void RecordForm::fillFixedLists()
{
    for (const Column& c : Columns())
        if (c.widget == Widget::FixedList)
            if (auto* box = qobject_cast<QComboBox*>(control(c.name)))
                box->addItems(kMaritalStates);
}

void RecordForm::fillPosts(const std::vector<PostItem>& posts)
{
    Combo1->clear();
    for (const PostItem& p : posts)
        Combo1->addItem(p.text(), p.code);
    // Takes back Qt's automatic choice of the first item, so that no post counts as chosen until
    // someone picks it or a record is shown.
    Combo1->setCurrentIndex(-1);
}

// Goes by the control's class; a column that is not shown gives null and matches no branch. The
// age caption and the photo are left as they are.
void RecordForm::clear()
{
    for (const Column& c : Columns()) {
        QWidget* w = control(c.name);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->clear();
        else if (auto* b = qobject_cast<QComboBox*>(w)) {
            b->setCurrentIndex(-1);
            if (b->isEditable())
                b->clearEditText();
        } else if (auto* x = qobject_cast<QCheckBox*>(w))
            x->setChecked(false);
    }
    StaffUi::ShowSex(optMan, optWomen, QString());
    idTypeIndex_ = -1;
}

// A null value empties a text box and unchecks a check box, so those do not keep the previous
// record's contents.
void RecordForm::show(const RecordFields& fields, bool keepUnofferedPost)
{
    for (const Column& c : Columns()) {
        QWidget* w = control(c.name);
        if (!w)
            continue;
        const QVariant v = fields.value(c.name);
        switch (c.widget) {
        case Widget::TextBox:
            qobject_cast<QLineEdit*>(w)->setText(v.toString());
            break;
        case Widget::LookupList:
        case Widget::TypedList:
        case Widget::FixedList: {
            auto* box = qobject_cast<QComboBox*>(w);
            const QString value = v.toString();
            if (options_.keepsUnoffered)
                showListValue(box, value, c.widget == Widget::FixedList);
            else if (c.widget == Widget::FixedList)
                box->setCurrentIndex(value.isEmpty() ? -1 : box->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive));
            else
                SelectComboItem(box, value);
            break;
        }
        case Widget::PostList: {
            const QString code = v.toString();
            // Posts are found by code, not by the text shown. An unoffered code is added as both
            // text and data, so chosenPost returns it unchanged; without keepUnofferedPost the box
            // shows none and fields gives an empty post.
            int at = code.isEmpty() ? -1 : Combo1->findData(code);
            if (at < 0 && !code.isEmpty() && keepUnofferedPost) {
                Combo1->addItem(code, code);
                at = Combo1->count() - 1;
            }
            Combo1->setCurrentIndex(at);
            break;
        }
        case Widget::CheckBox:
            setState(qobject_cast<QCheckBox*>(w), v.toInt());
            break;
        case Widget::SexOptions:
            StaffUi::ShowSex(optMan, optWomen, v.toString());
            break;
        case Widget::DocumentType:
            showDocumentType(v.toString());
            break;
        }
    }
}

// Columns without a control are left out of the result, not entered as empty. Texts, dates
// included, are returned as typed, and a sex with neither option chosen is an empty string.
RecordFields RecordForm::fields() const
{
    RecordFields fields;
    for (const Column& c : Columns()) {
        QWidget* w = control(c.name);
        if (!w)
            continue;
        switch (c.widget) {
        case Widget::TextBox:
        case Widget::DocumentType:
            fields.insert(c.name, qobject_cast<QLineEdit*>(w)->text());
            break;
        case Widget::LookupList:
        case Widget::TypedList:
        case Widget::FixedList:
            fields.insert(c.name, listValue(qobject_cast<QComboBox*>(w)));
            break;
        case Widget::PostList:
            fields.insert(c.name, chosenPost());
            break;
        case Widget::CheckBox:
            fields.insert(c.name, stateOf(qobject_cast<QCheckBox*>(w)));
            break;
        case Widget::SexOptions:
            fields.insert(c.name, optMan->isChecked()   ? QStringLiteral("男")
                                  : optWomen->isChecked() ? QStringLiteral("女")
                                                          : QString());
            break;
        }
    }
    return fields;
}

QString RecordForm::chosenPost() const
{
    return Combo1->currentIndex() < 0 ? QString() : Combo1->currentData().toString();
}

// ---------------------------------------------------------------------------------------------------
// The document type and the number it checks

void RecordForm::loadIdTypes(Database& db)
{
    // List1 gets the names in the order of idTypes_, so its row number is the index
    // chooseDocumentType expects.
    idTypes_ = LoadIdTypes(db);
    List1->clear();
    for (const IdType& t : idTypes_)
        List1->addItem(t.name);
}

// Turns idTypeIndex_ into a rule. -1 gives the default rule and counts as known. An index past the
// end, such as 4 after a reload that found 3 types, also returns the default rule, but known is
// false when unlistedTypeRefused is set.
IdType RecordForm::currentIdType(bool* known) const
{
    if (known)
        *known = true;
    if (idTypeIndex_ < 0)
        return DefaultIdType();
    if (idTypeIndex_ < static_cast<int>(idTypes_.size()))
        return idTypes_[static_cast<size_t>(idTypeIndex_)];
    if (known)
        *known = !options_.unlistedTypeRefused;
    return DefaultIdType();
}

bool RecordForm::idNumberInvalid(const QString& number) const
{
    bool known = false;
    const IdType type = currentIdType(&known);
    return !known || IdNumberIsInvalid(number, type);
}

void RecordForm::showDocumentType(const QString& name)
{
    // A name without a match leaves -1, which means the default rule and not the refusal kept for
    // an index past the end.
    idTypeIndex_ = -1;
    if (options_.keepsUnoffered || !name.isEmpty())
        for (int i = 0; i < static_cast<int>(idTypes_.size()); ++i)
            if (idTypes_[static_cast<size_t>(i)].name == name) {
                idTypeIndex_ = i;
                break;
            }
    // A stored type the list no longer has keeps its name where unoffered values are kept; its number
    // is then checked by the default rule.
    const bool asId = name.isEmpty() || (idTypeIndex_ < 0 && !options_.keepsUnoffered);
    Text36->setText(asId ? QStringLiteral("身份证") : name);
}

void RecordForm::chooseDocumentType(int index)
{
    if (index < 0 || index >= static_cast<int>(idTypes_.size()))
        return;
    const IdType& t = idTypes_[static_cast<size_t>(index)];
    Text36->setText(t.name);
    idTypeIndex_ = index;
    List1->hide();
    // Set in both directions: a type that is not foreign unchecks the box again.
    qobject_cast<QCheckBox*>(control(QStringLiteral("外籍")))->setChecked(t.foreign);
    Text36->setFocus();
}

// Runs on each edit of the number. Emptying it clears the birth date and the age but not the sex.
// Otherwise birth date and sex are each replaced only when the number yields them, so a number
// that yields neither changes nothing.
void RecordForm::idNumberEdited(const QString& text)
{
    auto* birth = qobject_cast<QLineEdit*>(control(QStringLiteral("出生日期")));
    if (TrimBlanks(text).isEmpty()) {
        birth->clear();
        photo.age->setText(kAgeCaption);
        return;
    }
    bool known = false;
    const IdType type = currentIdType(&known);
    if (!known)
        return;
    const IdDerivation d = DeriveFromIdNumber(text, type);
    if (d.birth) {
        birth->setText(DateText(*d.birth));
        // The age is counted to the server's date once today is set, and to the local clock's date
        // before that.
        photo.age->setText(AgeCaptionWithUnit(*d.birth, today.isValid() ? today : QDate::currentDate()));
    }
    if (d.sex)
        StaffUi::ShowSex(optMan, optWomen, *d.sex);
}
