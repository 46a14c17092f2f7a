// A CUPS backend for the print server of the tests: writes each job into the file that
// its device URI names ("xlumotest:/path"). Called without arguments it names itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 1) {
    std::puts("direct xlumotest \"Unknown\" \"xLumo test output\"");
    return 0;
  }
  if (argc != 6 && argc != 7) return 1;
  const char* uri = std::getenv("DEVICE_URI");
  if (!uri || std::strncmp(uri, "xlumotest:", 10) != 0) return 1;
  FILE* in = argc == 7 ? std::fopen(argv[6], "rb") : stdin;
  FILE* out = std::fopen(uri + 10, "wb");
  if (!in || !out) return 1;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    if (std::fwrite(buffer, 1, n, out) != n) return 1;
  const bool ok = !std::ferror(in) && std::fclose(out) == 0;
  if (in != stdin) std::fclose(in);
  return ok ? 0 : 1;
}
