#pragma once

#include <QString>
#include <QUrl>

class QWidget;

// The question asked before an address leaves the program for the system's handler ("External
// Link pressed"), and the one reading of the address it asks about.
//
// What the user agrees to is what opens: the address is read once, as a browser reads it (a web
// address by the browser's own rules, WebUrl; mail and telephone addresses by the generic syntax),
// and the question shows that reading's own normal text, which gives that same reading back; "Yes"
// hands on the reading itself, never the text it came from. A web address that names no host a
// browser could reach, or that QUrl could not hand on as that reading, gives nothing to ask. In the
// text the host stands in ASCII (a name in other letters in its "xn--" form), and every character
// that draws nothing, joins, turns the text around or looks like a character that divides an
// address is percent-encoded, as the address carries it; an address with a user part, which can
// push its host out of sight, also names its host on a line of its own.
class LinkQuestion {
public:
    // address as written; what a browser drops from it is dropped first (AsBrowsersRead).
    explicit LinkQuestion(const QString& address);

    // Whether an address of that scheme (lower case) is one the program hands to the system after
    // the question: web, mail and telephone addresses. Any other scheme never leaves the program.
    static bool LeavesProgram(const QString& scheme);

    // Written text as a browser reads it: without the C0 controls and blanks at its ends, and
    // without any tab or line break inside it ("java\tscript:" has the scheme "javascript").
    static QString AsBrowsersRead(const QString& address);

    // What "Yes" opens. Not valid when the address cannot be read: then there is nothing to ask.
    const QUrl& Url() const { return mUrl; }
    // The address as the question shows it: QUrl::fromEncoded of it gives Url().
    const QString& Address() const { return mAddress; }
    // The host the address goes to, in ASCII (an IPv6 address in brackets); empty when it names
    // none (mailto, tel).
    QString Host() const;
    // What the question shows under its text: the address, after the line naming its host when the
    // address has a user part.
    QString Explanation() const;

    // Asks modally through the dialog service; true when the user pressed "Yes".
    bool Ask(QWidget* parent) const;

private:
    void readWebAddress(const QString& address);
    void readAddress(const QUrl& url);

    QUrl mUrl;
    QString mAddress;
    QString mHost;
    bool mHasUserPart = false;
};
