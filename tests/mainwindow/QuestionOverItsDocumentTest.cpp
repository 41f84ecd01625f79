// A question about one document stands over that document: before the file-change poll asks
// whether to reload a document with edits, and before a close asks whether to save one, the
// document is the one shown and selected in its window's explorer. The questions' texts and
// buttons stay as they are.
#include "MainWindowFixture.h"

#include <QFile>

namespace {

class QuestionOverItsDocumentTest : public MainWindowFixture {
protected:
    struct AtQuestion {
        QString text;
        QString shown;
        QString selected;
    };

    // Two documents, the first with edits and hidden behind the second.
    void openTwo() {
        w = window(false);
        w->OpenDocument(ref(file(QStringLiteral("dompurify.md"), "# Edited\n")), true);
        edited = w->currentViewer();
        ASSERT_TRUE(ready(edited));
        edited->setSourceCode(QStringLiteral("# Edited\n\ntyped\n"));
        ASSERT_TRUE(edited->IsChanged());
        w->OpenDocument(ref(file(QStringLiteral("fresh.md"), "# Fresh\n")), true);
        fresh = w->currentViewer();
        ASSERT_TRUE(ready(fresh));
        ASSERT_EQ(w->currentViewer(), fresh);
    }

    // Answers each question with the next caption, noting what the window showed meanwhile.
    void answerWith(QStringList captions) {
        mDialogs->OnShown = [this, captions](const DialogService::Message& message) mutable {
            const int row = w->explorer()->SelectedRowIndex();
            asked.append({message.Text, w->currentViewer() ? w->currentViewer()->path->Name() : QString(),
                          row >= 0 ? w->explorer()->CellTextAt(row) : QString()});
            return captions.isEmpty() ? QString() : captions.takeFirst();
        };
    }

    windowMain* w = nullptr;
    MarkdownFile* edited = nullptr;
    MarkdownFile* fresh = nullptr;
    QList<AtQuestion> asked;
};

// Another program changes the hidden document's file: the reload question comes with that
// document shown and selected, in the Part's words; "No" keeps its edits, and it stays shown.
TEST_F(QuestionOverItsDocumentTest, TheReloadQuestionShowsTheDocumentItIsAbout) {
    openTwo();
    answerWith({QStringLiteral("No")});
    {
        QFile changed(edited->path->NativePath());
        ASSERT_TRUE(changed.open(QIODevice::Append));
        changed.write("\nwritten by another program\n");
    }
    ASSERT_TRUE(EventWait::Until([&] { return !asked.isEmpty(); }, 60000));
    const auto& shown = mDialogs->History().last().Content;
    EXPECT_EQ(shown.Title, QStringLiteral("File Changed"));
    EXPECT_EQ(shown.Text, QStringLiteral("File with edits has changed on disk"));
    EXPECT_EQ(shown.Explanation, QStringLiteral("Do you wish to reload the file from disk?"));
    EXPECT_EQ(shown.Buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    EXPECT_EQ(asked.first().shown, QStringLiteral("dompurify.md"));
    EXPECT_EQ(asked.first().selected, QStringLiteral("dompurify.md"));
    EXPECT_EQ(w->currentViewer(), edited);
    EXPECT_EQ(visibleDocuments(w), 1);
    EXPECT_TRUE(edited->IsChanged());
    EXPECT_EQ(edited->SourceCode(), QStringLiteral("# Edited\n\ntyped\n"));
}

// Closing the hidden document's row asks with it shown. "Cancel" leaves it shown with its edits;
// "No" closes it, and the document shown before is shown again.
TEST_F(QuestionOverItsDocumentTest, TheCloseQuestionShowsTheDocumentThenGivesTheViewBack) {
    openTwo();
    answerWith({QStringLiteral("Cancel"), QStringLiteral("No")});
    w->closeFile(rowOf(w, QStringLiteral("dompurify.md")));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, QStringLiteral("You have made changes to the file dompurify.md."));
    EXPECT_EQ(asked[0].shown, QStringLiteral("dompurify.md"));
    EXPECT_EQ(asked[0].selected, QStringLiteral("dompurify.md"));
    EXPECT_EQ(w->currentViewer(), edited);
    EXPECT_TRUE(edited->IsChanged());

    // Back to the other document, as the user had it; then "No".
    w->explorer()->setSelectedRowIndex(rowOf(w, QStringLiteral("fresh.md")));
    ASSERT_EQ(w->currentViewer(), fresh);
    w->closeFile(rowOf(w, QStringLiteral("dompurify.md")));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1].shown, QStringLiteral("dompurify.md"));
    EXPECT_EQ(asked[1].selected, QStringLiteral("dompurify.md"));
    EXPECT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("fresh.md")}));
    EXPECT_EQ(w->currentViewer(), fresh);
    EXPECT_EQ(w->explorer()->CellTextAt(w->explorer()->SelectedRowIndex()), QStringLiteral("fresh.md"));
    EXPECT_EQ(visibleDocuments(w), 1);
}

// Closing the window asks about each document with edits with that document shown.
TEST_F(QuestionOverItsDocumentTest, TheWindowsClosingShowsEachDocumentItAsksAbout) {
    openTwo();
    fresh->setSourceCode(QStringLiteral("# Fresh\n\ntyped too\n"));
    w->explorer()->setSelectedRowIndex(0);
    answerWith({QStringLiteral("No"), QStringLiteral("Cancel")});
    EXPECT_FALSE(w->close());
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].text, QStringLiteral("You have made changes to the file dompurify.md."));
    EXPECT_EQ(asked[0].shown, QStringLiteral("dompurify.md"));
    EXPECT_EQ(asked[0].selected, QStringLiteral("dompurify.md"));
    EXPECT_EQ(asked[1].text, QStringLiteral("You have made changes to the file fresh.md."));
    EXPECT_EQ(asked[1].shown, QStringLiteral("fresh.md"));
    EXPECT_EQ(asked[1].selected, QStringLiteral("fresh.md"));
    // "Cancel": the window stays, showing the document that kept it open.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->currentViewer(), fresh);
}

} // namespace
