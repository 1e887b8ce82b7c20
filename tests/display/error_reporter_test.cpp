/*
 * Checks how a display error code becomes a message for the user, from the lookup table up to the
 * finished program. A code goes into checkResult, its text is looked up, and a modal dialog shows
 * it, or standard error receives it when no dialog can be shown. The fake window system and
 * display record calls and are told beforehand which buttons get pressed and which display calls
 * fail. The fakes are installed globally, and the reporters share their owner, instance and
 * message, so a test that reports must first install its fakes and construct its reporter.
 */
#include "display/error_reporter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "display/display_device.h"
#include "display/error_messages.h"
#include "platform/fake/fake_window_system.h"
#include "platform/fake/recording_display.h"
#include "platform/standin/windows1252.h"

namespace {

// Every code the reporter knows, in table order.
constexpr std::uint32_t KnownCodes[] = {
    0x88760005u, 0x8876023Eu, 0x8876000Au, 0x88760014u, 0x88760249u, 0x88760247u, 0x887601B3u,
    0x88760280u, 0x88760294u, 0x88760237u, 0x88760190u, 0x88760028u, 0x8876021Eu, 0x8876026Cu,
    0x887602BBu, 0x88760232u, 0x88760037u, 0x88760245u, 0x887602B3u, 0x80004005u, 0x8876005Au,
    0x8876023Bu, 0x8876023Au, 0x8876024Cu, 0x8876005Fu, 0x88760064u, 0x8876006Eu, 0x88760231u,
    0x88760078u, 0x88760082u, 0x80070057u, 0x88760091u, 0x88760243u, 0x88760096u, 0x88760209u,
    0x88760250u, 0x887600A0u, 0x887602B2u, 0x887602B5u, 0x887600AAu, 0x887600B4u, 0x8876023Fu,
    0x887600CDu, 0x88760238u, 0x887600D2u, 0x887600D7u, 0x887600DCu, 0x887600D4u, 0x8876024Au,
    0x88760240u, 0x88760233u, 0x887600DEu, 0x887602B9u, 0x88760235u, 0x887600E1u, 0x887600E6u,
    0x8876025Au, 0x887600F0u, 0x88760239u, 0x8876024Fu, 0x887600FAu, 0x887602B8u, 0x88760276u,
    0x88760258u, 0x88760242u, 0x88760104u, 0x8876023Cu, 0x8876023Du, 0x88760118u, 0x88760122u,
    0x887600B5u, 0x88760136u, 0x887600B6u, 0x8876013Cu, 0x8876013Du, 0x88760140u, 0x88760244u,
    0x8876014Au, 0x88760246u, 0x887600FFu, 0x800401F0u, 0x88760259u, 0x88760248u, 0x887602A8u,
    0x8876024Du, 0x8876014Fu, 0x88760154u, 0x8876015Eu, 0x88760168u, 0x8007000Eu, 0x8876017Cu,
    0x8876010Eu, 0x8876017Eu, 0x88760180u, 0x88760241u, 0x88760183u, 0x88760234u, 0x88760236u,
    0x8876019Au, 0x887601A4u, 0x887601AEu, 0x887601B8u, 0x887601C2u, 0x887601CCu, 0x887602B4u,
    0x887601D6u, 0x887601E0u, 0x887601EAu, 0x80004001u, 0x887601FEu, 0x88760208u, 0x8876024Eu,
    0x88760219u, 0x887602B7u, 0x8876021Cu, 0x8876024Bu, 0x88760230u,
};

// The wording is repeated here instead of being read from MessageTable, so an accidental edit to
// the table fails the exact comparison.
struct QuotedText {
    std::uint32_t code;
    // Holds Windows-1252 bytes like the table itself, so an en dash is the single byte 0x96 and
    // not a UTF-8 sequence.
    const char* text;
};

// A sample of the table, not the whole of it. A row added to MessageTable must also be added to
// KnownCodes at the same position, while an entry here is optional.
const QuotedText QuotedTexts[] = {
    // DDERR_ALREADYINITIALIZED .. DDERR_CANTDUPLICATE: the six without a trailing space.
    {0x88760005u, "The object has already been initialized."},
    {0x8876023Eu,
     "A DirectDrawClipper object is attached to a source surface that has passed into a call to "
     "the IDirectDrawSurface7::BltFast method."},
    {0x8876000Au, "A surface cannot be attached to another requested surface."},
    {0x88760014u, "A surface cannot be detached from another requested surface."},
    {0x88760249u,
     "Windows cannot create any more device contexts (DCs), or a DC has requested a "
     "palette-indexed surface when the surface had no palette and the display mode was not "
     "palette-indexed (in this case DirectDraw cannot select a proper palette into the DC)."},
    {0x88760247u,
     "Primary and 3-D surfaces, or surfaces that are implicitly created, cannot be duplicated."},
    // DDERR_NOVSYNCHW, with the Windows-1252 en dash.
    {0x8876014Fu,
     "There is no hardware support for vertical blank\x96"
     "synchronized operations. "},
    // The five that are new for DirectX 7.0.
    {0x8876021Eu, "New for DirectX 7.0. The surface requires the DDSCAPS_COMPLEX flag. "},
    {0x887602B5u,
     "New for DirectX 7.0. When IDirectDraw7::StartModeTest is called with the "
     "DDSMT_ISTESTREQUIRED flag, it may return this value to denote that some or all of the "
     "resolutions can and should be tested. IDirectDraw7::EvaluateMode returns this value to "
     "indicate that the test has switched to a new display mode. "},
    {0x887602B9u,
     "New for DirectX 7.0. Testing cannot proceed because the display adapter driver does not "
     "enumerate refresh rates. "},
    {0x887602B8u,
     "New for DirectX 7.0. Testing cannot proceed because the monitor has no associated EDID "
     "data. "},
    {0x887602B4u,
     "New for DirectX 7.0. When returned by the IDirectDraw7::StartModeTest method, this value "
     "means that no test could be initiated because all the resolutions chosen for testing "
     "already have refresh rate information in the registry. When returned by "
     "IDirectDraw7::EvaluateMode, the value means that DirectDraw has completed a refresh rate "
     "test. "},
    // The five general COM codes.
    {0x80004001u, "The operation is not supported. "},
    {0x80004005u, "There is an undefined error condition. "},
    {0x800401F0u,
     "An attempt was made to call an interface method of a DirectDraw object created by "
     "CoCreateInstance before the object was initialized. "},
    {0x8007000Eu, "DirectDraw does not have enough memory to perform the operation. "},
    {0x80070057u, "One or more of the parameters passed to the method are incorrect. "},
    // Further rows.
    {0x88760078u, "DirectDraw does not support the requested mode. "},
    {0x887600E1u,
     "The operation requires the application to have exclusive mode, but the application does "
     "not have exclusive mode. "},
    {0x8876017Cu, "DirectDraw does not have enough display memory to perform the operation. "},
    {0x88760246u, "An attempt was made to flip a surface that cannot be flipped. "},
    {0x8876021Cu,
     "The previous blit operation that is transferring information to or from this surface is "
     "incomplete. "},
    {0x887601C2u,
     "Access to the surface is refused because the surface memory is gone. Call the "
     "IDirectDrawSurface7::Restore method on this surface to restore the memory associated with "
     "it. "},
};

// The listed codes have their top bit set and so exceed the positive range of a signed 32-bit
// HRESULT. The cast keeps the bit pattern: 0x80004005 becomes -2147467259, and casting back gives
// the same code.
HRESULT asResult(std::uint32_t code) {
    return static_cast<HRESULT>(code);
}

// Turns a null result into a visible "(none)", because building a std::string from a null pointer
// is undefined. An unlisted code then fails a comparison with a readable value instead of crashing
// the test.
std::string textOf(std::uint32_t code) {
    const char* text = messageForCode(asResult(code));
    return text ? text : "(none)";
}

TEST(MessageTable, HoldsTheKnownCodesInOrderEachOnce) {
    // Must be an ASSERT: the loop below indexes MessageTable by the length of KnownCodes and would
    // run past its end if the table were shorter.
    ASSERT_EQ(std::size(MessageTable), std::size(KnownCodes));
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i < std::size(KnownCodes); ++i) {
        EXPECT_EQ(static_cast<std::uint32_t>(MessageTable[i].code), KnownCodes[i]) << "row " << i;
        // insert reports false in its second member when the code was already in the set, which is
        // how a duplicate row is caught.
        EXPECT_TRUE(seen.insert(static_cast<std::uint32_t>(MessageTable[i].code)).second)
            << "row " << i;
    }
}

TEST(MessageTable, QuotedTextsAreExact) {
    for (const QuotedText& quoted : QuotedTexts)
        EXPECT_EQ(textOf(quoted.code), quoted.text) << std::hex << quoted.code;
}

TEST(MessageTable, SixTextsEndAtTheFullStopAndEveryOtherWithOneSpace) {
    // The first six codes in table order. Their texts stop at the full stop, and the table keeps
    // that difference, so trimming or padding the texts uniformly would break this test.
    const std::set<std::uint32_t> withoutSpace = {0x88760005u, 0x8876023Eu, 0x8876000Au,
                                                  0x88760014u, 0x88760249u, 0x88760247u};
    int withSpace = 0;
    for (const ErrorMessage& row : MessageTable) {
        const std::string text = row.text;
        const auto code = static_cast<std::uint32_t>(row.code);
        // Guards the calls below: back() needs a non-empty string, and size() - 2 would wrap round
        // to a huge offset for a text shorter than two characters.
        ASSERT_GE(text.size(), 3u);
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << std::hex << code;
        if (withoutSpace.count(code)) {
            EXPECT_EQ(text.back(), '.') << std::hex << code;
        } else {
            ++withSpace;
            // Comparing the last two characters proves there is exactly one space, since a second
            // one would push the full stop out of the pair.
            EXPECT_EQ(text.substr(text.size() - 2), ". ") << std::hex << code;
        }
    }
    // 117 known codes less the 6 above. The total also catches a code in withoutSpace that no
    // longer matches a row, so it has to change when a row ending in a space is added.
    EXPECT_EQ(withSpace, 111);
}

// Pins the size of the largest text a dialog or buffer has to hold. The strict comparison keeps
// the earlier row on a tie, so the result does not depend on later rows of equal length.
TEST(MessageTable, TheLongestMessageIsTheFinishedTestAt341Characters) {
    const ErrorMessage* longest = &MessageTable[0];
    for (const ErrorMessage& row : MessageTable)
        if (std::strlen(row.text) > std::strlen(longest->text)) longest = &row;
    EXPECT_EQ(static_cast<std::uint32_t>(longest->code), 0x887602B4u);
    EXPECT_EQ(std::strlen(longest->text), 341u);
}

TEST(Windows1252, BecomesUtf8) {
    EXPECT_EQ(utf8FromWindows1252("plain"), "plain");
    EXPECT_EQ(utf8FromWindows1252("blank\x96synchronized"), "blank\u2013synchronized");
    // Between 0x80 and 0x9F the code page differs from Unicode and the bytes need a lookup: 0x80
    // is the euro sign, U+20AC, not U+0080.
    EXPECT_EQ(utf8FromWindows1252("\x80\x8A\x9F"), "\u20AC\u0160\u0178");
    EXPECT_EQ(utf8FromWindows1252("\x81"), "\u0081");  // undefined in the code page
    // From 0xA0 upwards the byte equals the code point, so 0xE9 becomes U+00E9, which takes two
    // bytes in UTF-8.
    EXPECT_EQ(utf8FromWindows1252("\xA0\xE9\xFF"), "\u00A0\u00E9\u00FF");
}

// Gives a test its own fake window system and an owner window. Googletest builds a new fixture
// object for each test, so recorded calls and queued button presses do not carry over, whereas the
// static state of ErrorReporter does.
class ErrorReporterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Installed by address, so code that reaches the window system through it depends on the
        // fixture object still being alive.
        installWindowSystem(&windows);
        // The dialog is expected to show this as its own title, which proves that the title comes
        // from the owner and not from the reporter.
        owner.title = "TAVRIN TEST PROGRAM";
    }

    FakeWindowSystem windows;
    HWND__ owner;
    HWND ownerHandle = &owner;
    HINSTANCE instance = programInstance();
};

TEST_F(ErrorReporterTest, EveryKnownCodeIsReportedWithItsOwnText) {
    ErrorReporter reporter(ownerHandle, instance);
    for (const std::uint32_t code : KnownCodes) {
        // One press per report. Without it the fake could show no dialog, and the message would go
        // to standard error instead.
        windows.dialogCommands = {IDOK};
        ASSERT_TRUE(reporter.checkResult(asResult(code))) << std::hex << code;
        ASSERT_FALSE(windows.dialogsShown.empty());
        // The text arrives in the dialog as the raw table bytes, including the 0x96 of
        // DDERR_NOVSYNCHW. Conversion to UTF-8 shows up on the standard error path.
        EXPECT_EQ(windows.dialogsShown.back().text, textOf(code));
    }
    EXPECT_EQ(windows.dialogsShown.size(), std::size(KnownCodes));
}

TEST_F(ErrorReporterTest, SuccessAndUnlistedCodesShowNothing) {
    ErrorReporter reporter(ownerHandle, instance);
    // The first two are success values, the last two are failures absent from the table:
    // 0x887602B6 falls between the listed 0x887602B5 and 0x887602B7. A false answer therefore
    // means that nothing was reported, not that the call succeeded.
    for (const std::uint32_t code : {0x00000000u, 0x00000001u, 0x887602B6u, 0x88760000u}) {
        EXPECT_FALSE(reporter.checkResult(asResult(code))) << std::hex << code;
    }
    EXPECT_TRUE(windows.dialogCalls.empty());
    EXPECT_TRUE(windows.invalidateCalls.empty());
}

TEST_F(ErrorReporterTest, TheMessageDialogAsksForItsTemplateOverTheOwner) {
    ErrorReporter reporter(ownerHandle, instance);
    windows.dialogCommands = {IDOK};
    ASSERT_TRUE(reporter.checkResult(DDERR_UNSUPPORTED));

    ASSERT_EQ(windows.dialogCalls.size(), 1u);
    const auto& call = windows.dialogCalls[0];
    EXPECT_EQ(call.instance, instance);
    EXPECT_EQ(call.templateName, "ddu_popupw");
    EXPECT_EQ(call.parent, ownerHandle);
    EXPECT_EQ(call.procedure, &ErrorReporter::messageDialogProc);
    // The text does not travel as the dialog's parameter. The dialog procedure finds it in the
    // static ErrorReporter::currentMessage.
    EXPECT_EQ(call.initParam, 0);
    EXPECT_EQ(call.result, IDOK);

    ASSERT_EQ(windows.itemTextCalls.size(), 1u);
    // The control that receives the message. Its number has to agree with the dialog template.
    EXPECT_EQ(windows.itemTextCalls[0].itemId, 102);
    EXPECT_EQ(windows.itemTextCalls[0].text, "The operation is not supported. ");
    ASSERT_EQ(windows.dialogsShown.size(), 1u);
    EXPECT_EQ(windows.dialogsShown[0].title, "TAVRIN TEST PROGRAM");
    EXPECT_EQ(windows.dialogsShown[0].text, "The operation is not supported. ");
    EXPECT_EQ(windows.dialogsShown[0].buttons, std::vector<int>{IDOK});
}

TEST_F(ErrorReporterTest, CancelLeavesTheDialogOpenAndOkClosesIt) {
    ErrorReporter reporter(ownerHandle, instance);
    // Three of the four presses are used: two cancels that leave the dialog up and the OK that
    // closes it. The spare OK must remain, which shows that nothing reads on after the close.
    windows.dialogCommands = {IDCANCEL, IDCANCEL, IDOK, IDOK};
    EXPECT_TRUE(reporter.checkResult(DDERR_SURFACELOST));
    EXPECT_EQ(windows.dialogsShown.size(), 3u);  // shown again after each cancel
    EXPECT_EQ(windows.dialogCommands.size(), 1u);
    ASSERT_EQ(windows.endDialogCalls.size(), 1u);
    // The dialog that is ended has to be the same one that was given the text.
    EXPECT_EQ(windows.endDialogCalls[0].dialog, windows.itemTextCalls[0].dialog);
    EXPECT_EQ(windows.endDialogCalls[0].result, IDOK);
    EXPECT_EQ(windows.dialogCalls[0].result, IDOK);
}

TEST_F(ErrorReporterTest, TheOwnerIsRepaintedAfterEveryReportShownOrNot) {
    ErrorReporter reporter(ownerHandle, instance);
    // Covers the first report only, so the second finds no press waiting and its dialog call
    // returns -1.
    windows.dialogCommands = {IDOK};
    EXPECT_TRUE(reporter.checkResult(DDERR_INVALIDMODE));
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(reporter.checkResult(DDERR_NODIRECTDRAWHW));  // no dialog can be shown now
    ::testing::internal::GetCapturedStderr();

    ASSERT_EQ(windows.dialogCalls.size(), 2u);
    EXPECT_EQ(windows.dialogCalls[1].result, -1);
    ASSERT_EQ(windows.invalidateCalls.size(), 2u);
    for (const auto& call : windows.invalidateCalls) {
        EXPECT_EQ(call.window, ownerHandle);
        // A null rectangle stands for the whole client area, and TRUE asks for the background to
        // be erased as well, so whatever the dialog covered is drawn afresh.
        EXPECT_EQ(call.rect, nullptr);
        EXPECT_EQ(call.erase, TRUE);
    }
}

// The dialog is tried first and its -1 triggers the fallback. The table's single byte 0x96 must
// come out as a UTF-8 en dash, and a newline follows the text's own trailing space.
TEST_F(ErrorReporterTest, WithoutAScreenTheMessageGoesToStandardError) {
    ErrorReporter reporter(ownerHandle, instance);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(reporter.checkResult(DDERR_NOVSYNCHW));
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(written,
              "There is no hardware support for vertical blank\u2013synchronized operations. \n");
    EXPECT_EQ(windows.dialogCalls[0].result, -1);
    EXPECT_TRUE(windows.dialogsShown.empty());
}

// Owner and instance belong to the class, not to the object: constructing a second reporter
// replaces them for the first one too. Construction order therefore decides which window is the
// parent and gets repainted.
TEST_F(ErrorReporterTest, ALaterReporterRedirectsEveryReporter) {
    HWND__ otherOwner;
    // Serves merely as a distinct address, so that the second instance handle cannot equal the
    // first.
    static char otherModule;
    auto* otherInstance = reinterpret_cast<HINSTANCE>(&otherModule);
    ErrorReporter first(ownerHandle, instance);
    ErrorReporter second(&otherOwner, otherInstance);
    windows.dialogCommands = {IDOK};
    EXPECT_TRUE(first.checkResult(DDERR_GENERIC));
    ASSERT_EQ(windows.dialogCalls.size(), 1u);
    EXPECT_EQ(windows.dialogCalls[0].instance, otherInstance);
    EXPECT_EQ(windows.dialogCalls[0].parent, &otherOwner);
    ASSERT_EQ(windows.invalidateCalls.size(), 1u);
    EXPECT_EQ(windows.invalidateCalls[0].window, &otherOwner);
}

TEST_F(ErrorReporterTest, OnlyOkEndsTheDialog) {
    HWND__ dialog;
    const HWND handle = &dialog;
    // The procedure is called directly, without checkResult, so the test has to supply the shared
    // message itself before WM_INITDIALOG.
    ErrorReporter::currentMessage = "text";
    EXPECT_EQ(ErrorReporter::messageDialogProc(handle, WM_INITDIALOG, 0, 0), FALSE);
    EXPECT_EQ(ErrorReporter::messageDialogProc(handle, WM_COMMAND, IDCANCEL, 0), FALSE);
    EXPECT_EQ(ErrorReporter::messageDialogProc(handle, WM_KEYDOWN, VK_ESCAPE, 0), FALSE);
    EXPECT_TRUE(windows.endDialogCalls.empty());
    // Only the low 16 bits name the command; the high ones carry the notification.
    EXPECT_EQ(ErrorReporter::messageDialogProc(handle, WM_COMMAND, 0x00050000 | IDOK, 0), TRUE);
    ASSERT_EQ(windows.endDialogCalls.size(), 1u);
    EXPECT_EQ(windows.endDialogCalls[0].result, IDOK);
}

// The window layer's modal dialog, as any dialog procedure sees it.
int dialogCommandsSeen = 0;
// Ends the dialog with 42, which differs from both IDOK (1) and the failure value -1, so a test
// can tell that the result really came from EndDialog. It counts commands before looking at them,
// so a cancel counts too.
INT_PTR CALLBACK countingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND) {
        ++dialogCommandsSeen;
        if (LOWORD(wParam) == IDOK) EndDialog(dialog, 42);
    }
    return FALSE;
}

// Global because a window procedure is a plain function with no access to the fixture. A test must
// clear it before use, as it outlives the test.
std::vector<UINT> mainWindowMessages;
LRESULT CALLBACK recordingWindowProc(HWND, UINT message, WPARAM, LPARAM) {
    mainWindowMessages.push_back(message);
    return 0;
}

TEST_F(ErrorReporterTest, OnlyTheMessageTemplateMakesADialog) {
    dialogCommandsSeen = 0;
    // The two refused calls must not use up this press: the third call needs it to finish.
    windows.dialogCommands = {IDOK};
    EXPECT_EQ(DialogBoxParamA(instance, "some_other", ownerHandle, countingDialogProc, 0), -1);
    // An integer resource packed into a pointer is not a string, so the name lookup must recognise
    // it before reading any characters.
    EXPECT_EQ(DialogBoxParamA(instance, MAKEINTRESOURCEA(102), ownerHandle, countingDialogProc, 0),
              -1);
    EXPECT_EQ(dialogCommandsSeen, 0);
    // Resource names are matched without regard to case; the result is EndDialog's.
    EXPECT_EQ(DialogBoxParamA(instance, "DDU_POPUPW", ownerHandle, countingDialogProc, 0), 42);
    EXPECT_EQ(dialogCommandsSeen, 1);
}

// A modal dialog runs its own message loop. That loop has to deliver messages posted to other
// windows, yet must not swallow the quit request, or the program would carry on after the dialog
// closes.
TEST_F(ErrorReporterTest, TheProgramWindowGetsItsMessagesWhileTheDialogIsUp) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = recordingWindowProc;
    windowClass.lpszClassName = "recording";
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    const HWND window = CreateWindowExA(0, "recording", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                        instance, nullptr);
    ASSERT_NE(window, nullptr);
    // Drops anything received during creation, so that the later comparison covers just the posted
    // key.
    mainWindowMessages.clear();
    windows.postMessage(window, WM_KEYDOWN, VK_ESCAPE, 0);
    windows.PostQuitMessage(0);
    windows.dialogCommands = {IDCANCEL, IDOK};
    EXPECT_EQ(DialogBoxParamA(instance, "ddu_popupw", window, countingDialogProc, 0), 42);
    EXPECT_EQ(mainWindowMessages, std::vector<UINT>{WM_KEYDOWN});
    MSG left;
    // PM_NOREMOVE looks at the queue without taking the message out.
    ASSERT_TRUE(PeekMessageA(&left, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(left.message, WM_QUIT);  // left for the program's own loop
}

// Where a display call fails, with a known code, and what the device
// operation then answers. (A flip that finds its surfaces lost is not among
// them: it restores them quietly, as the display device's tests show.)
struct FailingCall {
    // Name under which RecordingDisplay looks up a forced failure. It also becomes the test's name
    // suffix, so it must be unique and free of punctuation.
    const char* call;
    std::uint32_t code;
    // The first device operation affected: init, setMode or present. The first two are expected to
    // return false, but present still returns true when Flip fails, and there the message is the
    // only sign of the failure.
    const char* operation;
};

class FailingDisplayTest : public ::testing::TestWithParam<FailingCall> {};

TEST_P(FailingDisplayTest, ShowsTheMessageAndTheOperationFails) {
    const FailingCall& failing = GetParam();
    FakeWindowSystem windows;
    RecordingDisplay display;
    installWindowSystem(&windows);
    installDisplaySystem(&display);
    HWND__ window;
    // Declared after both fakes, so it is destroyed before them and can still call them while it
    // shuts down.
    DisplayDevice device;
    display.failures[failing.call] = asResult(failing.code);
    windows.dialogCommands = {IDOK};

    const std::string operation = failing.operation;
    // The steps run in the order init, selectMode, setMode, present, and stop at the first one
    // expected to fail. For CreateSurface, init succeeds, setMode returns false and present is not
    // reached.
    const bool initialised = device.init(&window, programInstance());
    EXPECT_EQ(initialised, operation != "init");
    if (initialised) {
        ASSERT_TRUE(device.selectMode(320, 240, 8));
        const bool modeSet = device.setMode();
        EXPECT_EQ(modeSet, operation != "setMode");
        if (modeSet) {
            // An 8-bit mode takes one byte per pixel, so 320 by 240 needs 76800 bytes.
            std::vector<std::uint8_t> frame(320 * 240);
            EXPECT_TRUE(device.present(frame.data(), 0, 240));
        }
    }

    // One failure gives one message: the operations that pass the failure on must not report it a
    // second time.
    ASSERT_EQ(windows.dialogsShown.size(), 1u) << failing.call;
    EXPECT_EQ(windows.dialogsShown[0].text, textOf(failing.code));
    ASSERT_EQ(windows.invalidateCalls.size(), 1u);
    EXPECT_EQ(windows.invalidateCalls[0].window, &window);
}

// The rows use different codes, so the text shown also tells which call was examined.
INSTANTIATE_TEST_SUITE_P(EveryExaminedCall, FailingDisplayTest,
                         ::testing::Values(FailingCall{"DirectDrawCreateEx", 0x88760233u, "init"},
                                           FailingCall{"SetCooperativeLevel", 0x88760245u, "init"},
                                           FailingCall{"EnumDisplayModes", 0x80070057u, "init"},
                                           FailingCall{"SetDisplayMode", 0x88760078u, "setMode"},
                                           FailingCall{"CreateSurface", 0x8876017Cu, "setMode"},
                                           FailingCall{"GetAttachedSurface", 0x887600FFu,
                                                       "setMode"},
                                           FailingCall{"CreatePalette", 0x8876023Du, "setMode"},
                                           FailingCall{"Flip", 0x88760246u, "present"}),
                         [](const auto& info) { return std::string(info.param.call); });

// The real program on a machine with no display at all: first a line that
// says which display is missing, then the display layer fails with a known
// code, its message reaches standard error, exit code 0.
TEST(ProgramWithoutDisplay, ReportsTheDisplayFailureOnStandardErrorAndExitsWithZero) {
    struct Case {
        // Arguments for env, placed before the program: -u removes a variable and NAME=value sets
        // one.
        const char* environment;
        const char* firstLine;
    };
    // The second expected line is a prefix without its end, so the wording after "used" is left
    // open.
    const Case cases[] = {
        {"-u DISPLAY -u WAYLAND_DISPLAY",
         "No X11 or Wayland display was found (DISPLAY and WAYLAND_DISPLAY are both unset).\n"},
        {"-u WAYLAND_DISPLAY DISPLAY=:987",
         "No X11 or Wayland display was found (WAYLAND_DISPLAY is unset and DISPLAY=:987 could "
         "not be used"},
    };
    for (const Case& c : cases) {
        // The order of the redirections matters: standard error is pointed at the pipe first, and
        // standard output is then discarded. Reversed, both would be discarded. SDL_VIDEODRIVER is
        // removed so that an inherited setting cannot choose a driver, and timeout ends a hung
        // program with a non-zero status.
        const std::string command = std::string("env -u SDL_VIDEODRIVER ") + c.environment +
                                    " DEMO_SOUND_SDL=1 SDL_AUDIODRIVER=dummy timeout 30 "
                                    "'" DEMO_EXECUTABLE "' 2>&1 >/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string written;
        char buffer[512];
        // Reads until fread returns 0, so the program has closed its output before pclose waits
        // for it.
        while (std::size_t n = std::fread(buffer, 1, sizeof(buffer), pipe))
            written.append(buffer, n);
        const int status = pclose(pipe);
        // pclose returns a wait status, and WEXITSTATUS has a meaning only after a normal exit.
        ASSERT_TRUE(WIFEXITED(status)) << written;
        EXPECT_EQ(WEXITSTATUS(status), 0) << written;
        const std::size_t message =
            written.find(std::string(messageForCode(DDERR_NODIRECTDRAWHW)) + "\n");
        EXPECT_NE(message, std::string::npos) << written;
        const std::size_t line = written.find(c.firstLine);
        EXPECT_NE(line, std::string::npos) << written;
        // Compares positions in the output: the line naming the missing display must start before
        // the message.
        EXPECT_LT(line, message) << written;
    }
}

}  // namespace
