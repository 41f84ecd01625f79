/*
 * Draws the tab bar's strip on a painter it is given, and the tabs, close buttons, overflow
 * indicators and drop marker into pictures of their own. NewPicture makes those pictures at the
 * bar's resolution. Where a style colour applies, it replaces a built-in default for the current
 * state. PaintItem measures the caption, settles the width, draws the outline from getTabShape and
 * places icon, caption and close button from left to right, leaving closeBounds in the item.
 * Colours count alpha as transparency, so 255 is invisible.
 */
#include "suite/tabbar/TarveshTabBarRenderer.h"

#include "platform/PlainText.h"
#include "platform/RuntimeException.h"
#include "suite/base/SuiteDrawing.h"
#include "suite/colours/TarveshColors.h"
#include "suite/tabbar/TarveshTabBar.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr Color Accent(0x0D6EFD);
constexpr Color DarkFill(0x212529);
constexpr Color LightFill(0xF8F9FA);

// The style's colour for the current appearance, else the painter's own.
Color pick(const TarveshTabBarColor& group, Color fallback) {
    return group ? group->Value() : fallback;
}

QFont fontOf(const TarveshTabBarStyle& style) {
    return SuiteDrawing::Font(style.TextFont, style.TextSize, style.TextBold, style.TextItalic,
                              style.TextUnderline);
}

// A pen of that width, or none for a width of 0 or less (Qt would draw a hairline).
QPen penOf(Color color, double width, Qt::PenCapStyle cap = Qt::SquareCap) {
    if (!(width > 0))
        return Qt::NoPen;
    return QPen(color.toQColor(), width, Qt::SolidLine, cap, Qt::MiterJoin);
}

// Corners given as arc width and height, the diameter of the corner's ellipse.
void fillRound(QPainter& g, const QRectF& rect, double arc, Color color) {
    // The caller's pen and brush survive the call through save and restore. An arc of 8 gives a
    // corner radius of 4.
    g.save();
    g.setPen(Qt::NoPen);
    g.setBrush(color.toQColor());
    if (arc > 0)
        g.drawRoundedRect(rect, arc / 2, arc / 2);
    else
        g.drawRect(rect);
    g.restore();
}

// The stroke lies inside rect, so none of it is cut off at the picture's edges: the ring between
// the outline and the outline moved in by the pen width.
void strokeRound(QPainter& g, const QRectF& rect, double arc, Color color, double penWidth) {
    if (!(penWidth > 0))
        return;
    const auto shape = [](const QRectF& r, double radius) {
        QPainterPath path;
        if (radius > 0)
            path.addRoundedRect(r, radius, radius);
        else
            path.addRect(r);
        return path;
    };
    // For a 20 by 30 rect, a pen of 2 and an arc of 8, the outer radius is 4 and the hole is 16 by
    // 26 with radius 2. If the pen leaves no inside, nothing is subtracted and the whole shape is
    // filled.
    QPainterPath ring = shape(rect, arc / 2);
    const QRectF inside = rect.adjusted(penWidth, penWidth, -penWidth, -penWidth);
    if (inside.width() > 0 && inside.height() > 0)
        ring = ring.subtracted(shape(inside, std::max(0.0, arc / 2 - penWidth)));
    g.fillPath(ring, color.toQColor());
}

void prepareTabPainter(QPainter& g) {
    g.setRenderHint(QPainter::Antialiasing, true);
    g.setRenderHint(QPainter::TextAntialiasing, true);
    g.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void requireBar(const TarveshTabBar* bar) {
    if (!bar)
        throw NilObjectException(QStringLiteral("The tab bar renderer was given no tab bar."));
}

} // namespace

TarveshTabBarRenderer::TarveshTabBarRenderer() : Style(std::make_shared<TarveshTabBarStyle>()) {}

TarveshTabBarRenderer::~TarveshTabBarRenderer() = default;

const TarveshTabBarStyle& TarveshTabBarRenderer::style() const {
    // Style is a public pointer and can be set to null; this raises an exception instead of
    // dereferencing it.
    if (!Style)
        throw NilObjectException(QStringLiteral("The tab bar renderer has no style."));
    return *Style;
}

QImage TarveshTabBarRenderer::NewPicture(const TarveshTabBar* bar, double width, double height) {
    requireBar(bar);
    QImage picture = TarveshUIControl::BitmapForCaching(width, height, QPointF(), bar);
    // Text drawn into the picture gets the size it has on the bar's screen.
    picture.setDotsPerMeterX(int(std::lround(bar->logicalDpiX() / 0.0254)));
    // QImage keeps its resolution in dots per metre, and an inch is 0.0254 metres: 96 dpi gives
    // 3779.5, rounded to 3780.
    picture.setDotsPerMeterY(int(std::lround(bar->logicalDpiY() / 0.0254)));
    return picture;
}

QSizeF TarveshTabBarRenderer::GraphicsSize(const QPainter& g) {
    const QPaintDevice* device = g.device();
    if (!device)
        throw NilObjectException(QStringLiteral("The graphics context has no device."));
    // A QImage reports width() in device pixels, so the ratio must be divided out: 200 pixels at
    // ratio 2 are 100 points. The devType test is what makes the cast valid.
    if (device->devType() == QInternal::Image)
        return static_cast<const QImage*>(device)->deviceIndependentSize();
    return QSizeF(device->width(), device->height());
}

// --- geometry ---

std::optional<QPointF> TarveshTabBarRenderer::CalculateDropIndicatorOffsets(const QPointF& offset,
                                                                            TarveshTabBar*) {
    return QPointF(offset.x() + 5, offset.y());
}

// The 10 points equal the width of one slanted side in getTabShape, so neighbouring sides lie over
// each other. If the tab before ends at 144, this one starts at 134.
QPointF TarveshTabBarRenderer::CalculateTabOffsets(const QPointF& offset, TarveshTabBar*,
                                                   const TarveshTabBarItemPtr&, int index) {
    if (index == 0)
        return offset;
    return QPointF(offset.x() - 10, offset.y());
}

// Runs from the lower left along the bottom, up the right side, back along the top and down the
// left. For 120 by 40, the right side curves from (120, 40) to (110, 8) with control (110, 32),
// then round the corner to (102, 0). With whole sizes, which single precision holds exactly at
// this scale, a segment starts where the one before ends and ToPath adds no joining lines.
TarveshTabBarRenderer::FigureShape TarveshTabBarRenderer::getTabShape(double width, double height) {
    const double w = width;
    const double h = height;
    const auto line = [](double x1, double y1, double x2, double y2) {
        // Line coordinates are single precision, as the outline's lines are stored.
        return ShapeSegment{false, QPointF(float(x1), float(y1)), QPointF(float(x2), float(y2)), QPointF()};
    };
    const auto curve = [](QPointF from, QPointF to, QPointF control) {
        return ShapeSegment{true, from, to, control};
    };
    return FigureShape{
        line(0, h, 0, h + 5),
        line(0, h + 5, w, h + 5),
        line(w, h + 5, w, h),
        curve(QPointF(w, h), QPointF(w - 10, 8), QPointF(w - 10, h - h / 5)),
        curve(QPointF(w - 10, 8), QPointF(w - 18, 0), QPointF(w - 10, 0)),
        line(w - 18, 0, 18, 0),
        curve(QPointF(18, 0), QPointF(10, 8), QPointF(10, 0)),
        curve(QPointF(10, 8), QPointF(0, h), QPointF(10, h - h / 5)),
    };
}

QPainterPath TarveshTabBarRenderer::ToPath(const FigureShape& shape) {
    QPainterPath path;
    if (shape.empty())
        return path;
    path.moveTo(shape.front().From);
    for (const ShapeSegment& segment : shape) {
        // Bridges a gap with a straight line, so segments that do not meet still give one
        // connected path.
        if (path.currentPosition() != segment.From)
            path.lineTo(segment.From);
        if (segment.Curve)
            path.quadTo(segment.Control, segment.To);
        else
            path.lineTo(segment.To);
    }
    path.closeSubpath();
    return path;
}

std::optional<TarveshTabBarRenderer::ShadowBrush> TarveshTabBarRenderer::ItemShadowBrush() {
    // A transparency of 150 out of 255 leaves about 41 percent opacity.
    return ShadowBrush{0, 0, Color::RGB(0, 0, 0, 150), 3.0};
}

// --- chrome ---

void TarveshTabBarRenderer::PaintBackground(TarveshTabBar*, QPainter& g) {
    const TarveshTabBarStyle& s = style();
    Color color = TarveshColors::Darken(Color::IsDarkMode() ? DarkFill : Color(0x495057), 5);
    color = pick(s.BackgroundColor, color);
    const QSizeF size = GraphicsSize(g);
    fillRound(g, QRectF(QPointF(0, 0), size), s.BorderRadius, color);
}

void TarveshTabBarRenderer::PaintBorder(TarveshTabBar*, QPainter& g) {
    const TarveshTabBarStyle& s = style();
    // The default is fully transparent, so without a BorderColor in the style no border shows,
    // although BorderWidth starts at 1.
    const Color color = pick(s.BorderColor, Color::RGB(0, 0, 0, 255));
    const QSizeF size = GraphicsSize(g);
    strokeRound(g, QRectF(QPointF(0, 0), size), s.BorderRadius, color, s.BorderWidth);
}

void TarveshTabBarRenderer::PaintDisabledLayer(TarveshTabBar*, QPainter& g) {
    const TarveshTabBarStyle& s = style();
    const QSizeF size = GraphicsSize(g);
    // Leaves about 29 percent black over what is already on g, so it has to be drawn after the
    // pieces it should dim.
    fillRound(g, QRectF(QPointF(0, 0), size), s.BorderRadius, Color::RGB(0, 0, 0, 180));
}

QImage TarveshTabBarRenderer::PaintDropIndicator(TarveshTabBar* bar) {
    requireBar(bar);
    const TarveshTabBarStyle& s = style();
    QImage picture = NewPicture(bar, 6, bar->height());
    QPainter p(&picture);
    prepareTabPainter(p);
    const Color color = pick(s.DropIndicatorColor, Color(0x0DCAF0));
    const double w = picture.deviceIndependentSize().width();
    p.setPen(Qt::NoPen);
    p.setBrush(color.toQColor());
    // The dot spans the picture's 6 points at the top. The line below is centred on x 2 with a pen
    // of 2, so it covers x 1 to 3.
    p.drawEllipse(QRectF(0, 0, w, w));
    p.setPen(penOf(color, 2));
    p.drawLine(QPointF(2, 2), QPointF(2, bar->height()));
    return picture;
}

// --- tabs ---

QImage TarveshTabBarRenderer::PaintItem(TarveshTabBar* bar, const TarveshTabBarItemPtr& item) {
    if (!bar || !item)
        return QImage();
    // A tab's own style replaces the bar's as a whole: a colour it leaves unset falls to the
    // defaults below, not to the bar's style. The reference stays valid because the item itself
    // holds the style.
    const TarveshTabBarStyle& s = item->Style() ? *item->Style() : style();
    const QFont font = fontOf(s);

    // Measure on a scratch surface with the caption's font.
    const QImage scratch = NewPicture(bar, 10, 10);
    // The final picture cannot be used for measuring, as its width depends on the result. The
    // scratch picture has the same resolution, so the measured width matches the drawn text.
    const QFontMetricsF measure(font, &scratch);
    // A caption from outside (a file name) cannot turn the tab around.
    const QString text = PlainText::ShowDirectionMarks(item->Text());
    const double tw = measure.horizontalAdvance(text);
    const double th = measure.height();
    // 36 is a margin of 18 on both sides, and n counts the pieces present, since gaps of 8 lie
    // between them. With IconSize 16, a caption 60 wide, an icon and a close button give 36 + 60 +
    // 16 + 16 + 2 * 8 = 144.
    double w = 36 + tw;
    int n = text.isEmpty() ? 0 : 1;

    const QImage icon = item->Icon();
    if (!icon.isNull()) {
        w += IconSize;
        ++n;
    }
    QImage closeImage;
    if (item->HasCloseButton()) {
        // Hover here means that the tab is the bar's hover item, not that the pointer is on the
        // button. DrawCloseButton reads the renderer's style even when the tab has its own.
        closeImage = DrawCloseButton(bar, item == bar->HoverItem(), item == bar->SelectedItem());
        w += IconSize;
        ++n;
    }
    w += 8 * std::max(0, n - 1);

    // A fixed or percentage width replaces the content's width. At 20 percent, a bar of 800 gives
    // 160, while a bar of 200 gives 40, raised to 50.
    switch (item->WidthType()) {
    case TarveshTabBarItem::Fixed:
        w = std::max(50.0, double(item->Width()));
        break;
    case TarveshTabBarItem::Percentage:
        w = std::max(50.0, item->Width() * double(bar->width()) / 100.0);
        break;
    default:
        break;
    }

    QImage picture = NewPicture(bar, w, bar->height());
    const QSizeF size = picture.deviceIndependentSize();
    const double W = size.width();
    const double H = size.height();
    QPainter g(&picture);
    prepareTabPainter(g);
    g.setFont(font);

    const bool hover = item == bar->HoverItem();
    const bool selected = !hover && item == bar->SelectedItem();
    const bool dark = Color::IsDarkMode();
    Color fill =
        hover ? TarveshColors::Lighten(Accent, 50) : (selected ? Accent : (dark ? DarkFill : LightFill));
    // Derived before the style's fill replaces the default, so a style that sets the fill alone
    // still gets an outline based on the default fill.
    Color outline = Color::IsDarkMode() ? TarveshColors::Lighten(fill, 10) : TarveshColors::Darken(fill, 10);
    if (hover) {
        fill = pick(s.ItemBackgroundColorHover, fill);
        outline = pick(s.ItemBorderColorHover, outline);
    } else if (selected) {
        fill = pick(s.ItemBackgroundColorSelected, fill);
        outline = pick(s.ItemBorderColorSelected, outline);
    } else {
        fill = pick(s.ItemBackgroundColor, fill);
        outline = pick(s.ItemBorderColor, outline);
    }

    // The outline is drawn one point down, its border width.
    const QPainterPath path = ToPath(getTabShape(W, H)).translated(0, 1);
    g.fillPath(path, fill.toQColor());
    g.strokePath(path, penOf(outline, 1));

    // Computed after the style's fill is chosen, so that the default caption colour is matched to
    // the fill really drawn.
    Color caption = TarveshColors::ComplementReadable(fill);
    caption = pick(hover ? s.ItemForegroundColorHover
                         : (selected ? s.ItemForegroundColorSelected : s.ItemForegroundColor),
                   caption);
    g.setPen(caption.toQColor());

    double x = 18;
    if (!icon.isNull()) {
        g.drawImage(QRectF(x, (H - IconSize) / 2, IconSize, IconSize), icon,
                    QRectF(0, 0, icon.width(), icon.height()));
        x += IconSize + 8;
    }
    // The caption needs more than 10 points besides the right margin of 10. In a tab 50 wide it
    // starts at 18 and may take 22 points; with an icon x is 42 and the caption is left out.
    if (w - 20 > x && !text.isEmpty()) {
        const QFontMetricsF metrics(font, &picture);
        const double y = (H - th) / 2 + metrics.ascent();
        SuiteDrawing::DrawTextLine(g, text, x, y, std::min(tw, w - x - 10));
        // Moves on by the full measured width even if the caption got less room. In a fixed tab
        // 100 wide without an icon, a caption of 80 takes x to 106, so the close button no longer
        // fits and is dropped.
        x += tw + 8;
    }
    if (item->HasCloseButton()) {
        // A button that is not drawn leaves no place to hit.
        if (closeImage.isNull()) {
            item->closeBounds.reset();
        } else {
            // Puts the button 18 points from the right edge, or after the caption if that reaches
            // further. In the 144 wide example both give 110; the button ends at 126, within the
            // limit of 134.
            const QRectF place(std::max(x, W - IconSize - 10 - 8), (H - IconSize) / 2, IconSize, IconSize);
            if (w - 10 >= place.right()) {
                item->closeBounds = place;
                g.drawImage(place, closeImage, QRectF(0, 0, closeImage.width(), closeImage.height()));
            } else {
                item->closeBounds.reset();
            }
        }
    }
    return picture;
}

QImage TarveshTabBarRenderer::DrawCloseButton(TarveshTabBar* bar, bool hover, bool selected) {
    requireBar(bar);
    const TarveshTabBarStyle& s = style();
    QImage picture = NewPicture(bar, IconSize, IconSize);
    const QSizeF size = picture.deviceIndependentSize();
    const double W = size.width();
    const double H = size.height();

    // Fully transparent, so outside hover the square shows through a style colour alone; the hover
    // default is solid white.
    Color square = Color::RGB(255, 255, 255, 255);
    Color cross = Color::IsDarkMode() ? Color(0xDEE2E6) : Color(0x495057);
    if (hover) {
        square = pick(s.ItemCloseButtonBackgroundColorHover, Color(0xFFFFFF));
        cross = pick(s.ItemCloseButtonForegroundColorHover, Accent);
    } else if (selected) {
        square = pick(s.ItemCloseButtonBackgroundColorSelected, square);
        cross = pick(s.ItemCloseButtonForegroundColorSelected, cross);
    } else {
        square = pick(s.ItemCloseButtonBackgroundColor, square);
        cross = pick(s.ItemCloseButtonForegroundColor, cross);
    }

    QPainter g(&picture);
    prepareTabPainter(g);
    fillRound(g, QRectF(0, 0, W, H), IconSize / 4.0, square);
    // At scale 1 and IconSize 16 the strokes run from (4.5, 4.5) to (11, 11) and from (4.5, 11) to
    // (11, 4.5).
    const double p = bar->ScaleFactor();
    const int inset = int(IconSize / 4.0);
    g.setPen(penOf(cross, p, Qt::RoundCap));
    g.drawLine(QPointF(p / 2 + inset, p / 2 + inset), QPointF(W - p - inset, H - p - inset));
    g.drawLine(QPointF(p / 2 + inset, H - p - inset), QPointF(W - p - inset, p / 2 + inset));
    return picture;
}

// --- overflow indicators ---

QImage TarveshTabBarRenderer::PaintOverflowLeft(TarveshTabBar* bar, bool hover, bool pressed) {
    return paintOverflow(bar, hover, pressed, true);
}

QImage TarveshTabBarRenderer::PaintOverflowRight(TarveshTabBar* bar, bool hover, bool pressed) {
    return paintOverflow(bar, hover, pressed, false);
}

QImage TarveshTabBarRenderer::paintOverflow(TarveshTabBar* bar, bool hover, bool pressed, bool left) {
    requireBar(bar);
    // The three arrow layouts share one look, and hover and pressed have no effect on a fade.
    switch (bar->OverflowType()) {
    case TarveshTabBar::Fade:
        return paintFade(bar, left);
    case TarveshTabBar::ArrowsRight:
    case TarveshTabBar::ArrowsLeft:
    case TarveshTabBar::ArrowsSplit:
        return paintArrowButton(bar, hover, pressed, left);
    default:
        return QImage();
    }
}

QImage TarveshTabBarRenderer::paintFade(TarveshTabBar* bar, bool left) {
    const Color shade = Color::IsDarkMode() ? Color::RGB(0, 0, 0, 100) : Color::RGB(0, 0, 0, 200);
    const Color clear = Color::RGB(0, 0, 0, 255);
    // Stop 0 lies at x 20 and stop 1 at x 0, because the gradient runs from right to left. The
    // shade thus falls on the outer edge: x 0 for the left indicator, x 20 for the right.
    QLinearGradient brush(QPointF(20, 0), QPointF(0, 0));
    if (left) {
        brush.setColorAt(1, shade.toQColor());
        brush.setColorAt(0, clear.toQColor());
    } else {
        brush.setColorAt(0, shade.toQColor());
        brush.setColorAt(1, clear.toQColor());
    }
    QImage picture = NewPicture(bar, 20, bar->height());
    QPainter g(&picture);
    g.fillRect(QRectF(QPointF(0, 0), picture.deviceIndependentSize()), brush);
    return picture;
}

QImage TarveshTabBarRenderer::paintArrowButton(TarveshTabBar* bar, bool hover, bool pressed, bool left) {
    const TarveshTabBarStyle& own = style();
    QImage picture = NewPicture(bar, 20, bar->height());
    const QSizeF size = picture.deviceIndependentSize();
    const bool dark = Color::IsDarkMode();

    Color background =
        pressed ? Accent : (hover ? TarveshColors::Lighten(Accent, 50) : (dark ? DarkFill : LightFill));
    Color border = dark ? TarveshColors::Lighten(background, 10) : TarveshColors::Darken(background, 10);
    TarveshTabBarColor glyphColor;
    if (pressed) {
        background = pick(own.OverflowBackgroundColorPressed, background);
        border = pick(own.OverflowBorderColorPressed, border);
        glyphColor = own.OverflowForegroundColorPressed;
    } else if (hover) {
        background = pick(own.OverflowBackgroundColorHover, background);
        border = pick(own.OverflowBorderColorHover, border);
        glyphColor = own.OverflowForegroundColorHover;
    } else {
        // The normal state's fill and outline are read through the bar's style.
        const TarveshTabBarStylePtr barStyle = bar->Style();
        if (!barStyle)
            throw NilObjectException(QStringLiteral("The tab bar has no style."));
        background = pick(barStyle->OverflowBackgroundColor, background);
        border = pick(barStyle->OverflowBorderColor, border);
        glyphColor = own.OverflowForegroundColor;
    }

    QPainter g(&picture);
    prepareTabPainter(g);
    g.fillRect(QRectF(QPointF(0, 0), size), background.toQColor());
    // The pen hands the glyph's colour to drawArrow, which reads it back from g, so it must be set
    // before the arrow is drawn.
    g.setPen(pick(glyphColor, TarveshColors::ComplementReadable(background)).toQColor());
    if (left)
        drawArrowLeft(bar, g);
    else
        drawArrowRight(bar, g);

    // A width of 0 is kept and gives no outline, because strokeRound returns at once; a negative
    // one selects the scale factor. The outline goes on last, over fill and arrow.
    const double pen = own.OverflowBorderWidth >= 0 ? double(own.OverflowBorderWidth) : bar->ScaleFactor();
    const double arc = own.OverflowBorderRadius >= 0 ? double(own.OverflowBorderRadius) : 4.0;
    strokeRound(g, QRectF(QPointF(0, 0), size), arc, border, pen);
    return picture;
}

void TarveshTabBarRenderer::drawArrowLeft(TarveshTabBar* bar, QPainter& g) {
    drawArrow(bar, g, true);
}

void TarveshTabBarRenderer::drawArrowRight(TarveshTabBar* bar, QPainter& g) {
    drawArrow(bar, g, false);
}

void TarveshTabBarRenderer::drawArrow(TarveshTabBar* bar, QPainter& g, bool left) {
    QImage glyph = NewPicture(bar, 6, 12);
    const QSizeF size = glyph.deviceIndependentSize();
    const double W = size.width();
    const double H = size.height();
    // At scale 1, p is 0.5 and the left chevron's strokes run from (4.5, 0.5) to (0.5, 5.5) and
    // from (4.5, 10.5) to (0.5, 6). Mirrored, x 4.5 becomes 0.5 and the tip lies at 4.5.
    const double p = bar->ScaleFactor() / 2;
    {
        // The enclosing block ends this painter before the finished glyph is drawn onto g.
        QPainter q(&glyph);
        prepareTabPainter(q);
        q.setPen(penOf(Color::fromQColor(g.pen().color()), bar->ScaleFactor()));
        // The right chevron is the left one mirrored: x becomes W - 1 - x.
        const auto at = [&](double x, double y) { return left ? QPointF(x, y) : QPointF(W - 1 - x, y); };
        q.drawLine(at(W - p - 1, p), at(p, H / 2 - p));
        q.drawLine(at(W - p - 1, H - p - 1), at(p, H / 2));
    }
    const QSizeF target = GraphicsSize(g);
    // Centres the glyph: on a 20 by 30 button it lands at (7, 9).
    g.drawImage(QPointF((target.width() - W) / 2, (target.height() - H) / 2), glyph);
}
