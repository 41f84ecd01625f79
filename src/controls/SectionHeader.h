#pragma once

#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>

// A header strip in a muted theme colour: an optional bold caption at its left, optional border
// lines along its right and bottom edges, and an optional grip at its right end whose sideways
// drag changes the header's width within its parent's limits (Moving at each step, Moved at the
// release after a drag).
class SectionHeader : public QWidget {
    Q_OBJECT

public:
    explicit SectionHeader(QWidget* parent = nullptr);
    ~SectionHeader() override;

    bool HasBottomBorder() const { return mHasBottomBorder; }
    void setHasBottomBorder(bool value);
    bool HasRightBorder() const { return mHasRightBorder; }
    void setHasRightBorder(bool value);
    // Draws the grip and lets it be dragged.
    bool HasSplitter() const { return mHasSplitter; }
    void setHasSplitter(bool value);
    // The smallest width a drag leaves the header. No repaint; acts on the next drag step.
    int SplitLeftMinimum() const { return mSplitLeftMinimum; }
    void setSplitLeftMinimum(int value) { mSplitLeftMinimum = value; }
    // A drag keeps the width at most the parent's width less this.
    int SplitRightMinimum() const { return mSplitRightMinimum; }
    void setSplitRightMinimum(int value) { mSplitRightMinimum = value; }
    // The caption; empty means none.
    QString Text() const { return mText; }
    void setText(const QString& text);

signals:
    void MouseExit();
    void Moved();
    void Moving();

protected:
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SplitV(int delta);
    bool onGrip(const QPointF& point) const;

    bool HasMoved = false;
    bool isDragging = false;
    bool mHasBottomBorder = true;
    bool mHasRightBorder = true;
    bool mHasSplitter = false;
    int mSplitLeftMinimum = 50;
    int mSplitRightMinimum = 50;
    QString mText = QStringLiteral("Explorer");
    int prevX = 0;
    std::optional<QRectF> splitterBounds;
};
