// A user at the keyboard of the probe's program, for end-to-end tests (read here only, never by
// the program). QUENDREL_PROBE_USER selects what the user does:
// - "edit": waits for the document named on the command line to be shown, switches to the source
//   and rendered views side by side with the difference pane, types a line at the end of the
//   source, waits until the rendered page and the difference pane show it, saves with Ctrl+S and
//   quits through File > Exit;
// - "recent": once the first document is shown and the next rendered page is ready, opens the File
//   menu, logs the File > Recent entries, chooses the first one and quits once it is rendered;
// - "hold": waits for the document named on the command line, types a line at the end of its source
//   and leaves it unsaved; from then on logs "User: state: " with the window's documents in explorer
//   order, the current one and whether the edit is still there, each time that changes, and logs
//   each question ("User: question: <text>"). A question is answered with the next line of the
//   file that QUENDREL_PROBE_ANSWERS names, once the test has written it (the button of that
//   caption); until then it stays open, as a user takes time to answer. With QUENDREL_PROBE_ACTION
//   "exit" (File > Exit) or "tray" (the tray menu's Quit), the user quits once the line is typed.
//   Each close request that reaches a main window (the window manager's, or the program's own)
//   is logged as "User: close request: <window title>", and on the user's next step (the program's
//   events since then handled) "User: looked after close request <n>".
// - "act": once the document is shown, types a line at the end of its source and then, after
//   QUENDREL_PROBE_DELAY_MS (0: at once, in the same moment), does QUENDREL_PROBE_ACTION:
//   "save" (Ctrl+S), "close" (a click on the row's close icon), "exit" (File > Exit), "tray" (the
//   tray menu's Quit), "disk" (another program appends a line to the file) or "raise" (an error
//   that nothing catches, error number 7; once the error report shows, its Cancel is pressed).
//   Messages are answered from QUENDREL_PROBE_REPLIES (captions separated by "|"). The program
//   quits once the action's end is seen ("disk": the typing is still in the editor after the reload
//   question; the document is then closed, which asks again; "raise": the program ends by itself,
//   or, once every reply has been given with no message left on screen and the window still there,
//   logs "User: kept: changed <yes|no>, rows <n>" and quits through File > Exit answering "No").
//   QUENDREL_PROBE_DELAY_MS may list several delays ("0|50"): one round each, logged from "User: round <delay>" on, the first on the command line's
//   document, each later one on the next file of QUENDREL_PROBE_FILES ("|"), opened as a later
//   start hands a file over once the round before has ended with its document saved or closed;
// - "big": as soon as the window shows the document, clicks into its source (the editor's page may
//   still be taking the text), types "EDIT" at the end and presses Ctrl+S with no pause, then
//   quits without saving once the save has been written or refused.
// - "early": once the document named on the command line is shown rendered (and, with
//   QUENDREL_PROBE_WAIT_POOL=1, once a source editor's page has been made ahead, as the program
//   makes one once a document shown is whole), switches to the
//   source and at once, before the editor holds the text, types "K1", Ctrl+End and "K2" and asks for
//   the heading "Second" (as a click on its explorer row does). The editor's renderer is stopped
//   from the moment it is known until QUENDREL_PROBE_HOLD_MS after the typing, as on a machine that
//   gives it no time. Once the source shows "K2" it saves with Ctrl+S, and once that is written
//   logs "User: caret row <row>" and quits.
// - "switch": once the document named on the command line is shown rendered and start-up has
//   settled (and, with QUENDREL_PROBE_WAIT_POOL=1, has a source editor's page made ahead, as the
//   program makes one once a document shown is whole; with QUENDREL_PROBE_WAIT_POOL=own, once
//   the program has made that page itself; with QUENDREL_PROBE_WAIT_POOL=rendered, as soon as the
//   document is rendered, start-up settled or not), waits QUENDREL_PROBE_DELAY_MS (as a user reads),
//   logs "User: page made ahead at the switch: yes" (or "no": none loaded or loading),
//   switches to the source, logs "User: editor ready at the switch: yes" (or "no", when the page
//   is still to load) and "User: source shown after <ms> ms" once the editor holds the text, then
//   quits (a timed run, for the figures).
// - "lag": with the source and the rendered page side by side, types one key and logs how long the
//   changed mark and the rendered page take to follow it, then types a key just after the editor's
//   text report and logs how long it takes to reach the editor, and how long the rendered page took
//   to follow that report; three rounds (QUENDREL_PROBE_ROUNDS), then quits without saving (a timed
//   run, for the figures; tools/typing_lag.sh runs it).
// - "burst": with the source and the rendered page side by side, types a burst of 101 characters at
//   ten a second at the start of the source and logs how long the rendered page takes to show the
//   whole burst, counted from the last key and from the editor's text report that carries it; three
//   rounds (QUENDREL_PROBE_ROUNDS), then quits without saving (a timed run; tools/typing_lag.sh runs
//   it with "burst").
// - "cycle": once the document named on the command line is shown, opens the files d01.md, d02.md,
//   ... of QUENDREL_PROBE_FOLDER one after another (QUENDREL_PROBE_COUNT of them), each as a later
//   start hands a file over; waits until its rendered page and editor are up, closes it with a click
//   on its row's close icon and waits until it is gone. Before the first and after every tenth it
//   logs "User: cycled <n>, pages <live pages>" and waits until the file <n> of QUENDREL_PROBE_GATE
//   exists (the measuring script writes it once it has read the processes' memory); it quits once
//   the file "quit" is there (tools/document_memory.sh runs it).
// - "views": logs "User: shown: <document>" each time a rendered view is shown ("home" for the home
//   page), and "User: settled" once start-up has settled; it does nothing else, but answers
//   messages as "act" does.
// - "headings": once start-up has settled with the last document named on the command line shown
//   rendered, logs for each document behind it "User: behind <name>: pending <true|false>" (its
//   text still waits for a page), expands the row of the first of them and, once heading rows stand
//   below it, logs "User: headings of <name>: <row texts joined by |>" and quits.
// - "quit": chooses File > Exit QUENDREL_PROBE_DELAY_MS after the moment QUENDREL_PROBE_MOMENT names
//   ("started": start-up is done, before the document is rendered; "settled": the first document
//   has rendered and start-up has settled), and logs "User: quitting" as it does. A message on
//   screen then (the quit waits for its answer) is answered with its default button once the
//   quit has been chosen, logged as "User: answered: <text>".
// - "export": once the document named on the command line is shown and its source editor holds
//   the text (the rendered page made, or, with the source as the first view, still to be made),
//   chooses QUENDREL_PROBE_EXPORT: "html" (File > Export > Visual HTML), "pdf" (File > Export >
//   Visual PDF) or "print" (File > Print > Visual, to a printer writing a PDF file), each answered
//   with the file QUENDREL_PROBE_TARGET, logs "User: exporting" and then, at once or, with
//   QUENDREL_PROBE_MOMENT "printing", once the rendered page is being laid out for the PDF (or
//   the file is written, when the print was over before that was seen), logs
//   "User: leaving" and does QUENDREL_PROBE_ACTION: "exit" (File > Exit), "window" (closes the main
//   window; once it has gone, logs "User: window gone" and quits) or "row" (a click on the document
//   row's close icon; once the row has gone, logs "User: row gone" and quits).
// - "wait": once the document named on the command line is shown with its source beside it and the
//   editor has its text, stops the editor's renderer, gives the document a new text (as the
//   assistant's rewrite does) and types "EDIT" at its end: the editor cannot take either now, as
//   when a large document is still going in on a busy machine. Then does QUENDREL_PROBE_ACTION:
//   "exit" (File > Exit), "tray" (the tray menu's Quit) or "close" (the row's close icon). Messages
//   are answered from QUENDREL_PROBE_REPLIES. Once the document shows that its save waits, logs
//   "User: waiting shown" and does QUENDREL_PROBE_THEN: "resume" (the renderer goes on), "kill"
//   (the renderer is ended) or "cancel" (the strip's Cancel). After "close" the program quits
//   once the row has gone; after "kill" and "cancel", once the wait is over, it logs
//   "User: kept: changed <yes|no>, rows <n>", lets the renderer go on, logs "User: edits in the
//   editor: <yes|no>" once the editor has its text, and quits (asking again). As the program
//   ends it logs "User: renderer held at quit: <yes|no>" and lets a renderer still stopped go on.
// Messages shown through the dialog service by the act, big, lag, burst, views, export and wait
// plans are logged as "User: asked: <text>".
// Each step is logged as "User: ..."; QUENDREL_PROBE_SHOTS names a folder for pictures of the window.
#include "services/BookmarkedFolderItem.h"
#include "application/App.h"
#include "application/AppTrayItem.h"
#include "controls/ColoredButton.h"
#include "crashreport/windowErrorReport.h"
#include "diff/DiffViewer.h"
#include "document/MarkdownFile.h"
#include "document/MarkdownPagePool.h"
#include "document/MarkdownViewer.h"
#include "mainwindow/ExplorerList.h"
#include "mainwindow/windowMain.h"
#include "menus/OpenRecentMenuItem.h"
#include "menus/QuitSequence.h"
#include "menus/SharedMenuBar.h"
#include "platform/ScriptedDialogService.h"
#include "platform/Json.h"
#include "platform/RuntimeException.h"
#include "suite/editor/SyntaxEditorPagePool.h"
#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/web/WebPageHost.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWindow>
#include <csignal>
#include <functional>

namespace {
const QString Typed = QStringLiteral("Added by hand");

// Answers messages as the plan says, and logs each one.
class LoggingDialogs : public ScriptedDialogService {
public:
    int ShowMessage(QWidget* parent, const Message& message) override {
        qInfo().noquote() << "User: asked:" << message.Text;
        return ScriptedDialogService::ShowMessage(parent, message);
    }
};

void installDialogs() {
    auto dialogs = std::make_unique<LoggingDialogs>();
    for (const QString& answer : qEnvironmentVariable("QUENDREL_PROBE_REPLIES").split(u'|', Qt::SkipEmptyParts))
        dialogs->AnswerMessage(answer);
    DialogService::SetInstance(std::move(dialogs));
}

class User : public QObject {
public:
    explicit User(QString plan) : QObject(QCoreApplication::instance()), mPlan(std::move(plan)) {
        connect(&mTick, &QTimer::timeout, this, &User::tick);
        mTick.start(250);
        if (mPlan == QStringLiteral("views")) {
            qApp->installEventFilter(this);
            installDialogs();
        }
        if (mPlan == QStringLiteral("hold"))
            qApp->installEventFilter(this);
        // Once the program's object is whole (it is being built now), before it opens anything.
        if (mPlan == QStringLiteral("quit"))
            QTimer::singleShot(0, this, &User::quitAtMoment);
    }

    // The "views" plan: each rendered view that is shown, by its document.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A close request reaches the main window's handle before the window itself.
        if (event->type() == QEvent::Close)
            if (auto* handle = qobject_cast<QWindow*>(watched);
                handle && handle->title().startsWith(QStringLiteral("Quendrel"))) {
                ++mCloseRequests;
                log(QStringLiteral("close request: ") + handle->title());
            }
        if (event->type() == QEvent::Show)
            if (auto* viewer = qobject_cast<MarkdownViewer*>(watched)) {
                QObject* owner = viewer->parent();
                while (owner && !qobject_cast<MarkdownFile*>(owner))
                    owner = owner->parent();
                const auto* doc = qobject_cast<MarkdownFile*>(owner);
                const QString name = !doc ? QStringLiteral("?")
                                     : !doc->IsEditable ? QStringLiteral("home")
                                     : doc->path ? doc->path->Name() : QStringLiteral("new");
                log(QStringLiteral("shown: ") + name);
            }
        return QObject::eventFilter(watched, event);
    }

private:
    windowMain* window() const {
        App* app = App::instance();
        return app ? app->frontmostWindow.data() : nullptr;
    }
    MarkdownFile* document() const { return window() ? window()->currentViewer() : nullptr; }
    void log(const QString& text) { qInfo().noquote() << "User:" << text; }
    void shot(const QString& name) {
        const QString folder = qEnvironmentVariable("QUENDREL_PROBE_SHOTS");
        if (!folder.isEmpty() && window())
            window()->grab().save(QDir(folder).filePath(name));
    }
    // Moves on once ready holds; then runs act.
    void step(const std::function<bool()>& ready, const std::function<void()>& act) {
        if (!ready())
            return;
        ++mStep;
        act();
    }
    void askPage() {
        // The rendered page's text, asked anew each time (textContent: blocks far off screen are not laid
        // out, so innerText would miss them).
        if (MarkdownFile* doc = document())
            doc->viewer->page()->runJavaScript(QStringLiteral("document.body.textContent"),
                                               [this](const QVariant& text) { mPageText = text.toString(); });
    }

    void tick() {
        // A step that waits for the page runs a nested event loop, where the next tick must not
        // start another step.
        if (mBusy)
            return;
        mBusy = true;
        const auto done = qScopeGuard([this] { mBusy = false; });
        if (mPlan == QStringLiteral("edit"))
            edit();
        else if (mPlan == QStringLiteral("export"))
            exportThenLeave();
        else if (mPlan == QStringLiteral("recent"))
            recent();
        else if (mPlan == QStringLiteral("hold"))
            hold();
        else if (mPlan == QStringLiteral("act"))
            act();
        else if (mPlan == QStringLiteral("big"))
            big();
        else if (mPlan == QStringLiteral("wait"))
            waitForText();
        else if (mPlan == QStringLiteral("early"))
            early();
        else if (mPlan == QStringLiteral("switch"))
            switchToSource();
        else if (mPlan == QStringLiteral("lag"))
            lag();
        else if (mPlan == QStringLiteral("burst"))
            burst();
        else if (mPlan == QStringLiteral("cycle"))
            cycle();
        else if (mPlan == QStringLiteral("views"))
            views();
        else if (mPlan == QStringLiteral("headings"))
            headings();
    }

    static bool gateOpen(const QString& name) {
        return QFileInfo::exists(QDir(qEnvironmentVariable("QUENDREL_PROBE_GATE")).filePath(name));
    }
    static int cycleCount() { return qEnvironmentVariableIntValue("QUENDREL_PROBE_COUNT"); }
    bool atCycleMark() const { return mCycled % 10 == 0 || mCycled == cycleCount(); }

    // The live pages, which renderers the first document's pages use and the script heap of each
    // (the whole renderer's, shared with every other page it runs).
    void logCycled() {
        MarkdownFile* doc = document();
        const auto heap = [](QWebEnginePage* page) {
            auto* host = qobject_cast<WebPageHost*>(page);
            const QString script = QStringLiteral("performance.memory ? performance.memory.usedJSHeapSize : 0");
            return host ? host->EvaluateText(script).value_or(QStringLiteral("?")) : QStringLiteral("?");
        };
        log(QStringLiteral("cycled %1, pages %2, rendered pid %3, editor pid %4, rendered heap %5, editor heap %6")
                .arg(mCycled)
                .arg(WebPageHost::LiveCount())
                .arg(doc ? doc->viewer->page()->renderProcessPid() : 0)
                .arg(doc && doc->editor->page() ? doc->editor->page()->renderProcessPid() : 0)
                .arg(doc ? heap(doc->viewer->page()) : QString())
                .arg(doc && doc->editor->page() ? heap(doc->editor->page()) : QString()));
    }

    void cycle() {
        switch (mStep) {
        case 0:
            // The first document is up: the first figure is taken with it alone.
            return step(
                [this] {
                    MarkdownFile* doc = document();
                    // The editor's page is made only when the source is shown, so it is not waited for.
                    return doc && doc->path && doc->viewer->isLoaded();
                },
                [this] { logCycled(); });
        case 1:
            // At a mark, waits for the gate; then opens the next file (or quits after the last).
            return step([this] { return !atCycleMark() || gateOpen(QString::number(mCycled)); },
                        [this] {
                            if (mCycled >= cycleCount()) {
                                mStep = 4;
                                return;
                            }
                            ++mCycled;
                            mCycleName = QStringLiteral("d%1.md").arg(mCycled, 2, 10, QChar(u'0'));
                            const QString path =
                                QDir(qEnvironmentVariable("QUENDREL_PROBE_FOLDER")).filePath(mCycleName);
                            App::instance()->OpenFile(
                                std::make_shared<BookmarkedFolderItem>(path, FolderItem::PathMode::Shell, true),
                                false);
                        });
        case 2:
            return step(
                [this] {
                    MarkdownFile* doc = document();
                    return doc && doc->path && doc->path->Name() == mCycleName && doc->viewer->isLoaded();
                },
                [this] {
                    mCycling = document();
                    closeRow(window()->explorer()->LastRowIndex());
                });
        case 3:
            return step([this] { return mCycling.isNull(); },
                        [this] {
                            if (atCycleMark())
                                logCycled();
                            mStep = 1;
                        });
        case 4:
            return step([] { return gateOpen(QStringLiteral("quit")); }, [this] { quit(); });
        default:
            return;
        }
    }

    // Calls done once the page's editor text holds text, or after a minute; gives the ms taken.
    static qint64 waitForEditor(MarkdownFile* doc, const QString& text, const QElapsedTimer& since) {
        bool seen = false;
        while (!seen && since.elapsed() < 60000) {
            QEventLoop loop;
            doc->editor->page()->runJavaScript(QStringLiteral("window.editor.getValue().indexOf(%1) >= 0")
                                                   .arg(WebPageHost::Quote(text)),
                                               [&](const QVariant& v) {
                                                   seen = v.toBool();
                                                   loop.quit();
                                               });
            loop.exec();
            if (!seen)
                QTest::qWait(5);
        }
        return since.elapsed();
    }

    static qint64 waitForPreview(MarkdownFile* doc, const QString& text, const QElapsedTimer& since,
                                 bool atStart = false) {
        // The first blocks are read one by one: a list of all the content's blocks would cost the
        // page's thread more, every look, than what is being timed.
        const QString look = atStart ? QStringLiteral("(function() {"
                                                      "  const texts = [];"
                                                      "  let block = document.getElementById('content').firstElementChild;"
                                                      "  for (; block && texts.length < 3; block = block.nextElementSibling)"
                                                      "    texts.push(block.textContent);"
                                                      "  return texts.join(' ');"
                                                      "})()")
                                     : QStringLiteral("document.body.textContent");
        bool seen = false;
        while (!seen && since.elapsed() < 120000) {
            QEventLoop loop;
            doc->viewer->page()->runJavaScript(
                QStringLiteral("%1.indexOf(%2) >= 0").arg(look, WebPageHost::Quote(text)),
                [&](const QVariant& v) {
                    seen = v.toBool();
                    loop.quit();
                });
            loop.exec();
            if (!seen)
                QTest::qWait(20);
        }
        return since.elapsed();
    }

    // The rounds of the timed plans (lag, burst): QUENDREL_PROBE_ROUNDS, 3 when not set.
    static int timedRounds() {
        const int rounds = qEnvironmentVariableIntValue("QUENDREL_PROBE_ROUNDS");
        return rounds > 0 ? rounds : 3;
    }

    // How long the rendered page took to show the last text it was given, as it measures it.
    static qint64 pageShowMs(MarkdownFile* doc) {
        const std::optional<QString> ms = qobject_cast<WebPageHost*>(doc->viewer->page())
                                              ->EvaluateText(QStringLiteral(
                                                  "String(Math.round((performance.getEntriesByName('corvel-show')"
                                                  ".pop() || { duration: -1 }).duration))"));
        return ms ? ms->toLongLong() : -1;
    }

    void lag() {
        MarkdownFile* doc = document();
        switch (mStep) {
        case 0:
            return step(
                [doc] { return sourceReady(doc); },
                [this, doc] {
                    installDialogs();
                    doc->initView(2);
                    window()->activateWindow();
                    doc->editor->SetFocus();
                });
        case 1:
            return step(
                [doc] {
                    return doc->editor->Host()->EvaluateText(QStringLiteral("String(editor.isFocused())"),
                                                             5000) == QStringLiteral("true");
                },
                [this, doc] {
                    QWidget* target = doc->editor->focusProxy() ? doc->editor->focusProxy() : doc->editor;
                    QTest::keyClick(target, Qt::Key_Home, Qt::ControlModifier);
                    // Every round starts from a page at rest: the first is not timed while the page
                    // still scrolls to the top and reports the cursor.
                    QTest::qWait(1500);
                    for (int round = 0; round < timedRounds(); ++round) {
                        const QString word = QStringLiteral("Quokka%1x").arg(round);
                        // The mark: from the keystroke to the document's first changed state.
                        QElapsedTimer clock;
                        qint64 markMs = -1;
                        const auto watch = connect(doc, &MarkdownFile::Changed, this, [&] {
                            if (markMs < 0 && doc->IsChanged())
                                markMs = clock.elapsed();
                        });
                        // The editor's report that carries the whole word, from the last key.
                        QElapsedTimer sinceLastKey;
                        qint64 reportMs = -1;
                        const auto report = connect(doc->editor, &TarveshSyntaxEditor::Change, this, [&] {
                            if (reportMs < 0 && doc->editor->ReportedText().contains(word))
                                reportMs = sinceLastKey.elapsed();
                        });
                        clock.start();
                        QTest::keyClicks(target, word);
                        sinceLastKey.start();
                        while (markMs < 0 && clock.elapsed() < 60000)
                            QTest::qWait(1);
                        disconnect(watch);
                        // The word is typed at the start of the first block.
                        const qint64 previewMs = waitForPreview(doc, word, sinceLastKey, true);
                        disconnect(report);
                        const qint64 showMs = pageShowMs(doc);
                        // A key typed just after the editor's text report (1 s after the last key).
                        QTest::qWait(1100);
                        QElapsedTimer keyClock;
                        keyClock.start();
                        QTest::keyClicks(target, QStringLiteral("W"));
                        const qint64 keyMs = waitForEditor(doc, word + QStringLiteral("W"), keyClock);
                        log(QStringLiteral("lag round %1: mark %2 ms, preview %3 ms after the last key, "
                                           "key after the report %4 ms, report %5 ms after the last key, "
                                           "preview %6 ms after the report, page show %7 ms")
                                .arg(round)
                                .arg(markMs)
                                .arg(previewMs)
                                .arg(keyMs)
                                .arg(reportMs)
                                .arg(reportMs < 0 ? -1 : previewMs - reportMs)
                                .arg(showMs));
                        // The document back to its file, and the next round from a clean state.
                        doc->Reload();
                        QTest::qWait(1500);
                    }
                    QTimer::singleShot(0, this, [this] {
                        mStep = 9;
                        quit();
                    });
                });
        default:
            return;
        }
    }

    void burst() {
        MarkdownFile* doc = document();
        switch (mStep) {
        case 0:
            return step(
                [doc] { return sourceReady(doc); },
                [this, doc] {
                    installDialogs();
                    doc->initView(2);
                    window()->activateWindow();
                    doc->editor->SetFocus();
                });
        case 1:
            return step(
                [doc] {
                    return doc->editor->Host()->EvaluateText(QStringLiteral("String(editor.isFocused())"),
                                                             5000) == QStringLiteral("true");
                },
                [this, doc] {
                    QWidget* target = doc->editor->focusProxy() ? doc->editor->focusProxy() : doc->editor;
                    for (int round = 0; round < timedRounds(); ++round) {
                        QTest::keyClick(target, Qt::Key_Home, Qt::ControlModifier);
                        // Letters, digits and single spaces: the rendered page shows them as typed.
                        const QString text =
                            QStringLiteral("wombat%1 burst ").arg(round).repeated(10).left(100) + QStringLiteral("Z");
                        QElapsedTimer clock;
                        clock.start();
                        qint64 lastKeyMs = -1;
                        qint64 reportMs = -1;
                        const auto watch = connect(doc->editor, &TarveshSyntaxEditor::Change, this, [&] {
                            if (reportMs < 0 && doc->editor->ReportedText().contains(text))
                                reportMs = clock.elapsed();
                        });
                        for (const QChar key : text) {
                            QTest::keyClicks(target, QString(key));
                            if (key != text.back())
                                QTest::qWait(100);
                        }
                        lastKeyMs = clock.elapsed();
                        QElapsedTimer sinceLastKey;
                        sinceLastKey.start();
                        // The burst is the start of the first block: the page's first blocks are
                        // read, not the whole text, so that the look costs the page next to nothing.
                        const qint64 previewMs = waitForPreview(doc, text, sinceLastKey, true);
                        disconnect(watch);
                        const qint64 showMs = pageShowMs(doc);
                        const qint64 reportAfterKey = reportMs < 0 ? -1 : reportMs - lastKeyMs;
                        log(QStringLiteral("burst round %1: %2 keys in %3 ms; preview %4 ms after the last key, "
                                           "report %5 ms after the last key, preview %6 ms after the report, "
                                           "page show %7 ms")
                                .arg(round)
                                .arg(text.size())
                                .arg(lastKeyMs)
                                .arg(previewMs)
                                .arg(reportAfterKey)
                                .arg(reportAfterKey < 0 ? -1 : previewMs - reportAfterKey)
                                .arg(showMs));
                        doc->Reload();
                        QTest::qWait(3000);
                    }
                    QTimer::singleShot(0, this, [this] {
                        mStep = 9;
                        quit();
                    });
                });
        default:
            return;
        }
    }

    // The document named on the command line is shown rendered and its source takes keys. The
    // editor's page is made when the source is first wanted (the program defers it while only the
    // rendered page shows): the user asks for it here, as switching to the source would.
    static bool sourceReady(MarkdownFile* doc) {
        if (!doc || !doc->path || doc->path->Name() == QStringLiteral("home.md") || !doc->viewer->isLoaded())
            return false;
        if (doc->editor->IsPageWaiting())
            doc->editor->StartPage();
        return doc->editor->isReady();
    }

    bool fileHas(const QByteArray& text) const {
        QFile file(mPath);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
    }

    // Reads only the end of the file: the big plan's file is 50 MB, polled four times a second.
    bool fileEndsWith(const QByteArray& text) const {
        QFile file(mPath);
        return file.open(QIODevice::ReadOnly) && file.size() >= text.size() &&
               file.seek(file.size() - text.size()) && file.read(text.size()) == text;
    }

    void quit() { App::instance()->MenuBar()->Item(QStringLiteral("FileQuit"))->trigger(); }

    // Types at the end of the source with the keyboard, as a user would.
    void typeAtEnd(MarkdownFile* doc, const QString& text) {
        QWidget* target = doc->editor->focusProxy() ? doc->editor->focusProxy() : doc->editor;
        QTest::keyClick(target, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClicks(target, text);
    }

    // The act plan's rounds: one delay each; the file of every round but the first.
    static QStringList actDelays() {
        const QStringList delays =
            qEnvironmentVariable("QUENDREL_PROBE_DELAY_MS").split(u'|', Qt::SkipEmptyParts);
        return delays.isEmpty() ? QStringList{QStringLiteral("0")} : delays;
    }
    static QStringList actFiles() {
        return qEnvironmentVariable("QUENDREL_PROBE_FILES").split(u'|', Qt::SkipEmptyParts);
    }

    // The round is over: the next one opens its file, or the program quits after the last.
    void nextRound() {
        ++mRound;
        const QStringList files = actFiles();
        if (mRound >= actDelays().size() || mRound - 1 >= files.size())
            return quit();
        mStep = 0;
        mRoundPath = files.at(mRound - 1);
        App::instance()->OpenFile(
            std::make_shared<BookmarkedFolderItem>(mRoundPath, FolderItem::PathMode::Shell, true), false);
    }

    void act() {
        MarkdownFile* doc = document();
        switch (mStep) {
        case 0:
            return step(
                [this, doc] {
                    return sourceReady(doc) && (mRoundPath.isEmpty() || doc->path->NativePath() == mRoundPath);
                },
                [this, doc] {
                    mPath = doc->path->NativePath();
                    if (mRound == 0)
                        installDialogs();
                    // What this round is asked is looked for among this round's questions only.
                    if (auto* dialogs = dynamic_cast<ScriptedDialogService*>(&DialogService::Instance()))
                        dialogs->ClearHistory();
                    log(QStringLiteral("round ") + actDelays().at(mRound));
                    doc->initView(1);
                    window()->activateWindow();
                    doc->editor->SetFocus();
                });
        case 1:
            return step(
                [doc] {
                    return doc->editor->Host()->EvaluateText(QStringLiteral("String(editor.isFocused())"),
                                                             5000) == QStringLiteral("true");
                },
                [this, doc] {
                    typeAtEnd(doc, Typed + QStringLiteral("."));
                    log(QStringLiteral("typed"));
                    const int delay = actDelays().at(mRound).toInt();
                    // No pause at all: the action follows the keys in the same moment.
                    if (delay <= 0)
                        return doAction();
                    QTimer::singleShot(delay, this, &User::doAction);
                });
        case 2:
            // The action is under way (or done); its end is seen here.
            if (mAction == QStringLiteral("save"))
                return step([this] { return fileHas(Typed.toUtf8()); },
                            [this] {
                                log(QStringLiteral("saved"));
                                nextRound();
                            });
            if (mAction == QStringLiteral("close"))
                return step([this] { return window()->explorer()->LastRowIndex() == 0; },
                            [this] {
                                log(QStringLiteral("closed"));
                                nextRound();
                            });
            if (mAction == QStringLiteral("raise"))
                return step(
                    [] { return errorReport() != nullptr; },
                    [] {
                        qInfo().noquote() << "User: error report shown";
                        errorReport()->buttonCancel()->Press();
                    });
            if (mAction == QStringLiteral("disk"))
                return step(
                    [doc] {
                        return wasAsked(QStringLiteral("File with edits has changed on disk")) && doc &&
                               doc->SourceCode().contains(Typed);
                    },
                    [this, doc] {
                        log(QStringLiteral("typing kept, changed %1").arg(doc->IsChanged()));
                        if (mRound + 1 >= actDelays().size())
                            return quit();
                        // The kept typing is still an edit: closing the document asks about it.
                        // The round ends as a closing one does.
                        mAction = QStringLiteral("close");
                        mStep = 2;
                        closeRow(1);
                    });
            return;
        case 3:
            // After the error: the program ends by itself, unless the user kept a document.
            if (mAction == QStringLiteral("raise"))
                return step(
                    [this, doc] {
                        // Kept only once the quit is over: while a "Yes" saves, the editor's read
                        // turns the event loop with the window still shown and nothing deferred.
                        return !errorReport() && DialogService::MessagesOnScreen() == 0 &&
                               messageCount() >= replyCount() && !QuitSequence::Running() && window() &&
                               window()->isVisible() && !window()->IsClosingDeferred() && doc;
                    },
                    [this, doc] {
                        log(QStringLiteral("kept: changed %1, rows %2")
                                .arg(doc->IsChanged() ? QStringLiteral("yes") : QStringLiteral("no"))
                                .arg(window()->explorer()->RowCount()));
                        if (auto* dialogs = dynamic_cast<ScriptedDialogService*>(&DialogService::Instance()))
                            dialogs->AnswerMessage(QStringLiteral("No"));
                        quit();
                    });
            return;
        default:
            return;
        }
    }

    static windowErrorReport* errorReport() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* report = qobject_cast<windowErrorReport*>(widget); report && report->isVisible())
                return report;
        return nullptr;
    }
    static int replyCount() {
        return int(qEnvironmentVariable("QUENDREL_PROBE_REPLIES").split(u'|', Qt::SkipEmptyParts).size());
    }

    // A click on the close icon of the explorer's row.
    void closeRow(int index) {
        ExplorerList* list = window()->explorer();
        const QRect row = list->visualItemRect(list->ItemAtRow(index));
        // The close icon stands at the right end of the row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.right() - 14, row.center().y()));
    }

    void doAction() {
        mAction = qEnvironmentVariable("QUENDREL_PROBE_ACTION");
        log(QStringLiteral("acting: ") + mAction);
        // The step that waits for the action's end.
        mStep = 2;
        if (mAction == QStringLiteral("save")) {
            QTest::keyClick(window(), Qt::Key_S, Qt::ControlModifier);
        } else if (mAction == QStringLiteral("close")) {
            closeRow(1);
        } else if (mAction == QStringLiteral("exit")) {
            quit();
        } else if (mAction == QStringLiteral("tray")) {
            trayQuit();
        } else if (mAction == QStringLiteral("raise")) {
            // From the event loop, as an error of any handler reaches it.
            QTimer::singleShot(0, qApp, [] { throw RuntimeException(QStringLiteral("Probe failure"), 7); });
        } else if (mAction == QStringLiteral("disk")) {
            QFile file(mPath);
            if (file.open(QIODevice::Append))
                file.write("Appended by another program.\n");
        }
    }

    // As soon as the window shows the document (its editor may still be loading), types and saves.
    void big() {
        MarkdownFile* doc = document();
        switch (mStep) {
        case 0:
            return step(
                [this, doc] {
                    return window() && window()->isVisible() && doc && doc->path &&
                           doc->path->Name() != QStringLiteral("home.md");
                },
                [this, doc] {
                    mPath = doc->path->NativePath();
                    installDialogs();
                    doc->initView(1);
                    window()->activateWindow();
                    doc->editor->SetFocus();
                });
        case 1:
            // The click into the source has taken effect as a user sees it: the keyboard is in the
            // editor and File > Save follows it. Then the keys and Ctrl+S in the same moment.
            return step(
                [doc] {
                    const QWidget* focus = QApplication::focusWidget();
                    const QAction* save = App::instance()->MenuBar()->Item(QStringLiteral("FileSave"));
                    return focus && (focus == doc->editor || doc->editor->isAncestorOf(focus)) && save &&
                           save->isEnabled();
                },
                [this, doc] {
                    // A test may end the program at any moment from here on.
                    log(QStringLiteral("typing"));
                    QWidget* target = doc->editor->focusProxy() ? doc->editor->focusProxy() : doc->editor;
                    QTest::keyClick(target, Qt::Key_End, Qt::ControlModifier);
                    QTest::keyClicks(target, QStringLiteral("EDIT"));
                    mMessages = messageCount();
                    QTest::keyClick(window(), Qt::Key_S, Qt::ControlModifier);
                    log(QStringLiteral("typed and saved (editor ready: %1)").arg(doc->editor->isReady()));
                });
        case 2:
            // Written, or refused with a message (the editor was still loading): either ends it.
            return step([this] { return fileEndsWith("EDIT") || messageCount() > mMessages; },
                        [this] {
                            log(QStringLiteral("save done: %1")
                                    .arg(messageCount() > mMessages ? QStringLiteral("refused")
                                                                    : QStringLiteral("written")));
                            quit();
                        });
        default:
            return;
        }
    }

    // The strip a document shows while its save waits for the editor's text, when it shows.
    static QWidget* saveWaitStrip(MarkdownFile* doc) {
        QWidget* strip = doc ? doc->findChild<QWidget*>(QStringLiteral("containerSaveWait")) : nullptr;
        return strip && strip->isVisible() ? strip : nullptr;
    }

    void waitForText() {
        MarkdownFile* doc = mHeld;
        switch (mStep) {
        case 0:
            return step(
                [this] { return sourceReady(document()); },
                [this] {
                    mHeld = document();
                    mPath = mHeld->path->NativePath();
                    installDialogs();
                    mHeld->initView(2);
                    window()->activateWindow();
                    mHeld->editor->SetFocus();
                    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
                        log(QStringLiteral("renderer held at quit: %1")
                                .arg(mStoppedPid ? QStringLiteral("yes") : QStringLiteral("no")));
                        if (mStoppedPid)
                            ::kill(pid_t(mStoppedPid), SIGCONT);
                    });
                });
        case 1:
            return step(
                [doc] {
                    return doc && !doc->editor->WaitingForText() &&
                           doc->editor->Host()->EvaluateText(QStringLiteral("String(editor.isFocused())"), 5000) ==
                               QStringLiteral("true");
                },
                [this, doc] {
                    mStoppedPid = doc->editor->Host()->renderProcessPid();
                    ::kill(pid_t(mStoppedPid), SIGSTOP);
                    doc->setSourceCode(QStringLiteral("# Rewritten\n\nBy the assistant.\n"));
                    QWidget* target = doc->editor->focusProxy() ? doc->editor->focusProxy() : doc->editor;
                    QTest::keyClick(target, Qt::Key_End, Qt::ControlModifier);
                    QTest::keyClicks(target, QStringLiteral("EDIT"));
                    log(QStringLiteral("typed (text in: %1)")
                            .arg(doc->editor->WaitingForText() ? QStringLiteral("no") : QStringLiteral("yes")));
                    mAction = qEnvironmentVariable("QUENDREL_PROBE_ACTION");
                    log(QStringLiteral("acting: ") + mAction);
                    // Out of this step, as a user's click comes from the main loop.
                    QTimer::singleShot(0, this, [this] {
                        if (mAction == QStringLiteral("close"))
                            closeRow(1);
                        else if (mAction == QStringLiteral("tray"))
                            trayQuit();
                        else
                            quit();
                    });
                });
        case 2:
            if (rowGone(doc))
                return;
            return step([doc] { return saveWaitStrip(doc) != nullptr; },
                        [this, doc] {
                            log(QStringLiteral("waiting shown: ") +
                                saveWaitStrip(doc)->findChild<QLabel*>()->text());
                            shot(QStringLiteral("waiting.png"));
                            const QString then = qEnvironmentVariable("QUENDREL_PROBE_THEN");
                            if (then == QStringLiteral("cancel")) {
                                saveWaitStrip(doc)->findChild<QAbstractButton*>()->click();
                            } else {
                                ::kill(pid_t(mStoppedPid), then == QStringLiteral("kill") ? SIGKILL : SIGCONT);
                                mStoppedPid = 0;
                            }
                            log(QStringLiteral("then: ") + then);
                        });
        case 3:
            // Written: the quit goes on by itself, and the row closes.
            if (rowGone(doc) || qEnvironmentVariable("QUENDREL_PROBE_THEN") == QStringLiteral("resume"))
                return;
            return step([doc] { return doc && !saveWaitStrip(doc); },
                        [this, doc] {
                            log(QStringLiteral("kept: changed %1, rows %2")
                                    .arg(doc->IsChanged() ? QStringLiteral("yes") : QStringLiteral("no"))
                                    .arg(window()->explorer()->LastRowIndex()));
                            if (mStoppedPid)
                                ::kill(pid_t(mStoppedPid), SIGCONT);
                            mStoppedPid = 0;
                        });
        case 4:
            return step([doc] { return doc && !doc->editor->WaitingForText() && doc->editor->isReady(); },
                        [this, doc] {
                            log(QStringLiteral("edits in the editor: %1")
                                    .arg(doc->SourceCode().endsWith(QStringLiteral("By the assistant.\nEDIT"))
                                             ? QStringLiteral("yes")
                                             : QStringLiteral("no: ") + doc->SourceCode()));
                            quit();
                        });
        default:
            return;
        }
    }

    // The "wait" plan's row has gone: the program quits (asking nothing more).
    bool rowGone(const MarkdownFile* doc) {
        if (mAction != QStringLiteral("close") || doc || window()->explorer()->LastRowIndex() != 0)
            return false;
        log(QStringLiteral("row gone"));
        mStep = 9;
        quit();
        return true;
    }

    void trayQuit() {
        // The tray menu opens where the pointer is; its Quit is chosen once it shows.
        auto* chooser = new QTimer(this);
        connect(chooser, &QTimer::timeout, this, [chooser] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                for (QAction* item : menu->actions())
                    if (item->text() == QStringLiteral("Quit")) {
                        chooser->stop();
                        menu->setActiveAction(item);
                        QTest::keyClick(menu, Qt::Key_Return);
                        return;
                    }
        });
        chooser->start(50);
        // The notification area may be missing here: the icon's press is the same without it.
        AppTrayItem tray;
        tray.Pressed(AppTrayItem::RightPress);
    }

    // Stops the editor's renderer once it is known, until the hold after the typing is over.
    void holdRenderer(MarkdownFile* doc) {
        if (mStoppedPid || mResumed || !doc->editor->Host())
            return;
        const qint64 pid = doc->editor->Host()->renderProcessPid();
        if (pid <= 0)
            return;
        mStoppedPid = pid;
        ::kill(pid_t(pid), SIGSTOP);
        log(QStringLiteral("renderer stopped"));
    }

    void switchToSource() {
        MarkdownFile* doc = document();
        switch (mStep) {
        case 0:
            return step(
                [this, doc] {
                    const QString pool = qEnvironmentVariable("QUENDREL_PROBE_WAIT_POOL");
                    return window() && window()->isVisible() && doc && doc->path &&
                           doc->path->Name() != QStringLiteral("home.md") && doc->viewer->isLoaded() &&
                           (pool == QStringLiteral("rendered") || App::instance()->IsStartUpSettled()) &&
                           (pool != QStringLiteral("own") || SyntaxEditorPagePool::IsReady());
                },
                [this] {
                    // The page the program makes ahead once the document is whole, asked for here
                    // too.
                    if (qEnvironmentVariable("QUENDREL_PROBE_WAIT_POOL") == QStringLiteral("1"))
                        SyntaxEditorPagePool::Prepare(MarkdownFile::EditorName());
                    QTimer::singleShot(qEnvironmentVariableIntValue("QUENDREL_PROBE_DELAY_MS"), this,
                                       [this] { mResumed = true; });
                });
        case 1:
            return step([this] { return mResumed; },
                        [this, doc] {
                            QPointer<MarkdownFile> shown(doc);
                            log(QStringLiteral("page made ahead at the switch: %1")
                                    .arg(SyntaxEditorPagePool::HasPage() ? QStringLiteral("yes") : QStringLiteral("no")));
                            auto* clock = new QElapsedTimer;
                            clock->start();
                            doc->initView(1);
                            doc->editor->SetFocus();
                            log(QStringLiteral("editor ready at the switch: %1")
                                    .arg(doc->editor->isReady() ? QStringLiteral("yes") : QStringLiteral("no")));
                            // Looked at every few milliseconds: the tick is too coarse for the figure.
                            auto* poll = new QTimer(this);
                            connect(poll, &QTimer::timeout, this, [this, shown, clock, poll] {
                                if (!shown || !shown->editor->isReady() || !shown->editor->TextTaken())
                                    return;
                                poll->stop();
                                log(QStringLiteral("source shown after %1 ms").arg(clock->elapsed()));
                                delete clock;
                                quit();
                            });
                            poll->start(2);
                        });
        default:
            return;
        }
    }

    void early() {
        MarkdownFile* doc = document();
        if (mStep == 0 && !mPoolAsked && qEnvironmentVariable("QUENDREL_PROBE_WAIT_POOL") == QStringLiteral("1") &&
            doc && doc->viewer->isLoaded()) {
            mPoolAsked = true;
            SyntaxEditorPagePool::Prepare(MarkdownFile::EditorName());
        }
        switch (mStep) {
        case 0:
            return step(
                [this, doc] {
                    return window() && window()->isVisible() && doc && doc->path &&
                           doc->path->Name() != QStringLiteral("home.md") && doc->viewer->isLoaded() &&
                           (qEnvironmentVariable("QUENDREL_PROBE_WAIT_POOL") != QStringLiteral("1") ||
                            SyntaxEditorPagePool::IsReady());
                },
                [this, doc] {
                    mPath = doc->path->NativePath();
                    installDialogs();
                    window()->activateWindow();
                    doc->initView(1);
                    doc->editor->SetFocus();
                    holdRenderer(doc);
                    log(QStringLiteral("source shown (text in: %1)")
                            .arg(doc->editor->WaitingForText() ? QStringLiteral("no") : QStringLiteral("yes")));
                    QWidget* target = doc->editor->focusProxy() ? doc->editor->focusProxy() : doc->editor;
                    QTest::keyClicks(target, QStringLiteral("K1"));
                    QTest::keyClick(target, Qt::Key_End, Qt::ControlModifier);
                    QTest::keyClicks(target, QStringLiteral("K2"));
                    Json::Value heading = Json::Value::object();
                    heading["level"] = 2;
                    heading["id"] = "second";
                    heading["text"] = "Second";
                    doc->ScrollTo(heading);
                    log(QStringLiteral("typed (text in: %1)")
                            .arg(doc->editor->WaitingForText() ? QStringLiteral("no") : QStringLiteral("yes")));
                    QTimer::singleShot(qEnvironmentVariableIntValue("QUENDREL_PROBE_HOLD_MS"), this, [this] {
                        mResumed = true;
                        if (mStoppedPid)
                            ::kill(pid_t(mStoppedPid), SIGCONT);
                        log(QStringLiteral("renderer goes on"));
                    });
                });
        case 1:
            holdRenderer(doc);
            return step([this, doc] { return mResumed && !doc->editor->WaitingForText() &&
                                             doc->editor->Text().endsWith(QStringLiteral("K2")); },
                        [this] {
                            log(QStringLiteral("saving"));
                            QTest::keyClick(window(), Qt::Key_S, Qt::ControlModifier);
                        });
        case 2:
            return step([this] { return fileHas("K2"); },
                        [this, doc] {
                            log(QStringLiteral("caret row ") +
                                doc->editor->Host()
                                    ->EvaluateText(QStringLiteral("String(editor.getCursorPosition().row)"))
                                    .value_or(QStringLiteral("?")));
                            quit();
                        });
        default:
            return;
        }
    }

    static bool wasAsked(const QString& text) {
        auto* dialogs = dynamic_cast<ScriptedDialogService*>(&DialogService::Instance());
        if (dialogs)
            for (const ScriptedDialogService::Shown& shown : dialogs->History())
                if (shown.Content.Text == text)
                    return true;
        return false;
    }

    static int messageCount() {
        auto* dialogs = dynamic_cast<ScriptedDialogService*>(&DialogService::Instance());
        return dialogs ? int(dialogs->History().size()) : 0;
    }


    void hold() {
        if (mLookedAfter != mCloseRequests) {
            mLookedAfter = mCloseRequests;
            log(QStringLiteral("looked after close request %1").arg(mLookedAfter));
        }
        // Questions come up inside whatever the program is doing, also inside a step of this user.
        answerQuestion();
        MarkdownFile* doc = document();
        switch (mStep) {
        case 0:
            return step(
                [doc] { return sourceReady(doc); },
                [this, doc] {
                    mHeld = doc;
                    log(QStringLiteral("document shown: ") + doc->path->NativePath());
                    // A user types where the source shows.
                    doc->initView(1);
                    window()->activateWindow();
                    doc->editor->SetFocus();
                });
        case 1:
            return step(
                [this] {
                    return mHeld &&
                           mHeld->editor->Host()->EvaluateText(QStringLiteral("String(editor.isFocused())"),
                                                               5000) == QStringLiteral("true");
                },
                [this] {
                    QWidget* target =
                        mHeld->editor->focusProxy() ? mHeld->editor->focusProxy() : mHeld->editor;
                    QTest::keyClick(target, Qt::Key_End, Qt::ControlModifier);
                    QTest::keyClick(target, Qt::Key_Return);
                    QTest::keyClicks(target, Typed + QStringLiteral("."));
                });
        case 2:
            return step([this] { return editKept(); },
                        [this] {
                            log(QStringLiteral("edited"));
                            // From the event loop: the quit's questions are answered from this
                            // user's next steps.
                            const QString action = qEnvironmentVariable("QUENDREL_PROBE_ACTION");
                            if (action == QStringLiteral("exit"))
                                QTimer::singleShot(0, this, [this] { quit(); });
                            else if (action == QStringLiteral("tray"))
                                QTimer::singleShot(0, this, [this] { trayQuit(); });
                        });
        default:
            return logState();
        }
    }

    // The typed line is in the held document, which is still open and unsaved.
    bool editKept() const {
        return mHeld && mHeld->IsChanged() && mHeld->diff->CompareText().contains(Typed);
    }

    void logState() {
        windowMain* w = window();
        if (!w)
            return;
        QStringList paths;
        for (MarkdownFile* doc : w->Documents())
            if (doc->IsEditable)
                paths << (doc->path ? doc->path->NativePath() : QStringLiteral("(untitled)"));
        const MarkdownFile* current = document();
        const QString state =
            QStringLiteral("documents: %1; current: %2; edit kept: %3")
                .arg(paths.join(u'|'), current && current->path ? current->path->NativePath() : QString(),
                     editKept() ? QStringLiteral("yes") : QStringLiteral("no"));
        if (state == mLastState)
            return;
        mLastState = state;
        log(QStringLiteral("state: ") + state);
    }

    void answerQuestion() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (box != mAsked) {
            mAsked = box;
            log(QStringLiteral("question: ") + box->text());
        }
        QFile file(qEnvironmentVariable("QUENDREL_PROBE_ANSWERS"));
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QStringList answers = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        if (answers.size() <= mAnswered)
            return;
        const QString answer = answers[mAnswered++];
        for (QAbstractButton* button : box->buttons())
            if (button->text() == answer) {
                log(QStringLiteral("answered: ") + answer);
                button->click();
                return;
            }
        log(QStringLiteral("no button ") + answer);
    }

    void edit() {
        MarkdownFile* doc = document();
        switch (mStep) {
        case 0:
            return step(
                [doc] { return sourceReady(doc); },
                [this, doc] {
                    log(QStringLiteral("document shown: ") + doc->path->NativePath());
                    shot(QStringLiteral("1-rendered.png"));
                    doc->initView(2);
                    doc->setIsDiffVisible(true);
                });
        case 1:
            // A user clicks into the source before typing: the window is active and the page's
            // editor holds the keyboard focus.
            return step([] { return true; },
                        [this, doc] {
                            window()->activateWindow();
                            doc->editor->SetFocus();
                        });
        case 2:
            return step(
                [doc] {
                    return doc->editor->Host()->EvaluateText(QStringLiteral("String(editor.isFocused())"),
                                                             5000) == QStringLiteral("true");
                },
                [this, doc] {
                    QWidget* target = doc->editor->focusProxy() ? doc->editor->focusProxy() : doc->editor;
                    QTest::keyClick(target, Qt::Key_End, Qt::ControlModifier);
                    QTest::keyClick(target, Qt::Key_Return);
                    QTest::keyClicks(target, Typed + QStringLiteral("."));
                    log(QStringLiteral("typed"));
                });
        case 3:
            askPage();
            if (++mWaited % 20 == 0)
                log(QStringLiteral("waiting: changed %1, difference %2, page %3")
                        .arg(doc->IsChanged())
                        .arg(doc->diff->CompareText().contains(Typed))
                        .arg(mPageText.contains(Typed)));
            return step(
                [this, doc] {
                    return doc->IsChanged() && doc->diff->CompareText().contains(Typed) &&
                           mPageText.contains(Typed);
                },
                [this] {
                    log(QStringLiteral("rendered page and difference follow"));
                    shot(QStringLiteral("2-edited.png"));
                    QTest::keyClick(window(), Qt::Key_S, Qt::ControlModifier);
                });
        case 4:
            return step(
                [doc] {
                    QFile file(doc->path->NativePath());
                    return !doc->IsChanged() && file.open(QIODevice::ReadOnly) &&
                           file.readAll().contains(Typed.toUtf8());
                },
                [this] {
                    log(QStringLiteral("saved"));
                    shot(QStringLiteral("3-saved.png"));
                    App::instance()->MenuBar()->Item(QStringLiteral("FileQuit"))->trigger();
                });
        default:
            return;
        }
    }

    // The user's click comes from the main loop, as a real one does, the given time after the moment.
    void quitAtMoment() {
        mTick.stop();
        App* app = App::instance();
        const QString moment = qEnvironmentVariable("QUENDREL_PROBE_MOMENT");
        const int delay = qEnvironmentVariableIntValue("QUENDREL_PROBE_DELAY_MS");
        const auto signal = moment == QStringLiteral("started") ? &App::StartedUp : &App::StartUpSettled;
        connect(app, signal, this, [this, delay] {
            const auto act = [this] {
                log(QStringLiteral("quitting"));
                quit();
                // The user reads a message that stands in the quit's way, and answers it.
                auto* answer = new QTimer(this);
                connect(answer, &QTimer::timeout, this, [this] {
                    for (QWidget* widget : QApplication::topLevelWidgets())
                        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                            log(QStringLiteral("answered: ") + box->text());
                            QMetaObject::invokeMethod(
                                box, [box] { QTest::keyClick(box, Qt::Key_Return); }, Qt::QueuedConnection);
                            return;
                        }
                });
                answer->start(50);
            };
            if (delay < 0)
                act();
            else
                QTimer::singleShot(delay, this, act);
        }, Qt::SingleShotConnection);
    }

    // Exports the document and at once quits, closes the window or closes the document, while the
    // export still waits for the rendered page.
    void exportThenLeave() {
        MarkdownFile* doc = document();
        switch (mStep) {
        case 0:
            return step(
                [doc] {
                    if (!doc || !doc->path || doc->path->Name() == QStringLiteral("home.md"))
                        return false;
                    if (doc->editor->IsPageWaiting())
                        doc->editor->StartPage();
                    return doc->editor->isReady() && (doc->viewer->isLoaded() || doc->viewer->isLoadPending());
                },
                [this] {
                    installDialogs();
                    auto* dialogs = dynamic_cast<ScriptedDialogService*>(&DialogService::Instance());
                    const QString target = qEnvironmentVariable("QUENDREL_PROBE_TARGET");
                    const QString form = qEnvironmentVariable("QUENDREL_PROBE_EXPORT");
                    if (form == QStringLiteral("print"))
                        dialogs->AnswerPrint(target);
                    else
                        dialogs->AnswerPath(target);
                    const QString item = form == QStringLiteral("html")  ? QStringLiteral("ExportVisualHTML")
                                         : form == QStringLiteral("pdf") ? QStringLiteral("ExportVisualPDF")
                                                                         : QStringLiteral("PrintVisual");
                    mAction = qEnvironmentVariable("QUENDREL_PROBE_ACTION");
                    mLeaving = window();
                    App::instance()->MenuBar()->Item(item)->trigger();
                    log(QStringLiteral("exporting"));
                    if (qEnvironmentVariable("QUENDREL_PROBE_MOMENT") != QStringLiteral("printing"))
                        leave();
                });
        case 1:
            // A print over before it was seen leaves at once.
            return step(
                [doc] {
                    return !doc || doc->viewer->host()->pendingPrints() > 0 ||
                           QFileInfo::exists(qEnvironmentVariable("QUENDREL_PROBE_TARGET"));
                },
                [this] { leave(); });
        case 2:
            if (mAction == QStringLiteral("window"))
                return step([this] { return mLeaving.isNull(); },
                            [this] {
                                log(QStringLiteral("window gone"));
                                quit();
                            });
            if (mAction == QStringLiteral("row"))
                return step([this] { return window()->explorer()->LastRowIndex() == 0; },
                            [this] {
                                log(QStringLiteral("row gone"));
                                quit();
                            });
            return;
        default:
            return;
        }
    }

    void leave() {
        // The step that waits for the leaving's end.
        mStep = 2;
        const MarkdownFile* doc = document();
        log(doc && doc->viewer->host()->pendingPrints() > 0 ? QStringLiteral("leaving while the page prints")
                                                            : QStringLiteral("leaving"));
        if (mAction == QStringLiteral("exit"))
            quit();
        else if (mAction == QStringLiteral("window"))
            window()->close();
        else if (mAction == QStringLiteral("row"))
            closeRow(1);
    }

    // Start-up has settled: every view shown so far has been logged.
    void views() {
        App* app = App::instance();
        if (!app || !app->IsStartUpSettled())
            return;
        mTick.stop();
        log(QStringLiteral("settled"));
    }

    void headings() {
        windowMain* w = window();
        ExplorerList* list = w ? w->explorer() : nullptr;
        switch (mStep) {
        case 0:
            return step(
                [this, w] {
                    App* app = App::instance();
                    MarkdownFile* doc = document();
                    return app && app->IsStartUpSettled() && doc && doc->IsEditable && doc->viewer->isLoaded() &&
                           w->explorer()->RowCount() >= 3;
                },
                [this, w, list] {
                    for (MarkdownFile* doc : w->Documents())
                        if (doc->IsEditable && doc != document() && doc->path) {
                            log(QStringLiteral("behind %1: pending %2")
                                    .arg(doc->path->Name(), doc->viewer->isLoadPending() ? QStringLiteral("true")
                                                                                         : QStringLiteral("false")));
                            if (mHeadingsRow < 0)
                                for (int row = 1; row <= list->LastRowIndex(); ++row)
                                    if (list->CellTextAt(row) == doc->path->Name())
                                        mHeadingsRow = row;
                        }
                    list->setRowExpandedAt(mHeadingsRow, true);
                });
        case 1:
            return step(
                [this, list] {
                    return mHeadingsRow < list->LastRowIndex() && list->RowDepthAt(mHeadingsRow + 1) > 0;
                },
                [this, list] {
                    QStringList texts;
                    for (int row = mHeadingsRow + 1; row <= list->LastRowIndex() && list->RowDepthAt(row) > 0; ++row)
                        texts << list->CellTextAt(row);
                    log(QStringLiteral("headings of %1: %2").arg(list->CellTextAt(mHeadingsRow), texts.join(u'|')));
                    quit();
                });
        default:
            return;
        }
    }

    void recent() {
        switch (mStep) {
        case 0:
            return step(
                // A user takes longer than the program needs to make the next rendered page ready:
                // the document from Recent shows in it.
                [this] {
                    return document() && document()->viewer->isLoaded() && MarkdownPagePool::IsReady();
                },
                [this] {
                    shot(QStringLiteral("4-home.png"));
                    QMenu* file = App::instance()->MenuBar()->Menu(QStringLiteral("FileMenu"));
                    file->popup(window()->mapToGlobal(QPoint(0, 0)));
                    QStringList entries;
                    for (QAction* item :
                         App::instance()->MenuBar()->Menu(QStringLiteral("FileRecent"))->actions())
                        if (auto* entry = qobject_cast<OpenRecentMenuItem*>(item))
                            entries << entry->Tag()->NativePath();
                    log(QStringLiteral("recent: ") + entries.join(u'|'));
                    const QString folder = qEnvironmentVariable("QUENDREL_PROBE_SHOTS");
                    if (!folder.isEmpty())
                        file->grab().save(QDir(folder).filePath(QStringLiteral("5-file-menu.png")));
                    file->hide();
                    if (!entries.isEmpty())
                        for (QAction* item :
                             App::instance()->MenuBar()->Menu(QStringLiteral("FileRecent"))->actions())
                            if (qobject_cast<OpenRecentMenuItem*>(item)) {
                                item->trigger();
                                break;
                            }
                });
        case 1:
            return step(
                [this] {
                    return document() && document()->path && document()->viewer->isLoaded() &&
                           document()->path->Name() != QStringLiteral("home.md");
                },
                [this] {
                    log(QStringLiteral("opened from Recent: ") + document()->path->NativePath());
                    log(QStringLiteral("page heading: ") +
                        document()
                            ->viewer->host()
                            ->EvaluateText(QStringLiteral("String(document.querySelector('#content h1')"
                                                          "?.textContent.trim())"))
                            .value_or(QStringLiteral("(no answer)")));
                    shot(QStringLiteral("6-from-recent.png"));
                    App::instance()->MenuBar()->Item(QStringLiteral("FileQuit"))->trigger();
                });
        default:
            return;
        }
    }

    QString mPlan;
    QTimer mTick;
    int mStep = 0;
    int mWaited = 0;
    bool mBusy = false;
    QString mPageText;
    QPointer<MarkdownFile> mHeld;
    QPointer<QMessageBox> mAsked;
    int mAnswered = 0;
    // The "hold" plan: close requests seen, and how many of them the last look came after.
    int mCloseRequests = 0;
    int mLookedAfter = 0;
    QString mLastState;
    QString mPath;
    QString mAction;
    int mRound = 0;
    QString mRoundPath;
    int mMessages = 0;
    int mCycled = 0;
    // The "headings" plan: the row of the document behind the shown one whose headings are asked for.
    int mHeadingsRow = -1;
    qint64 mStoppedPid = 0;
    bool mPoolAsked = false;
    bool mResumed = false;
    QString mCycleName;
    QPointer<MarkdownFile> mCycling;
    // The "export" plan: the window being closed.
    QPointer<windowMain> mLeaving;
};

void startUser() {
    const QString plan = qEnvironmentVariable("QUENDREL_PROBE_USER");
    if (!plan.isEmpty())
        new User(plan);
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(startUser)
