#pragma once

#include "suite/base/TarveshSuiteObject.h"

namespace TarveshSuite {

// The root of the suite's plain objects.
class BaseObject : public TarveshSuiteObject {
public:
    // No effect of its own; subclasses call it from their constructors where they need to.
    virtual void Constructor() {}
};

} // namespace TarveshSuite
