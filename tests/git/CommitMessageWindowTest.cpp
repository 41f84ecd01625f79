/*
 * Drives the commit message window through its buttons and keys and checks what it asks of git,
 * when it closes and what it shows when git refuses. Where a runner is used it is a real one on a
 * repository, handed over either idle, with its first chain finished, or still busy. The fixture
 * holds the window in a QPointer, which turns null once the window is destroyed, so waiting for a
 * close means waiting on that pointer. Results are then read from the recorded requests, from
 * git's own output and from the dialog service's history.
 */
#include "EventWait.h"
#include "GitRepository.h"
#include "TestEnvironment.h"

#include "ControlPaintSupport.h"

#include "controls/ColoredButton.h"
#include "controls/ColoredTextArea.h"
#include "controls/ColoredTextField.h"
#include "controls/DesktopRectangle.h"
#include "controls/ThemeColors.h"
#include "git/FileGit.h"
#include "git/windowCommitMessage.h"
#include "platform/ScriptedDialogService.h"
#include "suite/colours/TarveshColors.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using Statuses = FileGit::Statuses;

namespace {

// A real runner that also counts the requests the dialog makes.
class RecordingGit : public FileGit {
public:
    using FileGit::FileGit;
    // The request is recorded before it is passed on, so one that git goes on to refuse is still
    // in the list, with both texts exactly as the window sent them.
    void Commit(const QString& subject, const QString& description) override {
        commits << QStringList{subject, description};
        FileGit::Commit(subject, description);
    }
    void Status() override {
        ++statusCalls;
        FileGit::Status();
    }
    QList<QStringList> commits;
    int statusCalls = 0;
};

class CommitMessageWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestEnvironment::Reset();
        dialogs = ScriptedDialogService::Install();
    }
    void TearDown() override {
        // Tests that close the window leave the pointer null; the others leave it open and it is
        // deleted here, while the scripted dialog service is still installed.
        if (window)
            delete window.data();
        DialogService::SetInstance(nullptr);
    }

    // A runner still in its first chain.
    static std::unique_ptr<RecordingGit> busyRunner(const GitRepository& repo) {
        return std::make_unique<RecordingGit>(
            std::make_shared<FolderItem>(repo.Path(QStringLiteral("doc.md")), FolderItem::PathMode::Native));
    }

    // A runner for the repository's document, idle after its first chain.
    std::unique_ptr<RecordingGit> idleRunner(const GitRepository& repo) {
        auto git = busyRunner(repo);
        QSignalSpy updated(git.get(), &FileGit::Updated);
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so do
        // not compile in a function that returns one.
        EXPECT_TRUE(WaitForUpdated(updated, *git));
        // Tests count the status requests made after this point, so whatever the first chain asked
        // for must not show in the total.
        git->statusCalls = 0;
        return git;
    }

    // The window keeps working on the caller's runner, which stays owned by the test. A null
    // runner is allowed and suits tests that need no repository.
    windowCommitMessage* open(FileGit* git) {
        window = new windowCommitMessage(git);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.data()));
        return window;
    }
    bool closedAndGone() {
        // A window that was merely hidden would leave the pointer set, so this also proves that it
        // was destroyed. The limit is 60 seconds, as git may have to finish first.
        return EventWait::Until([this] { return !window; }, 60000);
    }

    ScriptedDialogService* dialogs = nullptr;
    QPointer<windowCommitMessage> window;
};

} // namespace

TEST_F(CommitMessageWindowTest, OpensWithItsTextsLayoutAndThemeColours) {
    open(nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Commit Message"));
    EXPECT_EQ(window->size(), QSize(328, 244));
    EXPECT_EQ(window->labelTitle()->text(), QStringLiteral("Commit Message"));
    EXPECT_EQ(window->labelTitle()->parentWidget(), static_cast<QWidget*>(window->rectTitlebar()));
    EXPECT_TRUE(window->labelTitle()->font().bold());
    EXPECT_EQ(window->subjectValue()->placeholderText(), QStringLiteral("Subject (Required)"));
    EXPECT_EQ(window->descriptionValue()->placeholderText(), QStringLiteral("Description"));
    EXPECT_EQ(window->subjectValue()->maxLength(), 50);
    EXPECT_EQ(window->subjectValue()->geometry(), QRect(20, 46, 288, 22));
    EXPECT_EQ(window->descriptionValue()->geometry(), QRect(20, 80, 288, 114));
    EXPECT_EQ(window->buttonSubmit()->Text(), QStringLiteral("Commit"));
    EXPECT_EQ(window->buttonCancel()->Text(), QStringLiteral("Cancel"));
    EXPECT_EQ(window->buttonSubmit()->geometry(), QRect(228, 206, 80, 24));
    // The row ends flush with the fields: Commit spans 228 to 308, which is also 20 + 288. Cancel
    // ends at 136 + 80 = 216, leaving a gap of 12.
    EXPECT_EQ(window->buttonCancel()->geometry(), QRect(136, 206, 80, 24));
    EXPECT_TRUE(window->buttonSubmit()->Default());
    EXPECT_TRUE(window->buttonCancel()->Cancel());
    // The backing buttons are never seen.
    EXPECT_LT(window->backingDefaultButton()->geometry().bottom(), 0);
    // A negative bottom puts the whole button above the window's top edge.
    EXPECT_LT(window->backingCancelButton()->geometry().bottom(), 0);
    EXPECT_TRUE(window->subjectValue()->hasFocus());

    EXPECT_EQ(window->rectTitlebar()->FillColor().Value(), TarveshColors::Saturate(ThemeColors::Theme, 10));
    EXPECT_EQ(window->labelTitle()->palette().color(QPalette::WindowText), QColor(0xF8, 0xF9, 0xFA));
    EXPECT_EQ(window->subjectValue()->BackgroundColor().Value(),
              TarveshColors::Lighten(ThemeColors::Theme, 20));
    EXPECT_EQ(window->descriptionValue()->TextColor().Value(), Color(0x00FFFFFFu));
    EXPECT_FALSE(window->subjectValue()->HasBorder());
}

TEST_F(CommitMessageWindowTest, CommitIsEnabledOnlyWithASubject) {
    open(nullptr);
    struct Step {
        const char* subject;
        bool enabled;
    };
    // Three spaces enable the button, so the rule looks at the length of the text and does not
    // trim it. The last step goes back to empty to show that the button is disabled again, not
    // just at the start.
    const Step steps[] = {{"", false}, {"F", true}, {"   ", true}, {"", false}};
    EXPECT_FALSE(window->buttonSubmit()->isEnabled());
    for (const Step& step : steps) {
        window->subjectValue()->setText(QString::fromLatin1(step.subject));
        EXPECT_EQ(window->buttonSubmit()->isEnabled(), step.enabled) << '"' << step.subject << '"';
    }
    // Typing beyond the limit is cut at 50 characters; the description has no such limit.
    window->subjectValue()->clear();
    QTest::keyClicks(window->subjectValue(), QString(60, QLatin1Char('s')));
    EXPECT_EQ(window->subjectValue()->text().size(), 50);
    QTest::keyClicks(window->descriptionValue(), QString(300, QLatin1Char('d')));
    EXPECT_EQ(window->descriptionValue()->text().size(), 300);
}

TEST_F(CommitMessageWindowTest, ReturnWithoutASubjectKeepsTheWindowAndItsText) {
    GitRepository repo;
    auto git = idleRunner(repo);
    open(git.get());
    window->descriptionValue()->setText(QStringLiteral("A description"));
    window->subjectValue()->setFocus();
    QTest::keyClick(window->subjectValue(), Qt::Key_Return);
    // Gives a close that was only queued by the key press time to happen, so that the checks below
    // would notice it.
    QTest::qWait(50);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->subjectValue()->hasFocus());
    EXPECT_EQ(window->descriptionValue()->text(), QStringLiteral("A description"));
    EXPECT_TRUE(git->commits.isEmpty());
    EXPECT_TRUE(dialogs->History().isEmpty());
}

// The description is written as a user types it: Return starts its next line, at the left edge,
// below the first, and commits nothing.
TEST_F(CommitMessageWindowTest, ReturnInTheDescriptionStartsANewLine) {
    GitRepository repo;
    auto git = idleRunner(repo);
    open(git.get());
    window->subjectValue()->setText(QStringLiteral("Subject"));
    ColoredTextArea* description = window->descriptionValue();
    description->setFocus();
    QTest::keyClicks(description, QStringLiteral("First"));
    QTest::keyClick(description, Qt::Key_Return);
    QTest::keyClicks(description, QStringLiteral("Second"));
    EXPECT_EQ(description->text(), QStringLiteral("First\nSecond"));
    // Blocks are numbered from 0, so 1 is the second line.
    EXPECT_EQ(description->textCursor().blockNumber(), 1);
    EXPECT_TRUE(git->commits.isEmpty());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    // Tab leaves the box rather than writing a tab into the message.
    QTest::keyClick(description, Qt::Key_Tab);
    EXPECT_FALSE(description->text().contains(u'\t'));
}

// The window as it is painted: both hints and the typed text read against their field at the
// contrast asked of body text (4.5:1), and the description's text starts at the top of its box.
TEST_F(CommitMessageWindowTest, HintsAndTextAreLegibleAndTheDescriptionStartsAtTheTop) {
    open(nullptr);
    // No blinking cursor in the pictures: it is drawn in the text's colour.
    window->subjectValue()->clearFocus();
    const auto painted = [](QWidget* field) {
        field->repaint();
        return field->grab().toImage();
    };
    struct Look {
        const char* what;
        QWidget* field;
    };
    for (const Look& look : {Look{"subject hint", window->subjectValue()},
                             Look{"description hint", window->descriptionValue()}}) {
        // Names the field in a failure message, since both pass through the same checks.
        SCOPED_TRACE(look.what);
        const QImage image = painted(look.field);
        const InkOnGround ink = InkOnGround::Of(image);
        ASSERT_TRUE(ink.found);
        EXPECT_GE(TarveshColors::ContrastRatio(ink.ink, ink.ground), 4.5)
            << ink.ink.ToString().toStdString() << " on " << ink.ground.ToString().toStdString();
    }
    window->descriptionValue()->setText(QStringLiteral("Why the change was made"));
    // The height is that of the picture: at a scale of 1 it is 114, so the ink has to begin above
    // row 38.
    const QImage typed = painted(window->descriptionValue());
    const InkOnGround text = InkOnGround::Of(typed);
    ASSERT_TRUE(text.found);
    EXPECT_GE(TarveshColors::ContrastRatio(text.ink, text.ground), 4.5);
    // The first line sits in the top third of the 114-point box, not in its middle.
    EXPECT_LT(text.inkBounds.top(), typed.height() / 3) << text.inkBounds.top() << " of " << typed.height();
    EXPECT_LT(text.inkBounds.left(), 12);
}

TEST_F(CommitMessageWindowTest, CommitHandsBothTextsToGitAndClosesOnceCommitted) {
    struct Case {
        const char* name;
        // Takes the window as an argument because the table is built before any window is open.
        std::function<void(windowCommitMessage*)> press;
        const char* description;
    };
    const Case cases[] = {
        {"button", [](windowCommitMessage* w) { w->buttonSubmit()->Press(); }, "The body"},
        {"Ctrl+Return in the description",
         [](windowCommitMessage* w) { QTest::keyClick(w->descriptionValue(), Qt::Key_Return, Qt::ControlModifier); },
         ""},
        {"Return in the subject",
         [](windowCommitMessage* w) {
             w->subjectValue()->setFocus();
             QTest::keyClick(w->subjectValue(), Qt::Key_Return);
         },
         "First line\nSecond line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once per test, not once per case, so the loop resets the environment itself
        // and makes a new repository and runner each time round.
        TestEnvironment::Reset();
        GitRepository repo;
        // The edit gives git something to commit; without it the commit would be refused.
        GitRepository::Write(repo.Path(QStringLiteral("doc.md")), "edited\n");
        auto git = idleRunner(repo);
        open(git.get());
        QTest::keyClicks(window->subjectValue(), QStringLiteral(" Spaced subject"));
        window->descriptionValue()->setText(QString::fromLatin1(c.description));
        // Focus starts in the description for every case. The Return case moves it to the subject
        // itself, as Return in the description would only start a new line.
        window->descriptionValue()->setFocus();
        c.press(window);
        // Checked without waiting: the request is made during the press itself, and exactly once.
        // The leading space must still be there, so the window does not trim the subject.
        ASSERT_EQ(git->commits.size(), 1);
        EXPECT_EQ(git->commits.first(),
                  QStringList({QStringLiteral(" Spaced subject"), QString::fromLatin1(c.description)}));
        // The window stays until the commit is done, so once it is gone the status and the log can
        // be read without a further wait.
        ASSERT_TRUE(closedAndGone());
        EXPECT_EQ(git->CurrentStatus(), Statuses::Unmodified);
        EXPECT_EQ(git->CommitDelta(), 1);
        const QString body = QString::fromLatin1(c.description);
        // Trimming removes the newline at the end of the output and any space before the subject.
        // With the body "The body" the message is "Spaced subject", an empty line, then "The
        // body"; with no body there is no empty line.
        EXPECT_EQ(
            repo.Git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B")}).trimmed(),
            body.isEmpty() ? QStringLiteral("Spaced subject") : QStringLiteral("Spaced subject\n\n") + body);
        EXPECT_TRUE(dialogs->History().isEmpty());
    }
}

TEST_F(CommitMessageWindowTest, ARefusedCommitShowsGitsMessageAndKeepsTheText) {
    struct Case {
        const char* name;
        bool busy;
        const char* shown; // in the message's text or explanation
    };
    const Case cases[] = {
        {"nothing to commit", false, "nothing"},
        {"runner busy", true, "Git operation already in progress."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment::Reset();
        // The dialog service is installed once for both cases. A message left from the first would
        // end the wait below at once and be read as the second's.
        dialogs->ClearHistory();
        GitRepository repo;
        auto git = c.busy ? busyRunner(repo) : idleRunner(repo);
        open(git.get());
        window->subjectValue()->setText(QStringLiteral("Subject"));
        window->descriptionValue()->setText(QStringLiteral("Description"));
        // Makes sure the case is really set up as named: the busy runner must not have finished
        // while the window was opening.
        ASSERT_EQ(git->IsRunning(), c.busy);
        window->buttonSubmit()->Press();
        ASSERT_TRUE(EventWait::Until([&] { return !dialogs->History().isEmpty(); }, 60000));
        // The message alone does not show that the window stays, so a late close is given time to
        // happen before the pointer is checked.
        QTest::qWait(50);
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
        // A refusal has to end the committing state and leave the fields editable and the button
        // enabled, so the user can try again with the same text.
        EXPECT_FALSE(window->IsCommitting());
        EXPECT_EQ(window->subjectValue()->text(), QStringLiteral("Subject"));
        EXPECT_EQ(window->descriptionValue()->text(), QStringLiteral("Description"));
        EXPECT_FALSE(window->subjectValue()->isReadOnly());
        EXPECT_TRUE(window->buttonSubmit()->isEnabled());
        const auto& shown = dialogs->History().first().Content;
        EXPECT_TRUE((shown.Text + shown.Explanation).contains(QString::fromLatin1(c.shown)))
            << (shown.Text + " / " + shown.Explanation).toStdString();
        // The next case assigns a new window to the same pointer, which would lose track of this
        // one. It also has to go before the runner it was given, which is destroyed at the end of
        // this pass.
        delete window.data();
        QSignalSpy updated(git.get(), &FileGit::Updated);
        // In the busy case the first chain may still be going, and it is left to finish before the
        // runner and its repository are destroyed. An idle runner would have no signal to wait
        // for.
        if (git->IsRunning())
            WaitForUpdated(updated, *git);
    }
}

TEST_F(CommitMessageWindowTest, CancelRefreshesTheStatusUnlessGitIsBusy) {
    struct Case {
        const char* name;
        bool busy;
        std::function<void(windowCommitMessage*)> close;
        // Requests expected from closing alone: Cancel and Escape ask for one refresh when git is
        // idle, none is asked for while it is busy, and the close box asks for none.
        int statusCalls;
    };
    const Case cases[] = {
        {"Cancel", false, [](windowCommitMessage* w) { w->buttonCancel()->Press(); }, 1},
        {"Escape", false, [](windowCommitMessage* w) { QTest::keyClick(w->subjectValue(), Qt::Key_Escape); },
         1},
        {"Cancel while busy", true, [](windowCommitMessage* w) { w->buttonCancel()->Press(); }, 0},
        {"close box", false, [](windowCommitMessage* w) { w->close(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment::Reset();
        GitRepository repo;
        auto git = c.busy ? busyRunner(repo) : idleRunner(repo);
        open(git.get());
        window->subjectValue()->setText(QStringLiteral("Not committed"));
        // The spy has to exist before the window closes, because the wait for the close runs the
        // event loop and the signal may arrive during it.
        QSignalSpy updated(git.get(), &FileGit::Updated);
        c.close(window);
        ASSERT_TRUE(closedAndGone());
        EXPECT_EQ(git->statusCalls, c.statusCalls);
        EXPECT_TRUE(git->commits.isEmpty());
        // An update is due either from the refresh just requested or from the busy runner's first
        // chain. The close box starts nothing, so waiting there would be for a signal that no work
        // will send.
        if (c.statusCalls > 0 || c.busy) {
            EXPECT_TRUE(WaitForUpdated(updated, *git));
        }
        // The repository begins with one commit, so a count of 1 shows that the subject typed
        // above was not committed.
        EXPECT_EQ(repo.Git({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")}),
                  QStringLiteral("1\n"));
    }
}

TEST_F(CommitMessageWindowTest, WithoutARunnerCommitOnlyCloses) {
    open(nullptr);
    window->subjectValue()->setText(QStringLiteral("Subject"));
    // With no runner there is nothing to hand the text to: the press closes the window and shows
    // no message.
    window->buttonSubmit()->Press();
    EXPECT_TRUE(closedAndGone());
    EXPECT_TRUE(dialogs->History().isEmpty());
}
