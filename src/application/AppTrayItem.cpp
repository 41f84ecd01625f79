/*
 * Routes the tray icon's left and right clicks through Pressed to the application object; other
 * activation reasons, such as a double click, are ignored.
 */
#include "application/AppTrayItem.h"

#include "application/App.h"
#include "mainwindow/windowMain.h"

AppTrayItem::AppTrayItem(QObject* parent) : QSystemTrayIcon(parent) {
    setToolTip(QStringLiteral("Quendrel"));
    connect(this, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            Pressed(LeftPress);
        else if (reason == QSystemTrayIcon::Context)
            Pressed(RightPress);
    });
}

void AppTrayItem::Pressed(int type) {
    App* app = App::instance();
    if (type == LeftPress) {
        // Must come first: frontmostWindow is a QPointer, null once its window is destroyed.
        app->getFrontmostWindow();
        app->frontmostWindow->Show();
    } else if (type == RightPress) {
        app->showMenu();
    }
}
