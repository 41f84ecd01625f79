#pragma once

#include "assistant/DocumentAgent.h"
#include "controls/lsWindow.h"

#include <QPointer>
#include <memory>

class ChatViewer;
class ColoredButton;
class DesktopRectangle;
class MarkdownFile;
class PromptKeys;
class PromptRecall;
class QLabel;
class QPushButton;
class QTextEdit;

// The assistant window of one document: a transcript, a prompt and one Send/Cancel button that
// drive a chat-completions client. Each instruction goes out with the document's current text; an
// answer shows in the transcript, an update reply replaces the document's text (one undo step in
// its editor), an error shows as an error bubble. The client's conversation is handed to the
// document after every outcome, so the next window of the document continues it.
//
// The Send button's Default flag is the window's idle flag: "Send" while idle, "Cancel" while a
// request runs. It stays disabled until the client's first request has ended.
//
// An update reply never silently overwrites edits the user made while the request ran: the user is
// asked first. Closing the window cancels the running request; nothing of it arrives afterwards.
// The window closes with its document.
class windowAgent : public lsWindow {
    Q_OBJECT

public:
    explicit windowAgent(MarkdownFile* document);
    ~windowAgent() override;

    MarkdownFile* document() const;
    bool isClosing() const { return mIsClosing; }
    // The recall of earlier instructions: its position, 0 after every send and cancel.
    qint64 messageIndexFromEnd() const;
    void setMessageIndexFromEnd(qint64 value);
    QString getPreviousMessage();
    QString getNextMessage();

    // The transcript's first message.
    static QString WelcomeText();
    // "Agent [" + the document's file name, or "New Document", + "]".
    static QString TitleFor(const MarkdownFile* document);

    // The controls, looked up by name.
    QPushButton* buttonOK() const;
    ColoredButton* cButtonSend() const;
    DocumentAgent* agent() const;
    DesktopRectangle* rectTitlebar() const;
    QLabel* labelTitle() const;
    ChatViewer* history() const;
    QTextEdit* prompt() const;

signals:
    void HistoryChanged();

public slots:
    void buttonOK_Pressed();
    void cButtonSend_Pressed();
    void agent_InitComplete(DocumentAgent* client);
    void agent_ResponseReceived(DocumentAgent* client, DocumentAgent::ActionTypes action,
                                const QString& text);
    void agent_ErrorEncountered(DocumentAgent* client, const QString& message);
    void agent_RequestCanceled(DocumentAgent* client);
    void rectTitlebar_Opening();
    void labelTitle_Opening();
    void history_Opening();

protected:
    void openingPass() override;
    void handleOpening() override;
    void handlePaint(QPainter& g, const QVector<QRect>& areas) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutControls();
    void placeControls();
    void setBusy(bool busy);
    void storeHistory();
    void applyUpdate(const QString& text);
    bool confirmReplacingEdits();

    QPointer<MarkdownFile> mDocument;
    bool mIsClosing = false;
    // The document's text as sent with the running request: an update reply replaces only this.
    QString mSentText;
    std::unique_ptr<PromptRecall> mRecall;
    PromptKeys* mKeys = nullptr;
};
