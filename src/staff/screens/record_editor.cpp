#include "staff/screens/record_editor.h"

#include "staff/record_lists.h"
#include "staff/record_saves.h"

#include "platform/Connections.h"
#include "platform/Dialogs.h"
#include "platform/FlexGrid.h"
#include "shell/DefaultInstance.h"
#include "shell/GridHelpers.h"
#include "shell/FormHelpers.h"
#include "shell/ListHelpers.h"
#include "shell/TextChecks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QCloseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace StaffRecord;

namespace {

const QString kSystemTitle = QStringLiteral("系统提示");
const QString kLookupTable = QStringLiteral("编辑列表信息");
const QString kLookupColumn = QStringLiteral("NewAdd_Text");
const QStringList kMaritalStates = {QStringLiteral("未婚"), QStringLiteral("已婚"), QStringLiteral("离异"),
                                    QStringLiteral("丧偶"), QStringLiteral("未知")};
const QStringList kTabCaptions = {QStringLiteral("基本信息"), QStringLiteral("主要社会关系"),
                                  QStringLiteral("教育、培训经历"), QStringLiteral("工作经历"),
                                  QStringLiteral("操作证信息"), QStringLiteral("岗位变动"), QStringLiteral("奖惩情况")};
constexpr int kPostTab = 5;
constexpr int kItemsPerRow = 3;

std::vector<RecordEditorPartFactory>& partFactories()
{
    static std::vector<RecordEditorPartFactory> factories;
    return factories;
}

// Check states as the saves count them: 0 unchecked, 1 checked, 2 greyed.
int stateOf(const QCheckBox* box)
{
    switch (box->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

void setState(QCheckBox* box, int state)
{
    box->setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

bool inPanel(const Column& c)
{
    return c.frame == u"Picture3" || c.frame == u"Picture4";
}

// A list shows the stored value: the item whose text matches it, or the value itself as an extra item
// when the list no longer offers it, so that saving keeps it.
void showListValue(QComboBox* box, const QString& value, bool exact)
{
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
    if (box->currentIndex() >= 0)
        return;
    if (box->isEditable()) {
        box->setEditText(value);
        return;
    }
    box->addItem(value);
    box->setCurrentIndex(box->count() - 1);
}

QString listValue(const QComboBox* box)
{
    if (box->isEditable())
        return box->currentText();
    return box->currentIndex() < 0 ? QString() : box->currentText();
}

QString captionText(const Column& c)
{
    return c.required ? c.caption + QStringLiteral("<font color=\"red\">*</font>") : c.caption;
}

}  // namespace

void AddRecordEditorPart(RecordEditorPartFactory factory)
{
    partFactories().push_back(std::move(factory));
}

frm员工信息编辑::frm员工信息编辑(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frm员工信息编辑"));
    setWindowTitle(QStringLiteral("员工信息编辑"));
    buildUi();
    connectHandlers();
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
    Picture1 = new QScrollArea;
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setWidgetResizable(true);
    Picture1->verticalScrollBar()->setObjectName(QStringLiteral("VScroll1"));
    Picture1->setWidget(buildPage());
    SSTab1->addTab(Picture1, kTabCaptions[0]);
    for (int i = 1; i < kTabCaptions.size(); ++i) {
        QWidget* page = i == kPostTab ? buildPostTab() : new QWidget;
        page->setObjectName(QStringLiteral("SSTab1Page%1").arg(i));
        SSTab1->addTab(page, kTabCaptions[i]);
    }
    layout->addWidget(SSTab1, 1);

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
    Label5_0->hide();
    Label5_1->hide();
    Picture7 = new QToolButton(Picture5);
    Picture7->setObjectName(QStringLiteral("Picture7"));
    Picture7->setArrowType(Qt::UpArrow);
    Command6 = new QPushButton(QStringLiteral("新增"), Picture5);
    Command6->setObjectName(QStringLiteral("Command6"));
    Command6->setEnabled(false);
    Command5 = new QPushButton(QStringLiteral("关闭"), Picture5);
    Command5->setObjectName(QStringLiteral("Command5"));
    bar->addWidget(Label2);
    bar->addWidget(Label5_0);
    bar->addWidget(Label5_1);
    bar->addStretch(1);
    bar->addWidget(Picture7);
    // The commands stay in view below the scrolling page.
    Command1 = new QPushButton(QStringLiteral("保存"), Picture5);
    Command1->setObjectName(QStringLiteral("Command1"));
    bar->addWidget(Command1);
    bar->addWidget(Command6);
    bar->addWidget(Command5);
    layout->addWidget(Picture5);
}

QWidget* frm员工信息编辑::makeControl(const Column& c)
{
    QWidget* w = nullptr;
    switch (c.widget) {
    case Widget::TextBox:
    case Widget::DocumentType: {
        auto* edit = new QLineEdit;
        if (c.type == ValueType::Date)
            edit->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
        edit->setReadOnly(c.widget == Widget::DocumentType || c.locked);
        w = edit;
        break;
    }
    case Widget::LookupList:
    case Widget::TypedList:
    case Widget::FixedList:
    case Widget::PostList: {
        auto* box = new QComboBox;
        box->setEditable(c.widget == Widget::TypedList);
        box->setMinimumContentsLength(8);
        w = box;
        break;
    }
    case Widget::CheckBox:
        w = new QCheckBox(c.caption);
        break;
    case Widget::SexOptions: {
        w = new QWidget;
        StaffUi::MakeSexOptions(w, optMan, optWomen)->addStretch(1);
        controls_.insert(c.name, w);
        return w;
    }
    }
    w->setObjectName(c.control);
    controls_.insert(c.name, w);
    return w;
}

QWidget* frm员工信息编辑::buildPage()
{
    Picture6 = new QWidget;
    Picture6->setObjectName(QStringLiteral("Picture6"));
    auto* outer = new QVBoxLayout(Picture6);

    auto* top = new QHBoxLayout;
    auto* mainGrid = new QGridLayout;
    top->addLayout(mainGrid, 1);
    photo_ = StaffUi::MakePhotoFrame(Picture6);
    top->addWidget(photo_.frame, 0, Qt::AlignTop);
    outer->addLayout(top);

    QHash<QString, QGridLayout*> grids;
    grids.insert(QString(), mainGrid);
    for (const Frame& f : Frames()) {
        auto* box = new QGroupBox(f.caption, Picture6);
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
    for (const QString& kind : {QStringLiteral("复员"), QStringLiteral("转业")}) {
        auto* option = new QRadioButton(kind, Picture3);
        option->setObjectName(QStringLiteral("Option2(%1)").arg(panel3->count()));
        panel3->addWidget(option);
    }

    QHash<QGridLayout*, int> used;
    for (const Column& c : Columns()) {
        QWidget* base = makeControl(c);
        if (inPanel(c)) {
            QHBoxLayout* panel = c.frame == u"Picture3" ? panel3 : panel4;
            panel->addWidget(new QLabel(c.caption));
            panel->addWidget(base);
            continue;
        }
        // The item: the control with what stands beside it.
        QWidget* item = base;
        const auto beside = [&](std::initializer_list<QWidget*> others) {
            item = new QWidget;
            auto* row = new QHBoxLayout(item);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(base, 1);
            for (QWidget* o : others)
                row->addWidget(o);
        };
        if (c.name == u"工号") {
            Check10 = new QCheckBox(QStringLiteral("自动获取"));
            Check10->setObjectName(QStringLiteral("Check10"));
            beside({Check10});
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
        QGridLayout* grid = grids.value(c.frame);
        const int at = used[grid]++;
        const int row = at / kItemsPerRow;
        const int col = (at % kItemsPerRow) * 2;
        if (c.widget == Widget::CheckBox) {
            grid->addWidget(item, row, col, 1, 2);
            continue;
        }
        auto* caption = new QLabel(captionText(c));
        if (c.name == u"岗位编号") {
            caption->setObjectName(QStringLiteral("Label1_92"));
            Label1_92 = caption;
        } else if (c.name == u"试用期截止日期") {
            caption->setObjectName(QStringLiteral("Label1_94"));
            Label1_94 = caption;
        }
        grid->addWidget(caption, row, col);
        grid->addWidget(item, row, col + 1);
    }
    txtNumber = qobject_cast<QLineEdit*>(control(QStringLiteral("工号")));
    Text36 = qobject_cast<QLineEdit*>(control(QStringLiteral("证件名")));
    Combo1 = qobject_cast<QComboBox*>(control(QStringLiteral("岗位编号")));
    qobject_cast<QComboBox*>(control(QStringLiteral("婚姻状况")))->addItems(kMaritalStates);

    outer->addStretch(1);

    // The document types drop down under their box.
    List1 = new QListWidget(Picture6);
    List1->setObjectName(QStringLiteral("List1"));
    List1->hide();
    return Picture6;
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
    MSFlexGrid5->setRows(1);
    for (int c = 0; c < MSFlexGrid5->Cols(); ++c)
        MSFlexGrid5->setColAlignment(c, FlexGrid::flexAlignCenterCenter);
    layout->addWidget(Check8);
    layout->addWidget(MSFlexGrid5, 1);
    return page;
}

QWidget* frm员工信息编辑::control(const QString& column) const
{
    return controls_.value(column);
}

void frm员工信息编辑::connectHandlers()
{
    const auto markDirty = [this] { dirty_ = true; };
    for (QLineEdit* e : Picture6->findChildren<QLineEdit*>())
        connect(e, &QLineEdit::textEdited, this, markDirty);
    for (QComboBox* b : Picture6->findChildren<QComboBox*>()) {
        connect(b, &QComboBox::activated, this, markDirty);
        if (b->isEditable())
            connect(b->lineEdit(), &QLineEdit::textEdited, this, markDirty);
    }
    for (QCheckBox* b : Picture6->findChildren<QCheckBox*>())
        if (b != Check10)
            connect(b, &QCheckBox::clicked, this, markDirty);
    connect(optMan, &QRadioButton::clicked, this, markDirty);
    connect(optWomen, &QRadioButton::clicked, this, markDirty);

    connect(Command1, &QPushButton::clicked, this, [this] { save(); });
    connect(Command5, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(Command6, &QPushButton::clicked, this, [this] {
        if (confirmDiscard())
            startNewRecord();
    });
    connect(Picture7, &QToolButton::clicked, this, [this] { Picture1->verticalScrollBar()->setValue(0); });
    connect(Check10, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            generateNumber();
        else
            withdrawNumber();
    });
    connect(Command10, &QPushButton::clicked, this, [this] {
        if (List1->isVisible()) {
            List1->hide();
            return;
        }
        const QPoint at = Text36->mapTo(Picture6, QPoint(0, Text36->height()));
        List1->setGeometry(at.x(), at.y(), Text36->width() + Command10->width(), 120);
        List1->show();
        List1->raise();
    });
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        chooseDocumentType(List1->row(item));
        dirty_ = true;
    });

    auto* txtName = qobject_cast<QLineEdit*>(control(QStringLiteral("姓名")));
    connect(txtName, &QLineEdit::textEdited, this, [txtName](const QString& text) {
        if (!text.contains(u' '))
            return;
        const int pos = txtName->cursorPosition();
        const auto before = static_cast<int>(text.left(pos).count(u' '));
        QString joined = text;
        joined.remove(u' ');
        txtName->setText(joined);
        txtName->setCursorPosition(pos - before);
    });
    connect(qobject_cast<QLineEdit*>(control(QStringLiteral("身份证号码"))), &QLineEdit::textEdited, this,
            [this](const QString& text) { idNumberEdited(text); });
    for (const char16_t* name : {u"出生日期", u"参加工作日期", u"入职日期"})
        connect(qobject_cast<QLineEdit*>(control(QString::fromUtf16(name))), &QLineEdit::textChanged, this,
                [this] { updateDerivedCaptions(); });
    connect(qobject_cast<QCheckBox*>(control(QStringLiteral("兵役"))), &QCheckBox::toggled, this,
            [this](bool on) { Picture3->setEnabled(on && view_ != View::ReadOnly); });
    connect(qobject_cast<QCheckBox*>(control(QStringLiteral("残疾人"))), &QCheckBox::toggled, this,
            [this](bool on) { Picture4->setEnabled(on && view_ != View::ReadOnly); });
    Picture3->setEnabled(false);
    Picture4->setEnabled(false);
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
    StaffBrowserLink* browser = StaffBrowser();
    Open(request, browser ? browser->selectedNode() : BrowserNode{});
}

void frm员工信息编辑::Open(const RecordEditorRequest& request, const BrowserNode& node)
{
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
        request_ = request;
        node_ = node;
        today_ = GetServerDate().date();
        if (!idTypesLoaded_)
            获取证件类型();
        if (request.mode == RecordEditorRequest::Mode::NewByHr) {
            startNewRecord();
            return;
        }
        // Staff without a post and departed staff are changed in place by the HR right only.
        if (node.kind == BrowserNode::Kind::Unposted || node.kind == BrowserNode::Kind::Resigned)
            view_ = UserHasHrRight(db) ? View::EditInPlace : View::ReadOnly;
        else if (request.mode == RecordEditorRequest::Mode::EditByHr)
            view_ = View::EditInPlace;
        else
            view_ = View::DepartmentChange;
        noPost_ = false;
        recordId_ = request.recordId;
        staffNo_ = request.staffNo;
        loaded_.reset();
        proposal_.reset();
        fillRecordLists();
        ClearControl();
        applyState();
        loadRecord();
        SSTab1->setCurrentIndex(0);
        dirty_ = false;
    } catch (const AppError& e) {
        Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information, Dialogs::ExeTitle());
    }
}

bool frm员工信息编辑::confirmDiscard()
{
    if (!dirty_)
        return true;
    if (!Dialogs::Ask(QStringLiteral("员工信息已修改但尚未保存，是否放弃修改？"), kSystemTitle, MsgIcon::Exclamation))
        return false;
    dirty_ = false;
    return true;
}

void frm员工信息编辑::Form_Activate()
{
    // Coming back reloads the stored record, unless something is being typed (or nothing is stored yet).
    if (!opened_ || dirty_ || view_ == View::NewRecord || recordId_ <= 0)
        return;
    RecordEditorRequest again = request_;
    again.recordId = recordId_;
    again.staffNo = staffNo_;
    if (again.mode == RecordEditorRequest::Mode::NewByHr)
        again.mode = RecordEditorRequest::Mode::EditByHr;
    Open(again);
}

void frm员工信息编辑::closeEvent(QCloseEvent* event)
{
    if (!confirmDiscard()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void frm员工信息编辑::startNewRecord()
{
    try {
        request_.mode = RecordEditorRequest::Mode::NewByHr;
        request_.recordId = 0;
        request_.staffNo.clear();
        view_ = View::NewRecord;
        noPost_ = request_.unposted || node_.kind == BrowserNode::Kind::Unposted;
        recordId_ = 0;
        staffNo_.clear();
        loaded_.reset();
        proposal_.reset();
        if (!today_.isValid())
            today_ = GetServerDate().date();
        fillRecordLists();
        ClearControl();
        applyState();
        photo_.image->clear();
        MSFlexGrid5->setRows(1);
        for (const auto& part : parts_)
            part->cleared();
        SSTab1->setCurrentIndex(0);
        txtNumber->setFocus();
        dirty_ = false;
    } catch (const AppError& e) {
        Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information, Dialogs::ExeTitle());
    }
}

void frm员工信息编辑::fillRecordLists()
{
    for (const Column& c : Columns()) {
        auto* box = qobject_cast<QComboBox*>(control(c.name));
        if (!box)
            continue;
        if (c.lookupKind == kCategoryList)
            FillListFromTable(box, kCategoryList, QStringLiteral("类别名称"), QString());
        else if (!c.lookupKind.isEmpty())
            FillListFromTable(box, kLookupTable, kLookupColumn, c.lookupKind);
        else if (c.widget == Widget::FixedList) {
            box->clear();
            box->addItems(kMaritalStates);
        }
    }
    Combo1->clear();
    if (!node_.isDepartment())
        return;
    Database& db = MainConnection();
    std::vector<PostItem> posts;
    if (view_ == View::NewRecord) {
        if (!noPost_)
            posts = VacantPostsOf(db, node_.deptCode);
    } else {
        posts = PostsOf(db, node_.deptCode);
    }
    for (const PostItem& p : posts)
        Combo1->addItem(p.text(), p.code);
    Combo1->setCurrentIndex(-1);
}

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
        Label2->setText(RecordEditorModeCaption(request_.mode));
        break;
    }
    // Leaving data is shown for reading only: the resignation of the browser records it.
    for (const Column& c : Columns()) {
        QWidget* w = control(c.name);
        if (inPanel(c))
            continue;
        if (c.locked && qobject_cast<QLineEdit*>(w))
            w->setEnabled(true);
        else
            w->setEnabled(editable && !c.locked);
    }
    // What a save would not store is not offered for typing.
    Check10->blockSignals(true);
    Check10->setChecked(false);
    Check10->blockSignals(false);
    Check10->setEnabled(isNew);
    txtNumber->setReadOnly(!isNew);
    txtNumber->setEnabled(editable);
    control(QStringLiteral("员工卡号"))->setEnabled(isNew);
    Combo1->setEnabled(isNew && !noPost_);
    Label1_92->setEnabled(isNew && !noPost_);
    Label1_92->setText(isNew ? QStringLiteral("拟入岗位") + QStringLiteral("<font color=\"red\">*</font>")
                             : captionText(*FindColumn(QStringLiteral("岗位编号"))));
    for (QWidget* w : {control(QStringLiteral("试用期")), control(QStringLiteral("试用期截止日期")),
                       static_cast<QWidget*>(Label1_94)})
        w->setEnabled(isNew);
    Command10->setEnabled(editable);
    List1->hide();
    Command1->setEnabled(editable);
    Command6->setEnabled(request_.mode == RecordEditorRequest::Mode::NewByHr);
    // The sub-record pages are enabled by their parts while a stored record is shown.
    SSTab1->setTabEnabled(kPostTab, !isNew);
    const auto* militaryBox = qobject_cast<QCheckBox*>(control(QStringLiteral("兵役")));
    const auto* disabledBox = qobject_cast<QCheckBox*>(control(QStringLiteral("残疾人")));
    Picture3->setEnabled(editable && militaryBox->isChecked());
    Picture4->setEnabled(editable && disabledBox->isChecked());
    const bool notice = view_ == View::ReadOnly;
    Label5_0->setText(node_.text());
    Label5_1->setText(node_.text() + u' ' + kNoHrRight);
    Label5_0->setVisible(notice);
    Label5_1->setVisible(notice);
}

void frm员工信息编辑::loadRecord()
{
    Database& db = MainConnection();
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
    fields.insert(QStringLiteral("岗位编号"),
                  node_.isDepartment() ? CurrentPostIn(db, staffNo_, node_.deptCode) : QString());
    showFields(fields);
    岗位列表();
    showPhoto();
    for (const auto& part : parts_)
        part->recordShown({recordId_, staffNo_, node_, view_ != View::ReadOnly});
    if (txtNumber->isEnabled() && !txtNumber->isReadOnly())
        txtNumber->setFocus();
    else
        control(QStringLiteral("姓名"))->setFocus();
}

void frm员工信息编辑::showFields(const RecordFields& fields)
{
    for (const Column& c : Columns()) {
        QWidget* w = control(c.name);
        const QVariant v = fields.value(c.name);
        switch (c.widget) {
        case Widget::TextBox:
            qobject_cast<QLineEdit*>(w)->setText(v.toString());
            break;
        case Widget::LookupList:
        case Widget::TypedList:
        case Widget::FixedList:
            showListValue(qobject_cast<QComboBox*>(w), v.toString(), c.widget == Widget::FixedList);
            break;
        case Widget::PostList: {
            const QString code = v.toString();
            int at = code.isEmpty() ? -1 : Combo1->findData(code);
            if (at < 0 && !code.isEmpty()) {
                Combo1->addItem(code, code);
                at = Combo1->count() - 1;
            }
            Combo1->setCurrentIndex(at);
            break;
        }
        case Widget::CheckBox:
            setState(qobject_cast<QCheckBox*>(w), v.toInt());
            break;
        case Widget::SexOptions: {
            StaffUi::ShowSex(optMan, optWomen, v.toString());
            break;
        }
        case Widget::DocumentType:
            showDocumentType(v.toString());
            break;
        }
    }
    updateDerivedCaptions();
}

void frm员工信息编辑::showDocumentType(const QString& name)
{
    // A stored type the list no longer has keeps its name; its number is then checked by the default rule.
    idTypeIndex_ = -1;
    for (int i = 0; i < static_cast<int>(idTypes_.size()); ++i)
        if (idTypes_[static_cast<size_t>(i)].name == name) {
            idTypeIndex_ = i;
            break;
        }
    Text36->setText(name.isEmpty() ? QStringLiteral("身份证") : name);
}

void frm员工信息编辑::showPhoto()
{
    photo_.showPhoto(StaffPhoto(MainConnection(), staffNo_));
}

void frm员工信息编辑::updateDerivedCaptions()
{
    const auto typed = [this](const char16_t* column) {
        return qobject_cast<QLineEdit*>(control(QString::fromUtf16(column)))->text();
    };
    photo_.showCaptions(typed(u"出生日期"), typed(u"参加工作日期"), typed(u"入职日期"),
                        today_.isValid() ? today_ : QDate::currentDate());
}

void frm员工信息编辑::ClearControl()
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
    for (const auto& part : parts_)
        part->cleared();
}

void frm员工信息编辑::获取证件类型()
{
    idTypes_ = LoadIdTypes(MainConnection());
    List1->clear();
    for (const IdType& t : idTypes_)
        List1->addItem(t.name);
    idTypesLoaded_ = true;
}

void frm员工信息编辑::岗位列表()
{
    StaffUi::FillNumberedRows(MSFlexGrid5, PostGridRows(MainConnection(), staffNo_, Check8->isChecked()));
    // Dates and names show uncut; columns without a heading stay as they are.
    for (int c = 0; c < MSFlexGrid5->Cols(); ++c)
        if (!MSFlexGrid5->TextMatrix(0, c).trimmed().isEmpty())
            GrowGridColumns(MSFlexGrid5, this, c, c, 90);
}

// ---------------------------------------------------------------------------------------------------
// Typing

StaffRecord::IdType frm员工信息编辑::currentIdType(bool* known) const
{
    if (known)
        *known = true;
    if (idTypeIndex_ < 0)
        return DefaultIdType();
    if (idTypeIndex_ < static_cast<int>(idTypes_.size()))
        return idTypes_[static_cast<size_t>(idTypeIndex_)];
    if (known)
        *known = false;
    return DefaultIdType();
}

bool frm员工信息编辑::证件号码非法(const QString& number) const
{
    bool known = false;
    const IdType type = currentIdType(&known);
    return !known || IdNumberIsInvalid(number, type);
}

void frm员工信息编辑::chooseDocumentType(int index)
{
    if (index < 0 || index >= static_cast<int>(idTypes_.size()))
        return;
    const IdType& t = idTypes_[static_cast<size_t>(index)];
    Text36->setText(t.name);
    idTypeIndex_ = index;
    List1->hide();
    qobject_cast<QCheckBox*>(control(QStringLiteral("外籍")))->setChecked(t.foreign);
    Text36->setFocus();
}

void frm员工信息编辑::idNumberEdited(const QString& text)
{
    auto* birth = qobject_cast<QLineEdit*>(control(QStringLiteral("出生日期")));
    if (TrimBlanks(text).isEmpty()) {
        birth->clear();
        photo_.age->setText(kAgeCaption);
        return;
    }
    bool known = false;
    const IdType type = currentIdType(&known);
    if (!known)
        return;
    const IdDerivation d = DeriveFromIdNumber(text, type);
    if (d.birth) {
        birth->setText(DateText(*d.birth));
        photo_.age->setText(AgeCaptionWithUnit(*d.birth, today_.isValid() ? today_ : QDate::currentDate()));
    }
    if (d.sex) {
        optMan->setChecked(*d.sex == u"男");
        optWomen->setChecked(*d.sex == u"女");
    }
}

QString frm员工信息编辑::chosenPost() const
{
    return Combo1->currentIndex() < 0 ? QString() : Combo1->currentData().toString();
}

StaffRecord::RecordFields frm员工信息编辑::pageFields() const
{
    RecordFields fields;
    for (const Column& c : Columns()) {
        QWidget* w = control(c.name);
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

// ---------------------------------------------------------------------------------------------------
// Staff-number proposal (自动获取)

void frm员工信息编辑::generateNumber()
{
    auto* category = qobject_cast<QComboBox*>(control(QStringLiteral("员工类别")));
    if (category->currentIndex() < 0) {
        Dialogs::Message(QStringLiteral("请选择员工类别！"));
        return;
    }
    txtNumber->setReadOnly(true);
    std::optional<StaffNumberProposal> proposal;
    try {
        proposal = ProposeStaffNumber(MainConnection(), TrimBlanks(category->currentText()), chosenPost(),
                                      StaffNumberKind::Ordinary);
    } catch (const AppError& e) {
        Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information, kSystemTitle);
        Check10->setChecked(false);
        return;
    }
    if (!proposal) {
        Dialogs::Message(QStringLiteral("该员工的员工类别没有设置过工号编号规则，不能采用自动编号"));
        Check10->setChecked(false);
        return;
    }
    proposal_ = proposal;
    txtNumber->setText(proposal->number);
    dirty_ = true;
}

void frm员工信息编辑::withdrawNumber()
{
    // A withdrawn proposal leaves the counters alone: the number typed or kept is saved as typed.
    WithdrawStaffNumber(proposal_);
    txtNumber->setReadOnly(view_ != View::NewRecord);
    txtNumber->setFocus();
}

// ---------------------------------------------------------------------------------------------------
// Saving

bool frm员工信息编辑::refuse(const QString& message, QWidget* focus)
{
    Dialogs::Message(message, MsgButtons::Ok, MsgIcon::Information, kSystemTitle);
    if (focus) {
        SSTab1->setCurrentIndex(0);
        Picture1->ensureWidgetVisible(focus);
        focus->setFocus();
    }
    return false;
}

bool frm员工信息编辑::checkPage()
{
    const auto text = [this](const char16_t* column) {
        return TrimBlanks(qobject_cast<QLineEdit*>(control(QString::fromUtf16(column)))->text());
    };
    const auto box = [this](const char16_t* column) { return control(QString::fromUtf16(column)); };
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
    if (qobject_cast<QComboBox*>(box(u"员工类别"))->currentIndex() < 0)
        return refuse(QStringLiteral("请选择员工类别！"), nullptr);
    const SaveKind kind = view_ == View::NewRecord       ? SaveKind::New
                          : view_ == View::EditInPlace ? SaveKind::Edit
                                                        : SaveKind::Staged;
    if (const std::optional<FieldProblem> p = FirstProblem(pageFields(), kind))
        return refuse(p->message, control(p->column));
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
            if (!noPost_ && chosenPost().isEmpty()) {
                refuse(QStringLiteral("请选择岗位！"), nullptr);
                return;
            }
            if (StaffNumberTaken(db, TrimBlanks(txtNumber->text()))) {
                refuse(QStringLiteral("请员工编号已存在，请重新输入！"), txtNumber);
                return;
            }
            人事新增(noPost_);
            break;
        case View::EditInPlace:
            人事修改();
            break;
        case View::DepartmentChange: {
            const QString category = TrimBlanks(qobject_cast<QComboBox*>(control(QStringLiteral("员工类别")))->currentText());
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
        Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information, kSystemTitle);
    }
}

void frm员工信息编辑::人事新增(bool noPost)
{
    QString number = txtNumber->text();
    number.remove(u' ');
    if (number.isEmpty()) {
        if (Dialogs::Message(QStringLiteral("您没有输入员工编号，是否系统自动获取编号？"), MsgButtons::YesNo) != MsgResult::Yes)
            return;
        // The proposal is shown for the user to save; nothing is stored without a number.
        if (Check10->isChecked())
            generateNumber();
        else
            Check10->setChecked(true);
        return;
    }
    NewRecord record;
    record.fields = pageFields();
    record.typedNumber = txtNumber->text();
    record.proposal = proposal_;
    record.noPost = noPost;
    record.postCode = chosenPost();
    const StoredRecord stored = InsertStaffRecord(MainConnection(), record);

    proposal_.reset();
    recordId_ = stored.id;
    staffNo_ = stored.staffNo;
    request_.recordId = stored.id;
    request_.staffNo = stored.staffNo;
    txtNumber->setText(stored.staffNo);
    loaded_ = LoadRecordById(MainConnection(), stored.id);
    if (StaffBrowserLink* browser = StaffBrowser())
        browser->staffRecordAdded(stored.id);
    Dialogs::Message(QStringLiteral("保存成功！"), MsgButtons::Ok, MsgIcon::Information, QStringLiteral("提示"));
    view_ = View::EditInPlace;
    applyState();
    岗位列表();
    for (const auto& part : parts_)
        part->recordShown({recordId_, staffNo_, node_, true});
    dirty_ = false;
}

void frm员工信息编辑::人事修改()
{
    if (!loaded_)
        throw AppError(kRecordLost);
    UpdateStaffRecord(MainConnection(), *loaded_, pageFields());
    loaded_ = LoadRecordById(MainConnection(), recordId_);
    if (StaffBrowserLink* browser = StaffBrowser())
        browser->staffRecordChanged(recordId_);
    Dialogs::Message(QStringLiteral("保存成功！"), MsgButtons::Ok, MsgIcon::Information, QStringLiteral("提示"));
    dirty_ = false;
}

void frm员工信息编辑::部门修改()
{
    StagedChange change;
    change.fields = pageFields();
    change.staffNo = staffNo_;
    change.deptCode = node_.isDepartment() ? node_.deptCode : QString();
    change.postCode = chosenPost();
    change.loaded = loaded_;
    const qint64 id = StageRecordChange(MainConnection(), change);
    if (StaffBrowserLink* browser = StaffBrowser())
        browser->pendingItemSaved(id);
    Dialogs::Message(QStringLiteral("保存成功！"));
    dirty_ = false;
}

// ---------------------------------------------------------------------------------------------------

void RegisterRecordScreens()
{
    BrowserOpeners().recordEditor = [](StaffBrowserLink& browser, const RecordEditorRequest& request) {
        frm员工信息编辑* form = DefaultInstance<frm员工信息编辑>();
        // Shown first: its activation refreshes what it showed, then the new request is loaded.
        ShowAsChildWindow(form);
        form->Open(request, browser.selectedNode());
    };
}
