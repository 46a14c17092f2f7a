/*
 * Connects the viewer to a 3D library that is bound at run time through a table of function
 * pointers. The constructor loads the library, and the first showing creates the render window and
 * passes its surface to InitD3D, after which frames come in and mouse input goes out through
 * callbacks on that surface. Series travel as arrays of image records that this form owns per 3D
 * slot, so a slot is removed from the library before its memory is released. FLibraryPresent
 * becomes 1 only when every entry was found, and most methods test that flag instead of the single
 * pointers.
 */
#include "TD3D_FORM.h"

#include "Blend.h"
#include "Dicom.h"
#include "Folders.h"
#include "MessageBox.h"
#include "Mystd.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TFont.h"
#include "TNEWDATAFORM.h"
#include "TPanel.h"
#include "TScreen.h"
#include "ThemeColors.h"
#include "WinApi.h"

#include <algorithm>
#include <cstring>

namespace {

// The render window: shows the last frame the library presented, with its texts, and
// hands the library mouse and wheel input. The library draws at the next paint.
class TD3DViewport : public TForm {
public:
  // The callbacks are lambdas without captures, because the surface holds plain function pointers;
  // the window comes back through the host argument. Input, Paint and Detach are not set here, so
  // each is tested for null before it is called.
  explicit TD3DViewport(TComponent* AOwner) : TForm(AOwner) {
    FSurface.Size = sizeof FSurface;
    FSurface.Host = this;
    FSurface.Present = [](void* host, const uint8_t* pixels, int32_t w, int32_t h, int32_t stride,
                          const TD3DText* texts, int32_t count) {
      static_cast<TD3DViewport*>(host)->Take(pixels, w, h, stride, texts, count);
    };
    FSurface.Invalidate = [](void* host) { static_cast<TD3DViewport*>(host)->Invalidate(); };
    OnPaint = [this](TObject*) { PaintFrame(); };
    OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int x, int y) {
      Send(D3D_INPUT_PRESS, x, y, ButtonBits(b), 0);
    };
    // A move reports the buttons held at that moment, taken from the shift state, while a press
    // reports the button that went down and a release reports 0.
    OnMouseMove = [this](TObject*, TShiftState s, int x, int y) {
      Send(D3D_INPUT_MOVE, x, y, (s & ssLeft ? D3D_BUTTON_LEFT : 0) | (s & ssRight ? D3D_BUTTON_RIGHT : 0), 0);
    };
    OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int x, int y) { Send(D3D_INPUT_RELEASE, x, y, 0, 0); };
    OnMouseWheel = [this](TObject*, TShiftState, int delta, TPoint pos, bool& handled) {
      Send(D3D_INPUT_WHEEL, pos.x, pos.y, 0, delta);
      handled = true;
    };
  }
  // The surface is a member of this window, so whoever holds its address must let go of it before
  // the window's memory disappears.
  ~TD3DViewport() override {
    if (FSurface.Detach) FSurface.Detach(&FSurface);
  }
  TD3DSurface* Surface() { return &FSurface; }
  // Only updates the fields of the surface. Telling the library about a new size is a separate
  // call, made in Place.
  void SizeChanged() {
    FSurface.Width = ClientWidth();
    FSurface.Height = ClientHeight();
  }

private:
  static int32_t ButtonBits(TMouseButton b) {
    return b == mbLeft ? D3D_BUTTON_LEFT : b == mbRight ? D3D_BUTTON_RIGHT : D3D_BUTTON_MIDDLE;
  }
  void Send(int32_t kind, int32_t x, int32_t y, int32_t buttons, int32_t delta) {
    if (FSurface.Input) FSurface.Input(&FSurface, kind, x, y, buttons, delta);
  }
  // Copies pixels and texts, so that a later paint does not depend on the caller's buffers. Rows
  // are copied one by one because stride may be larger than the visible row: with w = 500 and a
  // stride of 2048, 2000 bytes are taken from each row. Widening y to size_t keeps the offset from
  // overflowing 32 bits.
  void Take(const uint8_t* pixels, int32_t w, int32_t h, int32_t stride, const TD3DText* texts, int32_t count) {
    FFrame.SetPixelFormat(pf32bit);
    FFrame.SetSize(w, h);
    for (int32_t y = 0; y < h; ++y) std::memcpy(FFrame.ScanLine(y), pixels + size_t(y) * stride, size_t(w) * 4);
    // A negative count gives an empty list; the texts of the previous frame are replaced in either
    // case.
    FTexts.assign(texts, texts + std::max(0, count));
  }
  // The order matters: the surface gets the current size first, then Paint may present a new frame
  // through Take, and only then are the frame and its texts drawn, the texts on top.
  void PaintFrame() {
    SizeChanged();
    if (FSurface.Paint) FSurface.Paint(&FSurface);
    TCanvas* c = Canvas();
    if (FFrame.Width() > 0) c->Draw(0, 0, &FFrame);
    c->Brush->SetStyle(bsClear);
    for (const TD3DText& t : FTexts) {
      // Swaps red and blue, since TColor keeps red in the lowest byte, and drops the top byte. For
      // example 0xFF8000 becomes 0x0080FF.
      c->Font->SetColor(static_cast<TColor>(((t.Color & 0xFF) << 16) | (t.Color & 0xFF00) | ((t.Color >> 16) & 0xFF)));
      // strnlen stops at the end of the array, so a text that fills it without a terminating zero
      // is still read within bounds.
      c->TextOut(t.X, t.Y, std::string(t.Text, strnlen(t.Text, sizeof t.Text)));
    }
  }

  TD3DSurface FSurface{};
  TBitmap FFrame;
  std::vector<TD3DText> FTexts;
};

// Takes the function type from the entry itself, so the declaration in Entries is the only place
// that states a signature. A name that is not exported leaves the entry null.
template <class F>
void bind(void* module, F& entry, const char* name) {
  entry = reinterpret_cast<F>(GetProcAddress(static_cast<HMODULE>(module), name));
}

// Cuts a UTF-8 text to at most max bytes on a character boundary, into a zeroed field.
void copyField(char* field, size_t max, const std::string& text) {
  // Steps back while the first byte cut off is a continuation byte. With max 4 and the five bytes
  // of "abcé", n starts at 4 in the middle of the é, moves to 3 and leaves "abc". A text that fits
  // whole is not shortened.
  size_t n = std::min(max, text.size());
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(field, text.data(), n);
  // The field must have room for max + 1 bytes, which is why callers pass the size of the field
  // less one.
  field[n] = 0;
}

}  // namespace

TD3D_FORM::TD3D_FORM(TComponent* AOwner, const std::string& LibraryPath) : TForm(AOwner) {
  SetColor(clBlack);
  SetBorderStyle(bsNone);
  OnShow = [this](TObject* Sender) { FormShow(Sender); };

  // The side panel with its mode label; the render window covers it from the first
  // showing on.
  D3DMenu = new TPanel(this);
  D3DMenu->Name = "D3DMenu";
  D3DMenu->SetParent(this);
  D3DMenu->SetBounds(ClientWidth() - 186, 0, 186, ClientHeight());
  D3DMenu->SetAlign(alRight);
  D3DMenu->SetBevelOuter(bvNone);
  D3DMenu->SetCaption("");
  auto* gradient = new TwBlendPaint(this);
  gradient->Name = "wBlendPaint1";
  gradient->SetParent(D3DMenu);
  gradient->SetAlign(alClient);
  gradient->SetFillType(gHorz);
  gradient->SetColor(DialogBackColor);
  gradient->SetEndColor(DialogAccentColor);
  APP_STATUS = new Tw3DLabel(this);
  APP_STATUS->Name = "APP_STATUS";
  APP_STATUS->SetParent(gradient);
  APP_STATUS->SetTransparent(true);
  APP_STATUS->SetParentFont(false);
  APP_STATUS->Font()->SetName("Sylfaen");
  APP_STATUS->Font()->SetHeight(-27);
  APP_STATUS->Font()->SetStyle(TFontStyles() << fsBold);
  APP_STATUS->Font()->SetColor(clWhite);
  APP_STATUS->SetHighlightColor(clSilver);
  APP_STATUS->SetShadowColor(clBlack);
  APP_STATUS->SetRaised(false);
  APP_STATUS->SetCaption("3D MPR");
  APP_STATUS->SetLeft(16);
  APP_STATUS->SetTop(8);

  LoadLibrary(LibraryPath.empty() ? GetExeFolder() + "RERAZ.so" : LibraryPath);
}

// Runs before the members are destroyed, so the library is told to drop each filled slot while its
// records and palette still exist.
TD3D_FORM::~TD3D_FORM() {
  FreeSeriesSlots();
  // The library stays loaded: other monitors' views may use it.
}

void TD3D_FORM::LoadLibrary(const std::string& Path) {
  // Linux has no error mode to set: a missing file simply gives no module.
  FLibrary = ::LoadLibrary(Path.c_str());
  // A library that cannot be loaded is passed over without a message; FLibraryPresent stays 0. A
  // message appears only when the library loads but lacks an entry.
  if (!FLibrary) return;
  Entries& e = FEntries;
  bind(FLibrary, e.InitD3D, "InitD3D");
  bind(FLibrary, e.NewD3DWindowsize, "NewD3DWindowsize");
  bind(FLibrary, e.GetFeatures, "GetFeatures");
  bind(FLibrary, e.RenderScene, "RenderScene");
  bind(FLibrary, e.SetDisplayProperties, "SetDisplayProperties");
  bind(FLibrary, e.AddSeries, "AddSeries");
  bind(FLibrary, e.RemoveSeries, "RemoveSeries");
  bind(FLibrary, e.ReconstructSeries_COR_from_TRA, "ReconstructSeries_COR_from_TRA");
  bind(FLibrary, e.ReconstructSeries_SAG_from_TRA, "ReconstructSeries_SAG_from_TRA");
  bind(FLibrary, e.GetOrientation, "GetOrientation");
  bind(FLibrary, e.SetPatientData, "SetPatientData");
  bind(FLibrary, e.SetMode, "SetMode");
  bind(FLibrary, e.GetOptImageCount, "GetOptImageCount");
  bind(FLibrary, e.SetPalette, "SetPalette");
  bind(FLibrary, e.ValidateSeries, "ValidateSeries");
  // The labels serve the message only and have their own order; the names looked up are those in
  // the bind calls above.
  const std::pair<const char*, const void*> list[] = {
      {"InitializeD3D", reinterpret_cast<const void*>(e.InitD3D)},
      {"NewD3DWindowsize", reinterpret_cast<const void*>(e.NewD3DWindowsize)},
      {"GetFeatures", reinterpret_cast<const void*>(e.GetFeatures)},
      {"RenderScene", reinterpret_cast<const void*>(e.RenderScene)},
      {"AddSeries", reinterpret_cast<const void*>(e.AddSeries)},
      {"RemoveSeries", reinterpret_cast<const void*>(e.RemoveSeries)},
      {"ReconstructSeries_COR_from_TRA", reinterpret_cast<const void*>(e.ReconstructSeries_COR_from_TRA)},
      {"ReconstructSeries_SAG_from_TRA", reinterpret_cast<const void*>(e.ReconstructSeries_SAG_from_TRA)},
      {"SetDisplayProperties", reinterpret_cast<const void*>(e.SetDisplayProperties)},
      {"GetOrientation", reinterpret_cast<const void*>(e.GetOrientation)},
      {"SetPatientData", reinterpret_cast<const void*>(e.SetPatientData)},
      {"SetMode", reinterpret_cast<const void*>(e.SetMode)},
      {"GetOptImageCount", reinterpret_cast<const void*>(e.GetOptImageCount)},
      {"SelectPalette", reinterpret_cast<const void*>(e.SetPalette)},
      {"ValidateSeries", reinterpret_cast<const void*>(e.ValidateSeries)}};
  bool all = true;
  std::string text = "GetProcAddress failed RERAZ.DLL: ";
  for (size_t i = 0; i < sizeof list / sizeof *list; ++i) {
    all = all && list[i].second;
    // Eleven labels start a line of their own, four run on.
    if (i != 1 && i != 5 && i != 8 && i != 13) text += "\n";
    text += std::string(list[i].first) + "\t\t: 0x" + std::to_string(reinterpret_cast<uintptr_t>(list[i].second)) + " ";
  }
  // All or nothing: with the flag set, other methods may call an entry without testing its
  // pointer. Entries found in an incomplete library keep their values all the same.
  if (all) {
    FLibraryPresent = 1;
    return;
  }
  MessageBox(nullptr, text, "Fehler", MB_OK);
}

// FShown is set at once, so hiding and showing the form again neither makes a second render window
// nor initialises the library twice.
void TD3D_FORM::FormShow(TObject*) {
  if (FShown) return;
  FShown = 1;
  auto* window = new TD3DViewport(this);
  FRenderWindow = window;
  window->SetColor(clBlack);
  window->SetBounds(0, 0, ClientWidth(), ClientHeight());
  window->SetCaption("D3DViewport");
  window->SetBorderStyle(bsNone);
  window->SetFormStyle(fsStayOnTop);
  window->Font()->SetName("MS Serif");
  window->Font()->SetSize(12);
  window->Font()->SetStyle(TFontStyles() << fsBold);
  window->SetParent(this);
  window->SetCursor(crNone);
  // The surface must carry its size before it is handed to InitD3D below.
  window->SizeChanged();
  window->Show();
  if (!FLibraryPresent) return;
  // The font travels as the render window's own; the library takes no handle.
  if (FEntries.InitD3D(window->Surface(), 0, window->ClientWidth(), window->ClientHeight(), 0) < 0) {
    MessageBox(nullptr, "InitializeD3D failed", "Error", MB_OK);
    return;
  }
  uint8_t features[28] = {};
  FEntries.GetFeatures(features);
  if (FEntries.RenderScene() < 0) MessageBox(nullptr, "RenderScene failed", "Error", MB_OK);
}

// May be called before the first showing: then only the form's bounds change, and FormShow later
// takes the size from them. Otherwise the surface is updated before the library is notified, so
// both report the same size.
void TD3D_FORM::Place(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  SetBounds(Left, Top, Width, Height);
  auto* window = static_cast<TD3DViewport*>(FRenderWindow);
  if (!window) return;
  window->SetBounds(0, 0, ClientWidth(), ClientHeight());
  window->SizeChanged();
  if (FLibraryPresent) FEntries.NewD3DWindowsize(window->ClientWidth(), window->ClientHeight());
}

// Does not check the range, so callers must pass 0 to 2. An empty slot returns at once, which lets
// callers free a slot without knowing its state.
void TD3D_FORM::FreeSlot(int32_t D3dSlot) {
  const auto d = static_cast<size_t>(D3dSlot);
  if (!FFilled[d]) return;
  if (FLibraryPresent) FEntries.RemoveSeries(D3dSlot);
  FRecords[d].clear();
  // clear alone would keep the capacity of the vector.
  FRecords[d].shrink_to_fit();
  FPalettes[d].reset();
  FFilled[d] = false;
}

void TD3D_FORM::AddSeriesSlot(int32_t StoreSlot, int32_t D3dSlot, TFORM_MAIN* Source) {
  if (D3dSlot < 0 || D3dSlot > 2 || !NEWDATAFORM || !FLibraryPresent) return;
  TImageStore& store = NEWDATAFORM->Store;
  const TSeriesRecord* series = store.SeriesRecords(StoreSlot);
  if (!series) return;
  // Comes after the checks above, so a store slot without a series leaves the present contents of
  // the 3D slot alone.
  FreeSlot(D3dSlot);
  const auto d = static_cast<size_t>(D3dSlot);
  const int32_t n = std::max(0, series->ImageCount);
  // Sized once and not grown afterwards, because the address of the array is passed to the
  // library.
  FRecords[d].assign(static_cast<size_t>(n), TMPRImageRecord{});
  if (Source && !Source->FStandardPalette) {
    // One palette per series, freed with the slot.
    FPalettes[d] = std::make_unique<std::array<TDisplayColor, 256>>();
    const HPALETTE palette = Source->CreateCustomPalette();
    PALETTEENTRY entries[256] = {};
    // Without a palette handle the entries stay zero, which gives 256 times black.
    if (palette) GetPaletteEntries(palette, 0, 256, entries);
    DeleteObject(palette);
    // The display colour is filled blue first: an entry with red 10, green 20 and blue 30 becomes
    // {30, 20, 10, 0}.
    for (size_t i = 0; i < 256; ++i)
      (*FPalettes[d])[i] = TDisplayColor{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
  }
  // The store counts images from 1 and the records from 0, so record 0 describes image 1. A
  // missing bitmap or image record leaves its fields at their defaults but keeps the record, so
  // positions still match.
  for (int32_t i = 0; i < n; ++i) {
    TMPRImageRecord& r = FRecords[d][static_cast<size_t>(i)];
    // All records of the series point into the one palette array of the slot; null stands for the
    // standard palette or no source.
    r.Palette = FPalettes[d] ? FPalettes[d]->data() : nullptr;
    const TFrameBitmaps* frames = store.FrameBitmaps(StoreSlot, i + 1);
    r.Bitmap = frames ? frames->Frame(0) : nullptr;
    if (const TImageRecord* image = store.ImageRecords(StoreSlot, i + 1)) {
      std::copy(image->ImagePosition, image->ImagePosition + 3, r.ImagePosition);
      std::copy(image->ImageOrientation, image->ImageOrientation + 6, r.ImageOrientation);
      r.PixelSpacing[0] = image->SpacingRow;
      r.PixelSpacing[1] = image->SpacingColumn;
    }
    // Only the first image of slot 0 starts out selected.
    r.Selected = i == 0 && D3dSlot == 0 ? 1 : 0;
  }
  FFilled[d] = true;
  FEntries.AddSeries(FRecords[d].data(), static_cast<int32_t>(sizeof(TMPRImageRecord)), n, D3dSlot);
  QueryOrientation(D3dSlot);
}

// Which selects the plane: 2 is coronal, any other value sagittal. The form allocates the records
// and the library's function receives them as writable memory.
void TD3D_FORM::Reconstruct(int32_t Which, int32_t D3dSlot) {
  if (!FLibraryPresent) return;
  // A count the library gives is held to what an array may sensibly hold.
  const int32_t n = std::clamp<int32_t>(FEntries.GetOptImageCount(Which), 0, 4096);
  FreeSlot(D3dSlot);
  const auto d = static_cast<size_t>(D3dSlot);
  FRecords[d].assign(static_cast<size_t>(n), TMPRImageRecord{});
  FFilled[d] = true;
  // A count of 0, which also results from a negative answer, passes a null pointer.
  TMPRImageRecord* records = n > 0 ? FRecords[d].data() : nullptr;
  const auto size = static_cast<int32_t>(sizeof(TMPRImageRecord));
  const int16_t r = Which == 2 ? FEntries.ReconstructSeries_COR_from_TRA(records, size, n, D3dSlot)
                               : FEntries.ReconstructSeries_SAG_from_TRA(records, size, n, D3dSlot);
  if (r <= 0) QueryOrientation(D3dSlot);
}

void TD3D_FORM::ReconstructCoronal() { Reconstruct(2, 1); }
void TD3D_FORM::ReconstructSagittal() { Reconstruct(3, 2); }

void TD3D_FORM::FreeSeriesSlots() {
  for (int32_t d = 0; d < 3; ++d) FreeSlot(d);
}

void TD3D_FORM::QueryOrientation(int32_t D3dSlot) {
  if (FLibraryPresent) FEntries.GetOrientation(D3dSlot);
}

// The block starts zeroed, so without a header the library receives empty texts that take the
// place of those sent before.
void TD3D_FORM::SendPatientData(int32_t StoreSlot) {
  if (!FLibraryPresent || !NEWDATAFORM) return;
  TPatientDataBlock block{};
  const THeaderInfo* header = NEWDATAFORM->Store.HeaderInfos(StoreSlot, 1);
  if (!header) {
    FEntries.SetPatientData(&block);
    return;
  }
  copyField(block.Name, sizeof block.Name - 1, std::string(header->LastName) + " " + header->FirstName);
  copyField(block.BirthDate, sizeof block.BirthDate - 1, header->BirthDate);
  copyField(block.StudyDate, sizeof block.StudyDate - 1, header->StudyDate);
  FEntries.SetPatientData(&block);
}

// Tests its own entry instead of FLibraryPresent, so it also works with a library that lacks other
// entries. FMode is not changed here.
void TD3D_FORM::SetMode(int32_t Mode) {
  if (FEntries.SetMode) FEntries.SetMode(Mode);
}

void TD3D_FORM::SetPalette(int32_t Number) {
  if (FEntries.SetPalette) FEntries.SetPalette(Number);
}
