#include "suite/web/WebPageHostFileGuard.h"

#include <QFile>
#include <sys/stat.h>

bool WebPageHostFileGuard::Allows(const QString& localPath, QWebEngineUrlRequestInfo::ResourceType type,
                                  bool imagesOnly, bool fromText) {
    // Whether the page itself may go there follows WebPageHost's navigation rules; what it shows
    // is a file, never a folder's listing.
    const bool page = type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    if (!page && (fromText || (imagesOnly && type != QWebEngineUrlRequestInfo::ResourceTypeImage)))
        return false;
    struct stat status {};
    const QByteArray path = QFile::encodeName(localPath);
    return !path.isEmpty() && ::stat(path.constData(), &status) == 0 && S_ISREG(status.st_mode);
}

void WebPageHostFileGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl url = info.requestUrl();
    if (!url.isLocalFile())
        return;
    if (!Allows(url.toLocalFile(), info.resourceType(), mImagesOnly, mFromText))
        info.block(true);
}
