// Which key events are a receiver's own, fed in the order the window system delivers them: a key
// held down repeats as a release and a press stamped with one time, the repeat flag set only on
// those whose follower had already arrived.
#include "platform/KeysDown.h"

#include <QKeyEvent>
#include <gtest/gtest.h>
#include <vector>

namespace {
constexpr quint32 ReturnCode = 36;
constexpr quint32 LetterCode = 38;

struct Step {
    QEvent::Type type;
    quint32 scanCode;
    ulong time;
    bool repeat;
    bool own;
};

// The focus goes elsewhere between two steps.
const Step FocusLost{QEvent::None, 0, 0, false, true};

Step press(ulong time, bool own, bool repeat = false, quint32 code = ReturnCode) {
    return {QEvent::KeyPress, code, time, repeat, own};
}
Step release(ulong time, bool own, bool repeat = false, quint32 code = ReturnCode) {
    return {QEvent::KeyRelease, code, time, repeat, own};
}
// The shortcut check that goes before a press.
Step check(ulong time, bool own, bool repeat = false) {
    return {QEvent::ShortcutOverride, ReturnCode, time, repeat, own};
}

struct Case {
    const char* name;
    std::vector<Step> steps;
};

void run(const Case& sequence) {
    SCOPED_TRACE(sequence.name);
    KeysDown keys;
    for (size_t i = 0; i < sequence.steps.size(); ++i) {
        const Step& step = sequence.steps[i];
        if (step.type == QEvent::None) {
            keys.Clear();
            continue;
        }
        const int key = step.scanCode == LetterCode ? Qt::Key_A : Qt::Key_Return;
        QKeyEvent event(step.type, key, Qt::NoModifier, step.scanCode, 0, 0, QString(), step.repeat);
        event.setTimestamp(step.time);
        EXPECT_EQ(keys.Take(event), step.own) << "step " << i;
    }
}
} // namespace

TEST(KeysDown, AKeyThatWentDownHereIsOwnWhileItRepeats) {
    for (const Case& sequence : {
             Case{"typed", {check(100, true), press(100, true), release(180, true)}},
             // Held: the flag is missing on the last repeat, whose press had not yet arrived when
             // its release came.
             Case{"held",
                  {press(100, true), release(760, true, true), check(760, true, true), press(760, true, true),
                   release(800, true), press(800, true), release(900, true)}},
             // Without a scan code (a key posted by a program) the key's code tells it.
             Case{"no scan code", {press(100, true, false, 0), release(120, true, false, 0)}},
         })
        run(sequence);
}

// The Return that answered a question went down in the question's window and stays down; it
// repeats into the editor's window: none of it is the editor's, and the next key typed is.
TEST(KeysDown, AKeyThatWentDownElsewhereIsNotOwnNorAreItsRepeats) {
    for (const Case& sequence : {
             Case{"held from elsewhere",
                  {release(500, false), check(500, false), press(500, false), release(540, false, true),
                   check(540, false, true), press(540, false, true), release(580, false), press(580, false),
                   release(620, false),
                   // Another key goes down: the repeating ends, and keys are typed again.
                   press(700, true, false, LetterCode), release(760, true, false, LetterCode),
                   press(800, true), release(850, true)}},
             Case{"released after the focus went", {press(100, true), FocusLost, release(150, false)}},
             Case{"released elsewhere, repeated here",
                  {press(100, true), FocusLost, press(300, false, true)}},
             // A key sent without a time has nothing that ties it to the release refused before it.
             Case{"sent without a time",
                  {release(0, false), check(0, true), press(0, true), release(0, true), press(0, true),
                   release(0, true)}},
         })
        run(sequence);
}
