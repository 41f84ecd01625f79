#include "mainwindow/windowMain.h"

#include "app/App.h"
#include "menus/MainMenuBar.h"

#include <QCloseEvent>

windowMain::windowMain(QWidget* parent) : lsWindow(parent) {
    setWindowSettingsName(QStringLiteral("MainWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quendrel"));
    resize(1100, 720);
    auto* bar = new MainMenuBar(this);
    setMenuBar(bar);
    if (App* app = App::instance())
        app->_ApplicationAddMenuHandlers(bar);
    show();
}

windowMain::~windowMain() {
    if (App* app = App::instance(); app && app->frontmostWindow == this)
        app->frontmostWindow = nullptr;
}

void windowMain::Show() {
    show();
    raise();
    activateWindow();
}

void windowMain::OpenDocument(const BookmarkedFolderItemPtr&, bool) {}

void windowMain::ReloadHome() {}

void windowMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        if (App* app = App::instance())
            app->frontmostWindow = this;
    lsWindow::changeEvent(event);
}

void windowMain::closeEvent(QCloseEvent* event) {
    if (App* app = App::instance(); app && app->frontmostWindow == this)
        app->frontmostWindow = nullptr;
    lsWindow::closeEvent(event);
}
