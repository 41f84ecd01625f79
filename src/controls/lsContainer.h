#pragma once

#include "platform/ControlHost.h"
#include "platform/Openable.h"

#include <QWidget>

// The base of the program's embeddable panels: the theme background, and the opening passed on.
class lsContainer : public QWidget, public Openable, public ControlHost {
    Q_OBJECT

public:
    explicit lsContainer(QWidget* parent = nullptr);
    ~lsContainer() override;

signals:
    // Once, when the container opens, after its background is set.
    void Opening();

protected:
    void openingPass() override;
    bool event(QEvent* event) override;
    // The container's own Opening; the default raises the signal.
    virtual void handleOpening();
};
