#include "menus/MainMenuBar.h"

#include <QMenu>

MainMenuBar::MainMenuBar(QWidget* parent) : QMenuBar(parent) {
    QMenu* file = addMenu(QStringLiteral("&File"));
    addItem(file, QStringLiteral("FileNew"), QStringLiteral("New"), QKeySequence::New);
    addItem(file, QStringLiteral("FileOpen"), QStringLiteral("Open..."), QKeySequence::Open);
    addItem(file, QStringLiteral("FileSave"), QStringLiteral("Save"), QKeySequence::Save);
    addItem(file, QStringLiteral("FileSaveAs"), QStringLiteral("Save As..."), QKeySequence::SaveAs);
    QMenu* edit = addMenu(QStringLiteral("&Edit"));
    addItem(edit, QStringLiteral("EditSettings"), QStringLiteral("Settings..."));
    addMenu(QStringLiteral("&Window"));
    QMenu* help = addMenu(QStringLiteral("&Help"));
    addItem(help, QStringLiteral("HelpCheckforUpdates"), QStringLiteral("Check for Updates"));
    addItem(help, QStringLiteral("HelpAbout"), QStringLiteral("About"));
    for (QMenu* menu : {file, edit, help})
        connect(menu, &QMenu::aboutToShow, this, &MainMenuBar::AboutToShowMenu);
}

QAction* MainMenuBar::addItem(QMenu* menu, const QString& name, const QString& text,
                              const QKeySequence& shortcut) {
    QAction* item = menu->addAction(text);
    item->setObjectName(name);
    item->setShortcut(shortcut);
    mItems.insert(name, item);
    return item;
}
