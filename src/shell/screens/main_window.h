// MDIForm1: the main window "芸台" with its banner, background, menu tree and menu rights.
#pragma once

#include "shell/screens/Form.h"

#include <QMainWindow>
#include <QPixmap>

#include <vector>

class QAction;
class QMdiArea;

// Where the banner repeats its middle strip (twips, left edges) for an inner width in twips.
std::vector<int> BannerStripPositions(int widthTwips);

class MDIForm1 : public Form<QMainWindow> {
public:
    // The load: menu rights of the chosen post (the super user keeps every item) and HrAuditRight.
    MDIForm1();
    ~MDIForm1() override;

    // Applies the menu rights of CurrentPostCode: every item but the kept ones is disabled, then the
    // post's grant rows enable or disable the items they name.
    void 权限设置();
    // Log-off: closes the child windows, shows a new login as a modal dialog, applies the new post's rights.
    void LogOff();

    QMdiArea* mdiArea() const { return area_; }
    // The menu item (top-level menus included) of this name, or nullptr.
    QAction* menuItem(const QString& name) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMenus();
    void runMenuItem(const QString& name, bool hourglass);
    // The rights of the logged-in user: menu rights, then HrAuditRight.
    void applyMenuRights();
    void loadHrAuditRight();
    void paintBackground();

    QMdiArea* area_ = nullptr;
    std::vector<QAction*> items_;  // menu order, top-level menus included, separators left out
};
