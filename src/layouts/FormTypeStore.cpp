#include "frmPencere.h"

namespace brelunda {

void frmPencere::Form_Activate() {}

void frmPencere::Combo2_Change() {}

void frmPencere::Combo2_Click() {}

void frmPencere::LoadFormType() {}

void frmPencere::Command1_Click() {}

void frmPencere::Command3_Click() {}

void frmPencere::Command5_Click() {}

} // namespace brelunda
