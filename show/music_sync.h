#pragma once
// The show's side of the music: starting and stopping the module, and the polls and
// waits that tie every change to the order position and row being heard.

#include <cstdint>

#include "platform/music_kit.h"

extern MusicInformation* MusicInfo;
extern MusicHandle MusicModule;

void StartMusic(const char* fileName);
void StopMusic();

// Esc test, then MusicInfo refreshed.
void PollMusic();
// Repeat PollMusic until Position = p / until Row >= r (32-bit signed comparisons).
void WaitPosition(std::int16_t p);
void WaitRow(std::int16_t r);
