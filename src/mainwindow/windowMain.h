#pragma once

#include "services/BookmarkedFolderItem.h"
#include "controls/lsWindow.h"
#include "document/HeadingTree.h"
#include "mainwindow/ExplorerIcons.h"
#include "mainwindow/ExplorerList.h"
#include "mainwindow/ExplorerPainter.h"
#include "mainwindow/FileStateRecords.h"
#include "mainwindow/PinCache.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <functional>

class DesktopRectangle;
class MarkdownFile;
class QLabel;

// The main window: the explorer list (the Home row, the open documents and their headings) in a
// 200-point column on the left, and the current document right of it. Only the current
// document's container is visible; the explorer's selection decides which one that is.
//
// It opens files, folders and new documents, takes dropped files, keeps pinned documents under
// Home, closes documents after asking about unsaved edits, and polls its documents' files once a
// second for changes on disk.
class windowMain : public lsWindow, private ExplorerListOwner {
    Q_OBJECT

public:
    // How long after the last document closed the freed heap goes back to the system.
    static constexpr int HeapReleaseDelayMs = 2000;
    static constexpr const char* Title = "Quendrel";
    static constexpr const char* UntitledLabel = "Untitled Document";

    // When the explorer's rows are made: at the window's opening, or once the window has been
    // painted (the program's first window: the home document's web view starts the web engine,
    // which would otherwise keep the window off the screen for as long).
    enum class Filling { AtOpening, AfterFirstPaint };

    // A new main window is visible from its creation on. With loadPinnedFiles false (a window
    // made for "Open in New Window") it opens without the pinned documents.
    explicit windowMain(bool loadPinnedFiles = true, QWidget* parent = nullptr,
                        Filling filling = Filling::AtOpening);
    ~windowMain() override;

    // Displays the window (restoring it when minimised) and brings it forward.
    void Show();

    // Opens a file (a folder's documents for a folder) in this window, or selects its row when it
    // is listed already. Files that are not Markdown are passed over.
    // fragment: a link's text after its "#" (empty for none), which the document scrolls to once
    // it shows.
    virtual void OpenDocument(const BookmarkedFolderItemPtr& file, bool select, const QString& fragment = QString());
    // Opens a folder's "index.md", or else the Markdown files of its tree (asking first when the
    // tree holds more than 10 files).
    void OpenFolder(const BookmarkedFolderItemPtr& folder);
    // Adds an empty document without a file, selected.
    void NewDocument();
    // Reloads the home page from App's HomeFile.
    virtual void ReloadHome();

    // The document shown right of the list.
    MarkdownFile* currentViewer() const;

    // The row label of a document's file: its name, or "folder › index.md" for an index file;
    // "Untitled Document" without a file.
    static QString RowLabel(const BookmarkedFolderItemPtr& file);
    // The text cut in its middle with "…" to at most maxChars characters.
    static QString shortenString(const QString& text, int maxChars);
    // The text cut in its middle to fit maxWidth points in the window's font (always cut).
    QString shortenToWidth(const QString& text, int maxWidth) const;

    // The explorer, for the menus and for tests.
    ExplorerList* explorer() const { return listExplorer; }
    // The documents of the window's explorer rows in row order (the home document first).
    QList<MarkdownFile*> Documents() const;
    // The text of the title bar's label (hidden, kept current).
    QString TitleLabelText() const;
    // The items of the explorer's context menu for a row, as shown ("-" separates).
    QStringList ContextMenuItems(int row);
    // Acts on a context menu choice for the row the menu was built for.
    bool ContextMenuItemSelected(const QString& caption);
    // Toggles the pin of a row's document and puts the pinned rows under Home.
    void pinFile(int row);
    // Closes a row's document after asking to save its edits; a save that waits for the editor's
    // text closes the row once it is done.
    void closeFile(int row);
    bool IsClosingDeferred() const override;
    // One pass of the file-change poll.
    void timerFileCheck_Action();
    // Opens files and folders dropped on the list as documents (see openDropped).
    void listExplorer_DropObject(const QList<QUrl>& urls);
    // Opens what a drop on the list or on a document's page carries, in its order; the paths that
    // do not open are told in one message, as the command line's are.
    void openDropped(const QList<QUrl>& urls);
    bool validateTabBarDrag(const QList<QUrl>& urls) const override;
    bool listExplorer_CellPressed(int row, int column, int x, int y) override;
    // Asked before a folder walk goes on; false stops it. Tests replace it.
    std::function<bool(qsizetype found)> WalkProgress;

protected:
    void handleOpening() override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ExplorerRowLook explorerRowLook(int row) const override;

    void setcurrentViewer(MarkdownFile* value);
    // The home row, the pinned rows and the explorer's pictures; once. Everything that adds or
    // reads rows calls it first, so a window filled after its first paint acts as one filled at
    // its opening.
    void fillExplorer();
    void buildHome();
    void loadPins();
    void updatePinnedRows();
    void OpenDocumentAt(int index, MarkdownFile* doc);
    MarkdownFile* makeDocument(const BookmarkedFolderItemPtr& file, bool editable);
    void placeDocument(MarkdownFile* doc);
    void layoutControls();

    void listExplorer_SelectionChanged();
    void onExplorerSelectionChanged(int index);
    void listExplorer_SelectedRowChosen(int row);
    // Scrolls a heading row's document to its heading; gives that document (none for a row that
    // is no heading's).
    MarkdownFile* scrollToHeadingRow(int row);
    void listExplorer_RowExpanded(int row);
    void listExplorer_ConstructContextualMenu(int row, const QPoint& globalPosition);
    MarkdownFile* getViewerFor(int index) const;
    MarkdownFile* documentAt(int row) const;
    int rowOf(const MarkdownFile* doc) const;
    void onDocumentHeadingsAvailable(MarkdownFile* doc, const HeadingTree& headings);
    void onDocumentComplete(MarkdownFile* doc);
    void onDocumentChanged(MarkdownFile* doc);
    void onDocumentSaved(MarkdownFile* doc);
    bool isOverCloseIcon(int row, int x, int y) const;
    bool isOverPinIcon(int row, int x, int y) const;
    bool isPinned(const MarkdownFile* doc) const;
    bool sameFile(const BookmarkedFolderItemPtr& a, const BookmarkedFolderItemPtr& b) const;
    void putFirstInRecents(const BookmarkedFolderItemPtr& file);
    // What the closing of the window has come to: every document answered, one kept the window
    // open, or a save it asked for waits for a document's text.
    enum class ClosingStep { Done, Kept, Waiting };
    // Closing asks about every document with edits, in row order.
    ClosingStep CancelClosing();
    // Asks the documents still to be asked, in order, up to the first that keeps the window or
    // whose save waits.
    ClosingStep askClosingQuestions();
    // The save the closing waited for is over: the closing goes on with the next document and
    // closes the window after the last, or stops when the save did not happen.
    void closingSave_Ended(bool saved);
    // Shows a document, selected in the explorer: the one a question is about, or whose save waits.
    void showDocument(MarkdownFile* doc);
    // closeFile, then closed once the row has gone (not when the document stays).
    void closeRow(int row, const std::function<void()>& closed);
    void pollDocument(MarkdownFile* doc);

    DesktopRectangle* rectSidebar = nullptr;
    QTimer* timerFileCheck = nullptr;
    DesktopRectangle* rectTitlebar = nullptr;
    QLabel* labelTitle = nullptr;
    ExplorerIcons icons;
    ExplorerPainter mPainter{icons};
    ExplorerList* listExplorer = nullptr;
    QWidget* mArea = nullptr;

    int contextualRow = 0;
    FileStateRecords fileStates;
    bool loadPinnedFiles = true;
    Filling mFilling = Filling::AtOpening;
    bool mFilled = false;
    QPointer<MarkdownFile> mcurrentViewer;
    // Every document this window holds, listed or not, so that none escapes the closing question.
    QList<QPointer<MarkdownFile>> mDocuments;
    mutable PinCache mPins;
    // The poll shows at most one question at a time.
    bool mPollAsking = false;
    // Whether the window's closing question is open.
    bool mClosing = false;
    // The closing of the window under way: the documents still to be asked, the one whose save it
    // waits for, and whether every document has had its answer (the close then goes through).
    QList<QPointer<MarkdownFile>> mClosingQueue;
    QPointer<MarkdownFile> mClosingSave;
    bool mClosingAgreed = false;
    // Documents whose row closes once their save is done.
    QList<QPointer<MarkdownFile>> mRowsSaving;
    // A change seen while the file was still being written is looked at again shortly.
    QTimer mSettleTimer;
    // Once closed documents have settled (pages deleted, their renderers ended), the heap they
    // freed goes back to the system; closes in a row restart the wait.
    QTimer mHeapReleaseTimer;
};
