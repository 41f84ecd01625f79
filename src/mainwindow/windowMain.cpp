#include "mainwindow/windowMain.h"

#include "app/App.h"

#include <QCloseEvent>

windowMain::windowMain(QWidget* parent) : QMainWindow(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quendrel"));
    resize(1100, 720);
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
    QMainWindow::changeEvent(event);
}

void windowMain::closeEvent(QCloseEvent* event) {
    if (App* app = App::instance(); app && app->frontmostWindow == this)
        app->frontmostWindow = nullptr;
    QMainWindow::closeEvent(event);
}
