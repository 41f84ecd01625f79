#include "windows/windowAbout.h"

#include "app/App.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

windowAbout::windowAbout() {
    setWindowTitle(QStringLiteral("About Quendrel"));
    auto* layout = new QVBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setPixmap(icon512().pixmap(128, 128));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    auto* version = new QLabel(QStringLiteral("Quendrel %1").arg(App::VersionText()), this);
    version->setAlignment(Qt::AlignCenter);
    layout->addWidget(version);
}

windowAbout* windowAbout::instance() {
    static QPointer<windowAbout> shared;
    if (!shared)
        shared = new windowAbout();
    return shared;
}

void windowAbout::Show() {
    show();
    raise();
    activateWindow();
}
