// The data built into the program and reached through FindResourceA.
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
