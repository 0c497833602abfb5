// Frm班次设置: the shift catalogue.
#pragma once

#include "shell/screens/Form.h"

#include <QWidget>

inline const QString kReopenShiftQuestion = QStringLiteral("班次有未保存的修改，重新打开将放弃这些修改，是否继续？");

#include <cstdint>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;

class Frm班次设置 : public Form<> {
public:
    explicit Frm班次设置(QWidget* parent = nullptr);

    void LoadShiftList();
    // The ID of the shift that 保存 changes and 终止 ends; 0 when none.
    qint64 editingTarget() const { return target_; }
    std::uint32_t shiftColour() const { return colour_; }
    void setShiftColour(std::uint32_t colour);

private:
    void nodeClick(QTreeWidgetItem* node);
    QString typedValues() const;
    void toggleAdd();
    void chooseColour();
    void save();
    void end();
    bool adding() const;
    void setTarget(qint64 id);
    // A code in use stays as it is: its box is read-only and a note says why.
    void setCodeKept(bool kept);

    QTreeWidget* tree_;
    QLineEdit* code_;
    QLineEdit* name_;
    QTimeEdit* on_;
    QTimeEdit* off_;
    QComboBox* offset_;
    QLineEdit* capacity_;
    QDateEdit* from_;
    QLabel* swatch_;
    QLabel* codeKept_;
    QPushButton* add_;
    QPushButton* save_;
    QPushButton* end_;
    qint64 target_ = 0;
    qint64 targetRevision_ = 0;  // the chosen shift's revision as read
    std::uint32_t colour_ = 0x8000000F;
    std::uint32_t lastPicked_ = 0;
    QString shownValues_;  // the boxes as a shift was loaded or saved into them
};
