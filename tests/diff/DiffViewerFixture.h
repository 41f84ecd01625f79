#pragma once

#include "EventWait.h"
#include "FakeAppearanceSupport.h"

#include "diff/DiffPainter.h"
#include "diff/DiffViewer.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <memory>

// A difference view on the offscreen screen, with an appearance the test sets (light unless the
// system text colour is made bright) and helpers to give it rows, press, drag, type and render.
class DiffViewerFixture : public FakeAppearanceTest {
protected:
    void TearDown() override {
        view.reset();
        FakeAppearanceTest::TearDown();
    }

    static DiffRangePtr Row(qint64 type, qint64 lineStart, qint64 destinationLineStart,
                            const QString& content) {
        auto row = std::make_shared<DiffRange>();
        row->Type = type;
        row->LineStart = lineStart;
        row->DestinationLineStart = destinationLineStart;
        row->Content = content;
        return row;
    }

    // A bright system text colour selects the dark palette.
    void SetDark(bool dark) { fake().SysColors[18] = dark ? FakeAppearance::WindowsColor(230, 230, 230) : 0; }

    // A shown view of the given size holding rows as its displayed list, painted once.
    DiffViewer& ShowRows(const DiffRangeList& rows, QSize size = QSize(600, 400)) {
        view = std::make_unique<DiffViewer>();
        view->diffs = rows;
        view->resize(size);
        view->show();
        Render();
        return *view;
    }

    // A shown view comparing two texts, once its result has arrived.
    DiffViewer& ShowTexts(const QString& base, const QString& compare, qint64 context = 1,
                          QSize size = QSize(600, 400)) {
        view = std::make_unique<DiffViewer>();
        view->resize(size);
        view->setChangeContextLines(context);
        view->setBaseText(base);
        view->setCompareText(compare);
        view->show();
        WaitForRows();
        return *view;
    }

    void WaitForRows() {
        EXPECT_TRUE(EventWait::Until([this] { return !view->IsComputing(); }, 60000));
        QCoreApplication::processEvents();
        Render();
    }

    QImage Render() {
        QImage image(view->size(), QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        view->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return image;
    }

    double LineHeight() const { return view->LineHeight(); }
    // The top of row i's band.
    double RowTop(qint64 i) const { return double(i) * LineHeight() - view->ScrollBarY()->value(); }
    QPointF RowPoint(qint64 i, double x = 300) const { return QPointF(x, RowTop(i) + LineHeight() / 2); }

    void Mouse(QEvent::Type type, QPointF p, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, p, view->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : button,
                          held, modifiers);
        QCoreApplication::sendEvent(view.get(), &event);
    }
    bool Press(QPointF p, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPoint global = view->mapToGlobal(p.toPoint());
        QMouseEvent event(QEvent::MouseButtonPress, p, global, Qt::LeftButton, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(view.get(), &event);
        return event.isAccepted();
    }
    void Click(QPointF p, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Press(p, modifiers);
        Mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, modifiers);
    }
    bool Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(view.get(), &event);
        return event.isAccepted();
    }
    bool Wheel(int angleX, int angleY) {
        const QPointF p(100, 100);
        QWheelEvent event(p, view->mapToGlobal(p), QPoint(), QPoint(angleX, angleY), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.get(), &event);
        return event.isAccepted();
    }

    // The gutter width for rows whose numbers stay below 10.
    static double SmallGutter() {
        QImage probe(1, 1, QImage::Format_ARGB32);
        const QFontMetricsF metrics(DiffPainter::Font(), &probe);
        return std::max(42.0, metrics.horizontalAdvance(QStringLiteral("9")) + 20) + 26;
    }

    std::unique_ptr<DiffViewer> view;
};
