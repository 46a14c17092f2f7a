#pragma once
// vorlagen.ini: the print templates in sections VORLAGE_0 .. VORLAGE_99 with the
// keys Name, Image, Alignment, ClippingX, ClippingY, ScoutLinks and, per
// viewport k (from 1), VP_k->Left ... VP_k->Orientation.
#include "TPrintTemplate.h"

#include <cstdint>
#include <string>
#include <vector>

// The kinds of a viewport key's word, in the order the writer puts them.
enum : int {
  tkUnknown = 0,
  tkLeft = 1,
  tkTop,
  tkBottom,
  tkRight,
  tkShowScout,
  tkShowScale,
  tkShowText,
  tkShowAnnotations,
  tkShowOrientation,
  tkShowPalette,
  tkOrientation,
  tkLastKind = tkOrientation
};

// "VORLAGE_" + n.
std::string TemplateSectionName(int32_t n);
// "VP_" + k + "->" + the word of the kind ("Left" ...).
std::string TemplateAreaKey(int32_t k, int kind);

// The viewport number k of a viewport key: the digits after the last "_" before
// the first "-"; 0 without a "-" or without digits.
int TemplateAreaIndex(const std::string& Key);
// The kind of a viewport key by its word after the first ">", compared without
// regard to case. An unknown word is shown in a message box and gives tkUnknown.
int TemplateKeyKind(const std::string& Key);

// Clears the table and fills it from the file, the templates in the order of
// their section numbers. A missing file leaves it empty. A section without
// Name or Image, or with an Alignment of 0 or less, is left out; viewport keys
// with k outside 1..49 are ignored; fractions are held to 0..1, and an
// Orientation that is no layout code reads as 1.
void ReadPrintTemplates(const std::string& Path, TPrintTemplateTable& Table);

// The names of the templates from record 0 up to the first empty one.
std::vector<std::string> TemplateNames(const TPrintTemplateTable& Table);

// The lowest section name VORLAGE_n (n 0..99) whose number none of the first 100
// sections of the file takes (the number after a name's first "_"); "" when every
// number is taken.
std::string FreeTemplateSection(const std::string& Path);
// Whether a template of the file has exactly this Name (case counts).
bool TemplateExists(const std::string& Path, const std::string& Name);
// Erases the lowest-numbered template section whose Name is exactly this one.
void EraseTemplateSection(const std::string& Path, const std::string& Name);

// Scout links "a¦b;": the pieces that end with ";" (without it); a text after
// the last ";" is no piece.
std::vector<std::string> ScoutLinkPieces(const std::string& Links);
// The number before (Which 1) or after (Which 2) the last "¦" of a piece; 0 when
// the piece has no "¦" or no digits there.
int32_t ScoutLinkPart(const std::string& Pair, int Which);
