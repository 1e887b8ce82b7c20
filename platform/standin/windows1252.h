// The narrow texts the show hands to the platform are Windows-1252; hosts
// that show or print text want UTF-8.
#pragma once

#include <string>
#include <string_view>

std::string utf8FromWindows1252(std::string_view text);
