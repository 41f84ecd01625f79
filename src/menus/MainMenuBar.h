#pragma once

#include <QMenuBar>
#include <memory>

class QAction;
class SharedMenuBar;

// A main window's menu bar: it shows the program's one set of menus (SharedMenuBar), handed in by
// the window from the application object, so every window offers the same items in the same state.
// A bar made without menus (tests, a window without an application object) keeps a set of its own.
class MainMenuBar : public QMenuBar {
    Q_OBJECT

public:
    explicit MainMenuBar(QWidget* parent = nullptr, SharedMenuBar* menus = nullptr);
    ~MainMenuBar() override;

    // The menus shown.
    SharedMenuBar* Menus() const { return mMenus; }
    // The item of that name ("FileOpen"), or nullptr.
    QAction* Item(const QString& name) const;

private:
    std::unique_ptr<SharedMenuBar> mOwnMenus;
    SharedMenuBar* mMenus = nullptr;
};
