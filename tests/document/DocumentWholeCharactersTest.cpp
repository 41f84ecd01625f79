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

#include <QPoint>
#include <QTest>
#include <functional>
#include <optional>

namespace {

constexpr int kWaitMs = 30000;
const char* const kOnXVariable = "QUENDREL_WHOLE_CHARACTERS_RUN";

bool onX() {
    return OwnXServer::IsThisRun(kOnXVariable);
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
    mSettings->setValue(QStringLiteral("defaultView"), QStringLiteral("1"));
    const QString path = file(QStringLiteral("whole.md"), "abcdef\n");
    RecordingDocument* doc = open(path, true, Wait::Editor);
    doc->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(doc));
    TarveshSyntaxEditor& editor = *doc->editor;
    ASSERT_TRUE(EventWait::Until([&] { return editor.isReady() && !editor.WaitingForText(); }, kWaitMs));
    editor.SetFocus();
    ASSERT_TRUE(EventWait::Until([&] { return read(editor, QStringLiteral("String(editor.isFocused())")) == "true"; },
                                 kWaitMs));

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
        QString character;
    } characters[] = {
        {"an emoji", QStringLiteral("\U0001F600")},
        {"a mathematical letter", QStringLiteral("\U0001D400")},
        {"a CJK ideograph beyond U+FFFF", QStringLiteral("\U00020000")},
    };
    const struct {
        const char* name;
        QString before, after;
    } places[] = {
        {"at the line's start", {}, QStringLiteral("abc")},
        {"in the line's middle", QStringLiteral("ab"), QStringLiteral("cd")},
        {"at the line's end", QStringLiteral("abc"), {}},
    };
    for (const auto& character : characters) {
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

// Starts an X server of its own and runs the case above there, on the xcb platform.
TEST(WholeCharactersOnX, OnAnXServerOfItsOwn) {
    if (onX())
        GTEST_SKIP() << "this is the run on the X server";
    OwnXServer::RunCases(kOnXVariable, QStringLiteral("WholeCharacters.*"), 1);
}
