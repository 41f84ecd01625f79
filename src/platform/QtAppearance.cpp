/*
 * Answers Windows-style appearance queries from the Qt application palette, read afresh on each
 * call. Hidden windows are only numbered entries in mProcedures, with no real window behind them.
 * The first CreateHiddenWindow also installs the watcher, which calls every registered procedure
 * when the application palette changes; SetWindowProcedure replaces the do-nothing procedure that
 * a new entry starts with.
 */
#include "platform/QtAppearance.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace {
constexpr quint32 ThemeChanged = 794;

// Packs a colour as 0x00BBGGRR, red in the lowest byte: red 255, green 128, blue 0 gives
// 0x000080FF. Converted to RGB first, as a palette colour may be held in another colour model.
quint32 windowsColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return quint32(rgb.red()) | (quint32(rgb.green()) << 8) | (quint32(rgb.blue()) << 16);
}
} // namespace

// Keeps a plain pointer to its owner, which is sound because the owner holds the watcher in
// mWatcher. That member is declared after mProcedures and so is destroyed before it.
class QtAppearance::PaletteWatcher : public QObject {
public:
    explicit PaletteWatcher(QtAppearance* owner) : mOwner(owner) {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A filter on the application object sees the events of other objects too; comparing the
        // receiver lets through only the application's own event.
        if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
            // Copy first: a procedure may register further windows.
            const auto procedures = mOwner->mProcedures;
            // Since the loop runs over the copy, a procedure replaced meanwhile is still called in
            // its old form for this change. An entry may be empty, as SetWindowProcedure stores
            // whatever it is given.
            for (const auto& [window, procedure] : procedures) {
                if (procedure)
                    procedure(window, WindowMessage{ThemeChanged, 0, 0, std::nullopt});
            }
        }
        // The event is only observed: false lets it go on to its receiver.
        return false;
    }

private:
    QtAppearance* mOwner;
};

QtAppearance::QtAppearance() = default;
// Defined here, where PaletteWatcher is a complete type, because the unique_ptr has to delete it.
QtAppearance::~QtAppearance() = default;

// A window colour of #202020 has lightness of about 0.13 and counts as dark; #F0F0F0, at about
// 0.94, counts as light.
bool QtAppearance::IsDarkMode() {
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

bool QtAppearance::IsFunctionAvailable(const QString&, const QString&) {
    return false;
}

std::optional<Appearance::VersionInfo> QtAppearance::GetVersionEx(bool, int) {
    return std::nullopt;
}

// Colours come from the palette's active group, except grey text (disabled) and inactive caption
// text (inactive). An index without a case, such as 25, gives 0, which is also the value of black.
quint32 QtAppearance::GetSysColor(int index) {
    const QPalette palette = QGuiApplication::palette();
    auto role = [&](QPalette::ColorRole r) { return windowsColor(palette.color(QPalette::Active, r)); };
    switch (index) {
    case 0:
        return role(QPalette::Button); // scroll bar
    case 1:
        return role(QPalette::Window); // desktop
    case 2:
        return role(QPalette::Highlight); // active caption
    case 3:
        return role(QPalette::Window); // inactive caption
    case 4:
        return role(QPalette::Window); // menu
    case 5:
        return role(QPalette::Base); // window background
    case 6:
        return role(QPalette::Shadow); // window frame
    case 7:
        return role(QPalette::WindowText); // menu text
    case 8:
        return role(QPalette::Text); // window text
    case 9:
        return role(QPalette::HighlightedText); // caption text
    case 10:
        return role(QPalette::Window); // active border
    case 11:
        return role(QPalette::Window); // inactive border
    case 12:
        return role(QPalette::Dark); // application workspace
    case 13:
        return role(QPalette::Highlight); // highlight
    case 14:
        return role(QPalette::HighlightedText); // highlighted text
    case 15:
        return role(QPalette::Button); // button face
    case 16:
        return role(QPalette::Dark); // button shadow
    case 17:
        return windowsColor(palette.color(QPalette::Disabled, QPalette::Text)); // grey text
    case 18:
        return role(QPalette::ButtonText); // button text
    case 19:
        return windowsColor(palette.color(QPalette::Inactive, QPalette::WindowText)); // inactive caption text
    case 20:
        return role(QPalette::Light); // button highlight
    case 21:
        return role(QPalette::Shadow); // dark 3-D shadow
    case 22:
        return role(QPalette::Midlight); // light 3-D edge
    case 23:
        return role(QPalette::ToolTipText); // tooltip text
    case 24:
        return role(QPalette::ToolTipBase); // tooltip background
    case 26:
        return role(QPalette::Link); // hot-tracked item
    case 27:
        return role(QPalette::Highlight); // active caption gradient
    case 28:
        return role(QPalette::Window); // inactive caption gradient
    case 29:
        return role(QPalette::Highlight); // flat menu highlight
    case 30:
        return role(QPalette::Window); // flat menu bar
    default:
        return 0;
    }
}

quint32 QtAppearance::GetUserColorPreference(bool) {
    return windowsColor(QGuiApplication::palette().color(QPalette::Highlight));
}

// Byte order is the reverse of windowsColor, with full alpha on top: red 255, green 128, blue 0
// gives 0xFFFF8000.
quint32 QtAppearance::DwmGetColorizationColor() {
    const QColor c = QGuiApplication::palette().color(QPalette::Highlight);
    return quint32(c.blue()) | (quint32(c.green()) << 8) | (quint32(c.red()) << 16) | 0xFF000000u;
}

int QtAppearance::GetImmersiveUserColorSetPreference(bool, bool) {
    return 0;
}

int QtAppearance::GetImmersiveColorTypeFromName(const QString&) {
    return 0;
}

quint32 QtAppearance::GetImmersiveColorFromColorSetEx(int, int, bool, int) {
    return 0;
}

std::optional<bool> QtAppearance::AppsUseLightTheme() {
    return !IsDarkMode();
}

// Handles count up from 1 and entries are not removed, so a handle is not given out twice.
Appearance::WindowHandle QtAppearance::CreateHiddenWindow() {
    if (!mWatcher)
        mWatcher = std::make_unique<PaletteWatcher>(this);
    const WindowHandle window = mNextWindow++;
    mProcedures[window] = [](WindowHandle, const WindowMessage&) -> qintptr { return 0; };
    return window;
}

// After the swap the parameter holds the previous procedure, which is returned so that the caller
// can pass messages on to it. An unknown handle stores nothing and returns an empty procedure.
Appearance::WindowProcedure QtAppearance::SetWindowProcedure(WindowHandle window, WindowProcedure procedure) {
    auto it = mProcedures.find(window);
    if (it == mProcedures.end())
        return {};
    std::swap(it->second, procedure);
    return procedure;
}
