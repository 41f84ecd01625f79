/*
 * Holds a conversation about a document with a chat service that speaks OpenAI-style JSON.
 * SendInstructionAsync prunes and extends the history, builds the payload from prompt, history and
 * document, and posts it; the reply or failure comes back through the URLConnection signals
 * connected in initialise. A reply joins the history and goes out as ResponseReceived, marked as
 * an update when it opens with the marker line, while failures go out through reportError, which
 * hides the key. One request runs at a time, guarded by mIsRequestActive, and the end of a priming
 * request raises only InitComplete.
 */
#include "assistant/DocumentAgent.h"

#include <QStringList>
#include <algorithm>
#include <limits>

// The built-in prompts spell this marker out in their own text, so a change here must be made
// there too, or replies that update the document are no longer recognised.
const QString DocumentAgent::UpdateMarker = QStringLiteral("$$!UPDATECONTENT!$$");
const QString DocumentAgent::LineBreak = QStringLiteral("\r\n");
const QString DocumentAgent::PrimingDocumentText = QStringLiteral("Document content will follow later.");

namespace {

const QString ParseErrorMessage = QStringLiteral("Error parsing server JSON response.");

// Keys that services issue are long; blanking shorter texts would only garble messages.
constexpr qsizetype ShortestHiddenKey = 8;

QString promptWith(const QString& updateLine) {
    return QStringList{
        QStringLiteral(
            "You are an AI assistant helping with a specific markdown document. Maintain context for "
            "this file."),
        QStringLiteral("- Support Frontmatter YAML file headers (do not put YAML in a markdown code block)."),
        updateLine,
        QStringLiteral(
            "- IF the user asks questions or requests a summary, answer directly in plain markdown."),
    }
        .join(DocumentAgent::LineBreak);
}

Json::Value turn(const QString& role, const QString& content) {
    Json::Value value = Json::Value::object();
    value["role"] = Json::Std(role);
    value["content"] = Json::Std(content);
    return value;
}

// "choices", element 0, "message", "content" when every step is there and the content is text.
std::optional<QString> replyText(const Json::Value& reply) {
    const auto choices = reply.find("choices");
    if (choices == reply.end() || !choices->is_array() || choices->empty())
        return std::nullopt;
    const Json::Value& first = choices->front();
    if (!first.is_object())
        return std::nullopt;
    const auto message = first.find("message");
    if (message == first.end() || !message->is_object())
        return std::nullopt;
    const auto content = message->find("content");
    if (content == message->end() || !content->is_string())
        return std::nullopt;
    return Json::Q(content->get<std::string>());
}

// Every CR, LF or CR LF as CR LF.
QString withCrLf(QString text) {
    // The order matters: pairs shrink to LF first, or their CR would count as a second break.
    // "a\r\nb\rc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), DocumentAgent::LineBreak);
    return text;
}

} // namespace

QString DocumentAgent::BuiltInPrompt() {
    return promptWith(QStringLiteral(
        "- IF the user asks to modify, edit, or rewrite the document, respond ONLY with the updated document "
        "in a "
        "markdown code block, preceded by `$$!UPDATECONTENT!$$` as the sole content on the very first line "
        "(OUTSIDE the markdown code block)."));
}

QString DocumentAgent::ShortBuiltInPrompt() {
    return promptWith(QStringLiteral("- IF the user asks to modify, edit, or rewrite the document, respond "
                                     "ONLY with the updated document in a "
                                     "markdown code block, preceded by `$$!UPDATECONTENT!$$` as the sole "
                                     "content on the very first line."));
}

DocumentAgent::DocumentAgent(QObject* parent) : URLConnection(parent) {
    initialise(BuiltInPrompt());
    // Sent only after initialise has set the prompt, the history and the signal connections this
    // request relies on. Its instruction stays in the history as a user turn.
    SendInstructionAsync(mSystemPrompt, PrimingDocumentText);
}

DocumentAgent::DocumentAgent(const QString& key, const QString& endpointURL, const QString& modelName,
                             const QString& systemPrompt, QObject* parent)
    : URLConnection(parent) {
    initialise(systemPrompt.trimmed().isEmpty() ? ShortBuiltInPrompt() : systemPrompt);
    mAPIKey = key;
    mEndpointURL = endpointURL;
    mModelName = modelName;
    // No priming request goes out, so there is none to wait for: the first reply is a reply.
    mIsInitPacket = false;
}

void DocumentAgent::initialise(const QString& systemPrompt) {
    mHistory = std::make_shared<Json::Value>(Json::Value::array());
    mSystemPrompt = systemPrompt;
    mIsRequestActive = false;
    connect(this, &URLConnection::ContentReceived, this, &DocumentAgent::this_ContentReceived);
    connect(this, &URLConnection::Error, this, &DocumentAgent::this_Error);
}

void DocumentAgent::setHistory(Turns value) {
    // mHistory is used without a null check elsewhere, so null or anything but an array becomes a
    // fresh empty array. A valid value is shared, not copied: turns added here show up for its
    // other holders.
    if (!value || !value->is_array())
        value = std::make_shared<Json::Value>(Json::Value::array());
    mHistory = std::move(value);
}

void DocumentAgent::ClearHistory() {
    // A new array rather than an emptied one, so whoever shares the old history keeps its turns.
    mHistory = std::make_shared<Json::Value>(Json::Value::array());
}

void DocumentAgent::AppendToHistory(const QString& role, const QString& content) {
    mHistory->push_back(turn(role, content));
}

void DocumentAgent::SendInstructionAsync(const QString& instruction, const QString& documentText) {
    if (mIsRequestActive)
        return;
    mActionType = ActionTypes::Answer;
    // Pruned before the new instruction is added, so the instruction itself cannot be dropped; the
    // history may then exceed the message limit by one.
    PruneHistory();
    mPendingUserInstruction = instruction;
    // Only the instruction is stored, without the document text, so old copies of the document do
    // not pile up in later payloads.
    AppendToHistory(QStringLiteral("user"), instruction);
    mIsRequestActive = true;

    // Every refusal of the HTTP client (an endpoint that is no web address, a key that would break
    // the header line) arrives as its Error after this call, so the request always ends.
    ClearRequestHeaders();
    SetRequestHeader(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    SetRequestHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + mAPIKey.trimmed());
    SetRequestContent(BuildPayloadOpenAI(instruction, documentText).toUtf8(),
                      QStringLiteral("application/json"));
    // A negative time-out becomes 0, and the cap of 2147483 keeps the value times 1000 within an
    // int.
    const qint64 timeout = std::clamp<qint64>(mTimeout, 0, std::numeric_limits<int>::max() / 1000);
    Send(QStringLiteral("POST"), mEndpointURL, static_cast<int>(timeout));
}

// The messages are the system prompt, the stored turns, and a final user turn with the prompt
// again, the current document in a fence and the instruction. When called from
// SendInstructionAsync, the history already ends with that instruction, so it appears both bare
// and in the final turn.
QString DocumentAgent::BuildPayloadOpenAI(const QString& instruction, const QString& documentText) const {
    Json::Value messages = Json::Value::array();
    messages.push_back(turn(QStringLiteral("system"), mSystemPrompt));
    for (const Json::Value& stored : *mHistory)
        messages.push_back(stored);
    const QString finalMessage = QStringList{QStringLiteral("SYSTEM PROMPT: ") + mSystemPrompt,
                                             QStringLiteral("CURRENT LATEST DOCUMENT CONTENT:"),
                                             QStringLiteral("```markdown"),
                                             documentText,
                                             QStringLiteral("```"),
                                             QString(),
                                             QStringLiteral("INSTRUCTION: ") + instruction}
                                     .join(LineBreak);
    messages.push_back(turn(QStringLiteral("user"), finalMessage));

    Json::Value payload = Json::Value::object();
    payload["model"] = Json::Std(mModelName);
    payload["messages"] = std::move(messages);
    return Json::Dump(payload);
}

qint64 DocumentAgent::EstimateTokens(const QString& text) {
    if (text.isEmpty())
        return 0;
    // Words are counted by spaces, and the larger of two estimates wins, its fraction cut off.
    // "Hello world" has 2 words and 11 characters: 2.6 against 2.75, so 2.
    const qsizetype words = text.count(QLatin1Char(' ')) + 1;
    qsizetype characters = text.size();
    for (const QChar c : text)
        if (c.isLowSurrogate())
            --characters; // a surrogate pair is one character
    return static_cast<qint64>(
        std::max(static_cast<double>(words) * 1.3, static_cast<double>(characters) / 4.0));
}

qint64 DocumentAgent::CalculateEstimatedTokens() const {
    qint64 total = 0;
    for (const Json::Value& stored : *mHistory) {
        if (!stored.is_object())
            continue;
        const auto content = stored.find("content");
        if (content != stored.end())
            total += EstimateTokens(Json::ToText(*content));
    }
    return total;
}

void DocumentAgent::PruneHistory() {
    Json::Value& turns = *mHistory;
    const auto count = [&turns] { return static_cast<qint64>(turns.size()); };
    // Oldest turns go first. With a limit of 10 and 12 turns, two are erased; the test for 0 stops
    // the loop on an empty history should the limit be negative.
    while (count() > 0 && count() > mMaxMessages)
        turns.erase(turns.begin());
    // The last two turns stay even when they alone exceed the token limit.
    while (count() > 2 && CalculateEstimatedTokens() > mMaxEstimatedTokens)
        turns.erase(turns.begin());
}

// Strips the marker line and the outer fence: "$$!UPDATECONTENT!$$\r\n```markdown\r\n# T\r\n```"
// gives "# T". The marker is matched with CR LF after it, so line breaks must have been through
// withCrLf. The longer fence is tried first, or the word "markdown" would be left in the text.
QString DocumentAgent::CleanMarkdownOutput(const QString& text) {
    QString result = text.trimmed();
    if (result.startsWith(UpdateMarker + LineBreak, Qt::CaseInsensitive))
        result = result.mid(result.indexOf(LineBreak) + LineBreak.size());
    static const QString openingFence = QStringLiteral("```markdown");
    static const QString fence = QStringLiteral("```");
    if (result.startsWith(openingFence, Qt::CaseInsensitive))
        result.remove(0, openingFence.size());
    else if (result.startsWith(fence))
        result.remove(0, fence.size());
    if (result.endsWith(fence))
        result.chop(fence.size());
    return result.trimmed();
}

void DocumentAgent::CancelRequest() {
    if (!mIsRequestActive)
        return;
    // Detached before anything else, so that no late event of this request can follow.
    Disconnect();
    mIsRequestActive = false;
    mPendingUserInstruction.clear();
    // Emitted last, when the agent is idle again, so a listener may send the next instruction at
    // once.
    emit RequestCanceled(this);
}

void DocumentAgent::this_ContentReceived(URLConnection*, const QString&, int httpStatus,
                                         const QByteArray& content) {
    mIsRequestActive = false;
    // The priming reply is discarded whatever its status or body; this_Error likewise turns a
    // failed priming into InitComplete.
    if (mIsInitPacket) {
        mIsInitPacket = false;
        emit InitComplete(this);
        return;
    }
    if (httpStatus != 200) {
        reportError(QStringLiteral("Server returned HTTP ") + QString::number(httpStatus));
        return;
    }
    const std::optional<Json::Value> reply = Json::Parse(content);
    if (!reply || !reply->is_object()) {
        reportError(ParseErrorMessage);
        return;
    }
    // "choices" takes precedence: a reply holding it is never searched for "error".
    if (reply->contains("choices")) {
        const std::optional<QString> received = replyText(*reply);
        if (!received) {
            reportError(ParseErrorMessage);
            return;
        }
        QString text = withCrLf(*received);
        // One leading blank line is removed before the marker test, which looks only at the very
        // start of the text.
        if (text.startsWith(LineBreak + LineBreak))
            text.remove(0, 2 * LineBreak.size());
        if (text.startsWith(UpdateMarker + LineBreak, Qt::CaseInsensitive)) {
            // SendInstructionAsync set Answer for this request, so the type changes only for a
            // reply that opens with the marker.
            mActionType = ActionTypes::UpdateContent;
            text = CleanMarkdownOutput(text);
        }
        AppendToHistory(QStringLiteral("assistant"), text);
        mPendingUserInstruction.clear();
        emit ResponseReceived(this, mActionType, text);
        return;
    }
    const auto error = reply->find("error");
    if (error != reply->end() && error->is_object()) {
        const auto message = error->find("message");
        reportError(QStringLiteral("API Error: ") +
                    (message != error->end() ? Json::ToText(*message) : Json::Dump(*error)));
    } else if (error != reply->end() && error->is_string()) {
        reportError(QStringLiteral("API Error: ") + Json::Q(error->get<std::string>()));
    } else {
        // Neither a reply nor an error the owner could show: still an end it must hear of.
        reportError(ParseErrorMessage);
    }
}

void DocumentAgent::this_Error(URLConnection*, const NetworkException& error) {
    mIsRequestActive = false;
    if (mIsInitPacket) {
        mIsInitPacket = false;
        emit InitComplete(this);
        return;
    }
    // An error that finds no instruction pending, as after CancelRequest, is not reported.
    if (mPendingUserInstruction.trimmed().isEmpty())
        return;
    switch (error.ErrorNumber()) {
    case BodyTooLarge:
        reportError(ParseErrorMessage);
        break;
    case InvalidHeader:
        // Only the key comes from outside; its text stays out of the message.
        reportError(QStringLiteral("Connection error: The API key contains a line break or another control "
                                   "character. Enter it again in Settings."));
        break;
    case InvalidURL:
        reportError(
            mEndpointURL.trimmed().isEmpty()
                ? QStringLiteral("Connection error: No endpoint URL is set. Enter the assistant's "
                                 "endpoint in Settings.")
                : QStringLiteral("Connection error: The endpoint URL is not an http or https address. "
                                 "Check the assistant's endpoint in Settings."));
        break;
    default:
        reportError(error.Message().isEmpty() ? QStringLiteral("Connection error occurred.")
                                              : QStringLiteral("Connection error: ") + error.Message());
    }
}

void DocumentAgent::reportError(const QString& message) {
    // Cleared before the signal, since a listener may send a new instruction whose pending text
    // must survive.
    mPendingUserInstruction.clear();
    emit ErrorEncountered(this, withoutKey(message));
}

QString DocumentAgent::withoutKey(QString message) const {
    // Trimmed as in the Authorization header, so a key echoed by the server matches. A key of 8
    // characters is blanked, one of 7 is left.
    const QString key = mAPIKey.trimmed();
    if (key.size() >= ShortestHiddenKey)
        message.replace(key, QStringLiteral("[API key hidden]"));
    return message;
}
