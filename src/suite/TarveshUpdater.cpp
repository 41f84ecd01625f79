/*
 * Check has an empty body, so calling it has no effect.
 */
#include "suite/TarveshUpdater.h"

void TarveshUpdater::Check(const QString&, const QString&, bool, const QIcon&) {}
