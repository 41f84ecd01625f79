#include "assistant/ChatLinkPolicy.h"

#include "platform/LinkQuestion.h"

#include <QDesktopServices>

ChatLinkPolicy::ChatLinkPolicy(Opener opener) : mOpener(std::move(opener)) {
    if (!mOpener)
        mOpener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

bool ChatLinkPolicy::IsExternal(const QUrl& url) {
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool ChatLinkPolicy::Follow(const QUrl& url, QWidget* parent) const {
    if (!IsExternal(url))
        return false;
    // Read once: the question shows this reading, and "Yes" opens it.
    const LinkQuestion question(url);
    if (!question.Ask(parent))
        return false;
    mOpener(question.Url());
    return true;
}
