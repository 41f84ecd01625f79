#pragma once

#include "controls/ColoredLabel.h"

// The visible caption of one default-view choice in the Settings window: 0 viewer, 1 editor,
// 2 side by side.
class defaultViewLabel : public ColoredLabel {
    Q_OBJECT

public:
    defaultViewLabel(int index, QWidget* parent = nullptr);
    ~defaultViewLabel() override;

    int Index() const { return mIndex; }

private:
    int mIndex;
};
