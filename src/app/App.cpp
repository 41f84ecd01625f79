/*
 * Runs the application from start to exit code. Main builds the App and queues Opening, which sets
 * up settings, error reporting, the data folder and a named mutex, then shows the first window if
 * the mutex was free. Exceptions thrown while events are delivered end in notify, which turns them
 * into an exit code. The window commands share frontmostWindow, which getFrontmostWindow fills
 * when it is null.
 */
#include "app/App.h"

#include "app/BuildConfig.h"
#include "app/FileTypeGroup1.h"
#include "crashreport/SentryController.h"
#include "mainwindow/windowMain.h"
#include "menus/MainMenuBar.h"
#include "platform/NamedMutex.h"
#include "platform/RuntimeException.h"
#include "platform/SpecialFolder.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {
// Seconds since 1970-01-01 00:00:00 UTC of the build this version stands for.
constexpr qint64 BuildMoment = 1787329718;

QIcon loadIcon(const char* base) {
    QIcon icon;
    const QDir resources(SpecialFolder::Resources());
    icon.addFile(resources.filePath(QStringLiteral("%1.png").arg(QLatin1String(base))));
    icon.addFile(resources.filePath(QStringLiteral("%1@2x.png").arg(QLatin1String(base))));
    return icon;
}
} // namespace

// QApplication keeps the reference to argc, so the variable must outlive this object; Main passes
// its own parameter, which lives until exec has returned.
App::App(int& argc, char** argv, QString sentryDSN)
    : QApplication(argc, argv), mSentryDSN(std::move(sentryDSN)) {
    setApplicationName(QStringLiteral("Quendrel"));
    setApplicationVersion(VersionText());
    setOrganizationDomain(QStringLiteral("tarveshdarevirazuruza.com"));
    // The first call of icon128 happens here, after the QApplication base exists, which Qt needs
    // before it can load pixmaps.
    setWindowIcon(icon128());
}

// Destroying the unique_ptr member mx needs the full NamedMutex type, which is included here.
App::~App() = default;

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

// The moment is fixed but the result is in the machine's time zone, so the date shown can differ
// by a day between machines.
QDateTime App::BuildDateTime() {
    return QDateTime::fromSecsSinceEpoch(BuildMoment).toLocalTime();
}

// Qt requires the context sharing attribute to be set before the application object is built, so
// it must stay ahead of App. The value returned is the one given to QCoreApplication::exit: 0 from
// doQuit, 1 for a refused DSN, or the code of an unhandled error.
int App::Main(int argc, char** argv, const QString& sentryDSN) {
    // The rendered views and the controls' pages share GPU contexts with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    FileTypeGroup1::_Initialize();
    App app(argc, argv, sentryDSN);
    // Opening is the first event of the loop.
    QTimer::singleShot(0, &app, &App::Opening);
    return app.exec();
}

// Exceptions must not travel through Qt's event loop, so they stop here. RuntimeException is
// caught first to keep its own error number; the other two branches wrap what they caught with
// number 1. Code that runs outside event delivery, such as the constructor, is not covered.
bool App::notify(QObject* receiver, QEvent* event) {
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

// Unix keeps only the low 8 bits of an exit status, so 256 would read as success. Here 2 stays 2,
// while 0, 256 and -3 become 1.
int App::ExitCodeFor(int errorNumber) {
    return errorNumber >= 1 && errorNumber <= 255 ? errorNumber : 1;
}

void App::Opening() {
    settings = std::make_unique<SettingsProvider>(QString::fromLatin1(ApplicationIdentifier));
    // On false the exit has already been requested, so returning leaves the loop to end without a
    // window.
    if (!InitializeSentry(mSentryDSN))
        return;
    // Closing the last window no longer ends the loop; it runs until an exit or quit is requested.
    setQuitOnLastWindowClosed(false);

    const QString folder = SpecialFolder::ProgramData();
    // Opening runs as an event, so this exception is caught in notify. The folder has to exist
    // before the mutex is made in it.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw IOException(QStringLiteral("Cannot create the folder \"%1\"").arg(folder), 2);
    mIPCPath = QDir(folder).filePath(QStringLiteral("mutex"));
    mx = std::make_unique<NamedMutex>(folder,
                                      QString::fromLatin1(ApplicationIdentifier) + QStringLiteral(".mutex"));

    // mx is a member, so the mutex object lives as long as the App. When the mutex can't be
    // entered, no window is made and the process leaves with code 0 after one second.
    if (mx->TryEnter()) {
        mutexEntered = true;
        checkForUpdates(false);
        rebuildHome();
        // The setting is text: "true" in any letter case turns it on, and anything else, such as
        // "1" or "yes", leaves it off.
        ShowDiffs = settings->Lookup(QStringLiteral("showDiffs"), QStringLiteral("False"))
                        .compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0;
        frontmostWindow = new windowMain();
        frontmostWindow->Show();
    } else {
        QTimer::singleShot(1000, this, &App::doQuit);
    }
}

// The exit request works because Opening calls this from inside the running loop; before exec it
// would have no effect.
bool App::InitializeSentry(const QString& dsn) {
    if (dsn.isEmpty() || dsn == QStringLiteral("<<YOUR DSN>>")) {
        QCoreApplication::exit(1);
        return false;
    }
    sentry = SentryController::GetInstance(dsn);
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
    QCoreApplication::exit(0);
}

// The exit call only asks the loop to stop, so control still returns through notify. The true
// result tells Qt that the event was handled.
bool App::UnhandledException(const RuntimeException& error) {
    qCritical().noquote() << "Unhandled" << error.Type() << error.ErrorNumber() << error.Message();
    QCoreApplication::exit(ExitCodeFor(error.ErrorNumber()));
    return true;
}

void App::DocumentOpened(const FolderItemPtr&) {}

// A window already set is kept. Otherwise the last main window in Qt's list is taken, as the loop
// has no break, and a new one is made if there is none, so the pointer is set on return.
void App::getFrontmostWindow() {
    if (frontmostWindow)
        return;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<windowMain*>(widget))
            frontmostWindow = window;
    if (!frontmostWindow) {
        frontmostWindow = new windowMain();
        frontmostWindow->Show();
    }
}

// With newWindow the new window also becomes the target of later calls that don't ask for one.
void App::OpenFile(const BookmarkedFolderItemPtr& file, bool newWindow) {
    if (newWindow)
        frontmostWindow = new windowMain();
    else
        getFrontmostWindow();
    frontmostWindow->OpenDocument(file, true);
}

void App::checkForUpdates(bool) {}

void App::rebuildHome() {}

void App::MenuBarSelected() {}

// Call this once for each bar: a second call would connect again and run each command twice per
// click.
void App::_ApplicationAddMenuHandlers(MainMenuBar* bar) {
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
    // Names the bar has no item for are skipped silently, so a misspelt name leaves its command
    // dead. The handler is copied into the lambda because C++17 can't capture a structured binding
    // directly, and its bool result is dropped.
    for (const auto& [name, handler] : handlers)
        if (QAction* item = bar->Item(QString::fromLatin1(name)))
            connect(item, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });
    connect(bar, &MainMenuBar::AboutToShowMenu, this, &App::MenuBarSelected);
}

// The menu commands act on the frontmost main window and its current document.
bool App::_EditSettings_Action() {
    return true;
}
bool App::_ExportDiffPDF_Action() {
    return true;
}
bool App::_ExportSourcePDF_Action() {
    return true;
}
bool App::_ExportVisualHTML_Action() {
    return true;
}
bool App::_ExportVisualPDF_Action() {
    return true;
}
bool App::_FileNew_Action() {
    return true;
}
bool App::_FileOpen_Action() {
    return true;
}
bool App::_FileSave_Action() {
    return false;
}
bool App::_FileSaveAs_Action() {
    return false;
}
bool App::_GitAdd_Action() {
    return true;
}
bool App::_GitCommit_Action() {
    return true;
}
bool App::_GitFetch_Action() {
    return true;
}
bool App::_GitPush_Action() {
    return true;
}
bool App::_GitRefresh_Action() {
    return true;
}
bool App::_HelpAbout_Action() {
    return true;
}
bool App::_HelpCheckforUpdates_Action() {
    checkForUpdates(true);
    return true;
}
bool App::_PrintDiff_Action() {
    return true;
}
bool App::_PrintSource_Action() {
    return true;
}
bool App::_PrintVisual_Action() {
    return true;
}
bool App::_RecentClear_Action() {
    return true;
}

// The files are read on the first call and the reference stays valid until the program ends. Call
// it only once the application object exists.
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
