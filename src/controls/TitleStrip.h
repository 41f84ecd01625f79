#pragma once

class DesktopRectangle;
class QLabel;
class QString;
class QWidget;

// The strip across the top of the program's small dialogs: a rectangle "rectTitlebar" as wide as
// the window, in the theme colour a little more saturated and without a visible border, holding
// the window's title "labelTitle" centred in bold. The dialogs build it here and call its opening
// from their own, so that every dialog's strip looks the same.
class TitleStrip {
public:
    static constexpr int Height = 34;

    // Makes the strip at the top of content, width wide.
    static DesktopRectangle* Make(QWidget* content, int width);
    // Names, places and styles title, a label made with the strip as its parent.
    static void PlaceTitle(QLabel* title);
    // The strip's opening: its fill and border from the theme.
    static void Open(DesktopRectangle* strip);
    // A plain label's opening as the strip's title: the theme's text colour.
    static void OpenTitle(QLabel* title);
};
