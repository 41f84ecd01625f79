#include "controls/lsWindow.h"

#include "controls/ThemeColors.h"
#include "platform/Json.h"
#include "platform/SettingsLookup.h"
#include "platform/SettingsValues.h"

#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <cmath>

lsWindow::lsWindow(QWidget* parent) : QMainWindow(parent) {
    mSaveTimer.setSingleShot(true);
    mSaveTimer.setInterval(SaveDelay);
    connect(&mSaveTimer, &QTimer::timeout, this, &lsWindow::writeWindowSettings);
}

lsWindow::~lsWindow() {
    FlushWindowSettings();
}

void lsWindow::setVisible(bool visible) {
    if (visible && !IsOpen())
        Openable::OpenTree(this);
    QMainWindow::setVisible(visible);
    // The window system's close requests reach the window's handle first.
    if (QWindow* handle = windowHandle(); handle && handle != mWatchedHandle) {
        handle->installEventFilter(this);
        mWatchedHandle = handle;
    }
}

bool lsWindow::event(QEvent* event) {
    if (event->type() != QEvent::Close)
        return QMainWindow::event(event);
    const QPointer<lsWindow> self(this);
    mDecidingClose = true;
    const bool handled = QMainWindow::event(event);
    if (self)
        mDecidingClose = false;
    return handled;
}

bool lsWindow::eventFilter(QObject* watched, QEvent* event) {
    // A close request while the window's own closing is still deciding (its questions open, the
    // program's quit among them): the framework would take it as granted, and the window would
    // leave the screen while the program holds it open, with its documents and their edits. The
    // closing under way answers for it.
    if (watched == mWatchedHandle && event->type() == QEvent::Close && mDecidingClose) {
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void lsWindow::ShowModal(QWidget* parent) {
    if (parent && parentWidget() != parent)
        setParent(parent, windowFlags());
    setWindowModality(Qt::ApplicationModal);
    QPointer<lsWindow> guard(this);
    QEventLoop loop;
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    mModalLoop = &loop;
    show();
    raise();
    activateWindow();
    // The opening may already have closed the window: then there is nothing to wait for.
    if (guard && isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (guard)
        mModalLoop = nullptr;
}

void lsWindow::openingPass() {
    const bool centre = !restoreWindowSettings();

    ThemeColors::ApplyBackground(this);

    handleOpening();
    moveToNearestDisplay(centre);
}

bool lsWindow::restoreWindowSettings() {
    SettingsLookup* settings = SettingsLookup::Current();
    if (!settings || mWindowSettingsName.isEmpty() || !SettingsValues::RememberWindowPosition(*settings))
        return false;

    const auto record = SettingsValues::WindowRecord(*settings, mWindowSettingsName);
    if (!record)
        return false;
    // A record that is not whole (or holds no usable size) counts as missing: the window opens
    // centred rather than at a made-up place.
    int values[4] = {0, 0, 0, 0};
    const char* keys[4] = {"left", "top", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        auto it = record->find(keys[i]);
        if (it == record->end() || !it->is_number())
            return false;
        // A hand-edited value far outside any screen counts as missing, not as an overflow.
        const double value = it->get<double>();
        if (!(value > -1e6 && value < 1e6))
            return false;
        values[i] = int(value);
    }
    if (values[2] <= 0 || values[3] <= 0)
        return false;

    isSettingWindowBounds = true;
    setGeometry(values[0], values[1], values[2], values[3]);
    auto maximized = record->find("isMaximized");
    if (maximized != record->end() && maximized->is_boolean() && maximized->get<bool>())
        setWindowState(windowState() | Qt::WindowMaximized);
    isSettingWindowBounds = false;
    return true;
}

void lsWindow::handleOpening() {
    emit Opening();
}

void lsWindow::handlePaint(QPainter& g, const QVector<QRect>& areas) {
    emit Paint(&g, areas);
}

void lsWindow::handleResized() {
    emit Resized();
}

void lsWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        updateWindowSettings();
}

void lsWindow::hideEvent(QHideEvent* event) {
    FlushWindowSettings();
    QMainWindow::hideEvent(event);
    // Minimising hides the window too, but it stays visible and its modal loop goes on.
    if (mModalLoop && !isVisible())
        mModalLoop->quit();
}

void lsWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    updateWindowSettings();
}

void lsWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    handleResized();
    updateWindowSettings();
}

void lsWindow::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    QPainter g(this);
    const QRegion& region = event->region();
    handlePaint(g, QVector<QRect>(region.begin(), region.end()));
}

QString lsWindow::settingsKey() const {
    return SettingsValues::WindowPositionKey(mWindowSettingsName);
}

void lsWindow::updateWindowSettings() {
    // Geometry set while opening is the saved one; events before the opening are the
    // framework placing a window nobody has seen.
    if (isSettingWindowBounds || !IsOpen())
        return;
    if (!mSaveTimer.isActive())
        mSaveTimer.start();
}

void lsWindow::FlushWindowSettings() {
    if (!mSaveTimer.isActive())
        return;
    mSaveTimer.stop();
    writeWindowSettings();
}

void lsWindow::writeWindowSettings() {
    SettingsLookup* settings = SettingsLookup::Current();
    if (!settings || mWindowSettingsName.isEmpty() || !SettingsValues::RememberWindowPosition(*settings))
        return;

    const QRect content = geometry();
    Json::Value record = Json::Value::object();
    // The state as it is now, not as it was at some earlier event.
    record["isMaximized"] = windowState().testFlag(Qt::WindowMaximized);
    record["left"] = content.x();
    record["top"] = content.y();
    record["width"] = content.width();
    record["height"] = content.height();
    if (settings->Lookup(settingsKey(), QStringLiteral("{}")) != Json::Dump(record))
        SettingsValues::setWindowRecord(*settings, mWindowSettingsName, record);
}

QVector<lsWindow::Display> lsWindow::Displays() {
    QVector<Display> displays;
    for (QScreen* screen : QGuiApplication::screens())
        displays.append(Display{screen->geometry(), screen->availableGeometry()});
    return displays;
}

void lsWindow::moveToNearestDisplay(bool centre) {
    // The platform window knows the frame's margins once it exists; before, the frame would be
    // taken for the content area alone.
    create();
    const QRect frame = frameGeometry();
    if (auto target = moveToNearestDisplay(frame, Displays(), centre); target && *target != frame)
        move(target->topLeft());
}

std::optional<QRect> lsWindow::moveToNearestDisplay(const QRect& frame, const QVector<Display>& displays,
                                                    bool centre) {
    // Right and bottom edges are exclusive here (left + width), unlike QRect::right().
    const auto contains = [](const QRect& area, const QRect& r) {
        return r.x() >= area.x() && r.y() >= area.y() && r.x() + r.width() <= area.x() + area.width() &&
               r.y() + r.height() <= area.y() + area.height();
    };
    const auto centreX = [](const QRect& r) { return r.x() + r.width() / 2.0; };
    const auto centreY = [](const QRect& r) { return r.y() + r.height() / 2.0; };

    int chosen = -1;
    long long chosenDistance = 0;
    for (int i = 0; i < displays.size(); ++i) {
        const QRect& area = displays[i].Available;
        if (!centre && contains(area, frame))
            return std::nullopt;
        const auto distance = static_cast<long long>(std::abs(centreX(area) - centreX(frame)) +
                                                     std::abs(centreY(area) - centreY(frame)));
        if (chosen < 0 || distance < chosenDistance) {
            chosen = i;
            chosenDistance = distance;
        }
    }
    if (chosen < 0)
        return std::nullopt;

    QRect r = frame;
    if (centre) {
        const QRect& full = displays[chosen].Bounds;
        r.moveLeft(int(full.x() + (full.width() - frame.width()) / 2.0));
        r.moveTop(int(full.y() + (full.height() - frame.height()) / 2.0));
        return r;
    }
    // The whole frame, title bar and borders included, goes inside the area. Far edges first, so
    // that a frame larger than the area keeps its title bar and left border reachable.
    const QRect& area = displays[chosen].Available;
    if (r.x() + r.width() > area.x() + area.width())
        r.moveLeft(area.x() + area.width() - r.width());
    if (r.x() < area.x())
        r.moveLeft(area.x());
    if (r.y() + r.height() > area.y() + area.height())
        r.moveTop(area.y() + area.height() - r.height());
    if (r.y() < area.y())
        r.moveTop(area.y());
    return r;
}
