/*
 * Creates a radio button that keeps the index it represents.
 */
#include "windows/defaultViewValue.h"

defaultViewValue::defaultViewValue(int index, QWidget* parent) : QRadioButton(parent), mIndex(index) {}

defaultViewValue::~defaultViewValue() = default;
