/*
 * Runs a transaction from its child spans to its end. StartChild asks the client for spans, and
 * Finish, or the destructor if nobody finished it, stamps the end and passes the raw object to the
 * client's StopTracing. Tags follow the limits that spans use.
 */
#include "crashreport/SentryTrace.h"

#include "crashreport/SentryController.h"
#include "crashreport/SentrySpan.h"
#include "crashreport/SentryValue.h"

SentryTrace::SentryTrace(SentryController* client) : mClient(client) {}

SentryTrace::~SentryTrace() {
    if (!stopped && !posted && mClient) {
        // shared_from_this is gone here: the client works on the object itself.
        timestamp = SentryController::GetCurrentTimestamp();
        stopped = true;
        mClient->StopTracing(this, QString(), QVariant(), SentryController::info);
    }
    // Comes after StopTracing, so the client still finds the ended spans.
    spans.clear();
}

double SentryTrace::elapsed() const {
    if (start_timestamp == 0)
        return 0;
    return (timestamp != 0 ? timestamp : SentryController::GetCurrentTimestamp()) - start_timestamp;
}

void SentryTrace::AddTag(const QString& key, const QVariant& value) {
    SentrySpan::AddTagTo(tags, key, value);
}

std::shared_ptr<SentrySpan> SentryTrace::StartChild(const QString& childOp, const QString& childDescription) {
    // The pointer turns null when the client is destroyed, so callers must be ready for no span.
    if (!mClient)
        return nullptr;
    // shared_from_this needs a trace owned by a shared_ptr; on any other it throws.
    return mClient->StartSpan(shared_from_this(), childOp, childDescription, span_id);
}

void SentryTrace::Finish(const QString& message, const QVariant& extra, int finishLevel) {
    // A transaction is posted once, however often it is finished.
    if (stopped || posted)
        return;
    timestamp = SentryController::GetCurrentTimestamp();
    // Set before the client is called, so a Finish made from within StopTracing returns at once.
    stopped = true;
    if (mClient)
        mClient->StopTracing(this, message, extra, finishLevel);
}

Json::Value SentryTrace::GenerateJS() const {
    // The times and the child spans are not part of this object.
    Json::Value object = Json::Value::object();
    object["trace_id"] = Json::Std(trace_id);
    object["span_id"] = Json::Std(span_id);
    object["op"] = Json::Std(op);
    if (!description.isEmpty())
        object["description"] = Json::Std(description);
    if (tags && !tags->isEmpty()) {
        if (auto converted = SentryValue::ToJson(*tags))
            object["tags"] = *converted;
    }
    object["type"] = "trace";
    object["status"] = Json::Std(status);
    return object;
}

SentryController* SentryTrace::Client() const {
    return mClient;
}
