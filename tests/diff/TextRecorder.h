/*
 * Test double for Qt painting: a QPainter opened on it reaches the nested engine, which drops
 * shapes and images and stores text items. The painter reports state changes through updateState
 * before the drawing that depends on them, so the engine remembers the latest pen colour and
 * stamps it on each text. Texts add up over successive paints, because beginning a paint clears
 * nothing.
 */
#pragma once

#include <QColor>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QString>

// A paint device that keeps the texts drawn on it with their baseline points and pen colours, so
// a test can read what a paint wrote where.
class TextRecorder : public QPaintDevice {
public:
    struct Text {
        QPointF Point;
        QString String;
        QColor Pen;
    };

    TextRecorder(int width, int height) : mWidth(width), mHeight(height) {}
    ~TextRecorder() override = default;

    QPaintEngine* paintEngine() const override { return &mEngine; }
    const QList<Text>& Texts() const { return mEngine.texts; }
    // The first text equal to s, or none.
    const Text* Find(const QString& s) const {
        // The pointer leads into the engine's list, so painting more text on the device can
        // invalidate it. With duplicates, the earliest one drawn wins.
        for (const Text& t : mEngine.texts)
            if (t.String == s)
                return &t;
        return nullptr;
    }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return mWidth;
        case PdmHeight:
            return mHeight;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmWidthMM:
            // At 96 dots per inch a pixel is 25.4/96 mm, written in whole numbers as 254/960: a
            // width of 800 gives 211, rounded down.
            return mWidth * 254 / 960;
        case PdmHeightMM:
            return mHeight * 254 / 960;
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override {
            // Other changes, such as the transform, are ignored, so Point stays as the painter
            // passed it.
            if (state.state() & DirtyPen)
                pen = state.pen().color();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override {
            texts.append({p, item.text(), pen});
        }
        void drawRects(const QRectF*, int) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        Type type() const override { return QPaintEngine::User; }

        QColor pen;
        QList<Text> texts;
    };

    int mWidth;
    int mHeight;
    // Mutable because paintEngine() is const but has to hand out a pointer through which painting
    // changes the engine.
    mutable Engine mEngine;
};
