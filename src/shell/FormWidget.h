#pragma once

#include <QWidget>
#include <functional>

class QPushButton;

namespace brelunda {

// The top-level widget of every window: fixed client size in twips, back colour, a default
// button pressed by Enter (a focused button is pressed instead) and a cancel button pressed by Esc.
// Reports activation, hiding by the program and closing to its window object through callbacks.
class FormWidget : public QWidget {
    Q_OBJECT
public:
    FormWidget(const QString& caption, int clientWidthTwips, int clientHeightTwips, const QColor& backColor,
               QWidget* owner = nullptr);

    void setDefaultButton(QPushButton* button) { m_default = button; }
    void setCancelButton(QPushButton* button) { m_cancel = button; }

    std::function<void()> onActivate;
    // The program hid the window (not the window system, as when it is minimised).
    std::function<void()> onHide;
    // Returns false to refuse the close.
    std::function<bool()> onClose;

signals:
    void hidden();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPushButton* m_default = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace brelunda
