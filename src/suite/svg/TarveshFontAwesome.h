#pragma once

#include "suite/BaseObject.h"
#include "suite/ColorGroup.h"

#include <QImage>
#include <QString>
#include <optional>

// The icon set of the whole interface: icons by style and name as pictures in a colour.
// Until the icon data and the SVG renderer are in place, Render checks its arguments and gives a
// transparent picture of the size asked for, so callers lay out and draw as they will later.
class TarveshFontAwesome : public TarveshSuite::BaseObject {
public:
    enum class IconTypes : qint64 { Regular = 0, Solid = 1, Brands = 2 };

    // The icon as a width by height picture (sizes truncated to whole pixels); a null image when
    // a size truncates to 0. Raises RuntimeException for an empty name ("Empty icon name
    // supplied.") and for a width or height not above 0.
    static QImage Render(IconTypes type, const QString& name, const std::optional<ColorGroup>& color,
                         double width, double height);
};
