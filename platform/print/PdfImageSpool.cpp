/*
 * Keeps large page images out of the PDF writer: Add compresses an image's pixels into an unnamed
 * spool file and hands back a tiny placeholder that carries the image's number. After the writer
 * has finished the PDF, AppendTo finds the placeholder objects through the cross-reference table
 * and appends an incremental update in which the same object numbers hold the real images. Open
 * must succeed before Add. The first spool failure is remembered, stops later additions and makes
 * AppendTo fail. A small parser reads just the PDF syntax this needs.
 */
#include "PdfImageSpool.h"

#include <QImage>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// The fastest level: a printed page's cells are large and mostly plain, where it
// loses little against the higher levels and takes a fraction of their time.
constexpr int kLevel = Z_BEST_SPEED;
// Size of the compressor's output buffer and of the blocks copied from the spool to the PDF.
constexpr size_t kChunk = size_t(1) << 16;
// A placeholder's pixels, as the writer stores them (red, green, blue): these eight
// bytes, then the image's number, most significant byte first.
constexpr char kMagic[8] = {'x', 'L', 'u', 'm', 'o', 'I', 'm', 'g'};
// Four pixels of three bytes hold 12 bytes: the 8 of kMagic and 4 for the number.
constexpr int kPlaceholderWidth = 4;


// True when the three bytes of every pixel are equal, which does not depend on whether red or blue
// comes first. Such an image is stored with one byte per pixel, a third of the data before
// compression.
bool allGrey(const DeviceContext::PixelRows& rows) {
  for (int y = 0; y < rows.Height; ++y) {
    const uint8_t* p = rows.Row(y);
    const uint8_t* end = p + 3 * size_t(rows.Width);
    for (; p < end; p += 3)
      if (p[0] != p[1] || p[1] != p[2]) return false;
  }
  return true;
}

// All of size bytes at offset, through pread or pwrite.
template <typename Io, typename Bytes>
bool whole(Io io, int fd, int64_t offset, Bytes* data, size_t size) {
  while (size > 0) {
    // One call may transfer less than asked, so the loop goes on from where it stopped.
    const ssize_t n = io(fd, data, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    // A result of 0, such as a read at the end of the file, is a failure too. It sets no errno, so
    // callers have a code of their own for errno 0.
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
    offset += n;
  }
  return true;
}

bool readAt(int fd, int64_t offset, char* data, size_t size) { return whole(::pread, fd, offset, data, size); }
bool writeAt(int fd, int64_t offset, const char* data, size_t size) {
  return whole(::pwrite, fd, offset, data, size);
}

bool integer(const std::string& text, int64_t& value) {
  // 18 digits always fit in int64_t, and so does the sum of two such numbers. Signs other than a
  // leading minus and decimal points are refused.
  if (text.empty() || text.size() > 18) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(std::isdigit(static_cast<unsigned char>(text[i])) || (i == 0 && text[i] == '-'))) return false;
  value = std::strtoll(text.c_str(), nullptr, 10);
  return true;
}

// Just enough of PDF's syntax to read the writer's cross-reference table, its
// trailer and its image objects.
class PdfText {
public:
  explicit PdfText(const std::string& text) : s(text) {}

  void SkipWhite(size_t& pos) const {
    while (pos < s.size()) {
      if (white(s[pos])) {
        ++pos;
      } else if (s[pos] == '%') {
        while (pos < s.size() && s[pos] != '\n' && s[pos] != '\r') ++pos;
      } else {
        break;
      }
    }
  }

  // A name, number or keyword, "<<", ">>", "[", "]", a string or a hex string;
  // empty at the end.
  std::string Token(size_t& pos) const {
    SkipWhite(pos);
    const size_t n = s.size(), start = pos;
    if (pos >= n) return {};
    const char c = s[pos];
    // "<<" and ">>" are tested before the single "<", which would otherwise be read as the start
    // of a hex string.
    if ((c == '<' || c == '>') && pos + 1 < n && s[pos + 1] == c) {
      pos += 2;
      return c == '<' ? "<<" : ">>";
    }
    if (c == '(') {
      // Brackets nest inside a string, so "(a(b)c)" is one token.
      for (int depth = 0; pos < n;) {
        const char d = s[pos++];
        // Skips the escaped character, so "\)" does not close the string. At the end of the text
        // this can step past it, which the std::min below corrects.
        if (d == '\\') ++pos;
        else if (d == '(') ++depth;
        else if (d == ')' && --depth == 0) break;
      }
    } else if (c == '<') {
      pos = s.find('>', pos);
      pos = pos == std::string::npos ? n : pos + 1;
    } else {
      // The slash is a delimiter itself, so it is taken first and the name read after it:
      // "/Type/XObject" gives "/Type", then "/XObject". Another delimiter, such as "[", stands
      // alone.
      if (c == '/' || delimiter(c)) ++pos;
      if (c == '/' || !delimiter(c))
        while (pos < n && !white(s[pos]) && !delimiter(s[pos])) ++pos;
    }
    pos = std::min(pos, n);
    return s.substr(start, pos - start);
  }

  // A whole value as text: a dictionary or array with all it holds, a reference
  // "n g R", or one token.
  bool Value(size_t& pos, std::string& out) const {
    SkipWhite(pos);
    const size_t start = pos;
    const std::string t = Token(pos);
    if (t.empty()) return false;
    int64_t number = 0;
    if (t == "<<" || t == "[") {
      for (int depth = 1; depth > 0;) {
        const std::string u = Token(pos);
        // The text ended inside the dictionary or array; without this the loop would not stop.
        if (u.empty()) return false;
        if (u == "<<" || u == "[") ++depth;
        else if (u == ">>" || u == "]") --depth;
      }
    } else if (integer(t, number)) {
      // Looks ahead on a copy: "12 0 R" is taken whole, while for "12 /Height" pos stays right
      // after the 12.
      size_t after = pos;
      if (integer(Token(after), number) && Token(after) == "R") pos = after;
    }
    out = s.substr(start, pos - start);
    return true;
  }

  // Leaves pos behind the closing ">>". Values are kept as raw text, a repeated key keeps its last
  // value, and after a failure entries may be partly filled.
  bool Dictionary(size_t& pos, std::map<std::string, std::string>& entries) const {
    if (Token(pos) != "<<") return false;
    for (;;) {
      const std::string key = Token(pos);
      if (key == ">>") return true;
      if (key.size() < 2 || key[0] != '/') return false;
      std::string value;
      if (!Value(pos, value)) return false;
      entries[key] = value;
    }
  }

  // "n g obj" at pos.
  bool ObjectHeader(size_t& pos, int64_t& number, int64_t& generation) const {
    // The && operators fix the order of the three reads, each of which moves pos.
    return integer(Token(pos), number) && integer(Token(pos), generation) && Token(pos) == "obj";
  }

private:
  static bool white(char c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
  // strchr also finds the terminating zero, so a zero byte has to be excluded first; it counts as
  // white space here.
  static bool delimiter(char c) { return c && std::strchr("()<>[]{}/%", c); }
  // A reference, not a copy: the text must outlive this object.
  const std::string& s;
};

// The writer's file: where each object stands and what its trailer says.
struct PdfLayout {
  // Indexed by object number.
  std::vector<int64_t> Offsets;  // -1 for a free object
  std::map<std::string, std::string> Trailer;
  int64_t Xref = 0;
};

bool readLayout(const std::string& file, const PdfText& pdf, PdfLayout& layout) {
  // The last occurrence counts, as the end of the file names the table in force. The 9 below is
  // the length of the word.
  const size_t tail = file.rfind("startxref");
  if (tail == std::string::npos) return false;
  size_t pos = tail + 9;
  if (!integer(pdf.Token(pos), layout.Xref) || layout.Xref < 0 || size_t(layout.Xref) >= file.size()) return false;
  pos = size_t(layout.Xref);
  if (pdf.Token(pos) != "xref") return false;
  for (;;) {
    const std::string t = pdf.Token(pos);
    if (t == "trailer") break;
    int64_t first = 0, count = 0;
    // A table cannot list more objects than the file has bytes; this bounds the resize below when
    // the numbers are nonsense.
    if (!integer(t, first) || !integer(pdf.Token(pos), count) || first < 0 || count < 0 ||
        first + count > int64_t(file.size()))
      return false;
    // A section "3 2" describes objects 3 and 4. Numbers that no section mentions stay at -1.
    if (layout.Offsets.size() < size_t(first + count)) layout.Offsets.resize(size_t(first + count), -1);
    for (int64_t i = 0; i < count; ++i) {
      int64_t offset = 0, generation = 0;
      if (!integer(pdf.Token(pos), offset) || !integer(pdf.Token(pos), generation)) return false;
      const std::string kind = pdf.Token(pos);
      if (kind != "n" && kind != "f") return false;
      // An offset of 0 or beyond the file is treated like a free entry, so later code can index
      // the text with any offset that is not negative.
      layout.Offsets[size_t(first + i)] = kind == "n" && offset > 0 && size_t(offset) < file.size() ? offset : -1;
    }
  }
  // One table, as the writer makes it: anything else is not ours to extend.
  return pdf.Dictionary(pos, layout.Trailer) && layout.Trailer.count("/Root") && !layout.Trailer.count("/Prev") &&
         !layout.Trailer.count("/Encrypt") && !layout.Trailer.count("/XRefStm");
}

// The object number of a reference "n g R".
bool reference(const std::string& text, int64_t& number) {
  long long n = 0, g = 0;
  char r = 0;
  int used = 0;
  // %n records how far the match went and is not counted in the result of 3; comparing it with the
  // size rejects trailing text, as in "5 0 R x".
  if (std::sscanf(text.c_str(), "%lld %lld %c%n", &n, &g, &r, &used) != 3 || r != 'R' ||
      size_t(used) != text.size() || n < 0)
    return false;
  number = n;
  return true;
}

// The number a placeholder's image object carries, or 0 when the object at pos
// (after its dictionary) is none.
uint32_t placeholderId(const std::string& file, const PdfText& pdf, const PdfLayout& layout, size_t pos,
                       const std::map<std::string, std::string>& dict) {
  const auto entry = [&](const char* key) {
    const auto it = dict.find(key);
    return it == dict.end() ? std::string() : it->second;
  };
  // The cheap dictionary tests come first; the Token call at the end moves pos behind the word
  // "stream".
  if (entry("/Subtype") != "/Image" || entry("/Width") != std::to_string(kPlaceholderWidth) ||
      entry("/Height") != "1" || pdf.Token(pos) != "stream")
    return 0;
  // At most one line end, CR LF or LF, separates the keyword from the data. Skipping more could
  // swallow data bytes that look like line ends.
  if (pos < file.size() && file[pos] == '\r') ++pos;
  if (pos < file.size() && file[pos] == '\n') ++pos;
  int64_t length = -1, number = 0;
  // The length is either a number or a reference to an object that holds it, and in that case the
  // object is looked up through the table.
  if (!integer(entry("/Length"), length)) {
    if (!reference(entry("/Length"), number) || size_t(number) >= layout.Offsets.size() ||
        layout.Offsets[size_t(number)] < 0)
      return 0;
    size_t at = size_t(layout.Offsets[size_t(number)]);
    int64_t n = 0, g = 0;
    if (!pdf.ObjectHeader(at, n, g) || n != number || !integer(pdf.Token(at), length)) return 0;
  }
  // A placeholder has 12 bytes of pixels, so a long stream cannot be one and is not unpacked.
  if (length < 0 || length > 4096 || pos + size_t(length) > file.size()) return 0;
  std::string filter = entry("/Filter");
  // A filter may be written as a name or as an array of one: "[ /FlateDecode ]" becomes
  // "/FlateDecode".
  filter.erase(std::remove_if(filter.begin(), filter.end(), [](char c) { return c == '[' || c == ']' || c == ' '; }),
               filter.end());
  // Slightly larger than the 12 bytes expected: a somewhat longer image fails the size test below,
  // and a much longer one fails in uncompress.
  unsigned char pixels[16];
  uLongf size = sizeof pixels;
  if (filter == "/FlateDecode") {
    if (::uncompress(pixels, &size, reinterpret_cast<const Bytef*>(file.data() + pos), uLong(length)) != Z_OK)
      return 0;
  } else if (filter.empty() && size_t(length) <= sizeof pixels) {
    std::memcpy(pixels, file.data() + pos, size_t(length));
    size = uLongf(length);
  } else {
    return 0;
  }
  if (size != 3 * kPlaceholderWidth || std::memcmp(pixels, kMagic, sizeof kMagic) != 0) return 0;
  // The bytes 0, 0, 1, 2 give 1 * 256 + 2 = 258, the reverse of the split in Add.
  return uint32_t(pixels[8]) << 24 | uint32_t(pixels[9]) << 16 | uint32_t(pixels[10]) << 8 | pixels[11];
}

}  // namespace

std::string SystemErrorText(const std::string& What, int Error) { return What + ": " + std::strerror(Error); }

struct PdfImageSpool::Deflater {
  z_stream Stream{};
  // Set after a successful deflateInit, so the destructor does not end a stream that was never set
  // up.
  bool Ready = false;
  ~Deflater() {
    if (Ready) ::deflateEnd(&Stream);
  }
};

PdfImageSpool::PdfImageSpool() : FDeflater(std::make_unique<Deflater>()) {}

PdfImageSpool::~PdfImageSpool() {
  if (FFd >= 0) ::close(FFd);
}

bool PdfImageSpool::Open(const std::string& Folder, std::string& Error) {
  FFd = ::open(Folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (FFd < 0) {
    // File systems without unnamed files: a named one, unlinked at once.
    std::string name = Folder + "/.xLumo-images-XXXXXX";
    // mkostemp replaces the X characters in place, so name then holds the real path for unlink.
    // The data lives on until the descriptor is closed.
    FFd = ::mkostemp(name.data(), O_CLOEXEC);
    if (FFd >= 0) ::unlink(name.c_str());
  }
  if (FFd < 0) {
    Error = SystemErrorText("Datei in " + Folder, errno);
    return false;
  }
  if (::deflateInit(&FDeflater->Stream, kLevel) != Z_OK) {
    Error = "Der Bildspeicher kann nicht angelegt werden.";
    return false;
  }
  FDeflater->Ready = true;
  FOut.resize(kChunk);
  return true;
}

// Appends at FSize, which moves only after a complete write. A failure is kept in FFailure and
// blocks every later Add.
bool PdfImageSpool::Write(const void* Data, size_t Size) {
  if (!writeAt(FFd, FSize, static_cast<const char*>(Data), Size)) {
    FFailure = SystemErrorText("Bildspeicher", errno ? errno : ENOSPC);
    return false;
  }
  FSize += int64_t(Size);
  return true;
}

bool PdfImageSpool::Add(const DeviceContext::PixelRows& Rows, QImage& Placeholder) {
  if (FFd < 0 || !FDeflater->Ready || !FFailure.empty() || Rows.Width <= 0 || Rows.Height <= 0) return false;
  Image image;
  // Numbers start at 1, because placeholderId returns 0 for "no placeholder"; image n is found at
  // FImages[n - 1].
  image.Id = uint32_t(FImages.size() + 1);
  image.Width = Rows.Width;
  image.Height = Rows.Height;
  image.Grey = allGrey(Rows);
  image.Offset = FSize;
  z_stream& z = FDeflater->Stream;
  // Starts a fresh zlib stream with the same allocated state, so each image can be unpacked by
  // itself.
  if (::deflateReset(&z) != Z_OK) {
    FFailure = "Der Bildspeicher ist gestört.";
    return false;
  }
  const size_t width = size_t(Rows.Width);
  std::vector<uint8_t> line(image.Grey ? width : 3 * width);
  // The output is red, green, blue. With Rgb set the offsets are 0 and 2; otherwise the source has
  // blue first and they are 2 and 0.
  const int red = Rows.Rgb ? 0 : 2, blue = 2 - red;
  // One round more than there are rows: the extra one has no input and tells deflate to finish.
  for (int y = 0; y <= Rows.Height; ++y) {
    const bool last = y == Rows.Height;
    if (!last) {
      const uint8_t* p = Rows.Row(y);
      if (image.Grey) {
        for (size_t x = 0; x < width; ++x) line[x] = p[3 * x];
      } else {
        for (size_t x = 0; x < width; ++x) {
          line[3 * x] = p[3 * x + red];
          line[3 * x + 1] = p[3 * x + 1];
          line[3 * x + 2] = p[3 * x + blue];
        }
      }
    }
    z.next_in = last ? nullptr : line.data();
    z.avail_in = last ? 0 : uInt(line.size());
    int result = Z_OK;
    // A full output buffer may mean that more is waiting, so the same input goes on; the last
    // round repeats until the stream has ended. Z_BUF_ERROR, which only says there was nothing
    // left to do, is not a failure.
    do {
      z.next_out = FOut.data();
      z.avail_out = uInt(FOut.size());
      result = ::deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      if (result == Z_STREAM_ERROR) {
        FFailure = "Der Bildspeicher ist gestört.";
        return false;
      }
      if (!Write(FOut.data(), FOut.size() - z.avail_out)) return false;
    } while (z.avail_out == 0 || (last && result != Z_STREAM_END));
  }
  image.Length = FSize - image.Offset;
  // Recorded only when the whole stream is in the spool, so each listed offset and length
  // describes complete data.
  FImages.push_back(image);

  QImage placeholder(kPlaceholderWidth, 1, QImage::Format_RGB32);
  uint8_t bytes[3 * kPlaceholderWidth];
  std::memcpy(bytes, kMagic, sizeof kMagic);
  // Most significant byte first: 258 is stored as 0, 0, 1, 2.
  for (int i = 0; i < 4; ++i) bytes[8 + i] = uint8_t(image.Id >> (24 - 8 * i));
  for (int x = 0; x < kPlaceholderWidth; ++x)
    placeholder.setPixel(x, 0, qRgb(bytes[3 * x], bytes[3 * x + 1], bytes[3 * x + 2]));
  Placeholder = placeholder;
  return true;
}

bool PdfImageSpool::AppendTo(int PdfFd, std::string& Error) {
  if (!FFailure.empty()) {
    Error = FFailure;
    return false;
  }
  // With nothing spooled the PDF is left as the writer made it.
  if (FImages.empty()) return true;
  const auto fail = [&](const std::string& why) {
    Error = why;
    return false;
  };
  struct stat st{};
  if (::fstat(PdfFd, &st) != 0) return fail(SystemErrorText("PDF-Datei", errno));
  std::string file(size_t(st.st_size), '\0');
  if (!readAt(PdfFd, 0, file.data(), file.size())) return fail(SystemErrorText("PDF-Datei", errno ? errno : EIO));

  const PdfText pdf(file);
  PdfLayout layout;
  if (!readLayout(file, pdf, layout)) return fail("Die PDF-Datei hat keine lesbare Objekttabelle.");
  size_t found = 0;
  for (size_t number = 0; number < layout.Offsets.size(); ++number) {
    if (layout.Offsets[number] < 0) continue;
    size_t pos = size_t(layout.Offsets[number]);
    int64_t n = 0, generation = 0;
    std::map<std::string, std::string> dict;
    // An entry whose offset does not lead to an object of that number with a dictionary is passed
    // over, not treated as an error.
    if (!pdf.ObjectHeader(pos, n, generation) || n != int64_t(number) || !pdf.Dictionary(pos, dict)) continue;
    const uint32_t id = placeholderId(file, pdf, layout, pos, dict);
    // The number must belong to this spool, and the first object found for an image is kept.
    if (id == 0 || id > FImages.size() || FImages[id - 1].Object != 0) continue;
    Image& image = FImages[id - 1];
    image.Object = int32_t(number);
    image.Generation = int32_t(generation);
    const auto interpolate = dict.find("/Interpolate");
    // The real image replaces the whole dictionary, so the writer's choice of smoothing has to be
    // carried over.
    image.Interpolate = interpolate != dict.end() && interpolate->second == "true";
    ++found;
  }
  // An image the writer left out (drawn nowhere) has no object; none found at all
  // means a file this spool does not understand.
  if (found == 0) return fail("Die Bilder der PDF-Datei sind nicht zu finden.");

  // The update: the images as new versions of their objects, their cross-reference
  // section and a trailer that leads back to the writer's.
  int64_t at = int64_t(file.size());
  // Makes the first new object start on a line of its own.
  std::string text = file.empty() || file.back() == '\n' ? "" : "\n";
  std::vector<std::pair<const Image*, int64_t>> objects;
  std::string chunk(kChunk, '\0');
  // Writes at the current end and moves it, so at is the position of the next byte to be written.
  const auto put = [&](const std::string& bytes) {
    if (!writeAt(PdfFd, at, bytes.data(), bytes.size())) return false;
    at += int64_t(bytes.size());
    return true;
  };
  for (const Image& image : FImages) {
    if (image.Object == 0) continue;
    // The pending text comes before the object: with 1000 bytes in the file and a line break
    // pending, the object starts at 1001. The pointer stays valid because FImages does not change
    // here.
    objects.emplace_back(&image, at + int64_t(text.size()));
    text += std::to_string(image.Object) + " " + std::to_string(image.Generation) +
            " obj\n<<\n/Type /XObject\n/Subtype /Image\n/Width " + std::to_string(image.Width) + "\n/Height " +
            std::to_string(image.Height) + "\n/BitsPerComponent 8\n/ColorSpace " +
            (image.Grey ? "/DeviceGray" : "/DeviceRGB") + "\n/Length " + std::to_string(image.Length) +
            "\n/Filter /FlateDecode\n" + (image.Interpolate ? "/Interpolate true\n" : "") + ">>\nstream\n";
    if (!put(text)) return fail(SystemErrorText("PDF-Datei", errno ? errno : ENOSPC));
    for (int64_t done = 0; done < image.Length;) {
      // The last block is shorter: 100000 bytes are copied as 65536 and 34464.
      const size_t n = size_t(std::min<int64_t>(int64_t(kChunk), image.Length - done));
      chunk.resize(n);
      if (!readAt(FFd, image.Offset + done, chunk.data(), n))
        return fail(SystemErrorText("Bildspeicher", errno ? errno : EIO));
      if (!put(chunk)) return fail(SystemErrorText("PDF-Datei", errno ? errno : ENOSPC));
      done += int64_t(n);
    }
    // Not written yet: it goes out together with the next object's header, or with the
    // cross-reference table after the last image.
    text = "\nendstream\nendobj\n";
  }
  // The images are in the order they were added; the table is written by ascending object number.
  std::sort(objects.begin(), objects.end(),
            [](const auto& a, const auto& b) { return a.first->Object < b.first->Object; });
  // Includes the pending end of the last object, since the table follows it.
  const int64_t xref = at + int64_t(text.size());
  text += "xref\n";
  char line[48];
  for (const auto& [image, offset] : objects) {
    // Each object gets a section of one entry. PDF fixes an entry at 20 bytes, hence the padded
    // numbers and the blank before the line break.
    std::snprintf(line, sizeof line, "%d 1\n%010lld %05d n \n", image->Object, static_cast<long long>(offset),
                  image->Generation);
    text += line;
  }
  text += "trailer\n<<\n";
  // /Size can stay as it is, because the update reuses existing object numbers and adds none.
  for (const char* key : {"/Size", "/Root", "/Info", "/ID"}) {
    const auto it = layout.Trailer.find(key);
    if (it != layout.Trailer.end()) text += std::string(key) + " " + it->second + "\n";
  }
  // /Prev leads to the writer's table, where a reader finds every object this update does not
  // replace.
  text += "/Prev " + std::to_string(layout.Xref) + "\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  if (!put(text)) return fail(SystemErrorText("PDF-Datei", errno ? errno : ENOSPC));
  return true;
}
