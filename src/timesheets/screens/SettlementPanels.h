// The panels of the attendance screen that settle days: automatic-processing settings, slip, slip
// offsetting, public leave, attachments and in/out times, and their wiring into the screen.
#pragma once

#include "shell/screens/Form.h"
#include "timesheets/AutoProcessing.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// The settings panel's controls are the live settings: a run reads them as they stand.
class AutoSettingsPanel : public Form<> {
public:
    explicit AutoSettingsPanel(QWidget* parent = nullptr);

    AutoSettings settings() const;
    void setSettings(const AutoSettings& s);
    // The item entries "code name" of the open sheet, for the two pick lists.
    void setItemEntries(const QStringList& entries);
    // 读取自动处理设置 and 保存自动处理设置 (the latter throws AppError when the file cannot be written; the
    // screen hides the panel). A file that exists but cannot be read leaves the defaults shown and its
    // problem kept: the panel says it before it is shown, and a save asks before replacing the file
    // (false when the user keeps it).
    void load(const QString& path = AutoSettingsPath());
    bool save(const QString& path = AutoSettingsPath());
    // Says why the file could not be read, once per load; nothing when it was read.
    void tellUnreadableFile();
    void Command5_Click(int index);

private:
    void List1_Click();
    void List2_ItemCheck();
    // Places the pick list under the item box and "…" of index, or above them without room below.
    void dropUnder(QListWidget* list, int index);

    std::array<QRadioButton*, 21> Option1{};
    std::array<QLineEdit*, 6> Text8{};
    std::array<QPushButton*, 6> Command5{};
    std::array<QCheckBox*, 2> Check3{};
    QListWidget* List1 = nullptr;
    QListWidget* List2 = nullptr;
    QString unreadable_;  // why the file on disk could not be read
    bool told_ = false;
};

// Adds the settling panels and actions to every attendance screen built from now on.
void RegisterDaySettlement();
