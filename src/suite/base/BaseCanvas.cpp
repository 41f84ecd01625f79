#include "suite/base/BaseCanvas.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace TarveshSuite {

BaseCanvas::BaseCanvas(QWidget* parent) : QWidget(parent) {}

BaseCanvas::~BaseCanvas() = default;

void BaseCanvas::openingPass() {
    handleOpening();
}

bool BaseCanvas::event(QEvent* event) {
    // A canvas made after its window opened (or shown on its own) opens at its first show.
    if (event->type() == QEvent::Show)
        Open();
    return QWidget::event(event);
}

void BaseCanvas::paintEvent(QPaintEvent* event) {
    QPainter g(this);
    const QRegion& region = event->region();
    handlePaint(g, QVector<QRect>(region.begin(), region.end()));
}

void BaseCanvas::handleOpening() {
    emit Opening();
}

void BaseCanvas::handlePaint(QPainter& g, const QVector<QRect>& areas) {
    emit Paint(&g, areas);
}

} // namespace TarveshSuite
