#pragma once

#include "suite/base/TarveshUIControl.h"
#include "suite/colours/ColorGroup.h"

#include <QImage>
#include <QString>
#include <optional>

// The program's custom-drawn push button: a rounded translucent fill over the theme background
// (green for Default, red for Cancel, or the owner's BackgroundColor), an optional icon and a
// caption centred on it, with toggled, pressed and disabled looks. Raises Pressed when clicked,
// on Space or Return while focused, and from Press.
class ColoredButton : public TarveshUIControl {
    Q_OBJECT

public:
    explicit ColoredButton(QWidget* parent = nullptr);
    ~ColoredButton() override;

    // Replaces the default, green and red fills; nothing means none. No repaint of its own.
    std::optional<ColorGroup> BackgroundColor() const { return mBackgroundColor; }
    void setBackgroundColor(const std::optional<ColorGroup>& color) { mBackgroundColor = color; }
    // Red fill, unless Default is also set. No repaint of its own.
    bool Cancel() const { return mCancel; }
    void setCancel(bool cancel) { mCancel = cancel; }
    // Green fill. No repaint of its own.
    bool Default() const { return mDefault; }
    void setDefault(bool isDefault) { mDefault = isDefault; }
    // Drawn left of the caption; a null image means none.
    QImage Icon() const { return mIcon; }
    void setIcon(const QImage& icon);
    // The toggled look.
    bool State() const { return mState; }
    void setState(bool state);
    QString Text() const { return mText; }
    void setText(const QString& text);
    // Caption colour; nothing means &cF8F9FA.
    std::optional<ColorGroup> TextColor() const { return mTextColor; }
    void setTextColor(const std::optional<ColorGroup>& color);

    // Raises Pressed, whatever the button's state.
    void Press();

signals:
    void Pressed();

protected:
    void onPaint(QPainter& g) override;
    bool onPointerDown(const QPointF& point) override;
    void onPointerPress(const QPointF& point) override;
    bool onPointerUp(const QPointF& point) override;

    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool isMouseDown = false;
    bool isMouseOver = false;
    std::optional<ColorGroup> mBackgroundColor;
    bool mCancel = false;
    bool mDefault = false;
    QImage mIcon;
    bool mState = false;
    QString mText;
    std::optional<ColorGroup> mTextColor;
};
