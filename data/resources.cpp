// The resources built into the program, found by name and type.
#include "platform/resources.h"

#include "data/IconResource.h"

namespace {

const BuiltInResource Resources[] = {
    {"icon", "icon", IconResource, IconResourceSize},
};

}  // namespace

std::span<const BuiltInResource> builtInResources() { return Resources; }
