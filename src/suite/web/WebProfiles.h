#pragma once

class QWebEngineProfile;

// The two browser profiles of the program. Rendered views (the Markdown view, the chat page) and
// web-page controls (the source editor) each get their own, so that they run in different renderer
// processes and a synchronous call from one never waits on its own renderer. Both keep nothing on
// disk. The controls' profile carries their user agent. Created on first use, owned by the
// application object.
class WebProfiles {
public:
    static constexpr const char* ControlUserAgent = "TarveshWebUIControl/64";

    static QWebEngineProfile* Rendered();
    static QWebEngineProfile* Controls();

    // Every page of the program is a local file of its own making, so nothing is gained by a
    // renderer process per page: pages of one profile share one renderer (Chromium's
    // process-per-site mode, where all file pages are one site). Flags the user set for the engine
    // are kept. Called before the engine starts (it reads its flags then).
    static void ShareRenderers();
    // The engine starts a second fork server for helper processes that run outside its sandbox;
    // the program runs its network and drawing inside its own process, so that server would only
    // sit idle holding memory. A helper that is ever needed is started directly instead. Flags
    // the user set are kept; called before the engine starts.
    static void SkipIdleForkServer();
    // The script engine's flags. It takes one set: where the user gave their own, those stand.
    // Called before the engine starts.
    // - Regular expressions: the engine runs one through its interpreter at first and compiles it
    //   to machine code from its second run on (at once for a text of a thousand characters or
    //   more). The first render of a document runs each of the Markdown library's inline
    //   expressions a few dozen times on short texts, so it compiled nearly all of them: a 10 KB
    //   document's page took 285 ms from its load to its headings, 250 ms without those
    //   compilations (medians of ten launches each), and its colouring after that less too. An
    //   expression is compiled only after a hundred runs instead; those that a long document runs
    //   thousands of times still are, after a moment.
    // - Small heaps: a heap that has grown by a megabyte since it started, without ever having
    //   needed a full collection, is collected in full eight seconds after its page went quiet, and
    //   again after that. For a small document's page that came to 60 to 90 ms of the renderer's
    //   threads after every document shown (a third of all the work after it), to give back one or
    //   two megabytes. That is left out; a heap that grows enough to need a full collection (a long
    //   document's) is collected as it needs.
    static void SetScriptFlags();
    // A few seconds after a page has loaded, the engine compresses the long texts it keeps but no
    // longer reads: here the page's inline style sheets and libraries, over half a megabyte per
    // page. Its default compressor took 35 to 70 ms of the renderer's workers for it, after every
    // document shown; the engine's fast one takes about 9 ms and still keeps the texts out of the
    // way. The engine takes one list of features to enable: where the user gave their own, it
    // stands. Called before the engine starts.
    static void CompressIdleTextsQuickly();
    // The engine treats the pages of a hidden view as a browser treats background tabs: where it may
    // raise a priority back (run as root), it lowers that of a renderer whose pages are all hidden,
    // and it holds back the timers of hidden pages (to a wake-up a second, then to a sliver of the
    // processor once they have used more). This program waits on hidden pages: an export or print
    // of a document shown in its source is made from its hidden rendered page, whose scripts answer
    // from timers. Against other programs' work that came to minutes, or never. Its hidden pages
    // rest by its own rules instead (see MarkdownViewer::setHiddenPagesRest). Flags the user set
    // are kept; called before the engine starts.
    static void KeepHiddenPagesAtFullPace();
};
