#include "suite/web/WebProfiles.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {
QWebEngineProfile* makeProfile() {
    // No storage name: off the record, nothing written to disk.
    auto* profile = new QWebEngineProfile(QCoreApplication::instance());
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    return profile;
}
} // namespace

QWebEngineProfile* WebProfiles::Rendered() {
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = makeProfile();
        // The engine loads a document's local images only with this on; WebPageHostFileGuard lets
        // a rendered page load nothing from file URLs but regular image files (no script reads).
        profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    }
    return profile;
}

QWebEngineProfile* WebProfiles::Controls() {
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = makeProfile();
        profile->setHttpUserAgent(QString::fromLatin1(ControlUserAgent));
        // The editor's language workers start from blob URLs, which a file page without this
        // cannot run; the pages of controls show no document content of their own.
    }
    return profile;
}

namespace {
void addEngineFlag(const QByteArray& flag) {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains(flag))
        flags += ' ' + flag;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

// The engine reads some switches once (the last given wins): where the user gave their own, the
// program's is left out rather than replacing it.
void addEngineFlagUnlessUserGave(const QByteArray& engineSwitch, const QByteArray& flag) {
    if (!qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains(engineSwitch))
        addEngineFlag(flag);
}
} // namespace

void WebProfiles::ShareRenderers() {
    addEngineFlag("--process-per-site");
}

void WebProfiles::SkipIdleForkServer() {
    addEngineFlag("--no-unsandboxed-zygote");
}

void WebProfiles::SetScriptFlags() {
    // The engine splits its flags at spaces outside quotes: the script flags go as one.
    addEngineFlagUnlessUserGave("--js-flags",
                                "--js-flags=\"--regexp-tier-up-ticks=100 --no-memory-reducer-for-small-heaps\"");
}

void WebProfiles::CompressIdleTextsQuickly() {
    addEngineFlagUnlessUserGave("--enable-features", "--enable-features=UseSnappyForParkableStrings");
}

void WebProfiles::KeepHiddenPagesAtFullPace() {
    addEngineFlag("--disable-renderer-backgrounding");
    addEngineFlag("--disable-background-timer-throttling");
}
