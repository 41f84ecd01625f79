/*
 * Builds a QMenu from the stored items, waits for the user's choice and hands back a copy of the
 * chosen item. Choices travel as indexes into mItems: fill stores each index in its action, run
 * reads it back, and itemAt turns it into an item. A chooser, one for the whole process, can
 * answer in place of the menu.
 */
#include "platform/PopupMenu.h"

#include "platform/PlainText.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QWidget>

namespace {
// Constructed on first use, so it is ready whenever SetChooser or a menu first asks for it.
PopupMenu::Chooser& chooser() {
    static PopupMenu::Chooser instance;
    return instance;
}

bool isSeparator(const PopupMenu::Item& item) {
    return item.Caption == QLatin1String("-");
}
} // namespace

void PopupMenu::AddItem(const QString& caption, const QVariant& tag, bool enabled) {
    mItems.append(Item{caption, tag, enabled});
}

void PopupMenu::SetChooser(Chooser value) {
    chooser() = std::move(value);
}

namespace {
std::optional<int> run(QMenu& menu, const QPoint& at) {
    if (QAction* action = menu.exec(at))
        return action->data().toInt();
    return std::nullopt;
}

// The index counts separators too, so that it matches the item's place in mItems.
void fill(QMenu& menu, const QList<PopupMenu::Item>& items) {
    for (int i = 0; i < items.size(); ++i) {
        const PopupMenu::Item& item = items.at(i);
        if (isSeparator(item)) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(PlainText::MenuCaption(item.Caption));
        action->setData(i);
        action->setEnabled(item.Enabled);
    }
}
} // namespace

std::optional<PopupMenu::Item> PopupMenu::Show(const QPoint& globalPosition, QWidget* parent) const {
    std::optional<int> chosen;
    if (chooser()) {
        chosen = chooser()(*this, globalPosition);
    } else {
        QMenu menu(parent);
        fill(menu, mItems);
        chosen = run(menu, globalPosition);
    }
    return itemAt(chosen);
}

// The menu is filled even when a chooser answers, because its size hint decides the position.
// Everything needed from the button is read before the wait, and the button is not touched
// afterwards.
std::optional<PopupMenu::Item> PopupMenu::ShowBeside(QWidget* button) const {
    // Made without a parent: the menu outlives a button closed while it is open.
    QMenu menu;
    fill(menu, mItems);
    const QRect place(button->mapToGlobal(QPoint(0, 0)), button->size());
    const QWidget* window = button->window();
    const QRect windowRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    QScreen* screen = button->screen() ? button->screen() : QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->availableGeometry() : windowRect;
    const QPoint at = PlaceBeside(place, menu.sizeHint(), windowRect, screenRect);
    std::optional<int> chosen;
    if (chooser()) {
        chosen = chooser()(*this, at);
    } else {
        chosen = run(menu, at);
    }
    return itemAt(chosen);
}

// Edges are computed as left plus width, since QRect::right() is one less. With a window from 0 to
// 800, a button at 700 that is 80 wide and a menu 200 wide, 900 crosses the edge, so x becomes 700
// + 80 - 200 = 580.
QPoint PopupMenu::PlaceBeside(const QRect& button, const QSize& menuSize, const QRect& window,
                              const QRect& screen) {
    int x = button.left();
    if (x + menuSize.width() > window.left() + window.width())
        x = button.left() + button.width() - menuSize.width();
    int y = button.top() + button.height();
    if (y + menuSize.height() > screen.top() + screen.height())
        y = button.top() - menuSize.height();
    // A menu larger than the room on either side still starts on the screen.
    x = qMax(screen.left(), qMin(x, screen.left() + screen.width() - menuSize.width()));
    // The lower bound is applied last: on a screen 1000 high starting at 0, a menu 1200 high gives
    // -200, then 0, so its top stays visible.
    y = qMax(screen.top(), qMin(y, screen.top() + screen.height() - menuSize.height()));
    return {x, y};
}

// A chooser may return any number, so the range is checked before the item is read; separators and
// disabled items count as no choice.
std::optional<PopupMenu::Item> PopupMenu::itemAt(std::optional<int> chosen) const {
    if (!chosen || *chosen < 0 || *chosen >= mItems.size() || isSeparator(mItems.at(*chosen)) ||
        !mItems.at(*chosen).Enabled)
        return std::nullopt;
    return mItems.at(*chosen);
}
