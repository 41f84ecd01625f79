#pragma once

// Marks a class as a member of the component suite. It has no operations; nothing calls through it.
class TarveshSuiteObject {
public:
    virtual ~TarveshSuiteObject() = default;
};
