#pragma once

#include "suite/base/BaseObject.h"

#include <QImage>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QPainter;

// The one entry through which the program turns SVG text into pictures. Used through its static
// members; it makes its one instance itself. Parsing and drawing are the SVG module's
// (TarveshSVGPelmore); the front end scales what the module draws.
class TarveshSVG : public TarveshSuite::BaseObject {
public:
    using InitializedCallback = std::function<void()>;

    // Makes sure the front end exists and runs the callback (if any) once it is initialised: at
    // once when it already is, else when it becomes so. Each callback runs exactly once.
    static void Initialize(const InitializedCallback& callback = {});
    // A new width by height picture with the SVG stretched over the whole of it (proportions not
    // kept), or a null image: when not initialised, for the empty text, a size not above 0, or
    // SVG text the module makes no picture of.
    static QImage Render(const QString& svg, qint64 width, qint64 height);
    // The SVG at its own view-box size when width and height are both below 0, else stretched to
    // width by height; a null image when the module makes no picture or a size is not positive.
    static QImage ToPicture(const QString& svg, qint64 width, qint64 height);
    // Draws the SVG (at its own size) onto g: the source rectangle onto the destination
    // rectangle. A size below 0 stands for the picture's own; nothing is drawn when the
    // destination starts beyond g or the source beyond the picture.
    static void DrawSVG(QPainter& g, const QString& svg, double x, double y, double destWidth,
                        double destHeight, double sourceX, double sourceY, double sourceWidth,
                        double sourceHeight);

    static bool IsInitialized();
    // Setting it to true runs the callbacks that wait for initialisation.
    static void setIsInitialized(bool value);

private:
    TarveshSVG();
    void Constructor() override;
    QImage renderSVG(const QString& svg, qint64 width, qint64 height) const;
    static void makeInstance();
    static void invokeDelegates();

    static std::unique_ptr<TarveshSVG> instance;
    static bool mIsInitialized;
    static double initTime;
    static QList<InitializedCallback> onInitialized;
};
