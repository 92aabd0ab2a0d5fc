#pragma once
// English captions of the show's Finnish texts. Every text a scene draws has a line in one
// table; the texts drawn into a frame go with it from buffer to buffer to the screen, so
// the display can tell which caption it shows, and from when to when.

#include <cstdint>
#include <string_view>

#include "gfx/buffers.h"
#include "gfx/cp437.h"

// The scene whose texts DrawText draws; the scene sequence names it.
extern const char* DrawingScene;

// The English line of a text the scene draws (its blanks do not count); nullptr when the
// table has none.
const char* CaptionOf(std::string_view scene, const Text& text);

// What the text renderer and the whole-frame helpers tell the captions.
void NoteText(Buffer buffer, std::int16_t x, std::int16_t y, const Text& text);
void ForgetTexts(Buffer buffer);
void CarryTexts(Buffer source, Buffer destination);

// Told of every text drawn that the table lacks (a test's watch), or nullptr.
using UncaptionedWatch = void (*)(const char* scene, const Text& text);
void WatchUncaptionedTexts(UncaptionedWatch watch);

// The caption of what Screen shows in the colours of this DAC (768 levels): that of the
// first text on it whose pixels differ from the pixels around them. nullptr for none.
const char* ShownCaption(const std::uint8_t* dac);
