#pragma once

#include <QAction>
#include <QHash>
#include <QMenuBar>

// The menu bar with the File, Edit, Window and Help menus. Items are found by their name.
class MainMenuBar : public QMenuBar {
    Q_OBJECT

public:
    explicit MainMenuBar(QWidget* parent = nullptr);

    // The item of that name ("FileOpen"), or nullptr.
    QAction* Item(const QString& name) const { return mItems.value(name); }

signals:
    // Raised before any of its menus opens, so that items can be enabled to match.
    void AboutToShowMenu();

private:
    QAction* addItem(QMenu* menu, const QString& name, const QString& text,
                     const QKeySequence& shortcut = {});

    QHash<QString, QAction*> mItems;
};
