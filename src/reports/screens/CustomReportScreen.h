// frm人事统计自定义报表: the user-defined staff list over personal and public column schemes, within the
// staff query's scope; no menu item opens it.
#pragma once

#include "reports/ColumnSchemes.h"
#include "reports/CustomReport.h"
#include "reports/ReportScope.h"
#include "shell/screens/Form.h"

#include <QWidget>

#include <optional>

class FlexGrid;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStatusBar;

class frm人事统计自定义报表 : public Form<> {
public:
    explicit frm人事统计自定义报表(QWidget* parent = nullptr);

    void Command1_Click();   // 统计条件: the scheme panel
    void List1_Click();      // loads the selected scheme
    void Command5_Click();   // 增 / 取
    void Command7_Click();   // 存
    void Command6_Click();   // 删
    void Command9_Click();   // 存盘
    void Command10_Click();  // 确定
    void Command4_Click();   // 筛选
    void Command11_Click();  // 再筛选
    void Command2_Click();   // 输出至Excel
    void MSFlexGrid1_Click();
    void MSFlexGrid1_DblClick();
    void MSFlexGrid2_Click();
    void Text1_Enter();
    // The statement of the last run with 确定, and with the conditions added since.
    const std::optional<ReportRequest>& baseRequest() const { return base_; }
    const std::optional<ReportRequest>& currentRequest() const { return current_; }

private:
    QWidget* buildPanel();
    void RunDefaultScheme();
    void ListReportSchemes();
    void LoadColumnCatalogue();
    // Runs the request into the listing; false (and nothing changed) when it is refused.
    bool list(const ReportRequest& request, const QString& separator, bool count);
    void narrow(bool again);
    void placeEditor(int row);

    ReportScope scope_;
    std::optional<ReportRequest> base_;
    std::optional<ReportRequest> current_;
    // The scheme chosen from the list and its content as loaded: its saves are refused over another
    // workstation's change.
    std::optional<SchemeEntry> openedScheme_;
    SchemeContent openedContent_;

    QGroupBox* Frame3 = nullptr;
    QComboBox* Combo2 = nullptr;
    QComboBox* Combo3 = nullptr;
    QLineEdit* Text2 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QLabel* Label4 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QWidget* Picture3 = nullptr;
    QPushButton* Command5 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLineEdit* txtFA = nullptr;
    QListWidget* List1 = nullptr;
    QCheckBox* Check1 = nullptr;
    QCheckBox* Check2 = nullptr;
    QCheckBox* Check3 = nullptr;
    QCheckBox* Check4 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    QLineEdit* Text1 = nullptr;
};
