#pragma once

#include "ControlSpec.h"

#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace brelunda {

// Turns a window's design table into widgets under `window` (geometry in twips, 15 per pixel),
// sets tab order, and returns them by name. Controls keep their names as objectName.
class ControlBuilder {
public:
    // `custom` makes the widget for a named control instead of the kind's default (the Step 1
    // grid preview, for instance); it receives the container as parent.
    using Factory = std::function<QWidget*(QWidget* parent)>;
    static QHash<QString, QWidget*> build(QWidget* window, const DesignTable& table,
                                          const QHash<QString, Factory>& custom = {});

    // Collects the members of a control array as a vector indexed as the design numbers them
    // ("Text1(44)" lands at index 44); missing indexes hold nullptr.
    template <typename T>
    static std::vector<T*> array(const QHash<QString, QWidget*>& controls, const QString& name, int size) {
        std::vector<T*> out(size, nullptr);
        for (int i = 0; i < size; ++i)
            out[i] = qobject_cast<T*>(controls.value(arrayName(name, i)));
        return out;
    }
};

} // namespace brelunda
