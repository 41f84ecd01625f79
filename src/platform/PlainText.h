#pragma once

#include <QString>

// Text from outside (a path, a file name, git's or a server's words) made ready for the places Qt
// would otherwise read as more than text. Labels and message boxes need none of this: they take
// Qt::PlainText.
class PlainText {
public:
    // A tooltip that shows text as it is. Qt lays a tooltip out as rich text whenever the text
    // looks like markup and has no flag against it, so the text is escaped inside markup of the
    // program's own that keeps its line breaks and blanks. Empty stays empty: no tooltip.
    static QString ToolTip(const QString& text);
    // A menu item's caption that shows text as it is: "&" is not an access key and a tab does not
    // start a shortcut's text (it shows as a blank, as line breaks do in a menu).
    static QString MenuCaption(const QString& text);
    // A window title that shows text as it is: "[*]" is not the place of the modified mark.
    static QString WindowTitle(const QString& text);
};
