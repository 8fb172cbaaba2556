// SHA-256 of a byte string, as lower-case hex: the golden frames' exact
// fingerprints and the data-set generator's record of the files it made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string platformSha256Hex(const uint8_t* bytes, size_t length);
