#pragma once

#include "suite/updater/TarveshUpdaterFeed.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QVector>

class NetworkException;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QWebEngineView;
class TarveshUpdaterThread;
class TarveshUpdaterUserAgent;
class URLConnection;

namespace TarveshSuite {
class BaseCanvas;
}

// The updater: finds a newer build on the update feed, offers it in this window, downloads it,
// verifies its MD5 digest and opens it.
//
// Check probes the feed address (HEAD, 1 second) and, when the server answers 200, makes the one
// live updater, which fetches the feed and shows itself (modal to the application, without
// blocking its caller) only when the feed offers a newer build that can be verified. Download
// shrinks the window into its progress page, saves the build as a new file in the user's
// Downloads folder, computes its digest on a worker thread and, only when it matches the feed's,
// hands the file to TarveshUpdaterHandOver to be opened and the program to be quit.
//
// Nothing unverified is ever opened: an address that is not https (http only to the loopback
// address), a feed without a valid digest, a download answered with another status than 200, a
// failed download or a digest mismatch ends the update with a message, and the downloaded file is
// deleted. Cancel stops the download and the digest and deletes the file. Failures of the check
// itself are shown only when the check is not silent.
//
// The running version is the application's version text (QCoreApplication::applicationVersion,
// "major.minor.bug.nonRelease").
class TarveshUpdater : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* UserAgent = "TarveshUpdater 64";
    static constexpr const char* CancelQuestion = "Are you sure you wish to cancel the update process?";
    // Messages of this system's own safety checks.
    static constexpr const char* TextNoDigest =
        "The update cannot be verified because the update server gives no file digest for it. "
        "It was not downloaded.";
    static constexpr const char* TextInsecureAddress =
        "The update cannot be downloaded safely because its address does not use https. It was not "
        "downloaded.";
    static constexpr const char* TextDownloadFailed =
        "The update could not be downloaded. Please try again later.";
    static constexpr const char* TextLaunchFailed =
        "The update was downloaded to \"%1\" but could not be opened.";

    // Starts a check unless an updater is live. True when the update server answered the probe
    // with an HTTP status (the check reached it), false when an updater was already live or the
    // server could not be reached. Errors other than network failures pass on.
    static bool Check(const QString& bundleId, const QString& url, bool silent, const QIcon& logo);
    // How long the probe in Check waits for the server, 1 second unless replaced (tests, whose
    // local server on a busy machine may take longer to answer).
    static int ProbeTimeoutSeconds();
    static void setProbeTimeoutSeconds(int seconds);

    // Stores the arguments, starts the feed request and builds the window hidden.
    TarveshUpdater(const QString& bundleId, const QString& url, bool quitOnComplete, bool silent,
                   const QIcon& logo);
    ~TarveshUpdater() override;

    // The live updater, if any.
    static TarveshUpdater* instance();
    static void setInstance(TarveshUpdater* updater);

    // The user texts; "%1" stands for the value each one shows.
    static QString TextCancel();
    static void setTextCancel(const QString& value);
    static QString TextComparingDigests();
    static void setTextComparingDigests(const QString& value);
    static QString TextCurrentVersion();
    static void setTextCurrentVersion(const QString& value);
    static QString TextDigestingFile();
    static void setTextDigestingFile(const QString& value);
    static QString TextDigestMismatch();
    static void setTextDigestMismatch(const QString& value);
    static QString TextDownload();
    static void setTextDownload(const QString& value);
    static QString TextDownloading();
    static void setTextDownloading(const QString& value);
    static QString TextDownloadingTitle();
    static void setTextDownloadingTitle(const QString& value);
    static QString TextLaunchingUpdate();
    static void setTextLaunchingUpdate(const QString& value);
    static QString TextNewVersion();
    static void setTextNewVersion(const QString& value);
    static QString TextNo();
    static void setTextNo(const QString& value);
    static QString TextServerUnavailable();
    static void setTextServerUnavailable(const QString& value);
    static QString TextUpdateAvailable();
    static void setTextUpdateAvailable(const QString& value);
    static QString TextUpdateUnavailable();
    static void setTextUpdateUnavailable(const QString& value);
    static QString TextYes();
    static void setTextYes(const QString& value);

    // The controls.
    QStackedWidget* pages() const { return mPages; }
    QLabel* labelProgress() const { return mLabelProgress; }
    QProgressBar* progress() const { return mProgress; }
    QWebEngineView* viewerChanges() const { return mViewerChanges; }
    QPushButton* buttonDownload() const { return mButtonDownload; }
    QPushButton* buttonCancel() const { return mButtonCancel; }
    QLabel* labelUpdate() const { return mLabelUpdate; }
    QLabel* labelCurrentVersion() const { return mLabelCurrentVersion; }
    QLabel* labelNewVersion() const { return mLabelNewVersion; }
    TarveshSuite::BaseCanvas* canvasLogo() const { return mCanvasLogo; }
    TarveshUpdaterThread* threadDigest() const { return mThreadDigest; }
    QTimer* timerAnimation() const { return mTimerAnimation; }

    // The release-notes address; a non-empty http or https address is loaded into viewerChanges.
    QString description() const { return mdescription; }
    void setDescription(const QString& value);

    bool canceled() const { return mCanceled; }
    QString digest() const { return mDigest; }
    QString digestComputed() const { return mDigestComputed; }
    QString downloadUrl() const { return mDownloadUrl; }
    QString downloadPath() const { return mDownloadPath; }

    // Ends the updater without a message.
    void destroy();

public slots:
    void buttonDownload_Pressed();
    void buttonCancel_Pressed();
    void labelUpdate_Opening();
    void canvasLogo_Paint(QPainter* g, const QVector<QRect>& areas);
    // The digest worker's body; runs on the worker thread.
    void threadDigest_Run(TarveshUpdaterThread* thread);
    void threadDigest_UserInterfaceUpdate(TarveshUpdaterThread* thread, const QList<QVariantMap>& updates);
    void Event_Opening();
    void onContentReceived(URLConnection* connection, const QString& url, int status,
                           const QByteArray& content);
    void onFeedError(URLConnection* connection, const NetworkException& error);
    void onDownloadProgress(URLConnection* connection, qint64 bytesReceived, qint64 totalBytes);
    void onDownloadComplete(URLConnection* connection, const QString& url, int status, const QString& file);
    void onDownloadError(URLConnection* connection, const NetworkException& error);
    void updateProgress(double percentage);
    // One tick of the shrinking animation.
    void onAnimation();

public:
    // Escape presses Cancel.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void moveToNearestDisplay();
    void centerOnCurrentDisplay();
    // Sets the content height; controls anchored to the bottom follow it.
    void setContentHeight(int height);
    // Places the page panel and the controls of both pages inside it.
    void setPagesGeometry(const QRect& frame);
    // Shows text unless the check is silent.
    void tell(const QString& text);
    // Ends the updater: no longer live, worker and download stopped, the window closed. With
    // removeDownload the downloaded (or partial) file is deleted.
    void finish(bool removeDownload);
    // Ends the update after a failure of the download or its verification, with a message.
    void fail(const QString& message);
    void launch();
    static QString percentText(double percentage);

    // Fields.
    QString mBundleId;
    bool mCanceled = false;
    QString mdescription;
    QString mDigest;
    QString mDigestComputed;
    QString mDownloadedFile;
    QString mDownloadPath;
    QString mDownloadUrl;
    QIcon mLogo;
    bool mQuitOnComplete = true;
    bool mSilent = false;
    URLConnection* mSocket = nullptr;
    URLConnection* mSocketDownload = nullptr;
    QTimer* mTimerAnimation = nullptr;
    QString mUrl;
    TarveshUpdaterFeed::RunningVersion mRunning;
    int mContentHeight = 482;
    // The updater has ended (no longer live); its window closes for good.
    bool mEnded = false;

    // Controls.
    QStackedWidget* mPages = nullptr;
    QLabel* mLabelProgress = nullptr;
    QProgressBar* mProgress = nullptr;
    QWebEngineView* mViewerChanges = nullptr;
    TarveshUpdaterUserAgent* mUserAgent = nullptr;
    QPushButton* mButtonDownload = nullptr;
    QPushButton* mButtonCancel = nullptr;
    QLabel* mLabelUpdate = nullptr;
    QLabel* mLabelCurrentVersion = nullptr;
    QLabel* mLabelNewVersion = nullptr;
    TarveshSuite::BaseCanvas* mCanvasLogo = nullptr;
    TarveshUpdaterThread* mThreadDigest = nullptr;
};
