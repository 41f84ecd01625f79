/*
 * Keeps one process-wide tally of user input. Note counts each call it gets, so the IsInput test
 * belongs to its caller.
 */
#include "platform/UserInput.h"

#include <QEvent>

namespace {
quint64 gCount = 0;
} // namespace

namespace UserInput {

bool IsInput(const QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

void Note() {
    ++gCount;
}

quint64 Count() {
    return gCount;
}

} // namespace UserInput
