#include "assistant/ChatLinkPolicy.h"

#include "platform/LinkQuestion.h"

#include <QDebug>
#include <QDesktopServices>
#include <QRegularExpression>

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

// A link that goes nowhere is dropped without a word to the user, and noted (without the address,
// which is outside text).
void noteDroppedLink(const QString& what) {
    qWarning().noquote() << QStringLiteral("A link of the transcript was not followed: %1").arg(what);
}

// Why an address stays in the program: its scheme as written, or the lack of one.
QString whyNotExternal(const QString& address, const LinkQuestion& question) {
    static const QRegularExpression schemePattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]*):"));
    const QRegularExpressionMatch match = schemePattern.match(LinkQuestion::AsBrowsersRead(address));
    if (!match.hasMatch())
        return QStringLiteral("an address relative to the transcript");
    const QString scheme = match.captured(1).toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if ((web || scheme == QLatin1String("mailto")) && !question.Url().isValid())
        return QStringLiteral("an address that cannot be read");
    if (web)
        return QStringLiteral("a web address that names no host");
    if (scheme == QLatin1String("mailto"))
        return QStringLiteral("a mail address that names nobody");
    return QStringLiteral("the transcript lets no \"%1:\" address through").arg(scheme);
}

} // namespace

bool ChatLinkPolicy::IsExternal(const QString& address) {
    return leavesTheProgram(LinkQuestion(address));
}

bool ChatLinkPolicy::Follow(const QString& address, QWidget* parent) const {
    // Read once, as the rendered page's links are: the question shows this reading, and "Yes"
    // opens it.
    const LinkQuestion question(address);
    if (!leavesTheProgram(question)) {
        noteDroppedLink(whyNotExternal(address, question));
        return false;
    }
    if (!question.Ask(parent))
        return false;
    mOpener(question.Url());
    return true;
}
