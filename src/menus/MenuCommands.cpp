#include "menus/MenuCommands.h"

#include "services/FileTypeGroup1.h"
#include "services/PathNotices.h"
#include "services/RecentFiles.h"
#include "document/MarkdownFile.h"
#include "git/FileGit.h"
#include "git/windowCommitMessage.h"
#include "platform/DialogService.h"
#include "platform/RuntimeException.h"

#include <QFileInfo>
#include <QPointer>

namespace {
void showFailure(const QString& title, const QString& text, const QString& explanation) {
    DialogService::Message message;
    message.Title = title;
    message.Text = text;
    message.Explanation = explanation;
    message.Kind = DialogService::Icon::Caution;
    DialogService::Instance().ShowMessage(nullptr, message);
}
} // namespace

MenuCommands::MenuCommands(Target target) : mTarget(std::move(target)) {}

bool MenuCommands::FileNew() {
    mTarget.NewDocument();
    return true;
}

bool MenuCommands::FileOpen() {
    // The dialog starts beside the document in view: the next file wanted is most often its neighbour.
    // The home page is the program's own file, whose folder is nothing of the user's.
    QString folder;
    if (MarkdownFile* document = mTarget.CurrentDocument(); document && document->IsEditable && document->path)
        folder = QFileInfo(document->path->NativePath()).absolutePath();
    const QStringList chosen = DialogService::Instance().OpenFiles(
        nullptr, QString::fromLatin1(OpenTitle), {*FileTypeGroup1::MarkdownDocument()}, folder);
    // A chosen file may have gone meanwhile, its folder too: what does not open is told as the
    // command line's paths are, once the others have opened.
    PathNotices notices;
    for (const QString& path : chosen)
        // Each file selects its row in turn, so the last one chosen ends up current.
        if (BookmarkedFolderItemPtr file = notices.Take(path, true))
            mTarget.OpenDocument(file);
    notices.Tell(nullptr);
    return true;
}

bool MenuCommands::FileSave() {
    return save(false);
}

bool MenuCommands::FileSaveAs() {
    return save(true);
}

bool MenuCommands::save(bool saveAs) {
    MarkdownFile* document = mTarget.CurrentDocument();
    if (!document)
        return false;
    // The save takes its turn behind the keys typed before it and waits for the editor's text
    // without holding the window (keys typed meanwhile go in once it has read the text); it runs
    // from the event loop, never inside the editor's hand-over of those keys.
    document->SettleText(QStringLiteral("The document was not saved"), {},
                         [document = QPointer<MarkdownFile>(document), saveAs] {
                             if (!document)
                                 return;
                             try {
                                 // A save that fails is reported by the document and leaves it
                                 // changed.
                                 document->SaveChanges(saveAs);
                             } catch (const RuntimeException& error) {
                                 showFailure(QStringLiteral("Save Changes"),
                                             QStringLiteral("The document was not saved."), error.Message());
                             }
                         });
    return true;
}

bool MenuCommands::onDocument(void (MarkdownFile::*operation)()) {
    if (MarkdownFile* document = mTarget.CurrentDocument())
        (document->*operation)();
    return true;
}

bool MenuCommands::PrintVisual() {
    return onDocument(&MarkdownFile::PrintVisual);
}
bool MenuCommands::PrintSource() {
    return onDocument(&MarkdownFile::PrintSource);
}
bool MenuCommands::PrintDiff() {
    return onDocument(&MarkdownFile::PrintDiff);
}
bool MenuCommands::ExportVisualPDF() {
    return onDocument(&MarkdownFile::PrintVisualToPDF);
}
bool MenuCommands::ExportSourcePDF() {
    return onDocument(&MarkdownFile::PrintSourceToPDF);
}
bool MenuCommands::ExportDiffPDF() {
    return onDocument(&MarkdownFile::PrintDiffToPDF);
}
bool MenuCommands::ExportVisualHTML() {
    return onDocument(&MarkdownFile::ExportToHTML);
}

bool MenuCommands::onGit(void (FileGit::*operation)()) {
    MarkdownFile* document = mTarget.CurrentDocument();
    if (!document || !document->git)
        return true;
    // The document's runner when it runs: a Save As gives the document a new one.
    const auto run = [document = QPointer<MarkdownFile>(document), operation] {
        if (!document || !document->git)
            return;
        try {
            (document->git->*operation)();
        } catch (const RuntimeException& error) {
            // The runner takes one command at a time; the user may try again when it is done.
            showFailure(QStringLiteral("Git"), error.Message(),
                        QStringLiteral("Wait until the running Git command has finished, then try again."));
        }
    };
    // Adding the document: its mark is brought up to date with the editor's text first.
    if (operation == &FileGit::Add)
        document->SettleText(QStringLiteral("Nothing was added"), {}, run);
    else
        run();
    return true;
}

bool MenuCommands::GitRefresh() {
    return onGit(&FileGit::Status);
}
bool MenuCommands::GitAdd() {
    return onGit(&FileGit::Add);
}
bool MenuCommands::GitFetch() {
    return onGit(&FileGit::Fetch);
}
bool MenuCommands::GitPush() {
    return onGit(&FileGit::Push);
}

bool MenuCommands::GitCommit() {
    MarkdownFile* document = mTarget.CurrentDocument();
    if (!document || !document->git)
        return true;
    document->SettleText(QStringLiteral("Nothing was committed"), {},
                         [document = QPointer<MarkdownFile>(document), commit = mTarget.Commit] {
                             if (!document || !document->git)
                                 return;
                             if (commit) {
                                 commit(document->git);
                                 return;
                             }
                             // The dialog deletes itself once closed.
                             (new windowCommitMessage(document->git))->ShowModal();
                         });
    return true;
}

bool MenuCommands::RecentClear() {
    if (RecentFiles* recents = mTarget.Recents ? mTarget.Recents() : nullptr)
        recents->Clear();
    return true;
}
