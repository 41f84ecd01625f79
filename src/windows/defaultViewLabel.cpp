/*
 * Creates a caption that keeps the index of its choice.
 */
#include "windows/defaultViewLabel.h"

defaultViewLabel::defaultViewLabel(int index, QWidget* parent) : ColoredLabel(parent), mIndex(index) {}

defaultViewLabel::~defaultViewLabel() = default;
