/*
 * Decides which key events belong to a receiver. Take reduces each event to one number and looks
 * it up in the set of keys now down. IsRepeat judges only keys outside that set, by the event's
 * flag and the refusal Take last stored.
 */
#include "platform/KeysDown.h"

#include <QKeyEvent>

quint64 KeysDown::Identity(const QKeyEvent& event) {
    // Scan codes and Qt codes kept apart: a scan code is small, a Qt code is marked.
    if (event.nativeScanCode() != 0)
        return event.nativeScanCode();
    return (quint64(1) << 32) | quint64(uint(event.key()));
}

bool KeysDown::IsRepeat(const QKeyEvent& event, quint64 key) const {
    if (event.isAutoRepeat())
        return true;
    return mRefused && mRefused->key == key && event.timestamp() != 0 && mRefused->time == event.timestamp();
}

bool KeysDown::Take(const QKeyEvent& event) {
    const quint64 key = Identity(event);
    switch (event.type()) {
    case QEvent::ShortcutOverride:
        return mDown.contains(key) || !IsRepeat(event, key);
    case QEvent::KeyPress:
        if (mDown.contains(key))
            return true;
        if (IsRepeat(event, key)) {
            mRefused = Refused{key, event.timestamp()};
            return false;
        }
        mDown.insert(key);
        mRefused.reset();
        return true;
    case QEvent::KeyRelease:
        if (!mDown.contains(key)) {
            // Refusing key 38 at time 5000 makes an unflagged press of 38 at 5000 count as a
            // repeat, while one at 5030 is taken.
            mRefused = Refused{key, event.timestamp()};
            return false;
        }
        // A repeat's release: the key is still down.
        if (!event.isAutoRepeat())
            mDown.remove(key);
        return true;
    default:
        return true;
    }
}

void KeysDown::Clear() {
    mDown.clear();
    mRefused.reset();
}
