#pragma once

#include "suite/colours/ColorGroup.h"

#include <QWidget>

// A plain filled rectangle with a border drawn inside its outline, optionally with rounded corners.
// Children stand on top of it.
class DesktopRectangle : public QWidget {
    Q_OBJECT

public:
    explicit DesktopRectangle(QWidget* parent = nullptr);
    ~DesktopRectangle() override;

    ColorGroup BorderColor() const { return mBorderColor; }
    void setBorderColor(const ColorGroup& color);
    int BorderThickness() const { return mBorderThickness; }
    void setBorderThickness(int thickness);
    // The diameter of the rounded corners; 0 gives square ones.
    double CornerSize() const { return mCornerSize; }
    void setCornerSize(double size);
    ColorGroup FillColor() const { return mFillColor; }
    void setFillColor(const ColorGroup& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorGroup mBorderColor;
    int mBorderThickness = 1;
    double mCornerSize = 0;
    ColorGroup mFillColor{Color(0x00FFFFFFu)};
};
