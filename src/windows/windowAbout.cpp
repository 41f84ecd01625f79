#include "windows/windowAbout.h"

#include "services/BuildConfig.h"
#include "application/App.h"
#include "controls/ColoredLabel.h"
#include "controls/ThemeColors.h"
#include "suite/base/BaseCanvas.h"
#include "suite/controls/TarveshLink.h"

#include <QCloseEvent>
#include <QDate>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

// Shared by the website label and the licence links, so that they look alike.
const Color LinkColor = Color::RGB(0x2F, 0xA4, 0xE7);

// Returned by reference so that setURLOpener() can replace it. It starts out empty, which
// GotoURL() takes as "use the desktop's handler".
windowAbout::URLOpener& opener() {
    static windowAbout::URLOpener shared;
    return shared;
}

// The search is recursive, as the controls are children of the content widget and not of the
// window. It gives null when no child has both this name and this type, and callers here use the
// result unchecked: a name changed in layoutControls() must change in its accessor too.
template <typename T> T* aboutChild(const QObject* window, const char* name) {
    return window->findChild<T*>(QString::fromLatin1(name));
}

QLabel* makeAboutLabel(QWidget* parent, const char* name, const QRect& frame, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(frame);
    // Black or the system's text colour would be unreadable on the theme background: the labels
    // take the theme's text colour, as the heading does.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ThemeColors::Text.toQColor());
    label->setPalette(palette);
    return label;
}

} // namespace

windowAbout::windowAbout() : lsWindow(nullptr) {
    setAttribute(Qt::WA_DeleteOnClose);
    // A document window with a title bar and no title-bar buttons.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("About Quendrel"));
    setFixedSize(406, 286);
    setWindowSettingsName(QString());
    layoutControls();
    show();
}

windowAbout::~windowAbout() = default;

windowAbout* windowAbout::instance() {
    // The pointer clears itself when the window is deleted; mClosing covers the time between an
    // accepted close and that deletion. A window that was merely hidden is still valid and is used
    // again.
    static QPointer<windowAbout> shared;
    // A window that has been closed is on its way out: the next command gets a fresh one.
    if (!shared || shared->mClosing)
        shared = new windowAbout();
    return shared;
}

// show() brings back a window hidden by a click; the other two calls bring forward one that is
// already open behind others.
void windowAbout::Show() {
    show();
    raise();
    activateWindow();
}

// Positions are absolute and fit the fixed size set in the constructor: the widest controls end at
// 20 + 366 = 386, which leaves 20 of the 406 free on the right.
void windowAbout::layoutControls() {
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    setCentralWidget(content);

    auto* icon = new TarveshSuite::BaseCanvas(content);
    icon->setObjectName(QStringLiteral("canvasIcon"));
    icon->setGeometry(20, 20, 74, 68);
    // Not transparent: the canvas clears itself to the window's background before it draws.
    icon->setAutoFillBackground(true);
    icon->setFocusPolicy(Qt::NoFocus);
    connect(icon, &TarveshSuite::BaseCanvas::Paint, this, &windowAbout::canvasIcon_Paint);

    auto* name = makeAboutLabel(content, "labelName", QRect(118, 20, 268, 20), QStringLiteral("Quendrel"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    makeAboutLabel(content, "labelVersion", QRect(118, 44, 268, 20), QStringLiteral("Version"));
    makeAboutLabel(content, "labelCopyright", QRect(20, 254, 366, 20), QStringLiteral("Copyright"))
        ->setAlignment(Qt::AlignCenter);
    auto* website = makeAboutLabel(content, "labelWebsite", QRect(118, 68, 268, 20), QStringLiteral("Website"));
    QFont underlined = website->font();
    underlined.setUnderline(true);
    website->setFont(underlined);
    // A plain label has no click signal, so its mouse events are caught in eventFilter().
    website->installEventFilter(this);

    auto* heading = new ColoredLabel(QStringLiteral("Licenses"), content);
    heading->setObjectName(QStringLiteral("ColoredLabel1"));
    heading->setGeometry(20, 100, 366, 20);
    heading->setFont(bold);

    // One row per link; the two member pointers are the window's handlers for that link's signals.
    struct LinkLayout {
        const char* name;
        QRect frame;
        const char* caption;
        void (windowAbout::*pressed)();
        void (windowAbout::*opening)();
    };
    // Two columns, with rows 29 apart: a height of 24 leaves a gap of 5, as from 132 + 24 = 156 to
    // 161. A new link needs a row here, an accessor and its two handlers.
    const LinkLayout links[] = {
        {"linkBootstrap", QRect(37, 132, 166, 24), "Bootstrap (MIT)", &windowAbout::linkBootstrap_Pressed,
         &windowAbout::linkBootstrap_Opening},
        {"linkMarked", QRect(215, 132, 171, 24), "Marked.js", &windowAbout::linkMarked_Pressed,
         &windowAbout::linkMarked_Opening},
        {"linkDOMPurify", QRect(37, 161, 166, 24), "DOMPurify (Apache)", &windowAbout::linkDOMPurify_Pressed,
         &windowAbout::linkDOMPurify_Opening},
        {"linkMarkJS", QRect(215, 161, 171, 24), "Mark.js (MIT)", &windowAbout::linkMarkJS_Pressed,
         &windowAbout::linkMarkJS_Opening},
        {"linkFontAwesome", QRect(37, 190, 166, 24), "FontAwesome (CC BY 4.0)",
         &windowAbout::linkFontAwesome_Pressed, &windowAbout::linkFontAwesome_Opening},
        {"linkAceEditor", QRect(215, 190, 171, 24), "Ace Editor", &windowAbout::linkAceEditor_Pressed,
         &windowAbout::linkAceEditor_Opening},
        {"linkPrettier", QRect(37, 219, 166, 24), "Prettier (MIT)", &windowAbout::linkPrettier_Pressed,
         &windowAbout::linkPrettier_Opening},
    };
    for (const LinkLayout& layout : links) {
        auto* link = new TarveshLink(content);
        link->setObjectName(QString::fromLatin1(layout.name));
        link->setGeometry(layout.frame);
        link->setText(QString::fromUtf8(layout.caption));
        link->setAlignment(1);
        link->setPadding(5.0);
        link->setUnderline(true);
        link->setFontName(QStringLiteral("System"));
        link->setFontSize(0);
        link->setBold(false);
        link->setItalic(false);
        link->setIconPosition(TarveshLink::Left);
        link->setIconSize(16);
        link->setIsPulsing(false);
        link->setFocusPolicy(Qt::NoFocus);
        // Connected while the window is still being built, so that the handlers are in place
        // before the links open.
        connect(link, &TarveshLink::Pressed, this, layout.pressed);
        connect(link, &TarveshLink::Opening, this, layout.opening);
    }
}

// ---- Controls --------------------------------------------------------------------------------

TarveshSuite::BaseCanvas* windowAbout::canvasIcon() const {
    return aboutChild<TarveshSuite::BaseCanvas>(this, "canvasIcon");
}
QLabel* windowAbout::labelName() const {
    return aboutChild<QLabel>(this, "labelName");
}
QLabel* windowAbout::labelVersion() const {
    return aboutChild<QLabel>(this, "labelVersion");
}
QLabel* windowAbout::labelCopyright() const {
    return aboutChild<QLabel>(this, "labelCopyright");
}
QLabel* windowAbout::labelWebsite() const {
    return aboutChild<QLabel>(this, "labelWebsite");
}
ColoredLabel* windowAbout::ColoredLabel1() const {
    return aboutChild<ColoredLabel>(this, "ColoredLabel1");
}
TarveshLink* windowAbout::linkBootstrap() const {
    return aboutChild<TarveshLink>(this, "linkBootstrap");
}
TarveshLink* windowAbout::linkMarked() const {
    return aboutChild<TarveshLink>(this, "linkMarked");
}
TarveshLink* windowAbout::linkDOMPurify() const {
    return aboutChild<TarveshLink>(this, "linkDOMPurify");
}
TarveshLink* windowAbout::linkMarkJS() const {
    return aboutChild<TarveshLink>(this, "linkMarkJS");
}
TarveshLink* windowAbout::linkFontAwesome() const {
    return aboutChild<TarveshLink>(this, "linkFontAwesome");
}
TarveshLink* windowAbout::linkAceEditor() const {
    return aboutChild<TarveshLink>(this, "linkAceEditor");
}
TarveshLink* windowAbout::linkPrettier() const {
    return aboutChild<TarveshLink>(this, "linkPrettier");
}

// ---- Opening ---------------------------------------------------------------------------------

void windowAbout::openingPass() {
    // The labels open in their creation order, after the links and the heading (which open
    // themselves) and before the window.
    labelVersion_Opening();
    labelCopyright_Opening();
    labelWebsite_Opening();
    lsWindow::openingPass();
}

void windowAbout::labelVersion_Opening() {
    // Each arg() fills the lowest-numbered marker left, so the order of the calls is the order in
    // the text. Only the date of the build is shown, as year-month-day.
    labelVersion()->setText(QStringLiteral("Version %1.%2.%3 (%4)")
                                .arg(App::MajorVersion)
                                .arg(App::MinorVersion)
                                .arg(App::BugVersion)
                                .arg(App::BuildDateTime().date().toString(Qt::ISODate)));
}

void windowAbout::labelCopyright_Opening() {
    // The year is taken once: a window kept across New Year's Eve keeps the year it opened with.
    labelCopyright()->setText(QString::fromUtf8(CopyrightNotice) +
                              QStringLiteral("%1").arg(QDate::currentDate().year(), 4, 10, QLatin1Char('0')));
}

// Replaces the theme's text colour that makeAboutLabel() gave this label, and adds the hand
// cursor, so that it reads as a link.
void windowAbout::labelWebsite_Opening() {
    QLabel* website = labelWebsite();
    website->setText(QStringLiteral("Website"));
    QPalette palette = website->palette();
    palette.setColor(QPalette::WindowText, LinkColor.toQColor());
    website->setPalette(palette);
    website->setCursor(Qt::PointingHandCursor);
}

// The order matters: the hover colour is read back from the normal one, and the pressed colour
// from the hover one, so the link looks the same in all three states.
void windowAbout::setUpLink(TarveshLink* link) {
    link->setTextColor(ColorGroup(LinkColor));
    link->setTextColorHover(link->TextColor());
    link->setTextColorDown(link->TextColorHover());
}

void windowAbout::linkBootstrap_Opening() {
    setUpLink(linkBootstrap());
}
void windowAbout::linkMarked_Opening() {
    setUpLink(linkMarked());
}
void windowAbout::linkDOMPurify_Opening() {
    setUpLink(linkDOMPurify());
}
void windowAbout::linkMarkJS_Opening() {
    setUpLink(linkMarkJS());
}
void windowAbout::linkFontAwesome_Opening() {
    setUpLink(linkFontAwesome());
}
void windowAbout::linkAceEditor_Opening() {
    setUpLink(linkAceEditor());
}
void windowAbout::linkPrettier_Opening() {
    setUpLink(linkPrettier());
}

// ---- Picture ---------------------------------------------------------------------------------

QRectF windowAbout::PictureRect(const QSizeF& canvas, const QSizeF& picture) {
    // Guards the divisions below; the empty result tells the painter to draw nothing.
    if (picture.width() <= 0 || picture.height() <= 0)
        return {};
    // The smaller ratio keeps the whole picture inside a margin of at least 5 on each side. For a
    // 74 by 68 canvas and a 512 by 512 picture the ratios are 64/512 and 58/512; the second wins,
    // giving a 58 by 58 picture at (8, 5).
    const double scale =
        qMin((canvas.width() - 10) / picture.width(), (canvas.height() - 10) / picture.height());
    const double w = picture.width() * scale;
    const double h = picture.height() * scale;
    return QRectF((canvas.width() - w) / 2, (canvas.height() - h) / 2, w, h);
}

void windowAbout::canvasIcon_Paint(QPainter* g, const QVector<QRect>&) {
    const QIcon& icon = icon512();
    if (icon.isNull())
        return;
    // Asked for at the screen's pixel ratio, so that the picture stays sharp on high-density
    // displays.
    const QPixmap picture = icon.pixmap(QSize(512, 512), canvasIcon()->devicePixelRatioF());
    if (picture.isNull())
        return;
    // Layout works in logical units: at a ratio of 2, a pixmap of 1024 by 1024 pixels counts as
    // 512 by 512 here.
    const QRectF target = PictureRect(QSizeF(canvasIcon()->size()), picture.deviceIndependentSize());
    // Also catches a canvas no more than 10 wide or high, where the margins leave no room and the
    // scale is zero or negative.
    if (target.isEmpty())
        return;
    g->setRenderHint(QPainter::SmoothPixmapTransform);
    // The source rectangle is in the pixmap's own pixels, unlike the target, so the full pixel
    // size is passed.
    g->drawPixmap(target, picture, QRectF(picture.rect()));
}

// ---- Links -----------------------------------------------------------------------------------

QString windowAbout::WebsiteURL() {
    return QString::fromUtf8(BuildConfig::WebsiteURL);
}

// Applies to all windows, as the opener is shared; an empty function brings back the desktop's
// handler.
void windowAbout::setURLOpener(URLOpener replacement) {
    opener() = std::move(replacement);
}

bool windowAbout::GotoURL(const QString& address) {
    // Strict parsing rejects a malformed address instead of repairing it. QUrl lowercases the
    // scheme, so "HTTPS" passes the comparison below as well.
    const QUrl url(address, QUrl::StrictMode);
    // Only web addresses go to the default handler: a configured address of another scheme
    // (a file, a program's own scheme) would run whatever handles it.
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    if (opener())
        opener()(url);
    else
        QDesktopServices::openUrl(url);
    // Says that the address was accepted and handed on, not that a browser opened it.
    return true;
}

bool windowAbout::labelWebsite_MouseDown(int, int) {
    // Claimed, so that the release comes here wherever it happens.
    return true;
}

void windowAbout::labelWebsite_MouseUp(int, int) {
    // The result is dropped: a refused address leaves the click without effect.
    GotoURL(WebsiteURL());
}

void windowAbout::linkBootstrap_Pressed() {
    GotoURL(QString::fromLatin1(BootstrapLicenseURL));
}
void windowAbout::linkMarked_Pressed() {
    GotoURL(QString::fromLatin1(MarkedLicenseURL));
}
void windowAbout::linkDOMPurify_Pressed() {
    GotoURL(QString::fromLatin1(DOMPurifyLicenseURL));
}
void windowAbout::linkMarkJS_Pressed() {
    GotoURL(QString::fromLatin1(MarkJSLicenseURL));
}
void windowAbout::linkFontAwesome_Pressed() {
    GotoURL(QString::fromLatin1(FontAwesomeLicenseURL));
}
void windowAbout::linkAceEditor_Pressed() {
    GotoURL(QString::fromLatin1(AceEditorLicenseURL));
}
void windowAbout::linkPrettier_Pressed() {
    GotoURL(QString::fromLatin1(PrettierLicenseURL));
}

// ---- Keys and clicks -------------------------------------------------------------------------

bool windowAbout::KeyDown(int key) {
    // Closing runs closeEvent(), and with it the slots on Closed, before close() returns.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
        close();
    // Reported as not handled even after closing, so keyPressEvent() still passes the key to the
    // base class.
    return false;
}

bool windowAbout::MouseDown(int, int) {
    // Claims the press, which lets mousePressEvent() remember it for the release.
    return true;
}

void windowAbout::MouseUp(int, int) {
    // Hidden rather than closed: closeEvent() does not run, Closed is not emitted, and instance()
    // returns this same window next time.
    hide();
}

void windowAbout::keyPressEvent(QKeyEvent* event) {
    // KeyDown() may close the window, and code reacting to that may delete it; the guard then
    // turns null and no member may be touched any more.
    QPointer<windowAbout> guard(this);
    const bool handled = KeyDown(event->key());
    if (!guard)
        return;
    if (handled)
        event->accept();
    else
        lsWindow::keyPressEvent(event);
}

bool windowAbout::onBackground(const QPoint& point) const {
    // The content widget fills the window, so a hit on it counts as background; a hit on a label,
    // link or the icon does not. Such a test is needed because a press that a child ignores
    // travels up to the window.
    const QWidget* hit = childAt(point);
    return !hit || hit == centralWidget();
}

void windowAbout::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Evaluated left to right: MouseDown() is asked only about a left press on the background. Any
    // other press clears the flag.
    mBackgroundPressed = event->button() == Qt::LeftButton && onBackground(at) && MouseDown(at.x(), at.y());
    if (mBackgroundPressed)
        event->accept();
    else
        lsWindow::mousePressEvent(event);
}

void windowAbout::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts only after a claimed press, so a press that began on a control cannot hide
    // the window.
    if (!mBackgroundPressed || event->button() != Qt::LeftButton) {
        lsWindow::mouseReleaseEvent(event);
        return;
    }
    // Cleared before the call, so one press leads to one MouseUp() at most. The release position
    // is not tested against the background.
    mBackgroundPressed = false;
    const QPoint at = event->position().toPoint();
    MouseUp(at.x(), at.y());
}

bool windowAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == labelWebsite() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        // The cast is valid because the event type was checked above. Other buttons fall through
        // to the base class.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QPoint at = mouse->position().toPoint();
            if (event->type() == QEvent::MouseButtonPress)
                return labelWebsite_MouseDown(at.x(), at.y());
            labelWebsite_MouseUp(at.x(), at.y());
            // Consumed here, so the release does not go on to the label or up to the window's own
            // handler.
            return true;
        }
    }
    return lsWindow::eventFilter(watched, event);
}

void windowAbout::closeEvent(QCloseEvent* event) {
    // The base class decides first; if it refuses the close, the window stays in use and nothing
    // is announced.
    lsWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    // Set before the signal, so that a slot on Closed calling instance() gets a new window and not
    // this one.
    mClosing = true;
    emit Closed();
}
