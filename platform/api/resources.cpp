/*
 * Finds a resource's size by comparing start addresses, not names or contents.
 */
#include "platform/api/resources.h"

std::uint32_t builtInResourceSize(const void* data) {
    for (const BuiltInResource& resource : builtInResources()) {
        if (resource.data == data) return resource.size;
    }
    return 0;
}
