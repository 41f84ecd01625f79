#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// Ends the program once every visible window has closed, each asked in turn (a main window asks
// about its unsaved documents). A window that puts its closing off (a save that waits for a
// document's text) is waited for, without holding the event loop: the sequence goes on with the
// next window once it has closed. A window that stays open ends the sequence, and the program
// goes on. A quit asked for while one is under way is that same quit. A message on screen is never
// closed by the quit: each step, and the program's end, waits until the user has answered it.
class QuitSequence : public QObject {
    Q_OBJECT

public:
    // exitCode: the program's exit code once every window has closed (an unhandled error's ends it
    // with its own). Asked for while a quit is under way, a non-zero code becomes that quit's.
    static void Start(int exitCode = 0);
    // A quit is under way: its windows are still being asked, or one of them is still saving.
    static bool Running();

private:
    QuitSequence();
    void next();
    // Adds the visible windows not yet asked; false when there are none.
    bool collectWindows();
    void window_ClosingSettled(bool closed);
    // The sequence is over, quitting or not.
    void finish();

    // The windows still to be asked, and every window asked or to be asked.
    QList<QPointer<QWidget>> mWindows;
    QList<QPointer<QWidget>> mAsked;
    int mExitCode = 0;
};
