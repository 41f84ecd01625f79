#include "platform/Openable.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

void Openable::Open() {
    if (mOpened)
        return;
    // Marked first: a handler that shows the object again must not open it twice.
    mOpened = true;
    openingPass();
}

void Openable::OpenTree(QObject* root) {
    if (!root)
        return;
    QPointer<QObject> guard(root);
    // A copy: an opening handler may add or remove children.
    const QObjectList children = root->children();
    for (QObject* child : children) {
        // Another window opens when it is shown itself, not with its owner.
        if (auto* widget = qobject_cast<QWidget*>(child); widget && widget->isWindow())
            continue;
        OpenTree(child);
        if (!guard)
            return;
    }
    if (auto* openable = dynamic_cast<Openable*>(root))
        openable->Open();
}
