// The display failure codes the reporter knows, each with the message shown for it.
#pragma once

#include <cstddef>

#include "platform/api/ddraw_api.h"

struct ErrorMessage {
    HRESULT code;
    // Windows-1252 text, one byte per character.
    const char* text;
};

constexpr std::size_t kErrorMessageCount = 117;
extern const ErrorMessage MessageTable[kErrorMessageCount];
