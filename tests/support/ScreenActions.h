#pragma once
// Pieces of the shell scripts that screen tests run against the real program.
#include <string>

// Shell functions for the actions, so a busy machine gets the time it needs to draw:
//   settle NAME             screenshots ($grab) a second apart until three in a row are
//                           alike (at most 40 s), the last into NAME
//   shows_picture NAME X Y W  line Y of the screenshot NAME is not black over the W
//                           pixels from X
//   await_picture NAME X Y W [S]  screenshots until one shows a picture there (at most
//                           S seconds, 60 if not given), then a still screen into NAME;
//                           true when that shows it
//   await_change NAME BEFORE [S]  screenshots until one differs from the screenshot
//                           BEFORE (at most S seconds, 60 if not given), then a still
//                           screen into NAME
//   line NAME X Y W         the bytes of line Y of the screenshot NAME over the W pixels
//                           from X
//   await_light NAME X Y W [S]  screenshots until line Y shows light text there (more
//                           than 6 bytes above 200; at most S seconds, 90 if not given),
//                           then a still screen into NAME
//   await_other NAME BEFORE X Y W [S]  screenshots until line Y over the W pixels from X
//                           differs from the screenshot BEFORE's (at most S seconds, 60
//                           if not given), then a still screen into NAME
constexpr const char* kSettle =
    "settle() {\n"
    "  \"$grab\" \"$1\"; i=1; still=0\n"
    "  while [ $i -le 40 ] && [ $still -lt 2 ]; do\n"
    "    sleep 1; \"$grab\" settle.bmp\n"
    "    if cmp -s settle.bmp \"$1\"; then still=$((still + 1)); else still=0; mv settle.bmp \"$1\"; fi\n"
    "    i=$((i + 1))\n"
    "  done\n"
    "}\n"
    "shows_picture() {\n"
    "  bits=$(od -An -t u4 -j 10 -N 4 \"$1\"); w=$(od -An -t d4 -j 18 -N 4 \"$1\"); h=$(od -An -t d4 -j 22 -N 4 \"$1\")\n"
    "  lit=$(tail -c +$((bits + 1 + (h - 1 - $3) * ((w * 3 + 3) / 4 * 4) + $2 * 3)) \"$1\" | head -c $(($4 * 3)) |\n"
    "    tr -d '\\000' | wc -c)\n"
    "  [ $lit -gt 0 ]\n"
    "}\n"
    "await_picture() {\n"
    "  i=0; while [ $i -lt \"${5:-60}\" ]; do \"$grab\" \"$1\"; shows_picture \"$@\" && break; sleep 1; i=$((i + 1)); done\n"
    "  settle \"$1\"; shows_picture \"$@\"\n"
    "}\n"
    "await_change() {\n"
    "  i=0; while [ $i -lt \"${3:-60}\" ]; do \"$grab\" \"$1\"; cmp -s \"$1\" \"$2\" || break; sleep 1; i=$((i + 1)); done\n"
    "  settle \"$1\"\n"
    "}\n"
    "line() {\n"
    "  bits=$(od -An -t u4 -j 10 -N 4 \"$1\"); w=$(od -An -t d4 -j 18 -N 4 \"$1\"); h=$(od -An -t d4 -j 22 -N 4 \"$1\")\n"
    "  tail -c +$((bits + 1 + (h - 1 - $3) * ((w * 3 + 3) / 4 * 4) + $2 * 3)) \"$1\" | head -c $(($4 * 3))\n"
    "}\n"
    "await_light() {\n"
    "  i=0; while [ $i -lt \"${5:-90}\" ]; do\n"
    "    \"$grab\" \"$1\"\n"
    "    [ $(line \"$@\" | od -An -tu1 -v | tr -s ' ' '\\n' | awk '$1 > 200' | wc -l) -gt 6 ] && break\n"
    "    sleep 1; i=$((i + 1))\n"
    "  done\n"
    "  settle \"$1\"\n"
    "}\n"
    "await_other() {\n"
    "  i=0; while [ $i -lt \"${6:-60}\" ]; do\n"
    "    \"$grab\" \"$1\"\n"
    "    [ \"$(line \"$1\" $3 $4 $5 | od -An -tx1 -v)\" != \"$(line \"$2\" $3 $4 $5 | od -An -tx1 -v)\" ] && break\n"
    "    sleep 1; i=$((i + 1))\n"
    "  done\n"
    "  settle \"$1\"\n"
    "}\n";

// box: the program's ($pid) error box on screen, if one is. "--all": a window that meets
// every condition; without it xdotool takes any window of the program.
constexpr const char* kBox =
    "box() { xdotool search --all --onlyvisible --pid $pid --name '^xLumo - Err$' 2>/dev/null | tail -1; }\n";

// window_of_size W H: a shown window of the program ($pid) of that size.
constexpr const char* kWindowOfSize =
    "window_of_size() {\n"
    "  for w in $(xdotool search --onlyvisible --pid $pid 2>/dev/null); do\n"
    "    eval $(xdotool getwindowgeometry --shell $w)\n"
    "    if [ $WIDTH -eq $1 ] && [ $HEIGHT -eq $2 ]; then echo $w; return; fi\n"
    "  done\n"
    "}\n";

// A [MonitorSettings] record of a 1920 x 1080 monitor at that left edge, in use.
inline std::string monitorRecord(int Index, int Left, int Menu) {
  const std::string key = "Monitor" + std::to_string(Index) + "->";
  return key + "Left=" + std::to_string(Left) + "\n" + key + "Top=0\n" + key + "Rigth=" + std::to_string(Left + 1920) +
         "\n" + key + "Bottom=1080\n" + key + "Width=1920\n" + key + "Height=1080\n" + key +
         "MonitorID=" + std::to_string(Index) + "\n" + key + "Menu=" + std::to_string(Menu) + "\n" + key + "Used=1\n";
}
