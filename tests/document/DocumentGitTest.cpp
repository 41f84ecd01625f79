#include "DocumentFixture.h"

#include "../git/GitRepository.h"
#include "EventWait.h"
#include "ShownToolTip.h"
#include "controls/ColoredButton.h"
#include "document/GitButtonLook.h"
#include "platform/PopupMenu.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>

namespace {

class DocumentGitTest : public DocumentTest {
protected:
    void TearDown() override {
        PopupMenu::SetChooser({});
        DocumentTest::TearDown();
    }
    // The Git menu's captions for the runner's state now, dismissed.
    QStringList menuOf(MarkdownFile* doc) {
        QStringList captions;
        PopupMenu::SetChooser([&](const PopupMenu& menu, const QPoint&) -> std::optional<int> {
            for (const PopupMenu::Item& item : menu.Items())
                captions << item.Caption;
            return std::nullopt;
        });
        emit doc->buttonGit->Pressed();
        return captions;
    }
    void choose(MarkdownFile* doc, const QString& caption) {
        PopupMenu::SetChooser([caption](const PopupMenu& menu, const QPoint&) -> std::optional<int> {
            for (int i = 0; i < menu.Items().size(); ++i)
                if (menu.Items()[i].Caption == caption)
                    return i;
            return std::nullopt;
        });
        emit doc->buttonGit->Pressed();
    }
    static std::optional<Color> background(MarkdownFile* doc) {
        const auto group = doc->buttonGit->BackgroundColor();
        return group ? std::optional<Color>(group->Light()) : std::nullopt;
    }
    static bool settled(MarkdownFile* doc) {
        return EventWait::Until([doc] { return !doc->git->IsRunning() && doc->buttonGit->isEnabled(); },
                               30000);
    }
};

TEST(GitButtonLookTest, StatusTable) {
    const struct {
        qint64 status;
        qint64 delta;
        std::optional<quint32> colour;
        QStringList menu;
    } cases[] = {
        {0, 0, 0xC71C22, {"-", "-", "Refresh"}},
        {1, 0, 0x343A40, {"-", "-", "Refresh"}},
        {2, 0, 0x343A40, {"Add", "-", "-", "Refresh"}},
        {3, 0, 0x73A839, {"-", "-", "Refresh"}},
        {3, 2, 0xDD5600, {"-", "Push 2 commits", "-", "Refresh"}},
        {4, 0, 0xDD5600, {"Add", "Commit", "-", "Fetch", "-", "Refresh"}},
        {5, 0, 0xDD5600, {"Commit", "-", "Fetch", "Push 0 commits", "-", "Refresh"}},
        {6, 0, 0xDD5600, {"Add", "-", "-", "Refresh"}},
        {7, 1, 0xDD5600, {"Commit", "-", "Fetch", "Push 1 commits", "-", "Refresh"}},
        {8, 0, 0xE83E8C, {"-", "-", "Refresh"}},
        {9, 0, 0x6F42C1, {"-", "-", "Refresh"}},
        {12, 0, std::nullopt, {"-", "-", "Refresh"}},
    };
    for (const auto& c : cases) {
        const std::optional<Color> colour = GitButtonLook::Background(c.status, c.delta);
        EXPECT_EQ(colour.has_value(), c.colour.has_value()) << c.status;
        if (colour && c.colour) {
            EXPECT_EQ(*colour, Color(*c.colour)) << c.status;
        }
        EXPECT_EQ(GitButtonLook::MenuCaptions(c.status, c.delta), c.menu) << c.status;
    }
    EXPECT_EQ(GitButtonLook::Tooltip(QStringLiteral("Modified"), 0), QStringLiteral("Modified"));
    EXPECT_EQ(GitButtonLook::Tooltip(QStringLiteral("No file specified"), -1),
              QStringLiteral("No file specified (-1)"));
}

// A button's menu hangs under the button, and stays inside the window and the screen: it shares
// the button's right edge when its left edge would carry it past the window's, and goes above the
// button when the screen has no room below.
TEST(PopupMenuPlacementTest, NextToTheButtonInsideWindowAndScreen) {
    const QRect screen(0, 0, 1600, 1000);
    const QRect window(100, 100, 1000, 700);
    const QSize menu(160, 200);
    const struct {
        const char* what;
        QRect button;
        QRect screen;
        QPoint expected;
    } cases[] = {
        {"room to the right and below", QRect(200, 130, 30, 24), screen, QPoint(200, 154)},
        {"at the window's right edge", QRect(1060, 130, 30, 24), screen, QPoint(1090 - 160, 154)},
        {"at the screen's foot", QRect(200, 900, 30, 24), screen, QPoint(200, 900 - 200)},
        {"right edge and foot", QRect(1060, 900, 30, 24), screen, QPoint(1090 - 160, 700)},
        {"menu wider than the room on both sides", QRect(10, 130, 30, 24), QRect(0, 0, 120, 1000),
         QPoint(0, 154)},
        {"on a second screen to the right", QRect(1700, 130, 30, 24), QRect(1600, 0, 1920, 1080),
         QPoint(1700, 154)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect shownWindow = c.screen.contains(window) ? window : QRect(c.screen.topLeft(), c.screen.size());
        const QPoint at = PopupMenu::PlaceBeside(c.button, menu, shownWindow, c.screen);
        EXPECT_EQ(at, c.expected);
        if (c.screen.width() >= menu.width()) {
            EXPECT_TRUE(c.screen.contains(QRect(at, menu))) << at.x() << "," << at.y();
        }
    }
}

// The real menu of the real button, in a window at the screen's lower right corner.
TEST_F(DocumentGitTest, TheGitMenuOpensUnderOrAboveItsButtonInsideTheWindow) {
    GitRepository repository;
    MarkdownFile* document = open(repository.Path(QStringLiteral("doc.md")));
    ASSERT_TRUE(settled(document));
    const QRect screen = document->screen()->availableGeometry();
    document->resize(qMin(700, screen.width()), qMin(500, screen.height()));
    document->move(screen.right() + 1 - document->width(), screen.bottom() + 1 - document->height());
    const QRect window(document->mapToGlobal(QPoint(0, 0)), document->size());
    const QRect button(document->buttonGit->mapToGlobal(QPoint(0, 0)), document->buttonGit->size());

    QRect shown;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            shown = popup->geometry();
            popup->close();
        }
    });
    driver.start(20);
    emit document->buttonGit->Pressed();
    driver.stop();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                        << shown.height();
    EXPECT_GE(shown.left(), window.left());
    EXPECT_LE(shown.right(), window.right());
    // Against the button: just under it or just above it, and across it.
    EXPECT_TRUE(shown.top() == button.bottom() + 1 || shown.bottom() + 1 == button.top())
        << shown.top() << " against the button's " << button.top() << "-" << button.bottom();
    EXPECT_TRUE(shown.left() <= button.right() && shown.right() >= button.left());
}

TEST_F(DocumentGitTest, ButtonShowsTheRepositoryState) {
    GitRepository repository;
    const QString doc = repository.Path(QStringLiteral("doc.md"));

    // Unmodified, then modified after an edit on disk and a reload.
    MarkdownFile* document = open(doc);
    ASSERT_TRUE(settled(document));
    EXPECT_EQ(background(document), Color(0x0073A839u));
    EXPECT_EQ(document->buttonGit->toolTip(), QStringLiteral("Unmodified"));
    EXPECT_EQ(menuOf(document), QStringList({"-", "-", "Refresh"}));

    GitRepository::Write(doc, "# Changed on disk\n");
    document->Reload();
    ASSERT_TRUE(EventWait::Until(
        [document] {
            return document->git->CurrentStatus() == FileGit::Statuses::Modified &&
                   !document->git->IsRunning();
        },
        30000));
    EXPECT_EQ(background(document), Color(0x00DD5600u));
    // A tooltip of plain words is those words, exactly.
    EXPECT_EQ(document->buttonGit->toolTip(), QStringLiteral("Modified"));
    EXPECT_EQ(menuOf(document), QStringList({"Add", "Commit", "-", "Fetch", "-", "Refresh"}));

    // The editor reports the reloaded text a second later and asks for a status of its own; a
    // choice made while that runs would be dropped.
    QTest::qWait(1500);
    ASSERT_TRUE(settled(document));
    // Add: the button is inert and without colour until the runner reports, then newly staged.
    choose(document, QStringLiteral("Add"));
    EXPECT_FALSE(document->buttonGit->isEnabled());
    EXPECT_FALSE(document->buttonGit->BackgroundColor().has_value());
    ASSERT_TRUE(settled(document));
    EXPECT_EQ(
        repository.Git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")})
            .trimmed(),
        QStringLiteral("doc.md"));
    EXPECT_EQ(background(document), Color(0x00DD5600u));
    EXPECT_EQ(ShownToolTip::Read(document->buttonGit->toolTip()).text, document->git->StatusText());
}

TEST_F(DocumentGitTest, OutsideARepositoryAndWithoutAFile) {
    const QString loose = file(QStringLiteral("loose.md"), "# Loose\n");
    MarkdownFile* outside = open(loose);
    ASSERT_TRUE(settled(outside));
    EXPECT_EQ(background(outside), Color(0x00343A40u));
    EXPECT_EQ(outside->buttonGit->toolTip(), QStringLiteral("Unknown / Not in a repository (128)"));
    EXPECT_EQ(menuOf(outside), QStringList({"-", "-", "Refresh"}));

    MarkdownFile* untitled = open(QString(), true, Wait::Nothing);
    EXPECT_TRUE(menuOf(untitled).isEmpty());
    EXPECT_TRUE(untitled->buttonGit->isEnabled());
    // Its runner refuses every request for want of a file.
    untitled->git->Status();
    EXPECT_TRUE(EventWait::Until(
        [untitled] { return untitled->buttonGit->toolTip() == QStringLiteral("No file specified (-1)"); }, 30000))
        << untitled->buttonGit->toolTip().toStdString();
}

// What git printed for a step that ran past its time (a hook's words here; a server's "remote:"
// lines reach the same text) is the button's tooltip, shown as the characters it is.
TEST_F(DocumentGitTest, GitsOwnWordsInTheTooltipAreShownAsText) {
    GitRepository repository;
    repository.CommitFile(QStringLiteral("doc.md"), "# Local commit\n", QStringLiteral("local"));
    const QString hook = QDir(repository.Work).filePath(QStringLiteral(".git/hooks/pre-push"));
    GitRepository::Write(hook, "#!/bin/sh\n"
                               "echo '<h1>BIG</h1><img src=x>'\n"
                               "echo '<a href=\"https://example.invalid/\">link</a> &amp; <b>bold</b>'\n"
                               "sleep 30\n");
    ASSERT_TRUE(QFile::setPermissions(hook, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    MarkdownFile* document = open(repository.Path(QStringLiteral("doc.md")));
    ASSERT_TRUE(settled(document));
    document->git->setTimeOuts(FileGit::TimeOut, 1500);
    document->git->Push();
    ASSERT_TRUE(settled(document));
    ASSERT_EQ(document->git->StatusCode(), FileGit::TimedOutCode);
    ASSERT_TRUE(document->git->StatusText().contains(QStringLiteral("<h1>BIG</h1><img src=x>")))
        << document->git->StatusText().toStdString();

    const ShownToolTip::Shown shown = ShownToolTip::Read(document->buttonGit->toolTip());
    EXPECT_EQ(shown.text, GitButtonLook::Tooltip(document->git->StatusText(), document->git->StatusCode()));
    EXPECT_TRUE(shown.onlyText);
}

TEST_F(DocumentGitTest, FetchFromTheButtonAsksBeforeReplacingLocalChanges) {
    GitRepository repository;
    const QString elsewhere = repository.CloneElsewhere();
    GitRepository::Write(elsewhere + QStringLiteral("/doc.md"), "# From elsewhere\n");
    GitRepository::Git(elsewhere,
                       {QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("elsewhere")});
    GitRepository::Git(elsewhere, {QStringLiteral("push"), QStringLiteral("-q")});

    const QString doc = repository.Path(QStringLiteral("doc.md"));
    GitRepository::Write(doc, "# Local work\n");
    MarkdownFile* document = open(doc);
    ASSERT_TRUE(EventWait::Until(
        [document] {
            return document->git->CurrentStatus() == FileGit::Statuses::Modified &&
                   !document->git->IsRunning();
        },
        30000));
    mDialogs->AnswerMessage(QStringLiteral("No"));
    choose(document, QStringLiteral("Fetch"));
    ASSERT_TRUE(settled(document));
    ASSERT_EQ(mDialogs->History().size(), 1);
    EXPECT_EQ(mDialogs->History().first().Content.Title, QStringLiteral("Fetch"));
    EXPECT_EQ(GitRepository::Read(doc), QByteArray("# Local work\n"));
}

// A save changes the file under git's eyes: its status is asked again, so that the button and its
// menu offer Add and Commit for the modified file. A save made while another git command runs (a
// push held by its hook here) gets its status once that command is done.
TEST_F(DocumentGitTest, ASaveAsksForTheStatusAgain) {
    GitRepository repository;
    const QString doc = repository.Path(QStringLiteral("doc.md"));
    MarkdownFile* document = open(doc);
    ASSERT_TRUE(settled(document));
    ASSERT_EQ(document->git->CurrentStatus(), FileGit::Statuses::Unmodified);

    const auto editAndSave = [&](const QString& text) {
        // The edit's own status request is done before the save, and has read the old file.
        document->setSourceCode(text);
        ASSERT_TRUE(EventWait::Until([&] { return document->SourceCode() == text; }, 60000));
        ASSERT_TRUE(EventWait::Until([&] { return !document->git->IsRunning(); }, 30000));
        ASSERT_TRUE(document->SaveChanges(false));
        ASSERT_EQ(GitRepository::Read(doc), text.toUtf8());
    };
    const auto showsModified = [&] {
        EXPECT_TRUE(EventWait::Until(
            [&] {
                return document->git->CurrentStatus() == FileGit::Statuses::Modified &&
                       !document->git->IsRunning() && document->buttonGit->isEnabled();
            },
            30000))
            << document->git->StatusText().toStdString();
        EXPECT_EQ(background(document), Color(0x00DD5600u));
        EXPECT_EQ(ShownToolTip::Read(document->buttonGit->toolTip()).text, QStringLiteral("Modified"));
        EXPECT_EQ(menuOf(document).mid(0, 2), QStringList({"Add", "Commit"}));
    };

    // With the runner idle.
    editAndSave(QStringLiteral("# Title\n\nSecond text.\n"));
    showsModified();

    // Committed again, then saved while a push waits in its hook.
    repository.Git({QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("Second")});
    document->git->Status();
    ASSERT_TRUE(EventWait::Until(
        [&] {
            return document->git->CurrentStatus() == FileGit::Statuses::Unmodified && !document->git->IsRunning();
        },
        30000));
    const QString started = QDir(repository.Root).filePath(QStringLiteral("push started"));
    const QString gate = QDir(repository.Root).filePath(QStringLiteral("push may end"));
    const QString hook = QDir(repository.Work).filePath(QStringLiteral(".git/hooks/pre-push"));
    GitRepository::Write(hook, QStringLiteral("#!/bin/sh\n: > '%1'\nwhile [ ! -e '%2' ]; do sleep 0.05; done\nexit 1\n")
                                   .arg(started, gate)
                                   .toUtf8());
    ASSERT_TRUE(QFile::setPermissions(hook, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    document->git->Push();
    ASSERT_TRUE(EventWait::Until([&] { return QFileInfo::exists(started); }, 30000));
    document->setSourceCode(QStringLiteral("# Title\n\nThird text.\n"));
    ASSERT_TRUE(EventWait::Until([&] { return document->SourceCode().contains(QStringLiteral("Third")); }, 60000));
    ASSERT_TRUE(document->git->IsRunning());
    ASSERT_TRUE(document->SaveChanges(false));
    TestEnvironment::WriteFile(gate, {});
    // The push fails (its hook refuses it); the status asked for after the save follows.
    showsModified();
}

} // namespace
