#include "document/MarkdownFile.h"

#include "services/DroppedFiles.h"
#include "services/Extensions.h"
#include "services/FileTypeGroup1.h"
#include "services/PinnedFiles.h"
#include "services/RecentFiles.h"
#include "services/SettingsAccess.h"
#include "services/SettingsProvider.h"
#include "application/App.h"
#include "assistant/windowAgent.h"
#include "controls/ColoredButton.h"
#include "controls/ColoredSegmentButton.h"
#include "controls/SectionHeader.h"
#include "controls/ThemeColors.h"
#include "diff/DiffViewer.h"
#include "document/GitButtonLook.h"
#include "document/MarkdownFormatter.h"
#include "document/MarkdownViewer.h"
#include "document/NotesSidecar.h"
#include "document/VisualPrintJob.h"
#include "document/containerExportWait.h"
#include "document/containerFind.h"
#include "document/containerSaveWait.h"
#include "git/FileGit.h"
#include "git/windowCommitMessage.h"
#include "platform/AtomicFile.h"
#include "platform/DialogService.h"
#include "platform/FileNotWritten.h"
#include "platform/LargeBuffer.h"
#include "platform/PaperLayout.h"
#include "platform/PlainText.h"
#include "platform/PopupMenu.h"
#include "platform/RuntimeException.h"
#include "suite/colours/TarveshColors.h"
#include "suite/controls/TarveshSplitter.h"
#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/svg/TarveshFontAwesome.h"
#include "suite/web/WebPageHost.h"

#include <QCloseEvent>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QResizeEvent>
#include <QShortcut>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <utility>

namespace {
// The header's icons are all this size; the note's plus is smaller.
constexpr double HeaderIconSize = 16;
constexpr double NotePlusSize = 12;
} // namespace

namespace {

// Sets a flag for the life of a scope, so every way out of a save clears it.
class FlagScope {
public:
    // The flag is a member of owner, which a nested loop on the way (a dialog, a page call) may
    // delete: it is only reset while owner lives.
    FlagScope(QObject* owner, bool& flag) : mOwner(owner), mFlag(flag) { mFlag = true; }
    ~FlagScope() {
        if (mOwner)
            mFlag = false;
    }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    QPointer<QObject> mOwner;
    bool& mFlag;
};

// Why a text holding half of a character beyond U+FFFF is neither saved nor printed nor exported:
// it reaches this process as replacement characters.
QString halfCharacterReason() {
    return QStringLiteral("its text holds half of a character (one beyond U+FFFF, such as an emoji), "
                          "which cannot be written.");
}

} // namespace

MarkdownFile::MarkdownFile(BookmarkedFolderItemPtr file, bool editable, QWidget* parent)
    : lsContainer(parent), IsEditable(editable), path(std::move(file)) {
    if (App* app = App::instance())
        misDiffVisible = app->ShowDiffs;
    makeGit();

    buildLayout();
    if (App::instance()) {
        // In the program a pane's page is made when the pane is first seen: the editor of a
        // document shown rendered is no page until the source shows or something needs it, and a
        // document behind another (the home page under the start-up document, pinned files,
        // documents handed over by later starts) renders once shown, or once the explorer asks
        // for its headings (AskHeadings).
        viewer->setFirstLoad(MarkdownViewer::FirstLoad::WhenShown);
        editor->setPageDeferred(true);
        // Pages of a document behind another rest once they have done what they were asked.
        viewer->host()->setFreezeWhenHidden(
            [view = viewer] { return view->isSettled(); });
        // Nor while a read of its text waits for the page to answer.
        editor->Host()->setFreezeWhenHidden(
            [source = editor] { return !source->IsPageLoading() && !source->IsHeldForRead(); });
    }
    // Errors escaping the editor's page calls reach the application's handler, as the view's do.
    editor->Host()->setErrorSink([](const RuntimeException& error) {
        if (App* app = App::instance())
            app->UnhandledException(error);
    });
}

MarkdownFile::~MarkdownFile() {
    if (aiWindow)
        aiWindow->close();
    // Whoever waits for a save asked for at closing learns that it will not come.
    if (mSaveWait) {
        mSaveWait->Stop();
        emit SaveToCloseEnded(false);
    }
    // Work that waits for the rendered page on the document's behalf is cancelled without a word
    // (the view drops what waits for it when it goes, after this body, with the widget's children),
    // and nothing the view raises meanwhile reaches the document, which is no longer whole by then.
    if (viewer) {
        viewer->CancelWork(this);
        disconnect(viewer, nullptr, this, nullptr);
    }
    mPendingExports.clear();
    // A print whose page is being laid out is not lost with its document: its page lives until it
    // has answered (see MarkdownViewer) and the job needs nothing else of the document, so it goes
    // on alone. It no longer answers into the document; a failure is told, once the job has let go
    // of its signal. One that still waits for its page ends, cancelled, when the view goes.
    if (VisualPrintJob* job = mVisualPrint) {
        mVisualPrint = nullptr;
        job->disconnect(this);
        job->setParent(nullptr);
        connect(job, &VisualPrintJob::Finished, job,
                [job, title = displayName()](bool ok, bool cancelled, const QString& error) {
                    job->deleteLater();
                    if (!ok && !cancelled)
                        job->TellFailure(error, nullptr, title);
                });
    }
}

void MarkdownFile::makeGit() {
    delete git;
    // A new runner reads the file's status itself.
    mGitStatusOwed = false;
    git = new FileGit(path, this);
    connect(git, &FileGit::Updated, this, &MarkdownFile::git_Updated);
    connect(git, &FileGit::Updated, this, &MarkdownFile::onFileGitUpdated);
}

void MarkdownFile::git_Updated() {
    if (git->IsRunning())
        return;
    // After a save under another name the runner follows the new file once its step is done.
    if (mGitFollowsPath) {
        mGitFollowsPath = false;
        makeGit();
    } else if (mGitStatusOwed) {
        // Asked once every listener has read this report (the commit dialog reads how its step
        // ended); a chain started meanwhile asks again when it ends.
        QTimer::singleShot(0, this, [this] {
            if (mGitStatusOwed && git && !git->IsRunning()) {
                mGitStatusOwed = false;
                git->Status();
            }
        });
    }
}

void MarkdownFile::refreshGitStatus() {
    if (git && !git->IsRunning())
        git->Status();
}

void MarkdownFile::refreshGitStatusAfterWrite() {
    // A runner about to follow the new file, or still reading its branch (a new one), reads the
    // status after this write by itself.
    if (!git || mGitFollowsPath)
        return;
    if (!git->IsRunning())
        git->Status();
    else if (git->LastOperation() != FileGit::Operations::getBranch)
        mGitStatusOwed = true;
}

void MarkdownFile::handleOpening() {
    // The controls open before the container, the panes whether or not the first view shows them.
    viewer->Open();
    editor->Open();
    const QObjectList children = this->children();
    for (QObject* child : children)
        if (child != this)
            Openable::OpenTree(child);
    lsContainer::handleOpening();
    bool ok = false;
    const qint64 index =
        SettingsAccess::Lookup(QStringLiteral("defaultView"), QStringLiteral("0")).toLongLong(&ok);
    initView(ok ? index : 0);
    Reload();
    // Asked once the document stands, not inside the opening of the window that embeds it.
    if (IsEditable && path)
        QTimer::singleShot(0, this, &MarkdownFile::offerKeptCopy);
}

void MarkdownFile::viewer_Opening() {
    if (path && path->Exists())
        showInViewer(savedContent);
}

void MarkdownFile::editor_Opening() {
    editor->setTheme(TarveshColors::SystemAware::IsDarkMode(false)
                         ? TarveshSyntaxEditor::Themes::tomorrow_night_eighties
                         : TarveshSyntaxEditor::Themes::chrome);
    editor->setText(savedContent);
    diff->setTexts(savedContent, savedContent);
    editor->ClearHistory();
}

void MarkdownFile::viewer_ScrollChanged(const QString& id) {
    emit ScrollChanged(id);
}

void MarkdownFile::AskHeadings() {
    viewer->AskHeadings();
}

void MarkdownFile::viewer_HeadingsAvailable(const HeadingTree& headings) {
    emit HeadingsAvailable(headings);
}

QString MarkdownFile::displayName() const {
    return path ? path->Name() : QStringLiteral("Untitled Document");
}

QString MarkdownFile::proposedPdfFile() const {
    return FileType::PDF().ProposedFor(path ? path->NativePath() : QString());
}

void MarkdownFile::reportError(const QString& text) {
    // A failure of the save a closing waited for says what became of it: the strip goes (not while
    // the wait goes on).
    if (!mSaveWait)
        hideSaveWaitStrip();
    DialogService::Message message;
    message.Title = displayName();
    message.Text = text;
    message.Kind = DialogService::Icon::Caution;
    const QPointer<MarkdownFile> self(this);
    emit Asking();
    DialogService::Instance().ShowMessage(self ? window() : nullptr, message);
}

void MarkdownFile::Reload() {
    if (!path)
        return;
    const QFileInfo info(path->NativePath());
    if (!info.exists() || !info.isFile() || !info.isReadable())
        return;
    viewer->setPath(path);
    QFile file(path->NativePath());
    if (!file.open(QIODevice::ReadOnly)) {
        reportError(
            QStringLiteral("The file %1 could not be read: %2").arg(path->NativePath(), file.errorString()));
        return;
    }
    const QByteArray bytes = LargeBuffer::ReadAll(file);
    if (file.error() != QFileDevice::NoError) {
        reportError(
            QStringLiteral("The file %1 could not be read: %2").arg(path->NativePath(), file.errorString()));
        return;
    }
    file.close();

    const qint64 selStart = editor->SelStart();
    const qint64 selLength = editor->SelLength();
    const bool wasValid = mLoaded.IsValidUTF8();
    mLoaded = DocumentText::FromBytes(bytes);
    savedContent = mLoaded.Text();
    // The editor's history starts anew with the file's text.
    mRewriteForms.Clear();
    if (!mLoaded.IsValidUTF8() && wasValid)
        reportError(
            QStringLiteral("The file %1 is not valid UTF-8 text. Characters that cannot be read are shown as "
                           "replacement characters; you will be asked before a save replaces the file.")
                .arg(path->Name()));

    setLineTooLong(IsEditable && DocumentText::LongestLine(savedContent) > MaxEditableLine);

    Metadata = FrontMatter::Extract(savedContent).metadata;
    // The user's place is kept, put back with the text in one step: a key typed meanwhile lands
    // there, not at the start.
    editor->setText(savedContent, selStart, selLength);
    showInViewer(savedContent);
    // The panes show the file's text: a read that finds it again has nothing to pass on (and no
    // status to ask for while a git step may be about to start).
    mShownText = savedContent;
    diff->setTexts(diff->BaseText().isEmpty() ? savedContent : diff->BaseText(), savedContent);
    setIsChanged(false);
    refreshGitStatus();
}

void MarkdownFile::setLineTooLong(bool value) {
    if (value == mLineTooLong)
        return;
    mLineTooLong = value;
    editor->setEnabled(!value);
    for (int i = 1; i <= viewSegment->LastIndex(); ++i)
        viewSegment->SegmentAt(i)->setEnabled(!value);
    if (value) {
        initView(0);
        reportError(QStringLiteral("The file %1 has a line of more than %2 characters, too long to edit. "
                                   "It is open read-only: it shows in the viewer and cannot be saved.")
                        .arg(path ? path->Name() : displayName(), QLocale::system().toString(MaxEditableLine)));
    }
}

void MarkdownFile::takeText(const QString& text) {
    mShownText = text;
    Metadata = FrontMatter::Extract(text).metadata;
    showInViewer(text);
    diff->setCompareText(text);
    refreshGitStatus();
}

void MarkdownFile::editor_Change() {
    // The report carries the text: a read of the page here would wait inside the page's own
    // message, which the page cannot answer before it returns.
    // The rendered page takes the text first: the changed state's comparison with the saved text
    // and the layout and handlers that follow it took several milliseconds of a 1 MB document's
    // report, under load tens, while the page waited for its update.
    const QString text = editor->ReportedText();
    takeText(text);
    applyChanged(mKeepChanged || differsFromSaved(text));
}

void MarkdownFile::editor_Edited() {
    // Known at the keystroke: the text follows a second after the burst.
    if (IsEditable && !mIsChanged)
        applyChanged(true);
}

void MarkdownFile::noteText(const QString& text) {
    const bool changed = mKeepChanged || differsFromSaved(text);
    if (changed != mIsChanged)
        applyChanged(changed);
    if (text != mShownText)
        takeText(text);
}

std::optional<QString> MarkdownFile::ReadSourceCode() {
    // Before the page is ready it holds nothing typed (it is read-only until the text arrives). A
    // page made again after its renderer ended may have keys waiting for it: the editor says.
    if (!editor->isReady() && !editor->IsPageRemade())
        return editor->ReportedText();
    bool fresh = false;
    const QString text = editor->Text(fresh);
    if (!fresh)
        return std::nullopt;
    noteText(text);
    return text;
}

void MarkdownFile::SettleText(const QString& notDone, const QString& work, std::function<void()> then,
                              std::function<void()> notDoneThen) {
    // A page not made, or still taking its first text, holds nothing typed (it is read-only until
    // the text arrives); one made again after its renderer ended may have keys waiting for it.
    if (!IsEditable || (!editor->isReady() && !editor->IsPageRemade())) {
        then();
        return;
    }
    auto* wait = new EditorTextWait(editor, editor->readTimeoutMs(), this);
    mSettling.append({wait, notDone, work, std::move(then), std::move(notDoneThen)});
    // Queued: the work asks its questions in nested loops, never inside the wait's own signal.
    connect(
        wait, &EditorTextWait::TextIn, this, [this, guard = QPointer(wait)] { settle_TextIn(guard); },
        Qt::QueuedConnection);
    connect(
        wait, &EditorTextWait::Failed, this, [this, guard = QPointer(wait)] { settle_Failed(guard); },
        Qt::QueuedConnection);
    if (!work.isEmpty())
        updateExportWait();
    wait->Start();
}

MarkdownFile::Settling* MarkdownFile::settlingOf(const EditorTextWait* wait) {
    for (Settling& settling : mSettling)
        if (settling.wait == wait)
            return &settling;
    return nullptr;
}

void MarkdownFile::settle_TextIn(EditorTextWait* wait) {
    Settling* settling = wait ? settlingOf(wait) : nullptr;
    if (!settling)
        return;
    // Never inside someone else's nested loop (a wait for a page's answer, a question): a read of
    // the page nested in another page's wait of its renderer is answered only once the outer one
    // has timed out, and the work's own questions would stand inside the other's. It goes on once
    // that loop is over.
    if (QThread::currentThread()->loopLevel() > 1) {
        QTimer::singleShot(SettleLookAgainMs, this, [this, guard = QPointer(wait)] { settle_TextIn(guard); });
        return;
    }
    // The page's text, with what was typed before and none of what came after (the editor holds
    // that until the wait ends).
    if (!settling->ready) {
        const QPointer<MarkdownFile> self(this);
        noteText(wait->ReadText());
        if (!self)
            return;
        settling = settlingOf(wait);
        if (!settling)
            return;
        settling->ready = true;
    }
    // The question before closing is open: the work waits for its answer (resumeSettling).
    if (mAskingToClose)
        return;
    const std::function<void()> then = std::exchange(settling->then, {});
    // The work may ask (a file dialog) in a nested loop, in which the document may be closed; the
    // keys typed meanwhile go in once it has read what it needs.
    const QPointer<MarkdownFile> self(this);
    const QPointer<EditorTextWait> guard(wait);
    if (then)
        then();
    if (self && guard)
        endSettling(guard);
}

void MarkdownFile::settle_Failed(EditorTextWait* wait) {
    const Settling* settling = settlingOf(wait);
    if (!settling)
        return;
    const QString notDone = settling->notDone;
    const std::function<void()> notDoneThen = settling->notDoneThen;
    endSettling(wait);
    const QPointer<MarkdownFile> self(this);
    reportError(QStringLiteral("%1: the editor did not hand over its text in time. Try again in a moment.")
                    .arg(notDone));
    if (self && notDoneThen)
        notDoneThen();
}

void MarkdownFile::endSettling(EditorTextWait* wait) {
    bool found = false;
    for (qsizetype i = mSettling.size() - 1; i >= 0; --i)
        if (mSettling.at(i).wait == wait || !mSettling.at(i).wait) {
            found = true;
            mSettling.removeAt(i);
        }
    if (wait) {
        wait->Stop();
        wait->deleteLater();
    }
    if (found)
        updateExportWait();
}

void MarkdownFile::cancelSettling() {
    const QList<Settling> settling = std::exchange(mSettling, {});
    for (const Settling& each : settling)
        if (each.wait) {
            each.wait->Stop();
            each.wait->deleteLater();
        }
    if (!settling.isEmpty())
        updateExportWait();
}

void MarkdownFile::resumeSettling() {
    for (const Settling& settling : std::as_const(mSettling))
        if (settling.ready && settling.wait)
            QMetaObject::invokeMethod(
                settling.wait, [this, wait = settling.wait] { settle_TextIn(wait); }, Qt::QueuedConnection);
}

bool MarkdownFile::refusesHalfCharacter(const QString& notDone) {
    if (!IsEditable || !editor->HoldsHalfCharacter())
        return false;
    reportError(notDone + QStringLiteral(": ") + halfCharacterReason() +
                QStringLiteral(" Undo the last edit or delete the broken character, and try again."));
    return true;
}

bool MarkdownFile::readTextForClosing() {
    // A page still taking the text (a large document on a busy machine takes minutes) is not
    // waited for: what was typed meanwhile waits in the editor and counted as an edit at the
    // keystroke. A page made again after its renderer ended may be handed keys the page before it
    // never reported: it is read. So is one whose last keys are only being caught up with (a
    // save to close that waited for them answers from inside that wait): the read waits for them.
    if (editor->HoldsInput() && !editor->IsPageWaiting() && !editor->IsPageRemade())
        return false;
    return ReadSourceCode().has_value();
}

MarkdownFile::Closing MarkdownFile::ConfirmClose() {
    const QPointer<MarkdownFile> self(this);
    const Closing closing = confirmClose();
    // Work that waited for the text (an export, a print) goes with a document that closes: it
    // would ask its questions over a window being closed. One that stays goes on.
    if (self && closing == Closing::Keep)
        resumeSettling();
    else if (self && closing == Closing::Close)
        cancelSettling();
    return closing;
}

MarkdownFile::Closing MarkdownFile::confirmClose() {
    if (!IsEditable)
        return Closing::Close;
    // Its question has been answered: the save goes on.
    if (mSaveWait)
        return Closing::Saving;
    const bool textInHand = readTextForClosing();
    // A page that does not answer with no edit known leaves nothing to lose; keys it was handed
    // and never reported (it stopped answering before its report) are an edit.
    if (!mIsChanged && (textInHand || !editor->HasUnreportedEdits()))
        return Closing::Close;
    if (textInHand)
        return AskToSave() ? Closing::Close : Closing::Keep;
    const QPointer<MarkdownFile> self(this);
    switch (askSaveQuestion()) {
    case 0:
        // A document closed from elsewhere while the question was open has nothing left to save.
        if (!self)
            return Closing::Close;
        // The save waits for the text behind nothing else of this document's.
        cancelSettling();
        startSaveToClose();
        return Closing::Saving;
    case 1:
        return Closing::Close;
    default:
        return Closing::Keep;
    }
}

void MarkdownFile::startSaveToClose() {
    if (!panelSaveWait) {
        panelSaveWait = new containerSaveWait(this);
        connect(panelSaveWait, &containerSaveWait::Cancel, this, &MarkdownFile::CancelSaveToClose);
    }
    panelSaveWait->setDocumentName(displayName());
    panelSaveWait->show();
    initView(-1);
    auto* wait = new EditorTextWait(editor, mSaveWaitLimitMs, this);
    mSaveWait = wait;
    connect(wait, &EditorTextWait::TextIn, this, &MarkdownFile::saveWait_TextIn);
    connect(wait, &EditorTextWait::Failed, this, &MarkdownFile::saveWait_Failed);
    wait->Start();
}

void MarkdownFile::endSaveToClose() {
    stopSaveWait();
    hideSaveWaitStrip();
}

void MarkdownFile::stopSaveWait() {
    if (mSaveWait) {
        mSaveWait->Stop();
        mSaveWait->deleteLater();
        mSaveWait = nullptr;
    }
}

void MarkdownFile::hideSaveWaitStrip() {
    if (panelSaveWait && panelSaveWait->isVisibleTo(this)) {
        panelSaveWait->hide();
        initView(-1);
    }
}

void MarkdownFile::CancelSaveToClose() {
    if (!mSaveWait)
        return;
    endSaveToClose();
    emit SaveToCloseEnded(false);
}

void MarkdownFile::saveWait_TextIn() {
    // The text is in the page now, and the page answers: the save reads it and writes it whole, or
    // says why not. What was typed since the question waits in the editor until the save has read
    // the text (the closing looks at the document again then). The strip stays until then: the user
    // sees what the closing waits for (a message of the save takes its place).
    const QPointer<EditorTextWait> wait = mSaveWait;
    const QPointer<MarkdownFile> self(this);
    const bool saved = SaveChanges(false);
    if (!self)
        return;
    if (wait && wait == mSaveWait)
        stopSaveWait();
    hideSaveWaitStrip();
    emit SaveToCloseEnded(saved);
}

void MarkdownFile::saveWait_Failed(EditorTextWait::Failure failure) {
    endSaveToClose();
    const QPointer<MarkdownFile> self(this);
    const int seconds = mSaveWaitLimitMs / 1000;
    const QString limit = seconds >= 60 && seconds % 60 == 0 ? QStringLiteral("%1 minutes").arg(seconds / 60)
                                                             : QStringLiteral("%1 seconds").arg(seconds);
    reportError(failure == EditorTextWait::Failure::RendererEnded
                    ? QStringLiteral("The document was not saved: the editor stopped before it handed over its "
                                     "text. The document stays open with its changes.")
                    : QStringLiteral("The document was not saved: the editor did not hand over its text within "
                                     "%1. The document stays open with its changes.")
                          .arg(limit));
    if (self)
        emit SaveToCloseEnded(false);
}

bool MarkdownFile::CanSave() const {
    if (!IsEditable)
        return false;
    if (mIsChanged || !path)
        return true;
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == editor || editor->isAncestorOf(focus));
}

bool MarkdownFile::differsFromSaved(const QString& text) const {
    // Exact: a change of letter case is an edit. The editor may unify line endings, which is no
    // edit: a save writes the file's own line endings back.
    return text != savedContent &&
           DocumentText::NormaliseLineEndings(text) != DocumentText::NormaliseLineEndings(savedContent);
}

QByteArray MarkdownFile::encodeForSave(const QString& text) const {
    // The file's own text comes first: its lines give its bytes.
    if (!differsFromSaved(text))
        return mLoaded.Encode(text);
    const std::optional<QString> form = mRewriteForms.Find(text);
    return form ? mLoaded.EncodeAsIs(*form) : mLoaded.Encode(text);
}

QString MarkdownFile::SourceCode() {
    return ReadSourceCode().value_or(editor->ReportedText());
}

void MarkdownFile::setSourceCode(const QString& text) {
    // The editor joins the lines of every text it holds with one line ending, and a save may
    // change the file's meanwhile: the text it replaces and the rewrite are kept as a save now
    // writes them, so that an undo gives the first back byte for byte, and a redo the second.
    mRewriteForms.Keep(mLoaded.Form(editor->ReportedText()));
    mRewriteForms.Keep(mLoaded.Form(text));
    applyChanged(mKeepChanged || differsFromSaved(text));
    // A step of the editor's undo history, whether or not the source has been shown yet: an undo
    // there brings back the text from before the assistant's rewrite.
    editor->ReplaceText(text);
    takeText(text);
}

void MarkdownFile::setIsChanged(bool value) {
    // Set from outside (the file went from disk, say), the state holds until a save or a reload,
    // whatever the text says.
    mKeepChanged = value;
    applyChanged(value);
}

void MarkdownFile::applyChanged(bool value) {
    mIsChanged = value;
    initView(-1);
    emit Changed();
}

void MarkdownFile::setIsDiffVisible(bool value) {
    misDiffVisible = value;
    initView(-1);
}

// The explorer's row carries the heading's place among the document's headings ("index") beside
// its id: the view finds the heading by both, so that a heading whose id the writer gave it (raw
// HTML's "Setup" or "step.2"), one whose id another heading has too, and one without an id (its
// text leaves no slug) are all reached.
void MarkdownFile::ScrollTo(const Json::Value& heading) {
    if (!heading.is_object())
        return;
    const QString id = Json::String(heading, "id");
    const auto place = heading.find("index");
    const qint64 index = place != heading.end() && place->is_number_integer() ? place->get<qint64>() : -1;
    if (index >= 0)
        viewer->ScrollToHeading(index, id);
    else if (!id.isEmpty())
        viewer->ScrollTo(id);
    else
        return;
    editorScrollToHeader(heading, index, id);
}

void MarkdownFile::ScrollToFragment(const QString& fragment) {
    viewer->ScrollToFragment(fragment);
}

// The row's text is the heading as the page shows it, without its markup (code, emphasis, links,
// escapes, entities), and a heading may be written as a setext underline or in raw HTML, or share
// its text with another: no search of the source finds each one. The page's lexer knows the line
// each heading is written on.
void MarkdownFile::editorScrollToHeader(const Json::Value& heading, qint64 index, const QString& id) {
    if (!heading.contains("text") || !heading.contains("level"))
        return;
    mHeadingAsked = heading;
    viewer->AskHeadingLine(index, id);
}

namespace {
// The line breaks of a text, a CR LF pair counting as one, as the editor counts lines.
qsizetype lineBreaks(QStringView text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')))
            ++count;
    return count;
}
} // namespace

// The page counts lines in the body it was given: the front matter's lines come before them in the
// editor. The text the page counted in may be older than the editor's (a page resting while the
// source is shown keeps its lines, and keys typed since it was given the text are not in it): the
// line is followed through the edits made since, to the heading's own line however the lines above
// it or the heading itself changed, and to none once it was taken away.
void MarkdownFile::showInViewer(const QString& text) {
    const QString body = FrontMatter::Extract(text).content;
    TextOrigin origin;
    if (const std::optional<TarveshSyntaxEditor::TextMark> mark = editor->MarkOf(text)) {
        origin.serial = mark->serial;
        origin.edits = mark->edits;
        origin.linesBefore = lineBreaks(QStringView(text).left(text.size() - body.size()));
    }
    viewer->LoadContent(body, origin);
}

void MarkdownFile::viewer_HeadingLine(qint64 line, const QString& text, const TextOrigin& origin) {
    const Json::Value heading = std::exchange(mHeadingAsked, Json::Value());
    if (line < 0) {
        editorFindHeader(heading);
        return;
    }
    if (origin.serial >= 0) {
        editor->GotoLineSince({origin.serial, origin.edits}, origin.linesBefore + line + 1, text);
        return;
    }
    // A text the editor cannot tell the edits since (one it had before a page made again): the
    // nearest line that reads as the heading did.
    const qsizetype body = FrontMatter::Extract(mShownText).content.size();
    editor->GotoLineOf(lineBreaks(QStringView(mShownText).left(mShownText.size() - body)) + line + 1, text);
}

void MarkdownFile::editorFindHeader(const Json::Value& heading) {
    if (!heading.is_object() || !heading.contains("text") || !heading.contains("level"))
        return;
    QString s = QStringLiteral(" ") + Json::ToText(heading["text"]);
    const qint64 level = Json::ToText(heading["level"]).toLongLong();
    for (qint64 i = 0; i < level; ++i)
        s.prepend(QLatin1Char('#'));
    editor->Find(s, false, true, false, false);
}

void MarkdownFile::SetFocus() {
    switch (getViewIndex()) {
    case 0:
        viewer->setFocus();
        break;
    case 1:
    case 2:
        editor->setFocus();
        break;
    default:
        break;
    }
}

QString MarkdownFile::getSaveContent(const QString& text) {
    Metadata = FrontMatter::Extract(text).metadata;
    return text;
}

bool MarkdownFile::SaveChanges(bool saveAs) {
    FlagScope writing(this, IsWriting);
    // The editor's answer and the dialogs run nested loops, in which the document may be closed.
    const QPointer<MarkdownFile> self(this);
    if (!IsEditable)
        return false;
    if (mLineTooLong) {
        reportError(QStringLiteral("The file %1 is open read-only: it has a line too long to edit, so it "
                                   "is not saved.")
                        .arg(displayName()));
        return false;
    }
    // An editor whose page was deferred and never made holds the text itself (nothing can have been
    // typed), as does one whose page is made again after its renderer ended (it holds what the page
    // reported, and hands over what was typed since once the new page has it); any other editor
    // that is not ready may not hold the document's text yet.
    if (!editor->isReady() && !editor->IsPageWaiting() && !editor->IsPageRemade()) {
        reportError(QStringLiteral(
            "The document cannot be saved yet: its editor is still loading. Try again in a moment."));
        return false;
    }
    bool fresh = false;
    const QString text = editor->Text(fresh);
    if (!self)
        return false;
    if (!fresh) {
        reportError(
            QStringLiteral("The document was not saved: the editor did not hand over its text in time. "
                           "Try again in a moment."));
        return false;
    }
    // Half of a character beyond U+FFFF reaches this process as replacement characters: writing
    // them would change the file's text without a word. The file keeps its bytes.
    if (editor->HoldsHalfCharacter()) {
        reportError(QStringLiteral("The document was not saved: ") + halfCharacterReason() +
                    QStringLiteral(" The file keeps its text; undo the last edit or delete the broken "
                                   "character, and save again."));
        return false;
    }
    noteText(text);
    // Save applies while the editor has the focus (a keystroke's report may come after the
    // shortcut): a text that is the file's own is not written again.
    if (path && !saveAs && !differsFromSaved(text) && QFileInfo::exists(path->NativePath()))
        return true;

    BookmarkedFolderItemPtr target = path;
    if (!target || saveAs) {
        // Save As starts from the file itself, in its folder; a new document proposes nothing.
        const QString chosen =
            DialogService::Instance().SaveFile(window(), QStringLiteral("Save Markdown File"),
                                               path ? path->NativePath() : QString(),
                                               {*FileTypeGroup1::MarkdownDocument()});
        if (!self || chosen.isEmpty())
            return false;
        target = std::make_shared<BookmarkedFolderItem>(chosen, FolderItem::PathMode::Native);
    }

    const QString content = getSaveContent(text);
    const bool sameFile = path && target->NativePath() == path->NativePath();
    if (sameFile && !mLoaded.IsValidUTF8() && mLoaded.Encode(content) != mLoaded.Bytes() &&
        (!confirmReplace(QStringLiteral("Save Changes"),
                         QStringLiteral("The file %1 is not valid UTF-8 text.").arg(target->Name()),
                         QStringLiteral("Saving replaces the characters that could not be read with replacement "
                                        "characters. Do you wish to save?")) ||
         !self))
        return false;
    // Another program may have written the file since it was read (while a question was open,
    // say): what it wrote is not replaced without asking.
    if (sameFile && changedOnDisk() &&
        (!confirmReplace(QStringLiteral("File Changed"),
                         QStringLiteral("The file %1 has changed on disk since it was last read.").arg(target->Name()),
                         QStringLiteral("Saving replaces what is on disk with your version. Do you wish to save?")) ||
         !self))
        return false;

    const QByteArray bytes = encodeForSave(content);
    QString error;
    if (!AtomicFile::Write(target->NativePath(), bytes, &error)) {
        reportError(QStringLiteral("The file %1 could not be saved: %2").arg(target->NativePath(), error));
        return false;
    }

    const bool moved = !sameFile;
    path = target;
    viewer->setPath(path);
    // What is on disk now is the document's own text: the file-change poll must not take this
    // save for an outside change, and later edits compare with it.
    mLoaded = DocumentText::FromBytes(bytes);
    savedContent = mLoaded.Text();
    if (moved) {
        mGitFollowsPath = true;
        git_Updated();
    }
    if (App* app = App::instance(); app && app->recents)
        app->recents->UpdateRecents(path);
    mKeepChanged = false;
    applyChanged(differsFromSaved(text));
    refreshGitStatusAfterWrite();
    emit Changed();
    emit Saved();
    return true;
}

void MarkdownFile::offerKeptCopy() {
    if (!path)
        return;
    const QStringList copies = AtomicFile::KeptCopies(path->NativePath());
    if (copies.isEmpty())
        return;
    QFile copy(copies.first());
    if (!copy.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = LargeBuffer::ReadAll(copy);
    if (copy.error() != QFileDevice::NoError)
        return;
    const auto dropCopies = [&copies] {
        for (const QString& kept : copies)
            AtomicFile::RemoveKeptCopy(kept);
    };
    // The save ended all the same: the file holds what the copy does, and older copies are behind it.
    if (bytes == mLoaded.Bytes()) {
        dropCopies();
        return;
    }
    // Another program wrote the file after the save was cut short: the saved text would replace
    // what it wrote, so the question says so, and what it does unless told otherwise is nothing.
    const bool changedSince = AtomicFile::ChangedSinceKept(path->NativePath(), copies.first());
    DialogService::Message ask;
    ask.Title = QStringLiteral("Restore Saved Text");
    ask.Text = QStringLiteral("The last save of the file %1 was cut short.").arg(path->Name());
    const QString question = QStringLiteral(
        "Do you wish to write the saved text into the file? \"No\" deletes the copy; \"Cancel\" keeps it until "
        "the file is saved, and asks again the next time the file opens.");
    ask.Explanation =
        changedSince
            ? QStringLiteral("The file has changed on disk since then: writing the saved text into it replaces "
                             "what is in it now. A complete copy of the text that save was writing was kept. ") +
                  question
            : QStringLiteral("A complete copy of the text it was saving was kept; the file may hold its old text or "
                             "only part of the new one. ") +
                  question;
    ask.Buttons = {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")};
    ask.DefaultButton = changedSince ? 2 : 0;
    ask.CancelButton = 2;
    ask.Kind = DialogService::Icon::Caution;
    const QPointer<MarkdownFile> self(this);
    emit Asking();
    const int answer = DialogService::Instance().ShowMessage(self ? window() : nullptr, ask);
    // "Cancel", or the question closed: the copy waits for an answer.
    if (!self || !path || (answer != 0 && answer != 1))
        return;
    if (answer == 1) {
        dropCopies();
        return;
    }
    {
        // The save the user asked for is finished (which drops the copies): the file takes the
        // copy's bytes, which are already in the file's encoding and line endings.
        FlagScope writing(this, IsWriting);
        QString error;
        if (!AtomicFile::Write(path->NativePath(), bytes, &error)) {
            reportError(
                QStringLiteral("The file %1 could not be restored: %2. The saved text stays in \"%3\".")
                    .arg(path->NativePath(), error, copies.first()));
            return;
        }
    }
    Reload();
}

bool MarkdownFile::confirmReplace(const QString& title, const QString& text, const QString& explanation) {
    if (!mSaveWait)
        hideSaveWaitStrip();
    DialogService::Message ask;
    ask.Title = title;
    ask.Text = text;
    ask.Explanation = explanation;
    ask.Buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
    ask.DefaultButton = 1;
    ask.CancelButton = 1;
    ask.Kind = DialogService::Icon::Caution;
    const QPointer<MarkdownFile> self(this);
    emit Asking();
    return DialogService::Instance().ShowMessage(self ? window() : nullptr, ask) == 0;
}

bool MarkdownFile::changedOnDisk() const {
    if (!path)
        return false;
    QFile file(path->NativePath());
    // A file gone from disk loses nothing to a save; one that cannot be read is left to the write
    // to report.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() != mLoaded.Bytes().size())
        return true;
    return LargeBuffer::ReadAll(file) != mLoaded.Bytes();
}

bool MarkdownFile::AskToSave() {
    const QPointer<MarkdownFile> self(this);
    switch (askSaveQuestion()) {
    case 0:
        // A save that did not happen (cancelled dialog, write error) stops the closing; a document
        // closed from elsewhere while the question was open has nothing left to save.
        return self && SaveChanges(false);
    case 1:
        return true;
    default:
        return false;
    }
}

int MarkdownFile::askSaveQuestion() {
    DialogService::Message ask;
    ask.Title = QStringLiteral("Save Changes");
    ask.Text = path ? QStringLiteral("You have made changes to the file %1.").arg(path->Name())
                    : QStringLiteral("You have unsaved changes.");
    ask.Explanation = QStringLiteral("Do you wish to save?");
    ask.Buttons = {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")};
    ask.DefaultButton = 0;
    ask.CancelButton = 2;
    const QPointer<MarkdownFile> self(this);
    emit Asking();
    if (!self)
        return 2;
    mAskingToClose = true;
    const int answer = DialogService::Instance().ShowMessage(window(), ask);
    if (self)
        mAskingToClose = false;
    return answer == 0 || answer == 1 ? answer : 2;
}

bool MarkdownFile::IsPinned() const {
    SettingsProvider* settings = SettingsAccess::Current();
    return path && settings && PinnedFiles(*settings).IsPinned(path->NativePath());
}

void MarkdownFile::setIsPinned(bool value) {
    SettingsProvider* settings = SettingsAccess::Current();
    if (path && settings)
        PinnedFiles(*settings).SetPinned(path->NativePath(), value);
}

QList<MarkdownNote> MarkdownFile::Notes() const {
    return path ? NotesSidecar(path->NativePath()).Notes() : QList<MarkdownNote>();
}

void MarkdownFile::AddNote(const MarkdownNote& note) {
    if (!path)
        return;
    try {
        NotesSidecar(path->NativePath()).Add(note);
    } catch (const RuntimeException& e) {
        reportError(e.Message());
    }
}

void MarkdownFile::UpdateNote(const MarkdownNote& note) {
    if (!path)
        return;
    try {
        NotesSidecar(path->NativePath()).Update(note);
    } catch (const RuntimeException& e) {
        reportError(e.Message());
    }
}

void MarkdownFile::RemoveNote(const MarkdownNote& note) {
    if (!path)
        return;
    try {
        NotesSidecar(path->NativePath()).Remove(note);
    } catch (const RuntimeException& e) {
        reportError(e.Message());
    }
}

void MarkdownFile::buttonNotes_Opening() {
    buttonNotes->setBackgroundColor(ColorGroup(Color(0x006F42C1u)));
    // A note with a plus cut out of it: the plus clears what the note drew beneath it.
    QImage picture = icon(1, QStringLiteral("note-sticky")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage plus = TarveshFontAwesome::Render(TarveshFontAwesome::IconTypes::Solid, QStringLiteral("plus"),
                                                   ColorGroup(ThemeColors::Text), NotePlusSize, NotePlusSize);
    if (!picture.isNull() && !plus.isNull()) {
        QPainter painter(&picture);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.drawImage(QPoint(2, 2), plus);
    }
    buttonNotes->setIcon(picture);
}

void MarkdownFile::buttonNotes_Pressed() {
    PopupMenu menu;
    menu.AddItem(QStringLiteral("Add..."));
    const QList<MarkdownNote> notes = Notes();
    if (!notes.isEmpty()) {
        menu.AddItem(QStringLiteral("-"));
        // A note's tag is its place in the list read for this menu.
        for (int i = 0; i < notes.size(); ++i)
            menu.AddItem(notes.at(i).Title, i);
    }
    // The menu runs a nested loop, in which the document may be closed.
    const QPointer<MarkdownFile> self(this);
    const std::optional<PopupMenu::Item> chosen = menu.ShowBeside(buttonNotes);
    if (!self || !chosen)
        return;
    if (chosen->Tag.isValid()) {
        const int index = chosen->Tag.toInt();
        if (index >= 0 && index < notes.size())
            DialogService::Instance().MessageBox(notes.at(index).Content, window());
        return;
    }
    if (chosen->Caption.compare(QStringLiteral("Add..."), Qt::CaseInsensitive) == 0)
        AddNote(MarkdownNote(QStringLiteral("New Note"), QStringLiteral("Content")));
}

void MarkdownFile::closeEvent(QCloseEvent* event) {
    if (aiWindow)
        aiWindow->close();
    lsContainer::closeEvent(event);
}

// ---- Layout -----------------------------------------------------------------------------------

namespace {

// A header button as the layout makes it: no caption, not toggled, neither default nor cancel.
ColoredButton* makeButton(QWidget* parent, const char* name, const QPoint& containerPos,
                          const QPoint& parentOrigin, const QString& tooltip, bool visible = true) {
    auto* button = new ColoredButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(QRect(containerPos - parentOrigin, QSize(25, 25)));
    button->setToolTip(tooltip);
    button->setText(QString());
    button->setState(false);
    button->setDefault(false);
    button->setCancel(false);
    button->setVisible(visible);
    return button;
}

TarveshSplitter* makeSplitter(QWidget* parent, const char* name, const QRect& bounds) {
    auto* splitter = new TarveshSplitter(parent);
    splitter->setObjectName(QLatin1String(name));
    splitter->setGeometry(bounds);
    splitter->setStyle(TarveshSplitter::Linux);
    splitter->setMinimumLeftTop(50);
    splitter->setMinimumRightBottom(50);
    return splitter;
}

// The header's place in the container: controls inside it are placed relative to it.
constexpr QPoint kHeaderOrigin{2, 0};
constexpr QPoint kBackdropOrigin{0, 60};

} // namespace

void MarkdownFile::buildLayout() {
    setObjectName(QStringLiteral("MarkdownFile"));
    resize(300, 300);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(QString());

    header = new SectionHeader(this);
    header->setObjectName(QStringLiteral("header"));
    header->setGeometry(2, 0, 300, 30);
    header->setText(QString());
    header->setHasBottomBorder(true);
    header->setHasRightBorder(true);
    header->setHasSplitter(false);
    header->setSplitLeftMinimum(50);
    header->setSplitRightMinimum(50);

    buttonPrint =
        makeButton(header, "buttonPrint", {206, 2}, kHeaderOrigin, QStringLiteral("Print / Export"));
    buttonSearch = makeButton(header, "buttonSearch", {152, 2}, kHeaderOrigin, QStringLiteral("Search"));
    buttonPrettify = makeButton(header, "buttonPrettify", {179, 2}, kHeaderOrigin,
                                QStringLiteral("Prettify (Shift+Cmd+F in Editor)"));
    buttonDiff =
        makeButton(header, "buttonDiff", {125, 2}, kHeaderOrigin, QStringLiteral("Diff Unsaved Changes"));
    buttonGit = makeButton(header, "buttonGit", {272, 2}, kHeaderOrigin, QStringLiteral("Git Status"));
    buttonGit->setEnabled(false);
    viewSegment = new ColoredSegmentButton(header);
    viewSegment->setObjectName(QStringLiteral("viewSegment"));
    viewSegment->setGeometry(QRect(QPoint(4, 2) - kHeaderOrigin, QSize(119, 25)));
    viewSegment->setToolTip(QStringLiteral("View Selector"));
    buttonAI = makeButton(header, "buttonAI", {245, 2}, kHeaderOrigin, QStringLiteral("Chat with AI Agent"));

    searchContainer = new containerFind(this);
    searchContainer->setObjectName(QStringLiteral("searchContainer"));
    searchContainer->setGeometry(0, 30, 300, 30);
    searchContainer->setResultsCount(0);
    searchContainer->setVisible(false);

    // Neither lies inside the container's area, nor takes the focus.
    buttonNotes = makeButton(this, "buttonNotes", {-135, -270}, {}, QString(), false);
    buttonNotes->setFocusPolicy(Qt::NoFocus);
    buttonSnippets = makeButton(this, "buttonSnippets", {-172, -270}, {}, QStringLiteral("Insert Snippet"));
    buttonSnippets->setFocusPolicy(Qt::NoFocus);

    canvasBackdropTop = new QWidget(this);
    canvasBackdropTop->setObjectName(QStringLiteral("canvasBackdropTop"));
    canvasBackdropTop->setGeometry(0, 60, 300, 142);

    viewer = new MarkdownViewer(canvasBackdropTop);
    viewer->setObjectName(QStringLiteral("viewer"));
    viewer->setGeometry(QRect(QPoint(0, 60) - kBackdropOrigin, QSize(157, 142)));
    splitterHorz = makeSplitter(canvasBackdropTop, "splitterHorz",
                                QRect(QPoint(163, 60) - kBackdropOrigin, QSize(4, 142)));
    editor = new TarveshSyntaxEditor(canvasBackdropTop);
    editor->setObjectName(EditorName());
    editor->setGeometry(QRect(QPoint(179, 60) - kBackdropOrigin, QSize(121, 142)));
    editor->setMode(TarveshSyntaxEditor::Modes::markdown);
    editor->setTheme(TarveshSyntaxEditor::Themes::clouds_midnight);
    editor->setFontFamily(QStringLiteral("Monospace"));
    editor->setFontSize(12);
    editor->setTabSize(4);
    editor->setUseSoftTabs(true);
    editor->setShowPrintMargin(true);
    editor->setPrintMarginColumn(80);
    editor->setWordWrap(false);
    editor->setAutocomplete(true);
    editor->setAutoMatching(true);
    editor->setDisplayIndentGuides(true);
    editor->setShowGutter(true);
    editor->setShowFoldWidgets(true);
    editor->setFadeFoldWidgets(false);
    editor->setShowInvisibles(false);
    editor->setFileDropAllowed(true);
    editor->setFileDropCaption(QStringLiteral("Drop file to load"));
    editor->setFileDropCaptionWorking(QStringLiteral("Loading file..."));
    editor->setShowLoaderOnEvents(false);

    splitterVert = makeSplitter(this, "splitterVert", QRect(0, 214, 300, 4));
    diff = new DiffViewer(this);
    diff->setObjectName(QStringLiteral("diff"));
    diff->setGeometry(0, 222, 300, 78);
    diff->setChangeContextLines(0);
    diff->setTexts(QString(), QString());

    formatter = new MarkdownFormatter(editor, this);

    connect(buttonPrint, &ColoredButton::Opening, this, &MarkdownFile::buttonPrint_Opening);
    connect(buttonPrint, &ColoredButton::Pressed, this, &MarkdownFile::buttonPrint_Pressed);
    connect(buttonSearch, &ColoredButton::Opening, this, &MarkdownFile::buttonSearch_Opening);
    connect(buttonSearch, &ColoredButton::Pressed, this, &MarkdownFile::buttonSearch_Pressed);
    connect(buttonPrettify, &ColoredButton::Opening, this, &MarkdownFile::buttonPrettify_Opening);
    connect(buttonPrettify, &ColoredButton::Pressed, this, &MarkdownFile::buttonPrettify_Pressed);
    connect(buttonDiff, &ColoredButton::Opening, this, &MarkdownFile::buttonDiff_Opening);
    connect(buttonDiff, &ColoredButton::Pressed, this, &MarkdownFile::buttonDiff_Pressed);
    connect(buttonGit, &ColoredButton::Opening, this, &MarkdownFile::buttonGit_Opening);
    connect(buttonGit, &ColoredButton::Pressed, this, &MarkdownFile::buttonGit_Pressed);
    connect(viewSegment, &ColoredSegmentButton::Opening, this, &MarkdownFile::viewSegment_Opening);
    connect(viewSegment, &ColoredSegmentButton::Pressed, this,
            [this](int index, const ColoredSegmentButtonItemPtr&) { viewSegment_Pressed(index); });
    connect(buttonAI, &ColoredButton::Opening, this, &MarkdownFile::buttonAI_Opening);
    connect(buttonAI, &ColoredButton::Pressed, this, &MarkdownFile::buttonAI_Pressed);
    connect(searchContainer, &containerFind::Initiate, this, &MarkdownFile::searchContainer_Initiate);
    connect(searchContainer, &containerFind::Clear, this, &MarkdownFile::searchContainer_Clear);
    connect(searchContainer, &containerFind::ScrollTo, this, &MarkdownFile::searchContainer_ScrollTo);
    // Closed after the key has been handled: the bar's field, which has the key, goes with it.
    connect(searchContainer, &containerFind::Dismiss, this, &MarkdownFile::searchContainer_Dismiss,
            Qt::QueuedConnection);
    connect(buttonNotes, &ColoredButton::Opening, this, &MarkdownFile::buttonNotes_Opening);
    connect(buttonNotes, &ColoredButton::Pressed, this, &MarkdownFile::buttonNotes_Pressed);
    connect(buttonSnippets, &ColoredButton::Opening, this, &MarkdownFile::buttonSnippets_Opening);
    connect(buttonSnippets, &ColoredButton::Pressed, this, &MarkdownFile::buttonSnippets_Pressed);
    connect(viewer, &MarkdownViewer::Opening, this, &MarkdownFile::viewer_Opening);
    connect(viewer, &MarkdownViewer::ScrollChanged, this, &MarkdownFile::viewer_ScrollChanged);
    connect(viewer, &MarkdownViewer::SearchResultsCount, this, &MarkdownFile::viewer_SearchResultsCount);
    connect(viewer, &MarkdownViewer::HeadingsAvailable, this, &MarkdownFile::viewer_HeadingsAvailable);
    connect(viewer, &MarkdownViewer::HeadingLine, this, &MarkdownFile::viewer_HeadingLine);
    connect(viewer, &MarkdownViewer::ContentComplete, this, &MarkdownFile::ContentComplete);
    connect(viewer, &MarkdownViewer::HTMLReady, this, &MarkdownFile::viewer_HTMLReady);
    connect(viewer, &MarkdownViewer::HTMLNotMade, this, &MarkdownFile::viewer_HTMLNotMade);
    connect(viewer, &MarkdownViewer::PdfUnderWayChanged, this, &MarkdownFile::viewer_PdfUnderWayChanged);
    connect(viewer, &MarkdownViewer::FilesDropped, this, &MarkdownFile::FilesDropped);
    // Files dropped on the source editor open as those dropped on the page do.
    editor->setFilesTaken(&DroppedFiles::Acceptable);
    connect(editor, &TarveshSyntaxEditor::FilesDropped, this, &MarkdownFile::FilesDropped);
    connect(splitterHorz, &TarveshSplitter::Moving, this, &MarkdownFile::splitterHorz_Moving);
    connect(editor, &TarveshSyntaxEditor::Opening, this, &MarkdownFile::editor_Opening);
    connect(editor, &TarveshSyntaxEditor::Change, this, &MarkdownFile::editor_Change);
    connect(editor, &TarveshSyntaxEditor::Edited, this, &MarkdownFile::editor_Edited);
    connect(editor, &TarveshSyntaxEditor::UIReady, this, &MarkdownFile::editor_UIReady);
    connect(editor, &TarveshSyntaxEditor::TextShown, this, &MarkdownFile::editor_TextShown);
    connect(splitterVert, &TarveshSplitter::Moving, this, &MarkdownFile::splitterVert_Moving);
    connect(formatter, &MarkdownFormatter::Finished, this, &MarkdownFile::formatter_Finished);

    // Web views take the keys they are given, so Ctrl+F is caught for the whole container and
    // everything in it, whichever pane holds the focus.
    findShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    findShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(findShortcut, &QShortcut::activated, this, &MarkdownFile::findShortcut_Activated);
}

QRect MarkdownFile::ControlBounds(const QWidget* control) const {
    if (!control)
        return {};
    const QWidget* parent = control->parentWidget();
    const QPoint origin = parent && parent != this ? parent->mapTo(this, QPoint(0, 0)) : QPoint(0, 0);
    return control->geometry().translated(origin);
}

void MarkdownFile::placeLockedControls() {
    const int w = width();
    // The header spans the container's width from 2; the assistant and Git buttons keep their
    // distance to the right edge, as does the hidden notes button.
    header->setGeometry(2, header->y(), w, header->height());
    buttonAI->move(QPoint(w - 55, 2) - kHeaderOrigin);
    buttonGit->move(QPoint(w - 28, 2) - kHeaderOrigin);
    buttonNotes->move(w - 435, buttonNotes->y());
    searchContainer->resize(w, searchContainer->height());
    canvasBackdropTop->setGeometry(0, canvasBackdropTop->y(), w, canvasBackdropTop->height());
    splitterVert->setGeometry(0, splitterVert->y(), w, splitterVert->height());
}

void MarkdownFile::setBackdropHeight(int height) {
    // The panes on the backdrop are locked to its top and bottom: they follow its height.
    const int delta = height - canvasBackdropTop->height();
    canvasBackdropTop->resize(canvasBackdropTop->width(), height);
    for (QWidget* pane :
         {static_cast<QWidget*>(viewer), static_cast<QWidget*>(splitterHorz), static_cast<QWidget*>(editor)})
        pane->resize(pane->width(), qMax(0, pane->height() + delta));
}

void MarkdownFile::resizeEvent(QResizeEvent* event) {
    lsContainer::resizeEvent(event);
    initView(-1);
}

QList<TarveshFontAwesome::Ahead> MarkdownFile::HeaderIcons() {
    using T = TarveshFontAwesome::IconTypes;
    QList<TarveshFontAwesome::Ahead> icons;
    const std::pair<T, const char*> header[] = {
        {T::Solid, "print"},        {T::Solid, "magnifying-glass"}, {T::Solid, "wand-magic"},
        {T::Solid, "code-compare"}, {T::Brands, "git-alt"},         {T::Regular, "eye"},
        {T::Solid, "code"},         {T::Solid, "table-columns"},    {T::Solid, "robot"},
        {T::Solid, "note-sticky"},
    };
    for (const auto& [type, name] : header)
        icons.append({type, QString::fromLatin1(name), HeaderIconSize, HeaderIconSize});
    icons.append({T::Solid, QStringLiteral("plus"), NotePlusSize, NotePlusSize});
    return icons;
}

QImage MarkdownFile::icon(qint64 type, const QString& name) {
    return TarveshFontAwesome::Render(static_cast<TarveshFontAwesome::IconTypes>(type), name,
                                      ColorGroup(ThemeColors::Text), HeaderIconSize, HeaderIconSize);
}

// ---- Views and panes --------------------------------------------------------------------------

void MarkdownFile::initSegments() {
    if (viewSegment->LastIndex() >= 0)
        return;
    auto viewerItem = std::make_shared<ColoredSegmentButtonItem>(QString(), QString());
    viewerItem->setIcon(icon(0, QStringLiteral("eye")));
    viewerItem->setState(true);
    viewerItem->HelpText = QStringLiteral("Viewer");
    viewSegment->Add(viewerItem);
    auto editorItem = std::make_shared<ColoredSegmentButtonItem>(QString(), QString());
    editorItem->setIcon(icon(1, QStringLiteral("code")));
    editorItem->HelpText = QStringLiteral("Editor");
    editorItem->setEnabled(IsEditable);
    viewSegment->Add(editorItem);
    auto bothItem = std::make_shared<ColoredSegmentButtonItem>(QString(), QString());
    bothItem->setIcon(icon(1, QStringLiteral("table-columns")));
    bothItem->HelpText = QStringLiteral("Viewer + Editor");
    bothItem->setEnabled(IsEditable);
    viewSegment->Add(bothItem);
}

qint64 MarkdownFile::currentView() const {
    for (int i = 0; i <= viewSegment->LastIndex(); ++i)
        if (viewSegment->SegmentAt(i)->State())
            return i;
    return -1;
}

qint64 MarkdownFile::getViewIndex() const {
    return qMax<qint64>(0, currentView());
}

void MarkdownFile::initView(qint64 view) {
    placeLockedControls();
    initSegments();
    // A value outside the three views (a hand-edited "defaultView") keeps the view in force.
    if (view < 0 || view > 2) {
        view = getViewIndex();
    } else if (IsEditable) {
        for (int i = 0; i <= viewSegment->LastIndex(); ++i)
            viewSegment->SegmentAt(i)->setState(false);
        viewSegment->SegmentAt(int(view))->setState(true);
    }
    splitterHorz->hide();

    const int W = width();
    const int H = height();
    int top = header->y() + header->height();
    if (!IsEditable) {
        top = header->y();
        header->hide();
    }
    // A save waiting for the editor's text says so right under the header, and so does an export
    // under way.
    for (QWidget* strip : {static_cast<QWidget*>(panelSaveWait), static_cast<QWidget*>(panelExportWait)}) {
        if (strip && strip->isVisibleTo(this)) {
            strip->setGeometry(0, top, W, strip->height());
            strip->raise();
            top += strip->height();
        }
    }
    buttonSearch->setState(searchContainer->isVisibleTo(this));
    if (searchContainer->isVisibleTo(this)) {
        searchContainer->move(0, top);
        top += searchContainer->height();
    }

    int bottom = 0;
    if (misDiffVisible && view > 0) {
        int h = lastDiffHeight;
        if (h == -1) {
            h = int(qMax(200.0, double(H) / 4.0));
            lastDiffHeight = h;
        }
        diff->setGeometry(canvasBackdropTop->x(), H - h, canvasBackdropTop->width(), h);
        diff->show();
        splitterVert->setGeometry(canvasBackdropTop->x(), diff->y() - splitterVert->height(),
                                  canvasBackdropTop->width(), splitterVert->height());
        splitterVert->show();
        bottom = h + splitterVert->height();
    } else {
        diff->hide();
        splitterVert->hide();
    }
    buttonDiff->setState(misDiffVisible);

    // Sizes the remembered positions leave negative are held at zero.
    canvasBackdropTop->setGeometry(canvasBackdropTop->x(), top, canvasBackdropTop->width(),
                                   qMax(0, H - top - bottom));
    const QRect area(0, 0, canvasBackdropTop->width(), canvasBackdropTop->height());
    searchContainer->resize(W, searchContainer->height());
    switch (view) {
    case 0:
        editor->hide();
        viewer->show();
        viewer->setGeometry(area);
        break;
    case 1:
        viewer->hide();
        // Placed before it shows: an editor whose page is loaded lays its text out once, at its
        // size.
        editor->setGeometry(area);
        editor->show();
        if (IsEditable)
            viewer->ExpectEdits();
        break;
    default: {
        const int w = lastHorzPosition != -1 ? lastHorzPosition
                                             : int(std::ceil(double(W - splitterHorz->width()) / 2.0));
        viewer->show();
        viewer->setGeometry(area.left(), area.top(), qMax(0, w), area.height());
        splitterHorz->setGeometry(viewer->x() + viewer->width(), area.top(), splitterHorz->width(),
                                  area.height());
        splitterHorz->show();
        editor->show();
        editor->setGeometry(splitterHorz->x() + splitterHorz->width(), area.top(),
                            qMax(0, area.width() - w - splitterHorz->width()), area.height());
        if (IsEditable)
            viewer->ExpectEdits();
        break;
    }
    }
}

void MarkdownFile::viewSegment_Opening() {
    initSegments();
}

void MarkdownFile::viewSegment_Pressed(int index) {
    for (int i = 0; i <= viewSegment->LastIndex(); ++i)
        viewSegment->SegmentAt(i)->setState(i == index);
    initView(index);
}

void MarkdownFile::buttonDiff_Opening() {
    buttonDiff->setIcon(icon(1, QStringLiteral("code-compare")));
}

void MarkdownFile::buttonDiff_Pressed() {
    setIsDiffVisible(!misDiffVisible);
}

void MarkdownFile::splitterHorz_Moving() {
    viewer->resize(splitterHorz->x(), viewer->height());
    editor->move(splitterHorz->x() + splitterHorz->width(), editor->y());
    editor->resize(qMax(0, canvasBackdropTop->width() - editor->x()), editor->height());
    lastHorzPosition = splitterHorz->x();
}

void MarkdownFile::splitterVert_Moving() {
    setBackdropHeight(qMax(0, splitterVert->y() - canvasBackdropTop->y()));
    diff->move(diff->x(), splitterVert->y() + splitterVert->height());
    diff->resize(diff->width(), qMax(0, height() - diff->y()));
    lastDiffHeight = diff->height();
}

// ---- Search -----------------------------------------------------------------------------------

void MarkdownFile::buttonSearch_Opening() {
    buttonSearch->setIcon(icon(1, QStringLiteral("magnifying-glass")));
}

void MarkdownFile::buttonSearch_Pressed() {
    if (searchContainer->isVisibleTo(this))
        closeFindBar();
    else
        openFindBar();
}

void MarkdownFile::findShortcut_Activated() {
    openFindBar();
}

void MarkdownFile::openFindBar() {
    if (!searchContainer->isVisibleTo(this)) {
        searchContainer->show();
        initView(-1);
    }
    // However the bar was asked for, the typing that follows is meant for it, not for the button
    // that was pressed or the pane that had the keyboard.
    searchContainer->setFocus(Qt::OtherFocusReason);
}

void MarkdownFile::closeFindBar() {
    if (!searchContainer->isVisibleTo(this))
        return;
    // The keyboard goes back to the pane being read before the bar hides: left to itself it would
    // move on to the next control of the window, the explorer list, whose heading rows scroll the
    // page to their heading.
    if (editor->isVisibleTo(this))
        editor->setFocus(Qt::OtherFocusReason);
    else
        viewer->setFocus(Qt::OtherFocusReason);
    searchContainer->hide();
    initView(-1);
}

void MarkdownFile::searchContainer_Initiate(const QString& text) {
    viewer->Search(text);
    editor->Find(text, false, false, false, false);
}

void MarkdownFile::searchContainer_Clear() {
    viewer->SearchClear();
}

void MarkdownFile::searchContainer_ScrollTo(qint64 index) {
    viewer->ScrollTo(index);
}

void MarkdownFile::searchContainer_Dismiss() {
    // As the search button closes the bar.
    closeFindBar();
}

void MarkdownFile::viewer_SearchResultsCount(qint64 count) {
    searchContainer->setResultsCount(count);
}

// ---- Printing and export ----------------------------------------------------------------------

void MarkdownFile::buttonPrint_Opening() {
    buttonPrint->setIcon(icon(1, QStringLiteral("print")));
}

void MarkdownFile::buttonPrint_Pressed() {
    PopupMenu menu;
    for (const char* caption :
         {"Visual", "Source", "Diff", "-", "Visual PDF", "Source PDF", "Diff PDF", "-", "HTML File"})
        menu.AddItem(QLatin1String(caption));
    const std::optional<PopupMenu::Item> chosen = menu.ShowBeside(buttonPrint);
    if (!chosen)
        return;
    const auto is = [&chosen](const char* caption) {
        return chosen->Caption.compare(QLatin1String(caption), Qt::CaseInsensitive) == 0;
    };
    if (is("Visual"))
        PrintVisual();
    else if (is("Source"))
        PrintSource();
    else if (is("Diff"))
        PrintDiff();
    else if (is("Visual PDF"))
        PrintVisualToPDF();
    else if (is("Source PDF"))
        PrintSourceToPDF();
    else if (is("Diff PDF"))
        PrintDiffToPDF();
    else if (is("HTML File"))
        ExportToHTML();
}

void MarkdownFile::PrintVisual() {
    // One print at a time: the page lays itself out for one printer at a time.
    if (mVisualPrint)
        return;
    // The page is made from the editor's text with every key typed before the print: the text the
    // view was last given may be a report behind them.
    const QString notDone = QStringLiteral("The rendered page was not printed");
    SettleText(notDone, printWork(), [this, notDone] {
        if (mVisualPrint || refusesHalfCharacter(notDone))
            return;
        auto printer = std::make_unique<QPrinter>(QPrinter::PrinterResolution);
        PaperLayout::Prepare(*printer, displayName(), proposedPdfFile());
        // The dialog runs a nested loop, in which the document may be closed.
        const QPointer<MarkdownFile> self(this);
        if (!DialogService::Instance().Print(window(), printer.get()) || !self)
            return;
        auto* job = new VisualPrintJob(viewer, std::move(printer), window(), this);
        mVisualPrint = job;
        connect(job, &VisualPrintJob::Finished, this, [this, job](bool ok, bool cancelled, const QString& error) {
            job->deleteLater();
            mVisualPrint = nullptr;
            updateExportWait();
            // The message waits until the job has let go of its signal.
            if (!ok && !cancelled)
                job->TellFailure(error, window(), displayName());
        });
        updateExportWait();
        job->Start();
    });
}

void MarkdownFile::PrintSource() {
    const QString notDone = QStringLiteral("The source was not printed");
    SettleText(notDone, {}, [this, notDone] {
        if (!refusesHalfCharacter(notDone))
            editor->PrintDocument(path ? path->Name() : QString(), proposedPdfFile());
    });
}

void MarkdownFile::PrintDiff() {
    const QString notDone = QStringLiteral("The differences were not printed");
    SettleText(notDone, {}, [this, notDone] {
        if (refusesHalfCharacter(notDone))
            return;
        QPrinter printer(QPrinter::HighResolution);
        PaperLayout::Prepare(printer, displayName(), proposedPdfFile());
        diff->Print(&printer);
    });
}

void MarkdownFile::PrintVisualToPDF() {
    // As the print: the view waits for the page made from this text (see MarkdownViewer::writePDF).
    const QString notDone = QStringLiteral("The rendered page was not exported");
    SettleText(notDone, pdfWork(), [this, notDone] {
        if (!refusesHalfCharacter(notDone))
            viewer->PrintToPDF();
    });
}

void MarkdownFile::PrintSourceToPDF() {
    const QString notDone = QStringLiteral("The source was not exported");
    SettleText(notDone, {}, [this, notDone] {
        if (!refusesHalfCharacter(notDone))
            editor->PrintToPDF(QString(), proposedPdfFile());
    });
}

void MarkdownFile::PrintDiffToPDF() {
    const QString notDone = QStringLiteral("The differences were not exported");
    SettleText(notDone, {}, [this, notDone] {
        if (!refusesHalfCharacter(notDone))
            diff->PrintToPDF(nullptr, proposedPdfFile());
    });
}

void MarkdownFile::ExportToHTML() {
    RequestHTML(QStringLiteral("export"));
}

void MarkdownFile::RequestHTML(const QString& id) {
    if (!path) {
        reportError(QStringLiteral("The document has no file yet: save it before exporting it as HTML."));
        return;
    }
    // The view's page is made from the editor's text with every key typed before the export (the
    // text it was last given may be a report behind them); a request still waiting for its page
    // gets them too.
    const QString notDone = QStringLiteral("The rendered page was not exported");
    SettleText(notDone, htmlWork(), [this, notDone, id] {
        // The same request asked again while the page is being made for it is that request: one
        // dialog.
        if (refusesHalfCharacter(notDone) || mPendingExports.contains(id))
            return;
        mPendingExports << id;
        updateExportWait();
        // The view makes its page whole first, whichever view shows: a page never made, resting or
        // lost has no content to give. It answers with HTMLReady, or HTMLNotMade.
        viewer->ToHTML(id);
    });
}

QString MarkdownFile::printWork() const {
    return QStringLiteral("Printing %1").arg(PlainText::ShowDirectionMarks(displayName()));
}

QString MarkdownFile::pdfWork() const {
    return QStringLiteral("Exporting %1 as PDF").arg(PlainText::ShowDirectionMarks(displayName()));
}

QString MarkdownFile::htmlWork() const {
    return QStringLiteral("Exporting %1 as HTML").arg(PlainText::ShowDirectionMarks(displayName()));
}

QString MarkdownFile::exportWork() const {
    for (auto settling = mSettling.crbegin(); settling != mSettling.crend(); ++settling)
        if (!settling->work.isEmpty())
            return settling->work;
    if (mVisualPrint)
        return printWork();
    if (viewer && viewer->isWritingPdf())
        return pdfWork();
    if (!mPendingExports.isEmpty())
        return htmlWork();
    return {};
}

void MarkdownFile::updateExportWait() {
    const QString work = exportWork();
    if (work.isEmpty()) {
        if (mExportWaitTimer)
            mExportWaitTimer->stop();
        if (panelExportWait && panelExportWait->isVisibleTo(this)) {
            panelExportWait->hide();
            initView(-1);
        }
        return;
    }
    if (panelExportWait && panelExportWait->isVisibleTo(this)) {
        panelExportWait->setWork(work);
        return;
    }
    if (!mExportWaitTimer) {
        mExportWaitTimer = new QTimer(this);
        mExportWaitTimer->setSingleShot(true);
        mExportWaitTimer->setInterval(ExportWaitShowMs);
        connect(mExportWaitTimer, &QTimer::timeout, this, &MarkdownFile::exportWaitTimer_Action);
    }
    if (!mExportWaitTimer->isActive())
        mExportWaitTimer->start();
}

void MarkdownFile::exportWaitTimer_Action() {
    const QString work = exportWork();
    if (work.isEmpty())
        return;
    if (!panelExportWait)
        panelExportWait = new containerExportWait(this);
    panelExportWait->setWork(work);
    panelExportWait->show();
    initView(-1);
}

void MarkdownFile::viewer_PdfUnderWayChanged() {
    updateExportWait();
}

void MarkdownFile::viewer_HTMLNotMade(const QString& id) {
    mPendingExports.removeAll(id);
    updateExportWait();
    FileNotWritten::Tell(window(), QStringLiteral("HTML"), QStringLiteral("the rendered page could not be made"), {},
                         displayName());
}

QString MarkdownFile::HTMLFileName(const QString& documentName) {
    const qsizetype dot = documentName.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? documentName : documentName.left(dot)) + QStringLiteral(".html");
}

// The content as the page gave it, after a declaration of its encoding (without one a browser
// reads a local file in a legacy encoding and garbles every character outside ASCII) and the start
// of the body: a browser then reads the content as the page holds it, a style sheet or template
// at its start and white space before its first element among it, not in the head.
QByteArray MarkdownFile::HTMLFileText(const QString& html) {
    return QByteArrayLiteral("<meta charset=\"utf-8\">\n<body>") + html.toUtf8();
}

void MarkdownFile::viewer_HTMLReady(const QString& id, const QString& html) {
    mPendingExports.removeAll(id);
    updateExportWait();
    emit HTMLReady(id, html);
    QList<FileType> types;
    if (const FileType* type = FileTypeGroup1::HTMLdocument())
        types << *type;
    // Beside the document: notes.md proposes notes.html in the same folder.
    const QString suggested =
        path ? QFileInfo(path->NativePath()).dir().filePath(HTMLFileName(path->Name())) : HTMLFileName(QStringLiteral("Untitled"));
    // The dialog runs a nested loop, in which the document may be closed: the file chosen is
    // written all the same, and a failure told all the same; only the reveal needs the document.
    const QPointer<MarkdownFile> self(this);
    const QString title = displayName();
    const QString chosen =
        DialogService::Instance().SaveFile(window(), QStringLiteral("Save HTML"), suggested, types);
    if (chosen.isEmpty())
        return;
    QString error;
    const bool written = AtomicFile::Write(chosen, HTMLFileText(html), &error);
    if (!written) {
        // Told from the event loop: this runs inside the view's signal.
        FileNotWritten::TellLater(self ? window() : nullptr, QStringLiteral("HTML"), error, chosen, title);
        return;
    }
    if (self)
        revealFile(chosen);
}

void MarkdownFile::revealFile(const QString& file) {
    const FolderItem item(file, FolderItem::PathMode::Native);
    Extensions::ShowOnDisk(&item);
}

// ---- Git button -------------------------------------------------------------------------------

void MarkdownFile::buttonGit_Opening() {
    buttonGit->setIcon(icon(2, QStringLiteral("git-alt")));
    buttonGit->setEnabled(true);
}

void MarkdownFile::buttonGit_Pressed() {
    if (!path)
        return;
    PopupMenu menu;
    for (const QString& caption :
         GitButtonLook::MenuCaptions(qint64(git->CurrentStatus()), git->CommitDelta()))
        menu.AddItem(caption);
    const std::optional<PopupMenu::Item> chosen = menu.ShowBeside(buttonGit);
    if (!chosen)
        return;
    const QString first = chosen->Caption.section(QLatin1Char(' '), 0, 0);
    const bool adding = first.compare(QLatin1String("Add"), Qt::CaseInsensitive) == 0;
    const bool committing = first.compare(QLatin1String("Commit"), Qt::CaseInsensitive) == 0;
    // Inert until the runner's next report.
    buttonGit->setEnabled(false);
    buttonGit->setBackgroundColor(std::nullopt);
    buttonGit->update();
    // Adding or committing the document: its mark is brought up to date with the editor's text. A
    // text that cannot be had leaves the repository alone; the button shows its state again.
    if (adding || committing) {
        SettleText(adding ? QStringLiteral("Nothing was added") : QStringLiteral("Nothing was committed"), {},
                   [this, caption = chosen->Caption] { runGitChoice(caption); }, [this] { refreshGitStatus(); });
        return;
    }
    runGitChoice(chosen->Caption);
}

void MarkdownFile::runGitChoice(const QString& caption) {
    const QString word = caption.section(QLatin1Char(' '), 0, 0);
    const auto is = [&word](const char* caption) {
        return word.compare(QLatin1String(caption), Qt::CaseInsensitive) == 0;
    };
    if (is("Commit")) {
        // The dialog deletes itself once closed; it commits or refreshes the status itself.
        (new windowCommitMessage(git))->ShowModal();
        return;
    }
    // A choice made while the runner is busy is dropped; its running chain reports at its end.
    if (git->IsRunning())
        return;
    if (is("Add"))
        git->Add();
    else if (is("Fetch"))
        git->Fetch(); // asks before it replaces a file with uncommitted changes
    else if (is("Push"))
        git->Push();
    else if (is("Refresh"))
        git->Status();
}

void MarkdownFile::onFileGitUpdated() {
    if (!git || sender() != git)
        return;
    if (const std::optional<Color> colour =
            GitButtonLook::Background(qint64(git->CurrentStatus()), git->CommitDelta()))
        buttonGit->setBackgroundColor(ColorGroup(*colour));
    // git's words (a hook's, a server's) are shown as they are.
    buttonGit->setToolTip(PlainText::ToolTip(GitButtonLook::Tooltip(git->StatusText(), git->StatusCode())));
    buttonGit->setEnabled(true);
    buttonGit->update();
}

// ---- Formatting and the assistant -------------------------------------------------------------

void MarkdownFile::buttonPrettify_Opening() {
    buttonPrettify->setIcon(icon(1, QStringLiteral("wand-magic")));
}

void MarkdownFile::buttonPrettify_Pressed() {
    Prettify();
}

void MarkdownFile::buttonSnippets_Opening() {
    buttonSnippets->setIcon(icon(1, QStringLiteral("wand-magic")));
}

void MarkdownFile::buttonSnippets_Pressed() {
    Prettify();
}

void MarkdownFile::editor_UIReady() {
    formatter->Install();
}

void MarkdownFile::editor_TextShown() {
    formatter->TextShown();
}

void MarkdownFile::Prettify() {
    if (!IsEditable)
        return;
    // An editor whose page was never made (the source not yet shown) makes it. The format waits
    // until the editor holds the text and what the user typed before the press.
    if (editor->IsPageWaiting())
        editor->StartPage();
    editor->WhenTextIn([self = QPointer<MarkdownFile>(this)] {
        if (self)
            self->SettleText(QStringLiteral("The document was not formatted"), {},
                             [formatter = self->formatter] { formatter->Format(); });
    });
}

void MarkdownFile::formatter_Finished(const QString& error) {
    if (!error.isEmpty())
        reportError(
            QStringLiteral("The document was not formatted, and its text is unchanged: %1").arg(error));
}

void MarkdownFile::buttonAI_Opening() {
    buttonAI->setIcon(icon(1, QStringLiteral("robot")));
}

void MarkdownFile::buttonAI_Pressed() {
    // Any earlier window stays open and works on its own; the container knows the last one.
    aiWindow = new windowAgent(this);
    aiWindow->show();
}
