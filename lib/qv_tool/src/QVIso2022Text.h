#pragma once
// Values written with the ISO 2022 code extensions of the multi-byte sets
// (Japanese, Korean, Chinese), decoded through the C library's converter where
// DCMTK's converter cannot read them. Compiled into the rendering library too.
#include <string>

// The value as UTF-8. False when none of the declared sets (the terms of
// Specific Character Set) is a multi-byte ISO 2022 set, or the bytes do not
// convert. A person name is converted group by group: each component group
// starts in the default set, and an empty group stays.
bool iso2022ToUtf8(const std::string& value, const std::string& declaredSets, bool personName, std::string& out);
// One of the declared sets (the terms of Specific Character Set) is a multi-byte
// ISO 2022 set.
bool iso2022MultiByteDeclared(const std::string& declaredSets);
