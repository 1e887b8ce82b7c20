// The resources built into the program, found by name and type.
#include "platform/api/resources.h"

#include "data/IconResource.h"
#include "data/TuneModule.h"

namespace {

const BuiltInResource Resources[] = {
    {"icon", "icon", IconResource, IconResourceSize},
    {"tune.s3m", "file", TuneModule, TuneModuleSize},
};

}  // namespace

std::span<const BuiltInResource> builtInResources() {
    return Resources;
}
