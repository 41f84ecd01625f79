#include "document/MarkdownFile.h"

#include "app/App.h"
#include "app/FileTypeGroup1.h"
#include "app/PinnedFiles.h"
#include "app/RecentFiles.h"
#include "app/SettingsAccess.h"
#include "app/SettingsProvider.h"
#include "assistant/windowAgent.h"
#include "diff/DiffViewer.h"
#include "document/MarkdownViewer.h"
#include "document/NotesSidecar.h"
#include "git/FileGit.h"
#include "platform/AtomicFile.h"
#include "platform/DialogService.h"
#include "platform/RuntimeException.h"
#include "suite/TarveshColors.h"
#include "suite/TarveshSyntaxEditor.h"
#include "suite/WebPageHost.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QResizeEvent>

namespace {

// Sets a flag for the life of a scope, so every way out of a save clears it.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : mFlag(flag) { mFlag = true; }
    ~FlagScope() { mFlag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& mFlag;
};

} // namespace

MarkdownFile::MarkdownFile(BookmarkedFolderItemPtr file, bool editable, QWidget* parent)
    : lsContainer(parent), IsEditable(editable), path(std::move(file)) {
    if (App* app = App::instance())
        misDiffVisible = app->ShowDiffs;
    makeGit();

    viewer = new MarkdownViewer(this);
    editor = new TarveshSyntaxEditor(this);
    editor->setMode(TarveshSyntaxEditor::Modes::markdown);
    editor->setTheme(TarveshSyntaxEditor::Themes::clouds_midnight);
    editor->setFontFamily(QStringLiteral("Monospace"));
    // Errors escaping the editor's page calls reach the application's handler, as the view's do.
    editor->Host()->setErrorSink([](const RuntimeException& error) {
        if (App* app = App::instance())
            app->UnhandledException(error);
    });
    diff = new DiffViewer(this);
    diff->setBaseText(QString());
    diff->setChangeContextLines(0);
    diff->setCompareText(QString());

    connect(viewer, &MarkdownViewer::Opening, this, &MarkdownFile::viewer_Opening);
    connect(viewer, &MarkdownViewer::ScrollChanged, this, &MarkdownFile::viewer_ScrollChanged);
    connect(viewer, &MarkdownViewer::HeadingsAvailable, this, &MarkdownFile::viewer_HeadingsAvailable);
    connect(viewer, &MarkdownViewer::HTMLReady, this, &MarkdownFile::HTMLReady);
    connect(editor, &TarveshSyntaxEditor::Opening, this, &MarkdownFile::editor_Opening);
    connect(editor, &TarveshSyntaxEditor::Change, this, &MarkdownFile::editor_Change);
}

MarkdownFile::~MarkdownFile() {
    if (aiWindow)
        aiWindow->close();
}

void MarkdownFile::makeGit() {
    delete git;
    git = new FileGit(path, this);
    connect(git, &FileGit::Updated, this, &MarkdownFile::git_Updated);
}

void MarkdownFile::git_Updated() {
    // After a save under another name the runner follows the new file once its step is done.
    if (mGitFollowsPath && !git->IsRunning()) {
        mGitFollowsPath = false;
        makeGit();
    }
}

void MarkdownFile::refreshGitStatus() {
    if (git && !git->IsRunning())
        git->Status();
}

void MarkdownFile::handleOpening() {
    // The panes open with the container, before it, whether or not the first view shows them.
    viewer->Open();
    editor->Open();
    lsContainer::handleOpening();
    bool ok = false;
    const qint64 index = SettingsAccess::Lookup(QStringLiteral("defaultView"), QStringLiteral("0")).toLongLong(&ok);
    initView(ok ? index : 0);
    Reload();
}

void MarkdownFile::viewer_Opening() {
    if (path && path->Exists())
        viewer->LoadContent(FrontMatter::Extract(savedContent).content);
}

void MarkdownFile::editor_Opening() {
    editor->setTheme(TarveshColors::SystemAware::IsDarkMode(false) ? TarveshSyntaxEditor::Themes::tomorrow_night_eighties
                                                      : TarveshSyntaxEditor::Themes::chrome);
    editor->setText(savedContent);
    diff->setBaseText(savedContent);
    diff->setCompareText(savedContent);
    editor->ClearHistory();
}

void MarkdownFile::viewer_ScrollChanged(const QString& id) { emit ScrollChanged(id); }

void MarkdownFile::viewer_HeadingsAvailable(const HeadingTree& headings) { emit HeadingsAvailable(headings); }

QString MarkdownFile::displayName() const { return path ? path->Name() : QStringLiteral("Untitled Document"); }

void MarkdownFile::reportError(const QString& text) {
    DialogService::Message message;
    message.Title = displayName();
    message.Text = text;
    message.Kind = DialogService::Icon::Caution;
    DialogService::Instance().ShowMessage(window(), message);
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
        reportError(QStringLiteral("The file %1 could not be read: %2").arg(path->NativePath(), file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        reportError(QStringLiteral("The file %1 could not be read: %2").arg(path->NativePath(), file.errorString()));
        return;
    }
    file.close();

    const qint64 selStart = editor->SelStart();
    const qint64 selLength = editor->SelLength();
    const bool wasValid = mLoaded.IsValidUTF8();
    mLoaded = DocumentText::FromBytes(bytes);
    savedContent = mLoaded.Text();
    if (!mLoaded.IsValidUTF8() && wasValid)
        reportError(QStringLiteral("The file %1 is not valid UTF-8 text. Characters that cannot be read are shown as "
                                   "replacement characters; you will be asked before a save replaces the file.")
                        .arg(path->Name()));

    const FrontMatter split = FrontMatter::Extract(savedContent);
    Metadata = split.metadata;
    viewer->LoadContent(split.content);
    editor->setText(savedContent);
    editor->setSelStart(selStart);
    editor->setSelLength(selLength);
    if (diff->BaseText().isEmpty())
        diff->setBaseText(savedContent);
    diff->setCompareText(savedContent);
    setIsChanged(false);
    refreshGitStatus();
}

void MarkdownFile::takeText(const QString& text) {
    const FrontMatter split = FrontMatter::Extract(text);
    Metadata = split.metadata;
    viewer->LoadContent(split.content);
    diff->setCompareText(text);
    refreshGitStatus();
}

void MarkdownFile::editor_Change() {
    const QString text = editor->Text();
    setIsChanged(differsFromSaved(text));
    takeText(text);
}

bool MarkdownFile::differsFromSaved(const QString& text) const {
    // Exact: a change of letter case is an edit. The editor may unify line endings, which is no
    // edit: a save writes the file's own line endings back.
    return text != savedContent &&
           DocumentText::NormaliseLineEndings(text) != DocumentText::NormaliseLineEndings(savedContent);
}

QString MarkdownFile::SourceCode() { return editor->Text(); }

void MarkdownFile::setSourceCode(const QString& text) {
    setIsChanged(differsFromSaved(text));
    editor->setText(text);
    takeText(text);
}

void MarkdownFile::setIsChanged(bool value) {
    mIsChanged = value;
    initView(-1);
    emit Changed();
}

void MarkdownFile::setIsDiffVisible(bool value) {
    misDiffVisible = value;
    initView(-1);
}

void MarkdownFile::ScrollTo(const Json::Value& heading) {
    if (!heading.is_object())
        return;
    const QString id = Json::String(heading, "id");
    if (id.isEmpty())
        return;
    viewer->ScrollTo(id);
    editorScrollToHeader(heading);
}

void MarkdownFile::editorScrollToHeader(const Json::Value& heading) {
    if (!heading.contains("text") || !heading.contains("level"))
        return;
    QString s = QStringLiteral(" ") + Json::ToText(heading["text"]);
    const qint64 level = Json::ToText(heading["level"]).toLongLong();
    for (qint64 i = 0; i < level; ++i)
        s.prepend(QLatin1Char('#'));
    editor->Find(s, false, true, false, false);
}

void MarkdownFile::SetFocus() {
    switch (mViewIndex) {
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
    FlagScope writing(IsWriting);
    if (!IsEditable)
        return false;
    if (!editor->isReady()) {
        reportError(QStringLiteral("The document cannot be saved yet: its editor is still loading. Try again in a moment."));
        return false;
    }
    bool fresh = false;
    const QString text = editor->Text(fresh);
    if (!fresh) {
        reportError(QStringLiteral("The document was not saved: the editor did not hand over its text in time. "
                                   "Try again in a moment."));
        return false;
    }

    BookmarkedFolderItemPtr target = path;
    if (!target || saveAs) {
        const QString chosen = DialogService::Instance().SaveFile(window(), QStringLiteral("Save Markdown File"), QString(),
                                                                  {*FileTypeGroup1::MarkdownDocument()});
        if (chosen.isEmpty())
            return false;
        target = std::make_shared<BookmarkedFolderItem>(chosen, FolderItem::PathMode::Native);
    }

    const QString content = getSaveContent(text);
    const bool sameFile = path && target->NativePath() == path->NativePath();
    if (sameFile && !mLoaded.IsValidUTF8() && mLoaded.Encode(content) != mLoaded.Bytes()) {
        DialogService::Message ask;
        ask.Title = QStringLiteral("Save Changes");
        ask.Text = QStringLiteral("The file %1 is not valid UTF-8 text.").arg(target->Name());
        ask.Explanation = QStringLiteral("Saving replaces the characters that could not be read with replacement "
                                         "characters. Do you wish to save?");
        ask.Buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
        ask.DefaultButton = 1;
        ask.CancelButton = 1;
        ask.Kind = DialogService::Icon::Caution;
        if (DialogService::Instance().ShowMessage(window(), ask) != 0)
            return false;
    }

    const QByteArray bytes = mLoaded.Encode(content);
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
    setIsChanged(differsFromSaved(text));
    emit Changed();
    emit Saved();
    return true;
}

bool MarkdownFile::AskToSave() {
    DialogService::Message ask;
    ask.Title = QStringLiteral("Save Changes");
    ask.Text = path ? QStringLiteral("You have made changes to the file %1.").arg(path->Name())
                    : QStringLiteral("You have unsaved changes.");
    ask.Explanation = QStringLiteral("Do you wish to save?");
    ask.Buttons = {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")};
    ask.DefaultButton = 0;
    ask.CancelButton = 2;
    switch (DialogService::Instance().ShowMessage(window(), ask)) {
    case 0:
        // A save that did not happen (cancelled dialog, write error) stops the closing.
        return SaveChanges(false);
    case 1:
        return true;
    default:
        return false;
    }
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

void MarkdownFile::initView(qint64 index) {
    if (index >= 0 && index <= 2)
        mViewIndex = index;
    const QRect area = rect();
    const bool sourceShown = mViewIndex != 0;
    const bool diffShown = sourceShown && misDiffVisible && IsEditable;
    int diffHeight = 0;
    if (diffShown) {
        if (lastDiffHeight < 0)
            lastDiffHeight = area.height() / 3;
        diffHeight = qBound(50, lastDiffHeight, qMax(50, area.height() - 54));
    }
    const int viewsHeight = qMax(0, area.height() - (diffShown ? diffHeight + 4 : 0));
    switch (mViewIndex) {
    case 0:
        viewer->setGeometry(0, 0, area.width(), viewsHeight);
        break;
    case 1:
        editor->setGeometry(0, 0, area.width(), viewsHeight);
        break;
    default: {
        const int left = lastHorzPosition > 0 ? qMin(lastHorzPosition, qMax(50, area.width() - 54)) : area.width() / 2;
        viewer->setGeometry(0, 0, left, viewsHeight);
        editor->setGeometry(left + 4, 0, qMax(0, area.width() - left - 4), viewsHeight);
        break;
    }
    }
    viewer->setVisible(mViewIndex != 1);
    editor->setVisible(sourceShown);
    diff->setVisible(diffShown);
    if (diffShown)
        diff->setGeometry(0, area.height() - diffHeight, area.width(), diffHeight);
}

void MarkdownFile::resizeEvent(QResizeEvent* event) {
    lsContainer::resizeEvent(event);
    initView(-1);
}

void MarkdownFile::closeEvent(QCloseEvent* event) {
    if (aiWindow)
        aiWindow->close();
    lsContainer::closeEvent(event);
}
