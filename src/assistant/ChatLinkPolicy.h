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

    // http, https and mailto addresses with something after the scheme.
    static bool IsExternal(const QUrl& url);

    // Asks the user about an external address and opens it on "Yes"; drops anything else.
    // True when the address was handed to the system.
    bool Follow(const QUrl& url, QWidget* parent) const;

private:
    Opener mOpener;
};
