// Identifiers of the controls in the program's dialogs, shared by the code, the
// built-in templates and windows_resources.rc (which reads only the preprocessor).
#ifndef DATA_DIALOG_IDS_H
#define DATA_DIALOG_IDS_H

// The display error message box: the message's static text.
#define IDC_MESSAGE_TEXT 102
// The no-sound dialog: what the viewer may do instead, and its button.
#define IDC_NO_SOUND_OFFER 103
#define IDC_WATCH_WITHOUT_SOUND 104

#endif
