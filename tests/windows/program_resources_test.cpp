// What Explorer reads from the built program (demo.exe beside these tests):
// its version resource and the sizes of its icon.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Takes the running test's own path and cuts it after the last slash or backslash, so
// C:\build\tests.exe gives C:\build\demo.exe. With no separator, npos + 1 wraps to 0 and the bare
// file name is left.
std::string programPath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    folder.resize(folder.find_last_of("\\/") + 1);
    return folder + "demo.exe";
}

TEST(ProgramResources, TheVersionResourceNamesTheProductAndTheProjectsVersion) {
    const std::string path = programPath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << path << " has no version resource";
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));

    // The query for the root block sets this to an address inside block, as the later string
    // queries do with value, so block must outlive them all.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // Each DWORD packs two 16-bit parts: MS 0x00010002 and LS 0x00030000 give "1.2.3". The fourth
    // part, the low word of LS, is not compared.
    const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers, DEMO_VERSION);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    const struct {
        const char* name;
        std::string value;
    } strings[] = {
        {"ProductName", "SPIRALUX"},
        {"FileVersion", DEMO_VERSION},
        {"ProductVersion", DEMO_VERSION},
        {"FileDescription", "SPIRALUX, a 256-colour demo"},
        {"LegalCopyright", "Copyright (c) 2026 The SPIRALUX developers. MIT licence"},
        {"OriginalFilename", "spiralux.exe"},
        {"CompanyName", "The SPIRALUX developers"},
    };
    for (const auto& s : strings) {
        char* value = nullptr;
        // The string table is keyed by language and code page in hex: 0409 is US English, 04B0 is
        // 1200, Unicode. A table under another key would not be found.
        const std::string query = std::string("\\StringFileInfo\\040904B0\\") + s.name;
        ASSERT_TRUE(
            VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
            << s.name;
        EXPECT_EQ(std::string(value), s.value) << s.name;
    }
}

// The icon's group directory, as Explorer and the taskbar pick from it.
#pragma pack(push, 2)
struct GroupEntry {
    // Two-byte packing keeps each entry at 14 bytes, as stored in the resource. Default alignment
    // would pad it to 16, and every entry after the first would be misread.
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

TEST(ProgramResources, TheIconHoldsImagesOf16To256Pixels) {
    HMODULE program = LoadLibraryExA(programPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    HRSRC found = FindResourceA(program, "icon", MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
    ASSERT_NE(found, nullptr) << "no icon group named icon";
    const auto* group = static_cast<const WORD*>(LockResource(LoadResource(program, found)));
    ASSERT_NE(group, nullptr);
    // Three WORDs precede the entries, the third being their count, so the entries start at byte
    // 6.
    const WORD count = group[2];
    const auto* entries = reinterpret_cast<const GroupEntry*>(group + 3);
    std::set<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        // A byte cannot hold 256, so the directory stores that size as 0.
        const int side = entries[i].width == 0 ? 256 : entries[i].width;
        EXPECT_EQ(entries[i].height == 0 ? 256 : entries[i].height, side);
        EXPECT_EQ(entries[i].bitCount, 8);
        sizes.insert(side);
        // Each image is there, a bitmap of its size drawn twice as high (pixels and mask).
        HRSRC image = FindResourceA(program, MAKEINTRESOURCEA(entries[i].id), MAKEINTRESOURCEA(3));
        ASSERT_NE(image, nullptr) << side << " px";
        const auto* header =
            static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(program, image)));
        // This expects a plain bitmap header at the start of the image; a PNG-compressed icon
        // image would fail here.
        EXPECT_EQ(header->biWidth, side);
        EXPECT_EQ(header->biHeight, 2 * side);
    }
    // The set ignores order and repeats, but a missing or additional size fails.
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 256}));
    // group, entries and header point into the mapped module, so it is released only after the
    // last read.
    FreeLibrary(program);
}

}  // namespace
