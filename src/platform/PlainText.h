#pragma once

#include <QString>

// Text from outside (a path, a file name, git's or a server's words) made ready for the places Qt
// would otherwise read as more than text, or where it could turn the text around it. Labels and
// message boxes need no escaping (they take Qt::PlainText), but what they show of outside text
// goes through ShowDirectionMarks too.
class PlainText {
public:
    // The text with every directional formatting character (the embeddings, overrides and
    // isolates U+202A–U+202E and U+2066–U+2069, and the marks U+200E, U+200F, U+061C) written as
    // its code point, "<U+202E>": such a character, invisible itself, would draw the name's
    // letters, and the text after it, in another order ("rep<U+202E>fdp.md" shows as "repdm.pdf"
    // without it). Text without one is returned as it is.
    static QString ShowDirectionMarks(const QString& text);
    // A tooltip that shows text as it is, its direction marks shown. Text that Qt would lay out as
    // plain text is the tooltip itself; text that looks like markup to Qt is escaped inside markup
    // of the program's own that keeps its line breaks and blanks. Empty stays empty: no tooltip.
    static QString ToolTip(const QString& text);
    // A menu item's caption that shows text as it is: "&" is not an access key and a tab does not
    // start a shortcut's text (it shows as a blank, as line breaks do in a menu).
    static QString MenuCaption(const QString& text);
    // A window title that shows text as it is: "[*]" is not the place of the modified mark.
    static QString WindowTitle(const QString& text);
};
