#pragma once

class QObject;

// The framework's "Opening": a pass that runs once for a window or control before it is first
// shown, children before their owner. A window runs it for its whole tree when it is first shown;
// a widget created later runs its own at its first show event.
class Openable {
public:
    virtual ~Openable() = default;

    // Runs the opening once; later calls do nothing.
    void Open();
    bool IsOpen() const { return mOpened; }

    // Opens every Openable among the descendants of root (each one's children before it), then
    // root itself when it is one. Descendants that are windows of their own are left out.
    static void OpenTree(QObject* root);

protected:
    // The framework's Opening event for this object.
    virtual void openingPass() = 0;

private:
    bool mOpened = false;
};
