/*
 * Runs a callback when a watched object receives a chosen event type, as a child filter that is
 * destroyed with that object.
 */
#include "EventHook.h"

#include "Handler.h"

#include <algorithm>

namespace brelunda {

EventHook::EventHook(QObject* watched, std::initializer_list<QEvent::Type> types,
                     std::function<void()> callback)
    : QObject(watched), m_types(types), m_callback(std::move(callback)) {
    watched->installEventFilter(this);
}

bool EventHook::eventFilter(QObject* watched, QEvent* event) {
    // The callback runs before the watched object handles the event.
    if (std::find(m_types.begin(), m_types.end(), event->type()) != m_types.end())
        runHandler(m_callback);
    return QObject::eventFilter(watched, event);
}

} // namespace brelunda
