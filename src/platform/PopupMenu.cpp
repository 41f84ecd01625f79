#include "platform/PopupMenu.h"

#include <QAction>
#include <QMenu>

namespace {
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

std::optional<PopupMenu::Item> PopupMenu::Show(const QPoint& globalPosition, QWidget* parent) const {
    std::optional<int> chosen;
    if (chooser()) {
        chosen = chooser()(*this, globalPosition);
    } else {
        QMenu menu(parent);
        for (int i = 0; i < mItems.size(); ++i) {
            const Item& item = mItems.at(i);
            if (isSeparator(item)) {
                menu.addSeparator();
                continue;
            }
            // Plain text: an ampersand in a caption is shown, not taken for a mnemonic.
            QString caption = item.Caption;
            caption.replace(QLatin1Char('&'), QLatin1String("&&"));
            QAction* action = menu.addAction(caption);
            action->setData(i);
            action->setEnabled(item.Enabled);
        }
        if (QAction* action = menu.exec(globalPosition))
            chosen = action->data().toInt();
    }
    if (!chosen || *chosen < 0 || *chosen >= mItems.size() || isSeparator(mItems.at(*chosen)) ||
        !mItems.at(*chosen).Enabled)
        return std::nullopt;
    return mItems.at(*chosen);
}
