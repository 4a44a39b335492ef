#pragma once

#include "FormWidget.h"

#include <QPointer>
#include <QString>

namespace brelunda {

// The persistent object of one window kind. It holds the window's own variables (connections,
// recordsets, flags, remembered file), which survive closing; the widget tree is built from design
// values at every load and destroyed at every close. The window host drives the life cycle.
class WindowObject {
public:
    explicit WindowObject(QString name) : m_name(std::move(name)) {}
    virtual ~WindowObject() = default;
    WindowObject(const WindowObject&) = delete;
    WindowObject& operator=(const WindowObject&) = delete;

    const QString& name() const { return m_name; }
    bool isLoaded() const { return !m_form.isNull(); }
    FormWidget* form() const { return m_form.data(); }

    // Closes the window the way its "Çıkış" does: closing step, then the controls go.
    void unload();

protected:
    // Builds the widget tree from design values; `owner` is set for modal dialogs only.
    virtual FormWidget* createForm(QWidget* owner) = 0;
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_Unload() {}
    virtual bool opensMaximised() const { return false; }

private:
    friend class WindowHost;
    QString m_name;
    QPointer<FormWidget> m_form;
};

} // namespace brelunda
