// demo-picture: lists the pictures of a picture file, decodes one to PNG through the
// show's own decoder, and writes picture files from PNG pictures.

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gfx/palette.h"
#include "picture/picture_file.h"
#include "picture/picture_format.h"
#include "platform/command_line.h"
#include "platform/dac_colour.h"
#include "platform/native/virtual_platform.h"
#include "platform/program_exit.h"
#include "tools/picture/encoder.h"
#include "tools/png/png_io.h"

namespace {

// Printed on an empty command line and appended to every usage error.
constexpr const char* Usage =
    "Usage: demo-picture info FILE\n"
    "  or:  demo-picture decode FILE INDEX OUT.png [--palette FILE:INDEX | --palette grey]\n"
    "  or:  demo-picture encode OUT --format N|auto IN.png...\n"
    "The picture file tool of the show: its pictures listed, decoded and encoded.\n"
    "\n"
    "  info      every picture of FILE: index (from 0), offset, format, key, palette,\n"
    "            size in bytes\n"
    "  decode    picture INDEX as an indexed 320x200 PNG, with its own palette or the\n"
    "            one given (a picture without a palette needs one)\n"
    "  encode    indexed 320x200 PNGs as a picture file, in format 0-9, or auto for the\n"
    "            smallest; their palettes become picture palettes where the format has one\n";

// Every picture is read through this one slot of the show's picture files.
constexpr int ReaderSlot = 0;

struct Failure {
  int code;
  std::string message;
};

// Failures unwind to main as exceptions, and main prints the message and returns the code: 1 for
// faults in files, 2 for bad usage.
[[noreturn]] void Fail(std::string message) {
  throw Failure{1, std::move(message)};
}

[[noreturn]] void BadUsage(std::string message) {
  throw Failure{2, std::move(message) + "\n" + Usage};
}

// stoi's invalid_argument and out_of_range are both logic_errors and leave value at -1, and
// trailing text leaves end short, so "12x" and "-1" are both rejected.
int Number(const std::string& text, const char* what) {
  std::size_t end = 0;
  int value = -1;
  try {
    value = std::stoi(text, &end);
  } catch (const std::logic_error&) {
  }
  if (end != text.size() || value < 0) BadUsage(std::string("not ") + what + ": " + text);
  return value;
}

struct PictureEntry {
  int index = 0;
  long offset = 0, size = 0;
  int format = 0;
  std::optional<int> key;
  bool cutShort = false;  // the picture needed bytes beyond the end of the file
};

// A picture file read picture by picture through the show's decoder, on a virtual
// machine whose data folder is the file's folder.
class PictureReader {
 public:
  // The machine is installed before the file is opened, and the destructor closes the files before
  // it uninstalls the machine.
  explicit PictureReader(const std::string& path)
      : path_(path), machine_({.dataDirectory = FolderOf(path)}) {
    ReadWhole(path);
    SetMachine(&machine_);
    OpenPictureFile(std::filesystem::path(path).filename().string(), ReaderSlot);
  }
  ~PictureReader() {
    CloseAllPictureFiles();
    SetMachine(nullptr);
  }
  // Copying is deleted because the address of machine_ has been handed to SetMachine.
  PictureReader(const PictureReader&) = delete;
  PictureReader& operator=(const PictureReader&) = delete;

  // Progress is the decoder's position, not bytes_; a picture that runs past the end leaves the
  // position beyond Size(), which also ends the reading.
  bool AtEnd() const { return PictureFilePosition(ReaderSlot) >= Size(); }
  const std::string& Path() const { return path_; }

  // The next picture into `frame` and, where it has one, TargetPalette.
  PictureEntry Next(std::array<std::uint8_t, BlockSize>& frame) {
    PictureEntry entry{.index = count_++, .offset = PictureFilePosition(ReaderSlot)};
    // The format is the last byte of the header; past the end of the file ByteAt gives
    // EndOfFileByte.
    entry.format = ByteAt(entry.offset + PictureHeaderSize - 1);
    // A format code at or above the count is a header alone and has no key.
    if (entry.format < PictureFormatCount && FormatCoding(entry.format) != PixelCoding::Raw) {
      entry.key = ByteAt(entry.offset + PictureHeaderSize);
    }
    DecodePicture(frame.data(), ReaderSlot);
    // The size is how far the decoder moved, which can be more than the file holds.
    entry.size = PictureFilePosition(ReaderSlot) - entry.offset;
    entry.cutShort = entry.offset + entry.size > Size();
    return entry;
  }

 private:
  void ReadWhole(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) Fail("cannot read " + path + ": " + std::strerror(errno));
    std::array<std::uint8_t, 65536> chunk;
    // Reads in 64 KiB chunks until fread returns 0, then uses ferror to tell a read error from the
    // end of the file.
    while (const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file)) {
      bytes_.insert(bytes_.end(), chunk.begin(), chunk.begin() + static_cast<long>(got));
    }
    const bool failed = std::ferror(file) != 0;
    // errno is saved before fclose can change it.
    const int error = errno;
    std::fclose(file);
    if (failed) Fail("cannot read " + path + ": " + std::strerror(error));
  }
  static std::string FolderOf(const std::string& path) {
    const auto folder = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent, so the current folder is used.
    return folder.empty() ? "." : folder.string();
  }
  long Size() const { return static_cast<long>(bytes_.size()); }
  std::uint8_t ByteAt(long i) const { return i < Size() ? bytes_[i] : EndOfFileByte; }

  std::string path_;
  VirtualPlatform machine_;
  std::vector<std::uint8_t> bytes_;
  int count_ = 0;
};

std::string Describe(const PictureReader& reader, const PictureEntry& entry) {
  return "picture " + std::to_string(entry.index) + " of " + reader.Path();
}

void CheckWhole(const PictureReader& reader, const PictureEntry& entry) {
  if (entry.cutShort) {
    Fail(Describe(reader, entry) + " is cut short: the file ends inside it");
  }
}

int Info(const std::string& path) {
  PictureReader reader(path);
  std::array<std::uint8_t, BlockSize> frame{};
  std::printf("%5s %9s %6s %4s %7s %7s\n", "index", "offset", "format", "key", "palette", "bytes");
  while (!reader.AtEnd()) {
    const PictureEntry entry = reader.Next(frame);
    const bool palette = entry.format < PictureFormatCount && FormatHasPalette(entry.format);
    std::printf("%5d %9ld %6d %4s %7s %7ld%s\n", entry.index, entry.offset, entry.format,
                entry.key ? std::to_string(*entry.key).c_str() : "-", palette ? "yes" : "no",
                entry.size, entry.format < PictureFormatCount ? "" : "  (header alone)");
    // The line is printed before the check, so a picture that is cut short still shows its entry
    // before the tool fails.
    CheckWhole(reader, entry);
  }
  return 0;
}

struct DecodedPicture {
  std::array<std::uint8_t, BlockSize> frame{};
  std::optional<Palette> palette;
};

DecodedPicture DecodeAt(const std::string& path, int index) {
  PictureReader reader(path);
  DecodedPicture decoded;
  // The reader only moves forward, so each earlier picture is decoded in turn, and each one must
  // be whole.
  for (int i = 0; i <= index; ++i) {
    if (reader.AtEnd()) {
      Fail(path + " has " + std::to_string(i) + " pictures; there is no picture " +
           std::to_string(index));
    }
    // TargetPalette is cleared before each decode, and only the result of a palette format is
    // kept.
    TargetPalette.fill(0);
    const PictureEntry entry = reader.Next(decoded.frame);
    CheckWhole(reader, entry);
    if (i < index) continue;
    if (entry.format >= PictureFormatCount) {
      Fail(Describe(reader, entry) + " is a header alone (format " + std::to_string(entry.format) +
           "): it has no pixels");
    }
    if (FormatHasPalette(entry.format)) decoded.palette = TargetPalette;
  }
  return decoded;
}

Palette ChosenPalette(const std::string& choice) {
  if (choice == "grey") {
    Palette grey;
    // i / 3 is the entry of each R, G and B byte, so entry e gets ByteToDacLevel(e) in all three
    // channels: a grey ramp.
    for (int i = 0; i < PaletteBytes; ++i)
      grey[i] = ByteToDacLevel(static_cast<std::uint8_t>(i / 3));
    return grey;
  }
  // rfind splits at the last colon, so "a:b.pic:3" means picture 3 of "a:b.pic".
  const std::size_t colon = choice.rfind(':');
  if (colon == std::string::npos) BadUsage("--palette takes FILE:INDEX or grey, not " + choice);
  const std::string path = choice.substr(0, colon);
  const int index = Number(choice.substr(colon + 1), "a picture index");
  const DecodedPicture source = DecodeAt(path, index);
  if (!source.palette) {
    Fail("picture " + std::to_string(index) + " of " + path + " has no palette");
  }
  return *source.palette;
}

int Decode(const std::vector<std::string>& args) {
  // The command takes either three arguments, or five with --palette in the fourth place.
  if (args.size() != 3 && !(args.size() == 5 && args[3] == "--palette")) {
    BadUsage("decode takes FILE INDEX OUT.png [--palette FILE:INDEX | --palette grey]");
  }
  const DecodedPicture picture = DecodeAt(args[0], Number(args[1], "a picture index"));
  if (args.size() == 3 && !picture.palette) {
    Fail("picture " + args[1] + " of " + args[0] +
         " has no palette: give --palette FILE:INDEX or --palette grey");
  }
  // A palette that is given overrides the picture's own; the picture's palette is dereferenced
  // only when the check above has shown it exists.
  const Palette palette = args.size() == 5 ? ChosenPalette(args[4]) : *picture.palette;
  png_io::IndexedImage image{.width = FrameWidth, .height = FrameHeight};
  image.pixels.assign(picture.frame.begin(), picture.frame.begin() + FrameSize);
  // Each of the 256 entries is widened from DAC levels to 8-bit PNG colours.
  for (int e = 0; e < 256; ++e) {
    image.palette.push_back({DacLevelToByte(palette[3 * e]), DacLevelToByte(palette[3 * e + 1]),
                             DacLevelToByte(palette[3 * e + 2])});
  }
  const std::string problem = png_io::WriteIndexed(args[2], image);
  if (!problem.empty()) Fail(problem);
  return 0;
}

picture_codec::Picture ReadPng(const std::string& path) {
  png_io::IndexedImage image;
  const std::string problem = png_io::ReadIndexed(path, image);
  if (!problem.empty()) Fail(problem);
  if (image.width != FrameWidth || image.height != FrameHeight) {
    Fail(path + " is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
         "; a picture is 320x200");
  }
  picture_codec::Picture picture;
  std::copy(image.pixels.begin(), image.pixels.end(), picture.pixels.begin());
  picture.palette.emplace();  // entries the PNG lacks stay black
  for (std::size_t e = 0; e < image.palette.size(); ++e) {
    // Every PNG is given a palette, so auto always chooses among the palette formats for PNG
    // input.
    for (int c = 0; c < 3; ++c) (*picture.palette)[3 * e + c] = ByteToDacLevel(image.palette[e][c]);
  }
  return picture;
}

int Encode(const std::vector<std::string>& args) {
  std::optional<int> format;  // empty: the smallest
  std::optional<std::string> out;
  std::vector<std::string> inputs;
  bool formatGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--format") {
      // --format can appear anywhere and a later one overrides an earlier one; the first other
      // argument is OUT and the rest are inputs.
      if (i + 1 >= args.size()) BadUsage("--format needs N (0-9) or auto");
      const std::string& value = args[++i];
      formatGiven = true;
      // auto leaves format empty but still counts as given.
      if (value != "auto") format = Number(value, "a format (0-9 or auto)");
      if (format && *format >= PictureFormatCount) BadUsage("no picture format " + value);
    } else if (!out) {
      out = args[i];
    } else {
      inputs.push_back(args[i]);
    }
  }
  if (!out || !formatGiven || inputs.empty())
    BadUsage("encode takes OUT --format N|auto IN.png...");
  // Pictures are joined in argument order with nothing between them, and OUT is opened only after
  // every input has been encoded, so a failure leaves it unwritten.
  std::vector<std::uint8_t> file;
  for (const std::string& input : inputs) {
    const picture_codec::Picture picture = ReadPng(input);
    const std::vector<std::uint8_t> coded =
        format ? picture_codec::Encode(picture, *format) : picture_codec::EncodeSmallest(picture);
    file.insert(file.end(), coded.begin(), coded.end());
  }
  std::ofstream written(*out, std::ios::binary);
  written.write(reinterpret_cast<const char*>(file.data()),
                static_cast<std::streamsize>(file.size()));
  written.close();
  // A failed flush on close sets failbit, so this one check covers errors on opening and on
  // writing.
  if (!written) Fail("cannot write " + *out);
  return 0;
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cerr << Usage;
    return 2;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // info takes exactly one argument; any other count falls through to the usage error.
  if (args[0] == "info" && rest.size() == 1) return Info(rest[0]);
  if (args[0] == "decode") return Decode(rest);
  if (args[0] == "encode") return Encode(rest);
  // BadUsage throws, so control never reaches the end of Run.
  BadUsage("unknown command or arguments: " + args[0]);
}

}  // namespace

int main(int argc, char** argv) {
  if (AnsweredHelpOrVersion(argc, argv, "demo-picture", Usage)) return 0;
  try {
    // Failure from this tool and ProgramExit from the show's code are both turned into a message
    // and an exit code.
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const Failure& failure) {
    std::cerr << "demo-picture: " << failure.message << "\n";
    return failure.code;
  } catch (const ProgramExit& exit) {
    std::cerr << "demo-picture: " << exit.line << "\n";
    return exit.code;
  }
}
