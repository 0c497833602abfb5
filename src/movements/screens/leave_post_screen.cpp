/*
 * The form on which a clerk ends an employee's post. The staff browser's opener calls Open, which
 * fills in the employee and the post and lists his open posts; the form is shown only if Open
 * returns true. If the post to leave is the main one and others are open, the clerk first picks
 * another main post with Command1, and the list is read again. comSave then checks the entries,
 * asks about closed days where needed, saves through LeavePost, tells the browser and closes the
 * form.
 */
#include "movements/screens/leave_post_screen.h"

#include "movements/PostMovements.h"
#include "movements/screens/screen_parts.h"
#include "attendance/screens/ClosedDaysPrompt.h"

#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/WidgetFactory.h"
#include "shell/ClerkUser.h"
#include "shell/screens/StatusBars.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

using namespace MovementUi;

namespace {

// Each list item carries its holding ID and its post code under these two roles. Changing the main
// post goes by the holding ID.
constexpr int kHoldingRole = Qt::UserRole;
constexpr int kPostRole = Qt::UserRole + 1;
constexpr int kReasonLength = 50;

} // namespace

frm员工离岗::frm员工离岗(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm员工离岗"));
    setWindowTitle(QStringLiteral("员工离岗"));
    buildUi();
    // Load: centred, the date is today.
    CenterInMainWindow(this);
    // A database failure is reported but not passed on, so the form still comes up and the clerk
    // can set the date by hand.
    try {
        DTPicker2->setDate(GetServerDate().date());
    } catch (const std::exception& e) {
        ReportFailure(e);
    }
}

void frm员工离岗::buildUi()
{
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setReadOnly(true);
    txtLG = new QLineEdit(this);
    txtLG->setObjectName(QStringLiteral("txtLG"));
    txtLG->setReadOnly(true);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    Command1 = Make::Button(this, QStringLiteral("Command1"), QStringLiteral("主要岗位调整"));
    Command1->setEnabled(false);
    Check1 = Make::Check(this, QStringLiteral("Check1"), QStringLiteral("当月仍在原岗位的考勤表中"));
    Check1->setChecked(true);
    Check2 = Make::Check(this, QStringLiteral("Check2"), QStringLiteral("当月工资原主要岗位发放"));
    Check2->setChecked(true);
    DTPicker2 = new QDateEdit(this);
    DTPicker2->setObjectName(QStringLiteral("DTPicker2"));
    DTPicker2->setDisplayFormat(QStringLiteral("yyyy年MM月dd日"));
    DTPicker2->setCalendarPopup(true);
    txtMeno = Make::MultiLine(this, QStringLiteral("txtMeno"));
    txtMeno->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(txtMeno, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = txtMeno->toPlainText();
        // Setting the shortened text fires textChanged once more. That second pass finds exactly
        // 50 characters and stops, so the handler does not loop.
        if (text.size() > kReasonLength)
            txtMeno->setPlainText(text.left(kReasonLength));
    });
    comSave = Make::Button(this, QStringLiteral("comSave"), QStringLiteral("离岗确定"));
    cmdExit = Make::Button(this, QStringLiteral("cmdExit"), QStringLiteral("退出"));
    StatusBar1 = MakeStatusBar(this, {});

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("员工姓名"), this), 0, 0);
    fields->addWidget(txtName, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("离岗岗位"), this), 1, 0);
    fields->addWidget(txtLG, 1, 1);
    fields->addWidget(Make::Label(this, QStringLiteral("*"), QStringLiteral("Label2")), 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("员工本兼职岗位情况"), this), 2, 0, Qt::AlignTop);
    fields->addWidget(List1, 2, 1);
    fields->addWidget(Command1, 3, 1, Qt::AlignRight);
    fields->addWidget(Check1, 4, 1);
    fields->addWidget(Check2, 5, 1);
    fields->addWidget(new QLabel(QStringLiteral("离岗日期"), this), 6, 0);
    fields->addWidget(DTPicker2, 6, 1);
    fields->addWidget(new QLabel(QStringLiteral("离岗原因"), this), 7, 0, Qt::AlignTop);
    fields->addWidget(txtMeno, 7, 1);
    fields->addWidget(Make::Label(this, QStringLiteral("*"), QStringLiteral("Label3")), 7, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Make::Label(this, QStringLiteral("*为必填字段"), QStringLiteral("Label1")));
    buttons->addStretch();
    buttons->addWidget(comSave);
    buttons->addWidget(cmdExit);
    auto* main = new QVBoxLayout(this);
    main->addLayout(fields, 1);
    main->addLayout(buttons);
    main->addWidget(StatusBar1);
    resize(520, 480);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(comSave, &QPushButton::clicked, this, [this] { comSave_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { CloseScreen(this); });
}

bool frm员工离岗::Open(const LeavePostRequest& request)
{
    recordId_ = request.recordId;
    staffNo_ = request.staffNo;
    txtName->setText(request.staffNo + u' ' + request.name);
    txtLG->setText((request.postCode + u' ' + request.postName).trimmed());
    // The tag holds the bare post code, while the visible text also has the name. It must be set
    // before the posts are listed, because the listing compares it with each post to find the row
    // being left.
    SetTag(txtLG, request.postCode);
    txtName->setReadOnly(true);
    return 列出员工岗位();
}

void frm员工离岗::Form_Activate()
{
    // Activation can come before Open has set an employee, and then there is nothing to list.
    // Later activations read the posts again, so changes made in other windows show up.
    if (!staffNo_.isEmpty())
        列出员工岗位();
}

QString frm员工离岗::GetName(const QString& postCode)
{
    return TextOf(MainConnection().scalar(QStringLiteral("SELECT 岗位名称 FROM 岗位信息new WHERE 岗位代号 = ?"), {postCode}));
}

// Returns false only when the query worked and found no open post; the form is then closing and
// must not be shown. A database failure returns true, so the form stays open after the message.
bool frm员工离岗::列出员工岗位()
{
    List1->clear();
    // Stays -1 when the post to leave is not among the open ones. comSave_Click tests for this
    // before it uses the row.
    leavingRow_ = -1;
    std::vector<OpenPost> posts;
    try {
        posts = OpenPostsOf(MainConnection(), staffNo_);
    } catch (const std::exception& e) {
        ReportFailure(e);
        return true;
    }
    for (const OpenPost& p : posts) {
        auto* item = new QListWidgetItem(p.text(), List1);
        item->setData(kHoldingRole, p.holdingId);
        item->setData(kPostRole, p.post);
        if (p.post == Tag(txtLG)) {
            List1->setCurrentItem(item);
            leavingRow_ = List1->row(item);
        }
    }
    if (posts.empty()) {
        Dialogs::Message(QStringLiteral("没有入岗，不能做离岗处理。"));
        CloseScreen(this);
        return false;
    }
    // With a single post there is no other one to make the main post.
    if (posts.size() > 1)
        Command1->setEnabled(true);
    if (QListWidgetItem* current = List1->currentItem())
        StatusBar1->showMessage(current->text());
    return true;
}

void frm员工离岗::Command1_Click()
{
    const std::optional<qint64> holding = PickedNewMainHolding(List1, kHoldingRole);
    if (!holding)
        return;
    MainPostChange change;
    change.staffNo = staffNo_;
    change.newMainHolding = *holding;
    change.date = DTPicker2->date();
    change.attendThisMonth = Check1->isChecked();
    change.payThisMonth = Check2->isChecked();
    // The same form settings serve both actions, but this change runs under the leaving rules, not
    // those of a posting.
    change.rules = LeavingRules();
    try {
        // False means the change was not made, so the browser is not told and the list stays as it
        // is.
        if (!ChangeMainPostAfterAsking(MainConnection(), change))
            return;
        if (StaffBrowserLink* browser = StaffBrowser())
            browser->staffRecordChanged(recordId_);
    } catch (const std::exception& e) {
        ReportFailure(e);
    }
    // Reading the list again renews the item texts and leavingRow_. Without it, comSave_Click
    // would still take the post for the main one and refuse to save. It also runs after a failure,
    // when the posts may have changed elsewhere.
    列出员工岗位();
}

void frm员工离岗::comSave_Click()
{
    auto refuse = [](const QString& text, MsgIcon icon = MsgIcon::Information) {
        Dialogs::Message(text, MsgButtons::Ok, icon);
    };
    if (txtLG->text().isEmpty())
        return refuse(QStringLiteral("离岗岗位必须填写!"));
    if (txtLG->text() == QStringLiteral("无岗位信息"))
        return refuse(QStringLiteral("无岗位信息,不能设置离岗!"));
    if (!DTPicker2->date().isValid())
        return refuse(QStringLiteral("离岗日期必须填写!"));
    if (txtMeno->toPlainText().trimmed().isEmpty())
        return refuse(QStringLiteral("离岗原因必须填写!"));
    // The test relies on the wording of OpenPost::text, which begins with 主要 for the main post;
    // the two must change together. It sees the list as last read, so LeavePost repeats the check
    // on the holdings it reads under the lock.
    if (List1->count() > 1 && leavingRow_ >= 0 && List1->item(leavingRow_)->text().contains(QStringLiteral("主要")))
        return refuse(kMainPostCannotLeaveMessage, MsgIcon::None);
    LeaveOrder order;
    order.staffNo = staffNo_;
    order.post = Tag(txtLG);
    order.date = DTPicker2->date();
    order.reason = txtMeno->toPlainText();
    order.attendThisMonth = Check1->isChecked();
    try {
        // Read once: the trial save and the save after the question stamp the same time.
        const QDateTime now = GetServerDate();
        // The first function finds the closed days the leaving would touch, and the second does
        // the save with the consent given. LeavePost reports refusals by throwing, so the second
        // function returns true whenever it gets to its end. A false result leaves the form open
        // with the entries kept.
        if (!SaveAfterClosedDays([&] { return LeaveClosedDays(MainConnection(), order); },
                                 [&](const ClosedDaysConsent& consent) {
                                     LeavePost(MainConnection(), CurrentClerkUser(), order, now, consent);
                                     return true;
                                 }))
            return;
    } catch (const std::exception& e) {
        ReportFailure(e);
        return;
    }
    // The browser may be gone by now, hence the null test. Its row is named by record and post,
    // since an employee with several posts leaves only this one.
    if (StaffBrowserLink* browser = StaffBrowser())
        browser->staffRowRemoved(recordId_, order.post);
    Dialogs::Message(QStringLiteral("对") + txtLG->text() + QStringLiteral("员工离岗成功!"), MsgButtons::Ok, MsgIcon::Information);
    CloseScreen(this);
}

void RegisterLeavePostScreen()
{
    // The screen is reached through this hook, so the browser needs no knowledge of the form
    // class. The default instance is reused, and Open therefore sets the employee and the post
    // anew for each request.
    BrowserOpeners().leavePost = [](StaffBrowserLink&, const LeavePostRequest& request) {
        frm员工离岗* form = DefaultInstance<frm员工离岗>();
        // An employee without an open post is told so and the form is not shown.
        if (form->Open(request))
            ShowAsChildWindow(form);
    };
}
