/*
 * Turns the downloaded feed into one Result that says whether there is a build to offer and, if
 * not, why. Read narrows step by step: the program's entry, its build number, the platform entry,
 * then the address and the digest. Result starts as NoUpdate, so a plain early return means just
 * that, and each other outcome is set explicitly. Fields filled before a return stay filled, so
 * callers must go by Kind and not by a non-empty field.
 */
#include "suite/updater/TarveshUpdaterFeed.h"

#include "platform/RuntimeException.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

QString TarveshUpdaterFeed::RunningVersion::Text() const {
    return QStringLiteral("%1.%2.%3").arg(Major).arg(Minor).arg(Bug);
}

TarveshUpdaterFeed::RunningVersion TarveshUpdaterFeed::RunningVersion::Parse(const QString& versionText) {
    const QStringList parts = versionText.trimmed().split(u'.');
    // toInt gives 0 for text that is not a number, so "1.x.3" reads as 1, 0, 3, 0 and "2.5" as 2,
    // 5, 0, 0. Parts after the fourth are ignored.
    auto part = [&parts](int index) { return index < parts.size() ? parts.at(index).toInt() : 0; };
    return {part(0), part(1), part(2), part(3)};
}

TarveshUpdaterFeed::RunningVersion TarveshUpdaterFeed::RunningVersion::OfApplication() {
    return Parse(QCoreApplication::applicationVersion());
}

namespace {
// A feed member read as an integer: whole numbers only.
std::optional<qint64> wholeNumber(const Json::Value& value) {
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // JSON may write a whole number with a fraction: 40.0 passes as 40, while 40.5 changes in
        // the cast and is refused.
        if (number == double(qint64(number)))
            return qint64(number);
    }
    return std::nullopt;
}
} // namespace

TarveshUpdaterFeed::Result TarveshUpdaterFeed::Read(const QByteArray& content, const QString& bundleId,
                                                    int runningBuild) {
    Result result;
    const std::optional<Json::Value> parsed = Json::Parse(content);
    if (!parsed || !parsed->is_object()) {
        result.Kind = Outcome::Unreadable;
        return result;
    }
    const std::string key = Json::Std(bundleId);
    // A feed without this program is well formed, so this is NoUpdate and not Unreadable.
    if (!parsed->contains(key))
        return result;
    const Json::Value& entry = parsed->at(key);
    if (!entry.is_object()) {
        result.Kind = Outcome::Unreadable;
        return result;
    }

    // A missing or null build number counts as the running build, which the comparison below then
    // treats as nothing newer. A number of the wrong type is Unreadable instead.
    result.BuildNumber = runningBuild;
    if (entry.contains("buildNumber") && !entry.at("buildNumber").is_null()) {
        const std::optional<qint64> build = wholeNumber(entry.at("buildNumber"));
        if (!build) {
            result.Kind = Outcome::Unreadable;
            return result;
        }
        result.BuildNumber = *build;
    }
    if (result.BuildNumber <= runningBuild)
        return result;

    // Set before the platform checks, so an InsecureAddress or NoDigest result can still name the
    // version it is about.
    result.VersionString = Json::String(entry, "versionString", QString::number(result.BuildNumber));
    result.Notes = Json::String(entry, "notes");
    if (!entry.contains("platforms") || !entry.at("platforms").is_object()) {
        result.Kind = Outcome::Unreadable;
        return result;
    }
    std::optional<Json::Value> platform;
    try {
        platform = getAppDownloadURL(entry.at("platforms"));
    } catch (const JSONException&) {
        result.Kind = Outcome::Unreadable;
        return result;
    }
    if (!platform)
        return result;
    result.DownloadUrl = Json::String(*platform, "url");
    result.Digest = Json::String(*platform, "digest");
    if (result.DownloadUrl.isEmpty())
        return result;

    // The address is judged first: an entry with both a refused address and a bad digest is
    // reported as InsecureAddress.
    if (!IsAllowedDownloadURL(result.DownloadUrl))
        result.Kind = Outcome::InsecureAddress;
    else if (!IsValidDigest(result.Digest))
        result.Kind = Outcome::NoDigest;
    else
        result.Kind = Outcome::Offered;
    return result;
}

std::optional<Json::Value> TarveshUpdaterFeed::getAppDownloadURL(const Json::Value& platforms) {
    // The keys grow from general to specific, "win", "win-x86", "win-x86-64", and the loop walks
    // them backwards.
    QStringList parts{QStringLiteral("win")};
    QStringList keys{parts.join(u'-')};
    parts << QStringLiteral("x86");
    keys << parts.join(u'-');
    parts << QStringLiteral("64");
    keys << parts.join(u'-');
    // Most specific first.
    for (auto key = keys.crbegin(); key != keys.crend(); ++key) {
        const std::string name = Json::Std(*key);
        // A null entry counts as absent: with "win-x86-64" null and no "win-x86", the "win" entry
        // is used.
        if (!platforms.contains(name) || platforms.at(name).is_null())
            continue;
        // A wrong type does not fall through to a more general key; Read catches this exception
        // and reports Unreadable.
        if (!platforms.at(name).is_object())
            throw JSONException(QStringLiteral("The platform entry \"%1\" is not an object").arg(*key));
        return platforms.at(name);
    }
    return std::nullopt;
}

bool TarveshUpdaterFeed::IsValidDigest(const QString& digest) {
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    return hex.match(digest).hasMatch();
}

bool TarveshUpdaterFeed::IsAllowedDownloadURL(const QString& url) {
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty())
        return false;
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    // Plain http is only good for a server on this machine (tests, a local mirror).
    const QString host = address.host().toLower();
    // QHostAddress parses only literal addresses and resolves no names, so "localhost" needs its
    // own test; any other name gives a null address below and is refused.
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress ip(host);
    return !ip.isNull() && ip.isLoopback();
}
