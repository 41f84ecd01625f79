/*
 * Layers the application's own rules over the enabled states that SharedMenuBar::AutoEnable has
 * just set. Two paths lead here: a menu opening, which goes through MenuBarSelected, and change
 * signals, which go through Refresh and its timer to refresh_Action. Both end in setStates for the
 * document and Git items, and in RebuildRecent for the File > Recent entries. On the way, watch
 * moves the signal connections to the objects just seen, so that their next change starts another
 * pass.
 */
#include "menus/MenuEnabling.h"

#include "services/RecentFiles.h"
#include "document/MarkdownFile.h"
#include "git/FileGit.h"
#include "menus/SharedMenuBar.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QWindow>

namespace {
using Status = FileGit::Statuses;
} // namespace

// menus is kept by reference, so it must outlive this object.
MenuEnabling::MenuEnabling(SharedMenuBar& menus, Sources sources, QObject* parent)
    : QObject(parent), mMenus(menus), mSources(std::move(sources)) {
    mRefresh.setSingleShot(true);
    // With a zero interval the pass runs once control is back in the event loop; starting the
    // pending timer again only restarts it, so a burst of signals gives one pass.
    mRefresh.setInterval(0);
    connect(&mRefresh, &QTimer::timeout, this, &MenuEnabling::refresh_Action);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &MenuEnabling::Refresh);
    // Save follows the keyboard focus into and out of a document's editor.
    connect(qApp, &QApplication::focusChanged, this, &MenuEnabling::Refresh);
}

void MenuEnabling::MenuBarSelected() {
    MarkdownFile* document = mSources.CurrentDocument ? mSources.CurrentDocument(true) : nullptr;
    Apply(document, mSources.Recents ? mSources.Recents() : nullptr);
}

void MenuEnabling::Refresh() {
    mRefresh.start();
}

void MenuEnabling::refresh_Action() {
    // The same states a menu opening would give, from the automatic enabling on.
    mMenus.AutoEnable();
    setStates(mSources.CurrentDocument ? mSources.CurrentDocument(false) : nullptr);
    RecentFiles* recents = mSources.Recents ? mSources.Recents() : nullptr;
    // The list is read from disk: only again when it changed.
    if (mRecentsChanged || recents != mWatchedRecents) {
        // Cleared before the rebuild, so that an Updated raised during it asks for another pass
        // instead of being lost.
        mRecentsChanged = false;
        RebuildRecent(recents);
    }
}

void MenuEnabling::Apply(MarkdownFile* document, RecentFiles* recents) {
    setStates(document);
    RebuildRecent(recents);
}

void MenuEnabling::enable(const char* name, bool enabled) {
    if (QAction* item = mMenus.Item(QString::fromLatin1(name)))
        item->setEnabled(enabled);
}

// FileSave, FileSaveAs and GitRefresh are not reset here: without a document they keep what
// AutoEnable gave them, so AutoEnable must have run first.
void MenuEnabling::setStates(MarkdownFile* document) {
    enable("FileOpen", true);
    enable("FileNew", true);
    for (const char* name :
         {"PrintDiff", "PrintSource", "PrintVisual", "ExportDiffPDF", "ExportSourcePDF", "ExportVisualHTML",
          "ExportVisualPDF", "GitAdd", "GitCommit", "GitFetch", "GitPush"})
        enable(name, false);
    // Passing the list already watched changes the document side alone.
    watch(document, mWatchedRecents ? mWatchedRecents.data() : nullptr);
    if (!document)
        return;

    for (const char* name : {"PrintVisual", "PrintDiff", "PrintSource", "ExportDiffPDF", "ExportSourcePDF",
                             "ExportVisualHTML", "ExportVisualPDF"})
        enable(name, true);
    // A document that has no path yet can be saved even when CanSave says no.
    enable("FileSave", document->CanSave() || !document->path);
    enable("FileSaveAs", document->IsEditable);

    const FileGit* git = document->git;
    if (!git)
        return;
    const Status s = git->CurrentStatus();
    // Outside a repository (or an unknown code) no Git command applies.
    if (s == Status::Undetermined)
        return;
    // For example, Modified with a CommitDelta of 0 enables Add, Commit and Fetch but not Push; a
    // delta of 2 enables Push as well.
    enable("GitAdd", s == Status::Untracked || s == Status::Modified || s == Status::StagedModified);
    enable("GitCommit", s == Status::Modified || s == Status::NewlyStaged);
    enable("GitFetch", s == Status::Modified || s == Status::NewlyStaged);
    enable("GitPush", s == Status::NewlyStaged || git->CommitDelta() > 0);
    enable("GitRefresh", true);
}

void MenuEnabling::RebuildRecent(RecentFiles* recents) {
    enable("FileRecent", false);
    enable("RecentClear", false);
    watch(mWatched, recents);
    if (!recents)
        return;
    QMenu* submenu = mMenus.Menu(QStringLiteral("FileRecent"));
    // "Clear" and its separator stay; the entries after them are made anew.
    const QList<QAction*> children = submenu->actions();
    // With five actions, 4, 3 and 2 go while 0 and 1 stay. deleteLater keeps an entry alive while
    // its own triggered signal may still be running.
    for (qsizetype i = children.size() - 1; i >= 2; --i) {
        submenu->removeAction(children[i]);
        children[i]->deleteLater();
    }
    for (const BookmarkedFolderItemPtr& file : recents->Files()) {
        // addAction does not take ownership; the submenu owns the entry as its parent.
        submenu->addAction(new OpenRecentMenuItem(file, mSources.OpenRecent, submenu));
        enable("FileRecent", true);
        enable("RecentClear", true);
    }
}

void MenuEnabling::watch(MarkdownFile* document, RecentFiles* recents) {
    if (recents != mWatchedRecents) {
        if (mWatchedRecents)
            disconnect(mWatchedRecents, nullptr, this, nullptr);
        mWatchedRecents = recents;
        if (recents)
            connect(recents, &RecentFiles::Updated, this, [this] {
                mRecentsChanged = true;
                Refresh();
            });
    }
    FileGit* git = document ? document->git : nullptr;
    // Git is compared too, because a document may gain or change its Git object while it stays
    // current.
    if (document == mWatched && git == mWatchedGit)
        return;
    // Connection handles can be disconnected even when the document or Git object they came from
    // is gone.
    for (const QMetaObject::Connection& connection : mDocumentConnections)
        disconnect(connection);
    mDocumentConnections.clear();
    mWatched = document;
    mWatchedGit = git;
    if (!document)
        return;
    mDocumentConnections << connect(document, &MarkdownFile::Changed, this, &MenuEnabling::Refresh)
                         << connect(document, &MarkdownFile::Saved, this, &MenuEnabling::Refresh)
                         << connect(document, &QObject::destroyed, this, &MenuEnabling::Refresh);
    if (git)
        mDocumentConnections << connect(git, &FileGit::Updated, this, &MenuEnabling::Refresh);
}
