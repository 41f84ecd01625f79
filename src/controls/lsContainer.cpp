#include "controls/lsContainer.h"

#include "controls/ThemeColors.h"

#include <QEvent>

lsContainer::lsContainer(QWidget* parent) : QWidget(parent) {}

lsContainer::~lsContainer() = default;

bool lsContainer::event(QEvent* event) {
    // A container placed after its window opened opens at its first show.
    if (event->type() == QEvent::Show)
        Open();
    return QWidget::event(event);
}

void lsContainer::openingPass() {
    ThemeColors::ApplyBackground(this);
    handleOpening();
}

void lsContainer::handleOpening() {
    emit Opening();
}
