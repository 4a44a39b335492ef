/*
 * Puts up the start window and routes its two buttons. createForm has ControlBuilder turn the
 * design table into widgets, then connects the button clicks, wrapped by handler, to this object's
 * methods. From there control passes to WindowHost, which shows Step 1 or ends the program.
 */
#include "Ana.h"

#include "ControlBuilder.h"
#include "Handler.h"
#include "ProgramFolder.h"
#include "WindowHost.h"
#include "WindowNames.h"

#include <QPushButton>

namespace brelunda {
namespace {

const DesignTable& design() {
    // Picture1 must come before Label33: the builder looks up a container among the controls
    // already made, and otherwise puts the label straight on the window.
    static const DesignTable table{
        {QStringLiteral("Command1"), ControlKind::Button, QStringLiteral("Bilgi"), 1680, 600, 2535, 495, 0},
        {QStringLiteral("Command3"), ControlKind::Button, QStringLiteral("Çıkış"), 1680, 2520, 2535, 495, 1},
        {QStringLiteral("Picture1"), ControlKind::PictureBox, QString(), 0, 4905, 5685, 375},
        {QStringLiteral("Label33"), ControlKind::Label, QStringLiteral("Sürüm 2.50"), 11400, 0, 1215, 255, -1,
         QStringLiteral("Picture1")},
    };
    return table;
}

} // namespace

Ana::Ana() : WindowObject(WindowNames::Start) {}

FormWidget* Ana::createForm(QWidget* owner) {
    auto* form = new FormWidget(QStringLiteral("Brelunda 2.05"), 5685, 5280, QColor(0, 128, 128), owner);
    const auto controls = ControlBuilder::build(form, design());
    // The lookup name must match the table row; a missing name yields null and the click stays
    // unconnected.
    QObject::connect(qobject_cast<QPushButton*>(controls.value(QStringLiteral("Command1"))),
                     &QPushButton::clicked, handler([this] { Command1_Click(); }));
    QObject::connect(qobject_cast<QPushButton*>(controls.value(QStringLiteral("Command3"))),
                     &QPushButton::clicked, handler([this] { Command3_Click(); }));
    return form;
}

void Ana::Form_Load() {
    EnterProgramFolder();
}

void Ana::Command1_Click() {
    EnterProgramFolder();
    WindowHost::instance().show(WindowNames::Step1);
}

void Ana::Command3_Click() {
    WindowHost::instance().endProgram();
}

} // namespace brelunda
