#pragma once
#include <memory>

#include "platform/audio_output.h"

// The sound card through SDL; Open fails when SDL has no audio device.
std::unique_ptr<AudioOutput> MakeSdlAudioOutput();
