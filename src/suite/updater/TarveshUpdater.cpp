/*
 * Runs one update attempt as a chain of signals on a dialog that deletes itself when closed. Check
 * probes the server and creates the dialog, whose constructor requests the feed; onContentReceived
 * then either ends the attempt or fills the labels and shows the window. The download button
 * starts a file transfer, its completion starts the digest worker, and the worker's last message
 * leads to launch or fail. These paths meet in finish, which sets mEnded; the network, digest and
 * button handlers test that flag so that late signals do nothing. The animation timer runs beside
 * this chain and reshapes the window.
 */
#include "suite/updater/TarveshUpdater.h"

#include "platform/DialogService.h"
#include "platform/PlainText.h"
#include "platform/RuntimeException.h"
#include "platform/URLConnection.h"
#include "suite/base/BaseCanvas.h"
#include "suite/updater/TarveshUpdaterDigest.h"
#include "suite/updater/TarveshUpdaterDownloadTarget.h"
#include "suite/updater/TarveshUpdaterHandOver.h"
#include "suite/updater/TarveshUpdaterPlacement.h"
#include "suite/updater/TarveshUpdaterThread.h"
#include "suite/updater/TarveshUpdaterUserAgent.h"
#include "suite/web/WebPageHost.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QWebEngineView>

namespace {
// A QPointer resets itself to null when the dialog is deleted, so instance() cannot return a
// dangling pointer even if a window goes away without passing through finish.
QPointer<TarveshUpdater>& live() {
    static QPointer<TarveshUpdater> updater;
    return updater;
}

// Layout of the full window; page controls are given relative to the page panel.
constexpr int FullWidth = 600;
// mContentHeight in the class starts at the same 482. The two must agree, because setContentHeight
// moves controls by the difference from mContentHeight, and a mismatch would displace them on the
// first animation tick.
constexpr int FullHeight = 482;
// The panel sits between the logo, which ends at y 104 (20 + 84), and the buttons, which start at
// y 442: it covers y 116 up to 430 (116 + 314).
constexpr QRect PagesFrame(0, 116, 600, 314);
constexpr int AnimationPeriodMs = 20;

QLabel* makeUpdaterLabel(QWidget* parent, const char* name, const QRect& frame, const QString& text, bool bold) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // The versions shown come from the update server.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(frame);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // The text colour is fixed to black instead of following the system palette.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

QPushButton* makeUpdaterButton(QWidget* parent, const char* name, const QRect& frame, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(frame);
    button->setFocusPolicy(Qt::ClickFocus);
    // Inside a QDialog an auto-default button takes over the Enter key when it gets focus. Turning
    // that off leaves the choice to the explicit setDefault calls, which move it from Download to
    // Cancel once the download starts.
    button->setAutoDefault(false);
    return button;
}
} // namespace

// Generates the getter and setter for one text. The string lives in a function-local static, so it
// is built on first use and does not depend on static initialisation order. The getter returns a
// copy, so callers can run replace on the result without changing the stored template. A setter
// affects later reads; text already placed on a control stays as it is.
#define TARVESH_UPDATER_TEXT(Name, Value)                                                                    \
    namespace {                                                                                              \
    QString& stored##Name() {                                                                                \
        static QString text = QStringLiteral(Value);                                                         \
        return text;                                                                                         \
    }                                                                                                        \
    }                                                                                                        \
    QString TarveshUpdater::Name() {                                                                         \
        return stored##Name();                                                                               \
    }                                                                                                        \
    void TarveshUpdater::set##Name(const QString& value) {                                                   \
        stored##Name() = value;                                                                              \
    }

TARVESH_UPDATER_TEXT(TextCancel, "Cancel")
TARVESH_UPDATER_TEXT(TextComparingDigests, "Comparing file digests...")
TARVESH_UPDATER_TEXT(TextCurrentVersion, "Current Version: %1")
TARVESH_UPDATER_TEXT(TextDigestingFile, "Computing file hash... (%1%)")
TARVESH_UPDATER_TEXT(TextDigestMismatch, "File digest mismatch, cancelling...")
TARVESH_UPDATER_TEXT(TextDownload, "Download")
TARVESH_UPDATER_TEXT(TextDownloading, "Downloading Update (%1%)...")
TARVESH_UPDATER_TEXT(TextDownloadingTitle, "Downloading...")
TARVESH_UPDATER_TEXT(TextLaunchingUpdate, "Launching update...")
TARVESH_UPDATER_TEXT(TextNewVersion, "New Version: %1")
TARVESH_UPDATER_TEXT(TextNo, "No")
TARVESH_UPDATER_TEXT(TextServerUnavailable,
                     "The update server is currently unavailable. Please try again later.")
TARVESH_UPDATER_TEXT(TextUpdateAvailable, "A new version is available")
TARVESH_UPDATER_TEXT(TextUpdateUnavailable, "You have the most recent version installed.")
TARVESH_UPDATER_TEXT(TextYes, "Yes")

#undef TARVESH_UPDATER_TEXT

TarveshUpdater* TarveshUpdater::instance() {
    return live();
}

void TarveshUpdater::setInstance(TarveshUpdater* updater) {
    live() = updater;
}

namespace {
// One value for the whole process: a change applies from the next Check on.
int& storedProbeTimeoutSeconds() {
    static int seconds = 1;
    return seconds;
}
} // namespace

int TarveshUpdater::ProbeTimeoutSeconds() {
    return storedProbeTimeoutSeconds();
}

void TarveshUpdater::setProbeTimeoutSeconds(int seconds) {
    storedProbeTimeoutSeconds() = seconds;
}

// The probe runs synchronously, so the caller waits for up to the probe timeout. The feed itself
// is fetched later by the new updater, which means a true result does not say that an update
// exists.
bool TarveshUpdater::Check(const QString& bundleId, const QString& url, bool silent, const QIcon& logo) {
    if (instance())
        return false;
    URLConnection probe;
    try {
        probe.SendSync(QStringLiteral("HEAD"), url, ProbeTimeoutSeconds());
    } catch (const NetworkException& error) {
        if (error.ErrorNumber() == URLConnection::Interrupted) {
            // Quitting meanwhile: nothing was learnt, and nobody is left to tell.
            qInfo().noquote() << "Update check dropped:" << error.Message();
            return false;
        }
        qInfo().noquote() << "Update server unreachable:" << error.Message();
        if (!silent)
            DialogService::Instance().MessageBox(TextServerUnavailable());
        return false;
    }
    // Any HTTP answer counts as having reached the server, so a 404 returns true without creating
    // an updater. instance() is tested a second time because an updater that went live while the
    // probe was waiting must not be replaced.
    if (probe.HTTPStatusCode() != 200 || instance())
        return true;
    // No one keeps the raw pointer for deletion: the dialog frees itself through WA_DeleteOnClose,
    // and finish clears the live pointer.
    setInstance(new TarveshUpdater(bundleId, url, true, silent, logo));
    return true;
}

TarveshUpdater::TarveshUpdater(const QString& bundleId, const QString& url, bool quitOnComplete, bool silent,
                               const QIcon& logo)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), mBundleId(bundleId),
      mLogo(logo), mQuitOnComplete(quitOnComplete), mSilent(silent), mUrl(url),
      mRunning(TarveshUpdaterFeed::RunningVersion::OfApplication()) {
    // close() therefore also schedules deletion, even for a window that was not shown, which is
    // how an attempt ends when the feed offers nothing.
    setAttribute(Qt::WA_DeleteOnClose);
    mSocket = new URLConnection(this);
    connect(mSocket, &URLConnection::ContentReceived, this, &TarveshUpdater::onContentReceived);
    connect(mSocket, &URLConnection::Error, this, &TarveshUpdater::onFeedError);
    // The slots connected above use controls and the digest thread that are created below, so the
    // reply must not be handled before the constructor has finished.
    mSocket->Send(QStringLiteral("GET"), mUrl, 60);

    // The controls come first because the opening steps write to mLabelUpdate and place the window
    // by its final size.
    createControls();
    Openable::OpenTree(this);
    labelUpdate_Opening();
    Event_Opening();
}

// Qt deletes child objects in the base-class destructor, after the fields of this class are gone,
// so parent ownership alone would stop the worker too late. finish normally stops it earlier; this
// covers deletion by another route.
TarveshUpdater::~TarveshUpdater() {
    // The worker reads this object's fields: it must be gone before they are.
    if (mThreadDigest)
        mThreadDigest->Stop();
    if (mTimerAnimation)
        mTimerAnimation->stop();
}

void TarveshUpdater::createControls() {
    setFixedSize(FullWidth, FullHeight);
    setWindowTitle(QStringLiteral("Update Available"));

    mPages = new QStackedWidget(this);
    mPages->setObjectName(QStringLiteral("pages"));
    mPages->setFocusPolicy(Qt::NoFocus);
    auto* pageNotes = new QWidget(mPages);
    auto* pageProgress = new QWidget(mPages);
    mPages->addWidget(pageNotes);
    mPages->addWidget(pageProgress);
    mPages->setCurrentIndex(0);

    // Placeholder text, replaced by updateProgress before or while the progress page is in use;
    // the labels made further down get theirs replaced in the same way.
    mLabelProgress = new QLabel(QStringLiteral("#kUpdateStatus"), pageProgress);
    mLabelProgress->setObjectName(QStringLiteral("labelProgress"));
    mLabelProgress->setTextFormat(Qt::PlainText);
    mLabelProgress->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    mLabelProgress->setWordWrap(true);
    mLabelProgress->setTextInteractionFlags(Qt::NoTextInteraction);
    mLabelProgress->setAutoFillBackground(true);
    QPalette palette = mLabelProgress->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    mLabelProgress->setPalette(palette);

    mProgress = new QProgressBar(pageProgress);
    mProgress->setObjectName(QStringLiteral("progress"));
    mProgress->setRange(0, 100);
    mProgress->setValue(0);
    mProgress->setTextVisible(false);

    // mdescription is empty until setDescription runs, so the navigation handler refuses
    // everything up to then. Afterwards a link clicked inside the notes is refused too, unless it
    // leads to the notes address itself in the main frame.
    auto* page = new WebPageHost(WebPageHost::Kind::Rendered, this);
    mUserAgent = new TarveshUpdaterUserAgent(page);
    page->setUrlRequestInterceptor(mUserAgent);
    // The notes page may show what it was asked to load, nothing else.
    page->setNavigationHandler([this](const QUrl& target, QWebEnginePage::NavigationType, bool mainFrame) {
        return mainFrame && !mdescription.isEmpty() && target == QUrl(mdescription);
    });
    mViewerChanges = new QWebEngineView(pageNotes);
    mViewerChanges->setObjectName(QStringLiteral("viewerChanges"));
    mViewerChanges->setPage(page);
    setPagesGeometry(PagesFrame);

    mButtonDownload =
        makeUpdaterButton(this, "buttonDownload", QRect(480, 442, 100, 20), QStringLiteral("Download"));
    mButtonDownload->setDefault(true);
    mButtonCancel = makeUpdaterButton(this, "buttonCancel", QRect(368, 442, 100, 20), QStringLiteral("Cancel"));
    mLabelUpdate =
        makeUpdaterLabel(this, "labelUpdate", QRect(116, 20, 464, 20), QStringLiteral("UpdateMessage"), true);
    mLabelUpdate->setWordWrap(true);
    mLabelCurrentVersion = makeUpdaterLabel(this, "labelCurrentVersion", QRect(140, 52, 440, 20),
                                     QStringLiteral("CurrentVersion"), false);
    mLabelNewVersion =
        makeUpdaterLabel(this, "labelNewVersion", QRect(140, 84, 440, 20), QStringLiteral("NewVersion"), false);

    mCanvasLogo = new TarveshSuite::BaseCanvas(this);
    mCanvasLogo->setObjectName(QStringLiteral("canvasLogo"));
    mCanvasLogo->setGeometry(20, 20, 84, 84);
    mCanvasLogo->setFocusPolicy(Qt::NoFocus);

    mThreadDigest = new TarveshUpdaterThread(this);
    mThreadDigest->setObjectName(QStringLiteral("threadDigest"));

    connect(mButtonDownload, &QPushButton::clicked, this, &TarveshUpdater::buttonDownload_Pressed);
    connect(mButtonCancel, &QPushButton::clicked, this, &TarveshUpdater::buttonCancel_Pressed);
    connect(mCanvasLogo, &TarveshSuite::BaseCanvas::Paint, this, &TarveshUpdater::canvasLogo_Paint);
    // The thread object belongs to the UI thread, as does this dialog, and a queued connection
    // would move the hashing there and freeze the window. The direct connection runs
    // threadDigest_Run in whichever thread emits Run, which is the worker.
    connect(mThreadDigest, &TarveshUpdaterThread::Run, this, &TarveshUpdater::threadDigest_Run,
            Qt::DirectConnection);
    // This slot changes widgets, so unlike the one above it has to run on the UI thread.
    connect(mThreadDigest, &TarveshUpdaterThread::UserInterfaceUpdate, this,
            &TarveshUpdater::threadDigest_UserInterfaceUpdate);
}

// The controls are laid out relative to the panel. For the full 600 by 314 frame the bar is 560
// wide (600 - 40) and the notes view is 310 high (314 - 4).
void TarveshUpdater::setPagesGeometry(const QRect& frame) {
    mPages->setGeometry(frame);
    const int width = frame.width();
    mLabelProgress->setGeometry(22, 20, width - 40, 43);
    mProgress->setGeometry(20, 60, width - 40, 20);
    mViewerChanges->setGeometry(0, 0, width, frame.height() - 4);
}

// Takes the absolute new height and applies the difference to the controls. Going from 482 to 442
// gives a shift of -40, so the buttons move from y 442 to 402 and remain 40 above the bottom edge,
// while the labels near the top slide out of view. The page panel is not in the list because
// onAnimation places it separately.
void TarveshUpdater::setContentHeight(int height) {
    const int shift = height - mContentHeight;
    mContentHeight = height;
    setFixedSize(FullWidth, height);
    // Controls anchored to the bottom edge keep their distance to it.
    for (QWidget* control : {static_cast<QWidget*>(mButtonDownload), static_cast<QWidget*>(mButtonCancel),
                             static_cast<QWidget*>(mLabelUpdate), static_cast<QWidget*>(mLabelCurrentVersion),
                             static_cast<QWidget*>(mLabelNewVersion)})
        control->move(control->x(), control->y() + shift);
}

void TarveshUpdater::labelUpdate_Opening() {
    mLabelUpdate->setText(TextUpdateAvailable());
}

void TarveshUpdater::Event_Opening() {
    setWindowTitle(TextUpdateAvailable());
    moveToNearestDisplay();
}

namespace {
QList<QRect> availableAreas() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}
} // namespace

void TarveshUpdater::moveToNearestDisplay() {
    // The areas are read from the screens on each call, so displays added or removed in the
    // meantime are taken into account.
    const QList<QRect> areas = availableAreas();
    const int display = TarveshUpdaterPlacement::NearestDisplay(areas, frameGeometry());
    if (display < 0)
        return;
    // setGeometry places the content area without the window frame, which matches the content
    // origin computed here. centerOnCurrentDisplay uses move instead, because move positions the
    // outer frame.
    setGeometry(QRect(TarveshUpdaterPlacement::CentredContentOrigin(areas.at(display), size()), size()));
}

void TarveshUpdater::centerOnCurrentDisplay() {
    const QList<QRect> areas = availableAreas();
    const QRect outer = frameGeometry();
    // A negative index means the window stays where it is, as in moveToNearestDisplay.
    const int display = TarveshUpdaterPlacement::DisplayToRecentre(areas, outer);
    if (display < 0)
        return;
    move(TarveshUpdaterPlacement::RecentredOuterOrigin(areas.at(display), outer.size()));
}

void TarveshUpdater::canvasLogo_Paint(QPainter* g, const QVector<QRect>&) {
    if (mLogo.isNull())
        return;
    // Asks for the icon's largest available size within 1024 by 1024, which gives LogoRect the
    // proportions of the picture.
    const QSize picture = mLogo.actualSize(QSize(1024, 1024));
    const QRectF target = TarveshUpdaterPlacement::LogoRect(QSizeF(mCanvasLogo->size()), QSizeF(picture));
    if (target.isEmpty())
        return;
    // The pixmap is requested for the screen's pixel ratio, so it can hold more pixels than the
    // target. With a target of 84 by 84 and a ratio of 2 it may be 168 by 168. The source
    // rectangle below is therefore the pixmap's own rect, not the target size.
    const QPixmap pixmap = mLogo.pixmap(target.size().toSize(), mCanvasLogo->devicePixelRatioF());
    g->setRenderHint(QPainter::SmoothPixmapTransform);
    g->drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

// The value is stored before it is checked: the navigation handler compares against mdescription,
// so it has to be set before load, and description() also returns an address that was refused.
void TarveshUpdater::setDescription(const QString& value) {
    mdescription = value;
    if (value.isEmpty())
        return;
    const QUrl address(value);
    // The feed names a web page; a local file or a script address is not loaded.
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qWarning().noquote() << "Release notes not loaded, not a web address:" << value;
        return;
    }
    // Set before load so that the first request for the notes already carries this user agent.
    mUserAgent->setUserAgent(QByteArray(UserAgent));
    mViewerChanges->page()->load(address);
}

void TarveshUpdater::tell(const QString& text) {
    if (!mSilent)
        DialogService::Instance().MessageBox(text);
}

void TarveshUpdater::onContentReceived(URLConnection* connection, const QString&, int status,
                                       const QByteArray& content) {
    // Signals from another connection, or ones that arrive after finish, are dropped. The other
    // network slots begin with the same test.
    if (connection != mSocket || mEnded)
        return;
    if (status != 200) {
        tell(TextServerUnavailable());
        destroy();
        return;
    }
    // Every outcome but Offered tells the user, unless the check is silent, and ends the updater
    // while its window is still hidden.
    const TarveshUpdaterFeed::Result feed = TarveshUpdaterFeed::Read(content, mBundleId, mRunning.NonRelease);
    switch (feed.Kind) {
    case TarveshUpdaterFeed::Outcome::Unreadable:
        tell(TextServerUnavailable());
        destroy();
        return;
    case TarveshUpdaterFeed::Outcome::NoUpdate:
        tell(TextUpdateUnavailable());
        destroy();
        return;
    case TarveshUpdaterFeed::Outcome::NoDigest:
        qWarning().noquote() << "Update" << feed.VersionString << "refused: the feed gives no valid digest";
        tell(QString::fromLatin1(TextNoDigest));
        destroy();
        return;
    case TarveshUpdaterFeed::Outcome::InsecureAddress:
        qWarning().noquote() << "Update" << feed.VersionString << "refused: insecure address"
                             << feed.DownloadUrl;
        tell(QString::fromLatin1(TextInsecureAddress));
        destroy();
        return;
    case TarveshUpdaterFeed::Outcome::Offered:
        break;
    }
    // replace works on the copy returned by the getter. A custom text without "%1" is shown
    // unchanged.
    mLabelCurrentVersion->setText(TextCurrentVersion().replace(QStringLiteral("%1"), mRunning.Text()));
    // The version is the server's text: it cannot turn the label around.
    mLabelNewVersion->setText(
        TextNewVersion().replace(QStringLiteral("%1"), PlainText::ShowDirectionMarks(feed.VersionString)));
    setDescription(feed.Notes);
    // Both values are kept for later steps: the address for buttonDownload_Pressed, the digest for
    // the comparison after the worker has finished.
    mDownloadUrl = feed.DownloadUrl;
    mDigest = feed.Digest;
    // Modal to the whole program, without a nested event loop: the rest runs from this
    // window's own events.
    setWindowModality(Qt::ApplicationModal);
    // The modality is set before show() because Qt does not apply a change of it to a window that
    // is already visible.
    show();
    raise();
    activateWindow();
}

void TarveshUpdater::onFeedError(URLConnection* connection, const NetworkException& error) {
    if (connection != mSocket || mEnded)
        return;
    qInfo().noquote() << "Update feed request failed:" << error.Message();
    tell(TextServerUnavailable());
    destroy();
}

// Within this class the name hides QWidget::destroy, so the calls above reach this function. It
// leaves a downloaded file in place.
void TarveshUpdater::destroy() {
    finish(false);
}

// The order matters. mEnded comes first, so that signals raised by the stops below are ignored and
// closeEvent accepts the close. The transfer and the worker stop before the file is removed, since
// both may be using it. close() comes last because it schedules this object's deletion. mSocket
// and mThreadDigest are used without a null check, so the constructor must have completed.
void TarveshUpdater::finish(bool removeDownload) {
    mEnded = true;
    if (instance() == this)
        setInstance(nullptr);
    mSocket->Disconnect();
    if (mSocketDownload)
        mSocketDownload->Disconnect();
    mThreadDigest->Stop();
    if (mTimerAnimation)
        mTimerAnimation->stop();
    if (removeDownload && !mDownloadPath.isEmpty() && QFileInfo::exists(mDownloadPath) &&
        !QFile::remove(mDownloadPath))
        qWarning().noquote() << "Could not delete the update download" << mDownloadPath;
    close();
}

// Hides the window first so that the message stands alone, and deletes the file after the message
// is dismissed.
void TarveshUpdater::fail(const QString& message) {
    hide();
    // The user asked for this download: its failure is shown even after a silent check.
    DialogService::Instance().MessageBox(message);
    finish(true);
}

void TarveshUpdater::buttonDownload_Pressed() {
    if (mEnded)
        return;
    mCanceled = false;
    mButtonDownload->hide();
    mButtonDownload->setEnabled(false);
    mCanvasLogo->hide();
    mButtonDownload->setDefault(false);
    mButtonCancel->setDefault(true);
    setWindowTitle(TextDownloadingTitle());
    // The timer is created once and starts before the transfer; if the transfer cannot start,
    // finish stops it by way of fail.
    if (!mTimerAnimation) {
        mTimerAnimation = new QTimer(this);
        connect(mTimerAnimation, &QTimer::timeout, this, &TarveshUpdater::onAnimation);
        mTimerAnimation->setInterval(AnimationPeriodMs);
        mTimerAnimation->start();
    }
    // The connection stays set after the first press, so a repeated call does not start a second
    // transfer.
    if (mSocketDownload)
        return;
    mSocketDownload = new URLConnection(this);
    connect(mSocketDownload, &URLConnection::ReceivingProgress, this, &TarveshUpdater::onDownloadProgress);
    connect(mSocketDownload, &URLConnection::FileReceived, this, &TarveshUpdater::onDownloadComplete);
    connect(mSocketDownload, &URLConnection::Error, this, &TarveshUpdater::onDownloadError);
    try {
        const QString folder = TarveshUpdaterDownloadTarget::getUserDownloadsFolder();
        // The path is stored before the transfer starts, so if SendToFile throws, fail can still
        // find and delete the file.
        mDownloadPath = TarveshUpdaterDownloadTarget::CreateUniqueFile(
            folder, TarveshUpdaterDownloadTarget::FileNameFor(mDownloadUrl));
        mSocketDownload->SendToFile(QStringLiteral("GET"), mDownloadUrl, mDownloadPath, 0);
    } catch (const RuntimeException& error) {
        qWarning().noquote() << "Update download not started:" << error.Message();
        fail(QString::fromLatin1(TextDownloadFailed));
        return;
    }
    // The page changes after the request has been started without an exception; until then the
    // notes remain in view.
    mPages->setCurrentIndex(1);
}

void TarveshUpdater::onDownloadProgress(URLConnection* connection, qint64 bytesReceived, qint64 totalBytes) {
    if (mCanceled || mEnded || connection != mSocketDownload)
        return;
    // With no known total the display stays at 0. Otherwise 512 of 2048 bytes gives 25.0, shown as
    // "25.00" with the bar at 25. The casts avoid integer division, which would give 0 until the
    // end.
    updateProgress(totalBytes < 1 ? 0.0 : double(bytesReceived) / double(totalBytes) * 100.0);
}

QString TarveshUpdater::percentText(double percentage) {
    // Two decimals with a point, whatever the user's locale: 33.3333 becomes "33.33".
    return QString::number(percentage, 'f', 2);
}

void TarveshUpdater::updateProgress(double percentage) {
    setWindowTitle(TextDownloadingTitle());
    mLabelProgress->setText(TextDownloading().replace(QStringLiteral("%1"), percentText(percentage)));
    // The conversion cuts off the fraction, so 99.99 shows as 99 and the bar is full only at 100.
    mProgress->setValue(int(percentage));
}

void TarveshUpdater::onDownloadComplete(URLConnection* connection, const QString&, int status,
                                        const QString& file) {
    if (mCanceled || mEnded || connection != mSocketDownload)
        return;
    // An error page also arrives as a received file, so the status decides whether the content can
    // be the update.
    if (status != 200) {
        qWarning().noquote() << "Update download answered with HTTP status" << status;
        fail(QString::fromLatin1(TextDownloadFailed));
        return;
    }
    // Fills the bar even when the total size was unknown and progress had stayed at 0.
    updateProgress(100);
    // The worker reads this field, so it has to be set before Start.
    mDownloadedFile = file;
    if (mDigest.isEmpty()) {
        // Never opened unverified; the feed check refuses such an update before it is offered.
        fail(QString::fromLatin1(TextNoDigest));
        return;
    }
    mThreadDigest->Start();
}

void TarveshUpdater::onDownloadError(URLConnection* connection, const NetworkException& error) {
    if (mCanceled || mEnded || connection != mSocketDownload)
        return;
    qWarning().noquote() << "Update download failed:" << error.Message();
    fail(QString::fromLatin1(TextDownloadFailed));
}

// If the file or the digest is missing, hashing is skipped but "complete" is still sent.
// mDigestComputed is then empty and the UI side treats it as a mismatch, so the dialog does not
// wait forever.
void TarveshUpdater::threadDigest_Run(TarveshUpdaterThread* thread) {
    // mDigest and mDownloadedFile do not change while the worker runs; mDigestComputed is read on
    // the UI thread only once "complete" has arrived.
    if (!mDigest.isEmpty() && !mDownloadedFile.isEmpty() && QFileInfo::exists(mDownloadedFile)) {
        const QString computed = TarveshUpdaterDigest::digestFile(
            mDownloadedFile,
            [thread](double percentage) {
                thread->AddUserInterfaceUpdate({{QStringLiteral("%"), percentage}});
            },
            [thread] { return thread->isInterruptionRequested(); });
        // An interrupted run leaves without storing a result or sending "complete", so a partial
        // hash cannot reach the comparison.
        if (thread->isInterruptionRequested())
            return;
        mDigestComputed = computed;
    }
    thread->AddUserInterfaceUpdate({{QStringLiteral("complete"), true}});
}

void TarveshUpdater::threadDigest_UserInterfaceUpdate(TarveshUpdaterThread*,
                                                      const QList<QVariantMap>& updates) {
    // Updates come in batches, in which several percentages may precede "complete". Handling stops
    // at "complete", because fail and launch both end the updater.
    for (const QVariantMap& update : updates) {
        if (mCanceled || mEnded)
            return;
        if (update.contains(QStringLiteral("%"))) {
            const double percentage = update.value(QStringLiteral("%")).toDouble();
            mLabelProgress->setText(
                TextDigestingFile().replace(QStringLiteral("%1"), percentText(percentage)));
            mProgress->setValue(int(percentage));
        } else if (update.contains(QStringLiteral("complete"))) {
            // The digests are hexadecimal text, so "9F0A" and "9f0a" count as equal. The test for
            // an empty result catches a file that was not hashed.
            if (mDigestComputed.isEmpty() || mDigest.compare(mDigestComputed, Qt::CaseInsensitive) != 0) {
                qWarning().noquote() << "Update digest mismatch: expected" << mDigest << "computed"
                                     << mDigestComputed;
                fail(TextDigestMismatch());
                return;
            }
            launch();
            return;
        }
    }
}

void TarveshUpdater::launch() {
    mLabelProgress->setText(TextLaunchingUpdate());
    TarveshUpdaterHandOver& handOver = TarveshUpdaterHandOver::Instance();
    if (!handOver.Launch(mDownloadPath)) {
        hide();
        // The message names the path, so the file is kept (finish(false)) and the user can open it
        // by hand.
        DialogService::Instance().MessageBox(QString::fromLatin1(TextLaunchFailed).arg(mDownloadPath));
        finish(false);
        return;
    }
    // Copied to a local first, because finish closes the window and so schedules this object's
    // deletion. Quit comes after finish, when the updater is no longer live and its worker has
    // stopped.
    const bool quit = mQuitOnComplete;
    finish(false);
    if (quit)
        handOver.Quit();
}

void TarveshUpdater::buttonCancel_Pressed() {
    if (mEnded)
        return;
    DialogService::Message question;
    question.Title = windowTitle();
    question.Text = QString::fromLatin1(CancelQuestion);
    // The answer is a position in this list: 0 is Yes, also the default button, and 1 is No, also
    // the answer for dismissing the question.
    question.Buttons = {TextYes(), TextNo()};
    question.DefaultButton = 0;
    question.CancelButton = 1;
    question.Kind = DialogService::Icon::Caution;
    // The dialog can be deleted while the question is open, so the members are read only after
    // this pointer has been tested.
    const QPointer<TarveshUpdater> self(this);
    const int answer = DialogService::Instance().ShowMessage(this, question);
    // The download may have ended the updater while the question was open.
    if (!self || mEnded || answer != 0)
        return;
    mCanceled = true;
    mButtonCancel->setEnabled(false);
    mButtonDownload->setEnabled(false);
    // Also correct before a download has started: mDownloadPath is then empty and there is no file
    // to remove.
    finish(true);
}

// Each tick starts from the current geometry of the controls instead of a stored animation
// position, so moving one of them elsewhere changes the next step.
void TarveshUpdater::onAnimation() {
    TarveshUpdaterPlacement::Frame now;
    now.ContentHeight = mContentHeight;
    now.PagesTop = mPages->y();
    now.PagesHeight = mPages->height();
    now.CancelLeft = mButtonCancel->x();
    const TarveshUpdaterPlacement::Frame next =
        TarveshUpdaterPlacement::AnimationStep(now, double(mTimerAnimation->interval()), mCanceled);
    // The last tick sets only the final height; the panel and the Cancel button stay where the
    // previous tick put them.
    if (next.Stop) {
        mTimerAnimation->stop();
        setContentHeight(next.ContentHeight);
        return;
    }
    // The height changes before centring, which uses the window's new size, and before the last
    // line, which reads the Cancel button's y after setContentHeight has shifted it.
    setContentHeight(next.ContentHeight);
    centerOnCurrentDisplay();
    setPagesGeometry(QRect(mPages->x(), next.PagesTop, mPages->width(), next.PagesHeight));
    mButtonCancel->move(next.CancelLeft, mButtonCancel->y());
}

// QDialog's own reject would hide the window while the transfer and worker went on. Clicking the
// button leads to the question in buttonCancel_Pressed; once Cancel is disabled or hidden, Escape
// does nothing.
void TarveshUpdater::reject() {
    if (mButtonCancel->isVisible() && mButtonCancel->isEnabled())
        mButtonCancel->click();
}

void TarveshUpdater::closeEvent(QCloseEvent* event) {
    if (!mEnded) {
        // Closed from outside (the window manager): the same as Cancel, which asks first.
        event->ignore();
        // The question opens from the event loop, after this close event has been handled. With
        // this as the context object, the call is dropped if the dialog is deleted first.
        QTimer::singleShot(0, this, &TarveshUpdater::buttonCancel_Pressed);
        return;
    }
    if (mTimerAnimation)
        mTimerAnimation->stop();
    // Not QDialog's, which would call reject() and so press Cancel.
    event->accept();
}
