// The error reporter's dialog from the executable's own template, on the real
// user32 (under Wine in CI).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "data/dialog_ids.h"
#include "display/error_reporter.h"

namespace {

constexpr HRESULT kTestFinished = 0x887602B4;  // the longest message, 341 characters

TEST(ErrorDialog, TemplateHoldsTheMessageControlWithTheWholeLongestMessageAndAnOkButton) {
    ASSERT_NE(FindResourceA(nullptr, "ddu_popupw", MAKEINTRESOURCEA(5) /* RT_DIALOG */), nullptr);
    const char* message = messageForCode(kTestFinished);
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(std::strlen(message), 341u);

    ErrorReporter::currentMessage = message;
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), "ddu_popupw", nullptr,
                                     ErrorReporter::messageDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(GetDlgItem(dialog, IDC_MESSAGE_TEXT), nullptr);
    EXPECT_NE(GetDlgItem(dialog, IDOK), nullptr);
    char shown[512] = {};
    GetDlgItemTextA(dialog, IDC_MESSAGE_TEXT, shown, sizeof(shown));
    EXPECT_EQ(std::string(shown), message);
    DestroyWindow(dialog);
}

// The modal dialog of a report: Cancel leaves it open, OK ends it, and then
// checkResult answers true.
TEST(ErrorDialog, ReportShowsTheModalDialogUntilOk) {
    ErrorReporter reporter(nullptr, GetModuleHandleA(nullptr));
    std::atomic<bool> stayedOpenAfterCancel{false};
    std::string shownText;
    std::thread viewer([&] {
        HWND dialog = nullptr;
        // Shown once WM_INITDIALOG has filled it in.
        for (int i = 0; i < 600 && !(dialog && IsWindowVisible(dialog)); ++i) {
            dialog = FindWindowA(nullptr, "Display error");
            Sleep(50);
        }
        if (!dialog) return;  // the report never opened it: checkResult below returns anyway
        char text[512] = {};
        GetDlgItemTextA(dialog, IDC_MESSAGE_TEXT, text, sizeof(text));
        shownText = text;
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        Sleep(300);
        stayedOpenAfterCancel = IsWindow(dialog) && IsWindowVisible(dialog);
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_TRUE(reporter.checkResult(E_NOTIMPL));
    viewer.join();
    EXPECT_EQ(shownText, "The operation is not supported. ");
    EXPECT_TRUE(stayedOpenAfterCancel);
}

}  // namespace
