#pragma once

#include "platform/Openable.h"
#include "suite/colours/ColorGroup.h"

#include <QLineEdit>

// A borderless single-line field on a lightened theme background with a readable text colour,
// set when it opens; layout values for these three do not survive the opening.
class ColoredTextField : public QLineEdit, public Openable {
    Q_OBJECT

public:
    explicit ColoredTextField(QWidget* parent = nullptr);
    ~ColoredTextField() override;

    ColorGroup BackgroundColor() const { return mBackgroundColor; }
    void setBackgroundColor(const ColorGroup& color);
    ColorGroup TextColor() const { return mTextColor; }
    void setTextColor(const ColorGroup& color);
    bool HasBorder() const { return hasFrame(); }
    void setHasBorder(bool border) { setFrame(border); }

protected:
    void openingPass() override;
    bool event(QEvent* event) override;

private:
    void applyColors();

    ColorGroup mBackgroundColor;
    ColorGroup mTextColor;
};
