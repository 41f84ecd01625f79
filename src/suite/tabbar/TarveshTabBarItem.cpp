/*
 * Stores a tab's properties and asks the holding bar for a repaint once a setter has written its
 * field. The constructors fill their fields directly and so ask for nothing.
 */
#include "suite/tabbar/TarveshTabBarItem.h"

#include "suite/tabbar/TarveshTabBar.h"

TarveshTabBarItem::TarveshTabBarItem(const QImage& icon) : mIcon(icon) {}

TarveshTabBarItem::TarveshTabBarItem(const QString& text, const QImage& icon) : mIcon(icon), mText(text) {}

TarveshTabBarItem::~TarveshTabBarItem() = default;

void TarveshTabBarItem::setHasCloseButton(bool value) {
    mHasCloseButton = value;
    refresh();
}

void TarveshTabBarItem::setIcon(const QImage& value) {
    mIcon = value;
    refresh();
}

void TarveshTabBarItem::setStyle(const TarveshTabBarStylePtr& value) {
    mStyle = value;
    refresh();
}

void TarveshTabBarItem::setText(const QString& value) {
    mText = value;
    refresh();
}

void TarveshTabBarItem::setWidth(int value) {
    mWidth = value;
    refresh();
}

void TarveshTabBarItem::setWidthType(WidthTypes value) {
    mWidthType = value;
    refresh();
}

void TarveshTabBarItem::refresh() {
    // Qt clears a QPointer when its object is destroyed, so a tab outliving its bar does nothing
    // here.
    if (TarveshTabBar* bar = mParent.data())
        bar->Refresh(false);
}
