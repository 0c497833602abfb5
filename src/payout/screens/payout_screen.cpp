/*
 * Runs the payout screen: the clerk picks a payslip type and a payslip, checks it in a grid,
 * computes and saves the tax, corrects payment data, confirms the payout, exports the grid or
 * prints pay strips. IssueRows is the shared state: choosing a payslip fills it, the grid is
 * rebuilt from it, and the strips are drawn from it. Card corrections live in the grid cells until
 * they are saved, then go back into IssueRows. Strips are drawn by one routine that writes to an
 * abstract surface, so printer and preview share a layout. preparePreview has to run before paging
 * or printing, because it fills metrics_ and pages_.
 */
#include "payout/screens/PaymentScreens.h"
#include "shell/screens/Form.h"

#include "output/screens/ExcelExport.h"
#include "output/screens/PaperOrientation.h"
#include "formulas/PayPrecision.h"
#include "payroll/PayslipLineColumns.h"
#include "payroll/screens/PayslipLineGrid.h"
#include "platform/screens/Colors.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/screens/Printer.h"
#include "platform/TypedText.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/TreeHelpers.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"
#include "shell/screens/StatusBars.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <optional>

namespace {

// The pointer form of dynamic_cast gives null for other exception types instead of throwing, so
// the text of what() is the fallback, read as UTF-8.
void Problem(const std::exception& e)
{
    const auto* app = dynamic_cast<const AppError*>(&e);
    Dialogs::Message(app ? app->message() : QString::fromUtf8(e.what()));
}

class PrinterSurface : public StripSurface {
public:
    // Coordinates go to the printer unconverted. They are twips because preparePreview sets that
    // scale mode before it measures the cells.
    explicit PrinterSurface(Printer& p) : p_(p) {}
    double textWidth(const QString& t) const override { return p_.TextWidth(t); }
    void line(double x1, double y1, double x2, double y2) override { p_.Line(x1, y1, x2, y2); }
    void text(double x, double y, const QString& t) override
    {
        // The print call takes no position, so the current point has to be set first.
        p_.setCurrentX(x);
        p_.setCurrentY(y);
        p_.PrintWithoutLineEnd(t);
    }

private:
    Printer& p_;
};

// A twip is 1/1440 inch, so 15 twips make one pixel at 96 pixels per inch: 300 twips become 20
// pixels.
constexpr double kPreviewTwipsPerPixel = 15.0;

class PainterSurface : public StripSurface {
public:
    explicit PainterSurface(QPainter& p) : p_(p) {}
    // The width is turned back into twips, because 打印工资单 compares it with cell widths in twips.
    // Left in pixels, long captions would seem to fit and text would be centred wrongly.
    double textWidth(const QString& t) const override { return p_.fontMetrics().horizontalAdvance(t) * kPreviewTwipsPerPixel; }
    void line(double x1, double y1, double x2, double y2) override
    {
        p_.drawLine(QPointF(x1 / kPreviewTwipsPerPixel, y1 / kPreviewTwipsPerPixel), QPointF(x2 / kPreviewTwipsPerPixel, y2 / kPreviewTwipsPerPixel));
    }
    void text(double x, double y, const QString& t) override
    {
        // drawText wants the baseline while callers pass the top of the text, hence the added
        // ascent. Without it the text would sit one ascent too high.
        p_.drawText(QPointF(x / kPreviewTwipsPerPixel, y / kPreviewTwipsPerPixel + p_.fontMetrics().ascent()), t);
    }

private:
    QPainter& p_;
};

// The preview page: draws the screen's current page, at the zoom it is given.
class PreviewPage : public Form<> {
public:
    // Both pointers are borrowed. metrics points at the form's own metrics_, so values measured by
    // a later preparePreview are used at the next paint without being handed over again.
    PreviewPage(QWidget* parent, frm工资发放* form, const StripMetrics* metrics)
        : Form(parent), form_(form), metrics_(metrics)
    {
        setAutoFillBackground(true);
        setPalette(QPalette(Qt::white));
    }

    // The page at zoom times its size at 100%.
    void showAt(const QSize& page, double zoom)
    {
        zoom_ = zoom;
        // Each side is kept at one pixel or more. A page of 800 by 1100 at zoom 0.5 becomes 400 by
        // 550.
        setFixedSize(std::max(1, qRound(page.width() * zoom)), std::max(1, qRound(page.height() * zoom)));
        // Setting an unchanged size causes no repaint, yet the page contents may be new, so one is
        // requested here.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // pages() is empty when there is nothing to lay out, and indexing it below needs at least
        // one page.
        if (form_->pages().empty())
            return;
        QPainter p(this);
        // Scaling the painter lets the drawing below work in 100% pixels whatever the zoom.
        p.scale(zoom_, zoom_);
        p.setPen(QPen(Qt::black, 2));
        PainterSurface s(p);
        // The strips start 150 twips from the left edge, 10 pixels at 100%, while printPages
        // starts them at 0. preparePreview makes the preview page wider than the printed one to
        // leave room for this.
        打印工资单(s, *metrics_, form_->IssueRows, form_->pages()[size_t(form_->currentPage())], 150);
    }

private:
    frm工资发放* form_;
    const StripMetrics* metrics_;
    double zoom_ = 1;
};

// The scrolled area of the preview: a page larger than the window is scrolled, and fitted again when
// the window changes size.
class PreviewArea : public QScrollArea {
public:
    PreviewArea(QWidget* parent, std::function<void()> resized) : QScrollArea(parent), resized_(std::move(resized)) {}

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        // The base class handles the new size first, so the callback measures the area after it
        // has settled.
        QScrollArea::resizeEvent(e);
        resized_();
    }

private:
    std::function<void()> resized_;
};

// The grid's trailing columns follow however many item columns it has.
int ItemCols(const FlexGrid& g)
{
    // Holds only for a grid laid out by 工资单列表. The bare grid left by resetGrid has no trailing
    // columns, so the result means nothing there.
    return g.Cols() - kPayslipLeadColumns - kPayslipTrailColumns;
}

int PayCol(const FlexGrid& g, PayslipLineColumn c)
{
    return PayslipLineCol(ItemCols(g), c);
}

// Reads the editable payment fields as they stand in the grid, including corrections not yet saved
// to IssueRows.
CardCells CardCellsOf(const FlexGrid& g, int row)
{
    CardCells cells;
    for (const PayslipLineField* f : PayslipEditableFields())
        cells[*f] = g.TextMatrix(row, PayslipLineCol(ItemCols(g), *f));
    return cells;
}

} // namespace

// Builds the cells in printing order: number and name, the items marked 显示项, then the trailing
// fields marked onStrip. preparePreview counts these same cells to paginate, so a cell added here
// changes both the drawing and the page breaks.
std::vector<StripCell> StripCellsOf(const PayslipRow& line)
{
    std::vector<StripCell> cells{{QStringLiteral("工号"), line.员工编号, false}, {QStringLiteral("姓名"), line.姓名, false}};
    for (const PayslipItem& i : line.items)
        if (i.显示项)
            cells.push_back({i.项目名称(), StripAmountText(FixedText(i.金额, i.decimals())), true});
    for (const PayslipLineField* f : PayslipTrailFields())
        if (f->onStrip) {
            // The amount flag decides the placing later: amounts are set to the right of the cell,
            // other text is centred.
            const bool amount = f->format == PayslipCellFormat::Amount;
            cells.push_back({f->Head(), amount ? StripAmountText(f->Text(line)) : f->Text(line), amount});
        }
    return cells;
}

// Draws the lines of one page. Each tier is a box with rules at 0, 2.5 and 4 line heights, leaving
// 2.5 for the caption and 1.5 for the value. With a line height of 200 the first tier has rules at
// 200, 700 and 1000.
void 打印工资单(StripSurface& s, const StripMetrics& m, const std::vector<PayslipRow>& lines, const PageRange& page, double x0)
{
    const double w = m.cellWidth, h = m.lineHeight;
    double y = h;
    // firstRow and lastRow are both included. The second test stops the loop if the page range
    // reaches past the loaded lines.
    for (int row = page.firstRow; row <= page.lastRow && row < int(lines.size()); ++row) {
        const auto tiers = StripTiers(StripCellsOf(lines[size_t(row)]), m.columns);
        for (const StripTier& tier : tiers) {
            const int cells = int(tier.cells.size());
            for (double dy : {0.0, 2.5 * h, 4 * h})
                s.line(x0, y + dy, x0 + cells * w, y + dy);
            // One more vertical than there are cells, to close the right side of the last cell.
            for (int j = 0; j <= cells; ++j)
                s.line(x0 + j * w, y, x0 + j * w, y + 4 * h);
            for (int c = 0; c < cells; ++c) {
                const StripCell& cell = tier.cells[size_t(c)];
                const double left = x0 + c * w;
                if (s.textWidth(cell.caption) <= w) {
                    s.text(left + (w - s.textWidth(cell.caption)) / 2, y + 0.75 * h, cell.caption);
                } else {
                    // A caption too wide for the cell is cut after as many characters as fit,
                    // judged by the width of 的. With a cell of 1000 and a character of 180, 5.55
                    // is truncated to 5, so eight characters split into 5 and 3.
                    const double charWidth = std::round(s.textWidth(QStringLiteral("的")));
                    // A measured width of zero would divide by zero, so one character is taken
                    // instead.
                    const int k = charWidth > 0 ? int(std::round(w) / charWidth) : 1;
                    const QString first = cell.caption.left(k), rest = cell.caption.mid(k);
                    s.text(left + (w - s.textWidth(first)) / 2, y + (tiers.size() == 1 ? 0.15 : 0.25) * h, first);
                    s.text(left + (w - s.textWidth(rest)) / 2, y + 1.3 * h, rest);
                }
                // Amounts end two digits' width before the right rule. With a cell of 1000, a
                // value of 500 and "00" measuring 100, the text starts 400 from the left.
                if (cell.amount)
                    s.text(left + w - s.textWidth(cell.value) - s.textWidth(QStringLiteral("00")), y + 2.75 * h, cell.value);
                else
                    s.text(left + (w - s.textWidth(cell.value)) / 2, y + 2.75 * h, cell.value);
            }
            // preparePreview passes the same tierHeight() to PaginateStrips, so the step here must
            // stay equal to it or a page could hold more than its height.
            y += m.tierHeight();
        }
    }
}

// Builds the widgets and connects them without touching the database; loading waits for the first
// activation.
frm工资发放::frm工资发放(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm工资发放"));
    setWindowTitle(QStringLiteral("工资发放"));
    MaximiseOnActivation(this);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    Label1_2 = Make::Label(this, QStringLiteral("工资单类别"), QStringLiteral("Label1_2"));
    top->addWidget(Label1_2);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setMinimumContentsLength(16);
    top->addWidget(Combo1);
    Command29 = Make::Button(this, QStringLiteral("Command29"), QStringLiteral("◀ 隐藏列表"));
    Command29->setToolTip(QStringLiteral("隐藏工资单列表，加宽工资表"));
    Command28 = Make::Button(this, QStringLiteral("Command28"), QStringLiteral("显示列表 ▶"));
    Command28->setToolTip(QStringLiteral("显示工资单列表"));
    Command28->hide();
    top->addWidget(Command29);
    top->addWidget(Command28);
    Label1_0 = new QLabel(QStringLiteral("工资单："), this);
    Label1_0->setObjectName(QStringLiteral("Label1_0"));
    top->addWidget(Label1_0, 1);
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    middle->addWidget(TreeView1, 1);
    auto* gridSide = new QVBoxLayout;
    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    gridSide->addWidget(MSFlexGrid1, 1);
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    gridSide->addWidget(Text2);
    Text2->hide();
    Label1_1 = Make::Label(this, QStringLiteral("相关说明"), QStringLiteral("Label1_1"));
    gridSide->addWidget(Label1_1);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    gridSide->addWidget(Text1);
    middle->addLayout(gridSide, 3);
    layout->addLayout(middle, 1);

    // The button bar runs under the tree and the grid, with the tax progress beside its buttons.
    Frame1 = Make::Named(new QFrame(this), QStringLiteral("Frame1"));
    auto* bar = new QHBoxLayout(Frame1);
    bar->setContentsMargins(0, 0, 0, 0);
    // Buttons join the bar in the order of these calls, so moving a call moves the button.
    auto button = [&](const QString& caption, const QString& name) {
        auto* b = Make::Button(Frame1, name, caption);
        bar->addWidget(b);
        return b;
    };
    Command1 = button(QStringLiteral("所得税计算"), QStringLiteral("Command1"));
    Command10 = button(QStringLiteral("所得税保存"), QStringLiteral("Command10"));
    Command2 = button(QStringLiteral("打印工资条"), QStringLiteral("Command2"));
    Command3 = button(QStringLiteral("入卡信息及划账信息修改"), QStringLiteral("Command3"));
    Command4 = button(QStringLiteral("发放确认"), QStringLiteral("Command4"));
    Command6 = button(QStringLiteral("导出至Excel"), QStringLiteral("Command6"));
    bar->addSpacing(12);
    Label1_3 = Make::Label(Frame1, QStringLiteral("个人所得税计算进度"), QStringLiteral("Label1_3"));
    bar->addWidget(Label1_3);
    ProgressBar1 = Make::Named(new QProgressBar(Frame1), QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setMaximumWidth(200);
    bar->addWidget(ProgressBar1, 1);
    bar->addStretch();
    Command5 = button(QStringLiteral("退出"), QStringLiteral("Command5"));
    layout->addWidget(Frame1);
    // These stay off until a payslip is loaded. 退出 is left out so that the screen can still be
    // closed.
    for (QPushButton* b : {Command1, Command10, Command2, Command3, Command4, Command6})
        b->setEnabled(false);
    StatusBar1 = MakeStatusBar(this, {});
    layout->addWidget(StatusBar1);

    // The preview panel covers the screen while it is open.
    Picture1 = new QWidget(this);
    // The panel belongs to no layout of the screen, because it has to lie over the other widgets.
    // Form_Activate and preparePreview therefore set its geometry by hand.
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAutoFillBackground(true);  // nothing of the screen shows through
    auto* panel = new QVBoxLayout(Picture1);
    auto* strip = new QHBoxLayout;
    const char* captions[] = {"上一页", "下一页", "首页", "末页"};
    // The array index is what goPage receives: 0 previous, 1 next, 2 first, 3 last. Reordering the
    // captions means changing goPage as well.
    for (int i = 0; i < 4; ++i) {
        Command9[i] = new QPushButton(QString::fromUtf8(captions[i]), Picture1);
        Command9[i]->setObjectName(QStringLiteral("Command9_%1").arg(i));
    }
    Label2 = new QLabel(QStringLiteral("第1页共1页"), Picture1);
    Label2->setObjectName(QStringLiteral("Label2"));
    // Room for the longest page text, so that 打印 and 关闭 stay where they are from page to page.
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setFixedWidth(Label2->fontMetrics().horizontalAdvance(QStringLiteral("第8888页共8888页")) + 8);
    Command7 = new QPushButton(QStringLiteral("打印"), Picture1);
    Command7->setObjectName(QStringLiteral("Command7"));
    Command8 = new QPushButton(QStringLiteral("关闭"), Picture1);
    Command8->setObjectName(QStringLiteral("Command8"));
    // The page is shown whole in the window; 实际大小 shows it at its printed size, scrolled.
    Command11 = new QPushButton(QStringLiteral("实际大小"), Picture1);
    Command11->setObjectName(QStringLiteral("Command11"));
    // The order on screen differs from the index order: first, previous, page text, next, last.
    for (QWidget* w : std::initializer_list<QWidget*>{Command9[2], Command9[0], Label2, Command9[1], Command9[3], Command11, Command7, Command8})
        strip->addWidget(w);
    strip->addStretch();
    panel->addLayout(strip);
    // A resize changes the zoom only in fit mode; at actual size it just changes how much of the
    // page is visible.
    Picture2Area = new PreviewArea(Picture1, [this] {
        if (fitPreview_)
            zoomPreview();
    });
    Picture2Area->setObjectName(QStringLiteral("Picture2Area"));
    Picture2Area->setAlignment(Qt::AlignCenter);
    Picture2 = new PreviewPage(Picture2Area, this, &metrics_);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2Area->setWidget(Picture2);
    panel->addWidget(Picture2Area, 1);
    Picture1->hide();
    connect(Command11, &QPushButton::clicked, this, [this] {
        fitPreview_ = !fitPreview_;
        zoomPreview();
    });

    connect(Command29, &QPushButton::clicked, this, [this] { showTree(false); });
    connect(Command28, &QPushButton::clicked, this, [this] { showTree(true); });
    // activated comes from the clerk's choice and not from setCurrentIndex, so the reset in
    // Form_Load does not start chooseType.
    connect(Combo1, &QComboBox::activated, this, [this] { chooseType(); });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { choosePayslip(n); });
    SetClickKind(MSFlexGrid1, ClickKind::Edits);
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { openEditor(); });
    // Enter is what writes the typed text to the grid. Clicking another cell hides or refills the
    // editor and drops the text.
    connect(Text2, &QLineEdit::returnPressed, this, [this] { commitEditor(); });
    connect(Command1, &QPushButton::clicked, this, [this] { computeTax(); });
    connect(Command10, &QPushButton::clicked, this, [this] { saveTax(); });
    connect(Command2, &QPushButton::clicked, this, [this] { preparePreview(); });
    connect(Command3, &QPushButton::clicked, this, [this] { saveCards(); });
    connect(Command4, &QPushButton::clicked, this, [this] { confirm(); });
    connect(Command6, &QPushButton::clicked, this, [this] { exportGrid(); });
    connect(Command5, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    for (int i = 0; i < 4; ++i)
        connect(Command9[i], &QPushButton::clicked, this, [this, i] { goPage(i); });
    connect(Command7, &QPushButton::clicked, this, [this] { printPages(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Picture1->hide(); });
}

frm工资发放::~frm工资发放() = default;

void frm工资发放::Form_Activate()
{
    if (!loaded_) {
        // Set before loading, so an activation that arrives while Form_Load is showing a message
        // does not load a second time, and a failed load is not repeated.
        loaded_ = true;
        Form_Load();
    }
    // The toggles follow the tree, which stays as the clerk left it.
    showTree(!TreeView1->isHidden());
    Picture1->setGeometry(rect());
}

// The two toggle buttons are shown in opposition, so the clerk sees just the one that can act.
void frm工资发放::showTree(bool shown)
{
    TreeView1->setVisible(shown);
    Command29->setVisible(shown);
    Command28->setVisible(!shown);
}

// Leaves a heading row and no employees. openEditor refuses a grid with a single row, so the empty
// grid cannot be edited.
void frm工资发放::resetGrid()
{
    FlexGrid& g = *MSFlexGrid1;
    g.setRows(1);
    g.setCols(5);
    const QString heads[] = {QStringLiteral("序"), QStringLiteral("部门"), QStringLiteral("岗位"), QStringLiteral("员工编号"),
                             QStringLiteral("姓名")};
    const int widths[] = {300, 2500, 2500, 1000, 1000};
    for (int c = 0; c < 5; ++c) {
        g.setTextMatrix(0, c, heads[c]);
        g.setColWidth(c, widths[c]);
    }
}

// Ten rows give a range of 0 to 9; none or one gives 0 to 1.
void frm工资发放::startTaxProgress()
{
    // A range of at least one step: an empty range would show the bar as busy.
    ProgressBar1->setRange(0, std::max(1, int(IssueRows.size()) - 1));
    ProgressBar1->setValue(0);
}

// Called only after the work has succeeded. On an error the callers return first and the bar stays
// at its start.
void frm工资发放::endTaxProgress()
{
    ProgressBar1->setValue(ProgressBar1->maximum());
}

// Empty when no type is selected.
QString frm工资发放::typeCode() const
{
    return Combo1->currentData().toString();
}

// Drops the leading "G" that chooseType puts before the number: "G12" gives "12". With no current
// node the result is empty.
QString frm工资发放::slipNo() const
{
    const QTreeWidgetItem* n = TreeView1->currentItem();
    return n ? NodeKey(n).mid(1) : QString();
}

ClerkUser frm工资发放::clerk() const
{
    return CurrentClerkUser();
}

// Fills the type list with what this clerk may handle on the server's date. With no such type, the
// message is shown and the list stays empty.
void frm工资发放::Form_Load()
{
    resetGrid();
    try {
        const auto types = PayslipTypesOfClerk(MainConnection(), ClerkMatch::PostAndStaff, clerk(), GetServerDate().date());
        if (types.empty()) {
            Dialogs::Message(QStringLiteral("你无权处理工资发放"));
            return;
        }
        Combo1->clear();
        for (const PayslipTypeRef& t : types)
            Combo1->addItem(t.code + u' ' + t.name, t.code);
        // A combo box selects its first entry by itself when it is filled. Clearing that makes the
        // clerk choose, which is what loads the payslips.
        Combo1->setCurrentIndex(-1);
    } catch (const std::exception& e) {
        Problem(e);
    }
}

// Drops whatever belongs to the previous payslip and then lists those of the chosen type. confirm
// also calls it to refresh the tree after a payout.
void frm工资发放::chooseType()
{
    resetGrid();
    Text1->clear();
    Text2->hide();
    Label1_0->setText(QStringLiteral("工资单："));
    // A computed tax belongs to one payslip, so it must not survive a change of type and be saved
    // under another.
    unsavedTax_.reset();
    for (QPushButton* b : {Command1, Command2, Command3, Command4, Command6, Command10})
        b->setEnabled(false);
    TreeView1->clear();
    if (Combo1->currentIndex() < 0)
        return;
    try {
        HourglassCursor wait;
        for (const IssuePayslip& p : IssuePayslipsOfType(MainConnection(), typeCode())) {
            auto* node = new QTreeWidgetItem(QStringList{p.text()});
            // slipNo removes exactly one character, so this prefix must stay one character long.
            SetNodeKey(node, QStringLiteral("G") + p.number);
            // The tag is the tax date, empty when there is none. choosePayslip reads it to decide
            // whether the tax may be computed, and saveTax updates it.
            SetNodeTag(node, p.taxDate.isNull() ? QString() : p.taxDate.date().toString(QStringLiteral("yyyy-MM-dd")));
            // The month is kept for exportGrid, which reads this same role for its title.
            node->setData(0, Qt::UserRole + 2, p.month);
            TreeView1->addTopLevelItem(node);
        }
    } catch (const std::exception& e) {
        Problem(e);
    }
}

// Loads the clicked payslip into IssueRows and shows it. The number comes from slipNo, so the
// clicked node has to be the tree's current item.
void frm工资发放::choosePayslip(QTreeWidgetItem* node)
{
    if (!node)
        return;
    Text2->hide();
    unsavedTax_.reset();
    // The tax buttons go off before loading, so a failed load cannot leave them on for the
    // previous payslip.
    Command1->setEnabled(false);
    Command10->setEnabled(false);
    try {
        HourglassCursor wait;
        Database& db = MainConnection();
        Text1->setText(PayslipNotes(db, slipNo()));
        IssueRows = LoadStoredPayslip(db, slipNo()).rows;
    } catch (const std::exception& e) {
        Problem(e);
        return;
    }
    工资单列表();
    // Only a payslip without a tax date may be computed.
    Command1->setEnabled(NodeTag(node).isEmpty());
    for (QPushButton* b : {Command3, Command4, Command6})
        b->setEnabled(true);
    Label1_0->setText(QStringLiteral("工资单：") + node->text(0));
}

// Rebuilds the whole grid from IssueRows: a heading, the employee rows with a further heading
// wherever the pay structure changes, and a total row at the end. The other methods rely on two
// marks set here: column 0 holds a number only in employee rows, and the total is the last row.
void frm工资发放::工资单列表()
{
    FlexGrid& g = *MSFlexGrid1;
    g.setRows(1);
    g.setCols(kPayslipLeadColumns);
    const QStringList& heads = PayslipLeadHeads();
    for (int c = 0; c < kPayslipLeadColumns; ++c)
        g.setTextMatrix(0, c, heads[c]);
    // The row with the most shown items sets the number of item columns. Rows showing 3 and 5
    // items give five columns, and the first leaves two of them blank.
    int items = 0;
    for (const PayslipRow& l : IssueRows) {
        int n = 0;
        for (const PayslipItem& i : l.items)
            n += i.显示项 ? 1 : 0;
        items = std::max(items, n);
    }
    const int C = kPayslipLeadColumns + items + kPayslipTrailColumns;
    g.setCols(C);
    const int widths[kPayslipLeadColumns] = {300, 2500, 2500, 1000, 1000};
    for (int c = 0; c < kPayslipLeadColumns; ++c)
        g.setColWidth(c, widths[c]);
    SetPayslipTrailColumns(g, items);
    const auto trail = PayslipTrailFields();
    const int firstTrail = kPayslipLeadColumns + items;
    // Item names come from the row that opens a structure, because other structures may have
    // different items in the same columns.
    auto header = [&](int row, const PayslipRow& l) {
        int k = 0;
        for (const PayslipItem& i : l.items)
            if (i.显示项)
                g.setTextMatrix(row, kPayslipLeadColumns + k++, i.项目名称());
        for (size_t t = 0; t < trail.size(); ++t)
            g.setTextMatrix(row, firstTrail + int(t), trail[t]->Head());
        g.setRowHeightTwips(row, 650);
        for (int c = 1; c < C - 1; ++c)
            g.setCellBackColorAt(row, c, kVbButtonFace);
    };
    QString structure;
    bool firstHeaderUsed = false;
    for (size_t i = 0; i < IssueRows.size(); ++i) {
        const PayslipRow& l = IssueRows[i];
        if (i == 0 ? !l.工资结构.isEmpty() || !firstHeaderUsed : l.工资结构 != structure) {
            int row = 0;
            // The first heading uses the existing row 0; later ones are added as new rows.
            if (firstHeaderUsed) {
                row = g.Rows();
                g.setRows(row + 1);
                // Starts at 1 so that column 0 stays blank. openEditor, commitEditor and saveCards
                // recognise an inserted heading by that blank.
                for (int c = 1; c < kPayslipLeadColumns; ++c)
                    g.setTextMatrix(row, c, heads[c]);
            }
            firstHeaderUsed = true;
            header(row, l);
            structure = l.工资结构;
        }
        const int row = g.Rows();
        g.setRows(row + 1);
        // Inserted headings shift the grid rows away from the line indices, so each employee row
        // carries its index into IssueRows for saveCards.
        g.setRowData(row, qint64(i));
        const QString cells[kPayslipLeadColumns] = {QString::number(i + 1), l.DeptText(), l.PostText(), l.员工编号, l.姓名};
        for (int c = 0; c < kPayslipLeadColumns; ++c)
            g.setTextMatrix(row, c, cells[c]);
        int k = 0;
        for (const PayslipItem& it : l.items)
            if (it.显示项)
                g.setTextMatrix(row, kPayslipLeadColumns + k++, FixedText(it.金额, it.decimals()));
        // The stored card data as the clerk corrects it.
        for (size_t t = 0; t < trail.size(); ++t)
            g.setTextMatrix(row, firstTrail + int(t), trail[t]->StoredText(l));
    }
    // Without employees there is no total row and nothing to print.
    if (IssueRows.empty()) {
        Command2->setEnabled(false);
        return;
    }
    const int total = g.Rows();
    g.setRows(total + 1);
    // The label goes in the column just left of the gross amount.
    g.setTextMatrix(total, PayslipLineCol(items, PayslipLineColumn::Gross) - 1, QStringLiteral("合计："));
    // The amounts are added as stored and formatted to two decimals only at the end.
    double gross = 0, net = 0;
    for (const PayslipRow& l : IssueRows) {
        gross += l.应发金额;
        net += l.实发金额;
    }
    g.setTextMatrix(total, PayslipLineCol(items, PayslipLineColumn::Gross), FixedText(gross, 2));
    g.setTextMatrix(total, PayslipLineCol(items, PayslipLineColumn::Net), FixedText(net, 2));
    for (int c = 0; c < C - 1; ++c)
        g.setCellBackColorAt(total, c, 0x80C0FF);
    Command2->setEnabled(true);
}

void frm工资发放::openEditor()
{
    // Hidden first, so a click on a cell that cannot be edited closes the editor.
    Text2->hide();
    const FlexGrid& g = *MSFlexGrid1;
    const int r = g.Row(), c = g.Col();
    // Only employee rows (a number in column 0) and the payment columns the clerk corrects.
    const PayslipLineField* f = PayslipTrailFieldAt(ItemCols(g), c);
    if (g.Rows() <= 1 || r < 1 || g.TextMatrix(r, 0).isEmpty() || !f || !f->editable)
        return;
    // Blank cells were refused above; this also refuses other text that is not a whole number.
    bool number = false;
    g.TextMatrix(r, 0).toInt(&number);
    if (!number)
        return;
    // commitEditor writes to this remembered cell and not to the grid's current one.
    editRow_ = r;
    editCol_ = c;
    Text2->setText(g.TextMatrix(r, c));
    Text2->show();
    Text2->setFocus();
}

void frm工资发放::commitEditor()
{
    FlexGrid& g = *MSFlexGrid1;
    const int r = editRow_;
    // The grid may have been rebuilt with fewer rows since the editor was opened.
    if (r < 1 || r >= g.Rows())
        return;
    const int c = editCol_;
    const PayslipLineField* edited = PayslipTrailFieldAt(ItemCols(g), c);
    if (!edited || !edited->editable)
        return;
    const CardCells cells = CardCellsOf(g, r);
    const double net = CellNumber(g.TextMatrix(r, PayCol(g, PayslipLineColumn::Net)));
    if (edited->format == PayslipCellFormat::Amount) {
        const QString t = Text2->text().trimmed();
        // An empty amount passes this check. Other text that is not a number is refused, with the
        // editor left open for correction.
        if (!t.isEmpty() && !ParseTypedNumber(t)) {
            Dialogs::Message(QStringLiteral("只能输入数字和小数点"));
            return;
        }
    }
    // The first call goes without consent. If it wants a question answered, the same input is sent
    // again with the last argument true; a No leaves the grid unchanged.
    CardCommit result = CommitCardCell(*edited, Text2->text(), net, cells);
    if (result.outcome == CardCommit::Outcome::AskFirst) {
        if (!Dialogs::Ask(result.message))
            return;
        result = CommitCardCell(*edited, Text2->text(), net, cells, true);
    }
    // Tested after the question, since the second call can be refused too.
    if (result.outcome == CardCommit::Outcome::Refused) {
        Dialogs::Message(result.message);
        return;
    }
    // The result holds the full set of editable cells, so all of them are written back and not
    // just the one typed in.
    for (const PayslipLineField* f : PayslipEditableFields())
        g.setTextMatrix(r, PayslipLineCol(ItemCols(g), *f), result.cells[*f]);
    // On to the same column of the next employee row.
    int next = r + 1;
    // Skips inserted headings and stops before the total. With an employee in row 4, a heading in
    // 5 and an employee in 6, next moves from 5 to 6.
    while (next < g.Rows() - 1 && g.TextMatrix(next, 0).isEmpty())
        ++next;
    if (next >= g.Rows() - 1) {
        Text2->hide();
        return;
    }
    // openEditor reads the grid's current cell, so row and column must be set before it is called.
    g.setRow(next);
    g.setCol(c);
    openEditor();
}

// Computes the tax and keeps it in unsavedTax_; writing it is left to saveTax. The grid is then
// redrawn from IssueRows.
void frm工资发放::computeTax()
{
    startTaxProgress();
    try {
        HourglassCursor wait;
        unsavedTax_ = ComputePayoutTax(MainConnection(), slipNo(), IssueRows);
    } catch (const std::exception& e) {
        Problem(e);
        return;
    }
    endTaxProgress();
    工资单列表();
    // Nothing negative is paid: the clerk sees what these employees still owe before saving.
    if (!unsavedTax_->negativeNets.isEmpty())
        Dialogs::Message(QStringLiteral("请核对以下员工的实发金额：\n") + unsavedTax_->negativeNets.join(u'\n'), MsgButtons::Ok,
                         MsgIcon::Exclamation);
    // Tax withheld above the month's tax is not paid back by the payout: the clerk sees what is due.
    if (!unsavedTax_->refunds.isEmpty())
        Dialogs::Message(QStringLiteral("以下员工本月多扣了个人所得税，本次计税为0：\n") + unsavedTax_->refunds.join(u'\n'),
                         MsgButtons::Ok, MsgIcon::Exclamation);
    // Yes saves at once. No leaves the run in memory and turns on 所得税保存, so that it can be saved
    // later.
    if (Dialogs::Ask(QStringLiteral("所得税计算完成，是否要保存？")))
        saveTax();
    else
        Command10->setEnabled(true);
}

void frm工资发放::saveTax()
{
    // Without a computed run there is nothing to write.
    if (!unsavedTax_)
        return;
    // Earlier months' pay taxed in this month is said before anything is written; No keeps the run unsaved.
    if (const QString earlier = EarlierIncomeQuestion(*unsavedTax_); !earlier.isEmpty() && !Dialogs::Ask(earlier)) {
        Command10->setEnabled(true);
        return;
    }
    startTaxProgress();
    // Declared outside the try block because the tree node is stamped with the same server time
    // after saving.
    QDateTime now;
    try {
        HourglassCursor wait;
        now = GetServerDate();
        SavePayoutTax(MainConnection(), *unsavedTax_, typeCode(), clerk(), now);
    } catch (const std::exception& e) {
        Problem(e);
        return;
    }
    endTaxProgress();
    ShowStatusNote(this, QStringLiteral("个人所得税已保存"));
    // Cleared only after the save succeeded, so a failed save can be tried again with the same
    // run.
    unsavedTax_.reset();
    Command1->setEnabled(false);
    Command10->setEnabled(false);
    // Gives the node the tag it would get on a reload, so clicking the payslip again keeps 所得税计算
    // disabled.
    if (QTreeWidgetItem* n = TreeView1->currentItem())
        SetNodeTag(n, now.date().toString(QStringLiteral("yyyy-MM-dd")));
}

// Saves the payment cells of the employee rows. The payslip is saved whatever the answer; the
// answer only sets toRoster.
void frm工资发放::saveCards()
{
    const bool toRoster = Dialogs::Ask(QStringLiteral("是否要保存入卡信息及划账信息，比便今后不再输入这些信息了？"));
    const FlexGrid& g = *MSFlexGrid1;
    std::vector<CardSave> rows;
    std::vector<size_t> lineOf;  // each saved row's loaded line
    // Row 0 is a heading and the last row is the total, so both stay outside the loop.
    for (int r = 1; r < g.Rows() - 1; ++r) {
        bool number = false;
        g.TextMatrix(r, 0).toInt(&number);
        if (!number)
            continue;
        lineOf.push_back(size_t(g.RowData(r)));
        const PayslipRow& l = IssueRows[lineOf.back()];
        // Added in step with lineOf, so the same index finds the saved cells and their loaded line
        // afterwards.
        rows.push_back({l.明细ID, l.对应ID, l.员工编号, l.姓名, CellNumber(g.TextMatrix(r, PayCol(g, PayslipLineColumn::Net))),
                        CardCellsOf(g, r)});
    }
    try {
        HourglassCursor wait;
        SaveCardData(MainConnection(), slipNo(), rows, toRoster, typeCode(), clerk(), GetServerDate().date());
    } catch (const std::exception& e) {
        Problem(e);
        return;
    }
    ShowStatusNote(this, toRoster ? QStringLiteral("入卡信息及划账信息已保存，今后的工资单沿用这些信息")
                                  : QStringLiteral("入卡信息及划账信息已保存"));
    // The loaded lines follow what was saved, so a later tax run keeps the card data.
    for (size_t i = 0; i < rows.size(); ++i)
        SetCardCells(IssueRows[lineOf[i]], rows[i].cells);
}

// Asks about unsettled tax only when there is some, then asks for the final confirmation. A No to
// either leaves the payslip as it was.
void frm工资发放::confirm()
{
    // Confirming without the tax stays allowed, but not unnoticed: the next settlement would gather it.
    try {
        if (PayoutTaxUnsettled(MainConnection(), slipNo()) && !Dialogs::Ask(UnsettledTaxQuestion(slipNo())))
            return;
    } catch (const std::exception& e) {
        Problem(e);
        return;
    }
    if (!Dialogs::Ask(QStringLiteral("请确认本工资单的个人所得税已经计算完成和入卡金额核对完成，并保存成功。\n"
                                     "(一旦发放确认后，就不能修改任何数据了)")))
        return;
    try {
        HourglassCursor wait;
        ConfirmPayout(MainConnection(), slipNo(), typeCode(), clerk(), GetServerDate());
    } catch (const std::exception& e) {
        Problem(e);
        return;
    }
    // Built before chooseType, which clears the tree; after that slipNo would be empty.
    const QString done = QStringLiteral("工资单%1已发放确认，已提交财务").arg(slipNo());
    chooseType();
    ShowStatusNote(this, done);
}

void frm工资发放::preparePreview()
{
    Printer& printer = Printer::Current();
    frm纸张方向设置 dialog(Command2, printer, this);
    // The button's tag carries the dialog's answer. It is reset first so that a "1" from an
    // earlier run cannot count, and any other value ends the preparation.
    SetTag(Command2, QStringLiteral("0"));
    dialog.exec();
    if (Tag(Command2) != QStringLiteral("1"))
        return;
    try {
        // The scale mode comes before the measurements, so that cell and page sizes are all in
        // twips.
        printer.setScaleMode(Printer::vbTwips);
        // A cell is as wide as this sample amount of eight digits and two decimals.
        metrics_.cellWidth = printer.TextWidth(QStringLiteral("00000000.00"));
        metrics_.lineHeight = printer.TextHeight(QStringLiteral("的"));
        metrics_.pageWidth = printer.ScaleWidth();
        metrics_.pageHeight = printer.ScaleHeight();
        metrics_.columns = ColumnsPerTier(metrics_.pageWidth, metrics_.cellWidth);
    } catch (const std::exception& e) {
        Problem(e);
        return;
    }
    // Employees may need different numbers of tiers, so each line is counted for the page breaks.
    std::vector<int> tiers;
    for (const PayslipRow& l : IssueRows)
        tiers.push_back(TierCount(int(StripCellsOf(l).size()), metrics_.columns));
    pages_ = PaginateStrips(tiers, metrics_.tierHeight(), metrics_.pageHeight);
    page_ = 0;
    // With a single page the paging buttons are off and the page text is left blank.
    const bool several = pages_.size() > 1;
    for (QPushButton* b : Command9)
        b->setEnabled(several);
    Label2->setText(several ? QStringLiteral("第1页共%1页").arg(pages_.size()) : QString());
    // The preview page gets 600 twips more width and 300 more height than the printed one, 40 and
    // 20 pixels. A printed width of 11400 gives (11400 + 600) / 15 = 800 pixels.
    pagePixels_ = QSize(static_cast<int>((metrics_.pageWidth + 600) / kPreviewTwipsPerPixel),
                        static_cast<int>((metrics_.pageHeight + 300) / kPreviewTwipsPerPixel));
    fitPreview_ = true;
    Picture1->setGeometry(rect());
    Picture1->show();
    Picture1->raise();
    // Lays out the panel at once. Otherwise zoomPreview would measure the area before it had its
    // new size.
    Picture1->layout()->activate();
    zoomPreview();
}

void frm工资发放::zoomPreview()
{
    // The button names the mode it switches to, not the current one.
    Command11->setText(fitPreview_ ? QStringLiteral("实际大小") : QStringLiteral("适合窗口"));
    // No page has been measured yet, so there is nothing to size.
    if (pagePixels_.isEmpty())
        return;
    double zoom = 1;
    if (fitPreview_) {
        // This is the room without scroll bars, so bars left from the actual size do not make the
        // fitted page smaller.
        const QSize room = Picture2Area->maximumViewportSize();
        // The tighter side decides, and the page is not enlarged beyond 100%. A page of 800 by
        // 1100 in a room of 1000 by 550 gives the least of 1, 1.25 and 0.5, so 0.5.
        zoom = std::min({1.0, double(room.width()) / pagePixels_.width(), double(room.height()) / pagePixels_.height()});
    }
    // The constructor creates Picture2 as a PreviewPage, which is what makes this cast valid.
    static_cast<PreviewPage*>(Picture2)->showAt(pagePixels_, zoom);
}

// Moves by the button index set in the constructor. At the first or last page, previous or next
// leaves the page where it is.
void frm工资发放::goPage(int index)
{
    const int last = int(pages_.size()) - 1;
    if (index == 0 && page_ > 0)
        --page_;
    else if (index == 1 && page_ < last)
        ++page_;
    else if (index == 2)
        page_ = 0;
    else if (index == 3)
        page_ = last;
    Label2->setText(QStringLiteral("第%1页共%2页").arg(page_ + 1).arg(last + 1));
    Picture2->update();
}

void frm工资发放::printPages()
{
    const int count = int(pages_.size());
    const auto range = Dialogs::Input(QStringLiteral("打印页码范围（如 1-%1）").arg(count), Dialogs::AppTitle(),
                                      QStringLiteral("1-%1").arg(count));
    if (!range)
        return;
    // "2-5" prints pages 2 to 5 and "3" prints page 3 alone. Text that is no number reads as 0,
    // which the lower bound raises to 1.
    const QStringList parts = range->split(u'-');
    const int from = std::max(1, parts.value(0).trimmed().toInt());
    // An end past the last page is cut back: "5-99" of 8 pages prints 5 to 8. An end before the
    // start prints nothing.
    const int to = std::min(count, parts.size() > 1 ? parts.value(1).trimmed().toInt() : from);
    if (from > to)
        return;
    try {
        Printer& printer = Printer::Current();
        PrinterSurface surface(printer);
        printer.setDrawWidth(5);
        for (int p = from; p <= to; ++p) {
            // The preview moves along with the printing and is left at the last page printed.
            page_ = p - 1;
            Label2->setText(QStringLiteral("第%1页共%2页").arg(p).arg(count));
            Picture2->update();
            打印工资单(surface, metrics_, IssueRows, pages_[size_t(page_)], 0);
            // A new page is started only between pages; EndDoc finishes the last one, so no blank
            // sheet follows.
            if (p < to)
                printer.NewPage();
        }
        printer.EndDoc();
    } catch (const std::exception& e) {
        Problem(e);
    }
}

void frm工资发放::exportGrid()
{
    // The title and name come from the current payslip node, so without one there is nothing to
    // export.
    const QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node)
        return;
    // show() returns at once, so the dialog must outlive this method. It is therefore on the heap
    // and deletes itself when closed.
    auto* dialog = new frmToExcel(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->Config(*MSFlexGrid1, node->data(0, Qt::UserRole + 2).toString() + QStringLiteral("工资单"), node->text(0));
    dialog->show();
}
