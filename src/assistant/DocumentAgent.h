#pragma once

#include "platform/Json.h"
#include "platform/URLConnection.h"

#include <QString>
#include <memory>

// The chat-completions client of one assistant window: the conversation about one document and
// the connection that carries it. One request at a time; each carries the system prompt, the
// kept turns (bounded by count and a rough token estimate) and a final user message with the
// document's whole current text and the instruction. The reply is an answer, or, when its first
// line is the update marker, a whole new text for the document.
//
// The owner sees only the four signals declared here; the base's ContentReceived and Error are
// handled by the class itself. Every outcome of a request, including a refused endpoint, arrives
// after SendInstructionAsync has returned. The key is sent only in the Authorization header: no
// message, turn or log line carries it.
class DocumentAgent : public URLConnection {
    Q_OBJECT

public:
    enum class ActionTypes { Answer = 0, UpdateContent = 1 };
    Q_ENUM(ActionTypes)

    // The conversation: a JSON array of {"role", "content"} turns, oldest first. The document
    // keeps the same list, so appends and removals here change its conversation too.
    using Turns = std::shared_ptr<Json::Value>;

    static const QString UpdateMarker;
    static const QString LineBreak;
    // The document text of the first request, sent before the window knows the document.
    static const QString PrimingDocumentText;
    // The instructions of a new client; the short form is that of the four-text constructor.
    static QString BuiltInPrompt();
    static QString ShortBuiltInPrompt();

    // Sends the priming request at once, with the values the client holds now; its end, however
    // it ends, raises InitComplete and nothing else.
    explicit DocumentAgent(QObject* parent = nullptr);
    // Sets the connection data and the prompt (the short built-in one when systemPrompt is
    // blank) and sends nothing; the first reply is then handled as any other.
    DocumentAgent(const QString& key, const QString& endpointURL, const QString& modelName,
                  const QString& systemPrompt, QObject* parent = nullptr);

    ActionTypes ActionType() const { return mActionType; }
    QString APIKey() const { return mAPIKey; }
    void setAPIKey(const QString& value) { mAPIKey = value; }
    QString EndpointURL() const { return mEndpointURL; }
    void setEndpointURL(const QString& value) { mEndpointURL = value; }
    Turns History() const { return mHistory; }
    // Shares the given list; nothing, or a value that is not an array, gives a new empty list.
    void setHistory(Turns value);
    qint64 MaxEstimatedTokens() const { return mMaxEstimatedTokens; }
    void setMaxEstimatedTokens(qint64 value) { mMaxEstimatedTokens = value; }
    qint64 MaxMessages() const { return mMaxMessages; }
    void setMaxMessages(qint64 value) { mMaxMessages = value; }
    QString ModelName() const { return mModelName; }
    void setModelName(const QString& value) { mModelName = value; }
    QString SystemPrompt() const { return mSystemPrompt; }
    void setSystemPrompt(const QString& value) { mSystemPrompt = value; }
    qint64 Timeout() const { return mTimeout; }
    void setTimeout(qint64 seconds) { mTimeout = seconds; }

    bool IsRequestActive() const { return mIsRequestActive; }
    bool isInitPacket() const { return mIsInitPacket; }
    QString PendingUserInstruction() const { return mPendingUserInstruction; }

    // Abandons the request in flight and raises RequestCanceled; nothing of that request is
    // raised afterwards. Does nothing when idle.
    void CancelRequest();
    // A new empty list; a list shared with the document stays as it was.
    void ClearHistory();
    // Sends one instruction with the document's text and returns at once. Ignored while a
    // request is in flight.
    void SendInstructionAsync(const QString& instruction, const QString& documentText);

    // The request body: compact JSON {"model", "messages"}.
    QString BuildPayloadOpenAI(const QString& instruction, const QString& documentText) const;
    qint64 CalculateEstimatedTokens() const;
    // The estimate of one turn's text: the larger of words × 1.3 and characters ÷ 4, truncated.
    static qint64 EstimateTokens(const QString& text);
    void PruneHistory();
    // An update reply without its marker line and code fences, trimmed.
    static QString CleanMarkdownOutput(const QString& text);

signals:
    void ErrorEncountered(DocumentAgent* agent, const QString& message);
    void InitComplete(DocumentAgent* agent);
    void RequestCanceled(DocumentAgent* agent);
    void ResponseReceived(DocumentAgent* agent, DocumentAgent::ActionTypes action, const QString& text);

private:
    void initialise(const QString& systemPrompt);
    void AppendToHistory(const QString& role, const QString& content);
    void this_ContentReceived(URLConnection* connection, const QString& url, int httpStatus,
                              const QByteArray& content);
    void this_Error(URLConnection* connection, const NetworkException& error);
    void reportError(const QString& message);
    // The message with the key, should a server or the transport quote it, blanked out.
    QString withoutKey(QString message) const;

    ActionTypes mActionType = ActionTypes::Answer;
    QString mAPIKey;
    QString mEndpointURL;
    Turns mHistory;
    bool mIsInitPacket = true;
    bool mIsRequestActive = false;
    qint64 mMaxEstimatedTokens = 6000;
    qint64 mMaxMessages = 16;
    QString mModelName;
    QString mPendingUserInstruction;
    QString mSystemPrompt;
    qint64 mTimeout = 60;
};
