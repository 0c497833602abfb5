// The boxes of a roster row's card, tax and transfer settings on a screen: one box or tick per setting of
// the row's column list (RosterPaySettings), made, filled and read from that list, so a new setting of the
// row gets its box on every screen that shows the settings.
#pragma once

#include "payroll/RosterRowColumns.h"

#include <QStringView>

#include <initializer_list>
#include <vector>

class QCheckBox;
class QGridLayout;
class QLineEdit;
class QWidget;

// A screen's own name for the box of a setting, and its caption there when it is not the column's.
struct RosterBoxName {
    QStringView column;
    const char* object = nullptr;
    QStringView caption = {};
};

class RosterSettingBoxes {
public:
    // The property naming the column a box edits.
    static constexpr const char* kColumnProperty = "rosterColumn";

    // Lays the boxes on `parent` in `grid`: the text boxes three to a row, each after its caption, then the
    // ticks two to a row. A setting the names leave out is named after its column; a name for a column
    // that is no setting of the row is refused (std::logic_error).
    RosterSettingBoxes(QWidget* parent, QGridLayout* grid, std::initializer_list<RosterBoxName> names);

    void Show(const MembershipPayFields& fields) const;
    MembershipPayFields Read() const;
    // The box or tick of a setting (null for any other column).
    QLineEdit* Edit(QStringView column) const;
    QCheckBox* Tick(QStringView column) const;
    // The grid row of the last ticks, where a screen may add its button.
    int LastRow() const { return lastRow_; }

private:
    struct Box {
        const RosterRowColumn* column;
        QLineEdit* edit = nullptr;
        QCheckBox* tick = nullptr;
    };
    std::vector<Box> boxes_;
    int lastRow_ = 0;
};
