#include "suite/svg/TarveshSVGPelmore.h"

#include "platform/TextNumber.h"

#include <QPaintDevice>
#include <QPainter>
#include <cmath>

namespace TarveshSVGPelmore {

namespace {

// The elements a use element is drawing right now, innermost last: a use that reaches one of
// them again (itself, an ancestor) would recurse without end, so it draws nothing.
QList<const XMLNode*> useChain;

bool named(const XMLNode& node, const char* name) {
    return node.Name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// A root size: a plain number, or a percentage of the target's size; anything else (a number with
// a unit, a word) counts as absent and gives 0.
double rootSize(const QString& attribute, double targetSize) {
    const QString text = attribute.trimmed();
    if (text.isEmpty())
        return 0;
    if (TextNumber::IsNumeric(text))
        return TextNumber::Val(text);
    if (text.endsWith(QLatin1Char('%')))
        return targetSize * TextNumber::Val(text.left(text.size() - 1)) / 100;
    return 0;
}

// The elements drawn so far in this drawing and how deep the walk is now.
int drawnElements = 0;
int walkDepth = 0;

// Counts one element into the drawing's bounds for as long as it is being drawn.
class WalkStep {
public:
    WalkStep() {
        if (++drawnElements > MaxElements || walkDepth >= MaxDepth)
            throw SVGException(4, QStringLiteral("Too much to draw."));
        ++walkDepth;
    }
    ~WalkStep() { --walkDepth; }
    WalkStep(const WalkStep&) = delete;
    WalkStep& operator=(const WalkStep&) = delete;
};

void render_use(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style) {
    const QString href = node.GetAttribute(QStringLiteral("xlink:href"));
    const std::shared_ptr<const XMLNode> target = findNode(href);
    if (!target)
        throw SVGException(3, QStringLiteral("Node not found: ") + href);
    if (useChain.contains(target.get()) || target.get() == &node)
        return;
    StyleRecord record = StyleRecord::object();
    ApplyValues(record, style);
    ApplyValues(record, buildStyleItem(node));
    useChain.append(target.get());
    try {
        renderNode(*target, g, matrix, record);
    } catch (...) {
        useChain.removeLast();
        throw;
    }
    useChain.removeLast();
}

} // namespace

void elementContext(const XMLNode& node, const Matrix& current, const StyleRecord& inherited,
                    StyleRecord& effective, Matrix& combined) {
    const StyleRecord own = buildStyleItem(node);
    effective = StyleRecord::object();
    ApplyValues(effective, inherited);
    ApplyValues(effective, own);
    // The transform is the element's own: an ancestor's reaches it through the current matrix.
    combined = matrixMultiply(current,
                              buildTransformationMatrix(LookupString(own, QStringLiteral("transform"), {})));
}

double strokeScale(const Matrix& m) {
    const double area = std::abs(m[0] * m[4] - m[1] * m[3]);
    return std::isfinite(area) ? std::sqrt(area) : 0;
}

void renderXML(QPainter& g, const XMLDocument& doc, int x, int y, int destWidth, int destHeight, int sourceX,
               int sourceY, int sourceWidth, int sourceHeight) {
    resetState();
    useChain.clear();
    drawnElements = 0;
    walkDepth = 0;
    const Matrix identity = identityMatrix();
    const double targetWidth = g.device() ? g.device()->width() : 0;
    const double targetHeight = g.device() ? g.device()->height() : 0;
    for (int i = 0; i < doc.ChildCount(); ++i) {
        const XMLNode& root = doc.Child(i);
        if (!root.IsElement() || !named(root, "svg"))
            continue;
        BuildNodeDictionary(root);
        double width = rootSize(root.GetAttribute(QStringLiteral("width")), targetWidth);
        double height = rootSize(root.GetAttribute(QStringLiteral("height")), targetHeight);
        if (width == 0)
            width = targetWidth;
        if (height == 0)
            height = targetHeight;
        // A picture of less than one pixel, or beyond the bounds, is never allocated.
        if (!(width >= 1 && height >= 1 && width <= double(MaxPictureSide) &&
              height <= double(MaxPictureSide)) ||
            !PictureSizeAllowed(qint64(width), qint64(height)))
            continue;
        QImage picture(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull())
            continue;
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            renderNode(root, painter, identity, StyleRecord::object());
        }
        g.save();
        g.setRenderHint(QPainter::SmoothPixmapTransform);
        g.drawImage(QRectF(x, y, destWidth, destHeight), picture,
                    QRectF(sourceX, sourceY, sourceWidth, sourceHeight));
        g.restore();
    }
}

void renderNode(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style) {
    if (!node.IsElement())
        return;
    const WalkStep step;
    using Renderer = void (*)(const XMLNode&, QPainter&, const Matrix&, const StyleRecord&);
    static const struct {
        const char* name;
        Renderer renderer;
    } renderers[] = {{"circle", render_circle},   {"ellipse", render_ellipse},   {"g", render_g},
                     {"image", render_image},     {"line", render_line},         {"path", render_path},
                     {"polygon", render_polygon}, {"polyline", render_polyline}, {"rect", render_rect},
                     {"svg", render_svg},         {"text", render_text},         {"use", render_use}};
    if (named(node, "defs")) {
        process_defs(node);
        return;
    }
    if (named(node, "style")) {
        process_style(node);
        return;
    }
    for (const auto& entry : renderers) {
        if (named(node, entry.name)) {
            entry.renderer(node, g, matrix, style);
            return;
        }
    }
}

void render_g(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style) {
    StyleRecord effective;
    Matrix combined;
    elementContext(node, matrix, style, effective, combined);
    for (int i = 0; i < node.ChildCount(); ++i)
        renderNode(node.Child(i), g, combined, effective);
}

void render_svg(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style) {
    render_g(node, g, matrix, style);
}

} // namespace TarveshSVGPelmore
