// frm人事信息查询: conditions and sort keys put together from fixed lists, current staff or leavers of
// the user's scope listed with the default layout or a saved column scheme (pay-item sums included),
// sorted by header and exported.
#pragma once

#include "reports/ColumnSchemes.h"
#include "reports/ReportScope.h"
#include "reports/StaffQuery.h"
#include "shell/screens/Form.h"

#include <QWidget>

#include <memory>
#include <vector>

// The header names these types only for pointers and parameters, so forward declarations are
// enough. The types held by value, such as ReportScope, QueryLayout and SchemeContent, need their
// full headers.
class FlexGrid;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class cColFlexGridSortColumn;

class frm人事信息查询 : public Form<> {
public:
    explicit frm人事信息查询(QWidget* parent = nullptr);
    // Defined out of line because GridSorter's type is only forward-declared here. A unique_ptr
    // can delete its object only where that type is complete.
    ~frm人事信息查询() override;

    // This and the next two getters return references into the form. They show later changes and
    // must not outlive it.
    const std::vector<QueryCondition>& conditions() const { return conditions_; }
    const std::vector<SortKey>& sortKeys() const { return sorts_; }
    const QueryLayout& layout() const { return layout_; }

    // The handlers the controls call.
    void Combo2_Click();
    void Label14_Click();
    void Image3_Click();
    void Image4_Click();
    void Image5_Click();
    void Image6_Click();
    // The vector behind the chips starts at 0, so a caller holding a vector position adds one: the
    // first condition is index 1, not 0.
    void RemoveCondition(int index);  // from 1
    void RemoveSortKey(int index);    // from 1
    void Label6_Click();
    void Label1_Click();
    void MSFlexGrid1_DblClick();
    void Label9_Click();
    void Label18_Click();
    void Label19_Click();
    void Label20_Click();
    void Label24_Click();
    void List2_Click();

private:
    QWidget* buildBuilder();
    QWidget* buildSchemePanel();
    QWidget* buildPicker();
    void load();
    void LoadScopeDepartments();
    void fillPicker(const QString& tag, const std::vector<std::pair<QString, QString>>& keysAndTexts);
    void addCondition(const QueryCondition& c);
    void showChips();
    void setDefaultLayout();
    void setSchemeLayout();
    void ListSavedSchemes();
    void toggleTick(FlexGrid* grid);
    // Const, so it reads the ticks without changing the grid, unlike toggleTick.
    QStringList tickedNames(FlexGrid* grid) const;
    void setStatus(const QString& text);

    ReportScope scope_;
    std::vector<QueryCondition> conditions_;
    std::vector<SortKey> sorts_;
    QueryLayout layout_;
    // The scheme chosen from the list and its content as loaded: a save over another workstation's
    // change is refused.
    qint64 openedSchemeId_ = 0;
    SchemeContent openedContent_;
    std::vector<FieldType> layoutTypes_;
    QStringList pickedDeptCodes_;
    QStringList pickedDeptNames_;
    QStringList payItemNames_;
    // Owned by the form. Members are destroyed before the QWidget base deletes its child widgets,
    // so the sorter goes while child grids still exist.
    std::unique_ptr<cColFlexGridSortColumn> GridSorter;

    // From here on the pointers are null until the controls are built, so code that runs during
    // construction must not touch a control before it is created. They own nothing: destroying the
    // form's members deletes no widget through them.
    QTabWidget* SSTab1 = nullptr;
    QWidget* Picture5 = nullptr;
    QWidget* Picture6 = nullptr;
    QGridLayout* conditionChips_ = nullptr;
    QHBoxLayout* sortChips_ = nullptr;
    QPushButton* Image1 = nullptr;
    QPushButton* Image2 = nullptr;
    QComboBox* Combo2 = nullptr;
    QComboBox* Combo3 = nullptr;
    QComboBox* Combo4 = nullptr;
    QComboBox* Combo5 = nullptr;
    QComboBox* Combo9 = nullptr;
    QComboBox* Combo10 = nullptr;
    QComboBox* Combo12 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QRadioButton* Option3 = nullptr;
    QRadioButton* Option4 = nullptr;
    QCheckBox* Check1 = nullptr;
    QFrame* Picture8 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QCalendarWidget* MonthView1 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QFrame* Picture9 = nullptr;
    QListWidget* List2 = nullptr;
    QLineEdit* Text3 = nullptr;
    QPushButton* Label18 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    FlexGrid* MSFlexGrid3 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
};
