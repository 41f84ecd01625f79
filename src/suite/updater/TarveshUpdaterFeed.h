#pragma once

#include "platform/Json.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Reads the update feed: one JSON object keyed by application identifier, whose entry names the
// offered build ("buildNumber", "versionString", "notes") and its downloads by platform key
// ("platforms" → "win-x86-64", "win-x86", "win", each with "url" and "digest").
//
// A build is offered only when it can be verified before it is opened: its download address is
// https (http only to this machine's loopback address) and it carries an MD5 digest of 32
// hexadecimal digits.
class TarveshUpdaterFeed {
public:
    // The running build, as the application states it in its version text "1.1.1.39".
    struct RunningVersion {
        int Major = 0;
        int Minor = 0;
        int Bug = 0;
        int NonRelease = 0;

        // "1.1.1"
        QString Text() const;
        // Reads major, minor, bug and non-release numbers from a text such as "1.1.1.39"; missing
        // or unreadable parts count as 0.
        static RunningVersion Parse(const QString& versionText);
        // The application's own version (QCoreApplication::applicationVersion).
        static RunningVersion OfApplication();
    };

    enum class Outcome {
        // A newer build for this platform that can be downloaded and verified.
        Offered,
        // No entry for this program, no newer build, or no usable platform entry.
        NoUpdate,
        // Not JSON, or an entry whose parts have the wrong JSON types.
        Unreadable,
        // A newer build without a valid digest.
        NoDigest,
        // A newer build whose download address is neither https nor loopback http.
        InsecureAddress,
    };

    struct Result {
        Outcome Kind = Outcome::NoUpdate;
        qint64 BuildNumber = 0;
        // The version shown as the new one: "versionString", else the build number.
        QString VersionString;
        // The release-notes address; may be empty.
        QString Notes;
        QString DownloadUrl;
        QString Digest;
    };

    static Result Read(const QByteArray& content, const QString& bundleId, int runningBuild);

    // The platform entry to use: the first present, non-null one of "win-x86-64", "win-x86" and
    // "win"; nothing when there is none. Raises JSONException when the chosen value is no object.
    static std::optional<Json::Value> getAppDownloadURL(const Json::Value& platforms);

    // 32 hexadecimal digits, either letter case, nothing around them.
    static bool IsValidDigest(const QString& digest);
    // An https address with a host, or an http address to 127.0.0.1, ::1 or localhost.
    static bool IsAllowedDownloadURL(const QString& url);
};
