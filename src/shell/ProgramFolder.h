#pragma once

namespace brelunda {

// Makes the executable's folder the current folder, so files opened by bare name ("brelunda.mdb",
// "bualani.bmp") are found there whatever folder the program was started from. The drive step of
// the old platform has nothing to do here and counts as a skipped failure. Never fails.
void EnterProgramFolder(bool alsoDrive = true);

} // namespace brelunda
