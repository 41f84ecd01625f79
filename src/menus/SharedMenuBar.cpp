/*
 * Builds the menu tree from tables of rows and keeps its actions and menus in hashes by name.
 * Choosing an ordinary item goes through Invoke to its bound handler or, without one, to the
 * control that has the edit focus; the quit item starts the quit directly. When a top-level menu
 * is about to show, AutoEnable sets the general states before MenuBarSelected is emitted. The edit
 * focus is remembered on each focus change, because a menu opened by keyboard takes the focus from
 * the control that its commands are meant for.
 */
#include "menus/SharedMenuBar.h"

#include "menus/FocusedEditCommands.h"
#include "menus/QuitSequence.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

// One line of a menu table. A row must come after the row of its parent, because build looks the
// parent up among the menus made so far.
struct SharedMenuBar::Row {
    // The menu or submenu the row belongs to, by name; empty for a top-level menu.
    const char* Parent;
    // The key in mItems, and in mMenus for a menu, as well as the action's object name and the
    // name that handlers are bound under.
    const char* Name;
    // The caption, with & before the mnemonic letter; "-" makes a separator.
    const char* Text;
    // In Qt's portable notation; empty for none. It is read for command items, not for menus or
    // separators.
    const char* Shortcut;
    ItemClass Class = ItemClass::Item;
    bool Submenu = false;
    bool Visible = true;
};

namespace {
// The dynamic property that build stores the ItemClass in and ClassOf reads back.
const char* const ItemClassProperty = "itemClass";

QAction::MenuRole roleOf(SharedMenuBar::ItemClass itemClass) {
    switch (itemClass) {
    case SharedMenuBar::ItemClass::Quit:
        return QAction::QuitRole;
    case SharedMenuBar::ItemClass::Preferences:
        return QAction::PreferencesRole;
    case SharedMenuBar::ItemClass::Application:
        return QAction::ApplicationSpecificRole;
    case SharedMenuBar::ItemClass::Item:
        break;
    }
    // Plain items get NoRole, because Qt's default role lets macOS move an item according to the
    // words in its caption.
    return QAction::NoRole;
}
} // namespace

// The calls to the four menu methods fix the bar order, since build appends each top-level menu to
// mTopMenus.
SharedMenuBar::SharedMenuBar(QObject* parent) : QObject(parent) {
    FileMenu();
    EditMenu();
    WindowMenu();
    HelpMenu();
    connect(qApp, &QApplication::focusChanged, this, &SharedMenuBar::app_FocusChanged);
    // focusChanged reports later changes only, so the present focus is taken as the starting
    // point.
    mEditFocus = QApplication::focusWidget();
    mEditFocusHolder = mEditFocus ? mEditFocus->parentWidget() : nullptr;
    enableEditItems();
}

// Defined here because the header only declares QMenu, and destroying the unique_ptr elements
// needs the complete type.
SharedMenuBar::~SharedMenuBar() = default;

// MenuEnabling::RebuildRecent keeps the first two actions of FileRecent and removes the rest, so
// Clear and its separator must stay the first two rows there and no other fixed row may follow
// them.
void SharedMenuBar::FileMenu() {
    build({
        {"", "FileMenu", "&File", ""},
        {"FileMenu", "FileNew", "&New", "Ctrl+N"},
        {"FileMenu", "UntitledSeparator2", "-", ""},
        {"FileMenu", "FileOpen", "&Open", "Ctrl+O"},
        {"FileMenu", "FileRecent", "Recent", "", ItemClass::Item, true},
        {"FileRecent", "RecentClear", "Clear", ""},
        {"FileRecent", "UntitledSeparator3", "-", ""},
        {"FileMenu", "UntitledSeparator0", "-", ""},
        {"FileMenu", "FileSave", "&Save", "Ctrl+S"},
        {"FileMenu", "FileSaveAs", "Save &As...", "Ctrl+Shift+S"},
        {"FileMenu", "UntitledSeparator1", "-", ""},
        {"FileMenu", "FilePrint", "Print", "", ItemClass::Item, true},
        {"FilePrint", "PrintVisual", "Visual", ""},
        {"FilePrint", "PrintSource", "Source", ""},
        {"FilePrint", "PrintDiff", "Diff", ""},
        {"FileMenu", "FileExport", "Export", "", ItemClass::Item, true},
        {"FileExport", "ExportVisualPDF", "Visual PDF", ""},
        {"FileExport", "ExportSourcePDF", "Source PDF", ""},
        {"FileExport", "ExportDiffPDF", "Diff PDF", ""},
        {"FileExport", "UntitledSeparator6", "-", ""},
        {"FileExport", "ExportVisualHTML", "Visual HTML", ""},
        {"FileMenu", "UntitledSeparator7", "-", ""},
        {"FileMenu", "FileGitMenuItem", "Git", "", ItemClass::Item, true},
        {"FileGitMenuItem", "GitRefresh", "Refresh", ""},
        {"FileGitMenuItem", "UntitledSeparator8", "-", ""},
        {"FileGitMenuItem", "GitAdd", "Add", ""},
        {"FileGitMenuItem", "GitCommit", "Commit", ""},
        {"FileGitMenuItem", "GitFetch", "Fetch", ""},
        {"FileGitMenuItem", "GitPush", "Push", ""},
        {"FileMenu", "UntitledSeparator", "-", ""},
        {"FileMenu", "FileQuit", "E&xit", "", ItemClass::Quit},
    });
}

// Items without a handler are offered to FocusedEditCommands by these names, so renaming a row
// also changes what can serve it.
void SharedMenuBar::EditMenu() {
    build({
        {"", "EditMenu", "&Edit", ""},
        {"EditMenu", "EditUndo", "&Undo", "Ctrl+Z"},
        {"EditMenu", "EditSeparator1", "-", ""},
        {"EditMenu", "EditCut", "Cu&t", "Ctrl+X"},
        {"EditMenu", "EditCopy", "&Copy", "Ctrl+C"},
        {"EditMenu", "EditPaste", "&Paste", "Ctrl+V"},
        {"EditMenu", "EditClear", "&Delete", ""},
        {"EditMenu", "EditSeparator2", "-", ""},
        {"EditMenu", "EditSelectAll", "Select &All", "Ctrl+A"},
        {"EditMenu", "UntitledSeparator5", "-", ""},
        {"EditMenu", "EditSettings", "Settings...", "", ItemClass::Preferences},
    });
}

void SharedMenuBar::WindowMenu() {
    build({{"", "WindowMenu", "Window", ""}});
}

// The two trailing false values of the separator row are Submenu and Visible.
void SharedMenuBar::HelpMenu() {
    build({
        {"", "HelpMenu", "&Help", ""},
        {"HelpMenu", "HelpAbout", "About", "", ItemClass::Application},
        // The separator between About and Check for Updates is never shown.
        {"HelpMenu", "UntitledSeparator4", "-", "", ItemClass::Application, false, false},
        {"HelpMenu", "HelpCheckforUpdates", "Check for Updates", "", ItemClass::Application},
    });
}

void SharedMenuBar::build(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        const QString name = QString::fromLatin1(row.Name);
        const QString text = QString::fromLatin1(row.Text);
        QAction* item = nullptr;
        if (!*row.Parent) {
            // The menus are popups of their own, shown from every window's bar.
            auto& menu = mTopMenus.emplace_back(std::make_unique<QMenu>(text));
            // Connected for top-level menus only: opening a submenu such as Recent does not set
            // the states again while its parent menu is open.
            connect(menu.get(), &QMenu::aboutToShow, this, &SharedMenuBar::menu_AboutToShow);
            connect(menu.get(), &QMenu::aboutToHide, this, &SharedMenuBar::menu_AboutToHide);
            mMenus.insert(name, menu.get());
            item = menu->menuAction();
        } else {
            QMenu* parent = mMenus.value(QString::fromLatin1(row.Parent));
            // Fails when a row stands before the row of its parent, or names a parent that is not
            // a menu.
            Q_ASSERT(parent);
            if (row.Submenu) {
                QMenu* submenu = parent->addMenu(text);
                mMenus.insert(name, submenu);
                item = submenu->menuAction();
            } else if (text == QStringLiteral("-")) {
                item = parent->addSeparator();
            } else {
                item = parent->addAction(text);
                item->setShortcut(
                    QKeySequence(QString::fromLatin1(row.Shortcut), QKeySequence::PortableText));
                // Choosing the quit item does not pass through Invoke, so a handler bound to its
                // name would not run.
                if (row.Class == ItemClass::Quit)
                    connect(item, &QAction::triggered, this, &SharedMenuBar::Quit);
                else
                    connect(item, &QAction::triggered, this, [this, name] { Invoke(name); });
            }
        }
        item->setObjectName(name);
        // A separator shows no caption.
        if (!item->isSeparator())
            item->setText(text);
        item->setVisible(row.Visible);
        item->setMenuRole(roleOf(row.Class));
        item->setProperty(ItemClassProperty, int(row.Class));
        // The actions of menus and submenus are entered too, which lets MenuEnabling disable
        // FileRecent as a whole.
        mItems.insert(name, item);
    }
}

QList<QMenu*> SharedMenuBar::Menus() const {
    QList<QMenu*> menus;
    for (const auto& menu : mTopMenus)
        menus.append(menu.get());
    return menus;
}

QAction* SharedMenuBar::Item(const QString& name) const {
    return mItems.value(name);
}

QMenu* SharedMenuBar::Menu(const QString& name) const {
    return mMenus.value(name);
}

// An action without the property, such as an OpenRecentMenuItem, reads as 0, which is
// ItemClass::Item.
SharedMenuBar::ItemClass SharedMenuBar::ClassOf(const QAction* item) {
    return item ? ItemClass(item->property(ItemClassProperty).toInt()) : ItemClass::Item;
}

// The item's enabled state is not touched; it follows at the next AutoEnable. The handler must be
// callable, because an empty one would still count as bound and would throw when invoked.
void SharedMenuBar::AddMenuHandler(const QString& name, Handler handler) {
    mHandlers.insert(name, std::move(handler));
}

// A bound handler has the last word: when it returns false, the focused control is not tried.
bool SharedMenuBar::Invoke(const QString& name) {
    if (const auto handler = mHandlers.constFind(name); handler != mHandlers.constEnd())
        return (*handler)();
    return FocusedEditCommands::Serve(editFocus(), name);
}

void SharedMenuBar::AutoEnable() {
    QWidget* focus = editFocus();
    for (auto it = mItems.cbegin(); it != mItems.cend(); ++it) {
        QAction* item = it.value();
        // Menus, separators and the quit item are the toolkit's: always available.
        if (item->menu() || item->isSeparator() || ClassOf(item) == ItemClass::Quit)
            continue;
        // A bound handler enables the item whatever has the focus; whether the command applies at
        // the moment is left to the slots of MenuBarSelected.
        item->setEnabled(HasHandler(it.key()) || FocusedEditCommands::CanServe(focus, it.key()));
    }
}

namespace {
// A menu bar takes the keyboard while a menu is opened from it with the keyboard, and gives it back
// once the menu closes.
bool isMenu(const QWidget* widget) {
    return qobject_cast<const QMenuBar*>(widget) || qobject_cast<const QMenu*>(widget);
}
} // namespace

QWidget* SharedMenuBar::editFocus() const {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isMenu(focus))
        return focus;
    // The QPointer is null once the control has been deleted, and the parent noted with it then
    // stands in.
    return mEditFocus ? mEditFocus.data() : mEditFocusHolder.data();
}

void SharedMenuBar::app_FocusChanged(QWidget*, QWidget* now) {
    // Focus moving into a menu leaves the record alone. A null now, as when the application loses
    // the focus, clears it.
    if (!now || !isMenu(now)) {
        mEditFocus = now;
        // Noted now, because a deleted widget can no longer be asked for its parent.
        mEditFocusHolder = now ? now->parentWidget() : nullptr;
    }
    enableEditItems();
}

void SharedMenuBar::menu_AboutToHide() {
    // The menu bar gives the keyboard back once the menu has gone (an item chosen by its letter
    // runs first); a widget gone meanwhile leaves it in the bar, where the keys typed next are lost.
    QTimer::singleShot(0, this, [this] {
        QWidget* focus = QApplication::focusWidget();
        // Acts only when the control is gone, its parent is still there and the menu bar holds the
        // keyboard. Moving from File to Edit also hides a menu, but then a popup is open again and
        // the focus must stay.
        if (mEditFocus || !mEditFocusHolder || !focus || !qobject_cast<QMenuBar*>(focus) ||
            QApplication::activePopupWidget())
            return;
        mEditFocusHolder->setFocus(Qt::MenuBarFocusReason);
    });
}

void SharedMenuBar::enableEditItems() {
    // The Edit shortcuts follow the focus between menu openings.
    QWidget* focus = editFocus();
    // Items with a handler are passed over, so that a focus change does not undo a state the
    // application has set for them.
    for (const QString& name : FocusedEditCommands::ItemNames())
        if (QAction* item = Item(name); item && !HasHandler(name))
            item->setEnabled(FocusedEditCommands::CanServe(focus, name));
}

void SharedMenuBar::menu_AboutToShow() {
    // Must come before the signal: it overwrites the state of command items, and would wipe out
    // what the slots decide.
    AutoEnable();
    emit MenuBarSelected();
}

void SharedMenuBar::Quit() {
    QuitSequence::Start();
}
