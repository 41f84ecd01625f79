#pragma once

#include "services/BookmarkedFolderItem.h"
#include "controls/lsContainer.h"
#include "document/DocumentText.h"
#include "document/EditorTextWait.h"
#include "document/FrontMatter.h"
#include "document/HeadingTree.h"
#include "document/TextOrigin.h"
#include "document/MarkdownNote.h"
#include "document/TextForms.h"
#include "platform/Json.h"
#include "suite/svg/TarveshFontAwesome.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class ColoredButton;
class ColoredSegmentButton;
class ColoredSegmentButtonItem;
class DiffViewer;
class FileGit;
class MarkdownFormatter;
class MarkdownViewer;
class QPrinter;
class QShortcut;
class QTimer;
class SectionHeader;
class TarveshSplitter;
class TarveshSyntaxEditor;
class VisualPrintJob;
class containerFind;
class containerExportWait;
class containerSaveWait;
class windowAgent;

// One open document: its file, the text last read or written, its front matter and change state,
// and the panes that show it (rendered view, source editor, difference pane), with its git runner
// and the assistant window opened from it.
//
// What is on disk is never put at risk: a save writes through an atomic replace and keeps the
// file's byte-order mark and line endings; a save in place cut short is offered back when the
// document next opens; a save that fails, or that would write a text the editor did not confirm,
// is reported and leaves the document changed; a file that is not valid UTF-8 is never rewritten
// without asking.
//
// Typing is never lost: the editor's page reports an edit at once ("isDirty") and the text a second
// after the last edit of a burst. The first report marks the document changed (Save, the explorer's
// mark, the close and reload questions follow it at once); the text report, or a fresh read of the
// page, settles the mark (an edit that restores the saved text clears it). Every decision and write
// that depends on the text (save, close, quit, the reload question, printing the source or the
// differences, formatting, Git, the assistant) reads the page's text first; when the page does not
// answer, it is refused with a message and the document stays changed. Closing and quitting are
// not held up by a page that cannot answer yet: an edit known at the keystroke is asked about at
// once, and a save chosen then waits for the text without holding the program. Nothing is read
// from the page inside a handler of the page's own messages: the text report carries the text.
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
    // The icons of every document's header, for drawing them ahead of the first document.
    static QList<TarveshFontAwesome::Ahead> HeaderIcons();
    MarkdownFile(BookmarkedFolderItemPtr file, bool editable, QWidget* parent = nullptr);
    ~MarkdownFile() override;

    // Reads the file again and refreshes every pane; a read error changes nothing and is reported.
    void Reload();
    // Writes the document (to a file chosen in the save dialog for a new document or with
    // saveAs). True when the text is on disk.
    bool SaveChanges(bool saveAs);
    // A document with a line longer than this many characters opens read-only: the editor would
    // otherwise spend minutes on each key.
    static constexpr qsizetype MaxEditableLine = 500'000;
    bool IsLineTooLong() const { return mLineTooLong; }
    // Asks whether to save a changed document: true when closing may go on (saved, or "No").
    bool AskToSave();
    // What the question before closing came to: the document may close (saved, unchanged, or
    // "No"), stays ("Cancel", or the save did not happen), or its save waits for the editor's text
    // (SaveToCloseEnded follows).
    enum class Closing { Close, Keep, Saving };
    // The object name of every document's source editor (pages made ahead are made for it).
    static QString EditorName() { return QStringLiteral("editor"); }

    QString SourceCode();
    // Replaces the text everywhere it shows, as one step of the editor's undo history.
    void setSourceCode(const QString& text);
    // The editor's text read from its page now, with the changed state brought up to date;
    // std::nullopt when the page did not answer (the state then stays as it was).
    std::optional<QString> ReadSourceCode();
    // Before work that depends on the text (a save, a print, an export, Git, formatting): once the editor
    // has handed over its text with every key typed before and none after (EditorTextWait), the
    // changed state is brought up to date and then runs; the program goes on meanwhile, and what
    // the user types waits in the editor until then has run. When the text cannot be had, says that
    // notDone happened not (a message) and runs nothing. work: an export or print of the rendered
    // page (see ExportWaitShowMs), as its strip names it. A wait still under way when the document
    // closes goes with it, and one whose text comes while the question before closing is open runs
    // once the document stays. notDoneThen runs after the message, when there is one.
    void SettleText(const QString& notDone, const QString& work, std::function<void()> then,
                    std::function<void()> notDoneThen = {});
    // Whether work waits for the editor's text (SettleText).
    bool IsSettlingText() const { return !mSettling.isEmpty(); }
    // Whether the document may close: reads the text, asks to save a changed one. An edit known at
    // the keystroke is asked about at once, also while the editor cannot yet hand over its text
    // (a large document still going into its page): "No" closes without it, and "Yes" waits for the
    // text, with a strip saying so whose Cancel stops the wait, and then saves it whole. A page that
    // does not answer with no edit known leaves nothing to lose.
    Closing ConfirmClose();
    // A save asked for at closing waits for the editor's text.
    bool IsSavingToClose() const { return mSaveWait != nullptr; }
    // Stops that wait: nothing is written, the document keeps its edits; SaveToCloseEnded(false).
    void CancelSaveToClose();
    // How long that wait lasts at most: past it, the document is not saved and says so.
    static constexpr int SaveWaitLimitMs = 300000;
    // An export or print of the rendered page that takes longer than this (the page is made from
    // the editor's text and laid out, minutes for a long document on a busy machine) shows a strip
    // under the header that says what is under way, until it ends.
    static constexpr int ExportWaitShowMs = 1000;
    void setSaveWaitLimitMs(int value) { mSaveWaitLimitMs = value; }
    // Whether Save applies: changed, never saved, or typing may be on its way (the editor holds the
    // keyboard focus, and an edit's report can come after the shortcut).
    bool CanSave() const;

    // Moves the rendered view and the editor to one heading record of the heading tree.
    void ScrollTo(const Json::Value& heading);
    // A link's fragment (its text after the "#"), as the rendered view finds it.
    void ScrollToFragment(const QString& fragment);
    // The headings are wanted (the explorer opened the document's row): a document not yet
    // rendered renders now, hidden or not, and raises HeadingsAvailable.
    void AskHeadings();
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
    // Saves the rendered content as an HTML file, from any view: the rendered page is made and
    // waited for first.
    void ExportToHTML();
    void RequestHTML(const QString& id);
    // The file name the HTML export suggests for a document file name.
    static QString HTMLFileName(const QString& documentName);
    // The bytes of the HTML file exported for the rendered content's HTML.
    static QByteArray HTMLFileText(const QString& html);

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
    // The rendered page holds the whole document.
    void ContentComplete();
    void HTMLReady(const QString& id, const QString& html);
    void Saved();
    void ScrollChanged(const QString& id);
    // A question or message about this document is about to be shown (whether to save it before
    // it closes, whether a save may replace what is on disk, a failure, a kept copy): its window
    // shows it first, in front, so that the user sees whose edits are at stake.
    void Asking();
    // The save a closing question waited for is over: saved tells whether the text is on disk
    // (false: the wait was cancelled or failed, or the save did not happen; the edits stay).
    void SaveToCloseEnded(bool saved);
    // Files or folders were dropped on the rendered page or the source editor: they are the
    // window's to open.
    void FilesDropped(const QList<QUrl>& urls);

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
    // Runs the Git menu's choice of that caption.
    void runGitChoice(const QString& caption);
    void viewSegment_Opening();
    void viewSegment_Pressed(int index);
    void buttonAI_Opening();
    void buttonAI_Pressed();
    void buttonNotes_Opening();
    void buttonNotes_Pressed();
    void buttonSnippets_Opening();
    void buttonSnippets_Pressed();
    void searchContainer_Initiate(const QString& text);
    void searchContainer_Clear();
    void searchContainer_ScrollTo(qint64 index);
    void searchContainer_Dismiss();
    void viewer_SearchResultsCount(qint64 count);
    void viewer_HTMLReady(const QString& id, const QString& html);
    void viewer_HTMLNotMade(const QString& id);
    void viewer_PdfUnderWayChanged();
    void splitterHorz_Moving();
    void splitterVert_Moving();
    void editor_UIReady();
    void editor_TextShown();
    void formatter_Finished(const QString& error);
    void onFileGitUpdated();
    // Ctrl+F: shows the find bar when hidden and puts the focus in it.
    void findShortcut_Activated();
    // Shows the find bar when hidden and puts the focus in its field.
    void openFindBar();
    // Hides the find bar and gives the focus back to the pane being read.
    void closeFindBar();

    void viewer_Opening();
    void viewer_ScrollChanged(const QString& id);
    void viewer_HeadingsAvailable(const HeadingTree& headings);
    void editor_Opening();
    void editor_Change();
    void editor_Edited();
    // Brings the changed state and the panes up to date with a text read from the page.
    void noteText(const QString& text);
    // Sets the changed state as the text says (setIsChanged also holds it against the text).
    void applyChanged(bool value);
    void git_Updated();

    // Takes a new text from the editor or the assistant into the view and the difference pane.
    void takeText(const QString& text);
    void refreshGitStatus();
    // After a write: the status is asked again, once the step under way is done if one runs.
    void refreshGitStatusAfterWrite();
    bool differsFromSaved(const QString& text) const;
    // Whether the file on disk holds other bytes than the document last read or wrote there.
    bool changedOnDisk() const;
    // Offers back the copy that an in-place save cut short kept beside the file (AtomicFile): "Yes"
    // finishes that save, "No" drops the copy, "Cancel" keeps it for the next open. When the file
    // has changed on disk since, the question says so and "Cancel" is its default.
    void offerKeptCopy();
    // A "Yes"/"No" question before a save replaces something ("No" is the default): true for "Yes".
    bool confirmReplace(const QString& title, const QString& text, const QString& explanation);
    void makeGit();
    // The editor goes to the heading's line, which the rendered page tells (viewer_HeadingLine).
    void editorScrollToHeader(const Json::Value& heading, qint64 index, const QString& id);
    void viewer_HeadingLine(qint64 line, const QString& text, const TextOrigin& origin);
    // Gives the rendered view the body of that text, with where the editor has it from.
    void showInViewer(const QString& text);
    // The search for the heading's text that stands in when the page knows no line for it.
    void editorFindHeader(const Json::Value& heading);
    // The text a save writes: the editor's text, whose front matter stays as the user wrote it.
    QString getSaveContent(const QString& text);
    void reportError(const QString& text);
    // Before a print or an export of the text: when the editor's text holds half of a character
    // (which would be written as replacement characters), says that notDone happened not, as the
    // save refuses such a text, and gives true.
    bool refusesHalfCharacter(const QString& notDone);
    QString displayName() const;
    // The file a print to a file or a PDF export proposes: the document's own name with ".pdf",
    // character for character, beside it (never the name as shown, whose marks are spelled out).
    QString proposedPdfFile() const;
    // The question before closing: 0 "Yes", 1 "No", 2 "Cancel" (or closed otherwise).
    int askSaveQuestion();
    Closing confirmClose();
    // Brings the changed state up to date before a closing question; false when the text cannot
    // be had now (the page is still taking it, or does not answer).
    bool readTextForClosing();
    void startSaveToClose();
    // The wait is over: the strip goes.
    void endSaveToClose();
    void stopSaveWait();
    void hideSaveWaitStrip();
    void saveWait_TextIn();
    void saveWait_Failed(EditorTextWait::Failure failure);

    bool mIsChanged = false;
    // Changed by an outside say-so (setIsChanged), not by the text: held until a save or reload.
    bool mKeepChanged = false;
    // The text the view and the difference pane were last given.
    QString mShownText;
    // The heading whose line the page was last asked for.
    Json::Value mHeadingAsked;
    bool misDiffVisible = false;
    int lastDiffHeight = -1;
    int lastHorzPosition = -1;
    // The file as last read or written: its bytes and format.
    DocumentText mLoaded;
    // The texts before and after each of the assistant's rewrites since the file was read, as a save
    // then wrote them: an undo or redo that brings one back is saved with its own line endings.
    TextForms mRewriteForms;
    // The bytes a save writes for text.
    QByteArray encodeForSave(const QString& text) const;
    // The file has a line too long for the editor to stay usable: it shows in the rendered view
    // only, the editor is read-only and nothing is saved.
    bool mLineTooLong = false;
    void setLineTooLong(bool value);
    // A Save As to another file waits for the running git step before the runner follows.
    bool mGitFollowsPath = false;
    // A step that ran during a write may have read the file before it: its status is asked again.
    bool mGitStatusOwed = false;
    QPointer<windowAgent> aiWindow;
    MarkdownFormatter* formatter = nullptr;
    QShortcut* findShortcut = nullptr;
    // The print of the rendered page under way, if any.
    QPointer<VisualPrintJob> mVisualPrint;
    // HTML exports waiting for the rendered page, by request id.
    QStringList mPendingExports;
    // The wait of a save asked for at closing, and the strip that shows it (made when first needed).
    QPointer<EditorTextWait> mSaveWait;
    containerSaveWait* panelSaveWait = nullptr;
    int mSaveWaitLimitMs = SaveWaitLimitMs;
    // Work waiting for the editor's text (SettleText), as its strip names it (empty for work that
    // shows none); ready: the text is in, and the work waits for the question before closing.
    struct Settling {
        QPointer<EditorTextWait> wait;
        QString notDone;
        QString work;
        std::function<void()> then;
        std::function<void()> notDoneThen;
        // The text is in, and the work waits for the question before closing.
        bool ready = false;
    };
    QList<Settling> mSettling;
    // The question before closing is open.
    bool mAskingToClose = false;
    // How soon work whose text came inside a nested loop looks again whether that loop is over.
    static constexpr int SettleLookAgainMs = 50;
    void settle_TextIn(EditorTextWait* wait);
    void settle_Failed(EditorTextWait* wait);
    Settling* settlingOf(const EditorTextWait* wait);
    void endSettling(EditorTextWait* wait);
    // The document closes: what waited for its text goes, without a word.
    void cancelSettling();
    // It stays: work whose text came while the question was open runs now.
    void resumeSettling();
    QTimer* mExportWaitTimer = nullptr;
    containerExportWait* panelExportWait = nullptr;
    // What the strip names now (the newest kind under way), empty when nothing is.
    QString exportWork() const;
    QString printWork() const;
    QString pdfWork() const;
    QString htmlWork() const;
    // Starts the strip's moment at the start of an export, hides it at the end.
    void updateExportWait();
    void exportWaitTimer_Action();
};
