#include "DocumentFixture.h"

#include "EventWait.h"
#include "controls/ColoredButton.h"
#include "platform/PopupMenu.h"

#include <QFile>

namespace {

class DocumentNotesAndJumpsTest : public DocumentTest {
protected:
    void TearDown() override {
        PopupMenu::SetChooser({});
        DocumentTest::TearDown();
    }
    // Answers the next menu with the item of that caption (none: dismissed), recording the captions
    // and tags offered.
    void choose(const QString& caption) {
        PopupMenu::SetChooser([this, caption](const PopupMenu& menu, const QPoint&) -> std::optional<int> {
            offered.clear();
            tagged.clear();
            for (int i = 0; i < menu.Items().size(); ++i) {
                offered << menu.Items()[i].Caption;
                tagged << menu.Items()[i].Tag.isValid();
            }
            for (int i = 0; i < menu.Items().size(); ++i)
                if (menu.Items()[i].Caption == caption)
                    return i;
            return std::nullopt;
        });
    }
    QStringList offered;
    QList<bool> tagged;
};

TEST_F(DocumentNotesAndJumpsTest, NotesButtonAddsAndShowsNotes) {
    RecordingDocument* doc = open(file(QStringLiteral("guide.md"), "# Guide\n"), true, Wait::Nothing);
    const QString sidecar = pathOf(QStringLiteral("guide.mdnotes"));

    // Its look, set when it opens; it stays hidden, outside the document's area.
    ColoredButton* button = doc->buttonNotes;
    EXPECT_FALSE(button->isVisibleTo(doc));
    ASSERT_TRUE(button->BackgroundColor().has_value());
    EXPECT_TRUE(*button->BackgroundColor() == ColorGroup(Color(0x006F42C1u)));
    const QImage icon = button->Icon();
    ASSERT_EQ(icon.size(), QSize(16, 16));
    // The plus is cut out of the note: see-through at its centre, the note opaque at its edge.
    EXPECT_LT(qAlpha(icon.pixel(8, 8)), 32);
    EXPECT_GT(qAlpha(icon.pixel(1, 8)), 200);

    // No notes: "Add..." alone. A dismissed menu does nothing.
    choose(QString());
    emit button->Pressed();
    EXPECT_EQ(offered, QStringList{QStringLiteral("Add...")});
    EXPECT_FALSE(QFile::exists(sidecar));

    // "Add..." adds "New Note" with "Content", asking nothing.
    choose(QStringLiteral("Add..."));
    emit button->Pressed();
    ASSERT_TRUE(QFile::exists(sidecar));
    ASSERT_EQ(doc->Notes().size(), 1);
    EXPECT_EQ(doc->Notes().first().Title, QStringLiteral("New Note"));
    EXPECT_EQ(doc->Notes().first().Content, QStringLiteral("Content"));
    EXPECT_TRUE(mDialogs->History().isEmpty());

    // With notes: "Add...", a separator, one item per note in file order, each tagged.
    doc->AddNote(MarkdownNote(QStringLiteral("Second"), QStringLiteral("Second's text\non two lines")));
    choose(QStringLiteral("Second"));
    emit button->Pressed();
    EXPECT_EQ(offered, QStringList({"Add...", "-", "New Note", "Second"}));
    EXPECT_EQ(tagged, QList<bool>({false, false, true, true}));
    // The chosen note's content in a plain message.
    EXPECT_EQ(mDialogs->MessageTexts(), QStringList{QStringLiteral("Second's text\non two lines")});
    EXPECT_EQ(doc->Notes().size(), 2);
}

TEST_F(DocumentNotesAndJumpsTest, HeadingJumpAndFindKeepTheLineStartInView) {
    // Lines far longer than the editor is wide, a long heading among them.
    const QByteArray filler = QByteArray("Filler words that run on and on. ").repeated(12);
    QByteArray text = "# Top\n\n";
    for (int i = 0; i < 60; ++i)
        text += QByteArray::number(i) + " " + filler + "\n";
    text += "## Target heading whose title alone runs further than the editor is wide, and on and on "
            "and on to its end\n\n";
    for (int i = 0; i < 20; ++i)
        text += filler + "needle\n";
    mSettings->setValue(QStringLiteral("defaultView"), QStringLiteral("2"));
    RecordingDocument* doc = open(file(QStringLiteral("long.md"), text));
    ASSERT_TRUE(doc->editor->isVisible());
    ASSERT_LT(doc->editor->width(), 600);
    QWebEnginePage* page = doc->editor->Host();
    const auto row = [page] { return run(page, QStringLiteral("editor.getSelectionRange().start.row")).toInt(); };
    const auto scrollLeft = [page] {
        return run(page, QStringLiteral("editor.renderer.scrollLeft")).toDouble();
    };
    // Ace draws the scroll position on its next frame; the session holds it at once.
    const auto sessionLeft = [page] {
        return run(page, QStringLiteral("editor.session.getScrollLeft()")).toDouble();
    };

    Json::Value heading = Json::Value::object();
    heading["id"] = "target-heading";
    heading["text"] = "Target heading whose title alone runs further than the editor is wide, and on and on "
                      "and on to its end";
    heading["level"] = 2;
    doc->ScrollTo(heading);
    ASSERT_TRUE(EventWait::Until([&] { return row() == 62; }, 10000));
    EXPECT_EQ(sessionLeft(), 0.0);
    EXPECT_TRUE(EventWait::Until([&] { return scrollLeft() == 0.0; }, 5000)) << scrollLeft();

    // A find whose match starts beyond the right edge still shows the match.
    doc->editor->Find(QStringLiteral("needle"), false, true, false, false);
    ASSERT_TRUE(EventWait::Until([&] { return row() == 64; }, 10000));
    EXPECT_GT(sessionLeft(), 0.0);

    // A find of a word near the start of a line goes back to the line's start.
    doc->editor->Find(QStringLiteral("Filler words"), false, true, false, false);
    ASSERT_TRUE(EventWait::Until([&] { return row() == 65; }, 10000));
    EXPECT_EQ(sessionLeft(), 0.0);
}

} // namespace
