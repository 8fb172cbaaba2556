// Recording a show to a video file with its sound: H.264 pictures and AAC
// sound in MP4 or Matroska, encoded on a thread of the recording's own so
// that the caller draws the next picture meanwhile. The file is written under
// a temporary name beside the one asked for and takes that name only once it
// is complete, so no cut file ever passes for a whole one.
#pragma once

#include <cstdint>

struct Recording;

// The nice value of the encoding thread and x264's: below the drawing, so
// that they fill the cores between its passes instead of stalling them.
inline constexpr int recordingEncoderNiceness = 10;

enum class RecordingContainer { mp4, matroska };

struct RecordingFormat {
    RecordingContainer container;
    int width, height;                  // of the pictures, as stored; both even
    int rateNumerator, rateDenominator; // pictures per second, as a fraction
    int soundRate;                      // sound frames (left and right) per second
};

// Checks the format, opens the encoders and creates the temporary file. Null,
// after a line on standard error naming the file and the problem, when the
// format cannot be recorded here or nothing can be created beside path.
Recording* platformStartRecording(const char* path, const RecordingFormat& format);

// Adds the next picture: width x height pixels of 4 bytes, blue, green, red
// and one unused, bottom row first, as the GL reads a frame back, at the
// size it is stored (the caller has scaled it and added any bars). The
// picture is copied at once; it waits only while several are still being
// encoded. False once the recording has failed.
bool platformRecordPicture(Recording* recording, const uint8_t* bgra);

// Adds the next frames of sound, 16-bit, left and right interleaved. The
// first sound frame plays with the first picture.
bool platformRecordSound(Recording* recording, const int16_t* samples, int32_t frames);

// Encodes what is left, completes the file and gives it the name asked for.
// False when that fails or the recording had failed before.
bool platformFinishRecording(Recording* recording);

// Why the last call above returned false: "cannot write PATH: PROBLEM".
const char* platformRecordingProblem(const Recording* recording);

// Stops the encoding thread and frees everything. A recording that was not
// finished is abandoned: its temporary file is removed.
void platformEndRecording(Recording* recording);
