// The capture tool's recording. Frame i shows stream time start + i / rate
// (to the millisecond the clock counts in) and lasts 1 / rate; the sound that
// goes with it is the track from the frame heard at the start time on,
// sample for sample, cut at i x soundRate / rate rounded to the nearest
// sample, so that picture and sound never drift apart.
#include "tools/capture_video.h"

#include <vector>

#include "media/music.h"
#include "platform/music_stream.h"
#include "platform/video_recorder.h"
#include "tools/capture_progress.h"
#include "tools/kit/tool_options.h"

static struct {
    VideoPlan plan;
    Recording* recording = nullptr;
    int64_t firstSoundFrame = 0; // of the track
    std::vector<int16_t> sound;
} video;

static RecordingContainer containerOf(const std::string& path) {
    std::string ending = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    for (char& c : ending)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ending == ".mkv" ? RecordingContainer::matroska : RecordingContainer::mp4;
}

// The sound frame, counted from the recording's first, at which frame starts.
static int64_t soundStartOf(long long frame) {
    int64_t scaled = static_cast<int64_t>(frame) * soundRate * video.plan.rateDenominator;
    return (2 * scaled + video.plan.rateNumerator) / (2 * int64_t{video.plan.rateNumerator});
}

bool startVideo(const VideoPlan& plan) {
    video.plan = plan;
    RecordingFormat format{};
    format.container = containerOf(plan.path);
    format.width = plan.size.width;
    format.height = plan.size.height;
    format.rateNumerator = plan.rateNumerator;
    format.rateDenominator = plan.rateDenominator;
    format.soundRate = soundRate;
    video.recording = platformStartRecording(plan.path.c_str(), format);
    video.firstSoundFrame = musicFrameAtMs(static_cast<int32_t>(plan.startMs));
    return video.recording != nullptr;
}

static bool reportFailure() {
    breakProgressLine();
    reportLine(platformRecordingProblem(video.recording));
    return false;
}

bool recordVideoFrame(long long frame, const uint8_t* bgra) {
    int64_t from = soundStartOf(frame);
    auto count = static_cast<int32_t>(soundStartOf(frame + 1) - from);
    video.sound.resize(static_cast<size_t>(count) * 2);
    copyMusicFrames(video.firstSoundFrame + from, video.sound.data(), count);
    if (!platformRecordPicture(video.recording, bgra) ||
        !platformRecordSound(video.recording, video.sound.data(), count))
        return reportFailure();
    return true;
}

bool finishVideo() {
    if (!platformFinishRecording(video.recording))
        return reportFailure();
    platformEndRecording(video.recording);
    video.recording = nullptr;
    return true;
}

void abandonVideo() {
    platformEndRecording(video.recording);
    video.recording = nullptr;
}
