#pragma once

#include "app/BookmarkedFolderItem.h"
#include "controls/lsContainer.h"
#include "document/DocumentText.h"
#include "document/FrontMatter.h"
#include "document/MarkdownNote.h"
#include "document/HeadingTree.h"
#include "platform/Json.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <memory>

class DiffViewer;
class FileGit;
class MarkdownViewer;
class TarveshSyntaxEditor;
class windowAgent;

// One open document: its file, the text last read or written, its front matter and change state,
// and the panes that show it (rendered view, source editor, difference pane), with its git runner
// and the assistant window opened from it.
//
// What is on disk is never put at risk: a save writes through an atomic replace and keeps the
// file's byte-order mark and line endings; a save that fails, or that would write a text the
// editor did not confirm, is reported and leaves the document changed; a file that is not valid
// UTF-8 is never rewritten without asking.
class MarkdownFile : public lsContainer {
    Q_OBJECT

public:
    MarkdownFile(BookmarkedFolderItemPtr file, bool editable, QWidget* parent = nullptr);
    ~MarkdownFile() override;

    // Reads the file again and refreshes every pane; a read error changes nothing and is reported.
    void Reload();
    // Writes the document (to a file chosen in the save dialog for a new document or with
    // saveAs). True when the text is on disk.
    bool SaveChanges(bool saveAs);
    // Asks whether to save a changed document: true when closing may go on (saved, or "No").
    bool AskToSave();

    QString SourceCode();
    void setSourceCode(const QString& text);

    // Moves the rendered view and the editor to one heading record of the heading tree.
    void ScrollTo(const Json::Value& heading);
    void SetFocus();

    bool IsChanged() const { return mIsChanged; }
    void setIsChanged(bool value);
    bool isDiffVisible() const { return misDiffVisible; }
    void setIsDiffVisible(bool value);

    bool IsPinned() const;
    void setIsPinned(bool value);

    QList<MarkdownNote> Notes() const;
    void AddNote(const MarkdownNote& note);
    void UpdateNote(const MarkdownNote& note);
    void RemoveNote(const MarkdownNote& note);

    // The view in force: 0 rendered, 1 source, 2 side by side.
    qint64 getViewIndex() const { return mViewIndex; }
    // Places and shows the panes for a view; -1 keeps the view in force.
    void initView(qint64 index);

    // The assistant's conversation for this document; kept here, read and written by the window.
    // Shared with the assistant's client, whose appends and removals change it; none until the
    // first window stores one.
    std::shared_ptr<Json::Value> AgentHistory;
    FileGit* git = nullptr;
    bool IsEditable = true;
    bool IsWriting = false;
    FrontMatterEntries Metadata;
    BookmarkedFolderItemPtr path;
    QString savedContent;

    MarkdownViewer* viewer = nullptr;
    TarveshSyntaxEditor* editor = nullptr;
    DiffViewer* diff = nullptr;

signals:
    void Changed();
    void HeadingsAvailable(const HeadingTree& headings);
    void HTMLReady(const QString& id, const QString& html);
    void Saved();
    void ScrollChanged(const QString& id);

protected:
    void handleOpening() override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void viewer_Opening();
    void viewer_ScrollChanged(const QString& id);
    void viewer_HeadingsAvailable(const HeadingTree& headings);
    void editor_Opening();
    void editor_Change();
    void git_Updated();

    // Takes a new text from the editor or the assistant into the view and the difference pane.
    void takeText(const QString& text);
    void refreshGitStatus();
    bool differsFromSaved(const QString& text) const;
    void makeGit();
    void editorScrollToHeader(const Json::Value& heading);
    // The text a save writes: the editor's text, whose front matter stays as the user wrote it.
    QString getSaveContent(const QString& text);
    void reportError(const QString& text);
    QString displayName() const;

    bool mIsChanged = false;
    bool misDiffVisible = false;
    qint64 mViewIndex = 0;
    int lastDiffHeight = -1;
    int lastHorzPosition = -1;
    // The file as last read or written: its bytes and format.
    DocumentText mLoaded;
    // A Save As to another file waits for the running git step before the runner follows.
    bool mGitFollowsPath = false;
    QPointer<windowAgent> aiWindow;
};
