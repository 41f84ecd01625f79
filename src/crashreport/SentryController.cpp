/*
 * Builds reports of errors, sessions, traces, feedback and attachments as JSON and posts them to
 * the crash-report service. SubmitException joins the tags, extras, breadcrumbs, user and request
 * gathered beforehand into one event, filters out secrets, may save it on disk and sends it; the
 * answer decides whether the stored copy is removed, set aside or kept. Waiting reports sit in a
 * queue keyed by event id and leave one at a time, an accepted or refused one starting the next. A
 * 429 answer sets a pause shared by the senders: exceptions are then kept, session updates and
 * envelopes dropped.
 */
#include "crashreport/SentryController.h"

#include "application/App.h"
#include "crashreport/SentryAttachment.h"
#include "crashreport/SentryEnvelope.h"
#include "crashreport/SentrySocket.h"
#include "crashreport/SentrySpan.h"
#include "crashreport/SentryTrace.h"
#include "crashreport/SentryValue.h"

#include <openssl/rand.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimeZone>
#include <QtGlobal>
#include <unistd.h>

namespace {

// Returns a reference to the one static pointer, so that GetInstance can fill it and the
// destructor can empty it.
SentryController*& sharedInstance() {
    static SentryController* instance = nullptr;
    return instance;
}

// Bytes of memory the process has resident.
quint64 residentMemory() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The second field counts resident pages, so it is multiplied by the page size: 2500 pages of
    // 4096 bytes give 10240000. An unreadable file or a missing field gives 0.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toULongLong() * quint64(sysconf(_SC_PAGESIZE)) : 0;
}

qint64 liveObjects() {
    // Counts the application object and its descendants; an object without that ancestor is not in
    // the number.
    QCoreApplication* app = QCoreApplication::instance();
    return app ? app->findChildren<QObject*>().size() + 1 : 0;
}

QString operatingSystemName() {
    const QString kernel = QSysInfo::kernelType();
    return kernel == QStringLiteral("linux") ? QStringLiteral("Linux") : kernel;
}

} // namespace

// ---- Client, DSN and options ------------------------------------------------------------------

SentryController* SentryController::GetInstance(const QString& dsn) {
    // Only the first call's DSN counts; later calls get the existing controller whatever they
    // pass. The pointer is set last, so a DSN that makes the constructor throw leaves it null and
    // a later call can try again. The application object, when there is one, becomes the parent
    // and deletes the controller.
    SentryController*& instance = sharedInstance();
    if (!instance) {
        auto* made = new SentryController(dsn, QCoreApplication::instance());
        made->mOptions = SentryOptions();
        instance = made;
    }
    return instance;
}

SentryController::SentryController(const QString& dsn, QObject* parent)
    : QObject(parent), mDSN(dsn), startTime(QDateTime::currentDateTime()) {
    // Single shot, because armResume sets a new interval each time the end of a pause has to be
    // awaited.
    mResumeTimer.setSingleShot(true);
    connect(&mResumeTimer, &QTimer::timeout, this, [this] { ProcessQueue(); });
    ParseDSN(dsn);
}

SentryController::~SentryController() {
    // Set before the trace is released: letting go of its last reference may call StopTracing,
    // which must then return at once instead of sending from a half-destroyed controller.
    mDestroying = true;
    if (sharedInstance() == this)
        sharedInstance() = nullptr;
    currentTrace.reset();
}

SentryOptions& SentryController::Options() {
    if (!mOptions)
        mOptions = SentryOptions();
    return *mOptions;
}

void SentryController::ParseDSN(const QString& dsn) {
    // The inverted greediness makes each group stop at the first separator. A host a.b.c is split
    // into a and b.c and joined again with the dot; the text between the @ and the first slash
    // after it is the host, and what follows that slash is the project id. A host without a dot
    // does not match and throws.
    static const QRegularExpression pattern(QStringLiteral("(.*):\\/\\/(.*)\\@(.*)\\.(.*)\\/(.*)\\Z(.*)"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::InvertedGreedinessOption |
                                                QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pattern.match(dsn);
    if (!match.hasMatch())
        throw NilObjectException(QStringLiteral("The crash-report DSN cannot be parsed."), 1);
    PublicKey = match.captured(2);
    mProjectID = match.captured(5);
    URI = match.captured(1) + QStringLiteral("://") + match.captured(3) + QStringLiteral(".") +
          match.captured(4);
}

QString SentryController::GetEnvelopeHeader() const {
    // The timestamp is taken at the call, so the header is made anew for each socket and not
    // stored.
    return QStringLiteral("Sentry sentry_version=7,sentry_client=%1,sentry_timestamp=%2,sentry_key=%3")
        .arg(QLatin1String(UserAgent))
        .arg(QDateTime::currentSecsSinceEpoch())
        .arg(PublicKey);
}

QString SentryController::getAppVersion(bool includeBuild) const {
    // Version 3.2.1 with build 45 gives "3.2.1", or "3.2.1+45" with the build. Releases use the
    // long form, the app context the short one.
    QString version =
        QStringLiteral("%1.%2.%3").arg(App::MajorVersion).arg(App::MinorVersion).arg(App::BugVersion);
    if (includeBuild)
        version += QStringLiteral("+%1").arg(App::NonReleaseVersion);
    return version;
}

QString SentryController::GenerateUUID() {
    // Sixteen random bytes become a version 4 UUID, written as 32 hex digits without dashes. The
    // result is also left in mlastUUID, which SubmitException reads as the id of its event, so no
    // other UUID may be made between GenerateJSON and the send.
    unsigned char bytes[16];
    // If the crypto library cannot deliver, the system generator fills the same 16 bytes as four
    // 32-bit words.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes), 4);
    // The version and variant bits are fixed here: 0xFF becomes 0x4F in byte 6 and 0xBF in byte 8.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    mlastUUID = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), 16).toHex());
    return mlastUUID;
}

QString SentryController::ExecutableName() const {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

bool SentryController::IsSupportFrame(const QString& name) {
    // The runtime's raising and support routines, and the handler that captured the stack,
    // are never the culprit.
    static const char* const prefixes[] = {"Raise", "Runtime", "App::notify", "App::UnhandledException",
                                           "SentryError::"};
    // Prefixes match in any letter case, so "runtimeCheck" counts as a support routine too.
    for (const char* prefix : prefixes)
        if (name.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    return false;
}

QString SentryController::LevelText(int level) {
    static const char* const texts[] = {"fatal", "error", "warning", "info", "debug"};
    // A level outside 0 to 4 gives an empty text, and the callers then leave the level out of
    // their JSON.
    return level >= 0 && level <= 4 ? QString::fromLatin1(texts[level]) : QString();
}

QString SentryController::DateTimeText(const QDateTime& moment) {
    // Converted to UTC first, because the Z in the pattern is plain text and converts nothing.
    // Fractions of a second are dropped.
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

double SentryController::GetCurrentTimestamp() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

int SentryController::DrawPercent() {
    // The upper bound is exclusive, so the draw runs from 0 to 100 with both ends included.
    return int(QRandomGenerator::global()->bounded(101));
}

SentrySecretFilter SentryController::secretFilter() const {
    // Made anew at each use, so that it works with the secrets the source names at that moment.
    // Without a source the list is empty.
    return SentrySecretFilter(mSecretSource ? mSecretSource() : QStringList());
}

// ---- Event document ---------------------------------------------------------------------------

Json::Value SentryController::GenerateJSON(const SentryError& error, const QString& function,
                                           const QString& message, int level, const QVariant&) {
    // Without options the addresses are included.
    const bool addresses = !mOptions || mOptions->include_StackFrame_address;

    Json::Value frames = Json::Value::array();
    std::optional<QString> culprit;
    const auto& stack = error.StackFrames();
    // The stack is walked from its last entry to its first, and culprit is overwritten at each
    // frame that is no support routine. For the stack RaiseError, Save, Main the frames come out
    // as Main, Save, RaiseError and the culprit is Save.
    for (qsizetype i = stack.size() - 1; i >= 0; --i) {
        Json::Value frame = Json::Value::object();
        frame["function"] = Json::Std(stack[i].Name);
        if (addresses) {
            frame["filename"] = Json::Std(QString::number(stack[i].Address));
            frame["module"] = "-";
        }
        frames.push_back(frame);
        if (!IsSupportFrame(stack[i].Name))
            culprit = stack[i].Name;
    }
    // The function named by the caller wins over the culprit found in the stack. It is appended as
    // the last frame, where the service expects the innermost call. With neither, no frame is
    // added.
    const QString closing = !function.isEmpty() ? function : culprit.value_or(QString());
    if (!closing.isEmpty()) {
        Json::Value frame = Json::Value::object();
        frame["function"] = Json::Std(closing);
        // This frame comes from a name and not from the stack, so it has no address to give.
        if (addresses)
            frame["filename"] = "0";
        frame["module"] = "-";
        frames.push_back(frame);
    }

    Json::Value event = Json::Value::object();
    event["event_id"] = Json::Std(GenerateUUID());
    // SubmitException sets now just before it calls this method; the value is the event's time and
    // is not refreshed here.
    event["timestamp"] = double(now.toMSecsSinceEpoch()) / 1000.0;
    event["platform"] = "other";
    if (!LevelText(level).isEmpty())
        event["level"] = Json::Std(LevelText(level));
#ifdef NDEBUG
    event["environment"] = "release";
#else
    event["environment"] = "debug";
#endif
    if (!message.isEmpty())
        event["message"] = Json::Std(message);
    const QString releaseName =
        mOptions && !mOptions->app_name.isEmpty() ? mOptions->app_name : ExecutableName();
    event["release"] = Json::Std(releaseName + QStringLiteral("@") + getAppVersion(true));

    Json::Value exception = Json::Value::object();
    exception["type"] = Json::Std(error.Type());
    // The number is part of the value in both cases: "Disk full - ErrorNumber: 5", or just
    // "ErrorNumber: 5" when the error has no message.
    const QString number = QStringLiteral("ErrorNumber: %1").arg(error.ErrorNumber());
    exception["value"] =
        Json::Std(error.Message().isEmpty() ? number : error.Message() + QStringLiteral(" - ") + number);
    exception["stacktrace"] = Json::Value::object();
    exception["stacktrace"]["frames"] = frames;
    // An error counts as unhandled when no function is named or when one of the two
    // unhandled-exception handlers reports it. Other reports carry no mechanism at all.
    if (function.isEmpty() ||
        function.compare(QStringLiteral("App.UnhandledException"), Qt::CaseInsensitive) == 0 ||
        function.compare(QStringLiteral("Session.UnhandledException"), Qt::CaseInsensitive) == 0) {
        exception["mechanism"] = Json::Value::object();
        exception["mechanism"]["type"] = "generic";
        exception["mechanism"]["handled"] = false;
    }
    event["exception"] = Json::Value::array({exception});
    if (lastRequest)
        event["request"] = *lastRequest;
    // Only the function the caller named becomes the culprit tag; one found in the stack shows up
    // in the closing frame alone.
    event["tags"] = GenerateTags(function, QString());

    Json::Value extra = Json::Value::object();
    if (tempExtra) {
        for (auto it = tempExtra->begin(); it != tempExtra->end(); ++it) {
            // A value that cannot be converted keeps its key with a fixed text, so that one bad
            // value does not cost the event its other extras.
            const auto value = SentryValue::ToJson(it.value());
            extra[Json::Std(it.key())] = value ? *value : Json::Value("ERROR PARSING VALUE");
        }
    }
    if (!extra.empty())
        event["extra"] = extra;

    Json::Value contexts = Json::Value::object();
    contexts["os"] = GenerateOSInfo();
    Json::Value app = Json::Value::object();
    app["app_start_time"] = Json::Std(DateTimeText(startTime));
    app["build_type"] = "release";
    app["app_name"] = Json::Std(ExecutableName());
    app["app_version"] = Json::Std(getAppVersion(false));
    app["build_date"] = Json::Std(DateTimeText(App::BuildDateTime()));
    app["app_memory"] = residentMemory();
    app["object_count"] = liveObjects();
    app["app_arch"] = QSysInfo::buildCpuArchitecture() == QStringLiteral("x86_64")
                          ? std::string("x86 64-bit")
                          : Json::Std(QSysInfo::buildCpuArchitecture());
    contexts["app"] = app;
    Json::Value runtime = Json::Value::object();
    runtime["name"] = "Corvel";
    runtime["version"] = "Qt " QT_VERSION_STR;
    contexts["runtime"] = runtime;
    const QLocale locale = QLocale::system();
    Json::Value culture = Json::Value::object();
    culture["locale"] = Json::Std(locale.name());
    culture["timezone"] = Json::Std(QTimeZone::systemTimeZone().abbreviation(QDateTime::currentDateTime()));
    culture["locale.CurrencySymbol"] = Json::Std(locale.currencySymbol());
    culture["locale.DecimalSeparator"] = Json::Std(locale.decimalPoint());
    culture["locale.GroupingSeparator"] = Json::Std(locale.groupSeparator());
    contexts["culture"] = culture;
    event["contexts"] = contexts;

    if (auto userData = GenerateUserData(QString()))
        event["user"] = *userData;
    if (!breadcrumbs.empty())
        event["breadcrumbs"] = breadcrumbs;
    return event;
}

Json::Value SentryController::GenerateTags(const QString& culprit, const QString&) {
    Json::Value tags = Json::Value::object();
    // SaveOfflineException turns this to true in the copy it stores.
    tags["offline"] = false;
    if (!culprit.isEmpty())
        tags["culprit"] = Json::Std(culprit);
    if (user && !user->language.isEmpty()) {
        tags["language"] = Json::Std(user->language);
    } else {
        // Without a language set for the user, the part of the system locale before the underscore
        // is taken: en_GB gives en, and a name without an underscore stays whole.
        const QString name = QLocale::system().name();
        const qsizetype underscore = name.indexOf(QLatin1Char('_'));
        tags["language"] = Json::Std(underscore >= 0 ? name.left(underscore) : name);
    }
    // A map is converted as a whole. If that fails none of its tags are used and the map is
    // dropped, so the next event does not stumble over the same value.
    auto copy = [&tags](std::optional<QVariantMap>& source) {
        if (!source || source->isEmpty())
            return;
        const auto converted = SentryValue::ToJson(*source);
        if (!converted) {
            source.reset();
            return;
        }
        for (auto it = converted->begin(); it != converted->end(); ++it)
            tags[it.key()] = it.value();
    };
    // The order decides which value wins: a temporary tag replaces a global one with the same key,
    // and both replace the offline, culprit and language tags set above.
    copy(globalTags);
    copy(tempTags);
    return tags;
}

Json::Value SentryController::GenerateOSInfo() {
    // Collected once and then reused for later events and traces.
    if (mOSInfo && !mOSInfo->empty())
        return *mOSInfo;
    Json::Value os = Json::Value::object();
    os["name"] = Json::Std(operatingSystemName());
    const QString version = QSysInfo::kernelVersion();
    if (!version.isEmpty())
        os["version"] = Json::Std(version);
    mOSInfo = os;
    return os;
}

std::optional<Json::Value> SentryController::GenerateUserData(const QString&) {
    if (!user)
        return std::nullopt;
    Json::Value data = Json::Value::object();
    // These four keys are written even when their values are empty; only the email and the
    // subscription depend on having a value.
    data["id"] = Json::Std(user->user_id);
    data["lang"] = Json::Std(user->language);
    data["locale"] = Json::Std(user->locale.name());
    data["ip_address"] = Json::Std(user->ip);
    if (!user->email.isEmpty())
        data["email"] = Json::Std(user->email);
    if (!user->subscription.isEmpty())
        data["subscription"] = Json::Std(user->subscription);
    return data;
}

// ---- Submission -------------------------------------------------------------------------------

void SentryController::SubmitException(const SentryError& error, const QString& function,
                                       const QString& message, int level, const QVariant& extra) {
    try {
        // Counted before CancelSend is asked, so the session's error count also includes errors
        // whose report the sampling leaves out.
        if (level == fatal || level == SentryController::error)
            ++errorCount;
        now = QDateTime::currentDateTimeUtc();
        Json::Value event = GenerateJSON(error, function, message, level, extra);
        // A cancelled report clears the same per-event state as a sent one, or its tags, extras
        // and request would turn up in the next report. The last UUID is emptied as well, since no
        // event with that id was sent.
        if (CancelSend(error, event)) {
            RemoveAllExtra();
            RemoveAllTags();
            lastRequest.reset();
            mlastUUID.clear();
            return;
        }
        // Called before the filter, so that whatever BeforeSend adds to the event is filtered too.
        BeforeSend(error, event);
        secretFilter().Filter(event);
        // Saved before the request starts, so the report outlives a process that ends before the
        // answer. SendToSentry_Process removes the copy once the service has accepted the event.
        if (mOptions && mOptions->save_before_sending)
            SaveOfflineException(mlastUUID, event);
        SendToSentry(mlastUUID, Json::Dump(event));
        // Reached also when SendToSentry has only queued the event because of a pause; it does not
        // mean that the service has the report.
        AfterSend(error, event);
        RemoveAllExtra();
        RemoveAllTags();
        lastRequest.reset();
    } catch (...) {
        // A failing report must not become a second failure.
    }
}

bool SentryController::CancelSend(const SentryError&, Json::Value&) {
    if (!mOptions || mOptions->sample_rate >= 1.0)
        return false;
    // With a rate of 0.25, draws of 26 to 100 cancel the report and draws of 0 to 25 let it go.
    return DrawPercent() / 100.0 > mOptions->sample_rate;
}

void SentryController::BeforeSend(const SentryError&, Json::Value&) {}
void SentryController::AfterSend(const SentryError&, const Json::Value&) {}

void SentryController::RemoveAllExtra() {
    if (tempExtra)
        tempExtra->clear();
}

void SentryController::RemoveAllTags() {
    if (tempTags)
        tempTags->clear();
}

SentrySocket* SentryController::newSocket(const QString& contentType) {
    auto* socket = new SentrySocket(this);
    socket->SetRequestHeader(QStringLiteral("User-Agent"), QLatin1String(UserAgent));
    socket->SetRequestHeader(QStringLiteral("X-Sentry-Auth"), GetEnvelopeHeader());
    socket->SetRequestHeader(QStringLiteral("Content-Type"), contentType);
    // Raised when the socket is made and lowered at Completed, so WaitForPendingRequests counts
    // the request from the start. A socket taken from here therefore has to be sent, or the count
    // stays up.
    ++mPendingRequests;
    connect(socket, &SentrySocket::Completed, this, [this] { --mPendingRequests; });
    return socket;
}

void SentryController::SendToSentry(const QString& eventID, const QString& jsonText) {
    if (IsPaused()) {
        // The service asked for a pause: the report waits on disk and in the queue.
        if (!mOptions || !mOptions->save_before_sending) {
            // With save_before_sending on, SubmitException has already written this event to disk.
            if (auto parsed = Json::Parse(jsonText); parsed && parsed->is_object())
                SaveOfflineException(eventID, *parsed);
        }
        if (!queue)
            queue.emplace();
        // The event id is the key, so queueing the same event twice leaves one entry. The queue is
        // sorted by id and not by time.
        queue->insert(eventID, jsonText);
        armResume();
        return;
    }
    SentrySocket* socket = newSocket(QStringLiteral("application/json"));
    socket->SetRequestContent(jsonText.toUtf8(), QStringLiteral("application/json"));
    // The id and the JSON travel with the socket, so the answer can be matched to its own event
    // even when several requests are under way.
    socket->tag = {{QStringLiteral("sentry-event_id"), eventID}, {QStringLiteral("sentry-data"), jsonText}};
    socket->callBack = [this](const QString& content, const RuntimeException* error,
                              const SentryResponse& response) {
        SendToSentry_Process(content, error, response);
    };
    socket->Send(QStringLiteral("POST"),
                 URI + QStringLiteral("/api/") + mProjectID + QStringLiteral("/store/"), 60);
}

void SentryController::SendToSentry_Process(const QString&, const RuntimeException* error,
                                            const SentryResponse& response) {
    if (!response.caller())
        return;
    // Without the tag the answer belongs to no known event, and nothing on disk or in the queue
    // may be touched.
    const QVariantMap& tag = response.caller()->tag;
    if (tag.isEmpty())
        return;
    const QString id = tag.value(QStringLiteral("sentry-event_id")).toString();
    const QString data = tag.value(QStringLiteral("sentry-data")).toString();
    const int status = response.HTTPStatus();
    SentryOfflineStore store(GetSentryFolder());

    // The order of the tests matters: 429 lies within the range 400 to 499 tested next, and there
    // it would be set aside as a final refusal instead of waiting for the pause to end.
    if (!error && status == 429) {
        // Kept on disk and queued again; the queue resumes when the pause ends.
        if (!store.Exists(id)) {
            if (auto parsed = Json::Parse(data); parsed && parsed->is_object())
                SaveOfflineException(id, *parsed);
        }
        if (!data.isEmpty()) {
            if (!queue)
                queue.emplace();
            queue->insert(id, data);
        }
        PauseSending(response.RetryAfter());
        return;
    }
    if (!error && status >= 400 && status < 500) {
        // Refused for good: sending it again would be refused again. It is set aside, not lost,
        // and the rest of the queue goes on.
        store.SetAside(id, data.toUtf8());
        scheduleProcessQueue(QueueDelayMilliseconds);
        return;
    }
    // A failed connection, or a status such as 503, may pass with time, so the event is kept on
    // disk. No next report is scheduled here: the queue stops until something else calls
    // ProcessQueue, which avoids running through all of it against a service that is down.
    if (error || status > 200) {
        // The copy written before sending is still on disk.
        if (mOptions && mOptions->save_before_sending)
            return;
        if (data.isEmpty())
            return;
        try {
            const Json::Value parsed = Json::ParseOrThrow(data);
            if (!parsed.is_object())
                throw JSONException(QStringLiteral("not an object"));
            SaveOfflineException(id, parsed);
        } catch (...) {
            qDebug().noquote()
                << "❌ Corvel_Sentry.SentryController.SendToSentry_Process Problem parsing/generating JSON";
        }
        return;
    }
    // Accepted: the stored copy goes, so that a later SendOfflineExceptions does not send the
    // event again, and the next queued report is scheduled.
    store.Remove(id);
    scheduleProcessQueue(QueueDelayMilliseconds);
}

void SentryController::scheduleProcessQueue(int msec) {
    // The controller is the timer's context, so a call still waiting is dropped when the
    // controller is destroyed.
    QTimer::singleShot(msec, this, [this] { ProcessQueue(); });
}

bool SentryController::IsPaused() const {
    // An invalid time means no pause was ever set.
    return pauseUntil.isValid() && pauseUntil > QDateTime::currentDateTimeUtc();
}

void SentryController::PauseSending(const QString& retryAfter) {
    const QDateTime current = QDateTime::currentDateTimeUtc();
    QDateTime until;
    bool isNumber = false;
    // A Retry-After value is either a number of seconds or a date. "120" pauses for two minutes;
    // 0, a negative number, an empty or unreadable text and a date already past all fall back to
    // DefaultPauseSeconds.
    const qint64 seconds = retryAfter.trimmed().toLongLong(&isNumber);
    if (isNumber && seconds > 0)
        until = current.addSecs(seconds);
    else if (!isNumber && !retryAfter.trimmed().isEmpty())
        until = QDateTime::fromString(retryAfter.trimmed(), Qt::RFC2822Date);
    if (!until.isValid() || until <= current)
        until = current.addSecs(DefaultPauseSeconds);
    // A pause can be extended but not cut short: after an answer asking for 120 seconds, another
    // asking for 30 at the same moment leaves the later end in place.
    if (!pauseUntil.isValid() || until > pauseUntil)
        pauseUntil = until;
    armResume();
}

void SentryController::armResume() {
    // The pause already set stays as it is: with less than a second left it must not be read back
    // as "Retry-After: 0", which would mean a fresh pause of a minute.
    const qint64 left = qMax<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(pauseUntil));
    // The extra 50 ms make the timer fire after the pause has ended and not just before. The cap
    // keeps the value within an int, about 24.8 days in milliseconds; if a longer pause is still
    // running then, ProcessQueue finds it and arms the timer again.
    mResumeTimer.start(int(qMin<qint64>(left + 50, std::numeric_limits<int>::max())));
}

bool SentryController::WaitForPendingRequests(int msec) {
    if (mPendingRequests <= 0)
        return true;
    // A local event loop lets the answers arrive while this call waits. The poll looks at the
    // count every 10 ms and ends the loop at zero, and the deadline ends it in any case. The
    // result tells whether all requests were done.
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
        if (mPendingRequests <= 0)
            loop.quit();
    });
    deadline.start(msec);
    poll.start(10);
    // User input is held back, so that nobody can start a new action in the middle of the wait.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return mPendingRequests <= 0;
}

// ---- Offline queue ----------------------------------------------------------------------------

QString SentryController::GetSentryFolder() {
    return SentryOfflineStore(SentryOfflineStore::DefaultFolder()).Folder();
}

void SentryController::SaveOfflineException(const QString& eventID, const Json::Value& eventData) {
    // The mark goes on a copy: the event now being sent keeps its offline tag false, and only the
    // stored one says true.
    Json::Value marked = eventData;
    if (marked.contains("tags") && marked["tags"].is_object())
        marked["tags"]["offline"] = true;
    else if (marked.contains("tags"))
        qDebug().noquote()
            << "❌ Corvel_Sentry.SentryController.SaveOfflineException error1: tags is not an object";
    // Filtered again although the event was filtered when it was built, because the list of
    // secrets may have changed since.
    secretFilter().Filter(marked);
    const QString folder = GetSentryFolder();
    // An empty folder name means there is no place to store reports, and the event is not saved.
    if (folder.isEmpty())
        return;
    SentryOfflineStore(folder).Save(eventID, Json::DumpUtf8(marked));
}

void SentryController::SendOfflineExceptions() {
    const QString folder = GetSentryFolder();
    if (folder.isEmpty())
        return;
    const QMap<QString, QByteArray> stored = SentryOfflineStore(folder).Scan();
    if (stored.isEmpty())
        return;
    now = QDateTime::currentDateTimeUtc();
    if (!queue)
        queue.emplace();
    // A stored report replaces a queued one with the same id, so an event kept in both places is
    // sent once.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        queue->insert(it.key(), QString::fromUtf8(it.value()));
    // This sends the first report only; the others follow as the answers come in.
    ProcessQueue();
}

void SentryController::ProcessQueue() {
    // Each call sends at most one report. SendToSentry_Process schedules the next call after an
    // accepted or refused one, which makes a chain with QueueDelayMilliseconds between its links.
    if (!queue || queue->isEmpty() || mDestroying)
        return;
    if (IsPaused()) {
        if (!mResumeTimer.isActive())
            armResume();
        return;
    }
    const QString id = queue->firstKey();
    const QString json = queue->first();
    // Taken out before sending: SendToSentry may put the report back under the same id, and a
    // removal afterwards would delete that new entry.
    queue->remove(id);
    SendToSentry(id, json);
}

// ---- Sessions ---------------------------------------------------------------------------------

void SentryController::SendSessionInfo(sessionStatus status, int duration) {
    if (mOptions && mOptions->sample_rate < 1.0 && DrawPercent() / 100.0 > mOptions->sample_rate)
        return;
    // A dropped update is not queued. Leaving before any session field changes means that the next
    // update starts or continues the session just as this one would have.
    if (IsPaused())
        return;
    Json::Value document = Json::Value::object();
    const QDateTime current = QDateTime::currentDateTimeUtc();
    // An empty id means that no session is open, whatever the status asked for, so this update
    // opens one and carries the init mark and the start time. Later updates repeat only the id.
    if (sessionID.isEmpty()) {
        sessionID = GenerateUUID();
        document["sid"] = Json::Std(sessionID);
        document["init"] = true;
        document["started"] = Json::Std(DateTimeText(current));
        sessionStartTime = current;
    } else {
        document["sid"] = Json::Std(sessionID);
    }
    if (user && !user->user_id.isEmpty())
        document["did"] = Json::Std(user->user_id);
    // A duration of 1 or more from the caller is taken as it is. Otherwise the time since the
    // start is rounded to whole seconds: 1600 ms gives 2, while 400 ms gives 0 and is left out.
    if (duration < 1 && sessionStartTime.isValid()) {
        const qint64 seconds = qRound64(double(sessionStartTime.msecsTo(current)) / 1000.0);
        if (seconds > 0)
            document["duration"] = seconds;
    } else if (duration >= 1) {
        document["duration"] = duration;
    }
    if (errorCount > 0)
        document["errors"] = errorCount;
    // Indexed by the status value, so the texts must stay in the order of the sessionStatus
    // values.
    static const char* const statusTexts[] = {"ok", "exited", "crashed", "abnormal"};
    if (status >= ok && status <= abnormal)
        document["status"] = statusTexts[status];
    // The three final statuses close the session, so that the next update opens a new one. This
    // has to come after the id and the error count have gone into the document.
    if (status == exited || status == crashed || status == abnormal) {
        sessionID.clear();
        errorCount = 0;
    }
    const QString releaseName =
        mOptions && !mOptions->app_name.isEmpty() ? mOptions->app_name : ExecutableName();
    Json::Value attrs = Json::Value::object();
    attrs["release"] = Json::Std(releaseName + QStringLiteral("@") + getAppVersion(true));
    attrs["environment"] = Json::Std(operatingSystemName());
    document["attrs"] = attrs;

    // The envelope header is an empty object, since a session update belongs to no event.
    SentryEnvelope envelope(Json::Value::object());
    envelope.AddLastItem(Json::Value{{"type", "session"}}, Json::DumpUtf8(document));
    SentrySocket* socket = newSocket(QStringLiteral("application/x-sentry-envelope"));
    socket->SetRequestContent(envelope.Body(), QStringLiteral("text/plain"));
    socket->callBack = [this](const QString& content, const RuntimeException* error,
                              const SentryResponse& response) {
        StartSession_Process(content, error, response);
    };
    // Every update leaves asynchronously, a final one with a short time-out: quitting waits for
    // it a bounded time (WaitForPendingRequests) instead of freezing the interface.
    socket->Send(QStringLiteral("POST"),
                 URI + QStringLiteral("/api/") + mProjectID + QStringLiteral("/envelope/"),
                 status == ok ? 60 : 3);
}

void SentryController::StartSession_Process(const QString&, const RuntimeException* error,
                                            const SentryResponse& response) {
    // Other failures have no effect here: a lost session update is neither stored nor sent again.
    if (!error && response.HTTPStatus() == 429)
        PauseSending(response.RetryAfter());
}

void SentryController::TerminateSession() {
    SendSessionInfo(exited, 0);
    // Cleared here as well, because SendSessionInfo returns before its own reset when sampling or
    // a pause stops the update.
    errorCount = 0;
}

// ---- Breadcrumbs ------------------------------------------------------------------------------

void SentryController::AddBreadcrumb(const QString& category, const QString& message, int level,
                                     const QVariantMap& data) {
    appendBreadcrumb(std::nullopt, category, message, level, data);
}

void SentryController::AddBreadcrumb(const QString& type, const QString& category, const QString& message,
                                     int level, const QVariantMap& data) {
    appendBreadcrumb(type, category, message, level, data);
}

void SentryController::appendBreadcrumb(const std::optional<QString>& type, const QString& category,
                                        const QString& message, int level, const QVariantMap& data) {
    Json::Value crumb = Json::Value::object();
    // The type is left out entirely when the caller used the overload without one.
    if (type)
        crumb["type"] = Json::Std(*type);
    crumb["category"] = Json::Std(category);
    now = QDateTime::currentDateTimeUtc();
    crumb["timestamp"] = double(now.toMSecsSinceEpoch()) / 1000.0;
    if (!message.isEmpty())
        crumb["message"] = Json::Std(message);
    if (!LevelText(level).isEmpty())
        crumb["level"] = Json::Std(LevelText(level));
    if (!data.isEmpty()) {
        // Data that cannot be converted is left out, and the breadcrumb itself is kept.
        if (auto converted = SentryValue::ToJson(data))
            crumb["data"] = *converted;
    }
    // Filtered before it is stored, so the list holds filtered entries from the start; the
    // trimming comes last, once the new entry is counted.
    secretFilter().Filter(crumb);
    breadcrumbs.push_back(std::move(crumb));
    CleanupBreadcrumbs(breadcrumbs);
}

void SentryController::AddBreadcrumbNavigation(const QString& from, const QString& to,
                                               const QString& message) {
    Json::Value crumb = Json::Value::object();
    crumb["type"] = "navigation";
    crumb["category"] = "navigation";
    now = QDateTime::currentDateTimeUtc();
    crumb["timestamp"] = double(now.toMSecsSinceEpoch()) / 1000.0;
    crumb["data"] = Json::Value{{"from", Json::Std(from)}, {"to", Json::Std(to)}};
    if (!message.isEmpty())
        crumb["message"] = Json::Std(message);
    secretFilter().Filter(crumb);
    breadcrumbs.push_back(std::move(crumb));
    CleanupBreadcrumbs(breadcrumbs);
}

void SentryController::CleanupBreadcrumbs(Json::Value& list) {
    // Shared by all calls for as long as the process runs, and raised once per fold, so the number
    // in the text counts folds and not lost entries.
    static qint64 redactedCount = 0;
    // Without options the list has no limit.
    if (!mOptions || !list.is_array())
        return;
    const qsizetype max = mOptions->max_breadcrumbs;
    if (qsizetype(list.size()) <= max)
        return;
    if (max <= 0) {
        list = Json::Value::array();
        return;
    }
    // The oldest entries survive a fold, but never so many that the trail outgrows its limit.
    const qsizetype keep = qMin<qsizetype>(mOptions->persistant_breadcrumbs, max - 1);
    // With no old entries to protect, the oldest are simply dropped until max remain.
    if (keep <= 0) {
        list.erase(list.begin(), list.begin() + (qsizetype(list.size()) - max));
        return;
    }
    ++redactedCount;
    // With max 5 and 2 kept, the list A B C D E F becomes A B placeholder E F: C is overwritten
    // and D erased. When G is added, the same placeholder is rewritten and E goes, which leaves A
    // B placeholder F G.
    Json::Value& placeholder = list[size_t(keep)];
    placeholder["category"] = "info";
    placeholder["type"] = "default";
    placeholder["message"] = Json::Std(QStringLiteral("<redacted x %1>").arg(redactedCount));
    placeholder["level"] = "info";
    placeholder.erase("data");
    const qsizetype excess = qsizetype(list.size()) - max;
    // The range starts just behind the placeholder. As keep is at most max - 1, it ends within the
    // list, and exactly max entries are left.
    list.erase(list.begin() + keep + 1, list.begin() + keep + 1 + excess);
}

std::optional<Json::Value> SentryController::LastBreadcrumb(const QString&) const {
    if (breadcrumbs.empty())
        return std::nullopt;
    return breadcrumbs.back();
}

void SentryController::RemoveLastBreadcrumb(const QString&) {
    if (!breadcrumbs.empty())
        breadcrumbs.erase(breadcrumbs.end() - 1);
}

// ---- Context values ---------------------------------------------------------------------------

void SentryController::addTagTo(std::optional<QVariantMap>& tags, const QString& key, const QVariant& value) {
    // A key over 32 characters or a value that fails IsTagValue is left out without a message; the
    // caller is not told.
    if (key.size() > 32 || !SentryValue::IsTagValue(value, 200))
        return;
    if (!tags)
        tags.emplace();
    tags->insert(key, value);
}

void SentryController::AddGlobalTag(const QString& key, const QVariant& value) {
    addTagTo(globalTags, key, value);
}

void SentryController::AddTag(const QString& key, const QVariant& value) {
    addTagTo(tempTags, key, value);
}

void SentryController::RemoveAllGlobalTags() {
    if (globalTags)
        globalTags->clear();
}

void SentryController::AddExtraKeyValue(const QString& key, const QVariant& value) {
    if (!tempExtra)
        tempExtra.emplace();
    // A map is stored as JSON text at once, so it appears in the event as one string and not as a
    // nested object. If it cannot be converted, a fixed text takes its place. Other values wait as
    // they are until GenerateJSON converts them.
    if (value.metaType().id() == QMetaType::QVariantMap) {
        const auto converted = SentryValue::ToJson(value);
        tempExtra->insert(key, converted ? Json::Dump(*converted)
                                         : QStringLiteral("Couldn't parse Corvel.core.dictionary"));
        return;
    }
    tempExtra->insert(key, value);
}

void SentryController::AddLineNumber(int line) {
    AddExtraKeyValue(QStringLiteral("line_number"), line);
}

void SentryController::RemoveExtraKeyValue(const QString& key) {
    if (tempExtra)
        tempExtra->remove(key);
}

void SentryController::DefineRequest(const QString& method, const QString& url, const QString& body,
                                     const QVariantMap& headers) {
    Json::Value request = Json::Value::object();
    request["method"] = Json::Std(method);
    // Split at the first question mark: "/find?a=1?b" gives the url "/find" and the query "a=1?b",
    // without the mark between them.
    const qsizetype mark = url.indexOf(QLatin1Char('?'));
    if (mark < 0) {
        request["url"] = Json::Std(url);
    } else {
        request["url"] = Json::Std(url.left(mark));
        request["query_string"] = Json::Std(url.mid(mark + 1));
    }
    if (!body.isEmpty())
        request["data"] = Json::Std(body);
    if (!headers.isEmpty()) {
        if (auto converted = SentryValue::ToJson(headers))
            request["headers"] = *converted;
    }
    // Held for the next exception only: SubmitException filters it as part of the event and clears
    // it afterwards.
    lastRequest = request;
}

void SentryController::RemoveLastRequest() {
    lastRequest.reset();
}

void SentryController::AddWebUser(const std::shared_ptr<SentryUser>& webUser, const QString& key) {
    webUsers.insert(key, webUser);
}

// ---- Tracing ----------------------------------------------------------------------------------

std::shared_ptr<SentryTrace> SentryController::StartTracing(const QString& op, const QString& description,
                                                            int level) {
    auto trace = std::make_shared<SentryTrace>(this);
    trace->start_timestamp = GetCurrentTimestamp();
    trace->event_id = GenerateUUID();
    trace->op = op;
    trace->description = description;
    // The trace id is a full UUID of 32 digits. A span id is its first 16, which is 8 bytes, the
    // length the trace format uses.
    trace->trace_id = GenerateUUID();
    trace->span_id = GenerateUUID().left(16);
    trace->level = level;
    // The controller holds a reference too, so the trace stays open even if the caller drops the
    // returned pointer, until StopTracing or a later StartTracing takes its place here.
    currentTrace = trace;
    return trace;
}

std::shared_ptr<SentrySpan> SentryController::StartSpan(std::shared_ptr<SentryTrace> trace, const QString& op,
                                                        const QString& description,
                                                        const QString& parentSpanID) {
    // A null trace means the current one. If there is none, or the trace has stopped, the result
    // is null, which callers have to be ready for.
    if (!trace)
        trace = currentTrace;
    if (!trace) {
        qDebug().noquote()
            << "Corvel_Sentry.SentryController.StartSpan A call to StartTracing is required before "
               "starting a span.";
        return nullptr;
    }
    if (trace->stopped) {
        qDebug().noquote()
            << "Corvel_Sentry.SentryController.StartSpan The parentTrace has already been Finished. "
               "Can't StartSpan on a finished Trace.";
        return nullptr;
    }
    auto span = std::make_shared<SentrySpan>(this);
    span->start_timestamp = GetCurrentTimestamp();
    span->setParentTrace(trace);
    span->span_id = GenerateUUID().left(16);
    span->op = op;
    if (!description.isEmpty())
        span->description = description;
    // The parent is the one named, else the span started last and still open, else the trace
    // itself. With trace T, span A gets T as parent; B, started while A is open, gets A; C,
    // started after both have stopped, gets T again.
    if (!parentSpanID.isEmpty())
        span->parent_span_id = parentSpanID;
    else if (!currentSpansIDs.isEmpty())
        span->parent_span_id = currentSpansIDs.last();
    else
        span->parent_span_id = trace->span_id;
    span->trace_id = trace->trace_id;
    // StopSpan takes this id off again. A span that is not stopped stays in the list, and later
    // spans without a named parent can end up under it.
    currentSpansIDs.append(span->span_id);
    return span;
}

void SentryController::StopSpan(SentrySpan& span) {
    // A span already marked as stopped keeps the end time it has.
    if (!span.stopped) {
        span.stopped = true;
        span.timestamp = GetCurrentTimestamp();
    }
    // Removed by id and not from the end, because spans may stop in a different order from the one
    // they started in.
    currentSpansIDs.removeOne(span.span_id);
    const std::shared_ptr<SentryTrace> trace = span.parentTrace();
    // A span that outlives its transaction belongs to nothing that is still to be sent.
    if (!trace || trace->stopped || trace->posted)
        return;
    // The trace gets a copy, so it does not depend on how long the caller keeps the span.
    trace->spans.append(span.Clone());
}

void SentryController::StopTracing(SentryTrace* trace, const QString& message, const QVariant&, int level) {
    if (mDestroying)
        return;
    if (!trace && !currentTrace)
        return;
    // The current trace, named or implied by null, takes two passes. This first one detaches it
    // from currentTrace and calls the method again with the plain pointer, which then no longer
    // matches and goes on to the sending below.
    if (!trace || trace == currentTrace.get()) {
        // Held until the end of this call: releasing the last reference would finish it again.
        std::shared_ptr<SentryTrace> held = currentTrace;
        if (!trace)
            trace = held.get();
        currentTrace.reset();
        StopTracing(trace, message, QVariant(), level);
        return;
    }
    if (trace->posted)
        return;
    // Marked before the sampling test, so a trace that is sampled out is finished as well: a
    // second stop does nothing and spans that end later are not added.
    trace->posted = true;
    trace->stopped = true;
    // Zero stands for an end not yet set; a time set beforehand is kept.
    if (trace->timestamp == 0)
        trace->timestamp = GetCurrentTimestamp();
    if (mOptions && mOptions->traces_sample_rate < 1.0 &&
        DrawPercent() / 100.0 > mOptions->traces_sample_rate)
        return;
    // The global and temporary tags go into the trace too. The temporary ones are not cleared here
    // and stay for the next exception.
    const Json::Value tags = GenerateTags(QString(), QString());
    trace->tags = std::make_shared<QVariantMap>();
    for (auto it = tags.begin(); it != tags.end(); ++it)
        trace->tags->insert(Json::Q(it.key()), QVariant::fromValue(Json::ToText(it.value())));
    // The level given at the stop replaces the one given to StartTracing.
    trace->level = level;

    Json::Value event = Json::Value::object();
    event["type"] = "transaction";
    event["event_id"] = Json::Std(trace->event_id);
    event["project"] = Json::Std(mProjectID);
    event["transaction"] = Json::Std(trace->description);
    if (!message.isEmpty())
        event["message"] = Json::Std(message);
    event["start_timestamp"] = trace->start_timestamp;
    event["timestamp"] = trace->timestamp;
    Json::Value context = trace->GenerateJS();
    // The tags keep their JSON types (false stays a Boolean).
    if (!tags.empty())
        context["tags"] = tags;
    event["contexts"] = Json::Value{{"os", GenerateOSInfo()}, {"trace", context}};
    if (!breadcrumbs.empty())
        event["breadcrumbs"] = breadcrumbs;
    if (!LevelText(level).isEmpty())
        event["level"] = Json::Std(LevelText(level));
    Json::Value spans = Json::Value::array();
    // Only spans that StopSpan has added are in this list; one still open at this moment is
    // missing from the transaction.
    for (const auto& span : trace->spans)
        spans.push_back(span->GenerateJS());
    event["spans"] = spans;
    if (auto userData = GenerateUserData(QString()))
        event["user"] = *userData;
    // Runs on the finished event, so that breadcrumbs, tags, spans and user data all pass the
    // filter before they are turned into bytes.
    secretFilter().Filter(event);

    SentryEnvelope envelope(eventIdHeader(trace->event_id));
    envelope.AddItem(Json::Value{{"type", "transaction"}}, Json::DumpUtf8(event));
    postEnvelope(envelope.Body(), true);
}

Json::Value SentryController::eventIdHeader(const QString& eventID) const {
    return Json::Value{{"event_id", Json::Std(eventID)}};
}

void SentryController::postEnvelope(const QByteArray& body, bool resumesQueue, int timeoutSeconds) {
    // Unlike an exception, an envelope is not kept for later when the service asks for a pause.
    if (IsPaused()) {
        qDebug().noquote()
            << "Corvel_Sentry.SentryController envelope dropped while the service asks for a pause";
        return;
    }
    SentrySocket* socket = newSocket(QStringLiteral("application/x-sentry-envelope"));
    socket->SetRequestContent(body, QStringLiteral("text/plain"));
    // A failed request is not repeated. A 429 sets the pause for any envelope, while only one that
    // resumes the queue goes on to Socket_ContentReceived.
    socket->callBack = [this, resumesQueue](const QString& content, const RuntimeException* error,
                                            const SentryResponse& response) {
        if (error)
            return;
        if (response.HTTPStatus() == 429)
            PauseSending(response.RetryAfter());
        else if (resumesQueue)
            Socket_ContentReceived(content, error, response);
    };
    socket->Send(QStringLiteral("POST"),
                 URI + QStringLiteral("/api/") + mProjectID + QStringLiteral("/envelope/"), timeoutSeconds);
}

void SentryController::Socket_ContentReceived(const QString& content, const RuntimeException*,
                                              const SentryResponse& response) {
    if (response.HTTPStatus() > 200)
        return;
    const auto parsed = Json::Parse(content);
    // The service names the accepted event in its answer; a stored report with that id is no
    // longer needed. An answer that is no JSON object gives an empty id, and then nothing is
    // removed, but the queue still goes on.
    const QString id = parsed && parsed->is_object() ? Json::String(*parsed, "id") : QString();
    if (!id.isEmpty()) {
        const QString folder = GetSentryFolder();
        if (!folder.isEmpty())
            SentryOfflineStore(folder).Remove(id);
    }
    scheduleProcessQueue(QueueDelayMilliseconds);
}

// ---- Attachments, feedback, test exception ----------------------------------------------------

QByteArray SentryController::GenerateAttachmentEnvelope(const QFileInfo& file, const QString& contentType) {
    return SentryAttachment::FromFile(file, contentType, secretFilter());
}

QByteArray SentryController::GenerateAttachmentEnvelope(const QString& content, const QString& fileName,
                                                        const QString& contentType) {
    return SentryAttachment::FromText(content, fileName, contentType, secretFilter());
}

void SentryController::SendAttachment(const QString& eventID, const QFileInfo& file,
                                      const QString& contentType) {
    if (eventID.isEmpty() || file.filePath().isEmpty())
        return;
    SentryEnvelope envelope(eventIdHeader(eventID));
    envelope.AddRaw(GenerateAttachmentEnvelope(file, contentType));
    postEnvelope(envelope.Body(), false);
}

void SentryController::SendAttachment(const QString& eventID, const QString& content, const QString& fileName,
                                      const QString& contentType) {
    if (eventID.isEmpty())
        return;
    SentryEnvelope envelope(eventIdHeader(eventID));
    // An empty text adds no item, so the envelope then consists of its header alone.
    if (!content.isEmpty())
        envelope.AddRaw(GenerateAttachmentEnvelope(content, fileName, contentType));
    postEnvelope(envelope.Body(), false);
}

void SentryController::SendUserFeedback(const QString& eventID, const QString& email, const QString& name,
                                        const QString& comments, const std::optional<QFileInfo>& file,
                                        const QString& contentType) {
    if (eventID.isEmpty())
        return;
    // Feedback without comments is no feedback: only the file, if there is one, goes out as a
    // plain attachment to the event.
    if (comments.isEmpty()) {
        if (file)
            SendAttachment(eventID, *file, contentType);
        return;
    }
    Json::Value feedback = Json::Value::object();
    feedback["event_id"] = Json::Std(eventID);
    if (!email.isEmpty())
        feedback["email"] = Json::Std(email);
    if (!name.isEmpty())
        feedback["name"] = Json::Std(name);
    feedback["comments"] = Json::Std(comments);
    secretFilter().Filter(feedback);
    // The report and the file share one envelope and so the same event id, which ties both to the
    // event they are about.
    SentryEnvelope envelope(eventIdHeader(eventID));
    envelope.AddItem(Json::Value{{"type", "user_report"}}, Json::DumpUtf8(feedback));
    if (file && file->exists())
        envelope.AddRaw(GenerateAttachmentEnvelope(*file, contentType));
    postEnvelope(envelope.Body(), false);
}

void SentryController::SendTestException() {
    const SentryError error(QStringLiteral("RuntimeException"),
                            QStringLiteral("Test exception from CorvelSentry"), 0);
    // Takes the same path as a real error, sampling and pause included. The debug level keeps it
    // out of the session's error count, and the named function keeps it from being marked as
    // unhandled.
    SubmitException(error, QStringLiteral("Corvel_Sentry.SentryController.SendTestException"),
                    QStringLiteral("Only a test"), debug);
    QString path = QStringLiteral("/issues/?project=_PID_&statsPeriod=30d&utc=true");
    // Percent-encoded, so that no character of the project id can end or split the query.
    path.replace(QStringLiteral("_PID_"), QString::fromLatin1(QUrl::toPercentEncoding(mProjectID)));
    const QUrl address(QLatin1String(IssuesSiteURL) + path);
    // An opener that has been set takes the place of the desktop's browser, so the address can be
    // received without one opening.
    if (mURLOpener)
        mURLOpener(address);
    else
        QDesktopServices::openUrl(address);
}
