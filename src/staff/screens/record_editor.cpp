/*
 * Runs the employee record window, which adds a new record, edits a stored one in place, stages a
 * department's change or only shows the data. Open settles on one of these views, and view_ then
 * decides which controls are enabled, which checks run and which routine save calls. The main
 * page's controls live in form_, while extra parts made by registered factories are told when a
 * record is shown or the page is cleared. dirty_ ties these together: typing sets it, loading and
 * successful saves reset it, and closing or changing records asks first while it is set. Factories
 * must be registered before the window is constructed, because only the constructor calls them.
 */
#include "staff/screens/record_editor.h"

#include "staff/record_lists.h"
#include "staff/record_saves.h"

#include "attendance/ClosedSheets.h"
#include "attendance/screens/ClosedDaysPrompt.h"
#include "platform/Connections.h"
#include "platform/screens/MainConnection.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/GridHelpers.h"
#include "shell/screens/FormHelpers.h"
#include "shell/TextChecks.h"
#include "shell/ClerkUser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QCloseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace StaffRecord;

namespace {

const QString kSystemTitle = QStringLiteral("系统提示");
const QStringList kTabCaptions = {QStringLiteral("基本信息"), QStringLiteral("主要社会关系"),
                                  QStringLiteral("教育、培训经历"), QStringLiteral("工作经历"),
                                  QStringLiteral("操作证信息"), QStringLiteral("岗位变动"), QStringLiteral("奖惩情况")};
// Zero-based index into kTabCaptions: entry 5 is 岗位变动. Reordering the captions means changing this
// number too, since it picks both the page built by buildPostTab and the tab that gets disabled.
constexpr int kPostTab = 5;

std::vector<RecordEditorPartFactory>& partFactories()
{
    // A function-local static is constructed on first use, so registration works even from another
    // file's static initialisers, whatever order those run in.
    static std::vector<RecordEditorPartFactory> factories;
    return factories;
}

}  // namespace

void AddRecordEditorPart(RecordEditorPartFactory factory)
{
    partFactories().push_back(std::move(factory));
}

frm员工信息编辑::frm员工信息编辑(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm员工信息编辑"));
    setWindowTitle(QStringLiteral("员工信息编辑"));
    buildUi();
    connectHandlers();
    // Runs after buildUi and connectHandlers, so a factory receives a window whose widgets already
    // exist. A factory may return null to add nothing to this window.
    for (const RecordEditorPartFactory& factory : partFactories())
        if (std::unique_ptr<RecordEditorPart> part = factory(*this))
            parts_.push_back(std::move(part));
}

frm员工信息编辑::~frm员工信息编辑() = default;

// ---------------------------------------------------------------------------------------------------
// Building the screen

void frm员工信息编辑::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    // Created without a parent because addTab hands the scroll area to the tab widget, which then
    // owns it.
    Picture1 = new QScrollArea;
    Picture1->setObjectName(QStringLiteral("Picture1"));
    // Lets the page follow the size of the scroll area instead of keeping its own.
    Picture1->setWidgetResizable(true);
    Picture1->verticalScrollBar()->setObjectName(QStringLiteral("VScroll1"));
    Picture1->setWidget(buildPage());
    SSTab1->addTab(Picture1, kTabCaptions[0]);
    // Apart from the post tab, these pages start as empty widgets. Their object names, SSTab1Page1
    // to SSTab1Page6, carry the tab index so that a page can be found by name.
    for (int i = 1; i < kTabCaptions.size(); ++i) {
        QWidget* page = i == kPostTab ? buildPostTab() : new QWidget;
        page->setObjectName(QStringLiteral("SSTab1Page%1").arg(i));
        SSTab1->addTab(page, kTabCaptions[i]);
    }
    layout->addWidget(SSTab1, 1);
    // The pages go round by keys from any control on them: a grid, a date box or the scroll area would
    // otherwise take Ctrl+PgDn for themselves.
    const auto turn = [this](int by) {
        const int n = SSTab1->count();
        for (int i = 1; i < n; ++i) {
            // The remainder keeps the sign of the dividend in C++, hence the added n. With 7 tabs,
            // going back from page 0 gives (-1 % 7 + 7) % 7 = 6. Going forward from 4 while tab 5
            // is disabled, i = 1 is passed over and i = 2 lands on 6.
            const int page = ((SSTab1->currentIndex() + by * i) % n + n) % n;
            if (SSTab1->isTabEnabled(page) && SSTab1->isTabVisible(page)) {
                SSTab1->setCurrentIndex(page);
                return;
            }
        }
    };
    // Qt reports Shift+Tab as Key_Backtab, so the backward shortcut has to name that key rather
    // than Key_Tab.
    const std::pair<QKeySequence, int> turns[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},         {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1}, {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    // The shortcut context covers this window and its children, so it works whichever of them has
    // the focus. The step is copied into the handler because the loop variable is gone by the time
    // a key is pressed.
    for (const auto& [keys, by] : turns)
        connect(new QShortcut(keys, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut), &QShortcut::activated, this,
                [turn, by = by] { turn(by); });

    // The bar along the bottom: mode text, notices, back-to-top, 新增, 关闭.
    Picture5 = new QWidget(this);
    Picture5->setObjectName(QStringLiteral("Picture5"));
    auto* bar = new QHBoxLayout(Picture5);
    bar->setContentsMargins(0, 0, 0, 0);
    Label2 = new QLabel(Picture5);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label5_0 = new QLabel(Picture5);
    Label5_0->setObjectName(QStringLiteral("Label5_0"));
    Label5_1 = new QLabel(Picture5);
    Label5_1->setObjectName(QStringLiteral("Label5_1"));
    Label5_1->setStyleSheet(QStringLiteral("color: red;"));
    // Both notice labels stay hidden until applyState finds the read-only view.
    Label5_0->hide();
    Label5_1->hide();
    Picture7 = new QToolButton(Picture5);
    Picture7->setObjectName(QStringLiteral("Picture7"));
    Picture7->setArrowType(Qt::UpArrow);
    Command6 = new QPushButton(QStringLiteral("新增"), Picture5);
    Command6->setObjectName(QStringLiteral("Command6"));
    // Stays disabled until applyState sees a request for new records.
    Command6->setEnabled(false);
    Command5 = new QPushButton(QStringLiteral("关闭"), Picture5);
    Command5->setObjectName(QStringLiteral("Command5"));
    bar->addWidget(Label2);
    bar->addWidget(Label5_0);
    bar->addWidget(Label5_1);
    bar->addStretch(1);
    bar->addWidget(Picture7);
    // The commands stay in view below the scrolling page.
    Command1 = new QPushButton(QStringLiteral("保存(&S)"), Picture5);
    Command1->setObjectName(QStringLiteral("Command1"));
    bar->addWidget(Command1);
    bar->addWidget(Command6);
    bar->addWidget(Command5);
    // Tab follows the bar from left to right: 保存 before 新增 and 关闭.
    setTabOrder(Picture7, Command1);
    setTabOrder(Command1, Command6);
    setTabOrder(Command6, Command5);
    layout->addWidget(Picture5);
}

// Builds the main page through form_, hooking in two extras: the number checkbox beside the 工号
// field and the photo frame at the side. The two captions are looked up after the build and kept,
// because applyState changes them with the view.
QWidget* frm员工信息编辑::buildPage()
{
    Check10 = new QCheckBox(QStringLiteral("自动获取"));
    Check10->setObjectName(QStringLiteral("Check10"));
    RecordForm::Options options;
    options.pageName = QStringLiteral("Picture6");
    options.beside.insert(QStringLiteral("工号"), Check10);
    options.side = [this](QHBoxLayout* top) { top->addWidget(form_.photo.frame, 0, Qt::AlignTop); };
    QWidget* page = form_.build(options);
    Label1_92 = form_.caption(QStringLiteral("岗位编号"));
    Label1_92->setObjectName(QStringLiteral("Label1_92"));
    Label1_94 = form_.caption(QStringLiteral("试用期截止日期"));
    Label1_94->setObjectName(QStringLiteral("Label1_94"));
    form_.fillFixedLists();
    return page;
}

QWidget* frm员工信息编辑::buildPostTab()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    Check8 = new QCheckBox(QStringLiteral("显示历史变动记录"), page);
    Check8->setObjectName(QStringLiteral("Check8"));
    MSFlexGrid5 = new FlexGrid(page);
    MSFlexGrid5->setObjectName(QStringLiteral("MSFlexGrid5"));
    MSFlexGrid5->setFormatString(kPostGridFormat);
    // Row 0 holds the headings, so a row count of 1 means an empty list. The same value is used
    // later to empty the grid.
    MSFlexGrid5->setRows(1);
    for (int c = 0; c < MSFlexGrid5->Cols(); ++c)
        MSFlexGrid5->setColAlignment(c, FlexGrid::flexAlignCenterCenter);
    layout->addWidget(Check8);
    layout->addWidget(MSFlexGrid5, 1);
    return page;
}

void frm员工信息编辑::connectHandlers()
{
    const auto markDirty = [this] { dirty_ = true; };
    // The last callback reads view_ each time it is called instead of once here, because the view
    // changes during the window's life, for example after a new record has been saved.
    form_.connectHandlers(this, markDirty, [this] { return view_ != View::ReadOnly; });

    connect(Command1, &QPushButton::clicked, this, [this] { save(); });
    connect(Command5, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    // A refused question leaves the current record and its typed text as they are.
    connect(Command6, &QPushButton::clicked, this, [this] {
        if (confirmDiscard())
            startNewRecord();
    });
    connect(Picture7, &QToolButton::clicked, this, [this] { Picture1->verticalScrollBar()->setValue(0); });
    // toggled also fires when code changes the box. 人事新增 relies on that to fetch a number, and
    // generateNumber relies on it to undo a failed attempt through withdrawNumber.
    connect(Check10, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            generateNumber();
        else
            withdrawNumber();
    });
    // textChanged fires for typing and for text set by code, so the derived captions follow a
    // loaded record as well. The three controls must be line edits, or the cast yields null and
    // there is nothing to connect.
    for (const char16_t* name : {u"出生日期", u"参加工作日期", u"入职日期"})
        connect(qobject_cast<QLineEdit*>(form_.control(QString::fromUtf16(name))), &QLineEdit::textChanged, this,
                [this] { updateDerivedCaptions(); });
    // An exception must not escape from a slot into Qt's event loop, so a failed query ends in a
    // message here.
    connect(Check8, &QCheckBox::toggled, this, [this] {
        try {
            岗位列表();
        } catch (const AppError& e) {
            Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information, kSystemTitle);
        }
    });
}

// ---------------------------------------------------------------------------------------------------
// Opening and loading

void frm员工信息编辑::Open(const RecordEditorRequest& request)
{
    // When no browser is available, a default node takes the place of the selected one.
    StaffBrowserLink* browser = StaffBrowser();
    Open(request, browser ? browser->selectedNode() : BrowserNode{});
}

void frm员工信息编辑::Open(const RecordEditorRequest& request, const BrowserNode& node)
{
    // A request for a new record never counts as the same record, so asking for one while
    // something is typed goes on to the discard question.
    const bool sameRecord = opened_ && request.mode != RecordEditorRequest::Mode::NewByHr &&
                            request.mode == request_.mode && request.recordId == recordId_;
    // Opening the record being edited again keeps what is typed; another record asks first.
    if (dirty_ && sameRecord)
        return;
    if (!confirmDiscard())
        return;
    HourglassCursor wait;
    try {
        Database& db = MainConnection();
        opened_ = true;
        // Both are stored before the branch for new records, because startNewRecord reads request_
        // and node_ to decide whether the person gets a post.
        request_ = request;
        node_ = node;
        // Taken from the server so that the date-based captions don't depend on the clock of the
        // workstation.
        form_.today = GetServerDate().date();
        // The list is loaded once per window. The flag is set only after a successful load, so a
        // failure here is tried again at the next opening.
        if (!idTypesLoaded_)
            获取证件类型();
        if (request.mode == RecordEditorRequest::Mode::NewByHr) {
            startNewRecord();
            return;
        }
        // Staff without a post and departed staff are changed in place by the HR right only.
        if (node.kind == BrowserNode::Kind::Unposted || node.kind == BrowserNode::Kind::Resigned)
            view_ = UserHasHrRight(db, CurrentClerkUser()) ? View::EditInPlace : View::ReadOnly;
        else if (request.mode == RecordEditorRequest::Mode::EditByHr)
            view_ = View::EditInPlace;
        else
            view_ = View::DepartmentChange;
        noPost_ = false;
        recordId_ = request.recordId;
        staffNo_ = request.staffNo;
        // The previous row and number proposal are dropped before any of the steps below can
        // throw. If one does, 人事修改 finds loaded_ empty and refuses, rather than saving one
        // person's page over another's row.
        loaded_.reset();
        proposal_.reset();
        // The order matters: the lists and the state both depend on view_, and loadRecord chooses
        // where to put the focus from what applyState has enabled.
        fillRecordLists();
        ClearControl();
        applyState();
        loadRecord();
        SSTab1->setCurrentIndex(0);
        // Reset last, so that nothing set while the page was being filled counts as typing.
        dirty_ = false;
    } catch (const AppError& e) {
        Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information, Dialogs::ExeTitle());
    }
}

// Returns true when the caller may go on, either because nothing is unsaved or because the user
// gave it up.
bool frm员工信息编辑::confirmDiscard()
{
    if (!dirty_)
        return true;
    if (!Dialogs::Ask(QStringLiteral("员工信息已修改但尚未保存，是否放弃修改？"), kSystemTitle, MsgIcon::Exclamation))
        return false;
    // Cleared at once, so a following step that also calls this, such as closing the window, does
    // not ask a second time.
    dirty_ = false;
    return true;
}

void frm员工信息编辑::Form_Activate()
{
    // Coming back reloads the stored record, unless something is being typed (or nothing is stored yet).
    if (!opened_ || dirty_ || view_ == View::NewRecord || recordId_ <= 0)
        return;
    // The id and number come from the row actually loaded, since the first request may have named
    // the person by staff number alone.
    RecordEditorRequest again = request_;
    again.recordId = recordId_;
    again.staffNo = staffNo_;
    // After a new record is saved, request_ still carries the mode for new ones. Reopening with it
    // would show a blank page instead of the stored person, so the mode becomes an edit.
    if (again.mode == RecordEditorRequest::Mode::NewByHr)
        again.mode = RecordEditorRequest::Mode::EditByHr;
    Open(again);
}

void frm员工信息编辑::closeEvent(QCloseEvent* event)
{
    // Ignoring the event is what keeps the window open in Qt.
    if (!confirmDiscard()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// Shared by Open and the 新增 button. It rewrites request_ itself, because after a save that still
// holds the id and number of the person just stored.
void frm员工信息编辑::startNewRecord()
{
    try {
        request_.mode = RecordEditorRequest::Mode::NewByHr;
        request_.recordId = 0;
        request_.staffNo.clear();
        view_ = View::NewRecord;
        // The person gets no post if either the request says so or the browser stands on the node
        // for staff without one. This later empties the post list, disables the box and lifts the
        // check for a post in save.
        noPost_ = request_.unposted || node_.kind == BrowserNode::Kind::Unposted;
        recordId_ = 0;
        staffNo_.clear();
        loaded_.reset();
        proposal_.reset();
        if (!form_.today.isValid())
            form_.today = GetServerDate().date();
        fillRecordLists();
        ClearControl();
        applyState();
        // No record is loaded on this path, so the photo and the post rows of the last person have
        // to be emptied here.
        form_.photo.image->clear();
        MSFlexGrid5->setRows(1);
        for (const auto& part : parts_)
            part->cleared();
        SSTab1->setCurrentIndex(0);
        form_.txtNumber->setFocus();
        dirty_ = false;
    } catch (const AppError& e) {
        Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information, Dialogs::ExeTitle());
    }
}

// Fills the post list according to view_ and node_, so both must be set first. A new record is
// offered vacant posts only, while a stored one gets the department's posts through PostsOf.
// Outside a department, or for a person without a post, the list is filled with nothing, which
// also replaces the posts of the last record.
void frm员工信息编辑::fillRecordLists()
{
    form_.fillLists();
    std::vector<PostItem> posts;
    if (node_.isDepartment()) {
        Database& db = MainConnection();
        if (view_ == View::NewRecord) {
            if (!noPost_)
                posts = VacantPostsOf(db, node_.deptCode);
        } else {
            posts = PostsOf(db, node_.deptCode);
        }
    }
    form_.fillPosts(posts);
}

// Derives the enabling of the page from view_, noPost_ and request_. It must run again after any
// of them changes, as 人事新增 does after storing. The general loop over the columns comes first and
// the special cases after it override its result.
void frm员工信息编辑::applyState()
{
    const bool editable = view_ != View::ReadOnly;
    const bool isNew = view_ == View::NewRecord;
    switch (view_) {
    case View::NewRecord:
        Label2->setText(RecordEditorModeCaption(RecordEditorRequest::Mode::NewByHr));
        break;
    case View::EditInPlace:
        Label2->setText(RecordEditorModeCaption(RecordEditorRequest::Mode::EditByHr));
        break;
    case View::DepartmentChange:
        Label2->setText(RecordEditorModeCaption(RecordEditorRequest::Mode::EditByDepartment));
        break;
    case View::ReadOnly:
        // There is no caption of its own for reading, so the requested mode is named and the
        // notice labels at the end explain the rest.
        Label2->setText(RecordEditorModeCaption(request_.mode));
        break;
    }
    // Leaving data is shown for reading only: the resignation of the browser records it.
    for (const Column& c : Columns()) {
        QWidget* w = form_.control(c.name);
        // Controls inside a panel are left alone here, because enabling the panel as a whole
        // governs them further down.
        if (RecordForm::inPanel(c))
            continue;
        // A locked line edit stays enabled, since a disabled one takes no focus and its text can't
        // be selected for copying. Other kinds of locked control are disabled.
        if (c.locked && qobject_cast<QLineEdit*>(w))
            w->setEnabled(true);
        else
            w->setEnabled(editable && !c.locked);
    }
    // What a save would not store is not offered for typing.
    Check10->blockSignals(true);
    // Signals are blocked around this because unticking would otherwise run withdrawNumber, which
    // withdraws the proposal and moves the focus.
    Check10->setChecked(false);
    Check10->blockSignals(false);
    Check10->setEnabled(isNew);
    // The number can be typed for a new record only; for a stored one it stays readable but fixed.
    form_.txtNumber->setReadOnly(!isNew);
    form_.txtNumber->setEnabled(editable);
    form_.control(QStringLiteral("员工卡号"))->setEnabled(isNew);
    // A post is chosen here only when a person is added with one. The caption changes along with
    // it: 拟入岗位 with a red star for a new record, the column's usual caption otherwise.
    form_.Combo1->setEnabled(isNew && !noPost_);
    Label1_92->setEnabled(isNew && !noPost_);
    Label1_92->setText(isNew ? QStringLiteral("拟入岗位") + QStringLiteral("<font color=\"red\">*</font>")
                             : RecordForm::captionText(*FindColumn(QStringLiteral("岗位编号"))));
    for (QWidget* w : {form_.control(QStringLiteral("试用期")), form_.control(QStringLiteral("试用期截止日期")),
                       static_cast<QWidget*>(Label1_94)})
        w->setEnabled(isNew);
    form_.Command10->setEnabled(editable);
    form_.List1->hide();
    Command1->setEnabled(editable);
    // Follows the requested mode rather than the view, so the button stays usable after a new
    // record is stored and the view has moved to editing.
    Command6->setEnabled(request_.mode == RecordEditorRequest::Mode::NewByHr);
    // The sub-record pages are enabled by their parts while a stored record is shown.
    SSTab1->setTabEnabled(kPostTab, !isNew);
    const auto* militaryBox = qobject_cast<QCheckBox*>(form_.control(QStringLiteral("兵役")));
    const auto* disabledBox = qobject_cast<QCheckBox*>(form_.control(QStringLiteral("残疾人")));
    // Each panel needs both an editable page and its own box ticked: with 兵役 unticked, Picture3
    // stays disabled even in an editable view.
    form_.Picture3->setEnabled(editable && militaryBox->isChecked());
    form_.Picture4->setEnabled(editable && disabledBox->isChecked());
    const bool notice = view_ == View::ReadOnly;
    Label5_0->setText(node_.text());
    Label5_1->setText(node_.text() + u' ' + kNoHrRight);
    Label5_0->setVisible(notice);
    Label5_1->setVisible(notice);
}

void frm员工信息编辑::loadRecord()
{
    Database& db = MainConnection();
    // A positive id wins; the staff number is used only when no id was given. Both members are
    // then rewritten from the row found, so later steps can rely on either.
    loaded_ = recordId_ > 0 ? LoadRecordById(db, recordId_) : LoadRecordByStaffNo(db, staffNo_);
    if (!loaded_) {
        // Nothing stored to show: no post page either.
        SSTab1->setTabEnabled(kPostTab, false);
        MSFlexGrid5->setRows(1);
        Dialogs::Message(kRecordLost, MsgButtons::Ok, MsgIcon::Information, kSystemTitle);
        return;
    }
    recordId_ = loaded_->integer(u"ID");
    staffNo_ = loaded_->text(u"工号");
    RecordFields fields = FieldsOfRow(*loaded_);
    // The post shown is the one held in the department being browsed, looked up separately.
    // Outside a department it is blank.
    fields.insert(QStringLiteral("岗位编号"),
                  node_.isDepartment() ? CurrentPostIn(db, staffNo_, node_.deptCode) : QString());
    showFields(fields);
    岗位列表();
    const QByteArray photo = showPhoto();
    // The parts are told last, when the id, number and page all belong to the new record. They
    // also learn whether editing is allowed.
    for (const auto& part : parts_)
        part->recordShown({recordId_, staffNo_, node_, view_ != View::ReadOnly, photo});
    // applyState has made the number read-only for a stored record, so the focus normally goes to
    // the name.
    if (form_.txtNumber->isEnabled() && !form_.txtNumber->isReadOnly())
        form_.txtNumber->setFocus();
    else
        form_.control(QStringLiteral("姓名"))->setFocus();
}

void frm员工信息编辑::showFields(const RecordFields& fields)
{
    form_.show(fields, true);
    updateDerivedCaptions();
}

// Returns the bytes it displayed, so that loadRecord can hand them to the parts without a second
// query.
QByteArray frm员工信息编辑::showPhoto()
{
    const QByteArray photo = StaffPhoto(MainConnection(), staffNo_);
    form_.photo.showPhoto(photo);
    return photo;
}

void frm员工信息编辑::updateDerivedCaptions()
{
    // Works on the text as typed, so it can run in the middle of an entry. The local date serves
    // only until the server's date is known.
    form_.photo.showCaptions(form_.typed(u"出生日期"), form_.typed(u"参加工作日期"), form_.typed(u"入职日期"),
                        form_.today.isValid() ? form_.today : QDate::currentDate());
}

void frm员工信息编辑::ClearControl()
{
    form_.clear();
    for (const auto& part : parts_)
        part->cleared();
}

void frm员工信息编辑::获取证件类型()
{
    form_.loadIdTypes(MainConnection());
    idTypesLoaded_ = true;
}

void frm员工信息编辑::岗位列表()
{
    // The checkbox is read at each call, so toggling it needs nothing more than running this
    // again. staffNo_ must already belong to the record shown.
    StaffUi::FillNumberedRows(MSFlexGrid5, PostGridRows(MainConnection(), staffNo_, Check8->isChecked()));
    // Dates and names show uncut; columns without a heading stay as they are.
    for (int c = 0; c < MSFlexGrid5->Cols(); ++c)
        if (!MSFlexGrid5->TextMatrix(0, c).trimmed().isEmpty())
            GrowGridColumns(MSFlexGrid5, this, c, c, 90);
}

// ---------------------------------------------------------------------------------------------------
// Typing

bool frm员工信息编辑::证件号码非法(const QString& number) const
{
    return form_.idNumberInvalid(number);
}

StaffRecord::RecordFields frm员工信息编辑::pageFields() const
{
    return form_.fields();
}

// ---------------------------------------------------------------------------------------------------
// Staff-number proposal (自动获取)

void frm员工信息编辑::generateNumber()
{
    auto* category = qobject_cast<QComboBox*>(form_.control(QStringLiteral("员工类别")));
    // Index -1 means that nothing is selected; the category is needed because the numbering rule
    // depends on it.
    if (category->currentIndex() < 0) {
        Dialogs::Message(QStringLiteral("请选择员工类别！"));
        return;
    }
    // Locked while a proposal is being fetched and shown, so the text can't drift from it.
    // withdrawNumber lifts the lock.
    form_.txtNumber->setReadOnly(true);
    std::optional<StaffNumberProposal> proposal;
    try {
        proposal = ProposeStaffNumber(MainConnection(), TrimBlanks(category->currentText()), form_.chosenPost(),
                                      StaffNumberKind::Ordinary);
    } catch (const AppError& e) {
        Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information, kSystemTitle);
        // Unticking fires toggled, which runs withdrawNumber and makes the field writable again
        // for a new record. The case without a numbering rule below goes the same way.
        Check10->setChecked(false);
        return;
    }
    if (!proposal) {
        Dialogs::Message(QStringLiteral("该员工的员工类别没有设置过工号编号规则，不能采用自动编号"));
        Check10->setChecked(false);
        return;
    }
    // The whole proposal is kept, not just its number, because InsertStaffRecord is given it
    // together with the text in the field.
    proposal_ = proposal;
    form_.txtNumber->setText(proposal->number);
    dirty_ = true;
}

void frm员工信息编辑::withdrawNumber()
{
    // A withdrawn proposal leaves the counters alone: the number typed or kept is saved as typed.
    WithdrawStaffNumber(proposal_);
    // Typing is opened again only for a new record; in the other views the number stays fixed.
    form_.txtNumber->setReadOnly(view_ != View::NewRecord);
    form_.txtNumber->setFocus();
}

// ---------------------------------------------------------------------------------------------------
// Saving

bool frm员工信息编辑::refuse(const QString& message, QWidget* focus)
{
    // Always returns false, so a check can show its message and fail in one statement.
    Dialogs::Message(message, MsgButtons::Ok, MsgIcon::Information, kSystemTitle);
    if (focus) {
        // The tab is switched and the page scrolled before the focus is set, since a control on a
        // hidden page could not be seen by the user.
        SSTab1->setCurrentIndex(0);
        Picture1->ensureWidgetVisible(focus);
        focus->setFocus();
    }
    return false;
}

// Stops at the first problem, so the user gets one message at a time. Empty fields are tested
// before their format, which gives an empty date its own message instead of the one about format.
bool frm员工信息编辑::checkPage()
{
    const auto text = [this](const char16_t* column) {
        return TrimBlanks(qobject_cast<QLineEdit*>(form_.control(QString::fromUtf16(column)))->text());
    };
    const auto box = [this](const char16_t* column) { return form_.control(QString::fromUtf16(column)); };
    if (text(u"姓名").isEmpty())
        return refuse(QStringLiteral("请输入员工姓名！"), box(u"姓名"));
    if (text(u"身份证号码").isEmpty())
        return refuse(QStringLiteral("请输入证件号码！"), box(u"身份证号码"));
    if (证件号码非法(text(u"身份证号码")))
        return refuse(QStringLiteral("请输入身份证正确格式！"), box(u"身份证号码"));
    if (text(u"入职日期").isEmpty())
        return refuse(QStringLiteral("请输入入司日期！"), box(u"入职日期"));
    if (!ParseTypedDate(text(u"入职日期")))
        return refuse(QStringLiteral("请输入日期格式！"), box(u"入职日期"));
    if (text(u"岗位薪金").isEmpty())
        return refuse(QStringLiteral("请输入基本工资！"), box(u"岗位薪金"));
    // No control is passed, so the message appears without moving the focus or the page.
    if (qobject_cast<QComboBox*>(box(u"员工类别"))->currentIndex() < 0)
        return refuse(QStringLiteral("请选择员工类别！"), nullptr);
    // The column rules depend on what the save will do. save has already turned the read-only view
    // away, so the last branch stands for a department's change.
    const SaveKind kind = view_ == View::NewRecord       ? SaveKind::New
                          : view_ == View::EditInPlace ? SaveKind::Edit
                                                        : SaveKind::Staged;
    // Runs after the checks above, so their wording wins where both would object to the same
    // field.
    if (const std::optional<FieldProblem> p = FirstProblem(pageFields(), kind))
        return refuse(p->message, form_.control(p->column));
    return true;
}

void frm员工信息编辑::save()
{
    if (view_ == View::ReadOnly)
        return;
    try {
        if (!checkPage())
            return;
        Database& db = MainConnection();
        switch (view_) {
        case View::NewRecord:
            // Staff added without a post pass this check, since their post list is empty.
            if (!noPost_ && form_.chosenPost().isEmpty()) {
                refuse(QStringLiteral("请选择岗位！"), nullptr);
                return;
            }
            // Asked before the insert, so that a number in use brings the user back to the number
            // field with nothing written.
            if (StaffNumberTaken(db, TrimBlanks(form_.txtNumber->text()))) {
                refuse(QStringLiteral("请员工编号已存在，请重新输入！"), form_.txtNumber);
                return;
            }
            人事新增(noPost_);
            break;
        case View::EditInPlace:
            人事修改();
            break;
        case View::DepartmentChange: {
            const QString category = TrimBlanks(qobject_cast<QComboBox*>(form_.control(QStringLiteral("员工类别")))->currentText());
            // Two separate tests: one on the record as stored, the other on the category now
            // chosen. A department can therefore neither change a record reserved for HR nor move
            // an ordinary one into such a category.
            if (StaffRecordIsHrOnly(db, recordId_) || CategoryIsHrOnly(db, category)) {
                Dialogs::Message(kHrOnlyCategory, MsgButtons::Ok, MsgIcon::Information, Dialogs::ExeTitle());
                return;
            }
            部门修改();
            break;
        }
        case View::ReadOnly:
            break;
        }
    } catch (const AppError& e) {
        // A failure before the end of a save leaves dirty_ as it was, so the typed data stays on
        // the page and can be saved again.
        Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information, kSystemTitle);
    }
}

void frm员工信息编辑::人事新增(bool noPost)
{
    QString number = form_.txtNumber->text();
    // Blanks inside the number are dropped as well, so a field holding only spaces counts as
    // empty.
    number.remove(u' ');
    if (number.isEmpty()) {
        if (Dialogs::Message(QStringLiteral("您没有输入员工编号，是否系统自动获取编号？"), MsgButtons::YesNo) != MsgResult::Yes)
            return;
        // The proposal is shown for the user to save; nothing is stored without a number.
        if (Check10->isChecked())
            generateNumber();
        else
            Check10->setChecked(true);
        // Ticking an already ticked box emits no signal, which is why that case calls
        // generateNumber directly. Either way this save ends here and the user has to press 保存
        // again.
        return;
    }
    NewRecord record;
    record.fields = pageFields();
    record.typedNumber = form_.txtNumber->text();
    record.proposal = proposal_;
    record.noPost = noPost;
    record.postCode = form_.chosenPost();
    // A former employee coming back is the clerk's call, asked before anything is written.
    const std::optional<FormerEmployee> former =
        FormerEmployeeWithIdNumber(MainConnection(), record.fields.value(QStringLiteral("身份证号码")).toString());
    // Answering no ends the save with the page unchanged and still marked as unsaved.
    if (former && Dialogs::Message(FormerEmployeeQuestion(*former), MsgButtons::YesNo, MsgIcon::Question, kSystemTitle) !=
                      MsgResult::Yes)
        return;
    const StoredRecord stored = InsertStaffRecord(MainConnection(), CurrentClerkUser(), record, GetServerDate());

    // The proposal has been used by the insert, so a later save must not present it again.
    proposal_.reset();
    // The id and number are taken from what was stored rather than from the typed text, and the
    // number is written back to the page to match.
    recordId_ = stored.id;
    staffNo_ = stored.staffNo;
    request_.recordId = stored.id;
    request_.staffNo = stored.staffNo;
    form_.txtNumber->setText(stored.staffNo);
    // Read back because the next save of this person is an edit, which works from the loaded row.
    loaded_ = LoadRecordById(MainConnection(), stored.id);
    if (StaffBrowserLink* browser = StaffBrowser())
        browser->staffRecordAdded(stored.id);
    Dialogs::Message(QStringLiteral("保存成功！"), MsgButtons::Ok, MsgIcon::Information, QStringLiteral("提示"));
    // From here on, saving updates this record. Left in the new view, a second press would try to
    // insert the same person again.
    view_ = View::EditInPlace;
    applyState();
    岗位列表();
    for (const auto& part : parts_)
        part->recordShown({recordId_, staffNo_, node_, true, QByteArray()});
    dirty_ = false;
}

void frm员工信息编辑::人事修改()
{
    // Covers a record that could not be loaded: without its row there is nothing to update
    // against. save shows the exception as a message.
    if (!loaded_)
        throw AppError(kRecordLost);
    const QDateTime now = GetServerDate();
    const StaffRecord::RecordFields fields = pageFields();
    // The date and fields are read beforehand, so the update works on fixed values whenever the
    // wrapper runs it with the consent. A false result ends the save quietly, with dirty_ still
    // set.
    if (!SaveWithClosedDays([&](const ClosedDaysConsent& consent) {
            UpdateStaffRecord(MainConnection(), CurrentClerkUser(), *loaded_, fields, now, consent);
        }))
        return;
    // Without this a second save would still be handed the row from before the first one.
    loaded_ = LoadRecordById(MainConnection(), recordId_);
    if (StaffBrowserLink* browser = StaffBrowser())
        browser->staffRecordChanged(recordId_);
    Dialogs::Message(QStringLiteral("保存成功！"), MsgButtons::Ok, MsgIcon::Information, QStringLiteral("提示"));
    dirty_ = false;
}

// Stages the change through StageRecordChange instead of updating the record. The browser is told
// the id of the pending item, and loaded_ is kept as it is rather than read again.
void frm员工信息编辑::部门修改()
{
    StagedChange change;
    change.fields = pageFields();
    change.staffNo = staffNo_;
    // Outside a department node the code is left empty.
    change.deptCode = node_.isDepartment() ? node_.deptCode : QString();
    change.postCode = form_.chosenPost();
    change.loaded = loaded_;
    const qint64 id = StageRecordChange(MainConnection(), CurrentClerkUser(), change);
    if (StaffBrowserLink* browser = StaffBrowser())
        browser->pendingItemSaved(id);
    Dialogs::Message(QStringLiteral("保存成功！"));
    dirty_ = false;
}

// ---------------------------------------------------------------------------------------------------

void RegisterRecordScreens()
{
    // Every request goes to the default instance of the window, so unsaved typing there is
    // protected by the question in Open.
    BrowserOpeners().recordEditor = [](StaffBrowserLink& browser, const RecordEditorRequest& request) {
        frm员工信息编辑* form = DefaultInstance<frm员工信息编辑>();
        // Shown first: its activation refreshes what it showed, then the new request is loaded.
        ShowAsChildWindow(form);
        // Uses the selection of the browser that made the request, whereas the one-argument Open
        // looks for a browser itself.
        form->Open(request, browser.selectedNode());
    };
}
