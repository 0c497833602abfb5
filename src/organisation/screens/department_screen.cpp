/*
 * Edits one department at a time beside a tree of them all. NodeClick is the centre: it reads the
 * department, fills the fields, refills the sibling list and the site ticks, and ends any add.
 * shown_ and shownRevision_ say which department and which version the fields hold, and
 * shownValues_ is the text that mayReload compares before the fields are overwritten. Name,
 * figures and remarks go through save, while a change of superior, the display order, a
 * cancellation and the site ticks are each stored by a command of their own. Rebuilding the tree
 * destroys its nodes, so code that does so finds the department again by its code.
 */
#include "organisation/screens/DepartmentScreen.h"

#include "organisation/Categories.h"
#include "organisation/screens/DayHoldersQuestion.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "organisation/Departments.h"
#include "organisation/screens/screen_parts.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/TypedText.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/StatusBars.h"
#include "shell/TextChecks.h"
#include "shell/screens/TreeHelpers.h"
#include "shell/screens/WidgetFactory.h"
#include "shell/ClerkUser.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

using namespace OrgUi;

namespace {

// The caption of the add button is the mode flag: adding() compares it with 取消. Whoever changes
// the mode sets this caption before calling markShown.
const QString kAdd = QStringLiteral("新增");
const QString kCancelAdd = QStringLiteral("取消");
// The first entry of the superior lists. Picking it is a real answer at index 0, unlike index -1,
// which means that nothing has been chosen.
const QString kNoSuperior = QStringLiteral("无上级部门");

// 1 gives the folder picture, any other number the tick mark; the site list uses 2 for a managed
// site.
QIcon picture(int n)
{
    return QApplication::style()->standardIcon(n == 1 ? QStyle::SP_DirIcon : QStyle::SP_DialogApplyButton);
}

QComboBox* makeCombo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromUtf8(name));
    return c;
}

// The value is a date with a time, but the format shows the date alone, so the clerk neither sees
// nor types a time.
QDateTimeEdit* makeMoment(QWidget* parent, const char* name)
{
    auto* d = new QDateTimeEdit(parent);
    d->setObjectName(QString::fromUtf8(name));
    d->setDisplayFormat(QStringLiteral("yyyy年MM月dd日"));
    d->setCalendarPopup(true);
    return d;
}

void inform(const QString& text, const QString& title = Dialogs::AppTitle())
{
    Inform(text, title);
}

// Differs from inform in its icon; used where the state of the department, not a missing field,
// forbids the command.
void refuse(const QString& text, const QString& title = Dialogs::AppTitle())
{
    Dialogs::Message(text, MsgButtons::Ok, MsgIcon::Question, title);
}

void showError(const AppError& e)
{
    ReportFailure(e, QStringLiteral("提示"));
}

// The level a department takes under the superior chosen in the box ("0" without one).
void showLevelUnder(const QComboBox* superior, QLabel* level)
{
    // No choice and the entry without a superior end up in the same branch, so no query is made
    // for either.
    const QString code = CurrentCode(superior);
    if (code.isEmpty()) {
        level->setText(QStringLiteral("0"));
        return;
    }
    try {
        // When no level comes back the label keeps its old text; a failure is reported and leaves
        // it unchanged as well.
        if (const auto n = LevelUnder(MainConnection(), code))
            level->setText(QString::number(*n));
    } catch (const AppError& e) {
        showError(e);
    }
}

} // namespace

frm部门设置::frm部门设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm部门设置"));
    setWindowTitle(QStringLiteral("职能部门信息"));

    treeFrame_ = new QGroupBox(QStringLiteral("部门信息"), this);
    treeFrame_->setObjectName(QStringLiteral("Frame1"));
    tree_ = Make::Tree(treeFrame_, "TreeView1");
    (new QVBoxLayout(treeFrame_))->addWidget(tree_);

    auto* siteFrame = new QGroupBox(QStringLiteral("对应管理项目列表"), this);
    siteFrame->setObjectName(QStringLiteral("Frame4"));
    sites_ = Make::Tree(siteFrame, "TreeView2");
    (new QVBoxLayout(siteFrame))->addWidget(sites_);

    auto* editFrame = new QGroupBox(QStringLiteral("操作区域"), this);
    editFrame->setObjectName(QStringLiteral("Frame2"));
    number_ = MakeEdit(editFrame, "txtBM_Number", 50);
    name_ = MakeEdit(editFrame, "txtBM_Name", 255);
    type_ = makeCombo(editFrame, "cobBM_Type");
    superior_ = makeCombo(editFrame, "cobBM_Header");
    level_ = Make::Label(editFrame, QStringLiteral("0"), "laJB");
    // Hidden: the label only carries the level worked out for the superior, and save does not read
    // it.
    level_->hide();
    address_ = MakeEdit(editFrame, "txtBM_Address", 50);
    phone_ = MakeEdit(editFrame, "txtBM_Phone", 50);
    quota_ = MakeEdit(editFrame, "txtBM_Count", 50);
    start_ = MakeDateBox(editFrame, "DTPicker1");
    invoices_ = new QCheckBox(QStringLiteral("可领用票据"), editFrame);
    invoices_->setObjectName(QStringLiteral("Check1"));
    duties_ = MakeMemo(editFrame, "txtBM_Prower");
    remark_ = MakeMemo(editFrame, "txtBM_Meno", 50);
    // A few lines each, so that every field fits the main window at 1024 x 768.
    for (QWidget* memo : {static_cast<QWidget*>(duties_), static_cast<QWidget*>(remark_)})
        memo->setMaximumHeight(memo->fontMetrics().lineSpacing() * 4 + 12);
    auto* fields = new QGridLayout;
    const std::pair<QString, QWidget*> rows[] = {
        // Marked (*): what a save requires; the superior only while adding, when it can be chosen.
        {QStringLiteral("部门编号*"), number_},  {QStringLiteral("部门名称*"), name_},
        {QStringLiteral("部门类别*"), type_},    {QStringLiteral("上级部门*"), superior_},
        {QStringLiteral("办公地点"), address_},  {QStringLiteral("办公电话"), phone_},
        {QStringLiteral("编制人数*"), quota_},   {QStringLiteral("部门设立日期"), start_},
        {QString(), invoices_},                  {QStringLiteral("职责描述"), duties_},
        {QStringLiteral("备注信息"), remark_},
    };
    int r = 0;
    for (const auto& [caption, box] : rows) {
        fields->addWidget(new QLabel(caption, editFrame), r, 0);
        fields->addWidget(box, r, 1);
        ++r;
    }
    // After the loop r is 11, since the eleven fields fill rows 0 to 10, so the hidden label gets
    // a row of its own.
    fields->addWidget(level_, r, 1);

    add_ = Make::Button(editFrame, "cmdAdd", kAdd);
    ok_ = Make::Button(editFrame, "cmdOk", QStringLiteral("确定"));
    del_ = Make::Button(editFrame, "cmdDel", QStringLiteral("删除"));
    cancel_ = Make::Button(editFrame, "cmdCancel", QStringLiteral("撤消"));
    auto* exit = Make::Button(editFrame, "cmdExit", QStringLiteral("退出"));
    change_ = Make::Button(editFrame, "cmdBM_Change", QStringLiteral("上级部门调整"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add_, ok_, del_, cancel_, change_, exit})
        buttons->addWidget(b);

    order_ = new QGroupBox(QStringLiteral("显示排序位置调整"), editFrame);
    order_->setObjectName(QStringLiteral("Frame3"));
    siblings_ = makeCombo(order_, "Combo2");
    beforeAfter_ = makeCombo(order_, "Combo3");
    // The order of the two entries matters: moveInOrder takes index 1 to mean behind the chosen
    // sibling.
    beforeAfter_->addItems({QStringLiteral("之前"), QStringLiteral("之后")});
    auto* reorder = Make::Button(order_, "Command4", QStringLiteral("调整"));
    auto* orderLayout = new QHBoxLayout(order_);
    orderLayout->addWidget(new QLabel(QStringLiteral("排序位置在"), order_));
    orderLayout->addWidget(siblings_, 1);
    orderLayout->addWidget(beforeAfter_);
    orderLayout->addWidget(reorder);

    // The fields scroll when the window is short; the commands stay in view below them.
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addLayout(fields);
    pageLayout->addWidget(order_);
    pageLayout->addStretch(1);
    auto* scroll = new QScrollArea(editFrame);
    scroll->setObjectName(QStringLiteral("editScroll"));
    // Lets the page grow with the scroll area; without it the fields would keep their hinted size
    // in a larger window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page was created without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(page);
    auto* editLayout = new QVBoxLayout(editFrame);
    editLayout->addWidget(scroll, 1);
    editLayout->addLayout(buttons);

    // The superior-change panel.
    movePanel_ = MakePanel(this, "Picture3", QStringLiteral("变更上级部门"), [this] { closeMovePanel(); });
    oldSuperior_ = MakeEdit(movePanel_, "Text3");
    // Filled from the superior box each time the panel is toggled; it only informs the clerk.
    oldSuperior_->setReadOnly(true);
    newSuperior_ = makeCombo(movePanel_, "Combo1");
    newLevel_ = Make::Label(movePanel_, QStringLiteral("0"), "lblLevel");
    moveReason_ = MakeMemo(movePanel_, "Text2");
    moveStart_ = makeMoment(movePanel_, "DTPicker3");
    auto* moveOk = Make::Button(movePanel_, "Command1", QStringLiteral("变更确定"));
    auto* moveClose = Make::Button(movePanel_, "Command2", QStringLiteral("取消"));
    auto* moveForm = new QFormLayout;
    moveForm->addRow(QStringLiteral("原上级部门"), oldSuperior_);
    moveForm->addRow(QStringLiteral("新上级部门"), newSuperior_);
    moveForm->addRow(QString(), newLevel_);
    moveForm->addRow(QStringLiteral("变更原因"), moveReason_);
    moveForm->addRow(QStringLiteral("起始时间"), moveStart_);
    auto* moveButtons = new QHBoxLayout;
    moveButtons->addStretch();
    moveButtons->addWidget(moveOk);
    moveButtons->addWidget(moveClose);
    // The cast is unchecked and relies on MakePanel giving the panel a vertical box layout.
    static_cast<QVBoxLayout*>(movePanel_->layout())->addLayout(moveForm);
    static_cast<QVBoxLayout*>(movePanel_->layout())->addLayout(moveButtons);

    // The cancellation panel.
    cancelPanel_ = MakePanel(this, "Picture2", QStringLiteral("部 门 撤 消"), [this] { closeCancelPanel(); });
    cancelDate_ = makeMoment(cancelPanel_, "DTPicker2");
    cancelReason_ = MakeMemo(cancelPanel_, "txtCancel_Meno", 50);
    auto* notice = Make::Label(cancelPanel_, QStringLiteral("注意：部门一旦撤消后无法重新添加相同编号的部门信息"), "Label7");
    notice->setWordWrap(true);
    auto* cancelOk = Make::Button(cancelPanel_, "comCancel_Save", QStringLiteral("撤销确定"));
    auto* cancelClose = Make::Button(cancelPanel_, "Command3", QStringLiteral("取消"));
    auto* cancelImage = new QToolButton(cancelPanel_);
    cancelImage->setObjectName(QStringLiteral("ImageBM_Close"));
    cancelImage->setText(QStringLiteral("×"));
    auto* cancelForm = new QFormLayout;
    cancelForm->addRow(QStringLiteral("撤消日期"), cancelDate_);
    cancelForm->addRow(QStringLiteral("撤消原因"), cancelReason_);
    auto* cancelButtons = new QHBoxLayout;
    cancelButtons->addWidget(cancelImage);
    cancelButtons->addStretch();
    cancelButtons->addWidget(cancelOk);
    cancelButtons->addWidget(cancelClose);
    static_cast<QVBoxLayout*>(cancelPanel_->layout())->addLayout(cancelForm);
    static_cast<QVBoxLayout*>(cancelPanel_->layout())->addWidget(notice);
    static_cast<QVBoxLayout*>(cancelPanel_->layout())->addLayout(cancelButtons);

    auto* left = new QVBoxLayout;
    left->addWidget(treeFrame_, 3);
    left->addWidget(siteFrame, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addWidget(editFrame, 2);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addWidget(MakeUserStatusBar(this));

    // Raised by the clerk's clicks only. Code that selects a node with setCurrentItem has to call
    // NodeClick itself, and does so without the question about unsaved typing.
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
        if (mayReload())
            NodeClick(node);
    });
    // Unlike a click in the tree, this signal also fires when code changes the index, so filling
    // the fields runs superiorChosen too; the list fillers block it.
    connect(superior_, &QComboBox::currentIndexChanged, this, [this] { superiorChosen(); });
    connect(add_, &QPushButton::clicked, this, [this] { enterOrLeaveAdd(); });
    connect(ok_, &QPushButton::clicked, this, [this] { save(); });
    connect(del_, &QPushButton::clicked, this, [this] { remove(); });
    connect(exit, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(change_, &QPushButton::clicked, this, [this] { toggleMovePanel(); });
    connect(newSuperior_, &QComboBox::currentIndexChanged, this, [this] { showLevelUnder(newSuperior_, newLevel_); });
    connect(moveOk, &QPushButton::clicked, this, [this] { move(); });
    connect(moveClose, &QPushButton::clicked, this, [this] { closeMovePanel(); });
    connect(reorder, &QPushButton::clicked, this, [this] { moveInOrder(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { openCancelPanel(); });
    connect(cancelOk, &QPushButton::clicked, this, [this] { confirmCancel(); });
    connect(cancelClose, &QPushButton::clicked, this, [this] { closeCancelPanel(); });
    connect(cancelImage, &QToolButton::clicked, this, [this] { closeCancelPanel(); });
    // itemChanged fires for a changed tick and for a changed picture alike, so code that touches
    // the site nodes blocks the signals first.
    connect(sites_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* site) { siteTicked(site); });

    // These start disabled because no department is on show yet; NodeClick opens the commands that
    // need one.
    cancel_->setEnabled(false);
    change_->setEnabled(false);
    superior_->setEnabled(false);
    order_->setEnabled(false);
    number_->setEnabled(false);

    // Load.
    CenterInMainWindow(this);
    // The order counts: the category, superior and site lists must be filled before NodeClick
    // looks up the department's entries in them. A failure anywhere ends the loading, is reported,
    // and still leaves the window open.
    try {
        TreeViewReLoad();
        DeptTypeReLoad();
        const QDateTime now = GetServerDate();
        start_->setDate(now.date());
        cancelDate_->setDateTime(now.date().startOfDay());
        moveStart_->setDateTime(now.date().startOfDay());
        fillSuperiorList(superior_, QString());
        fillSuperiorList(newSuperior_, QString());
        ManagedItemReLoad();
        if (QTreeWidgetItem* first = tree_->topLevelItem(0)) {
            first->setExpanded(true);
            NodeClick(first);
            tree_->setCurrentItem(first);
        }
        beforeAfter_->setCurrentIndex(0);
    } catch (const AppError& e) {
        ShowNumberedError(e, QStringLiteral("提示"));
    }
    // The window opens tall and wide enough for every field, once the lists are filled: the scroll
    // area's own hint is far shorter, and the fields scroll only in a main window too small for them.
    const QSize room = scroll->sizeHint() - QSize(2 * scroll->frameWidth(), 2 * scroll->frameWidth());
    // Adds what the page wants beyond the scroll area's own hint. With a page of 600 x 700 and
    // room for 250 x 190 the window grows by 350 x 510; expandedTo keeps a smaller page from
    // shrinking it.
    resize(sizeHint() + (page->sizeHint() - room).expandedTo(QSize(0, 0)));
}

bool frm部门设置::adding() const
{
    return add_->text() == kCancelAdd;
}

// The superior counts only while adding. In edit mode its box is locked and the change goes
// through the move panel, so a different index there is not typed input. Boxes are joined with a
// separator, so that text moved between neighbours is still noticed.
QString frm部门设置::fieldValues() const
{
    return QStringList{number_->text(), name_->text(), CurrentCode(type_), adding() ? CurrentCode(superior_) : QString(),
                       address_->text(), phone_->text(), quota_->text(), start_->date().toString(Qt::ISODate),
                       QString::number(invoices_->isChecked()), duties_->toPlainText(), remark_->toPlainText()}
        .join(u'\x1f');
}

// Call it once the fields and the add caption are final; calling it earlier makes values set by
// the program look like typing.
void frm部门设置::markShown()
{
    shownValues_ = fieldValues();
}

bool frm部门设置::mayReload()
{
    // The question is put only when something differs. On a no, the current node is set back
    // without raising itemClicked, so the fields are not read again; while adding, the tree is
    // left without a current node.
    if (fieldValues() == shownValues_ || Dialogs::Ask(kReopenDepartmentQuestion))
        return true;
    tree_->setCurrentItem(adding() ? nullptr : FindDepartmentNode(tree_, shown_));
    return false;
}

// Every node is replaced and the tree comes back collapsed with nothing current. Node pointers
// taken earlier are dead afterwards, and callers must choose and show a department again.
void frm部门设置::TreeViewReLoad()
{
    DepartmentTreeStyle style;
    style.icon = picture(1);
    FillDepartmentTree(tree_, DepartmentTree::Load(MainConnection(), SiblingOrder::DisplayPosition), style);
}

void frm部门设置::DeptTypeReLoad()
{
    type_->clear();
    AddCodeItems(type_, DepartmentCategories(MainConnection()));
}

void frm部门设置::Form_Activate()
{
    // Kept as a code, not as an index, because categories added meanwhile can shift the positions.
    const QVariant chosen = type_->currentData();
    try {
        const QSignalBlocker quiet(type_);
        DeptTypeReLoad();
        // A category that has since gone gives -1 from findData, which leaves the box without a
        // choice instead of on a wrong one.
        type_->setCurrentIndex(chosen.isValid() ? type_->findData(chosen) : -1);
    } catch (const AppError& e) {
        ShowNumberedError(e, QStringLiteral("提示"));
    }
}

// Leaves the box at -1, so the clerk has to make a choice. Signals are blocked because the first
// entry put into an empty box becomes current, which would start a level query during the fill.
void frm部门设置::fillSuperiorList(QComboBox* box, const QString& except)
{
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItem(kNoSuperior, QStringLiteral(""));
    AddCodeItems(box, CurrentDepartments(MainConnection(), except));
    box->setCurrentIndex(-1);
}

// The nodes start unticked; markSites sets them for a department. Signals are blocked, since
// siteTicked would otherwise take the new nodes' ticks for the clerk's.
void frm部门设置::ManagedItemReLoad()
{
    const QSignalBlocker quiet(sites_);
    sites_->clear();
    for (const CodeName& s : CurrentSites(MainConnection())) {
        auto* node = new QTreeWidgetItem(sites_, QStringList{s.text()});
        // The key is a letter in front of the code, G12 for site 12; markSites and siteTicked cut
        // the first character off again.
        SetNodeKey(node, u'G' + s.code);
        node->setIcon(0, picture(1));
        node->setCheckState(0, Qt::Unchecked);
    }
}

void frm部门设置::markSites(const QString& dept)
{
    // Read before any node is touched, so a failed query leaves the old ticks standing as a whole.
    const QSet<QString> managed = ManagedSites(MainConnection(), dept);
    const QSignalBlocker quiet(sites_);
    for (int i = 0; i < sites_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = sites_->topLevelItem(i);
        const bool on = managed.contains(NodeKey(node).mid(1));
        node->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        node->setIcon(0, picture(on ? 2 : 1));
    }
}

// Reads the department afresh and makes it the one on show. It does not ask about unsaved typing;
// callers for whom that matters call mayReload first. With no node it only sets the controls above
// the check and keeps the old department.
void frm部门设置::NodeClick(QTreeWidgetItem* node)
{
    number_->setEnabled(false);
    superior_->setCurrentIndex(-1);
    cancel_->setEnabled(true);
    name_->setEnabled(true);
    if (tree_->topLevelItemCount() == 0 || !node)
        return;
    try {
        const QString code = DepartmentCodeOf(node);
        if (const auto d = LoadDepartment(MainConnection(), code)) {
            shown_ = code;
            // Goes with the next save, so that the update names the version read here.
            shownRevision_ = d->revision;
            const int type = type_->findData(d->categoryCode);
            if (type >= 0)
                type_->setCurrentIndex(type);
            number_->setText(d->code);
            name_->setText(d->name);
            level_->setText(QString::number(d->level));
            // The date box cannot be blank, so a department without a valid start date leaves the
            // date that was there.
            start_->setDate(d->startDate.isValid() ? d->startDate : start_->date());
            // A head count never set shows as blank, not as 0; save then insists on a figure.
            quota_->setText(d->quotaSet ? QString::number(d->quota) : QString());
            duties_->setPlainText(d->duties);
            address_->setText(d->address);
            phone_->setText(d->phone);
            remark_->setPlainText(d->remark);
            invoices_->setChecked(d->invoices);

            const QString superior = OpenSuperiorOf(MainConnection(), code).value_or(QString());
            superior_->setCurrentIndex(-1);
            // A department at the top stays at index -1 here and does not move to the entry for no
            // superior. Choosing a superior also runs superiorChosen, which works out the level
            // again over the stored one set above.
            if (!superior.isEmpty())
                superior_->setCurrentIndex(superior_->findData(superior));
            siblings_->clear();
            for (const CodeName& s : DepartmentSiblings(MainConnection(), code, superior)) {
                siblings_->addItem(s.text(), s.code);
                // Each sibling carries its code in the usual role and its display position in the
                // next one; moveInOrder reads the position from there.
                siblings_->setItemData(siblings_->count() - 1, s.position, Qt::UserRole + 1);
            }
            order_->setEnabled(true);
        }
        superior_->setEnabled(false);
        change_->setEnabled(true);
        // Ends an add. It has to come before markShown, because fieldValues includes the superior
        // while the caption says 取消.
        add_->setText(kAdd);
        if (!code.isEmpty())
            markSites(code);
        markShown();
    } catch (const AppError& e) {
        ShowNumberedError(e, QStringLiteral("提示"));
    }
}

// Index -1 comes from clearing the box in code; skipping it keeps the level label and saves a
// query.
void frm部门设置::superiorChosen()
{
    if (superior_->currentIndex() >= 0)
        showLevelUnder(superior_, level_);
}

// Text fields only: the category, the superior, the start date and the invoice tick keep their
// values, so callers reset the lists they need empty.
void frm部门设置::clearFields()
{
    for (QLineEdit* e : {number_, name_, address_, phone_, quota_})
        e->clear();
    duties_->clear();
    remark_->clear();
}

void frm部门设置::showFirstNode()
{
    if (QTreeWidgetItem* first = tree_->topLevelItem(0)) {
        NodeClick(first);
        tree_->setCurrentItem(first);
    }
}

// Leaving an add shows the tree's current department again, or the first one, and drops the typing
// without a question. With an empty tree there is nothing to go back to, so the add goes on.
void frm部门设置::enterOrLeaveAdd()
{
    if (adding()) {
        if (tree_->topLevelItemCount() == 0)
            return;
        QTreeWidgetItem* node = tree_->currentItem() ? tree_->currentItem() : tree_->topLevelItem(0);
        NodeClick(node);
        return;
    }
    type_->setCurrentIndex(-1);
    superior_->setCurrentIndex(-1);
    clearFields();
    order_->setEnabled(false);
    // Set before markShown, so that the still empty superior is part of the reference and choosing
    // one counts as typing.
    add_->setText(kCancelAdd);
    number_->setEnabled(true);
    superior_->setEnabled(true);
    name_->setEnabled(true);
    // A department not stored yet has no superior to change; the one picked in the field is stored
    // with it.
    change_->setEnabled(false);
    number_->setFocus();
    markShown();
}

// Checks the fields in turn and stops at the first message, before anything is written. Then it
// updates the department or adds a new one, and in both cases reads the superior list again.
void frm部门设置::save()
{
    try {
        if (name_->text().isEmpty())
            return inform(QStringLiteral("部门名称不能为空!"));
        if (number_->text().isEmpty())
            return inform(QStringLiteral("部门编号不能为空!"));
        // The box is open only while adding, so an edit is not refused for having no superior
        // selected.
        if (superior_->isEnabled() && superior_->currentIndex() < 0)
            return inform(QStringLiteral("请选择上级部门编号!"));
        if (quota_->text().isEmpty())
            return inform(QStringLiteral("请选择编制人数!"));
        if (!HasNoSpace(number_->text()))
            return inform(QStringLiteral("部门编号中不允许有空格,请重新输入!"));
        const QString superior = CurrentCode(superior_);
        // Index 0 is the entry for no superior, so only a real department is compared with the
        // typed code.
        if (superior_->currentIndex() > 0 && superior == number_->text())
            return inform(QStringLiteral("不能选择自身上级部门!"));
        if (type_->currentIndex() < 0)
            return inform(QStringLiteral("请选择部门类别!"));
        // A head count is a whole number: 2.7 is refused, never stored as 3.
        const std::optional<double> quota = ParseTypedNumber(quota_->text());
        if (!quota || *quota != std::trunc(*quota))
            return inform(QStringLiteral("编制人数必须是整数!"));
        // Checked before the conversion to int below, which is undefined for a value that does not
        // fit.
        if (*quota < 0 || *quota > 32767)
            return inform(QStringLiteral("编制人数必须在0到32767之间!"));

        DepartmentRecord d;
        d.code = number_->text();
        d.name = name_->text();
        d.categoryCode = CurrentCode(type_);
        d.address = address_->text();
        d.phone = phone_->text();
        // By now the value is whole and between 0 and 32767, so neither the rounding nor the cast
        // changes it.
        d.quota = static_cast<int>(std::nearbyint(*quota));
        d.quotaSet = true;
        d.startDate = start_->date();
        d.duties = duties_->toPlainText();
        d.invoices = invoices_->isChecked();
        d.remark = remark_->toPlainText();

        if (!adding()) {
            if (tree_->topLevelItemCount() == 0)
                return inform(QStringLiteral("没有可修改的部门信息,新选择新增重新输入!"));
            QTreeWidgetItem* node = tree_->currentItem();
            if (!node || DepartmentCodeOf(node).isEmpty())
                return inform(QStringLiteral("请选择部门信息!"));
            // The department saved is the one on show, whatever the code box holds.
            d.code = DepartmentCodeOf(node);
            d.revision = shownRevision_;
            // The revision returned replaces the loaded one, so the same department can be saved
            // again without being read anew. If the call throws, the old revision and the typing
            // stay.
            shownRevision_ = UpdateDepartment(MainConnection(), d, CurrentStamp());
            // Only the text changes; the tree is not rebuilt, which keeps the selection and the
            // opened branches.
            node->setText(0, d.code + u' ' + d.name);
            markShown();
        } else {
            AddDepartment(MainConnection(), d, superior, CurrentStamp());
            QTreeWidgetItem* node = MakeDepartmentNode(d.code, d.name, DepartmentTreeStyle{false, picture(1)});
            // The new node is hung in without a rebuild, as the last child of its superior, or at
            // the top level when it has none or the superior's node is not in the tree.
            if (QTreeWidgetItem* parent = superior.isEmpty() ? nullptr : FindDepartmentNode(tree_, superior))
                parent->addChild(node);
            else
                tree_->addTopLevelItem(node);
            // A yes stays in add mode with empty fields, which become the new reference. A no
            // returns to editing and shows the first department, not the one just added.
            if (Dialogs::Ask(QStringLiteral("部门信息已经保存完毕,是否继续新增!"))) {
                clearFields();
                type_->setCurrentIndex(-1);
                superior_->setCurrentIndex(-1);
                markShown();
            } else {
                add_->setText(kAdd);
                showFirstNode();
            }
        }
        fillSuperiorList(superior_, QString());
    } catch (const AppError& e) {
        showError(e);
    }
}

// Deletes the current department for good, unlike a cancellation, which is stored with a date and
// a reason. Children and posts, past ones included, are checked first, so the clerk is asked only
// when the delete can go ahead.
void frm部门设置::remove()
{
    try {
        if (adding())
            return refuse(QStringLiteral("在新增状态下不能删除选项!"));
        QTreeWidgetItem* node = tree_->currentItem();
        if (!node)
            return inform(QStringLiteral("请选择部门信息!"));
        const QString code = DepartmentCodeOf(node);
        // Judged by the nodes of the tree as last loaded or changed on this screen, without a
        // query.
        if (node->childCount() > 0)
            return refuse(node->text(0) + QStringLiteral("已经设置下级部门,不能删除该部门!"));
        if (DepartmentEverHadPosts(MainConnection(), code))
            return refuse(node->text(0) + QStringLiteral("已经设置岗位,不能删除该部门!"));
        if (!Dialogs::Ask(QStringLiteral("确信要删除") + node->text(0), Dialogs::ExeTitle(), MsgIcon::Exclamation))
            return;
        DeleteDepartment(MainConnection(), code);
        clearFields();
        superior_->setCurrentIndex(-1);
        // Deleting an item also takes it out of the tree. It follows the storage call, so a failed
        // delete leaves the node in place.
        delete node;
        if (tree_->topLevelItemCount() > 0)
            showFirstNode();
        else
            clearFields();
        fillSuperiorList(superior_, QString());
        // Needed for the empty tree, where no NodeClick has recorded the cleared fields.
        markShown();
    } catch (const AppError& e) {
        showError(e);
    }
}

// Opens the panel or closes it if it is open; both ways the date and the reason are set afresh.
// The tree is locked while the panel is up, so shown_ cannot change beneath it.
void frm部门设置::toggleMovePanel()
{
    if (!tree_->currentItem())
        return inform(QStringLiteral("请选择需要进行调整的部门"), QStringLiteral("提示"));
    const bool show = movePanel_->isHidden();
    // The size is settled before centring: in a window 1000 wide a panel of 400 lands at x = 300.
    movePanel_->adjustSize();
    movePanel_->move((width() - movePanel_->width()) / 2, (height() - movePanel_->height()) / 2);
    movePanel_->setVisible(show);
    cancelPanel_->hide();
    movePanel_->raise();
    try {
        if (show) {
            treeFrame_->setEnabled(false);
            // Filled at each opening with the department on show passed as the exception, so the
            // list is made for this department.
            fillSuperiorList(newSuperior_, shown_);
        } else {
            treeFrame_->setEnabled(true);
        }
        if (tree_->topLevelItemCount() > 0)
            oldSuperior_->setText(superior_->currentIndex() < 0 ? QString() : superior_->currentText());
        // The server's clock gives the proposed start, not the workstation's.
        moveStart_->setDateTime(GetServerDate());
        moveReason_->clear();
    } catch (const AppError& e) {
        showError(e);
    }
}

void frm部门设置::move()
{
    // The move shows the department again, read afresh.
    if (!mayReload())
        return;
    if (newSuperior_->currentIndex() < 0 || newSuperior_->currentText().isEmpty())
        return inform(QStringLiteral("请选择上级部门编号!"));
    // Trimmed, so a reason of blanks or line breaks alone is refused.
    if (moveReason_->toPlainText().trimmed().isEmpty())
        return inform(QStringLiteral("变更原因必须填写!"));
    if (!moveStart_->dateTime().isValid())
        return inform(QStringLiteral("设置日期必须填写!"));
    try {
        // Uses shown_, the department whose fields are on screen. If the call throws, the panel
        // stays open with its entries and the tree stays locked, so the clerk can correct and
        // confirm again or cancel.
        MoveDepartment(MainConnection(), shown_, CurrentCode(newSuperior_), moveReason_->toPlainText(),
                       moveStart_->dateTime(), CurrentStamp());
        movePanel_->hide();
        TreeViewReLoad();
        // The rebuilt tree has no current node, so the first department is shown, not the one
        // moved.
        showFirstNode();
        treeFrame_->setEnabled(true);
    } catch (const AppError& e) {
        showError(e);
    }
}

// Must unlock the tree as well as hide the panel; hiding alone would leave no way to pick another
// department.
void frm部门设置::closeMovePanel()
{
    movePanel_->hide();
    treeFrame_->setEnabled(true);
}

void frm部门设置::moveInOrder()
{
    // The question comes second, so it is put only when there is a sibling to move to; a move
    // reads the fields again and would lose typing.
    if (siblings_->currentIndex() < 0 || !mayReload())
        return;
    try {
        const qint64 position = siblings_->currentData(Qt::UserRole + 1).toLongLong();
        MoveDepartmentPosition(MainConnection(), shown_, position, beforeAfter_->currentIndex() == 1);
        TreeViewReLoad();
        // The old nodes went with the rebuild, so the department is looked up by its code; it may
        // be missing if it has gone meanwhile.
        QTreeWidgetItem* node = FindDepartmentNode(tree_, shown_);
        if (!node)
            return;
        if (node->parent())
            node->parent()->setExpanded(true);
        tree_->setCurrentItem(node);
        // Shows the department again so that the sibling list carries the new positions; the next
        // move would otherwise start from the old ones.
        NodeClick(node);
    } catch (const AppError& e) {
        showError(e);
    }
}

// Locks the tree and the five commands together while the cancellation panel is open, so the
// current node cannot change before confirmCancel reads it. The exit button is left usable.
void frm部门设置::setCommandsEnabled(bool enabled)
{
    treeFrame_->setEnabled(enabled);
    for (QPushButton* b : {add_, change_, cancel_, del_, ok_})
        b->setEnabled(enabled);
}

void frm部门设置::openCancelPanel()
{
    if (adding())
        return inform(QStringLiteral("新增状态下不能撤销部门!"));
    QTreeWidgetItem* node = tree_->currentItem();
    if (!node)
        return inform(QStringLiteral("请选择需要撤消的部门"), QStringLiteral("提示"));
    // A department with departments below it cannot be cancelled; they have to be moved or
    // cancelled first.
    if (node->childCount() > 0)
        return refuse(node->text(0) + QStringLiteral("已经设置下级部门,不能删除该部门!"), QStringLiteral("提示"));
    movePanel_->hide();
    cancelPanel_->adjustSize();
    cancelPanel_->move((width() - cancelPanel_->width()) / 2, (height() - cancelPanel_->height()) / 2);
    cancelPanel_->show();
    cancelPanel_->raise();
    // From here on each way out of the panel has to pass through closeCancelPanel, which gives the
    // commands back.
    setCommandsEnabled(false);
    cancelReason_->clear();
    try {
        cancelDate_->setDateTime(GetServerDate());
    } catch (const AppError& e) {
        showError(e);
    }
}

// Checks the entries, asks twice, and cancels the tree's current department. Until the storage
// call has succeeded, a return leaves the panel open with its entries.
void frm部门设置::confirmCancel()
{
    QTreeWidgetItem* node = tree_->currentItem();
    if (tree_->topLevelItemCount() == 0 || !node)
        return inform(QStringLiteral("请选择部门信息!"));
    const QDateTime date = cancelDate_->dateTime();
    if (!date.isValid())
        return inform(QStringLiteral("撤消日期必须填写!"));
    // Compared with midnight of the start date in the edit field, so a cancellation on the start
    // day itself is accepted.
    if (date < start_->date().startOfDay())
        return inform(QStringLiteral("撤消日期必须大于设置日期!"));
    if (cancelReason_->toPlainText().isEmpty())
        return inform(QStringLiteral("撤消原因必须填写!"));
    if (!Dialogs::Ask(QStringLiteral("确信要撤消") + node->text(0), Dialogs::ExeTitle(), MsgIcon::Exclamation))
        return;
    // Asked before anything is locked, so no other workstation waits on the answer.
    const bool staffLeave = Dialogs::Ask(QStringLiteral("员工是否做离职处理？"), Dialogs::AppTitle(), MsgIcon::None);
    try {
        // A leaver's days on a submitted or approved sheet: the sheets' question, then the cancel with 是.
        const QDateTime now = GetServerDate();
        // The save is handed over as a function so that the question can run it with the consent
        // the clerk gives. The time is read once outside, so each run uses the same moment. False
        // means no cancellation, and the panel stays open.
        if (!SaveAskingDayHolders([&](const ClosedDaysConsent& consent) {
                CancelDepartment(MainConnection(), CurrentClerkUser(), DepartmentCodeOf(node), date, cancelReason_->toPlainText(),
                                 staffLeave, now, consent);
            }))
            return;
    } catch (const AppError& e) {
        Dialogs::Message(e.message());
        return inform(QStringLiteral("部门撤销失败!"));
    }
    inform(QStringLiteral("部门撤销成功!"));
    // Done only after success. The node's text and code are not used from here on, since the item
    // no longer exists.
    delete node;
    if (tree_->topLevelItemCount() > 0) {
        showFirstNode();
    } else {
        clearFields();
        superior_->setCurrentIndex(-1);
    }
    markShown();
    // Comes last because showing the next department switches some of the same buttons; this
    // leaves all five enabled together.
    closeCancelPanel();
}

void frm部门设置::closeCancelPanel()
{
    cancelPanel_->hide();
    setCommandsEnabled(true);
}

// Stores a tick at once for the tree's current department, without waiting for the save button,
// which is why the sites are not part of fieldValues. The box has already changed when this runs.
void frm部门设置::siteTicked(QTreeWidgetItem* site)
{
    QTreeWidgetItem* dept = tree_->currentItem();
    const QString code = dept ? DepartmentCodeOf(dept) : QString();
    const bool ticked = site->checkState(0) == Qt::Checked;
    if (code.isEmpty()) {
        // Nothing is stored without a department (a new one not yet saved, say): the tick is taken back.
        {
            const QSignalBlocker quiet(sites_);
            site->setCheckState(0, ticked ? Qt::Unchecked : Qt::Checked);
        }
        return void(Dialogs::Message(QStringLiteral("尚未选择部门，请选择部门信息！")));
    }
    {
        // Setting the picture raises itemChanged again; unblocked, it would call this method a
        // second time from within itself.
        const QSignalBlocker quiet(sites_);
        site->setIcon(0, picture(ticked ? 2 : 1));
    }
    try {
        // mid(1) drops the letter in front of the site code. One call covers both directions, with
        // ticked telling it which, and the change is dated by the server's day.
        SaveManagedItem(MainConnection(), code, NodeKey(site).mid(1), ticked, GetServerDate().date());
    } catch (const AppError& e) {
        Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information, Dialogs::ExeTitle());
    }
}
