#pragma once
// Captions in the window: the caption's lines in an anti-aliased proportional font on a
// dark box, drawn onto the window's surface after the show's frame is scaled into it, so
// the frame itself is untouched. Under the picture, in the letterbox bar, where they fit
// there; else over the picture's bottom edge.

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <vector>

class CaptionOverlay {
 public:
  // Opens the font; the program ends with a message when it cannot.
  CaptionOverlay();
  ~CaptionOverlay();
  CaptionOverlay(const CaptionOverlay&) = delete;
  CaptionOverlay& operator=(const CaptionOverlay&) = delete;

  // The caption (lines apart by '\n'; nullptr for none) onto a width x height surface.
  void Draw(SDL_Surface* target, const char* caption);

 private:
  struct Placed {
    int size = 0;
    SDL_Rect box{};
  };
  TTF_Font* Font(int size);
  Placed Place(const std::vector<std::string>& lines, int width, int height);
  SDL_Surface* Render(const std::vector<std::string>& lines, const Placed& placed);

  std::map<int, TTF_Font*> fonts_;
  // The last caption drawn, kept for the frames that show it again.
  const char* caption_ = nullptr;
  int width_ = 0, height_ = 0;
  Placed placed_;
  SDL_Surface* rendered_ = nullptr;
};
