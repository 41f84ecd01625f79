#include "assistant/ChatLinkPolicy.h"

#include "platform/LinkQuestion.h"

#include <QDesktopServices>

ChatLinkPolicy::ChatLinkPolicy(Opener opener) : mOpener(std::move(opener)) {
    if (!mOpener)
        mOpener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

namespace {

// Whether a reading goes to the system: a web address (which always names a host) or a mail
// address with something after the scheme.
bool leavesTheProgram(const LinkQuestion& question) {
    const QUrl& url = question.Url();
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !question.Host().isEmpty();
}

} // namespace

bool ChatLinkPolicy::IsExternal(const QString& address) {
    return leavesTheProgram(LinkQuestion(address));
}

bool ChatLinkPolicy::Follow(const QString& address, QWidget* parent) const {
    // Read once, as the rendered page's links are: the question shows this reading, and "Yes"
    // opens it.
    const LinkQuestion question(address);
    if (!leavesTheProgram(question) || !question.Ask(parent))
        return false;
    mOpener(question.Url());
    return true;
}
