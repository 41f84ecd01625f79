#pragma once

#include <QByteArray>
#include <QWebEngineUrlRequestInterceptor>

// Gives one page's requests a user agent of their own. The engine sets user agents per profile,
// which the page shares with the program's other rendered views.
class TarveshUpdaterUserAgent : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

public:
    explicit TarveshUpdaterUserAgent(QObject* parent = nullptr);

    // Empty leaves the profile's own user agent.
    QByteArray userAgent() const { return mUserAgent; }
    void setUserAgent(const QByteArray& value) { mUserAgent = value; }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    QByteArray mUserAgent;
};
