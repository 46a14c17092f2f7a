#pragma once
// Pieces of the shell scripts that screen tests run against the real program.
#include <string>

// A shell function for the actions: "settle NAME" takes screenshots ($grab) a second
// apart until three in a row are alike (at most 40 s), the last into NAME; so a busy
// machine gets the time it needs to draw.
constexpr const char* kSettle =
    "settle() {\n"
    "  \"$grab\" \"$1\"; i=1; still=0\n"
    "  while [ $i -le 40 ] && [ $still -lt 2 ]; do\n"
    "    sleep 1; \"$grab\" settle.bmp\n"
    "    if cmp -s settle.bmp \"$1\"; then still=$((still + 1)); else still=0; mv settle.bmp \"$1\"; fi\n"
    "    i=$((i + 1))\n"
    "  done\n"
    "}\n";

// A [MonitorSettings] record of a 1920 x 1080 monitor at that left edge, in use.
inline std::string monitorRecord(int Index, int Left, int Menu) {
  const std::string key = "Monitor" + std::to_string(Index) + "->";
  return key + "Left=" + std::to_string(Left) + "\n" + key + "Top=0\n" + key + "Rigth=" + std::to_string(Left + 1920) +
         "\n" + key + "Bottom=1080\n" + key + "Width=1920\n" + key + "Height=1080\n" + key +
         "MonitorID=" + std::to_string(Index) + "\n" + key + "Menu=" + std::to_string(Menu) + "\n" + key + "Used=1\n";
}
