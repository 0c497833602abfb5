/*
 * Maintains team categories and the teams within them for one department, with a tree on the left
 * and one of two editor pages on the right. A click in the tree loads the category or team into
 * its page, the save button writes the active page, and ending or deleting acts on the node
 * selected in the tree. Node keys carry identity: "P " and a category code, or "C " and a team ID.
 * The shown revisions and shownTeam_ tie the boxes to the stored rows, and the captions of the two
 * add buttons serve as their mode flags. A user with the kRightHr right picks the department,
 * while another user works with his own.
 */
#include "scheduling/screens/TeamScreen.h"

#include "attendance/screens/ClosedDaysPrompt.h"
#include "organisation/DepartmentTree.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/screens/Colors.h"
#include "platform/screens/KeyboardDefaults.h"
#include "platform/screens/MainConnection.h"
#include "platform/TypedText.h"
#include "scheduling/ClosedScheduleDays.h"
#include "scheduling/Teams.h"
#include "scheduling/screens/sched_ui.h"
#include "shell/ClerkUser.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/Rights.h"
#include "shell/screens/TreeHelpers.h"
#include "shell/screens/WidgetFactory.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace SchedUi;

namespace {

// Shared by both add buttons. Another caption means not adding, so "新增班组" at the start and "新增"
// later both count as idle.
const QString kCancelAdd = QStringLiteral("取消新增");

QPlainTextEdit* memo(QWidget* parent, const char* name)
{
    auto* m = Make::MultiLine(parent, QString::fromUtf8(name));
    m->setMaximumHeight(70);
    return m;
}

// Wraps an editor form under a caption bar. The style sheet selects by object name, for example
// "QWidget#Picture1", so the background does not spread to the boxes inside.
QWidget* editorPanel(QWidget* parent, const char* name, const QString& title, QLayout* body)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromUtf8(name));
    w->setAutoFillBackground(true);
    w->setStyleSheet(QStringLiteral("QWidget#%1 { background: #F7F7EF; }").arg(QString::fromUtf8(name)));
    auto* v = new QVBoxLayout(w);
    auto* caption = new QLabel(title, w);
    caption->setStyleSheet(QStringLiteral("background: #C0CBBE; color: #536550; font-weight: bold; padding: 2px 18px;"));
    v->addWidget(caption);
    v->addLayout(body);
    v->addStretch();
    return w;
}

} // namespace

frm班组设置::frm班组设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm班组设置"));
    setWindowTitle(QStringLiteral("班组设置"));
    tree_ = Make::Tree(this, "TreeView1");

    // Category editor.
    dept_ = Make::Edit(this, "Text9");
    // The text is parsed by deptCode(), so it is filled by code in the form code, space, name, and
    // not typed.
    dept_->setReadOnly(true);
    deptButton_ = Make::Button(this, "Command6", QStringLiteral("▼"));
    // Stays off until the rights check at the end of the constructor allows a choice of
    // department.
    deptButton_->setEnabled(false);
    deptTree_ = Make::Tree(this, "TreeView2");
    deptTree_->hide();
    catCode_ = Make::Edit(this, "Text1");
    catName_ = Make::Edit(this, "Text2");
    catRemark_ = memo(this, "Text3");
    auto* catForm = new QFormLayout;
    auto* deptRow = new QHBoxLayout;
    deptRow->addWidget(dept_, 1);
    deptRow->addWidget(deptButton_);
    // Why the department is fixed, shown only then.
    auto* rightNote = Make::Label(this, kOwnDepartmentTeamsOnly, "LabelRight");
    rightNote->setStyleSheet(QStringLiteral("color: blue"));
    rightNote->hide();
    auto* deptColumn = new QVBoxLayout;
    deptColumn->addLayout(deptRow);
    deptColumn->addWidget(rightNote);
    catForm->addRow(QStringLiteral("所属部门"), deptColumn);
    catForm->addRow(QString(), deptTree_);
    catForm->addRow(QStringLiteral("班组类别编号"), catCode_);
    catForm->addRow(QStringLiteral("班组类别名称"), catName_);
    catForm->addRow(QStringLiteral("说明"), catRemark_);
    auto* hint = Make::Label(this, QStringLiteral("【例】秩序维护、设备、保洁、绿化等"));
    hint->setStyleSheet(QStringLiteral("color: blue"));
    catForm->addRow(QString(), hint);

    // Team editor.
    teamCode_ = Make::Edit(this, "Text4");
    teamName_ = Make::Edit(this, "Text5");
    hours_ = Make::Edit(this, "Text6");
    count_ = Make::Edit(this, "Text7");
    start_ = Make::DateBox(this, "DTPicker1");
    teamRemark_ = memo(this, "Text8");
    auto* colourBox = new QGridLayout;
    auto* group = new QButtonGroup(this);
    // The index ties three things together: button i, kTeamColours[i] and the grid cell. Number 5
    // lands in row 1, column 2. showNode and 保存组 rely on the shared order to turn a colour into a
    // button and back.
    for (int i = 0; i < 9; ++i) {
        auto* b = new QRadioButton(this);
        b->setObjectName(QStringLiteral("Option1_%1").arg(i));
        b->setAutoFillBackground(true);
        QPalette p = b->palette();
        p.setColor(QPalette::Window, VbColor(kTeamColours[static_cast<size_t>(i)]));
        p.setColor(QPalette::Button, VbColor(kTeamColours[static_cast<size_t>(i)]));
        b->setPalette(p);
        group->addButton(b, i);
        colourBox->addWidget(b, i / 3, i % 3);
        colours_[static_cast<size_t>(i)] = b;
    }
    auto* hoursRow = new QHBoxLayout;
    hoursRow->addWidget(hours_, 1);
    hoursRow->addWidget(Make::Label(this, QStringLiteral("小时")));
    auto* teamForm = new QFormLayout;
    teamForm->addRow(QStringLiteral("班组编号"), teamCode_);
    teamForm->addRow(QStringLiteral("班组名称"), teamName_);
    teamForm->addRow(QStringLiteral("工作时间长度"), hoursRow);
    teamForm->addRow(QStringLiteral("人数"), count_);
    teamForm->addRow(QStringLiteral("起始日期"), start_);
    teamForm->addRow(QStringLiteral("班组标识颜色"), colourBox);
    teamForm->addRow(QStringLiteral("备注"), teamRemark_);

    editors_ = new QStackedWidget(this);
    // The order of the two pages matters: showPanel(1) shows stack index 0, the category page, and
    // showPanel(2) shows index 1.
    editors_->addWidget(editorPanel(this, "Picture1", QStringLiteral("班组类别设置"), catForm));
    editors_->addWidget(editorPanel(this, "Picture2", QStringLiteral("班组设置"), teamForm));

    addCategory_ = Make::Button(this, "Command7", QStringLiteral("新增类别"));
    addTeam_ = Make::Button(this, "Command1", QStringLiteral("新增班组"));
    // A new team needs a category to go into, so the button waits until showNode has run for a
    // clicked node.
    addTeam_->setEnabled(false);
    auto* save = Make::Button(this, "Command2", QStringLiteral("保存"));
    terminate_ = Make::Button(this, "Command3", QStringLiteral("终止"));
    auto* del = Make::Button(this, "Command8", QStringLiteral("删除"));
    auto* close = Make::Button(this, "Command4", QStringLiteral("关闭"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {addCategory_, addTeam_, save, terminate_, del, close})
        buttons->addWidget(b);
    auto* right = new QVBoxLayout;
    right->addWidget(editors_, 1);
    right->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->addWidget(tree_, 2);
    main->addLayout(right, 3);
    resize(800, 520);

    connect(tree_, &QTreeWidget::itemClicked, this, [this] { showNode(); });
    connect(deptButton_, &QPushButton::clicked, this, [this] {
        deptTree_->setVisible(!deptTree_->isVisible());
        deptTree_->raise();
    });
    connect(deptTree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* n) { takeDepartment(n); });
    // A picker taken by a double-click: the arrows choose, Enter takes, Esc closes.
    TakeKeysWhileShown(deptTree_, [this] { deptTree_->hide(); });
    connect(addCategory_, &QPushButton::clicked, this, [this] { newCategory(); });
    connect(addTeam_, &QPushButton::clicked, this, [this] { newTeam(); });
    // The visible page decides what is saved. The save methods have no Guarded of their own, so
    // errors they throw are met by this one.
    connect(save, &QPushButton::clicked, this, [this] { Guarded([&] { activePanel_ == 1 ? 保存类别() : 保存组(); }); });
    connect(terminate_, &QPushButton::clicked, this, [this] { terminate(); });
    connect(del, &QPushButton::clicked, this, [this] { remove(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseScreen(this); });

    // A user with the right starts with an empty team tree until he takes a department. For the
    // others the box is filled first, because LoadCategoriesAndTeams reads the department from it.
    Guarded([&] {
        hrRight_ = CurrentPostCodeHasRight(MainConnection(), kRightHr);
        if (hrRight_) {
            ReloadDepartmentTree();
            deptButton_->setEnabled(true);
        } else {
            dept_->setText(CurrentDeptCode() + u' ' + CurrentDeptName());
            rightNote->show();
            LoadCategoriesAndTeams();
        }
    });
    showPanel(1);
    start_->setDate(Today());
    terminate_->setEnabled(false);
    // Follows the start date, which is part of typedValues(); the comparison in showNode would
    // otherwise see a change before anyone typed.
    keepTyped();
}

// Covers both pages, the hidden one too, so typing left there also brings up the question in
// showNode. The nine colour buttons add a 1 or 0 each: the third one chosen gives
// "0|0|1|0|0|0|0|0|0". The department box is left out, so taking another department does not count
// as typing.
QString frm班组设置::typedValues() const
{
    QStringList v{catCode_->text(), catName_->text(), catRemark_->toPlainText(), teamCode_->text(), teamName_->text(),
                  hours_->text(), count_->text(), start_->date().toString(Qt::ISODate), teamRemark_->toPlainText()};
    for (const QRadioButton* b : colours_)
        v << (b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    return v.join(u'|');
}

void frm班组设置::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    CenterInMainWindow(this);
}

QString frm班组设置::deptCode() const
{
    return CodeBeforeBlank(dept_->text());
}

bool frm班组设置::addingCategory() const
{
    return addCategory_->text() == kCancelAdd;
}

bool frm班组设置::addingTeam() const
{
    return addTeam_->text() == kCancelAdd;
}

// Panels count from 1 and the stack from 0. activePanel_ also decides what the save button writes
// and which question showNode asks.
void frm班组设置::showPanel(int panel)
{
    activePanel_ = panel;
    editors_->setCurrentIndex(panel - 1);
}

void frm班组设置::ReloadDepartmentTree()
{
    FillDepartmentTree(deptTree_, DepartmentTree::Load(MainConnection(), SiblingOrder::DisplayPosition));
}

// Builds the tree in two passes: categories first, since each team is then hung under the node
// found by its category's key. The caller must provide the Guarded.
void frm班组设置::LoadCategoriesAndTeams()
{
    tree_->clear();
    const QString dept = deptCode();
    // The tree is already cleared here, so without a department it is left empty rather than
    // showing the previous one's teams.
    if (dept.isEmpty())
        return;
    // Limits the teams loaded to the categories just added, so the key lookup below has a parent
    // node to find.
    QStringList codes;
    for (const TeamCategory& c : LoadDepartmentCategories(MainConnection(), dept)) {
        auto* node = new QTreeWidgetItem(tree_, QStringList{c.text()});
        SetNodeKey(node, QStringLiteral("P ") + c.code);
        codes << c.code;
    }
    for (const Team& t : LoadCurrentTeams(MainConnection(), codes)) {
        QTreeWidgetItem* parent = FindNodeByKey(tree_, QStringLiteral("P ") + t.categoryCode);
        auto* node = new QTreeWidgetItem(parent, QStringList{t.text()});
        // Both kinds of key have a two-character prefix, so mid(2) yields the category code or the
        // team ID: "C 17" gives 17.
        SetNodeKey(node, QStringLiteral("C %1").arg(t.id));
    }
    tree_->expandAll();
}

void frm班组设置::takeDepartment(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // The box comes first because the load takes the department code from its text.
    dept_->setText(node->text(0));
    Guarded([&] { LoadCategoriesAndTeams(); });
    deptTree_->hide();
}

// The category the selection stands for: a category node gives its own code, a team node that of
// its parent. With "C 17" selected under "P 03" the result is "03"; with nothing selected it is
// empty.
QString frm班组设置::selectedCategory() const
{
    const QTreeWidgetItem* node = tree_->currentItem();
    if (!node)
        return {};
    if (!NodeKey(node).startsWith(u'P'))
        node = node->parent();
    return node ? NodeKey(node).mid(2) : QString();
}

// Returns 0 for a category node or no selection, which terminate() takes as no team to end.
qint64 frm班组设置::selectedTeamId() const
{
    const QTreeWidgetItem* node = tree_->currentItem();
    return node && NodeKey(node).startsWith(u'C') ? NodeKey(node).mid(2).toLongLong() : 0;
}

void frm班组设置::showNode()
{
    QTreeWidgetItem* node = tree_->currentItem();
    if (!node)
        return;
    // Asked before anything is loaded, with the wording for the page now shown, not for the node
    // clicked.
    if (typedValues() != shownValues_
        && !Dialogs::Ask(activePanel_ == 1 ? kReopenTeamCategoryQuestion : kReopenTeamQuestion)) {
        // The typing stays, and the tree shows again the node it belongs to.
        tree_->setCurrentItem(shownNode_.isEmpty() ? nullptr : FindNodeByKey(tree_, shownNode_));
        return;
    }
    deptTree_->hide();
    // A clicked node gives selectedCategory() an answer, so a team can now be added.
    addTeam_->setEnabled(true);
    Guarded([&] {
        if (NodeKey(node).startsWith(u'P')) {
            showPanel(1);
            if (const auto c = LoadCategory(MainConnection(), NodeKey(node).mid(2))) {
                // The category carries just the department's code. The name is read separately to
                // give the box the same "code name" form as elsewhere, from which deptCode() takes
                // the code.
                const QString name = TextOf(MainConnection().scalar(
                    QStringLiteral("SELECT 职能部门名称 FROM 职能部门new WHERE 职能部门编号 = ?"), {c->deptCode}));
                dept_->setText(c->deptCode + u' ' + name);
                catCode_->setText(c->code);
                // A stored category is updated and looked up by its code, so the box is closed to
                // typing while one is shown.
                catCode_->setEnabled(false);
                shownCategoryRevision_ = c->revision;
                catName_->setText(c->name);
                catRemark_->setPlainText(c->remark);
            }
            // Ending applies to teams; a category can be deleted but not ended from this screen.
            terminate_->setEnabled(false);
        } else {
            showPanel(2);
            if (const auto t = LoadTeam(MainConnection(), selectedTeamId())) {
                // From here on 保存组 writes to this ID with the revision read alongside it, whatever
                // is typed in the boxes.
                shownTeam_ = t->id;
                shownTeamRevision_ = t->revision;
                teamCode_->setText(t->code);
                teamCode_->setEnabled(false);  // the code is locked once stored
                teamName_->setText(t->name);
                hours_->setText(PlainNumberText(t->hours));
                count_->setText(QString::number(t->headCount));
                for (QRadioButton* b : colours_) {
                    b->setAutoExclusive(false);
                    b->setChecked(false);
                    b->setAutoExclusive(true);
                }
                // The stored colour is compared by value, and the matching position selects the
                // radio button of the same index.
                for (size_t i = 0; i < kTeamColours.size(); ++i)
                    if (t->colour && *t->colour == kTeamColours[i]) {
                        colours_[i]->setChecked(true);
                        break;
                    }
                teamRemark_->setPlainText(t->remark);
                start_->setDate(t->start);
            }
            terminate_->setEnabled(true);
        }
    });
    // Showing a node leaves the add mode for teams, so the next save on the team page is a change
    // and not a second insert.
    addTeam_->setText(QStringLiteral("新增"));
    // Remembered so that a later click answered with no can put the selection back on this node.
    shownNode_ = NodeKey(node);
    keepTyped();
}

// One button starts and cancels adding, and the boxes are emptied either way. The code box is open
// just while adding.
void frm班组设置::newCategory()
{
    showPanel(1);
    catCode_->clear();
    catName_->clear();
    catRemark_->clear();
    if (!addingCategory()) {
        catCode_->setEnabled(true);
        addCategory_->setText(kCancelAdd);
    } else {
        addCategory_->setText(QStringLiteral("新增类别"));
        catCode_->setEnabled(false);
    }
    keepTyped();
}

void frm班组设置::newTeam()
{
    // Without a selected node there is no category for the team to belong to.
    if (!tree_->currentItem())
        return;
    showPanel(2);
    for (QLineEdit* e : {teamCode_, teamName_, hours_, count_})
        e->clear();
    teamRemark_->clear();
    start_->setDate(Today());
    // Read before the caption changes, because addingTeam() looks at the caption; read afterwards
    // it would give the opposite answer.
    const bool adding = !addingTeam();
    addTeam_->setText(adding ? kCancelAdd : QStringLiteral("新增"));
    teamCode_->setEnabled(adding);
    // After a cancelled add, a save then asks for a team to be chosen instead of writing the
    // emptied boxes over the team shown before.
    shownTeam_ = 0;
    keepTyped();
}

// Adds a category in add mode and otherwise updates the selected one. The refusals return before
// the write, leaving the typing and the mode as they are.
void frm班组设置::保存类别()
{
    Database& db = MainConnection();
    if (dept_->text().isEmpty())
        return InformExe(QStringLiteral("请选择部门！"));
    if (addingCategory()) {
        if (catCode_->text().trimmed().isEmpty()) {
            catCode_->setFocus();
            return InformExe(QStringLiteral("请输入编号！"));
        }
        if (catName_->text().trimmed().isEmpty()) {
            catName_->setFocus();
            return InformExe(QStringLiteral("请输入名称！"));
        }
        // For a new category the right is checked against the department in the box, the one it
        // will be stored under.
        RequireTeamRight(db, CurrentClerkUser(), deptCode());
        TeamCategory c{catCode_->text(), catName_->text(), deptCode(), catRemark_->toPlainText()};
        AddCategory(db, c);
        // The node's text and key take the code CheckedCode returns rather than the raw box text,
        // since later loads, changes and deletions use the code held in the key.
        const QString code = CheckedCode(c.code);
        addCategory_->setText(QStringLiteral("新增类别"));
        auto* node = new QTreeWidgetItem(tree_, QStringList{code + u' ' + c.name.trimmed()});
        SetNodeKey(node, QStringLiteral("P ") + code);
        catCode_->setEnabled(false);
        keepTyped();
        return;
    }
    // A change acts on the category shown, never on a typed code.
    const QString code = selectedCategory();
    QTreeWidgetItem* node = tree_->currentItem();
    // selectedCategory() also answers for a team node, with its parent's code. The test for "P"
    // keeps the category page from changing a category while one of its teams is selected.
    if (code.isEmpty() || !node || !NodeKey(node).startsWith(u'P'))
        return InformExe(QStringLiteral("请选择一个班组类别！"));
    // Read afresh for two reasons: another workstation may have deleted the category, and its
    // stored department is needed for the rights check.
    const auto stored = LoadCategory(db, code);
    if (!stored)
        return InformExe(QStringLiteral("该班组类别已经不存在！"));
    // Uses the stored department, not the box, because the box may show another department picked
    // since.
    RequireTeamRight(db, CurrentClerkUser(), stored->deptCode);
    if (catName_->text().trimmed().isEmpty()) {
        catName_->setFocus();
        return InformExe(QStringLiteral("请输入名称！"));
    }
    // The category as the panel read it: a save over another workstation's is refused, the typing kept.
    shownCategoryRevision_ = UpdateCategory(db, code, shownCategoryRevision_, catName_->text(), catRemark_->toPlainText());
    node->setText(0, code + u' ' + catName_->text().trimmed());
    catCode_->setEnabled(false);
    keepTyped();
}

// Checks the input, finds the category from the tree selection, then inserts in add mode or
// updates the team in shownTeam_.
void frm班组设置::保存组()
{
    Database& db = MainConnection();
    const bool colourChosen = std::any_of(colours_.begin(), colours_.end(), [](QRadioButton* b) { return b->isChecked(); });
    const TeamInputCheck check = CheckTeamInput(teamCode_->text(), teamName_->text(), hours_->text(), count_->text(), colourChosen);
    if (!check.message.isEmpty()) {
        // check.focus is an index into this array: 4 to 7 are the code, name, hours and head count
        // boxes, so 6 puts the cursor in the hours. Zero moves nothing. The order must match the
        // numbers CheckTeamInput returns.
        QLineEdit* focus[] = {nullptr, nullptr, nullptr, nullptr, teamCode_, teamName_, hours_, count_};
        if (check.focus > 0)
            focus[check.focus]->setFocus();
        return InformExe(check.message);
    }
    const QString category = selectedCategory();
    if (category.isEmpty())
        return InformExe(QStringLiteral("请选择一个班组类别！"));
    // The right follows the department that owns the category, which need not be the one named in
    // the box.
    RequireTeamRight(db, CurrentClerkUser(), DepartmentOfCategory(db, category));
    Team t;
    t.code = teamCode_->text();
    t.name = teamName_->text();
    t.categoryCode = category;
    // The optional is dereferenced without a test, here and for the head count, so both lines
    // depend on CheckTeamInput having accepted the texts above.
    t.hours = *ParseTypedNumber(hours_->text());
    t.headCount = static_cast<int>(*ParseTypedNumber(count_->text()));
    for (size_t i = 0; i < colours_.size(); ++i)
        if (colours_[i]->isChecked())
            t.colour = kTeamColours[i];
    t.start = start_->date();
    t.remark = teamRemark_->toPlainText();
    if (addingTeam()) {
        try {
            t.id = AddTeam(db, t);
        } catch (const AppError& e) {
            // The duplicate code is recognised by the opening words of its message. If that
            // wording changes where it is thrown, this case falls through to the rethrow and is
            // handled like other errors.
            if (e.message().startsWith(QStringLiteral("已经有一个编号为")))
                return Plain(e.message());
            throw;
        }
        // Ends add mode after the insert. A further save therefore takes the update path below,
        // using the new ID and revision 0 set here.
        addTeam_->setText(QStringLiteral("新增"));
        teamCode_->setEnabled(false);
        shownTeam_ = t.id;
        shownTeamRevision_ = 0;
        QTreeWidgetItem* parent = FindNodeByKey(tree_, QStringLiteral("P ") + category);
        auto* node = new QTreeWidgetItem(parent, QStringList{CheckedCode(t.code) + u' ' + t.name.trimmed()});
        SetNodeKey(node, QStringLiteral("C %1").arg(t.id));
        keepTyped();
        return;
    }
    if (shownTeam_ == 0)
        return InformExe(QStringLiteral("请选择一个班组！"));
    // The change goes to the team loaded into the boxes, identified by its ID and the revision
    // last seen, not by the typed code.
    t.id = shownTeam_;
    t.revision = shownTeamRevision_;
    shownTeamRevision_ = UpdateTeam(db, t);
    // The node can be absent, since taking another department rebuilds the tree while the boxes
    // still hold the team.
    if (QTreeWidgetItem* node = FindNodeByKey(tree_, QStringLiteral("C %1").arg(t.id)))
        node->setText(0, teamCode_->text() + u' ' + t.name.trimmed());
    keepTyped();
}

void frm班组设置::terminate()
{
    // Read before the question and the write, as the node that carries the ID is deleted at the
    // end.
    const qint64 id = selectedTeamId();
    if (addingTeam() || id == 0)
        return;
    if (!Dialogs::Ask(QStringLiteral("确定要终止所选的班组吗，班组终止后对应的班组成员也相应终止？"), QStringLiteral("提醒")))
        return;
    Guarded([&] {
        Database& db = MainConnection();
        // Loaded for its category, which leads to the department the rights check needs.
        const auto team = LoadTeam(db, id);
        if (team)
            RequireTeamRight(db, CurrentClerkUser(), DepartmentOfCategory(db, team->categoryCode));
        // The write is passed as a callback that receives the consent for closed days. When the
        // result is false, the node and the boxes stay as they are.
        if (!SaveWithClosedDays([&](const ClosedDaysConsent& consent) { TerminateTeam(db, id, Today(), consent); }))
            return;
        // Deleting the item also takes it out of the tree widget; there is no separate removal.
        delete tree_->currentItem();
        for (QLineEdit* e : {teamCode_, teamName_, hours_, count_})
            e->clear();
        teamRemark_->clear();
        start_->setDate(Today());
        // Unties the boxes from the ended team, so a later save does not write to it.
        shownTeam_ = 0;
        keepTyped();
    });
}

// Deletes the selected category or team. Both branches keep one order: refuse if people are
// assigned, ask, check the right, delete the row, then remove the node and empty the boxes.
void frm班组设置::remove()
{
    QTreeWidgetItem* node = tree_->currentItem();
    if (addingTeam())
        return;
    // A node whose key has nothing after its two-character prefix names no row, so it is treated
    // like no selection.
    if (!node || NodeKey(node).mid(2).isEmpty())
        return InformExe(QStringLiteral("请选择要删除的班组类别或班组！"));
    Guarded([&] {
        Database& db = MainConnection();
        if (NodeKey(node).startsWith(u'P')) {
            const QString code = NodeKey(node).mid(2);
            // The join looks through all teams of the category, so a single member in one of them
            // blocks the deletion of the whole category.
            if (db.row(QStringLiteral("SELECT m.ID FROM 班组人员设置 m INNER JOIN 班组设置 s ON m.班组ID = s.ID WHERE s.班组类别编号 = ?"),
                       {code}))
                return Plain(QStringLiteral("该班组已经添加过人员，无法删除！"));
            if (!Dialogs::Ask(QStringLiteral("确定要删除选中的班组类别吗？\n班组类别删除的同时班组也一起删除。"), QStringLiteral("提醒")))
                return;
            RequireTeamRight(db, CurrentClerkUser(), DepartmentOfCategory(db, code));
            DeleteCategory(db, code);
            // Takes the team nodes below it along, because a tree item deletes its children.
            delete node;
            for (QLineEdit* e : {catCode_, catName_, dept_})
                e->clear();
            catRemark_->clear();
            keepTyped();
            return;
        }
        const qint64 id = NodeKey(node).mid(2).toLongLong();
        if (db.row(QStringLiteral("SELECT ID FROM 班组人员设置 WHERE 班组ID = ?"), {id}))
            return Plain(QStringLiteral("该班组已经添加过人员，无法删除！"));
        if (!Dialogs::Ask(QStringLiteral("确定要删除选中的班组吗？"), QStringLiteral("提醒")))
            return;
        // selectedCategory() climbs from the team node to its parent, so this must run while the
        // node still exists.
        RequireTeamRight(db, CurrentClerkUser(), DepartmentOfCategory(db, selectedCategory()));
        DeleteTeam(db, id);
        delete node;
        for (QLineEdit* e : {teamCode_, teamName_, hours_, count_})
            e->clear();
        teamRemark_->clear();
        start_->setDate(Today());
        shownTeam_ = 0;
        // Comes after the boxes are emptied; otherwise the next click in the tree would ask about
        // the deleted team's values.
        keepTyped();
    });
}
