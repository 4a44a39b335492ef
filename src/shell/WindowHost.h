#pragma once

#include "WindowObject.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <memory>

namespace brelunda {

// Owns one persistent object per window kind and runs their life cycle: showing a window that is
// not open loads it (controls from design values, load step, show, activation step); showing an
// open one brings it to the front. A window's activation step runs every time it becomes the
// active window after another window of the program was: the operator's click, the host's show or
// a return from a modal window. Message boxes and file dialogs are no windows of the program, so
// coming back from one is no new activation; the host's own call after a show and the platform's
// event for it are one activation. The program ends when the last visible window closes (Qt's
// quit-on-last-window-closed), or at once through endProgram(), which runs no closing step.
class WindowHost {
public:
    static WindowHost& instance();

    using Factory = std::function<std::unique_ptr<WindowObject>()>;
    void registerWindow(const QString& name, Factory factory);
    bool isRegistered(const QString& name) const { return m_factories.contains(name); }

    // The persistent object of a window kind, created on first use; nullptr for an unknown name.
    WindowObject* object(const QString& name);
    template <typename T> T* objectAs(const QString& name) { return dynamic_cast<T*>(object(name)); }

    void show(const QString& name);
    // Shows a window modally over `owner` and returns when it is hidden or closed.
    void showModal(const QString& name, QWidget* owner);
    // Drops the persistent object, so the next showing starts with fresh variables.
    void discard(const QString& name);

    void endProgram();
    bool programEnded() const { return m_ended; }

    // Tests: closes every window without closing steps and forgets every object.
    void reset();

private:
    friend class WindowObject;
    WindowObject* loaded(const QString& name, QWidget* owner);
    void load(WindowObject* window, QWidget* owner);
    void bringToFront(WindowObject* window);
    void platformActivated(WindowObject* window);
    void activate(WindowObject* window);
    void leaving(WindowObject* window);
    void closing(WindowObject* window);

    QHash<QString, Factory> m_factories;
    QHash<QString, std::shared_ptr<WindowObject>> m_objects;
    // The window whose activation step ran last, while it is shown; nullptr once it is hidden or
    // closed, so that whichever window becomes active next runs its step.
    WindowObject* m_activeWindow = nullptr;
    // Windows the host asked the platform to activate and whose activation event has not come
    // yet: that event is the same activation, already run.
    QSet<WindowObject*> m_echoes;
    bool m_ended = false;
};

} // namespace brelunda
