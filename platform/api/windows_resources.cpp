// The program's resources on Windows are the executable's own; a module handed
// to BASS_MusicLoad with length 0 takes its size from the resource it starts.
#include <windows.h>

#include "platform/api/resources.h"

namespace {

struct Search {
    const void* data;
    DWORD size;
};

BOOL CALLBACK checkName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR context) {
    auto* search = reinterpret_cast<Search*>(context);
    HRSRC resource = FindResourceA(module, name, type);
    if (resource && LockResource(LoadResource(module, resource)) == search->data) {
        search->size = SizeofResource(module, resource);
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK checkType(HMODULE module, LPSTR type, LONG_PTR context) {
    EnumResourceNamesA(module, type, checkName, context);
    return reinterpret_cast<Search*>(context)->size == 0;
}

}  // namespace

std::uint32_t builtInResourceSize(const void* data) {
    Search search = {data, 0};
    if (data) EnumResourceTypesA(nullptr, checkType, reinterpret_cast<LONG_PTR>(&search));
    return search.size;
}
