#pragma once

// src/application: the top of the program, the last floor. The application object (start-up, one
// instance and the hand-over of later starts, every main window, the shared menus and their
// commands, the crash reporter, the update check) and its tray item. It may include every folder;
// nothing includes this folder but main.cpp, except App.h itself from floor 5 up. The services of
// app/ never include it: what they need is handed in (as RecentFiles takes its store and the files
// to leave out).
//
// What floors 5-6 still take from App.h, through App::instance() or its statics:
//   version texts     MajorVersion to NonReleaseVersion and BuildDateTime (crash reports, About
//                     window); icon512 (About window)
//   unhandled errors  UnhandledException (the error sinks of the rendered view's and the editor's
//                     pages); ExitCodeFor (the error-report window's exit code)
//   frontmost window  frontmostWindow, set and cleared by the main window
//   opening a file    OpenFile (links followed in the rendered view)
//   shared state      recents (main window, document, rendered view), HomeFile and HomeTemplate
//                     (main window), ShowDiffs (a new document's diff view)
//   menus             MenuBar and _ApplicationAddMenuHandlers (the main window installs its bar)
// Handed in instead: the crash reporter's secret source (set at start-up) and the shared menus of
// a main window's bar; the application identifier comes from KnownFolders.

#include "application/EditorPageAhead.h"
#include "application/HandOverRun.h"
#include "services/BookmarkedFolderItem.h"
#include "services/PathNotices.h"
#include "services/SettingsProvider.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QIcon>
#include <QPointer>
#include <QQueue>
#include <QStringList>
#include <QTimer>
#include <memory>

class AppTrayItem;
class IPCSocket;
class MainMenuBar;
class MarkdownFile;
class MenuCommands;
class MenuEnabling;
class NamedMutex;
class RecentFiles;
class RuntimeException;
class SentryController;
class SharedMenuBar;
class StartUpSettling;
class windowMain;

// The one application object, reached through App::instance().
class App : public QApplication {
    Q_OBJECT

public:
    static constexpr const char* ApplicationIdentifier = "com.tarveshdarevirazuruza.quendrel";
    static constexpr int MajorVersion = 1;
    static constexpr int MinorVersion = 1;
    static constexpr int BugVersion = 1;
    static constexpr int NonReleaseVersion = 39;
    static constexpr int StageCode = 3;
    static constexpr const char* LongVersion = "Copyright Tarvesh Darevirazuruza. All rights reserved.";
    static constexpr const char* ShortVersion = "";
    static constexpr const char* PackageInfo = "Quendrel, a Markdown reader and editor";

    App(int& argc, char** argv, QString sentryDSN);
    ~App() override;

    // The global accessor.
    static App* instance();

    // The process's main routine: prepares the framework, creates the application object, runs
    // the event loop (whose first event is Opening) and gives the exit code.
    static int Main(int argc, char** argv, const QString& sentryDSN);

    // The build moment, a new value on every call.
    static QDateTime BuildDateTime();
    // "1.1.1.39"
    static QString VersionText();

    // Shared state, reached by other parts of the program.
    std::unique_ptr<SettingsProvider> settings;
    std::unique_ptr<RecentFiles> recents;
    BookmarkedFolderItemPtr HomeFile;
    BookmarkedFolderItemPtr HomeTemplate;
    bool ShowDiffs = false;
    SentryController* sentry = nullptr;
    QPointer<windowMain> frontmostWindow;

    // Hands exceptions that escape an event handler to UnhandledException.
    bool notify(QObject* receiver, QEvent* event) override;

    // The program's one set of menus, which every main window's bar shows; made with the
    // application object, its commands bound at once.
    SharedMenuBar* MenuBar() const { return mMenuBar.get(); }
    // Called by a main window when it installs its bar: the menu states follow that window's
    // current document from then on. The commands themselves are bound once, for all bars.
    void _ApplicationAddMenuHandlers(MainMenuBar* bar);

    // "Start-up done": the first window, the recent files, the home page and the start-up
    // document's opening are behind; later starts' messages are acted on from here.
    bool IsStartedUp() const { return mStartedUp; }
    // This instance was started with a document to open once start-up is done.
    bool HasStartUpDocument() const { return mStartUpDocument; }
    // Start-up has settled once the first document is whole in its page (without one, shortly
    // after start-up is done): what the user does not see yet (the update check, hidden documents'
    // pages) waits until then, so that it never delays the first document. The start-up
    // document's source editor page is made as soon as that document has rendered (see
    // DocumentRendered); a later one as soon as a shown document is whole, once the user's
    // input is quiet (see EditorPageAhead); the next document's page waits further, until the user
    // has left the program alone for IdleWorkMs after a document is whole.
    bool IsStartUpSettled() const { return mSettled; }
    // A main window's document has rendered for the first time (its first part, for a long one).
    void DocumentRendered();
    // A main window's document, the one it shows, is whole in its page for the first time.
    void DocumentComplete(MarkdownFile* doc);
    static constexpr int IdleWorkMs = 2000;
    // Documents handed over by later starts less than HandOverBurstMs apart come in a burst (a
    // file manager opening a selection): each shows only on the way to the last, which the user
    // then reads. The ready pages are not made again meanwhile; that waits until the program has
    // been left alone for IdleWorkAfterBurstMs.
    static constexpr int HandOverBurstMs = 3000;
    // How long a document shown now waits before it starts its page: 0 unless it is one of a run of
    // hand-overs (see HandOverRun).
    int FirstLoadDelayMs() const { return mHandOverRun.FirstLoadDelayMs(); }
    static constexpr int IdleWorkAfterBurstMs = 60000;

    // Makes sure frontmostWindow holds a main window.
    virtual void getFrontmostWindow();
    // fragment: a link's text after its "#" (empty for none), which the document scrolls to.
    virtual void OpenFile(const BookmarkedFolderItemPtr& file, bool newWindow, const QString& fragment = QString());
    // The tray icon's pop-up menu: About, Check for Updates, Quit.
    virtual void showMenu();

    // Splits a command-line text at spaces outside double quotes; quoted runs keep their quotes.
    static QStringList parseArguments(const QString& text);
    // The document named by the first of the arguments that follow the program path, or Nil.
    static BookmarkedFolderItemPtr CommandLineDocument(const QStringList& arguments);
    // The absolute paths named by each of those arguments, in order, whether or not they exist;
    // arguments that name none (one character) are passed over.
    static QStringList CommandLinePaths(const QStringList& arguments);
    // Whether an update check is due now, given the stored "lastUpdateCheck": at least eight whole
    // days have passed, or the stored text is no date (so a damaged value never disables the check).
    static bool UpdateCheckDue(const QString& lastUpdateCheck, const QDateTime& now);
    // The update server's feed.
    static QString UpdateFeedURL();
    // Dates in settings: "yyyy-MM-dd HH:mm:ss", local time.
    static constexpr const char* SQLDateTimeFormat = "yyyy-MM-dd HH:mm:ss";

public slots:
    void Opening();
    void DocumentOpened(const FolderItemPtr& item);
    bool UnhandledException(const RuntimeException& error);
    void MenuBarSelected();

    bool _EditSettings_Action();
    bool _ExportDiffPDF_Action();
    bool _ExportSourcePDF_Action();
    bool _ExportVisualHTML_Action();
    bool _ExportVisualPDF_Action();
    bool _FileNew_Action();
    bool _FileOpen_Action();
    bool _FileSave_Action();
    bool _FileSaveAs_Action();
    bool _GitAdd_Action();
    bool _GitCommit_Action();
    bool _GitFetch_Action();
    bool _GitPush_Action();
    bool _GitRefresh_Action();
    bool _HelpAbout_Action();
    bool _HelpCheckforUpdates_Action();
    bool _PrintDiff_Action();
    bool _PrintSource_Action();
    bool _PrintVisual_Action();
    bool _RecentClear_Action();

signals:
    void StartedUp();
    void StartUpSettled();

public:
    // The exit code for an error number: 1 when the number is not a valid non-zero exit code.
    static int ExitCodeFor(int errorNumber);

private:
    void checkForUpdates(bool force);
    void settleStartUp();
    // What saves cut short by the program's end left beside the recent and pinned documents: the
    // unfinished files go, and a document with a kept copy opens, which offers the copy back.
    void sweepInterruptedSaves();
    void idleWork();
    void doQuit();
    // False when the DSN is missing: the program is then ending with exit code 1.
    bool InitializeSentry(const QString& dsn);
    void onIPCDataAvailable(IPCSocket* socket);
    // Arms the call that acts on the next waiting instance message.
    void scheduleInstanceMessage();
    // Acts on the oldest waiting instance message, from the main loop only.
    void takeInstanceMessage();
    // Acts on one "key=value" message of a later start.
    void handleInstanceMessage(const QString& message);
    void onRecentsUpdated(RecentFiles* list);
    // Opens a path received over the instance channel; a path that does not exist or cannot be
    // opened is told to the user (see PathNotices).
    void openReceivedPath(const QString& path);
    void rebuildHome();
    // Binds each command item's name to its _<Name>_Action handler.
    void bindMenuHandlers();
    // The current document of the frontmost main window, found (or, with mayMakeWindow, made)
    // first; nullptr when the window shows none.
    MarkdownFile* currentDocument(bool mayMakeWindow);

    QString mSentryDSN;
    std::unique_ptr<IPCSocket> ipc;
    bool mutexEntered = false;
    // Messages of later starts, oldest first, waiting to be acted on. They are held while start-up
    // still runs (the update check waits for the network in a nested event loop), until the window,
    // the recent files and the home page exist, and while a nested loop runs, so that a question
    // raised by one message never keeps the next ones from being received.
    bool mStartedUp = false;
    bool mStartUpDocument = false;
    QQueue<QString> mInstanceMessages;
    bool mHandlingMessage = false;
    QTimer mMessageTimer;
    // How often waiting messages look whether the nested loop has ended.
    static constexpr int NestedRetryMs = 50;
    bool mSettled = false;
    StartUpSettling* mSettling = nullptr;
    // Runs the work kept for when the user leaves the program alone; restarted by every input.
    QTimer mIdleWork;
    // The next source editor's page, made once a shown document is whole, for that document's first
    // switch to its source.
    EditorPageAhead mEditorPageAhead{TarveshClock::System()};
    QPointer<MarkdownFile> mCompletedDocument;
    void makeEditorPageAhead();
    bool mFirstRendered = false;
    // When the last document was handed over, and whether a burst of them has come since the last
    // idle work.
    QElapsedTimer mLastHandOver;
    HandOverRun mHandOverRun{TarveshClock::System()};
    bool mHandOverBurst = false;
    // What the paths named by this start, or handed over, need to tell the user.
    PathNotices mPathNotices;
    void noteHandOver();
    std::unique_ptr<NamedMutex> mx;
    std::unique_ptr<AppTrayItem> trayIcon;
    std::unique_ptr<SharedMenuBar> mMenuBar;
    std::unique_ptr<MenuCommands> mCommands;
    std::unique_ptr<MenuEnabling> mEnabling;
};

// The application picture at three sizes, each loaded once from a normal and a @2x image.
const QIcon& icon128();
const QIcon& icon512();
const QIcon& icon1024();
