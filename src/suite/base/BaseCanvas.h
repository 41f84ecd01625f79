#pragma once

#include "platform/Openable.h"
#include "suite/base/TarveshSuiteObject.h"

#include <QRect>
#include <QVector>
#include <QWidget>

class QPainter;

namespace TarveshSuite {

// The root of the suite's custom-drawn controls. It takes the framework's opening and paint and
// raises events of the same names, so a suite control sees them through this root first. A
// subclass that handles one overrides its handler; the defaults raise the signals.
class BaseCanvas : public QWidget, public Openable, public TarveshSuiteObject {
    Q_OBJECT

public:
    explicit BaseCanvas(QWidget* parent = nullptr);
    ~BaseCanvas() override;

signals:
    // Raised once, when the canvas opens.
    void Opening();
    // Raised on every paint with the drawing context and the rectangles to repaint.
    void Paint(QPainter* g, const QVector<QRect>& areas);

protected:
    void openingPass() override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // The canvas's Opening and Paint. The canvas draws nothing itself.
    virtual void handleOpening();
    virtual void handlePaint(QPainter& g, const QVector<QRect>& areas);
};

} // namespace TarveshSuite
