/*
 * Opens the finished download and ends the program through one replaceable object. Callers go
 * through Instance, which creates the default object on first use or after SetInstance was given
 * null. SetInstance destroys the previous object, so a reference taken earlier must not be kept
 * across it.
 */
#include "suite/updater/TarveshUpdaterHandOver.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

namespace {
std::unique_ptr<TarveshUpdaterHandOver>& handOverSlot() {
    static std::unique_ptr<TarveshUpdaterHandOver> handOver;
    return handOver;
}
} // namespace

bool TarveshUpdaterHandOver::Launch(const QString& filePath) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(filePath));
}

void TarveshUpdaterHandOver::Quit() {
    QApplication::closeAllWindows();
    // A window still visible here has refused to close, so the program goes on; popups and tool
    // tips do not count.
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->isWindow() && widget->windowType() != Qt::Popup &&
            widget->windowType() != Qt::ToolTip)
            return;
    QCoreApplication::exit(0);
}

TarveshUpdaterHandOver& TarveshUpdaterHandOver::Instance() {
    auto& handOver = handOverSlot();
    if (!handOver)
        handOver = std::make_unique<TarveshUpdaterHandOver>();
    return *handOver;
}

void TarveshUpdaterHandOver::SetInstance(std::unique_ptr<TarveshUpdaterHandOver> handOver) {
    handOverSlot() = std::move(handOver);
}
