// The data built into the program and reached through FindResourceA, and the
// dialog templates reached through DialogBoxParamA.
#pragma once

#include <cstdint>
#include <span>

struct BuiltInResource {
    const char* name;
    const char* type;
    const unsigned char* data;
    std::uint32_t size;
};

// Every resource of the program, in no particular order. Names and types are
// matched without regard to case.
std::span<const BuiltInResource> builtInResources();
// The size of the built-in resource whose data starts at `data`; 0 when no
// resource starts there.
std::uint32_t builtInResourceSize(const void* data);

// A control of a built-in dialog: a static text or a push button.
struct BuiltInDialogItem {
    int id;
    bool button;
    const char* text;  // Windows-1252
};

struct BuiltInDialog {
    const char* name;
    std::span<const BuiltInDialogItem> items;
};

// Every dialog template of the program; names are matched without regard to case.
std::span<const BuiltInDialog> builtInDialogs();
