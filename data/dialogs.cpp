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

const BuiltInDialog Dialogs[] = {
    {"ddu_popupw", MessageBoxItems},
};

}  // namespace

std::span<const BuiltInDialog> builtInDialogs() {
    return Dialogs;
}
