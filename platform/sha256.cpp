// SHA-256 of a byte string through libavutil.
#include "platform/sha256.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/sha.h>
}

#include <cstdio>

std::string platformSha256Hex(const uint8_t* bytes, size_t length) {
    AVSHA* context = av_sha_alloc();
    av_sha_init(context, 256);
    av_sha_update(context, bytes, length);
    // SHA-256 gives 256 bits, which is 32 bytes.
    uint8_t digest[32];
    av_sha_final(context, digest);
    av_free(context);
    std::string hex;
    char pair[3];
    // Each byte becomes two lower-case hex digits, so the result is always 64 characters; pair has
    // room for both digits and the terminating null.
    for (uint8_t byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}
