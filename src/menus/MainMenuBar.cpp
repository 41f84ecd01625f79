#include "menus/MainMenuBar.h"

#include "menus/SharedMenuBar.h"

#include <QMenu>

MainMenuBar::MainMenuBar(QWidget* parent, SharedMenuBar* menus) : QMenuBar(parent), mMenus(menus) {
    if (!mMenus) {
        mOwnMenus = std::make_unique<SharedMenuBar>();
        mMenus = mOwnMenus.get();
    }
    for (QMenu* menu : mMenus->Menus())
        addMenu(menu);
}

MainMenuBar::~MainMenuBar() {
    // The shared menus outlive this bar; only their place in it goes.
    clear();
}

QAction* MainMenuBar::Item(const QString& name) const {
    return mMenus->Item(name);
}
