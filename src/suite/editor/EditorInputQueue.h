#pragma once

#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// The one order of what the user does in a source editor: keys, clicks, text from an input method,
// and the editor's commands (the Edit menu, a paste of the window system's selection, undo, a
// scripted step). Keys and clicks reach the editor's page on the engine's input channel, commands
// as scripts on another: either can overtake the other, and a page whose renderer ends takes with
// it whatever it had not yet reported. So everything goes through here.
//
// Held: what waits, in order, because the page cannot take it yet (still loading, a text on its
// way, made again after its renderer ended) or because a command went before it that the page has
// not yet run. Nothing overtakes what is held: once something waits, everything after it waits
// behind it, and Release hands it over from the front, each command only once the page has seen
// the input before it, each input only once the page has run the commands before it.
//
// Kept: what the page was handed since its last report (input events with the number of the press
// each is or follows, and command scripts with their number). A report drops what it says the page
// has; a page lost with its renderer gets the rest again (PageLost), in its place, before what was
// held meanwhile.
class EditorInputQueue {
public:
    // What a command does with the clipboard, kept with it for a page made again. A paste takes the
    // clipboard as the cuts and copies before it leave it, in their order, whichever way each was
    // asked for (a key, the Edit menu) and however late the page runs them.
    struct Clip {
        // A cut or copy of the editor's own (NewCopy): the page reports its text with its number,
        // and that text goes to the clipboard then.
        qint64 copy = 0;
        bool cut = false;
        // A paste of the clipboard: its text when the paste was asked for. afterCopy: a cut or copy
        // ahead of it had not yet put its text there, and the page pastes what its last one put
        // there instead. follows: that cut or copy when it is the editor's own, whose text the
        // paste takes once it is known (Pasted), on whatever page it goes to.
        bool paste = false;
        QString text;
        bool afterCopy = false;
        qint64 follows = 0;
        // The owner's count of the clipboard's changes when the text was read: the page's last
        // cut or copy stands in for it only while the clipboard had not yet taken that one.
        qint64 readAt = 0;
    };

    // What the queue needs of the editor's page.
    struct Page {
        // The page is there and holds the editor's text: held input can go in.
        std::function<bool()> takesInput;
        // Hands an input event to the page's input widget (target, when it still is one).
        std::function<void(QObject* target, QEvent* event)> deliver;
        // Waits until the page has seen every press handed to it; false when it has not.
        std::function<bool()> catchUp;
        // Waits until the page has run every script sent to it; false without an answer.
        std::function<bool()> scriptsRun;
        // Live completion off while held keys go in in one go (they would open its list and give
        // it the keys after), and back once the page has them.
        std::function<void(bool off)> completionOff;
        // A paste of the clipboard as the editor's own paste (Clip).
        std::function<void(const Clip& paste)> paste;
        // Sends a command script again, with what it does with the clipboard.
        std::function<void(const QString& script, const Clip& clip)> runScript;
    };

    // owner: the object the queue belongs to; a step that ends it ends the release too.
    EditorInputQueue(QObject* owner, Page page);
    ~EditorInputQueue();
    EditorInputQueue(const EditorInputQueue&) = delete;
    EditorInputQueue& operator=(const EditorInputQueue&) = delete;

    // ---- held ------------------------------------------------------------------------------
    // Something waits, or is being handed over, or a command sent has not yet been run.
    bool Waiting() const { return HasHeld() || mReleasing || ScriptsPending(); }
    bool HasHeld() const { return !mHeld.empty() || mInHand; }
    bool Releasing() const { return mReleasing; }
    // A held step is running now, in its place: what is still held came after it.
    bool InStep() const { return mStepDepth > 0; }
    // The held event being handed over now, which the editor's filter lets through.
    const QEvent* Replaying() const { return mReplaying; }
    // Whether that event is one a lost page had been handed already, handed to the page made again.
    bool ReplayingAgain() const { return mReplaying && mReplayingAgain; }
    // Whether the event is the one held last (an event the input widget left unaccepted goes on to
    // the view: it is held once); notes it as held last otherwise.
    bool HeldAlready(QObject* watched, QObject* view, const QEvent& event);
    void HoldEvent(QObject* target, const QEvent& event);
    // A step that waits behind what is held. A kind names steps of which only the last counts
    // (where the caret goes): one waiting at the end is replaced by the next. copy: the step is
    // that cut or copy (NewCopy).
    void HoldStep(std::function<void()> step, const QString& kind = {}, qint64 copy = 0);
    // Hands what is held to the page, from the front, while the page takes input.
    void Release();
    // ---- clipboard ---------------------------------------------------------------------------
    // The number of a new cut or copy of the editor's own.
    qint64 NewCopy() { return ++mCopies; }
    // A paste asked for now, of the clipboard's text now (read at the owner's readAt-th change of
    // the clipboard): behind a cut or copy that waits among the held or kept input and has not yet
    // put its text on the clipboard, it pastes that text.
    Clip PasteOf(const QString& clipboardText, qint64 readAt) const;
    // The page made that cut or copy and gave its text: true the first time (the text goes to the
    // clipboard then; a page made again that makes it again changes nothing).
    bool CopyDone(qint64 copy, const QString& text);
    // What the paste pastes: the text of the cut or copy it follows, once that is known.
    Clip Pasted(Clip paste) const;
    // Drops what a lost page had been handed again (for a text the owner has replaced since).
    void DropReplays();
    bool FrontIs(const QString& kind) const { return !mHeld.empty() && mHeld.front().kind == kind; }
    // Puts a step at the front (the new page's focus).
    void HoldFirst(std::function<void()> step, const QString& kind);

    // ---- kept ------------------------------------------------------------------------------
    // The page's set-up: it counts presses and scripts from 0.
    void PageStarted();
    // Input handed to the page now. True when the page should be asked to report (typing that
    // never pauses for a report keeps what is kept small).
    bool Keep(QObject* watched, QObject* view, const QEvent& event, qint64 textSerial);
    // A command script sent to the page now, with what it does with the clipboard; gives its
    // number.
    qint64 KeepScript(const QString& script, qint64 textSerial, const Clip& clip);
    // Drops what the page has: presses up to keysSeen, scripts up to scriptsSeen.
    void Drop(qint64 keysSeen, qint64 scriptsSeen);
    // The page ran every script up to that number.
    void ScriptsConfirmed(qint64 scriptsSeen);
    bool ScriptsPending() const { return mScriptsConfirmed < mScriptsSent; }
    qint64 KeysSent() const { return mKeysSent; }
    // Presses handed to the page that it has not yet said it has wholly taken: a command waits
    // for them.
    bool KeysUnseen() const { return mKeysSeen < mKeysSent; }
    // The page has taken every press handed to it.
    void KeysCaughtUp() { mKeysSeen = mKeysSent; }
    bool HasKept() const { return !mKept.empty(); }
    // Presses the page never got are not waited for again.
    void ForgetUnseenKeys(qint64 seen);
    // What the page holds now belongs to that text.
    void AdoptText(qint64 textSerial);
    // Whether the page was handed, for that text, what may have edited it that no report told of.
    bool HasUnreportedEdits(qint64 textSerial) const;
    // The page went with its renderer: what it had been handed for that text is held again, first,
    // in order (a paste of the clipboard as the text it pasted, or behind a cut or copy that goes
    // in again too, as what that puts on the clipboard; input into the page's search field not at
    // all).
    // Returns whether anything waits.
    bool PageLost(qint64 textSerial, bool searchFocused);

    static bool IsPasteKey(const QEvent& event);
    static bool IsCopyKey(const QEvent& event);

private:
    struct Held {
        QPointer<QObject> target;
        std::unique_ptr<QEvent> event;
        std::function<void()> step;
        QString kind;
        // The step is that cut or copy.
        qint64 copy = 0;
    };
    struct Kept {
        std::unique_ptr<QEvent> event;
        QString script;
        // A press (key or mouse button) is in once the page has seen that many; what follows a
        // press (its release, a drag, typed text) once the page has seen a later press.
        qint64 number = 0;
        bool press = false;
        // The text the input was meant for.
        qint64 textSerial = 0;
        // For a paste key: the clipboard's text when it was pressed.
        QString pasted;
        // For a script: what it does with the clipboard.
        Clip clip;
    };
    static constexpr size_t ReportEvery = 1024;

    // Whether what is in hand can go to the page now; puts it back otherwise.
    bool takeInHand();
    // Whether a held item is a cut or copy: 0 when not; -1 for a key, else its number.
    static qint64 copyOf(const Held& held);

    QPointer<QObject> mOwner;
    Page mPage;
    std::vector<Held> mHeld;
    std::vector<Kept> mKept;
    // Taken from the front of what is held, and waiting for the page before it goes in.
    std::unique_ptr<Held> mInHand;
    bool mReleasing = false;
    int mStepDepth = 0;
    const QEvent* mReplaying = nullptr;
    bool mReplayingAgain = false;
    const QEvent* mLastHeld = nullptr;
    QEvent::Type mLastHeldType = QEvent::None;
    const QEvent* mLastKept = nullptr;
    QEvent::Type mLastKeptType = QEvent::None;
    qint64 mKeysSent = 0;
    qint64 mKeysSeen = 0;
    qint64 mScriptsSent = 0;
    qint64 mScriptsConfirmed = 0;
    // The editor's own cuts and copies: how many were asked for, and the text of those the page
    // has made, while a paste may still follow one.
    qint64 mCopies = 0;
    QHash<qint64, QString> mCopied;
};
