#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QWidget;

// A pop-up menu built at run time: items with a caption and an optional tag, separators (an item
// captioned "-"), shown at a screen position. Show waits for the choice and gives the chosen item,
// or none when the menu was dismissed.
class PopupMenu {
public:
    struct Item {
        QString Caption;
        QVariant Tag;
        // A disabled item is shown greyed and cannot be chosen.
        bool Enabled = true;
    };

    void AddItem(const QString& caption, const QVariant& tag = {}, bool enabled = true);
    const QList<Item>& Items() const { return mItems; }

    // Shows the menu at globalPosition (screen coordinates) and waits for the choice.
    std::optional<Item> Show(const QPoint& globalPosition, QWidget* parent = nullptr) const;
    // Shows the menu of a button next to it (PlaceBeside) and waits for the choice.
    std::optional<Item> ShowBeside(QWidget* button) const;

    // Where a menu of menuSize opens for a button at button (all in screen coordinates): under the
    // button, sharing its left edge, or its right edge when the menu would otherwise cross the
    // window's right edge; above the button when there is no room below it on the screen; and
    // always wholly on the screen.
    static QPoint PlaceBeside(const QRect& button, const QSize& menuSize, const QRect& window, const QRect& screen);

    // Answers a shown menu with the index of the chosen item in Items(), or none for a dismissal.
    using Chooser = std::function<std::optional<int>(const PopupMenu& menu, const QPoint& globalPosition)>;
    // Replaces the real menu (tests answer at once); an empty chooser restores it.
    static void SetChooser(Chooser chooser);

private:
    // The item of a choice, or none for a dismissal or an item that cannot be chosen.
    std::optional<Item> itemAt(std::optional<int> chosen) const;

    QList<Item> mItems;
};
