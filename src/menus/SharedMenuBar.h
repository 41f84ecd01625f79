#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QWidget;

// The program's one set of menus: File, Edit, Window and Help with every item, built once and
// never rebuilt. Each main window's bar (MainMenuBar) shows these very menus and items, so an
// item's enabled state and the File > Recent entries are the same in every window.
//
// Items are known by their name (the action's object name). A command reaches the handler bound
// under its item's name; the Edit items without one are served by the focused control. Before a
// top-level menu opens, every command item is enabled when something serves it, and then
// MenuBarSelected lets the application set the states it decides itself.
class SharedMenuBar : public QObject {
    Q_OBJECT

public:
    // The kind of an item; the toolkit may place the settings, about and quit items by it.
    enum class ItemClass { Item, Quit, Preferences, Application };
    // A command handler: true when it handled the command.
    using Handler = std::function<bool()>;

    explicit SharedMenuBar(QObject* parent = nullptr);
    ~SharedMenuBar() override;

    // The top-level menus, in bar order.
    QList<QMenu*> Menus() const;
    // The item of that name anywhere in the tree (a menu's or submenu's own action for a menu), or
    // nullptr.
    QAction* Item(const QString& name) const;
    // The menu or submenu of that name, or nullptr.
    QMenu* Menu(const QString& name) const;
    static ItemClass ClassOf(const QAction* item);

    // Binds a handler to an item name; a later binding under the same name replaces it.
    void AddMenuHandler(const QString& name, Handler handler);
    bool HasHandler(const QString& name) const { return mHandlers.contains(name); }
    // Serves the item of that name as choosing it does: its bound handler, else the focused
    // control for the Edit items. False when nothing handled it.
    bool Invoke(const QString& name);

    // Enables every command item that something serves now and disables the others, as happens
    // before a menu opens (the application's own states are then set by MenuBarSelected).
    void AutoEnable();

    // Asks each visible window to close and ends the program once all have closed; a window that
    // stays open (a cancelled question about unsaved edits) stops the quit, and one whose closing
    // waits for a save is waited for (QuitSequence).
    static void Quit();

signals:
    // Raised before a top-level menu opens, after the automatic enabling.
    void MenuBarSelected();

private:
    struct Row;
    void FileMenu();
    void EditMenu();
    void WindowMenu();
    void HelpMenu();
    void build(const std::vector<Row>& rows);
    void menu_AboutToShow();
    void enableEditItems();
    // The control the Edit items serve: the one with the keyboard, or, while a menu bar or a menu
    // has it (a menu opened from the keyboard), the one that had it before. When that one went
    // meanwhile (the engine's input widget of a page whose renderer ended), the widget it was in
    // (the web view, which keeps its place and takes the keys for the page made again).
    QWidget* editFocus() const;
    void app_FocusChanged(QWidget* old, QWidget* now);
    // A menu of the bar closed: the keyboard goes back to the control the menu served when the
    // widget the menu bar would give it to went meanwhile.
    void menu_AboutToHide();

    std::vector<std::unique_ptr<QMenu>> mTopMenus;
    QHash<QString, QAction*> mItems;
    QHash<QString, QMenu*> mMenus;
    QHash<QString, Handler> mHandlers;
    QPointer<QWidget> mEditFocus;
    QPointer<QWidget> mEditFocusHolder;
};
