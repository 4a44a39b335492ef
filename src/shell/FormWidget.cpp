/*
 * Turns the keys, activation, hiding and closing of a top-level window into button clicks and
 * callback calls. Callbacks run through runHandler, so an exception thrown in one ends there and
 * stays out of Qt's event loop. Activation and closing call back before the base class handles the
 * event, hiding afterwards.
 */
#include "FormWidget.h"

#include "Handler.h"
#include "Twips.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace brelunda {

FormWidget::FormWidget(const QString& caption, int clientWidthTwips, int clientHeightTwips,
                       const QColor& backColor, QWidget* owner)
    : QWidget(owner, owner ? Qt::Dialog : Qt::Window) {
    setWindowTitle(caption);
    resize(Twips::toPixels(clientWidthTwips), Twips::toPixels(clientHeightTwips));
    if (backColor.isValid()) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, backColor);
        setPalette(pal);
        setAutoFillBackground(true);
    }
}

void FormWidget::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // A focused button takes Enter itself; elsewhere Enter presses the default button.
            auto* focused = qobject_cast<QPushButton*>(focusWidget());
            QPushButton* target = focused ? focused : m_default;
            // With no usable button the key goes on to QWidget, which leaves it to the parent.
            if (target && target->isEnabled()) {
                target->click();
                return;
            }
        } else if (event->key() == Qt::Key_Escape && m_cancel && m_cancel->isEnabled()) {
            m_cancel->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

bool FormWidget::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && onActivate)
        runHandler(onActivate);
    return QWidget::event(event);
}

void FormWidget::closeEvent(QCloseEvent* event) {
    // Stays true when onClose throws, so a failing closing step cannot keep the window open.
    bool close = true;
    if (onClose)
        runHandler([&] { close = onClose(); });
    if (!close) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace brelunda

namespace brelunda {

void FormWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous() && onHide)
        runHandler(onHide);
    // WindowHost::showModal leaves its nested event loop on this signal, so onHide has run before
    // the modal call returns.
    emit hidden();
}

} // namespace brelunda
