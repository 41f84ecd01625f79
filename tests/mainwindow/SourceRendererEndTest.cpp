// A document's source in a main window, typed into through the window system's keys (the Edit
// menu's shortcuts among them): a paste, an undo and a redo among the keys, and the editor's
// renderer ends at a moment around them (the clipboard changes right after the paste). The save
// right after the keys writes what the same keys write without an end.
#include "EventWait.h"
#include "MainWindowFixture.h"

#include "suite/web/WebPageHost.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWindow>
#include <csignal>

namespace {
constexpr int kWaitMs = 120000;
const QByteArray Original = "# Notes\n\nabc def\n";
// The caret's place: the end of "abc def".
constexpr qint64 Caret = 16;
const QString Clipboard = QStringLiteral("pasted words\nand a line");

// What the page says to a script, or "<no answer>".
QString page(MarkdownFile* doc, const QString& script) {
    return doc->editor->Host()->EvaluateText(script, 30000).value_or(QStringLiteral("<no answer>"));
}

// The keys of a round, one character each: 'V' is Ctrl+V, 'Z' Ctrl+Z, 'Y' Ctrl+Y, '\n' Return,
// '>' End, any other character its own key.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    char text;
};

Key keyOf(QChar c) {
    switch (c.unicode()) {
    case 'V':
        return {Qt::Key_V, Qt::ControlModifier, 'v'};
    case 'Z':
        return {Qt::Key_Z, Qt::ControlModifier, 'z'};
    case 'Y':
        return {Qt::Key_Y, Qt::ControlModifier, 'y'};
    case '\n':
        return {Qt::Key_Return, Qt::NoModifier, '\r'};
    case '>':
        return {Qt::Key_End, Qt::NoModifier, '>'};
    case ' ':
        return {Qt::Key_Space, Qt::NoModifier, ' '};
    default:
        return {Qt::Key(QChar(c).toUpper().unicode()), Qt::NoModifier, char(c.unicode())};
    }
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
};

struct Moment {
    const char* name;
    QChar key; // the first occurrence of it among the keys
    End end;
};

class SourceRendererEndTest : public MainWindowFixture {
protected:
    // A window with the document shown in view (1 source, 2 side by side), the keyboard in its
    // editor and the caret at Caret.
    MarkdownFile* open(const QString& path, qint64 view) {
        windowMain* w = window(false);
        w->OpenDocument(ref(path), true);
        MarkdownFile* doc = w->currentViewer();
        EXPECT_TRUE(ready(doc, kWaitMs));
        doc->initView(view);
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        EXPECT_TRUE(EventWait::Until([&] { return !doc->editor->WaitingForText(); }, kWaitMs));
        doc->editor->SetFocus();
        doc->editor->setSelStart(Caret);
        doc->editor->setSelLength(0);
        EXPECT_TRUE(EventWait::Until(
            [&] {
                return page(doc,
                            QStringLiteral("editor.isFocused() + ',' + editor.getCursorPosition().column")) ==
                       "true,7";
            },
            kWaitMs));
        return doc;
    }

    static bool pageLive(MarkdownFile* doc) {
        return doc->editor->isReady() && !doc->editor->WaitingForText();
    }

    static qint64 keysSeen(MarkdownFile* doc) {
        return page(doc, QStringLiteral("String(window.hostKeysSeen)")).toLongLong();
    }

    // Types one key as the window system hands it over; a page that takes keys takes it before the
    // next, as at a person's pace.
    static void type(MarkdownFile* doc, QChar c, bool paced) {
        const Key key = keyOf(c);
        const qint64 before = paced ? keysSeen(doc) : 0;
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

    // Types the keys into a new document in view with the renderer ended at the moment, saves
    // at once and gives the file.
    std::string round(const QString& keys, qint64 view, const Moment& moment, int number) {
        const QString path = file(QStringLiteral("docs/round%1.md").arg(number), Original);
        MarkdownFile* doc = open(path, view);
        QGuiApplication::clipboard()->setText(Clipboard);
        const qsizetype at = moment.end == End::None ? keys.size() : keys.indexOf(moment.key);
        EXPECT_GE(at, 0);
        qint64 stopped = 0;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (i == at) {
                switch (moment.end) {
                case End::BeforeTheKey:
                    EXPECT_TRUE(endRenderer(doc, doc->editor->Host()->renderProcessPid()));
                    break;
                case End::KeySentNotTaken:
                    stopped = doc->editor->Host()->renderProcessPid();
                    EXPECT_GT(stopped, 0);
                    ::kill(pid_t(stopped), SIGSTOP);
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
            const bool paced = !stopped && pageLive(doc);
            type(doc, keys.at(i), paced);
            // A paste pastes what the clipboard held when it was typed.
            if (keys.at(i) == u'V')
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
                stopped = 0;
            }
        }
        if (stopped) {
            EXPECT_TRUE(endRenderer(doc, stopped));
        }
        EXPECT_TRUE(doc->SaveChanges(false)) << mDialogs->MessageTexts().join(u'\n').toStdString();
        const QByteArray saved = TestEnvironment::ReadFile(path);
        delete doc->window();
        return saved.toStdString();
    }
};
} // namespace

TEST_F(SourceRendererEndTest, KeysAfterAPasteAnUndoOrARedoAreWrittenWhereverTheRendererEnds) {
    struct KeySet {
        QString keys;
        std::string written;
    };
    const KeySet keySets[] = {
        // The undo takes " \nijk" away.
        {QStringLiteral(" ghV \nijkZlmn"), "# Notes\n\nabc def ghpasted words\nand a linelmn\n"},
        // The paste undone and redone, " ij" undone and redone.
        {QStringLiteral("ghVZY> ijZY>lmn"), "# Notes\n\nabc defghpasted words\nand a line ijlmn\n"},
    };
    const Moment moments[] = {
        {"before the paste is typed", u'V', End::BeforeTheKey},
        {"the paste handed over, not taken", u'V', End::KeySentNotTaken},
        {"the paste taken, not reported", u'V', End::KeyTakenNotReported},
        {"the paste reported", u'V', End::KeyReported},
        {"before the undo is typed", u'Z', End::BeforeTheKey},
        {"the undo handed over, not taken", u'Z', End::KeySentNotTaken},
        {"the undo taken, not reported", u'Z', End::KeyTakenNotReported},
        {"the undo reported", u'Z', End::KeyReported},
        {"the redo handed over, not taken", u'Y', End::KeySentNotTaken},
        {"the redo reported", u'Y', End::KeyReported},
    };
    int number = 0;
    for (const KeySet& set : keySets) {
        for (const qint64 view : {1, 2}) {
            SCOPED_TRACE(
                (set.keys + (view == 1 ? QStringLiteral(" (source)") : QStringLiteral(" (side by side)")))
                    .toStdString());
            EXPECT_EQ(round(set.keys, view, {"no end", u' ', End::None}, ++number), set.written);
            for (const Moment& moment : moments) {
                if (!set.keys.contains(moment.key))
                    continue;
                SCOPED_TRACE(moment.name);
                EXPECT_EQ(round(set.keys, view, moment, ++number), set.written);
            }
        }
    }
}
