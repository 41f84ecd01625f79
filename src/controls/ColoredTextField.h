#pragma once

#include "controls/FieldColors.h"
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

    ColorGroup BackgroundColor() const { return mColors.Background(); }
    void setBackgroundColor(const ColorGroup& color) { mColors.setBackground(color); }
    ColorGroup TextColor() const { return mColors.Text(); }
    void setTextColor(const ColorGroup& color) { mColors.setText(color); }
    bool HasBorder() const { return hasFrame(); }
    void setHasBorder(bool border) { setFrame(border); }

protected:
    void openingPass() override;
    bool event(QEvent* event) override;

private:
    FieldColors mColors{this};
};
