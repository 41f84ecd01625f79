#pragma once

#include <QWebEngineUrlRequestInterceptor>

// What a page may load from file URLs besides its own page file. Nothing that is not a regular
// file is ever loaded (a FIFO, a socket or a device would hold the load, and with it the page's
// "loaded" report, for good); a rendered page loads images only, as its document shows them, and
// never reads a file by script. Other URLs pass: the profiles and the navigation rules of
// WebPageHost decide on them.
class WebPageHostFileGuard : public QWebEngineUrlRequestInterceptor {
public:
    explicit WebPageHostFileGuard(bool imagesOnly, QObject* parent = nullptr)
        : QWebEngineUrlRequestInterceptor(parent), mImagesOnly(imagesOnly) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // Whether a request of that type for that file URL is let through.
    static bool Allows(const QString& localPath, QWebEngineUrlRequestInfo::ResourceType type,
                       bool imagesOnly);

private:
    bool mImagesOnly;
};
