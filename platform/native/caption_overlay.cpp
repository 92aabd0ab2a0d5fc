/*
 * Draws multi-line captions onto the window's surface. The caption is split into lines, a font
 * size and box are chosen against the letterboxed picture, and the lines are rendered once into a
 * translucent surface. That surface is blitted on every frame that shows the caption. Fonts are
 * opened per size on first use and kept until destruction. The rendered box is rebuilt only when
 * the caption pointer or the target's size changes.
 */
#include "platform/native/caption_overlay.h"

#include <algorithm>
#include <sstream>

#include "platform/native/sharp_scaler.h"
#include "platform/program_exit.h"

namespace {

constexpr const char* FontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The text's size: a thirtieth of the picture's height, as subtitles are sized on a TV;
// no smaller than this.
constexpr int PictureLinesTall = 30;
constexpr int SmallestSize = 12;
// The backing: black, three quarters opaque.
constexpr Uint8 BackingAlpha = 192;

// Splits at '\n'. A trailing newline adds no line, but an empty line in the middle still takes a
// line's height.
std::vector<std::string> Lines(const char* caption) {
  std::vector<std::string> lines;
  std::istringstream in(caption);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A sixth of the size, at least 2: size 12 gives 2, size 36 gives 6.
int Padding(int size) {
  return std::max(2, size / 6);
}

}  // namespace

CaptionOverlay::CaptionOverlay() {
  // Opening the smallest size at once ends the program at start rather than at the first caption
  // when the font is missing.
  if (TTF_Init() != 0 || Font(SmallestSize) == nullptr) {
    ExitProgram(1, std::string("demo: --subtitles needs the font ") + FontPath +
                       " (Debian package fonts-dejavu-core)");
  }
}

CaptionOverlay::~CaptionOverlay() {
  SDL_FreeSurface(rendered_);
  for (auto& [size, font] : fonts_) TTF_CloseFont(font);
  TTF_Quit();
}

TTF_Font* CaptionOverlay::Font(int size) {
  // operator[] inserts a null entry on first use; a failed open stays null and is tried again on
  // the next call.
  TTF_Font*& font = fonts_[size];
  if (font == nullptr) font = TTF_OpenFont(FontPath, size);
  return font;
}

// In the bar below the picture at the size the picture asks for, or down to two thirds of
// it: a caption there hides nothing. Else over the picture's bottom edge at that size. A
// line too wide for the window takes a smaller size.
CaptionOverlay::Placed CaptionOverlay::Place(const std::vector<std::string>& lines, int width,
                                             int height) {
  const Box picture = Letterbox(width, height);
  // The height left under the letterboxed picture.
  const int bar = height - picture.y - picture.height;
  const auto measure = [&](int size, SDL_Rect& box) {
    TTF_Font* font = Font(size);
    if (font == nullptr) return false;
    const int padding = Padding(size);
    int widest = 0;
    for (const std::string& line : lines) {
      int w = 0, h = 0;
      TTF_SizeUTF8(font, line.c_str(), &w, &h);
      widest = std::max(widest, w);
    }
    box.w = widest + 2 * padding;
    box.h = static_cast<int>(lines.size()) * TTF_FontLineSkip(font) + 2 * padding;
    box.x = (width - box.w) / 2;
    // Fits when the box, with a padding's margin on each side, fits the window's width.
    return box.w <= width - 2 * padding;
  };
  // For a picture 600 tall: 600 / 30 = 20, and the bar search tries sizes 20 down to max(12, 13) =
  // 13.
  const int full = std::max(SmallestSize, picture.height / PictureLinesTall);
  for (int size = full; size >= std::max(SmallestSize, full * 2 / 3); --size) {
    SDL_Rect box;
    if (measure(size, box) && box.h <= bar) {
      box.y = picture.y + picture.height + (bar - box.h) / 2;
      return {size, box};
    }
  }
  // Over the picture, shrinking until the lines fit; at size 12 the box is used even if still too
  // wide.
  int size = full;
  SDL_Rect box;
  while (!measure(size, box) && size > SmallestSize) --size;
  // The box's bottom sits a padding above the picture's bottom edge.
  box.y = picture.y + picture.height - box.h - Padding(size);
  return {size, box};
}

SDL_Surface* CaptionOverlay::Render(const std::vector<std::string>& lines, const Placed& placed) {
  // An alpha format keeps the backing's alpha; the blend mode set at the end makes it translucent
  // when blitted.
  SDL_Surface* box =
      SDL_CreateRGBSurfaceWithFormat(0, placed.box.w, placed.box.h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (box == nullptr) return nullptr;
  SDL_FillRect(box, nullptr, SDL_MapRGBA(box->format, 0, 0, 0, BackingAlpha));
  TTF_Font* font = Font(placed.size);
  const int padding = Padding(placed.size);
  int y = padding;
  for (const std::string& line : lines) {
    SDL_Surface* text = TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255});
    // A line that fails to render is skipped but still moves y on, so the lines after it keep
    // their places.
    if (text != nullptr) {
      SDL_Rect at{(placed.box.w - text->w) / 2, y, text->w, text->h};
      SDL_BlitSurface(text, nullptr, box, &at);
      SDL_FreeSurface(text);
    }
    y += TTF_FontLineSkip(font);
  }
  SDL_SetSurfaceBlendMode(box, SDL_BLENDMODE_BLEND);
  return box;
}

void CaptionOverlay::Draw(SDL_Surface* target, const char* caption) {
  if (caption == nullptr || *caption == '\0') return;
  // The caption is compared by address, and the target's size by value.
  if (caption != caption_ || target->w != width_ || target->h != height_) {
    SDL_FreeSurface(rendered_);
    const std::vector<std::string> lines = Lines(caption);
    placed_ = Place(lines, target->w, target->h);
    rendered_ = Render(lines, placed_);
    caption_ = caption;
    width_ = target->w;
    height_ = target->h;
  }
  // If rendering failed, nothing is drawn until the caption or the size changes.
  if (rendered_ == nullptr) return;
  // A copy is passed, since SDL_BlitSurface writes the clipped rectangle back into it; placed_
  // stays as placed.
  SDL_Rect at = placed_.box;
  SDL_BlitSurface(rendered_, nullptr, target, &at);
}
