#pragma once

#include "app/BookmarkedFolderItem.h"
#include "controls/lsContainer.h"
#include "document/DocumentText.h"
#include "document/FrontMatter.h"
#include "document/HeadingTree.h"
#include "document/MarkdownNote.h"
#include "platform/Json.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>

class ColoredButton;
class ColoredSegmentButton;
class ColoredSegmentButtonItem;
class DiffViewer;
class FileGit;
class MarkdownFormatter;
class MarkdownViewer;
class QPrinter;
class QShortcut;
class SectionHeader;
class TarveshSplitter;
class TarveshSyntaxEditor;
class containerFind;
class windowAgent;

// One open document: its file, the text last read or written, its front matter and change state,
// and the panes that show it (rendered view, source editor, difference pane), with its git runner
// and the assistant window opened from it.
//
// What is on disk is never put at risk: a save writes through an atomic replace and keeps the
// file's byte-order mark and line endings; a save that fails, or that would write a text the
// editor did not confirm, is reported and leaves the document changed; a file that is not valid
// UTF-8 is never rewritten without asking.
//
// The layout: a header strip of buttons (view selector, difference, search, Prettify, print, and
// at the right the assistant and Git buttons), the find bar under it, the view area (rendered view,
// a draggable bar and the editor on a backdrop) and, under a second bar, the difference pane.
// initView is the one pass that places them; every control's position is given in the
// container's coordinates (controls inside the header and the backdrop are placed in their
// parent's).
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

    // The view in force, the first selected item of the view selector: 0 rendered, 1 source,
    // 2 side by side; 0 when none is selected.
    qint64 getViewIndex() const;
    // The same, -1 when none is selected.
    qint64 currentView() const;
    // Places and shows the panes for a view (0, 1, 2); -1, or any other value, keeps the view in
    // force.
    void initView(qint64 index);

    // Printing and export; each hands the work to one pane, whose dialogs do the talking.
    void PrintVisual();
    void PrintSource();
    void PrintDiff();
    void PrintVisualToPDF();
    void PrintSourceToPDF();
    void PrintDiffToPDF();
    // Saves the rendered content as an HTML file, once the rendered page has loaded.
    void ExportToHTML();
    void RequestHTML(const QString& id);
    // The file name the HTML export suggests for a document file name.
    static QString HTMLFileName(const QString& documentName);

    // Formats the source with Prettier inside the editor's page, as one undo step.
    void Prettify();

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

    // The controls, in creation order; each carries its name as its object name.
    SectionHeader* header = nullptr;
    ColoredButton* buttonPrint = nullptr;
    ColoredButton* buttonSearch = nullptr;
    ColoredButton* buttonPrettify = nullptr;
    ColoredButton* buttonDiff = nullptr;
    ColoredButton* buttonGit = nullptr;
    ColoredSegmentButton* viewSegment = nullptr;
    ColoredButton* buttonAI = nullptr;
    containerFind* searchContainer = nullptr;
    ColoredButton* buttonNotes = nullptr;
    ColoredButton* buttonSnippets = nullptr;
    QWidget* canvasBackdropTop = nullptr;
    MarkdownViewer* viewer = nullptr;
    TarveshSplitter* splitterHorz = nullptr;
    TarveshSyntaxEditor* editor = nullptr;
    TarveshSplitter* splitterVert = nullptr;
    DiffViewer* diff = nullptr;

    // A control's rectangle in the container's coordinates.
    QRect ControlBounds(const QWidget* control) const;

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
    // Shows the written export in the file manager.
    virtual void revealFile(const QString& path);

private:
    void buildLayout();
    // The controls locked to the right edge follow the container's width.
    void placeLockedControls();
    void setBackdropHeight(int height);
    void initSegments();
    static QImage icon(qint64 type, const QString& name);

    void buttonPrint_Opening();
    void buttonPrint_Pressed();
    void buttonSearch_Opening();
    void buttonSearch_Pressed();
    void buttonPrettify_Opening();
    void buttonPrettify_Pressed();
    void buttonDiff_Opening();
    void buttonDiff_Pressed();
    void buttonGit_Opening();
    void buttonGit_Pressed();
    void viewSegment_Opening();
    void viewSegment_Pressed(int index);
    void buttonAI_Opening();
    void buttonAI_Pressed();
    void buttonSnippets_Opening();
    void buttonSnippets_Pressed();
    void searchContainer_Initiate(const QString& text);
    void searchContainer_Clear();
    void searchContainer_ScrollTo(qint64 index);
    void viewer_SearchResultsCount(qint64 count);
    void viewer_HTMLReady(const QString& id, const QString& html);
    void splitterHorz_Moving();
    void splitterVert_Moving();
    void editor_UIReady();
    void formatter_Finished(const QString& error);
    void onFileGitUpdated();
    // Ctrl+F: shows the find bar when hidden and puts the focus in it.
    void findShortcut_Activated();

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
    int lastDiffHeight = -1;
    int lastHorzPosition = -1;
    // The file as last read or written: its bytes and format.
    DocumentText mLoaded;
    // A Save As to another file waits for the running git step before the runner follows.
    bool mGitFollowsPath = false;
    QPointer<windowAgent> aiWindow;
    MarkdownFormatter* formatter = nullptr;
    QShortcut* findShortcut = nullptr;
    // The printer of a print of the rendered page, kept until the page has printed.
    std::unique_ptr<QPrinter> mVisualPrinter;
    // Exports asked for before the rendered page had loaded, by request id.
    QStringList mPendingExports;
    // Prettify was asked for before the editor had a page.
    bool mFormatWhenReady = false;
};
