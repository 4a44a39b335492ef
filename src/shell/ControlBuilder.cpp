/*
 * Turns design rows into placed, named widgets in one pass over the table, then links the tab
 * order in a second step. Each row's widget comes from the caller's factory if its name has one,
 * otherwise from makeWidget; the shared settings are then applied to either kind. Finished
 * controls go into the hash, which also serves to find containers for later rows.
 */
#include "ControlBuilder.h"

#include "Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>

namespace brelunda {
namespace {

QWidget* makeWidget(const ControlSpec& spec, QWidget* parent) {
    switch (spec.kind) {
    case ControlKind::Label:
        return new QLabel(spec.caption, parent);
    case ControlKind::Button: {
        auto* b = new QPushButton(spec.caption, parent);
        // In a dialog, Qt would otherwise let Enter press an auto-default button.
        b->setAutoDefault(false);
        return b;
    }
    case ControlKind::TextBox: {
        auto* e = new QLineEdit(parent);
        e->setText(spec.caption);
        return e;
    }
    case ControlKind::DropDownList:
    case ControlKind::DropDownEdit: {
        auto* c = new QComboBox(parent);
        c->setEditable(spec.kind == ControlKind::DropDownEdit);
        if (c->isEditable()) {
            // Typed text stays as typed: no entry completes it and Enter does not add it to the list.
            c->setCompleter(nullptr);
            c->setInsertPolicy(QComboBox::NoInsert);
        }
        return c;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(spec.caption, parent);
    case ControlKind::OptionButton:
        return new QRadioButton(spec.caption, parent);
    case ControlKind::Frame:
        return new QGroupBox(spec.caption, parent);
    case ControlKind::PictureBox: {
        auto* l = new QLabel(parent);
        l->setAutoFillBackground(true);
        return l;
    }
    case ControlKind::VScrollBar:
        return new QScrollBar(Qt::Vertical, parent);
    }
    // Every kind returns above; a new one needs its own case, because build uses the result at
    // once.
    return nullptr;
}

} // namespace

QHash<QString, QWidget*> ControlBuilder::build(QWidget* window, const DesignTable& table,
                                               const QHash<QString, Factory>& custom) {
    QHash<QString, QWidget*> controls;
    std::vector<std::pair<int, QWidget*>> tabbed;
    for (const ControlSpec& spec : table) {
        // A container has to precede its contents in the table; a name not yet built falls back to
        // the window.
        QWidget* parent = spec.container.isEmpty() ? window : controls.value(spec.container, window);
        QWidget* w = custom.contains(spec.name) ? custom.value(spec.name)(parent) : makeWidget(spec, parent);
        w->setObjectName(spec.name);
        w->setGeometry(Twips::toPixels(spec.left, spec.top, spec.width, spec.height));
        if (spec.backColor.isValid()) {
            QPalette pal = w->palette();
            // Both roles are set because widgets differ in which one they paint their background
            // from.
            pal.setColor(QPalette::Window, spec.backColor);
            pal.setColor(QPalette::Button, spec.backColor);
            w->setPalette(pal);
            w->setAutoFillBackground(true);
        }
        w->setEnabled(spec.enabled);
        w->setVisible(spec.visible);
        if (spec.tabIndex >= 0)
            tabbed.emplace_back(spec.tabIndex, w);
        controls.insert(spec.name, w);
    }
    // Rows sharing a tab index keep their table order; rows with a negative index never enter this
    // list.
    std::stable_sort(tabbed.begin(), tabbed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Links neighbours pairwise, so gaps do no harm: indexes 0, 1 and 4 give the links 0 to 1 and
    // 1 to 4.
    for (size_t i = 1; i < tabbed.size(); ++i)
        QWidget::setTabOrder(tabbed[i - 1].second, tabbed[i].second);
    return controls;
}

} // namespace brelunda
