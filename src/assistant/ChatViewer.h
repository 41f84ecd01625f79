#pragma once

#include "assistant/ChatLinkPolicy.h"
#include "platform/Openable.h"

#include <QString>
#include <QWebEngineView>

class WebPageHost;

// The assistant's transcript: a page of chat bubbles, one per message, newest at the bottom.
// Opening loads the page (its Markdown and sanitising libraries inlined, nothing from the
// network); each completed load raises Opening, after which AddMessage shows messages. The
// speakers "User", "Agent" and "System" are drawn as Markdown, made safe in the page before it is
// shown: nothing a message holds styles anything but its own bubble (no style sheet, style
// attribute or class of the page's own), and one holding HTML beyond Markdown's is drawn within
// its bubble, which keeps its frame; "Error" (a server's or the program's words about a failure) and any other source as
// plain text, its line breaks kept and wrapped within the view, a directional formatting character
// in it shown as its code point ("<U+202E>", as PlainText shows one). Messages live only in the page.
//
// Links in a bubble never move the page: the page hands a click on one, as the link was written, to
// the link policy (ChatLinkPolicy), and sends no form. The page's relative references resolve where
// nothing is (WebPageHost::TextPageBase): a reply reads no file. Should the page be moved all the
// same, it comes back with the messages it showed, as after its renderer's end (below).
//
// The page shares its renderer with the program's other rendered pages. When that renderer ends
// (ended because another page hung in it, or a crash), the page is loaded again and shows the
// messages it showed, in order and with their times; no Opening is raised for that load (the
// conversation goes on). Messages added meanwhile follow them.
class ChatViewer : public QWebEngineView, public Openable {
    Q_OBJECT

public:
    explicit ChatViewer(QWidget* parent = nullptr);
    ~ChatViewer() override;

    // Shows one message; one added before the page has loaded is not shown.
    void AddMessage(const QString& source, const QString& content);
    void ClearMessages();

    // The page: its template with the libraries in place of "##HEAD##". Raises IOException when
    // a file of it is missing.
    static QString PageText();
    // The same made from another template (the timed runs compare pages).
    static QString PageText(QString pageTemplate);
    // The one-line script that adds a message; the message travels as JSON text.
    static QString MessageScript(const QString& source, const QString& content);

    // The Edit menu's items while the view has the focus; false for one it does not handle.
    bool MenuItemAction(const QString& itemName);

    WebPageHost* host() const { return mHost; }
    // Tests replace the system's handler of external links here.
    void setLinkPolicy(const ChatLinkPolicy& policy) { mLinkPolicy = policy; }

signals:
    // After every completed load of the page.
    void Opening();

protected:
    void openingPass() override;

private:
    void DocumentComplete(bool ok);
    // address: as written in the message, or as the engine read it.
    void followLink(const QString& address);
    void host_PageLeft();
    void host_RendererEnded();
    void loadPage();

    struct Shown {
        QString source;
        QString content;
        qint64 at; // ms since the epoch
    };
    WebPageHost* mHost = nullptr;
    // The messages the page shows (or will, once restored), oldest first.
    QList<Shown> mShown;
    // The page is being loaded again after its renderer ended.
    bool mRestoring = false;
    // Times the page was moved away and taken back since the last message was added.
    int mLeaves = 0;
    static constexpr int MaxRestoresAfterLeaving = 3;
    ChatLinkPolicy mLinkPolicy;
};
