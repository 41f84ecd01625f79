#pragma once

#include "platform/Json.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <memory>

class SentryController;
class SentrySpan;

// One transaction: a root span with the copies of the spans that ended inside it. Finish hands it
// to the client, which samples and posts it once; finishing or stopping it again posts nothing. A
// trace still open when its last reference goes finishes itself with level info.
class SentryTrace : public std::enable_shared_from_this<SentryTrace> {
public:
    explicit SentryTrace(SentryController* client = nullptr);
    SentryTrace(const SentryTrace&) = delete;
    SentryTrace& operator=(const SentryTrace&) = delete;
    virtual ~SentryTrace();

    QString description;
    QString event_id;
    int level = 0;
    QString op;
    QList<std::shared_ptr<SentrySpan>> spans;
    QString span_id;
    double start_timestamp = 0;
    QString status = QStringLiteral("ok");
    bool stopped = false;
    // Set once the client has taken the transaction (posted or sampled out).
    bool posted = false;
    std::shared_ptr<QVariantMap> tags;
    double timestamp = 0;
    QString trace_id;

    double elapsed() const;

    virtual void AddTag(const QString& key, const QVariant& value);
    // A span directly under the transaction, or nothing when the client refuses it.
    virtual std::shared_ptr<SentrySpan> StartChild(const QString& op, const QString& description);
    virtual void Finish(const QString& message = {}, const QVariant& extra = {}, int level = 3);
    // The trace context.
    virtual Json::Value GenerateJS() const;

    SentryController* Client() const;

private:
    QPointer<SentryController> mClient;
};
