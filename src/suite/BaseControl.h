#pragma once

#include "suite/TarveshSuiteObject.h"

#include <QObject>

namespace TarveshSuite {

// The root of the suite's non-visual controls: objects that may sit on a window without drawing.
class BaseControl : public QObject, public TarveshSuiteObject {
    Q_OBJECT

public:
    explicit BaseControl(QObject* parent = nullptr) : QObject(parent) {}

signals:
    // Raised once, when the control is opened.
    void Opening();
};

} // namespace TarveshSuite
