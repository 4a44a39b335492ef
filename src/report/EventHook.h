#pragma once

#include <QEvent>
#include <QObject>
#include <functional>
#include <initializer_list>
#include <vector>

namespace brelunda {

// Calls back when a widget the window does not own itself (the shell's form) receives one of the
// given events; the event then goes on as usual. Owned by the watched object.
class EventHook : public QObject {
public:
    EventHook(QObject* watched, std::initializer_list<QEvent::Type> types, std::function<void()> callback);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QEvent::Type> m_types;
    std::function<void()> m_callback;
};

} // namespace brelunda
