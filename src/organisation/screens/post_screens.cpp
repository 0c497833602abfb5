/*
 * Shows the open posts of a department and lets the user add, change, close and delete them. A
 * click in the tree runs NodeClick, which sets DeptCode and DeptName and refills the post grid,
 * the category counts and the quota. The grid's hidden columns carry the codes that the write
 * operations use. Adding and changing happen in a modal dialog that reads DeptCode, DeptName,
 * EditMode and PostCode from the list screen, so these are set before it opens; once it has
 * written, it calls the screen's MSFlexGridReLoad. Closing a post uses a panel floating over the
 * grid.
 */
#include "organisation/screens/PostScreens.h"

#include "organisation/screens/DepartmentTreeWidget.h"
#include "organisation/Posts.h"
#include "organisation/screens/screen_parts.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/GridHelpers.h"
#include "shell/screens/StatusBars.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"
#include "shell/ClerkUser.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

using namespace OrgUi;

namespace {

// The mark in the cell is the tick's only state: categoryTickClicked compares the cell with this
// text and writes the other one back.
const QString kTicked = QStringLiteral("☑");
const QString kUnticked = QStringLiteral("☐");
// Also serves as a key: categoryTickClicked finds the total row by comparing cells with this exact
// text, leading blanks included.
const QString kTotal = QStringLiteral("   合计：");
const QString kQuotaRow = QStringLiteral("   编制人数：");
// The position here is also the index of the radio button in the dialog. The last entry is the
// default and the level given to batches.
const QString kLevels[] = {QStringLiteral("管理层"), QStringLiteral("中层"), QStringLiteral("操作层")};

void showError(const AppError& e)
{
    ReportFailure(e, QStringLiteral("提示"));
}

// A number as the total rows write it: whole numbers without decimals.
QString numberText(double n)
{
    // Fifteen significant digits drop the noise of binary fractions: 12.0 gives "12", and 0.1 +
    // 0.2 gives "0.3".
    return QString::number(n, 'g', 15);
}

} // namespace

// ---- frm部门岗位设置

frm部门岗位设置::frm部门岗位设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm部门岗位设置"));
    // Maximised at every activation.
    MaximiseOnActivation(this);
    setWindowTitle(QStringLiteral("部门岗位设置"));

    tree_ = Make::Tree(this, "TreeView1");

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("Picture5"));
    quota_ = Make::Label(strip, QStringLiteral("编制人数："), "Label3");
    auto* byCategory = Make::Button(strip, "Command1", QStringLiteral("岗位类别统计"));
    auto* byName = Make::Button(strip, "Command2", QStringLiteral("岗位统计"));
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addWidget(quota_, 1);
    stripLayout->addWidget(byCategory);
    stripLayout->addWidget(byName);

    // Columns 0 to 9 have captions; the four bars at the end add columns 10 to 13 for codes. Other
    // methods read cells by number, among them 4 for the post's code and name, 6 for the set date
    // and 13 for the post code, so moving a column means changing those too.
    posts_ = Make::Grid(this, "MSFlexGrid1", QStringLiteral("^序|<部门类别名称  |<部门名称  |<岗位类别名称  |<岗位名称  |<岗位职责      |<设置日期  |<备注 |"
                                     "^主管 |<层次    ||||"));
    posts_->setSelectionMode(FlexGrid::flexSelectionByRow);

    categoryPanel_ = MakePanel(this, "Picture1", QStringLiteral("岗位类别统计："));
    categoryCounts_ = Make::Grid(categoryPanel_, "MSFlexGrid2", QStringLiteral("<序  |^选|<岗位类别                |>设置数量  "));
    categoryPanel_->layout()->addWidget(categoryCounts_);
    categoryPanel_->setStyleSheet(QStringLiteral("#Picture1 { background: rgb(227, 247, 255); }"));
    namePanel_ = MakePanel(this, "Picture4", QStringLiteral("岗位统计："));
    nameCounts_ = Make::Grid(namePanel_, "MSFlexGrid3", QStringLiteral("<序  |<岗位名称                |>设置数量  "));
    namePanel_->layout()->addWidget(nameCounts_);
    namePanel_->setStyleSheet(QStringLiteral("#Picture4 { background: rgb(227, 247, 255); }"));

    // The callback goes through closeClosingPanel instead of just hiding the panel, because
    // opening it disables the tree and three buttons that have to come back.
    closingPanel_ = MakePanel(this, "Picture2", QStringLiteral("岗位撤消"), [this] { closeClosingPanel(); });
    closingDate_ = MakeDateBox(closingPanel_, "DTPicker2");
    closingReason_ = MakeMemo(closingPanel_, "txtCancel_Meno", 50);
    auto* closingSave = Make::Button(closingPanel_, "comCancel_Save", QStringLiteral("确定"));
    auto* closingClose = new QToolButton(closingPanel_);
    closingClose->setObjectName(QStringLiteral("ImageBM_Close"));
    closingClose->setText(QStringLiteral("×"));
    auto* closingForm = new QFormLayout;
    closingForm->addRow(QStringLiteral("撤消日期"), closingDate_);
    closingForm->addRow(QStringLiteral("撤消原因"), closingReason_);
    auto* closingButtons = new QHBoxLayout;
    closingButtons->addStretch();
    closingButtons->addWidget(closingSave);
    closingButtons->addWidget(closingClose);
    // The cast is unchecked, so it depends on MakePanel giving the panel a QVBoxLayout.
    auto* closingLayout = static_cast<QVBoxLayout*>(closingPanel_->layout());
    closingLayout->addLayout(closingForm);
    closingLayout->addLayout(closingButtons);

    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("Picture3"));
    add_ = Make::Button(buttons, "cmdAdd", QStringLiteral("新增"));
    edit_ = Make::Button(buttons, "cmdEdit", QStringLiteral("修改"));
    cancel_ = Make::Button(buttons, "cmdCancel", QStringLiteral("撤消"));
    del_ = Make::Button(buttons, "cmdDel", QStringLiteral("删除"));
    auto* exit = Make::Button(buttons, "cmdExit", QStringLiteral("退出"));
    // Stays off until postClicked sees a click on a post row.
    cancel_->setEnabled(false);
    auto* buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->addStretch();
    for (QPushButton* b : {add_, edit_, cancel_, del_, exit})
        buttonLayout->addWidget(b);

    auto* right = new QVBoxLayout;
    right->addWidget(strip);
    right->addWidget(posts_, 1);
    right->addWidget(buttons);
    auto* top = new QHBoxLayout;
    top->addWidget(tree_, 1);
    top->addLayout(right, 3);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addWidget(MakeUserStatusBar(this));

    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { NodeClick(node); });
    connect(posts_, &FlexGrid::Click, this, [this] { postClicked(); });
    SetClickKind(categoryCounts_, ClickKind::Acts);
    connect(categoryCounts_, &FlexGrid::Click, this, [this] { categoryTickClicked(); });
    connect(byCategory, &QPushButton::clicked, this, [this] {
        // isHidden() reads the panel's own flag, so the toggle doesn't depend on whether the
        // screen around it is on show.
        categoryPanel_->setVisible(categoryPanel_->isHidden());
        categoryPanel_->raise();
    });
    connect(byName, &QPushButton::clicked, this, [this] { nameCountsClicked(); });
    connect(add_, &QPushButton::clicked, this, [this] { addPost(); });
    connect(edit_, &QPushButton::clicked, this, [this] { editPost(); });
    connect(del_, &QPushButton::clicked, this, [this] { deletePost(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { openClosingPanel(); });
    connect(closingSave, &QPushButton::clicked, this, [this] { confirmClosing(); });
    connect(closingClose, &QToolButton::clicked, this, [this] { closeClosingPanel(); });
    connect(exit, &QPushButton::clicked, this, [this] { CloseScreen(this); });

    // Covers the loading of the tree. NodeClick runs after this block because it reports its own
    // failures.
    try {
        loadTree();
        QTreeWidgetItem* first = tree_->topLevelItem(0);
        if (!first) {
            // Without departments the call still hides the code columns and cuts the grid down to
            // its header row.
            MSFlexGridReLoad();
            return;
        }
        first->setExpanded(true);
    } catch (const AppError& e) {
        ShowNumberedError(e, QStringLiteral("提示"));
        return;
    }
    // The highlighted department shows its posts and its quota, as a click on it would.
    NodeClick(tree_->topLevelItem(0));
}

void frm部门岗位设置::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    placePanels();
}

void frm部门岗位设置::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    placePanels();
}

// The panels sit in no layout, so they are placed by hand whenever the screen is shown or resized
// and before the closing panel opens. The count panels are capped at 391 by 207 and shrink with
// the grid: a grid of 300 by 400 gives 300 by 207. The closing panel takes at least 233 by 187 and
// is centred on the grid.
void frm部门岗位设置::placePanels()
{
    const QRect grid = posts_->geometry();
    const QSize countSize(std::min(grid.width(), 391), std::min(grid.height(), 207));
    categoryPanel_->setGeometry(QRect(grid.topLeft() + QPoint(2, 2), countSize));
    namePanel_->setGeometry(QRect(grid.topLeft() + QPoint(2, 2), countSize));
    const QSize closing = closingPanel_->sizeHint().expandedTo(QSize(233, 187));
    closingPanel_->setGeometry(QRect(grid.center() - QPoint(closing.width() / 2, closing.height() / 2), closing));
    for (QFrame* p : {categoryPanel_, namePanel_, closingPanel_})
        if (!p->isHidden())
            p->raise();
}

void frm部门岗位设置::loadTree()
{
    DepartmentTreeStyle style;
    style.icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    FillDepartmentTree(tree_, DepartmentTree::Load(MainConnection(), SiblingOrder::DisplayPosition), style);
    if (QTreeWidgetItem* first = tree_->topLevelItem(0)) {
        // FillDepartmentTree leaves no node current, so the first is chosen here. That emits no
        // itemClicked, which is why the constructor calls NodeClick itself to load posts and
        // quota.
        tree_->setCurrentItem(first);
        DeptCode = DepartmentCodeOf(first);
        // The node's text is the code, a space and the name. Taking everything after the first
        // space keeps spaces within the name: "01 Sales East" gives "Sales East".
        DeptName = first->text(0).section(u' ', 1);
    }
}

// Works from the tree's current node, not from DeptCode, so the node has to be made current first.
// Errors are left to the caller.
void frm部门岗位设置::MSFlexGridReLoad()
{
    for (int c = 10; c <= 13; ++c)
        posts_->setColWidth(c, 0);
    // Cutting back to the header before the node is tested means that no posts of an earlier
    // department remain when no node is current.
    posts_->setRows(1);
    QTreeWidgetItem* node = tree_->currentItem();
    if (!node)
        return;
    const QString dept = DepartmentCodeOf(node);
    const std::vector<PostListRow> rows = LoadOpenPosts(MainConnection(), dept);
    posts_->setRows(1 + static_cast<int>(rows.size()));
    const std::uint32_t stripe = StripeColor();
    for (size_t i = 0; i < rows.size(); ++i) {
        const PostListRow& p = rows[i];
        const int r = static_cast<int>(i) + 1;
        // The order is that of the grid's columns, 0 to 13. The last four fill the hidden columns,
        // and the loop below counts on exactly 14 values.
        const QString cells[] = {QString::number(r), p.deptCategoryName, p.deptName, p.postCategoryName,
                                 p.postCode + u' ' + p.postName, p.duties, DateText(p.startDate), p.remark,
                                 p.head ? QStringLiteral("是") : QString(), p.level, p.deptCategoryCode, p.deptCode,
                                 p.postCategoryCode, p.postCode};
        for (int c = 0; c < 14; ++c)
            posts_->setTextMatrix(r, c, cells[c]);
        posts_->setRowHeightTwips(r, 300);
        // Rows 1, 3, 5 and so on get the stripe; column 0, the row number, is left out.
        if (r % 2 == 1)
            for (int c = 1; c < 14; ++c)
                posts_->setCellBackColorAt(r, c, stripe);
    }

    const std::vector<PostCount> counts = PostCategoryCounts(MainConnection(), dept);
    categoryCounts_->setRows(1);
    double total = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        categoryCounts_->setRows(r + 1);
        categoryCounts_->setTextMatrix(r, 0, QString::number(r));
        // Each category starts ticked because the total below adds them all up.
        categoryCounts_->setTextMatrix(r, 1, kTicked);
        categoryCounts_->setTextMatrix(r, 2, counts[i].code + u' ' + counts[i].name);
        categoryCounts_->setTextMatrix(r, 3, QString::number(counts[i].count));
        total += counts[i].count;
    }
    // Rows() counts the header, so it is also the index of the next row: with three categories it
    // returns 4, and the total goes into row 4.
    const int totalRow = categoryCounts_->Rows();
    categoryCounts_->setRows(totalRow + 1);
    categoryCounts_->setTextMatrix(totalRow, 2, kTotal);
    // A department without counts gets a blank total, not a 0.
    categoryCounts_->setTextMatrix(totalRow, 3, counts.empty() ? QString() : numberText(total));

    categoryPanel_->hide();
    // Going back to the header row leaves no post chosen. Editing, deleting and closing refuse a
    // row below 1, so none of them can act on whatever post now stands in the old row.
    posts_->setRow(0);
    AutoFitGridColumns(posts_, this);
}

void frm部门岗位设置::NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    try {
        // Has to come before the reload, which reads the department from the current node.
        tree_->setCurrentItem(node);
        DeptCode = DepartmentCodeOf(node);
        DeptName = node->text(0).section(u' ', 1);
        MSFlexGridReLoad();
        const auto q = LoadDepartmentQuota(MainConnection(), DeptCode);
        // Two things can be absent, the department's record and a quota within it. Both give a
        // blank here, and a missing record blanks the name as well.
        const QString quota = q && q->quota ? QString::number(*q->quota) : QString();
        quota_->setText((q ? q->name : QString()) + QStringLiteral("编制人数为：") + quota);
        // The reload has just ended the table with the total row, so the quota lands beneath it,
        // where categoryTickClicked ignores clicks.
        const int r = categoryCounts_->Rows();
        categoryCounts_->setRows(r + 1);
        categoryCounts_->setTextMatrix(r, 2, kQuotaRow);
        categoryCounts_->setTextMatrix(r, 3, quota);
        categoryPanel_->hide();
        closingPanel_->hide();
    } catch (const AppError& e) {
        showError(e);
    }
}

// The grid stays usable while the closing panel is open, so a click may leave the post the panel
// belongs to. Say it was opened for row 2, a reason was typed and row 5 is clicked: a refusal goes
// back to row 2 with the panel kept, a yes closes the panel and chooses row 5.
void frm部门岗位设置::postClicked()
{
    if (!closingPanel_->isHidden()) {
        // Compared with the values recorded at opening, so a prefilled date or reason the user
        // hasn't touched doesn't count as typing.
        const bool typed =
            closingDate_->date() != closingShownDate_ || closingReason_->toPlainText() != closingShownReason_;
        if (typed && posts_->Row() != closingRow_ && !Dialogs::Ask(kReopenPostQuestion)) {
            // The panel stays with the typing, over the post it was opened for.
            posts_->setRow(closingRow_);
            posts_->setCol(0);
            posts_->setColSel(posts_->Cols() - 1);
            return;
        }
        // A click on the panel's own row leaves it open.
        if (posts_->Row() != closingRow_)
            closeClosingPanel();
    }
    if (posts_->Row() >= 1) {
        cancel_->setEnabled(true);
        PostText = posts_->TextMatrix(posts_->Row(), 4);
        // Selecting from column 0 to the last column marks the whole row.
        posts_->setCol(0);
        posts_->setColSel(posts_->Cols() - 1);
    }
    categoryPanel_->hide();
}

// Takes a category out of the total or puts it back without asking the database. With counts 3, 4
// and 5 the total is 12; unticking the 4 makes it 8, and ticking it again makes it 12.
void frm部门岗位设置::categoryTickClicked()
{
    const int row = categoryCounts_->Row();
    if (categoryCounts_->Col() != 1 || row < 1)
        return;
    int totalRow = -1;
    // The total is searched for by its label because it needn't be the last row: NodeClick puts
    // the quota beneath it.
    for (int r = 1; r < categoryCounts_->Rows(); ++r)
        if (categoryCounts_->TextMatrix(r, 2) == kTotal)
            totalRow = r;
    // The total row and what follows it are no categories and have no tick to turn.
    if (totalRow < 0 || row >= totalRow)
        return;
    const double count = categoryCounts_->TextMatrix(row, 3).toDouble();
    // Read before the cell is overwritten, since the old state decides whether the count is added
    // or subtracted.
    const bool ticked = categoryCounts_->TextMatrix(row, 1) == kTicked;
    categoryCounts_->setTextMatrix(row, 1, ticked ? kUnticked : kTicked);
    const double total = categoryCounts_->TextMatrix(totalRow, 3).toDouble() + (ticked ? -count : count);
    categoryCounts_->setTextMatrix(totalRow, 3, numberText(total));
}

void frm部门岗位设置::nameCountsClicked()
{
    namePanel_->setVisible(namePanel_->isHidden());
    namePanel_->raise();
    try {
        const std::vector<PostCount> counts = PostNameCounts(MainConnection(), DepartmentCodeOf(tree_->currentItem()));
        // One row for the header, one for each name and one for the total: four names give six
        // rows, with the total in row 5.
        nameCounts_->setRows(1 + static_cast<int>(counts.size()) + 1);
        double total = 0;
        for (size_t i = 0; i < counts.size(); ++i) {
            const int r = static_cast<int>(i) + 1;
            nameCounts_->setTextMatrix(r, 0, QString::number(r));
            nameCounts_->setTextMatrix(r, 1, counts[i].name);
            nameCounts_->setTextMatrix(r, 2, QString::number(counts[i].count));
            total += counts[i].count;
        }
        const int totalRow = nameCounts_->Rows() - 1;
        // The table isn't emptied first, so this row may have listed a name before. Going from
        // five names to three makes row 4 the total row, and its old number has to go.
        nameCounts_->setTextMatrix(totalRow, 0, QString());
        nameCounts_->setTextMatrix(totalRow, 1, kTotal);
        nameCounts_->setTextMatrix(totalRow, 2, numberText(total));
    } catch (const AppError& e) {
        showError(e);
    }
}

// The dialog's constructor already reads EditMode and the department and post fields, so callers
// set them before this. exec() returns once the dialog is closed.
void frm部门岗位设置::openDialog()
{
    frm部门岗位编辑 dialog(this, this);
    dialog.exec();
}

void frm部门岗位设置::addPost()
{
    if (DeptCode.isEmpty())
        return Inform(QStringLiteral("请先点击选择一个部门！"), Dialogs::AppTitle());
    // The dialog compares EditMode with these exact texts, so a change of wording has to be made
    // in both classes.
    EditMode = QStringLiteral("添加");
    openDialog();
}

void frm部门岗位设置::editPost()
{
    if (posts_->Row() < 1)
        return Inform(QStringLiteral("没有可以编辑的信息,请重新选择或新增项目!"), Dialogs::AppTitle());
    EditMode = QStringLiteral("修改");
    // The hidden code column identifies the post; the dialog loads it by this code.
    PostCode = posts_->TextMatrix(posts_->Row(), 13);
    openDialog();
}

void frm部门岗位设置::deletePost()
{
    try {
        if (!tree_->currentItem())
            return Inform(QStringLiteral("请选择部门信息!"), Dialogs::AppTitle());
        if (posts_->Row() < 1)
            return Inform(QStringLiteral("请先点击选择一个岗位设置!"), Dialogs::AppTitle());
        const int row = posts_->Row();
        posts_->setCol(0);
        posts_->setColSel(posts_->Cols() - 1);
        // The key comes from the hidden code column, never from the text shown.
        PostCode = posts_->TextMatrix(row, 13);
        // Kept in a member because the reload after the delete moves the grid off this row, and
        // the closing message still names the post.
        PostText = posts_->TextMatrix(row, 4);
        // A post that somebody has held is refused before the question is put, so the user isn't
        // asked to confirm a delete that can't happen.
        if (PostEverHeld(MainConnection(), PostCode))
            return Inform(PostText.trimmed() + QStringLiteral("岗位已经有入岗员工,不能删除该岗位!"), Dialogs::AppTitle());
        if (!Dialogs::Ask(QStringLiteral("是否删除") + DeptName + QStringLiteral("的") + PostText + QStringLiteral("  岗位？"),
                          QStringLiteral("提示"), MsgIcon::None))
            return;
        DeletePost(MainConnection(), PostCode);
        MSFlexGridReLoad();
        Inform(QStringLiteral("部门  ") + DeptName + QStringLiteral("  的  ") + PostText + QStringLiteral("  岗位已成功删除！"),
               Dialogs::AppTitle());
    } catch (const AppError& e) {
        showError(e);
    }
}

// Locks the tree and the add, change and delete buttons while the closing panel is open, so the
// department can't change under it. The grid stays enabled, and postClicked deals with clicks
// there.
void frm部门岗位设置::setEditingEnabled(bool enabled)
{
    tree_->setEnabled(enabled);
    add_->setEnabled(enabled);
    edit_->setEnabled(enabled);
    del_->setEnabled(enabled);
}

void frm部门岗位设置::openClosingPanel()
{
    const int row = posts_->Row();
    // The row is tested first, so the header's caption is never taken for a post's department
    // category.
    if (row < 1 || posts_->TextMatrix(row, 1).isEmpty())
        return Inform(QStringLiteral("没有可以编辑的信息,请重新选择!"), Dialogs::AppTitle());
    posts_->setCol(0);
    posts_->setColSel(posts_->Cols() - 1);
    try {
        // The server's date is the proposal. If it can't be read, the method leaves before
        // anything is shown or locked.
        closingDate_->setDate(GetServerDate().date());
    } catch (const AppError& e) {
        return showError(e);
    }
    closingRow_ = row;
    closingShownDate_ = closingDate_->date();
    // The reason box isn't cleared on opening, so text left from an earlier opening is taken as
    // the starting point, not as new typing.
    closingShownReason_ = closingReason_->toPlainText();
    placePanels();
    closingPanel_->show();
    closingPanel_->raise();
    setEditingEnabled(false);
}

// Checks the input, asks, writes and reloads, in that order. A failed check returns with the panel
// open and the typing kept, while a no to the question closes it.
void frm部门岗位设置::confirmClosing()
{
    const int row = posts_->Row();
    if (row < 1)
        return Inform(QStringLiteral("没有可以编辑的信息,请重新选择!"), Dialogs::AppTitle());
    const QDate date = closingDate_->date();
    if (!date.isValid())
        return Inform(QStringLiteral("撤消日期必须填写!"), Dialogs::AppTitle());
    // Reads back the text of the date column, so the pattern has to match what DateText writes. A
    // blank or unreadable date is invalid and skips the comparison.
    const QDate set = QDate::fromString(posts_->TextMatrix(row, 6), QStringLiteral("yyyy年MM月dd日"));
    // A closing date equal to the set date passes; an earlier one is refused.
    if (set.isValid() && set > date)
        return Inform(QStringLiteral("撤消日期必须大于设置日期!"), Dialogs::AppTitle());
    const QString reason = closingReason_->toPlainText();
    if (reason.isEmpty())
        return Inform(QStringLiteral("撤消原因必须填写!"), Dialogs::AppTitle());
    const QString question = QStringLiteral("确信要撤消") + posts_->TextMatrix(row, 1) + posts_->TextMatrix(row, 2) +
                             QStringLiteral("“") + posts_->TextMatrix(row, 4).trimmed() + QStringLiteral("”岗位吗?");
    if (!Dialogs::Ask(question, QStringLiteral("询问"), MsgIcon::Question)) {
        closeClosingPanel();
        return;
    }
    // CancelInformation has already shown the cause, so this adds the general message. The panel
    // stays open for another try.
    if (!CancelInformation(posts_->TextMatrix(row, 13), date, reason))
        return Inform(QStringLiteral("部门岗位撤销失败!"), Dialogs::AppTitle());
    Inform(QStringLiteral("部门岗位撤销成功!"), Dialogs::AppTitle());
    // The closing is already written here. A failing reload gets its own message and the panel
    // still closes.
    try {
        MSFlexGridReLoad();
    } catch (const AppError& e) {
        showError(e);
    }
    closeClosingPanel();
}

// The counterpart of openClosingPanel: unlocks what that locked, then hides the panel. The typed
// reason stays in its box.
void frm部门岗位设置::closeClosingPanel()
{
    setEditingEnabled(true);
    closingPanel_->hide();
}

bool frm部门岗位设置::CancelInformation(const QString& postCode, const QDate& date, const QString& reason)
{
    try {
        // The date is passed as the first moment of that day. The server time is fetched inside
        // the try as well, so a failure there also ends in false.
        ClosePost(MainConnection(), CurrentClerkUser(), postCode, date.startOfDay(), reason, GetServerDate());
        return true;
    } catch (const AppError& e) {
        // Why nothing was written is said before the failure itself.
        showError(e);
        return false;
    }
}

// ---- frm部门岗位编辑

frm部门岗位编辑::frm部门岗位编辑(frm部门岗位设置* owner, QWidget* parent) : Form(parent), owner_(owner)
{
    // owner_ is a plain pointer used from here through saving, so the list screen has to outlive
    // the dialog. openDialog ensures this by running the dialog on its own stack.
    setObjectName(QStringLiteral("frm部门岗位编辑"));
    setWindowTitle(QStringLiteral("编辑部门岗位"));

    dept_ = Make::Label(this, QStringLiteral("部门："), "Label2");
    code_ = MakeEdit(this, "Text0");
    code_->setReadOnly(true);
    category_ = MakeEdit(this, "Text1");
    // Read-only, so the name comes from categoryChosen or from the loaded post, and both set
    // categoryCode_ along with it. Free typing would part the name from the code that is saved.
    category_->setReadOnly(true);
    categoryButton_ = Make::Button(this, "Command2", QStringLiteral("…"));
    categories_ = new QListWidget(this);
    categories_->setObjectName(QStringLiteral("List1"));
    name_ = MakeEdit(this, "Text4", 50);
    start_ = MakeDateBox(this, "DTPicker1");
    duties_ = MakeEdit(this, "Text2", 255);
    remark_ = MakeMemo(this, "Text3", 50);
    head_ = new QCheckBox(QStringLiteral("部门主管"), this);
    head_->setObjectName(QStringLiteral("Check2"));
    auto* levelRow = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    // Button i stands for kLevels[i], and levels_ keeps the same order; level() and the loading
    // below rely on that.
    for (int i = 0; i < 3; ++i) {
        auto* option = new QRadioButton(kLevels[i], this);
        option->setObjectName(QStringLiteral("Option1(%1)").arg(i));
        group->addButton(option, i);
        levels_.push_back(option);
        levelRow->addWidget(option);
    }
    batch_ = new QCheckBox(QStringLiteral("批量添加   添加岗位数"), this);
    batch_->setObjectName(QStringLiteral("Check1"));
    batchCount_ = MakeEdit(this, "Text5");
    auto* ok = Make::Button(this, "cmdOk", QStringLiteral("确定"));
    auto* exit = Make::Button(this, "cmdExit", QStringLiteral("退出"));

    auto* categoryRow = new QHBoxLayout;
    categoryRow->addWidget(category_, 1);
    categoryRow->addWidget(categoryButton_);
    auto* form = new QFormLayout;
    form->addRow(dept_);
    form->addRow(QStringLiteral("岗位编号*"), code_);
    form->addRow(QStringLiteral("岗位类别*"), categoryRow);
    form->addRow(QString(), categories_);
    form->addRow(QStringLiteral("岗位名称*"), name_);
    form->addRow(QStringLiteral("设置时间*"), start_);
    form->addRow(QStringLiteral("岗位职责*"), duties_);
    form->addRow(QStringLiteral("备注信息"), remark_);
    form->addRow(QString(), head_);
    form->addRow(QString(), levelRow);
    auto* batchRow = new QHBoxLayout;
    batchRow->addWidget(batch_);
    batchRow->addWidget(batchCount_);
    form->addRow(QString(), batchRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(exit);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);

    connect(categoryButton_, &QPushButton::clicked, this, [this] {
        categories_->setVisible(categories_->isHidden());
        // Runs after the toggle, so the categories are read afresh when the list opens and not
        // when it closes.
        if (!categories_->isHidden())
            PostCategoryListReLoad();
    });
    connect(categories_, &QListWidget::itemClicked, this, [this] { categoryChosen(); });
    TakeKeysAsDropDown(categories_, [this] { categories_->hide(); });
    connect(batch_, &QCheckBox::clicked, this, [this] {
        batchCount_->setEnabled(batch_->isChecked());
        if (batch_->isChecked())
            batchCount_->setFocus();
    });
    connect(ok, &QPushButton::clicked, this, [this] { save(); });
    connect(exit, &QPushButton::clicked, this, [this] { reject(); });

    // Load.
    try {
        categories_->hide();
        PostCategoryListReLoad();
        dept_->setText(QStringLiteral("部门：") + owner_->DeptName);
        start_->setDate(GetServerDate().date());
        // Any mode other than changing is set up as a new post and leaves here.
        if (owner_->EditMode != QStringLiteral("修改")) {
            // The placeholder also keeps the box from being empty, which checkPostInformation
            // would refuse.
            code_->setText(QStringLiteral("<自动生成>"));
            levels_[2]->setChecked(true);
            batchCount_->setEnabled(false);
            return;
        }
        code_->setEnabled(false);
        // Set before the post is loaded, so a stored level that matches none of the three leaves
        // the default chosen.
        levels_[2]->setChecked(true);
        if (const auto p = LoadPost(MainConnection(), owner_->PostCode)) {
            code_->setText(p->code);
            // Keeps the post as it was when opened; updatePostInformation passes it to UpdatePost
            // beside the new input.
            opened_ = *p;
            category_->setText(p->categoryName);
            categoryCode_ = p->categoryCode;
            name_->setText(p->name);
            duties_->setText(p->duties);
            remark_->setPlainText(p->remark);
            // A post without a valid date keeps the server date set above.
            if (p->startDate.isValid())
                start_->setDate(p->startDate);
            head_->setChecked(p->head);
            for (int i = 0; i < 3; ++i)
                if (kLevels[i] == p->level)
                    levels_[static_cast<size_t>(i)]->setChecked(true);
        }
        // A batch makes sense for new posts alone, so its controls are taken away when one post is
        // changed.
        batch_->setChecked(false);
        batch_->hide();
        batchCount_->hide();
    } catch (const AppError& e) {
        ShowNumberedError(e, QStringLiteral("提示"));
    }
}

QString frm部门岗位编辑::GetNumber(const QString& categoryName)
{
    return PostCategoryCodeByName(MainConnection(), categoryName);
}

// Fills the list and CategoryRemarks in step: the remark at position n belongs to list row n.
// Sorting or filtering the list alone would attach remarks to the wrong categories.
void frm部门岗位编辑::PostCategoryListReLoad()
{
    categories_->clear();
    CategoryRemarks.clear();
    for (const PostCategory& c : AllPostCategories(MainConnection())) {
        // Constructing the item with the list as parent appends it and gives the list ownership.
        auto* item = new QListWidgetItem(c.code + u' ' + c.name, categories_);
        item->setData(Qt::UserRole, c.code);
        CategoryRemarks << c.remark;
    }
    categories_->clearSelection();
}

void frm部门岗位编辑::categoryChosen()
{
    const QListWidgetItem* item = categories_->currentItem();
    if (!item)
        return;
    category_->setText(item->text().section(u' ', 1));
    categoryCode_ = item->data(Qt::UserRole).toString();
    // The category's remark replaces whatever the duties box holds; value() gives an empty text if
    // the row has no remark.
    duties_->setText(CategoryRemarks.value(categories_->row(item)));
    // The name is proposed from the category only while its box is empty, so a typed name survives
    // a change of category.
    if (name_->text().isEmpty())
        name_->setText(category_->text());
    categories_->hide();
}

QString frm部门岗位编辑::level() const
{
    for (int i = 0; i < 3; ++i)
        if (levels_[static_cast<size_t>(i)]->isChecked())
            return kLevels[i];
    return kLevels[2];
}

bool frm部门岗位编辑::checkPostInformation()
{
    const QString title = Dialogs::AppTitle();
    const std::pair<const QLineEdit*, QString> required[] = {
        {code_, QStringLiteral("岗位编号不能为空！")},
        {category_, QStringLiteral("岗位类别不能为空！")},
        {name_, QStringLiteral("岗位名称不能为空！")},
        {duties_, QStringLiteral("岗位职责不能为空！")},
    };
    // The boxes are tested in the order of the table and the first empty one ends the check, so
    // the user sees one message at a time.
    for (const auto& [box, message] : required) {
        if (box->text().isEmpty()) {
            Inform(message, title);
            return false;
        }
    }
    // The one head post per department is checked against the table when saving.
    return true;
}

// Sends the input to the change or the add path by the owner's EditMode; the dialog stays open
// unless that path succeeds. What is caught here are errors the paths don't report themselves,
// such as a failed quota read, a failed reload or the DbError that addPosts passes on.
void frm部门岗位编辑::save()
{
    try {
        if (!checkPostInformation())
            return;
        if (owner_->EditMode == QStringLiteral("修改")) {
            if (!updatePostInformation())
                return;
            owner_->MSFlexGridReLoad();
            accept();
            return;
        }
        if (owner_->EditMode == QStringLiteral("添加"))
            addPosts();
        else
            accept();
    } catch (const AppError& e) {
        ShowNumberedError(e, QStringLiteral("提示"));
    }
}

void frm部门岗位编辑::addPosts()
{
    Database& db = MainConnection();
    // The values are matched to PostInput by position, so they have to follow the order of its
    // fields; updatePostInformation builds the same list.
    PostInput in{owner_->DeptCode, categoryCode_, name_->text(), duties_->text(), start_->date(),
                 remark_->toPlainText(), head_->isChecked(), level()};
    const auto quota = LoadDepartmentQuota(db, owner_->DeptCode);
    // Without a quota record, or when room() gives no value, the limit tests below are skipped.
    // They read quota->quota whenever room is set, so room() must have a value only if the quota
    // has one.
    const std::optional<int> room = quota ? quota->room() : std::nullopt;
    int count = 1;
    if (batch_->isChecked()) {
        const std::optional<double> typed = ParseTypedNumber(batchCount_->text());
        if (!typed) {
            Inform(QStringLiteral("请输入数量！"), Dialogs::ExeTitle());
            batchCount_->setFocus();
            return;
        }
        const double wanted = *typed;
        // With 8 open posts, a quota of 10 and a room of 2, asking for 5 makes 13, which is over.
        // The user is offered a smaller batch, and a yes sets both the box and count to 2.
        if (room && quota->openPosts + wanted > *quota->quota) {
            // With no room left there is no smaller batch to offer, so the add is refused
            // outright.
            if (*room <= 0)
                return void(Dialogs::Message(QuotaFullMessage(*quota)));
            if (!Dialogs::Ask(QuotaBatchQuestion(*quota), Dialogs::AppTitle(), MsgIcon::None))
                return;
            batchCount_->setText(QString::number(*room));
            count = *room;
        } else {
            // Converting a double outside the range of int is undefined, so it is clamped first.
            // The bounds lie outside 1 to 32767, so a huge or negative number still fails the next
            // test. Halves round to the even neighbour under the default rounding mode: 2.5 gives
            // 2, and 0.5 gives 0 and is refused.
            count = static_cast<int>(std::nearbyint(std::clamp(wanted, -40000.0, 40000.0)));
        }
        if (count < 1 || count > 32767) {
            Inform(QStringLiteral("请输入数量！"), Dialogs::ExeTitle());
            batchCount_->setFocus();
            return;
        }
        // A batch is made of ordinary posts.
        in.level = kLevels[2];
    } else if (room && *room <= 0) {
        // A single post has no batch to shrink, so a full department simply gets the message.
        return void(Dialogs::Message(QuotaFullMessage(*quota)));
    }
    try {
        AddPosts(db, in, count, CurrentStamp());
    } catch (const DbError&) {
        // Passed on so that save() shows database failures as numbered errors. The handler below
        // gives other errors as a plain notice and leaves the dialog open with its input.
        throw;
    } catch (const AppError& e) {
        return Inform(e.message(), Dialogs::AppTitle());
    }
    owner_->MSFlexGridReLoad();
    Inform(QStringLiteral("岗位新增成功!"), Dialogs::AppTitle());
    accept();
}

// Reports its own failures and returns false, on which save() keeps the dialog open with the
// typing. On true, save() reloads the owner's grid and closes the dialog.
bool frm部门岗位编辑::updatePostInformation()
{
    PostInput in{owner_->DeptCode, categoryCode_, name_->text(), duties_->text(), start_->date(),
                 remark_->toPlainText(), head_->isChecked(), level()};
    try {
        UpdatePost(MainConnection(), opened_, in, CurrentStamp());
    } catch (const DbError& e) {
        ShowNumberedError(e, QStringLiteral("提示"));
        return false;
    } catch (const AppError& e) {
        Inform(e.message(), Dialogs::AppTitle());
        return false;
    }
    Inform(QStringLiteral("岗位更新成功"), Dialogs::AppTitle());
    return true;
}
