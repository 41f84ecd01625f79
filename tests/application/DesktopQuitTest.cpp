// The real program on an X display of its own, with a notification area (this test owns the tray
// selection, as a panel does, and takes the program's icon) and the window manager's close
// request (WM_DELETE_WINDOW, sent by this test as a window manager sends it when the user presses
// the title bar's close button). The probe's user edits the document and quits with File > Exit
// or the tray menu's Quit; while the quit asks "Save Changes", or tells that the save failed, the
// main window gets the close request.
//
// Seen from the X server: the main window and the tray icon stay on the screen while the quit
// waits for its answer; after "Cancel", or after a failed save, the program goes on with both,
// and a later start's document shows in that window; "No" and "Yes" end the program as without the
// request, the file as the answer says.
// CTest label: process
#include "ProgramInstance.h"
#include "TestEnvironment.h"
#include "TinyDisk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <cstdlib>
#include <ostream>
#include <xcb/xcb.h>

namespace {

// An X server of its own, and this test as the desktop's notification area and window manager.
class XDesktop {
public:
    XDesktop() {
        // The server picks a free display and names it on its standard output.
        mServer.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                               QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!mServer.waitForStarted(30000))
            return;
        QByteArray number;
        while (!number.contains('\n') && mServer.waitForReadyRead(30000))
            number += mServer.readAllStandardOutput();
        if (number.trimmed().isEmpty())
            return;
        mDisplay = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        int screenNumber = 0;
        mConnection = xcb_connect(mDisplay.toLatin1().constData(), &screenNumber);
        if (xcb_connection_has_error(mConnection))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(mConnection));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&screens);
        mRoot = screens.data->root;
        // The notification area: a window that owns the screen's tray selection.
        mTray = xcb_generate_id(mConnection);
        xcb_create_window(mConnection, XCB_COPY_FROM_PARENT, mTray, mRoot, 0, 0, 24, 24, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screens.data->root_visual, 0, nullptr);
        xcb_map_window(mConnection, mTray);
        xcb_set_selection_owner(mConnection, mTray, atom(QStringLiteral("_NET_SYSTEM_TRAY_S%1").arg(screenNumber)),
                                XCB_CURRENT_TIME);
        xcb_flush(mConnection);
    }
    ~XDesktop() {
        if (mConnection)
            xcb_disconnect(mConnection);
        mServer.terminate();
        mServer.waitForFinished(30000);
    }
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    bool IsUp() const { return mConnection && !xcb_connection_has_error(mConnection); }
    QString Display() const { return mDisplay; }

    // The icons that asked to dock in the notification area, oldest first.
    QList<xcb_window_t> Docked() {
        const xcb_atom_t opcode = atom(QStringLiteral("_NET_SYSTEM_TRAY_OPCODE"));
        while (xcb_generic_event_t* event = xcb_poll_for_event(mConnection)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                // SYSTEM_TRAY_REQUEST_DOCK: the icon goes into the area, which shows it.
                if (message->type == opcode && message->data.data32[1] == 0) {
                    const xcb_window_t icon = message->data.data32[2];
                    mDocked << icon;
                    xcb_reparent_window(mConnection, icon, mTray, 0, 0);
                    xcb_map_window(mConnection, icon);
                    xcb_flush(mConnection);
                }
            }
            std::free(event);
        }
        return mDocked;
    }

    // The top-level window whose title begins with prefix, or none (0).
    xcb_window_t WindowTitled(const QString& prefix) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(mConnection, xcb_query_tree(mConnection, mRoot), nullptr);
        if (!tree)
            return 0;
        xcb_window_t found = 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
            if (title(children[i]).startsWith(prefix))
                found = children[i];
        std::free(tree);
        return found;
    }

    // Mapped, with every window it stands in: on the screen. A destroyed window is not.
    bool Viewable(xcb_window_t window) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(mConnection, xcb_get_window_attributes(mConnection, window), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return viewable;
    }

    // What the window manager sends when the user presses the window's close button.
    void RequestClose(xcb_window_t window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom(QStringLiteral("WM_PROTOCOLS"));
        message.data.data32[0] = atom(QStringLiteral("WM_DELETE_WINDOW"));
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(mConnection, false, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(mConnection);
    }

private:
    xcb_atom_t atom(const QString& name) {
        const QByteArray text = name.toLatin1();
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            mConnection, xcb_intern_atom(mConnection, false, uint16_t(text.size()), text.constData()), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }
    QString title(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            mConnection,
            xcb_get_property(mConnection, false, window, atom(QStringLiteral("_NET_WM_NAME")),
                             atom(QStringLiteral("UTF8_STRING")), 0, 1024),
            nullptr);
        QString text;
        if (reply)
            text = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                     xcb_get_property_value_length(reply));
        std::free(reply);
        return text;
    }

    QProcess mServer;
    QString mDisplay;
    xcb_connection_t* mConnection = nullptr;
    xcb_window_t mRoot = 0;
    xcb_window_t mTray = 0;
    QList<xcb_window_t> mDocked;
};

struct Case {
    const char* name;
    // "exit" (File > Exit) or "tray" (the tray menu's Quit).
    const char* action;
    // The answers to the quit's messages, in order; the close request comes while the last stands.
    QStringList answers;
    // The document lies on a full disk: "Yes" cannot save it.
    bool fullDisk;
    // The program goes on with its window.
    bool stays;
    bool saved;
};

void PrintTo(const Case& what, std::ostream* out) {
    *out << what.name;
}

const QByteArray Original = "# Notes\n\nFirst line.\n";
const QString MainTitle = QStringLiteral("Quendrel - [");
constexpr int Bound = 120000;

class DesktopQuitTest : public ::testing::TestWithParam<Case> {
protected:
    // Waits until the program's log holds text, seeing to the notification area meanwhile (the
    // icon docks while the program starts); notes whether the icon was ever on the screen.
    bool waitWithDesktop(ProgramInstance& program, XDesktop& desktop, const QString& text) {
        QElapsedTimer timer;
        timer.start();
        const auto look = [&] {
            const QList<xcb_window_t> icons = desktop.Docked();
            if (!icons.isEmpty() && desktop.Viewable(icons.first()))
                mIconShown = true;
        };
        while (!program.waitForLog(text, 1, 100)) {
            look();
            if (timer.hasExpired(Bound) || program.process().state() == QProcess::NotRunning)
                return false;
        }
        look();
        return true;
    }

    bool mIconShown = false;
};

TEST_P(DesktopQuitTest, TheWindowAndTheTrayIconStayUntilTheQuitIsDecided) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("QUENDREL_PROBE")) << "run through ctest";
    const Case& what = GetParam();
    XDesktop desktop;
    ASSERT_TRUE(desktop.IsUp()) << "no X server (Xvfb) could be started";
    const QString root = TestEnvironment::Reset();
    std::unique_ptr<TinyDisk> disk;
    QString path = QDir(root).filePath(QStringLiteral("docs/notes.md"));
    if (what.fullDisk) {
        disk = std::make_unique<TinyDisk>(QDir(root).filePath(QStringLiteral("disk")));
        if (!disk->Mounted())
            GTEST_SKIP() << "this process may not mount a small disk";
        path = QDir(root).filePath(QStringLiteral("disk/notes.md"));
    }
    TestEnvironment::WriteFile(path, Original);
    if (disk) {
        ASSERT_TRUE(disk->Fill(QStringLiteral("filler")));
    }
    const QString answers = QDir(root).filePath(QStringLiteral("answers"));
    const QStringList desktopEnvironment{QStringLiteral("QT_QPA_PLATFORM=xcb"),
                                         QStringLiteral("DISPLAY=") + desktop.Display()};
    ProgramInstance program(root, {path}, {},
                            desktopEnvironment + QStringList{QStringLiteral("QUENDREL_PROBE_USER=hold"),
                                                             QStringLiteral("QUENDREL_PROBE_ANSWERS=") + answers,
                                                             QStringLiteral("QUENDREL_PROBE_ACTION=") +
                                                                 QLatin1String(what.action)});
    ASSERT_TRUE(waitWithDesktop(program, desktop, QStringLiteral("User: edited"))) << program.log().toStdString();
    const QList<xcb_window_t> icons = desktop.Docked();
    ASSERT_EQ(icons.size(), 1) << program.log().toStdString();
    const xcb_window_t icon = icons.first();
    ASSERT_TRUE(mIconShown) << "the icon never showed in the notification area";

    QByteArray given;
    for (qsizetype i = 0; i < what.answers.size(); ++i) {
        ASSERT_TRUE(program.waitForLog(QStringLiteral("User: question: "), i + 1, Bound)) << program.log().toStdString();
        if (i + 1 == what.answers.size()) {
            const xcb_window_t window = desktop.WindowTitled(MainTitle);
            ASSERT_NE(window, 0u) << program.log().toStdString();
            EXPECT_TRUE(desktop.Viewable(icon)) << "the tray icon left while the quit asks";
            desktop.RequestClose(window);
            // The quit's own close of the window, then the window manager's request.
            ASSERT_TRUE(program.waitForLog(QStringLiteral("User: looked after close request 2"), 1, Bound))
                << program.log().toStdString();
            EXPECT_TRUE(desktop.Viewable(window)) << "the window left while the quit asks";
            EXPECT_TRUE(desktop.Viewable(icon)) << "the tray icon left while the quit asks";
        }
        given += what.answers[i].toUtf8() + "\n";
        TestEnvironment::WriteFile(answers, given);
        ASSERT_TRUE(program.waitForLog(QStringLiteral("User: answered: ") + what.answers[i], 1, Bound))
            << program.log().toStdString();
    }
    EXPECT_TRUE(program.log().contains(QStringLiteral("User: question: You have made changes to the file notes.md.")))
        << program.log().toStdString();

    if (what.stays) {
        const xcb_window_t window = desktop.WindowTitled(MainTitle);
        EXPECT_TRUE(window != 0 && desktop.Viewable(window)) << "no window after the quit";
        EXPECT_TRUE(desktop.Viewable(icon)) << "no tray icon after the quit";
        // A later start hands over another document: it shows in the window.
        const QString other = QDir(root).filePath(QStringLiteral("other.md"));
        TestEnvironment::WriteFile(other, "# Other\n");
        {
            ProgramInstance later(root, {other}, {}, desktopEnvironment);
            EXPECT_TRUE(later.waitForExit(Bound));
        }
        ASSERT_TRUE(program.waitForLog(QStringLiteral("User: state: "), 1, Bound));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("; current: ") + other, 1, Bound)) << program.log().toStdString();
        const xcb_window_t shown = desktop.WindowTitled(MainTitle + other);
        EXPECT_TRUE(shown != 0 && desktop.Viewable(shown)) << "the handed-over document is not on the screen";
        EXPECT_TRUE(program.log().contains(QStringLiteral("edit kept: yes"))) << program.log().toStdString();
        EXPECT_EQ(TestEnvironment::ReadFile(path), Original);
    } else {
        ASSERT_TRUE(program.waitForExit(Bound)) << program.log().toStdString();
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0) << program.log().toStdString();
        if (what.saved)
            EXPECT_TRUE(TestEnvironment::ReadFile(path).contains("Added by hand.")) << TestEnvironment::ReadFile(path).toStdString();
        else
            EXPECT_EQ(TestEnvironment::ReadFile(path), Original);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DesktopQuitTest,
    ::testing::Values(Case{"ExitThenCancel", "exit", {QStringLiteral("Cancel")}, false, true, false},
                      Case{"TrayQuitThenNo", "tray", {QStringLiteral("No")}, false, false, false},
                      Case{"ExitThenYes", "exit", {QStringLiteral("Yes")}, false, false, true},
                      Case{"ExitThenYesOnAFullDisk", "exit", {QStringLiteral("Yes"), QStringLiteral("OK")}, true, true,
                           false}),
    [](const ::testing::TestParamInfo<Case>& answer) { return std::string(answer.param.name); });

} // namespace
