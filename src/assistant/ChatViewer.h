#pragma once

#include "assistant/ChatLinkPolicy.h"
#include "platform/Openable.h"

#include <QString>
#include <QWebEngineView>

class WebPageHost;

// The assistant's transcript: a page of chat bubbles, one per message, newest at the bottom.
// Opening loads the page (its Markdown and sanitising libraries inlined, nothing from the
// network); each completed load raises Opening, after which AddMessage shows messages. The four
// speakers "User", "Agent", "System" and "Error" are drawn as Markdown, made safe in the page
// before it is shown; any other source as plain text. Messages live only in the page.
//
// Links in a bubble never move the page: they go to the link policy (ChatLinkPolicy).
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
    void followLink(const QUrl& url);

    WebPageHost* mHost = nullptr;
    ChatLinkPolicy mLinkPolicy;
};
