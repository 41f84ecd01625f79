/*
 * Stores a segment's look and asks its control to repaint.
 */
#include "controls/ColoredSegmentButtonItem.h"

#include "controls/ColoredSegmentButton.h"

ColoredSegmentButtonItem::ColoredSegmentButtonItem(const QString& text, const QString& helpText)
    : HelpText(helpText) {
    setText(text);
}

void ColoredSegmentButtonItem::setEnabled(bool enabled) {
    mEnabled = enabled;
    updateParent();
}

void ColoredSegmentButtonItem::setIcon(const QImage& icon) {
    mIcon = icon;
    updateParent();
}

void ColoredSegmentButtonItem::setState(bool state) {
    mState = state;
    updateParent();
}

void ColoredSegmentButtonItem::setText(const QString& text) {
    mText = text;
    updateParent();
}

// parent is null until Add has run, as during the constructor's setText, and again once the
// control is destroyed; the change is then only stored.
void ColoredSegmentButtonItem::updateParent() {
    if (parent)
        parent->update();
}
