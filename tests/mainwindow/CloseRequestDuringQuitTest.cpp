// The user presses the main window's close button (the window system's close request) while a
// quit asks about the window's unsaved document, or while it tells that the document's save
// failed. The request reaches the window as the platform hands it over: a close event to the
// window's handle, while the quit's own close of the window is still deciding. The quit's
// question answers for both: the window is never taken off the screen meanwhile, and after
// "Cancel", or after a failed save, the program goes on with the window, its document and the
// edits; "No" and "Yes" end the quit as without the request.
#include "MainWindowFixture.h"

#include "menus/QuitSequence.h"

#include <QCloseEvent>
#include <QFile>
#include <QWindow>
#include <ostream>

namespace {

struct Case {
    const char* name;
    // The answers to the quit's messages, in order; the close request comes with the last.
    QStringList answers;
    // The document's folder is gone before the quit: "Yes" cannot save it.
    bool folderGone;
    bool windowStays;
    bool fileSaved;
};

void PrintTo(const Case& what, std::ostream* out) {
    *out << what.name;
}

class CloseRequestDuringQuitTest : public MainWindowFixture, public ::testing::WithParamInterface<Case> {
protected:
    // What the platform makes of the window manager's close request (WM_DELETE_WINDOW).
    static void requestClose(QWidget* window) {
        QCloseEvent close;
        QCoreApplication::sendEvent(window->windowHandle(), &close);
    }
    // On the screen: shown, with its window in the window system.
    static bool onScreen(QWidget* window) {
        return window && window->isVisible() && window->windowHandle() && window->windowHandle()->handle();
    }
};

TEST_P(CloseRequestDuringQuitTest, TheWindowStaysUntilTheQuitIsDecided) {
    const Case& what = GetParam();
    windowMain* w = window(false);
    w->setAttribute(Qt::WA_DeleteOnClose, true);
    const QPointer<windowMain> guard = w;
    w->Show();
    const QString path = file(QStringLiteral("docs/notes.md"), "# Notes\n");
    w->OpenDocument(ref(path), true);
    MarkdownFile* doc = w->currentViewer();
    ASSERT_TRUE(ready(doc));
    const QString edited = QStringLiteral("# Notes\n\nEdited.\n");
    doc->setSourceCode(edited);
    // The editor holds the text: the quit's "Yes" saves at once, inside the window's closing.
    ASSERT_TRUE(ready(doc));
    ASSERT_TRUE(doc->IsChanged());
    ASSERT_TRUE(onScreen(w));
    if (what.folderGone) {
        ASSERT_TRUE(QDir(QFileInfo(path).path()).removeRecursively());
    }

    QStringList answers = what.answers;
    bool stayedThroughRequest = false;
    mDialogs->OnShown = [&](const DialogService::Message&) {
        const QString answer = answers.takeFirst();
        if (answers.isEmpty()) {
            requestClose(w);
            QCoreApplication::sendPostedEvents();
            stayedThroughRequest = onScreen(guard);
        }
        return answer;
    };
    QuitSequence::Start();
    ASSERT_TRUE(EventWait::Until([&] { return answers.isEmpty() && DialogService::MessagesOnScreen() == 0; }, 60000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(mDialogs->MessageTexts().size(), what.answers.size()) << mDialogs->MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(mDialogs->MessageTexts().value(0), QStringLiteral("You have made changes to the file notes.md."));
    EXPECT_TRUE(stayedThroughRequest);
    if (what.windowStays) {
        ASSERT_TRUE(onScreen(guard));
        EXPECT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("notes.md")}));
        EXPECT_TRUE(doc->IsChanged());
        EXPECT_EQ(doc->SourceCode(), edited);
        // The window is whole: the next quit asks about the document again.
        mDialogs->ClearHistory();
        mDialogs->OnShown = nullptr;
        mDialogs->AnswerMessage(QStringLiteral("Cancel"));
        QuitSequence::Start();
        EXPECT_EQ(mDialogs->MessageTexts(), QStringList{QStringLiteral("You have made changes to the file notes.md.")});
        EXPECT_TRUE(onScreen(guard));
    } else {
        EXPECT_TRUE(EventWait::Until([&] { return !guard; }, 30000));
    }
    EXPECT_EQ(TestEnvironment::ReadFile(path), what.fileSaved ? edited.toUtf8() : QByteArray(what.folderGone ? "" : "# Notes\n"));
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseRequestDuringQuitTest,
                         ::testing::Values(Case{"Cancel", {QStringLiteral("Cancel")}, false, true, false},
                                           Case{"No", {QStringLiteral("No")}, false, false, false},
                                           Case{"Yes", {QStringLiteral("Yes")}, false, false, true},
                                           Case{"YesButTheSaveFails",
                                                {QStringLiteral("Yes"), QStringLiteral("OK")},
                                                true, true, false}),
                         [](const ::testing::TestParamInfo<Case>& answer) { return std::string(answer.param.name); });

} // namespace
