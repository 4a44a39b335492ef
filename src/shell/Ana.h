#pragma once

#include "WindowObject.h"

class QPushButton;

namespace brelunda {

// The start window: "Bilgi" opens Step 1, "Çıkış" ends the program at once.
class Ana : public WindowObject {
public:
    Ana();

    void Command1_Click();
    void Command3_Click();

protected:
    FormWidget* createForm(QWidget* owner) override;
    void Form_Load() override;
};

} // namespace brelunda
