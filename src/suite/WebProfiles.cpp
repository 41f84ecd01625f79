/*
 * Hands out two web engine profiles, one for rendered pages and one for controls, both off the
 * record and with the same restrictive settings. Each is made on first request, shared by later
 * callers and owned by the application object, so callers must not delete it.
 */
#include "suite/WebProfiles.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {
QWebEngineProfile* makeProfile() {
    // Pages are local files; by default they could read any other local file by script.
    // No storage name: off the record, nothing written to disk.
    auto* profile = new QWebEngineProfile(QCoreApplication::instance());
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    return profile;
}
} // namespace

QWebEngineProfile* WebProfiles::Rendered() {
    static QPointer<QWebEngineProfile> profile;
    // The QPointer turns null when the application object deletes its child, so a later call makes
    // a new profile instead of returning a dangling pointer.
    if (!profile)
        profile = makeProfile();
    return profile;
}

QWebEngineProfile* WebProfiles::Controls() {
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = makeProfile();
        // Set on this profile alone; rendered pages keep the engine's default user agent.
        profile->setHttpUserAgent(QString::fromLatin1(ControlUserAgent));
    }
    return profile;
}
