#pragma once

#include <QSystemTrayIcon>

// The program's icon in the notification area: a left click brings the frontmost main window
// forward (making one when none is open), a right click opens the tray menu.
class AppTrayItem : public QSystemTrayIcon {
    Q_OBJECT

public:
    static constexpr int LeftPress = 100;
    static constexpr int RightPress = 101;

    explicit AppTrayItem(QObject* parent = nullptr);

public slots:
    void Pressed(int type);
};
