#pragma once

#include "controls/FieldColors.h"
#include "platform/Openable.h"
#include "suite/colours/ColorGroup.h"

#include <QPlainTextEdit>

// A borderless multi-line text box in the theme's colours, the several-line sibling of
// ColoredTextField: a lightened theme background with a readable text colour and a legible hint,
// set when it opens. Its text starts at the top left, Tab moves the focus, and Return starts a new
// line.
class ColoredTextArea : public QPlainTextEdit, public Openable {
    Q_OBJECT

public:
    explicit ColoredTextArea(QWidget* parent = nullptr);
    ~ColoredTextArea() override;

    QString text() const { return toPlainText(); }
    void setText(const QString& text) { setPlainText(text); }

    ColorGroup BackgroundColor() const { return mColors.Background(); }
    void setBackgroundColor(const ColorGroup& color) { mColors.setBackground(color); }
    ColorGroup TextColor() const { return mColors.Text(); }
    void setTextColor(const ColorGroup& color) { mColors.setText(color); }
    bool HasBorder() const { return frameShape() != QFrame::NoFrame; }
    void setHasBorder(bool border) { setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame); }

protected:
    void openingPass() override;
    bool event(QEvent* event) override;

private:
    FieldColors mColors{this};
};
