// The dialog templates built into the program, for hosts without the Windows
// resource compiler; windows_resources.rc holds the same dialogs for Windows.
#include "data/dialog_ids.h"
#include "platform/api/resources.h"
#include "platform/api/win32_api.h"

namespace {

// The display failure message: its text (up to a few hundred characters)
// above an OK button.
const BuiltInDialogItem MessageBoxItems[] = {
    {IDC_MESSAGE_TEXT, false, ""},
    {IDOK, true, "OK"},
};

// No sound device: the message, the offer, OK (the default: the program
// ends) and the way to watch without sound.
const BuiltInDialogItem NoSoundItems[] = {
    {IDC_MESSAGE_TEXT, false, ""},
    {IDC_NO_SOUND_OFFER, false,
     "No sound device could be opened, so the tune cannot be heard.\n"
     "The show can go on without sound, keeping the tune's pace."},
    {IDOK, true, "OK"},
    {IDC_WATCH_WITHOUT_SOUND, true, "Watch without sound"},
};

const BuiltInDialog Dialogs[] = {
    {"ddu_popupw", MessageBoxItems},
    {"nosound", NoSoundItems},
};

}  // namespace

std::span<const BuiltInDialog> builtInDialogs() {
    return Dialogs;
}
