#pragma once
// A change to an MP4 file that ffmpeg cannot be asked for: its subtitle tracks turned off.

#include <string>

// Clears the "enabled" flag of every subtitle track's header in place, so that players show
// the track only when a viewer turns it on: ffmpeg enables the first track of every kind.
// An error message, empty on success.
std::string TurnOffSubtitleTracks(const std::string& path);
