/*
 * Overwrites the User-Agent header of each request it intercepts, unless the stored value is
 * empty.
 */
#include "suite/updater/TarveshUpdaterUserAgent.h"

TarveshUpdaterUserAgent::TarveshUpdaterUserAgent(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}

void TarveshUpdaterUserAgent::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (!mUserAgent.isEmpty())
        info.setHttpHeader("User-Agent", mUserAgent);
}
