#include "gfx/captions.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "gfx/text.h"

const char* DrawingScene = nullptr;

namespace {

// Lines that stand for several texts: the montage's words flash twenty to a second, and
// the greetings three frames a name, too fast to read one by one.
constexpr const char* MontageLine =
    "reality · is reality · what is true · can you trust\n"
    "doubt · lying · resist · fear\n"
    "don't believe everything · you can believe in only one · only one truth";
constexpr const char* PearLine = "a pear is a pear\nis a pear\nnot an apple.";
constexpr const char* GreetingLine =
    "VOK loves\n"
    "murtel · pirkaso · rovek · sulvanteri · xr! · vuv · jt · tarmeli\n"
    "kolvari · brummelakso · nuvak · drime · velkamo · ruvo · okso";
constexpr const char* CreditLine = "code: KERPO\nmusic: Vilmorakka\ngraphics: Ek Tarvola.";

struct CaptionedText {
  const char* scene;
  Text finnish;  // without the blanks that place it
  const char* english;
};

// Names stay as they are. A blank (the pauses in the greetings) keeps its list's caption.
const CaptionedText CaptionTable[] = {
    {"PlayOpeningTitles", "VOK", "VOK"},
    {"PlayOpeningTitles", "esittää", "presents"},
    {"PlayOpeningTitles", "kaikki on valhetta", "everything is a lie"},
    {"PlayOpeningTitles", "on vain yksi totuus", "there is only one truth"},
    {"PlayWordMontage", "todellisuus", MontageLine},
    {"PlayWordMontage", "on todellisuus", MontageLine},
    {"PlayWordMontage", "mikä on totta", MontageLine},
    {"PlayWordMontage", "voiko luottaa", MontageLine},
    {"PlayWordMontage", "epäile", MontageLine},
    {"PlayWordMontage", "valehtelua", MontageLine},
    {"PlayWordMontage", "vastusta", MontageLine},
    {"PlayWordMontage", "pelkää", MontageLine},
    {"PlayWordMontage", "älä usko kaikkea", MontageLine},
    {"PlayWordMontage", "voit uskoa vain yhteen", MontageLine},
    {"PlayWordMontage", "vain yksi totuus", MontageLine},
    {"PlayTruthCards", "on vain yksi totuus:", "there is only one truth:"},
    {"PlayTruthCards", "päärynä on päärynä", PearLine},
    {"PlayTruthCards", "on päärynä", PearLine},
    {"PlayTruthCards", "ei omena.", PearLine},
    {"PlayQuestionTexts", "Voitko olla varma", "Can you be sure"},
    {"PlayQuestionTexts", "että katsot tätä demoa", "that you are watching this demo"},
    {"PlayQuestionTexts", "että seuraava on phong", "that the next one is phong"},
    {"PlayGreetings", "VOK", GreetingLine},
    {"PlayGreetings", "rakastaa", GreetingLine},
    {"PlayGreetings", "", GreetingLine},
    {"PlayGreetings", "murtel", GreetingLine},
    {"PlayGreetings", "pirkaso", GreetingLine},
    {"PlayGreetings", "rovek", GreetingLine},
    {"PlayGreetings", "sulvanteri", GreetingLine},
    {"PlayGreetings", "xr!", GreetingLine},
    {"PlayGreetings", "vuv", GreetingLine},
    {"PlayGreetings", "jt", GreetingLine},
    {"PlayGreetings", "tarmeli", GreetingLine},
    {"PlayGreetings", "kolvari", GreetingLine},
    {"PlayGreetings", "brummelakso", GreetingLine},
    {"PlayGreetings", "nuvak", GreetingLine},
    {"PlayGreetings", "drime", GreetingLine},
    {"PlayGreetings", "velkamo", GreetingLine},
    {"PlayGreetings", "ruvo", GreetingLine},
    {"PlayGreetings", "okso", GreetingLine},
    {"PlayClosingTexts", "päärynä on päärynä", PearLine},
    {"PlayClosingTexts", "on päärynä", PearLine},
    {"PlayClosingTexts", "ei omena.", PearLine},
    {"PlayClosingTexts", "koodi", CreditLine},
    {"PlayClosingTexts", "KERPO", CreditLine},
    {"PlayClosingTexts", "musa", CreditLine},
    {"PlayClosingTexts", "Vilmorakka", CreditLine},
    {"PlayClosingTexts", "gfx", CreditLine},
    {"PlayClosingTexts", "Ek Tarvola.", CreditLine},
    {"PlayClosingTexts", "loppu.", "the end."},
};

// The characters of a text between its leading and trailing blanks.
std::string_view Words(const Text& text) {
  std::string_view words = text.Characters();
  words.remove_prefix(std::min(words.find_first_not_of(' '), words.size()));
  words.remove_suffix(words.size() - (words.find_last_not_of(' ') + 1));
  return words;
}

struct NotedText {
  const char* caption;
  std::int16_t x, y;
  Text text = "";
};

// A frame holds a few texts at most; the oldest note goes first when it is full (a frame
// drawn over without a clear, as the montage's pictures are).
struct Notes {
  static constexpr int Capacity = 8;
  std::array<NotedText, Capacity> texts;
  int count = 0;
};

std::array<Notes, 7> BufferNotes;
UncaptionedWatch Watch = nullptr;

Notes* NotesOf(Buffer buffer) {
  if (buffer == nullptr) return nullptr;
  const std::array<Buffer, 7> buffers = {Screen,  Buffer0, Buffer1, Buffer2,
                                         Buffer3, Buffer4, Buffer5};
  const auto found = std::find(buffers.begin(), buffers.end(), buffer);
  return found == buffers.end() ? nullptr : &BufferNotes[found - buffers.begin()];
}

bool SameText(const NotedText& noted, std::int16_t x, std::int16_t y, const Text& text) {
  return noted.x == x && noted.y == y && noted.text.Characters() == text.Characters();
}

// The cells of a text on the frame, without what spills past column 319 onto the next
// row: a scene may clear that (the question texts do).
struct TextBox {
  int left, right, top, bottom;  // inclusive
  bool Holds(int column, int row) const {
    return column >= left && column <= right && row >= top && row <= bottom;
  }
};

TextBox BoxOf(const NotedText& noted) {
  return {std::max(0, noted.x + TextAdvance),
          std::min(FrameWidth - 1, noted.x + TextAdvance * noted.text.Length() + 15),
          std::max(0, static_cast<int>(noted.y)), std::min(FrameHeight - 1, noted.y + 15)};
}

// The screen still holds every ink pixel of the text inside its box.
bool InkOnScreen(const NotedText& noted, const TextBox& box) {
  bool whole = true;
  ForEachInkPixel(noted.x, noted.y, noted.text, [&](const InkPixel& pixel) {
    for (int row = pixel.row; row < pixel.row + 2; ++row) {
      for (int column = pixel.column; column < pixel.column + 2; ++column) {
        if (box.Holds(column, row) && Screen[row * FrameWidth + column] != pixel.colour) {
          whole = false;
        }
      }
    }
  });
  return whole;
}

// Some ink shows a colour that a pixel around it does not: the same as the box showing
// two colours, ink or not. A blank is seen while anything is shown where it stands.
bool Seen(const NotedText& noted, const std::uint8_t* dac) {
  const TextBox box = BoxOf(noted);
  if (box.left > box.right || box.top > box.bottom || !InkOnScreen(noted, box)) return false;
  const std::uint8_t* first = dac + 3 * Screen[box.top * FrameWidth + box.left];
  for (int row = box.top; row <= box.bottom; ++row) {
    for (int column = box.left; column <= box.right; ++column) {
      if (std::memcmp(dac + 3 * Screen[row * FrameWidth + column], first, 3) != 0) return true;
    }
  }
  return false;
}

}  // namespace

const char* CaptionOf(std::string_view scene, const Text& text) {
  for (const CaptionedText& entry : CaptionTable) {
    if (scene == entry.scene && Words(text) == Words(entry.finnish)) return entry.english;
  }
  return nullptr;
}

void NoteText(Buffer buffer, std::int16_t x, std::int16_t y, const Text& text) {
  const char* caption = DrawingScene != nullptr ? CaptionOf(DrawingScene, text) : nullptr;
  if (caption == nullptr) {
    if (Watch != nullptr) Watch(DrawingScene != nullptr ? DrawingScene : "", text);
    return;
  }
  Notes* notes = NotesOf(buffer);
  if (notes == nullptr) return;
  auto begin = notes->texts.begin(), end = begin + notes->count;
  if (std::any_of(begin, end, [&](const NotedText& n) { return SameText(n, x, y, text); })) return;
  if (notes->count == Notes::Capacity) {
    std::rotate(begin, begin + 1, end);
    --notes->count;
  }
  notes->texts[notes->count++] = {caption, x, y, text};
}

void ForgetTexts(Buffer buffer) {
  if (Notes* notes = NotesOf(buffer)) notes->count = 0;
}

void CarryTexts(Buffer source, Buffer destination) {
  Notes* to = NotesOf(destination);
  if (to == nullptr) return;
  const Notes* from = NotesOf(source);
  if (from == nullptr) {
    to->count = 0;
  } else {
    *to = *from;
  }
}

void WatchUncaptionedTexts(UncaptionedWatch watch) {
  Watch = watch;
}

const char* ShownCaption(const std::uint8_t* dac) {
  const Notes* notes = NotesOf(Screen);
  if (notes == nullptr) return nullptr;
  for (int i = 0; i < notes->count; ++i) {
    if (Seen(notes->texts[i], dac)) return notes->texts[i].caption;
  }
  return nullptr;
}
