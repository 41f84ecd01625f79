#include "EventWait.h"
#include "MainWindowFixture.h"

#include "platform/QtDialogService.h"
#include "suite/web/WebPageHost.h"

#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QWindow>

namespace {
class FilePollTest : public MainWindowFixture {
protected:
    // A window showing one document of path, ready.
    MarkdownFile* openOne(const QString& path) {
        windowMain* w = window(false);
        w->OpenDocument(ref(path), true);
        MarkdownFile* doc = w->currentViewer();
        EXPECT_TRUE(ready(doc));
        return doc;
    }
    static void append(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(bytes);
    }
    int prompts() const {
        int count = 0;
        for (const auto& shown : mDialogs->History())
            count += shown.Content.Title == QStringLiteral("File Changed") ? 1 : 0;
        return count;
    }
};

TEST_F(FilePollTest, AnOutsideChangeReloadsAnUneditedDocumentWithinASecondAndAHalf) {
    const QString path = file(QStringLiteral("a.md"), "# One\n");
    MarkdownFile* doc = openOne(path);
    QTest::qWait(1100);
    // Counted in passes of the window's once-a-second poll, not in wall time, which a busy
    // machine stretches: the change is taken by the first pass after the write or, when that
    // pass came while the file was still being written, by the settle pass soon after (which a
    // stalled machine may run after the second).
    QTimer* poll = nullptr;
    for (QTimer* timer : doc->window()->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        if (timer->interval() == 1000 && timer->isActive())
            poll = timer;
    ASSERT_NE(poll, nullptr);
    // Only passes that find the poll idle count. Once a pass has taken the change, it waits for
    // the page (the poll's read of the editor's text, the reload's read of the selection) in a
    // nested loop, where the timer goes on firing every second; those passes leave the change to
    // the one waiting, and on a busy machine there can be many of them. This test waits outside
    // any event loop, so the program's nested loops begin one level above it.
    const int idleLevel = QThread::currentThread()->loopLevel();
    int passes = 0;
    QObject::connect(poll, &QTimer::timeout, doc, [&passes, idleLevel] {
        if (QThread::currentThread()->loopLevel() <= idleLevel)
            ++passes;
    });
    append(path, "\nmore\n");
    ASSERT_TRUE(EventWait::Until([&] { return doc->savedContent.contains(QStringLiteral("more")); }, 30000));
    EXPECT_LE(passes, 2);
    EXPECT_EQ(prompts(), 0);

    // The same length, other bytes: noticed too.
    TestEnvironment::WriteFile(path, "# Two\n\nmore\n");
    ASSERT_TRUE(EventWait::Until([&] { return doc->savedContent.contains(QStringLiteral("Two")); }, 60000));
    EXPECT_EQ(prompts(), 0);
}

TEST_F(FilePollTest, AnEditedDocumentAsksOnceAndNoHoldsUntilTheTimeMoves) {
    const QString path = file(QStringLiteral("a.md"), "# One\n");
    MarkdownFile* doc = openOne(path);
    doc->setIsChanged(true);
    mDialogs->AnswerMessage(QStringLiteral("No"));
    append(path, "outside\n");
    ASSERT_TRUE(EventWait::Until([&] { return prompts() == 1; }, 60000));
    const auto& ask = mDialogs->History().last().Content;
    EXPECT_EQ(ask.Text, QStringLiteral("File with edits has changed on disk"));
    EXPECT_EQ(ask.Explanation, QStringLiteral("Do you wish to reload the file from disk?"));
    EXPECT_EQ(ask.Buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    QTest::qWait(2500);
    EXPECT_EQ(prompts(), 1);
    EXPECT_TRUE(doc->IsChanged());
    EXPECT_EQ(doc->savedContent, QStringLiteral("# One\n"));

    // A later write asks again; "Yes" takes the file's text.
    mDialogs->AnswerMessage(QStringLiteral("Yes"));
    append(path, "again\n");
    ASSERT_TRUE(EventWait::Until([&] { return prompts() == 2; }, 60000));
    ASSERT_TRUE(EventWait::Until([&] { return doc->savedContent.endsWith(QStringLiteral("again\n")); }, 60000));
    EXPECT_FALSE(doc->IsChanged());
}

TEST_F(FilePollTest, TheDocumentsOwnSaveIsNoOutsideChange) {
    const QString path = file(QStringLiteral("a.md"), "# One\n");
    MarkdownFile* doc = openOne(path);
    doc->setSourceCode(QStringLiteral("# One\n\nA longer text written by the document itself.\n"));
    ASSERT_TRUE(EventWait::Until([&] { return doc->IsChanged(); }, 60000));
    ASSERT_TRUE(doc->SaveChanges(false));
    // Typing right after the save: still no question about the document's own save.
    doc->setIsChanged(true);
    QTest::qWait(2500);
    EXPECT_EQ(prompts(), 0);
    EXPECT_TRUE(doc->IsChanged());
}

TEST_F(FilePollTest, ADeletedFileKeepsItsTextAndAHalfWrittenOneIsNotReadEmpty) {
    const QString path = file(QStringLiteral("a.md"), "# One\n\nText\n");
    MarkdownFile* doc = openOne(path);
    QTest::qWait(1100);
    // Truncated, then written a moment later, as a slow writer does; a pass of the poll comes in
    // between and sees the empty file once. It is made to look older than a file still being
    // written, so the pass weighs the empty file itself. No event is handled between the truncation
    // and the write but that pass: a busy machine cannot stretch the gap into two sightings.
    QFile::resize(path, 0);
    {
        QFile truncated(path);
        ASSERT_TRUE(truncated.open(QIODevice::ReadWrite));
        ASSERT_TRUE(truncated.setFileTime(QDateTime::currentDateTime().addSecs(-10), QFileDevice::FileModificationTime));
    }
    auto* shown = qobject_cast<windowMain*>(doc->window());
    ASSERT_NE(shown, nullptr);
    shown->timerFileCheck_Action();
    TestEnvironment::WriteFile(path, "# Rewritten\n");
    bool sawEmpty = false;
    ASSERT_TRUE(EventWait::Until(
        [&] {
            sawEmpty = sawEmpty || doc->savedContent.isEmpty();
            return doc->savedContent == QStringLiteral("# Rewritten\n");
        },
        60000));
    EXPECT_FALSE(sawEmpty);

    ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".moved")));
    ASSERT_TRUE(EventWait::Until([&] { return doc->IsChanged(); }, 60000));
    EXPECT_EQ(doc->savedContent, QStringLiteral("# Rewritten\n"));
    EXPECT_EQ(doc->SourceCode(), QStringLiteral("# Rewritten\n"));
    EXPECT_EQ(prompts(), 0);
}

// A question that stays open for a while, as a user takes time to answer; the poll's timer keeps
// running meanwhile.
class SlowDialogs : public ScriptedDialogService {
public:
    int ShowMessage(QWidget* parent, const Message& message) override {
        ++Open;
        MostOpen = qMax(MostOpen, Open);
        QTest::qWait(2500);
        --Open;
        return ScriptedDialogService::ShowMessage(parent, message);
    }
    int Open = 0;
    int MostOpen = 0;
};

TEST_F(FilePollTest, OneQuestionAtATimeWhileTheTimerRuns) {
    const QString path = file(QStringLiteral("a.md"), "# One\n");
    MarkdownFile* doc = openOne(path);
    auto dialogs = std::make_unique<SlowDialogs>();
    SlowDialogs* slow = dialogs.get();
    DialogService::SetInstance(std::move(dialogs));
    slow->AnswerMessage(QStringLiteral("No"));
    doc->setIsChanged(true);
    append(path, "outside\n");
    ASSERT_TRUE(EventWait::Until([&] { return slow->History().size() == 1; }, 60000));
    QTest::qWait(1500);
    EXPECT_EQ(slow->MostOpen, 1);
    EXPECT_EQ(slow->History().size(), 1);
}
} // namespace

namespace {
// Closes the document's window (as the tray's Quit and File > Exit do, answering "No" to its save
// question) while the poll's reload question is open, then answers the reload question "Yes".
class CloseWhileAsked : public ScriptedDialogService {
public:
    int ShowMessage(QWidget* parent, const Message& message) override {
        if (message.Title == QStringLiteral("File Changed") && Window) {
            AnswerMessage(QStringLiteral("No"));
            Window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            GoneWhileAsked = !Window;
            AnswerMessage(QStringLiteral("Yes"));
            // The question stood over the window that has gone now.
            if (!Window)
                parent = nullptr;
        }
        return ScriptedDialogService::ShowMessage(parent, message);
    }
    QPointer<windowMain> Window;
    bool GoneWhileAsked = false;
};

TEST_F(FilePollTest, AWindowClosedWhileItsReloadQuestionIsOpenEndsThePoll) {
    const QString path = file(QStringLiteral("a.md"), "# One\n");
    const QString other = file(QStringLiteral("b.md"), "# Two\n");
    MarkdownFile* doc = openOne(path);
    windowMain* w = qobject_cast<windowMain*>(doc->window());
    ASSERT_NE(w, nullptr);
    w->OpenDocument(ref(other), false);
    w->setAttribute(Qt::WA_DeleteOnClose, true);
    auto dialogs = std::make_unique<CloseWhileAsked>();
    CloseWhileAsked* closing = dialogs.get();
    closing->Window = w;
    DialogService::SetInstance(std::move(dialogs));
    doc->setIsChanged(true);
    // Both files change: the pass that asks about the first would go on to the second.
    append(path, "outside\n");
    append(other, "outside\n");
    ASSERT_TRUE(EventWait::Until([&] { return closing->GoneWhileAsked; }, 8000));
    QTest::qWait(1500);
    const QStringList titles = [&] {
        QStringList list;
        for (const auto& shown : closing->History())
            list << shown.Content.Title;
        return list;
    }();
    // The save question was asked inside the reload question; nothing was asked after it.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Save Changes"), QStringLiteral("File Changed")}));
}
} // namespace

namespace {
// One key event into a window as the window system hands it over: a press goes to the window's
// focus object as a shortcut check first. Scan codes and times as the display server gives them.
void deliver(QWindow* window, QEvent::Type type, int key, quint32 scanCode, ulong time, bool repeat = false,
             const QString& text = QString()) {
    if (type == QEvent::KeyPress) {
        QKeyEvent check(QEvent::ShortcutOverride, key, Qt::NoModifier, scanCode, 0, 0, text, repeat);
        check.setTimestamp(time);
        QCoreApplication::sendEvent(window->focusObject() ? window->focusObject() : window, &check);
    }
    QKeyEvent event(type, key, Qt::NoModifier, scanCode, 0, 0, text, repeat);
    event.setTimestamp(time);
    QCoreApplication::sendEvent(window, &event);
}

void typeKey(QWindow* window, int key, quint32 scanCode, const QString& text, ulong time) {
    deliver(window, QEvent::KeyPress, key, scanCode, time, false, text);
    deliver(window, QEvent::KeyRelease, key, scanCode, time + 40, false, text);
}

constexpr quint32 ReturnCode = 36;

// Return answers the reload question on its press, and the question closes; its release never
// comes (the sender lost it as the question's window went), so the display server keeps the key
// down and repeats it into the window beneath, where the editor has the focus again. The
// question's key reaches the editor neither as its release nor as any of its repeats; a key typed
// next goes in once.
TEST_F(FilePollTest, TheReturnThatAnswersTheQuestionTypesNothingInTheEditor) {
    const QString path = file(QStringLiteral("a.md"), "# One\n\nSome words here.\n");
    MarkdownFile* doc = openOne(path);
    ASSERT_NE(doc, nullptr);
    auto* shown = qobject_cast<windowMain*>(doc->window());
    ASSERT_NE(shown, nullptr);
    shown->show();
    doc->initView(1);
    ASSERT_TRUE(EventWait::Until([&] { return !doc->editor->WaitingForText(); }, 60000));
    doc->editor->SetFocus();
    ASSERT_TRUE(EventWait::Until(
        [&] {
            return doc->editor->Host()->EvaluateText(QStringLiteral("String(editor.isFocused())")) ==
                   QStringLiteral("true");
        },
        60000));
    QWindow* main = shown->windowHandle();
    ASSERT_NE(main, nullptr);
    // The caret inside a word, then two letters typed there.
    doc->editor->setSelStart(14);
    typeKey(main, Qt::Key_X, 53, QStringLiteral("x"), 1000);
    typeKey(main, Qt::Key_Y, 29, QStringLiteral("y"), 1100);
    ASSERT_TRUE(EventWait::Until([&] { return doc->IsChanged(); }, 60000));

    DialogService::SetInstance(std::make_unique<QtDialogService>());
    // The question's text once answered (the box goes when the question ends).
    QString answered;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || !answered.isEmpty() || !box->windowHandle())
                continue;
            answered = box->text();
            deliver(box->windowHandle(), QEvent::KeyPress, Qt::Key_Return, ReturnCode, 5000, false,
                    QStringLiteral("\r"));
        }
    });
    answer.start(20);
    append(path, "outside\n");
    ASSERT_TRUE(EventWait::Until(
        [&] {
            return doc->savedContent.endsWith(QStringLiteral("outside\n")) && !doc->editor->WaitingForText();
        },
        60000));
    answer.stop();
    EXPECT_EQ(answered, QStringLiteral("File with edits has changed on disk"));
    const QString reloaded = doc->savedContent;
    ASSERT_FALSE(reloaded.contains(u'x'));

    QObject* focus = main->focusObject();
    ASSERT_TRUE(focus == doc->editor || doc->editor->isAncestorOf(qobject_cast<QWidget*>(focus)))
        << "the keys would not reach the editor";
    // The held key as the display server repeats it: its release, then a press and a release at
    // each repeat, the press at its release's time; the repeat flag only on some.
    deliver(main, QEvent::KeyRelease, Qt::Key_Return, ReturnCode, 5660, false, QStringLiteral("\r"));
    for (int i = 0; i < 30; ++i) {
        const ulong time = 5660 + 40 * ulong(i);
        deliver(main, QEvent::KeyPress, Qt::Key_Return, ReturnCode, time, i % 2 == 1, QStringLiteral("\r"));
        deliver(main, QEvent::KeyRelease, Qt::Key_Return, ReturnCode, time + 40, i % 2 == 0,
                QStringLiteral("\r"));
    }
    typeKey(main, Qt::Key_Q, 24, QStringLiteral("q"), 9000);

    QString text;
    ASSERT_TRUE(EventWait::Until(
        [&] {
            text = doc->SourceCode();
            return text.contains(u'q');
        },
        60000))
        << text.toStdString();
    EXPECT_EQ(text.count(u'q'), 1) << text.toStdString();
    EXPECT_EQ(QString(text).remove(u'q').toStdString(), reloaded.toStdString());
}
} // namespace
