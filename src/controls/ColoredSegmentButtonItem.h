#pragma once

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class ColoredSegmentButton;

// One segment of a ColoredSegmentButton: icon, caption, selected state and enabled state. A
// change of Enabled, Icon, State or Text repaints the control that holds the item.
class ColoredSegmentButtonItem {
public:
    ColoredSegmentButtonItem() = default;
    ColoredSegmentButtonItem(const QString& text, const QString& helpText);

    bool Enabled() const { return mEnabled; }
    void setEnabled(bool enabled);
    QImage Icon() const { return mIcon; }
    void setIcon(const QImage& icon);
    // Selected; the owner decides, the control only draws it.
    bool State() const { return mState; }
    void setState(bool state);
    QString Text() const { return mText; }
    void setText(const QString& text);

    // The segment's area in the control, rewritten by every paint; nothing before the first.
    std::optional<QRectF> bounds;
    // The control's tooltip while the pointer is over the segment.
    QString HelpText;
    // From a press on this segment until the next release on the control.
    bool isMouseDown = false;
    // The control holding the item, set by its Add; the item never keeps it alive.
    QPointer<ColoredSegmentButton> parent;
    // A free value for the owner.
    QVariant Tag;

private:
    void updateParent();

    bool mEnabled = true;
    QImage mIcon;
    bool mState = false;
    QString mText;
};

using ColoredSegmentButtonItemPtr = std::shared_ptr<ColoredSegmentButtonItem>;
