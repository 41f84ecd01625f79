#pragma once

#include <QWebEngineUrlRequestInterceptor>
#include <atomic>

// What a page may load from file URLs besides its own page file. Nothing that is not a regular
// file is ever loaded, the page itself included (a FIFO, a socket or a device would hold the load,
// and with it the page's "loaded" report, for good; a folder would show as a listing of its
// files); a rendered page loads images only, as its document shows them, and never reads a file by
// script; a page made from text loads no file at all (it has none of its own, and whatever its
// text names relative to it is outside input's reach). Other URLs pass: the profiles and the
// navigation rules of WebPageHost decide on them.
class WebPageHostFileGuard : public QWebEngineUrlRequestInterceptor {
public:
    explicit WebPageHostFileGuard(bool imagesOnly, QObject* parent = nullptr)
        : QWebEngineUrlRequestInterceptor(parent), mImagesOnly(imagesOnly) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // Whether a request of that type for that file URL is let through.
    static bool Allows(const QString& localPath, QWebEngineUrlRequestInfo::ResourceType type,
                       bool imagesOnly, bool fromText = false);

    // The page shown now was made from text (WebPageHost::LoadHtml).
    void setFromText(bool value) { mFromText = value; }

private:
    bool mImagesOnly;
    std::atomic<bool> mFromText{false};
};
