#pragma once
// The print dialog in slot 17 over a main window with the real store, loader and
// rendering library; CT series written in code, each image one constant grey.
#include "ConstantCt.h"
#include "Dicom.h"
#include "Folders.h"
#include "FormTables.h"
#include "MonitorList.h"
#include "Printf.h"
#include "TPageControl.h"
#include "ViewportTestSupport.h"
#include "wBtn2.h"

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline std::vector<dicomfiles::Image> ConstantCts(int32_t Count) {
  std::vector<dicomfiles::Image> images;
  for (int32_t n = 1; n <= Count; ++n) images.push_back(ConstantCt(n));
  return images;
}

// Two scout images, seen from the side.
inline std::vector<dicomfiles::Image> Scouts() {
  return {ConstantCt(1, "0\\1\\0\\0\\0\\-1"), ConstantCt(2, "0\\1\\0\\0\\0\\-1")};
}

// The grey that image N shows, about.
inline int ExpectedGrey(int32_t N) { return 255 * N / 10; }

// The median red of the centre 30 % of a rectangle: away from texts and the scale,
// and unmoved by a scout line across it.
inline int CentreGrey(const QImage& Image, int Left, int Top, int Width, int Height) {
  const int x0 = Left + Width * 35 / 100, x1 = Left + Width * 65 / 100;
  const int y0 = Top + Height * 35 / 100, y1 = Top + Height * 65 / 100;
  std::vector<int> reds;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) reds.push_back(qRed(Image.pixel(x, y)));
  if (reds.empty()) return -1;
  std::nth_element(reds.begin(), reds.begin() + reds.size() / 2, reds.end());
  return reds[reds.size() / 2];
}

class PrintDialogTest : public ViewportTest {
protected:
  void SetUp() override {
    ViewportTest::SetUp();
    std::filesystem::create_directories(GetUserFolder());
    dialog = new TPrintForm(nullptr);
    ControlTable[17] = dialog;
    dialog->Show();
    Activate();
  }
  void TearDown() override {
    delete dialog;
    EXPECT_EQ(ControlTable[17], nullptr);
    EXPECT_EQ(ControlTable[23], nullptr);
    ControlTable.fill(nullptr);
    ViewportTable.fill(nullptr);
    MonitorCount = 0;
    ViewportTest::TearDown();
  }
  // The first activation, as the window system would give it.
  void Activate() {
    dialog->FormShow(dialog);
    dialog->FormActivate(dialog);
  }
  TFORM_MAIN* SeriesPage() const { return dynamic_cast<TFORM_MAIN*>(ControlTable[23]); }
  void ChooseLayout(const std::string& Tail) {
    for (int i = 0; i < dialog->wkComboBox1->Items()->Count(); ++i) {
      const std::string text = dialog->wkComboBox1->Items()->Strings(i);
      if (text.size() >= 5 && text.substr(text.size() - 5) == Tail) dialog->wkComboBox1->SetItemIndex(i);
    }
    dialog->wkComboBox1Change(dialog->wkComboBox1);
  }
  void ChooseTab(int Tab) {
    dialog->ElPageControl1->SetActivePageIndex(Tab);
    dialog->ElPageControl1Change(dialog->ElPageControl1);
  }
  void ChooseSymmetric(const std::string& Item) {
    dialog->wkComboBox3->SetItemIndex(dialog->wkComboBox3->Items()->IndexOf(Item));
    dialog->wkComboBox3Change(dialog->wkComboBox3);
  }
  // vorlagen.ini of the user folder.
  static void WriteTemplates(const std::string& Text) {
    std::ofstream(GetUserFolder() + "/vorlagen.ini") << Text;
  }
  std::string PageCount() const { return dialog->lblSITECOUNT->Caption(); }
  bool Used(int32_t Slot) { return form->Store.IsSeriesSlotUsed(Slot); }

  TPrintForm* dialog = nullptr;
};
