#pragma once

// Marks a widget that hosts floating parts of its controls (a search field's text box) in its
// own coordinates, as a window does: the program's embeddable panels.
class ControlHost {
public:
    virtual ~ControlHost() = default;
};
