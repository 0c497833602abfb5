// The attendance period and the late and early limits.
#include "attendance/screens/SettingsScreens.h"

#include "attendance/screens/settings_ui.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/GridHelpers.h"
#include "shell/screens/WidgetFactory.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace SettingsUi;

namespace {

// A whole number as typed (a sign allowed); nullopt for anything else.
std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    // Surrounding blanks are dropped first. An empty text, "3.5" and a number beyond the range of
    // int such as 3000000000 all leave ok false, while " -5 " gives -5.
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

// ---------------------------------------------------------------- frm考勤期设置

frm考勤期设置::frm考勤期设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm考勤期设置"));
    setWindowTitle(QStringLiteral("考勤期设置"));
    auto* frame = new QGroupBox(this);
    Text1 = Make::Edit(frame, "Text1");
    Text2 = Make::Edit(frame, "Text2");
    auto* form = new QFormLayout(frame);
    form->addRow(QStringLiteral("起始日期"), Text1);
    form->addRow(QStringLiteral("截止日期"), Text2);
    auto* ok = Make::Button(this, "Command1", QStringLiteral("确定"));
    auto* close = Make::Button(this, "Command2", QStringLiteral("关闭"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto* main = new QVBoxLayout(this);
    main->addWidget(frame);
    main->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    Guarded([this] {
        // Keeps what was stored when the screen opened, because Command1_Click hands it to
        // SavePeriodDays together with the new days. If loading throws, the two boxes are not
        // filled.
        shown_ = LoadPeriodDays(MainConnection());
        // With nothing stored the boxes show the default PeriodDays, yet shown_ itself stays
        // empty, so the save can still tell "no record" from a record with the same numbers.
        const auto days = shown_.value_or(PeriodDays{});
        Text1->setText(QString::number(days.first));
        Text2->setText(QString::number(days.last));
    });
}

void frm考勤期设置::Command1_Click()
{
    // Returns the number, or nullopt after one message with the focus put back in the box at
    // fault. Callers test whether a value is present, not the value itself, so a typed 0 passes.
    const auto check = [](QLineEdit* box, const QString& emptyMessage) -> std::optional<int> {
        if (box->text().trimmed().isEmpty()) {
            InformExe(emptyMessage);
            box->setFocus();
            return std::nullopt;
        }
        const auto n = wholeNumber(box->text());
        if (!n) {
            InformExe(QStringLiteral("请输入整数！"));
            box->setFocus();
        }
        return n;
    };
    // Both boxes are read before anything is written, and the first failure ends the click, so the
    // user sees one message at a time and no half-entered period reaches the database.
    const auto first = check(Text1, QStringLiteral("请输入起始日期！"));
    if (!first)
        return;
    const auto last = check(Text2, QStringLiteral("请输入截止日期！"));
    if (!last)
        return;
    Guarded([&] {
        SavePeriodDays(MainConnection(), shown_, {*first, *last});
        // Runs only when the save did not throw. A second click on the open screen then starts
        // from the days just stored, not from those loaded at opening.
        shown_ = PeriodDays{*first, *last};
        InformExe(QStringLiteral("设置完成！"));
    });
}

// ---------------------------------------------------------------- frm迟到早退期限设置

frm迟到早退期限设置::frm迟到早退期限设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm迟到早退期限设置"));
    setWindowTitle(QStringLiteral("时限设置"));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->addItems({QStringLiteral("迟到"), QStringLiteral("早退")});
    // No name is chosen until a row fills it; Command2_Click refuses to save while the index is
    // below 0.
    Combo1->setCurrentIndex(-1);
    Text1 = Make::Edit(this, "Text1");
    // The fourth column has no caption and is hidden; it carries the record's id as text.
    MSFlexGrid1 = Grid(this, "MSFlexGrid1", {QStringLiteral("序"), QStringLiteral("名称"), QStringLiteral("时限"), QString()}, true);
    Command1 = Make::Button(this, "Command1", QStringLiteral("新增"));
    auto* save = Make::Button(this, "Command2", QStringLiteral("保存"));
    auto* close = Make::Button(this, "Command3", QStringLiteral("关闭"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("名称"), Combo1);
    auto* limitRow = new QHBoxLayout;
    limitRow->addWidget(Text1);
    limitRow->addWidget(Make::Label(this, QStringLiteral("分钟")));
    form->addRow(QStringLiteral("时限"), limitRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {Command1, save, close})
        buttons->addWidget(b);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);
    main->addWidget(MSFlexGrid1, 1);
    resize(420, 360);
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(save, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    // Opens on the last record. Setting the row is followed by a direct call to the click handler,
    // which copies that row into the boxes.
    Guarded([this] {
        fillList();
        if (MSFlexGrid1->Rows() > 1) {
            MSFlexGrid1->setRow(MSFlexGrid1->Rows() - 1);
            MSFlexGrid1_Click();
        }
    });
}

bool frm迟到早退期限设置::adding() const
{
    // The button's caption is the only record of the mode, so this text must stay identical to the
    // one Command1_Click sets.
    return Command1->text() == QStringLiteral("取消新增");
}

void frm迟到早退期限设置::fillList()
{
    ClearGrid(MSFlexGrid1);
    // The id goes into the row data as well as the hidden column; the handlers read it from the
    // row data.
    for (const LateEarlyLimit& l : LoadLateEarlyLimits(MainConnection()))
        MSFlexGrid1->setRowData(AppendRow(MSFlexGrid1, {l.name, QString::number(l.minutes), QString::number(l.id)}), l.id);
    GrowGridColumns(MSFlexGrid1, this, 0, 2, 90);
}

void frm迟到早退期限设置::MSFlexGrid1_Click()
{
    // Row 0 is the header, and row data 0 means the row stands for no record; both leave the boxes
    // as they are.
    const int row = MSFlexGrid1->Row();
    if (row < 1 || row >= MSFlexGrid1->Rows() || MSFlexGrid1->RowData(row) == 0)
        return;
    // A stored name that is not one of the two choices gives -1, which leaves the box empty and
    // makes the user pick before saving.
    Combo1->setCurrentIndex(Combo1->findText(MSFlexGrid1->TextMatrix(row, 1)));
    Text1->setText(MSFlexGrid1->TextMatrix(row, 2));
}

void frm迟到早退期限设置::Command1_Click()
{
    // The boxes are emptied in both directions; on cancelling they are filled again below if the
    // list has a row.
    Combo1->setCurrentIndex(-1);
    Text1->clear();
    if (!adding()) {
        Command1->setText(QStringLiteral("取消新增"));
        return;
    }
    Command1->setText(QStringLiteral("新增"));
    // Cancelling goes to the last row, not to the one that was current before adding began.
    if (MSFlexGrid1->Rows() > 1) {
        MSFlexGrid1->setRow(MSFlexGrid1->Rows() - 1);
        MSFlexGrid1_Click();
    }
}

void frm迟到早退期限设置::Command2_Click()
{
    if (Combo1->currentIndex() < 0) {
        InformExe(QStringLiteral("请选择名称！"));
        return Combo1->setFocus();
    }
    const QString text = Text1->text().trimmed();
    if (text.isEmpty()) {
        InformExe(QStringLiteral("请输入时限！"));
        return Text1->setFocus();
    }
    const auto minutes = wholeNumber(text);
    if (!minutes) {
        InformExe(QStringLiteral("请输入整数！"));
        return Text1->setFocus();
    }
    Guarded([&] {
        // Id 0 marks a new record. It stays 0 while adding and is replaced by the row's id when an
        // existing limit is edited.
        LateEarlyLimit limit{0, Combo1->currentText(), *minutes};
        LateEarlyLimit shown;
        int row = MSFlexGrid1->Row();
        if (!adding()) {
            if (row < 1 || row >= MSFlexGrid1->Rows() || MSFlexGrid1->RowData(row) == 0)
                return;
            // Rebuilt from the grid, not from the boxes, so SaveLateEarlyLimit receives the values
            // as last displayed beside the new ones. The minutes text was written from an int, so
            // it converts back unchanged.
            shown = {MSFlexGrid1->RowData(row), MSFlexGrid1->TextMatrix(row, 1), MSFlexGrid1->TextMatrix(row, 2).toInt()};
            limit.id = shown.id;
        }
        const qint64 id = SaveLateEarlyLimit(MainConnection(), shown, limit);
        // Tests the id as it was before the call: a new limit gets its own row under the returned
        // id, an edited one is rewritten in place and keeps its number and id.
        if (limit.id == 0) {
            row = AppendRow(MSFlexGrid1, {limit.name, QString::number(limit.minutes), QString::number(id)});
            MSFlexGrid1->setRowData(row, id);
            MSFlexGrid1->setRow(row);
        } else {
            MSFlexGrid1->setTextMatrix(row, 1, limit.name);
            MSFlexGrid1->setTextMatrix(row, 2, QString::number(limit.minutes));
        }
        GrowGridColumns(MSFlexGrid1, this, 0, 2, 90);
    });
}
