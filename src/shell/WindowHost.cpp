#include "WindowHost.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace brelunda {

void WindowObject::unload() {
    if (m_form)
        m_form->close();
}

WindowHost& WindowHost::instance() {
    static WindowHost host;
    return host;
}

void WindowHost::registerWindow(const QString& name, Factory factory) {
    m_factories.insert(name, std::move(factory));
}

WindowObject* WindowHost::object(const QString& name) {
    auto it = m_objects.find(name);
    if (it != m_objects.end())
        return it->get();
    if (!m_factories.contains(name))
        return nullptr;
    std::shared_ptr<WindowObject> created = m_factories.value(name)();
    m_objects.insert(name, created);
    return created.get();
}

void WindowHost::load(WindowObject* window, QWidget* owner) {
    FormWidget* form = window->createForm(owner);
    window->m_form = form;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->onClose = [this, window] {
        closing(window);
        return true;
    };
    form->onActivate = [this, window] { platformActivated(window); };
    form->onHide = [this, window] { leaving(window); };
    window->Form_Load();
}

// Raises the window, asks the platform to make it active and runs its activation step now.
void WindowHost::bringToFront(WindowObject* window) {
    FormWidget* form = window->form();
    form->raise();
    form->activateWindow();
    m_echoes.insert(window);
    activate(window);
}

// An activation the host did not ask for is the operator's (or the platform's own): echoes of
// earlier requests that have not come by then will not come.
void WindowHost::platformActivated(WindowObject* window) {
    // A closed or hidden window may still hear of an activation the platform queued before.
    if (!window->isLoaded() || !window->form()->isVisible() || m_echoes.remove(window))
        return;
    m_echoes.clear();
    activate(window);
}

void WindowHost::activate(WindowObject* window) {
    if (window == m_activeWindow || !window->isLoaded() || m_ended)
        return;
    m_activeWindow = window;
    window->Form_Activate();
}

void WindowHost::leaving(WindowObject* window) {
    if (window == m_activeWindow)
        m_activeWindow = nullptr;
}

void WindowHost::closing(WindowObject* window) {
    leaving(window);
    m_echoes.remove(window);
    if (!m_ended)
        window->Form_Unload();
    // The widget tree goes with the deferred delete; the window counts as closed from now on, so a
    // showing right after the close loads it afresh.
    window->m_form = nullptr;
}

// The window of that name, loaded when it is not open (over `owner` for a modal one); null for an
// unknown name, after the program ended, or when the load step closed it again.
WindowObject* WindowHost::loaded(const QString& name, QWidget* owner) {
    WindowObject* window = object(name);
    if (!window || m_ended)
        return nullptr;
    if (!window->isLoaded())
        load(window, owner);
    return window->form() ? window : nullptr;
}

void WindowHost::show(const QString& name) {
    WindowObject* window = loaded(name, nullptr);
    if (!window)
        return;
    FormWidget* form = window->form();
    if (window->opensMaximised())
        form->showMaximized();
    else
        form->show();
    bringToFront(window);
}

void WindowHost::showModal(const QString& name, QWidget* owner) {
    WindowObject* window = loaded(name, owner);
    if (!window)
        return;
    FormWidget* form = window->form();
    form->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(form, &FormWidget::hidden, &loop, &QEventLoop::quit);
    QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
    form->show();
    bringToFront(window);
    if (form->isVisible())
        loop.exec();
}

void WindowHost::discard(const QString& name) {
    auto it = m_objects.find(name);
    if (it == m_objects.end())
        return;
    std::shared_ptr<WindowObject> keep = *it;
    m_objects.erase(it);
    leaving(keep.get());
    m_echoes.remove(keep.get());
    QPointer<FormWidget> form = keep->m_form;
    if (form)
        form->hide();
    // The object may be the one whose closing step asked for this, with its form's callbacks still
    // running: the form and the object go once that is over.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [keep, form] {
            if (form) {
                form->onClose = nullptr;
                form->onActivate = nullptr;
                form->onHide = nullptr;
                delete form.data();
            }
        },
        Qt::QueuedConnection);
}

void WindowHost::endProgram() {
    m_ended = true;
    QCoreApplication::exit(0);
}

void WindowHost::reset() {
    const QStringList names = m_objects.keys();
    for (const QString& n : names)
        discard(n);
    m_activeWindow = nullptr;
    m_echoes.clear();
    m_ended = false;
}

} // namespace brelunda
