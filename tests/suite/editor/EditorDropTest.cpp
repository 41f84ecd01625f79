// CTest label: process
// Another program drags text or addresses onto the source editor: what is dropped goes into the
// text where it was dropped, as one step that Undo takes back, and nothing else happens; no
// address goes to the system's opener. The drag comes as the window system gives it (XDND), from
// another X client (quendrel_xdrag), on an X server this test starts for itself, with the user's
// hand given by xdotool: a drop a test makes up inside the process does not take the engine's
// path.
#include "EditorPageReads.h"
#include "EditorProbes.h"
#include "EventWait.h"
#include "OwnXServer.h"
#include "suite/editor/TarveshSyntaxEditor.h"

#include <QDesktopServices>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {
constexpr int kPageTimeoutMs = 120000;
constexpr int kWaitMs = 30000;
const char* const kOnXVariable = "QUENDREL_XDROP_RUN";

const QString kText = QStringLiteral("alpha beta\ngamma delta\nepsilon zeta\n");

bool onX() {
    return OwnXServer::IsThisRun(kOnXVariable);
}

// The other program, holding what it drags; it starts the drag when the user presses on it.
class DragSource {
public:
    explicit DragSource(const QStringList& formatsAndData) {
        mProcess.start(qEnvironmentVariable("QUENDREL_XDRAG"), formatsAndData);
        mShown = waitFor("shown");
    }
    ~DragSource() {
        mProcess.kill();
        mProcess.waitForFinished(kWaitMs);
    }
    bool shown() const { return mShown; }
    bool waitFor(const QByteArray& line) {
        return EventWait::Until(
            [&] {
                mOutput += mProcess.readAllStandardOutput();
                return mOutput.split('\n').contains(line);
            },
            kWaitMs);
    }
    QByteArray output() const { return mOutput; }

private:
    QProcess mProcess;
    QByteArray mOutput;
    bool mShown = false;
};

// Where on the screen the window system last brought the drag into this program's windows.
class DragWatch : public QObject {
public:
    QPoint last;
    DragWatch() { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) && watched->isWindowType())
            last = static_cast<QWindow*>(watched)->mapToGlobal(
                static_cast<QDropEvent*>(event)->position().toPoint());
        return false;
    }
};

// The user's hand: input through the X server.
void user(const QStringList& steps) {
    OwnXServer::Hand(steps);
}

class EditorDropOnX : public ::testing::Test {
protected:
    inline static QWidget* window = nullptr;
    inline static TarveshSyntaxEditor* editor = nullptr;

    static void TearDownTestSuite() {
        delete window;
        window = nullptr;
        editor = nullptr;
    }

    void SetUp() override {
        if (!onX())
            GTEST_SKIP() << "runs on the X server that EditorDrop.OnAnXServerOfItsOwn starts";
        ASSERT_FALSE(qEnvironmentVariable("QUENDREL_XDRAG").isEmpty());
        if (!window) {
            window = new QWidget;
            editor = new TarveshSyntaxEditor;
            auto* layout = new QHBoxLayout(window);
            layout->addWidget(editor);
            // Clear of the other program's window at the top left corner.
            window->setGeometry(200, 150, 900, 500);
            window->show();
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        editor->setEnabled(true);
        editor->setText(kText);
        ASSERT_TRUE(EventWait::Until([] { return editor->isReady() && !editor->WaitingForText(); }, kPageTimeoutMs));
        ASSERT_TRUE(EventWait::Until([] { return value() == kText; }, kWaitMs));
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &opened, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &opened, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("ftp"), &opened, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("data"), &opened, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    }

    void TearDown() override {
        for (const char* scheme : {"https", "http", "mailto", "ftp", "data", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    static QString value() { return read(*editor, QStringLiteral("editor.getValue()")); }

    // The screen point over the start of a character cell of the editor.
    static QPoint cell(int row, int column) { return editor->mapToGlobal(cellPoint(*editor, row, column)); }

    // Drags what the source holds from it onto the point and lets go; whether the drag ended.
    static bool dragTo(DragSource& source, const QPoint& to) {
        DragWatch watch;
        user({QStringLiteral("mousemove"), QStringLiteral("40"), QStringLiteral("40"), QStringLiteral("mousedown"),
              QStringLiteral("1")});
        if (!source.waitFor("dragging"))
            return false;
        // A few steps on the way, as a hand moves: this program answers each position.
        for (const QPoint& step : {QPoint(to.x() - 30, to.y() - 20), QPoint(to.x() - 5, to.y()), to})
            user({QStringLiteral("mousemove"), QString::number(step.x()), QString::number(step.y())});
        // The button goes up once this program has answered the last position (taken or refused).
        // The other program sends a position only once this one has answered the one before: a
        // move made meanwhile is sent with the next move, as a hand's slight move gives it.
        QElapsedTimer trying;
        trying.start();
        while (!EventWait::Until([&] { return watch.last == to; }, 2000)) {
            if (trying.elapsed() > kWaitMs)
                return false;
            user({QStringLiteral("mousemove"), QString::number(to.x() + 1), QString::number(to.y())});
            user({QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
        }
        QCoreApplication::processEvents();
        user({QStringLiteral("mouseup"), QStringLiteral("1")});
        if (!source.waitFor("ended"))
            return false;
        // Whatever the drop set off in the page has reached this process after a script run after it.
        read(*editor, QStringLiteral("1"));
        return true;
    }

    inline static UrlRecorder opened;
};

// Addresses and text from another program go in where they are dropped, as one step that Undo
// takes back; no address reaches the system's opener.
TEST_F(EditorDropOnX, DroppedAddressesAndTextGoIntoTheTextAsOneStep) {
    const struct {
        const char* what;
        QStringList data;
        QString inserted;
    } cases[] = {
        {"one web address",
         {QStringLiteral("text/uri-list"), QStringLiteral("https://evil.example/x\r\n")},
         QStringLiteral("https://evil.example/x")},
        {"addresses of other kinds, with a comment line",
         {QStringLiteral("text/uri-list"),
          QStringLiteral("# from a list\r\nmailto:x@evil.example\r\nftp://evil.example/x\r\n"
                         "data:text/html,%3Ch1%3EX%3C/h1%3E\r\nhttp://[::1]/x\r\n")},
         QStringLiteral("mailto:x@evil.example\nftp://evil.example/x\ndata:text/html,%3Ch1%3EX%3C/h1%3E\n"
                        "http://[::1]/x")},
        {"an address with its text", {QStringLiteral("text/uri-list"), QStringLiteral("https://evil.example/y\r\n"),
                                      QStringLiteral("text/plain"), QStringLiteral("https://evil.example/y")},
         QStringLiteral("https://evil.example/y")},
        {"plain text", {QStringLiteral("text/plain"), QStringLiteral("some words")}, QStringLiteral("some words")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        opened.urls.clear();
        editor->setText(kText);
        ASSERT_TRUE(EventWait::Until([] { return !editor->WaitingForText() && value() == kText; }, kWaitMs));
        DragSource source(c.data);
        ASSERT_TRUE(source.shown());
        // Into the second line, before "delta".
        ASSERT_TRUE(dragTo(source, cell(1, 6)));
        const QString dropped = QStringLiteral("alpha beta\ngamma ") + c.inserted + QStringLiteral("delta\nepsilon zeta\n");
        EXPECT_TRUE(EventWait::Until([&] { return value() == dropped; }, kWaitMs))
            << value().toStdString() << "\n" << source.output().toStdString();
        EXPECT_TRUE(source.output().contains("accepted"));
        EXPECT_TRUE(opened.urls.isEmpty()) << opened.urls.value(0).toString().toStdString();
        // One step: a single undo gives the text from before the drop back.
        editor->Undo();
        EXPECT_TRUE(EventWait::Until([] { return value() == kText; }, kWaitMs)) << value().toStdString();
        EXPECT_TRUE(opened.urls.isEmpty());
    }
}

// An editor that is read-only (a line too long to edit) takes no drop: the text stays, nothing
// opens, and the other program is told the drop was not taken.
TEST_F(EditorDropOnX, AReadOnlyEditorTakesNoDrop) {
    opened.urls.clear();
    editor->setEnabled(false);
    DragSource source({QStringLiteral("text/uri-list"), QStringLiteral("https://evil.example/z\r\n"),
                       QStringLiteral("text/plain"), QStringLiteral("https://evil.example/z")});
    ASSERT_TRUE(source.shown());
    ASSERT_TRUE(dragTo(source, cell(1, 6)));
    EXPECT_FALSE(source.output().contains("accepted"));
    EXPECT_EQ(value(), kText);
    EXPECT_TRUE(opened.urls.isEmpty()) << opened.urls.value(0).toString().toStdString();
    editor->setEnabled(true);
}

} // namespace

TEST(EditorDrop, OnAnXServerOfItsOwn) {
    if (onX())
        GTEST_SKIP() << "this is the run on the X server";
    OwnXServer::RunCases(kOnXVariable, QStringLiteral("EditorDropOnX.*"), 2);
}
