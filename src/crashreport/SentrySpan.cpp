/*
 * Times one piece of work and turns the result into JSON. Construction stamps the start; Finish
 * stamps the end, sets the status text and hands the span to the client by reference. The stopped
 * flag guards that step against a repeat, and Clone sets it on its detached copies.
 */
#include "crashreport/SentrySpan.h"

#include "crashreport/SentryController.h"
#include "crashreport/SentryTrace.h"
#include "crashreport/SentryValue.h"

#include <QDateTime>

SentrySpan::SentrySpan(SentryController* client) : mClient(client) {
    Start();
}

SentrySpan::~SentrySpan() {
    // The members are still alive here, so StopSpan can read them, but the virtual call reaches
    // only this class's own Finish.
    if (!stopped)
        Finish(ok);
}

double SentrySpan::GetCurrentTimestamp() {
    return SentryController::GetCurrentTimestamp();
}

double SentrySpan::elapsed() const {
    if (start_timestamp == 0)
        return 0;
    // An open span has timestamp 0 and is measured up to now; start 100 and end 102.5 give 2.5.
    return (timestamp != 0 ? timestamp : GetCurrentTimestamp()) - start_timestamp;
}

void SentrySpan::AddTagTo(std::shared_ptr<QVariantMap>& tags, const QString& key, const QVariant& value) {
    // A tag over a limit is dropped whole, not shortened, and an earlier value under its key
    // stays.
    if (key.size() > 32)
        return;
    if (value.isValid() && !value.isNull() && value.toString().size() > 200)
        return;
    if (!tags)
        tags = std::make_shared<QVariantMap>();
    tags->insert(key, value);
}

std::optional<QString> SentrySpan::StatusText(qint64 code) {
    switch (code) {
    case 0:
        // An empty text is still a result: SetStatus(unset) clears the status, while an unlisted
        // code gives nullopt and leaves it as it was.
        return QString();
    case 200:
        return QStringLiteral("ok");
    case 400:
        return QStringLiteral("failed_precondition");
    case 401:
        return QStringLiteral("unauthenticated");
    case 403:
        return QStringLiteral("permission_denied");
    case 404:
        return QStringLiteral("not_found");
    case 409:
        return QStringLiteral("aborted");
    case 429:
        return QStringLiteral("resource_exhausted");
    case 499:
        return QStringLiteral("cancelled");
    case 500:
        return QStringLiteral("data_loss");
    case 501:
        return QStringLiteral("unimplemented");
    case 503:
        return QStringLiteral("unavailable");
    case 504:
        return QStringLiteral("deadline_exceeded");
    default:
        return std::nullopt;
    }
}

void SentrySpan::SetStatus(qint64 code) {
    if (auto text = StatusText(code))
        status = *text;
}

void SentrySpan::Finish(span_status code) {
    // A span ends once; a second Finish would record it twice.
    if (stopped)
        return;
    timestamp = GetCurrentTimestamp();
    stopped = true;
    SetStatus(code);
    if (mClient)
        mClient->StopSpan(*this);
}

std::shared_ptr<SentrySpan> SentrySpan::Clone() const {
    auto copy = std::make_shared<SentrySpan>(nullptr);
    // With no client and already stopped, the copy reports nothing when it is destroyed.
    copy->stopped = true;
    // Only the pointer is copied, here and for tags: the copy shares the original's maps.
    copy->data = data;
    copy->tags = tags;
    copy->description = description;
    copy->op = op;
    copy->parent_span_id = parent_span_id;
    copy->start_timestamp = start_timestamp;
    copy->timestamp = timestamp;
    copy->trace_id = trace_id;
    copy->span_id = span_id;
    copy->status = status;
    return copy;
}

Json::Value SentrySpan::GenerateJS() const {
    Json::Value object = Json::Value::object();
    object["span_id"] = Json::Std(span_id);
    if (!parent_span_id.isEmpty())
        object["parent_span_id"] = Json::Std(parent_span_id);
    object["start_timestamp"] = start_timestamp;
    object["timestamp"] = timestamp;
    if (!description.isEmpty())
        object["description"] = Json::Std(description);
    object["op"] = Json::Std(op);
    object["trace_id"] = Json::Std(trace_id);
    if (!status.isEmpty())
        object["status"] = Json::Std(status);
    if (data && !data->isEmpty()) {
        // One value without a JSON form leaves out the whole data member.
        if (auto converted = SentryValue::ToJson(*data))
            object["data"] = *converted;
    }
    if (tags) {
        if (auto converted = SentryValue::ToJson(*tags))
            object["tags"] = *converted;
    }
    return object;
}
