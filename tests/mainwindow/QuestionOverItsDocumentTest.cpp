// A question about one document stands over that document: before the file-change poll asks
// whether to reload a document with edits, and before a close asks whether to save one, the
// document is the one shown and selected in its window's explorer, and that window comes forward
// when another one is in front. The questions' texts and buttons stay as they are.
#include "MainWindowFixture.h"

#include "menus/QuitSequence.h"

#include <QApplication>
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

// b.md is opened in a window of its own and edited there, hidden behind that window's home page;
// the first window, showing a.md, is in front. b.md changes on disk, then the user quits from the
// first window, answers "Yes", and the save fails (b.md's folder is gone). Each question and
// message about b.md stands over b.md's window, which has come forward with b.md shown and
// selected.
TEST_F(QuestionOverItsDocumentTest, AQuestionComesOverTheWindowThatHoldsItsDocument) {
    windowMain* first = window(false);
    first->Show();
    first->OpenDocument(ref(file(QStringLiteral("a.md"), "# A\n")), true);
    ASSERT_TRUE(ready(first->currentViewer()));
    windowMain* own = window(false);
    own->Show();
    const QString path = file(QStringLiteral("b/b.md"), "# B\n");
    own->OpenDocument(ref(path), true);
    MarkdownFile* b = own->currentViewer();
    ASSERT_TRUE(ready(b));
    b->setSourceCode(QStringLiteral("# B\n\nedited\n"));
    ASSERT_TRUE(b->IsChanged());
    own->explorer()->setSelectedRowIndex(0);
    first->Show();
    ASSERT_TRUE(EventWait::Until([&] { return QApplication::activeWindow() == first; }));

    struct Seen {
        QString title;
        QPointer<QWidget> over;
        QPointer<QWidget> active;
        QString shown;
        QString selected;
    };
    QList<Seen> seen;
    QStringList answers;
    mDialogs->OnShown = [&](const DialogService::Message& message) {
        // The user looks up: whichever window comes forward has done so by then.
        (void)EventWait::Until([&] { return QApplication::activeWindow() == own; }, 5000);
        const int row = own->explorer()->SelectedRowIndex();
        seen.append({message.Title, mDialogs->History().last().Over, QApplication::activeWindow(),
                     own->currentViewer() && own->currentViewer()->path ? own->currentViewer()->path->Name()
                                                                        : QString(),
                     row >= 0 ? own->explorer()->CellTextAt(row) : QString()});
        return answers.isEmpty() ? QString() : answers.takeFirst();
    };
    const auto expectOverB = [&](const Seen& at) {
        SCOPED_TRACE(at.title.toStdString());
        EXPECT_EQ(at.over, own);
        EXPECT_EQ(at.active, own);
        EXPECT_EQ(at.shown, QStringLiteral("b.md"));
        EXPECT_EQ(at.selected, QStringLiteral("b.md"));
    };

    answers = {QStringLiteral("No")};
    {
        QFile changed(path);
        ASSERT_TRUE(changed.open(QIODevice::Append));
        changed.write("\nwritten by another program\n");
    }
    ASSERT_TRUE(EventWait::Until([&] { return !seen.isEmpty(); }, 60000));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].title, QStringLiteral("File Changed"));
    expectOverB(seen[0]);
    EXPECT_TRUE(b->IsChanged());

    // Back as it was: the first window in front, b.md hidden in its own.
    own->explorer()->setSelectedRowIndex(0);
    first->Show();
    ASSERT_TRUE(EventWait::Until([&] { return QApplication::activeWindow() == first; }));
    ASSERT_TRUE(QDir(QFileInfo(path).path()).removeRecursively());
    answers = {QStringLiteral("Yes"), QStringLiteral("OK")};
    QuitSequence::Start();
    ASSERT_TRUE(EventWait::Until([&] { return seen.size() == 3 && DialogService::MessagesOnScreen() == 0; }, 60000));
    EXPECT_EQ(seen[1].title, QStringLiteral("Save Changes"));
    expectOverB(seen[1]);
    EXPECT_EQ(seen[2].title, QStringLiteral("b.md"));
    EXPECT_TRUE(mDialogs->MessageTexts().last().startsWith(QStringLiteral("The file ")))
        << mDialogs->MessageTexts().last().toStdString();
    expectOverB(seen[2]);
    // The save failed: the window stays, with the edits.
    EXPECT_TRUE(own->isVisible());
    EXPECT_TRUE(b->IsChanged());
}

} // namespace
