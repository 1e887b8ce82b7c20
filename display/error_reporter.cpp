/*
 * Looks a result code up in MessageTable and shows the matching text in a modal dialog. The text
 * reaches the dialog procedure through the static currentMessage, so it is stored before the
 * dialog opens.
 */
#include "display/error_reporter.h"

#include "data/dialog_ids.h"
#include "display/error_messages.h"

HWND ErrorReporter::ownerWindow = nullptr;
HINSTANCE ErrorReporter::moduleInstance = nullptr;
const char* ErrorReporter::currentMessage = nullptr;
IDirectDraw7* ErrorReporter::exclusiveDisplay = nullptr;

ErrorReporter::ErrorReporter(HWND window, HINSTANCE instance) {
    ownerWindow = window;
    moduleInstance = instance;
    // Clears the pointer for every reporter, so a display that takes the screen has to be
    // registered after construction.
    exclusiveDisplay = nullptr;
}

ErrorReporter::~ErrorReporter() = default;

const char* messageForCode(HRESULT code) {
    for (const ErrorMessage& row : MessageTable)
        if (row.code == code) return row.text;
    return nullptr;
}

bool ErrorReporter::checkResult(HRESULT code) {
    const char* text = messageForCode(code);
    // False means only that the table has no row for the code, not that the call succeeded.
    if (!text) return false;
    showMessage(text);
    return true;
}

void ErrorReporter::showMessage(const char* text) {
    currentMessage = text;
    if (exclusiveDisplay) exclusiveDisplay->FlipToGDISurface();
    DialogBoxParamA(moduleInstance, "ddu_popupw", ownerWindow, messageDialogProc, 0);
    InvalidateRect(ownerWindow, nullptr, TRUE);
}

bool ErrorReporter::offerShowWithoutSound(const char* text) {
    currentMessage = text;
    if (exclusiveDisplay) exclusiveDisplay->FlipToGDISurface();
    const INT_PTR answer =
        DialogBoxParamA(moduleInstance, "nosound", ownerWindow, messageDialogProc, 0);
    InvalidateRect(ownerWindow, nullptr, TRUE);
    // DialogBoxParamA returns the value given to EndDialog; its failure results, 0 and -1, count
    // as declining.
    return answer == IDC_WATCH_WITHOUT_SOUND;
}

INT_PTR CALLBACK ErrorReporter::messageDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                                  LPARAM) {
    if (message == WM_INITDIALOG) {
        SetDlgItemTextA(dialog, IDC_MESSAGE_TEXT, currentMessage);
        return FALSE;
    }
    if (message == WM_COMMAND) {
        const int command = LOWORD(wParam);
        // Escape arrives as IDCANCEL, which matches neither button, so the dialog stays open.
        if (command == IDOK || command == IDC_WATCH_WITHOUT_SOUND) {
            EndDialog(dialog, command);
            return TRUE;
        }
    }
    return FALSE;
}
