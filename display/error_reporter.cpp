#include "display/error_reporter.h"

#include <cstdint>

namespace {

struct ErrorMessage {
    std::uint32_t code;
    const char* text;
};

// A first few rows; the whole table of display failures follows.
const ErrorMessage MessageTable[] = {
    {0x80004001u, "The operation is not supported. "},
    {0x80004005u, "There is an undefined error condition. "},
    {0x80070057u, "One or more of the parameters passed to the method are incorrect. "},
    {0x8007000Eu, "DirectDraw does not have enough memory to perform the operation. "},
    {0x88760078u, "DirectDraw does not support the requested mode. "},
    {0x887601C2u,
     "Access to the surface is refused because the surface memory is gone. Call the "
     "IDirectDrawSurface7::Restore method on this surface to restore the memory associated "
     "with it. "},
};

}  // namespace

HWND ErrorReporter::ownerWindow = nullptr;
HINSTANCE ErrorReporter::moduleInstance = nullptr;
const char* ErrorReporter::currentMessage = nullptr;

ErrorReporter::ErrorReporter(HWND window, HINSTANCE instance) {
    ownerWindow = window;
    moduleInstance = instance;
}

ErrorReporter::~ErrorReporter() = default;

const char* messageForCode(HRESULT code) {
    for (const ErrorMessage& row : MessageTable)
        if (row.code == static_cast<std::uint32_t>(code)) return row.text;
    return nullptr;
}

bool ErrorReporter::checkResult(HRESULT code) {
    const char* text = messageForCode(code);
    if (!text) return false;
    showMessage(text);
    return true;
}

void ErrorReporter::showMessage(const char* text) {
    currentMessage = text;
    DialogBoxParamA(moduleInstance, "ddu_popupw", ownerWindow, messageDialogProc, 0);
    InvalidateRect(ownerWindow, nullptr, TRUE);
}

INT_PTR CALLBACK ErrorReporter::messageDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                                  LPARAM) {
    if (message == WM_INITDIALOG) {
        SetDlgItemTextA(dialog, 102, currentMessage);
        return FALSE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    return FALSE;
}
