#include "assistant/ChatLinkPolicy.h"

#include "platform/DialogService.h"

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
    DialogService::Message prompt;
    prompt.Kind = DialogService::Icon::Caution;
    prompt.Title = QStringLiteral("External Link pressed");
    prompt.Text = QStringLiteral("This is an external link to an unknown source. Do you wish to contine?");
    prompt.Explanation = DialogService::ShownAddress(url.toDisplayString());
    prompt.Buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
    prompt.DefaultButton = 0;
    prompt.CancelButton = 1;
    if (DialogService::Instance().ShowMessage(parent, prompt) != 0)
        return false;
    mOpener(url);
    return true;
}
