/*
 * Fills the approval trail grid and the department tree, and works out the formulas of payslip
 * sheet cells. A formula names items in square brackets; CellFormulaExpansion finds their columns
 * through the item list of the row's header, puts numbers in their place and hands the finished
 * arithmetic to ScriptProgram. 输入计算 and 输入解析 follow the definitions behind the columns, while 解析
 * follows formulas held as text in the cells. Nested results go in already formatted, so their
 * rounding carries into the outer result.
 */
#include "payslips/screens/PayslipSheetAids.h"

#include "organisation/DepartmentTree.h"
#include "payslips/screens/PayslipSheetLayout.h"
#include "formulas/ScriptEvaluator.h"
#include "platform/AppError.h"
#include "platform/DisplayFormat.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "shell/screens/TreeHelpers.h"

#include <QRegularExpression>
#include <QSet>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

void FormatPayslipTrailGrid(FlexGrid& grid)
{
    grid.setRows(1);
    grid.setFormatString(QStringLiteral("<序|<") + QStringLiteral("审批人").leftJustified(59) + QStringLiteral("|<") +
                         QStringLiteral("日期").leftJustified(19) + QStringLiteral("|<") +
                         QStringLiteral("审批意见").leftJustified(33) + QStringLiteral("|审批结果|"));
    grid.setFixedRows(1);
    grid.setFixedCols(1);
    // The bar that ends the format string opens a sixth column, index 5, hidden by zero width.
    grid.setColWidth(5, 0);
}

// Estimates the lines an opinion needs: typed breaks count first, then a line wider than the
// column adds its width divided by the column's, rounded up. In a 1000 twip column a line of 2500
// twips counts 1 + 3 = 4.
int OpinionLineCount(const QString& opinion, int columnTwips, const QFontMetrics& metrics)
{
    // \r\n stands first so that a Windows line end counts as one break, not two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = opinion.split(breaks);
    int count = static_cast<int>(lines.size());
    if (columnTwips <= 0)
        return count;
    for (const QString& line : lines) {
        const long width = std::lround(metrics.horizontalAdvance(line) * static_cast<double>(kTwipsPerPixel) + 90);
        if (width > columnTwips)
            count += static_cast<int>((width + columnTwips - 1) / columnTwips);
    }
    return count;
}

void FillPayslipTrailGrid(FlexGrid& grid, const std::vector<TrailRow>& trail)
{
    // Cutting back to the header drops the former rows; undecided rows leave columns 2 to 4
    // unwritten and could otherwise keep old texts.
    grid.setRows(1);
    grid.setRows(static_cast<int>(trail.size()) + 1);
    const QFontMetrics metrics = grid.fontMetrics();
    const int charHeight = metrics.height() * kTwipsPerPixel;
    for (size_t i = 0; i < trail.size(); ++i) {
        const TrailRow& t = trail[i];
        const int r = static_cast<int>(i) + 1;
        grid.setTextMatrix(r, 0, QString::number(r));
        grid.setTextMatrix(r, 1, t.approverText);
        if (!t.decidedOn.isValid())
            continue;
        grid.setTextMatrix(r, 2, t.decidedOn.toString(QStringLiteral("yyyy-MM-dd")));
        grid.setTextMatrix(r, 3, t.opinion);
        grid.setTextMatrix(r, 4, t.agreed ? QStringLiteral("同意") : QStringLiteral("不同意"));
        const int lines = OpinionLineCount(t.opinion, grid.ColWidth(3), metrics);
        if (lines > 1)
            grid.setRowHeightTwips(r, static_cast<int>(std::lround((lines + 0.5) * charHeight)));
    }
}

QString 获取工资结构编号(const std::vector<PayStructure>& structures, const QString& name)
{
    for (const PayStructure& s : structures)
        if (s.name == name)
            return s.code;
    return {};
}

// Collects the keys of the whole tree first, then adds only departments whose key is not among
// them; nodes already there stay as they are.
void LoadDepartmentTree(QTreeWidget* tree, Database& db)
{
    QSet<QString> held;
    std::vector<QTreeWidgetItem*> stack;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        stack.push_back(tree->topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem* n = stack.back();
        stack.pop_back();
        held.insert(NodeKey(n));
        for (int i = 0; i < n->childCount(); ++i)
            stack.push_back(n->child(i));
    }
    const DepartmentTree departments = DepartmentTree::Load(db, SiblingOrder::DisplayPosition);
    const auto& entries = departments.entries();
    std::vector<QTreeWidgetItem*> nodes(entries.size(), nullptr);
    for (size_t e = 0; e < entries.size(); ++e) {
        const DepartmentLink& link = departments.linkOf(static_cast<int>(e));
        const QString key = QStringLiteral("$") + link.code;
        const int parent = entries[e].parent;
        // A department already held leaves a null in nodes, so those below it are skipped too.
        // Parents must come before their children in entries, or the children find no node to hang
        // on.
        if (held.contains(key) || (parent >= 0 && !nodes[static_cast<size_t>(parent)]))
            continue;
        auto* node = parent < 0 ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(nodes[static_cast<size_t>(parent)]);
        node->setText(0, link.code + u' ' + link.name);
        SetNodeKey(node, key);
        nodes[e] = node;
        held.insert(key);
    }
}

namespace {

// Takes the text after the first E: 分, 角 and 元 give two, one and no decimals, and other text is
// used as the format itself. Without an E, or with nothing after it, the format is 0.00.
QString CellPrecisionFormat(const QString& precisionText)
{
    const qsizetype e = precisionText.indexOf(u'E');
    const QString p = (e < 0 ? QString() : precisionText.mid(e + 1)).trimmed();
    if (p.isEmpty() || p == u"分")
        return QStringLiteral("0.00");
    if (p == u"角")
        return QStringLiteral("0.0");
    if (p == u"元")
        return QStringLiteral("0");
    return p;
}

QString CellFormatted(double value, const QString& format)
{
    const std::optional<QString> text = FormatNumberPicture(value, format);
    if (!text)
        throw AppError(QStringLiteral("单元格公式的格式“%1”无效").arg(format));
    return *text;
}

bool EvaluateCellExpression(const QString& text, double& value)
{
    FormulaError error;
    return ScriptProgram::EvaluateText(text, value, error);
}

// Brackets keep a negative operand apart from the sign before it: 5-[x] with -3 becomes 5-(-3),
// not 5--3.
QString CellOperandText(double value)
{
    const QString t = PlainNumberText(value);
    return value < 0 ? u'(' + t + u')' : t;
}

// Expands the tokens of one line's cell formulas, remembering which definitions and cells are open so
// that one coming back to itself is an error instead of an endless descent.
struct CellFormulaExpansion {
    const SheetCellFormulas& lists;
    const FlexGrid& grid;
    int row;
    // Grid row of the header that governs row, and the key into rowItemLists.
    int headerRow;
    std::vector<int> openDefinitions;
    std::vector<int> openCells;

    int ColumnOf(const QString& token) const
    {
        const auto it = lists.rowItemLists.find(headerRow);
        if (it != lists.rowItemLists.end()) {
            const QStringList items = it->second.split(u',');
            // Entry 0 is skipped and entry 1 belongs to column 5, the first after the lead
            // columns, so entry 2 is column 6.
            for (int k = 1; k < items.size(); ++k)
                if (items[k].compare(token, Qt::CaseInsensitive) == 0)
                    return k + 4;
        }
        throw AppError(QStringLiteral("单元格公式中的项目[%1]不在该行的工资项目中").arg(token));
    }

    // Searches from the start until no [ is left, so valueOf must return text without one or it
    // would be expanded again. [x]*2 with 100 for x becomes 100*2.
    template <typename ValueOf>
    QString Replace(QString text, const ValueOf& valueOf)
    {
        for (qsizetype open = text.indexOf(u'['); open >= 0; open = text.indexOf(u'[')) {
            const qsizetype close = text.indexOf(u']', open);
            if (close < 0)
                throw AppError(QStringLiteral("单元格公式“%1”中的“[”没有对应的“]”").arg(text));
            const int col = ColumnOf(text.mid(open + 1, close - open - 1));
            text.replace(open, close - open + 1, valueOf(col));
        }
        return text;
    }

    QString CellNumber(int col) const
    {
        // A column outside the grid reads as empty text. The :: reaches the free function, which
        // this member's name hides.
        return CellOperandText(::CellNumber(col < grid.Cols() ? grid.TextMatrix(row, col) : QString()));
    }

    int DefinitionOf(int col) const
    {
        // The C right before the digits keeps columns apart: C7E is not found in C17E.
        const QString marker = QStringLiteral("C%1E").arg(col);
        for (int i = 0; i < lists.definitions.size(); ++i)
            if (lists.definitions[i].contains(marker))
                return i;
        return -1;
    }

    // A definition without a [ refers to no item, so the cell's own number is used. Otherwise the
    // result is bracketed to stay one operand.
    QString DefinitionValue(int col)
    {
        const int i = DefinitionOf(col);
        if (i < 0 || !lists.definitions[i].contains(u'['))
            return CellNumber(col);
        return u'(' + Definition(i) + u')';
    }

    QString Definition(int index)
    {
        if (std::find(openDefinitions.begin(), openDefinitions.end(), index) != openDefinitions.end())
            throw AppError(QStringLiteral("单元格公式“%1”引用了自身").arg(lists.definitions[index]));
        // Closed again after the expansion, so a definition may be used twice side by side; only
        // nesting inside itself is an error.
        openDefinitions.push_back(index);
        const QString definition = lists.definitions[index];
        const QString precision = index < lists.precisionTexts.size() ? lists.precisionTexts[index] : QString();
        const QString result = DefinitionText(definition, precision);
        openDefinitions.pop_back();
        return result;
    }

    QString DefinitionText(const QString& definition, const QString& precisionText)
    {
        // The expression lies between the first and second E, or runs to the end if there is only
        // one, so C7E[x]*0.1 gives [x]*0.1. It therefore cannot contain a capital E itself.
        const qsizetype first = definition.indexOf(u'E');
        const qsizetype second = first < 0 ? -1 : definition.indexOf(u'E', first + 1);
        const QString expression = first < 0 ? QString() : definition.mid(first + 1, second < 0 ? -1 : second - first - 1);
        const QString text = Replace(expression, [this](int col) { return DefinitionValue(col); });
        const QString format = CellPrecisionFormat(precisionText);
        double value = 0;
        return EvaluateCellExpression(text, value) ? CellFormatted(value, format) : QStringLiteral("0");
    }

    QString CellValue(int col)
    {
        const QString cell = col < grid.Cols() ? grid.TextMatrix(row, col) : QString();
        if (!cell.contains(u'['))
            return CellNumber(col);
        if (std::find(openCells.begin(), openCells.end(), col) != openCells.end())
            throw AppError(QStringLiteral("单元格公式“%1”引用了自身").arg(cell));
        openCells.push_back(col);
        const QString result = u'(' + ExpandCell(cell) + u')';
        openCells.pop_back();
        return result;
    }

    // Reads an expression, a braced part and a format: [x]*2{y}0.0 evaluates [x]*2 and formats it
    // by 0.0. The braced part is not used, and failed arithmetic gives a plain 0.
    QString ExpandCell(const QString& cellText)
    {
        const qsizetype close = cellText.indexOf(u'}');
        if (close < 0)
            throw AppError(QStringLiteral("单元格公式“%1”缺少格式").arg(cellText));
        const QString head = cellText.left(close);
        const qsizetype brace = head.indexOf(u'{');
        const QString expression = brace < 0 ? head : head.left(brace);
        const QString format = cellText.mid(close + 1).split(u'}').value(0);
        const QString text = Replace(expression, [this](int col) { return CellValue(col); });
        double value = 0;
        return EvaluateCellExpression(text, value) ? CellFormatted(value, format) : QStringLiteral("0");
    }
};

}  // namespace

// Returns the value of the outer text unrounded, or 0 when the arithmetic fails. The totals row
// belongs to no block, so it has no header to look items up in and throws.
double SheetCellFormulas::输入计算(const FlexGrid& grid, const PayslipSheetLayout& layout, const QString& text, int row) const
{
    const int headerRow = layout.HeaderRowOf(row);
    if (headerRow < 0)
        throw AppError(QStringLiteral("该行没有工资项目"));
    CellFormulaExpansion x{*this, grid, row, headerRow, {}, {}};
    const QString expression = x.Replace(text, [&x](int col) { return x.DefinitionValue(col); });
    double value = 0;
    return EvaluateCellExpression(expression, value) ? value : 0;
}

QString SheetCellFormulas::输入解析(const FlexGrid& grid, const QString& definition, int row, int headerRow,
                                   const QString& precisionText) const
{
    CellFormulaExpansion x{*this, grid, row, headerRow, {}, {}};
    // Marking the definition open from the start catches a reference back to it at once; text not
    // in the list has no index to mark.
    const int index = static_cast<int>(definitions.indexOf(definition));
    if (index >= 0)
        x.openDefinitions.push_back(index);
    return x.DefinitionText(definition, precisionText);
}

// The cell's own column is not known here, so a cell that refers to itself is entered once more
// before openCells stops it.
QString SheetCellFormulas::解析(const FlexGrid& grid, const QString& cellText, int row, int headerRow) const
{
    CellFormulaExpansion x{*this, grid, row, headerRow, {}, {}};
    return x.ExpandCell(cellText);
}
