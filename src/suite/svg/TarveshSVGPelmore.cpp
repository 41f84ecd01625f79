#include "suite/svg/TarveshSVGPelmore.h"

#include "platform/TextNumber.h"
#include "suite/svg/XMLException.h"

#include <QPainter>
#include <QRegularExpression>
#include <cmath>
#include <vector>

namespace TarveshSVGPelmore {

StyleRecord mClasses = StyleRecord::object();
QHash<QString, std::shared_ptr<const XMLNode>> mNodes;

void resetState() {
    mClasses = StyleRecord::object();
    mNodes.clear();
}

bool PictureSizeAllowed(qint64 width, qint64 height) {
    return width >= 1 && height >= 1 && width <= MaxPictureSide && height <= MaxPictureSide &&
           width * height <= MaxPicturePixels;
}

std::shared_ptr<const XMLNode> findNode(const QString& reference) {
    return mNodes.value(reference);
}

namespace {

const XMLNode* findRoot(const XMLDocument& doc) {
    for (int i = 0; i < doc.ChildCount(); ++i) {
        const XMLNode& node = doc.Child(i);
        if (node.IsElement() && node.Name().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0)
            return &node;
    }
    return nullptr;
}

// A view-box size as whole pixels: a number, truncated; 0 for anything else.
int viewBoxSize(const QString& item) {
    if (!TextNumber::IsNumeric(item))
        return 0;
    const double value = TextNumber::Val(item);
    return value >= 1 && value < 1e9 ? int(value) : 0;
}

} // namespace

QImage ToPicture(const QString& svg) {
    if (svg.isEmpty())
        return {};
    try {
        const XMLDocument doc(svg);
        const XMLNode* root = findRoot(doc);
        if (!root)
            return {};
        // The SVG grammar separates view-box numbers by blanks and/or a comma.
        static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
        const QStringList items =
            root->GetAttribute(QStringLiteral("viewBox")).trimmed().split(separators, Qt::SkipEmptyParts);
        if (items.size() < 4)
            return {};
        const int width = viewBoxSize(items[2]);
        const int height = viewBoxSize(items[3]);
        // Checked before anything is allocated.
        if (!PictureSizeAllowed(width, height))
            return {};
        QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull())
            return {};
        picture.fill(Qt::transparent);
        {
            QPainter g(&picture);
            DrawSVG(g, svg, 0, 0, width, height, 0, 0, width, height);
        }
        return picture;
    } catch (...) {
        // Every failure of parsing or drawing means "no picture"; the callers draw nothing then.
        return {};
    }
}

void DrawSVG(QPainter& g, const QString& svg, int x, int y, int destWidth, int destHeight, int sourceX,
             int sourceY, int sourceWidth, int sourceHeight) {
    if (svg.isEmpty())
        return;
    try {
        const XMLDocument doc(svg);
        renderXML(g, doc, x, y, destWidth, destHeight, sourceX, sourceY, sourceWidth, sourceHeight);
    } catch (const XMLException&) {
        throw SVGException(1, QStringLiteral("Malformed XML."));
    }
}

void BuildNodeDictionary(const XMLNode& element) {
    // Depth first, an element before its descendants, without recursion so that a deeply nested
    // document cannot exhaust the stack.
    std::vector<const XMLNode*> pending{&element};
    while (!pending.empty()) {
        const XMLNode* node = pending.back();
        pending.pop_back();
        const QString id = node->GetAttribute(QStringLiteral("id"));
        if (!id.isEmpty()) {
            const QString key = QLatin1Char('#') + id;
            if (!mNodes.contains(key))
                mNodes.insert(key, node->shared_from_this());
        }
        for (int i = node->ChildCount() - 1; i >= 0; --i)
            if (node->Child(i).IsElement())
                pending.push_back(&node->Child(i));
    }
}

void process_defs(const XMLNode& defs) {
    for (int i = 0; i < defs.ChildCount(); ++i) {
        const XMLNode& child = defs.Child(i);
        if (child.IsElement() && child.Name().compare(QLatin1String("style"), Qt::CaseInsensitive) == 0)
            process_style(child);
    }
}

void process_style(const XMLNode& style) {
    const QString type = style.GetAttribute(QStringLiteral("type"));
    if (!type.isEmpty() && type.compare(QLatin1String("text/css"), Qt::CaseInsensitive) != 0)
        return;
    // A style sheet is often split into a blank text node and a CDATA section: read them all.
    loadCSS(style.Text());
}

} // namespace TarveshSVGPelmore
