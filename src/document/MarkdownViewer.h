#pragma once

#include "services/BookmarkedFolderItem.h"
#include "document/HeadingTree.h"
#include "document/TextOrigin.h"
#include "platform/Json.h"
#include "platform/FolderItem.h"
#include "suite/base/TarveshClock.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QPair>
#include <QList>
#include <QPageLayout>
#include <QPageRanges>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWebEngineView>
#include <functional>
#include <optional>

class MarkdownPageWatchdog;
class QTimer;
class WebPageHost;

// The rendered view of one document. A view made while MarkdownPagePool has a page ready takes
// that page and shows its first text in it by script. Otherwise the first LoadContent builds a
// self-contained page (the Markdown HTML-encoded in a hidden element, rendered by the page's own
// scripts), writes it to a page file in the program's temporary folder and loads it. Once the page
// has reported its headings, later texts reach it as the characters that changed. The page's
// messages ("headings", "complete", "currentSection", "searchResults", "linkPressed", "html") become the view's
// signals; its links open neighbouring documents, recent files or, after a prompt, the system's
// handler.
//
// A page that does not report the headings of a text within a bound set from the text's length
// (MarkdownPageWatchdog) and then does not answer a script within a second bound while its renderer
// spins (a page that answers is busy or held back while hidden, not hung: it gets a few more
// bounds; a renderer that uses no processor time is stopped or starved and is waited for; one that
// lays a page out for a print is busy with it), or that loses its renderer again before the page
// made again after such a loss has shown its text, is replaced by a fresh page that shows the
// document as text, with its headings; the log says so and PageRecovered is raised. The view shows
// that document as text from then on, and a later loss of that page's renderer makes it again (a
// few times in a row at most before a page reports; then once the view is shown anew). A hung
// page's renderer is ended first, so that the fresh page gets a renderer of its own.
//
// A renderer that ends without this program's asking (the system ends it for memory, or it
// crashes) takes every page it ran, whatever document caused it, if any: each view whose page lived
// there makes it again in a fresh renderer, rendered as it was and where it was scrolled, at once
// when shown, or when next shown. So do the other views whose pages shared a renderer that a hung
// page's recovery ended. Texts that come while a page made again loads go to it once it has shown
// the text it was made with.
class MarkdownViewer : public QWebEngineView {
    Q_OBJECT

public:
    explicit MarkdownViewer(QWidget* parent = nullptr);
    ~MarkdownViewer() override;

    // The document's file, set by the document container; Nil for none. The page's pictures and
    // other resources with relative addresses come from the file's folder.
    FolderItemPtr path() const { return mPath; }
    void setPath(const FolderItemPtr& value);

    // The opening pass, run once before the view is first shown: raises Opening.
    void Open();

    // The clock that times how long the view shows and when a hidden page rests: the system's
    // unless another is given (nullptr gives the system's back). A rest already due is dropped.
    void setClock(std::shared_ptr<TarveshClock> clock);

    // When the first page of a hidden view is made. Now (the default): at the first LoadContent.
    // WhenShown: the text waits in the view until it is first shown or its headings are asked for
    // (AskHeadings), so a document the user never looks at costs no page. Set before the first
    // LoadContent.
    enum class FirstLoad { Now, WhenShown };
    void setFirstLoad(FirstLoad value) { mFirstLoad = value; }
    // The headings of the document are wanted while the view may be hidden (the explorer lists
    // them): a first text waiting for the view to be shown is rendered now (or, with other hidden
    // views asked at once, a few at a time), once. A page that has rendered a text already
    // reported its headings, and later texts report theirs as they come.
    void AskHeadings();
    // A first text is waiting for the view to be shown.
    bool isLoadPending() const { return mLoadPending; }
    // Nothing is outstanding: the page reported the headings of the last text it was given (or was
    // given none), and no edit or heading line waits for its answer. A hidden page may rest then.
    bool isSettled() const;
    // The document's editor shows, so edits may come: the page prepares its edit path once its
    // text is whole (each text loaded from now on too), so that the first key does not wait on it.
    void ExpectEdits();

    // Work that reads the rendered page whole (an export, a print) waits here for it. A page not
    // made yet (its text waiting for the view to be shown), resting, or gone with its renderer is
    // made now, shown or not; once the page shows the text last given, with every edit in, it makes
    // its content whole (a long document's second part in, every code block coloured) and
    // done(true) follows: inside this call when the page stands so already (the page makes itself
    // whole before it takes what the work sends it), later otherwise. done(false): no rendered page
    // could be made for the document; a view that shows its document as text (see PageRecovered)
    // has none to give.
    //
    // The work belongs to whoever asked (requester): it is dropped, never answered, once the
    // requester or the view goes first, or when CancelWork says so. Nothing is answered into an
    // object being taken down.
    void WhenPageSettled(QObject* requester, std::function<void(bool)> done);
    // Drops the waiting work of a requester that is going (see WhenPageSettled).
    void CancelWork(const QObject* requester);
    // Whether work of anyone waits for the page.
    bool hasWaitingWork() const { return !mSettledWaiters.isEmpty(); }

    virtual void LoadContent(const QString& markdown, const TextOrigin& origin = {});
    virtual void PrintToPDF();
    virtual void PrintToPDF(const FolderItem* file);
    virtual void ScrollTo(qint64 index);
    // The element of the id anchor, whatever the id is (a heading's raw HTML may give it capitals
    // or dots), found as a link's fragment finds it: the exact id first, then the heading whose id
    // is the anchor's slug (a heading's text). The scroll waits for the page as ScrollToFragment's.
    virtual void ScrollTo(const QString& anchor);
    // A link's fragment, as written after its "#": the page scrolls to what a browser's would find
    // (see the page's scrollToFragment). A page still being made, or resting while its view is
    // hidden, scrolls once it has shown its text.
    void ScrollToFragment(const QString& fragment);
    // The heading an explorer row names: the one at this place among the headings the page
    // reported (in document order) when it carries the row's id, which tells apart headings that
    // share an id; else the element of that id, as ScrollTo with an anchor finds it (a text changed
    // since the row was made); else the one at that place (a heading whose text leaves no slug has
    // no id). index -1: by the id alone. The scroll waits for the page as ScrollToFragment's.
    void ScrollToHeading(qint64 index, const QString& id = QString());
    // The line of the text last loaded (counted from 0) where the heading that ScrollToHeading with
    // the same arguments goes to is written, with its text, as HeadingLine; -1 when the page knows no such heading,
    // or cannot be made. A page still being made, or resting, answers once it shows its text. Only
    // the answer to the latest ask is given.
    void AskHeadingLine(qint64 index, const QString& id = QString());
    virtual void Search(const QString& text);
    virtual void SearchClear();
    virtual void ToHTML(const QString& id);

    static QString toSlug(const QString& text);

    // Hidden views' pages rest (the default): the first pages of hidden views are made a few at a
    // time, and a hidden page that has shown its document gives its renderer side up (its script
    // heap and layout) once at rest: at once for a page never shown, soon for one passed through
    // (see PassedThroughRestMs), after RestAfterShownMs for one the user looked at. The view makes
    // its page again, at the same scroll position, when it is shown. Off only to measure what
    // hidden pages cost.
    static void setHiddenPagesRest(bool value);
    static constexpr int BackgroundLoads = 2;
    static constexpr int RestAfterShownMs = 30000;
    // A view shown for less than this, and never longer before, was only passed through (documents
    // handed over one after another each show for a moment): its page rests soon after it is
    // hidden (see PassedThroughRestMs), not half a minute later, when the user may be reading
    // another. A first page it started and
    // that has not rendered yet goes at once, unless its headings were asked for: the text waits
    // for the view to be shown again or for its headings.
    static constexpr int GlimpseMs = 1000;
    // A page passed through (shown, never looked at) rests as soon as the page of a document shown
    // after it has started, in the renderer this one kept running, or PassedThroughRestMs after it
    // was hidden. Resting at once, it left its renderer without pages, and the renderer ended: the
    // next page paid for a new one (its start, its fonts, its heap, its libraries compiled again),
    // the last of a run of hand-overs too, whose rendering then went on for half a second after
    // its headings, while the user read it.
    static constexpr int PassedThroughRestMs = 5000;
    // A view shown longer than GlimpseMs was looked at if the user gave the program any input while
    // it showed (a key, a click, the wheel: scrolling it, or picking another document), or if it
    // showed for ReadMs even without input (a short document read through). One shown for a few
    // seconds while other programs handed documents over, untouched, was passed through too.
    static constexpr int ReadMs = 20000;
    // Renderers that the view's pages lost one after another without this program's asking, before
    // any page reported: the first loss is the renderer's (its page is made again, rendered), the
    // second the page's (made again as text); past this many the view makes no page until it is
    // shown anew. A renderer that cannot run the page at all would otherwise be started and lost
    // again ten times a second for as long as the program runs.
    static constexpr int MaxLossesUnreported = 3;
    // Whether the page has given its renderer side up while hidden.
    bool isPageResting() const { return mPageResting; }

    // Lays the page out as PDF for a paper layout and page range and hands the bytes (none on
    // failure) to done, later. A page closed meanwhile lives on until it has answered: the engine
    // must not lose a page in the middle of a print. A renderer that ends before the PDF is done
    // takes the layout with it: done gets no bytes and again set while the view lives to make the
    // page again, so that the work asks once more (WhenPageSettled, then this), a few times at most
    // (MaxPrintsAgain).
    using PdfDone = std::function<void(const QByteArray& data, bool again)>;
    void PrintPageToPdf(const PdfDone& done, const QPageLayout& layout, const QPageRanges& ranges = {});
    static constexpr int MaxPrintsAgain = 2;
    // Whether a PDF export (PrintToPDF) is under way: from its file's choice until the file is
    // written or the failure told. PdfUnderWayChanged follows each start and end.
    bool isWritingPdf() const { return mPdfsUnderWay > 0; }

    // The page file shown or being loaded; empty before the first LoadContent.
    QString currentPageFile() const { return mCurrentPageFile; }
    bool isLoaded() const { return mIsLoaded; }
    WebPageHost* host() const { return mHost; }
    MarkdownPageWatchdog* watchdog() const { return mWatchdog; }
    // Whether the page shows the document as text (after a recovery).
    bool isShownAsText() const { return mShownAsText; }

signals:
    void HeadingsAvailable(const HeadingTree& headings);
    // The whole of the text last loaded is in the page: a long document's second part too.
    void ContentComplete();
    void HTMLReady(const QString& id, const QString& html);
    // The HTML asked for under an id cannot be had: no rendered page could be made for it.
    void HTMLNotMade(const QString& id);
    void PdfUnderWayChanged();
    void Opening();
    void ScrollChanged(const QString& section);
    // The line asked for (-1: none) and its text in the text the page showed, and where that text
    // came from.
    void HeadingLine(qint64 line, const QString& text, const TextOrigin& origin);
    void SearchResultsCount(qint64 count);
    // The page did not report in time or lost its renderer (why) and a fresh one was loaded.
    void PageRecovered(const QString& why);
    // Files or folders were dropped on the page: they are the window's to open, as a drop on its
    // list; the page never navigates to them.
    void FilesDropped(const QList<QUrl>& urls);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // A drag that carries local files is the window's: taken when it carries one that opens
    // (DroppedFiles), refused otherwise; other drags are the page's.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // The services that links and the PDF export reach outside the view.
    // fragment: the link's text after its "#" (empty for none), scrolled to once the file shows.
    virtual void openFile(const BookmarkedFolderItemPtr& file, bool newWindow, const QString& fragment);
    virtual QList<BookmarkedFolderItemPtr> recentFiles() const;
    virtual void openExternalURL(const QUrl& url);
    virtual void revealFile(const QString& path);

private:
    static QString PageText(const QString& markdown);
    void loadFirst(const QString& markdown);
    void startPendingLoad();
    void updateContent(const QString& markdown);
    void sendEdit();
    void handleURL(const QString& url, bool newWindow);
    // A scroll of the page: its call of the page and the options the call reads.
    struct PageScroll {
        QString call;
        Json::Value options;
    };
    // Sends the scroll once the page can take it (see ScrollToFragment).
    void scrollPage(const PageScroll& scroll);
    void sendScroll(const PageScroll& scroll);
    void callPage(const QString& call, const Json::Value& options);
    void writePDF(const QString& path, bool reveal, int attempt = 0);

    QString JavaScriptRequest(const QString& method, const QJsonArray& parameters);
    // Page message name (lower case) -> its handler, whose text answers a synchronous call.
    using MessageHandler = QString (MarkdownViewer::*)(const QJsonArray&);
    static const QHash<QString, MessageHandler>& messageHandlers();
    QString headingsMessage(const QJsonArray& parameters);
    QString headingsChangedMessage(const QJsonArray& parameters);
    void headingsReported();
    QString completeMessage(const QJsonArray& parameters);
    QString currentSectionMessage(const QJsonArray& parameters);
    QString searchResultsMessage(const QJsonArray& parameters);
    QString linkPressedMessage(const QJsonArray& parameters);
    QString htmlMessage(const QJsonArray& parameters);
    QString grammarsMessage(const QJsonArray& parameters);
    QString settledMessage(const QJsonArray& parameters);
    QString headingLineMessage(const QJsonArray& parameters);
    void sendHeadingLineAsk();
    void headingLineLost();
    void keepHeadingLines(const QJsonArray& lines);
    qint64 restingLine(qint64 index, const QString& id) const;
    static QString textLine(const QString& text, qint64 line);
    // See WhenPageSettled.
    void makePageForWork();
    bool isReadyForWork() const;
    bool isPageBeingMade() const;
    void checkWaitersSoon();
    void checkSettledWaiters();
    void startWorkWait();
    qint64 workWaitLimitMs() const;
    void answerWaiters(bool ok);
    void askHTML(const QString& id, int attempt);
    void sendHTML(const QString& id);
    void tellHTMLNotMade(const QString& id);
    // Work sent to a page whose renderer then ended is asked again of the page made again.
    void pageWorkLost(quint64 hostSerial);
    // A script that runs then once the page has made its content whole.
    static QString WholePageScript(const QString& then);
    void DocumentComplete(bool ok);
    void askHeadingsAndLinks();
    bool CancelLoad(const QUrl& url, bool isMainFrame);
    void openRelative(const QString& relativePath, bool newWindow);
    void openFileURL(const QString& url, bool newWindow);
    void openRecent(const QString& url, bool newWindow);
    void PageLeft();
    void attachHost();
    void recoverPage(const QString& why, bool endRenderer);
    void replaceHungPage();
    void freshPage();
    void replaceHost();
    bool isFirstLoadPassedBy() const;
    void dropFirstLoad();
    void forgetHiddenScroll();
    void host_RendererEnded(bool normally, double scrolledTo);
    // A page made again goes back to where the one before it was scrolled (see mScrollBack).
    void scrollBack();
    void freshPageNowOrWhenShown();
    // Background first loads (see setHiddenPagesRest).
    void releaseBackgroundSlot();
    static void startNextBackgroundLoad();
    void restSoon();
    void restAfter(int milliseconds);
    void cancelRest();
    void rest();
    // The pages passed through rest now: another page has started in their renderer.
    void restPassedThroughPages();
    // A resting page is made again now (something needs the page before the view is shown).
    void wakeRestingPage();
    // The watchdog's wait for the headings of a text, and its end; an end drops any probe out.
    void watchText(qsizetype characters);
    // The same text's wait, once more (the bound ran out on a page that is not hung).
    void watchAgain(qsizetype characters);
    void waitLonger();
    void stopWatching();
    void watchdog_Expired(int boundMs);
    void timerWorkWait_Action();
    QByteArray pageDocument(const QString& markdown);
    // The folder of the document's file as a file URL ending in "/"; empty without a file.
    QString folderUrl() const;
    // The folder the page's relative addresses were last pointed at.
    QString mPageFolderUrl;

    WebPageHost* mHost = nullptr;
    QString currentHeaderSlug;
    // A scroll to make once the first page has shown its text (see ScrollToFragment).
    std::optional<PageScroll> mPendingScroll;
    // The number of the newest search asked of the page: a count or step for an older one (a text
    // since typed over) is dropped.
    qint64 mSearchSerial = 0;
    // The latest AskHeadingLine until the page has answered it, and whether its page has it.
    struct HeadingLineAsk {
        qint64 asked = 0;
        qint64 index = -1;
        QString id;
        // Of the text the page held when it was asked.
        TextOrigin origin;
    };
    std::optional<HeadingLineAsk> mHeadingLineAsk;
    qint64 mHeadingLineAsks = 0;
    bool mHeadingLineWaiting = false;
    // Each heading's id and line as the page told them when it went to rest, and the text it showed.
    QList<QPair<QString, qint64>> mRestingLines;
    QString mRestingLinesText;
    TextOrigin mRestingLinesOrigin;
    bool mIsLoaded = false;
    // Whether the drag over the view carries local files (the window's, not the page's).
    bool mFileDrag = false;
    // Whether the page has loaded and takes a whole text by script (one made ready ahead).
    bool mPageReady = false;
    bool isUpdatingScroll = false;
    FirstLoad mFirstLoad = FirstLoad::Now;
    // An edit sent to the page whose answer has not come, and whether a newer text waits for it.
    bool mEditInFlight = false;
    bool mEditQueued = false;
    bool mEditsExpected = false;
    void sendEditsExpected();
    QElapsedTimer mEditSent;
    static constexpr qint64 EditAnswerWaitMs = 5000;
    bool mLoadPending = false;
    // The headings were asked for: a first text that arrives hidden is rendered at once.
    bool mHeadingsAsked = false;
    // The headings the page last reported, carried again when it reports them unchanged.
    std::optional<HeadingTree> mLastHeadings;
    // The page's name of the headings last reported, which its next change of them names.
    QString mLastHeadingsName;
    FolderItemPtr mPath;
    // The page file shown or loading (the host writes and removes them).
    QString mCurrentPageFile;
    // The text last shown.
    QString mMarkdown;
    TextOrigin mOrigin;
    // The text the page holds (see PageText), and where it came from.
    QString mPageText;
    TextOrigin mPageOrigin;
    MarkdownPageWatchdog* mWatchdog = nullptr;
    // The script sent to a page that outran its bound, to tell a busy page from a hung one.
    bool mProbeOut = false;
    quint64 mProbeGeneration = 0;
    // Bounds a page outran while still answering scripts, for the text being watched.
    int mAliveBounds = 0;
    // Bounds it outran while its renderer was stopped, starved or printing.
    int mStarvedBounds = 0;
    // How many times the bound is doubled: once for each bound the page waited out behind a
    // stopped, starved or printing renderer, and for each renderer it lost, until it reports. A
    // renderer that resumes has a backlog, and pages made again after an end load together on a
    // machine that is already slow: with the first bound they would be judged hung again and again.
    int mPatience = 0;
    static constexpr int MaxPatience = 6;
    // See MaxLossesUnreported.
    int mLossesUnreported = 0;
    // The page was given the document's text since the loss of a page last counted: only the loss
    // of such a page counts.
    bool mPageHoldsText = false;
    // The last bound found the renderer held up; the next one may hold its backlog.
    bool mHeldUp = false;
    // The renderer's processor time when the bound began (-1: unknown), and the bound's clock.
    qint64 mRendererCpuAtWatch = -1;
    QElapsedTimer mWatchClock;
    // A renderer that used less than this share of a bound's time (in percent) does not spin.
    static constexpr int SpinningCpuPercent = 10;
    // The page lost its renderer, or rests, while its view is hidden; a fresh one is made when shown.
    bool mFreshPageWhenShown = false;
    bool mPageResting = false;
    bool mEverShown = false;
    // Whether the view has been looked at (see GlimpseMs and ReadMs), and since when it shows.
    bool mLookedAt = false;
    double mShownSinceUs = -1;
    // The user's inputs to the program counted when the view was last shown (see UserInput).
    quint64 mInputWhenShown = 0;
    bool mHoldsBackgroundSlot = false;
    std::shared_ptr<TarveshClock> mClock;
    std::optional<TarveshClock::CallId> mRestCall;
    // The rest waits only for the page's load to finish.
    bool mRestWhenLoaded = false;
    // Where the page was last scrolled to, as the engine reported it while the page ran: what is
    // known of it once its renderer has gone.
    double mScrollY = 0;
    // Where a page made again (after a rest or the loss of its renderer) is scrolled to once it
    // has shown its text, and again once the whole of a long text is in (its first part alone may
    // end above that place).
    std::optional<double> mScrollBack;
    // The page has said that the whole of the text last loaded is in (see ContentComplete).
    bool mContentComplete = false;
    // A page made again loads the text last shown; a text that comes meanwhile waits and goes to it
    // once it has reported, as an edit: each one loading a fresh page would keep the document from
    // showing while the user types.
    bool mFreshPageLoading = false;
    // Where it was scrolled to when its view was hidden, while nothing has moved it since.
    std::optional<double> mHiddenScrollY;
    quint64 mHiddenGeneration = 0;
    bool mShownAsText = false;
    // The hung page's renderer was ended; the fresh page waits for the report of its end.
    bool mEndingRenderer = false;
    static constexpr int RendererEndWaitMs = 3000;
    QString mRecoveryWhy;
    // Work waiting for the page to be whole (see WhenPageSettled), and the page file asked to make
    // itself whole under the number of the ask (empty: none asked).
    struct Waiter {
        QPointer<QObject> requester;
        std::function<void(bool)> done;
    };
    QList<Waiter> mSettledWaiters;
    QString mSettleAskedOf;
    quint64 mSettleSerial = 0;
    QElapsedTimer mSettleAskClock;
    // The wait of that work (see timerWorkWait_Action): since when, and how often it is looked at.
    // An ask unanswered for SettleAskAgainMs is asked again; the work is told after WorkWaitBounds
    // of the page's bounds for the text.
    QTimer* mWorkWaitTimer = nullptr;
    QElapsedTimer mWorkWaitClock;
    // Past that limit the work still waits for a page being made slowly (its renderer working, or
    // waiting its turn on a busy machine), up to MaxWorkWaitMs; it is told that no page came once
    // the renderer has been stopped (or gone) for WorkStoppedMs: a page that runs nothing answers
    // nothing, however long it is waited for.
    QElapsedTimer mWorkStoppedClock;
    static constexpr int WorkStoppedMs = 10000;
    static constexpr int MaxWorkWaitMs = 10 * 60 * 1000;
    // Whether the page's renderer has not been stopped or gone for that long; looked at each time
    // the work is.
    bool rendererGoesOn();
    static constexpr int WorkLookMs = 1000;
    static constexpr int SettleAskAgainMs = 5000;
    static constexpr int WorkWaitBounds = 3;
    // Pages made again for the waiting work after the one made for it went too; past this many the
    // work is told that no page could be made.
    int mPagesMadeForWork = 0;
    // PDF exports started and not yet ended (see isWritingPdf).
    int mPdfsUnderWay = 0;
    static constexpr int MaxPagesMadeForWork = 2;
    // Each page the view has had, numbered: what work was sent to which.
    quint64 mHostSerial = 0;
    // HTML asked of a page whose answer has not come: the id, how often it was asked again after
    // the renderer ended, and the page.
    struct HTMLAsked {
        QString id;
        int attempt = 0;
        quint64 hostSerial = 0;
    };
    QList<HTMLAsked> mHTMLAsked;
};
