#pragma once

#include "suite/animation/TarveshAnimator.h"
#include "suite/base/BaseCanvas.h"
#include "suite/colours/ColorGroup.h"

#include <QImage>
#include <QPointer>
#include <optional>

// A custom-drawn clickable label: one line of link text, optionally with an icon to its left,
// above it or to its right, in a colour that follows hover, press and the enabled state, with an
// optional pulsing glow. It draws no background.
class TarveshLink : public TarveshSuite::BaseCanvas {
    Q_OBJECT

public:
    enum IconPositions : qint64 { Left = 0, Top = 1, Right = 2 };
    // Stored for the owner; the control gives the values no meaning.
    using Types = qint64;

    explicit TarveshLink(QWidget* parent = nullptr);
    ~TarveshLink() override;

    // 0 default (centred), 1 left, 2 centre, 3 right; used when there is no icon.
    qint64 Alignment() const { return mAlignment; }
    void setAlignment(qint64 value);
    bool Bold() const { return mBold; }
    void setBold(bool value);
    QString FontName() const { return mFontName; }
    void setFontName(const QString& value);
    qint64 FontSize() const { return mFontSize; }
    void setFontSize(qint64 value);
    // A null image means text only.
    QImage Icon() const { return mIcon; }
    void setIcon(const QImage& value);
    qint64 IconPosition() const { return mIconPosition; }
    void setIconPosition(qint64 value);
    qint64 IconSize() const { return mIconSize; }
    void setIconSize(qint64 value);
    bool IsPulsing() const { return mIsPulsing; }
    void setIsPulsing(bool value);
    bool Italic() const { return mItalic; }
    void setItalic(bool value);
    double Padding() const { return mPadding; }
    void setPadding(double value);
    QString Text() const { return mText; }
    void setText(const QString& value);
    // None means the system accent colour.
    std::optional<ColorGroup> TextColor() const { return mTextColor; }
    void setTextColor(const std::optional<ColorGroup>& value);
    // Kept for the owner; painting does not use them.
    std::optional<ColorGroup> TextColorDown() const { return mTextColorDown; }
    void setTextColorDown(const std::optional<ColorGroup>& value);
    std::optional<ColorGroup> TextColorHover() const { return mTextColorHover; }
    void setTextColorHover(const std::optional<ColorGroup>& value);
    Types Type() const { return mType; }
    void setType(Types value);
    bool Underline() const { return mUnderline; }
    void setUnderline(bool value);

    // Raises Pressed at once, whatever the state.
    virtual void Press();

    // The clock of the pulse animator, applied when the animator is made and to one that exists.
    void setAnimatorClock(TarveshAnimator::Clock clock);
    // The pulse animator; none until the pulse is first switched on.
    TarveshAnimator* Animator() const { return animator; }
    // The current glow strength, 0 to 10.
    qint64 PulseAmount() const { return pulseAmount; }

signals:
    void MouseEnter();
    void MouseExit();
    void Pressed();

protected:
    bool event(QEvent* event) override;
    void handlePaint(QPainter& g, const QVector<QRect>& areas) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Qt reports a drag leaving only to a control that accepts drops.
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool onMouseDown();
    void onMouseUp();
    void onDoublePressed();
    void onMouseEnter();
    void onMouseExit();
    void onDragExit();

    QColor drawingColor() const;
    void startPulse();
    void pulseProgress(TarveshAnimatorOperationPtr step, double percent, double value);
    void pulseComplete(TarveshAnimatorOperationPtr step);
    void queuePulse(const QString& name, double from, double to);

    qint64 mAlignment = 0;
    bool mBold = false;
    QString mFontName = QStringLiteral("System");
    qint64 mFontSize = 10;
    QImage mIcon;
    qint64 mIconPosition = Left;
    qint64 mIconSize = 16;
    bool mIsPulsing = false;
    bool mItalic = false;
    double mPadding = 5.0;
    QString mText = QStringLiteral("Button");
    std::optional<ColorGroup> mTextColor;
    std::optional<ColorGroup> mTextColorDown;
    std::optional<ColorGroup> mTextColorHover;
    Types mType = 0;
    bool mUnderline = false;

    bool isMouseOver = false;
    bool isMouseDown = false;
    qint64 pulseAmount = 0;
    TarveshAnimator* animator = nullptr;
    TarveshAnimator::Clock mAnimatorClock;
    // A stop was asked of a running animator and has not yet run its queue empty; a pulse switched
    // on meanwhile starts once it has, so that the stop does not cut the new pulse short.
    bool mStopPending = false;
};
