#pragma once

#include "suite/colours/Color.h"

// What a colour property of a control holds: one colour for the light appearance and one for
// the dark. A group made from one colour gives it in both.
class ColorGroup {
public:
    // Opaque black in both appearances.
    ColorGroup() = default;
    // The same colour in every appearance; implicit, so a Color can stand wherever a group is asked.
    ColorGroup(Color color) : mLight(color), mDark(color) {}
    ColorGroup(Color light, Color dark) : mLight(light), mDark(dark) {}

    Color Light() const { return mLight; }
    Color Dark() const { return mDark; }
    // The colour of the given appearance.
    Color Value(bool darkMode) const { return darkMode ? mDark : mLight; }
    // The colour of the current appearance (Color::IsDarkMode).
    Color Value() const { return Value(Color::IsDarkMode()); }
    operator Color() const { return Value(); }

    friend bool operator==(const ColorGroup& a, const ColorGroup& b) {
        return a.mLight == b.mLight && a.mDark == b.mDark;
    }
    friend bool operator!=(const ColorGroup& a, const ColorGroup& b) { return !(a == b); }

private:
    Color mLight;
    Color mDark;
};
