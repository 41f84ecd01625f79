#pragma once

#include "platform/Openable.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QVector>
#include <optional>

class QEventLoop;
class QWindow;
class QPainter;

// The base of the program's windows: the theme background, and, for a window with a settings
// name, its geometry restored at opening and saved after moves, resizes and maximising under
// "windowPosition" + that name while "rememberWindowPosition" is true. At opening a window is
// centred on the nearest display, or, with saved geometry, pulled back onto the nearest display
// when no display holds its whole frame.
//
// Settings come from SettingsLookup (the store start-up installs, or the one a test installs). Saves are
// coalesced: at most one write per SaveDelay, always of the geometry current at the write, and a
// pending write is done at once when the window hides or is destroyed.
class lsWindow : public QMainWindow, public Openable {
    Q_OBJECT

public:
    // One display: its full rectangle and the part of it windows may use.
    struct Display {
        QRect Bounds;
        QRect Available;
    };

    static constexpr int SaveDelay = 250; // ms

    explicit lsWindow(QWidget* parent = nullptr);
    ~lsWindow() override;

    // The window's name in the settings; empty: geometry is neither restored nor saved.
    QString WindowSettingsName() const { return mWindowSettingsName; }
    void setWindowSettingsName(const QString& name) { mWindowSettingsName = name; }

    // Where a window whose frame is frame goes: centred on the nearest display's full rectangle,
    // or (not centring) moved into the nearest display's available area unless some display's
    // available area already holds the whole frame. Nearest is the smallest sum of horizontal
    // and vertical distances between the centres, truncated; ties keep the lower index. Nothing
    // when the window stays (or there is no display). The frame's size never changes; a frame
    // larger than the area keeps its top-left corner in the area.
    static std::optional<QRect> moveToNearestDisplay(const QRect& frame, const QVector<Display>& displays,
                                                     bool centre);
    // The system's displays in their order.
    static QVector<Display> Displays();

    // Writes a pending geometry save now. Tests and shutdown paths use it.
    void FlushWindowSettings();
    bool HasPendingWindowSettings() const { return mSaveTimer.isActive(); }

    void setVisible(bool visible) override;
    // A close request from the window system (the title bar's close button) that comes while the
    // window's closing is under way (a question it asks is open) is refused: that closing decides.
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Shows the window modal over the whole program, as a child window of parent when one is given,
    // and returns once it has closed (or been hidden or destroyed).
    void ShowModal(QWidget* parent = nullptr);

    // Whether the window, asked to close, stayed open only until something it waits for is done
    // (a save that waits for a document's text): it raises ClosingSettled then.
    virtual bool IsClosingDeferred() const { return false; }

signals:
    // Once per opening, after the saved geometry is applied and the background set, before the
    // display check.
    void Opening();
    // On every paint of the window, with its drawing context and the areas to repaint.
    void Paint(QPainter* g, const QVector<QRect>& areas);
    // On every resize, before the geometry is saved.
    void Resized();
    // A closing put off (IsClosingDeferred) is over: the window has closed, or stays open.
    void ClosingSettled(bool closed);

protected:
    void openingPass() override;
    // The window's own Opening, Paint and Resized; the defaults raise the signals.
    virtual void handleOpening();
    virtual void handlePaint(QPainter& g, const QVector<QRect>& areas);
    virtual void handleResized();

    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool restoreWindowSettings();
    void moveToNearestDisplay(bool centre);
    void updateWindowSettings();
    void writeWindowSettings();
    QString settingsKey() const;

    QString mWindowSettingsName;
    bool isSettingWindowBounds = false;
    QTimer mSaveTimer;
    QPointer<QEventLoop> mModalLoop;
    // The window's handle, whose close requests are watched, and whether the window's own closing
    // is being decided.
    QPointer<QWindow> mWatchedHandle;
    bool mDecidingClose = false;
};
