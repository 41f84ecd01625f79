#pragma once

#include "platform/Json.h"
#include "platform/RuntimeException.h"
#include "suite/colours/Color.h"
#include "suite/svg/XMLDocument.h"
#include "suite/svg/XMLNode.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <array>
#include <memory>

class QPainter;
class QPainterPath;

// The SVG module: routines with module-wide state and no instances. This header holds its model
// (document entry, node table, style records and CSS rules, colours, matrices, pictures under a
// general transform) and its renderer (renderXML, the element walk and one renderer per element).
//
// Everything runs on the UI thread, one drawing at a time: mClasses and mNodes are shared by
// every drawing without a lock.
namespace TarveshSVGPelmore {

// A 3x3 matrix row by row. As a transformation matrix it takes points as columns:
// x' = (m0 x + m1 y + m2) / w, y' = (m3 x + m4 y + m5) / w, w = m6 x + m7 y + m8.
using Matrix = std::array<double, 9>;
// A flat JSON object from lower-case property or attribute names to text values.
using StyleRecord = Json::Value;

// The module's exception: 1 "Malformed XML.", 2 "Expected path command: " + token,
// 3 "Node not found: " + reference, 4 "Too much to draw." (beyond the bounds below).
class SVGException : public RuntimeException {
public:
    SVGException(int errorNumber, const QString& message) : RuntimeException(message, errorNumber) {}
    QString Type() const override { return QStringLiteral("SVGException"); }
};

// ---- Bounds of one drawing ------------------------------------------------------------------
// SVG text can ask for unbounded work (use elements that each draw the one below twice) or memory
// (a view box of 60,000 by 60,000): a drawing past these bounds makes no picture, at once.
// The most elements one drawing draws, use targets counted each time they are drawn.
inline constexpr int MaxElements = 50000;
// The deepest nesting of elements (use elements included) one drawing walks.
inline constexpr int MaxDepth = 256;
// The largest side and the largest area, in pixels, of any picture the module allocates.
inline constexpr qint64 MaxPictureSide = 16384;
inline constexpr qint64 MaxPicturePixels = qint64(16) * 1024 * 1024;
// Whether a width by height picture is within those bounds (and at least one pixel).
bool PictureSizeAllowed(qint64 width, qint64 height);

// ---- Module state --------------------------------------------------------------------------
// The rule table: selector text (lower case) to rule (a style record). Empty before the first
// drawing; renderXML replaces it with an empty object at the start of each drawing.
extern StyleRecord mClasses;
// The node table: "#" + id to the element carrying that id (ids compare exactly, as XML ids do).
// The table shares the nodes, so they stay valid until the next drawing replaces it.
extern QHash<QString, std::shared_ptr<const XMLNode>> mNodes;
// Replaces both tables with empty ones (the first step of every drawing).
void resetState();
// The element a reference such as "#name" names, looked up exactly as written; null when the
// node table has no such key.
std::shared_ptr<const XMLNode> findNode(const QString& reference);

// ---- Document entry ------------------------------------------------------------------------
// A picture of the view box's width and height with the SVG drawn into it at 1:1, or a null
// image: for the empty text, malformed XML, no top-level "svg" element, a "viewBox" without four
// numbers or without a positive size, and any error of the drawing. Raises nothing.
QImage ToPicture(const QString& svg);
// Parses svg and hands it to renderXML with the eight integers unchanged. Empty text: nothing
// happens. Malformed XML (while parsing or drawing) raises SVGException 1 "Malformed XML.";
// every other error passes unchanged.
void DrawSVG(QPainter& g, const QString& svg, int x, int y, int destWidth, int destHeight, int sourceX,
             int sourceY, int sourceWidth, int sourceHeight);
// Enters every element of the tree below (and including) element that has a non-empty "id"
// under "#" + id; the first in document order wins. The element must belong to a parsed tree
// (nodes made with std::make_shared).
void BuildNodeDictionary(const XMLNode& element);
// Loads the "style" elements directly inside a "defs" element.
void process_defs(const XMLNode& defs);
// Loads a "style" element's text (all its text and CDATA children) into the rule table when its
// "type" is empty or "text/css" (any letter case).
void process_style(const XMLNode& style);

// ---- Renderer entry (the element renderer builds on this) -----------------------------------
// Draws the document's top-level "svg" element into g: resets the module state, builds the node
// table, renders the root into an offscreen picture (its "width" and "height", plain or a
// percentage of g's size, else g's size) and copies the source rectangle of that picture onto
// the destination rectangle of g. An error while rendering leaves g untouched.
void renderXML(QPainter& g, const XMLDocument& doc, int x, int y, int destWidth, int destHeight, int sourceX,
               int sourceY, int sourceWidth, int sourceHeight);

// ---- Element renderers ------------------------------------------------------------------------
// Every renderer takes the element, the offscreen picture's painter, the current matrix (parent
// coordinates to pixels) and the inherited style record; it changes neither of the last two.
//
// Draws one node: dispatches on its name (letter case ignored) to the renderer of that element;
// names it does not draw (and their children) are passed over. A "use" element draws the element
// its "xlink:href" names; SVGException 3 when no element bears that id.
void renderNode(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style);
// A g or svg element: its children under its effective style and combined matrix.
void render_g(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style);
void render_svg(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style);
// A path element: its "d" data (SVGException 2 for a number where a command belongs,
// OutOfBoundsException when the data ends inside a command's arguments).
void render_path(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style);
void render_circle(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style);
void render_ellipse(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style);
void render_line(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style);
void render_rect(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style);
void render_polygon(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style);
void render_polyline(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style);
// An image element with a picture embedded as a data reference.
void render_image(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style);
// A text element: its character data and its tspan children, one run each.
void render_text(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style);

// The element's effective style (a fresh record: the inherited one with the element's own style
// written over it) and its combined matrix (current x the matrix of its own "transform").
void elementContext(const XMLNode& node, const Matrix& current, const StyleRecord& inherited,
                    StyleRecord& effective, Matrix& combined);
// How much the matrix scales lengths: the square root of the area factor of its linear part, so
// a rotated or mirrored shape keeps its outline width.
double strokeScale(const Matrix& m);
// Paints a shape given in pixels: the fill (a colour or a linear gradient the fill references),
// then the outline (colour, width x widthScale, dashes, cap, join). closeOutline closes the last
// subpath of the outline; the fill always treats subpaths as closed (non-zero winding).
void RenderPath(QPainter& g, const QPainterPath& path, const StyleRecord& style, double widthScale,
                bool closeOutline, bool fillAllowed, bool strokeAllowed);

// ---- Styles and CSS rules --------------------------------------------------------------------
// The element's own style record: the element-name rule, then each attribute in document order
// (the class rules at the "class" attribute, the inline pairs at the "style" attribute, every
// other attribute without ":" in its name under its lower-case name).
StyleRecord buildStyleItem(const XMLNode& element);
// Reads a style sheet into the rule table.
void loadCSS(const QString& css);
// Copies every key of source into target, replacing values already there.
void ApplyValues(StyleRecord& target, const StyleRecord& source);
// The value under key read with TextNumber::Val ("2px" is 2, "" is 0); the default when absent.
double LookupDouble(const StyleRecord& record, const QString& key, double defaultValue);
// The value under key as text; the default when absent.
QString LookupString(const StyleRecord& record, const QString& key, const QString& defaultValue);

// ---- Colours ---------------------------------------------------------------------------------
// A paint value: a colour keyword, rgb()/rgba(), or hexadecimal digits. Never fails: a text it
// cannot read gives opaque black ("transparent" gives a fully transparent colour).
Color determineColor(const QString& text);
// Hexadecimal digits with or without "#": 3 or 6 digits opaque, 4 or 8 digits with the last
// digits as opacity (as in CSS). Any other text gives opaque black.
Color colorFromHex(const QString& text);
// A gradient stop's style text: "stop-color:" and "stop-opacity:" declarations; black and
// opacity 1 by default. The stop opacity alone decides the transparency.
Color DetermineStopColor(const QString& style);

// ---- Matrices --------------------------------------------------------------------------------
// Degrees to radians, as every angle of the module converts them.
inline constexpr double DegreesToRadians = 0.0174533;

Matrix identityMatrix();
// SVG's matrix(a, b, c, d, e, f).
Matrix matrix(double a, double b, double c, double d, double e, double f);
Matrix translationMatrix(double tx, double ty);
Matrix scaleMatrix(double sx, double sy);
Matrix rotationMatrix(double degrees);
Matrix skewXMatrix(double degrees);
Matrix skewYMatrix(double degrees);
// A·B: maps a point through B first, then through A.
Matrix matrixMultiply(const Matrix& a, const Matrix& b);
// Exactly 1, 0 / 0, 1 in the linear part and 0, 0, 1 in the last row; translation is free.
bool isTranslationMatrix(const Matrix& m);
// Replaces (x, y) by its image under m (no guard for w = 0).
void transformPoint(double& x, double& y, const Matrix& m);
// The same, each coordinate truncated toward zero (not-a-number gives 0; beyond the integer
// range the nearest end of it).
void transformPoint(qint64& x, qint64& y, const Matrix& m);
// The angle from u to v in whole degrees, 0 to 359 (non-finite input gives 0).
double angleBetweenVectors(double ux, double uy, double vx, double vy);
// The matrix of an SVG transform list (matrix, rotate, scale, skewX, skewY, translate).
Matrix buildTransformationMatrix(const QString& transform);

// ---- Pictures under a general transform -------------------------------------------------------
// Draws picture onto g through m (projective matrices included), bilinearly sampled, in one
// draw of a transparent picture as large as g's device.
void DrawTransformedPicture(QPainter& g, const QImage& picture, const Matrix& m);
// The smallest and largest coordinates of the points, each truncated toward zero.
void getBoundingRectangle(const QList<QPointF>& points, QPointF& topLeft, QPointF& bottomRight);
// Mapping matrices take points as rows: [x' y' w'] = [x y 1]·M.
// The mapping from the unit square onto the quadrilateral (corners for (0,0), (1,0), (1,1), (0,1)).
Matrix mapQuadToQuad(const QList<QPointF>& quad);
// The mapping from the first quadrilateral onto the second.
Matrix mapQuadToQuad(const QList<QPointF>& from, const QList<QPointF>& to);
// The transposed matrix of cofactors (the inverse times the determinant).
Matrix matrixAdjugate(const Matrix& m);
double matrixDeterminant2x2(double a, double b, double c, double d);
// The picture of a data reference ("data:image/png;base64,..."): the Base64 text after the
// first comma, decoded. A null image when href has no comma; NilObjectException when the bytes
// are no picture.
QImage loadImage(const QString& href);

} // namespace TarveshSVGPelmore
