// The show's tune: 18 orders of 64 rows at speed 6 and tempo 133, composed in
// code and written as an S3M module.
#pragma once

#include <cstdint>
#include <vector>

std::vector<std::uint8_t> makeTune();
