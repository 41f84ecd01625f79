#pragma once

#include "platform/Openable.h"
#include "suite/base/TarveshSuiteObject.h"

#include <QObject>

namespace TarveshSuite {

// The root of the suite's non-visual controls: objects that may sit on a window without drawing.
// Opened with the window that holds it (its parent chain), or by calling Open.
class BaseControl : public QObject, public Openable, public TarveshSuiteObject {
    Q_OBJECT

public:
    explicit BaseControl(QObject* parent = nullptr) : QObject(parent) {}

signals:
    // Raised once, when the control is opened.
    void Opening();

protected:
    void openingPass() override { handleOpening(); }
    // The control's own Opening; the default raises the signal.
    virtual void handleOpening() { emit Opening(); }
};

} // namespace TarveshSuite
