#pragma once

#include <QWidget>

// The About window: the application picture and the version. One window is shared.
class windowAbout : public QWidget {
    Q_OBJECT

public:
    // The shared window, created on first use.
    static windowAbout* instance();

    // Displays the window and brings it forward.
    void Show();

private:
    windowAbout();
};
