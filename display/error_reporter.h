// Turns the result codes of display calls into messages for the viewer.
#pragma once

#include "platform/api/ddraw_api.h"
#include "platform/api/win32_api.h"

class ErrorReporter {
  public:
    ErrorReporter(HWND window, HINSTANCE instance);
    virtual ~ErrorReporter();

    // True when the code is a known failure and its message has been shown.
    bool checkResult(HRESULT code);

    static void showMessage(const char* text);
    // Shows `text` in the no-sound dialog, which offers to go on without
    // sound; true when the viewer took the offer, false on OK.
    static bool offerShowWithoutSound(const char* text);
    static INT_PTR CALLBACK messageDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                              LPARAM lParam);

    // Shared by every reporter and by the dialog procedure.
    static HWND ownerWindow;
    static HINSTANCE moduleInstance;
    static const char* currentMessage;
    // The display object while it holds the screen exclusively, else null:
    // before a dialog it brings the desktop's surface to the front, where
    // the dialog is drawn.
    static IDirectDraw7* exclusiveDisplay;
};

// The message for a known failure code, or null.
const char* messageForCode(HRESULT code);
