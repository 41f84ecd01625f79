// A document's source in a main window, typed into through the window system's keys (the Edit
// menu's shortcuts among them): a paste, an undo and a redo among the keys, the Edit menu's
// commands chosen with the mouse (cut, copy, paste, delete and undo among the keys), a cut and a
// middle-click paste, and the editor's renderer ends, or stops for a while, at a moment around
// them (the clipboard changes right after each paste). The save right after the keys writes what
// the same keys write without an end.
#include "EventWait.h"
#include "MainWindowFixture.h"

#include "menus/FocusedEditCommands.h"
#include "suite/web/WebPageHost.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <csignal>
#include <tuple>
#include <utility>

namespace {
constexpr int kWaitMs = 120000;
// How long a stopped renderer stays stopped before it runs on.
constexpr int kStallMs = 5000;

// The document a round types into, where the caret stands in it and what the clipboard holds.
struct Document {
    QByteArray text;
    qint64 caret;
    QString clipboard;
};

// The caret at the end of "abc def".
const Document Notes{"# Notes\n\nabc def\n", 16, QStringLiteral("pasted words\nand a line")};

// Ten kilobytes of notes, the caret at the end.
Document longNotes() {
    QByteArray text = "# Long notes\n\n";
    for (int line = 1; text.size() < 10 * 1024; ++line)
        text += "Line " + QByteArray::number(line) + " of the notes, with a few more words to fill it.\n";
    return {text, text.size(), QStringLiteral("PASTED")};
}
const Document LongNotes = longNotes();

// The window system's selection, which a middle click pastes.
const QString Selection = QStringLiteral("selected words");

// What the page says to a script, or "<no answer>".
QString page(MarkdownFile* doc, const QString& script) {
    return doc->editor->Host()->EvaluateText(script, 30000).value_or(QStringLiteral("<no answer>"));
}

// The steps of a round, one character each: a capital stands for a shortcut or a command (the
// tables below), '\n' for Return, '>' for End, '.' for a pause until the page has reported what
// went before; any other character is its own key.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    char text;
};

const QHash<QChar, Key>& shortcuts() {
    static const QHash<QChar, Key> keys{
        {u'V', {Qt::Key_V, Qt::ControlModifier, 'v'}},
        {u'Z', {Qt::Key_Z, Qt::ControlModifier, 'z'}},
        {u'Y', {Qt::Key_Y, Qt::ControlModifier, 'y'}},
        {u'R', {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 'Z'}},
        {u'X', {Qt::Key_X, Qt::ControlModifier, 'x'}},
        {u'H', {Qt::Key_Home, Qt::ShiftModifier, 'H'}},
        {u'L', {Qt::Key_Left, Qt::ShiftModifier, 'L'}},
        {u'\n', {Qt::Key_Return, Qt::NoModifier, '\r'}},
        {u'>', {Qt::Key_End, Qt::NoModifier, '>'}},
        {u' ', {Qt::Key_Space, Qt::NoModifier, ' '}},
    };
    return keys;
}

Key keyOf(QChar c) {
    return shortcuts().value(c, Key{Qt::Key(QChar(c).toUpper().unicode()), Qt::NoModifier, char(c.unicode())});
}

// The Edit menu's items, chosen with the mouse: Undo, Cut, Copy, Paste and Delete.
const QHash<QChar, QString>& menuItems() {
    static const QHash<QChar, QString> items{
        {u'U', QStringLiteral("EditUndo")},  {u'T', QStringLiteral("EditCut")},
        {u'C', QStringLiteral("EditCopy")},  {u'P', QStringLiteral("EditPaste")},
        {u'D', QStringLiteral("EditClear")},
    };
    return items;
}

// Steps that are no key: the Edit menu's items, 'M' a click of the middle button at the caret (the
// window system's paste of its selection), '.' a pause.
bool isCommand(QChar c) {
    return menuItems().contains(c) || c == u'M' || c == u'.';
}

// Whether the step pastes the clipboard.
bool isPaste(QChar c) {
    return c == u'V' || c == u'P';
}

// Where the renderer ends, around the key at a place among the keys.
enum class End {
    None,
    // Before the key is typed: it and the rest are typed while the page is made again.
    BeforeTheKey,
    // The renderer gets no time from the key on: the program has handed the key and the next two
    // over, and the page has not taken them.
    KeySentNotTaken,
    // The page takes every key up to and with this one, but no report of it reaches the program.
    KeyTakenNotReported,
    // After the page has reported what the key did.
    KeyReported,
    // The renderer gets no time from the key on, and the rest of the steps reach the program in
    // one burst, as what a user does while the program waits for the page queues up; the
    // renderer runs on kStallMs after the last of them.
    Stalled,
    // As KeySentNotTaken; then the renderer of the page made in its place ends too, two steps later.
    KilledTwice,
};

struct Moment {
    const char* name;
    QChar key; // the first occurrence of it among the keys
    End end;
    // The place of the end from that key, in steps.
    int offset = 0;
};

class SourceRendererEndTest : public MainWindowFixture {
protected:
    // A window with the document shown in view (1 source, 2 side by side), the keyboard in its
    // editor and the caret at caret.
    MarkdownFile* open(const QString& path, qint64 view, qint64 caret) {
        windowMain* w = window(false);
        w->OpenDocument(ref(path), true);
        MarkdownFile* doc = w->currentViewer();
        EXPECT_TRUE(ready(doc, kWaitMs));
        doc->initView(view);
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        EXPECT_TRUE(EventWait::Until([&] { return !doc->editor->WaitingForText(); }, kWaitMs));
        doc->editor->SetFocus();
        doc->editor->setSelStart(caret);
        doc->editor->setSelLength(0);
        EXPECT_TRUE(EventWait::Until(
            [&] {
                return page(doc, QStringLiteral(
                                     "editor.isFocused() + ',' + "
                                     "editor.session.doc.positionToIndex(editor.getCursorPosition())")) ==
                       QStringLiteral("true,%1").arg(caret);
            },
            kWaitMs));
        return doc;
    }

    static bool pageLive(MarkdownFile* doc) {
        return doc->editor->isReady() && !doc->editor->WaitingForText();
    }

    // Whether the process is there and not already dead (a zombie still takes signals).
    static bool running(qint64 pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        return close > 0 && close + 2 < text.size() && text.at(close + 2) != 'Z' && text.at(close + 2) != 'X';
    }

    static qint64 keysSeen(MarkdownFile* doc) {
        return page(doc, QStringLiteral("String(window.hostKeysSeen)")).toLongLong();
    }

    // Where the middle click goes, in the editor's own coordinates.
    static QPoint caretPoint(MarkdownFile* doc) {
        // Right of the end of the caret's line: the click puts the caret at the line's end.
        const QStringList at = page(doc, QStringLiteral(
                                             "var p = editor.renderer.textToScreenCoordinates("
                                             "editor.getCursorPosition().row, editor.getCursorPosition().column);"
                                             "Math.round(p.pageX + 60) + ',' + Math.round(p.pageY + editor.renderer.lineHeight / 2)"))
                                   .split(u',');
        return at.size() == 2 ? QPoint(at[0].toInt(), at[1].toInt()) : QPoint(40, 10);
    }

    // A step that is no key.
    static void command(MarkdownFile* doc, QChar c, const QPoint& caret) {
        if (menuItems().contains(c)) {
            EXPECT_TRUE(FocusedEditCommands::Serve(QApplication::focusWidget(), menuItems().value(c)));
        } else if (c == u'M') {
            QWidget* target = doc->editor->focusProxy() ? doc->editor->focusProxy() : doc->editor;
            QTest::mouseClick(target, Qt::MiddleButton, Qt::NoModifier, caret);
        } else if (c == u'.') {
            EXPECT_TRUE(EventWait::Until(
                [&] { return doc->editor->ReportedText() == page(doc, QStringLiteral("editor.getValue()")); },
                kWaitMs));
        }
    }

    // Types one key as the window system hands it over; a page that takes keys takes it before the
    // next, as at a person's pace. Keys of a burst (typed while the program waited, and handed
    // over at once when it waits no more) reach the keyboard's widget one after the other, with
    // nothing the program does in between.
    static void type(MarkdownFile* doc, QChar c, bool paced, bool burst = false) {
        const Key key = keyOf(c);
        const qint64 before = paced ? keysSeen(doc) : 0;
        if (burst)
            QTest::keyClick(QApplication::focusWidget(), key.key, key.modifiers);
        else
            QTest::keyClick(doc->window()->windowHandle(), key.key, key.modifiers);
        if (!paced)
            return;
        const int presses = key.modifiers == Qt::NoModifier ? 1 : 2;
        EXPECT_TRUE(EventWait::Until([&] { return keysSeen(doc) >= before + presses; }, kWaitMs))
            << "the page did not take " << key.text;
    }

    static testing::AssertionResult endRenderer(MarkdownFile* doc, qint64 pid) {
        if (pid <= 0 || ::kill(pid_t(pid), SIGKILL) != 0)
            return testing::AssertionFailure() << "the renderer could not be ended";
        if (!EventWait::Until([&] { return !doc->editor->isReady(); }, kWaitMs))
            return testing::AssertionFailure() << "the editor never heard that its page went";
        return testing::AssertionSuccess();
    }

    // The running renderer the editor's page runs in now, stopped; 0 when there is none. A page
    // the round took while the renderer ended the round before still names that one until the
    // editor hears of the loss and makes its page again.
    static qint64 stopRenderer(MarkdownFile* doc) {
        qint64 stopped = 0;
        EXPECT_TRUE(EventWait::Until(
            [&] {
                stopped = doc->editor->Host()->renderProcessPid();
                return pageLive(doc) && stopped > 0 && running(stopped) &&
                       ::kill(pid_t(stopped), SIGSTOP) == 0;
            },
            kWaitMs))
            << "no running renderer to stop";
        return stopped;
    }

    // Types the keys into a new document in view with the renderer ended at the moment, saves
    // at once and gives the file.
    std::string round(const QString& keys, const Document& document, qint64 view, const Moment& moment,
                      int number) {
        const QString path = file(QStringLiteral("docs/round%1.md").arg(number), document.text);
        MarkdownFile* doc = open(path, view, document.caret);
        QGuiApplication::clipboard()->setText(document.clipboard);
        // The window system's selection, as a window system without one (the tests') cannot hold it.
        doc->editor->setSelectionSource([] { return Selection; });
        // A middle click pastes where the caret stands when the round starts.
        const QPoint caret = keys.contains(u'M') ? caretPoint(doc) : QPoint();
        const qsizetype at = moment.end == End::None ? keys.size() : keys.indexOf(moment.key) + moment.offset;
        EXPECT_GE(at, moment.offset);
        qint64 stopped = 0;
        qint64 ended = 0;
        // A stalled renderer runs on after a while, whatever the round waits for then.
        qint64 stalled = 0;
        QTimer runOn;
        runOn.setSingleShot(true);
        QObject::connect(&runOn, &QTimer::timeout,
                         [&stalled] { ::kill(pid_t(std::exchange(stalled, 0)), SIGCONT); });
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (i == at) {
                switch (moment.end) {
                case End::BeforeTheKey:
                    EXPECT_TRUE(endRenderer(doc, doc->editor->Host()->renderProcessPid()));
                    break;
                case End::KeySentNotTaken:
                case End::KilledTwice:
                    stopped = stopRenderer(doc);
                    break;
                case End::Stalled:
                    stalled = stopRenderer(doc);
                    break;
                case End::KeyTakenNotReported:
                    // Whatever the page sends from here is lost, as with a renderer that ends
                    // before its messages leave.
                    page(doc, QStringLiteral("window.triggerServerEvent = function() {}; 1"));
                    break;
                default:
                    break;
                }
            }
            const bool paced = !stopped && !stalled && pageLive(doc);
            if (isCommand(keys.at(i)))
                command(doc, keys.at(i), caret);
            else
                type(doc, keys.at(i), paced, stalled != 0);
            // A paste pastes what the clipboard held when it was typed or chosen.
            if (isPaste(keys.at(i)))
                QGuiApplication::clipboard()->setText(QStringLiteral("copied later"));
            if (i == at && moment.end == End::KeyTakenNotReported) {
                EXPECT_TRUE(endRenderer(doc, doc->editor->Host()->renderProcessPid()));
            }
            if (i == at && moment.end == End::KeyReported) {
                // Reported once the host's text is the page's.
                EXPECT_TRUE(EventWait::Until(
                    [&] {
                        return doc->editor->ReportedText() == page(doc, QStringLiteral("editor.getValue()"));
                    },
                    kWaitMs));
                EXPECT_TRUE(endRenderer(doc, doc->editor->Host()->renderProcessPid()));
            }
            if (stopped && i == at + 2) {
                EXPECT_TRUE(endRenderer(doc, stopped));
                ended = std::exchange(stopped, 0);
            }
            // The page made in place of the one that ended goes too, wherever it has got to.
            if (moment.end == End::KilledTwice && i == at + 4) {
                qint64 again = 0;
                EXPECT_TRUE(EventWait::Until(
                    [&] {
                        again = doc->editor->Host()->renderProcessPid();
                        return again > 0 && again != ended && running(again);
                    },
                    kWaitMs))
                    << "no renderer made again";
                EXPECT_TRUE(endRenderer(doc, again));
            }
        }
        if (stopped) {
            EXPECT_TRUE(endRenderer(doc, stopped));
        }
        if (stalled)
            runOn.start(kStallMs);
        EXPECT_TRUE(doc->SaveChanges(false)) << mDialogs->MessageTexts().join(u'\n').toStdString();
        if (stalled) {
            ADD_FAILURE() << "saved while the renderer was stopped";
            runOn.stop();
            ::kill(pid_t(stalled), SIGCONT);
        }
        const QByteArray saved = TestEnvironment::ReadFile(path);
        delete doc->window();
        return saved.toStdString();
    }
};

struct KeySet {
    QString keys;
    std::string written;
    Document document = Notes;
};
const KeySet KeySets[] = {
    // The undo takes " \nijk" away.
    {QStringLiteral(" ghV \nijkZlmn"), "# Notes\n\nabc def ghpasted words\nand a linelmn\n"},
    // The paste undone and redone, " ij" undone and redone.
    {QStringLiteral("ghVZY> ijZY>lmn"), "# Notes\n\nabc defghpasted words\nand a line ijlmn\n"},
    // A redo, by either shortcut, right before a key: the key goes after what it restored.
    {QStringLiteral(" xyz.ZYd"), "# Notes\n\nabc def xyzd\n"},
    {QStringLiteral(" xyz.ZRd ef"), "# Notes\n\nabc def xyzd ef\n"},
    {QStringLiteral(" xy.ZYZYdZYk"), "# Notes\n\nabc def xydk\n"},
    // The Edit menu's Undo chosen with the mouse takes back "\nijk", and only that.
    {QStringLiteral(" efgh\nijkUlmn"), "# Notes\n\nabc def efghlmn\n"},
    // A cut, then a paste of what it cut.
    {QStringLiteral(" efghHXijk V>lmn"), "# Notes\n\nijk abc def efghlmn\n"},
    // The window system's selection pasted with the middle button at the line's end.
    {QStringLiteral(" efghM\nijk lmn"), "# Notes\n\nabc def efghselected words\nijk lmn\n"},
    // The Edit menu's commands among the keys: the cut's text pasted, the undo takes back "fg",
    // the copy's text pasted, the delete takes "jk".
    {QStringLiteral("\nabcHTdePfgUhiHC>PjkLLDlm"), (LongNotes.text + "\ndeabchideabchilm").toStdString(),
     LongNotes},
};

const Moment Moments[] = {
    {"before the paste is typed", u'V', End::BeforeTheKey},
    {"the paste handed over, not taken", u'V', End::KeySentNotTaken},
    {"the paste taken, not reported", u'V', End::KeyTakenNotReported},
    {"the paste reported", u'V', End::KeyReported},
    {"before the undo is typed", u'Z', End::BeforeTheKey},
    {"the undo handed over, not taken", u'Z', End::KeySentNotTaken},
    {"the undo taken, not reported", u'Z', End::KeyTakenNotReported},
    {"the undo reported", u'Z', End::KeyReported},
    {"the redo handed over, not taken", u'Y', End::KeySentNotTaken},
    {"the redo taken, not reported", u'Y', End::KeyTakenNotReported},
    {"the redo reported", u'Y', End::KeyReported},
    {"before the other redo is typed", u'R', End::BeforeTheKey},
    {"the other redo handed over, not taken", u'R', End::KeySentNotTaken},
    {"the other redo taken, not reported", u'R', End::KeyTakenNotReported},
    {"before the menu's undo", u'U', End::BeforeTheKey},
    {"the menu's undo handed over, not taken", u'U', End::KeySentNotTaken},
    {"the menu's undo taken, not reported", u'U', End::KeyTakenNotReported},
    {"the menu's undo reported", u'U', End::KeyReported},
    {"before the cut", u'X', End::BeforeTheKey},
    {"the cut handed over, not taken", u'X', End::KeySentNotTaken},
    {"the cut taken, not reported", u'X', End::KeyTakenNotReported},
    {"the paste after the cut handed over, not taken", u'V', End::KeySentNotTaken},
    {"before the middle click", u'M', End::BeforeTheKey},
    {"the middle click handed over, not taken", u'M', End::KeySentNotTaken},
    {"the middle click taken, not reported", u'M', End::KeyTakenNotReported},
    {"the middle click reported", u'M', End::KeyReported},
    {"stalled from the menu's cut on", u'T', End::Stalled},
    {"the menu's cut handed over, not taken", u'T', End::KeySentNotTaken},
    {"the menu's cut handed over, not taken, and the next page too", u'T', End::KilledTwice},
    // The keys before the copy wait for the stopped page, and the copy behind them.
    {"stalled from the three keys before the menu's copy on", u'C', End::Stalled, -3},
    {"stalled from the menu's copy on", u'C', End::Stalled},
    {"the menu's copy handed over, not taken, and the next page too", u'C', End::KilledTwice},
};

// The file as a failure shows it: a long document's text well before the caret is left out.
std::string shown(const std::string& file, const Document& document) {
    const qsizetype common = document.caret - 64;
    if (common <= 0 || !QByteArray::fromStdString(file).startsWith(document.text.first(common)))
        return file;
    return "..." + file.substr(size_t(common));
}

// A key set and a view (1 source, 2 side by side).
class SourceRendererEndKeys : public SourceRendererEndTest,
                              public testing::WithParamInterface<std::tuple<size_t, qint64>> {};
} // namespace

TEST_P(SourceRendererEndKeys, KeysAfterAPasteAnUndoOrARedoAreWrittenWhereverTheRendererEnds) {
    const auto [index, view] = GetParam();
    const KeySet& set = KeySets[index];
    // Each round's document has a name of its own across the key sets and views.
    int number = int(index * 2 + size_t(view)) * 1000;
    SCOPED_TRACE((set.keys + (view == 1 ? QStringLiteral(" (source)") : QStringLiteral(" (side by side)")))
                     .toStdString());
    const std::string written = shown(set.written, set.document);
    EXPECT_EQ(shown(round(set.keys, set.document, view, {"no end", u' ', End::None}, ++number), set.document),
              written);
    for (const Moment& moment : Moments) {
        if (!set.keys.contains(moment.key))
            continue;
        SCOPED_TRACE(moment.name);
        EXPECT_EQ(shown(round(set.keys, set.document, view, moment, ++number), set.document), written);
    }
}

// Each key set in each view is a test of its own, so that CTest runs them side by side in shares.
INSTANTIATE_TEST_SUITE_P(KeySets, SourceRendererEndKeys,
                         testing::Combine(testing::Range(size_t(0), std::size(KeySets)),
                                          testing::Values(qint64(1), qint64(2))));
