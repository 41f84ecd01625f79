#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// An address of a web scheme (http, https, ws, wss, ftp) read as a browser reads it: by the basic
// URL parser of the URL Standard, not by the generic syntax QUrl follows. The two part where a
// browser forgives: "https:host", "https:/host", "https:///host" and "https:\\host" all name the
// host, a backslash divides like a slash, the scheme is in any letter case, a host is written in
// any spelling (percent-encoded, in other scripts, fullwidth, as an IPv4 number in decimal, octal,
// hexadecimal or fewer parts) and means the one it maps to. An address that names no host a
// browser could reach, or one a browser refuses, gives no reading at all.
//
// Only what a link in a page can be is read: an absolute address, with no base to resolve against;
// "file" and the other schemes follow rules of their own and give no reading here.
class WebUrl {
public:
    // input as written; the blanks and controls at its ends and the tabs and line breaks inside
    // are dropped, as the parser drops them.
    static std::optional<WebUrl> Parse(const QString& input);
    // Whether scheme (any letter case) is one that Parse reads.
    static bool IsWebScheme(const QString& scheme);

    // The parts as the reading holds them, each in its serialised (ASCII, percent-encoded) form.
    const QString& Scheme() const { return mScheme; }
    const QString& Username() const { return mUsername; }
    const QString& Password() const { return mPassword; }
    // The host: a domain in ASCII ("xn--" for other scripts), an IPv4 address in dotted decimal, or
    // an IPv6 address in brackets.
    const QString& Host() const { return mHost; }
    // -1 when the address has none or the scheme's own.
    int Port() const { return mPort; }
    // The path, "/" and its segments.
    QString Path() const;
    const std::optional<QString>& Query() const { return mQuery; }
    const std::optional<QString>& Fragment() const { return mFragment; }

    // The address's normal text (the URL Standard's serialisation, "href"), which any browser and
    // QUrl read back as this reading.
    QString Serialized() const;
    // The length of the serialised text up to the end of the host and port.
    qsizetype AuthorityLength() const;

    // The bytes text stands for: each "%" and two hexadecimal digits one byte, all else as written
    // (in UTF-8), a "%" without its digits too.
    static QByteArray PercentDecoded(const QString& text);

    // A host as the host parser reads it for a web scheme; none when it is refused.
    static std::optional<QString> ParseHost(const QString& input);

private:
    QString mScheme;
    QString mUsername;
    QString mPassword;
    QString mHost;
    int mPort = -1;
    QStringList mPath;
    std::optional<QString> mQuery;
    std::optional<QString> mFragment;
};
