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
    window->m_active = false;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->onClose = [this, window] {
        closing(window);
        return true;
    };
    form->onActivate = [this, window] { activate(window); };
    QObject::connect(form, &QWidget::destroyed, [window] { window->m_active = false; });
    window->Form_Load();
}

void WindowHost::activate(WindowObject* window) {
    // A window reports activation once per time it becomes active; the host's own call right after
    // showing and the platform's activation event are the same activation.
    if (window->m_active || !window->isLoaded() || m_ended)
        return;
    window->m_active = true;
    window->Form_Activate();
}

void WindowHost::closing(WindowObject* window) {
    window->m_active = false;
    if (!m_ended)
        window->Form_Unload();
    // The widget tree goes with the deferred delete; the window counts as closed from now on, so a
    // showing right after the close loads it afresh.
    window->m_form = nullptr;
}

void WindowHost::show(const QString& name) {
    WindowObject* window = object(name);
    if (!window || m_ended)
        return;
    if (!window->isLoaded())
        load(window, nullptr);
    FormWidget* form = window->form();
    if (!form)
        return;
    if (window->opensMaximised())
        form->showMaximized();
    else
        form->show();
    form->raise();
    form->activateWindow();
    // Activations of other windows clear theirs: only one window is active at a time.
    for (const auto& other : std::as_const(m_objects))
        if (other.get() != window)
            other->m_active = false;
    activate(window);
}

void WindowHost::showModal(const QString& name, QWidget* owner) {
    WindowObject* window = object(name);
    if (!window || m_ended)
        return;
    if (!window->isLoaded())
        load(window, owner);
    FormWidget* form = window->form();
    if (!form)
        return;
    form->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(form, &FormWidget::hidden, &loop, &QEventLoop::quit);
    QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
    form->show();
    form->raise();
    form->activateWindow();
    activate(window);
    if (form->isVisible())
        loop.exec();
    if (window->isLoaded())
        window->m_active = false;
}

void WindowHost::discard(const QString& name) {
    auto it = m_objects.find(name);
    if (it == m_objects.end())
        return;
    std::shared_ptr<WindowObject> keep = *it;
    m_objects.erase(it);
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
    m_ended = false;
}

} // namespace brelunda
