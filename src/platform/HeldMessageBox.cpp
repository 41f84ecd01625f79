#include "platform/HeldMessageBox.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>

HeldMessageBox::HeldMessageBox(QWidget* parent) : QMessageBox(parent) {
    connect(this, &QMessageBox::buttonClicked, this, [this] { mAnswered = true; });
}

HeldMessageBox::~HeldMessageBox() = default;

void HeldMessageBox::showEvent(QShowEvent* event) {
    // The box takes its size as it is shown, before it is on screen.
    QMessageBox::showEvent(event);
    if (mAnchor && mAnchor->isVisible()) {
        const QRect frame = mAnchor->frameGeometry();
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
}

void HeldMessageBox::closeEvent(QCloseEvent* event) {
    // Only the user's close (the window's close button) answers it, as Escape does.
    if (!event->spontaneous()) {
        event->ignore();
        return;
    }
    QMessageBox::closeEvent(event);
    if (event->isAccepted())
        mAnswered = true;
}

void HeldMessageBox::keyPressEvent(QKeyEvent* event) {
    QMessageBox::keyPressEvent(event);
    // Escape presses the escape button, or rejects a box that has none.
    if (event->key() == Qt::Key_Escape && !isVisible())
        mAnswered = true;
}

void HeldMessageBox::hideEvent(QHideEvent* event) {
    QMessageBox::hideEvent(event);
    if (mAnswered || event->spontaneous())
        return;
    // Hidden without an answer: it is shown again.
    QTimer::singleShot(0, this, [this] {
        if (!mAnswered && !isVisible())
            show();
    });
}
