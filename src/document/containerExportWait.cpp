#include "document/containerExportWait.h"

#include "document/containerSaveWait.h"

#include <QHBoxLayout>
#include <QLabel>

containerExportWait::containerExportWait(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("containerExportWait"));
    // The same strip as a save's wait at closing.
    containerSaveWait::PaintAsStrip(this);
    labelExportWait = new QLabel(this);
    labelExportWait->setObjectName(QStringLiteral("labelExportWait"));
    // A file's name is shown as it is, never read as markup.
    labelExportWait->setTextFormat(Qt::PlainText);
    labelExportWait->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->addWidget(labelExportWait, 1);
    resize(534, 44);
}

containerExportWait::~containerExportWait() = default;

void containerExportWait::setWork(const QString& work) {
    labelExportWait->setText(work + QStringLiteral("\u2026"));
}

QString containerExportWait::Text() const {
    return labelExportWait->text();
}
