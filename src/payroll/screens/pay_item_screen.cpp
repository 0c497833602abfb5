/*
 * Maintains pay categories, the pay items below them and the order in which items are shown.
 * Form_Activate loads a tree whose nodes carry prefixed keys: F plus a category code, X plus an
 * item code. A click stores the key in selectedKey_, and showNode fills the boxes and sets which
 * Command1 buttons are enabled. The add and modify handlers toggle an editing mode held in button
 * captions and enabled states, and the save handlers read that state to choose between inserting
 * and updating. openedCategory_ and openedItem_ keep the record as loaded, and an update passes it
 * along with the edited one.
 */
#include "payroll/screens/PayrollScreens.h"

#include "payroll/PayCatalogue.h"
#include "payroll/TaxSettings.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/StatusBars.h"
#include "platform/TypedText.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Shaped like a category key, so items of category GDS hang below this node. Tests for an F prefix
// match it as well, which is why showNode compares with this key first.
const QString kTaxNodeKey = QStringLiteral("FGDS");
// Tree nodes keep their prefixed key under this role; entries of List1 keep the bare item code.
constexpr int kKeyRole = Qt::UserRole;

void ShowStepError(const std::exception& e)
{
    const auto* app = dynamic_cast<const AppError*>(&e);
    Dialogs::Message(app ? app->message() : QString::fromUtf8(e.what()), MsgButtons::Ok, MsgIcon::Information,
                     QStringLiteral("提示"));
}

// A null node gives an empty key, which matches neither prefix, so currentItem() can be passed
// unchecked.
QString KeyOf(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kKeyRole).toString() : QString();
}

} // namespace

// Builds and wires the widgets; the tree and the order list stay empty until Form_Activate.
// Numbers in Text1 and Command1 are fixed identities used by the handlers, not layout positions:
// the item buttons stand in the order 6, 4, 7, 5.
frm工资项目::frm工资项目(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm工资项目"));
    setWindowTitle(QStringLiteral("工资项目"));
    auto* top = new QHBoxLayout;
    auto* treeColumn = new QVBoxLayout;
    treeColumn->addWidget(new QLabel(QStringLiteral("工资项目和类别"), this));
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    treeColumn->addWidget(TreeView1);
    top->addLayout(treeColumn, 2);

    auto* orderColumn = new QVBoxLayout;
    orderColumn->addWidget(new QLabel(QStringLiteral("显示顺序"), this));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    orderColumn->addWidget(List1);
    auto* orderButtons = new QHBoxLayout;
    Command4 = new QPushButton(QStringLiteral("▶"), this);
    Command4->setObjectName(QStringLiteral("Command4"));
    Command5 = new QPushButton(QStringLiteral("◀"), this);
    Command5->setObjectName(QStringLiteral("Command5"));
    Command2 = new QPushButton(QStringLiteral("保存顺序"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    orderButtons->addWidget(Command4);
    orderButtons->addWidget(Command5);
    orderButtons->addWidget(Command2);
    orderColumn->addLayout(orderButtons);
    top->addLayout(orderColumn, 1);

    // Boxes 0 to 2 belong to the category and 3 to 5 to the item. Enter, key 13, moves the focus
    // on and is returned as 0; other keys pass unchanged.
    auto box = [this](int i) {
        Text1[i] = new QLineEdit(this);
        Text1[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        HighlightOnFocus(Text1[i]);
        OnKeyPress(Text1[i], [this](int key) {
            if (key == 13)
                focusNextChild();
            return key == 13 ? 0 : key;
        });
        return Text1[i];
    };
    auto button = [this](int i, const QString& caption) {
        Command1[i] = new QPushButton(caption, this);
        Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        return Command1[i];
    };
    auto* frames = new QVBoxLayout;
    auto* category = new QGroupBox(QStringLiteral("工资项目类别"), this);
    auto* cg = new QGridLayout(category);
    cg->addWidget(new QLabel(QStringLiteral("类别编号 *"), this), 0, 0);
    cg->addWidget(box(0), 0, 1);
    cg->addWidget(new QLabel(QStringLiteral("类别名称 *"), this), 1, 0);
    cg->addWidget(box(1), 1, 1);
    cg->addWidget(new QLabel(QStringLiteral("备    注"), this), 2, 0);
    cg->addWidget(box(2), 2, 1);
    Check3 = new QCheckBox(QStringLiteral("奖金、补贴类"), this);
    Check3->setObjectName(QStringLiteral("Check3"));
    cg->addWidget(Check3, 3, 1);
    auto* cb = new QHBoxLayout;
    cb->addWidget(button(0, QStringLiteral("添加(&A)")));
    cb->addWidget(button(1, QStringLiteral("修改(&M)")));
    cb->addWidget(button(2, QStringLiteral("保存(&S)")));
    cb->addWidget(button(3, QStringLiteral("删除(&D)")));
    cg->addLayout(cb, 4, 0, 1, 2);
    frames->addWidget(category);

    auto* item = new QGroupBox(QStringLiteral("工资项目"), this);
    auto* ig = new QGridLayout(item);
    ig->addWidget(new QLabel(QStringLiteral("项目编号 *"), this), 0, 0);
    ig->addWidget(box(3), 0, 1);
    ig->addWidget(new QLabel(QStringLiteral("项目名称 *"), this), 1, 0);
    ig->addWidget(box(4), 1, 1);
    ig->addWidget(new QLabel(QStringLiteral("备注"), this), 2, 0);
    ig->addWidget(box(5), 2, 1);
    auto check = [this](QCheckBox*& c, const char* name, const QString& caption) {
        c = new QCheckBox(caption, this);
        c->setObjectName(QString::fromLatin1(name));
        c->setToolTip(QStringLiteral("例如四金中的一部分"));
        return c;
    };
    auto* checks = new QGridLayout;
    checks->addWidget(check(Check1, "Check1", QStringLiteral("公司代缴项目")), 0, 0);
    checks->addWidget(check(Check2, "Check2", QStringLiteral("工资单表中允许修改金额")), 0, 1);
    checks->addWidget(check(Check4, "Check4", QStringLiteral("计人事费用项目")), 1, 0);
    checks->addWidget(check(Check5, "Check5", QStringLiteral("合同约定项")), 1, 1);
    ig->addLayout(checks, 3, 0, 1, 2);
    auto* note = new QLabel(QStringLiteral("* 请注意选择下面工资项目对应的属性"), this);
    note->setStyleSheet(QStringLiteral("color: red"));
    ig->addWidget(note, 4, 0, 1, 2);
    auto* options = new QGroupBox(QStringLiteral("请选择对应属性"), this);
    auto* ol = new QHBoxLayout(options);
    // The position of a caption is the value saved in PayItem::attribute, so reordering them would
    // change the meaning of saved items.
    const QString captions[] = {QStringLiteral("劳动报酬"), QStringLiteral("交通费"), QStringLiteral("生活费或饭贴"),
                                QStringLiteral("其他")};
    for (int i = 0; i < 4; ++i) {
        Option1[i] = new QRadioButton(captions[i], options);
        Option1[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        ol->addWidget(Option1[i]);
    }
    ig->addWidget(options, 5, 0, 1, 2);
    auto* ib = new QHBoxLayout;
    ib->addWidget(button(6, QStringLiteral("添加")));
    ib->addWidget(button(4, QStringLiteral("保存")));
    ib->addWidget(button(7, QStringLiteral("删除")));
    ib->addWidget(button(5, QStringLiteral("退出(&E)")));
    ig->addLayout(ib, 6, 0, 1, 2);
    frames->addWidget(item);
    top->addLayout(frames, 3);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setMaximumHeight(90);
    layout->addWidget(MSFlexGrid1);
    layout->addWidget(MakeCaptionStatusBar(this));
    // Until the order is shown the strip holds its captions only: no empty header or cell to pick.
    MSFlexGrid1->setRows(3);
    MSFlexGrid1->setCols(1);
    writeStripCaptions();
    // The strip only shows the order: its current cell is drawn as a caption, never as a choice.
    QPalette strip = MSFlexGrid1->palette();
    strip.setColor(QPalette::Highlight, strip.color(QPalette::Button));
    strip.setColor(QPalette::HighlightedText, strip.color(QPalette::ButtonText));
    MSFlexGrid1->setPalette(strip);

    // Nothing is selected at first, so of the Command1 buttons just adding a category (0) and
    // leaving (5) are usable.
    for (int i = 1; i <= 7; ++i)
        if (i != 5)
            Command1[i]->setEnabled(false);
    // Codes are typed when a record is added; the add modes unlock these boxes, and a change keeps
    // the code.
    Text1[0]->setReadOnly(true);
    Text1[3]->setReadOnly(true);

    // itemClicked reports user clicks, so the setCurrentItem() calls in nodeClicked and
    // LoadPayItemTree do not start another round.
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { nodeClicked(n); });
    connect(Command1[0], &QPushButton::clicked, this, [this] { categoryAdd_Click(); });
    connect(Command1[1], &QPushButton::clicked, this, [this] { categoryModify_Click(); });
    connect(Command1[2], &QPushButton::clicked, this, [this] { categorySave_Click(); });
    connect(Command1[3], &QPushButton::clicked, this, [this] { categoryDelete_Click(); });
    connect(Command1[6], &QPushButton::clicked, this, [this] { itemAdd_Click(); });
    connect(Command1[4], &QPushButton::clicked, this, [this] { itemSave_Click(); });
    connect(Command1[7], &QPushButton::clicked, this, [this] { itemDelete_Click(); });
    // The exit button closes as the close box does: the closing asks its question once.
    connect(Command1[5], &QPushButton::clicked, this, [this] { CloseScreen(this); });
    // Appends the selected item to the order list, keeping its code without the X: key X0101
    // becomes 0101. The database is not touched until Command2 saves the list.
    connect(Command4, &QPushButton::clicked, this, [this] {
        QTreeWidgetItem* node = TreeView1->currentItem();
        if (!node || !KeyOf(node).startsWith(u'X')) {
            Dialogs::Message(QStringLiteral("请先选择工资项目"));
            return;
        }
        for (int i = 0; i < List1->count(); ++i) {
            if (List1->item(i)->text() == node->text(0)) {
                Dialogs::Message(QStringLiteral("已设置该项目的显示顺序，不能重复设置！"));
                return;
            }
        }
        auto* entry = new QListWidgetItem(node->text(0), List1);
        entry->setData(kKeyRole, KeyOf(node).mid(1));
    });
    // Deleting a QListWidgetItem also takes it out of its list, and deleting null when no row is
    // current does nothing.
    auto remove = [this] { delete List1->currentItem(); };
    connect(Command5, &QPushButton::clicked, this, remove);
    connect(List1, &QListWidget::itemDoubleClicked, this, remove);
    connect(Command2, &QPushButton::clicked, this, [this] {
        // An empty list returns without saving, so the stored order stays as it was.
        if (List1->count() == 0)
            return;
        QStringList codes;
        for (int i = 0; i < List1->count(); ++i)
            codes << List1->item(i)->data(kKeyRole).toString();
        try {
            // Passes the order last loaded or saved together with the new one. shownOrder_ is
            // replaced after the call succeeds, so a failed save keeps the old base for the next
            // try.
            SaveDisplayOrder(MainConnection(), shownOrder_, codes);
            shownOrder_.clear();
            for (const QString& c : codes)
                shownOrder_ << c.trimmed();
            Dialogs::Message(QStringLiteral("保存顺序成功！"));
        } catch (const std::exception& e) {
            ShowStepError(e);
        }
    });
}

void frm工资项目::closeEvent(QCloseEvent* e)
{
    // The tax item is the one the income-tax settings name (an item of any category may be it). Without
    // one the user is offered to set it: Yes keeps this window open and brings those settings forward
    // on their tax item box.
    bool set = true;
    // A failed check leaves set at true, so a database error is shown but does not keep the window
    // from closing.
    try {
        set = TaxItemIsSet(MainConnection());
    } catch (const std::exception& ex) {
        ShowStepError(ex);
    }
    if (!set && Dialogs::Message(QStringLiteral("个人收入调节税项目未设置，是否设置？"), MsgButtons::YesNo) == MsgResult::Yes) {
        e->ignore();
        frm个人所得税设置* tax = DefaultInstance<frm个人所得税设置>();
        ShowAsChildWindow(tax);
        tax->ChooseTaxItem();
        return;
    }
    e->accept();
}

// Activation can recur; the flag is set before loading, so even a failed load is not repeated.
void frm工资项目::Form_Activate()
{
    if (loaded_)
        return;
    loaded_ = true;
    try {
        // The strip is built from List1, so it must come last. An exception in one step skips
        // those after it.
        LoadPayItemTree();
        LoadDisplayOrderList();
        ShowDisplayOrderStrip();
    } catch (const std::exception& e) {
        ShowStepError(e);
    }
    keepShown();
}

// Category nodes go in first because items look up their parent by key. Category 01 gets key F01,
// and an item 0101 in it gets X0101 below that node.
void frm工资项目::LoadPayItemTree()
{
    Database& db = MainConnection();
    TreeView1->clear();
    auto node = [](QTreeWidgetItem* n, const QString& key, const QString& text) {
        n->setText(0, text);
        n->setData(0, kKeyRole, key);
        return n;
    };
    for (const PayCategory& c : ReadPayCategories(db))
        node(new QTreeWidgetItem(TreeView1), u'F' + c.code, c.code + u' ' + c.name);
    node(new QTreeWidgetItem(TreeView1), kTaxNodeKey, QStringLiteral("GDS 个人调节税"));
    for (const PayItem& i : ReadPayItems(db)) {
        // An item whose category has no node is left out of the tree.
        QTreeWidgetItem* parent = nodeOf(u'F' + i.category);
        if (parent)
            node(new QTreeWidgetItem(parent), u'X' + i.code, i.code + u' ' + i.name);
    }
    TreeView1->expandAll();
    // No node is current until one is clicked: a focus frame would point at an item whose boxes are empty.
    TreeView1->setCurrentItem(nullptr);
}

// Compares complete keys, prefix included, so a category 01 and an item 01 stay distinct. Null
// means no such node, and callers must allow for it.
QTreeWidgetItem* frm工资项目::nodeOf(const QString& key) const
{
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
        if (KeyOf(*it) == key)
            return *it;
    }
    return nullptr;
}

// Fills List1 and shownOrder_ from the same records; shownOrder_ then stays unchanged while the
// user edits the list.
void frm工资项目::LoadDisplayOrderList()
{
    List1->clear();
    shownOrder_.clear();
    for (const PayItem& i : ReadDisplayOrder(MainConnection())) {
        auto* entry = new QListWidgetItem(i.code + u' ' + i.name, List1);
        entry->setData(kKeyRole, i.code);
        shownOrder_ << i.code;
    }
    // With no current row, Command5 removes nothing until the user picks one.
    List1->setCurrentIndex(QModelIndex());
}

// Column 0 holds the captions, so entry i of List1 goes to column i + 1: three entries need four
// columns. An empty list leaves the strip as it is.
void frm工资项目::ShowDisplayOrderStrip()
{
    if (List1->count() == 0)
        return;
    FlexGrid* g = MSFlexGrid1;
    g->setRows(3);
    g->setCols(1 + List1->count());
    writeStripCaptions();
    for (int i = 0; i < List1->count(); ++i) {
        const QString text = List1->item(i)->text();
        g->setTextMatrix(0, i + 1, CodeBeforeBlank(text));
        g->setTextMatrix(1, i + 1, text.section(u' ', 1));
        g->setColAlignment(i + 1, 4);
    }
}

void frm工资项目::writeStripCaptions()
{
    MSFlexGrid1->setTextMatrix(0, 0, QStringLiteral("项目编号"));
    MSFlexGrid1->setTextMatrix(1, 0, QStringLiteral("项目名称"));
}

// Leaves boxes 0 to 2 alone, because the category stays shown while an item is added to it.
void frm工资项目::clearItemBoxes()
{
    for (int i = 3; i <= 5; ++i)
        Text1[i]->clear();
}

// Check3 is left out because it belongs to the category.
void frm工资项目::resetItemFlags()
{
    for (QCheckBox* c : {Check1, Check2, Check4, Check5})
        c->setChecked(false);
    // No attribute chosen: the clerk picks one for the new item.
    for (QRadioButton* o : Option1) {
        // Qt does not let the checked button of an exclusive group be unchecked, so exclusivity is
        // suspended for the moment.
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
    }
}

// Condenses the entry fields into one string that nodeClicked compares with shownValues_ to notice
// unsaved typing. It serves comparison, not splitting, as a | typed in a box is not escaped. With
// Check3 alone ticked, the check part reads 0|0|1|0|0.
QString frm工资项目::typedValues() const
{
    QStringList v;
    for (const QLineEdit* t : Text1)
        v << t->text();
    for (const QCheckBox* c : {Check1, Check2, Check3, Check4, Check5})
        v << (c->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    for (const QRadioButton* o : Option1)
        v << (o->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    return v.join(u'|');
}

// Asks before unsaved typing is overwritten. keepShown() has to follow showNode(), because that
// call refills the boxes.
void frm工资项目::nodeClicked(QTreeWidgetItem* n)
{
    if (typedValues() != shownValues_ && !Dialogs::Ask(kReopenPayItemQuestion)) {
        // The typed item stays, and the tree points at it again.
        TreeView1->setCurrentItem(selectedKey_.isEmpty() ? nullptr : nodeOf(selectedKey_));
        return;
    }
    selectedKey_ = KeyOf(n);
    showNode(n);
    keepShown();
}

// Decides by selectedKey_, which must be set before the call. The node itself is deleted when its
// item no longer exists, so the caller must not use it afterwards.
void frm工资项目::showNode(QTreeWidgetItem* n)
{
    try {
        if (selectedKey_ == kTaxNodeKey) {
            Text1[0]->setText(QStringLiteral("GDS"));
            Text1[1]->setText(QStringLiteral("个人所得税"));
            Text1[2]->setText(QStringLiteral("系统自动设置"));
            for (int i : {0, 1, 2, 3, 7})
                Command1[i]->setEnabled(false);
            Command1[4]->setEnabled(true);
            // The tax node takes one item through this screen. Without a child, a click goes
            // straight into adding: button 6 reads 取消, the code box opens, and a save puts the
            // item in category GDS. With a child, adding is disabled.
            const bool empty = n->childCount() == 0;
            Command1[6]->setEnabled(empty);
            Command1[6]->setText(empty ? QStringLiteral("取消") : QStringLiteral("添加"));
            Text1[3]->setReadOnly(!empty);
            if (empty) {
                clearItemBoxes();
                resetItemFlags();  // a new item starts from the defaults, not the last item shown
            }
            (empty ? Text1[3] : Text1[4])->setFocus();
            return;
        }
        if (selectedKey_.startsWith(u'F')) {
            clearItemBoxes();
            const auto c = ReadPayCategory(MainConnection(), selectedKey_.mid(1));
            if (!c)
                return;
            // Kept so that categorySave_Click can check the code and hand the loaded values to
            // UpdatePayCategory.
            openedCategory_ = *c;
            Text1[0]->setText(c->code);
            Text1[1]->setText(c->name);
            Text1[2]->setText(c->remark);
            Check3->setChecked(c->bonus);
            Command1[1]->setEnabled(true);
            Command1[3]->setEnabled(true);
            Command1[6]->setEnabled(true);
            Command1[6]->setText(QStringLiteral("添加"));
            Command1[7]->setEnabled(false);
            Command1[4]->setEnabled(false);
            Check1->setChecked(false);
            return;
        }
        Command1[1]->setEnabled(false);
        Command1[3]->setEnabled(false);
        Command1[6]->setEnabled(false);
        Command1[7]->setEnabled(true);
        Command1[4]->setEnabled(true);
        const auto i = ReadPayItem(MainConnection(), selectedKey_.mid(1));
        if (!i) {
            Dialogs::Message(QStringLiteral("该项目已被其他用户删除"), MsgButtons::Ok, MsgIcon::Information, QStringLiteral("提示"));
            // Deleting the node takes it out of the tree; the key is cleared as well so that a
            // later save or delete finds no target.
            delete n;
            selectedKey_.clear();
            clearItemBoxes();
            Command1[7]->setEnabled(false);
            Command1[4]->setEnabled(false);
            return;
        }
        openedItem_ = *i;
        Text1[3]->setText(i->code);
        Text1[4]->setText(i->name);
        Text1[5]->setText(i->remark);
        Check1->setChecked(i->companyPaid);
        Check2->setChecked(i->editable);
        Check4->setChecked(i->personnelCost);
        Check5->setChecked(i->contractual);
        // A missing attribute or one outside 0 to 2 shows as option 3: null and 7 both select 其他,
        // while 1 selects 交通费. A later save then passes 3.
        const int option = i->attribute && *i->attribute >= 0 && *i->attribute <= 2 ? *i->attribute : 3;
        Option1[option]->setChecked(true);
        if (const auto c = ReadPayCategory(MainConnection(), i->category)) {
            openedCategory_ = *c;
            Text1[0]->setText(c->code);
            Text1[1]->setText(c->name);
            Text1[2]->setText(c->remark);
            Check3->setChecked(c->bonus);
        }
    } catch (const std::exception& e) {
        ShowStepError(e);
    }
}

// Starts or ends adding, depending on the caption, so categorySave_Click calls it again to leave
// the mode. The compared text must match the caption given in the constructor, accelerator
// included; otherwise a press would count as a cancel.
void frm工资项目::categoryAdd_Click()
{
    const bool start = Command1[0]->text() == u"添加(&A)";
    Command1[0]->setText(start ? QStringLiteral("取消(&C)") : QStringLiteral("添加(&A)"));
    Text1[0]->setReadOnly(!start);
    Command1[2]->setEnabled(start);
    TreeView1->setEnabled(!start);
    if (start) {
        for (int i = 0; i < 3; ++i)
            Text1[i]->clear();
        for (int i : {1, 3, 6, 7})
            Command1[i]->setEnabled(false);
        Text1[0]->setFocus();
    }
    keepShown();  // the tree is locked while adding; a cancel drops the typing on purpose
}

// Toggles by caption like categoryAdd_Click. Disabling button 0 is more than a lock:
// categorySave_Click takes it as the sign that a category is being changed.
void frm工资项目::categoryModify_Click()
{
    const bool start = Command1[1]->text() == u"修改(&M)";
    Command1[1]->setText(start ? QStringLiteral("取消(&C)") : QStringLiteral("修改(&M)"));
    Command1[2]->setEnabled(start);
    TreeView1->setEnabled(!start);
    Command1[0]->setEnabled(!start);
    Command1[6]->setEnabled(!start);
    if (start) {
        Command1[3]->setEnabled(false);
        Text1[1]->setFocus();
    }
    keepShown();
}

void frm工资项目::categorySave_Click()
{
    const PayCategory c{Text1[0]->text().trimmed(), Text1[1]->text().trimmed(), Text1[2]->text().trimmed(), Check3->isChecked()};
    try {
        // Button 0 is enabled while adding, when it reads 取消(&C), and disabled while modifying.
        if (Command1[0]->isEnabled()) {
            // The database comes first: if it throws, neither the tree nor the mode changes, and
            // the typed values remain for another try.
            AddPayCategory(MainConnection(), c);
            auto* n = new QTreeWidgetItem(TreeView1);
            n->setText(0, c.code + u' ' + c.name);
            n->setData(0, kKeyRole, u'F' + c.code);
            categoryAdd_Click();
            keepShown();
        } else {
            // Prevents the loaded values of one category from being paired with the edits of
            // another.
            if (openedCategory_.code != c.code) {
                Dialogs::Message(QStringLiteral("请先选择工资项目的分类"));
                return;
            }
            UpdatePayCategory(MainConnection(), openedCategory_, c);
            // The stored row becomes the base for the next change; if it is gone, the previous
            // copy is kept.
            openedCategory_ = ReadPayCategory(MainConnection(), c.code).value_or(openedCategory_);
            if (QTreeWidgetItem* n = nodeOf(u'F' + c.code))
                n->setText(0, c.code + u' ' + c.name);
            categoryModify_Click();
            keepShown();
        }
    } catch (const std::exception& e) {
        ShowStepError(e);
    }
}

void frm工资项目::categoryDelete_Click()
{
    // The prefix alone would also accept the fixed tax node.
    if (!selectedKey_.startsWith(u'F') || selectedKey_ == kTaxNodeKey)
        return;
    try {
        DeletePayCategory(MainConnection(), selectedKey_.mid(1));
        // Deleting a tree node deletes its children too, and a null result is harmless. The lookup
        // needs the key, so it is cleared afterwards.
        delete nodeOf(selectedKey_);
        selectedKey_.clear();
        for (int i = 0; i < 3; ++i)
            Text1[i]->clear();
        Command1[1]->setEnabled(false);
        Command1[3]->setEnabled(false);
        keepShown();
    } catch (const std::exception& e) {
        ShowStepError(e);
    }
}

// Toggles by caption, and itemSave_Click calls it to finish. Locking the tree holds selectedKey_
// on the category the new item will join, and buttons 0 to 3 go off so that no category edit can
// start meanwhile. The item boxes are cleared on start and cancel alike.
void frm工资项目::itemAdd_Click()
{
    const bool start = Command1[6]->text() == u"添加";
    Command1[6]->setText(start ? QStringLiteral("取消") : QStringLiteral("添加"));
    Command1[4]->setEnabled(start);
    TreeView1->setEnabled(!start);
    clearItemBoxes();
    Text1[3]->setReadOnly(!start);
    for (int i = 0; i <= 3; ++i)
        Command1[i]->setEnabled(!start);
    if (start) {
        resetItemFlags();  // a new item starts from the defaults, not the last item shown
        Text1[3]->setFocus();
    }
    keepShown();
}

void frm工资项目::itemSave_Click()
{
    PayItem i;
    i.code = Text1[3]->text().trimmed();
    i.name = Text1[4]->text().trimmed();
    i.remark = Text1[5]->text().trimmed();
    i.companyPaid = Check1->isChecked();
    i.editable = Check2->isChecked();
    i.personnelCost = Check4->isChecked();
    i.contractual = Check5->isChecked();
    // With no option chosen, attribute keeps the value a new PayItem starts with.
    for (int k = 0; k < 4; ++k)
        if (Option1[k]->isChecked())
            i.attribute = k;
    try {
        // Both tests are needed: clicking the empty tax node sets this caption without locking the
        // tree, and a following click on an item disables the button but leaves the caption. A
        // save is then an update.
        if (Command1[6]->text() == u"取消" && Command1[6]->isEnabled()) {
            if (!selectedKey_.startsWith(u'F')) {
                Dialogs::Message(QStringLiteral("请先选择工资项目的分类"));
                return;
            }
            i.category = selectedKey_.mid(1);
            AddPayItem(MainConnection(), i);
            if (QTreeWidgetItem* parent = nodeOf(selectedKey_)) {
                auto* n = new QTreeWidgetItem(parent);
                n->setText(0, i.code + u' ' + i.name);
                n->setData(0, kKeyRole, u'X' + i.code);
                parent->setExpanded(true);
            }
            // Here showNode() opened the adding mode, not itemAdd_Click(). Calling the latter
            // would enable the category buttons and empty the boxes, so the mode is closed by
            // hand, and adding stays off now that the item exists.
            if (selectedKey_ == kTaxNodeKey) {
                Command1[6]->setText(QStringLiteral("添加"));
                Command1[6]->setEnabled(false);
                Text1[3]->setReadOnly(true);
            } else {
                itemAdd_Click();
            }
            keepShown();
            return;
        }
        if (!selectedKey_.startsWith(u'X')) {
            Dialogs::Message(QStringLiteral("请先选择要修改的工资项目！"));
            return;
        }
        i.code = selectedKey_.mid(1);  // the loaded item, whatever the box shows
        // selectedKey_ moves before the item is read, so after a failed read openedItem_ may still
        // be another item; this test stops the update.
        if (openedItem_.code != i.code) {
            Dialogs::Message(QStringLiteral("请先选择要修改的工资项目！"));
            return;
        }
        UpdatePayItem(MainConnection(), openedItem_, i);
        openedItem_ = ReadPayItem(MainConnection(), i.code).value_or(openedItem_);
        if (QTreeWidgetItem* n = nodeOf(selectedKey_))
            n->setText(0, i.code + u' ' + i.name);
        keepShown();
    } catch (const std::exception& e) {
        ShowStepError(e);
        // Focus goes to a field that can be corrected: the name when the code is locked, the code
        // while adding.
        if (Text1[3]->isReadOnly())
            Text1[4]->setFocus();
        else
            Text1[3]->setFocus();
    }
}

void frm工资项目::itemDelete_Click()
{
    if (!selectedKey_.startsWith(u'X'))
        return;
    const QTreeWidgetItem* node = nodeOf(selectedKey_);
    // If the node is not found, the question names the bare code instead.
    const QString text = node ? node->text(0) : selectedKey_.mid(1);
    if (Dialogs::Message(QStringLiteral("确认要删除") + text + QStringLiteral("这个工资项目吗？"), MsgButtons::YesNo,
                         MsgIcon::Question) != MsgResult::Yes)
        return;
    try {
        // Runs before the node is removed, so a failure leaves the item visible and selected.
        DeletePayItem(MainConnection(), selectedKey_.mid(1));
        delete nodeOf(selectedKey_);
        selectedKey_.clear();
        clearItemBoxes();
        // With nothing selected, delete and save have no target until another node is clicked.
        Command1[7]->setEnabled(false);
        Command1[4]->setEnabled(false);
        keepShown();
    } catch (const std::exception& e) {
        ShowStepError(e);
    }
}

