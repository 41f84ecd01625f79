#pragma once

#include "EventWait.h"
#include "suite/web/WebPageHost.h"

#include <QPoint>
#include <QString>
#include <QTest>
#include <QWebEngineView>
#include <optional>

// The mouse on a page's element, as the user uses it.
namespace PageMouse {

// Where the element that the script expression finds stands in the view, brought into sight;
// nothing when the page does not have it.
inline std::optional<QPoint> CentreOf(QWebEngineView* view, const QString& element, int timeoutMs) {
    auto* page = qobject_cast<WebPageHost*>(view->page());
    const std::optional<QString> at = page->EvaluateText(
        QStringLiteral("(function() { const e = %1; if (!e) return 'missing';"
                       " e.scrollIntoView({block: 'center'}); const r = e.getBoundingClientRect();"
                       " return Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + r.height / 2); })()")
            .arg(element),
        timeoutMs);
    const QStringList parts = at.value_or(QString()).split(u',');
    if (parts.size() != 2)
        return std::nullopt;
    return QPoint(parts[0].toInt(), parts[1].toInt());
}

// Presses and lets go of a mouse button over the element, then waits until the page has had the
// click (a click or an "auxclick" event): the engine hands input to the page on a way of its own,
// which a script sent after it may overtake. False when the element is not there or the page had
// no click.
inline bool Click(QWebEngineView* view, const QString& element, Qt::MouseButton button, int timeoutMs) {
    auto* page = qobject_cast<WebPageHost*>(view->page());
    const QString counted = QStringLiteral(
        "(function() { if (!('testClicks' in window)) { window.testClicks = 0;"
        " for (const kind of ['click', 'auxclick'])"
        "   document.addEventListener(kind, function() { ++window.testClicks; }, true); }"
        " return String(window.testClicks); })()");
    const std::optional<QString> before = page->EvaluateText(counted, timeoutMs);
    const std::optional<QPoint> at = CentreOf(view, element, timeoutMs);
    if (!before || !at)
        return false;
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    QTest::mousePress(target, button, {}, *at);
    QTest::mouseRelease(target, button, {}, *at);
    return EventWait::Until(
        [&] { return page->EvaluateText(counted).value_or(QString()).toInt() > before->toInt(); }, timeoutMs);
}

} // namespace PageMouse
