#include "application/App.h"

#include "services/BuildConfig.h"
#include "services/FileTypeGroup1.h"
#include "services/HomePage.h"
#include "services/PinnedFiles.h"
#include "services/RecentFiles.h"
#include "application/AppTrayItem.h"
#include "application/StartUpSettling.h"
#include "crashreport/SentryController.h"
#include "crashreport/SentrySecretFilter.h"
#include "crashreport/windowErrorReport.h"
#include "document/MarkdownFile.h"
#include "document/MarkdownPage.h"
#include "document/MarkdownPagePool.h"
#include "document/VisualPrintJob.h"
#include "mainwindow/ExplorerIcons.h"
#include "mainwindow/windowMain.h"
#include "menus/MainMenuBar.h"
#include "menus/MenuCommands.h"
#include "menus/MenuEnabling.h"
#include "menus/QuitSequence.h"
#include "menus/SharedMenuBar.h"
#include "platform/AtomicFile.h"
#include "platform/DeferredIconEngine.h"
#include "platform/GraphicsBackend.h"
#include "platform/IPCSocket.h"
#include "platform/KnownFolders.h"
#include "platform/NamedMutex.h"
#include "platform/PopupMenu.h"
#include "platform/RuntimeException.h"
#include "platform/SettingsLookup.h"
#include "platform/SettingsValues.h"
#include "platform/StartupClock.h"
#include "platform/UserInput.h"
#include "suite/editor/SyntaxEditorPagePool.h"
#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/svg/TarveshFontAwesome.h"
#include "suite/updater/TarveshUpdater.h"
#include "suite/web/WebPageHost.h"
#include "suite/web/WebProfiles.h"
#include "windows/windowAbout.h"
#include "windows/windowSettings.h"

#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace {
// The main windows, in the order of the application's top-level widgets; guarded, since closing
// or reloading one can delete another.
QList<QPointer<windowMain>> mainWindows() {
    QList<QPointer<windowMain>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<windowMain*>(widget))
            windows.append(window);
    return windows;
}

// Prints and PDF exports whose page was already being laid out when the program was asked to end
// go on alone (their documents closed): they finish first, so that their files are written whole,
// and the engine loses no page in the middle of a print, nor the web profiles a page they still
// hold. Those still at it after PrintsAtExitMs have their renderers ended, and answer with nothing.
constexpr int PrintsAtExitMs = 30000;
void finishPrintsBeforeExit() {
    const auto busy = [] { return WebPageHost::AnyPrinting() || VisualPrintJob::Unfinished() > 0; };
    if (busy()) {
        qInfo().noquote() << "The program ends once the prints under way have finished";
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QTimer check;
        bool ended = false;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (!busy() || clock.hasExpired(2 * PrintsAtExitMs)) {
                loop.quit();
            } else if (!ended && clock.hasExpired(PrintsAtExitMs)) {
                ended = true;
                WebPageHost::EndPrintingRenderers();
            }
        });
        check.start(20);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // The pages kept for their prints, and the jobs, go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The first window goes to the display before the start-up document is built: the display learns
// of a new window only when the event loop next waits, which a zero-time call never lets it do.
// Timers of equal time run in the order they were started.
constexpr int WindowFirstMs = 15;

// Seconds since 1970-01-01 00:00:00 UTC of the build this version stands for.
constexpr qint64 BuildMoment = 1787329718;

// Read when first drawn: the update check passes the largest one along on every check, and only a
// check that finds an update shows it.
QIcon loadIcon(const char* base) {
    const QDir resources(KnownFolders::Resources());
    return DeferredIconEngine::Icon({resources.filePath(QStringLiteral("%1.png").arg(QLatin1String(base))),
                                     resources.filePath(QStringLiteral("%1@2x.png").arg(QLatin1String(base)))});
}
} // namespace

App::App(int& argc, char** argv, QString sentryDSN)
    : QApplication(argc, argv), mSentryDSN(std::move(sentryDSN)) {
    setApplicationName(QStringLiteral("Quendrel"));
    setApplicationVersion(VersionText());
    setOrganizationDomain(QStringLiteral("tarveshdarevirazuruza.com"));
    setWindowIcon(icon128());
    // The one menu bar exists before any window and before any command is bound.
    mMenuBar = std::make_unique<SharedMenuBar>();
    bindMenuHandlers();
    // Without a document to show, start-up settles when the first ready page would be made.
    mSettling = new StartUpSettling(MarkdownPagePool::RefillDelayMs, TarveshClock::System(), this);
    connect(mSettling, &StartUpSettling::Settled, this, &App::settleStartUp);
    connect(&mEditorPageAhead, &EditorPageAhead::Due, this, &App::makeEditorPageAhead);
}

App::~App() {
    if (SettingsLookup::Current() == settings.get())
        SettingsLookup::Install(nullptr);
}

App* App::instance() {
    // A plain QApplication (tests) is no App: the accessor then gives nullptr.
    return qobject_cast<App*>(QCoreApplication::instance());
}

QString App::VersionText() {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(MajorVersion)
        .arg(MinorVersion)
        .arg(BugVersion)
        .arg(NonReleaseVersion);
}

QDateTime App::BuildDateTime() {
    return QDateTime::fromSecsSinceEpoch(BuildMoment).toLocalTime();
}

int App::Main(int argc, char** argv, const QString& sentryDSN) {
    // Where main has not started the clock already (another program around the application).
    StartupClock::Start();
    GraphicsBackend graphics(QProcessEnvironment::systemEnvironment(), GraphicsBackend::HasGraphicsDevice());
    graphics.ApplyBeforeApplication();
    if (graphics.kind() == GraphicsBackend::Kind::Software)
        qInfo().noquote() << "Drawing in software: no graphics device";
    WebProfiles::ShareRenderers();
    WebProfiles::SkipIdleForkServer();
    WebProfiles::SetScriptFlags();
    WebProfiles::CompressIdleTextsQuickly();
    WebProfiles::KeepHiddenPagesAtFullPace();
    FileTypeGroup1::_Initialize();
    App app(argc, argv, sentryDSN);
    StartupClock::Mark("application made");
    graphics.ApplicationMade();
    // The first icons drawn are the first document's header (the home page's, hidden behind a
    // start-up document) and the explorer's pictures, each before the start-up document's page can
    // start loading: they are drawn ahead on the thread that reads the icon set, while the window
    // is built and the web engine starts.
    TarveshFontAwesome::Preload(MarkdownFile::HeaderIcons() + ExplorerIcons::Icons(app.devicePixelRatio()));
    // Opening is the first event of the loop.
    QTimer::singleShot(0, &app, &App::Opening);
    const int code = app.exec();
    // The page's parts, the editor page's text and the first icons may still be made when start-up
    // ends the program at once.
    MarkdownPage::FinishPreparing();
    SyntaxEditorPagePool::FinishWritingAhead();
    TarveshFontAwesome::FinishPreloading();
    // Windows (and their documents' web pages) go while the application and its web profiles
    // still exist.
    for (const QPointer<windowMain>& window : mainWindows())
        delete window.data();
    finishPrintsBeforeExit();
    return code;
}

bool App::notify(QObject* receiver, QEvent* event) {
    if (UserInput::IsInput(event)) {
        UserInput::Note();
        mEditorPageAhead.InputNoted();
        if (mIdleWork.isActive())
            mIdleWork.start();
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (const RuntimeException& error) {
        return UnhandledException(error);
    } catch (const std::exception& error) {
        return UnhandledException(RuntimeException(QString::fromUtf8(error.what()), 1));
    } catch (...) {
        return UnhandledException(RuntimeException(QStringLiteral("Unknown error"), 1));
    }
}

int App::ExitCodeFor(int errorNumber) {
    return errorNumber >= 1 && errorNumber <= 255 ? errorNumber : 1;
}

void App::Opening() {
    settings = std::make_unique<SettingsProvider>(QString::fromLatin1(ApplicationIdentifier));
    // The controls and windows find the store here.
    SettingsLookup::Install(settings.get());
    StartupClock::Mark("settings read");
    if (!InitializeSentry(mSentryDSN))
        return;
    setQuitOnLastWindowClosed(false);

    const QString folder = KnownFolders::ProgramData();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw IOException(QStringLiteral("Cannot create the folder \"%1\"").arg(folder), 2);
    ipc = std::make_unique<IPCSocket>();
    ipc->setPath(QDir(folder).filePath(QStringLiteral("mutex")));
    mx = std::make_unique<NamedMutex>(folder,
                                      QString::fromLatin1(ApplicationIdentifier) + QStringLiteral(".mutex"));
    // Each path named on the command line opens, in order.
    const QStringList paths = CommandLinePaths(arguments().mid(1));

    const bool first = mx->TryEnter();
    StartupClock::Mark("single-instance check");
    if (first) {
        mutexEntered = true;
        // What does not exist or cannot be opened is told once the window is there.
        QList<BookmarkedFolderItemPtr> documents;
        for (const QString& path : paths)
            if (mPathNotices.Admit(path, false))
                if (BookmarkedFolderItemPtr document = CommandLineDocument({path}))
                    documents << document;
        mMessageTimer.setSingleShot(true);
        connect(&mMessageTimer, &QTimer::timeout, this, &App::takeInstanceMessage);
        connect(ipc.get(), &IPCSocket::DataAvailable, this, &App::onIPCDataAvailable);
        if (ipc->Listen())
            qInfo().noquote() << "Instance channel listening at" << ipc->Address();
        // The update check (which may wait a second for the network) runs once start-up has
        // settled, so that it never holds up the first window or document.
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            trayIcon = std::make_unique<AppTrayItem>();
            trayIcon->setIcon(icon128());
            trayIcon->show();
        }
        recents = std::make_unique<RecentFiles>(*settings, [this] {
            return QList<BookmarkedFolderItemPtr>{HomeFile, HomeTemplate};
        });
        connect(recents.get(), &RecentFiles::Updated, this, [this] { onRecentsUpdated(recents.get()); });
        rebuildHome();
        // The first document's page is assembled while the window is built and the web engine
        // starts.
        MarkdownPage::Prepare();
        SyntaxEditorPagePool::WritePageTextAhead(MarkdownFile::EditorName());
        ShowDiffs = SettingsValues::ShowDiffs(*settings);
        mStartUpDocument = !documents.isEmpty();
        // The window shows before the web engine starts for the home document's view.
        frontmostWindow = new windowMain(true, nullptr, windowMain::Filling::AfterFirstPaint);
        frontmostWindow->Show();
        StartupClock::Mark("window built");
        // This system has no document-open request of its own: the first instance hands its own
        // command-line document to DocumentOpened once start-up is done.
        if (!documents.isEmpty() || !mPathNotices.IsEmpty())
            QTimer::singleShot(WindowFirstMs, this, [this, documents] {
                for (const BookmarkedFolderItemPtr& document : documents)
                    DocumentOpened(document);
                mPathNotices.Tell(frontmostWindow);
            });
        // Later starts that spoke during start-up are answered after the own documents.
        QTimer::singleShot(WindowFirstMs, this, [this, hasDocument = !documents.isEmpty()] {
            mStartedUp = true;
            qInfo().noquote() << "Start-up done";
            scheduleInstanceMessage();
            emit StartedUp();
            mSettling->StartedUp(hasDocument);
        });
    } else {
        ipc->Connect();
        // One message a path, each as a single path's would be, so that the first instance reads
        // them as it reads one. Paths that do not exist go too: the first instance tells the user.
        QByteArray messages;
        for (const QString& path : paths)
            messages += (QStringLiteral("load=") + path).toUtf8() + '\0';
        if (paths.isEmpty())
            messages = QByteArrayLiteral("focus=Nil") + '\0';
        ipc->Write(messages);
        ipc->Flush();
        QTimer::singleShot(1000, this, &App::doQuit);
    }
}

void App::DocumentRendered() {
    const bool first = !mFirstRendered;
    mFirstRendered = true;
    mSettling->DocumentRendered();
    // The start-up document's source is a click away from the moment it shows: its editor's page is
    // made as soon as the document has rendered (its first part, for a long one), not once it is
    // whole and the input quiet. Not sooner: loading it beside the document's own page, on a machine
    // of two busy cores, delayed the first render by a third and more. It loads in the editors'
    // renderer; once loaded it rests until the switch takes it.
    if (first && mStartUpDocument)
        SyntaxEditorPagePool::Prepare(MarkdownFile::EditorName());
}

void App::DocumentComplete(MarkdownFile* doc) {
    mSettling->DocumentComplete();
    // Start-up may have settled before the document rendered (a long one on a busy machine): the
    // idle work waits until it is whole all the same. Each later document's completion is a moment
    // to make again what was taken meanwhile.
    if (mSettled)
        mIdleWork.start();
    if (mSettled && doc) {
        mCompletedDocument = doc;
        mEditorPageAhead.DocumentComplete();
    }
}

// The page for the first switch of the document just whole to its source. When its editor has
// made its own page meanwhile (the user went to the source before the input was quiet), the user
// is at that editor: a page loading now would load in its renderer, and the next one waits for the
// next document.
void App::makeEditorPageAhead() {
    if (!mCompletedDocument || !mCompletedDocument->editor->IsPageWaiting())
        return;
    SyntaxEditorPagePool::Prepare(MarkdownFile::EditorName());
}

void App::settleStartUp() {
    if (mSettled || !mutexEntered)
        return;
    mSettled = true;
    emit StartUpSettled();
    // The next document opened finds its page ready. Making it costs a renderer seconds of work
    // (the page's libraries, every grammar, a sample render), so it waits until the user has left
    // the program alone for a moment: it never competes with what the user looks at.
    mIdleWork.setSingleShot(true);
    mIdleWork.setInterval(mHandOverBurst ? IdleWorkAfterBurstMs : IdleWorkMs);
    connect(&mIdleWork, &QTimer::timeout, this, &App::idleWork);
    mIdleWork.start();
    QTimer::singleShot(0, this, [this] { checkForUpdates(false); });
    QTimer::singleShot(0, this, &App::sweepInterruptedSaves);
}

void App::sweepInterruptedSaves() {
    QStringList paths;
    if (recents)
        for (const BookmarkedFolderItemPtr& file : recents->Files())
            if (file)
                paths << file->NativePath();
    if (settings)
        paths << PinnedFiles(*settings).Paths();
    QStringList open;
    for (const QPointer<windowMain>& window : mainWindows())
        if (window)
            for (const MarkdownFile* doc : window->Documents())
                if (doc->path)
                    open << doc->path->NativePath();
    // A document that is open already was asked about as it opened.
    for (const QString& path : AtomicFile::SweepLeftovers(paths))
        if (!open.contains(path))
            OpenFile(std::make_shared<BookmarkedFolderItem>(path, FolderItem::PathMode::Native), false);
}

// What the user will want next, made while the program is left alone: the next document's page,
// then the editor page of the next switch to a source, if the document's completion has not made it
// already. A taken editor page is not replaced at once: the next one would load in the renderer of
// the editor the user is typing in; it is made when the next document is whole.
void App::idleWork() {
    mHandOverBurst = false;
    mIdleWork.setInterval(IdleWorkMs);
    MarkdownPagePool::Prepare();
    SyntaxEditorPagePool::Prepare(MarkdownFile::EditorName());
}

BookmarkedFolderItemPtr App::CommandLineDocument(const QStringList& arguments) {
    if (arguments.isEmpty())
        return nullptr;
    // The system has already split the command line, so the first element is the first argument.
    const QString first = arguments.first();
    try {
        if (first.startsWith(u'"'))
            return std::make_shared<BookmarkedFolderItem>(first.mid(1, first.size() - 2),
                                                          FolderItem::PathMode::Native, true);
        // A relative path is made absolute here, against this process's working folder.
        if (first.size() > 1)
            return std::make_shared<BookmarkedFolderItem>(first, FolderItem::PathMode::Shell, true);
    } catch (const RuntimeException& error) {
        qInfo().noquote() << "No document on the command line:" << error.Message();
    }
    return nullptr;
}

QStringList App::CommandLinePaths(const QStringList& arguments) {
    QStringList paths;
    for (const QString& argument : arguments) {
        // By the rule of the first argument's document: quotes come off, one character names none.
        QString text;
        if (argument.startsWith(u'"'))
            text = argument.mid(1, argument.size() - 2);
        else if (argument.size() > 1)
            text = argument;
        // A relative path is made absolute here, against this process's working folder.
        if (!text.isEmpty())
            paths << QDir::cleanPath(QDir::current().absoluteFilePath(text));
    }
    return paths;
}

QStringList App::parseArguments(const QString& text) {
    QStringList result;
    QString current;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"') {
            if (quoted) {
                result << QStringLiteral("\"%1\"").arg(current);
                current.clear();
                quoted = false;
            } else {
                if (!current.isEmpty())
                    result << current;
                current.clear();
                quoted = true;
            }
        } else if (c == u' ' && !quoted) {
            if (!current.isEmpty())
                result << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        result << current;
    return result;
}

void App::onIPCDataAvailable(IPCSocket* socket) {
    // Only taken off the socket here: acting on a message can run a nested event loop (the
    // large-folder question, a page call), which must not run inside the socket's signal.
    const QStringList parts = QString::fromUtf8(socket->ReadAll()).split(QChar(0));
    for (const QString& part : parts) {
        if (part.isEmpty())
            continue;
        qInfo().noquote() << "Instance message received:" << part;
        mInstanceMessages.enqueue(part);
    }
    scheduleInstanceMessage();
}

void App::scheduleInstanceMessage() {
    if (mInstanceMessages.isEmpty() || !mStartedUp)
        return;
    // While a nested loop runs (a question, a page call, a modal window) the messages wait: the
    // next one is acted on once control is back in the main loop, so they go in order and none
    // opens its documents inside someone else's wait.
    const bool nested = QThread::currentThread()->loopLevel() > 1 || mHandlingMessage;
    mMessageTimer.start(nested ? NestedRetryMs : 0);
}

void App::takeInstanceMessage() {
    if (mInstanceMessages.isEmpty() || !mStartedUp)
        return;
    if (mHandlingMessage || QThread::currentThread()->loopLevel() > 1) {
        scheduleInstanceMessage();
        return;
    }
    const QString message = mInstanceMessages.dequeue();
    mHandlingMessage = true;
    // Also when opening fails with an error: the messages behind this one still get their turn.
    const auto next = qScopeGuard([this] {
        mHandlingMessage = false;
        scheduleInstanceMessage();
    });
    handleInstanceMessage(message);
    // The paths of one later start arrive together: what they need to tell is told once.
    if (mInstanceMessages.isEmpty())
        mPathNotices.Tell(frontmostWindow);
}

void App::handleInstanceMessage(const QString& message) {
    qInfo().noquote() << "Instance message:" << message;
    const qsizetype equals = message.indexOf(u'=');
    const QString key = equals < 0 ? message : message.left(equals);
    const QString value = equals < 0 ? QString() : message.mid(equals + 1);
    if (key.compare(QStringLiteral("focus"), Qt::CaseInsensitive) == 0) {
        if (!value.isEmpty() && value.compare(QStringLiteral("nil"), Qt::CaseInsensitive) != 0) {
            openReceivedPath(value);
        } else {
            getFrontmostWindow();
            frontmostWindow->Show();
        }
    } else if (key.compare(QStringLiteral("load"), Qt::CaseInsensitive) == 0) {
        openReceivedPath(value);
    }
}

// The pages made ready go to documents the user opens; a burst of hand-overs would use each up on
// a document passed through and make the next while the last one renders.
void App::noteHandOver() {
    const bool burst = mLastHandOver.isValid() && mLastHandOver.elapsed() < HandOverBurstMs;
    mLastHandOver.start();
    mHandOverRun.Noted();
    if (!burst)
        return;
    mHandOverBurst = true;
    MarkdownPagePool::HoldRefill();
    mIdleWork.setInterval(IdleWorkAfterBurstMs);
    if (mSettled)
        mIdleWork.start();
}

void App::openReceivedPath(const QString& path) {
    // What does not exist or cannot be opened is told once the messages waiting are done.
    if (!mPathNotices.Admit(path, true))
        return;
    noteHandOver();
    BookmarkedFolderItemPtr file;
    try {
        file = std::make_shared<BookmarkedFolderItem>(path, FolderItem::PathMode::Shell, true);
    } catch (const RuntimeException& error) {
        // A path from another process must not end this one (and its unsaved documents).
        qWarning().noquote() << "Instance message ignored:" << error.Message();
        return;
    }
    OpenFile(file, false);
    // With no main window on the screen (the one there is minimised), the document would open
    // where the user cannot see it: its window comes forward.
    const QList<QPointer<windowMain>> windows = mainWindows();
    const bool onScreen = std::any_of(windows.begin(), windows.end(), [](const QPointer<windowMain>& window) {
        return window && window->isVisible() && !window->isMinimized();
    });
    if (!onScreen && frontmostWindow)
        frontmostWindow->Show();
}

bool App::InitializeSentry(const QString& dsn) {
    if (dsn.isEmpty() || dsn == QStringLiteral("<<YOUR DSN>>")) {
        QCoreApplication::exit(1);
        return false;
    }
    sentry = SentryController::GetInstance(dsn);
    // Reports never carry the assistant's key or endpoint; read when a report is made, so that a
    // changed setting counts at once.
    sentry->setSecretSource([] {
        App* app = App::instance();
        return app && app->settings ? SentrySecretFilter::AgentSecrets(*app->settings) : QStringList();
    });
    sentry->SendOfflineExceptions();
    SentryOptions& options = sentry->Options();
    options.include_StackFrame_address = false;
    options.max_breadcrumbs = 100;
    options.sample_rate = 1.0;
    options.save_before_sending = false;
    options.app_name = QStringLiteral("Zozove_Darozoz");
    options.traces_sample_rate = 0.1;
    return true;
}

void App::doQuit() {
    if (ipc && ipc->IsConnected())
        ipc->Close();
    QCoreApplication::exit(0);
}

bool App::UnhandledException(const RuntimeException& error) {
    qCritical().noquote() << "Unhandled" << error.Type() << error.ErrorNumber() << error.Message();
    try {
        // The window shows itself; closing it in any way ends the program with a non-zero code.
        auto* report = new windowErrorReport(SentryError::FromHere(error), sentry);
        // Ended as File > Exit ends it, from the event loop (not inside the window's closing): each
        // document with unsaved edits is offered for saving first. Cancel, or a save that fails,
        // keeps the program with the document and its edits.
        connect(report, &windowErrorReport::Quitting, this, [this](int exitCode) {
            QTimer::singleShot(0, this, [exitCode] { QuitSequence::Start(exitCode); });
        });
    } catch (const std::exception& failure) {
        // Without the window nobody would ever end the program.
        qCritical().noquote() << "The error report cannot be shown:" << failure.what();
        QCoreApplication::exit(ExitCodeFor(error.ErrorNumber()));
        return false;
    }
    return true;
}

void App::DocumentOpened(const FolderItemPtr& item) {
    if (!item || item->IsFolder() ||
        item->Extension().compare(QStringLiteral("md"), Qt::CaseInsensitive) != 0)
        return;
    qInfo().noquote() << "Document-open request:" << item->NativePath();
    StartupClock::Mark("document opened");
    BookmarkedFolderItemPtr document;
    try {
        document = BookmarkedFolderItem::FromFolderItem(item);
    } catch (const RuntimeException&) {
        // Its folder went since the request was made: told as a command line's missing path.
        mPathNotices.Missing(item->NativePath());
        return;
    }
    getFrontmostWindow();
    frontmostWindow->OpenDocument(document, true);
}

void App::getFrontmostWindow() {
    if (frontmostWindow)
        return;
    if (const QList<QPointer<windowMain>> windows = mainWindows(); !windows.isEmpty())
        frontmostWindow = windows.last();
    if (!frontmostWindow) {
        frontmostWindow = new windowMain();
        frontmostWindow->Show();
    }
}

void App::OpenFile(const BookmarkedFolderItemPtr& file, bool newWindow, const QString& fragment) {
    if (newWindow)
        frontmostWindow = new windowMain();
    else
        getFrontmostWindow();
    frontmostWindow->OpenDocument(file, true, fragment);
}

QString App::UpdateFeedURL() {
    QString server = QString::fromUtf8(BuildConfig::UpdateURL);
    while (server.endsWith(u'/'))
        server.chop(1);
    return server + QStringLiteral("/updater/versions.json");
}

bool App::UpdateCheckDue(const QString& lastUpdateCheck, const QDateTime& now) {
    const QString text = lastUpdateCheck.trimmed();
    QDateTime last = QDateTime::fromString(text, QString::fromLatin1(SQLDateTimeFormat));
    if (!last.isValid())
        last = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    // A calendar interval whose day part is above 7, or with a whole month or year, is at least
    // eight whole days.
    return !last.isValid() || last.addDays(8) <= now;
}

void App::checkForUpdates(bool force) {
    const QDateTime now = QDateTime::currentDateTime();
    const QString fallback = now.addYears(-1).toString(QString::fromLatin1(SQLDateTimeFormat));
    try {
        const QString last =
            settings->Lookup(QString::fromLatin1(SettingsValues::LastUpdateCheckKey), fallback);
        if (force || UpdateCheckDue(last, now)) {
            // Only a check that reached the server counts: an unreachable one is tried again soon.
            if (TarveshUpdater::Check(QString::fromLatin1(ApplicationIdentifier), UpdateFeedURL(), !force,
                                      icon1024()))
                settings->setValue(QString::fromLatin1(SettingsValues::LastUpdateCheckKey),
                                   now.toString(QString::fromLatin1(SQLDateTimeFormat)));
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << "Update check failed:" << error.what();
    }
}

void App::rebuildHome() {
    if (!HomeTemplate)
        HomeTemplate = std::make_shared<BookmarkedFolderItem>(
            QDir(KnownFolders::Resources()).filePath(QStringLiteral("home.md")), FolderItem::PathMode::Native,
            true);
    const QString page = HomeFile
                             ? HomeFile->NativePath()
                             : QDir(KnownFolders::ProgramTemporary()).filePath(QStringLiteral("home.md"));
    HomePage::Write(HomeTemplate->NativePath(), page,
                    recents ? recents->Files() : QList<BookmarkedFolderItemPtr>());
    const BookmarkedFolderItem written(page, FolderItem::PathMode::Native, true);
    HomeFile = BookmarkedFolderItem::FromFolderItem(&written);
}

void App::onRecentsUpdated(RecentFiles*) {
    rebuildHome();
    for (const QPointer<windowMain>& window : mainWindows())
        if (window)
            window->ReloadHome();
}

void App::showMenu() {
    PopupMenu menu;
    for (const char* caption : {"About", "-", "Check for Updates", "-", "Quit"})
        menu.AddItem(QString::fromLatin1(caption));
    const std::optional<PopupMenu::Item> chosen = menu.Show(QCursor::pos());
    if (!chosen)
        return;
    if (chosen->Caption == QStringLiteral("About"))
        windowAbout::instance()->Show();
    else if (chosen->Caption == QStringLiteral("Check for Updates"))
        checkForUpdates(false);
    else if (chosen->Caption == QStringLiteral("Quit"))
        // As File > Exit: each window asks about its unsaved documents first.
        SharedMenuBar::Quit();
}

void App::MenuBarSelected() {
    mEnabling->MenuBarSelected();
}

MarkdownFile* App::currentDocument(bool mayMakeWindow) {
    if (mayMakeWindow)
        getFrontmostWindow();
    return frontmostWindow ? frontmostWindow->currentViewer() : nullptr;
}

void App::bindMenuHandlers() {
    MenuCommands::Target target;
    target.CurrentDocument = [this] { return currentDocument(true); };
    target.NewDocument = [this] {
        getFrontmostWindow();
        frontmostWindow->NewDocument();
    };
    target.OpenDocument = [this](const BookmarkedFolderItemPtr& file) {
        getFrontmostWindow();
        frontmostWindow->OpenDocument(file, true);
    };
    target.Recents = [this] { return recents.get(); };
    mCommands = std::make_unique<MenuCommands>(std::move(target));

    MenuEnabling::Sources sources;
    sources.CurrentDocument = [this](bool mayMakeWindow) { return currentDocument(mayMakeWindow); };
    sources.Recents = [this] { return recents.get(); };
    sources.OpenRecent = [this](const BookmarkedFolderItemPtr& file) { OpenFile(file, false); };
    mEnabling = std::make_unique<MenuEnabling>(*mMenuBar, std::move(sources));

    const std::pair<const char*, bool (App::*)()> handlers[] = {
        {"EditSettings", &App::_EditSettings_Action},
        {"ExportDiffPDF", &App::_ExportDiffPDF_Action},
        {"ExportSourcePDF", &App::_ExportSourcePDF_Action},
        {"ExportVisualHTML", &App::_ExportVisualHTML_Action},
        {"ExportVisualPDF", &App::_ExportVisualPDF_Action},
        {"FileNew", &App::_FileNew_Action},
        {"FileOpen", &App::_FileOpen_Action},
        {"FileSave", &App::_FileSave_Action},
        {"FileSaveAs", &App::_FileSaveAs_Action},
        {"GitAdd", &App::_GitAdd_Action},
        {"GitCommit", &App::_GitCommit_Action},
        {"GitFetch", &App::_GitFetch_Action},
        {"GitPush", &App::_GitPush_Action},
        {"GitRefresh", &App::_GitRefresh_Action},
        {"HelpAbout", &App::_HelpAbout_Action},
        {"HelpCheckforUpdates", &App::_HelpCheckforUpdates_Action},
        {"PrintDiff", &App::_PrintDiff_Action},
        {"PrintSource", &App::_PrintSource_Action},
        {"PrintVisual", &App::_PrintVisual_Action},
        {"RecentClear", &App::_RecentClear_Action},
    };
    for (const auto& [name, handler] : handlers)
        mMenuBar->AddMenuHandler(QString::fromLatin1(name),
                                 [this, handler = handler] { return (this->*handler)(); });
    connect(mMenuBar.get(), &SharedMenuBar::MenuBarSelected, this, &App::MenuBarSelected);
}

void App::_ApplicationAddMenuHandlers(MainMenuBar* bar) {
    // The window is still being built: its explorer exists once control is back in the loop.
    QTimer::singleShot(0, this,
                       [this, window = QPointer<windowMain>(qobject_cast<windowMain*>(bar->window()))] {
                           if (!window)
                               return;
                           // The explorer's selection is what changes the window's current document.
                           connect(window->explorer(), &ExplorerList::SelectionChanged, mEnabling.get(),
                                   &MenuEnabling::Refresh);
                           mEnabling->Refresh();
                       });
}

// The menu commands act on the frontmost main window and its current document.
bool App::_EditSettings_Action() {
    windowSettings::instance()->ShowModal(frontmostWindow);
    return true;
}
bool App::_ExportDiffPDF_Action() {
    return mCommands->ExportDiffPDF();
}
bool App::_ExportSourcePDF_Action() {
    return mCommands->ExportSourcePDF();
}
bool App::_ExportVisualHTML_Action() {
    return mCommands->ExportVisualHTML();
}
bool App::_ExportVisualPDF_Action() {
    return mCommands->ExportVisualPDF();
}
bool App::_FileNew_Action() {
    return mCommands->FileNew();
}
bool App::_FileOpen_Action() {
    return mCommands->FileOpen();
}
bool App::_FileSave_Action() {
    return mCommands->FileSave();
}
bool App::_FileSaveAs_Action() {
    return mCommands->FileSaveAs();
}
bool App::_GitAdd_Action() {
    return mCommands->GitAdd();
}
bool App::_GitCommit_Action() {
    return mCommands->GitCommit();
}
bool App::_GitFetch_Action() {
    return mCommands->GitFetch();
}
bool App::_GitPush_Action() {
    return mCommands->GitPush();
}
bool App::_GitRefresh_Action() {
    return mCommands->GitRefresh();
}
bool App::_HelpAbout_Action() {
    windowAbout::instance()->Show();
    return true;
}
bool App::_HelpCheckforUpdates_Action() {
    checkForUpdates(true);
    return true;
}
bool App::_PrintDiff_Action() {
    return mCommands->PrintDiff();
}
bool App::_PrintSource_Action() {
    return mCommands->PrintSource();
}
bool App::_PrintVisual_Action() {
    return mCommands->PrintVisual();
}
bool App::_RecentClear_Action() {
    return mCommands->RecentClear();
}

const QIcon& icon128() {
    static const QIcon icon = loadIcon("icon128");
    return icon;
}

const QIcon& icon512() {
    static const QIcon icon = loadIcon("icon512");
    return icon;
}

const QIcon& icon1024() {
    static const QIcon icon = loadIcon("icon1024");
    return icon;
}
