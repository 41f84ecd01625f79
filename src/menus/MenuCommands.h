#pragma once

#include "services/BookmarkedFolderItem.h"

#include <QString>
#include <functional>

class FileGit;
class MarkdownFile;
class RecentFiles;

// The File menu's commands and Recent > Clear. Each acts on the frontmost main window, found
// anew for every command, and its current document; each returns whether it handled the
// command (Save and Save As do not without a document).
//
// A save that fails and a Git command that the runner refuses (one already running) end in a
// message to the user; the document keeps its edits.
class MenuCommands {
public:
    struct Target {
        // Finds (or makes) the frontmost main window and gives its current document, or nullptr.
        std::function<MarkdownFile*()> CurrentDocument;
        // Finds (or makes) the frontmost main window and adds a new document to it.
        std::function<void()> NewDocument;
        // Finds (or makes) the frontmost main window and opens the file there, selected.
        std::function<void(const BookmarkedFolderItemPtr&)> OpenDocument;
        // The recent-document list, or nullptr.
        std::function<RecentFiles*()> Recents;
        // Shows the commit dialog for a runner until it closes; empty: the real dialog.
        std::function<void(FileGit*)> Commit;
    };

    static constexpr const char* OpenTitle = "Open Markdown File";

    explicit MenuCommands(Target target);

    bool FileNew();
    bool FileOpen();
    bool FileSave();
    bool FileSaveAs();
    bool PrintVisual();
    bool PrintSource();
    bool PrintDiff();
    bool ExportVisualPDF();
    bool ExportSourcePDF();
    bool ExportDiffPDF();
    bool ExportVisualHTML();
    bool GitRefresh();
    bool GitAdd();
    bool GitCommit();
    bool GitFetch();
    bool GitPush();
    bool RecentClear();

private:
    bool save(bool saveAs);
    bool onDocument(void (MarkdownFile::*operation)());
    bool onGit(void (FileGit::*operation)());

    Target mTarget;
};
