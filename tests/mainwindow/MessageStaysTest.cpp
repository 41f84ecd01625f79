// A failure's message stays on screen until the user answers it, and where nothing could be done
// nothing is hidden: the editor's renderer ends, or stays stopped past the time limit, while the
// quit waits for a document's text, and the one message that says the document was not saved
// stands until it is answered; the program stays, with the document and its edits. No step of a
// quit, no window's closing or deletion takes a real message box away.
#include "HeldEditor.h"
#include "MainWindowFixture.h"

#include "menus/QuitSequence.h"
#include "platform/FileNotWritten.h"
#include "platform/QtDialogService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <memory>

namespace {

class MessageStaysTest : public MainWindowFixture {
protected:
    // A document whose editor cannot hand over its text.
    MarkdownFile* openHeld(windowMain* w) {
        w->OpenDocument(ref(file(QStringLiteral("notes.md"), "# Notes\n\nFirst line.\n")), true);
        MarkdownFile* doc = w->currentViewer();
        EXPECT_TRUE(doc && ready(doc));
        HeldEditor::FocusSource(w, doc);
        mHeld = std::make_unique<HeldEditor::HeldRenderer>(doc);
        HeldEditor::RewriteAndType(doc, QStringLiteral("# Notes\n\nRewritten.\n"));
        return doc;
    }
    void TearDown() override {
        mHeld.reset();
        MainWindowFixture::TearDown();
    }
    static QList<QMessageBox*> boxesShown() {
        QList<QMessageBox*> boxes;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                boxes << box;
        return boxes;
    }

    std::unique_ptr<HeldEditor::HeldRenderer> mHeld;
};

// Each round: the quit's save question is answered "Yes", the wait shows, and then the editor's
// renderer is ended, or stays stopped until the wait's time limit. The message that the document
// was not saved comes once and is the only one on screen while the program goes on under it (the
// editor's page is made again, the window's poll runs); once it is answered, the program and the
// window stay, with the edits, and the file as it was. Quitting again asks again.
TEST_F(MessageStaysTest, AFailedWaitOfTheQuitIsToldUntilAnsweredAndKeepsEverything) {
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "renderer ended" : "time limit");
        windowMain* w = window(false);
        w->Show();
        MarkdownFile* doc = openHeld(w);
        const QString path = doc->path->NativePath();
        doc->setSaveWaitLimitMs(killed ? MarkdownFile::SaveWaitLimitMs : 3000);
        mDialogs->ClearHistory();

        int onScreen = 0;
        bool heldThrough = false;
        mDialogs->OnShown = [&](const DialogService::Message& message) {
            onScreen = DialogService::MessagesOnScreen();
            // The user reads: the program's work goes on under the message meanwhile.
            heldThrough = EventWait::Until(
                [&] { return !killed || (!doc->editor->WaitingForText() && doc->editor->isReady()); }, 60000);
            heldThrough = heldThrough && DialogService::MessagesOnScreen() == 1 && w->isVisible() &&
                          mDialogs->History().last().Content.Text == message.Text;
            return QStringLiteral("OK");
        };
        mDialogs->AnswerMessage(QStringLiteral("Yes"));
        QuitSequence::Start();
        ASSERT_NE(HeldEditor::Strip(doc), nullptr);
        EXPECT_TRUE(w->isVisible());
        if (killed)
            mHeld->End();
        ASSERT_TRUE(EventWait::Until([&] { return mDialogs->MessageTexts().size() == 2; }, 60000))
            << mDialogs->MessageTexts().join(u'\n').toStdString();
        const QString told = mDialogs->MessageTexts().last();
        EXPECT_TRUE(told.startsWith(QStringLiteral("The document was not saved: the editor ")) &&
                    told.endsWith(QStringLiteral("The document stays open with its changes.")))
            << told.toStdString();
        EXPECT_EQ(onScreen, 1);
        EXPECT_TRUE(heldThrough);
        // Answered: nothing more is shown, the quit is over and everything stays.
        EXPECT_TRUE(EventWait::Until([&] { return HeldEditor::Strip(doc) == nullptr; }));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(mDialogs->MessageTexts().size(), 2) << mDialogs->MessageTexts().join(u'\n').toStdString();
        EXPECT_EQ(DialogService::MessagesOnScreen(), 0);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("notes.md")}));
        EXPECT_TRUE(doc->IsChanged());
        EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("# Notes\n\nFirst line.\n"));

        mHeld->Resume();
        ASSERT_TRUE(ready(doc));
        EXPECT_EQ(doc->SourceCode(), QStringLiteral("# Notes\n\nRewritten.\nEDIT"));
        mDialogs->OnShown = nullptr;
        mDialogs->ClearHistory();
        mDialogs->AnswerMessage(QStringLiteral("Cancel"));
        QuitSequence::Start();
        EXPECT_EQ(mDialogs->MessageTexts(), QStringList{QStringLiteral("You have made changes to the file notes.md.")});
        EXPECT_TRUE(w->isVisible());
        QCoreApplication::sendPostedEvents();
        delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A real message box on screen (an export's failure, told from the event loop) while the quit
// goes on: the quit does not close it, nor does the closing and deletion of the window it stands
// over; the quit waits for its answer, and goes on once the user has pressed its button.
TEST_F(MessageStaysTest, NoQuitNorWindowTakesARealMessageAway) {
    DialogService::SetInstance(std::make_unique<QtDialogService>());
    windowMain* w = window(false);
    w->setAttribute(Qt::WA_DeleteOnClose, true);
    w->Show();
    const QPointer<windowMain> window = w;
    auto* other = new windowMain(false);
    other->setAttribute(Qt::WA_DeleteOnClose, false);
    mWindows.append(other);
    other->Show();

    bool stayedThroughQuit = false;
    bool stayedThroughDeletion = false;
    bool stayedAfterEvents = false;
    int onScreen = 0;
    // The user's part, while the message is on screen: the tray's Quit, then a look.
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        const QList<QMessageBox*> boxes = boxesShown();
        if (boxes.size() != 1)
            return;
        look.stop();
        QPointer<QMessageBox> box = boxes.first();
        onScreen = DialogService::MessagesOnScreen();
        QuitSequence::Start();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        stayedThroughQuit = box && box->isVisible() && window && window->isVisible();
        // The window it stands over goes meanwhile (closed from elsewhere).
        delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        stayedThroughDeletion = box && box->isVisible();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        stayedAfterEvents = box && box->isVisible() && other->isVisible() && boxesShown().size() == 1;
        if (box)
            box->buttons().first()->click();
    });
    look.start();
    DialogService::ShowMessageLater(
        w, FileNotWritten::Message(QStringLiteral("PDF"), QStringLiteral("the disk is full"), QStringLiteral("/x.pdf")));
    ASSERT_TRUE(EventWait::Until([&] { return !look.isActive(); }, 30000));
    EXPECT_EQ(onScreen, 1);
    EXPECT_TRUE(stayedThroughQuit);
    EXPECT_TRUE(stayedThroughDeletion);
    EXPECT_TRUE(stayedAfterEvents);
    // Answered: the quit goes on with the windows.
    EXPECT_TRUE(EventWait::Until([&] { return !other->isVisible(); }, 30000));
    EXPECT_EQ(DialogService::MessagesOnScreen(), 0);
}

} // namespace

namespace {

// The editor stops answering once it holds the text and the keys, and is then handed a key it never
// reports: closing the row asks, and after "Yes" the strip says what the closing waits for as long
// as the save waits for the page (the window goes on meanwhile); past the wait's limit the message
// that the document was not saved takes its place and stays until answered; the row stays with its
// edits.
TEST_F(MessageStaysTest, AStoppedEditorsSaveShowsItsWaitUntilItsMessage) {
    windowMain* w = window(false);
    w->Show();
    w->OpenDocument(ref(file(QStringLiteral("notes.md"), "# Notes\n\nFirst line.\n")), true);
    MarkdownFile* doc = w->currentViewer();
    ASSERT_TRUE(ready(doc));
    HeldEditor::FocusSource(w, doc);
    QWidget* target = doc->editor->focusProxy() ? doc->editor->focusProxy() : doc->editor;
    QTest::keyClick(target, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(target, QStringLiteral("EDIT"));
    ASSERT_TRUE(EventWait::Until([&] { return doc->IsChanged() && !doc->editor->HasUnreportedEdits(); }, 30000));
    const QString path = doc->path->NativePath();
    doc->setSaveWaitLimitMs(3000);
    HeldEditor::HeldRenderer held(doc);
    QTest::keyClicks(target, QStringLiteral("!"));

    // Looked at while the save waits for the page, as the user sees it.
    bool stripWhileWaiting = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (doc->IsSavingToClose() && HeldEditor::Strip(doc))
            stripWhileWaiting = true;
    });
    look.start(20);
    bool stripWithMessage = true;
    int onScreen = 0;
    mDialogs->OnShown = [&](const DialogService::Message&) {
        stripWithMessage = HeldEditor::Strip(doc) != nullptr;
        onScreen = DialogService::MessagesOnScreen();
        return QStringLiteral("OK");
    };
    mDialogs->AnswerMessage(QStringLiteral("Yes"));
    w->closeFile(1);
    ASSERT_TRUE(EventWait::Until([&] { return mDialogs->MessageTexts().size() == 2; }, 60000));
    EXPECT_EQ(mDialogs->MessageTexts().last(),
              QStringLiteral("The document was not saved: the editor did not hand over its text within 3 seconds. "
                             "The document stays open with its changes."));
    EXPECT_TRUE(stripWhileWaiting);
    EXPECT_FALSE(stripWithMessage);
    EXPECT_EQ(onScreen, 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(HeldEditor::Strip(doc), nullptr);
    EXPECT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("notes.md")}));
    EXPECT_TRUE(doc->IsChanged());
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("# Notes\n\nFirst line.\n"));
}

} // namespace
