#pragma once

#include <QtGlobal>

class QEvent;

// The user's own input to the program: keys, mouse presses, wheel turns and touches, counted as
// the application delivers them. Parts that judge whether the user has been working with the
// program (rather than only watching it change) compare the count at two moments. The
// application object notes every input event; nothing else does but tests.
namespace UserInput {
// Whether the event is input of the kind counted.
bool IsInput(const QEvent* event);
// One more input.
void Note();
// Inputs noted since the program started.
quint64 Count();
} // namespace UserInput
