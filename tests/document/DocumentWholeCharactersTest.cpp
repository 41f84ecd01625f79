// CTest label: process
// A character beyond U+FFFF (an emoji, a mathematical letter, a CJK ideograph of the later planes)
// is two UTF-16 units in the editor's page, and one character to the user: no key, click or
// selection in the source editor leaves half of it in the text, on the X selection or in the file
// a save writes. The user's keys and mouse come through an X server of the test's own (xdotool),
// another X client reads the X selection, and the document saves to its file as the program's Save
// does.
#include "../suite/editor/EditorPageReads.h"
#include "DocumentFixture.h"
#include "EventWait.h"
#include "OtherXProgram.h"
#include "OwnXServer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPoint>
#include <QTest>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int kWaitMs = 30000;
const char* const kOnXVariable = "QUENDREL_WHOLE_CHARACTERS_RUN";

bool onX() {
    return OwnXServer::IsThisRun(kOnXVariable);
}

// The characters beyond U+FFFF the cases run with.
struct Character {
    const char* name;
    QString character;
};
std::vector<Character> characters() {
    return {
        {"an emoji", QStringLiteral("\U0001F600")},
        {"a mathematical letter", QStringLiteral("\U0001D400")},
        {"a CJK ideograph beyond U+FFFF", QStringLiteral("\U00020000")},
    };
}

std::string shown(const QString& text) {
    QString visible;
    for (const QChar c : text)
        visible += c.isSurrogate() || c.unicode() == 0xFFFD || c.unicode() < 0x20
                       ? QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper()
                       : QString(c);
    return '"' + visible.toStdString() + '"';
}

class WholeCharacters : public DocumentTest {
protected:
    void SetUp() override {
        if (!onX())
            GTEST_SKIP() << "runs on the X server that WholeCharactersOnX.OnAnXServerOfItsOwn starts";
        ASSERT_FALSE(OtherProgram::Path().isEmpty());
        DocumentTest::SetUp();
    }

    static void user(const QStringList& steps) { OwnXServer::Hand(steps); }

    // The pointer at a fraction of the way through a character cell of the editor: 0 at the cell's
    // start, 1 at the next cell's. The editor gives such a character two cells.
    static QStringList pointAt(TarveshSyntaxEditor& editor, int row, int column, double cells) {
        const QStringList xy =
            read(editor, QStringLiteral("var p = editor.renderer.textToScreenCoordinates(%1, %2);"
                                        "Math.round(p.pageX + %3 * editor.renderer.characterWidth) + ',' + "
                                        "Math.round(p.pageY + editor.renderer.lineHeight / 2)")
                             .arg(row)
                             .arg(column)
                             .arg(cells))
                .split(u',');
        const QPoint global = editor.mapToGlobal(
            xy.size() == 2 ? QPoint(xy.at(0).toInt(), xy.at(1).toInt()) : QPoint(-1, -1));
        return {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())};
    }

    // The document of path in its source view, its window active and its editor focused; nullptr
    // when it does not get there.
    RecordingDocument* openFocused(const QString& path) {
        mSettings->setValue(QStringLiteral("defaultView"), QStringLiteral("1"));
        RecordingDocument* doc = open(path, true, Wait::Editor);
        doc->activateWindow();
        if (!QTest::qWaitForWindowActive(doc))
            return nullptr;
        TarveshSyntaxEditor& editor = *doc->editor;
        if (!EventWait::Until([&] { return editor.isReady() && !editor.WaitingForText(); }, kWaitMs))
            return nullptr;
        editor.SetFocus();
        if (!EventWait::Until([&] { return read(editor, QStringLiteral("String(editor.isFocused())")) == "true"; },
                              kWaitMs))
            return nullptr;
        return doc;
    }

    // Puts text into the editor with the caret at caret (in the page's units), and waits until the
    // page shows both.
    static testing::AssertionResult load(TarveshSyntaxEditor& editor, const QString& text, int caret) {
        editor.setText(text);
        editor.setSelStart(caret);
        editor.setSelLength(0);
        if (!EventWait::Until([&] { return read(editor, QStringLiteral("editor.getValue()")) == text; }, kWaitMs))
            return testing::AssertionFailure() << "the page does not show the text";
        const QString where = QString::number(caret);
        if (!EventWait::Until(
                [&] {
                    return read(editor, QStringLiteral("String(editor.session.doc.positionToIndex("
                                                       "editor.getCursorPosition()))")) == where;
                },
                kWaitMs))
            return testing::AssertionFailure() << "the caret is not where it was put";
        return testing::AssertionSuccess();
    }
};

} // namespace

// Each way of moving, deleting and selecting, next to each character at a line's start, in its
// middle and at its end. The lines around are "abcdef" and "uvwxyz"; in the middle line "@" stands
// for the character and "|" for the caret. A key typed after a move shows where the caret went;
// one typed over a selection shows what it held. The file then holds exactly the text expected,
// and the X selection exactly the character.
TEST_F(WholeCharacters, EveryKeyClickAndSelectionKeepsTheCharacterWhole) {
    const QString path = file(QStringLiteral("whole.md"), "abcdef\n");
    RecordingDocument* doc = openFocused(path);
    ASSERT_NE(doc, nullptr);
    TarveshSyntaxEditor& editor = *doc->editor;

    const QString above = QStringLiteral("abcdef"), below = QStringLiteral("uvwxyz");
    const auto lines = [&](const QString& middle) { return above + u'\n' + middle + u'\n' + below + u'\n'; };
    const QString key = QStringLiteral("key");
    const QString typeX = QStringLiteral("X");
    struct Case {
        QString text;     // with "@" for the character and "|" for the caret
        QStringList keys; // xdotool key names
        std::optional<int> click; // a click at this many cells into the character (2 cells wide)
        bool doubleClick = false;
        QString selected; // what the X selection holds after the keys or clicks ("" when not looked at)
        QString after;    // the file's text once "X" is typed (when the way types it) and saved
        bool typesX = true;
    };
    const struct {
        const char* way;
        std::function<Case(const QString& before, const QString& after)> make;
    } ways[] = {
        {"Backspace after it",
         [&](const QString& b, const QString& a) {
             return Case{lines(b + "@|" + a), {QStringLiteral("BackSpace")}, {}, false, {}, lines(b + a), false};
         }},
        {"Delete before it",
         [&](const QString& b, const QString& a) {
             return Case{lines(b + "|@" + a), {QStringLiteral("Delete")}, {}, false, {}, lines(b + a), false};
         }},
        {"Ctrl+Backspace after it",
         [&](const QString& b, const QString& a) {
             return Case{lines(b + "@|" + a), {QStringLiteral("ctrl+BackSpace")}, {}, false, {}, lines(b + a), false};
         }},
        {"Ctrl+Delete before it",
         [&](const QString& b, const QString& a) {
             return Case{lines(b + "|@" + a), {QStringLiteral("ctrl+Delete")}, {}, false, {}, lines(b + a), false};
         }},
        {"Left from after it",
         [&](const QString& b, const QString& a) {
             return Case{lines(b + "@|" + a), {QStringLiteral("Left")}, {}, false, {}, lines(b + "X@" + a)};
         }},
        {"Right from before it",
         [&](const QString& b, const QString& a) {
             return Case{lines(b + "|@" + a), {QStringLiteral("Right")}, {}, false, {}, lines(b + "@X" + a)};
         }},
        {"Shift+Left from after it",
         [&](const QString& b, const QString& a) {
             return Case{lines(b + "@|" + a), {QStringLiteral("shift+Left")}, {}, false, "@", lines(b + "X" + a)};
         }},
        {"Shift+Right from before it",
         [&](const QString& b, const QString& a) {
             return Case{lines(b + "|@" + a), {QStringLiteral("shift+Right")}, {}, false, "@", lines(b + "X" + a)};
         }},
        // From the column of the character's second half: the caret lands before the character.
        {"Shift+Down onto its middle",
         [&](const QString& b, const QString& a) {
             const int k = int(b.size()) + 1;
             return Case{above.left(k) + '|' + above.mid(k) + u'\n' + b + '@' + a + u'\n' + below + u'\n',
                         {QStringLiteral("shift+Down")}, {}, false, above.mid(k) + u'\n' + b,
                         above.left(k) + "X@" + a + u'\n' + below + u'\n'};
         }},
        {"Shift+Up onto its middle",
         [&](const QString& b, const QString& a) {
             const int k = int(b.size()) + 1;
             return Case{above + u'\n' + b + '@' + a + u'\n' + below.left(k) + '|' + below.mid(k) + u'\n',
                         {QStringLiteral("shift+Up")}, {}, false, '@' + a + u'\n' + below.left(k),
                         above + u'\n' + b + 'X' + below.mid(k) + u'\n'};
         }},
        {"a click on its left half",
         [&](const QString& b, const QString& a) {
             return Case{lines("|" + b + "@" + a), {}, 0, false, {}, lines(b + "X@" + a)};
         }},
        {"a click on its right half",
         [&](const QString& b, const QString& a) {
             return Case{lines("|" + b + "@" + a), {}, 1, false, {}, lines(b + "@X" + a)};
         }},
        {"a double click on it",
         [&](const QString& b, const QString& a) {
             return Case{lines("|" + b + "@" + a), {}, 0, true, "@", lines(b + "X" + a)};
         }},
    };
    const struct {
        const char* name;
        QString before, after;
    } places[] = {
        {"at the line's start", {}, QStringLiteral("abc")},
        {"in the line's middle", QStringLiteral("ab"), QStringLiteral("cd")},
        {"at the line's end", QStringLiteral("abc"), {}},
    };
    for (const Character& character : characters()) {
        for (const auto& place : places) {
            for (const auto& way : ways) {
                SCOPED_TRACE(std::string(way.way) + ", " + character.name + " " + place.name);
                Case c = way.make(place.before, place.after);
                c.text.replace(u'@', character.character);
                c.selected.replace(u'@', character.character);
                c.after.replace(u'@', character.character);
                const int caret = int(c.text.indexOf(u'|'));
                const QString text = QString(c.text).remove(u'|');
                ASSERT_TRUE(load(editor, text, caret));

                std::optional<OtherProgram> other;
                if (!c.selected.isEmpty()) {
                    other.emplace(QStringLiteral("FROMX"));
                    ASSERT_TRUE(other->owned());
                }
                for (const QString& keys : c.keys)
                    user({key, keys});
                if (c.click) {
                    // Elsewhere first: two clicks in one place in a moment are a double click.
                    user(pointAt(editor, 2, 5, 0.5) << QStringLiteral("click") << QStringLiteral("1"));
                    // Inside the glyph: a quarter of it from its middle, or its very middle for the
                    // double click.
                    const double cells = c.doubleClick ? 1.0 : *c.click == 0 ? 0.75 : 1.25;
                    QStringList steps = pointAt(editor, 1, int(place.before.size()), cells) << QStringLiteral("click");
                    if (c.doubleClick)
                        steps << QStringLiteral("--repeat") << QStringLiteral("2") << QStringLiteral("--delay")
                              << QStringLiteral("60");
                    user(steps << QStringLiteral("1"));
                }
                if (other) {
                    ASSERT_TRUE(EventWait::Until([&] { return other->lost(); }, kWaitMs))
                        << "the editor never offered its selection";
                    const std::optional<QString> offered = OtherProgram::Read();
                    ASSERT_TRUE(offered.has_value());
                    EXPECT_EQ(*offered, c.selected) << "other programs read " << shown(*offered);
                }
                if (c.typesX)
                    user({key, typeX});
                // Every way changes the text: the save comes once the page has the keys.
                ASSERT_TRUE(EventWait::Until([&] { return read(editor, QStringLiteral("editor.getValue()")) != text; },
                                             kWaitMs));
                EXPECT_TRUE(doc->SaveChanges(false));
                const QByteArray saved = TestEnvironment::ReadFile(path);
                EXPECT_EQ(saved, c.after.toUtf8()) << "the file holds " << shown(QString::fromUtf8(saved))
                                                   << ", not " << shown(c.after);
            }
        }
    }
}

// A block selection (Alt and a drag) whose edges fall between the halves of characters, copied,
// cut and pasted; a regular-expression Replace All whose pattern matches such a character with "."
// or a class; a regular-expression find of "." stepping over such characters. In the text "@"
// stands for the character. The X selection, the clipboard, the page's text and the file keep
// every character whole, and the file holds exactly the user's change.
TEST_F(WholeCharacters, BlockSelectionFindAndReplaceKeepTheCharacterWhole) {
    const QString path = file(QStringLiteral("whole.md"), "abcdef\n");
    RecordingDocument* doc = openFocused(path);
    ASSERT_NE(doc, nullptr);
    TarveshSyntaxEditor& editor = *doc->editor;

    const QString key = QStringLiteral("key"), type = QStringLiteral("type");
    const auto pageText = [&] { return read(editor, QStringLiteral("editor.getValue()")); };
    // The page's text holds no half character, and the file exactly the text expected.
    const auto savedAs = [&](const QString& expected) {
        EXPECT_EQ(read(editor, QStringLiteral("String(hostHalfCharacter(editor.getValue()))")), QStringLiteral("false"))
            << "the page holds " << shown(pageText());
        EXPECT_TRUE(doc->SaveChanges(false));
        const QByteArray saved = TestEnvironment::ReadFile(path);
        EXPECT_EQ(saved, expected.toUtf8()) << "the file holds " << shown(QString::fromUtf8(saved)) << ", not "
                                            << shown(expected);
    };
    const auto pageShows = [&](const QString& expected) {
        return EventWait::Until([&] { return pageText() == expected; }, kWaitMs);
    };
    // A cut or copy (the keys, or the Edit menu's command), and what the clipboard then holds.
    const auto clipboardAfter = [&](const std::function<void()>& command) {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        command();
        EventWait::Until([] { return QGuiApplication::clipboard()->text() != QStringLiteral("before"); }, kWaitMs);
        return QGuiApplication::clipboard()->text();
    };
    // Alt and a drag from the middle of the character at (row, column) to the middle of the one at
    // (toRow, toColumn): the pointer stands between the halves of each.
    const auto block = [&](int row, int column, int toRow, int toColumn) {
        user(pointAt(editor, row, column, 1.0));
        user({QStringLiteral("keydown"), QStringLiteral("alt"), QStringLiteral("mousedown"), QStringLiteral("1")});
        user(pointAt(editor, (row + toRow) / 2, toColumn, 1.0));
        user(pointAt(editor, toRow, toColumn, 1.0));
        // The editor follows the pointer on a timer: the button goes up once the block reaches it.
        const QString rows = QString::number(toRow - row + 1);
        EXPECT_TRUE(EventWait::Until(
            [&] {
                return read(editor, QStringLiteral("String(editor.session.$selectionMarkers.length) + ',' + "
                                                   "editor.selection.lead.row")) ==
                       rows + u',' + QString::number(toRow);
            },
            kWaitMs));
        user({QStringLiteral("mouseup"), QStringLiteral("1"), QStringLiteral("keyup"), QStringLiteral("alt")});
    };
    // The replace box (it keeps its fields and options while the page lives): regular expressions on,
    // the pattern and the replacement typed over what the fields held.
    const auto replaceBox = [&](const QString& pattern) {
        user({key, QStringLiteral("ctrl+h")});
        EXPECT_TRUE(EventWait::Until(
            [&] {
                return read(editor, QStringLiteral("String(!!editor.searchBox && editor.searchBox.active && "
                                                   "document.activeElement == editor.searchBox.searchInput)")) ==
                       "true";
            },
            kWaitMs));
        if (read(editor, QStringLiteral("String(editor.searchBox.regExpOption.checked)")) != "true")
            user({key, QStringLiteral("alt+r")});
        user({key, QStringLiteral("ctrl+a"), type, pattern});
        // The box searches a moment after the last key: a Replace All before it would take the
        // pattern before.
        EXPECT_TRUE(EventWait::Until(
            [&] {
                return read(editor, QStringLiteral("var o = editor.$search.$options;"
                                                   "editor.searchBox.regExpOption.checked + ',' + o.regExp + ',' + "
                                                   "o.needle")) == QStringLiteral("true,true,") + pattern;
            },
            kWaitMs));
    };
    // Back to one caret, as Escape leaves a block.
    const auto oneCaret = [&] {
        user({key, QStringLiteral("Escape")});
        EXPECT_TRUE(EventWait::Until(
            [&] { return read(editor, QStringLiteral("String(!!editor.inMultiSelectMode)")) == "false"; }, kWaitMs));
    };

    using Way = std::function<void(const QString& text, const std::function<QString(QString)>& with)>;
    const auto cutAndPasteBack = [&](const std::function<void()>& cutCommand) -> Way {
        return [&, cutCommand](const QString& text, const std::function<QString(QString)>& with) {
            block(0, 2, 2, 6);
            const QString cut = clipboardAfter(cutCommand);
            EXPECT_EQ(cut, with(QStringLiteral("@@\n@@\n @"))) << "the clipboard holds " << shown(cut);
            const QString rest = with(QStringLiteral("b1@z\nb2@z\nb3 @z\n"));
            EXPECT_TRUE(pageShows(rest)) << shown(pageText());
            savedAs(rest);
            user({key, QStringLiteral("ctrl+v")});
            EXPECT_TRUE(pageShows(text)) << shown(pageText());
            savedAs(text);
            oneCaret();
        };
    };
    const struct {
        const char* way;
        QString text;
        Way run;
    } ways[] = {
        {"a block copied and pasted at the end", QStringLiteral("b1@@@z\nb2@@@z\nb3  @@z\n"),
         [&](const QString& text, const std::function<QString(QString)>& with) {
             OtherProgram other(QStringLiteral("FROMX"));
             ASSERT_TRUE(other.owned());
             block(0, 2, 2, 6);
             ASSERT_TRUE(EventWait::Until([&] { return other.lost(); }, kWaitMs))
                 << "the editor never offered its selection";
             const std::optional<QString> offered = OtherProgram::Read();
             ASSERT_TRUE(offered.has_value());
             EXPECT_EQ(*offered, with(QStringLiteral("@@\n@@\n @"))) << "other programs read " << shown(*offered);
             const QString copied = clipboardAfter([&] { user({key, QStringLiteral("ctrl+c")}); });
             EXPECT_EQ(copied, with(QStringLiteral("@@\n@@\n @"))) << "the clipboard holds " << shown(copied);
             user({key, QStringLiteral("ctrl+End"), key, QStringLiteral("ctrl+v")});
             ASSERT_TRUE(pageShows(text + with(QStringLiteral("@@\n@@\n @")))) << shown(pageText());
             savedAs(text + with(QStringLiteral("@@\n@@\n @")));
             oneCaret();
         }},
        {"a block cut and pasted back", QStringLiteral("b1@@@z\nb2@@@z\nb3  @@z\n"),
         cutAndPasteBack([&] { user({key, QStringLiteral("ctrl+x")}); })},
        {"a block cut from the Edit menu and pasted back", QStringLiteral("b1@@@z\nb2@@@z\nb3  @@z\n"),
         cutAndPasteBack([&] { editor.Cut(); })},
    };
    const struct {
        const char* pattern;
        const char* replacement;
        const char* text;
        const char* after;
    } replacements[] = {
        {"Q.", "<$&>", "Q@q\n", "<Q@>q\n"},
        {"^.", "[$&]", "@R\nxy\n", "[@]R\n[x]y\n"},
        {"[^a]S", "{$&}", "a@S\n", "a{@S}\n"},
        {"(.)(.)T", "$2$1T", "@bT\n", "b@T\n"},
    };
    for (const Character& character : characters()) {
        const auto with = [&](QString text) { return text.replace(u'@', character.character); };
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(way.way) + ", " + character.name);
            ASSERT_TRUE(load(editor, with(way.text), 0));
            way.run(with(way.text), with);
        }
        for (const auto& replacement : replacements) {
            SCOPED_TRACE(std::string("Replace All of ") + replacement.pattern + " by " + replacement.replacement + ", " +
                         character.name);
            const QString text = with(QString::fromUtf8(replacement.text));
            ASSERT_TRUE(load(editor, text, 0));
            replaceBox(QString::fromUtf8(replacement.pattern));
            // (xdotool types the rest of its arguments: the keys after come on their own.)
            user({key, QStringLiteral("Tab"), key, QStringLiteral("ctrl+a"), type,
                  QString::fromUtf8(replacement.replacement)});
            user({key, QStringLiteral("alt+Return")});
            EXPECT_TRUE(pageShows(with(QString::fromUtf8(replacement.after)))) << shown(pageText());
            savedAs(with(QString::fromUtf8(replacement.after)));
        }
        {
            // "." found from the line's start, and each Return finds the next: the letter, each of
            // the characters, the last letter; what is typed then replaces that.
            SCOPED_TRACE(std::string("find of \".\", ") + character.name);
            const QString text = with(QStringLiteral("f@@z\n"));
            ASSERT_TRUE(load(editor, text, 0));
            replaceBox(QStringLiteral("."));
            // The columns of each match in the page's units.
            const char* const found[] = {"0,1", "1,3", "3,5", "5,6"};
            for (const char* match : found) {
                if (match != found[0])
                    user({key, QStringLiteral("Return")});
                EXPECT_TRUE(EventWait::Until(
                    [&] {
                        return read(editor, QStringLiteral("var r = editor.getSelectionRange();"
                                                           "r.start.column + ',' + r.end.column")) ==
                               QLatin1String(match);
                    },
                    kWaitMs))
                    << "the match is not at columns " << match << " but "
                    << read(editor, QStringLiteral("JSON.stringify(editor.getSelectionRange())")).toStdString();
            }
            user({key, QStringLiteral("Escape"), type, QStringLiteral("X")});
            EXPECT_TRUE(pageShows(with(QStringLiteral("f@@X\n")))) << shown(pageText());
            savedAs(with(QStringLiteral("f@@X\n")));
        }
    }
}

// Starts an X server of its own and runs the cases above there, on the xcb platform.
TEST(WholeCharactersOnX, OnAnXServerOfItsOwn) {
    if (onX())
        GTEST_SKIP() << "this is the run on the X server";
    OwnXServer::RunCases(kOnXVariable, QStringLiteral("WholeCharacters.*"), 2);
}
