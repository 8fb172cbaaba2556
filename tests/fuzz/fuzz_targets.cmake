# The fuzz targets, one per parser of outside data, for the libFuzzer build
# (tests/fuzz) and the replay programs of the main build alike, and the show's
# sources that hold those parsers.
set(VANTREL_FUZZ_TARGETS obj png video mp3)
set(VANTREL_FUZZ_PARSER_SOURCES
    ${VANTREL_ROOT}/media/obj_mesh.cpp
    ${VANTREL_ROOT}/platform/png_bind.cpp
    ${VANTREL_ROOT}/platform/video_decoder.cpp
    ${VANTREL_ROOT}/platform/music_decode.cpp
    ${VANTREL_ROOT}/platform/music_stream.cpp
    ${VANTREL_ROOT}/platform/music_clock.cpp
    ${VANTREL_ROOT}/platform/music_spectrum.cpp)
