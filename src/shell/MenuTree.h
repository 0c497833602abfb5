// The main window's menu tree: nine top-level menus, item names equal to captions, separators,
// the items hidden from the start and the items that show the hourglass while their screen loads.
#pragma once

#include <QString>

#include <vector>

struct MenuItemDef {
    QString name;            // also the caption; empty for a separator
    bool hourglass = false;
    bool hidden = false;
    bool separator() const { return name.isEmpty(); }
};

struct TopMenuDef {
    QString name;
    bool hidden = false;
    std::vector<MenuItemDef> items;  // empty: a top-level item without a submenu
};

const std::vector<TopMenuDef>& MainMenuTree();

// Items the first step of the menu rights leaves enabled (besides separators).
bool IsKeptMenuItem(const QString& name);
