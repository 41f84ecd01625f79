#pragma once

#include "suite/colours/Color.h"

// The colours of the difference view on screen, one set for a light and one for a dark
// appearance. The accents and the connector are the same in both.
struct DiffPalette {
    Color Background;
    Color Gutter;    // also the loading panel
    Color Secondary; // line numbers, fold rows and triangles, loading text
    Color Border;    // separator, panel outline, progress track
    Color Selection;
    Color Progress;
    Color Text;
    Color FoldFill;
    Color AddedFill;
    Color AddedText;
    Color RemovedFill;
    Color RemovedText;
    Color ModifiedFill;
    Color ModifiedText;
    Color MovedFill;
    Color MovedText;
    Color AddedAccent;
    Color RemovedAccent;
    Color ModifiedAccent;
    Color MovedAccent;
    Color Connector;

    static const DiffPalette& Light();
    static const DiffPalette& Dark();
    // Dark when the system's text colour is bright (HSV value above 0.5), light otherwise; asked
    // afresh on every call, so a change of appearance shows at the next paint.
    static const DiffPalette& Current();
};
