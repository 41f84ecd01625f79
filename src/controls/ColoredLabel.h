#pragma once

#include "platform/Openable.h"
#include "suite/colours/ColorGroup.h"

#include <QLabel>

// A label in the theme's text colour. Its opening sets the colour, then raises Opening, where an
// owner may set another. The pointer entering, moving over or leaving it reaches nobody.
class ColoredLabel : public QLabel, public Openable {
    Q_OBJECT

public:
    explicit ColoredLabel(QWidget* parent = nullptr);
    explicit ColoredLabel(const QString& text, QWidget* parent = nullptr);
    ~ColoredLabel() override;

    ColorGroup TextColor() const { return mTextColor; }
    void setTextColor(const ColorGroup& color);

signals:
    // Once, when the label opens, after its text colour is set.
    void Opening();

protected:
    void openingPass() override;
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void applyColors();

    ColorGroup mTextColor;
};
