#include "suite/editor/EditorInputQueue.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <algorithm>
#include <iterator>
#include <utility>

namespace {
const QString kAgain = QStringLiteral("again");
const QString kFocus = QStringLiteral("focus");

bool matchesKey(const QEvent& event, QKeySequence::StandardKey key) {
    return (event.type() == QEvent::ShortcutOverride || event.type() == QEvent::KeyPress) &&
           static_cast<const QKeyEvent&>(event).matches(key);
}
} // namespace

EditorInputQueue::EditorInputQueue(QObject* owner, Page page) : mOwner(owner), mPage(std::move(page)) {}

EditorInputQueue::~EditorInputQueue() = default;

bool EditorInputQueue::IsPasteKey(const QEvent& event) {
    return matchesKey(event, QKeySequence::Paste);
}

bool EditorInputQueue::IsCopyKey(const QEvent& event) {
    return event.type() == QEvent::KeyPress &&
           (matchesKey(event, QKeySequence::Cut) || matchesKey(event, QKeySequence::Copy));
}

// ---- held -------------------------------------------------------------------------------------

bool EditorInputQueue::HeldAlready(QObject* watched, QObject* view, const QEvent& event) {
    if (watched == view && &event == mLastHeld && event.type() == mLastHeldType)
        return true;
    mLastHeld = &event;
    mLastHeldType = event.type();
    return false;
}

void EditorInputQueue::HoldEvent(QObject* target, const QEvent& event) {
    mHeld.push_back(Held{target, std::unique_ptr<QEvent>(event.clone()), {}, {}});
}

void EditorInputQueue::HoldStep(std::function<void()> step, const QString& kind, qint64 copy) {
    if (!kind.isEmpty() && !mHeld.empty() && mHeld.back().kind == kind)
        mHeld.back().step = std::move(step);
    else
        mHeld.push_back(Held{nullptr, nullptr, std::move(step), kind, copy});
}

void EditorInputQueue::HoldFirst(std::function<void()> step, const QString& kind) {
    mHeld.insert(mHeld.begin(), Held{nullptr, nullptr, std::move(step), kind});
}

void EditorInputQueue::Release() {
    // One at a time from the front: a step handed over may wait for the page (a nested loop), and
    // what the user does meanwhile queues behind what is still waiting.
    if (mReleasing || !mPage.takesInput())
        return;
    const QPointer<QObject> owner = mOwner;
    mReleasing = true;
    // Input and scripts reach the page on separate channels: a step waits until the page has seen
    // the input handed over before it (also input that went straight in before it was held), and
    // input after a step until the page has run its scripts.
    bool inputSent = true;
    bool commandSent = ScriptsPending();
    bool completionOff = false;
    // A page that goes meanwhile (its renderer ended) takes nothing more: the rest waits for the
    // page made in its place.
    while (!mHeld.empty() && mPage.takesInput()) {
        // In hand while the page is waited for: a page lost meanwhile puts it back after what the
        // lost page had been handed (PageLost).
        mInHand = std::make_unique<Held>(std::move(mHeld.front()));
        mHeld.erase(mHeld.begin());
        if (mInHand->event) {
            if (!completionOff) {
                completionOff = true;
                mPage.completionOff(true);
                if (!owner)
                    return;
            }
            if (std::exchange(commandSent, false)) {
                mPage.scriptsRun();
                if (!owner)
                    return;
                // Run, or not answered in time (the page stopped): either way not waited for again.
                ScriptsConfirmed(mScriptsSent);
            }
            if (!takeInHand())
                break;
            Held item = std::move(*mInHand);
            mInHand.reset();
            inputSent = true;
            mReplaying = item.event.get();
            mReplayingAgain = item.kind == kAgain;
            mPage.deliver(item.target, item.event.get());
            if (!owner)
                return;
            mReplaying = nullptr;
        } else if (mInHand->step) {
            if (std::exchange(inputSent, false)) {
                mPage.catchUp();
                if (!owner)
                    return;
            }
            if (!takeInHand())
                break;
            Held item = std::move(*mInHand);
            mInHand.reset();
            ++mStepDepth;
            item.step();
            if (!owner)
                return;
            --mStepDepth;
            // Whatever the step sent (a script the page does not count, its focus) goes in
            // before the input after it.
            commandSent = true;
        } else {
            mInHand.reset();
        }
    }
    if (completionOff) {
        mPage.catchUp();
        if (!owner)
            return;
        mPage.completionOff(false);
        if (!owner)
            return;
    }
    mReleasing = false;
}

bool EditorInputQueue::takeInHand() {
    // A page lost during the wait took it back, behind what it had been handed.
    if (!mInHand)
        return false;
    // A page not taking input (a new text on its way): it waits at the front.
    if (!mPage.takesInput()) {
        mHeld.insert(mHeld.begin(), std::move(*mInHand));
        mInHand.reset();
        return false;
    }
    return true;
}

// ---- clipboard --------------------------------------------------------------------------------

qint64 EditorInputQueue::copyOf(const Held& held) {
    if (held.event)
        return IsCopyKey(*held.event) ? -1 : 0;
    return held.copy;
}

EditorInputQueue::Clip EditorInputQueue::PasteOf(const QString& clipboardText, qint64 readAt) const {
    Clip paste;
    paste.paste = true;
    paste.text = clipboardText;
    paste.readAt = readAt;
    // The last cut or copy before the paste decides, from the back: what waits, what is being
    // handed over, what the page was handed. A key's puts its text on the clipboard in the page
    // (which the page's paste then takes); one of the editor's own once the page has reported it,
    // from when the clipboard holds it.
    const auto follow = [&paste](qint64 copy) {
        paste.afterCopy = true;
        paste.follows = std::max<qint64>(copy, 0);
    };
    for (auto held = mHeld.rbegin(); held != mHeld.rend(); ++held) {
        if (const qint64 copy = copyOf(*held)) {
            follow(copy);
            return paste;
        }
    }
    if (mInHand) {
        if (const qint64 copy = copyOf(*mInHand)) {
            follow(copy);
            return paste;
        }
    }
    for (auto kept = mKept.rbegin(); kept != mKept.rend(); ++kept) {
        if (kept->event && IsCopyKey(*kept->event)) {
            follow(-1);
            return paste;
        }
        if (!kept->event && kept->clip.copy) {
            if (!mCopied.contains(kept->clip.copy))
                follow(kept->clip.copy);
            return paste;
        }
    }
    return paste;
}

bool EditorInputQueue::CopyDone(qint64 copy, const QString& text) {
    if (copy <= 0 || copy > mCopies || mCopied.contains(copy))
        return false;
    mCopied.insert(copy, text);
    return true;
}

// A cut or copy that found nothing selected put nothing on the clipboard: the paste behind it takes
// the clipboard's text, or what a copy of the page's before it puts there if the clipboard had not
// yet taken that one when the text was read, as behind the keys' copy (afterCopy).
EditorInputQueue::Clip EditorInputQueue::Pasted(Clip paste) const {
    const auto copied = mCopied.constFind(paste.follows);
    if (paste.follows && copied != mCopied.cend()) {
        if (!copied->isEmpty()) {
            paste.text = *copied;
            paste.afterCopy = false;
        }
        paste.follows = 0;
    }
    return paste;
}

void EditorInputQueue::DropReplays() {
    std::erase_if(mHeld, [](const Held& held) { return held.kind == kAgain; });
}

// ---- kept -------------------------------------------------------------------------------------

void EditorInputQueue::PageStarted() {
    mKeysSent = 0;
    mKeysSeen = 0;
    mScriptsSent = 0;
    mScriptsConfirmed = 0;
}

bool EditorInputQueue::Keep(QObject* watched, QObject* view, const QEvent& event, qint64 textSerial) {
    const QEvent::Type type = event.type();
    // An event the input widget left unaccepted goes on to the view: it is the same input.
    if (watched == view && &event == mLastKept && type == mLastKeptType)
        return false;
    mLastKept = &event;
    mLastKeptType = type;
    // Text from an input method has no press the page counts, so nothing would ever tell that the
    // page has it, and handing it over again could type it twice: it is not kept, and the page is
    // asked to report it as soon as it has it.
    if (type == QEvent::InputMethod)
        return !static_cast<const QInputMethodEvent&>(event).commitString().isEmpty();
    const bool press =
        type == QEvent::KeyPress || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if (press)
        ++mKeysSent;
    Kept kept;
    kept.event.reset(event.clone());
    // The text a paste took from the clipboard, which a page made again gets as it was.
    if (type == QEvent::KeyPress && IsPasteKey(event))
        kept.pasted = QGuiApplication::clipboard()->text();
    // The shortcut check goes before its key's press, and belongs to it.
    kept.press = press || type == QEvent::ShortcutOverride;
    kept.number = type == QEvent::ShortcutOverride ? mKeysSent + 1 : mKeysSent;
    kept.textSerial = textSerial;
    mKept.push_back(std::move(kept));
    return mKept.size() % ReportEvery == 0;
}

qint64 EditorInputQueue::KeepScript(const QString& script, qint64 textSerial, const Clip& clip) {
    ++mScriptsSent;
    Kept kept;
    kept.script = script;
    kept.clip = clip;
    kept.number = mScriptsSent;
    kept.textSerial = textSerial;
    mKept.push_back(std::move(kept));
    return mScriptsSent;
}

void EditorInputQueue::Drop(qint64 keysSeen, qint64 scriptsSeen) {
    std::erase_if(mKept, [&](const Kept& kept) {
        if (!kept.event)
            return kept.number <= scriptsSeen;
        return kept.press ? kept.number <= keysSeen : kept.number < keysSeen;
    });
    mKeysSeen = std::max(mKeysSeen, std::min(keysSeen, mKeysSent));
    ScriptsConfirmed(scriptsSeen);
    // No paste waits or is on its way that could follow a cut or copy made.
    if (mKept.empty() && mHeld.empty() && !mInHand)
        mCopied.clear();
}

void EditorInputQueue::ScriptsConfirmed(qint64 scriptsSeen) {
    mScriptsConfirmed = std::max(mScriptsConfirmed, std::min(scriptsSeen, mScriptsSent));
}

void EditorInputQueue::ForgetUnseenKeys(qint64 seen) {
    mKeysSent = std::min(mKeysSent, seen);
    mKeysSeen = std::min(mKeysSeen, mKeysSent);
}

void EditorInputQueue::AdoptText(qint64 textSerial) {
    for (Kept& kept : mKept)
        kept.textSerial = textSerial;
}

bool EditorInputQueue::HasUnreportedEdits(qint64 textSerial) const {
    return std::any_of(mKept.begin(), mKept.end(), [textSerial](const Kept& kept) {
        if (kept.textSerial != textSerial)
            return false;
        // Every command edits but a copy.
        if (!kept.event)
            return !kept.clip.copy || kept.clip.cut;
        if (kept.event->type() != QEvent::KeyPress)
            return false;
        // Any key but those that only move, select or copy: the editor's shortcuts edit too (a cut,
        // an undo, a line moved with Alt+Up).
        const auto& key = static_cast<const QKeyEvent&>(*kept.event);
        switch (key.key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_Escape:
            return false;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return bool(key.modifiers() & Qt::AltModifier);
        default:
            return !(key.matches(QKeySequence::Copy) || key.matches(QKeySequence::SelectAll));
        }
    });
}

bool EditorInputQueue::PageLost(qint64 textSerial, bool searchFocused) {
    // What the page was handed since its last report goes to the new page first, in order, before
    // what was held since the page went. Keys typed into the page's search field are not for the
    // new page's text. Input for a text the owner has replaced since is dropped.
    std::vector<Held> again;
    bool copied = false;
    // A paste goes in as the text it pasted, or, after a cut or copy that goes in again too, as
    // what that puts on the clipboard (the text of one of the editor's own, once known).
    const auto pasteAgain = [&](Clip paste) {
        paste.afterCopy = copied;
        again.push_back(Held{nullptr, nullptr, [run = mPage.paste, paste] { run(paste); }, kAgain});
    };
    for (Kept& kept : mKept) {
        if (kept.textSerial != textSerial)
            continue;
        if (kept.event) {
            if (searchFocused)
                continue;
            // A paste key's shortcut check is not handed over, or the engine would take the next
            // key for a paste.
            if (kept.event->type() == QEvent::KeyPress && IsPasteKey(*kept.event)) {
                Clip paste;
                paste.paste = true;
                paste.text = kept.pasted;
                pasteAgain(paste);
            } else if (!IsPasteKey(*kept.event)) {
                copied = copied || IsCopyKey(*kept.event);
                again.push_back(Held{nullptr, std::move(kept.event), {}, kAgain});
            }
        } else if (kept.clip.paste) {
            pasteAgain(kept.clip);
        } else {
            copied = copied || kept.clip.copy != 0;
            again.push_back(
                Held{nullptr, nullptr,
                     [run = mPage.runScript, script = kept.script, clip = kept.clip] { run(script, clip); },
                     kAgain, kept.clip.copy});
        }
    }
    mKept.clear();
    mLastKept = nullptr;
    // The scripts the page had not run went with it, and go in again with the rest.
    mScriptsConfirmed = mScriptsSent;
    // What was in hand as the page went follows what the page had been handed.
    if (mInHand) {
        again.push_back(std::move(*mInHand));
        mInHand.reset();
    }
    // The new page's focus, asked for already, stays first.
    if (FrontIs(kFocus)) {
        again.insert(again.begin(), std::move(mHeld.front()));
        mHeld.erase(mHeld.begin());
    }
    mHeld.insert(mHeld.begin(), std::make_move_iterator(again.begin()), std::make_move_iterator(again.end()));
    return !mHeld.empty();
}
