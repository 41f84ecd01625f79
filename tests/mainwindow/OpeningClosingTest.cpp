#include "MainWindowFixture.h"

#include "document/MarkdownViewer.h"
#include "platform/Json.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace {
class OpeningClosingTest : public MainWindowFixture {
protected:
    static int mainWindows() {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            count += qobject_cast<windowMain*>(widget) && widget->isVisible() ? 1 : 0;
        return count;
    }
    QStringList messages() const { return mDialogs->MessageTexts(); }
    // A window with a.md, b.md and a new document, all ready.
    windowMain* twoFilesAndANewDocument() {
        windowMain* w = window(false);
        w->OpenDocument(ref(file(QStringLiteral("a.md"))), true);
        w->OpenDocument(ref(file(QStringLiteral("b.md"))), true);
        w->NewDocument();
        for (MarkdownFile* doc : w->Documents())
            EXPECT_TRUE(ready(doc));
        return w;
    }
};

TEST_F(OpeningClosingTest, AFolderOpensItsIndexOrItsTreeBreadthFirst) {
    file(QStringLiteral("withindex/index.md"));
    file(QStringLiteral("withindex/other.md"));
    windowMain* w = window(false);
    w->OpenDocument(ref(QDir(mRoot).filePath(QStringLiteral("withindex"))), true);
    EXPECT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("withindex › index.md")}));

    // Without an index: the folder's own files, then those one level down; other types are passed over.
    file(QStringLiteral("tree/b.md"));
    file(QStringLiteral("tree/a.txt"));
    file(QStringLiteral("tree/sub/index.md"));
    file(QStringLiteral("tree/c.MD"));
    w->OpenDocument(ref(QDir(mRoot).filePath(QStringLiteral("tree"))), true);
    EXPECT_EQ(labels(w).mid(2), (QStringList{QStringLiteral("b.md"), QStringLiteral("c.MD"),
                                             QStringLiteral("sub › index.md")}));
    EXPECT_EQ(w->explorer()->SelectedRowIndex(), 4);
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(OpeningClosingTest, MoreThanTenFilesAskFirstAndLinksNeverLoop) {
    for (int i = 0; i < 9; ++i)
        file(QStringLiteral("big/f%1.txt").arg(i));
    file(QStringLiteral("big/one.md"));
    windowMain* w = window(false);
    const QString big = QDir(mRoot).filePath(QStringLiteral("big"));
    // Ten files: no question.
    w->OpenDocument(ref(big), true);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(w->explorer()->RowCount(), 2);

    // Eleven, through a link back to the top folder that is walked once.
    file(QStringLiteral("big/deep/two.md"));
    ASSERT_TRUE(QFile::link(big, QDir(big).filePath(QStringLiteral("deep/loop"))));
    mDialogs->AnswerMessage(QStringLiteral("No"));
    w->OpenDocument(ref(big), true);
    ASSERT_EQ(mDialogs->History().size(), 1);
    const auto& ask = mDialogs->History().first().Content;
    EXPECT_EQ(ask.Title, QStringLiteral("Loading Multiple Files"));
    EXPECT_EQ(ask.Text, QStringLiteral("Found 11 files to load."));
    EXPECT_EQ(ask.Explanation,
              QStringLiteral("This may take some time to complete. Do you wish to continue?"));
    EXPECT_EQ(ask.Buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    EXPECT_EQ(w->explorer()->RowCount(), 2);
    mDialogs->AnswerMessage(QStringLiteral("Yes"));
    w->OpenDocument(ref(big), true);
    EXPECT_EQ(labels(w),
              (QStringList{QStringLiteral("Home"), QStringLiteral("one.md"), QStringLiteral("two.md")}));

    // A walk that is stopped opens nothing and asks nothing.
    mDialogs->ClearHistory();
    w->WalkProgress = [](qsizetype) { return false; };
    w->OpenDocument(ref(QStringLiteral("/")), true);
    EXPECT_TRUE(mDialogs->History().isEmpty());
    EXPECT_EQ(w->explorer()->RowCount(), 3);
}

TEST_F(OpeningClosingTest, DropsOpenMarkdownFilesAndFolders) {
    const QString text = file(QStringLiteral("drop/readme.txt"));
    const QString markdown = file(QStringLiteral("drop/Notes.MD"));
    file(QStringLiteral("drop/folder/index.md"));
    windowMain* w = window(false);
    const QUrl textUrl = QUrl::fromLocalFile(text);
    EXPECT_TRUE(w->validateTabBarDrag({textUrl, QUrl(QStringLiteral("https://example.invalid/a.md"))}));
    const QList<QUrl> mixed{textUrl, QUrl::fromLocalFile(markdown),
                            QUrl::fromLocalFile(QDir(mRoot).filePath(QStringLiteral("drop/folder")))};
    EXPECT_FALSE(w->validateTabBarDrag(mixed));
    w->listExplorer_DropObject(mixed);
    w->listExplorer_DropObject({QUrl::fromLocalFile(markdown)});
    EXPECT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("Notes.MD"),
                                      QStringLiteral("folder › index.md")}));
    EXPECT_EQ(w->explorer()->SelectedRowIndex(), 1);
}

// A drop carries what another program had: a Markdown file whose folder has gone since, a file
// that is no Markdown file, a folder that has gone. It arrives as the window system delivers it,
// on the list, on a document's rendered page or on its source editor. The rest of the drop opens, and what does not open
// is told in one message, as the command line tells it; nothing escapes to the handler of
// unhandled errors (which would end the program).
TEST_F(OpeningClosingTest, ADropOpensWhatItCanAndTellsTheRestAsTheCommandLineDoes) {
    const QString good = file(QStringLiteral("drop/good.md"));
    const QString other = file(QStringLiteral("drop/other.md"));
    const QString third = file(QStringLiteral("drop/third.md"));
    const QString plain = file(QStringLiteral("drop/plain.txt"));
    const QString goneFile = QDir(mRoot).filePath(QStringLiteral("gone/x.md"));
    const QString goneFolder = QDir(mRoot).filePath(QStringLiteral("vanished"));
    const QString missing = QStringLiteral("There is no file or folder \"%1\".");
    windowMain* w = window(false);
    w->Show();
    // An enter, then the drop, at the middle of the target; whether the drop was taken.
    const auto drop = [](QWidget* target, const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        return enter.isAccepted() && dropped.isAccepted();
    };
    const struct {
        const char* where;
        std::function<QWidget*()> target;
        QStringList dropped;
        QStringList listed;
        QString told;
    } cases[] = {
        {"on the list",
         [w] { return w->explorer()->viewport(); },
         {goneFile, good, plain, goneFolder},
         {QStringLiteral("Home"), QStringLiteral("good.md")},
         missing.arg(goneFile) +
             QStringLiteral("\n\n\"%1\" cannot be opened: it is not a Markdown (.md) file.").arg(plain) +
             QStringLiteral("\n\n") + missing.arg(goneFolder)},
        {"on the page",
         [w] { return static_cast<QWidget*>(w->currentViewer()->viewer); },
         {goneFile, other},
         {QStringLiteral("Home"), QStringLiteral("good.md"), QStringLiteral("other.md")},
         missing.arg(goneFile)},
        {"on the source editor",
         [w] { return static_cast<QWidget*>(w->currentViewer()->editor); },
         {third, goneFile},
         {QStringLiteral("Home"), QStringLiteral("good.md"), QStringLiteral("other.md"), QStringLiteral("third.md")},
         missing.arg(goneFile)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        mDialogs->ClearHistory();
        EXPECT_TRUE(drop(c.target(), c.dropped));
        bool done = false;
        EXPECT_NO_THROW(
            done = EventWait::Until([&] { return labels(w) == c.listed && !messages().isEmpty(); }, 30000));
        ASSERT_TRUE(done) << labels(w).join(u'|').toStdString();
        EXPECT_EQ(messages(), QStringList{c.told});
        EXPECT_EQ(mDialogs->History().last().Content.Title, QStringLiteral("Open File"));
        // The last file that opened is the one shown.
        EXPECT_EQ(w->explorer()->SelectedRowIndex(), c.listed.size() - 1);
    }
    // A drag of nothing that opens is refused by both, as before.
    EXPECT_FALSE(drop(w->explorer()->viewport(), {plain, goneFolder}));
    EXPECT_FALSE(drop(w->currentViewer()->viewer, {plain}));
    EXPECT_FALSE(drop(w->currentViewer()->editor, {plain}));
}

// A reference made while its folder was there (a recent entry, a document handed to a new window)
// reaches the opening after the folder has gone: it is told as the command line tells it, and
// nothing is listed that could be neither read nor saved.
TEST_F(OpeningClosingTest, AFileWhoseFolderWentMeanwhileIsToldNotOpened) {
    const QString path = file(QStringLiteral("later/notes.md"));
    const BookmarkedFolderItemPtr reference = ref(path);
    ASSERT_TRUE(QDir(QDir(mRoot).filePath(QStringLiteral("later"))).removeRecursively());
    windowMain* w = window(false);
    EXPECT_NO_THROW(w->OpenDocument(reference, true));
    EXPECT_EQ(labels(w), QStringList{QStringLiteral("Home")});
    EXPECT_EQ(messages(), QStringList{QStringLiteral("There is no file or folder \"%1\".").arg(path)});
}

TEST_F(OpeningClosingTest, ClosingADocumentFollowsTheAnswer) {
    windowMain* w = twoFilesAndANewDocument();

    // Cancel keeps everything; so does "Yes" whose save dialog is cancelled.
    w->currentViewer()->setIsChanged(true);
    mDialogs->AnswerMessage(QStringLiteral("Cancel"));
    w->closeFile(3);
    mDialogs->AnswerMessage(QStringLiteral("Yes"));
    mDialogs->AnswerPath(QString());
    w->closeFile(3);
    EXPECT_EQ(w->explorer()->RowCount(), 4);
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("You have unsaved changes."),
                                       QStringLiteral("You have unsaved changes.")}));
    // "Open in New Window" after "Cancel" stays here only.
    w->Documents()[2]->setIsChanged(true);
    const int before = mainWindows();
    EXPECT_EQ(w->ContextMenuItems(2),
              (QStringList{QStringLiteral("Open in New Window"), QStringLiteral("-"),
                           QStringLiteral("Show on Disk"), QStringLiteral("-"), QStringLiteral("Close")}));
    mDialogs->AnswerMessage(QStringLiteral("Cancel"));
    EXPECT_TRUE(w->ContextMenuItemSelected(QStringLiteral("Open in New Window")));
    EXPECT_EQ(mainWindows(), before);
    EXPECT_EQ(w->explorer()->RowCount(), 4);

    // "No" closes the selected document and selects the row above.
    w->explorer()->setSelectedRowIndex(2);
    mDialogs->AnswerMessage(QStringLiteral("No"));
    w->closeFile(2);
    EXPECT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("a.md"),
                                      QStringLiteral("Untitled Document")}));
    EXPECT_EQ(w->explorer()->SelectedRowIndex(), 1);
    EXPECT_EQ(visibleDocuments(w), 1);
    // Out of range, Home's menu, and a document without a file.
    w->closeFile(-1);
    w->closeFile(3);
    EXPECT_EQ(w->explorer()->RowCount(), 3);
    EXPECT_TRUE(w->ContextMenuItems(0).isEmpty());
    EXPECT_TRUE(w->ContextMenuItems(-1).isEmpty());
    EXPECT_EQ(w->ContextMenuItems(2), QStringList{QStringLiteral("Close")});
    mDialogs->AnswerMessage(QStringLiteral("No"));
    EXPECT_TRUE(w->ContextMenuItemSelected(QStringLiteral("Close")));
    EXPECT_EQ(w->explorer()->RowCount(), 2);

    // "Open in New Window" for an unchanged document moves it to a new window.
    w->ContextMenuItems(1);
    w->ContextMenuItemSelected(QStringLiteral("Open in New Window"));
    EXPECT_EQ(w->explorer()->RowCount(), 1);
    EXPECT_EQ(mainWindows(), before + 1);
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* other = qobject_cast<windowMain*>(widget);
            other && other != w && labels(other).contains(QStringLiteral("a.md")))
            mWindows.append(other);
}

TEST_F(OpeningClosingTest, ClosingTheWindowAsksInRowOrderAndStopsAtCancel) {
    windowMain* w = twoFilesAndANewDocument();
    // A second document on a's file (saved there under a new name) is asked about too.
    MarkdownFile* copy = w->Documents()[3];
    copy->path = ref(w->Documents()[1]->path->NativePath());
    for (int i = 1; i <= 3; ++i)
        w->Documents()[i]->setIsChanged(true);
    // A pin toggle moves both documents on a's file; neither loses its row.
    w->pinFile(1);
    EXPECT_EQ(w->explorer()->RowCount(), 4);

    mDialogs->AnswerMessage(QStringLiteral("No"));
    mDialogs->AnswerMessage(QStringLiteral("Cancel"));
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(mDialogs->History().size(), 2);

    mDialogs->ClearHistory();
    for (int i = 0; i < 3; ++i)
        mDialogs->AnswerMessage(QStringLiteral("No"));
    EXPECT_TRUE(w->close());
    const QString name = QStringLiteral("You have made changes to the file %1.");
    EXPECT_EQ(messages(), (QStringList{name.arg(QStringLiteral("a.md")), name.arg(QStringLiteral("a.md")),
                                       name.arg(QStringLiteral("b.md"))}));
}
} // namespace

// A file whose name is not valid UTF-8 cannot be named by the program's text paths: it is refused
// with a message, never opened as an empty document that a save would write beside the real file.
TEST_F(OpeningClosingTest, AFileNameThatIsNotUTF8IsRefusedNotReplaced) {
    QDir().mkpath(QDir(mRoot).filePath(QStringLiteral("odd")));
    const QByteArray raw = QFile::encodeName(QDir(mRoot).filePath(QStringLiteral("odd"))) + "/caf\xE9.md";
    {
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "# Real text\n", 12), 12);
        ::close(fd);
    }
    const QString decoded = QFile::decodeName(raw);
    ASSERT_FALSE(QFile::exists(decoded));
    EXPECT_TRUE(ref(decoded)->NameIsUndecodable()) << decoded.toStdString();
    windowMain* w = window(false);
    w->OpenDocument(ref(decoded), true);
    EXPECT_EQ(labels(w), QStringList{QStringLiteral("Home")});
    ASSERT_EQ(mDialogs->History().size(), 1);
    EXPECT_TRUE(mDialogs->History().first().Content.Text.contains(QStringLiteral("not valid UTF-8")));
    // Opening its folder passes it over: a listing cannot name it either.
    w->OpenDocument(ref(QDir(mRoot).filePath(QStringLiteral("odd"))), true);
    EXPECT_EQ(labels(w), QStringList{QStringLiteral("Home")});
    // The real file is untouched and no second one was made.
    EXPECT_EQ(::access(raw.constData(), F_OK), 0);
    EXPECT_FALSE(QFile::exists(decoded));
}
