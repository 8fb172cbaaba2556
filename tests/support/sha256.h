// SHA-256 of a byte string, as lower-case hex: the exact fingerprint the
// golden-frame test keeps of every full frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string sha256Hex(const uint8_t* bytes, size_t length);
