#pragma once

#include "suite/colours/ColorGroup.h"

class QWidget;

// The colours of one themed text box (ColoredTextField, ColoredTextArea): its background, its text
// and a hint colour that reads on that background as plainly as the window's other text (the
// style's own hint colour is the text's at half strength, which on a coloured background all but
// disappears). The box's palette follows every change.
class FieldColors {
public:
    // Starts from the box's palette as it is.
    explicit FieldColors(QWidget* box);

    ColorGroup Background() const { return mBackground; }
    void setBackground(const ColorGroup& color);
    ColorGroup Text() const { return mText; }
    void setText(const ColorGroup& color);

    // The theme's look, given when the box opens: a lightened theme background with the text
    // colour that reads on it.
    void OpenTheme();
    // Puts the colours into the box's palette again (an application palette change replaces it).
    void Apply();

private:
    QWidget* mBox;
    ColorGroup mBackground;
    ColorGroup mText;
};
