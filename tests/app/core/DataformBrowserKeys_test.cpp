#include "TNEWDATAFORM.h"

#include <gtest/gtest.h>

namespace {

// Fields joined by the key separator, each followed by one.
std::string key(std::initializer_list<const char*> fields) {
  std::string text;
  for (const char* f : fields) text += std::string(f) + "\xC2\xA6";
  return text;
}

TEST(BrowserKeys, ImageCountIsTheLeadingNumberOfFieldNine) {
  EXPECT_EQ(TNEWDATAFORM::GetKeyImageCount(key({"Doe", "1.1.1950", "M", "01.02.2003", "CT", "7", "1.2", "0",
                                                "Thorax", "20"})),
            20);
  EXPECT_EQ(TNEWDATAFORM::GetKeyImageCount(key({"", "", "", "", "MR", "3", "u", "0", "", "12x"})), 12);
  EXPECT_EQ(TNEWDATAFORM::GetKeyImageCount(key({"", "", "", "", "MR", "3", "u", "0", "", "x12"})), 0);
  // A field exists only when a separator follows it.
  EXPECT_EQ(TNEWDATAFORM::GetKeyImageCount(key({"", "", "", "", "MR", "3", "u", "0", ""}) + "5"), 0);
  EXPECT_EQ(TNEWDATAFORM::GetKeyImageCount("Doe\xC2\xA6" "1.1.1950\xC2\xA6M"), 0);
  EXPECT_EQ(TNEWDATAFORM::GetKeyImageCount(key({"", "", "", "", "", "", "", "", "", "99999999999"})), INT32_MAX);
}

}  // namespace
