#pragma once

#include <QUrl>
#include <functional>

class QWidget;

// Where a click on a link in the assistant's transcript may go. The transcript never navigates:
// a web or mail address opens in the system's handler once the user agrees, and every other
// link (a file, a script, a relative path, data) is dropped, since replies are outside text.
class ChatLinkPolicy {
public:
    using Opener = std::function<void(const QUrl&)>;

    // opener hands an agreed address to the system; none: QDesktopServices.
    explicit ChatLinkPolicy(Opener opener = {});

    // http and https addresses, read as a browser reads them, and mailto addresses with something
    // after the scheme. address: its text, as the page hands it on.
    static bool IsExternal(const QString& address);

    // Asks the user about an external address and opens it on "Yes"; drops anything else (a
    // relative address, another scheme, a web address no browser reads) without asking, and logs
    // why. True when the address was handed to the system.
    bool Follow(const QString& address, QWidget* parent) const;

private:
    Opener mOpener;
};
