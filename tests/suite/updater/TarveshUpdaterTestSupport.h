#pragma once

#include "EventWait.h"
#include "LocalHttpServer.h"
#include "TestEnvironment.h"
#include "platform/DialogService.h"
#include "platform/ScriptedDialogService.h"
#include "suite/updater/TarveshUpdater.h"
#include "suite/updater/TarveshUpdaterHandOver.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// Records what the updater hands over instead of opening files or quitting.
class RecordingHandOver : public TarveshUpdaterHandOver {
public:
    struct Log {
        QStringList Launched;
        QByteArray LaunchedContent;
        int Quits = 0;
        bool LaunchSucceeds = true;
    };
    explicit RecordingHandOver(std::shared_ptr<Log> log) : mLog(std::move(log)) {}
    bool Launch(const QString& filePath) override {
        mLog->Launched << filePath;
        mLog->LaunchedContent = TestEnvironment::ReadFile(filePath);
        return mLog->LaunchSucceeds;
    }
    void Quit() override { ++mLog->Quits; }

private:
    std::shared_ptr<Log> mLog;
};

// The update server's replies: a file (or any body) with a status, a connection dropped without
// an answer, and a body held part-way until the test resumes it.
inline LocalHttpServer::Reply reply(int status, const QByteArray& body = {}) {
    return LocalHttpServer::Reply::WithType("application/octet-stream", body, status);
}
inline LocalHttpServer::Reply droppedReply() {
    LocalHttpServer::Reply dropped;
    dropped.closeWithoutReply = true;
    return dropped;
}
inline LocalHttpServer::Reply heldReply(const QByteArray& body, qsizetype after,
                                        const QByteArray& contentType) {
    LocalHttpServer::Reply held = LocalHttpServer::Reply::WithType(contentType, body);
    held.holdAfter = after;
    return held;
}

// A fresh environment with scripted dialogs, a recording hand-over, this build's version and an
// update server of its own.
class UpdaterTest : public ::testing::Test {
protected:
    static constexpr const char* Bundle = "com.tarveshdarevirazuruza.quendrel";
    static constexpr const char* FeedPath = "/updater/versions.json";
    static constexpr const char* FilePath = "/files/setup.exe";
    static inline const int ProgramProbeTimeout = TarveshUpdater::ProbeTimeoutSeconds();

    void SetUp() override {
        TestEnvironment::Reset();
        QCoreApplication::setApplicationVersion(QStringLiteral("1.1.1.39"));
        dialogs_ = ScriptedDialogService::Install();
        log_ = std::make_shared<RecordingHandOver::Log>();
        TarveshUpdaterHandOver::SetInstance(std::make_unique<RecordingHandOver>(log_));
        // The local server shares this process's event loop; on a busy machine it may answer the
        // probe later than the program's one second, which no case but the time-out's own tests.
        TarveshUpdater::setProbeTimeoutSeconds(60);
        startServer();
    }

    void TearDown() override {
        if (TarveshUpdater* updater = TarveshUpdater::instance())
            updater->destroy();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        server_.reset();
        TarveshUpdaterHandOver::SetInstance(nullptr);
        DialogService::SetInstance(nullptr);
        TarveshUpdater::setProbeTimeoutSeconds(ProgramProbeTimeout);
    }

    static QString md5(const QByteArray& bytes) {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }
    static QString downloads() { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); }
    // A new update server; what it does not serve is not found.
    void startServer() {
        server_ = std::make_unique<LocalHttpServer>();
        server_->setDefaultReply(reply(404));
        ASSERT_TRUE(server_->Listen());
    }
    QString feedUrl() const { return server_->Url(QString::fromLatin1(FeedPath)); }

    // Serves a feed whose entry for this program is entryJson.
    void serveFeed(const QString& entryJson) {
        server_->Serve(FeedPath,
                       LocalHttpServer::Reply::Json(
                           QStringLiteral(R"({"%1": %2})").arg(QLatin1String(Bundle), entryJson).toUtf8()));
    }
    // Offers build 40 ("1.2.0") at downloadUrl with the given digest and release notes.
    void serveOffer(const QString& downloadUrl, const QString& digest, const QString& notes = {}) {
        serveFeed(QStringLiteral(R"({"buildNumber": 40, "versionString": "1.2.0", "notes": "%1",
            "platforms": {"win-x86-64": {"url": "%2", "digest": "%3"}}})")
                      .arg(notes, downloadUrl, digest));
    }
    // Serves file at FilePath and offers it with its own digest.
    void offerFile(const QByteArray& file, LocalHttpServer::Reply response = reply(200)) {
        response.body = file;
        server_->Serve(FilePath, response);
        serveOffer(server_->Url(QString::fromLatin1(FilePath)), md5(file));
    }

    // Runs a check and waits until the updater shows its offer or has ended.
    TarveshUpdater* check(bool silent = false) {
        TarveshUpdater::Check(QString::fromLatin1(Bundle), feedUrl(), silent, QIcon());
        const bool settled = EventWait::Until(
            [] { return !TarveshUpdater::instance() || TarveshUpdater::instance()->isVisible(); }, 60000);
        EXPECT_TRUE(settled);
        return TarveshUpdater::instance();
    }

    ScriptedDialogService* dialogs_ = nullptr;
    std::shared_ptr<RecordingHandOver::Log> log_;
    std::unique_ptr<LocalHttpServer> server_;
};
