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
//   caption); until then it stays open, as a user takes time to answer.
// Each step is logged as "User: ..."; QUENDREL_PROBE_SHOTS names a folder for pictures of the window.
#include "app/App.h"
#include "diff/DiffViewer.h"
#include "document/MarkdownFile.h"
#include "document/MarkdownPagePool.h"
#include "document/MarkdownViewer.h"
#include "mainwindow/windowMain.h"
#include "menus/OpenRecentMenuItem.h"
#include "menus/SharedMenuBar.h"
#include "suite/TarveshSyntaxEditor.h"
#include "suite/WebPageHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <functional>

namespace {
const QString Typed = QStringLiteral("Added by hand");

class User : public QObject {
public:
    explicit User(QString plan) : QObject(QCoreApplication::instance()), mPlan(std::move(plan)) {
        connect(&mTick, &QTimer::timeout, this, &User::tick);
        mTick.start(250);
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
        else if (mPlan == QStringLiteral("recent"))
            recent();
        else if (mPlan == QStringLiteral("hold"))
            hold();
    }

    void hold() {
        // Questions come up inside whatever the program is doing, also inside a step of this user.
        answerQuestion();
        MarkdownFile* doc = document();
        switch (mStep) {
        case 0:
            return step(
                [doc] {
                    return doc && doc->path && doc->path->Name() != QStringLiteral("home.md") &&
                           doc->viewer->isLoaded() && doc->editor->isReady();
                },
                [this, doc] {
                    mHeld = doc;
                    log(QStringLiteral("document shown: ") + doc->path->NativePath());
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
            return step([this] { return editKept(); }, [this] { log(QStringLiteral("edited")); });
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
                [doc] {
                    return doc && doc->path && doc->path->Name() != QStringLiteral("home.md") &&
                           doc->viewer->isLoaded() && doc->editor->isReady();
                },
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
    QString mLastState;
};

void startUser() {
    const QString plan = qEnvironmentVariable("QUENDREL_PROBE_USER");
    if (!plan.isEmpty())
        new User(plan);
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(startUser)
