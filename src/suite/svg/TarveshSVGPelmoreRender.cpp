#include "suite/svg/TarveshSVGPelmore.h"

#include <QPainter>

namespace TarveshSVGPelmore {

// The element renderer's entry. For now it prepares the module state for the drawing (fresh
// tables, the node table of every top-level svg root) and draws nothing; the element walk,
// the offscreen picture and the copy onto g belong here.
void renderXML(QPainter& g, const XMLDocument& doc, int x, int y, int destWidth, int destHeight, int sourceX,
               int sourceY, int sourceWidth, int sourceHeight) {
    Q_UNUSED(g);
    Q_UNUSED(x);
    Q_UNUSED(y);
    Q_UNUSED(destWidth);
    Q_UNUSED(destHeight);
    Q_UNUSED(sourceX);
    Q_UNUSED(sourceY);
    Q_UNUSED(sourceWidth);
    Q_UNUSED(sourceHeight);
    resetState();
    for (int i = 0; i < doc.ChildCount(); ++i) {
        const XMLNode& node = doc.Child(i);
        if (node.IsElement() && node.Name().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0)
            BuildNodeDictionary(node);
    }
}

} // namespace TarveshSVGPelmore
