#include "menus/QuitSequence.h"

#include "controls/lsWindow.h"
#include "platform/DialogService.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>

namespace {
QPointer<QuitSequence>& running() {
    static QPointer<QuitSequence> sequence;
    return sequence;
}
} // namespace

QuitSequence::QuitSequence() : QObject(QCoreApplication::instance()) {
    collectWindows();
}

bool QuitSequence::collectWindows() {
    bool found = false;
    // A dialog (a message, a file or progress dialog) is the user's to answer, never closed here.
    // Nor is what stands outside the window manager's windows: the tray's icon, on a desktop whose
    // notification area holds it as a window, stays in its place until the program ends, also
    // through a quit that is cancelled or fails.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && !qobject_cast<QMenu*>(window) && !qobject_cast<QDialog*>(window) &&
            !window->windowFlags().testFlag(Qt::BypassWindowManagerHint) && !mAsked.contains(window)) {
            mWindows.append(window);
            mAsked.append(window);
            found = true;
        }
    return found;
}

void QuitSequence::Start(int exitCode) {
    if (running()) {
        if (exitCode != 0)
            running()->mExitCode = exitCode;
        return;
    }
    running() = new QuitSequence;
    running()->mExitCode = exitCode;
    running()->next();
}

bool QuitSequence::Running() {
    return !running().isNull();
}

void QuitSequence::next() {
    // A message on screen (a failure told while the quit went on, say) is answered first: nothing
    // of the quit takes it away, neither a window's closing nor the program's end.
    if (DialogService::MessagesOnScreen() > 0) {
        DialogService::WhenNoMessage(this, [this] { next(); });
        return;
    }
    const QPointer<QuitSequence> self(this);
    // A window's closing may close or delete others, and asks its questions in nested loops.
    while (!mWindows.isEmpty()) {
        const QPointer<QWidget> window = mWindows.takeFirst();
        if (!window || !window->isVisible())
            continue;
        const bool closed = window->close();
        if (!self)
            return;
        if (closed || !window)
            continue;
        auto* deferring = qobject_cast<lsWindow*>(window.data());
        if (deferring && deferring->IsClosingDeferred()) {
            connect(deferring, &lsWindow::ClosingSettled, this, &QuitSequence::window_ClosingSettled,
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
            return;
        }
        // Kept open (a cancelled question): the program goes on.
        finish();
        return;
    }
    // A window opened while a save was waited for is asked too.
    if (collectWindows()) {
        next();
        return;
    }
    const int exitCode = mExitCode;
    finish();
    // An error's end says so in its exit code; an ordinary quit goes through the application's
    // own (which closes what is left, and does nothing outside the main loop).
    if (exitCode != 0)
        QCoreApplication::exit(exitCode);
    else
        QCoreApplication::quit();
}

void QuitSequence::window_ClosingSettled(bool closed) {
    if (closed)
        next();
    else
        finish();
}

void QuitSequence::finish() {
    if (running() == this)
        running() = nullptr;
    deleteLater();
}
