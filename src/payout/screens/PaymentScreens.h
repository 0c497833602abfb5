// The payout and finance screens: bank-card file layouts, the finance payment screen, the subject rule
// editor and the payslip issue screen.
#pragma once

#include "payout/PaymentLists.h"
#include "payout/PayStrips.h"
#include "payout/Payout.h"
#include "payout/SubjectRules.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Form.h"

#include <QWidget>

class FlexGrid;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

void RegisterPaymentScreens();

class frm银行入卡文件格式设置 : public Form<>, public ActivatedScreen {
public:
    explicit frm银行入卡文件格式设置(QWidget* parent = nullptr);
    void Form_Activate() override;
    void LoadBanks();

    QComboBox* Combo1 = nullptr;
    QPushButton* Command1 = nullptr;  // 设置新银行
    QLineEdit* Text1 = nullptr;       // 头文件格式
    QLineEdit* Text2 = nullptr;       // 分隔符
    QCheckBox* Check1 = nullptr;      // 合并成一个文件
    QRadioButton* Option1[2] = {};    // 置顶 / 置末
    QCheckBox* Check2 = nullptr;      // header 保留小数点
    QLineEdit* Text8 = nullptr;       // 头金额格式
    QLineEdit* Text10 = nullptr;      // 日期格式
    QLineEdit* Text11 = nullptr;      // 总数格式
    QLineEdit* Text6 = nullptr;       // 头后缀
    QLineEdit* Text3 = nullptr;       // 数据格式
    QLineEdit* Text4 = nullptr;       // 数据分隔符
    QCheckBox* Check3 = nullptr;      // data 保留小数点
    QLineEdit* Text9 = nullptr;       // 金额格式
    QLineEdit* Text7 = nullptr;       // 数据后缀
    QPushButton* Command2 = nullptr;  // 确定
    QPushButton* Command3 = nullptr;  // 退出
    QWidget* Picture1 = nullptr;      // new-bank panel
    QLineEdit* Text5 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr;

private:
    void showBank();
    void save();
    void addBank();
    void openNewBankPanel();
    void placeNewBankPanel();
    void resizeEvent(QResizeEvent* event) override;
    bool loaded_ = false;
};

class frm工资财务处理 : public Form<>, public ActivatedScreen {
public:
    explicit frm工资财务处理(QWidget* parent = nullptr);
    void Form_Activate() override;
    void Form_Load();

    QLabel* Label1_0 = nullptr;       // 尚未支付的工资单列表
    QTreeWidget* TreeView1 = nullptr;
    QCheckBox* Check1 = nullptr;
    QLabel* Label1_2 = nullptr;       // 工资支付清单
    QPushButton* Command1 = nullptr;  // 工资单选择确定
    QPushButton* Command2 = nullptr;  // 入卡清单
    QPushButton* Command3 = nullptr;  // 现金清单
    QPushButton* Command8 = nullptr;  // 划账清单
    QPushButton* Command4 = nullptr;  // 打印
    QPushButton* Command5 = nullptr;  // 导出
    QPushButton* Command6 = nullptr;  // 支付确定
    QPushButton* Command9 = nullptr;  // 生成文件
    QPushButton* Command7 = nullptr;  // 退出
    QLabel* Label1_1 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    FlexGrid* MSFlexGrid2 = nullptr;
    FlexGrid* MSFlexGrid3 = nullptr;
    QTreeWidget* TreeView2 = nullptr;
    QGroupBox* Frame1 = nullptr;  // the button bar
    QGroupBox* Frame2 = nullptr;  // the file panel, in the button bar's place
    QComboBox* Combo1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command12 = nullptr;  // …
    QStatusBar* StatusBar1 = nullptr;
    QPushButton* Command10 = nullptr;  // 生成
    QPushButton* Command11 = nullptr;  // 关闭

    const PaymentLists* lists() const { return built_ ? &lists_ : nullptr; }

private:
    void emptyLists();
    void buildLists();
    void fillGrids();
    void showList(FlexGrid* grid, const QString& title);
    void printList();
    void exportList();
    void pay();
    void showStoredPayment(QTreeWidgetItem* node);
    void writeBankFile();
    FlexGrid* shownGrid() const;
    QStringList tickedSlips() const;

    PaymentLists lists_;
    bool built_ = false;
    bool allowed_ = false;
    bool loaded_ = false;
    bool filling_ = false;
};

class frm工资项目对应财务科目设置 : public Form<>, public ActivatedScreen {
public:
    explicit frm工资项目对应财务科目设置(QWidget* parent = nullptr);
    void Form_Activate() override;
    void 财务科目列表();
    void 工资项目列表();

    FlexGrid* MSFlexGrid1 = nullptr;
    QLineEdit* Text1 = nullptr;  // pay item
    QLineEdit* Text2 = nullptr;  // subject
    QLineEdit* Text3 = nullptr;  // remark
    QTreeWidget* TreeView1 = nullptr;
    QTreeWidget* TreeView2 = nullptr;
    QListWidget* List1 = nullptr;
    QListWidget* List2 = nullptr;
    QListWidget* List3 = nullptr;
    QComboBox* Combo1 = nullptr;  // employee categories
    QComboBox* Combo2 = nullptr;  // position categories
    QPushButton* Command1 = nullptr;  // 新增 / 取消新增
    QPushButton* Command2 = nullptr;  // 确定
    QPushButton* Command3 = nullptr;  // 删除
    QPushButton* Command4 = nullptr;  // 退出
    QPushButton* Command5 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command8 = nullptr;
    QPushButton* Command9 = nullptr;
    QPushButton* Command10 = nullptr;
    QPushButton* Command11 = nullptr;
    QPushButton* Command12 = nullptr;
    QPushButton* Command13 = nullptr;
    QPushButton* Command14 = nullptr;
    QPushButton* Command15 = nullptr;

private:
    bool newMode() const;
    void clearEditing();
    void fillGrid();
    void showRule();
    void toggleNew();
    void addItem();
    void addCategory(QComboBox* combo, QListWidget* list, QPushButton* save);
    void deleteEntry(QListWidget* list, RuleList which, const QString& noun, QPushButton* del);
    void saveList(QListWidget* list, RuleList which);
    void saveRule();
    void deleteRule();
    void toggleTree(QTreeWidget* tree, QTreeWidget* other, QLineEdit* box);
    bool loaded_ = false;
};

// The pay-strip surface: the printer and the preview page draw one page the same way (lengths in twips).
class StripSurface {
public:
    virtual ~StripSurface() = default;
    virtual double textWidth(const QString& text) const = 0;
    virtual void line(double x1, double y1, double x2, double y2) = 0;
    virtual void text(double x, double y, const QString& text) = 0;
};
struct StripMetrics {
    double cellWidth = 0;   // the width of "00000000.00"
    double lineHeight = 0;  // the height of "的"
    double pageWidth = 0;
    double pageHeight = 0;
    int columns = 1;
    double tierHeight() const { return 4 * lineHeight; }
};
// The strip cells of one issue line: 工号, 姓名, the shown items, 应发, 实发.
std::vector<StripCell> StripCellsOf(const PayslipRow& line);
// Draws the strips of lines first..last from y = one line height, at left offset x0.
void 打印工资单(StripSurface& surface, const StripMetrics& m, const std::vector<PayslipRow>& lines, const PageRange& page,
               double x0);

class frm工资发放 : public Form<>, public ActivatedScreen {
public:
    explicit frm工资发放(QWidget* parent = nullptr);
    ~frm工资发放() override;
    void Form_Activate() override;
    void Form_Load();
    void 工资单列表();

    QLabel* Label1_2 = nullptr;  // 工资单类别
    QComboBox* Combo1 = nullptr;
    QPushButton* Command29 = nullptr;  // hides the tree
    QPushButton* Command28 = nullptr;  // shows the tree
    QTreeWidget* TreeView1 = nullptr;
    QLabel* Label1_0 = nullptr;
    FlexGrid* MSFlexGrid1 = nullptr;
    QLabel* Label1_1 = nullptr;  // 相关说明
    QLineEdit* Text1 = nullptr;  // notes
    QLineEdit* Text2 = nullptr;  // in-grid editor
    QPushButton* Command1 = nullptr;   // 所得税计算
    QPushButton* Command10 = nullptr;  // 所得税保存
    QPushButton* Command2 = nullptr;   // 打印工资条
    QPushButton* Command3 = nullptr;   // 入卡信息及划账信息修改
    QPushButton* Command4 = nullptr;   // 发放确认
    QPushButton* Command6 = nullptr;   // 导出至Excel
    QPushButton* Command5 = nullptr;   // 退出
    QWidget* Frame1 = nullptr;         // the button bar
    QLabel* Label1_3 = nullptr;        // 个人所得税计算进度
    QProgressBar* ProgressBar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QWidget* Picture1 = nullptr;       // preview panel
    QWidget* Picture2 = nullptr;       // preview page
    QScrollArea* Picture2Area = nullptr;  // scrolls the preview page
    QPushButton* Command11 = nullptr;  // 实际大小 / 适合窗口
    QPushButton* Command9[4] = {};     // 上一页, 下一页, 首页, 末页
    QPushButton* Command7 = nullptr;   // 打印
    QPushButton* Command8 = nullptr;   // 关闭
    QLabel* Label2 = nullptr;

    std::vector<PayslipRow> IssueRows;
    const std::vector<PageRange>& pages() const { return pages_; }
    int currentPage() const { return page_; }

private:
    void resetGrid();
    void showTree(bool shown);
    // The tax progress: from 0 before a run over the lines, to its end after it.
    void startTaxProgress();
    void endTaxProgress();
    void chooseType();
    void choosePayslip(QTreeWidgetItem* node);
    void openEditor();
    void commitEditor();
    void computeTax();
    void saveTax();
    void saveCards();
    void confirm();
    void preparePreview();
    // Shows the preview page whole in its area, or at its printed size.
    void zoomPreview();
    void goPage(int index);
    void printPages();
    void exportGrid();
    QString typeCode() const;
    QString slipNo() const;
    ClerkUser clerk() const;

    std::optional<PayoutTaxRun> unsavedTax_;
    StripMetrics metrics_;
    QSize pagePixels_;         // the preview page at 100%
    bool fitPreview_ = true;   // the page shown whole in the window
    std::vector<PageRange> pages_;
    int page_ = 0;
    bool loaded_ = false;
    int editRow_ = -1;
    int editCol_ = -1;
};
