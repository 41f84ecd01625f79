#pragma once

#include <QSet>
#include <QtGlobal>
#include <optional>

class QKeyEvent;

// The keys that went down in one receiver and are still down there, from the key events it is
// handed in the order the window system delivers them. A key held down keeps coming as the window
// system repeats it, to whatever has the focus now: a key that answered a question and closed it
// on its press (or whose release the sender lost) goes on into the window beneath, as its release
// and then a press and a release each time it repeats. Those are not keys typed here, and neither
// is the release of a key pressed elsewhere.
//
// A repeat is known by its flag, or, where the flag is missing (it is set only when the following
// press has already arrived), by coming at the very moment of a release just refused: the window
// system stamps a repeat's release and press with one time. A key sent without a time (time 0)
// carries nothing that ties it to a release before it, and counts as pressed.
class KeysDown {
public:
    // Whether the event is this receiver's own: a key press, its repeats and its release, or a
    // shortcut check of such a press. Presses and releases are recorded; a shortcut check is only
    // judged. Other events are always the receiver's.
    bool Take(const QKeyEvent& event);
    // Forgets every key: the focus went elsewhere, and keys released meanwhile are not seen.
    void Clear();

private:
    // The key's identity: its scan code where the window system gives one, else its Qt code.
    static quint64 Identity(const QKeyEvent& event);
    bool IsRepeat(const QKeyEvent& event, quint64 key) const;

    QSet<quint64> mDown;
    // The last key refused and its time, which a repeat's press shares with the release before it.
    struct Refused {
        quint64 key = 0;
        quint64 time = 0;
    };
    std::optional<Refused> mRefused;
};
