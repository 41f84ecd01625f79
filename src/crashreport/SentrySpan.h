#pragma once

#include "platform/Json.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class SentryController;
class SentryTrace;

// One timed piece of work inside a transaction. A span holds its trace weakly; when it ends, a
// copy goes into the trace's spans, unless the trace is gone or already finished. A span still
// open when its last reference goes finishes itself with status ok. Finishing twice does nothing.
class SentrySpan {
public:
    enum span_status : qint64 {
        unset = 0,
        ok = 200,
        failed_precondition = 400,
        invalid_argument = 400,
        out_of_range = 400,
        unauthenticated = 401,
        permission_denied = 403,
        not_found = 404,
        aborted = 409,
        already_exists = 409,
        resource_exhausted = 429,
        cancelled = 499,
        data_loss = 500,
        internal_error = 500,
        unknown = 500,
        unimplemented = 501,
        unavailable = 503,
        deadline_exceeded = 504,
    };

    explicit SentrySpan(SentryController* client = nullptr);
    SentrySpan(const SentrySpan&) = delete;
    SentrySpan& operator=(const SentrySpan&) = delete;
    virtual ~SentrySpan();

    std::shared_ptr<QVariantMap> data = std::make_shared<QVariantMap>();
    QString description;
    QString op;
    QString parent_span_id;
    QString span_id;
    double start_timestamp = 0;
    QString status;
    bool stopped = false;
    std::shared_ptr<QVariantMap> tags;
    double timestamp = 0;
    QString trace_id;

    double duration() const { return timestamp - start_timestamp; }
    double elapsed() const;
    std::shared_ptr<SentryTrace> parentTrace() const { return mparentTrace.lock(); }
    void setParentTrace(const std::shared_ptr<SentryTrace>& trace) { mparentTrace = trace; }

    // Seconds since 1970 with their fraction.
    static double GetCurrentTimestamp();
    // Tag rules of traces and spans: key at most 32 characters, value text at most 200.
    static void AddTagTo(std::shared_ptr<QVariantMap>& tags, const QString& key, const QVariant& value);
    // The status text of a code; nothing for a code that has none.
    static std::optional<QString> StatusText(qint64 code);

    virtual void AddTag(const QString& key, const QVariant& value) { AddTagTo(tags, key, value); }
    virtual std::shared_ptr<SentrySpan> Clone() const;
    virtual void Finish(span_status code = ok);
    virtual Json::Value GenerateJS() const;
    virtual void SetStatus(qint64 code);
    virtual void Start() { start_timestamp = GetCurrentTimestamp(); }

private:
    std::weak_ptr<SentryTrace> mparentTrace;
    QPointer<SentryController> mClient;
};
