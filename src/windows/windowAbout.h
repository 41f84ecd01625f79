#pragma once

#include "controls/lsWindow.h"

#include <QRectF>
#include <QSizeF>
#include <QUrl>
#include <functional>

class ColoredLabel;
class QLabel;
class TarveshLink;

namespace TarveshSuite {
class BaseCanvas;
}

// The About window: the application picture, name, version with build date, copyright, a link to
// the product's web site and links to the licences of the web libraries and the icon set. One
// window is shared; a click on its background hides it, Return or Escape closes it for good.
class windowAbout : public lsWindow {
    Q_OBJECT

public:
    // Opens an address with the system's default handler.
    using URLOpener = std::function<void(const QUrl&)>;

    ~windowAbout() override;

    // The one About window, made (and shown) when there is none or the last one is closing.
    static windowAbout* instance();

    // Displays the window without a parent and brings it forward.
    void Show();

    // The controls, looked up by name.
    TarveshSuite::BaseCanvas* canvasIcon() const;
    QLabel* labelName() const;
    QLabel* labelVersion() const;
    QLabel* labelCopyright() const;
    QLabel* labelWebsite() const;
    ColoredLabel* ColoredLabel1() const;
    TarveshLink* linkBootstrap() const;
    TarveshLink* linkMarked() const;
    TarveshLink* linkDOMPurify() const;
    TarveshLink* linkMarkJS() const;
    TarveshLink* linkFontAwesome() const;
    TarveshLink* linkAceEditor() const;
    TarveshLink* linkPrettier() const;

    // Where a picture of the given size is drawn in a canvas: scaled to keep a margin of at least
    // 5 on each side, proportions kept, centred.
    static QRectF PictureRect(const QSizeF& canvas, const QSizeF& picture);

    // Opens address with the default handler when it is an http or https address with a host;
    // anything else is refused (false) and opens nothing.
    static bool GotoURL(const QString& address);
    // Replaces the handler GotoURL uses (tests); an empty function restores the system's.
    static void setURLOpener(URLOpener opener);

    // The addresses the window opens.
    static QString WebsiteURL();
    static constexpr const char* BootstrapLicenseURL = "https://github.com/twbs/bootstrap/blob/main/LICENSE";
    static constexpr const char* MarkedLicenseURL =
        "https://github.com/markedjs/marked/blob/master/LICENSE.md";
    static constexpr const char* DOMPurifyLicenseURL =
        "https://github.com/cure53/DOMPurify/blob/main/LICENSE";
    static constexpr const char* MarkJSLicenseURL = "https://github.com/julmot/mark.js/blob/master/LICENSE";
    static constexpr const char* FontAwesomeLicenseURL = "https://fontawesome.com/license/free";
    static constexpr const char* AceEditorLicenseURL = "https://github.com/ajaxorg/ace/blob/master/LICENSE";
    static constexpr const char* PrettierLicenseURL =
        "https://github.com/prettier/prettier/blob/main/LICENSE";

    // The copyright notice before the year.
    static constexpr const char* CopyrightNotice = "Copyright \u00A9 Tarvesh Darevirazuruza, ";

signals:
    // The window was closed (Return or Escape); it is deleted afterwards.
    void Closed();

public slots:
    void canvasIcon_Paint(QPainter* g, const QVector<QRect>& areas);
    void labelVersion_Opening();
    void labelCopyright_Opening();
    void labelWebsite_Opening();
    bool labelWebsite_MouseDown(int x, int y);
    void labelWebsite_MouseUp(int x, int y);
    void linkBootstrap_Pressed();
    void linkBootstrap_Opening();
    void linkMarked_Pressed();
    void linkMarked_Opening();
    void linkDOMPurify_Pressed();
    void linkDOMPurify_Opening();
    void linkMarkJS_Pressed();
    void linkMarkJS_Opening();
    void linkFontAwesome_Pressed();
    void linkFontAwesome_Opening();
    void linkAceEditor_Pressed();
    void linkAceEditor_Opening();
    void linkPrettier_Pressed();
    void linkPrettier_Opening();
    bool KeyDown(int key);
    bool MouseDown(int x, int y);
    void MouseUp(int x, int y);

protected:
    void openingPass() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    windowAbout();
    void layoutControls();
    // The set-up all seven links share when they open.
    static void setUpLink(TarveshLink* link);
    // Whether a click at a point of the window lands on the window itself, not on a control.
    bool onBackground(const QPoint& point) const;

    bool mClosing = false;
    bool mBackgroundPressed = false;
};
